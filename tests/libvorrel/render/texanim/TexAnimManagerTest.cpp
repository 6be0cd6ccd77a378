/*
 * Exercises the texture animation manager against real textures in a temporary archive: single
 * images, frame scripts, shadow maps and textures fed by an off-screen window. The fixtures write
 * image and script files into the archive, ask the manager for animations by description, then
 * move time through the timer, through game time or by setting a position. Reference counts in
 * both managers are checked together, since an animation holds a texture and a script holds frame
 * animations. Tests that read back GL state need a current context. Cases that end the process or
 * start the platform layer run in a child process and report through its exit code.
 */
#include "libvorrel/render/texanim/TexAnimManager.h"

#include "tests/libvorrel/render/ImageFixtures.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimScript.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/images/TextureManager.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace fixtures;

namespace {

// Members are destroyed in reverse order of declaration, so m_anims has to stay last: it is built
// with pointers to m_textures and m_timer and must not outlive them.
class TexAnimTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = TempDir();
        m_archive = std::make_unique<TestArchive>(m_dir);
        m_textures.Init(nullptr, 0);
        const std::string raw = WriteRgba(m_dir, "still", 4, 4, Pattern(4, 4));
        // Raw RGBA data has no header, so size and depth have to be given before the input name. A
        // fatal failure here makes gtest skip the test body, so no test runs without still.tga.
        ASSERT_TRUE(Convert("-size 4x4 -depth 8 rgba:" + raw + " -type TrueColorAlpha " + m_dir + "/still.tga"));
        m_archive->PutHostFile(m_dir + "/still.tga");
    }

    // The name is not checked here. Whether a file of that name exists shows only when the manager
    // is asked for the animation.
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

TEST_F(TexAnimTest, EqualDescriptionsShareOneImageAnimation)
{
    const TextureDesc desc = Described("still.tga");
    TexAnimBasic* a = m_anims.GetTexAnim(desc, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetKind(), TexAnimBasic::KIND_IMAGE);
    EXPECT_GE(a->GetTextureIndex(), 0);
    // The second request with an equal description returns the first object and raises its count
    // from 1 to 2. With sharing off, a new object is made even though the description is the same.
    TexAnimBasic* b = m_anims.GetTexAnim(desc, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    TexAnimBasic* unshared = m_anims.GetTexAnim(desc, false);
    EXPECT_NE(unshared, a);
    EXPECT_FALSE(unshared->IsShared());
    EXPECT_EQ(m_anims.GetShared().size(), 1u);
    EXPECT_EQ(m_anims.GetUnshared().size(), 1u);
    // The texture is counted once per animation, not once per request: a holds one reference
    // although it was handed out twice, and the unshared animation holds the other.
    EXPECT_EQ(m_textures.GetEntry(a->GetTextureIndex())->refCount, 2) << "the unshared one uses the same texture";

    TextureDesc repeated = desc;
    // One differing sampler field is enough to make the descriptions unequal, so the same file
    // gives a second shared animation.
    repeated.sampler.wrapS = 1;
    TexAnimBasic* other = m_anims.GetTexAnim(repeated, true);
    EXPECT_NE(other, a);

    // Handles name animations where a 32-bit word must.
    EXPECT_GE(a->GetHandle(), TexAnimManager::FIRST_HANDLE);
    EXPECT_NE(a->GetHandle(), other->GetHandle());
    EXPECT_EQ(m_anims.FindByHandle(a->GetHandle()), a);
    // The handle has to be read before the release, because ReleaseTexAnim takes the pointer by
    // reference and sets it to null.
    const uint32_t otherHandle = other->GetHandle();

    // a and b are the same object with a count of 2. Only the variable passed in is nulled, so a
    // still points to a live animation with a count of 1.
    m_anims.ReleaseTexAnim(b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->GetRefCount(), 1);
    m_anims.ReleaseTexAnim(other);
    EXPECT_EQ(m_anims.FindByHandle(otherHandle), nullptr);
    EXPECT_EQ(m_anims.GetShared().size(), 1u);
    // Releasing a null pointer is allowed and changes nothing.
    TexAnimBasic* none = nullptr;
    m_anims.ReleaseTexAnim(none);
    EXPECT_EQ(none, nullptr);
    m_anims.ReleaseTexAnim(unshared);
    EXPECT_TRUE(m_anims.GetUnshared().empty());
    // Saved for the same reason as the handle above: a is null after its release, while the
    // texture entry is still looked up by index.
    const int index = a->GetTextureIndex();
    m_anims.ReleaseTexAnim(a);
    EXPECT_EQ(m_textures.GetEntry(index)->refCount, 0) << "released, not deleted: the purge frees it";
    m_textures.PurgeUnused();
    EXPECT_EQ(m_textures.GetEntry(index), nullptr);
}

TEST_F(TexAnimTest, DescriptionsThatMakeNoAnimation)
{
    // Each of these must give null and leave nothing behind in the shared list. "missing.tga" has
    // the same extension as the working file, so that one fails for want of the file and not of a
    // known type.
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
    // Ten steps of 10 reach the length of 100. The animation does not loop, so it stops and its
    // time goes back to 0 instead of resting at 100. Advance is called directly here, without the
    // timer.
    for (int i = 0; i < 10; ++i)
        anim->Advance(10.0f);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(anim->GetTime(), 0.0f);

    // The manager's timer gives every real-time animation 10 ms per period that passed: the 50 ms
    // above left 10 ms over, so 45 more make five periods.
    anim->Play();
    m_timer.Update(45);
    EXPECT_FLOAT_EQ(anim->GetTime(), 50.0f);
    m_anims.AdvanceGameTime(1000.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 50.0f) << "not bound to game time";
    // From 50, five steps of 10 reach 100 and reset the time to 0. The last two periods must then
    // leave it at 0, since a stopped animation ignores its clock.
    m_timer.Update(70);   // seven periods: the fifth reaches the length and stops the clock
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_FLOAT_EQ(anim->GetTime(), 0.0f);
}

TEST_F(TexAnimTest, GameTimeAndUnboundClocks)
{
    TexAnimBasic* anim = m_anims.GetTexAnimByName("still.tga", false, false, false, false, true);
    ASSERT_NE(anim, nullptr);
    // The first flag binds to real time and the second to game time. With only the second set, the
    // timer no longer moves the animation and AdvanceGameTime does.
    anim->SetClocks(false, true);
    anim->Start();
    m_timer.Update(100);
    EXPECT_EQ(anim->GetTime(), 0.0f);
    m_anims.AdvanceGameTime(33.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 33.0f);
    // SetTime has no effect while a clock is bound, so the 33 stays. After both clocks are taken
    // away the same call sets the time. For an image the value is a time, unlike for a script,
    // where it is a position from 0 to 1.
    anim->SetTime(5.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 33.0f) << "a clock drives it";
    anim->SetClocks(false, false);
    anim->SetTime(5.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 5.0f);
    anim->SetTime(90.0f);
    anim->SetLength(50.0f);   // the time steps back below the length by the smallest normal float
    EXPECT_FLOAT_EQ(anim->GetTime(), 50.0f);
    // Raising the length again does not bring back the earlier 90, and the time is not scaled with
    // the length.
    anim->SetLength(200.0f);
    EXPECT_FLOAT_EQ(anim->GetTime(), 50.0f);
}

TEST_F(TexAnimTest, UnloadGivesTheTextureBackUntilTheNextStart)
{
    TexAnimBasic* anim = m_anims.GetTexAnimByName("still.tga", false, false, false, false, true);
    ASSERT_NE(anim, nullptr);
    const int index = anim->GetTextureIndex();
    anim->Start();
    // Unload does nothing while the animation plays, so the order matters: only after Stop does
    // the second call drop the texture and set the index to -1.
    anim->Unload();
    EXPECT_EQ(anim->GetTextureIndex(), index) << "a playing animation keeps its texture";
    anim->Stop();
    anim->Unload();
    EXPECT_EQ(anim->GetTextureIndex(), -1);
    EXPECT_EQ(m_textures.GetEntry(index)->refCount, 0);
    // No purge ran in between, so the unreferenced entry still exists and Resume gets the same
    // index back.
    anim->Resume();
    EXPECT_EQ(anim->GetTextureIndex(), index);
    EXPECT_TRUE(anim->IsPlaying());
}

TEST_F(TexAnimTest, EmbeddedImagesBecomeTexturesWithTheirPixels)
{
    ASSERT_TRUE(gltest::Available());
    TextureDesc desc(&m_textures);
    desc.fileName = "embedded";
    desc.mipmaps = false;
    desc.image = std::make_unique<RawImageBase>();
    // Two by two pixels of four bytes make the 16 bytes copied below. The data is laid out as BGRA
    // while the texture is stored as RGBA8, so the upload has to swap red and blue.
    ASSERT_EQ(desc.image->Create(2, 2, 4, 4, false, GL_UNSIGNED_BYTE, 0, GL_BGRA, GL_RGBA8, false, false, false), 0);
    const uint8_t bgra[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::copy(bgra, bgra + 16, desc.image->GetPixels());

    TexAnimBasic* anim = m_anims.GetTexAnim(desc, false);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->GetDesc().image, nullptr) << "the embedded image is used up";
    EXPECT_EQ(anim->GetDesc().keepMode, 1);
    const int index = anim->GetTextureIndex();
    // The description asks for keep mode 1, but the pixels exist nowhere else until GL has them.
    // The texture therefore stays at 2 until the first bind uploads it, then drops to 1 and frees
    // the pixels.
    EXPECT_EQ(m_textures.GetKeepMode(index), 2) << "held until the first upload";
    m_anims.BindTexAnim(anim);
    EXPECT_EQ(m_textures.GetKeepMode(index), 1);
    EXPECT_EQ(m_textures.GetTextureImage(index)->GetPixels(), nullptr);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    uint8_t rgba[16] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The first pixel was written as B=1, G=2, R=3, A=4, so it reads back as 3, 2, 1, 4. Byte 15
    // is the alpha of the last pixel, which the swap leaves at 16.
    EXPECT_EQ(rgba[0], 3);
    EXPECT_EQ(rgba[2], 1);
    EXPECT_EQ(rgba[15], 16);
    m_anims.UnbindTexAnim(anim);

    // Once unloaded it cannot come back: the image is gone and the name is no file.
    anim->Unload();
    // The purge is needed for the check below: an unreferenced entry stays in the texture manager
    // until then. With the entry gone, Start can only try to load "embedded" and ends up without a
    // texture.
    m_textures.PurgeUnused();
    anim->Start();
    EXPECT_EQ(anim->GetTextureIndex(), -1);
}

TEST_F(TexAnimTest, BindingSetsTheStageAndUnbindingUndoesIt)
{
    ASSERT_TRUE(gltest::Available());
    TextureDesc desc = Described("still.tga");
    // Each value set here differs from the GL default, so the checks after binding show that it
    // was applied and those after unbinding show that it was taken back.
    desc.envMode = TextureDesc::COMBINE;
    desc.combiner = std::make_unique<TexCombiner>();
    desc.combiner->combineRgb = GL_ADD;
    desc.combiner->scaleRgb = 2.0f;
    desc.envColour[2] = 0.5f;
    // Index 1 is the T coordinate. S is left alone on purpose, so the test can tell that only the
    // requested coordinate gets generation switched on.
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
    // GL transforms an eye plane by the inverse of the modelview matrix that is current when the
    // plane is set. Reading back 1 therefore relies on a modelview matrix that leaves this
    // component unchanged.
    glGetTexGenfv(GL_T, GL_EYE_PLANE, plane);
    EXPECT_FLOAT_EQ(plane[3], 1.0f);
    float matrix[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    // GL matrices are stored by column, so element 12 is the translation in x. The same element
    // must be 0 again after unbinding, as in the identity matrix.
    EXPECT_FLOAT_EQ(matrix[12], 0.25f);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), m_textures.GetGLName(anim->GetTextureIndex()));

    // Unbinding has to restore the defaults itself, since GL keeps texture environment, generation
    // and matrix state for the unit when another texture is bound.
    m_anims.UnbindTexAnim(anim);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[12], 0.0f);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(TexAnimTest, ShadowMapsAndTextureDescriptions)
{
    TexAnimBasic* shadow = m_anims.CreateShadowMap(64, 32, GL_DEPTH_COMPONENT24, false);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetDesc().fileName, "shadowMap");
    EXPECT_EQ(shadow->GetDesc().genMode[3], TextureDesc::GEN_EYE_LINEAR);
    EXPECT_EQ(shadow->GetDesc().genPlane[3][3], 1.0f);
    const RawImageBase* image = m_textures.GetTextureImage(shadow->GetTextureIndex());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetInternalFormat(), GL_DEPTH_COMPONENT24);
    // A shadow map has a size and a format but no pixels in memory; its image only describes the
    // texture.
    EXPECT_EQ(image->GetPixels(), nullptr);
    // The same arguments give the existing animation, and changing just the last flag gives
    // another one.
    EXPECT_EQ(m_anims.CreateShadowMap(64, 32, GL_DEPTH_COMPONENT24, false), shadow);
    EXPECT_NE(m_anims.CreateShadowMap(64, 32, GL_DEPTH_COMPONENT24, true), shadow);

    TextureDesc described(&m_textures);
    // Fills a description from the texture index alone. Combining alpha with GL_REPLACE from
    // GL_PREVIOUS_ARB passes the alpha of the stage before through unchanged, while the colour
    // result is doubled.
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
    // Goes the other way, from a texture index to an animation. Only the file name is compared, so
    // the test does not demand the same object as still.
    TexAnimBasic* copy = m_anims.GetTexAnimForTexture(still->GetTextureIndex());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDesc().fileName, "still.tga");

    MemoryUsageReport report;
    m_anims.ReportMemory(report);
    EXPECT_EQ(report.GetEntries()[0].name, "TexAnimManager");
    // The report lists an image animation under both its base and its own part, so with nothing
    // but shared images here both counts equal the size of the shared list.
    EXPECT_EQ(report.Find("TexAnimBasic")->count, m_anims.GetShared().size());
    EXPECT_EQ(report.Find("TexAnimImage")->count, m_anims.GetShared().size());
}

TEST(TexAnimBasic, CopyingTheDescriptionIntoNothingIsReported)
{
    // The threadsafe style starts the test binary again for the child instead of only forking, so
    // the child does not depend on the state of threads in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must end with code 66 inside GetDescription(nullptr). If that call returned, or if
    // no animation had been made, the exit at the end of the block would give 0 and the test would
    // fail.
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

namespace {

// A 2x2 24-bit TGA of one colour, bottom-left origin.
std::vector<uint8_t> SolidTga(uint8_t red, uint8_t green, uint8_t blue)
{
    // The header is 18 bytes and whatever is not set below stays 0, which also gives the
    // bottom-left origin. Width and height are 16-bit little-endian, so setting the low bytes is
    // enough for 2.
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = 24;
    // TGA stores blue first. Four pixels of three bytes bring the file to 30 bytes.
    for (int i = 0; i < 4; ++i)
        bytes.insert(bytes.end(), {blue, green, red});
    return bytes;
}

// One FRAME or T_FRAME line (length 0: FRAME) with a TEXTURE block naming the file.
std::string Frame(const char* file, int length = 0)
{
    // Frame("f0.tga", 100) gives T_FRAME 100 TEXTURE FILE_NAME "f0.tga" MIPMAP_OFF END_OF_TEXTURE.
    // The texture block does not depend on the length, so frames naming the same file have equal
    // descriptions and can be shared between scripts.
    std::string line = length ? "  T_FRAME " + std::to_string(length) + " TEXTURE" : std::string("  FRAME TEXTURE");
    return line + " FILE_NAME \"" + file + "\" MIPMAP_OFF END_OF_TEXTURE\r\n";
}

// The head is placed between the name and the data block and carries the loop and clock keywords.
// It has to bring its own line ends, since none is added after it.
std::string Script(const std::string& head, const std::string& frames)
{
    return "TEX_ANIMATION \"test\"\r\n" + head + "TEX_ANIMATION_DATA\r\n" + frames +
           "END_OF_TEX_ANIMATION_DATA\r\nEND_OF_TEX_ANIMATION\r\n";
}

class TexAnimScriptTest : public TexAnimTest
{
protected:
    void SetUp() override
    {
        // The base part must run first, because it creates the archive that the frame files are
        // put into.
        TexAnimTest::SetUp();
        const char* names[] = {"f0.tga", "f1.tga", "f2.tga", "f3.tga", "f4.tga"};
        for (int i = 0; i < 5; ++i)
            m_archive->Put(names[i], SolidTga(static_cast<uint8_t>(50 * i), 0, 0));
    }

    // Stores the text in the archive under the name and reads it back through the manager. The
    // cast is unchecked, so the name must be one that yields a script, as the .anim names here do.
    // A failed read comes back as null, and by default the script is not shared.
    TexAnimScript* Get(const std::string& name, const std::string& text, bool shared = false)
    {
        m_archive->Put(name, std::vector<uint8_t>(text.begin(), text.end()));
        return static_cast<TexAnimScript*>(m_anims.GetTexAnim(Described(name.c_str()), shared));
    }

    int FrameTexture(const TexAnimScript* script, int frame) const
    {
        // A missing frame gives -2 and not -1, because -1 is what an animation without a texture
        // reports. A comparison against a frame that does not exist thus cannot pass by accident.
        return script->GetFrame(frame) ? script->GetFrame(frame)->GetTextureIndex() : -2;
    }
};

} // namespace

TEST_F(TexAnimScriptTest, FramesOfAnUnboundScriptShareItsLength)
{
    TexAnimScript* script =
        Get("three.anim", Script("", Frame("f0.tga") + Frame("f1.tga") + Frame("f2.tga")));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetKind(), TexAnimBasic::KIND_SCRIPT);
    ASSERT_EQ(script->GetFrameCount(), 3);
    EXPECT_FALSE(script->IsBoundToRealTime());
    EXPECT_FALSE(script->IsBoundToGameTime());
    // Without a clock and without frame lengths the whole script is 40 long and each of the three
    // frames gets an equal part of it. The frames are shared although the script is not.
    EXPECT_FLOAT_EQ(script->GetLength(), 40.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(script->GetFrame(i)->GetLength(), 40.0f / 3.0f) << i;
        EXPECT_FALSE(script->GetFrame(i)->IsBoundToRealTime()) << i;
        EXPECT_TRUE(script->GetFrame(i)->IsShared()) << i;
    }
    // A script plays as soon as it has been read; no Start is needed.
    EXPECT_TRUE(script->IsPlaying());
    EXPECT_EQ(script->GetCurrentFrame(), 0);
    EXPECT_EQ(script->GetTextureIndex(), FrameTexture(script, 0));
    EXPECT_EQ(&script->GetStageDesc(), &script->GetFrame(0)->GetDesc());

    // No clock moves it; only a position does.
    m_timer.Update(1000);
    m_anims.AdvanceGameTime(1000.0f);
    EXPECT_EQ(script->GetCurrentFrame(), 0);
    // For an unbound script SetTime takes a position from 0 to 1. The upper end is valid and names
    // the last frame instead of running past it.
    script->SetTime(1.0f);
    EXPECT_EQ(script->GetCurrentFrame(), 2);
    EXPECT_EQ(script->GetTextureIndex(), FrameTexture(script, 2));
    script->SetTime(-0.5f);
    script->SetTime(7.0f);
    EXPECT_EQ(script->GetCurrentFrame(), 2) << "positions outside 0 to 1 name no frame";

    // The new length is divided over the frames again, 90 / 3 = 30. It also stops the script, not
    // just rewinds it.
    script->SetLength(90.0f);
    EXPECT_FLOAT_EQ(script->GetFrame(1)->GetLength(), 30.0f);
    EXPECT_EQ(script->GetCurrentFrame(), 0) << "a new length rewinds";
    EXPECT_FALSE(script->IsPlaying());
}

TEST_F(TexAnimScriptTest, PositionPicksTheFrameOnlyWithoutAClock)
{
    const std::string frames = Frame("f0.tga") + Frame("f1.tga") + Frame("f2.tga") + Frame("f3.tga") + Frame("f4.tga");
    TexAnimScript* unbound = Get("five.anim", Script("", frames));
    ASSERT_NE(unbound, nullptr);
    unbound->SetTime(0.5f);
    EXPECT_EQ(unbound->GetCurrentFrame(), 2);
    EXPECT_EQ(unbound->GetTextureIndex(), FrameTexture(unbound, 2));

    TexAnimScript* realTime = Get("five_real.anim", Script("BIND_TO_REAL_TIME\r\n", frames));
    ASSERT_NE(realTime, nullptr);
    EXPECT_TRUE(realTime->IsBoundToRealTime());
    // With a clock bound, the position is ignored and the script stays on frame 0; the same call
    // on the unbound script picked frame 2.
    realTime->SetTime(0.5f);
    EXPECT_EQ(realTime->GetCurrentFrame(), 0);
    const float length = realTime->GetLength();
    realTime->SetLength(10.0f);
    EXPECT_EQ(realTime->GetLength(), length) << "bound to a clock: the length is the frames'";

    // Both scripts name the same frames: the frame animations are shared, the scripts are not.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(unbound->GetFrame(i), realTime->GetFrame(i)) << i;
    // One reference for each script that uses the frame. The third script read below makes it 3,
    // and releasing the first one takes it back to 2.
    EXPECT_EQ(unbound->GetFrame(0)->GetRefCount(), 2);
    EXPECT_TRUE(realTime->GetFrame(0)->IsBoundToRealTime()) << "the clocks of the script read last";
    // A script does not even equal its own description, so asking for a shared one by the same
    // name still reads a new script. Only its frames are shared.
    EXPECT_FALSE(unbound->Equals(unbound->GetDesc()));
    TexAnimScript* again = Get("five.anim", Script("", frames), true);
    EXPECT_NE(again, unbound);
    EXPECT_EQ(unbound->GetFrame(0)->GetRefCount(), 3);

    // The release needs a TexAnimBasic pointer it can set to null, so a copy is passed. The
    // variable unbound keeps the old address and must not be used afterwards.
    TexAnimBasic* anim = unbound;
    m_anims.ReleaseTexAnim(anim);
    EXPECT_EQ(realTime->GetFrame(0)->GetRefCount(), 2);
}

TEST_F(TexAnimScriptTest, GameTimeScriptShowsEachFrameForItsLength)
{
    TexAnimScript* script =
        Get("game.anim", Script("BIND_TO_REAL_TIME\r\nBIND_TO_GAME_TIME\r\n", Frame("f0.tga", 100) + Frame("f1.tga", 300)));
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->IsBoundToGameTime());
    EXPECT_FALSE(script->IsBoundToRealTime()) << "the last binding wins";
    EXPECT_FLOAT_EQ(script->GetLength(), 400.0f);
    EXPECT_FLOAT_EQ(script->GetFrame(1)->GetLength(), 300.0f);
    EXPECT_TRUE(script->GetFrame(0)->IsPlaying());
    EXPECT_FALSE(script->GetFrame(1)->IsPlaying());

    m_timer.Update(500);
    EXPECT_EQ(script->GetCurrentFrame(), 0) << "real time does not move it";
    m_anims.AdvanceGameTime(60.0f);
    EXPECT_EQ(script->GetCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(script->GetTime(), 60.0f);
    // 60 + 40 reaches the 100 of frame 0, so the switch happens exactly on the length and not one
    // step later.
    m_anims.AdvanceGameTime(40.0f);
    EXPECT_EQ(script->GetCurrentFrame(), 1);
    EXPECT_EQ(script->GetTextureIndex(), FrameTexture(script, 1));
    EXPECT_EQ(&script->GetStageDesc(), &script->GetFrame(1)->GetDesc());

    // Without loop the script stops on its last frame's texture.
    m_anims.AdvanceGameTime(300.0f);
    EXPECT_FALSE(script->IsPlaying());
    EXPECT_EQ(script->GetTextureIndex(), FrameTexture(script, 1));
    EXPECT_FLOAT_EQ(script->GetTime(), 0.0f);
    m_anims.AdvanceGameTime(100.0f);
    EXPECT_EQ(script->GetTextureIndex(), FrameTexture(script, 1));

    // Started again it begins at frame 0.
    script->Start();
    EXPECT_EQ(script->GetTextureIndex(), FrameTexture(script, 0));
}

TEST_F(TexAnimScriptTest, LoopingScriptGoesBackToTheFirstFrame)
{
    for (const char* head : {"LOOP 1\r\nBIND_TO_GAME_TIME\r\n", "TEX_ANIMATION_CYCLIC\r\nBIND_TO_GAME_TIME\r\n"}) {
        SCOPED_TRACE(head);
        // head[0] is L or T, so the two rounds use the separate files loopL.anim and loopT.anim.
        TexAnimScript* script = Get(std::string("loop") + head[0] + ".anim",
                                    Script(head, Frame("f2.tga", 50) + Frame("f3.tga", 50)));
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->IsLooping());
        m_anims.AdvanceGameTime(50.0f);
        EXPECT_EQ(script->GetCurrentFrame(), 1);
        m_anims.AdvanceGameTime(50.0f);
        EXPECT_EQ(script->GetCurrentFrame(), 0);
        EXPECT_TRUE(script->IsPlaying());
        EXPECT_EQ(script->GetTextureIndex(), FrameTexture(script, 0));
        EXPECT_FLOAT_EQ(script->GetTime(), 0.0f) << "100 ms of a 100 ms script";
        TexAnimBasic* anim = script;
        // Both rounds name the same frames, and frames are shared between scripts. Releasing this
        // script first lets the next round start with frames that no other script is driving.
        m_anims.ReleaseTexAnim(anim);
    }
    TexAnimScript* once = Get("once.anim", Script("LOOP 2\r\nBIND_TO_GAME_TIME\r\n", Frame("f2.tga", 50)));
    ASSERT_NE(once, nullptr);
    EXPECT_FALSE(once->IsLooping()) << "only LOOP 1 loops";
}

TEST_F(TexAnimScriptTest, BrokenScriptsMakeNoAnimationAndKeepNoFrames)
{
    const std::string good = Frame("f0.tga");
    // Several cases put a good frame before the error, so a frame animation already exists when
    // reading fails. The empty lists checked below then show that it was released with the rest.
    const struct { const char* what; std::string text; } cases[] = {
        {"wrong first keyword", "LOOP 1\r\n" + Script("", good)},
        {"unknown keyword", Script("SPEED 3\r\n", good)},
        {"unknown keyword in the data", Script("", good + "  PICTURE TEXTURE END_OF_TEXTURE\r\n")},
        {"frame that cannot be made", Script("", good + Frame("missing.tga"))},
        {"broken texture block", Script("", good + "  FRAME TEXTURE MODE SHINY END_OF_TEXTURE\r\n")},
        {"cut short", "TEX_ANIMATION \"x\" TEX_ANIMATION_DATA" + good},
        {"no end", "TEX_ANIMATION \"x\" LOOP 1"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Get("broken.anim", c.text), nullptr);
        EXPECT_TRUE(m_anims.GetShared().empty());
        EXPECT_TRUE(m_anims.GetUnshared().empty());
    }
    EXPECT_EQ(m_anims.GetTexAnim(Described("absent.anim"), false), nullptr);
    // Making the frame would mean reading the same script again without end. It has to be refused,
    // and the outer script then fails like one with any other frame that cannot be made.
    EXPECT_EQ(Get("self.anim", Script("", good + Frame("self.anim"))), nullptr) << "a script made of itself";
    EXPECT_TRUE(m_anims.GetShared().empty());
    m_archive->Put("inner.anim", [&] { const std::string t = Script("", good); return std::vector<uint8_t>(t.begin(), t.end()); }());
    TexAnimScript* outer = Get("outer.anim", Script("", Frame("inner.anim")));
    ASSERT_NE(outer, nullptr) << "a frame may be a script of its own";
    EXPECT_EQ(outer->GetFrame(0)->GetKind(), TexAnimBasic::KIND_SCRIPT);
    TexAnimBasic* outerAnim = outer;
    // Releasing the outer script must reach down two levels: the inner script and the image frame
    // inside it both leave the shared list.
    m_anims.ReleaseTexAnim(outerAnim);
    EXPECT_TRUE(m_anims.GetShared().empty());

    // Everything is on one line here, so keywords are separated by spaces as well as by line ends,
    // and a binding may follow the data block. Advancing time with no frame to show must leave the
    // texture index at -1.
    TexAnimScript* empty = Get("empty.anim", "TEX_ANIMATION \"x\" TEX_ANIMATION_DATA END_OF_TEX_ANIMATION_DATA "
                                             "BIND_TO_GAME_TIME END_OF_TEX_ANIMATION");
    ASSERT_NE(empty, nullptr) << "a script without frames is read";
    EXPECT_EQ(empty->GetTextureIndex(), -1);
    m_anims.AdvanceGameTime(10.0f);
    EXPECT_EQ(empty->GetTextureIndex(), -1);
}

TEST_F(TexAnimScriptTest, SavedScriptsReadBackInTextAndBinary)
{
    TexAnimScript* script = Get("saved.anim", Script("LOOP 1\r\nBIND_TO_REAL_TIME\r\n",
                                                     Frame("f0.tga", 70) + Frame("f1.tga") + Frame("f2.tga", 20)));
    ASSERT_NE(script, nullptr);
    // The middle frame has no length in the script and gets 100 because a clock is bound, which
    // makes 70 + 100 + 20 = 190.
    const float lengths[] = {70.0f, 100.0f, 20.0f};
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // Save writes over the script's own file in the archive. The object in memory is not read
        // again, so the second round saves the same state in the other format.
        ASSERT_EQ(script->Save(binary), 0);
        const std::vector<uint8_t> bytes = m_archive->Get("saved.anim");
        ASSERT_GT(bytes.size(), 6u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), binary ? "#!BIN" : "#!TXT");
        m_archive->Put("copy.anim", bytes);
        TexAnimScript* copy = static_cast<TexAnimScript*>(m_anims.GetTexAnim(Described("copy.anim"), false));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->IsLooping());
        EXPECT_TRUE(copy->IsBoundToRealTime());
        EXPECT_FLOAT_EQ(copy->GetLength(), 190.0f);
        ASSERT_EQ(copy->GetFrameCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(copy->GetFrame(i), script->GetFrame(i)) << "the same descriptions share the frames";
            EXPECT_FLOAT_EQ(copy->GetFrame(i)->GetLength(), lengths[i]) << i;
        }
        // Saving what was read gives the same bytes.
        const std::string copyName = copy->GetFileName();
        ASSERT_EQ(copy->Save(binary), 0);
        EXPECT_EQ(m_archive->Get(copyName), bytes);
        TexAnimBasic* anim = copy;
        m_anims.ReleaseTexAnim(anim);
    }

    MemoryUsageReport report;
    m_anims.ReportMemory(report);
    ASSERT_NE(report.Find("TexAnimScript"), nullptr);
    EXPECT_EQ(report.Find("TexAnimScript")->count, 1u);
    EXPECT_EQ(report.Find("TexAnimImage")->count, 3u + 3u) << "the frames once on their own, once below the script";
}

TEST_F(TexAnimScriptTest, UnloadAndStopRewindTheFrames)
{
    TexAnimScript* script = Get("unload.anim", Script("BIND_TO_GAME_TIME\r\n", Frame("f0.tga", 10) + Frame("f1.tga", 10)));
    ASSERT_NE(script, nullptr);
    // Reaches the length of frame 0, so frame 1 is current and playing when the unloading below is
    // tried.
    m_anims.AdvanceGameTime(10.0f);
    ASSERT_EQ(script->GetCurrentFrame(), 1);
    script->Unload();
    EXPECT_EQ(script->GetCurrentFrame(), 1) << "a playing script keeps its frames";
    // Pause stops the script but not its current frame. That is why the next Unload rewinds to
    // frame 0 and takes that frame's texture, yet leaves frame 1 with its own.
    script->Pause();
    EXPECT_FALSE(script->IsPlaying());
    script->Unload();
    EXPECT_EQ(script->GetCurrentFrame(), 0);
    EXPECT_EQ(script->GetFrame(0)->GetTextureIndex(), -1) << "a stopped frame gives its texture back";
    EXPECT_GE(script->GetFrame(1)->GetTextureIndex(), 0) << "a playing frame keeps its own";
    // Resuming plays from frame 0, which has to get back the texture it has just given up.
    script->Resume();
    EXPECT_TRUE(script->IsPlaying());
    EXPECT_GE(script->GetTextureIndex(), 0);
    EXPECT_EQ(script->GetTextureIndex(), FrameTexture(script, 0));
    script->Stop();
    EXPECT_FALSE(script->GetFrame(0)->IsPlaying());
}

namespace {

// Render-to-texture needs an application with a main window and an off-screen window sharing its
// objects; the platform layer is started for it alone, in a child process.
[[noreturn]] void CheckRenderTexture()
{
    // Failures are reported by exit code, since gtest assertions made in the child would not reach
    // the parent. Each check has its own number, from 2 to 11, so a code names the step that
    // failed.
    if (!plat::Startup(plat::Backend::Sdl))
        std::exit(2);
    {
        BasicApp app(nullptr, "");
        auto* main = new MainDesktopWnd(nullptr, "Localization/LocalizationPack.vfs", nullptr, 0, 0, 64, 64);
        main->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        app.AddWindow(main);
        app.SetMainWnd(main);
        app.SetActiveWnd(main);
        DesktopWnd* offscreen = CreateOffscreenWnd(32, 16, 8, 8, 8, 8, 24, 0, false);
        if (!offscreen)
            std::exit(3);
        {
            TextureManager textures(false, false, 1);
            textures.Init(nullptr, 0);
            Timer timer;
            TexAnimManager anims(&textures, &timer);
            // Draws into the off-screen window in its own context. glFinish makes sure the clear
            // is done before the main context reads the result, and main is made current again
            // because the binds and reads below run there.
            auto fill = [&](float red, float green, float blue) {
                offscreen->MakeCurrent();
                glClearColor(red, green, blue, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                glFinish();
                main->MakeCurrent();
            };
            // Binding comes first because it brings the window's contents into the texture. The
            // buffer is 32 * 16 * 4 = 2048 bytes, and since GL returns the bottom row first, the
            // last four bytes are the top right texel.
            auto texel = [&](TexAnimBasic* anim) {
                anims.BindTexAnim(anim);
                std::vector<uint8_t> rgba(32 * 16 * 4);
                glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
                anims.UnbindTexAnim(anim);
                return std::vector<uint8_t>(rgba.end() - 4, rgba.end());
            };
            const int frontLeft = 0x2083;
            TexAnimBasic* anim = anims.GetRenderTexAnim("rtt", offscreen, frontLeft, GL_RGBA8);
            if (!anim)
                std::exit(4);
            const TextureEntry* entry = textures.GetEntry(anim->GetTextureIndex());
            // The size must come from the window, 32 by 16, as it is not passed in. No pixels are
            // kept in memory, since the window is the source.
            if (!entry || !entry->offScreen || entry->offScreenWindow != offscreen || entry->offScreenBuffer != frontLeft ||
                entry->width != 32 || entry->height != 16 || entry->keepMode != 1 || entry->mipmaps ||
                entry->sampler.minFilter != 1 || entry->image->GetPixels() || !anim->GetDesc().offScreen)
                std::exit(5);
            // The same name, window, buffer and format must give back the existing animation.
            if (anims.GetRenderTexAnim("rtt", offscreen, frontLeft, GL_RGBA8) != anim)
                std::exit(6);
            // Clearing to blue with alpha 1 gives 0, 0, 255, 255 in RGBA order.
            fill(0.0f, 0.0f, 1.0f);
            if (texel(anim) != std::vector<uint8_t>{0, 0, 255, 255})
                std::exit(7);
            // Every bind shows what the window holds now.
            fill(1.0f, 0.0f, 0.0f);
            if (texel(anim) != std::vector<uint8_t>{255, 0, 0, 255})
                std::exit(8);
            // The helper unbinds after reading, so texture 0 must be bound again here.
            GLint bound = -1;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            if (bound != 0)
                std::exit(9);
            // A null window and an unknown format are refused: the animation manager answers with
            // null, the texture manager with -1.
            if (anims.GetRenderTexAnim("none", nullptr, frontLeft, GL_RGBA8) ||
                anims.GetRenderTexAnim("odd", offscreen, frontLeft, 0x1234) ||
                textures.CreateRenderTexture("none", nullptr, GL_RGBA8, frontLeft) != -1)
                std::exit(10);
            // Once the window is gone the texture keeps what it showed last.
            DestroyOffscreenWnd(offscreen);
            if (texel(anim) != std::vector<uint8_t>{255, 0, 0, 255})
                std::exit(11);
        }
    }
    // Runs after the block above has closed, so the managers, the timer and the application are
    // destroyed while the platform layer is still up.
    plat::Shutdown();
    std::exit(0);
}

} // namespace

TEST(TexAnimRender, OffScreenWindowsShowThroughTheirTexture)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckRenderTexture(), testing::ExitedWithCode(0), "");
}
