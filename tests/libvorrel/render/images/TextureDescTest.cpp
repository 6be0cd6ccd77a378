/*
 * Exercises the description of one texture stage: its defaults, deep copy, equality, hash key, and
 * its reading and writing as a block of keywords. Small helpers wrap the loaders and output
 * streams, so a test can go from a string to a description and back. Equality serves as the
 * yardstick for the round trips, and it ignores the embedded image, which therefore gets checks of
 * its own. The maximum anisotropy is handed to both reading and writing, and must agree with the
 * sampler's level for a block to survive the round trip.
 */
#include "libvorrel/render/images/TextureDesc.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Returns what Read returns: 0 for a complete block, -1 for a broken one. The description keeps
// whatever it held before for fields the text does not set, which the tests on defaults depend on.
int ReadText(TextureDesc& desc, const std::string& text, int maxAnisotropy = 1)
{
    TextLoader loader(text.c_str());
    return desc.Read(&loader, maxAnisotropy);
}

// A stage index of -1 leaves out the opening stage line, which is the form that Read takes back in
// the round trip.
std::string WriteText(const TextureDesc& desc, int stageIndex, int maxAnisotropy)
{
    MDSTextOutStream out(false);
    desc.Write(&out, stageIndex, maxAnisotropy);
    // The text is copied by its length before the stream goes out of scope and takes its buffer
    // along.
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

// Writes without a stage line, as the reader expects, and copies the bytes out while the stream
// still lives.
std::vector<uint8_t> WriteBinary(const TextureDesc& desc, int maxAnisotropy)
{
    MDSBinOutStream out;
    desc.Write(&out, -1, maxAnisotropy);
    return std::vector<uint8_t>(out.MemoryData(), out.MemoryData() + out.MemoryDataLength());
}

// A stage with every part that the block can carry.
TextureDesc FullDesc()
{
    TextureDesc d;
    d.fileName = "textures/ground/Rock Face.dds";
    // The order is minification filter, magnification filter, the three wraps (1 wraps, 0 clamps)
    // and anisotropy. The level 4 matches the maximum that the round trip passes, because reading
    // sets the level from that maximum and not from the written number.
    d.sampler = TextureSampler{3, 0, 1, 0, 1, 4};
    d.keepMode = 0;
    d.envColour[0] = 0.25f;
    d.envColour[3] = 1.0f;
    d.textureFormat = 4;
    d.envMode = TextureDesc::COMBINE;
    d.combiner = std::make_unique<TexCombiner>();
    // The combiner entries not set here keep their defaults, so the round trip covers both changed
    // and untouched values.
    d.combiner->combineRgb = GL_DOT3_RGB_ARB;
    d.combiner->combineAlpha = GL_INTERPOLATE_ARB;
    d.combiner->sourceRgb[1] = GL_TEXTURE0_ARB + 3;
    d.combiner->sourceAlpha[2] = GL_PRIMARY_COLOR_ARB;
    d.combiner->operandRgb[0] = GL_ONE_MINUS_SRC_ALPHA;
    d.combiner->operandAlpha[1] = GL_ONE_MINUS_SRC_ALPHA;
    d.combiner->scaleRgb = 4.0f;
    d.combiner->scaleAlpha = 2.0f;
    d.mipmaps = true;
    d.genMode[0] = TextureDesc::GEN_OBJECT_LINEAR;
    // Planes are given only to the object-linear and eye-linear coordinates. Reading drops a plane
    // that belongs to another mode or to none, so one set beside the normal map would not come
    // back.
    d.genPlane[0].reset(new float[4]{1, 0.5f, 0, -2});
    d.genMode[2] = TextureDesc::GEN_EYE_LINEAR;
    d.genPlane[2].reset(new float[4]{0, 0, 1, 0});
    d.genMode[3] = TextureDesc::GEN_NORMAL_MAP;
    d.cubeMap = true;
    // Sixteen different values, so that a transposed or shifted matrix cannot compare equal.
    d.matrix = std::make_unique<Matrix4>(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    d.noScale = true;
    return d;
}

} // namespace

TEST(TextureDesc, ResetTakesTheManagersDefaults)
{
    TextureManager textures(false, false, 1);
    // The 8 given here is what the new description must show as its anisotropy; the filters and
    // mipmap flag come from the two setters below, which have to run before the description is
    // made.
    textures.Init(nullptr, 8);
    textures.SetDefaultFilters(2, 0);
    textures.SetDefaultMipmaps(false);
    TextureDesc desc(&textures);
    EXPECT_EQ(desc.sampler.minFilter, 2);
    EXPECT_EQ(desc.sampler.magFilter, 0);
    EXPECT_EQ(desc.sampler.anisotropy, 8);
    EXPECT_FALSE(desc.mipmaps);
    EXPECT_EQ(desc.keepMode, 1);
    EXPECT_EQ(desc.envMode, TextureDesc::MODULATE);
    EXPECT_EQ(desc.textureFormat, 0);
    EXPECT_EQ(desc.combiner, nullptr);
}

TEST(TextureDesc, AssignCopiesDeeply)
{
    TextureDesc a;
    a.fileName = "rock.dds";
    a.envMode = TextureDesc::COMBINE;
    a.combiner = std::make_unique<TexCombiner>();
    a.combiner->combineRgb = GL_ADD;
    a.genMode[0] = TextureDesc::GEN_OBJECT_LINEAR;
    a.genPlane[0].reset(new float[4]{1, 2, 3, 4});
    a.matrix = std::make_unique<Matrix4>();
    a.matrix->SetIdentity();
    a.image = std::make_unique<RawImageBase>();
    // The image is filled with the value 9, which the copy's first pixel is checked against below.
    a.image->Create(2, 2, 1, 1, false, GL_UNSIGNED_BYTE, 9, GL_ALPHA, GL_ALPHA8, false, false, false);
    TextureDesc b(a);
    EXPECT_TRUE(b.Equals(a));
    // Equal content is not enough: each owned object must be a separate allocation, or a change to
    // one description would show up in the other and both would free it.
    EXPECT_NE(b.combiner.get(), a.combiner.get());
    EXPECT_NE(b.genPlane[0].get(), a.genPlane[0].get());
    EXPECT_NE(b.image.get(), a.image.get());
    EXPECT_EQ(b.image->GetPixels()[0], 9);
    EXPECT_EQ(b.Key(), a.Key());
    // Changes the source after copying. Had the plane been shared, both would still hold the same
    // value and compare equal.
    a.genPlane[0][2] = 7;
    EXPECT_FALSE(b.Equals(a));
}

TEST(TextureDesc, EqualityFollowsEveryFieldButTheImage)
{
    const TextureDesc base;
    // Each entry changes one field of a default description. The lambdas capture nothing, so they
    // convert to plain function pointers. An all-zero plane still counts as a difference from no
    // plane at all, whereas setting an empty name changes nothing.
    struct Case { const char* what; void (*change)(TextureDesc&); bool equal; };
    const Case cases[] = {
        {"name case", [](TextureDesc& d) { d.fileName = ""; }, true},
        {"sampler", [](TextureDesc& d) { d.sampler.wrapT = 1; }, false},
        {"keep mode", [](TextureDesc& d) { d.keepMode = 0; }, false},
        {"mipmaps", [](TextureDesc& d) { d.mipmaps = false; }, false},
        {"mode", [](TextureDesc& d) { d.envMode = TextureDesc::ADD; }, false},
        {"generation", [](TextureDesc& d) { d.genMode[2] = 3; }, false},
        {"plane", [](TextureDesc& d) { d.genPlane[1].reset(new float[4]{0, 0, 0, 0}); }, false},
        {"cube map", [](TextureDesc& d) { d.cubeMap = true; }, false},
        {"colour", [](TextureDesc& d) { d.envColour[3] = 0.5f; }, false},
        {"format", [](TextureDesc& d) { d.textureFormat = 4; }, false},
        {"no scale", [](TextureDesc& d) { d.noScale = true; }, false},
        {"matrix", [](TextureDesc& d) { d.matrix = std::make_unique<Matrix4>(); d.matrix->SetIdentity(); }, false},
        {"off-screen", [](TextureDesc& d) { d.offScreen = true; }, false},
        {"image", [](TextureDesc& d) { d.image = std::make_unique<RawImageBase>(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for every case keeps the changes from piling up, so the result depends on
        // that one field.
        TextureDesc changed(base);
        c.change(changed);
        EXPECT_EQ(changed.Equals(base), c.equal);
        // Comparing both ways catches a rule that looks at a pointer or flag on one side only.
        EXPECT_EQ(base.Equals(changed), c.equal);
    }
    TextureDesc upper, lower;
    upper.fileName = "Stone.TGA";
    lower.fileName = "stone.tga";
    // File names are compared without regard to case.
    EXPECT_TRUE(upper.Equals(lower));

    // Combiners count only when both stages combine.
    TextureDesc combineA, combineB;
    combineA.envMode = combineB.envMode = TextureDesc::COMBINE;
    combineA.combiner = std::make_unique<TexCombiner>();
    combineB.combiner = std::make_unique<TexCombiner>();
    EXPECT_TRUE(combineA.Equals(combineB));
    combineB.combiner->scaleAlpha = 2.0f;
    EXPECT_FALSE(combineA.Equals(combineB));
}

TEST(TextureDesc, KeyFollowsItsFormula)
{
    TextureDesc desc;
    desc.fileName = "a";
    // Every field that enters the key is set by hand, so the expected number does not hang on the
    // manager's or the constructor's defaults.
    desc.sampler = TextureSampler{5, 1, 0, 0, 0, 1};
    desc.keepMode = 1;
    desc.mipmaps = true;
    desc.envMode = TextureDesc::MODULATE;
    // n: 19 blanks and 'a'; u = (16 + 160 + 1024 + 1) * 2540 + n; then (30 + 5) * 7,802,880.
    const uint32_t n = 19 * 32 + 'a';
    const uint32_t u = (16u + 160u + 1024u + 1u) * 2540u + n;
    // In numbers: 1201 * 2540 + 705 = 3,051,245, and 35 * 7,802,880 = 273,100,800, together
    // 276,152,045, which still fits in 32 bits.
    EXPECT_EQ(desc.Key(), u + 35u * 7802880u);

    // Only the s plane: its term alone joins the key.
    TextureDesc withPlane(desc);
    withPlane.genPlane[0].reset(new float[4]{1, 1, 0, 0});
    // The two ones of the plane add 65,535 in all, and the two zeros add nothing.
    EXPECT_EQ(withPlane.Key(), desc.Key() + 255u + 65280u);

    TextureDesc withMode(desc);
    withMode.genMode[1] = 4;   // 6 x 4 x 468,172,800, wrapping
    // The product 11,236,147,200 exceeds 32 bits and wraps to 2,646,212,608. Unsigned arithmetic
    // makes this well defined, and the key has to wrap in the same way.
    EXPECT_EQ(withMode.Key(), desc.Key() + uint32_t(24u * 468172800u));

    TextureDesc offScreen(desc);
    offScreen.offScreen = true;
    EXPECT_EQ(offScreen.Key(), desc.Key() + 524288u);

    // A long name counts its last 20 characters only.
    TextureDesc longName(desc), otherPrefix(desc);
    longName.fileName = "aaaaaaaaaa/textures/ground/rock.tga";
    otherPrefix.fileName = "bbbbbbbbbb/textures/ground/rock.tga";
    // The names share their last 25 characters, so their different beginnings lie outside the 20
    // that count. Equal keys therefore do not prove equal names; Equals has to decide.
    EXPECT_EQ(longName.Key(), otherPrefix.Key());
}

TEST(TextureDesc, BlockReadsEveryKeyword)
{
    const std::string text =
        "FILE_NAME \"maps/water.tga\"\r\n"
        "U_WRAP V_CLAMP W_WRAP\r\n"
        "MAG_FILTER NEAREST MIN_FILTER LINEAR_MIPMAP_NEAREST\r\n"
        "ANISO_LEVEL 0.5\r\n"
        "TEX_ENV_COLOR 0.1 0.2 0.3 0.4\r\n"
        "MIPMAP_ON MUTABLE\r\n"
        "TEX_GEN_S OBJECT_LINEAR TEX_GEN_S_KOEFS 1 2 3 4\r\n"
        "TEX_GEN_Q SPHERE_MAP\r\n"
        "CUBE_MAP TEXFORMAT ALPHA DONT_SCALE\r\n"
        "TEX_MATRIX 1 0 0 0.5 0 1 0 0 0 0 1 0 0 0 0 1\r\n"
        "MODE COMBINE COMBINE_PARAMS_BEGIN\r\n"
        "  COMBINE_RGB SUBTRACT COMBINE_ALPHA ADD_SIGNED\r\n"
        "  SRC0_RGB TEXTURE_N 2 SRC1_RGB CONSTANT SRC2_RGB PREVIOUS SRC0_ALPHA PRIMARY_COLOR\r\n"
        "  OP0_RGB ONE_MINUS_SRC_COLOR OP2_ALPHA ONE_MINUS_SRC_ALPHA\r\n"
        "  SCALE_RGB 2 SCALE_ALPHA 4 SOMETHING_ELSE\r\n"
        "COMBINE_PARAMS_END\r\n"
        "END_OF_TEXTURE\r\n";
    TextureDesc d;
    // The maximum of 16 becomes the sampler's anisotropy below, although the block says 0.5. The
    // word SOMETHING_ELSE inside the combine parameters is passed over, while an unknown word at
    // the top level of a block makes the read fail.
    ASSERT_EQ(ReadText(d, text, 16), 0);
    EXPECT_EQ(d.fileName, "maps/water.tga");
    EXPECT_EQ(d.sampler, (TextureSampler{3, 0, 1, 0, 1, 16}));
    EXPECT_FLOAT_EQ(d.envColour[3], 0.4f);
    EXPECT_TRUE(d.mipmaps);
    // MUTABLE sets the keep mode to 0; without it the default is 1.
    EXPECT_EQ(d.keepMode, 0);
    EXPECT_EQ(d.genMode[0], TextureDesc::GEN_OBJECT_LINEAR);
    ASSERT_NE(d.genPlane[0], nullptr);
    EXPECT_EQ(d.genPlane[0][3], 4.0f);
    EXPECT_EQ(d.genMode[3], TextureDesc::GEN_SPHERE_MAP);
    EXPECT_TRUE(d.cubeMap);
    EXPECT_EQ(d.textureFormat, 3);
    EXPECT_TRUE(d.noScale);
    ASSERT_NE(d.matrix, nullptr);
    EXPECT_EQ(d.envMode, TextureDesc::COMBINE);
    ASSERT_NE(d.combiner, nullptr);
    const TexCombiner& c = *d.combiner;
    EXPECT_EQ(c.combineRgb, GL_SUBTRACT_ARB);
    EXPECT_EQ(c.combineAlpha, GL_ADD_SIGNED_ARB);
    // TEXTURE_N is followed by a unit number, which is added to the first unit's constant.
    EXPECT_EQ(c.sourceRgb[0], GL_TEXTURE0_ARB + 2);
    EXPECT_EQ(c.sourceRgb[1], GL_CONSTANT_ARB);
    EXPECT_EQ(c.sourceRgb[2], GL_PREVIOUS_ARB);
    EXPECT_EQ(c.sourceAlpha[0], GL_PRIMARY_COLOR_ARB);
    EXPECT_EQ(c.operandRgb[0], GL_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(c.operandAlpha[2], GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(c.scaleRgb, 2.0f);
    EXPECT_EQ(c.scaleAlpha, 4.0f);

    // The matrix text lists rows; what the loader gives is column-major.
    Matrix4 expected(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1);
    float fromLoader[16];
    TextLoader matrixText("1 0 0 0.5 0 1 0 0 0 0 1 0 0 0 0 1");
    // The same sixteen numbers go straight through the loader, so the block is held to the
    // loader's own matrix layout.
    matrixText.ReadMatrix(fromLoader);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((*d.matrix)[i], fromLoader[i]) << i;
}

TEST(TextureDesc, BlockRulesAtTheEnd)
{
    // The check runs as a function of its own, so a failed ASSERT inside it leaves only that check
    // and the remaining cases still run.
    struct Case { const char* what; const char* text; void (*check)(const TextureDesc&); };
    // Several cases concern settling at the end of a block: without mipmaps a mipmap filter falls
    // back to plain linear (1), and a plane stays only if its coordinate has a linear mode.
    const Case cases[] = {
        {"a combine block that sets one value keeps the other defaults",
         "MODE COMBINE COMBINE_PARAMS_BEGIN COMBINE_RGB ADD COMBINE_PARAMS_END END_OF_TEXTURE",
         [](const TextureDesc& d) {
             // Must stop here on failure, since the next checks dereference the combiner.
             ASSERT_NE(d.combiner, nullptr);
             TexCombiner expected;
             expected.combineRgb = GL_ADD;
             EXPECT_TRUE(*d.combiner == expected);
         }},
        {"generation of t leaves s alone", "TEX_GEN_T REFLECTION_MAP END_OF_TEXTURE",
         [](const TextureDesc& d) {
             EXPECT_EQ(d.genMode[1], TextureDesc::GEN_REFLECTION_MAP);
             EXPECT_EQ(d.genMode[0], TextureDesc::GEN_NONE);
         }},
        {"the written level is not used", "ANISO_LEVEL 0.25 END_OF_TEXTURE",
         [](const TextureDesc& d) { EXPECT_EQ(d.sampler.anisotropy, 8); }},
        {"no mipmap filter without mipmaps", "MIPMAP_OFF MIN_FILTER LINEAR_MIPMAP_LINEAR END_OF_TEXTURE",
         [](const TextureDesc& d) { EXPECT_EQ(d.sampler.minFilter, 1); }},
        {"an unknown filter word is nearest", "MIN_FILTER CUBIC MAG_FILTER BLEND END_OF_TEXTURE",
         [](const TextureDesc& d) {
             EXPECT_EQ(d.sampler.minFilter, 0);
             EXPECT_EQ(d.sampler.magFilter, 0);
         }},
        {"an eye-linear plane stays", "TEX_GEN_S EYE_LINEAR TEX_GEN_S_KOEFS 1 2 3 4 END_OF_TEXTURE",
         [](const TextureDesc& d) { EXPECT_NE(d.genPlane[0], nullptr); }},
        {"a sphere-map plane goes", "TEX_GEN_S SPHERE_MAP TEX_GEN_S_KOEFS 1 2 3 4 END_OF_TEXTURE",
         [](const TextureDesc& d) { EXPECT_EQ(d.genPlane[0], nullptr); }},
        {"a plane without a mode goes", "TEX_GEN_R_KOEFS 1 2 3 4 END_OF_TEXTURE",
         [](const TextureDesc& d) { EXPECT_EQ(d.genPlane[2], nullptr); }},
        {"an unknown format word leaves the format", "TEXFORMAT RGBA TEXFORMAT BGR END_OF_TEXTURE",
         [](const TextureDesc& d) { EXPECT_EQ(d.textureFormat, 2); }},
        {"an unknown combine word leaves the value",
         "MODE COMBINE COMBINE_PARAMS_BEGIN COMBINE_RGB MULTIPLY SRC0_RGB TEXTURE_N 99 COMBINE_PARAMS_END END_OF_TEXTURE",
         [](const TextureDesc& d) {
             ASSERT_NE(d.combiner, nullptr);
             // MULTIPLY is no known combine word and 99 no accepted unit, so both values stay at
             // their defaults, yet the block as a whole is still read successfully.
             EXPECT_EQ(d.combiner->combineRgb, GL_MODULATE);
             EXPECT_EQ(d.combiner->sourceRgb[0], GL_TEXTURE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureDesc d;
        // Starts at 1 so that the 8 expected by the anisotropy case can only have been set by the
        // read.
        d.sampler.anisotropy = 1;
        ASSERT_EQ(ReadText(d, c.text, 8), 0);
        c.check(d);
    }
}

TEST(TextureDesc, BrokenBlocksFailAndKeepWhatWasRead)
{
    // The first four hold a word that is not accepted where it stands; the others end before
    // END_OF_TEXTURE, some in the middle of a value list. All begin with a name, so there is
    // something to keep when the failure comes.
    const char* const broken[] = {
        "FILE_NAME \"kept.tga\" BOGUS END_OF_TEXTURE",
        "FILE_NAME \"kept.tga\" MODE SUBTRACT END_OF_TEXTURE",
        "FILE_NAME \"kept.tga\" TEX_GEN_S LINEAR END_OF_TEXTURE",
        "FILE_NAME \"kept.tga\" NEAREST END_OF_TEXTURE",
        "FILE_NAME \"kept.tga\" U_WRAP",
        "FILE_NAME \"kept.tga\" MODE COMBINE COMBINE_PARAMS_BEGIN COMBINE_RGB ADD",
        "FILE_NAME \"kept.tga\" TEX_MATRIX 1 2",
        "FILE_NAME \"kept.tga\" TEX_GEN_S_KOEFS",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        TextureDesc d;
        EXPECT_EQ(ReadText(d, text), -1);
        // A failed read does not roll back, so a caller that gets -1 holds a partly filled
        // description.
        EXPECT_EQ(d.fileName, "kept.tga");
    }
    TextureDesc d;
    // Empty text fails because the closing keyword never comes, and a null loader is answered with
    // -1 rather than dereferenced.
    EXPECT_EQ(ReadText(d, ""), -1);
    EXPECT_EQ(d.Read(nullptr, 1), -1);
}

TEST(TextureDesc, EmbeddedRawImageIsReadInPlace)
{
    const std::string text =
        "FILE_NAME \"embedded\"\r\n"
        "RAW_IMAGE RAW_IMAGE BITS_PER_PIXEL 8 COMPONENTS 1 PACKED 0 COMPRESSED 0 BLOCK_SIZE 0\r\n"
        "  TEX_INTERNAL_FORMAT 32828 WIDTH 2 HEIGHT 2 ALGN_BYTE_WIDTH 4 TEX_FORMAT 6406 TEX_TYPE 5121\r\n"
        "  MIPMAPPED 0 MAX_LEVEL 0 IMG_DATA 8 0A0B00000C0D0000 IMG_DATA_END RAW_IMAGE_END\r\n"
        "MIPMAP_OFF END_OF_TEXTURE\r\n";
    TextureDesc d;
    ASSERT_EQ(ReadText(d, text), 0);
    ASSERT_NE(d.image, nullptr);
    // The keep mode becomes 2 through the embedded image alone; no keyword in the block asks for
    // it.
    EXPECT_EQ(d.keepMode, 2);
    EXPECT_FALSE(d.mipmaps) << "the block goes on after the image";
    EXPECT_EQ(d.image->GetWidth(), 2);
    EXPECT_EQ(d.image->GetInternalFormat(), GL_ALPHA8);
    ASSERT_NE(d.image->GetPixels(), nullptr);
    // Rows are 4 bytes wide though only 2 are used, so index 4 is the first texel of the second
    // row: 0A 0B 00 00, then 0C.
    EXPECT_EQ(d.image->GetPixels()[4], 0x0C);
}

TEST(TextureDesc, BlockRoundTripsInTextAndBinary)
{
    const TextureDesc full = FullDesc();
    TextureDesc plain;
    plain.fileName = "";
    plain.sampler.anisotropy = 4;
    plain.envMode = TextureDesc::DECAL;
    // The cast makes both list elements pointers to const. Without it their types would differ and
    // the list could not be deduced.
    for (const TextureDesc* original : {&full, static_cast<const TextureDesc*>(&plain)}) {
        const std::string text = WriteText(*original, -1, 4);
        SCOPED_TRACE(text);
        TextureDesc fromText;
        ASSERT_EQ(ReadText(fromText, text, 4), 0);
        EXPECT_TRUE(fromText.Equals(*original));
        EXPECT_EQ(fromText.Key(), original->Key());
        // Writing the result again must give the same text, which also catches differences that
        // Equals does not see.
        EXPECT_EQ(WriteText(fromText, -1, 4), text);

        const std::vector<uint8_t> binary = WriteBinary(*original, 4);
        // The loader is given the vector's memory and size, so the vector is kept alive until the
        // read is done.
        BinLoader loader(binary.data(), binary.size());
        TextureDesc fromBinary;
        ASSERT_EQ(fromBinary.Read(&loader, 4), 0);
        EXPECT_TRUE(fromBinary.Equals(*original));
        EXPECT_EQ(WriteBinary(fromBinary, 4), binary);
    }
}

TEST(TextureDesc, WrittenBlockOpensWithTheStageAndLeavesOutDefaults)
{
    TextureDesc d;
    d.fileName = "a.tga";
    d.sampler.anisotropy = 8;
    const std::string text = WriteText(d, 3, 8);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("3\r\n", 0), 0u) << text;
    // With level 8 and a maximum of 8 the written value is 7/8, a fraction rather than the level
    // itself.
    EXPECT_NE(text.find("ANISO_LEVEL 0.875"), std::string::npos) << text;
    EXPECT_NE(text.find("MODE MODULATE"), std::string::npos) << text;
    EXPECT_NE(text.find("END_OF_TEXTURE"), std::string::npos) << text;
    // TEX_GEN as a bare prefix covers the modes and planes of all four coordinates, and COMBINE
    // covers the mode as well as the parameter block.
    for (const char* absent : {"TEX_ENV_COLOR", "TEX_GEN", "CUBE_MAP", "TEXFORMAT", "COMBINE", "TEX_MATRIX", "DONT_SCALE"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    const std::string unnamed = WriteText(TextureDesc(), -1, 1);
    EXPECT_EQ(unnamed.find("FILE_NAME"), std::string::npos);
    // "ANISO_LEVEL " is 12 characters long, so the first digit in the whole text must be the one
    // that starts its value. A stage number in front would be found earlier.
    EXPECT_EQ(unnamed.find_first_of("0123456789"), unnamed.find("ANISO_LEVEL") + 12) << "no stage line";
}
