/*
 * Compares values with a fixed tolerance and wraps, measures and subtracts planar angles. The
 * angle functions share one single-precision full turn, so their results agree at the seam.
 */
#include "libvorrel/core/math/PlanarGeometry.h"

#include <cmath>

namespace {

constexpr float TOLERANCE = 0.1f;
constexpr float FULL_TURN = 6.28319f;
constexpr float HALF_TURN = 3.14159f;
constexpr float INV_FULL_TURN = 0.15915483f;

} // namespace

bool NearZero(float x)
{
    return std::fabs(x) <= TOLERANCE;
}

bool NearZeroD(double x)
{
    return std::fabs(x) <= static_cast<double>(TOLERANCE);
}

bool NearlyEqual(float a, float b)
{
    return std::fabs(b - a) <= TOLERANCE;
}

bool NotBelowTolerance(float x)
{
    return x + TOLERANCE >= 0.0f;
}

bool AtLeastMinus(float a, float b)
{
    return a + b >= 0.0f;
}

bool NotAboveToleranceD(double x)
{
    return x - static_cast<double>(TOLERANCE) <= 0.0;
}

float HeadingAngle(float x, float y)
{
    // A y this close to zero counts as straight along +x or -x, which also keeps it from being a
    // divisor.
    if (NearZero(y))
        return x >= 0.0f ? 1.5708f : 4.7124f;
    // The arctangent covers only half a turn, so negative y adds the other half: (-1, -1) gives
    // 0.7854 + 3.14159, about 3.927.
    float a = std::atan2(x / y, 1.0f);
    if (y < 0.0f)
        a += HALF_TURN;
    if (a < 0.0f)
        a += FULL_TURN;
    if (a >= FULL_TURN)
        a -= FULL_TURN;
    return a;
}

void SetHeading(float& heading, float x, float y)
{
    heading = HeadingAngle(x, y);
}

float WrapAngle(float a)
{
    float r = a - std::floor(a * INV_FULL_TURN) * FULL_TURN;
    // Rounding can leave r just outside the range, hence the clamps.
    if (r < 0.0f)
        r = 0.0f;
    if (r > FULL_TURN)
        r = FULL_TURN;
    return r;
}

float WrapAngleSigned(float a)
{
    float shifted = a + HALF_TURN;
    float r = shifted - std::floor(shifted * INV_FULL_TURN) * FULL_TURN - HALF_TURN;
    if (r < -HALF_TURN)
        r = -HALF_TURN;
    if (r > HALF_TURN)
        r = HALF_TURN;
    return r;
}

float AngleDifference(float a, float b)
{
    // From 6 to 0.5 the raw difference -5.5 wraps to 0.78319, the short way round.
    return WrapAngleSigned(WrapAngle(b) - WrapAngle(a));
}

float AngleDistance(float a, float b, bool counterclockwise)
{
    if (counterclockwise)
        return (b < a ? b + FULL_TURN : b) - a;
    return (b > a ? a + FULL_TURN : a) - b;
}
