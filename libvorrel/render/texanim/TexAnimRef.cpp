/*
 * Turns 32-bit references into texture animations and back, and counts, releases and describes
 * them. The calls that count or write first drop values that are no reference, then use the hook
 * installed for that call, and otherwise look the handle up in s_manager. Hooks and manager are
 * state shared by the whole program, so whichever resolves the references must be installed before
 * they are counted.
 */
#include "libvorrel/render/texanim/TexAnimRef.h"

#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureManager.h"

namespace {
TexAnimRefHooks s_hooks;
TexAnimManager* s_manager = nullptr;
}

void SetTexAnimRefHooks(const TexAnimRefHooks* hooks)
{
    s_hooks = hooks ? *hooks : TexAnimRefHooks();
}

void SetTexAnimRefManager(TexAnimManager* manager)
{
    s_manager = manager;
}

TexAnimManager* GetTexAnimRefManager()
{
    return s_manager;
}

TexAnimRef TexAnimRefOf(const TexAnimBasic* animation)
{
    return animation ? TexAnimRef(animation->GetHandle()) : NO_TEX_ANIM;
}

TexAnimBasic* TexAnimFromRef(TexAnimRef ref)
{
    if (!IsTexAnimRef(ref) || !s_manager)
        return nullptr;
    return s_manager->FindByHandle(uint32_t(ref));
}

void AddTexAnimRef(TexAnimRef ref)
{
    if (!IsTexAnimRef(ref))
        return;
    if (s_hooks.addRef)
        s_hooks.addRef(s_hooks.context, ref);
    else if (TexAnimBasic* animation = TexAnimFromRef(ref))
        animation->AddRef();
}

void ReleaseTexAnimRef(TexAnimRef ref)
{
    if (!IsTexAnimRef(ref))
        return;
    // TexAnimFromRef finds an animation only while s_manager is set, so the last branch can use
    // s_manager without a check of its own.
    if (s_hooks.release)
        s_hooks.release(s_hooks.context, ref);
    else if (TexAnimBasic* animation = TexAnimFromRef(ref))
        s_manager->ReleaseTexAnim(animation);
}

void WriteTexAnimRefDescription(TexAnimRef ref, MDSOutStream& stream)
{
    if (!IsTexAnimRef(ref))
        return;
    if (s_hooks.writeDescription) {
        s_hooks.writeDescription(s_hooks.context, ref, stream);
        return;
    }
    TexAnimBasic* animation = TexAnimFromRef(ref);
    if (!animation)
        return;
    const TextureManager* textures = s_manager->GetTextureManager();
    animation->GetDesc().Write(&stream, -1, textures ? textures->GetMaxAnisotropy() : 1);
}
