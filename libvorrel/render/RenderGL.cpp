/*
 * Keeps one process-wide table of OpenGL entry points, filled by name through a look-up that the
 * caller supplies and read back through a const reference. Until a load with a non-null look-up
 * has run, the pointers in it are null.
 */
#include "libvorrel/render/RenderGL.h"

namespace {
RenderGL s_gl;

template <typename T>
void LoadEntry(T& slot, RenderGLProcLookup lookup, const char* name)
{
    // The cast gives the untyped address the slot's own function type, deduced as T. A null result
    // is stored too, so loading again can clear an entry that an earlier load had filled.
    slot = reinterpret_cast<T>(lookup(name));
}
}

void LoadRenderGL(RenderGLProcLookup lookup)
{
    // A null look-up leaves the table as it was.
    if (!lookup)
        return;
    LoadEntry(s_gl.GenBuffers, lookup, "glGenBuffersARB");
    LoadEntry(s_gl.DeleteBuffers, lookup, "glDeleteBuffersARB");
    LoadEntry(s_gl.BindBuffer, lookup, "glBindBufferARB");
    LoadEntry(s_gl.BufferData, lookup, "glBufferDataARB");
    LoadEntry(s_gl.BufferSubData, lookup, "glBufferSubDataARB");
    LoadEntry(s_gl.ClientActiveTexture, lookup, "glClientActiveTextureARB");
    LoadEntry(s_gl.EnableVertexAttribArray, lookup, "glEnableVertexAttribArrayARB");
    LoadEntry(s_gl.DisableVertexAttribArray, lookup, "glDisableVertexAttribArrayARB");
    LoadEntry(s_gl.VertexAttribPointer, lookup, "glVertexAttribPointerARB");
    LoadEntry(s_gl.VertexAttrib4fv, lookup, "glVertexAttrib4fvARB");
    LoadEntry(s_gl.UseProgramObject, lookup, "glUseProgramObjectARB");
    LoadEntry(s_gl.NewObjectBuffer, lookup, "glNewObjectBufferATI");
    LoadEntry(s_gl.UpdateObjectBuffer, lookup, "glUpdateObjectBufferATI");
    LoadEntry(s_gl.FreeObjectBuffer, lookup, "glFreeObjectBufferATI");
    LoadEntry(s_gl.ArrayObject, lookup, "glArrayObjectATI");
}

const RenderGL& GetRenderGL()
{
    return s_gl;
}
