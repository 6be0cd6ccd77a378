// The strategic game's part of the globe window's frame: event and ambient scripts, the window's
// fade, camera and skip notices, and what a scene's end does to its strategic event.

#include "game/strat/core/CStratGame.h"

#include "game/shell/app/CGameRoot.h"
#include "game/strat/scripts/CAmbientScriptManager.h"
#include "game/strat/scripts/CEventScriptManager.h"

bool CStratGame::FrameUpdate()
{
    bool fadeIn = false;
    if (eventScriptManager) {
        eventScriptManager->Step();
        fadeIn = eventScriptManager->TakeFadeInRequest();
    }
    // The ambient manager is suspended while an event script runs, so no scene starts beside it.
    if (ambientScriptManager)
        ambientScriptManager->Update();
    return fadeIn;
}

void CStratGame::OnGlobeFadeDone()
{
    if (eventScriptManager)
        eventScriptManager->NotifyFadeDone();
}

void CStratGame::OnGlobeCameraArrived()
{
    if (eventScriptManager)
        eventScriptManager->NotifyCameraArrived();
}

void CStratGame::SkipRunningScripts()
{
    if (eventScriptManager)
        eventScriptManager->SkipRunningScripts();
}

bool CStratGame::IsEventOfRowPassed(int eventRow) const
{
    const SubStratEvent* event = eventRow < 0 ? nullptr : stratEventList.GetAt(stratEventList.FindByNameEventId(eventRow));
    return event && event->isPassed;
}

void CStratGame::PassEventOfRow(int eventRow)
{
    const int index = eventRow < 0 ? -1 : stratEventList.FindByNameEventId(eventRow);
    if (index < 0)
        return;
    PassEvent(index);
    ChainEvents(index, MissionPlayed::No, MissionWon::Yes);
}

CMission* CStratGame::GetCurrentMission() const
{
    return gameRoot ? dynamic_cast<CMission*>(gameRoot->GetMission()) : nullptr;
}

void CStratGame::FinishMission(int result)
{
    CMission* mission = GetCurrentMission();
    if (mission && geosphere)
        geosphere->OnMissionFinished(*mission, result);
}

void CStratGame::SetCurrentMission(CMission* mission)
{
    if (gameRoot)
        gameRoot->SetMission(mission);
}

void CStratGame::RequestBriefing(CMission* mission)
{
    if (!mission)
        return;
    SetCurrentMission(mission);
    briefingRequest = true;
}
