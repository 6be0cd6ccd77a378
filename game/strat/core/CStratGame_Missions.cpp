// The debug console's missions: made by the strategic AI and handed to the game root as the
// current mission, with a lifetime of one game minute so that an unplayed one soon goes away.

#include "game/shell/app/CGameRoot.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"

namespace {

CMission* MakeCurrent(CStratGame& game, int id)
{
    CMission* mission = id >= 0 ? game.missionManager.FindMission(id) : nullptr;
    if (!mission)
        return nullptr;
    if (game.gameRoot)
        game.gameRoot->SetMission(mission);
    mission->lifeTime = 1;
    return mission;
}

}   // namespace

int CStratGame::CreateTableMission(int row, const char* environmentName, const char* phaseName)
{
    const int id = strategicAI.CreateTableMission(row, environmentName, phaseName);
    return MakeCurrent(*this, id) ? id : -1;
}

int CStratGame::CreateTemplateMission(const char* templateName, int phase, const char* objectiveName)
{
    const int id = strategicAI.CreateTemplateMission(templateName, phase, CMission::ObjectiveKindOfName(objectiveName));
    return MakeCurrent(*this, id) ? id : -1;
}

int CStratGame::CreateTemplateMissionWithDayTime(const char* templateName, int phase, const char* dayTimeText)
{
    const int id = strategicAI.CreateTemplateMission(templateName, phase, MISSION_OBJECTIVE_ELIM);
    CMission* mission = MakeCurrent(*this, id);
    if (!mission)
        return -1;
    mission->dayTime = DayTimeOfLetter(dayTimeText);
    return id;
}
