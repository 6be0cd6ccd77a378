/*
 * Draws on a framebuffer in a context of its own and reads the pixels back for comparison. The
 * constructor leaves that context current, the framebuffer bound and a projection with y pointing
 * down in place, and clearing, drawing and reading all rely on this state. GL counts rows from the
 * bottom, so the reading methods turn y over again.
 */
#include "GLTestScreen.h"

#include "GLTestContext.h"

#include <cstdlib>

// On either early return m_ready stays false, so a test has to ask IsReady before it draws. A
// context already made by then is still deleted by the destructor.
GLTestScreen::GLTestScreen(int width, int height) : m_width(width), m_height(height)
{
    m_context = gltest::MakeOwnContext();
    if (!m_context)
        return;
    glGenFramebuffers(1, &m_framebuffer);
    glGenRenderbuffers(1, &m_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Stays bound after the constructor: Clear, DrawQuad and the reads go to whatever framebuffer
    // is bound, so a test that binds another one must restore this binding first.
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped, so y = 0 is the upper edge, which GL keeps as its last row.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_ready = true;
}

GLTestScreen::~GLTestScreen()
{
    if (m_context)
        gltest::DeleteOwnContext(m_context);   // the framebuffer object with it
}

const GLExtensions* GLTestScreen::Extensions() const
{
    return &gltest::Extensions();
}

void GLTestScreen::Clear()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

unsigned GLTestScreen::MakeTexture(int width, int height, const std::vector<uint8_t>& rgba)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter wants mipmaps; with the single level given here the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

void GLTestScreen::DrawQuad(float red, float green, float blue, float alpha) const
{
    const float w = float(m_width);
    const float h = float(m_height);
    glColor4f(red, green, blue, alpha);
    glBegin(GL_QUADS);
    // glVertex2f takes the coordinates current at that moment, so both sets are given before each
    // corner.
    glMultiTexCoord2f(GL_TEXTURE1, 0, 0);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glMultiTexCoord2f(GL_TEXTURE1, 1, 0);
    glTexCoord2f(1, 0);
    glVertex2f(w, 0);
    glMultiTexCoord2f(GL_TEXTURE1, 1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(w, h);
    glMultiTexCoord2f(GL_TEXTURE1, 0, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, h);
    glEnd();
}

std::vector<uint8_t> GLTestScreen::Pixel(int x, int y) const
{
    std::vector<uint8_t> rgba(4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, m_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

testing::AssertionResult GLTestScreen::PixelNear(int x, int y, std::array<int, 4> rgba) const
{
    const std::vector<uint8_t> pixel = Pixel(x, y);
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(int(pixel[i]) - rgba[i]) > 1)
            return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(pixel[0]) << ","
                                               << int(pixel[1]) << "," << int(pixel[2]) << "," << int(pixel[3]);
    return testing::AssertionSuccess();
}

std::vector<uint8_t> GLTestScreen::ReadRed() const
{
    std::vector<uint8_t> rgba(size_t(m_width) * m_height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint8_t> red(size_t(m_width) * m_height);
    // On an 8 x 8 screen (2, 1) goes to red[10] and comes from rgba[(6 * 8 + 2) * 4], which is
    // rgba[200].
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            red[size_t(y) * m_width + x] = rgba[(size_t(m_height - 1 - y) * m_width + x) * 4];
    return red;
}
