/*
 * Checks how GLExtensions turns the extension lists of the driver and the platform layer into
 * flags, name lookups and loaded entry points. The fixture starts the platform layer, opens a
 * small OpenGL window, creates a context and only then calls Init, so its tests read a record that
 * is already filled in. The entry points are globals in glext, read directly beside the record.
 * The last test stands apart from the fixture and calls Init with no context made.
 */
#include "libvorrel/core/GLExtensions.h"

#include "libvorrel/core/GLEntryPoints.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

namespace {

plat::LResult IgnoringProc(plat::WindowHandle, uint32_t, plat::WParam, plat::LParam) { return 0; }

// A Mesa context under the test display, current while the test runs.
class GLExtensionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once and gtest then passes over the test body, but TearDown
        // still runs, so Shutdown is called even after a failed Startup.
        if (!plat::Startup(plat::Backend::Sdl))
            GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
        plat::WindowDesc desc;
        desc.width = 32;
        desc.height = 32;
        desc.openGL = true;
        desc.proc = IgnoringProc;
        plat::WindowHandle window = plat::CreateWindow(desc);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(plat::CreateGLContext(window), nullptr);
        m_extensions.Init();
    }
    void TearDown() override { plat::Shutdown(); }

    GLExtensions m_extensions;
};

TEST_F(GLExtensionsTest, MesaExtensionsSetTheirFlagAndLoadTheirEntryPoints)
{
    EXPECT_NE(std::string(m_extensions.GetExtensionString()).find("GL_ARB_multitexture"), std::string::npos);
    ASSERT_TRUE(m_extensions.HasExtension("GL_ARB_multitexture"));
    EXPECT_TRUE(m_extensions.Has(GLExtensions::ARB_multitexture));
    EXPECT_NE(glext::glActiveTextureARB, nullptr);
    EXPECT_NE(glext::glMultiTexCoord4svARB, nullptr);
    ASSERT_TRUE(m_extensions.HasExtension("GL_ARB_vertex_buffer_object"));
    EXPECT_TRUE(m_extensions.Has(GLExtensions::ARB_vertex_buffer_object));
    EXPECT_NE(glext::glGenBuffersARB, nullptr);

    GLuint buffer = 0;
    // A non-null pointer says little about what it points to; a call that hands back a buffer name
    // shows that the loaded entry works.
    glext::glGenBuffersARB(1, &buffer);
    EXPECT_NE(buffer, 0u);
}

TEST_F(GLExtensionsTest, VendorExtensionsMesaLacksStayClearWithNullEntryPoints)
{
    const GLExtensions::Extension absent[] = {GLExtensions::NV_fence, GLExtensions::NV_vertex_array_range,
                                              GLExtensions::WGL_NV_render_depth_texture};
    for (GLExtensions::Extension extension : absent) {
        // NAMES is indexed by the enum value, so the table and the enum must keep the same order.
        SCOPED_TRACE(GLExtensions::NAMES[extension]);
        EXPECT_FALSE(m_extensions.HasExtension(GLExtensions::NAMES[extension]));
        EXPECT_FALSE(m_extensions.Has(extension));
    }
    // The library would hand out an address for these names; the record never asked for it.
    EXPECT_EQ(glext::glGenFencesNV, nullptr);
    EXPECT_EQ(glext::glVertexArrayRangeNV, nullptr);
}

TEST_F(GLExtensionsTest, NamesMatchOnlyAsWholeKnownWords)
{
    struct Case { const char* name; bool result; };
    // A plain substring search would find "GL_ARB_multi" and "ARB_multitexture" inside
    // "GL_ARB_multitexture" and would match the empty name too, so these rows fail if the lookup
    // ever becomes one.
    const Case cases[] = {
        {"GL_EXT_bgra", true},                 // flag only
        {"GL_ARB_multi", false},               // the start of a reported word
        {"ARB_multitexture", false},           // the end of one
        {"GL_ARB_debug_output", false},        // reported, but not a known extension
        {"GL_NO_SUCH_extension", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_extensions.HasExtension(c.name), c.result);
    }
    EXPECT_TRUE(m_extensions.Has(GLExtensions::EXT_bgra));
    EXPECT_FALSE(m_extensions.HasExtension(nullptr));
}

TEST_F(GLExtensionsTest, WindowSystemExtensionsComeFromThePlatformLayer)
{
    ASSERT_TRUE(m_extensions.HasWglString());
    ASSERT_NE(m_extensions.GetWglExtensionString(), nullptr);
    const GLExtensions::Extension provided[] = {GLExtensions::WGL_ARB_pbuffer, GLExtensions::WGL_ARB_pixel_format,
                                                GLExtensions::WGL_ARB_render_texture};
    for (GLExtensions::Extension extension : provided) {
        SCOPED_TRACE(GLExtensions::NAMES[extension]);
        EXPECT_TRUE(m_extensions.HasExtension(GLExtensions::NAMES[extension]));
        EXPECT_TRUE(m_extensions.Has(extension));
    }
}

TEST(GLExtensionsWithoutContext, InitLeavesEveryFlagClear)
{
    // No Startup runs here, so Init finds no context. The extension string must then be empty
    // rather than null, which EXPECT_STREQ tells apart.
    GLExtensions extensions;
    extensions.Init();
    EXPECT_STREQ(extensions.GetExtensionString(), "");
    EXPECT_FALSE(extensions.HasWglString());
    EXPECT_FALSE(extensions.HasExtension("GL_ARB_multitexture"));
    for (int i = 0; i < GLExtensions::EXTENSION_COUNT; ++i)
        EXPECT_FALSE(extensions.Has(static_cast<GLExtensions::Extension>(i)));
}

} // namespace
