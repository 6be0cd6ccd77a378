#pragma once

// The globe model the program's strategic game runs on. The application hands MakeGeosphere to
// CStratGame::SetGeosphereFactory before any game root is made; tests that play a new game on the
// shipped data register it the same way. Main thread.

#include <memory>

class CGeosphereSeam;
class CStratGame;

// A CGeosphere made with the game: it reads the globe's shapes and configuration tables and draws
// the starting resources from the game's shared random generator.
std::unique_ptr<CGeosphereSeam> MakeGeosphere(CStratGame& game);
