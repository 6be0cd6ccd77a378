#pragma once

// The OpenGL entry points beyond GL 1.1 that the vertex arrays and meshes call, loaded by name once a
// context exists. GL 1.1 itself is linked directly. Only files of this folder include this header.

#include <GL/gl.h>
#include <GL/glext.h>

struct RenderGL
{
    // GL_ARB_vertex_buffer_object
    PFNGLGENBUFFERSARBPROC GenBuffers = nullptr;
    PFNGLDELETEBUFFERSARBPROC DeleteBuffers = nullptr;
    PFNGLBINDBUFFERARBPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAARBPROC BufferData = nullptr;
    PFNGLBUFFERSUBDATAARBPROC BufferSubData = nullptr;
    // GL_ARB_multitexture
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
    // GL_ARB_vertex_program
    PFNGLENABLEVERTEXATTRIBARRAYARBPROC EnableVertexAttribArray = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYARBPROC DisableVertexAttribArray = nullptr;
    PFNGLVERTEXATTRIBPOINTERARBPROC VertexAttribPointer = nullptr;
    PFNGLVERTEXATTRIB4FVARBPROC VertexAttrib4fv = nullptr;
    // GL_ARB_shader_objects
    PFNGLUSEPROGRAMOBJECTARBPROC UseProgramObject = nullptr;
    // GL_ATI_vertex_array_object (kept for drivers that offer it; Mesa does not)
    PFNGLNEWOBJECTBUFFERATIPROC NewObjectBuffer = nullptr;
    PFNGLUPDATEOBJECTBUFFERATIPROC UpdateObjectBuffer = nullptr;
    PFNGLFREEOBJECTBUFFERATIPROC FreeObjectBuffer = nullptr;
    PFNGLARRAYOBJECTATIPROC ArrayObject = nullptr;
};

// Fills the process-wide table with a look-up by name (the platform's GL procedure look-up).
// Names the driver lacks stay null; callers test the pointer (or the extension flag) before use.
using RenderGLProcLookup = void* (*)(const char* name);
void LoadRenderGL(RenderGLProcLookup lookup);
const RenderGL& GetRenderGL();
