// The story and tutorial triggers of a running mission: the topics raised and the story events
// run at the start of a mission, during the tutorial missions and when a mission is decided.

#include "game/tact/core/CTactGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/map/areas/CAreasMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"

namespace {

// Story checks turn the state of the mission into tutorial topics and cutscene events.
// RunStoryChecks drives the recurring part: the start checks until they have gone through once,
// the tutorial checks, the cutscene performer's update, then the weapon check. Conditions are read
// from CurrentFacts and asked through StorySeam, and both prefer an object set on the game over
// their own. The passed flag in the event list keeps an event from running again, the processed
// state in m_tutorials does the same for a topic. The call counters sit in a function static that
// outlives a CTactGame, so ResetStoryRunState has to clear them.
constexpr int TUTORIAL_ORIGIN = 22;
// The position in this array is the event's number k in RunTutorialMissionChecks: it indexes
// StoryRunState::events and picks the condition tested, so reordering the names would attach them
// to the wrong triggers.
constexpr const char* TUTORIAL_EVENTS[3] = {"Basics of controlling the game completed", "Basics of combat",
                                            "Basics of combat completed"};

// Kept for the program run: the tutorial events' indices (resolved on the first check) and the
// call counters of the tutorial mission checks and the weapon tutorial.
struct StoryRunState
{
    // Set on the first check even when a name is not found, so the lookup is not repeated. The
    // indices then hold only as long as the event list keeps its order; resetting the state forces
    // a new lookup.
    bool resolved = false;
    // -1 stands for an event the list does not have; the checks skip it.
    int events[3] = {-1, -1, -1};
    int tutorialCalls = 0;
    int weaponCalls = 0;
};

StoryRunState& RunState()
{
    // Built on the first call and shared by every CTactGame of the process.
    static StoryRunState state;
    return state;
}

// The equipment kind the weapon tutorial looks for (explosives), not thrown.
constexpr int TUTORIAL_EQUIPMENT_KIND = 13;

// Whether an inventory holds an item of the equipment kind that is not thrown.
bool HasMatchingItem(const CInventory& inventory, int kind)
{
    // An item without an equipment record never matches, so the record is tested before its
    // category is read.
    return inventory.AnyItemMatches([kind](const CItem& item) {
        const Equipment* record = item.GetRecord();
        return record && record->category == kind && !item.IsThrown();
    });
}

// The game's own answers to the triggers' questions, from its managers (each may be missing).
class CGameStorySeam : public CTactStorySeam
{
public:
    explicit CGameStorySeam(CTactGame& game) : m_game(game) {}

    int FindTactEvent(const char* name) const override { return m_game.GetTactEventList().FindByName(name); }
    bool IsTactEventPassed(int index) const override
    {
        // An index outside the list reads as not passed, so callers must rule out -1 themselves
        // before they take "not passed" as leave to run.
        const SubTactEvent* event = Event(index);
        return event && event->isPassed;
    }
    void SetTactEventPassed(int index) override
    {
        if (SubTactEvent* event = Event(index))
            event->isPassed = true;
    }
    bool HasSquadManager() const override { return Squads() != nullptr; }
    int CountCurrentSquadUnits() const override
    {
        // The current squad is asked here, while AnyPlayerUnitRunsPlan asks the player's squad; no
        // manager or no squad counts as 0 units.
        const CTactSquad* squad = Squads() ? Squads()->GetCurrentSquad() : nullptr;
        return squad ? squad->GetUnitCount() : 0;
    }
    bool SquadsHoldCharacterKinds(int a, int b) const override
    {
        // The two races may be found in different squads, as the flags are kept across the whole
        // walk. With a = 4 and b = 5, one character of race 4 in squad 0 and one of race 5 in
        // squad 2 give true.
        bool hasA = false;
        bool hasB = false;
        const CSquadMng* squads = Squads();
        for (int s = 0; squads && s < squads->GetSquadCount(); ++s) {
            const CTactSquad* squad = squads->GetSquad(s);
            for (int i = 0; squad && i < squad->GetUnitCount(); ++i) {
                const CTactUnit* unit = squad->GetUnit(i);
                const CStratUnit* model = unit ? unit->GetStratUnit() : nullptr;
                const CCharacter* character = model ? model->GetCharacter() : nullptr;
                if (!character)
                    continue;
                hasA = hasA || character->race == a;
                hasB = hasB || character->race == b;
            }
        }
        return hasA && hasB;
    }
    bool HasAreaNamed(const char* name) const override
    {
        auto* areas = dynamic_cast<CAreaMng*>(m_game.GetManager(TMS_AREA));
        return areas && name && areas->FindArea(name) >= 0;
    }
    bool AnyPlayerUnitRunsPlan(int kind) const override
    {
        const CTactSquad* squad = Squads() ? Squads()->GetPlayerSquad() : nullptr;
        for (int i = 0; squad && i < squad->GetUnitCount(); ++i) {
            const CTactUnit* unit = squad->GetUnit(i);
            // Only the entry being carried out now counts; a plan of this kind still waiting in
            // the queue does not.
            const auto* entry = unit ? unit->GetCurrentEntry() : nullptr;
            if (entry && entry->action == kind)
                return true;
        }
        return false;
    }
    bool AnyPlayerUnitSeenByEnemy() const override
    {
        const CUnitMng* units = Units();
        for (size_t i = 0; units && i < units->GetUnits().size(); ++i) {
            const CTactUnit* unit = units->GetUnits()[i].get();
            // The 2 is the relation, as seen from side 0, that an observer's side must have; one
            // such living observer is enough.
            if (unit && unit->IsPlacedPlayerUnit() && m_game.CountLivingObservers(*unit, 2) > 0)
                return true;
        }
        return false;
    }
    bool AnyOtherUnitDead() const override
    {
        const CUnitMng* units = Units();
        for (size_t i = 0; units && i < units->GetUnits().size(); ++i) {
            const CTactUnit* unit = units->GetUnits()[i].get();
            // Any placed unit the player does not control qualifies, whatever its relation to the
            // player; health state 3 is the one taken as dead.
            if (unit && unit->IsPlaced() && !unit->IsPlayerControlled() && unit->GetHealthState() == 3)
                return true;
        }
        return false;
    }
    bool CurrentSquadHasWeaponTutorialItem() const override
    {
        const CTactSquad* squad = Squads() ? Squads()->GetCurrentSquad() : nullptr;
        for (int i = 0; squad && i < squad->GetUnitCount(); ++i) {
            const CTactUnit* unit = squad->GetUnit(i);
            const CStratUnit* model = unit ? unit->GetStratUnit() : nullptr;
            const CInventory* inventory = model ? model->GetInventory() : nullptr;
            if (inventory && HasMatchingItem(*inventory, TUTORIAL_EQUIPMENT_KIND))
                return true;
        }
        return false;
    }
    void ChooseEntryMarker() override { m_game.ChooseEntryMarker(); }
    void PostCommand(int code) override
    {
        BasicApp* app = GetApp();
        // The command is dropped silently when there is no application or its main window is not a
        // DesktopWnd.
        if (auto* desktop = dynamic_cast<DesktopWnd*>(app ? app->GetMainWnd() : nullptr))
            desktop->PostCommand(code, nullptr);
    }

private:
    SubTactEvent* Event(int index) const
    {
        // The pointer goes straight into the game's own event vector, which is how
        // SetTactEventPassed changes the real entry. Use it at once: it dangles if the vector
        // grows.
        std::vector<SubTactEvent>& events = m_game.GetTactEventList().events;
        return index >= 0 && size_t(index) < events.size() ? &events[size_t(index)] : nullptr;
    }
    CSquadMng* Squads() const { return dynamic_cast<CSquadMng*>(m_game.GetManager(TMS_SQUAD)); }
    CUnitMng* Units() const { return dynamic_cast<CUnitMng*>(m_game.GetManager(TMS_UNIT)); }

    CTactGame& m_game;
};

}   // namespace

// Counts the other living units that see this one in perception mode 0. The relation is taken
// between side 0 and the observer's side, not from the side of the unit passed in, so the result
// only fits questions asked from side 0's view.
int CTactGame::CountLivingObservers(const CTactUnit& unit, int relation) const
{
    const auto* units = dynamic_cast<const CUnitMng*>(m_managers[TMS_UNIT]);
    if (!units)
        return 0;
    int count = 0;
    for (const auto& other : units->GetUnits())
        if (other && other.get() != &unit && other->IsAlive() && units->GetRelation(0, other->GetSide()) == relation &&
            unit.visibility.IsSeenByUnit(other->id, 0))
            ++count;
    return count;
}

// Facts set in m_missionFacts win and are returned untouched. Otherwise m_ownFacts is refilled and
// its address returned, so a pointer kept from an earlier call shows the new values after the next
// one. Null means there is no CMission to read, and callers must test for it.
const STactMissionFacts* CTactGame::CurrentFacts()
{
    if (m_missionFacts)
        return m_missionFacts;
    // The facts of the mission being played, read anew on each check (the phase moves on).
    const auto* mission = dynamic_cast<const CMission*>(m_mission);
    if (!mission)
        return nullptr;
    m_ownFacts.phase = mission->missionPhase;
    m_ownFacts.origin = mission->missionOrigin;
    m_ownFacts.storyOrigin = mission->missionStoryOrigin;
    m_ownFacts.objective = mission->missionObjective;
    m_ownFacts.isStoryMission = mission->isStoryMission;
    m_ownFacts.isFirstCyborgMission = mission->isFirstCyborgMission;
    m_ownFacts.isFirstPsionicMission = mission->isFirstPsionicMission;
    m_ownFacts.isSecondMission = mission->isSecondMission;
    m_ownFacts.isCultistsMentionWargotsMission = mission->isCultistsMentionWargotsMission;
    m_ownFacts.playerVictory = mission->playerVictory;
    return &m_ownFacts;
}

// Never returns null: without a seam set on the game, its own is made on first use and kept for
// later calls.
CTactStorySeam* CTactGame::StorySeam()
{
    if (m_storySeam)
        return m_storySeam;
    if (!m_ownStorySeam)
        m_ownStorySeam = std::make_unique<CGameStorySeam>(*this);
    return m_ownStorySeam.get();
}

void CTactGame::ResetStoryRunState()
{
    RunState() = StoryRunState();
}

CCutscenePerformer* CTactGame::GetCutscenePerformer() const
{
    return dynamic_cast<CCutscenePerformer*>(m_managers[TMS_CUTSCENE]);
}

bool CTactGame::IsStorySceneRunning() const
{
    const CCutscenePerformer* performer = GetCutscenePerformer();
    return performer && performer->IsRunning();
}

void CTactGame::NotifyFadeDone()
{
    if (CCutscenePerformer* performer = GetCutscenePerformer())
        performer->NotifyFadeDone();
}

// Invalid and already processed topics are ignored here, so callers can raise a topic repeatedly
// without checking first.
void CTactGame::RaiseTopic(int topic)
{
    if (m_tutorials && m_tutorials->IsValidIndex(topic) && !m_tutorials->IsProcessed(topic))
        m_tutorials->Trigger(topic);
}

void CTactGame::TriggerStoryEvent(const char* name)
{
    // Callers are meant to make sure a performer exists; without one nothing runs.
    CCutscenePerformer* performer = GetCutscenePerformer();
    CTactStorySeam* story = StorySeam();
    // A missing seam or name also ends as -1, which is why the test below can use story without
    // checking it for null.
    const int event = story && name ? story->FindTactEvent(name) : -1;
    if (!performer || event < 0 || story->IsTactEventPassed(event))
        return;
    performer->RunByEventName(name);
    story->SetTactEventPassed(event);
}

void CTactGame::RunMissionStartChecks()
{
    const STactMissionFacts* facts = CurrentFacts();
    CTactStorySeam* story = StorySeam();
    if (m_missionStartEventChecked || !facts)
        return;
    // Set only once facts exist, so a call made before there is a mission is tried again by the
    // next RunStoryChecks. It is set ahead of the performer test below, so a start without a
    // performer is not made up for later.
    m_missionStartEventChecked = true;
    const bool tutorial = facts->storyOrigin == TUTORIAL_ORIGIN;
    // Must stay ahead of the raising of topic 12 below: topic 18 is meant for a start where 12 had
    // been processed before this call, not by it.
    if (!tutorial && facts->phase == 0 && m_tutorials && m_tutorials->IsProcessed(12))
        RaiseTopic(18);
    if (!tutorial) {
        RaiseTopic(12);
        if (story && story->CountCurrentSquadUnits() >= 2)
            RaiseTopic(14);
    }
    if (tutorial && story && story->HasAreaNamed("TPort_pointA_area"))
        RaiseTopic(22);
    switch (facts->objective) {
    case 7: RaiseTopic(23); break;
    case 5: RaiseTopic(24); break;
    case 3: RaiseTopic(25); break;
    default: break;
    }
    if (!GetCutscenePerformer())
        return;
    if (facts->isStoryMission && tutorial) {
        if (facts->phase == 0)
            TriggerStoryEvent("Landing on Reticulan Laputa");
        else if (facts->phase == 1)
            TriggerStoryEvent("Entering Reticulan Laputa HQ");
    }
    if (facts->isStoryMission && facts->storyOrigin == 23 && facts->phase == 0)
        TriggerStoryEvent("First landing on Earth");
    // These flags are tested independently, so a mission with several of them set triggers several
    // events in this order.
    if (facts->phase == 0) {
        if (facts->isSecondMission)
            TriggerStoryEvent("Second mission on Earth");
        if (facts->isFirstCyborgMission)
            TriggerStoryEvent("First mission in Cyborg territory lands");
        if (facts->isFirstPsionicMission)
            TriggerStoryEvent("First mission in Psionic territory lands");
        if (facts->isCultistsMentionWargotsMission)
            TriggerStoryEvent("Cultists know about Wargots");
    }
    if (story && story->SquadsHoldCharacterKinds(4, 5))
        TriggerStoryEvent("Cultists and Wargots together");
}

void CTactGame::RunTutorialMissionChecks()
{
    const STactMissionFacts* facts = CurrentFacts();
    CTactStorySeam* story = StorySeam();
    if (!facts || !facts->isStoryMission || facts->storyOrigin != TUTORIAL_ORIGIN)
        return;
    StoryRunState& state = RunState();
    if (!state.resolved) {
        state.resolved = true;
        for (int k = 0; k < 3; ++k)
            state.events[k] = story ? story->FindTactEvent(TUTORIAL_EVENTS[k]) : -1;
    }
    // The counter lets calls 0, 50, 100 and so on through, and calls 1 to 49 return here, which
    // keeps the walks over units and squads rare. A condition that holds only briefly between two
    // looks is missed.
    if (state.tutorialCalls++ % 50 != 0 || !story)
        return;
    // The event's scripts once, from the entry marker chosen anew.
    auto runOnce = [story, &state](int k) {
        // Only answers whether event k is known and still open; marking it passed is left to run
        // below.
        const int event = state.events[k];
        if (event < 0 || story->IsTactEventPassed(event))
            return false;
        return true;
    };
    // The marker is chosen before the scripts start. The event is marked passed even when no
    // performer exists, so it is not tried again.
    auto run = [this, story, &state](int k) {
        story->ChooseEntryMarker();
        if (CCutscenePerformer* performer = GetCutscenePerformer())
            performer->RunByEventName(TUTORIAL_EVENTS[k]);
        story->SetTactEventPassed(state.events[k]);
    };
    if (facts->phase == 0 && runOnce(0) && story->AnyPlayerUnitRunsPlan(6))
        run(0);
    if (facts->phase == 1 && runOnce(1) && story->AnyPlayerUnitSeenByEnemy())
        run(1);
    // Tested apart from event 1, so both can run in the same call when a player unit is seen and
    // another unit is already dead.
    if (facts->phase == 1 && runOnce(2) && story->AnyOtherUnitDead())
        run(2);
}

void CTactGame::RunWeaponTutorialCheck()
{
    CTactStorySeam* story = StorySeam();
    if (!story || !story->HasSquadManager())
        return;
    StoryRunState& state = RunState();
    // The counter is not advanced when the item is found. With no item at count 0 it moves to 1
    // and the next look comes at 100; with an item at 100 it stays there, and each further call
    // looks again until RunStoryChecks finds topic 20 processed and stops calling.
    if (state.weaponCalls % 100 == 0 && story->CurrentSquadHasWeaponTutorialItem()) {
        RaiseTopic(20);
        return;
    }
    ++state.weaponCalls;
}

void CTactGame::RunMissionEndStoryEvents()
{
    const STactMissionFacts* facts = CurrentFacts();
    CTactStorySeam* story = StorySeam();
    // Without a performer nothing below happens, including the command posted at the end.
    if (!facts || !GetCutscenePerformer())
        return;
    // The marker is chosen anew even if TriggerStoryEvent then finds the event unknown or already
    // passed.
    auto fromEntry = [this, story](const char* name) {
        if (story)
            story->ChooseEntryMarker();
        TriggerStoryEvent(name);
    };
    if (facts->isStoryMission && facts->storyOrigin == 23 && facts->playerVictory)
        fromEntry("After first mission on Earth");
    if (facts->isFirstCyborgMission && facts->playerVictory)
        fromEntry("After first Cyborg mission");
    // Unlike the two cases above, this one does not depend on the player's victory.
    if (facts->isStoryMission && facts->origin == 26)
        fromEntry("Saving and meeting Reticulans");
    if (facts->isStoryMission && facts->storyOrigin == 30 && story)
        story->PostCommand(77);
}

void CTactGame::ResolveEventScriptIds()
{
    if (CCutscenePerformer* performer = GetCutscenePerformer())
        performer->ResolveEventIds();
}

void CTactGame::RunStoryChecks(uint32_t now)
{
    if (!m_missionStartEventChecked)
        RunMissionStartChecks();
    RunTutorialMissionChecks();
    // Updated after the checks, so an event they have just started gets its first update in the
    // same call.
    if (CCutscenePerformer* performer = GetCutscenePerformer())
        performer->Update(now);
    // Read again here because the checks and the performer have run since. The weapon check is
    // left out in the tutorial mission and ends for good once topic 20 is processed.
    const STactMissionFacts* facts = CurrentFacts();
    if (facts && facts->storyOrigin != TUTORIAL_ORIGIN && m_tutorials && !m_tutorials->IsProcessed(20))
        RunWeaponTutorialCheck();
}
