// The story and tutorial triggers of a running mission: the topics raised and the story events
// run at the start of a mission, during the tutorial missions and when a mission is decided.

#include "game/tact/CTactGame.h"

#include "game/configdb/TutorialList.h"
#include "game/tact/CCutscenePerformer.h"

namespace {

constexpr int TUTORIAL_ORIGIN = 22;
constexpr const char* TUTORIAL_EVENTS[3] = {"Basics of controlling the game completed", "Basics of combat",
                                            "Basics of combat completed"};

// Kept for the program run: the tutorial events' indices (resolved on the first check) and the
// call counters of the tutorial mission checks and the weapon tutorial.
struct StoryRunState
{
    // Set on the first tutorial check, so the three names are looked up once and the indices are
    // then reused until ResetStoryRunState.
    bool resolved = false;
    int events[3] = {-1, -1, -1};
    int tutorialCalls = 0;
    int weaponCalls = 0;
};

StoryRunState& RunState()
{
    // One state serves every CTactGame object, so its counters and indices outlive a single
    // mission unless ResetStoryRunState clears them.
    static StoryRunState state;
    return state;
}

}   // namespace

void CTactGame::ResetStoryRunState()
{
    // The next tutorial check looks the events up again, and both counters restart at 0, a value
    // on which both checks do their work at once.
    RunState() = StoryRunState();
}

CCutscenePerformer* CTactGame::GetCutscenePerformer() const
{
    return dynamic_cast<CCutscenePerformer*>(m_managers[TMS_CUTSCENE]);
}

void CTactGame::NotifyFadeDone()
{
    if (CCutscenePerformer* performer = GetCutscenePerformer())
        performer->NotifyFadeDone();
}

void CTactGame::RaiseTopic(int topic)
{
    // A processed topic is skipped here, so callers may raise the same one repeatedly without
    // testing it first.
    if (m_tutorials && m_tutorials->IsValidIndex(topic) && !m_tutorials->IsProcessed(topic))
        m_tutorials->Trigger(topic);
}

void CTactGame::TriggerStoryEvent(const char* name)
{
    // Callers are meant to make sure a performer exists; without one nothing runs.
    CCutscenePerformer* performer = GetCutscenePerformer();
    // A missing seam or name becomes -1, and the test below stops on a negative index before it
    // touches the seam.
    const int event = m_storySeam && name ? m_storySeam->FindTactEvent(name) : -1;
    if (!performer || event < 0 || m_storySeam->IsTactEventPassed(event))
        return;
    performer->RunByEventName(name);
    // The passed mark is what keeps a later call with the same name from running the event again.
    m_storySeam->SetTactEventPassed(event);
}

void CTactGame::RunMissionStartChecks()
{
    const STactMissionFacts* facts = m_missionFacts;
    // The flag is set only once the mission's facts exist, so a call made too early leaves the
    // checks for a later one.
    if (m_missionStartEventChecked || !facts)
        return;
    m_missionStartEventChecked = true;
    const bool tutorial = facts->storyOrigin == TUTORIAL_ORIGIN;
    // Tested before topic 12 is raised below, so the answer is the state from before this mission
    // start.
    if (!tutorial && facts->phase == 0 && m_tutorials && m_tutorials->IsProcessed(12))
        RaiseTopic(18);
    if (!tutorial) {
        RaiseTopic(12);
        if (m_storySeam && m_storySeam->CountCurrentSquadUnits() >= 2)
            RaiseTopic(14);
    }
    if (tutorial && m_storySeam && m_storySeam->HasAreaNamed("TPort_pointA_area"))
        RaiseTopic(22);
    switch (facts->objective) {
    case 7: RaiseTopic(23); break;
    case 5: RaiseTopic(24); break;
    case 3: RaiseTopic(25); break;
    default: break;
    }
    // The topics above need no performer; the story events from here on do.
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
    // These tests are independent: a second mission that is also the first Cyborg one triggers
    // both events, in this order.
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
    if (m_storySeam && m_storySeam->SquadsHoldCharacterKinds(4, 5))
        TriggerStoryEvent("Cultists and Wargots together");
}

void CTactGame::RunTutorialMissionChecks()
{
    const STactMissionFacts* facts = m_missionFacts;
    if (!facts || !facts->isStoryMission || facts->storyOrigin != TUTORIAL_ORIGIN)
        return;
    StoryRunState& state = RunState();
    if (!state.resolved) {
        state.resolved = true;
        for (int k = 0; k < 3; ++k)
            state.events[k] = m_storySeam ? m_storySeam->FindTactEvent(TUTORIAL_EVENTS[k]) : -1;
    }
    // The old count is tested, so calls 0, 50, 100 and so on go through. The count also advances
    // when the seam is missing.
    if (state.tutorialCalls++ % 50 != 0 || !m_storySeam)
        return;
    // The event's scripts once, from the entry marker chosen anew.
    auto runOnce = [this, &state](int k) {
        const int event = state.events[k];
        // Runs nothing itself: it answers whether event k is known and not yet passed. Asked first
        // below, it spares the seam's question for a finished event and ensures that run gets a
        // valid index.
        if (event < 0 || m_storySeam->IsTactEventPassed(event))
            return false;
        return true;
    };
    auto run = [this, &state](int k) {
        // The marker is chosen before the scripts start. The event is marked passed whether or not
        // a performer was there to run it.
        m_storySeam->ChooseEntryMarker();
        if (CCutscenePerformer* performer = GetCutscenePerformer())
            performer->RunByEventName(TUTORIAL_EVENTS[k]);
        m_storySeam->SetTactEventPassed(state.events[k]);
    };
    if (facts->phase == 0 && runOnce(0) && m_storySeam->AnyPlayerUnitRunsPlan(6))
        run(0);
    if (facts->phase == 1 && runOnce(1) && m_storySeam->AnyPlayerUnitSeenByEnemy())
        run(1);
    if (facts->phase == 1 && runOnce(2) && m_storySeam->AnyOtherUnitDead())
        run(2);
}

void CTactGame::RunWeaponTutorialCheck()
{
    if (!m_storySeam || !m_storySeam->HasSquadManager())
        return;
    StoryRunState& state = RunState();
    // The seam is asked at counts 0, 100, 200 and so on. A hit returns without counting, so the
    // next call asks again, until topic 20 is processed and RunStoryChecks stops calling.
    if (state.weaponCalls % 100 == 0 && m_storySeam->CurrentSquadHasWeaponTutorialItem()) {
        RaiseTopic(20);
        return;
    }
    ++state.weaponCalls;
}

void CTactGame::RunMissionEndStoryEvents()
{
    const STactMissionFacts* facts = m_missionFacts;
    if (!facts || !GetCutscenePerformer())
        return;
    auto fromEntry = [this](const char* name) {
        // The marker must be set before the event starts; it is chosen even if TriggerStoryEvent
        // then finds the event already passed.
        if (m_storySeam)
            m_storySeam->ChooseEntryMarker();
        TriggerStoryEvent(name);
    };
    if (facts->isStoryMission && facts->storyOrigin == 23 && facts->playerVictory)
        fromEntry("After first mission on Earth");
    if (facts->isFirstCyborgMission && facts->playerVictory)
        fromEntry("After first Cyborg mission");
    if (facts->isStoryMission && facts->origin == 26)
        fromEntry("Saving and meeting Reticulans");
    // Not tied to victory and without a passed mark, so each call under these conditions posts the
    // command.
    if (facts->isStoryMission && facts->storyOrigin == 30 && m_storySeam)
        m_storySeam->PostCommand(77);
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
    // The update follows the start and tutorial checks, so an event they run is already with the
    // performer when it gets this call's time.
    if (CCutscenePerformer* performer = GetCutscenePerformer())
        performer->Update(now);
    if (m_missionFacts && m_missionFacts->storyOrigin != TUTORIAL_ORIGIN && m_tutorials && !m_tutorials->IsProcessed(20))
        RunWeaponTutorialCheck();
}
