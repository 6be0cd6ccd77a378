/*
 * Tests the OpenGL windows in two settings. The fixture opens a real main window through the SDL
 * backend, skips its tests when there is no display, and checks the context, the extensions and an
 * offscreen window that shares with the main one. The gamma tests need no display: one checks
 * plain arithmetic, the other uses the gamma ramp of the headless screen. OpenGL functions are
 * looked up at run time through Load, which takes their signatures from the GL header.
 */
#include "libvorrel/core/BasicOglWnd.h"

#include "libvorrel/core/BasicApp.h"
#include "libvorrel/core/DesktopWnd.h"
#include "libvorrel/core/GLExtensions.h"
#include "platform/PlatDisplay.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The InitGL list of extensions that the desktop window asks for.
const char* const ASKED[] = {
    "WGL_ARB_pbuffer", "WGL_ARB_pixel_format", "WGL_ARB_render_texture", "GL_EXT_compiled_vertex_array",
    "GL_ARB_multitexture", "GL_ARB_texture_env_combine", "GL_EXT_bgra", "GL_ARB_texture_env_dot3",
    "GL_ARB_texture_compression", "GL_EXT_texture_compression_s3tc", "GL_ATI_vertex_array_object",
    "GL_ATI_element_array", "GL_NV_vertex_array_range", "GL_NV_vertex_array_range2", "GL_NV_fence",
    "GL_ARB_vertex_program", "GL_ARB_texture_cube_map", "GL_ARB_fragment_program", "GL_ARB_vertex_buffer_object",
    "GL_EXT_multi_draw_arrays", "GL_EXT_stencil_wrap", "GL_EXT_stencil_two_side", "GL_EXT_blend_color",
    "GL_EXT_blend_func_separate", "GL_EXT_blend_minmax", "GL_EXT_blend_subtract",
    "GL_EXT_texture_filter_anisotropic", "GL_ARB_depth_texture", "GL_ARB_shadow", "WGL_NV_render_depth_texture",
    "GL_ARB_texture_non_power_of_two", "GL_ARB_shader_objects", "GL_ARB_vertex_shader", "GL_ARB_fragment_shader",
    "GL_ARB_shading_language_100", "GL_ARB_occlusion_query", "GL_EXT_texture3D", "GL_ARB_point_sprite",
    "WGL_ATI_pixel_format_float", "GL_ATI_texture_float", "GL_ARB_multisample"};

// The caller names the function type, usually as decltype(&glClear), which borrows the signature
// from the header without calling the linked function. The address is not checked, so an unknown
// name would only show when it is called.
template <typename F>
F Load(const char* name) { return reinterpret_cast<F>(plat::GetGLProcAddress(name)); }

class BasicOglWndTest : public testing::Test
{
protected:
    // After a skip the test body does not run but TearDown does. Both pointers start as null for
    // that reason, so the delete there does nothing.
    void SetUp() override
    {
        if (!plat::Startup(plat::Backend::Sdl))
            GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
        m_app = new BasicApp(nullptr, "");
        m_main = new MainDesktopWnd(nullptr, "Localization/LocalizationPack.vfs", nullptr, 0, 0, 1024, 768);
        m_main->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        m_app->AddWindow(m_main);
        m_app->SetMainWnd(m_main);
        m_app->SetActiveWnd(m_main);
    }
    void TearDown() override
    {
        delete m_app;
        plat::Shutdown();
    }

    BasicApp* m_app = nullptr;
    MainDesktopWnd* m_main = nullptr;
};

TEST_F(BasicOglWndTest, MainWindowHasACompatibilityContextAndMesasExtensions)
{
    ASSERT_NE(m_main->GetContext(), nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(plat::GetClientSize(m_main->GetWindowHandle(), width, height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    GLint profile = 0;
    Load<decltype(&glGetIntegerv)>("glGetIntegerv")(0x9126, &profile);
    // The value is a set of bits, so only the one of interest is masked out and compared.
    EXPECT_EQ(profile & 0x2, 0x2);

    GLExtensions* extensions = m_main->GetExtensions();
    ASSERT_NE(extensions, nullptr);
    // The results are dropped on purpose; each name is simply asked once before the Has checks
    // below.
    for (const char* name : ASKED)
        extensions->HasExtension(name);
    EXPECT_TRUE(extensions->Has(GLExtensions::ARB_multitexture));
    EXPECT_TRUE(extensions->Has(GLExtensions::ARB_vertex_buffer_object));
    EXPECT_TRUE(extensions->Has(GLExtensions::WGL_ARB_pbuffer));
    EXPECT_TRUE(extensions->Has(GLExtensions::WGL_ARB_render_texture));
    // These three are expected to be absent, which ties the test to the Mesa driver: it would fail
    // on a driver that offers one of them.
    EXPECT_FALSE(extensions->Has(GLExtensions::NV_fence));
    EXPECT_FALSE(extensions->Has(GLExtensions::NV_vertex_array_range));
    EXPECT_FALSE(extensions->Has(GLExtensions::WGL_NV_render_depth_texture));
}

TEST_F(BasicOglWndTest, OffscreenWindowRendersIntoItsTextureAndLeavesTheMainWindowIntact)
{
    DesktopWnd* offscreen = CreateOffscreenWnd(64, 32, 8, 8, 8, 8, 24, 0, false);
    ASSERT_NE(offscreen, nullptr);
    ASSERT_NE(offscreen->GetContext(), nullptr);
    EXPECT_TRUE(offscreen->IsPbuffer());
    EXPECT_TRUE(offscreen->AreManagersShared());
    EXPECT_EQ(offscreen->GetShareWindow(), m_main);
    EXPECT_EQ(m_app->GetActiveWnd(), m_main);   // the active window stays
    EXPECT_EQ(plat::GetCurrentGLContext(), m_main->GetContext());

    auto clearColor = Load<decltype(&glClearColor)>("glClearColor");
    auto clear = Load<decltype(&glClear)>("glClear");
    auto genTextures = Load<decltype(&glGenTextures)>("glGenTextures");
    auto bindTexture = Load<decltype(&glBindTexture)>("glBindTexture");
    auto getTexImage = Load<decltype(&glGetTexImage)>("glGetTexImage");
    auto isTexture = Load<decltype(&glIsTexture)>("glIsTexture");

    // A clear goes to whichever context is current, so the offscreen window is made current for it
    // and the main window again before the texture is created there.
    offscreen->MakeCurrent();
    clearColor(0.0f, 0.0f, 1.0f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    m_main->MakeCurrent();
    GLuint texture = 0;
    genTextures(1, &texture);
    // The texture has to be bound first, since binding the pbuffer image attaches it to the
    // texture bound at that moment.
    bindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(plat::BindPbufferImage(offscreen->GetWindowHandle()));
    // Four bytes for each of the 64 x 32 pixels, 8,192 in all.
    std::vector<unsigned char> pixels(64 * 32 * 4);
    getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[0], 0);
    // Byte 2 is the blue of the first pixel, and byte 8,190 below is the blue of the last one, so
    // both ends of the image must carry the clear colour.
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[pixels.size() - 2], 255);

    DestroyOffscreenWnd(offscreen);
    EXPECT_EQ(m_app->GetActiveWnd(), m_main);
    EXPECT_EQ(plat::GetCurrentGLContext(), m_main->GetContext());
    EXPECT_FALSE(m_main->AreManagersShared());
    EXPECT_NE(m_main->GetExtensions(), nullptr);
    // The texture belongs to the main window's context and must survive the end of the offscreen
    // window.
    EXPECT_TRUE(isTexture(texture));
}

// The constant lies slightly below 7/6, so setting 0.5 gives 0.99999994 and not 1. The comparison
// is exact, which would catch a change to double precision or to a rounder constant.
TEST(BasicOglWndGamma, SettingMapsToGammaWithTheSinglePrecisionConstant)
{
    struct Case { float setting; float gamma; };
    const Case cases[] = {{0.5f, 0.99999994f}, {0.0f, 1.75f}, {1.0f, 0.24999994f}};
    for (const Case& c : cases)
        EXPECT_EQ((1.1666666f - c.setting) * 1.5f, c.gamma) << c.setting;
    EXPECT_EQ(BasicOglWnd::GammaEntry(0, 1.3f), 0);
    EXPECT_EQ(BasicOglWnd::GammaEntry(32768, 1.0f), 32768);
    // The expected values fit 65535 * (entry / 65535) ^ gamma: here 16384.25, stored as 16384. The
    // ends 0 and 65535 stay where they are for any positive gamma.
    EXPECT_EQ(BasicOglWnd::GammaEntry(32768, 2.0f), 16384);
    EXPECT_EQ(BasicOglWnd::GammaEntry(65535, 0.25f), 65535);
}

TEST(BasicOglWndGamma, RampComesFromTheDesktopRampAndTheCurrentTripleIsNotSetAgain)
{
    ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
    {
        BasicApp app(nullptr, "");
        auto window = new BasicOglWnd(nullptr, 0, 0, 64, 64);
        window->CreateWindowed(100.0f, false, false, 0, false, 32, 8, 24, 0, false, false, true, false);
        app.AddWindow(window);
        ASSERT_TRUE(window->IsGammaAvailable());   // the headless screen keeps an identity ramp
        EXPECT_TRUE(window->SetGammaFromSetting(0.3f));
        // Three tables of 256 entries, red, green and blue in turn, so index 512 + 200 below is
        // entry 200 of blue.
        std::vector<uint16_t> ramp(768);
        ASSERT_TRUE(plat::GetDeviceGammaRamp(window->GetWindowHandle(), ramp.data()));
        float gamma = (1.1666666f - 0.3f) * 1.5f;
        // Entry i of an identity ramp is i * 257, which takes 255 to 65535. Setting 0.3 gives a
        // gamma of about 1.3, and the result must equal GammaEntry applied to 32896.
        EXPECT_EQ(ramp[128], BasicOglWnd::GammaEntry(128 * 257, gamma));
        EXPECT_EQ(ramp[512 + 200], BasicOglWnd::GammaEntry(200 * 257, gamma));

        // A ramp of sevens is written behind the window's back, so any write by SetGamma becomes
        // visible.
        std::vector<uint16_t> marked(768, 7);
        plat::SetDeviceGammaRamp(window->GetWindowHandle(), marked.data());
        EXPECT_TRUE(window->SetGamma(gamma, gamma, gamma));   // unchanged triple: the device is left alone
        plat::GetDeviceGammaRamp(window->GetWindowHandle(), ramp.data());
        EXPECT_EQ(ramp, marked);
        EXPECT_TRUE(window->SetGamma(1.0f, 1.0f, 1.0f));
        plat::GetDeviceGammaRamp(window->GetWindowHandle(), ramp.data());
        EXPECT_EQ(ramp[255], 65535);   // computed from the desktop ramp, not from the marked one
    }
    plat::Shutdown();
}

} // namespace
