#pragma once

// The SDL side of a window, shared by the SDL backend and the OpenGL contexts.

#include "platform/PlatInternal.h"

#include <SDL.h>

namespace plat::detail {

struct NativeWindow
{
    SDL_Window* window = nullptr;
    uint32_t id = 0;     // SDL's window id
};

// The SDL window of a window of the SDL backend; null for none.
SDL_Window* SdlWindowOf(WindowHandle window);
// Sets SDL's attributes for the next window or context from a pixel format.
void ApplyPixelFormat(const PixelFormat& format);

// The virtual key of an SDL key (0 for keys without one). side: the side-specific code of Shift, Ctrl
// and Alt, else 0; extended: the key belongs to the extended block.
int VirtualKeyOf(const SDL_Keysym& key, int& side, bool& extended);

} // namespace plat::detail
