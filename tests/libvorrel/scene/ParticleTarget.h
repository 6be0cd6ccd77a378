#pragma once

// A 64 x 64 colour target on the tests' context, bound while it lives, with an orthographic view of
// x and y in -4..4 and no depth test or culling: the particle tests draw into it and read it back.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES   // framebuffer objects through the GL 3.0 functions, linked directly
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ParticleTarget
{
public:
    static constexpr int SIZE = 64;

    ParticleTarget()
    {
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, SIZE, SIZE);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, SIZE, SIZE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-4, 4, -4, 4, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
    ~ParticleTarget()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &m_colour);
        glDeleteFramebuffers(1, &m_framebuffer);
    }
    ParticleTarget(const ParticleTarget&) = delete;
    ParticleTarget& operator=(const ParticleTarget&) = delete;

    bool IsComplete() const { return m_complete; }

    // x, y from the bottom left.
    static std::array<int, 4> Pixel(int x, int y)
    {
        std::vector<uint8_t> pixels(size_t(SIZE) * SIZE * 4);
        glFinish();
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const uint8_t* p = &pixels[(size_t(y) * SIZE + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

private:
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
    bool m_complete = false;
};
