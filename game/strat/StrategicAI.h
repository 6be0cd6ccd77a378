#pragma once

// The strategic game's world player: area owners, resources, opponents, missions and their
// outcomes. For now: its state with the three powers, its initialisation, hourly step and the
// story starts the game phases call. Embedded in the strategic game and saved with it as the
// record "StrategicAI" (game-state content only). Main thread.

#include "game/globe/Player.h"

#include <cstdint>
#include <vector>

class CMDSStream;
class CStratGame;

class StrategicAI
{
public:
    void Init(CStratGame* game) { m_game = game; }
    void HourlyStep() {}
    // Acts only the first time unless forced.
    void StartCultists(bool force) { (void)force; }
    void StartWargots() {}
    CStratGame* GetGame() const { return m_game; }

    // Record "StrategicAI"; after a load with exactly the state content, AfterLoad(2) runs.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // The area data the save does not hold is derived again here once the globe keeps areas.
    void AfterLoad(int context) { (void)context; }

    int32_t mainAreaId = -1;          // the player's starting area
    bool wasTutorialMission = false;
    Player player;
    Cultists cultists;
    Starghosts starghosts;
    bool wargotsOn = false;
    bool cultistsOn = false;
    bool starghostsOn = false;
    bool starghostsAttacking = false;
    int32_t globalMutantInfluence = 0;
    int32_t mutantAreasCount = 0;
    std::vector<float> timeBookmarks;   // game days
    int32_t bookmarkShift = 0;          // marks dropped from the front
    int32_t lastMissionTimeBookmark = -1;
    int32_t lastCultistMissionTimeBookmark = -1;
    int32_t lastWargotMissionTimeBookmark = -1;
    int32_t lastStarghostMissionTimeBookmark = -1;
    bool isReckonMission = false;

private:
    CStratGame* m_game = nullptr;   // not owned
};
