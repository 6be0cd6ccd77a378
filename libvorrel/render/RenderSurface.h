#pragma once

#include "platform/PlatMessage.h"

// A window that render textures show: an off-screen OpenGL window whose context shares objects with
// the drawing one. The OpenGL window (window/BasicOglWnd) implements it; render code keeps a plain
// pointer and never owns the surface.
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

protected:
    RenderSurface() = default;
    ~RenderSurface() = default;
    RenderSurface(const RenderSurface&) = default;
    RenderSurface& operator=(const RenderSurface&) = default;
};
