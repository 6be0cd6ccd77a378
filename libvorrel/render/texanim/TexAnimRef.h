#pragma once

// Sampler values and material texture lists refer to texture animations by their 32-bit handle
// (TexAnimBasic::GetHandle) rather than by address. Handles are above MAX_STAGE_VALUE, so that one
// word holds either a texture-stage number of a material (0 to 16) or a reference. The handles are
// resolved through the texture-animation manager of the GL window, which the material manager
// installs; without one, references are not counted. Hooks, when installed, take the place of the
// manager for counting and writing (a program manager without textures uses them). Main thread only.

#include <cstdint>

class MDSOutStream;
class TexAnimBasic;
class TexAnimManager;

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

// The manager whose handles the references are; null removes it.
void SetTexAnimRefManager(TexAnimManager* manager);
TexAnimManager* GetTexAnimRefManager();

// While it lives, references are handles of the given manager (unless it is null); the manager
// before it comes back afterwards. Code that holds references of a manager of its own (a second
// window's material manager) works inside one.
class TexAnimRefScope
{
public:
    explicit TexAnimRefScope(TexAnimManager* manager) : m_previous(GetTexAnimRefManager())
    {
        if (manager)
            SetTexAnimRefManager(manager);
    }
    ~TexAnimRefScope() { SetTexAnimRefManager(m_previous); }
    TexAnimRefScope(const TexAnimRefScope&) = delete;
    TexAnimRefScope& operator=(const TexAnimRefScope&) = delete;

private:
    TexAnimManager* m_previous;
};

TexAnimRef TexAnimRefOf(const TexAnimBasic* animation);   // NO_TEX_ANIM for null
TexAnimBasic* TexAnimFromRef(TexAnimRef ref);             // null for a value that names no animation
void AddTexAnimRef(TexAnimRef ref);                       // nothing for a value that is not a reference
void ReleaseTexAnimRef(TexAnimRef ref);                   // likewise; the animation goes at zero
// Writes the texture description of the reference's animation (a TEXTURE block's body).
void WriteTexAnimRefDescription(TexAnimRef ref, MDSOutStream& stream);
