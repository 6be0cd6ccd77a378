#pragma once

// Sums of animation times that stay on the clock: a time past its end is the end (all bits set,
// "never"), and a duration from a start is cut where the clock ends, so that a request of an
// endless plan is open-ended instead of wrapping to before its start.

#include <cstdint>

inline uint32_t AddMs(uint32_t a, uint32_t b)
{
    return b > 0xffffffffu - a ? 0xffffffffu : a + b;
}

inline uint32_t SpanFrom(uint32_t start, uint32_t duration)
{
    return duration > 0xffffffffu - start ? 0xffffffffu - start : duration;
}
