/*
 * Computes a float exponential, draws signed random values by rejection and compares colours; only
 * the draw advances olk::Rand's shared sequence.
 */
#include "libvorrel/core/math/FloatFunctions.h"

#include "olk/Random.h"

#include <cmath>

float ExpF(float x)
{
    // NaN would pass both clamps, and converting it to int is undefined.
    if (std::isnan(x))
        return x;
    // Beyond +-200 the float result is infinity or 0 anyway; the clamp keeps the integer part in range.
    float t = x * 1.44269504f;
    if (t > 200.0f)
        t = 200.0f;
    if (t < -200.0f)
        t = -200.0f;
    const float whole = std::floor(t);
    return std::ldexp(std::exp2(t - whole), int(whole));
}

float GaussianRandom(float scale)
{
    // Returns before any draw, so the sequence does not advance.
    if (scale == 0.0f)
        return 0.0f;
    float y = 0.0f;
    for (;;) {
        float u1 = float(olk::Rand()) / float(olk::RAND_MAX_VALUE);
        // Zero would make y infinite, which a second draw of 0 would accept.
        if (u1 == 0.0f)
            u1 = 1.0f;
        y = -std::log(u1);
        const float d = y - 1.0f;
        if (std::exp(-d * d / 2.0f) >= float(olk::Rand()) / float(olk::RAND_MAX_VALUE))
            break;
    }
    float result = y * scale * 1.2539185f;
    if (olk::Rand() % 2 == 0)
        result = -result;
    return result;
}

bool ColourEquals(const float* a, const float* b)
{
    // No tolerance: a NaN component makes even identical colours unequal.
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}
