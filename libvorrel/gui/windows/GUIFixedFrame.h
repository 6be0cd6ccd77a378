#pragma once

#include <cstdint>

// A fixed frame length for the window managers of the process: every frame then advances the GUI
// clock and the GUI timers by this many milliseconds, however long it really took, and the frame-rate
// limit sleeps nothing. 0 (the default) gives the real time back. A replayed frame keeps its recorded
// length. A run that must come out the same on a busy machine as on an idle one (a game clock that
// should step by frames, not by seconds) sets it for its duration.
void SetGuiFixedFrameTime(uint32_t ms);
uint32_t GetGuiFixedFrameTime();
