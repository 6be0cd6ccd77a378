// Lights, ambient light, composition of the per-list texel layers into the lightmap images, and
// the images' names and hand-over to the model's lightmap lookup.

#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/render/TgaImage.h"
#include "libvorrel/render/images/LightMapTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// Tells AddLight whether a light is already in a list. Positions and directions may differ by less
// than 1e-5 per component; colours, angles, radii and flags must match exactly.
bool SameLight(const LightmapLight& a, const LightmapLight& b)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a.position[i] - b.position[i]) >= 1e-5f)
            return false;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.direction[i] - b.direction[i]) >= 1e-5f)
            return false;
    for (int i = 0; i < 4; ++i)
        if (a.color[i] != b.color[i])
            return false;
    return a.cutoff == b.cutoff && a.cutoff2 == b.cutoff2 && a.enabled == b.enabled &&
           a.fullRadius == b.fullRadius && a.endRadius == b.endRadius && a.kind == b.kind && a.shadows == b.shadows;
}

// A part of a file name taken from data: no directory separators and no "..".
std::string CleanNamePart(const char* text)
{
    // Separators go first, because removing them can bring dots together: "./." becomes "..",
    // which the loop then erases. The search restarts after each erase until no pair is left. A
    // null text gives an empty part.
    std::string out;
    for (const char* c = text ? text : ""; *c; ++c)
        if (*c != '/' && *c != '\\' && *c != ':')
            out += *c;
    for (size_t at = out.find(".."); at != std::string::npos; at = out.find(".."))
        out.erase(at, 2);
    return out;
}

uint8_t ClampByte(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

// Takes three floats and stores them as bytes, with their mean as the grey used by colour mode 1.
// For 1, 0.5 and 0 the bytes are 255, 127 and 0, and the grey is 127.
void LightMapBase::SetAmbient(const float* rgb)
{
    uint8_t c[3];
    for (int i = 0; i < 3; ++i) {
        // std::clamp lets NaN through, and converting NaN to an integer is undefined, so it is
        // replaced by 0 first.
        const float v = std::isnan(rgb[i]) ? 0.0f : std::clamp(rgb[i], 0.0f, 1.0f);
        c[i] = static_cast<uint8_t>(v * 255.0f);
    }
    ambientRed = c[0];
    ambientGreen = c[1];
    ambientBlue = c[2];
    ambientGrey = static_cast<uint8_t>((c[0] + c[1] + c[2]) / 3);
}

// Takes ownership of light in every case: a list number out of range or a duplicate deletes it, so
// the caller must not use the pointer afterwards. The direction is normalised in place before the
// comparison, so that equal lights given with different direction lengths are recognised.
void LightMapBase::AddLight(LightmapLight* light, int list)
{
    std::unique_ptr<LightmapLight> owned(light);
    if (!light)
        return;
    const float length = std::sqrt(light->direction[0] * light->direction[0] +
                                   light->direction[1] * light->direction[1] +
                                   light->direction[2] * light->direction[2]);
    // A zero direction cannot be normalised; it stays zero (only spots and parallel lights use it).
    if (length > 0.0f && std::fabs(length - 1.0f) >= 1e-11f)
        for (float& d : light->direction)
            d /= length;
    if (list < 0 || list >= LIGHT_LISTS)
        return;
    for (const LightmapLight* existing : lightLists[list])
        if (SameLight(*existing, *light))
            return;
    lightLists[list].push_back(owned.release());
    // Counts up to the highest list used: a first light put into list 2 makes the count 3, with
    // lists 0 and 1 empty.
    lightListCount = std::max(lightListCount, list + 1);
}

// With freeRecords 0 the pointers are dropped without being deleted, so something else must own
// the lights. lightListCount keeps its value.
void LightMapBase::ClearLights(int freeRecords)
{
    for (std::vector<LightmapLight*>& list : lightLists) {
        if (freeRecords)
            for (LightmapLight* light : list)
                delete light;
        list.clear();
    }
}

// For base name hall, profile night, size 256 by 128 and index 2 this gives
// "hall-256x128-night_2.tga", or "hall-night_2.tga" when sizeInNames is off.
std::string LightMapBase::FormatTextureName(int width, int height, const char* profile, int index) const
{
    const std::string base = CleanNamePart(baseName.c_str());
    const std::string prof = CleanNamePart(profile);
    char buffer[64];
    if (sizeInNames)
        std::snprintf(buffer, sizeof buffer, "-%dx%d-", width, height);
    else
        std::snprintf(buffer, sizeof buffer, "-");
    char tail[32];
    std::snprintf(tail, sizeof tail, "_%d.tga", index);
    return base + buffer + prof + tail;
}

// Adds a black image and returns its index, or -1 for a bad mode or size. The colour mode doubles
// as the bytes per texel. Adding may move the existing images in memory, so pointers to them do
// not survive this call.
int LightMapBase::CreateLightmapImage(const char* name, int width, int height)
{
    if (colorMode < 1 || colorMode > 3 || width <= 0 || height <= 0)
        return -1;
    LightmapImage image;
    image.name = name ? name : "";
    image.width = width;
    image.height = height;
    image.bytesPerTexel = colorMode;
    image.pixels.assign(static_cast<size_t>(width) * height * colorMode, 0);
    lightmapImages.push_back(std::move(image));
    return static_cast<int>(lightmapImages.size()) - 1;
}

// Rebuilds the images of the current profile as ambient light plus each list's layer times its
// factor, minus the noise. Only factors are compared with the previous call: with at least one
// list in use, repeating the same ones redraws nothing.
void LightMapBase::ComposeTextures(float f0, float f1, float f2, float f3)
{
    const float factors[LIGHT_LISTS] = {f0, f1, f2, f3};
    bool changed[LIGHT_LISTS] = {false, false, false, false};
    // Stays true when no list is in use, so the images are then filled from the ambient light
    // alone.
    bool allChanged = true;
    const int lists = std::clamp(lightListCount, 0, LIGHT_LISTS);
    for (int k = 0; k < lists; ++k) {
        if (listFactors[k] != factors[k]) {
            listFactors[k] = factors[k];
            changed[k] = true;
        } else {
            allChanged = false;
        }
    }
    // Cleared before any return or skip below, so an image that is not redrawn reports an empty
    // rectangle.
    for (LightmapImage& image : lightmapImages)
        std::fill(std::begin(image.dirty), std::end(image.dirty), 0);
    if (currentProfile < 0 || currentProfile >= static_cast<int>(profiles.size()))
        return;
    const std::vector<int32_t>& ids = profiles[currentProfile].textureIds;
    const int modeBytes = colorMode == 1 ? 1 : (colorMode == 2 ? 2 : 3);
    // Noise has three bytes per texel even in colour mode 2, whose light layers are packed into
    // two.
    const int noiseBytes = colorMode == 1 ? 1 : 3;
    std::vector<bool> done(ids.size(), false);

    for (const LightmapMeshRecord& r : lightmapMeshes) {
        const int t = r.textureIndex;
        // Several records can share a texture; it is composed once, from the first record that
        // names it.
        if (t < 0 || t >= static_cast<int>(ids.size()) || t >= textureCount || done[t])
            continue;
        done[t] = true;
        // textureIndex is a place in the profile's id list, not an image id.
        LightmapImage* image = GetImage(ids[t]);
        if (!image)
            continue;
        const int W = image->width;
        const int H = image->height;
        int rx1 = 0, ry1 = 0, rx2 = W - 1, ry2 = H - 1;
        // If only some lists changed, the rectangle around their layers is enough. Columns 10..20
        // and 40..50 give 10..50, and the texels between are simply computed again.
        if (!allChanged) {
            bool any = false;
            for (int k = 0; k < lists; ++k) {
                if (!changed[k] || !r.lightData[k])
                    continue;
                if (!any) {
                    rx1 = r.x1[k]; ry1 = r.y1[k]; rx2 = r.x2[k]; ry2 = r.y2[k];
                    any = true;
                } else {
                    rx1 = std::min(rx1, r.x1[k]); ry1 = std::min(ry1, r.y1[k]);
                    rx2 = std::max(rx2, r.x2[k]); ry2 = std::max(ry2, r.y2[k]);
                }
            }
            if (!any)
                continue;
            rx1 = std::max(rx1, 0); ry1 = std::max(ry1, 0);
            rx2 = std::min(rx2, W - 1); ry2 = std::min(ry2, H - 1);
            if (rx1 > rx2 || ry1 > ry2)
                continue;
        }
        for (int y = ry1; y <= ry2; ++y) {
            for (int x = rx1; x <= rx2; ++x) {
                int c[3] = {ambientRed, ambientGreen, ambientBlue};
                if (colorMode == 1)
                    c[0] = ambientGrey;
                // All lists are summed again, not just the changed ones, because the image keeps
                // only the clamped total and an old share cannot be taken out of it.
                for (int k = 0; k < lists; ++k) {
                    const std::vector<uint8_t>* block = r.lightData[k].get();
                    if (!block || x < r.x1[k] || x > r.x2[k] || y < r.y1[k] || y > r.y2[k])
                        continue;
                    // A layer stores only its own rectangle. With x1 10, x2 13 and y1 5, the texel
                    // at (12, 6) has index 1 * 4 + 2 = 6.
                    const size_t index = static_cast<size_t>(y - r.y1[k]) * (r.x2[k] - r.x1[k] + 1) + (x - r.x1[k]);
                    if ((index + 1) * modeBytes > block->size())
                        continue;
                    const uint8_t* texel = block->data() + index * modeBytes;
                    int value[3] = {texel[0], 0, 0};
                    if (colorMode == 2) {
                        // Five bits each for red, green and blue from the top down, with the
                        // lowest bit unused. Each is moved to the top of its byte, so 0x8400 gives
                        // 128, 128, 0.
                        const int packed = texel[0] | (texel[1] << 8);
                        value[0] = (packed >> 8) & 0xF8;
                        value[1] = (packed >> 3) & 0xF8;
                        value[2] = (packed & 0x3E) << 2;
                    } else if (colorMode == 3) {
                        value[1] = texel[1];
                        value[2] = texel[2];
                    }
                    const int channels = colorMode == 1 ? 1 : 3;
                    // The sum is truncated after every list: 20 plus 201 at factor 0.5 is 120.5
                    // and is carried on as 120.
                    for (int ch = 0; ch < channels; ++ch)
                        c[ch] = static_cast<int>(static_cast<float>(c[ch]) +
                                                 static_cast<float>(value[ch]) * listFactors[k]);
                }
                if (noise && r.noiseData) {
                    // Noise spans the whole texture, so it is indexed by the image's width and not
                    // by a layer's rectangle.
                    const size_t at = (static_cast<size_t>(y) * W + x) * noiseBytes;
                    if (at + noiseBytes <= r.noiseData->size())
                        for (int ch = 0; ch < noiseBytes; ++ch)
                            c[ch] -= (*r.noiseData)[at + ch];
                }
                uint8_t* out = image->pixels.data() + (static_cast<size_t>(y) * W + x) * image->bytesPerTexel;
                if (colorMode == 1) {
                    out[0] = ClampByte(c[0]);
                } else if (colorMode == 2) {
                    const int red = ClampByte(c[0]), green = ClampByte(c[1]), blue = ClampByte(c[2]);
                    // The final mask clears the bit that blue leaves in the lowest place. Red 200,
                    // green 100 and blue 54 pack to 0xCB0C, which reads back as 200, 96 and 48.
                    const int packed = (((red & 0xF8) << 8) | (((green / 8) << 6) | (blue >> 2))) & ~1;
                    out[0] = static_cast<uint8_t>(packed & 0xFF);
                    out[1] = static_cast<uint8_t>(packed >> 8);
                } else {
                    for (int ch = 0; ch < 3; ++ch)
                        out[ch] = ClampByte(c[ch]);
                }
            }
        }
        image->dirty[0] = rx1;
        image->dirty[1] = ry1;
        // Stored as a size, while rx2 and ry2 are inclusive: columns 10..20 give a width of 11.
        image->dirty[2] = rx2 - rx1 + 1;
        image->dirty[3] = ry2 - ry1 + 1;
    }
}

// Gives each mesh its slot in a profile's texture list, or -1 for none. The slots do not depend on
// the profile, so changing the current profile selects other textures with the same slots.
void LightMapBase::FillLightMapTextures(LightMapTextures& out) const
{
    out.meshSlots.clear();
    if (!meshToLightmap.empty()) {
        for (int32_t lm : meshToLightmap)
            out.meshSlots.push_back(lm >= 0 && lm < static_cast<int32_t>(lightmapMeshes.size())
                                        ? lightmapMeshes[lm].textureIndex
                                        : -1);
    } else {
        // Without a mesh map the records themselves are taken as the meshes, in order.
        for (const LightmapMeshRecord& record : lightmapMeshes)
            out.meshSlots.push_back(record.textureIndex);
    }
    out.profileTextures.clear();
    for (const LightmapProfile& profile : profiles)
        out.profileTextures.push_back(profile.textureIds);
    out.currentProfile = currentProfile;
}

// Writes the images of the current profile to the files they are named after. A failed write makes
// the result -1, but the remaining images are still written; images that are absent or empty are
// skipped and do not count as failures.
int LightMapBase::WriteTextures()
{
    if (currentProfile < 0 || currentProfile >= static_cast<int>(profiles.size()))
        return 0;
    int result = 0;
    for (int32_t id : profiles[currentProfile].textureIds) {
        const LightmapImage* image = GetImage(id);
        if (!image || image->width <= 0 || image->height <= 0)
            continue;
        // Every colour mode is written as 24-bit true colour, rows from the bottom as the texture has them.
        TgaImage file(image->width, image->height, 24, 0, 0, 0);
        uint8_t* out = file.GetData();
        if (!out)
            continue;
        const size_t count = static_cast<size_t>(image->width) * image->height;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* texel = image->pixels.data() + i * image->bytesPerTexel;
            uint8_t rgb[3];
            if (image->bytesPerTexel == 1) {
                rgb[0] = rgb[1] = rgb[2] = texel[0];
            } else if (image->bytesPerTexel == 2) {
                const int packed = texel[0] | (texel[1] << 8);
                rgb[0] = static_cast<uint8_t>((packed >> 8) & 0xF8);
                rgb[1] = static_cast<uint8_t>((packed >> 3) & 0xF8);
                rgb[2] = static_cast<uint8_t>((packed & 0x3E) << 2);
            } else {
                rgb[0] = texel[0];
                rgb[1] = texel[1];
                rgb[2] = texel[2];
            }
            // TGA stores true colour as blue, green, red.
            out[i * 3] = rgb[2];
            out[i * 3 + 1] = rgb[1];
            out[i * 3 + 2] = rgb[0];
        }
        if (file.WriteFile(image->name.c_str()) != 0)
            result = -1;
    }
    return result;
}
