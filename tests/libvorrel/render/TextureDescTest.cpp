/*
 * Checks how a texture description takes a manager's defaults, copies itself, compares and reduces
 * to a 32-bit key. No GL context is made here; the GL headers supply just constants. Equality and
 * key are tested together on a copied pair, because a lookup by key relies on equal descriptions
 * giving equal keys. The key test works the formula out by hand, so a changed weight shows up
 * there.
 */
#include "libvorrel/render/TextureDesc.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/RawImageBase.h"
#include "libvorrel/render/TextureManager.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

TEST(TextureDesc, ResetTakesTheManagersDefaults)
{
    TextureManager textures(false, false, 1);
    textures.Init(nullptr, 8);
    // The defaults are set before the description is built, because its constructor takes them
    // from the manager. The 8 passed to Init is expected back as the sampler's anisotropy.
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
    a.image->Create(2, 2, 1, 1, false, GL_UNSIGNED_BYTE, 9, GL_ALPHA, GL_ALPHA8, false, false, false);
    // Equal contents behind different pointers prove the copy is deep. Equals leaves the image
    // out, so its pixel is read separately: 9 is the value Create was given to fill it with.
    TextureDesc b(a);
    EXPECT_TRUE(b.Equals(a));
    EXPECT_NE(b.combiner.get(), a.combiner.get());
    EXPECT_NE(b.genPlane[0].get(), a.genPlane[0].get());
    EXPECT_NE(b.image.get(), a.image.get());
    EXPECT_EQ(b.image->GetPixels()[0], 9);
    EXPECT_EQ(b.Key(), a.Key());
    // Element 2 goes from 3 to 7 in a while b keeps its 3; a shared plane would still compare
    // equal.
    a.genPlane[0][2] = 7;
    EXPECT_FALSE(b.Equals(a));
}

TEST(TextureDesc, EqualityFollowsEveryFieldButTheImage)
{
    const TextureDesc base;
    struct Case { const char* what; void (*change)(TextureDesc&); bool equal; };
    // A plane of four zeros and an identity matrix count as changes: having one differs from
    // having none.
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
        TextureDesc changed(base);
        c.change(changed);
        // Asked both ways round, since a plane or matrix may be present on just one side.
        EXPECT_EQ(changed.Equals(base), c.equal);
        EXPECT_EQ(base.Equals(changed), c.equal);
    }
    TextureDesc upper, lower;
    upper.fileName = "Stone.TGA";
    lower.fileName = "stone.tga";
    EXPECT_TRUE(upper.Equals(lower));

    // Combiners count only when both stages combine.
    TextureDesc combineA, combineB;
    combineA.envMode = combineB.envMode = TextureDesc::COMBINE;
    combineA.combiner = std::make_unique<TexCombiner>();
    combineB.combiner = std::make_unique<TexCombiner>();
    // Two separate combiners with the same default values are equal: contents are compared, not
    // addresses.
    EXPECT_TRUE(combineA.Equals(combineB));
    combineB.combiner->scaleAlpha = 2.0f;
    EXPECT_FALSE(combineA.Equals(combineB));
}

TEST(TextureDesc, KeyFollowsItsFormula)
{
    TextureDesc desc;
    desc.fileName = "a";
    desc.sampler = TextureSampler{5, 1, 0, 0, 0, 1};
    desc.keepMode = 1;
    desc.mipmaps = true;
    desc.envMode = TextureDesc::MODULATE;
    // n: 19 blanks and 'a'; u = (16 + 160 + 1024 + 1) * 2540 + n; then (30 + 5) * 7,802,880.
    const uint32_t n = 19 * 32 + 'a';
    const uint32_t u = (16u + 160u + 1024u + 1u) * 2540u + n;
    // With n = 608 + 97 = 705, u is 1201 x 2540 + 705 = 3,051,245, and the key is 276,152,045.
    EXPECT_EQ(desc.Key(), u + 35u * 7802880u);

    // Only the s plane: its term alone joins the key.
    TextureDesc withPlane(desc);
    withPlane.genPlane[0].reset(new float[4]{1, 1, 0, 0});
    EXPECT_EQ(withPlane.Key(), desc.Key() + 255u + 65280u);

    TextureDesc withMode(desc);
    withMode.genMode[1] = 4;   // 6 x 4 x 468,172,800, wrapping
    // 24 x 468,172,800 is 11,236,147,200, which leaves 2,646,212,608 modulo 2^32.
    EXPECT_EQ(withMode.Key(), desc.Key() + uint32_t(24u * 468172800u));

    TextureDesc offScreen(desc);
    offScreen.offScreen = true;
    EXPECT_EQ(offScreen.Key(), desc.Key() + 524288u);

    // A long name counts its last 20 characters only.
    TextureDesc longName(desc), otherPrefix(desc);
    // Both names share their last 25 characters, so the 20 that count, "ures/ground/rock.tga", are
    // the same.
    longName.fileName = "aaaaaaaaaa/textures/ground/rock.tga";
    otherPrefix.fileName = "bbbbbbbbbb/textures/ground/rock.tga";
    EXPECT_EQ(longName.Key(), otherPrefix.Key());
}
