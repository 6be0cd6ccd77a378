#pragma once

// Small helpers the tactical code of several folders shares: the eight map directions as vectors and
// from angles, tick spans, a one-bit mask, a colour ramp and a cylinder for debug drawing, and the
// request with which a unit asks the path search for a move. Directions are indices 0 to 7, 0 along
// +y, each step 45 degrees towards +x (clockwise seen from above). Plain functions, any thread.

#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t TICK_INFINITE = 0xfffffff;

// A span of ticks; a start or length of TICK_INFINITE stands for "infinite".
struct STickSpan
{
    int32_t start = 0;
    int32_t length = 0;
};

// The unit vector of a direction (z 0); the zero vector for any other index. Returns out.
Vector3& DirectionToVector8(Vector3& out, int index);
// The direction of an angle in degrees: 202.5 - angle (wrapped into [0, 360)) in 45-degree
// steps, so 0 degrees gives 4 and 180 gives 0. Any finite angle; a non-finite one gives 0.
int AngleToDirection8(float angle);
// Infinite when either is infinite; otherwise the sum, held at TICK_INFINITE.
int32_t AddTicks(int32_t a, int32_t b);
int32_t GetSpanEndTick(const STickSpan& span);
// The distance of two pixel points, truncated; computed in 64 bits.
int32_t PixelDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// 1 << index for 0..7, 0 for -1; any other index leaves the mask. Returns the mask.
uint8_t& SetSingleBitMask(uint8_t& mask, int index);
// A colour ramp red -> green -> blue -> red over (max - min) / 3 steps of value (not offset by
// min); max == min gives the colour of 0. Returns out.
Vector3& HueRampColor(Vector3& out, float min, float max, float value);
void MakeCirclePoints(const Vector3& centre, float radius, std::vector<Vector3>& points, int count);
// A cylinder in immediate mode: front faces in colour, back faces in half of it; nothing for a
// count below 3. Needs a current GL context.
void DrawDebugCylinder(const Vector3& base, float radius, float height, const float colour[3], int count, bool caps);

// UTF-16 text as UTF-8 (a pair of surrogates as one code point, a lone surrogate as U+FFFD) and
// back (a malformed sequence as U+FFFD, code points above the BMP as pairs). Null reads as empty.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const char* text);

// What a unit's move asks of the path search.
class CPathRequest
{
public:
    explicit CPathRequest(const SFieldId& goalField) : goal(goalField) {}
    bool IsValid() const { return anyGoal || (goal.pId != -1 && goal.x != -1 && goal.y != -1); }

    int32_t flags = 0;
    std::vector<SFieldId> goalFields;
    SFieldId goal;
    float searchParameter = 350.0f;
    bool extraStep = false;
    bool anyGoal = false;
    int32_t costLimit = TICK_INFINITE;
};
