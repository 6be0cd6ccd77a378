#pragma once

#include "libvorrel/core/GLExtensions.h"

#include <cstdint>
#include <vector>

// A hidden window of the platform layer with a GL context for the texture tests, and its extension
// record as the OpenGL window's set-up fills it. One for the process: made at the first call, made
// current again at every call (made anew when the platform layer was shut down meanwhile), never
// destroyed.
class TextureGLContext
{
public:
    static TextureGLContext& Get();

    TextureGLContext(const TextureGLContext&) = delete;
    TextureGLContext& operator=(const TextureGLContext&) = delete;

    bool IsValid() const { return m_context != nullptr; }
    const GLExtensions& GetExtensions() const { return m_extensions; }
    bool HasExtension(const char* name) const;
    // The 2D texture drawn texel for texel (nearest, replace) into a framebuffer object of width x height
    // and read back as RGBA8, rows from the bottom: what a shader would see, without asking the driver
    // to read a compressed image back.
    std::vector<uint8_t> DrawTexels(unsigned texture, int width, int height);

private:
    TextureGLContext();
    ~TextureGLContext();
    void Make();   // a new window and context, made current

    void* m_window = nullptr;
    void* m_context = nullptr;
    GLExtensions m_extensions;
};
