/*
 * Lets a test build an event script from keyword lists, run it step by step and inspect what it
 * asked of its stage. MakeScript turns nested lists into a script, which the test connects to a
 * FakeStage with SetStage before starting it; RunScript then alternates a step with an advance of
 * the stage's clock. Stage calls either read values the test has set in public fields or leave
 * traces there. Many traces are strings in one shared log, so their order can be checked across
 * kinds of call; others go to counters and lists of their own.
 */
#pragma once

// A stage for event scripts driven by a test: a clock set by hand, actors that animate for as many
// updates as the test says, lines and sound lengths from tables, and a record of every call that
// the scripts made.

#include "game/strat/scripts/CEventScript.h"
#include "game/strat/scripts/ScriptStage.h"
#include "olk/CWString.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace scripttest {

class FakeStage : public IScriptStage
{
public:
    struct Line
    {
        std::u16string text;
        int sound = 0;
    };

    uint32_t Now() const override { return now; }

    int CreateActor(const char* name) override
    {
        if (!actorsAvailable)
            return 0;
        // Numbers start at 1, since 0 is the answer for a failed creation: with lastActor at 0 the
        // first actor is 1, the next 2.
        const int actor = ++lastActor;
        actorNames[actor] = name;
        Log("create " + std::string(name));
        return actor;
    }
    // The name stays in actorNames, so calls logged for this actor after its deletion still carry
    // it.
    void DeleteActor(int actor) override { Log("delete " + actorNames[actor]); deleted.push_back(actor); }
    void PlaceActor(int actor, const char* point, bool turn) override
    {
        Log("place " + actorNames[actor] + " " + point + (turn ? " turn" : ""));
    }
    void WalkActor(int actor, int mode, const char* point, const char* next) override
    {
        // Only mode 2 is logged as a run. For an actor "Warden", mode 2, point "A" and an empty
        // next, the entry is "run Warden A next ''".
        Log((mode == 2 ? "run " : "walk ") + actorNames[actor] + " " + point + " next '" + next + "'");
        animationLeft[actor] = walkUpdates;
    }
    void UpdateActor(int actor) override
    {
        // The count stops at 0, which is what idle means here. With walkUpdates at 2, the actor
        // still animates after the first update and is idle after the second.
        if (animationLeft[actor] > 0)
            --animationLeft[actor];
    }
    bool IsActorAnimating(int actor) override { return animationLeft[actor] > 0; }
    bool IsActorIdle(int actor) override { return animationLeft[actor] == 0; }
    void StopActorAnimation(int actor) override { animationLeft[actor] = 0; Log("stop animation"); }
    void PlayManipulation(int actor, int ms) override
    {
        // The requested ms is only logged; how long the manipulation lasts comes from
        // animationUpdates.
        Log("manipulate " + std::to_string(ms));
        animationLeft[actor] = animationUpdates;
    }
    void PlayIdleAnimation(int actor, int index) override
    {
        Log("idle " + std::to_string(index));
        animationLeft[actor] = animationUpdates;
    }
    void PlayActionAnimation(int actor, int index) override
    {
        Log("action " + std::to_string(index));
        animationLeft[actor] = animationUpdates;
    }
    // Leaves animationLeft alone, so talking by itself never makes an actor count as animating.
    void PlayTalkAnimation(int, int index) override { talkAnimations.push_back(index); }
    void PlayTalkGesture(int, uint32_t ms) override { Log("gesture " + std::to_string(ms)); }
    void StartTalking(int actor, const char* lookAt) override
    {
        Log("talk " + actorNames[actor] + " looking at '" + lookAt + "'");
    }
    void StopTalking(int) override { ++talkStops; }
    void LookAtCamera(int, float weight) override { headWeights.push_back(weight); }

    bool LookUpLine(const char* voice, olk::CWString& text, int& sound) override
    {
        auto found = lines.find(voice);
        // An unknown voice leaves text and sound as the caller passed them.
        if (found == lines.end())
            return false;
        text = olk::CWString(found->second.text.c_str());
        sound = found->second.sound;
        return true;
    }
    // Checks with count first, so that asking for an unknown sound gives 0 without adding an entry
    // to the table.
    int GetSoundLength(int sound) override { return soundLengths.count(sound) ? soundLengths[sound] : 0; }
    void PlayVoice(int actor, int sound) override
    {
        Log("voice " + std::to_string(sound) + " on " + std::to_string(actor));
        playing.insert(sound);
    }
    // With holdVoices false a voice reads as finished at once, although it stays in playing until
    // StopVoice erases it.
    bool IsVoicePlaying(int sound) override { return playing.count(sound) != 0 && holdVoices; }
    void StopVoice(int sound) override { playing.erase(sound); Log("stop voice " + std::to_string(sound)); }
    bool HasGlobeScene() override { return globeScene; }

    bool StartVideo(const char* topic) override
    {
        if (!videoTopics.count(topic))
            return false;
        Log(std::string("video ") + topic);
        videoLeft = videoUpdates;
        return true;
    }
    // Each query uses up one unit of videoLeft, so asking twice in a step shortens the video. From
    // 3 the answers are true, true, true, then false; the first test keeps the count from going
    // below 0.
    bool IsVideoPlaying() override { return videoLeft > 0 && --videoLeft >= 0; }
    void StopVideo() override { Log("stop video"); videoLeft = 0; }

    float GetMusicVolume() override { return music; }
    void SetMusicVolume(float volume) override { music = volume; musicChanges.push_back(volume); }

    void EnterScriptMode() override { ++scriptModeEntries; }
    void LeaveScriptMode() override { ++scriptModeExits; }

    olk::CAString GetEventName(int eventIndex) override
    {
        // The sign is tested before the cast, because a negative index would become a huge size_t.
        // An index outside the list gives an empty name.
        return olk::CAString(eventIndex >= 0 && size_t(eventIndex) < events.size() ? events[size_t(eventIndex)].c_str() : "");
    }
    bool IsEventPassed(int eventIndex) override { return passedEvents.count(eventIndex) != 0; }
    // passOrder also keeps repeats, which the set hides, so a test can see an event passed twice.
    void PassEvent(int eventIndex) override { passedEvents.insert(eventIndex); passOrder.push_back(eventIndex); }
    int FindEventIndex(const char* name) override
    {
        for (size_t k = 0; k < events.size(); ++k)
            if (events[k] == name)
                return int(k);
        return -1;
    }
    void ShowMissionMessageNow(int missionId) override { missionMessages.push_back(missionId); }

    void Log(const std::string& text) { calls.push_back(text); }
    // Matches a whole entry, not a part of one, and says nothing about order or repeats; calls
    // itself shows those.
    bool Called(const std::string& text) const
    {
        for (const std::string& call : calls)
            if (call == text)
                return true;
        return false;
    }

    uint32_t now = 1000;
    bool actorsAvailable = true;
    bool globeScene = true;
    bool holdVoices = false;     // a voice keeps playing until it is stopped
    int walkUpdates = 2;         // updates a walk takes
    int animationUpdates = 2;    // updates an animation takes
    int videoUpdates = 3;
    int videoLeft = 0;
    int lastActor = 0;
    int talkStops = 0;
    int scriptModeEntries = 0;
    int scriptModeExits = 0;
    float music = 1.0f;
    std::map<int, std::string> actorNames;
    std::map<int, int> animationLeft;
    std::map<std::string, Line> lines;
    // Keyed by the sound number of a Line; a sound with no entry here has length 0.
    std::map<int, int> soundLengths;
    std::set<int> playing;
    std::set<std::string> videoTopics;
    std::vector<std::string> events;   // configuration Event names by index
    std::set<int> passedEvents;
    std::vector<int> passOrder;
    std::vector<int> missionMessages;
    std::vector<int> deleted;
    std::vector<int> talkAnimations;
    std::vector<float> headWeights;
    std::vector<float> musicChanges;
    std::vector<std::string> calls;
};

struct ActionText
{
    const char* keyword;
    std::vector<const char*> params;
};
using ThreadText = std::vector<ActionText>;

// A script of the threads, its keywords turned into types as a read does.
inline CEventScript MakeScript(const std::vector<ThreadText>& threads, const char* name = "Test")
{
    CEventScript script;
    script.Name = name;
    for (const ThreadText& actions : threads) {
        CScriptThread thread;
        for (const ActionText& text : actions) {
            CScriptAction action;
            action.Keyword = text.keyword;
            // The type has to be derived here because the action is filled in by hand instead of
            // being read.
            action.type = CScriptAction::TypeOfKeyword(text.keyword);
            for (const char* param : text.params)
                action.Params.push_back(olk::CAString(param));
            thread.ListOfAction.push_back(action);
        }
        script.ListOfThreads.push_back(thread);
    }
    return script;
}

// Steps the script until it stops or the step count runs out, advancing the clock by ms each step;
// the number of steps taken.
inline int RunScript(CEventScript& script, FakeStage& stage, uint32_t ms, int maxSteps)
{
    // Does not start the script: one that is not running returns 0 steps. The stage must be the
    // one set on the script, or the clock advanced here is not the one it reads.
    int steps = 0;
    while (script.running && steps < maxSteps) {
        script.Step();
        // The clock moves after the step, so the first step sees the starting time: from 1000 with
        // ms 100, the steps run at 1000, 1100 and 1200.
        stage.now += ms;
        ++steps;
    }
    // A result equal to maxSteps does not tell whether the script stopped on its last step or was
    // cut off; script.running does.
    return steps;
}

}   // namespace scripttest
