#pragma once

// The render targets of the GPU lightmap bake: framebuffer objects of the current GL context that
// stand in for off-screen windows. A target renders into an RGBA8 colour texture, a depth texture,
// or both a colour texture and a depth buffer (the shadow maps of a driver without depth textures
// that can be rendered to, which hold the depth packed into colour). The context current when the
// target was made must be current for every call; failures are false returns. Main thread only.

#include <cstdint>
#include <vector>

class LightmapRenderTarget
{
public:
    static constexpr int KIND_COLOUR = 0;
    static constexpr int KIND_DEPTH = 1;
    static constexpr int KIND_COLOUR_DEPTH = 2;

    LightmapRenderTarget() = default;
    ~LightmapRenderTarget();
    LightmapRenderTarget(const LightmapRenderTarget&) = delete;
    LightmapRenderTarget& operator=(const LightmapRenderTarget&) = delete;

    // False without framebuffer objects, with a size outside 1..the driver's maximum, or when the
    // driver refuses the framebuffer.
    bool Create(int kind, int width, int height);
    void Destroy();
    // Binds the framebuffer with a viewport over the whole target.
    void Bind() const;

    bool IsMade() const { return m_framebuffer != 0; }
    int GetKind() const { return m_kind; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    unsigned GetTexture() const { return m_texture; }   // the colour texture, or the depth texture
    // The colour texture's texels, RGBA, rows from the bottom; empty for a depth target.
    std::vector<uint8_t> ReadColour() const;

    // Whether the current context renders shadow maps into depth textures; false also while the
    // process's switch reports depth textures absent (ShadowMapTarget's test switches).
    static bool CanRenderDepthTextures();

private:
    int m_kind = KIND_COLOUR;
    int m_width = 0;
    int m_height = 0;
    unsigned m_texture = 0;
    unsigned m_framebuffer = 0;
    unsigned m_depthBuffer = 0;
};
