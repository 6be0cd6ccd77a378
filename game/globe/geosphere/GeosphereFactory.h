#pragma once

// The globe model the strategic game runs on: every strategic game makes its globe with
// MakeGeosphere unless a test gives it another (CStratGame::SetGeosphereFactory). Main thread.

#include <memory>

class CGeosphereSeam;
class CStratGame;

// A CGeosphere made with the game: it reads the globe's shapes and configuration tables and draws
// the starting resources from the game's shared random generator.
std::unique_ptr<CGeosphereSeam> MakeGeosphere(CStratGame& game);
