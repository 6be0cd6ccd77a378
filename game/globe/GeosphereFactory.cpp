/*
 * Builds the game's globe and passes its ownership to the caller.
 */
#include "game/globe/GeosphereFactory.h"

#include "game/globe/CGeosphere.h"

std::unique_ptr<CGeosphereSeam> MakeGeosphere(CStratGame& game)
{
    return std::make_unique<CGeosphere>(game);
}
