#pragma once

// What the inventory panel of the equipment screens reckons without its controls: the names of
// the grid squares ("Square" + row + column, one digit each) and the load and speed a soldier's
// carried weight gives. Pure functions. Main thread or any.

#include <string>

// "Square%d%d" of the row y and the column x.
std::string GridSquareName(int x, int y);
// A grid square's name has exactly eight characters, begins with "Square" and ends in two digits:
// the row (the seventh character) and the column (the eighth). False for any other name, which is
// then no grid square.
bool ParseGridSquareName(const char* name, int& x, int& y);

struct LoadDisplay
{
    int percent = 0;      // weight x 100 / capacity, toward zero
    int penalty = 0;      // GetLoadPenalty of the ratio
    int speedLevel = 0;   // the speed skill's level less the penalty, within 0..7
};
// The load of the weight against the capacity and the speed it leaves of the speed skill's level.
// A capacity of 0 or less (or not a number) shows 999 % with the heaviest penalty, 5, as the
// cargo display does, instead of dividing by zero.
LoadDisplay ComputeLoadDisplay(float weight, float capacity, int speedSkillLevel);
