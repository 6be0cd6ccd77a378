#pragma once

// Sampler values and material texture lists refer to texture animations by a 32-bit handle rather
// than by address. Handles are above MAX_STAGE_VALUE, so that one word holds either a texture-stage
// number of a material (0 to 16) or a reference. The texture-animation side installs the hooks that
// take and give back a reference of a handle; until it does, references are not counted.
// Main thread only.

#include <cstdint>

class MDSOutStream;

using TexAnimRef = int32_t;

constexpr TexAnimRef NO_TEX_ANIM = -1;
constexpr int32_t MAX_STAGE_VALUE = 16;

inline bool IsTexAnimRef(int32_t value)
{
    return value > MAX_STAGE_VALUE;
}

struct TexAnimRefHooks
{
    void* context = nullptr;
    void (*addRef)(void* context, TexAnimRef ref) = nullptr;
    void (*release)(void* context, TexAnimRef ref) = nullptr;
    // Writes the texture description of the reference's animation (a TEXTURE block's body).
    void (*writeDescription)(void* context, TexAnimRef ref, MDSOutStream& stream) = nullptr;
};

// The hooks are copied; null removes them.
void SetTexAnimRefHooks(const TexAnimRefHooks* hooks);
void AddTexAnimRef(TexAnimRef ref);       // nothing for a value that is not a reference
void ReleaseTexAnimRef(TexAnimRef ref);   // likewise
void WriteTexAnimRefDescription(TexAnimRef ref, MDSOutStream& stream);   // likewise
