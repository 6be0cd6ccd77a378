// A calculator saved as a LIGHTMAP block and loaded into a fresh one composes the same images;
// lights reach the calculator's lists as lightmap records.
#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/bsp/LightMapFile.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/PerlinNoise.h"
#include "libvorrel/scene/rendering/Light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks lightmap saving and loading against a small scene built by hand, so no baking is needed.
// BakedCalculator fills mesh records with byte blocks held by shared pointers, which lets two
// records refer to one block, and composes them; CurrentImages then copies the resulting pixels
// for comparison. The round-trip tests pass the calculator through SaveLightMap and LoadLightMap
// and compare pixels for the same profile on both sides. The other tests feed the loader a block
// it refuses, and pass lights through AddToLightmap to read back the records it appends.
std::shared_ptr<std::vector<uint8_t>> Block(std::vector<uint8_t> bytes)
{
    return std::make_shared<std::vector<uint8_t>>(std::move(bytes));
}

// Two records on texture 0 (8 x 4) and one on texture 1 (4 x 2), two light lists, a noise layer,
// composed once; profiles "day" (current) and "night".
std::unique_ptr<LightMapBase> BakedCalculator(int colorMode, int supersample)
{
    auto calculator = std::make_unique<LightMapBase>(100.0f, 3, colorMode, 4, supersample, 8, uint8_t(1));
    calculator->textureWidth = 8;
    calculator->textureHeight = 4;
    const float ambient[3] = {0.1f, 0.2f, 0.3f};
    calculator->SetAmbient(ambient);
    // "night" is selected first and so takes index 0, while "day" takes index 1 and stays current.
    // The tests rely on this order when they look up profiles[1] and currentProfile 0.
    calculator->SelectProfile("night");
    calculator->SelectProfile("day");
    // Each profile gets its own pair of images, pushed in texture order: position 0 is 8 x 4 and
    // position 1 is 4 x 2, matching the textureIndex values set on the records below.
    for (LightmapProfile& profile : calculator->profiles) {
        profile.textureIds.push_back(calculator->CreateLightmapImage("", 8, 4));
        profile.textureIds.push_back(calculator->CreateLightmapImage("", 4, 2));
    }
    calculator->textureCount = 2;
    calculator->lightListCount = 2;
    // Sized before any reference is taken, since growing the vector later could leave `first` and
    // `third` dangling.
    calculator->lightmapMeshes.resize(3);
    calculator->lightmapMeshCount = 3;
    // Bytes per texel in the light blocks: the colour mode number itself serves as the count.
    const int b = colorMode;
    LightmapMeshRecord& first = calculator->lightmapMeshes[0];
    first.textureIndex = 0;
    first.vertexCount = 2;
    first.texCoords = {0.0f, 0.25f, 0.75f, 1.0f};
    // The rectangle corners are inclusive: x 1..3 and y 1..2 cover 3 x 2 = 6 texels, hence 6 * b
    // bytes, or 18 in colour mode 3.
    first.lightData[0] = Block(std::vector<uint8_t>(size_t(6 * b), 120));
    first.x1[0] = 1, first.y1[0] = 1, first.x2[0] = 3, first.y2[0] = 2;
    // A single texel at (7, 3), the last column and row of the 8 x 4 texture, so the upper bounds
    // are exercised too.
    first.lightData[1] = Block(std::vector<uint8_t>(size_t(b), 60));
    first.x1[1] = 7, first.y1[1] = 3, first.x2[1] = 7, first.y2[1] = 3;
    if (colorMode != 2) {
        // Noise covers the whole 8 x 4 texture rather than a rectangle: 32 bytes in mode 1 and 96
        // in mode 3. Mode 2 gets neither noise data nor a generator.
        std::vector<uint8_t> noise(size_t(8 * 4 * (colorMode == 1 ? 1 : 3)));
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = uint8_t(i % 7);
        first.noiseData = Block(noise);
        calculator->noise = std::make_unique<PerlinNoise>();
        calculator->noise->Init(5, 30.0f, 0.5f, 4.0f);
    }
    // Copied only after `first` is complete. The copy shares its light and noise blocks and
    // differs just in texture coordinates, two floats per vertex.
    calculator->lightmapMeshes[1] = first;
    calculator->lightmapMeshes[1].texCoords = {0.5f, 0.5f};
    calculator->lightmapMeshes[1].vertexCount = 1;
    LightmapMeshRecord& third = calculator->lightmapMeshes[2];
    third.textureIndex = 1;
    third.vertexCount = 1;
    third.texCoords = {0.25f, 0.5f};
    // Only list 1 lights this record, so lightData[0] stays null and the round trip also covers a
    // record without data for one list.
    third.lightData[1] = Block(std::vector<uint8_t>(size_t(2 * b), 200));
    third.x1[1] = 0, third.y1[1] = 1, third.x2[1] = 1, third.y2[1] = 1;
    calculator->ComposeTextures(1.0f, 1.0f, 1.0f, 1.0f);
    return calculator;
}

// A profile holds ids into the calculator's common image array. Pixels are copied, so a later
// ComposeTextures cannot alter a snapshot already taken.
std::vector<std::vector<uint8_t>> CurrentImages(const LightMapBase& calculator)
{
    std::vector<std::vector<uint8_t>> images;
    for (int32_t id : calculator.profiles[size_t(calculator.currentProfile)].textureIds)
        images.push_back(calculator.lightmapImages[size_t(id)].pixels);
    return images;
}

TEST(LightMapStore, LoadComposesTheSavedImages)
{
    for (int colorMode : {1, 2, 3}) {
        for (bool binaryForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << "colour mode " << colorMode << (binaryForm ? " binary" : " text"));
            auto saved = BakedCalculator(colorMode, 3);
            const auto images = CurrentImages(*saved);
            // Something was lit, so that equal images mean something.
            bool lit = false;
            for (uint8_t byte : images[0])
                lit = lit || byte > 100;
            ASSERT_TRUE(lit);

            // Colour mode matches the saved calculator, but supersample is 1 against 3, so the
            // check after loading can tell a kept value from a loaded one.
            LightMapBase loaded(100.0f, 3, colorMode, 4, 1, 8, uint8_t(1));
            if (binaryForm) {
                MDSBinOutStream out;
                ASSERT_EQ(SaveLightMap(*saved, out), 0);
                const std::vector<uint8_t> bytes(out.MemoryData(), out.MemoryData() + out.MemoryDataLength());
                BinLoader loader(bytes.data(), bytes.size());
                ASSERT_EQ(LoadLightMap(loaded, loader), 0);
            } else {
                MDSTextOutStream out(false);
                ASSERT_EQ(SaveLightMap(*saved, out), 0);
                // A null text pointer becomes an empty string, because constructing std::string
                // from null is undefined.
                const std::string text = out.MemoryText() ? out.MemoryText() : "";
                EXPECT_EQ(text.find("SUPERSAMPLE"), std::string::npos);
                TextLoader loader(text.c_str());
                ASSERT_EQ(LoadLightMap(loaded, loader), 0);
            }
            // Supersample 3 is not written: the calculator keeps the value it was made with.
            EXPECT_EQ(loaded.supersample, 1);
            ASSERT_EQ(loaded.profiles.size(), 2u);
            EXPECT_STREQ(loaded.profiles[1].name.c_str(), "day");
            // Loading leaves profile 0 current, while the snapshot was taken from "day". The last
            // pass uses the same factors of 1 as BakedCalculator, so both sides are composed
            // alike.
            loaded.SelectProfile("day");
            loaded.ComposeTextures(0.0f, 0.0f, 0.0f, 0.0f);
            loaded.ComposeTextures(1.0f, 1.0f, 1.0f, 1.0f);
            EXPECT_EQ(CurrentImages(loaded), images);
            // Compares pointers, not bytes: after loading, the two records on texture 0 must still
            // share one block.
            EXPECT_EQ(loaded.lightmapMeshes[0].lightData[0], loaded.lightmapMeshes[1].lightData[0]);
            EXPECT_EQ(loaded.lightmapMeshes[2].texCoords, saved->lightmapMeshes[2].texCoords);
            EXPECT_EQ(loaded.noise != nullptr, saved->noise != nullptr);
            if (saved->noise) {
                EXPECT_EQ(loaded.noise->seed, 5);
            }
        }
    }
}

TEST(LightMapStore, LoadComposesAtTheEndOfTheBlock)
{
    // The first profile is current in a fresh calculator: its textures are composed by the load.
    auto saved = BakedCalculator(3, 1);
    saved->SelectProfile("night");
    saved->ComposeTextures(0.0f, 0.0f, 0.0f, 0.0f);
    saved->ComposeTextures(1.0f, 1.0f, 1.0f, 1.0f);
    const auto images = CurrentImages(*saved);
    MDSTextOutStream out(false);
    ASSERT_EQ(SaveLightMap(*saved, out), 0);
    // No ComposeTextures call follows on this calculator, so the matching pixels can only come
    // from the load itself.
    LightMapBase loaded(100.0f, 3, 3, 4, 1, 8, uint8_t(1));
    TextLoader loader(out.MemoryText());
    ASSERT_EQ(LoadLightMap(loaded, loader), 0);
    EXPECT_EQ(loaded.currentProfile, 0);
    EXPECT_EQ(CurrentImages(loaded), images);
}

// A refused load returns -1 without rolling back: the mesh read before the failure stays, and the
// count still agrees with the vector.
TEST(LightMapStore, RefusedBlockKeepsWhatWasRead)
{
    LightMapBase loaded(100.0f, 3, 1, 4, 1, 8, uint8_t(1));
    TextLoader loader("LIGHTMAP\nVERSION 10\nMESH_COUNT 1\nMESH\nTEX_ID -1\nEND_OF_MESH\nLMAP_TEXTURE 0\n"
                      "LMAP_LIGHT 4\nEND_OF_LIGHTMAP\n");
    EXPECT_EQ(LoadLightMap(loaded, loader), -1);
    EXPECT_EQ(loaded.lightmapMeshes.size(), 1u);
    EXPECT_EQ(loaded.lightmapMeshCount, 1);
}

TEST(LightMapStore, LightsBecomeLightmapRecords)
{
    LightMapBase calculator(100.0f, 3, 3, 4, 1, 8, uint8_t(1));
    Light spot;
    spot.kind = Light::KIND_SPOT;
    spot.enabled = true;
    spot.shadows = true;
    spot.position[0] = 1, spot.position[1] = 2, spot.position[2] = 3;
    spot.direction[0] = 0, spot.direction[1] = 0, spot.direction[2] = -2;
    spot.color[0] = 1.0f, spot.color[1] = 0.5f, spot.color[2] = 0.0f;
    spot.intensity = 3.0f;
    spot.cutoff = 30.0f;
    spot.cutoff2 = 40.0f;
    spot.fullRadius = 100.0f;
    spot.endRadius = 300.0f;
    Matrix4 move;
    move.SetIdentity();
    move.m[12] = 10.0f;   // translation x
    // The matrix moves the position, 1 + 10 = 11 in x, and the direction comes out at unit length,
    // so z goes from -2 to -1.
    spot.AddToLightmap(&calculator, 0, &move);
    // Keeps the spot's cutoffs of 30 and 40, so the 180 expected below must come from the omni
    // kind. The null matrix leaves the position at 1.
    Light omni = spot;
    omni.kind = Light::KIND_OMNI;
    omni.intensity = -1.0f;
    omni.AddToLightmap(&calculator, 1, nullptr);

    ASSERT_EQ(calculator.lightLists[0].size(), 1u);
    const LightmapLight& a = *calculator.lightLists[0][0];
    EXPECT_FLOAT_EQ(a.position[0], 11.0f);
    EXPECT_FLOAT_EQ(a.position[3], 1.0f);
    EXPECT_FLOAT_EQ(a.direction[2], -1.0f);
    EXPECT_FLOAT_EQ(spot.intensity, 3.0f);   // the light keeps its own
    EXPECT_FLOAT_EQ(a.color[0], 1.0f);
    // Intensity 3 does not brighten the record: 0.5 stays 0.5 instead of becoming 1.5.
    EXPECT_FLOAT_EQ(a.color[1], 0.5f);
    EXPECT_FLOAT_EQ(a.cutoff, 30.0f);
    EXPECT_FLOAT_EQ(a.cutoff2, 40.0f);
    EXPECT_EQ(a.kind, LightmapLight::KIND_SPOT);
    EXPECT_EQ(a.shadows, 1);
    EXPECT_EQ(a.negative, 0);
    EXPECT_FLOAT_EQ(a.endRadius, 300.0f);

    ASSERT_EQ(calculator.lightLists[1].size(), 1u);
    const LightmapLight& b = *calculator.lightLists[1][0];
    EXPECT_FLOAT_EQ(b.cutoff, 180.0f);
    EXPECT_FLOAT_EQ(b.cutoff2, 180.0f);
    // With intensity -1 the red of 1.0 ends at 0, not at -1.
    EXPECT_FLOAT_EQ(b.color[0], 0.0f);
    EXPECT_FLOAT_EQ(b.position[0], 1.0f);
}

} // namespace
