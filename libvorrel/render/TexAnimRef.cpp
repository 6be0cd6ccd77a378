/*
 * Forwards reference counting and description writing for texture animation handles to one
 * installed set of hooks. A call does nothing when the value is 16 or less or when its hook is
 * null.
 */
#include "libvorrel/render/TexAnimRef.h"

namespace {
TexAnimRefHooks s_hooks;
}

void SetTexAnimRefHooks(const TexAnimRefHooks* hooks)
{
    s_hooks = hooks ? *hooks : TexAnimRefHooks();
}

void AddTexAnimRef(TexAnimRef ref)
{
    if (IsTexAnimRef(ref) && s_hooks.addRef)
        s_hooks.addRef(s_hooks.context, ref);
}

void ReleaseTexAnimRef(TexAnimRef ref)
{
    if (IsTexAnimRef(ref) && s_hooks.release)
        s_hooks.release(s_hooks.context, ref);
}

void WriteTexAnimRefDescription(TexAnimRef ref, MDSOutStream& stream)
{
    if (IsTexAnimRef(ref) && s_hooks.writeDescription)
        s_hooks.writeDescription(s_hooks.context, ref, stream);
}
