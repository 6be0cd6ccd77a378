/*
 * Creates, switches and deletes OpenGL contexts through SDL and builds pbuffers out of framebuffer
 * objects. CreateGLContext enters a record into s_contexts and makes it current, MakeCurrent moves
 * s_current and binds a pbuffer's framebuffer, and DeleteGLContext releases the GL names, the SDL
 * context and the record. BindPbufferImage copies a pbuffer's colour into the texture bound in the
 * current context. These calls are refused off the event thread. Under the headless backend a
 * context is nothing but its record.
 */
#include "platform/PlatGL.h"

#include "platform/PlatFramebuffer.h"
#include "platform/PlatSdlNative.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <set>

// Context records: the handle is the record's address, checked against the live set before use.
struct plat::GLContextTag
{
    // Null under the headless backend.
    SDL_GLContext context = nullptr;
    // The window given at creation; making the context current on another window does not change
    // it.
    WindowHandle window = nullptr;
    // A pbuffer context's framebuffer object and its images (names of this context).
    GLuint framebuffer = 0;
    GLuint colorTexture = 0;
    // 0 when the pixel format asks for neither depth nor stencil.
    GLuint depthStencil = 0;
    // The size of the images, which can be smaller than the one asked for.
    int width = 0;
    int height = 0;
    bool floatColor = false;
};

namespace plat {

namespace {

std::set<GLContext> s_contexts;         // event thread only
GLContext s_current = nullptr;

bool IsContext(GLContext context) { return context && s_contexts.count(context) != 0; }

// The entry points of the framebuffer objects behind pbuffers, by name like every GL function.
struct PbufferCalls : FramebufferCalls
{
    decltype(&glCopyTexSubImage2D) CopyTexSubImage2D = nullptr;
    decltype(&glGenTextures) GenTextures = nullptr;
    decltype(&glBindTexture) BindTexture = nullptr;
    decltype(&glTexImage2D) TexImage2D = nullptr;
    decltype(&glTexParameteri) TexParameteri = nullptr;
    decltype(&glGetIntegerv) GetIntegerv = nullptr;
    decltype(&glViewport) Viewport = nullptr;

    // The base constructor has loaded the framebuffer calls by now. Objects of this type are made
    // where they are used, with a context current, because on some platforms the entry points
    // depend on the context.
    PbufferCalls()
    {
        Load(CopyTexSubImage2D, "glCopyTexSubImage2D");
        Load(GenTextures, "glGenTextures");
        Load(BindTexture, "glBindTexture");
        Load(TexImage2D, "glTexImage2D");
        Load(TexParameteri, "glTexParameteri");
        Load(GetIntegerv, "glGetIntegerv");
        Load(Viewport, "glViewport");
    }
};

// Sets up the framebuffer object of a new pbuffer context (current). False when the driver cannot.
bool CreatePbufferImages(GLContextTag& context, WindowHandle window)
{
    PbufferCalls gl;
    WindowDesc desc;
    detail::WithRecord(window, [&](detail::WindowRecord& record) { desc = record.desc; });
    GLint maxTexture = 0;
    GLint maxRenderbuffer = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    // Colour is a texture and depth a renderbuffer of the same size, so the smaller limit holds
    // for both.
    int limit = std::min(maxTexture, maxRenderbuffer);
    int width = desc.width;
    int height = desc.height;
    // Too large a request fails unless the description allows the largest possible size. Then each
    // side is cut on its own: 8192 x 1024 under a limit of 4096 becomes 4096 x 1024.
    if (width > limit || height > limit) {
        if (!desc.largest) {
            detail::SetLastErrorText("pbuffer larger than the driver allows");
            return false;
        }
        width = std::min(width, limit);
        height = std::min(height, limit);
    }
    context.width = width;
    context.height = height;
    context.floatColor = desc.floatColor;

    gl.GenTextures(1, &context.colorTexture);
    gl.BindTexture(GL_TEXTURE_2D, context.colorTexture);
    // The default minifying filter expects mipmaps; with GL_LINEAR the single level is enough for
    // a complete texture.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexImage2D(GL_TEXTURE_2D, 0, desc.floatColor ? GL_RGBA32F : GL_RGBA8, width, height, 0, GL_RGBA,
                  desc.floatColor ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.GenFramebuffers(1, &context.framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, context.framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, context.colorTexture, 0);
    // A wish for either one brings both, since they share a packed format. GetCurrentPixelFormat
    // repeats this test to report 24 and 8 bits.
    if (desc.pixelFormat.depthBits > 0 || desc.pixelFormat.stencilBits > 0) {
        gl.GenRenderbuffers(1, &context.depthStencil);
        gl.BindRenderbuffer(GL_RENDERBUFFER, context.depthStencil);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   context.depthStencil);
    }
    // The names made so far stay in the context record; CreateGLContext then deletes the context
    // and them with it.
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        detail::SetLastErrorText("the driver refused the pbuffer's framebuffer");
        return false;
    }
    // A new context's viewport has the size of its window, not of the framebuffer object, so it is
    // set to the image size.
    gl.Viewport(0, 0, width, height);
    // The size the pbuffer really has.
    detail::WithRecord(window, [&](detail::WindowRecord& record) {
        record.desc.width = width;
        record.desc.height = height;
    });
    return true;
}

bool OnEventThreadWithGL()
{
    if (!detail::IsEventThread()) {
        detail::SetLastErrorText("OpenGL runs on the event thread only");
        return false;
    }
    return true;
}

bool Headless() { return GetBackend() == Backend::Headless; }

} // namespace

GLContext CreateGLContext(WindowHandle window, GLContext shareWith)
{
    if (!OnEventThreadWithGL())
        return nullptr;
    SDL_Window* sdlWindow = detail::SdlWindowOf(window);
    bool openGL = false;
    PixelFormat format;
    detail::WithRecord(window, [&](detail::WindowRecord& record) {
        openGL = record.desc.openGL;
        format = record.desc.pixelFormat;
    });
    // Comes before the test for an SDL window, as a headless context needs none.
    if (Headless() && openGL) {
        auto context = new GLContextTag{nullptr, window};
        s_contexts.insert(context);
        s_current = context;
        return context;
    }
    if (!sdlWindow || !openGL) {
        detail::SetLastErrorText("not an OpenGL window");
        return nullptr;
    }
    GLContext previous = s_current;
    // A null or unknown shareWith is no error: the new context then shares with none.
    bool share = IsContext(shareWith);
    // SDL shares with whichever context is current at creation, so shareWith has to be current by
    // then.
    if (share)
        MakeCurrent(shareWith->window, shareWith);
    detail::ApplyPixelFormat(format);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
    SDL_GLContext made = SDL_GL_CreateContext(sdlWindow);
    // The attribute is global to SDL; left at 1 it would make a later context share as well.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!made) {
        detail::SetLastErrorText(std::string("OpenGL context: ") + SDL_GetError());
        // The switch to shareWith may have displaced the caller's context, so that one is made
        // current again.
        if (IsContext(previous))
            MakeCurrent(previous->window, previous);
        return nullptr;
    }
    auto context = new GLContextTag{made, window};
    // Entered before the pbuffer images are made: if they fail, DeleteGLContext accepts only a
    // handle it finds in the set. SDL has already made the new context current, so s_current just
    // follows.
    s_contexts.insert(context);
    s_current = context;
    if (IsPbuffer(window) && !CreatePbufferImages(*context, window)) {
        // Deleting can switch contexts and overwrite the error text, so the reason is saved and
        // set again afterwards.
        std::string reason = GetLastErrorText();
        DeleteGLContext(context);
        detail::SetLastErrorText(reason);
        return nullptr;
    }
    return context;
}

bool MakeCurrent(WindowHandle window, GLContext context)
{
    if (!OnEventThreadWithGL())
        return false;
    // A null context asks for none to be current.
    if (!context) {
        if (!Headless())
            SDL_GL_MakeCurrent(detail::SdlWindowOf(window), nullptr);
        s_current = nullptr;
        return true;
    }
    if (Headless()) {
        if (!IsContext(context) || !IsWindow(window))
            return false;
        s_current = context;
        return true;
    }
    SDL_Window* sdlWindow = detail::SdlWindowOf(window);
    if (!IsContext(context) || !sdlWindow) {
        detail::SetLastErrorText("no such context or window");
        return false;
    }
    if (SDL_GL_MakeCurrent(sdlWindow, context->context) != 0) {
        detail::SetLastErrorText(std::string("make current: ") + SDL_GetError());
        return false;
    }
    // Set only after SDL has switched, so a failed call leaves the earlier value.
    s_current = context;
    // Bound again at each switch, so drawing goes to the pbuffer's images whatever binding the
    // context was left with.
    if (context->framebuffer) {
        PbufferCalls gl;
        gl.BindFramebuffer(GL_FRAMEBUFFER, context->framebuffer);
    }
    return true;
}

void DeleteGLContext(GLContext context)
{
    if (!IsContext(context) || !OnEventThreadWithGL())
        return;
    if (Headless()) {
        if (s_current == context)
            s_current = nullptr;
        s_contexts.erase(context);
        delete context;
        return;
    }
    // The GL names can only be deleted with their own context current. Another context that is
    // current now is remembered and put back at the end; null means that the deleted one was
    // current itself.
    GLContext previous = s_current == context ? nullptr : s_current;
    if (context->framebuffer && MakeCurrent(context->window, context)) {
        // The colour texture lives in the shared object space: it goes with its pbuffer, not with
        // the last context of the share group.
        auto deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
        auto deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteRenderbuffers"));
        auto deleteTextures = reinterpret_cast<decltype(&glDeleteTextures)>(SDL_GL_GetProcAddress("glDeleteTextures"));
        deleteFramebuffers(1, &context->framebuffer);
        if (context->depthStencil)
            deleteRenderbuffers(1, &context->depthStencil);
        deleteTextures(1, &context->colorTexture);
    }
    // True if the context was current from the start or became so for the deletions above; it is
    // detached before SDL deletes it.
    if (s_current == context) {
        SDL_GL_MakeCurrent(detail::SdlWindowOf(context->window), nullptr);
        s_current = nullptr;
    }
    SDL_GL_DeleteContext(context->context);
    if (previous)
        MakeCurrent(previous->window, previous);
    // The record goes last because the steps above still read it, and it leaves the set before its
    // address becomes invalid.
    s_contexts.erase(context);
    delete context;
}

GLContext GetCurrentGLContext()
{
    return s_current;
}

bool SwapBuffers(WindowHandle window)
{
    // There is nothing to show, so the answer is only whether the window exists.
    if (Headless())
        return IsWindow(window);
    SDL_Window* sdlWindow = detail::SdlWindowOf(window);
    if (!sdlWindow || !OnEventThreadWithGL())
        return false;
    SDL_GL_SwapWindow(sdlWindow);
    return true;
}

bool IsPbuffer(WindowHandle window)
{
    bool pbuffer = false;
    detail::WithRecord(window, [&](detail::WindowRecord& record) { pbuffer = record.desc.pbuffer; });
    return pbuffer;
}

bool BindPbufferImage(WindowHandle pbuffer)
{
    if (!OnEventThreadWithGL() || !s_current || Headless())
        return false;
    GLContext source = nullptr;
    // The image belongs to the context made for the pbuffer's window; a pbuffer without one has
    // nothing to copy and the call fails.
    for (GLContext context : s_contexts)
        if (context->window == pbuffer && context->framebuffer)
            source = context;
    if (!source)
        return false;
    PbufferCalls gl;
    GLint bound = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The copy goes into the texture the caller has bound; with none bound the call fails rather
    // than write to the default texture.
    if (bound == 0)
        return false;
    // Framebuffer objects are not shared between contexts: a short-lived one of the current context
    // reads the pbuffer's colour texture, which is.
    GLint previousRead = 0;
    // Only the read binding is borrowed, so the context goes on drawing to the same target.
    gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint reader = 0;
    gl.GenFramebuffers(1, &reader);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, reader);
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->colorTexture, 0);
    bool complete = gl.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // Level 0 is allocated anew in the pbuffer's size and format, which discards what the
        // bound texture held. The result is a copy: later drawing into the pbuffer shows only
        // after another call.
        gl.TexImage2D(GL_TEXTURE_2D, 0, source->floatColor ? GL_RGBA32F : GL_RGBA8, source->width,
                      source->height, 0, GL_RGBA, source->floatColor ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
        gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, source->width, source->height);
    }
    // Reached whether or not the copy was made, so the caller's read binding comes back in both
    // cases.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    gl.DeleteFramebuffers(1, &reader);
    return complete;
}

std::string GetWindowSystemExtensionString()
{
    if (!OnEventThreadWithGL() || !s_current || Headless())
        return "";
    auto getString = reinterpret_cast<decltype(&glGetString)>(SDL_GL_GetProcAddress("glGetString"));
    auto getIntegerv = reinterpret_cast<decltype(&glGetIntegerv)>(SDL_GL_GetProcAddress("glGetIntegerv"));
    const char* list = reinterpret_cast<const char*>(getString(GL_EXTENSIONS));
    // The added spaces let the first and last names match as whole words too, and keep a name from
    // matching inside a longer one.
    std::string extensions = list ? std::string(" ") + list + " " : "";
    auto has = [&extensions](const char* name) { return extensions.find(std::string(" ") + name + " ") != std::string::npos; };
    GLint major = 0;
    // Contexts before 3.0 do not know this query and leave major at 0; the extension list then
    // decides.
    getIntegerv(GL_MAJOR_VERSION, &major);
    std::string result = "WGL_ARB_extensions_string WGL_ARB_pixel_format";
    bool framebuffers = major >= 3 || has("GL_ARB_framebuffer_object");
    // Pbuffers rest on framebuffer objects, so their names are listed only where those exist.
    // Floating-point formats need float textures besides, which version 3 includes.
    if (framebuffers) {
        result += " WGL_ARB_pbuffer WGL_ARB_render_texture";
        if (major >= 3 || has("GL_ARB_texture_float"))
            result += " WGL_ATI_pixel_format_float";
    }
    return result;
}

bool GetCurrentPixelFormat(PixelFormat& format)
{
    if (!OnEventThreadWithGL() || !s_current)
        return false;
    if (Headless()) {
        detail::WithRecord(s_current->window, [&](detail::WindowRecord& record) {
            format = record.desc.pixelFormat;
        });
        return true;
    }
    // SDL would describe the window's own buffers, but drawing goes to the framebuffer object. The
    // values follow from CreatePbufferImages: 32 bits a channel for GL_RGBA32F, 8 for GL_RGBA8,
    // one buffer and no multisampling.
    if (s_current->framebuffer) {
        WindowDesc desc;
        detail::WithRecord(s_current->window, [&](detail::WindowRecord& record) { desc = record.desc; });
        int channel = s_current->floatColor ? 32 : 8;
        format.redBits = format.greenBits = format.blueBits = format.alphaBits = channel;
        bool depth = desc.pixelFormat.depthBits > 0 || desc.pixelFormat.stencilBits > 0;
        format.depthBits = depth ? 24 : 0;
        format.stencilBits = depth ? 8 : 0;
        format.samples = 0;
        format.doubleBuffer = false;
        return true;
    }
    int value = 0;
    // A refused query gives 0 instead of the value left by the one before.
    auto get = [&value](SDL_GLattr attr) { return SDL_GL_GetAttribute(attr, &value) == 0 ? value : 0; };
    format.redBits = get(SDL_GL_RED_SIZE);
    format.greenBits = get(SDL_GL_GREEN_SIZE);
    format.blueBits = get(SDL_GL_BLUE_SIZE);
    format.alphaBits = get(SDL_GL_ALPHA_SIZE);
    format.depthBits = get(SDL_GL_DEPTH_SIZE);
    format.stencilBits = get(SDL_GL_STENCIL_SIZE);
    // The sample count is asked for only when there is a multisample buffer.
    format.samples = get(SDL_GL_MULTISAMPLEBUFFERS) ? get(SDL_GL_MULTISAMPLESAMPLES) : 0;
    format.doubleBuffer = get(SDL_GL_DOUBLEBUFFER) != 0;
    return true;
}

namespace detail {

void DeleteAllGLContexts()
{
    // Each deletion on the event thread erases its record, which ends the loop; begin() is taken
    // afresh because the erased element's iterator is no longer valid.
    while (!s_contexts.empty())
        DeleteGLContext(*s_contexts.begin());
}

} // namespace detail

bool HasGLLibrary()
{
    // False under the headless backend, so GetGLProcAddress gives null there and never asks SDL.
    return GetBackend() == Backend::Sdl && IsStarted();
}

void* GetGLProcAddress(const char* name)
{
    if (!name || !HasGLLibrary())
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}

} // namespace plat
