// The story lists of the strategic game, which a patch archive can replace, and the state a save
// game holds for them: the input read as StratEvent.txt and MissionList.txt with the template
// content, as the saved events over a configured list, as the diplomacy and as a queued
// notification (state content, strictly). What was read is then used as the game uses it: trigger
// kinds, followers, countdowns, the passed list, relation changes and daily samples, and the
// message's body text. All inside the returning scope.
#include "fuzz/RecordFuzzSupport.h"
#include "game/strat/missions/CDiplomacy.h"
#include "game/strat/core/CStratEvents.h"
#include "game/strat/core/StratGameDialogMessage.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

CStratEventList ConfiguredEvents()
{
    CStratEventList events;
    const char* const triggers[] = {"X_START", "WAIT", "NOT_MISSION", "AFTER_MISSION", "COND_TECH"};
    for (int k = 0; k < 5; ++k) {
        SubStratEvent event;
        event.id = k + 1;
        event.name = triggers[k];
        event.trigger = triggers[k];
        event.time = float(k) * 0.5f;
        event.event = k == 0 ? NO_PREDECESSOR_EVENT : "X_START";
        event.tech1 = NO_TECHNOLOGY;
        event.tech2 = NO_TECHNOLOGY;
        event.triggerKind = StratTriggerKindOf(triggers[k]);
        event.nameEventId = k;
        event.predecessorEventId = k == 0 ? -1 : 0;
        events.push_back(event);
    }
    return events;
}

void Exercise(CStratEventList& events)
{
    for (SubStratEvent& event : events) {
        StratTriggerKindOf(event.trigger.c_str());
        event.Arm();
        for (int minute = 0; minute < 3 && event.isCountingDown; ++minute)
            if (--event.countDown <= 0)
                event.isCountingDown = false;
    }
    events.FindByTriggerKind(TRIGGER_X_START);
    events.FindByName("WAIT");
    events.FindByNameEventId(0);
    events.CollectFollowers(0);
    events.CollectTechEvents(-1);
    events.CountPassedEvents();
}

void Exercise(CDiplomacy& diplomacy)
{
    for (int race = -1; race <= CDiplomacy::RACE_COUNT; ++race) {
        diplomacy.GetRelationValue(race);
        diplomacy.GetTrend(race);
        diplomacy.ChangeRelation(race, 7.9f);
        diplomacy.ChangeWithSpillOver(race, 3.0f);
        diplomacy.LogInCombat(race);
        diplomacy.AskForMaterial(race, true, false, false);
    }
    for (int hour = 0; hour < 24; ++hour)
        diplomacy.HourlyUpdate();
}

}   // namespace

static void WriteSeeds()
{
    CStratEventList events = ConfiguredEvents();
    fuzzsupport::SaveRecord("stratevent.txt", events, 1);
    events[0].isPassed = true;
    events[0].execGeoTime = 8078472;
    events[2].isCountingDown = true;
    events[2].countDown = 90;
    fuzzsupport::SaveRecord("stratevent_state.txt", events, 2);
    CMissionList missions;
    SubMissionList entry;
    entry.id = 1;
    entry._event_name = "First \"normal\" mission appears";
    entry.name = "Cultist codes";
    missions.push_back(entry);
    fuzzsupport::SaveRecord("missionlist.txt", missions, 1);
    CDiplomacy diplomacy;
    diplomacy.ChangeRelation(1, 40.0f);
    diplomacy.racesRelation[1].relationLog.push_back(olk::CAString("ID_DIPLO_LOG_HELP"));
    fuzzsupport::SaveRecord("diplomacy.txt", diplomacy, 2);
    StratGameDialogMessage message;
    message.bitvector = 0x81600;
    message.caption = "ID_CAPTION_TEXT_HEALING_COMPLETED";
    message.body = "ID_BODY_TEXT_HEALING_COMPLETED";
    message.body.SetText(olk::CWString(u"Healed: \\<b>"));
    message.messageName = "healing_completed";
    message.flagName = "pause";
    message.type = 1;
    fuzzsupport::SaveRecord("message.txt", message, 2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    {
        CStratEventList events;
        LoadRecordFile(&workingDirectory, path, events, lsmTemplate);
        Exercise(events);
    }
    {
        CStratEventList events = ConfiguredEvents();
        LoadRecordFile(&workingDirectory, path, events, lsmState);
        Exercise(events);
    }
    {
        CMissionList missions;
        LoadRecordFile(&workingDirectory, path, missions, lsmTemplate);
        missions.FindByEventId(0);
    }
    {
        CDiplomacy diplomacy;
        LoadRecordFile(&workingDirectory, path, diplomacy, lsmState);
        Exercise(diplomacy);
    }
    {
        StratGameDialogMessage message;
        LoadRecordFile(&workingDirectory, path, message, lsmState);
        message.body.GetText().GetLength();
    }
    return 0;
}
