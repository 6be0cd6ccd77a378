#pragma once

#include <cstdint>

// The process-wide generator that the game's data and replays were made with: RAND_MAX 32767,
// state * 214013 + 2531011, bits 16 to 30 of the state. Never the C library's rand(), whose range
// and sequence differ. One state for the process, as the original; not thread-safe.
namespace olk {

constexpr int RAND_MAX_VALUE = 32767;

void SRand(uint32_t seed);
int Rand();   // 0 .. RAND_MAX_VALUE

} // namespace olk
