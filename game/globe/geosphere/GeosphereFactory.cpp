/*
 * Keeps the concrete CGeosphere type out of its callers' includes.
 */
#include "game/globe/geosphere/GeosphereFactory.h"

#include "game/globe/geosphere/CGeosphere.h"

std::unique_ptr<CGeosphereSeam> MakeGeosphere(CStratGame& game)
{
    return std::make_unique<CGeosphere>(game);
}
