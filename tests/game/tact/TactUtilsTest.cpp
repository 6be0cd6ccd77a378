// The shared tactical helpers: direction vectors and angles, tick spans, pixel distances, the
// one-bit mask, the colour ramp, circle points and path requests.

#include "game/tact/core/TactUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

TEST(TactUtils, DirectionsTurnClockwiseFromPlusY)
{
    struct Case { int index; float x; float y; };
    // The diagonals are unit vectors too, with 0.70710677 being the square root of one half.
    // Indices outside 0 to 7 must give the zero vector.
    const Case cases[] = {{0, 0, 1}, {1, 0.70710677f, 0.70710677f}, {2, 1, 0}, {3, 0.70710677f, -0.70710677f},
                          {4, 0, -1}, {5, -0.70710677f, -0.70710677f}, {6, -1, 0}, {7, -0.70710677f, 0.70710677f},
                          {8, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Starting from 9 shows up any component the call fails to write, most of all in the cases
        // that expect zeros.
        Vector3 v(9, 9, 9);
        EXPECT_EQ(&DirectionToVector8(v, c.index), &v);
        EXPECT_FLOAT_EQ(v.x, c.x);
        EXPECT_FLOAT_EQ(v.y, c.y);
        EXPECT_FLOAT_EQ(v.z, 0.0f);
    }
}

TEST(TactUtils, AnglesMapToDirectionsFromTheirOpposite)
{
    struct Case { float angle; int direction; };
    // Angle 0 maps to 4, and the direction falls by one for each 45 degrees: 45 gives 3, 90 gives
    // 2, 180 gives 0. Sectors are centred on these angles, so 200 still gives 0. Large angles wrap
    // by whole turns: 1000 - 720 = 280 gives 6, and -1000 + 1080 = 80 gives 2. NaN and infinity
    // have no angle and must give 0.
    const Case cases[] = {{0, 4},    {22.5f, 4}, {90, 2},     {180, 0},  {270, 6},    {359, 4},
                          {-0.1f, 4}, {360, 4},  {-360, 4},   {719, 4},  {1000, 6},   {-1000, 2},
                          {45, 3},   {200, 0},   {1e9f, 6},   {NAN, 0},  {INFINITY, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(AngleToDirection8(c.angle), c.direction);
    }
    // Every whole angle of [-360, 720) lands where the one-turn wrap puts it.
    for (int a = -360; a < 720; ++a) {
        // Brings the angle into [0, 360) with a single turn, which is enough for this range: -360
        // becomes 0 and 719 becomes 359.
        const float once = a < 0 ? float(a) + 360.0f : a >= 360 ? float(a) - 360.0f : float(a);
        EXPECT_EQ(AngleToDirection8(float(a)), AngleToDirection8(once)) << a;
    }
}

TEST(TactUtils, TickSpansEndAtInfinityAndNeverPastIt)
{
    struct Case { int32_t start; int32_t length; int32_t end; };
    // Infinity on either side wins, and a sum that reaches or passes TICK_INFINITE stops there. A
    // negative start is ordinary arithmetic: -5 + 3 = -2.
    const Case cases[] = {{10, 5, 15},
                          {7, TICK_INFINITE, TICK_INFINITE},
                          {TICK_INFINITE, 3, TICK_INFINITE},
                          {TICK_INFINITE - 1, 1, TICK_INFINITE},
                          {TICK_INFINITE - 1, 100, TICK_INFINITE},   // held, not wrapped
                          {INT32_MAX, INT32_MAX, TICK_INFINITE},
                          {-5, 3, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Both functions must agree on the same cases, so a change to the clamping in one has to
        // hold for the other.
        EXPECT_EQ(GetSpanEndTick({c.start, c.length}), c.end);
        EXPECT_EQ(AddTicks(c.start, c.length), c.end);
    }
}

TEST(TactUtils, PixelDistancesTruncateAndDoNotOverflow)
{
    EXPECT_EQ(PixelDistance(0, 0, 3, 4), 5);
    // The square root of 2 is about 1.41 and is cut to 1, not rounded.
    EXPECT_EQ(PixelDistance(0, 0, 1, 1), 1);
    EXPECT_EQ(PixelDistance(5, 5, 5, 5), 0);
    EXPECT_EQ(PixelDistance(-100000, 0, 100000, 0), 200000);
    // The true distance is 2^32 - 1, which does not fit an int32_t, so the result is held at
    // INT32_MAX.
    EXPECT_EQ(PixelDistance(INT32_MIN, 0, INT32_MAX, 0), INT32_MAX);
    EXPECT_EQ(PixelDistance(0, 0, 60000, 80000), 100000);   // the squares pass 2^32
}

TEST(TactUtils, TheSingleBitMaskTakesEightBitsOrNone)
{
    // The calls build on one another, so their order matters: an index of 0 to 7 replaces the
    // whole mask, -1 clears it, and other values leave what the previous call stored. The first
    // call also shows that the old bits of 0x55 are dropped, not merged.
    uint8_t mask = 0x55;
    EXPECT_EQ(SetSingleBitMask(mask, 3), 8);
    EXPECT_EQ(SetSingleBitMask(mask, 9), 8);   // kept
    EXPECT_EQ(SetSingleBitMask(mask, 7), 128);
    EXPECT_EQ(SetSingleBitMask(mask, -2), 128);
    EXPECT_EQ(SetSingleBitMask(mask, -1), 0);
}

TEST(TactUtils, TheHueRampCyclesEveryThirdOfTheRange)
{
    struct Case { float min; float max; float value; float r; float g; float b; };
    // Red, green and blue sit at 0, 1/3 and 2/3 of the range, with linear blends between them. In
    // 0 to 3 the value 1.5 is halfway from green to blue, giving (0, 0.5, 0.5). Values outside
    // wrap by the length of the range: 4.5 acts as 1.5 and -0.5 as 2.5. In 0 to 6 the value 3 is
    // the same halfway point.
    const Case cases[] = {{0, 3, 0, 1, 0, 0},     {0, 3, 0.5f, 0.5f, 0.5f, 0}, {0, 3, 1.5f, 0, 0.5f, 0.5f},
                          {0, 3, 4.5f, 0, 0.5f, 0.5f}, {0, 3, 2.5f, 0.5f, 0, 0.5f}, {0, 3, -0.5f, 0.5f, 0, 0.5f},
                          {10, 13, 1.5f, 0, 0.5f, 0.5f},   // the value is not offset by min
                          {0, 6, 3, 0, 0.5f, 0.5f},
                          {2, 2, 5, 1, 0, 0}};             // an empty range: the colour of 0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Vector3 out;
        HueRampColor(out, c.min, c.max, c.value);
        EXPECT_NEAR(out.x, c.r, 1e-5f);
        EXPECT_NEAR(out.y, c.g, 1e-5f);
        EXPECT_NEAR(out.z, c.b, 1e-5f);
    }
}

TEST(TactUtils, CirclePointsGoRoundTheCentreAtItsHeight)
{
    // Begins with three points so that the size check fails if the call appends instead of
    // replacing the contents.
    std::vector<Vector3> points(3);
    MakeCirclePoints(Vector3(10, 20, 5), 2.0f, points, 4);
    ASSERT_EQ(points.size(), 4u);
    // Four points lie a quarter turn apart, starting at +x and going towards +y: 10 + 2 = 12
    // first, then 20 + 2 = 22.
    const float expected[4][2] = {{12, 20}, {10, 22}, {8, 20}, {10, 18}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(points[size_t(i)].x, expected[i][0], 1e-5f);
        EXPECT_NEAR(points[size_t(i)].y, expected[i][1], 1e-5f);
        EXPECT_FLOAT_EQ(points[size_t(i)].z, 5.0f);
    }
    // A count of zero must empty the list and not leave the four earlier points behind.
    MakeCirclePoints(Vector3(0, 0, 0), 1.0f, points, 0);
    EXPECT_TRUE(points.empty());
    // Fewer than three points draw no cylinder (and touch no GL state without a context).
    const float colour[3] = {1, 0, 0};
    DrawDebugCylinder(Vector3(0, 0, 0), 1.0f, 2.0f, colour, 2, true);
}

TEST(TactUtils, APathRequestIsValidForAFieldOrAnyGoal)
{
    CPathRequest request(SFieldId{2, 3, 4});
    EXPECT_TRUE(request.IsValid());
    EXPECT_EQ(request.goal, (SFieldId{2, 3, 4}));
    EXPECT_EQ(request.flags, 0);
    EXPECT_TRUE(request.goalFields.empty());
    EXPECT_FLOAT_EQ(request.searchParameter, 350.0f);
    EXPECT_FALSE(request.extraStep);
    EXPECT_EQ(request.costLimit, 268435455);
    // One negative component, whether platform, x or y, is enough to make the goal invalid.
    for (SFieldId invalid : {SFieldId{-1, 3, 4}, SFieldId{2, -1, 4}, SFieldId{2, 3, -1}}) {
        CPathRequest none(invalid);
        EXPECT_FALSE(none.IsValid());
        // The goal field stays invalid here; anyGoal alone makes the request valid.
        none.anyGoal = true;
        EXPECT_TRUE(none.IsValid());
    }
}

TEST(TactUtils, TextGoesToUtf8AndBack)
{
    struct Case
    {
        std::u16string wide;
        std::string narrow;
    };
    // The rows cover UTF-8 lengths of one to four bytes, and both directions are checked against
    // the same pair.
    const Case cases[] = {
        {u"", ""},
        {u"Ada", "Ada"},
        {u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
        {u"\u20ac", "\xe2\x82\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},   // a surrogate pair is one code point
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.wide), c.narrow);
        EXPECT_EQ(Utf8ToUtf16(c.narrow.c_str()), c.wide);
    }
    // A lone surrogate and malformed bytes become U+FFFD; null reads as empty.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
    EXPECT_EQ(Utf8ToUtf16("\x80"), u"\ufffd");
    // The lead byte 0xC3 needs a continuation byte, and "(" is not one. Only the lead byte is
    // replaced, and the bracket must survive as a character of its own.
    EXPECT_EQ(Utf8ToUtf16("\xc3("), u"\ufffd(");
    EXPECT_EQ(Utf8ToUtf16(nullptr), u"");
}
