/*
 * Converts grid places to square names and back, and turns a carried weight into the percentage,
 * penalty and speed level to show. Names survive the round trip only for rows and columns 0 to 9.
 */
#include "game/equipgui/InventoryGrid.h"

#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitAttribute.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

std::string GridSquareName(int x, int y)
{
    char name[32];
    // The row comes first: x = 3, y = 1 gives "Square13".
    std::snprintf(name, sizeof name, "Square%d%d", y, x);
    return name;
}

bool ParseGridSquareName(const char* name, int& x, int& y)
{
    if (!name || std::strlen(name) != 8 || std::strncmp(name, "Square", 6) != 0)
        return false;
    const char row = name[6];
    const char column = name[7];
    if (row < '0' || row > '9' || column < '0' || column > '9')
        return false;
    y = row - '0';
    x = column - '0';
    return true;
}

LoadDisplay ComputeLoadDisplay(float weight, float capacity, int speedSkillLevel)
{
    LoadDisplay out;
    // Written as a negation so that a NaN capacity also lands here.
    if (!(capacity > 0.0f)) {
        out.percent = 999;
        out.penalty = 5;
    } else {
        const double percent = double(weight) * 100.0 / double(capacity);
        // Clamped first, because casting a double beyond int's range is undefined.
        out.percent = percent >= double(INT_MAX) ? INT_MAX : percent <= double(INT_MIN) ? INT_MIN : int(percent);
        out.penalty = GetLoadPenalty(float(double(weight) / double(capacity)));
    }
    out.speedLevel = SkillLevelFromValue(float(speedSkillLevel - out.penalty));
    return out;
}
