#pragma once

#include "olk/CLocString.h"

// How the shell shows a value of the strategic clock (game seconds) as a date. The shell does not
// know the strategic calendar: the strategic folder registers its formatter at start-up. Without a
// formatter the text is empty. Main thread only.

using GameDateFormatter = void (*)(int gameTime, olk::CLocString& out);

void SetGameDateFormatter(GameDateFormatter formatter);
olk::CLocString FormatGameDate(int gameTime);
