#pragma once

// A framebuffer object of width x height on a context of its own on the tests' GL window
// (GLTestContext.h), set up as the game sets up its 2D screen: y grows downwards from the top-left
// corner. The context is current from construction on and goes with the screen, and with it every
// object a test made on it.

// Tests draw on a screen with GL itself and with the engine's entry points, so both come with it; the
// GL 3.0 functions are linked directly.
#define GL_GLEXT_PROTOTYPES   // before the first GL header
#include <GL/gl.h>
#include <GL/glext.h>

#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/GLExtensions.h"
#include "platform/PlatGL.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

class GLTestScreen
{
public:
    explicit GLTestScreen(int width = 8, int height = 8);
    ~GLTestScreen();
    GLTestScreen(const GLTestScreen&) = delete;
    GLTestScreen& operator=(const GLTestScreen&) = delete;

    bool IsReady() const { return m_ready; }
    // The context's extension record, every known extension asked for.
    const GLExtensions* Extensions() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void Clear();   // to transparent black

    // A texture of width x height RGBA texels, nearest filtering, clamped.
    static unsigned MakeTexture(int width, int height, const std::vector<uint8_t>& rgba);
    // The whole screen, texture coordinates (0, 0) at the top left to (1, 1), on sets 0 and 1.
    void DrawQuad(float red = 1, float green = 1, float blue = 1, float alpha = 1) const;
    // The RGBA bytes of one pixel, row 0 at the top.
    std::vector<uint8_t> Pixel(int x, int y) const;
    // Whether the pixel is within one step of rgba in each channel: the software rasteriser rounds a
    // colour product to either neighbour.
    testing::AssertionResult PixelNear(int x, int y, std::array<int, 4> rgba) const;
    // The red channel of every pixel, row 0 at the top.
    std::vector<uint8_t> ReadRed() const;

private:
    int m_width;
    int m_height;
    plat::GLContext m_context = nullptr;
    unsigned m_framebuffer = 0;
    unsigned m_colour = 0;
    bool m_ready = false;
};
