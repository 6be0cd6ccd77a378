// Plain game layers for tests that run the shell without the strategic and tactical games: a
// strategic game, a tactical game and a globe that keep nothing and answer every question with
// "none", each the layer interface alone. Linked into a test executable, this file installs them
// as the fallbacks of the game root and of the strategic game at start-up; a maker a test
// registers still comes first. The program itself registers the real games.

#include "game/shell/app/CGameRoot.h"
#include "game/shell/app/GameLayerSeams.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/GeosphereSeam.h"

#include <memory>

namespace {

class PlainStratGame : public CStratGameSeam
{
};

class PlainTactGame : public CTactGameSeam
{
};

class PlainGlobe : public CGeosphereSeam
{
};

std::unique_ptr<CStratGameSeam> MakePlainStratGame(CGameRoot&)
{
    return std::make_unique<PlainStratGame>();
}

std::unique_ptr<CTactGameSeam> MakePlainTactGame(CGameRoot&)
{
    return std::make_unique<PlainTactGame>();
}

std::unique_ptr<CGeosphereSeam> MakePlainGlobe(CStratGame&)
{
    return std::make_unique<PlainGlobe>();
}

const bool g_installed = (CGameRoot::SetGameFallbacks({&MakePlainStratGame, &MakePlainTactGame}),
                          CStratGame::SetGeosphereFallback(&MakePlainGlobe), true);

} // namespace
