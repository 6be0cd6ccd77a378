#pragma once

#include <cstdint>

// The linear congruential generator that our data and replays assume: the state becomes
// state * 214013 + 2531011 (mod 2^32) and each value is bits 16 to 30 of the new state, so values run
// 0 to 32767. Never the C library's rand(), whose range and sequence differ. One state for the whole
// process; not thread-safe.
namespace olk {

constexpr int RAND_MAX_VALUE = 32767;

void SRand(uint32_t seed);
int Rand();   // 0 .. RAND_MAX_VALUE

// One step of the same generator on a state of the caller's own, for a sequence no other draw may
// disturb: the state moves on and its value (0 .. RAND_MAX_VALUE) comes back.
inline int NextRand(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff);
}

} // namespace olk
