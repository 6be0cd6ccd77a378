#pragma once

// The harnesses that make strategic games for each input play them on a globe that keeps nothing:
// their input is a record or a window, not the globe's world, and reading the globe's configuration
// for every input would only slow them down. Included once by such a harness, this installs that
// globe as the strategic game's fallback when the harness starts.
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/GeosphereSeam.h"

#include <memory>

namespace fuzzsupport {

inline const bool g_plainGlobeInstalled =
    (CStratGame::SetGeosphereFallback([](CStratGame&) { return std::make_unique<CGeosphereSeam>(); }), true);

} // namespace fuzzsupport
