/*
 * Tests how texture animations are shared, timed, bound to GL and released. TexAnimManager hands
 * out animations made from descriptions, and each holds a reference on an entry of the
 * TextureManager, which outlives its last reference until PurgeUnused. Time reaches an animation
 * from the Timer, from AdvanceGameTime or from a direct call. The tests that bind or read back GL
 * state fetch the shared TextureGLContext first, and they must query before UnbindTexAnim, which
 * resets the stage.
 */
#include "libvorrel/render/TexAnimManager.h"

#include "ImageFixtures.h"
#include "TextureGLContext.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/RawImageBase.h"
#include "libvorrel/render/TexAnimBasic.h"
#include "libvorrel/render/TextureDesc.h"
#include "libvorrel/render/TextureManager.h"
#include "olk/LogFacility.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace fixtures;

namespace {

// The order of the members matters: the manager is given the addresses of the texture manager and
// the timer, so it is declared after them and destroyed before them.
class TexAnimTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = TempDir();
        m_archive = std::make_unique<TestArchive>(m_dir);
        m_textures.Init(nullptr, 0);
        const std::string raw = WriteRgba(m_dir, "still", 4, 4, Pattern(4, 4));
        // Raw bytes are converted on the host and the result is then put into the archive, where
        // the texture code looks for it. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(Convert("-size 4x4 -depth 8 rgba:" + raw + " -type TrueColorAlpha " + m_dir + "/still.tga"));
        m_archive->PutHostFile(m_dir + "/still.tga");
    }

    TextureDesc Described(const char* name)
    {
        TextureDesc desc(&m_textures);
        desc.fileName = name;
        return desc;
    }

    std::string m_dir;
    std::unique_ptr<TestArchive> m_archive;
    TextureManager m_textures{false, false, 1};
    Timer m_timer;
    TexAnimManager m_anims{&m_textures, &m_timer};
};

} // namespace

// Asking twice with an equal description gives the same object with a count of 2. Passing false
// makes a separate animation kept in its own list, though the texture underneath is still shared.
TEST_F(TexAnimTest, EqualDescriptionsShareOneImageAnimation)
{
    const TextureDesc desc = Described("still.tga");
    TexAnimBasic* a = m_anims.GetTexAnim(desc, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetKind(), TexAnimBasic::KIND_IMAGE);
    EXPECT_GE(a->GetTextureIndex(), 0);
    TexAnimBasic* b = m_anims.GetTexAnim(desc, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    TexAnimBasic* unshared = m_anims.GetTexAnim(desc, false);
    EXPECT_NE(unshared, a);
    EXPECT_FALSE(unshared->IsShared());
    EXPECT_EQ(m_anims.GetShared().size(), 1u);
    EXPECT_EQ(m_anims.GetUnshared().size(), 1u);
    // An animation holds one texture reference however often it is itself referenced: one for the
    // shared animation with its count of 2, one for the unshared.
    EXPECT_EQ(m_textures.GetEntry(a->GetTextureIndex())->refCount, 2) << "the unshared one uses the same texture";

    TextureDesc repeated = desc;
    // One differing sampler field is enough to make the descriptions unequal.
    repeated.sampler.wrapS = 1;
    TexAnimBasic* other = m_anims.GetTexAnim(repeated, true);
    EXPECT_NE(other, a);

    // Handles name animations where a 32-bit word must.
    EXPECT_GE(a->GetHandle(), TexAnimManager::FIRST_HANDLE);
    EXPECT_NE(a->GetHandle(), other->GetHandle());
    EXPECT_EQ(m_anims.FindByHandle(a->GetHandle()), a);
    // Saved now, because releasing the animation also nulls the pointer it would be read from.
    const uint32_t otherHandle = other->GetHandle();

    // The pointer is passed by reference and set to null even when the animation lives on; the
    // first pointer stays valid through its own reference.
    m_anims.ReleaseTexAnim(b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->GetRefCount(), 1);
    m_anims.ReleaseTexAnim(other);
    EXPECT_EQ(m_anims.FindByHandle(otherHandle), nullptr);
    EXPECT_EQ(m_anims.GetShared().size(), 1u);
    TexAnimBasic* none = nullptr;
    m_anims.ReleaseTexAnim(none);
    EXPECT_EQ(none, nullptr);
    m_anims.ReleaseTexAnim(unshared);
    EXPECT_TRUE(m_anims.GetUnshared().empty());
    // Read before the last release, after which neither the pointer nor the animation can be used.
    const int index = a->GetTextureIndex();
    m_anims.ReleaseTexAnim(a);
    EXPECT_EQ(m_textures.GetEntry(index)->refCount, 0) << "released, not deleted: the purge frees it";
    m_textures.PurgeUnused();
    EXPECT_EQ(m_textures.GetEntry(index), nullptr);
}

// A name without a usable extension and a missing file both end in null, and a failed request must
// leave no entry in the shared list.
TEST_F(TexAnimTest, DescriptionsThatMakeNoAnimation)
{
    for (const char* name : {"", "picture.bmp", "noextension", "missing.tga", "clip.video"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_anims.GetTexAnim(Described(name), true), nullptr);
    }
    EXPECT_TRUE(m_anims.GetShared().empty());
}

TEST_F(TexAnimTest, ImageClockRunsOnRealTimeAndStopsAtItsLength)
{
    TexAnimBasic* anim = m_anims.GetTexAnimByName("still.tga", false, false, false, false, true);
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->IsBoundToRealTime());
    EXPECT_EQ(anim->GetLength(), 100.0f);
    m_timer.Update(50);
    EXPECT_EQ(anim->GetTime(), 0.0f) << "not playing yet";
    anim->Start();
    // Ten steps of 10 reach the length of 100 exactly, which stops the clock and puts the time
    // back to 0.
    for (int i = 0; i < 10; ++i)
        anim->Advance(10.0f);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(anim->GetTime(), 0.0f);

    // The manager's timer gives every real-time animation 10 ms per period that passed: the 50 ms
    // above left 10 ms over, so 45 more make five periods.
    anim->Play();
    // With the 10 ms left over this is 55 ms: five periods, and 5 ms stay for the next update.
    m_timer.Update(45);
    EXPECT_FLOAT_EQ(anim->GetTime(), 50.0f);
    m_anims.AdvanceGameTime(1000.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 50.0f) << "not bound to game time";
    m_timer.Update(70);   // seven periods: the fifth reaches the length and stops the clock
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_FLOAT_EQ(anim->GetTime(), 0.0f);
}

TEST_F(TexAnimTest, GameTimeAndUnboundClocks)
{
    TexAnimBasic* anim = m_anims.GetTexAnimByName("still.tga", false, false, false, false, true);
    ASSERT_NE(anim, nullptr);
    // The first flag is real time, the second game time. With only the second set, the timer no
    // longer moves the animation.
    anim->SetClocks(false, true);
    anim->Start();
    m_timer.Update(100);
    EXPECT_EQ(anim->GetTime(), 0.0f);
    m_anims.AdvanceGameTime(33.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 33.0f);
    anim->SetTime(5.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 33.0f) << "a clock drives it";
    anim->SetClocks(false, false);
    anim->SetTime(5.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 5.0f);
    anim->SetTime(90.0f);
    // Near 50 neighbouring floats lie about 0.000004 apart, so taking off the smallest normal
    // float leaves exactly 50.
    anim->SetLength(50.0f);   // the time steps back below the length by the smallest normal float
    EXPECT_FLOAT_EQ(anim->GetTime(), 50.0f);
    // A longer length does not bring the earlier time of 90 back.
    anim->SetLength(200.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 50.0f);
}

// Unload drops the texture reference of a stopped animation and sets its index to -1. Nothing is
// purged in this test, so the entry stays in the manager at count 0 and Resume finds it again
// under the same index.
TEST_F(TexAnimTest, UnloadGivesTheTextureBackUntilTheNextStart)
{
    TexAnimBasic* anim = m_anims.GetTexAnimByName("still.tga", false, false, false, false, true);
    ASSERT_NE(anim, nullptr);
    const int index = anim->GetTextureIndex();
    anim->Start();
    anim->Unload();
    EXPECT_EQ(anim->GetTextureIndex(), index) << "a playing animation keeps its texture";
    anim->Stop();
    anim->Unload();
    EXPECT_EQ(anim->GetTextureIndex(), -1);
    EXPECT_EQ(m_textures.GetEntry(index)->refCount, 0);
    anim->Resume();
    EXPECT_EQ(anim->GetTextureIndex(), index);
    EXPECT_TRUE(anim->IsPlaying());
}

// An image inside the description takes the place of a file. Its pixels have to survive until the
// first bind uploads them; after that the keep mode falls from 2 to 1 and they are dropped.
TEST_F(TexAnimTest, EmbeddedImagesBecomeTexturesWithTheirPixels)
{
    TextureGLContext& gl = TextureGLContext::Get();
    ASSERT_TRUE(gl.IsValid());
    TextureDesc desc(&m_textures);
    desc.fileName = "embedded";
    desc.mipmaps = false;
    desc.image = std::make_unique<RawImageBase>();
    ASSERT_EQ(desc.image->Create(2, 2, 4, 4, false, GL_UNSIGNED_BYTE, 0, GL_BGRA, GL_RGBA8, false, false, false), 0);
    const uint8_t bgra[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::copy(bgra, bgra + 16, desc.image->GetPixels());

    TexAnimBasic* anim = m_anims.GetTexAnim(desc, false);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->GetDesc().image, nullptr) << "the embedded image is used up";
    EXPECT_EQ(anim->GetDesc().keepMode, 1);
    const int index = anim->GetTextureIndex();
    EXPECT_EQ(m_textures.GetKeepMode(index), 2) << "held until the first upload";
    m_anims.BindTexAnim(anim);
    EXPECT_EQ(m_textures.GetKeepMode(index), 1);
    EXPECT_EQ(m_textures.GetTextureImage(index)->GetPixels(), nullptr);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    uint8_t rgba[16] = {};
    // Reads the texture that BindTexAnim left bound, so it has to come before the unbind. The
    // source was blue first: the bytes 1, 2, 3, 4 come back as 3, 2, 1, 4.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], 3);
    EXPECT_EQ(rgba[2], 1);
    EXPECT_EQ(rgba[15], 16);
    m_anims.UnbindTexAnim(anim);

    // Once unloaded it cannot come back: the image is gone and the name is no file.
    anim->Unload();
    // Needed for the check below: without the purge the released texture would still be in the
    // manager, as in the unload test.
    m_textures.PurgeUnused();
    anim->Start();
    EXPECT_EQ(anim->GetTextureIndex(), -1);
}

// Sets one value in each group of stage state, checks that binding carries it into GL, and then
// that unbinding restores the default. Index 1 of the generation arrays is the T coordinate, so S
// must stay disabled.
TEST_F(TexAnimTest, BindingSetsTheStageAndUnbindingUndoesIt)
{
    TextureGLContext& gl = TextureGLContext::Get();
    ASSERT_TRUE(gl.IsValid());
    TextureDesc desc = Described("still.tga");
    desc.envMode = TextureDesc::COMBINE;
    desc.combiner = std::make_unique<TexCombiner>();
    desc.combiner->combineRgb = GL_ADD;
    desc.combiner->scaleRgb = 2.0f;
    desc.envColour[2] = 0.5f;
    desc.genMode[1] = TextureDesc::GEN_EYE_LINEAR;
    desc.genPlane[1].reset(new float[4]{0, 2, 0, 1});
    desc.matrix = std::make_unique<Matrix4>();
    desc.matrix->SetIdentity();
    (*desc.matrix)[12] = 0.25f;
    TexAnimBasic* anim = m_anims.GetTexAnim(desc, true);
    ASSERT_NE(anim, nullptr);
    m_anims.BindTexAnim(anim);
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_COMBINE_ARB);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, &value);
    EXPECT_EQ(value, GL_ADD);
    float colour[4] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    float plane[4] = {};
    // GL multiplies an eye plane by the inverse of the current modelview matrix when it is set, so
    // the given 1 comes back unchanged while that matrix is the identity.
    glGetTexGenfv(GL_T, GL_EYE_PLANE, plane);
    EXPECT_FLOAT_EQ(plane[3], 1.0f);
    float matrix[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    // Element 12 is the x translation of a column-major matrix.
    EXPECT_FLOAT_EQ(matrix[12], 0.25f);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), m_textures.GetGLName(anim->GetTextureIndex()));

    m_anims.UnbindTexAnim(anim);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    // An identity matrix has 0 here, so the translation is gone.
    EXPECT_FLOAT_EQ(matrix[12], 0.0f);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

// A shadow map is a depth texture without pixels in memory. Equal arguments give the existing
// animation back, and changing only the last flag gives another one.
TEST_F(TexAnimTest, ShadowMapsAndTextureDescriptions)
{
    TexAnimBasic* shadow = m_anims.CreateShadowMap(64, 32, GL_DEPTH_COMPONENT24, false);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetDesc().fileName, "shadowMap");
    // Index 3 is the Q coordinate; its plane has 1 as the last element.
    EXPECT_EQ(shadow->GetDesc().genMode[3], TextureDesc::GEN_EYE_LINEAR);
    EXPECT_EQ(shadow->GetDesc().genPlane[3][3], 1.0f);
    const RawImageBase* image = m_textures.GetTextureImage(shadow->GetTextureIndex());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetInternalFormat(), GL_DEPTH_COMPONENT24);
    EXPECT_EQ(image->GetPixels(), nullptr);
    EXPECT_EQ(m_anims.CreateShadowMap(64, 32, GL_DEPTH_COMPONENT24, false), shadow);
    EXPECT_NE(m_anims.CreateShadowMap(64, 32, GL_DEPTH_COMPONENT24, true), shadow);

    TextureDesc described(&m_textures);
    // Fills a fresh description from the texture alone, including the combiner that a depth
    // texture gets.
    m_anims.DescribeTexture(shadow->GetTextureIndex(), described);
    EXPECT_EQ(described.envMode, TextureDesc::COMBINE);
    ASSERT_NE(described.combiner, nullptr);
    EXPECT_EQ(described.combiner->scaleRgb, 2.0f);
    EXPECT_EQ(described.combiner->combineAlpha, GL_REPLACE);
    EXPECT_EQ(described.combiner->sourceAlpha[0], GL_PREVIOUS_ARB);
    EXPECT_EQ(described.textureFormat, 1);
    EXPECT_TRUE(described.noScale);
    EXPECT_EQ(described.fileName, "shadowMap");

    TexAnimBasic* still = m_anims.GetTexAnimByName("still.tga", false, false, false, false, true);
    // Goes from a texture index back to an animation; the file name shows that the description was
    // recovered from the texture.
    TexAnimBasic* copy = m_anims.GetTexAnimForTexture(still->GetTextureIndex());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDesc().fileName, "still.tga");

    MemoryUsageReport report;
    m_anims.ReportMemory(report);
    EXPECT_EQ(report.GetEntries()[0].name, "TexAnimManager");
    EXPECT_EQ(report.Find("TexAnimBasic")->count, m_anims.GetShared().size());
    EXPECT_EQ(report.Find("TexAnimImage")->count, m_anims.GetShared().size());
}

TEST(TexAnimBasic, CopyingTheDescriptionIntoNothingIsReported)
{
    // The threadsafe style runs the test program again for the child process instead of only
    // forking, so the child does not inherit a process with threads or a GL context already in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected code 66 has to come from GetDescription being given null. If the call returns,
    // or no animation was made, the block ends with code 0 and the test fails. The managers are
    // built inside the block so that they exist in the child process.
    EXPECT_EXIT(
        {
            olk::LogFacility facility(nullptr, nullptr, "test");
            TextureManager textures(false, false, 1);
            textures.Init(nullptr, 0);
            TexAnimManager anims(&textures, nullptr);
            TextureDesc desc(&textures);
            desc.image = std::make_unique<RawImageBase>();
            desc.image->Create(1, 1, 1, 1, false, GL_UNSIGNED_BYTE, 0, GL_ALPHA, GL_ALPHA8, false, false, false);
            TexAnimBasic* anim = anims.GetTexAnim(desc, false);
            if (anim)
                anim->GetDescription(nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(66), "");
}
