#pragma once

#include "platform/PlatWindow.h"

#include <string>

// OpenGL contexts of windows made with WindowDesc::openGL. Contexts are compatibility contexts of the
// system's OpenGL (Mesa). Everything here runs on the event thread. The headless backend gives
// contexts without a driver: they are made, shared, made current and deleted like real ones, but
// HasGLLibrary is false and GetGLProcAddress answers null, so code that draws finds no function to call.
namespace plat {

struct GLContextTag;
using GLContext = GLContextTag*;

// Creates a context for the window and makes it current. With shareWith, both contexts share their
// objects (textures, buffers, programs). Null on failure (GetLastErrorText says why).
GLContext CreateGLContext(WindowHandle window, GLContext shareWith = nullptr);
// Makes the context current on the window; a null context leaves no context current.
bool MakeCurrent(WindowHandle window, GLContext context);
// Deletes the context; when it was current, none is current afterwards. Null is ignored.
void DeleteGLContext(GLContext context);
GLContext GetCurrentGLContext();
bool SwapBuffers(WindowHandle window);
// Pbuffers (windows made with WindowDesc::pbuffer): a context made for one draws into the pbuffer's
// framebuffer object whenever it is current; its size is the window's client size (GetClientSize,
// after a "largest" clamp). The pbuffer's colour image reaches a texture of a sharing context this way:
// BindPbufferImage gives the texture currently bound to GL_TEXTURE_2D in the current context a copy of
// the pbuffer's colour image (same size, RGBA, floats for a float pbuffer). False when the window is
// no pbuffer, has no context yet, or no texture is bound.
bool BindPbufferImage(WindowHandle pbuffer);
bool IsPbuffer(WindowHandle window);

// The window-system extensions that this layer provides for the current context, space-separated in
// the style of the GL extension string: "WGL_ARB_extensions_string WGL_ARB_pixel_format", plus
// "WGL_ARB_pbuffer WGL_ARB_render_texture" when the driver has framebuffer objects, plus
// "WGL_ATI_pixel_format_float" when it also has float textures. Empty without a current context.
std::string GetWindowSystemExtensionString();

// The bits of the current context's framebuffer (a pbuffer's for a pbuffer context). False without one.
bool GetCurrentPixelFormat(PixelFormat& format);

// True when contexts are the system OpenGL's: the SDL backend, started. The headless backend's
// contexts have no GL library behind them, and code must not call GL for them.
bool HasGLLibrary();

// The address of an OpenGL function by name, null without a GL library. A non-null address does not
// prove that the driver has the function: test the version or the extension string instead.
void* GetGLProcAddress(const char* name);

} // namespace plat
