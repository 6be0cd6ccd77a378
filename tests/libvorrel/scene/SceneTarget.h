#pragma once

// A 256 x 256 colour and depth target on the tests' context, bound while it lives: the scene tests
// draw into it and read its pixels back.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES   // framebuffer objects through the GL 3.0 functions, linked directly
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class SceneTarget
{
public:
    static constexpr int SIZE = 256;

    SceneTarget()
    {
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glGenRenderbuffers(2, m_buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, SIZE, SIZE);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_buffers[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, SIZE, SIZE);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_buffers[1]);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, SIZE, SIZE);
    }
    ~SceneTarget()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(2, m_buffers);
        glDeleteFramebuffers(1, &m_framebuffer);
    }
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    bool IsComplete() const { return m_complete; }
    GLuint Name() const { return m_framebuffer; }

    // Binds the target again (a pass may have bound its own) and clears it to opaque black with the
    // state the game's windows set up once: materials rely on the blend function and on back faces
    // being culled unless they are two-sided.
    void Clear() const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, SIZE, SIZE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_CULL_FACE);
    }
    std::vector<uint8_t> Read() const
    {
        std::vector<uint8_t> pixels(size_t(SIZE) * SIZE * 4);
        glFinish();
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // x from the left, y from the bottom.
    static std::array<int, 3> At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[(size_t(y) * SIZE + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

private:
    GLuint m_framebuffer = 0;
    GLuint m_buffers[2] = {0, 0};
    bool m_complete = false;
};
