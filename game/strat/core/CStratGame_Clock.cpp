// The strategic clock: ticks, the minute and hourly updates, speed steps and the date texts.

#include "game/strat/core/CStratGame.h"

#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/core/GeosphereSeam.h"
#include "game/strat/core/StratServices.h"

#include <cstdio>

namespace {
// The expiry of the minute reaches the strategic AI, which closes a mission nobody was shown, and
// the globe, which finishes every expired mission.
class MissionExpiry : public CMissionExpiryHooks
{
public:
    MissionExpiry(StrategicAI& ai, CGeosphereSeam& globe) : m_ai(ai), m_globe(globe) {}
    void OnMissionRemoved(int missionIndex) override { m_ai.OnMissionRemoved(missionIndex); }
    void OnMissionFinished(CMission& mission, int result) override { m_globe.OnMissionFinished(mission, result); }

private:
    StrategicAI& m_ai;
    CGeosphereSeam& m_globe;
};
}   // namespace

void CStratGame::RunTicks(int n)
{
    // A tick may stop the clock (an upkeep failure): the rest of the call then does nothing.
    for (int k = 0; k < n; ++k)
        if (gameSpeedStep != 0)
            Tick();
}

void CStratGame::AdvanceTime()
{
    const int step = gameSpeedStep >= 0 && size_t(gameSpeedStep) < speedTable.size() ? gameSpeedStep : 0;
    const int32_t ms = msCarry + 10 * (speedTable.empty() ? 0 : speedTable[size_t(step)]);
    time.time += ms / 1000;
    msCarry = ms % 1000;
}

void CStratGame::Tick()
{
    AdvanceTime();
    geosphere->SetCurrentTime(time.time);
    // Due times advance by whole intervals from the start, not from the tick's time.
    if (time.time - lastGameSimShortTick >= minuteInterval) {
        lastGameSimShortTick += minuteInterval;
        OnMinuteTick();
    }
    if (time.time - lastGameSimTick >= hourInterval) {
        lastGameSimTick += hourInterval;
        OnHourTick();
    }
}

void CStratGame::OnMinuteTick()
{
    if (!dialogMessagesQueue.empty())
        ShowDialogMessage(0);
    if (myrmecolArrivalTime > 0)
        myrmecolArrivalTime -= minuteInterval;
    geosphere->MinuteUpdate();
    // Research stands still while the bases cannot pay their upkeep.
    if (!geosphere->IsUpkeepFailure())
        research->UpdateResearch();
    AdvanceEventCountdowns();
    MissionExpiry expiry(strategicAI, *geosphere);
    missionManager.MinuteUpdate(expiry);
    FirePreparedEvents();
    eventScriptManager->MinuteStep();
}

void CStratGame::OnHourTick()
{
    geosphere->HourlyUpdate();
    barracks.clock = time.time;
    strategicAI.HourlyUpdate();
    CheckBodyUpkeep();
    const int hours = hourInterval / 3600;
    AnnounceTrainings(hours);
    AnnounceHealing(hours);
    AnnounceReadyTechnologies();
    diplomacy.HourlyUpdate();
}

int CStratGame::PauseGameStep()
{
    const int found = gameSpeedStep;
    if (gameSpeedStep != 0) {
        rememberedSpeedStep = gameSpeedStep;
        gameSpeedStep = 0;
    }
    return found;
}

int CStratGame::ResumeGame()
{
    if (gameSpeedStep == 0)
        gameSpeedStep = rememberedSpeedStep;
    return gameSpeedStep;
}

void CStratGame::SetGameSpeed(int step)
{
    if (step < 0 || size_t(step) >= speedTable.size())
        return;   // the table has exactly four steps
    if (step != 0) {
        if (logger)
            logger->AddLogEvent("GAME_SPEED_CHANGE", 0, {LogValue::Float(step)});
        gameSpeedStep = step;
        return;
    }
    if (logger)
        logger->AddLogEvent("GAME_PAUSE", 0);
    PauseGameStep();
}

int CStratGame::StashGameSpeed()
{
    const int found = gameSpeedStep;
    stashedSpeedStep = gameSpeedStep;
    gameSpeedStep = 0;
    return found;
}

void CStratGame::RestoreGameSpeed()
{
    gameSpeedStep = stashedSpeedStep;
}

void CStratGame::FormatDate(olk::CLocString& out)
{
    olk::CWString text;
    FormatGameDateTime(time, text);
    out.SetText(text);
}

void CStratGame::FormatMyrmecolCountdown(olk::CLocString& out)
{
    CGameTime left;
    left.time = myrmecolArrivalTime;
    const SGameCalendar& date = left.GetCalendar();
    char pieces[64];
    std::snprintf(pieces, sizeof pieces, "%02d %02d:%02d", date.dayOfYear, date.hour, date.minute);
    olk::CAString& key = out;
    key.Append(pieces);
    out.SetTextFromKey();
}
