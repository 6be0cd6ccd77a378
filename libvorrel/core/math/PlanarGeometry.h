#pragma once

// Tolerance tests and angle helpers of the ground-plane code. Angles are radians; the constants
// are single-precision values the game data was made with (6.28319 is slightly above 2 pi).

bool NearZero(float x);                     // |x| <= 0.1
bool NearZeroD(double x);                   // |x| <= 0.1
bool NearlyEqual(float a, float b);         // |b - a| <= 0.1
bool NotBelowTolerance(float x);            // x >= -0.1
bool AtLeastMinus(float a, float b);        // a + b >= 0
bool NotAboveToleranceD(double x);          // x <= 0.1

// Compass angle of the direction (x, y), from +y towards +x, in [0, 6.28319).
float HeadingAngle(float x, float y);
void SetHeading(float& heading, float x, float y);      // heading = HeadingAngle(x, y)
float WrapAngle(float a);                   // into [0, 6.28319]
float WrapAngleSigned(float a);             // into [-3.14159, 3.14159]
float AngleDifference(float a, float b);    // the signed turn from a to b
// For angles in [0, 2 pi): the turn from a to b in the given sense.
float AngleDistance(float a, float b, bool counterclockwise);
