// The strategic events: reading and linking the story lists, countdowns, firing and chaining, the
// first-of-a-kind and technology triggers, and the story missions that events create.

#include "game/strat/core/CStratGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CFatVirtualFileSystem.h"

#include <cstring>

namespace {

// Drives the story: events are read from text lists, their names are resolved to row indexes, and
// an event then moves from counting down through prepared to passed. FireEvent acts on an event by
// the kind of its configuration row, and ChainEvents arms or skips the events that follow it.
// ChainEvents ends by firing prepared events again, so a chain runs recursively within one call.
// Linking has to come after loading, because firing and chaining work on the resolved indexes. New
// missions and completed technologies enter the same path through OnMissionCreated and
// OnTechnologyCompleted.
constexpr const char* EVENT_FOLDER = "Strategic/Configs/StratGame/Event/";
constexpr int TUTORIAL_AFTER_INTRODUCTION = 3;

template <class List>
void LoadEventListFile(const char* fileName, List& list)
{
    olk::CAString path;
    path = (std::string(EVENT_FOLDER) + fileName).c_str();
    // Without a file system or the file, the list keeps what it had and the caller gets no error.
    if (!olk::g_vfs || olk::g_vfs->FileExists(path.c_str()) != 1)
        return;
    LoadRecordFile(olk::g_vfs, path, list, lsmTemplate);
}

int EventRow(const char* name)
{
    return g_GameConfigDB ? g_GameConfigDB->eventTable.FindByName(name) : -1;
}

}   // namespace

void CStratGame::LoadEventLists()
{
    LoadEventListFile("MissionList.txt", storyMissionList);
    LoadEventListFile("StratEvent.txt", stratEventList);
}

void CStratGame::LinkStoryMissions()
{
    for (SubMissionList& entry : storyMissionList)
        entry.eventId = EventRow(entry._event_name.c_str());
}

// Must run once the configuration and the research data exist; without them the lookups below give
// -1 and the links stay empty.
void CStratGame::LinkStratEvents()
{
    for (SubStratEvent& event : stratEventList) {
        event.nameEventId = EventRow(event.name.c_str());
        event.predecessorEventId = event.event == NO_PREDECESSOR_EVENT ? -1 : EventRow(event.event.c_str());
        // The two technologies use different index spaces: tech1Index counts in
        // research->technologies, while tech2Index is used by OnTechnologyCompleted as an index
        // into researchTemplates.
        event.tech1Index = event.tech1 == NO_TECHNOLOGY || !research
                               ? -1
                               : research->technologies.FindByName(event.tech1.c_str());
        event.tech2Index = event.tech2 == NO_TECHNOLOGY ? -1 : FindResearchTemplate(event.tech2.c_str());
    }
}

void CStratGame::AdvanceEventCountdowns()
{
    for (SubStratEvent& event : stratEventList) {
        if (!event.isCountingDown)
            continue;
        // The value before the decrement decides. A countdown of 3 goes to 2, then 1, and the
        // third call, which sees 1, prepares the event; a countdown of 0 drops to -1 and is
        // prepared on the first call. Nothing fires here, that is left to FirePreparedEvents.
        const int32_t was = event.countDown--;
        if (was == 1 || event.countDown < 0) {
            event.isCountingDown = false;
            event.isPrepared = true;
        }
    }
}

void CStratGame::FirePreparedEvents()
{
    // By index: firing may chain and prepare later events, which then fire in this pass too.
    for (size_t k = 0; k < stratEventList.size(); ++k)
        if (stratEventList[k].isPrepared)
            FireEvent(int(k), -1, false);
}

void CStratGame::PassEvent(int eventIndex)
{
    SubStratEvent* event = stratEventList.GetAt(eventIndex);
    if (!event)
        return;
    // Prepared has to be cleared before the followers are chained: ChainEvents fires whatever is
    // still prepared, so the event would otherwise fire again inside its own chain.
    event->isPrepared = false;
    event->isPassed = true;
    event->execGeoTime = time.time;
}

// Followers are found through the source's event table row, not its place in the list. The two
// flags matter only to followers with a mission trigger; the others are armed whatever happened.
void CStratGame::ChainEvents(int eventIndex, MissionPlayed played, MissionWon won)
{
    const SubStratEvent* source = stratEventList.GetAt(eventIndex);
    if (!source)
        return;
    static const char* const VERSION_ONE =
        "Long-term anti-Wargot strategy analysis (Version I - after successful mission Cultist codes)";
    static const char* const VERSION_TWO =
        "Long-term anti-Wargot strategy analysis (Version II - if mission Cultist codes is ignored)";
    for (int index : stratEventList.CollectFollowers(source->nameEventId)) {
        SubStratEvent& follower = stratEventList[size_t(index)];
        // A passed event never fires again; this also ends chains that lead back to an earlier
        // event, as a patched list may.
        if (follower.isPassed)
            continue;
        // A mission that has just been created chains with played set to No, which arms the "not
        // mission" followers and leaves the "after mission" ones untouched. A later call with Yes
        // for both skips the former, unless they have passed, and arms the latter.
        switch (follower.triggerKind) {
        case TRIGGER_NOT_MISSION:
            if (played == MissionPlayed::Yes)
                follower.Skip();
            else
                follower.Arm();
            break;
        case TRIGGER_AFTER_MISSION: {
            if (played != MissionPlayed::Yes || won != MissionWon::Yes)
                break;
            // The two versions of this analysis exclude each other: once the second has passed,
            // the first is skipped even though its mission was won. The names are compared whole,
            // so they must match the list exactly.
            const SubStratEvent* other = stratEventList.GetAt(stratEventList.FindByName(VERSION_TWO));
            if (follower.name == VERSION_ONE && other && other->isPassed)
                follower.Skip();
            else
                follower.Arm();
            break;
        }
        default:
            follower.Arm();
            break;
        }
    }
    // Fired only after the loop, so that each follower has been armed or skipped before the first
    // of them acts.
    FirePreparedEvents();
}

// The missionIndex is only handed on to the event script, and force only matters for phase events.
// Without a configuration row the kind is EVENT_KIND_NONE and the event is left as it is.
void CStratGame::FireEvent(int eventIndex, int missionIndex, bool force)
{
    SubStratEvent* event = stratEventList.GetAt(eventIndex);
    if (!event)
        return;
    const int row = event->nameEventId;
    const CEventRecord* record = g_GameConfigDB ? g_GameConfigDB->eventTable.GetAt(row) : nullptr;
    if (record && g_GameConfigDB) {
        CTutorialList& tutorials = g_GameConfigDB->tutorialList;
        // The index is checked before the tutorial's state is read, and the processed test keeps
        // the tutorial from being triggered again.
        if (tutorials.IsValidIndex(TUTORIAL_AFTER_INTRODUCTION) &&
            !tutorials.IsProcessed(TUTORIAL_AFTER_INTRODUCTION) && record->name == "After the introductory missions")
            tutorials.Trigger(TUTORIAL_AFTER_INTRODUCTION);
    }
    if (event->name == "Wargots land, fight with C&W")
        myrmecolArrivalTime = -1;
    // The event's name is kept before the action: chaining may not move the list, yet the copy
    // keeps the comparison below independent of what the action did.
    const olk::CAString name = event->name;
    switch (record ? record->eventKind : EVENT_KIND_NONE) {
    // Prepared is cleared before the script starts, or the next FirePreparedEvents pass would
    // start the same script again while it is still running.
    case EVENT_KIND_STRAT_VIDEO:
        // The script passes the event and chains its followers when it ends.
        event->isPrepared = false;
        if (eventScriptManager)
            eventScriptManager->StartScript(row, missionIndex);
        break;
    case EVENT_KIND_MISSION:
        ExecuteEventAction(eventIndex);
        break;
    case EVENT_KIND_PHASE:
        gamePhaseManager.AdvanceGamePhase();
        ApplyGamePhase();
        // The event is looked up again by index, since applying the new phase runs other code in
        // between. Technology triggers pass force because their event need not have been prepared.
        if (force || stratEventList[size_t(eventIndex)].isPrepared)
            PassEvent(eventIndex);
        ChainEvents(eventIndex, MissionPlayed::No, MissionWon::Yes);
        break;
    default:
        // Other kinds are not handled here: the event stays prepared.
        break;
    }
    if (name == "Event \"Astronomical observation\"")
        wasCultistsMentionWargots = 1;
    if (g_GameConfigDB && row >= 0) {
        // An event can unlock research: its row is looked up in the link table, and the linked
        // template becomes available. This is done after the switch for whatever kind the event
        // has, so a video's research does not wait for the script to pass the event.
        const int resEvent = g_GameConfigDB->resEventTable.FindByEvent(row);
        const std::vector<CResEventRecord>& links = g_GameConfigDB->resEventTable.Records();
        const CResEventRecord* link = resEvent >= 0 && size_t(resEvent) < links.size() ? &links[size_t(resEvent)] : nullptr;
        if (link && research && research->researchTemplates.IsValidIndex(link->researchIndex)) {
            research->researchTemplates.GetAt(link->researchIndex).isAvailable = true;
            research->RefreshTechnologies();
        }
    }
}

// Takes one of three ways: a start event only chains, an event without a listed action counts as a
// mission played and won, and a listed one creates its mission and chains with played set to No,
// so that followers waiting for a victory stay unarmed.
void CStratGame::ExecuteEventAction(int eventIndex)
{
    SubStratEvent* event = stratEventList.GetAt(eventIndex);
    if (!event)
        return;
    if (event->triggerKind == TRIGGER_X_START) {
        if (event->isPrepared)
            PassEvent(eventIndex);
        ChainEvents(eventIndex, MissionPlayed::No, MissionWon::Yes);
        return;
    }
    struct StoryAction
    {
        const char* name;
        int origin;
        bool announce;
    };
    // The name is compared with the story mission's name, not the event's. The origin goes to the
    // area picker and the mission maker, and also selects the special cases below.
    static const StoryAction ACTIONS[] = {
        {"First Human", 23, false},        {"Attack on Laputa", 24, false}, {"Cultist codes", 27, true},
        {"Rebels attack Laputa", 28, false}, {"Saving Reticulan ship", 26, true}, {"First Starghost", 7, true},
    };
    const SubMissionList* story = nullptr;
    const int storyIndex = storyMissionList.FindByEventId(event->nameEventId);
    if (storyIndex >= 0)
        story = &storyMissionList[size_t(storyIndex)];
    const StoryAction* action = nullptr;
    for (const StoryAction& candidate : ACTIONS)
        if (story && story->name == candidate.name)
            action = &candidate;
    // An event without a story mission is treated like a story mission without an action of its
    // own, so that the story goes on.
    if (!action) {
        PassEvent(eventIndex);
        ChainEvents(eventIndex, MissionPlayed::Yes, MissionWon::Yes);
        return;
    }
    // StartFirstHuman passes the event itself, so only the chaining is left to do here.
    if (action->origin == 23) {
        StartFirstHuman(eventIndex);
        ChainEvents(eventIndex, MissionPlayed::No, MissionWon::Yes);
        return;
    }
    // The cultists are started before an area is picked for their mission, and not a second time
    // if they are already on.
    if (action->origin == 27 && !strategicAI.cultistsOn)
        strategicAI.StartCultists(true);
    PassEvent(eventIndex);
    // Origins 24 and 28 go to the maker with area -1 and without asking the picker. For 7, 26 and
    // 27 a negative area means that no mission is made, yet the event is passed and its followers
    // are chained, so the story goes on.
    const bool needsArea = action->origin != 24 && action->origin != 28;
    const int area = needsArea && storyAreaPicker ? storyAreaPicker(action->origin) : -1;
    // Missions that belong somewhere are made only when a place was found.
    CMission* made = nullptr;
    if (storyMissionMaker && (!needsArea || area >= 0))
        made = storyMissionMaker(area, eventIndex, action->origin, action->announce);
    // An attack on the flying base is played at once.
    if (!needsArea)
        RequestBriefing(made);
    ChainEvents(eventIndex, MissionPlayed::No, MissionWon::Yes);
}

int CStratGame::FindHomeArea() const
{
    GeoGameStructItems* items = geosphere ? geosphere->GetStructItems() : nullptr;
    return items ? items->geoAreasList.FindByTextId(HOME_AREA) : -1;
}

// Without a home area there is no AI start, mission or camera request, but the event still passes
// and the squad is still placed.
void CStratGame::StartFirstHuman(int eventIndex)
{
    const int home = FindHomeArea();
    if (home >= 0)
        strategicAI.StartGame(home);
    PassEvent(eventIndex);
    if (storyMissionMaker && home >= 0)
        storyMissionMaker(home, eventIndex, 23, false);
    if (home >= 0) {
        const int point = strategicAI.AreaGeoPoint(home);
        if (point >= 0)
            centerPointRequest = point;
    }
    // A game that began with the opening mission gets its squad when that mission is won.
    if (!strategicAI.wasTutorialMission)
        PlaceInitialSquad();
}

void CStratGame::PlaceInitialSquad()
{
    std::vector<CStratUnit*> units;
    barracks.LoadInitialSquad(units);
    int slot = 0;
    for (CStratUnit* unit : units) {
        if (!unit)
            continue;
        // The unit is taken out of any squad before it gets its new slot. The slot only advances
        // for real units, so a list of A, null, B fills slots 0 and 1, and A becomes the active
        // unit.
        barracks.RemoveUnitFromSquad(unit->id, false);
        barracks.AddUnitToSquad(unit->id, slot, true, false);
        if (slot == 0)
            barracks.activeUnitId = unit->id;
        ++slot;
    }
}

// Only owners 1, 2, 3 and 9 can trigger an event here. A mark is set even when no matching event
// is found, so the "first" is used up by the mission and not by the event.
void CStratGame::OnMissionCreated(int missionIndex, int areaOwner)
{
    CMission* mission = missionManager.GetMission(missionIndex);
    int candidate = -1;
    if (areaOwner == 9 && wasFirstAttackMission == 0) {
        candidate = stratEventList.FindByTriggerKind(TRIGGER_X_ATTACK_MISSION);
        wasFirstAttackMission = 1;
    } else {
        // Succeeds once per game: it takes the mark and flags the mission, and later calls return
        // false, which makes the caller leave without firing.
        auto firstNormal = [&]() {
            if (wasFirstNormalMission != 0)
                return false;
            candidate = stratEventList.FindByTriggerKind(TRIGGER_X_FIRST_MISSION);
            wasFirstNormalMission = 1;
            if (mission)
                mission->isSecondMission = true;
            return true;
        };
        switch (areaOwner) {
        case 1:
            if (!firstNormal())
                return;
            break;
        case 2:
        case 3: {
            int32_t& mark = areaOwner == 2 ? wasFirstCyborgMission : wasFirstPsionicMission;
            // The mark becomes 1 here, never 2. While it is 0 or 1, missions of this owner keep
            // choosing the first-of-a-kind event, and the passed test below stops a repeat. Once
            // it is 2, such a mission can count as the first normal one.
            if (mark != 2) {
                candidate = stratEventList.FindByTriggerKind(areaOwner == 2 ? TRIGGER_X_FIRST_CYBORG
                                                                           : TRIGGER_X_FIRST_PSI);
                mark = 1;
                if (mission) {
                    if (areaOwner == 2)
                        mission->isFirstCyborgMission = true;
                    else
                        mission->isFirstPsionicMission = true;
                }
            } else if (!firstNormal()) {
                return;
            }
            break;
        }
        default:
            return;
        }
    }
    const SubStratEvent* event = stratEventList.GetAt(candidate);
    if (!event || event->isPassed)
        return;
    // The mission stores the event's index in stratEventList, not its table row, and does so
    // before the event fires.
    if (mission)
        mission->eventId = candidate;
    FireEvent(candidate, missionIndex, false);
}

void CStratGame::OnTechnologyCompleted(int technology)
{
    for (int index : stratEventList.CollectTechEvents(technology)) {
        const SubStratEvent& event = stratEventList[size_t(index)];
        // Worked out anew for each event, because an event fired earlier in this loop may have
        // made the template available. An invalid tech2Index counts as not available, so a "fail"
        // trigger fires and a "conditional" one does not.
        const bool available = research && research->researchTemplates.IsValidIndex(event.tech2Index) &&
                               research->researchTemplates.GetAt(event.tech2Index).isAvailable;
        switch (event.triggerKind) {
        case TRIGGER_TECH:
            FireEvent(index, -1, true);
            break;
        case TRIGGER_COND_TECH:
            if (available)
                FireEvent(index, -1, false);
            break;
        case TRIGGER_FAIL_TECH:
            if (!available)
                FireEvent(index, -1, false);
            break;
        default:
            break;
        }
    }
}

void CStratGame::OnSpaceshipReturn()
{
    const int index = stratEventList.FindByTriggerKind(TRIGGER_X_NMS_RETURN);
    if (index >= 0)
        FireEvent(index, 1, false);
    // The Wargots are stopped and the game resumes even when the list has no event for the return.
    strategicAI.StopWargots();
    ResumeGame();
}

CMission* CStratGame::StartOpeningMission()
{
    return storyMissionMaker ? storyMissionMaker(-1, -1, 22, false) : nullptr;
}

CShellMission* CStratGame::CreateMissionOfOrigin22()
{
    return StartOpeningMission();
}

CMission* CStratGame::StartMyrmecolMission()
{
    return storyMissionMaker ? storyMissionMaker(-1, -1, 25, false) : nullptr;
}

int CStratGame::StartMoonMission()
{
    CMission* mission = storyMissionMaker ? storyMissionMaker(-1, -1, 30, false) : nullptr;
    if (!mission)
        return -1;
    RequestBriefing(mission);
    // The maker returns a pointer but the caller needs the mission's index in the manager, so it
    // is searched for. The result is -1 if no mission was made or the manager does not hold it.
    for (int index = 0; index < missionManager.GetMissionCount(); ++index)
        if (missionManager.GetMission(index) == mission)
            return index;
    return -1;
}
