#pragma once

// A field of the tactical map: the platform it lies on and its column and row there. A plain value;
// pId -1 means no position. Record "SFieldId" (game state only) holds the three numbers; the game's
// records define LoadSave. It lives here, below the game, because a planned foot step
// (subject/AnimSubjectSeams.h) names the field it lands on.

class CMDSStream;

struct SFieldId
{
    int pId = -1;
    int x = -1;
    int y = -1;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // Set: none of the three numbers is -1 (whether the platform exists is the map's question).
    bool IsSet() const { return pId != -1 && x != -1 && y != -1; }

    bool operator==(const SFieldId& other) const { return pId == other.pId && x == other.x && y == other.y; }
    bool operator!=(const SFieldId& other) const { return !(*this == other); }
    // The order the ground keeps its piles in: by platform, then row, then column.
    bool operator<(const SFieldId& other) const
    {
        if (pId != other.pId)
            return pId < other.pId;
        if (y != other.y)
            return y < other.y;
        return x < other.x;
    }
};
