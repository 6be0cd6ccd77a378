#pragma once

#include "platform/PlatMessage.h"

// An OpenGL window as code below the window layer sees it: the window render textures show (an
// off-screen window whose context shares objects with the drawing one), or the main window whose
// context the lightmap calculator makes current. The OpenGL window (window/BasicOglWnd) implements it;
// callers keep a plain pointer and never own the surface.
class RenderSurface
{
public:
    virtual int GetClientWidth() const = 0;
    virtual int GetClientHeight() const = 0;
    virtual plat::WindowHandle GetWindowHandle() const = 0;
    // Makes the GL texture (a name of the shared object space, of the window's size, RGBA) the colour
    // image the window draws into, from the window's next use on; the texture stays its owner's and
    // outlives the window. False when the window has no framebuffer object to attach it to.
    virtual bool AttachColorTexture(unsigned texture) = 0;
    // Makes the window's GL context current; a failure is ignored.
    virtual void MakeCurrent() = 0;

protected:
    RenderSurface() = default;
    ~RenderSurface() = default;
    RenderSurface(const RenderSurface&) = default;
    RenderSurface& operator=(const RenderSurface&) = default;
};
