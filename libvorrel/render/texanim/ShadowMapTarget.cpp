/*
 * Builds a framebuffer object around a shadow texture, switches rendering into it and back, and
 * frees it again. Create takes a path such as ChoosePath returns and stores it; Begin, End and
 * Destroy then act on the members Create leaves behind. Each depth pass is drawn between Begin and
 * End. The replaced binding and viewport are kept in single slots, so these pairs must not nest on
 * one target.
 */
#include "libvorrel/render/texanim/ShadowMapTarget.h"

#include "libvorrel/core/GLEntryPoints.h"
#include "platform/PlatFramebuffer.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

bool ShadowMapTarget::s_renderDepthAbsent = false;
bool ShadowMapTarget::s_depthTexturesAbsent = false;

namespace {

using plat::FramebufferCalls;

// The table is built on the first call, not at program start, and then serves all targets.
const FramebufferCalls& Calls()
{
    static const FramebufferCalls calls;
    return calls;
}

// The "ati_" depth program: each fragment's window depth packed over red, green and blue.
const char* const DEPTH_VERTEX_SHADER = "void main()\n{\n gl_Position = ftransform();\n}\n";
// Each channel holds the next base-255 digit of the depth. For a depth of 0.5, d is 127.5 and red
// gets 127; the left-over 0.5 * 255 gives 127 for green, and its own left-over gives 127 for blue.
const char* const DEPTH_FRAGMENT_SHADER =
    "void main()\n{\n"
    " float d = gl_FragCoord.z * 255.0;\n"
    " float r = floor(d);\n"
    " float g = floor(fract(d) * 255.0);\n"
    " float b = floor(fract(fract(d) * 255.0) * 255.0);\n"
    " gl_FragColor = vec4(r, g, b, 255.0) / 255.0;\n}\n";

// Returns 0 when compilation fails, with the object already deleted; a non-zero result is a shader
// the caller has to delete.
unsigned CompileShader(GLenum kind, const char* source)
{
    const GLhandleARB shader = glext::glCreateShaderObjectARB(kind);
    glext::glShaderSourceARB(shader, 1, &source, nullptr);
    glext::glCompileShaderARB(shader);
    GLint compiled = 0;
    glext::glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (!compiled) {
        glext::glDeleteObjectARB(shader);
        return 0;
    }
    return unsigned(shader);
}

}  // namespace

ShadowMapTarget::~ShadowMapTarget()
{
    Destroy();
}

int ShadowMapTarget::ChoosePath()
{
    // Tested first, so the colour path wins when both test switches are set.
    if (s_depthTexturesAbsent || !plat::CurrentContextHasExtension("GL_ARB_depth_texture"))
        return PATH_COLOUR_DEPTH;
    if (s_renderDepthAbsent)
        return PATH_DEPTH_COPY;
    return PATH_DEPTH_TEXTURE;
}

// Reverses the packing from the finest digit up: 127, 127, 127 becomes (127 + 127.498 / 255) /
// 255, which is about 0.5 again.
float ShadowMapTarget::UnpackDepth(const uint8_t rgb[3])
{
    return (float(rgb[0]) + (float(rgb[1]) + float(rgb[2]) / 255.0f) / 255.0f) / 255.0f;
}

bool ShadowMapTarget::Create(int path, int width, int height, unsigned texture)
{
    // A target may be made again; without this the GL names of the earlier one would be lost.
    Destroy();
    const FramebufferCalls& gl = Calls();
    if (!gl.Complete())
        return false;
    m_path = path;
    m_width = width;
    m_height = height;
    if (path == PATH_COLOUR_DEPTH) {
        GLuint colour = 0;
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_texture = colour;
        m_ownTexture = true;
    } else {
        // A depth texture stays the caller's, so Destroy must leave it alone.
        m_texture = texture;
        m_ownTexture = false;
    }
    // Leaves before a framebuffer exists, so IsMade stays false.
    if (m_texture == 0)
        return false;

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    m_framebuffer = framebuffer;
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (path == PATH_DEPTH_TEXTURE) {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_texture, 0);
        // With no colour attachment, a draw or read buffer that names one can make the framebuffer
        // incomplete. Both settings belong to the framebuffer object, so making them once here
        // covers each later Begin.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    } else {
        GLuint depth = 0;
        gl.GenRenderbuffers(1, &depth);
        m_depthBuffer = depth;
        gl.BindRenderbuffer(GL_RENDERBUFFER, depth);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (path == PATH_COLOUR_DEPTH) {
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        } else {
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        }
    }
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The earlier binding is put back on success and failure alike, before Destroy may delete the
    // new framebuffer.
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (!complete) {
        Destroy();
        return false;
    }
    // The program is optional: if compiling or linking fails, m_depthProgram stays 0, Create still
    // succeeds and Begin installs no program.
    if (path == PATH_COLOUR_DEPTH && glext::glCreateShaderObjectARB && glext::glCreateProgramObjectARB) {
        m_depthShaders[0] = CompileShader(GL_VERTEX_SHADER_ARB, DEPTH_VERTEX_SHADER);
        m_depthShaders[1] = CompileShader(GL_FRAGMENT_SHADER_ARB, DEPTH_FRAGMENT_SHADER);
        if (m_depthShaders[0] && m_depthShaders[1]) {
            const GLhandleARB program = glext::glCreateProgramObjectARB();
            glext::glAttachObjectARB(program, GLhandleARB(m_depthShaders[0]));
            glext::glAttachObjectARB(program, GLhandleARB(m_depthShaders[1]));
            glext::glLinkProgramARB(program);
            GLint linked = 0;
            glext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
            if (linked)
                m_depthProgram = unsigned(program);
            else
                glext::glDeleteObjectARB(program);
        }
    }
    return true;
}

void ShadowMapTarget::Begin()
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_savedFramebuffer);
    glGetIntegerv(GL_VIEWPORT, m_savedViewport);
    Calls().BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_width, m_height);
    if (m_path == PATH_COLOUR_DEPTH && m_depthProgram)
        glext::glUseProgramObjectARB(GLhandleARB(m_depthProgram));
}

void ShadowMapTarget::End()
{
    if (m_path == PATH_COLOUR_DEPTH && m_depthProgram)
        glext::glUseProgramObjectARB(0);
    if (m_path == PATH_DEPTH_COPY) {
        // The copy reads from the framebuffer that is bound, so it must come before the earlier
        // binding is restored.
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_width, m_height);
    }
    Calls().BindFramebuffer(GL_FRAMEBUFFER, GLuint(m_savedFramebuffer));
    glViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2], m_savedViewport[3]);
    // The shadow texture is left bound on the active texture unit.
    glBindTexture(GL_TEXTURE_2D, m_texture);
}

// Zeroes the names it frees, so a second call, or the destructor after it, finds nothing left to
// delete.
void ShadowMapTarget::Destroy()
{
    const FramebufferCalls& gl = Calls();
    if (m_framebuffer && gl.DeleteFramebuffers) {
        const GLuint framebuffer = m_framebuffer;
        gl.DeleteFramebuffers(1, &framebuffer);
    }
    if (m_depthBuffer && gl.DeleteRenderbuffers) {
        const GLuint depth = m_depthBuffer;
        gl.DeleteRenderbuffers(1, &depth);
    }
    if (m_depthProgram)
        glext::glDeleteObjectARB(GLhandleARB(m_depthProgram));
    for (unsigned& shader : m_depthShaders) {
        if (shader)
            glext::glDeleteObjectARB(GLhandleARB(shader));
        shader = 0;
    }
    if (m_ownTexture && m_texture) {
        const GLuint texture = m_texture;
        glDeleteTextures(1, &texture);
    }
    m_framebuffer = m_depthBuffer = m_depthProgram = 0;
    m_texture = 0;
    m_ownTexture = false;
}
