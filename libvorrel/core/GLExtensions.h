#pragma once

#include <cstddef>

// The extension record of an OpenGL window: the extension strings of its context and one presence
// flag per extension that the engine knows. HasExtension is asked once per name by the window's GL
// set-up; it sets the flag and loads the extension's entry points (GLEntryPoints.h). Flags come from
// the extension strings only: the GL library hands out a callable address for any name at all.
//
// The "WGL" string is the list of window-system extensions that the platform layer provides itself
// (pixel formats, and pbuffers with render-to-texture on framebuffer objects).
class GLExtensions
{
public:
    // The known extensions, in their fixed order.
    enum Extension
    {
        EXT_compiled_vertex_array,
        ARB_multitexture,
        ARB_texture_env_combine,
        EXT_bgra,
        ARB_texture_env_dot3,
        ARB_texture_compression,
        EXT_texture_compression_s3tc,
        ATI_vertex_array_object,
        ATI_element_array,
        NV_vertex_array_range,
        NV_vertex_array_range2,
        NV_fence,
        ARB_vertex_blend,
        ARB_vertex_program,
        ARB_texture_cube_map,
        ARB_fragment_program,
        ARB_vertex_buffer_object,
        EXT_multi_draw_arrays,
        EXT_stencil_wrap,
        EXT_stencil_two_side,
        WGL_ARB_pbuffer,
        WGL_ARB_pixel_format,
        WGL_ARB_render_texture,
        EXT_blend_color,
        EXT_blend_func_separate,
        EXT_blend_minmax,
        EXT_blend_subtract,
        EXT_texture_filter_anisotropic,
        ARB_depth_texture,
        ARB_shadow,
        WGL_NV_render_depth_texture,
        ARB_shader_objects,
        ARB_vertex_shader,
        ARB_fragment_shader,
        ARB_shading_language_100,
        ARB_texture_non_power_of_two,
        ARB_occlusion_query,
        EXT_texture3D,
        ARB_point_sprite,
        WGL_ATI_pixel_format_float,
        ATI_texture_float,
        ARB_multisample,
        EXTENSION_COUNT
    };

    static const char* const NAMES[EXTENSION_COUNT];   // "GL_EXT_compiled_vertex_array" ...

    GLExtensions();
    ~GLExtensions();
    GLExtensions(const GLExtensions&) = delete;
    GLExtensions& operator=(const GLExtensions&) = delete;

    // Copies the extension strings of the current context (none current: both stay empty).
    void Init();
    // True when the name is a whole word of the GL or the WGL string and one of the known extensions:
    // its flag is set and its entry points are loaded. A reported name that is not known gives false.
    bool HasExtension(const char* name);

    bool Has(Extension extension) const { return m_flags[extension]; }
    bool HasWglString() const { return m_hasWglString; }
    const char* GetExtensionString() const { return m_glString ? m_glString : ""; }
    const char* GetWglExtensionString() const { return m_wglString; }   // null without one

private:
    static bool ContainsWord(const char* list, const char* word);

    bool m_hasWglString = false;
    bool m_flags[EXTENSION_COUNT] = {};
    char* m_glString = nullptr;     // owned copies
    char* m_wglString = nullptr;
};
