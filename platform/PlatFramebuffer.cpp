/*
 * Finds the framebuffer-object entry points by name and tells whether the current context lists an
 * extension. The constructor fills each pointer through Load, which ends in GetGLProcAddress, and
 * Complete reports whether all of them were found. The extension test stands apart and reads the
 * list afresh on each call.
 */
#include "platform/PlatFramebuffer.h"

#include "platform/PlatGL.h"

#include <cstring>

namespace plat {

FramebufferCalls::FramebufferCalls()
{
    Load(GenFramebuffers, "glGenFramebuffers");
    Load(BindFramebuffer, "glBindFramebuffer");
    Load(FramebufferTexture2D, "glFramebufferTexture2D");
    Load(GenRenderbuffers, "glGenRenderbuffers");
    Load(BindRenderbuffer, "glBindRenderbuffer");
    Load(RenderbufferStorage, "glRenderbufferStorage");
    Load(FramebufferRenderbuffer, "glFramebufferRenderbuffer");
    Load(CheckFramebufferStatus, "glCheckFramebufferStatus");
    Load(DeleteFramebuffers, "glDeleteFramebuffers");
    Load(DeleteRenderbuffers, "glDeleteRenderbuffers");
}

bool FramebufferCalls::Complete() const
{
    return GenFramebuffers && BindFramebuffer && FramebufferTexture2D && GenRenderbuffers && BindRenderbuffer &&
           RenderbufferStorage && FramebufferRenderbuffer && CheckFramebufferStatus && DeleteFramebuffers &&
           DeleteRenderbuffers;
}

void* FramebufferCalls::LoadByName(const char* name)
{
    return GetGLProcAddress(name);
}

bool CurrentContextHasExtension(const char* name)
{
    auto getString = reinterpret_cast<decltype(&glGetString)>(GetGLProcAddress("glGetString"));
    const char* list = getString ? reinterpret_cast<const char*>(getString(GL_EXTENSIONS)) : nullptr;
    // A core profile context gives no list for GL_EXTENSIONS, so the answer there is false.
    if (!list || !name)
        return false;
    const size_t length = std::strlen(name);
    // A hit counts only between spaces or the ends of the list. GL_EXT_texture is first found
    // inside GL_EXT_texture3D, where a '3' follows, so the search goes on one character later.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

} // namespace plat
