#pragma once

// The shared random state of the configuration database. Every random choice of the tables and
// their callers draws from this one state, in a fixed order, so that a replay repeats the same
// choices. The database creates the state and sets the pointer; main thread only.

#include "libvorrel/core/math/CRandomGenerator.h"

extern CRandomGenerator* g_ConfigRandomState;   // null while no database exists

// The next value 0 .. n - 1 of the shared state (n <= 8191). n <= 0 gives 0 and still steps the
// state; without a state 0, with nothing drawn.
int ConfigRandom(int n);
