/*
 * Turns the driver's and the platform layer's extension strings into presence flags and loaded
 * entry points. Init copies both strings and must run with the window's context current;
 * HasExtension then searches the copies, and on a hit for a known name sets its flag and fills its
 * function pointers. Until a name has been asked for this way, its flag stays false even if the
 * driver reports it.
 */
#include "libvorrel/core/GLExtensions.h"

#include "libvorrel/core/GLEntryPoints.h"
#include "platform/PlatGL.h"

#include <cstring>
#include <string>

// The position in this array is the Extension value: HasExtension casts the index it finds. A new
// name must go in the same place in both lists, and a missing one would leave a null that strcmp
// cannot take.
const char* const GLExtensions::NAMES[EXTENSION_COUNT] = {
    "GL_EXT_compiled_vertex_array", "GL_ARB_multitexture", "GL_ARB_texture_env_combine", "GL_EXT_bgra",
    "GL_ARB_texture_env_dot3", "GL_ARB_texture_compression", "GL_EXT_texture_compression_s3tc",
    "GL_ATI_vertex_array_object", "GL_ATI_element_array", "GL_NV_vertex_array_range",
    "GL_NV_vertex_array_range2", "GL_NV_fence", "GL_ARB_vertex_blend", "GL_ARB_vertex_program",
    "GL_ARB_texture_cube_map", "GL_ARB_fragment_program", "GL_ARB_vertex_buffer_object",
    "GL_EXT_multi_draw_arrays", "GL_EXT_stencil_wrap", "GL_EXT_stencil_two_side", "WGL_ARB_pbuffer",
    "WGL_ARB_pixel_format", "WGL_ARB_render_texture", "GL_EXT_blend_color", "GL_EXT_blend_func_separate",
    "GL_EXT_blend_minmax", "GL_EXT_blend_subtract", "GL_EXT_texture_filter_anisotropic",
    "GL_ARB_depth_texture", "GL_ARB_shadow", "WGL_NV_render_depth_texture", "GL_ARB_shader_objects",
    "GL_ARB_vertex_shader", "GL_ARB_fragment_shader", "GL_ARB_shading_language_100",
    "GL_ARB_texture_non_power_of_two", "GL_ARB_occlusion_query", "GL_EXT_texture3D", "GL_ARB_point_sprite",
    "WGL_ATI_pixel_format_float", "GL_ATI_texture_float", "GL_ARB_multisample",
};

namespace {

char* CopyText(const char* text)
{
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

GLExtensions::GLExtensions() = default;

GLExtensions::~GLExtensions()
{
    delete[] m_glString;
    delete[] m_wglString;
}

void GLExtensions::Init()
{
    // glGetString needs a current context, so it is called only when there is one and a GL library
    // is present.
    const char* list = plat::GetCurrentGLContext() && plat::HasGLLibrary()
                           ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
    delete[] m_glString;
    m_glString = CopyText(list ? list : "");
    std::string wgl = plat::GetWindowSystemExtensionString();
    delete[] m_wglString;
    m_wglString = nullptr;
    m_hasWglString = !wgl.empty();
    if (m_hasWglString)
        m_wglString = CopyText(wgl.c_str());
}

// Accepts a hit only between spaces or the ends of the list, since one name can begin another. For
// "GL_EXT_texture" in "GL_EXT_texture3D GL_EXT_texture", the hit at 0 is followed by '3' and
// rejected; the one at 17 is accepted.
bool GLExtensions::ContainsWord(const char* list, const char* word)
{
    size_t length = std::strlen(word);
    // The list is null when the platform reports no extensions.
    if (!list || length == 0)
        return false;
    for (const char* at = std::strstr(list, word); at; at = std::strstr(at + 1, word)) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

bool GLExtensions::HasExtension(const char* name)
{
    if (!name || !(ContainsWord(m_glString, name) || ContainsWord(m_wglString, name)))
        return false;
    for (int i = 0; i < EXTENSION_COUNT; ++i) {
        if (std::strcmp(NAMES[i], name) == 0) {
            m_flags[i] = true;
            glext::LoadEntryPoints(static_cast<Extension>(i));
            return true;
        }
    }
    return false;
}
