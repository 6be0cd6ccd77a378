#pragma once

// Small float helpers that game and GUI code share.

// e to the power x, taken as 2 to the power x * log2(e) split into an integer and a fractional
// part. Past the float range the result is +infinity or 0.
float ExpF(float x);

// A random value whose absolute value averages scale (a half-normal draw by rejection, times
// 1.2539185) with a random sign; 0 for a scale of 0. Draws from olk::Rand, so a seeded sequence
// repeats exactly.
float GaussianRandom(float scale);

// Two colours of four floats (red, green, blue, alpha), equal component by component.
bool ColourEquals(const float* a, const float* b);
