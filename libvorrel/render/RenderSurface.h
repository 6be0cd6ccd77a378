#pragma once

#include "platform/PlatMessage.h"

// A window that render textures copy their image from: an off-screen OpenGL window whose context
// shares objects with the drawing one. The OpenGL window (window/BasicOglWnd) implements it; render
// code keeps a plain pointer and never owns the surface.
class RenderSurface
{
public:
    virtual int GetClientWidth() const = 0;
    virtual int GetClientHeight() const = 0;
    virtual plat::WindowHandle GetWindowHandle() const = 0;

protected:
    RenderSurface() = default;
    ~RenderSurface() = default;
    RenderSurface(const RenderSurface&) = default;
    RenderSurface& operator=(const RenderSurface&) = default;
};
