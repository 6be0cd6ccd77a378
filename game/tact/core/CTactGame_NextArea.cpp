#include "game/tact/core/CTactGame.h"

#include "game/strat/missions/CMission.h"
#include "game/tact/story/CCutscenePerformer.h"

// The squad leaves a won phase for the next area of the same mission. The window sees the end
// flag of a phase that is not the last, prepares the area and begins the next phase; the shell's
// loading then rebuilds the level while the units, squads, cameras and both scenes stay.

void CTactGame::PrepareNextArea()
{
    m_endOfMission = false;
    m_objectives.winCounter = 0;
    m_objectives.checkTicks = 0;
}

bool CTactGame::NextMissionPhase()
{
    auto* mission = dynamic_cast<CMission*>(m_mission);
    if (!mission || !HasNextMissionPhase())
        return false;
    ++mission->missionPhase;
    m_objectives.missionEnd = false;
    m_nextMissionPhase = true;
    return true;
}

bool CTactGame::TakeNextArea()
{
    if (!m_endOfMission || !HasNextArea())
        return false;
    if (const CCutscenePerformer* cutscenes = GetCutscenePerformer(); cutscenes && cutscenes->IsRunning())
        return false;
    PrepareNextArea();
    return NextMissionPhase();
}
