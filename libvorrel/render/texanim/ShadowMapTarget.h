#pragma once

// The off-screen target a shadow map's depth pass renders into: a framebuffer object of the current
// context over the shadow texture. Three ways lead into the texture:
// - PATH_DEPTH_TEXTURE: the depth texture is the framebuffer's depth attachment; the pass renders
//   straight into it and receivers compare against it (GL_ARB_shadow).
// - PATH_DEPTH_COPY: the framebuffer has a depth renderbuffer; after the pass glCopyTexSubImage2D
//   copies its depth into the depth texture (where depth textures cannot be rendered to).
// - PATH_COLOUR_DEPTH: without depth textures the texture is RGBA8 and the "ati_" depth program
//   writes each fragment's depth into colour (packed over red, green and blue); there is no
//   hardware compare.
// The GL context that was current when the target was made must be current for every call.

#include <cstdint>

class ShadowMapTarget
{
public:
    static constexpr int PATH_DEPTH_TEXTURE = 0;
    static constexpr int PATH_DEPTH_COPY = 1;
    static constexpr int PATH_COLOUR_DEPTH = 2;

    ShadowMapTarget() = default;
    ~ShadowMapTarget();
    ShadowMapTarget(const ShadowMapTarget&) = delete;
    ShadowMapTarget& operator=(const ShadowMapTarget&) = delete;

    // Makes the framebuffer for the texture (a depth texture for the depth paths, an RGBA8 one for
    // the colour path); false when framebuffer objects are missing or the framebuffer is incomplete.
    bool Create(int path, int width, int height, unsigned texture);
    // Binds the framebuffer and its viewport, remembering the binding and viewport it replaces.
    void Begin();
    // Copies the depth into the texture on the copy path, then restores what Begin replaced.
    void End();
    void Destroy();

    int GetPath() const { return m_path; }
    bool IsMade() const { return m_framebuffer != 0; }
    unsigned GetTexture() const { return m_texture; }
    // The program of the colour path (0 elsewhere or without shader objects).
    unsigned GetDepthProgram() const { return m_depthProgram; }

    // The depth of a packed colour texel of the colour path, 0..1.
    static float UnpackDepth(const uint8_t rgb[3]);

    // Test switches of the process: the driver is taken to lack depth textures that can be rendered
    // to (the copy path), or depth textures altogether (the colour path).
    static void SetRenderDepthTextureAbsent(bool absent) { s_renderDepthAbsent = absent; }
    static void SetDepthTexturesAbsent(bool absent) { s_depthTexturesAbsent = absent; }
    static bool IsRenderDepthTextureAbsent() { return s_renderDepthAbsent; }
    static bool AreDepthTexturesAbsent() { return s_depthTexturesAbsent; }
    // The path this context gives: colour without depth textures, copy without rendering into them.
    static int ChoosePath();

private:
    int m_path = PATH_DEPTH_TEXTURE;
    int m_width = 0;
    int m_height = 0;
    unsigned m_texture = 0;
    bool m_ownTexture = false;        // the colour path's texture is made here
    unsigned m_framebuffer = 0;
    unsigned m_depthBuffer = 0;       // renderbuffer of the copy and colour paths
    unsigned m_depthProgram = 0;
    unsigned m_depthShaders[2] = {0, 0};
    int m_savedFramebuffer = 0;
    int m_savedViewport[4] = {0, 0, 0, 0};

    static bool s_renderDepthAbsent;
    static bool s_depthTexturesAbsent;
};
