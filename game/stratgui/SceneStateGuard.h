#pragma once

// The GL state around a 3D scene that a window of the strategic screens draws inside its interface.
// Main thread, with the window's GL context current.

#include "libvorrel/core/GLEntryPoints.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>

// Whatever the scene's renderer leaves bound or enabled (program, buffers, texture units, client arrays, matrices) is put back for it.
class SceneStateGuard
{
public:
    SceneStateGuard()
    {
        if (glext::glGetHandleARB)
            m_program = glext::glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &m_arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &m_elementBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &m_activeTexture);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &m_clientTexture);
        glGetIntegerv(GL_MATRIX_MODE, &m_matrixMode);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        for (const GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
            glMatrixMode(mode);
            glPushMatrix();
        }
    }
    ~SceneStateGuard()
    {
        if (glext::glUseProgramObjectARB)
            glext::glUseProgramObjectARB(m_program);
        if (glext::glBindBufferARB) {
            glext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, GLuint(m_arrayBuffer));
            glext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLuint(m_elementBuffer));
        }
        if (glext::glActiveTextureARB)
            glext::glActiveTextureARB(GLenum(m_activeTexture));
        if (glext::glClientActiveTextureARB)
            glext::glClientActiveTextureARB(GLenum(m_clientTexture));
        for (const GLenum mode : {GL_TEXTURE, GL_MODELVIEW, GL_PROJECTION}) {
            glMatrixMode(mode);
            glPopMatrix();
        }
        glPopClientAttrib();
        glPopAttrib();
        glMatrixMode(GLenum(m_matrixMode));
    }
    SceneStateGuard(const SceneStateGuard&) = delete;
    SceneStateGuard& operator=(const SceneStateGuard&) = delete;

private:
    GLhandleARB m_program = 0;
    GLint m_arrayBuffer = 0, m_elementBuffer = 0;
    GLint m_activeTexture = GL_TEXTURE0_ARB, m_clientTexture = GL_TEXTURE0_ARB;
    GLint m_matrixMode = GL_MODELVIEW;
};

