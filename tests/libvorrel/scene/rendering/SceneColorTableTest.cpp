// The fixed colours of the scene: the values, the second copy of the markers and the ranges.

#include "libvorrel/scene/rendering/SceneColorTable.h"

#include <gtest/gtest.h>

namespace {

// Compares the table's colours with byte values divided by 255. The marker colours exist twice,
// with equal values at different addresses, and the getters that take an index answer null when it
// lies outside their range, so callers have to check before reading a colour.
void ExpectBytes(const Vector4* colour, int red, int green, int blue)
{
    // On null this leaves the helper alone; the calling test goes on with its next check.
    ASSERT_NE(colour, nullptr);
    EXPECT_NEAR(colour->x, red / 255.0f, 1e-6f);
    EXPECT_NEAR(colour->y, green / 255.0f, 1e-6f);
    EXPECT_NEAR(colour->z, blue / 255.0f, 1e-6f);
    EXPECT_EQ(colour->w, 1.0f);
}

} // namespace

TEST(SceneColorTable, MarkerColoursAreTheirBytesOver255WithFullAlpha)
{
    const int bytes[7][3] = {{230, 69, 69},  {244, 112, 19}, {196, 170, 0}, {97, 194, 27},
                             {41, 163, 204}, {102, 102, 255}, {204, 82, 180}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ExpectBytes(SceneColorTable::GetColor(i), bytes[i][0], bytes[i][1], bytes[i][2]);
        ExpectBytes(SceneColorTable::GetMarkerColor(i), bytes[i][0], bytes[i][1], bytes[i][2]);
        EXPECT_NE(SceneColorTable::GetColor(i), SceneColorTable::GetMarkerColor(i));
    }
    // 196 / 255 = 0.76863 and 170 / 255 = 0.66667.
    const Vector4* ochre = SceneColorTable::GetColor(2);
    EXPECT_NEAR(ochre->x, 0.76863f, 1e-5f);
    EXPECT_NEAR(ochre->y, 0.66667f, 1e-5f);
    EXPECT_EQ(ochre->z, 0.0f);
    EXPECT_EQ(ochre->w, 1.0f);
}

TEST(SceneColorTable, HighlightNeutralAndBarColours)
{
    ExpectBytes(SceneColorTable::GetHighlightColor(), 255, 0, 0);
    EXPECT_NEAR(SceneColorTable::GetHighlightColor()->x, 1.0f, 1e-6f);
    ExpectBytes(SceneColorTable::GetNeutralColor(), 224, 224, 224);
    EXPECT_NEAR(SceneColorTable::GetNeutralColor()->x, 0.878f, 1e-3f);

    const int bars[4][3] = {{58, 205, 0}, {132, 132, 132}, {178, 38, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // An entry of this table is read as three bare floats, with no alpha, unlike the marker
        // colours.
        const float* bar = SceneColorTable::GetEntry(i);
        ASSERT_NE(bar, nullptr);
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(bar[c], bars[i][c] / 255.0f);
    }
    EXPECT_EQ(SceneColorTable::GetEntry(3)[0], 0.0f);
}

TEST(SceneColorTable, IndexesOutsideTheTableGiveNull)
{
    // Markers have indexes 0 to 6, so 7 is the first one past the end; the bars have 0 to 3, so
    // there it is 4.
    for (int index : {-1, 7, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SceneColorTable::GetColor(index), nullptr);
        EXPECT_EQ(SceneColorTable::GetMarkerColor(index), nullptr);
    }
    for (int index : {-1, 4}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SceneColorTable::GetEntry(index), nullptr);
    }
}
