#pragma once

#include <cstdint>

// How a texture is sampled, in the order every table of textures keeps it.
// Minification: 0 GL_NEAREST, 1 GL_LINEAR, 2 GL_NEAREST_MIPMAP_NEAREST, 3 GL_LINEAR_MIPMAP_NEAREST,
// 4 GL_NEAREST_MIPMAP_LINEAR, 5 GL_LINEAR_MIPMAP_LINEAR, any other GL_LINEAR. Magnification: 0
// GL_NEAREST, any other GL_LINEAR. Wraps: 0 GL_CLAMP_TO_EDGE, 1 GL_REPEAT, any other GL_CLAMP.
struct TextureSampler
{
    int32_t minFilter = 5;
    int32_t magFilter = 1;
    int32_t wrapS = 0;
    int32_t wrapT = 0;
    int32_t wrapR = 0;
    int32_t anisotropy = 1;

    bool operator==(const TextureSampler&) const = default;

    // With mipmaps off, a mipmap minification filter becomes GL_LINEAR.
    void FixFilterForMipmaps(bool mipmaps)
    {
        if (!mipmaps && minFilter != 0 && minFilter != 1)
            minFilter = 1;
    }
};
