#pragma once

// The three powers that hold globe areas: the player, the cultists and the Starghosts. Each keeps
// the areas it controls and, for the player, what it knows of the others (unexplored, explored and
// being scouted) and its main base. The strategic AI owns the three objects and saves them; areas
// and bases are referred to by index. Main thread.

#include <cstdint>
#include <vector>

class CMDSStream;

// An area being scouted. Record "Scouting".
struct Scouting
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t areaId = -1;
    bool isMission = false;   // the result comes from the mission, not from a draw
    int32_t elapsedTime = 0;
};

// One power. Record "Player".
class Player
{
public:
    virtual ~Player() = default;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t mainBaseId = -1;
    int32_t mainAreaId = -1;
    float randomScoutProbability = 0.3f;
    int32_t scoutTime = 600;
    float scoutSuccessProbability = 0.15f;
    std::vector<int32_t> controlledAreas;
    std::vector<int32_t> unexploredAreas;
    std::vector<int32_t> exploredAreas;
    std::vector<Scouting> scouting;
};

// The cultists' power. Record "Cultists", which holds the power's "Player" record under "player".
class Cultists : public Player
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// The Starghosts' power. Record "Starghosts", which holds the power's "Player" record under
// "player".
class Starghosts : public Player
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
