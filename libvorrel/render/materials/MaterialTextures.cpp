/*
 * Forwards the materials' texture work to the animation behind a handle. Each call turns its
 * TexAnimRef into a pointer first, and a handle without an animation makes the call do nothing or
 * return a neutral value, so callers need no test of their own. References are taken in Acquire
 * and AddHolder; the other functions leave the count alone.
 */
#include "libvorrel/render/materials/MaterialTextures.h"

#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/images/TextureManager.h"

namespace material_textures {

TexAnimRef Acquire(TexAnimManager* animations, const TextureDesc& description)
{
    if (!animations)
        return NO_TEX_ANIM;
    return TexAnimRefOf(animations->GetTexAnim(description, true));
}

// Adds a reference to an animation the caller already has, where Acquire starts from a
// description.
TexAnimRef AddHolder(TexAnimBasic* animation)
{
    if (!animation)
        return NO_TEX_ANIM;
    animation->AddRef();
    return TexAnimRefOf(animation);
}

bool Accepts(TexAnimRef ref, const TextureDesc& description)
{
    TexAnimBasic* animation = TexAnimFromRef(ref);
    if (!animation)
        return false;
    // The cheap answer comes first; the description is copied out and compared only when the
    // animation declines.
    if (animation->Equals(description))
        return true;
    // An animation that is never shared (a script) still serves the stage it was made for: a
    // material entry that holds it matches a description of that same stage.
    TextureDesc own;
    animation->GetDescription(&own);
    return own.Equals(description);
}

// On false the target is untouched, so a caller that ignores the result should reset it
// beforehand.
bool CopyDescription(TexAnimRef ref, TextureDesc& out)
{
    TexAnimBasic* animation = TexAnimFromRef(ref);
    if (!animation)
        return false;
    animation->GetDescription(&out);
    return true;
}

int WrapS(TexAnimRef ref)
{
    TexAnimBasic* animation = TexAnimFromRef(ref);
    // 0 stands for no animation here and is not a GL wrap mode.
    return animation ? animation->GetDesc().sampler.wrapS : 0;
}

int TextureIndex(TexAnimRef ref)
{
    TexAnimBasic* animation = TexAnimFromRef(ref);
    return animation ? animation->GetTextureIndex() : -1;
}

void Bind(TexAnimManager* animations, TexAnimRef ref)
{
    TexAnimBasic* animation = TexAnimFromRef(ref);
    // Binding goes through the manager, so both it and the animation must be there.
    if (animations && animation)
        animations->BindTexAnim(animation);
}

void Unbind(TexAnimManager* animations, TexAnimRef ref)
{
    TexAnimBasic* animation = TexAnimFromRef(ref);
    if (animations && animation)
        animations->UnbindTexAnim(animation);
}

void Resume(TexAnimRef ref)
{
    if (TexAnimBasic* animation = TexAnimFromRef(ref))
        animation->Resume();
}

void Stop(TexAnimRef ref)
{
    if (TexAnimBasic* animation = TexAnimFromRef(ref))
        animation->Stop();
}

bool IsPlaying(TexAnimRef ref)
{
    TexAnimBasic* animation = TexAnimFromRef(ref);
    return animation && animation->IsPlaying();
}

void SetTime(TexAnimRef ref, float time)
{
    if (TexAnimBasic* animation = TexAnimFromRef(ref))
        animation->SetTime(time);
}

void SetLength(TexAnimRef ref, float length)
{
    if (TexAnimBasic* animation = TexAnimFromRef(ref))
        animation->SetLength(length);
}

TextureManager* GetTextureManager(TexAnimManager* animations)
{
    return animations ? animations->GetTextureManager() : nullptr;
}

void Describe(TexAnimManager* animations, int textureIndex, TextureDesc& out)
{
    if (animations)
        animations->DescribeTexture(textureIndex, out);
}

int MaxAnisotropy(TexAnimManager* animations)
{
    TextureManager* textures = GetTextureManager(animations);
    // Without a texture manager the answer is 1, which means no anisotropic filtering.
    return textures ? textures->GetMaxAnisotropy() : 1;
}

}
