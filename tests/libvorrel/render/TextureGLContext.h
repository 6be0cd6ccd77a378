#pragma once

#include "libvorrel/render/TextureManager.h"

#include <cstdint>
#include <vector>

// A hidden window of the platform layer with a current GL context for the texture tests, and the
// extension facts the texture manager is given. One for the process: it is made at the first call and
// stays current to the end.
class TextureGLContext
{
public:
    static TextureGLContext& Get();

    TextureGLContext(const TextureGLContext&) = delete;
    TextureGLContext& operator=(const TextureGLContext&) = delete;

    bool IsValid() const { return m_context != nullptr; }
    const TextureGLSupport& GetSupport() const { return m_support; }
    bool HasExtension(const char* name) const;
    // The 2D texture drawn texel for texel (nearest, replace) into a framebuffer object of width x height
    // and read back as RGBA8, rows from the bottom: what a shader would see, without asking the driver
    // to read a compressed image back.
    std::vector<uint8_t> DrawTexels(unsigned texture, int width, int height);

private:
    TextureGLContext();
    ~TextureGLContext();

    void* m_window = nullptr;
    void* m_context = nullptr;
    TextureGLSupport m_support;
};
