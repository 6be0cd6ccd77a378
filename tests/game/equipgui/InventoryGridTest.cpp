// The inventory grid's square names and the load and speed of a carried weight.

#include "game/equipgui/InventoryGrid.h"

#include <gtest/gtest.h>

TEST(InventoryGrid, SquareNamesGiveRowThenColumn)
{
    // The arguments are column then row, but the name has the row first: x 3 and y 1 give
    // Square13.
    EXPECT_EQ(GridSquareName(3, 1), "Square13");
    struct Case { const char* name; bool square; int x, y; };
    // The refused names cover letters, too few and too many digits, a wrong prefix, a sign and a
    // space.
    const Case cases[] = {{"Square13", true, 3, 1}, {"Square90", true, 0, 9}, {"Square00", true, 0, 0},
                          {"SquareAB", false, 0, 0}, {"Square1", false, 0, 0},   {"Square123", false, 0, 0},
                          {"Squire12", false, 0, 0}, {"Square-1", false, 0, 0},  {"Square 1", false, 0, 0}};
    for (const Case& c : cases) {
        // No digit can produce -7, so a value written by mistake is noticed.
        int x = -7, y = -7;
        EXPECT_EQ(ParseGridSquareName(c.name, x, y), c.square) << c.name;
        if (c.square) {
            EXPECT_EQ(x, c.x) << c.name;
            EXPECT_EQ(y, c.y) << c.name;
        } else {
            EXPECT_EQ(x, -7) << c.name;   // nothing written for a name that is no square
        }
    }
    int x = 0, y = 0;
    EXPECT_FALSE(ParseGridSquareName(nullptr, x, y));
}

TEST(InventoryGrid, TheLoadLowersTheSpeedByItsPenalty)
{
    struct Case { float weight, capacity; int speed; int percent, penalty, level; };
    // The percentage is cut, not rounded: 29999 of 30000 gives 99 and still no penalty. The
    // penalty comes off the speed but never takes it below 0, so speed 4 with penalty 5 shows 0
    // and speed 9 shows 4. A capacity of zero or less counts as 999 percent with penalty 5.
    const Case cases[] = {
        {0.0f, 30000.0f, 4, 0, 0, 4},        {29999.0f, 30000.0f, 4, 99, 0, 4},
        {30000.0f, 30000.0f, 4, 100, 1, 3},  {37500.0f, 30000.0f, 4, 125, 2, 2},   // exactly 1.25 x
        {45000.0f, 30000.0f, 4, 150, 3, 1},  {60000.0f, 30000.0f, 4, 200, 5, 0},
        {60000.0f, 30000.0f, 9, 200, 5, 4},  {1000.0f, 0.0f, 4, 999, 5, 0},        // no capacity
        {1000.0f, -5.0f, 7, 999, 5, 2},      {0.0f, 30000.0f, 12, 0, 0, 12},     {0.0f, 30000.0f, 25000, 0, 0, 7}};
    for (const Case& c : cases) {
        const LoadDisplay shown = ComputeLoadDisplay(c.weight, c.capacity, c.speed);
        EXPECT_EQ(shown.percent, c.percent) << c.weight << "/" << c.capacity;
        EXPECT_EQ(shown.penalty, c.penalty) << c.weight << "/" << c.capacity;
        EXPECT_EQ(shown.speedLevel, c.level) << c.weight << "/" << c.capacity << " speed " << c.speed;
    }
}
