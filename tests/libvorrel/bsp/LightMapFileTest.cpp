// LIGHTMAP blocks: what is written, what survives a text and a binary round trip, and which
// malformed blocks are refused with -1.
#include "libvorrel/bsp/LightMapFile.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Textures as a table of sizes (and texels of the ones a block carries), ids from 100 on.
class TableTextures : public LightMapTextureStore
{
public:
    // texels stays empty for a texture that was entered or made without data, so a test can tell a
    // size-only entry from one whose texels came with a block.
    struct Texture { int32_t width, height; std::vector<uint8_t> texels; };

    // For an unknown id the two outputs are left as they were, so a caller has to look at the
    // result before it uses them.
    bool GetSize(int32_t id, int32_t& width, int32_t& height) const override
    {
        auto found = table.find(id);
        if (found == table.end())
            return false;
        width = found->second.width;
        height = found->second.height;
        return true;
    }

    // Ids are handed out in rising order, so the first texture made by a load is 100 and the next
    // 101; several tests compare with these very numbers. A null pointer is allowed and stands for
    // a texture of a known size without texels.
    int32_t Create(int32_t width, int32_t height, int32_t colorMode, const uint8_t* texels) override
    {
        Texture texture{width, height, {}};
        // colorMode serves as the bytes per texel, so a 2 x 1 texture of mode 1 copies two bytes.
        // The product is formed in size_t so that large sizes do not overflow int32_t.
        if (texels)
            texture.texels.assign(texels, texels + size_t(width) * size_t(height) * size_t(colorMode));
        table[nextId] = std::move(texture);
        return nextId++;
    }

    std::map<int32_t, Texture> table;
    // Copying the store copies this counter too. The sample ids 7 to 10 lie well below it, so a
    // load into a copy cannot hand out an id that is already taken.
    int32_t nextId = 100;
};

// The result is shared, not copied, when a record is assigned to another; the round trip relies on
// this by comparing the pointers of two records.
std::shared_ptr<std::vector<uint8_t>> Bytes(std::vector<uint8_t> bytes)
{
    return std::make_shared<std::vector<uint8_t>>(std::move(bytes));
}

// Three records: two share texture 0 (8 x 4), one has texture 1 (4 x 2), a caster without texture.
// Profiles "day" and "night" with textures 7, 8 and 9, 10.
LightMapFileData SampleData(TableTextures& textures)
{
    // The sizes have to be in the store before a save, since the writer is given ids only.
    // Textures 8 and 10 differ from the block's 8 x 4, which is why the text expected below
    // carries TEXTURE_WIDTH 4 and TEXTURE_HEIGHT 2.
    textures.table[7] = {8, 4, {}};
    textures.table[8] = {4, 2, {}};
    textures.table[9] = {8, 4, {}};
    textures.table[10] = {4, 2, {}};
    LightMapFileData data;
    data.textureWidth = 8;
    data.textureHeight = 4;
    data.colorMode = 3;
    data.supersample = 3;
    // The channels add up to 61, so the grey value expected after a coloured load is 61 / 3 = 20
    // in whole numbers.
    data.ambientRed = 10;
    data.ambientGreen = 20;
    data.ambientBlue = 31;
    data.lightListCount = 2;
    // A record's textureIndex is a position in these lists, not an id: index 1 means texture 8
    // under "day" and texture 10 under "night". Both lists must therefore have the same length and
    // order.
    data.profiles = {{"day", {7, 8}}, {"night", {9, 10}}};
    data.meshes.resize(4);
    data.meshes[0].textureIndex = 0;
    data.meshes[0].vertexCount = 3;
    // Two floats per vertex, so three vertices need six. The sample uses binary fractions only,
    // which lets the comparison after a round trip through decimal text be exact.
    data.meshes[0].texCoords = {0.0f, 0.0f, 0.5f, 0.25f, 1.0f, 0.75f};
    // Rectangles include both corners: 1, 1 to 2, 2 covers 2 x 2 texels, which at three bytes each
    // takes the 12 bytes given. The single texel at 5, 3 in the next layer takes three.
    data.meshes[0].layers[0] = {Bytes({1, 2, 3, 4, 5, 6, 250, 251, 252, 0, 0, 9}), 1, 1, 2, 2};
    data.meshes[0].layers[1] = {Bytes({7, 8, 9}), 5, 3, 5, 3};
    // The copy shares the layer blocks of record 0 and replaces only the coordinates and the
    // vertex count, as two records on one texture must agree on its layers.
    data.meshes[1] = data.meshes[0];
    data.meshes[1].texCoords = {0.25f, 0.5f};
    data.meshes[1].vertexCount = 1;
    data.meshes[2].textureIndex = -1;
    data.meshes[3].textureIndex = 1;
    data.meshes[3].vertexCount = 1;
    data.meshes[3].texCoords = {0.125f, 1.0f};
    // List 0 of this record stays empty while list 1 has a block, so a reader has to go by the
    // number of the list and not by the order of the blocks.
    data.meshes[3].layers[1] = {Bytes({40, 41, 42}), 0, 0, 0, 0};
    return data;
}

std::string SaveText(const LightMapFileData& data, const LightMapTextureStore& textures)
{
    MDSTextOutStream out(false);
    EXPECT_EQ(SaveLightMapBlock(out, data, textures), 0);
    // MemoryText may be null, and building a std::string from a null pointer is undefined, so that
    // case becomes an empty text.
    return out.MemoryText() ? out.MemoryText() : "";
}

// The loader gets a bare pointer without a length, so the text has to be zero-terminated and has
// to outlive the loader; both hold because the loader ends with this function.
int LoadText(const std::string& text, LightMapFileData& data, LightMapTextureStore& textures)
{
    TextLoader loader(text.c_str());
    return LoadLightMapBlock(loader, data, textures);
}

void ExpectSameLayer(const LightMapFileLayer& a, const LightMapFileLayer& b)
{
    // ASSERT leaves this helper only, not the test that called it. It keeps the dereferences below
    // from meeting a null pointer when just one side has texels.
    ASSERT_EQ(a.texels == nullptr, b.texels == nullptr);
    if (!a.texels)
        return;
    EXPECT_EQ(*a.texels, *b.texels);
    EXPECT_EQ(a.x1, b.x1);
    EXPECT_EQ(a.y1, b.y1);
    EXPECT_EQ(a.x2, b.x2);
    EXPECT_EQ(a.y2, b.y2);
}

void ExpectSameData(const LightMapFileData& saved, const LightMapFileData& loaded)
{
    // The sizes are asserted because the loop indexes both lists with the same r.
    ASSERT_EQ(saved.meshes.size(), loaded.meshes.size());
    for (size_t r = 0; r < saved.meshes.size(); ++r) {
        SCOPED_TRACE(r);
        const LightMapFileMesh& a = saved.meshes[r];
        const LightMapFileMesh& b = loaded.meshes[r];
        EXPECT_EQ(a.textureIndex, b.textureIndex);
        // A caster is written with its index alone, so a vertex count or coordinates could not
        // come back and are not compared.
        if (a.textureIndex != -1) {
            EXPECT_EQ(a.vertexCount, b.vertexCount);
            EXPECT_EQ(a.texCoords, b.texCoords);
        }
        for (int k = 0; k < LIGHTMAP_LIST_COUNT; ++k)
            ExpectSameLayer(a.layers[k], b.layers[k]);
        ASSERT_EQ(a.noise == nullptr, b.noise == nullptr);
        if (a.noise) {
            EXPECT_EQ(*a.noise, *b.noise);
        }
    }
    EXPECT_EQ(saved.textureWidth, loaded.textureWidth);
    EXPECT_EQ(saved.textureHeight, loaded.textureHeight);
    EXPECT_EQ(saved.colorMode, loaded.colorMode);
    EXPECT_EQ(saved.supersample, loaded.supersample);
    EXPECT_EQ(saved.hasNoise, loaded.hasNoise);
    EXPECT_EQ(saved.noiseSeed, loaded.noiseSeed);
    // The noise values are allowed the few units of rounding that EXPECT_FLOAT_EQ grants, whereas
    // the coordinates above have to match exactly.
    EXPECT_FLOAT_EQ(saved.noiseAmplitude, loaded.noiseAmplitude);
    EXPECT_FLOAT_EQ(saved.noiseLowFrequency, loaded.noiseLowFrequency);
    EXPECT_FLOAT_EQ(saved.noiseHighFrequency, loaded.noiseHighFrequency);
    EXPECT_EQ(saved.lightListCount, loaded.lightListCount);
    ASSERT_EQ(saved.profiles.size(), loaded.profiles.size());
    for (size_t p = 0; p < saved.profiles.size(); ++p) {
        EXPECT_EQ(saved.profiles[p].name, loaded.profiles[p].name);
        // Only the number of ids is compared: a load makes new textures, so saved ids 7 and 8 come
        // back as other numbers.
        EXPECT_EQ(saved.profiles[p].textureIds.size(), loaded.profiles[p].textureIds.size());
    }
}

TEST(LightMapFile, TextLayout)
{
    TableTextures textures;
    const LightMapFileData data = SampleData(textures);
    std::string text = SaveText(data, textures);
    // Carriage returns are removed so that the search for "MESH\nTEX_ID -1" further down works
    // whichever line ends the stream writes.
    std::erase(text, '\r');
    // Order of the top-level items, the optional ones left out at supersample 3 and without noise.
    const char* order[] = {"LIGHTMAP", "VERSION 10", "MESH_COUNT 4", "MESH", "TEX_ID 0", "VERTS 3",
                           "END_OF_MESH", "NTEX_ID 2", "PROFILE \"day\"", "TEX_ID 7 8", "END_OF_PROFILE",
                           "PROFILE \"night\"", "TEX_ID 9 10", "USIZE 8", "VSIZE 4", "COLORED 3",
                           "TEX_COUNT 4", "TEXTURE_WIDTH 4", "TEXTURE_HEIGHT 2", "TEXTURE_ID 8",
                           "LMAP_AMBIENT 10 20 31", "LMAP_TEXTURE 0", "LMAP_LIGHT 0", "X1 1", "Y1 1", "X2 2",
                           "Y2 2", "LMAP_DATA", "010203040506fafbfc000009", "END_OF_LMAP_LIGHT", "LMAP_LIGHT 1",
                           "070809", "END_OF_LMAP_TEXTURE", "LMAP_TEXTURE 3", "END_OF_LIGHTMAP"};
    // Each search starts where the last match began, not behind it, so an item may be found inside
    // the one before: "MESH" matches at the start of "MESH_COUNT 4". The data item shows the
    // coding, two lower-case hex digits per byte, with 250 written as fa.
    size_t at = 0;
    for (const char* item : order) {
        const size_t found = text.find(item, at);
        ASSERT_NE(found, std::string::npos) << item << " after offset " << at << " in\n" << text;
        at = found;
    }
    EXPECT_EQ(text.find("SUPERSAMPLE"), std::string::npos);
    EXPECT_EQ(text.find("NOISE_"), std::string::npos);
    // One block per texture: the second record of texture 0 is not written.
    EXPECT_EQ(text.find("LMAP_TEXTURE 1"), std::string::npos);
    // The caster writes its texture index only.
    EXPECT_NE(text.find("MESH\nTEX_ID -1\nEND_OF_MESH"), std::string::npos) << text;
}

TEST(LightMapFile, TextAndBinaryRoundTrips)
{
    for (int supersample : {3, 1}) {
        for (int colorMode : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "supersample " << supersample << " colour mode " << colorMode);
            TableTextures textures;
            LightMapFileData data = SampleData(textures);
            data.supersample = supersample;
            data.colorMode = colorMode;
            // In mode 1 the ambient light is this one value; in the other modes it is worked out
            // from the three channels on loading. Both ways lead to 20 here.
            data.ambientGrey = 20;
            if (colorMode == 1)
                data.ambientRed = data.ambientGreen = data.ambientBlue = 0;
            // Blocks sized for this colour mode, a noise layer on texture 1.
            data.meshes[0].layers[0].texels = Bytes(std::vector<uint8_t>(size_t(4 * colorMode), uint8_t(77)));
            // One texel, hence colorMode bytes, where the 2 x 2 layer above needs four times as
            // many. The length has to follow the mode, because the rectangles stay those of the
            // sample.
            data.meshes[0].layers[1].texels = Bytes(std::vector<uint8_t>(size_t(colorMode), uint8_t(5)));
            // Record 1 still points at the sample's three-byte blocks. It must get the new ones,
            // since only one record per texture is written and both receive what is read.
            data.meshes[1].layers[0] = data.meshes[0].layers[0];
            data.meshes[1].layers[1] = data.meshes[0].layers[1];
            data.meshes[3].layers[1].texels = Bytes(std::vector<uint8_t>(size_t(colorMode), uint8_t(200)));
            // Noise covers the whole of texture 1, 4 x 2 = 8 texels, with one byte each in grey
            // and three otherwise. Mode 2 thus has 24 bytes of noise although its layers use two
            // bytes per texel.
            data.meshes[3].noise = Bytes(std::vector<uint8_t>(size_t(8 * (colorMode == 1 ? 1 : 3)), uint8_t(9)));
            data.hasNoise = true;
            data.noiseSeed = 1234;
            data.noiseAmplitude = 30.0f;
            data.noiseLowFrequency = 0.5f;
            data.noiseHighFrequency = 8.0f;

            const std::string text = SaveText(data, textures);
            EXPECT_EQ(text.find("SUPERSAMPLE") != std::string::npos, supersample != 3);
            LightMapFileData fromText;
            // The block says nothing about supersampling when the value is 3, so the receiving
            // side must hold 3 beforehand for the comparison to succeed.
            fromText.supersample = 3;
            TableTextures loadedTextures = textures;
            ASSERT_EQ(LoadText(text, fromText, loadedTextures), 0) << text;
            ExpectSameData(data, fromText);
            EXPECT_EQ(fromText.ambientGrey, colorMode == 1 ? 20 : (10 + 20 + 31) / 3);
            EXPECT_TRUE(fromText.layersRead);
            // The records that share a texture share the layers read once.
            EXPECT_EQ(fromText.meshes[0].layers[0].texels, fromText.meshes[1].layers[0].texels);
            // The loaded ids are new textures of the saved sizes.
            int32_t width = 0, height = 0;
            // This is the new texture for the saved id 10, whose size is not the block's own, so
            // it proves that the size came from its entry.
            ASSERT_TRUE(loadedTextures.GetSize(fromText.profiles[1].textureIds[1], width, height));
            EXPECT_EQ(width, 4);
            EXPECT_EQ(height, 2);
            // An id from 100 on can only come from Create; the saved id 7 is still in the copied
            // store and would be below.
            EXPECT_GE(fromText.profiles[0].textureIds[0], 100);

            MDSBinOutStream binary;
            ASSERT_EQ(SaveLightMapBlock(binary, data, textures), 0);
            // The bytes are copied out of the stream, and the loader is given their exact length;
            // the vector has to live as long as the loader.
            const std::vector<uint8_t> bytes(binary.MemoryData(), binary.MemoryData() + binary.MemoryDataLength());
            BinLoader loader(bytes.data(), bytes.size());
            LightMapFileData fromBinary;
            fromBinary.supersample = 3;
            TableTextures binaryTextures = textures;
            ASSERT_EQ(LoadLightMapBlock(loader, fromBinary, binaryTextures), 0);
            ExpectSameData(data, fromBinary);
        }
    }
}

TEST(LightMapFile, EmptyCalculatorAndSkippedProfile)
{
    TableTextures textures;
    // Without profiles the id count is left out altogether, while the texture count is written as
    // 0. No layer block follows, so layersRead stays false.
    LightMapFileData empty;
    empty.textureWidth = 16;
    empty.textureHeight = 16;
    const std::string text = SaveText(empty, textures);
    EXPECT_EQ(text.find("NTEX_ID"), std::string::npos);
    EXPECT_EQ(text.find("PROFILE"), std::string::npos);
    EXPECT_NE(text.find("TEX_COUNT 0"), std::string::npos);
    LightMapFileData loaded;
    EXPECT_EQ(LoadText(text, loaded, textures), 0);
    EXPECT_TRUE(loaded.meshes.empty());
    EXPECT_FALSE(loaded.layersRead);

    // Keeping "night" only: "day" and its ids are dropped, its textures never made.
    TableTextures sample;
    const LightMapFileData data = SampleData(sample);
    const std::string full = SaveText(data, sample);
    LightMapFileData night;
    night.loadProfileName = "night";
    TableTextures loadedTextures;
    ASSERT_EQ(LoadText(full, night, loadedTextures), 0);
    ASSERT_EQ(night.profiles.size(), 1u);
    EXPECT_EQ(night.profiles[0].name, "night");
    // Had the textures of "day" been made as well, there would be four. The new store starts
    // empty, so the saved ids 9 and 10 become 100 and 101 in that order.
    EXPECT_EQ(loadedTextures.table.size(), 2u);
    EXPECT_EQ(night.profiles[0].textureIds, (std::vector<int32_t>{100, 101}));
}

TEST(LightMapFile, OlderFormsAreRead)
{
    // FACES with per-face coordinates dropped, MULTISAMPLE, a texture entry carrying its texels.
    const std::string text = "LIGHTMAP\nVERSION 9\nMESH_COUNT 1\nMESH\nFACES 1\nTEX_COORDS 0 0 1 0 1 1\n"
                             "TEX_ID 0\nEND_OF_MESH\nNTEX_ID 1\nPROFILE \"p\"\nTEX_ID 5\nEND_OF_PROFILE\n"
                             "USIZE 2\nVSIZE 1\nCOLORED 1\nMULTISAMPLE 2\nTEX_COUNT 2\nTEXTURE 5\nabcd\n"
                             "TEXTURE_WIDTH 1\nTEXTURE 6\nff\nLMAP_AMBIENT 12\nEND_OF_LIGHTMAP\n";
    // Texture 5 takes the block's 2 x 1 grey size, so "abcd" is two bytes. The entry of texture 6
    // sets its width to 1, so its "ff" is one byte, which has to be read past even though no
    // profile lists it.
    TableTextures textures;
    LightMapFileData data;
    ASSERT_EQ(LoadText(text, data, textures), 0);
    EXPECT_EQ(data.supersample, 2);
    EXPECT_EQ(data.ambientGrey, 12);
    ASSERT_EQ(data.meshes.size(), 1u);
    EXPECT_TRUE(data.meshes[0].texCoords.empty());
    // Only the listed texture is made, with its texels; the unlisted one is skipped.
    ASSERT_EQ(textures.table.size(), 1u);
    EXPECT_EQ(textures.table[100].texels, (std::vector<uint8_t>{0xab, 0xcd}));
    EXPECT_EQ(data.profiles[0].textureIds, (std::vector<int32_t>{100}));
}

TEST(LightMapFile, MalformedBlocksAreRefused)
{
    // A valid start of a block with one record on a 2 x 2 grey texture, lacking only layers and
    // the closing keyword. Cases built on it add a single fault each; alone it is the "no end"
    // case.
    const std::string head = "LIGHTMAP\nVERSION 10\nMESH_COUNT 1\nMESH\nTEX_ID 0\nVERTS 1\n0 0\nEND_OF_MESH\n"
                             "NTEX_ID 1\nPROFILE \"p\"\nTEX_ID 3\nEND_OF_PROFILE\nUSIZE 2\nVSIZE 2\nCOLORED 1\n"
                             "TEX_COUNT 1\nTEXTURE_ID 3\n";
    // In the cases about rectangles the data fits the stated corners as far as possible. X2 2 lies
    // outside since a width of 2 has columns 0 and 1; the turned one runs from 1 back to 0; the
    // grown one reads one byte and then widens to two texels. The huge counts must be refused too,
    // although their keywords are well formed.
    const struct { const char* what; std::string text; } cases[] = {
        {"no LIGHTMAP", "VERSION 10\nEND_OF_LIGHTMAP\n"},
        {"no VERSION", "LIGHTMAP\nMESH_COUNT 0\nEND_OF_LIGHTMAP\n"},
        {"unknown keyword", "LIGHTMAP\nVERSION 10\nBOGUS 1\nEND_OF_LIGHTMAP\n"},
        {"unused table name", "LIGHTMAP\nVERSION 10\nNAME \"x\"\nEND_OF_LIGHTMAP\n"},
        {"bare TEXTURE", "LIGHTMAP\nVERSION 10\nTEXTURE 1\nEND_OF_LIGHTMAP\n"},
        {"no end", head},
        {"light list 4", head + "LMAP_TEXTURE 0\nLMAP_LIGHT 4\nX1 0\nY1 0\nX2 0\nY2 0\nLMAP_DATA\n00\n"
                                "END_OF_LMAP_LIGHT\nEND_OF_LMAP_TEXTURE\nEND_OF_LIGHTMAP\n"},
        {"negative light list", head + "LMAP_TEXTURE 0\nLMAP_LIGHT -1\nEND_OF_LMAP_TEXTURE\nEND_OF_LIGHTMAP\n"},
        {"record beyond the count", head + "LMAP_TEXTURE 1\nEND_OF_LMAP_TEXTURE\nEND_OF_LIGHTMAP\n"},
        {"negative record", head + "LMAP_TEXTURE -1\nEND_OF_LMAP_TEXTURE\nEND_OF_LIGHTMAP\n"},
        {"surplus MESH", head + "MESH\nTEX_ID -1\nEND_OF_MESH\nEND_OF_LIGHTMAP\n"},
        {"rectangle outside", head + "LMAP_TEXTURE 0\nLMAP_LIGHT 0\nX1 1\nY1 0\nX2 2\nY2 0\nLMAP_DATA\n0000\n"
                                     "END_OF_LMAP_LIGHT\nEND_OF_LMAP_TEXTURE\nEND_OF_LIGHTMAP\n"},
        {"rectangle turned", head + "LMAP_TEXTURE 0\nLMAP_LIGHT 0\nX1 1\nY1 0\nX2 0\nY2 0\nLMAP_DATA\n00\n"
                                    "END_OF_LMAP_LIGHT\nEND_OF_LMAP_TEXTURE\nEND_OF_LIGHTMAP\n"},
        {"rectangle grown after data", head + "LMAP_TEXTURE 0\nLMAP_LIGHT 0\nX1 0\nY1 0\nX2 0\nY2 0\nLMAP_DATA\n"
                                              "00\nX2 1\nEND_OF_LMAP_LIGHT\nEND_OF_LMAP_TEXTURE\nEND_OF_LIGHTMAP\n"},
        {"data beyond the input", head + "LMAP_TEXTURE 0\nPNDATA\n00\n"},
        {"huge counts", "LIGHTMAP\nVERSION 10\nMESH_COUNT 2000000000\nEND_OF_LIGHTMAP\n"},
        {"huge VERTS", "LIGHTMAP\nVERSION 10\nMESH_COUNT 1\nMESH\nVERTS 1000000000\n0 0\nEND_OF_MESH\n"},
        {"huge NTEX_ID", "LIGHTMAP\nVERSION 10\nNTEX_ID 900000000\nPROFILE \"p\"\nTEX_ID 1\nEND_OF_PROFILE\n"},
        {"texture index beyond the ids", "LIGHTMAP\nVERSION 10\nMESH_COUNT 1\nMESH\nTEX_ID 1\nVERTS 0\n"
                                         "END_OF_MESH\nNTEX_ID 1\nPROFILE \"p\"\nTEX_ID 3\nEND_OF_PROFILE\n"
                                         "END_OF_LIGHTMAP\n"},
        {"entry without id", "LIGHTMAP\nVERSION 10\nUSIZE 2\nVSIZE 2\nTEX_COUNT 1\nTEXTURE_WIDTH 1\n"
                             "END_OF_LIGHTMAP\n"},
        {"zero texture size", "LIGHTMAP\nVERSION 10\nNTEX_ID 1\nPROFILE \"p\"\nTEX_ID 3\nEND_OF_PROFILE\n"
                              "USIZE 0\nVSIZE 2\nTEX_COUNT 1\nTEXTURE_ID 3\nEND_OF_LIGHTMAP\n"},
        {"colour mode 7", "LIGHTMAP\nVERSION 10\nNTEX_ID 1\nPROFILE \"p\"\nTEX_ID 3\nEND_OF_PROFILE\n"
                          "USIZE 1\nVSIZE 1\nCOLORED 7\nTEX_COUNT 1\nTEXTURE 3\n00\nEND_OF_LIGHTMAP\n"},
        {"keyword inside MESH", "LIGHTMAP\nVERSION 10\nMESH_COUNT 1\nMESH\nUSIZE 1\nEND_OF_MESH\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new store and new data, so whatever a refused load leaves behind
        // cannot influence the next one.
        TableTextures textures;
        LightMapFileData data;
        EXPECT_EQ(LoadText(c.text, data, textures), -1);
    }
    // The head itself with a good layer is accepted, so the cases above fail for their own fault.
    TableTextures textures;
    LightMapFileData data;
    EXPECT_EQ(LoadText(head + "LMAP_TEXTURE 0\nLMAP_LIGHT 2\nX1 0\nY1 1\nX2 1\nY2 1\nLMAP_DATA\n0a0b\n"
                              "END_OF_LMAP_LIGHT\nEND_OF_LMAP_TEXTURE\nEND_OF_LIGHTMAP\n",
                       data, textures),
              0);
    // The block never states the count: it follows from the highest list read, 2, plus one. The
    // rectangle runs over x 0 to 1 in row 1, so its two bytes 0a and 0b come back as 10 and 11.
    EXPECT_EQ(data.lightListCount, 3);
    ASSERT_NE(data.meshes[0].layers[2].texels, nullptr);
    EXPECT_EQ(*data.meshes[0].layers[2].texels, (std::vector<uint8_t>{10, 11}));
}

TEST(LightMapFile, EveryCutBlockIsRefused)
{
    TableTextures textures;
    LightMapFileData data = SampleData(textures);
    // Texture 1 has 4 x 2 texels of three bytes, so its noise takes 24. With it the cuts also fall
    // inside a noise block.
    data.meshes[3].noise = Bytes(std::vector<uint8_t>(24, 3));
    MDSBinOutStream binary;
    ASSERT_EQ(SaveLightMapBlock(binary, data, textures), 0);
    const std::vector<uint8_t> bytes(binary.MemoryData(), binary.MemoryData() + binary.MemoryDataLength());
    const std::string text = SaveText(data, textures);
    const std::string closing = "END_OF_LIGHTMAP";
    const auto last = std::search(bytes.begin(), bytes.end(), closing.begin(), closing.end());
    ASSERT_NE(last, bytes.end());
    // The keyword has 15 letters, so this is the offset of its last one. The longest cut tried
    // keeps 13 letters; bytes behind the keyword do not enter into it.
    const size_t binaryEnd = size_t(last - bytes.begin()) + closing.size() - 1;
    for (size_t cut = 0; cut < binaryEnd; ++cut) {
        BinLoader loader(bytes.data(), cut);
        LightMapFileData read;
        // The copy is renewed for each cut, because a load may have made textures before it came
        // to the missing part.
        TableTextures readTextures = textures;
        EXPECT_EQ(LoadLightMapBlock(loader, read, readTextures), -1) << "binary cut at " << cut;
    }
    // Text cut anywhere before the closing keyword's last letter.
    const size_t end = text.rfind("END_OF_LIGHTMAP");
    for (size_t cut = 0; cut < end + 14; ++cut) {
        TextLoader loader(text.data(), cut);
        LightMapFileData read;
        TableTextures readTextures = textures;
        EXPECT_EQ(LoadLightMapBlock(loader, read, readTextures), -1) << "text cut at " << cut;
    }
}

} // namespace
