#include "tools/loadinggen/LoadingPictures.h"

#include <cstdio>

namespace loadinggen {

namespace {

struct Mood
{
    uint8_t skyTop[3];      // R, G, B
    uint8_t skyLow[3];
    uint8_t ground[3];
    int horizon;            // row of the horizon, 0 .. 63
};

// Dawn, noon, dusk, night, storm ... over marsh, sand, glass and ash.
const Mood MOODS[ALL_PICTURES] = {
    {{24, 40, 96}, {240, 160, 96}, {40, 56, 40}, 40},   {{64, 128, 224}, {176, 216, 240}, {96, 120, 64}, 44},
    {{48, 24, 72}, {232, 112, 64}, {56, 40, 32}, 38},   {{8, 12, 32}, {32, 48, 96}, {16, 20, 24}, 46},
    {{72, 80, 88}, {144, 152, 160}, {64, 72, 56}, 42},  {{96, 160, 208}, {224, 232, 200}, {184, 160, 112}, 36},
    {{16, 64, 72}, {120, 208, 200}, {32, 88, 96}, 48},  {{120, 40, 24}, {248, 200, 120}, {80, 48, 32}, 34},
    {{32, 24, 48}, {160, 120, 200}, {48, 40, 64}, 44},  {{40, 72, 40}, {200, 224, 160}, {48, 96, 40}, 40},
    {{88, 96, 120}, {232, 224, 216}, {120, 128, 136}, 50}, {{8, 8, 16}, {96, 40, 56}, {24, 16, 16}, 38},
    {{56, 112, 160}, {248, 240, 208}, {160, 136, 96}, 32}, {{24, 48, 56}, {96, 176, 144}, {40, 64, 48}, 42},
    // A lost game: a smoke-red sky over burnt ground; the assault: a violet glow over the nest.
    {{16, 4, 4}, {136, 32, 24}, {20, 12, 12}, 36},      {{20, 8, 36}, {176, 72, 200}, {36, 20, 44}, 40},
};

int Mix(int a, int b, int t, int range)
{
    return a + (b - a) * t / range;
}

void Put16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value & 0xFF));
    bytes.push_back(uint8_t((value >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// An uncompressed 32-bit DDS with its whole mipmap chain, each level the 2 x 2 box average of the
// one above.
std::vector<uint8_t> MakeDDS(std::vector<uint8_t> level, int size)
{
    int levels = 0;
    for (int s = size; s >= 1; s /= 2)
        ++levels;
    std::vector<uint8_t> bytes = {'D', 'D', 'S', ' '};
    Put32(bytes, 124);
    Put32(bytes, 0x2100F);          // caps, height, width, pitch, pixel format, mipmap count
    Put32(bytes, uint32_t(size));   // height
    Put32(bytes, uint32_t(size));   // width
    Put32(bytes, uint32_t(size * 4));
    Put32(bytes, 0);                // depth
    Put32(bytes, uint32_t(levels));
    for (int i = 0; i < 11; ++i)
        Put32(bytes, 0);
    Put32(bytes, 32);               // pixel format: size, RGB with alpha, 32 bits, masks
    Put32(bytes, 0x41);
    Put32(bytes, 0);
    Put32(bytes, 32);
    Put32(bytes, 0x00FF0000);
    Put32(bytes, 0x0000FF00);
    Put32(bytes, 0x000000FF);
    Put32(bytes, 0xFF000000);
    Put32(bytes, 0x401008);         // complex, texture, mipmap
    for (int i = 0; i < 4; ++i)
        Put32(bytes, 0);
    for (int s = size;; s /= 2) {
        bytes.insert(bytes.end(), level.begin(), level.end());
        if (s == 1)
            break;
        const int half = s / 2;
        std::vector<uint8_t> next(size_t(half * half * 4));
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) { return int(level[size_t((yy * s + xx) * 4 + c)]); };
                    const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                    next[size_t((y * half + x) * 4 + c)] = uint8_t((sum + 2) / 4);
                }
        level.swap(next);
    }
    return bytes;
}

std::string ModelText(const std::string& modelName, const std::string& texture)
{
    char text[2048];
    std::snprintf(text, sizeof text,
                  "MODEL \"%s\"\r\n"
                  "EXPORT_VERSION 5\r\n"
                  "MATERIAL_LIST\r\n"
                  "MATERIAL 0 \"picture\" TWO_SIDED TEXTURE 0 FILE_NAME \"%s\" END_OF_TEXTURE END_OF_MATERIAL\r\n"
                  "END_OF_MATERIAL_LIST\r\n"
                  "MATERIAL_TABLE\r\n"
                  "MESH 0 USES 0\r\n"
                  "END_OF_MATERIAL_TABLE\r\n"
                  // A skin mesh is drawn in the text-colour states whose letters lead its name: the
                  // picture shows in all twelve, whatever state the window is in.
                  "MESH \"DFAVXPUCRQST_picture\"\r\n"
                  "FIXED_VERTEX_ATTRIBS 2 3 2\r\n"
                  "VERTS 4\r\n"
                  "0 0 0 0 0\r\n"
                  "0 %d 0 0 1\r\n"
                  "%d %d 0 1 1\r\n"
                  "%d 0 0 1 0\r\n"
                  "PRIMITIVE_GEOMETRY_GROUPS 1\r\n"
                  "GROUP 0 TYPE_LIST\r\n"
                  "COUNT 6\r\n"
                  "0 1 2 0 2 3\r\n"
                  "END_OF_GROUP 0\r\n"
                  "END_OF_MESH \"DFAVXPUCRQST_picture\"\r\n"
                  "END_OF_MODEL\r\n",
                  modelName.c_str(), texture.c_str(), SCREEN_HEIGHT, SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH);
    return text;
}

// The picture's name: "LoadingScreenNN" for the numbered ones, then its folder and file names.
std::string ModelName(int number)
{
    if (number == GAME_OVER_PICTURE)
        return "LoadingScreenGameOver";
    if (number == MYRMECOL_PICTURE)
        return "LoadingScreenMyrmecol";
    char name[32];
    std::snprintf(name, sizeof name, "LoadingScreen%02d", number);
    return name;
}

std::string Folder(int number)
{
    return "Share/Models/Interface/Opt/" + ModelName(number) + "/LoadingScreens/";
}

std::string BaseName(int number)
{
    if (number == GAME_OVER_PICTURE)
        return "go";
    if (number == MYRMECOL_PICTURE)
        return "mrml";
    char name[16];
    std::snprintf(name, sizeof name, "%02d", number);
    return name;
}

} // namespace

std::string PicturePath(int number)
{
    return Folder(number) + BaseName(number) + (number > PICTURE_COUNT ? ".txt" : ".TXT");
}

std::vector<uint8_t> PicturePixels(int number)
{
    const Mood& mood = MOODS[(number - 1) % ALL_PICTURES];
    const int size = TEXTURE_SIZE;
    std::vector<uint8_t> pixels(size_t(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                if (y < mood.horizon) {
                    rgb[c] = Mix(mood.skyTop[c], mood.skyLow[c], y, mood.horizon);
                } else {
                    // The ground darkens towards the bottom, with a soft ridge line that rises and falls.
                    const int ridge = (x * (number + 3)) % 17 < 8 ? (x * (number + 3)) % 17 : 16 - (x * (number + 3)) % 17;
                    const int depth = y - mood.horizon;
                    rgb[c] = Mix(mood.ground[c], mood.ground[c] / 3, depth, size - mood.horizon);
                    if (depth < ridge / 3)
                        rgb[c] = (rgb[c] + mood.skyLow[c]) / 2;
                }
            }
            uint8_t* out = &pixels[size_t((y * size + x) * 4)];
            out[0] = uint8_t(rgb[2]);   // B, G, R, A
            out[1] = uint8_t(rgb[1]);
            out[2] = uint8_t(rgb[0]);
            out[3] = 255;
        }
    return pixels;
}

std::vector<PictureFile> MakePictureFiles()
{
    std::vector<PictureFile> files;
    for (int number = 1; number <= ALL_PICTURES; ++number) {
        const std::string texture = Folder(number) + BaseName(number) + ".dds";
        const std::string model = ModelText(ModelName(number), texture);
        files.push_back({PicturePath(number), std::vector<uint8_t>(model.begin(), model.end())});
        files.push_back({texture, MakeDDS(PicturePixels(number), TEXTURE_SIZE)});
    }
    return files;
}

} // namespace loadinggen
