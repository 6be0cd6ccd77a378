#pragma once

#include <SDL.h>

namespace plat::detail {

// Asks SDL for the X11 events of the window and makes errors on windows that another client
// destroyed non-fatal. Nothing on other video drivers.
void WatchX11Window(SDL_Window* window);
// True when the event tells that another client destroyed the X11 window of window.
bool IsX11DestroyOf(const SDL_Event& event, SDL_Window* window);

} // namespace plat::detail
