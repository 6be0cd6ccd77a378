/*
 * Drives CEventScript against a fake stage and a clock set by hand, then reads the outcome from
 * raised signals, thread state and the calls the stage recorded. A test usually builds threads of
 * keyword and parameter lists with MakeScript, hands over the stage and starts the script through
 * StartOn, then moves stage.now and calls Step. An action that has nothing to wait for takes one
 * step, so the number of Step calls in a test matters as much as the clock. The loading tests pass
 * text records through memory instead and compare results, types and reports.
 */
#include "game/strat/scripts/CEventScript.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"
#include "tests/game/strat/ScriptTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using scripttest::FakeStage;
using scripttest::MakeScript;

namespace {

// Collects the reports made while it lives.
class ReportLog
{
public:
    // The facility is given this, which Receive gets back as its context, so the log must stay at
    // one address while it collects.
    ReportLog() : m_facility(this, &ReportLog::Receive, nullptr) {}
    std::vector<std::string> reports;

private:
    // Static, because it is handed over as a plain function pointer; the object is reached through
    // the context instead.
    static int Receive(uint32_t, const char* text, void* context)
    {
        static_cast<ReportLog*>(context)->reports.push_back(text);
        return 0;
    }
    // Declared after reports, so the vector is built before the facility and destroyed after it,
    // and a report can't reach a dead vector.
    olk::LogFacility m_facility;
};

// Opens, reads and closes the record in one call and returns the result of LoadSave. The tests
// take 0 as success and anything else as a failed load.
int LoadScriptText(CEventScript& script, const std::string& text)
{
    TextLoader reader(text.data(), text.size());
    CMDSStream stream(&reader);
    return script.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmTemplate);
}

// Writes the script to memory with the same template mode LoadScriptText reads, so the text can be
// loaded again.
std::string SaveScriptText(CEventScript& script)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    // EXPECT and not ASSERT, because a fatal gtest assertion can't be used in a function that
    // returns a value.
    EXPECT_EQ(script.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmTemplate), 0);
    // Copied by length while the writer still lives, since the text belongs to it.
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

// The stage has to be set before Start, which already acts on it: a script with dialogue changes
// the music there, before the first Step.
void StartOn(CEventScript& script, FakeStage& stage)
{
    script.SetStage(&stage);
    script.Start();
}

// Wraps the plain name in the string type the script looks its signals up by.
bool Raised(const CEventScript& script, const char* name)
{
    return script.IsSignalRaised(olk::CAString(name));
}

}   // namespace

// The types are numbered from 1 in the order of this table: ACTOR is 1, SAY is 5 and END is 18. A
// type inserted in the middle shifts the later ones and breaks the check.
TEST(CEventScript, KeywordsTurnIntoTheirTypesExactly)
{
    const char* const keywords[] = {"ACTOR", "PLACE", "WALK", "RUN", "SAY", "TALK", "MANIPULATE", "RAISE", "SYNC",
                                    "SLEEP", "OUT_FADE", "IN_FADE", "CAMERA", "VIDEO", "IDLE", "LOCKHEAD",
                                    "ACTION", "END"};
    for (int k = 0; k < 18; ++k) {
        SCOPED_TRACE(keywords[k]);
        EXPECT_EQ(CScriptAction::TypeOfKeyword(keywords[k]), k + 1);
    }
    // Matching is exact: lower case, a trailing blank and an empty keyword all give the unknown
    // type.
    EXPECT_EQ(CScriptAction::TypeOfKeyword("say"), SCRIPT_UNKNOWN);
    EXPECT_EQ(CScriptAction::TypeOfKeyword("SAY "), SCRIPT_UNKNOWN);
    EXPECT_EQ(CScriptAction::TypeOfKeyword(""), SCRIPT_UNKNOWN);
}

// A negative delay counts back from the end of the line. The line starts at 10000 and its sound
// lasts 4000, so with -1.5 seconds the signal is due at 10000 + 4000 - 1500 = 12500, and not one
// millisecond earlier.
TEST(CEventScript, SayRaisesItsSignalOneAndAHalfSecondsBeforeTheLineEnds)
{
    FakeStage stage;
    stage.lines["Greeting"] = {u"Welcome aboard", 7};
    stage.soundLengths[7] = 4000;
    CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"SAY", {"Greeting", "2", "-1.5", "x"}}}});
    StartOn(script, stage);
    script.Step();   // ACTOR
    // Moved between the two steps, so that the line and not the ACTOR action takes 10000 as its
    // start.
    stage.now = 10000;
    script.Step();   // the line starts
    EXPECT_TRUE(stage.Called("voice 7 on 1"));
    EXPECT_TRUE(stage.Called("talk Warden looking at ''"));
    EXPECT_FALSE(stage.Called("gesture 4000"));   // number 2: the talk animation, no gesture

    stage.now = 12499;
    script.Step();
    EXPECT_FALSE(Raised(script, "x"));
    stage.now = 12500;
    script.Step();
    EXPECT_TRUE(Raised(script, "x"));
    EXPECT_EQ(std::count(script.raisedSignals.begin(), script.raisedSignals.end(), olk::CAString("x")), 1);

    stage.now = 14000;   // the end of the line is still inside it
    script.Step();
    EXPECT_TRUE(script.ListOfThreads[0].running);
    EXPECT_EQ(stage.talkStops, 0);
    stage.now = 14001;
    script.Step();
    EXPECT_EQ(stage.talkStops, 1);
    EXPECT_TRUE(stage.Called("stop voice 7"));
    EXPECT_FALSE(script.ListOfThreads[0].running);   // the thread has no further action
    ASSERT_FALSE(stage.talkAnimations.empty());
    EXPECT_EQ(stage.talkAnimations.front(), 1);      // animation number - 1
    // Neither the steps after 12500 nor the end of the line raise the signal again.
    EXPECT_EQ(std::count(script.raisedSignals.begin(), script.raisedSignals.end(), olk::CAString("x")), 1);
}

// The sign of the delay picks the point it counts from. Here 0.25 seconds is added to the start,
// 5000 + 250 = 5250, and the sound length of 3000 plays no part in it.
TEST(CEventScript, PositiveDelayCountsFromTheStartOfTheLine)
{
    FakeStage stage;
    stage.lines["Greeting"] = {u"Hi", 7};
    stage.soundLengths[7] = 3000;
    CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"SAY", {"Greeting", "0", "0.25", "early"}}}});
    StartOn(script, stage);
    script.Step();
    stage.now = 5000;
    script.Step();
    EXPECT_TRUE(stage.Called("gesture 3000"));   // number 0: a gesture for the whole line
    stage.now = 5249;
    script.Step();
    EXPECT_FALSE(Raised(script, "early"));
    stage.now = 5250;
    script.Step();
    EXPECT_TRUE(Raised(script, "early"));
}

// When no sound length is known, the text sets the duration: 5 characters give 5 * 55 = 275 and 22
// give 1210. A missing row gives 0, but the line still holds its thread until the clock moves past
// the start.
TEST(CEventScript, LineWithoutVoiceLasts55MillisecondsPerCharacter)
{
    struct Case { const char* voice; std::u16string text; int sound; uint32_t duration; };
    const Case cases[] = {
        {"Plain", u"Hello", 0, 275},                 // no sound in the row
        {"Long", u"A line of twenty chars", 9, 22 * 55},   // a sound of unknown length
        {"Missing", u"", 0, 0},                      // no row: no text, no sound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        FakeStage stage;
        if (c.text.size())
            stage.lines[c.voice] = {c.text, c.sound};
        CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"SAY", {c.voice}}}});
        StartOn(script, stage);
        script.Step();
        stage.now = 2000;
        script.Step();
        const CScriptAction& say = script.ListOfThreads[0].ListOfAction[1];
        EXPECT_EQ(say.duration, c.duration);
        // The last millisecond still belongs to the line, so the thread must run at start +
        // duration and end one millisecond later. With duration 0 that means 2000 and 2001.
        stage.now = 2000 + c.duration;
        script.Step();
        EXPECT_TRUE(script.ListOfThreads[0].running);
        stage.now = 2001 + c.duration;
        script.Step();
        EXPECT_FALSE(script.ListOfThreads[0].running);
    }
}

// A line ends when its duration has passed and its voice has stopped. The sound is 100 long and
// the clock moves on by 5000, yet the held voice keeps the thread going.
TEST(CEventScript, LineWaitsForItsVoiceToFinish)
{
    FakeStage stage;
    stage.lines["Greeting"] = {u"Hi", 7};
    stage.soundLengths[7] = 100;
    stage.holdVoices = true;
    CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"SAY", {"Greeting"}}}});
    StartOn(script, stage);
    script.Step();
    script.Step();
    stage.now += 5000;
    script.Step();
    EXPECT_TRUE(script.ListOfThreads[0].running);
    // Ends the voice by hand. The clock stays where it is, which shows that the voice alone was
    // holding the line.
    stage.playing.clear();
    script.Step();
    EXPECT_FALSE(script.ListOfThreads[0].running);
}

// Thread 0 waits for a, which thread 1 raises only after b, and b comes from thread 0 after its
// own wait. No thread can move again, so the first step has to stop the script instead of leaving
// it waiting forever.
TEST(CEventScript, MutualSyncStopsTheScript)
{
    FakeStage stage;
    stage.events = {"Opening"};
    CEventScript script = MakeScript({{{"SYNC", {"a"}}, {"RAISE", {"b"}}}, {{"SYNC", {"b"}}, {"RAISE", {"a"}}}});
    // Points the script at the first entry of stage.events; the same number must turn up in
    // passOrder after the stop.
    script.eventIndex = 0;
    StartOn(script, stage);
    ASSERT_TRUE(script.running);
    script.Step();
    EXPECT_FALSE(script.running);
    EXPECT_TRUE(script.NoThreadRunning());
    // Not quiet: the script's event is passed.
    EXPECT_EQ(stage.passOrder, std::vector<int>{0});
    EXPECT_EQ(stage.scriptModeEntries, 1);
    EXPECT_EQ(stage.scriptModeExits, 1);
}

// One of the listed signals is enough: nothing raises late, so thread 0 gets on through go alone.
// While it waits, thread 1 is asleep and can still raise a signal, so this must not be stopped
// like a mutual wait.
TEST(CEventScript, SyncWaitsForAnyOfItsSignals)
{
    FakeStage stage;
    CEventScript script = MakeScript({{{"SYNC", {"late", "go"}}, {"RAISE", {"passed"}}},
                                      {{"SLEEP", {"1"}}, {"RAISE", {"go"}}, {"SYNC", {"passed"}}}});
    StartOn(script, stage);
    // The clock moves by 100 for a step, so a sleep of 1 second takes about ten steps before go is
    // raised.
    const int steps = scripttest::RunScript(script, stage, 100, 100);
    EXPECT_FALSE(script.running);
    EXPECT_TRUE(Raised(script, "passed"));
    EXPECT_GT(steps, 10);   // the sleep held the second thread for a second
}

// Start leaves the script running even when no thread has anything to do, and the stop comes with
// the next Step. Code that starts a script can't take NoThreadRunning to mean that it has already
// stopped.
TEST(CEventScript, ThreadsWithoutActionsEndAtStartAndTheScriptStopsAtItsFirstStep)
{
    FakeStage stage;
    CEventScript script = MakeScript({{}, {}});
    StartOn(script, stage);
    EXPECT_TRUE(script.running);
    EXPECT_TRUE(script.NoThreadRunning());
    script.Step();
    EXPECT_FALSE(script.running);
}

// The flag counts as true for T and TRUE in either case; other words, even yes and 1, unlock the
// head.
TEST(CEventScript, LockHeadFlags)
{
    struct Case { const char* flag; bool locked; };
    const Case cases[] = {{"T", true}, {"true", true}, {"TRUE", true}, {"t", true},
                          {"yes", false}, {"F", false}, {"false", false}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        FakeStage stage;
        // The first action locks the head, so that a false flag shows as a change and not as the
        // state the thread began with. The sleep keeps the thread busy afterwards.
        CEventScript script = MakeScript({{{"LOCKHEAD", {"true"}}, {"LOCKHEAD", {c.flag}}, {"SLEEP", {"5"}}}});
        StartOn(script, stage);
        script.Step();
        ASSERT_TRUE(script.ListOfThreads[0].headLock);
        script.Step();
        EXPECT_EQ(script.ListOfThreads[0].headLock, c.locked);
    }
}

// With a name as second parameter, LOCKHEAD acts on the thread whose actor bears it and not on its
// own thread. A name that no thread has, as Nobody here, changes nothing.
TEST(CEventScript, LockHeadWithANameLocksThatActorsThread)
{
    FakeStage stage;
    // The sleep of 0 takes up the second thread's first step, so Elder is already there when
    // LOCKHEAD looks for the name.
    CEventScript script = MakeScript({{{"ACTOR", {"Elder"}}, {"SLEEP", {"9"}}},
                                      {{"SLEEP", {"0"}}, {"LOCKHEAD", {"t", "Elder"}}, {"LOCKHEAD", {"t", "Nobody"}}}});
    StartOn(script, stage);
    script.Step();
    script.Step();
    script.Step();
    EXPECT_TRUE(script.ListOfThreads[0].headLock);
    EXPECT_FALSE(script.ListOfThreads[1].headLock);
    // The lock is stamped with the stage's clock, which GetHeadWeight later measures the blend
    // from.
    EXPECT_EQ(script.ListOfThreads[0].headLockTime, stage.now);
}

// Locking takes the weight from 1 down to 0 over 500 milliseconds, and unlocking brings it back
// up. Locked at 1000, it is 1 - 250/500 = 0.5 at 1250; unlocked at 3000, it is 100/500 = 0.2 at
// 3100.
TEST(CEventScript, HeadLockBlendsOverHalfASecond)
{
    CScriptThread thread;
    thread.SetHeadLock(true, 1000);
    EXPECT_FLOAT_EQ(thread.GetHeadWeight(1000), 1.0f);
    EXPECT_FLOAT_EQ(thread.GetHeadWeight(1250), 0.5f);
    EXPECT_FLOAT_EQ(thread.GetHeadWeight(1500), 0.0f);
    EXPECT_FLOAT_EQ(thread.GetHeadWeight(999), 0.0f);   // a clock before the change
    thread.SetHeadLock(true, 2000);                    // no change: the time stays
    // If a repeated lock moved the time, the blend would start over and the head would jump back
    // to full weight.
    EXPECT_EQ(thread.headLockTime, 1000u);
    thread.SetHeadLock(false, 3000);
    EXPECT_FLOAT_EQ(thread.GetHeadWeight(3100), 0.2f);
    EXPECT_FLOAT_EQ(thread.GetHeadWeight(4000), 1.0f);

    FakeStage stage;
    thread.ApplyHeadLock(stage, 3100);
    EXPECT_TRUE(stage.headWeights.empty());   // no actor
    thread.actor = 3;
    thread.ApplyHeadLock(stage, 3100);
    ASSERT_EQ(stage.headWeights.size(), 1u);
    EXPECT_FLOAT_EQ(stage.headWeights[0], 0.2f);
}

// Without a second parameter the camera action ends in the step that starts it, so the signal is
// up after two steps. The long sleep only keeps the script alive for the check.
TEST(CEventScript, CameraWithOneParameterCompletesAtOnce)
{
    FakeStage stage;
    CEventScript script = MakeScript({{{"CAMERA", {"Harbour"}}, {"RAISE", {"after"}}, {"SLEEP", {"9"}}}});
    StartOn(script, stage);
    script.Step();
    script.Step();
    EXPECT_TRUE(Raised(script, "after"));
}

// The second parameter makes the thread wait for cameraArrived, which the test sets in place of
// the window. The step that sees the flag clears it, so an arrival can't also complete a later
// camera move.
TEST(CEventScript, CameraWithTwoParametersWaitsForTheArrival)
{
    FakeStage stage;
    CEventScript script = MakeScript({{{"CAMERA", {"Harbour", "forward"}}, {"RAISE", {"after"}}, {"SLEEP", {"9"}}}});
    StartOn(script, stage);
    for (int k = 0; k < 5; ++k)
        script.Step();
    EXPECT_FALSE(Raised(script, "after"));
    script.cameraArrived = true;
    script.Step();
    EXPECT_FALSE(script.cameraArrived);
    script.Step();
    EXPECT_TRUE(Raised(script, "after"));
}

// A fade holds its thread until fadeDone is set from outside, and clears that flag when it goes
// on, so that the next fade waits for its own end.
TEST(CEventScript, FadesWaitForTheWindowAndAreNotSkipped)
{
    FakeStage stage;
    CEventScript script = MakeScript({{{"OUT_FADE", {}}, {"IN_FADE", {}}, {"SLEEP", {"9"}}}});
    StartOn(script, stage);
    script.skip = true;
    script.Step();
    EXPECT_TRUE(script.fadedOut);
    EXPECT_FALSE(script.skip);   // a fade clears the skip instead of being shortened by it
    script.Step();
    script.Step();
    // Two more steps without fadeDone leave the thread on its first action.
    EXPECT_EQ(script.ListOfThreads[0].currentAction, 0);
    script.fadeDone = true;
    script.Step();
    EXPECT_FALSE(script.fadeDone);
    EXPECT_EQ(script.ListOfThreads[0].currentAction, 1);
    script.Step();
    EXPECT_TRUE(script.fadeInRequest);
    EXPECT_FALSE(script.fadedOut);
}

// An unknown keyword doesn't fail the load. It is reported once by name, kept in the list with the
// unknown type, and passed over when the script runs, so the action after it is still reached.
TEST(CEventScript, UnknownKeywordIsReportedAndPassed)
{
    // The counts after ARRAY must agree with the entries that follow, so both have to change
    // together when an action is added here.
    const std::string text = strattest::CrLf(
        "Script RECORD\n  Name STR \"Odd\"\n  ListOfThreads ARRAY 1\n    Thread RECORD\n"
        "      ListOfAction ARRAY 2\n"
        "        Action RECORD\n          Keyword STR \"DANCE\"\n          Params ARRAY 1\n            STR \"x\"\n"
        "          END_OF_Params\n        END_OF_Action\n"
        "        Action RECORD\n          Keyword STR \"RAISE\"\n          Params ARRAY 1\n            STR \"after\"\n"
        "          END_OF_Params\n        END_OF_Action\n"
        "      END_OF_ListOfAction\n    END_OF_Thread\n  END_OF_ListOfThreads\nEND_OF_Script\n");
    // Has to exist before the load, because the report is made while the record is read.
    ReportLog log;
    CEventScript script;
    {
        olk::CAssertReturnScope returning;
        ASSERT_EQ(LoadScriptText(script, text), 0);
    }
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_NE(log.reports[0].find("DANCE"), std::string::npos);
    ASSERT_EQ(script.ListOfThreads.size(), 1u);
    // The record holds just a keyword and its parameters, so the type is worked out from the
    // keyword during the load.
    EXPECT_EQ(script.ListOfThreads[0].ListOfAction[0].type, SCRIPT_UNKNOWN);

    FakeStage stage;
    StartOn(script, stage);
    scripttest::RunScript(script, stage, 16, 10);
    EXPECT_FALSE(script.running);
    EXPECT_TRUE(Raised(script, "after"));
}

// Saves, loads and saves again. Comparing the two texts also covers fields that are not checked
// one by one, and the actions without parameters test empty lists.
TEST(CEventScript, ScriptRecordRoundTrips)
{
    CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"SAY", {"Greeting", "2", "-1.5", "x"}}},
                                      {{"OUT_FADE", {}}, {"END", {}}}},
                                     "Round trip");
    const std::string saved = SaveScriptText(script);
    // Searching backwards from position 0 can match at the very start only, so this is a test for
    // the prefix.
    EXPECT_EQ(saved.rfind("Script RECORD", 0), 0u);
    CEventScript loaded;
    ASSERT_EQ(LoadScriptText(loaded, saved), 0);
    EXPECT_EQ(std::string(loaded.Name.c_str()), "Round trip");
    ASSERT_EQ(loaded.ListOfThreads.size(), 2u);
    ASSERT_EQ(loaded.ListOfThreads[0].ListOfAction.size(), 2u);
    EXPECT_EQ(loaded.ListOfThreads[0].ListOfAction[1].type, SCRIPT_SAY);
    ASSERT_EQ(loaded.ListOfThreads[0].ListOfAction[1].Params.size(), 4u);
    // Parameters stay text through the load and are not rewritten as numbers, so -1.5 comes back
    // as it was written.
    EXPECT_EQ(std::string(loaded.ListOfThreads[0].ListOfAction[1].Params[2].c_str()), "-1.5");
    EXPECT_EQ(loaded.ListOfThreads[1].ListOfAction[1].type, SCRIPT_END);
    EXPECT_EQ(SaveScriptText(loaded), saved);
}

// A record cut short must give an error, even when just its last 20 bytes are gone. Each cut loads
// into a fresh script, so nothing is left over from the one before.
TEST(CEventScript, TruncatedScriptFails)
{
    CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"SAY", {"Greeting"}}}});
    const std::string saved = SaveScriptText(script);
    for (size_t cut : {saved.size() / 3, saved.size() / 2, saved.size() - 20}) {
        SCOPED_TRACE(cut);
        CEventScript loaded;
        olk::CAssertReturnScope returning;
        EXPECT_NE(LoadScriptText(loaded, saved.substr(0, cut)), 0);
    }
}

// WALK is told the target of the move that follows it, here Gate, while RUN has no further move
// and gets an empty name. SAY then looks at the last target reached. The gesture lasts 2 * 55 =
// 110, as the line has two characters and no sound.
TEST(CEventScript, WalksLookOnToTheNextTargetAndLinesFaceTheLastOne)
{
    FakeStage stage;
    stage.lines["Greeting"] = {u"Hi", 0};
    CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"PLACE", {"Pier"}}, {"WALK", {"Steps"}},
                                       {"RUN", {"Gate"}}, {"SAY", {"Greeting"}}}});
    StartOn(script, stage);
    scripttest::RunScript(script, stage, 100, 50);
    EXPECT_FALSE(script.running);
    const std::vector<std::string> expected = {"create Warden", "place Warden Pier", "walk Warden Steps next 'Gate'",
                                               "run Warden Gate next ''", "talk Warden looking at 'Gate'",
                                               "gesture 110", "delete Warden"};
    // Compares the whole list, so an extra call or a changed order fails too.
    EXPECT_EQ(stage.calls, expected);
}

TEST(CEventScript, SkipPlacesWalkersAtTheirTargetAndShortensLines)
{
    FakeStage stage;
    // Far more updates than this test makes steps, so the walk can end through the skip alone.
    stage.walkUpdates = 1000;
    stage.lines["Greeting"] = {u"A long line indeed", 0};
    CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"WALK", {"Steps"}}, {"SAY", {"Greeting"}},
                                       {"SLEEP", {"60"}}, {"RAISE", {"end"}}}});
    StartOn(script, stage);
    script.Step();
    script.Step();   // the walk starts
    script.Step();
    script.skip = true;
    script.Step();   // the walk is skipped
    EXPECT_TRUE(stage.Called("place Warden Steps turn"));
    script.Step();   // the line's first run clears the skip and places the actor at the last target
    EXPECT_FALSE(script.skip);
    EXPECT_TRUE(stage.Called("place Warden Steps"));
    // The first run of the line has cleared the skip, so it must be set again. This one is not
    // cleared by the line's end and also cuts the sleep of 60 seconds short.
    script.skip = true;
    script.Step();   // the line ends
    script.Step();   // the sleep ends at once
    script.Step();
    EXPECT_TRUE(Raised(script, "end"));
}

// Without an actor, the actions that need one are passed instead of holding the thread. Eight
// actions get eight steps here, so a single one that waited would keep done from being raised.
TEST(CEventScript, ActionsThatNeedAnActorPassWithoutOne)
{
    FakeStage stage;
    stage.actorsAvailable = false;
    stage.lines["Greeting"] = {u"Hi", 0};
    CEventScript script = MakeScript({{{"ACTOR", {"Nobody"}}, {"PLACE", {"Pier"}}, {"WALK", {"Steps"}},
                                       {"SAY", {"Greeting"}}, {"MANIPULATE", {}}, {"IDLE", {"1"}},
                                       {"ACTION", {"1"}}, {"RAISE", {"done"}}}});
    StartOn(script, stage);
    scripttest::RunScript(script, stage, 10, 8);
    EXPECT_TRUE(Raised(script, "done"));
    EXPECT_TRUE(stage.calls.empty());
}

TEST(CEventScript, AnimationsRunUntilTheActorIsDone)
{
    FakeStage stage;
    stage.animationUpdates = 3;
    CEventScript script = MakeScript({{{"ACTOR", {"Seer"}}, {"MANIPULATE", {}}, {"ACTION", {"2"}}, {"ACTION", {"0"}},
                                       {"IDLE", {"3"}}, {"RAISE", {"done"}}}});
    StartOn(script, stage);
    const int steps = scripttest::RunScript(script, stage, 10, 40);
    EXPECT_TRUE(Raised(script, "done"));
    EXPECT_TRUE(stage.Called("manipulate 5000"));
    EXPECT_TRUE(stage.Called("action 1"));
    EXPECT_TRUE(stage.Called("idle 2"));
    // An animation takes the step that starts it and three updates, so 4. ACTOR and ACTION with 0,
    // which plays nothing, take 1 each: 1 + 4 + 4 + 1 + 4 = 14. The numbers in the script count
    // from 1, so ACTION 2 becomes action 1.
    EXPECT_GE(steps, 1 + 4 + 4 + 1 + 4);
}

// With a signal as second parameter, IDLE starts its animation again whenever it ends, until the
// signal is up. The sleep of 1 second leaves room for several rounds of a one-update animation,
// and three are asked for.
TEST(CEventScript, IdleWithASignalRepeatsUntilTheSignal)
{
    FakeStage stage;
    stage.animationUpdates = 1;
    CEventScript script = MakeScript({{{"ACTOR", {"Seer"}}, {"IDLE", {"2", "go"}}, {"RAISE", {"after"}}},
                                      {{"SLEEP", {"1"}}, {"RAISE", {"go"}}}});
    StartOn(script, stage);
    scripttest::RunScript(script, stage, 100, 30);
    EXPECT_TRUE(Raised(script, "after"));
    EXPECT_GE(std::count(stage.calls.begin(), stage.calls.end(), std::string("idle 1")), 3);
}

// A topic the stage doesn't know is passed without a call to play it. The known one is played,
// stopped when it is over, and then lets the thread go on.
TEST(CEventScript, VideoPlaysItsTopicAndUnknownTopicsPass)
{
    FakeStage stage;
    stage.videoTopics = {"Parley"};
    CEventScript script = MakeScript({{{"VIDEO", {"Unknown"}}, {"VIDEO", {"Parley"}}, {"RAISE", {"after"}}}});
    StartOn(script, stage);
    script.Step();
    EXPECT_FALSE(stage.Called("video Unknown"));
    scripttest::RunScript(script, stage, 10, 20);
    EXPECT_TRUE(stage.Called("video Parley"));
    EXPECT_TRUE(stage.Called("stop video"));
    EXPECT_TRUE(Raised(script, "after"));
}

// The signal turns the video into a loop: when it ends before go is raised it is played again,
// which shows as a further play call for the same topic.
TEST(CEventScript, VideoWithASignalLoopsUntilTheSignal)
{
    FakeStage stage;
    stage.videoTopics = {"Parley"};
    stage.videoUpdates = 1;
    CEventScript script = MakeScript({{{"VIDEO", {"Parley", "go"}}, {"RAISE", {"after"}}},
                                      {{"SLEEP", {"1"}}, {"RAISE", {"go"}}}});
    StartOn(script, stage);
    scripttest::RunScript(script, stage, 100, 30);
    EXPECT_TRUE(Raised(script, "after"));
    EXPECT_GE(std::count(stage.calls.begin(), stage.calls.end(), std::string("video Parley")), 3);
}

// TALK has no animation number, so the delay is its second parameter and the signal its third, one
// place earlier than in SAY. It needs no actor, but does need the globe scene.
TEST(CEventScript, TalkNeedsTheGlobeAndRaisesItsSignal)
{
    FakeStage stage;
    stage.lines["Warning"] = {u"Beware", 5};
    stage.soundLengths[5] = 2000;
    CEventScript script = MakeScript({{{"TALK", {"Warning", "0.5", "heard"}}, {"RAISE", {"after"}}}});
    StartOn(script, stage);
    script.Step();
    EXPECT_TRUE(stage.Called("voice 5 on 0"));
    stage.now += 499;
    script.Step();
    EXPECT_FALSE(Raised(script, "heard"));
    stage.now += 1;
    script.Step();
    EXPECT_TRUE(Raised(script, "heard"));
    // Now 2500 after the start and so past the sound's 2000. One step ends the line and the next
    // runs RAISE.
    stage.now += 2000;
    script.Step();
    script.Step();
    EXPECT_TRUE(Raised(script, "after"));

    FakeStage noGlobe;
    noGlobe.globeScene = false;
    CEventScript quiet = MakeScript({{{"TALK", {"Warning"}}, {"RAISE", {"after"}}}});
    StartOn(quiet, noGlobe);
    quiet.Step();
    quiet.Step();
    EXPECT_TRUE(Raised(quiet, "after"));
    EXPECT_TRUE(noGlobe.calls.empty());
}

// Start lowers the music to three tenths when the script has a SAY or TALK, 0.8 * 0.3 = 0.24, and
// the old volume returns when the script stops. The keyword decides: the line named here has no
// row in the stage and the music still drops.
TEST(CEventScript, DialogueLowersTheMusicAndRestoresIt)
{
    FakeStage stage;
    stage.music = 0.8f;
    CEventScript script = MakeScript({{{"TALK", {"Nothing"}}}});
    StartOn(script, stage);
    EXPECT_TRUE(script.dialogue);
    EXPECT_FLOAT_EQ(stage.music, 0.24f);
    scripttest::RunScript(script, stage, 10, 10);
    EXPECT_FALSE(script.running);
    EXPECT_FLOAT_EQ(stage.music, 0.8f);

    FakeStage silent;
    silent.music = 0.0f;
    CEventScript muted = MakeScript({{{"SAY", {"x"}}}});
    StartOn(muted, silent);
    EXPECT_TRUE(silent.musicChanges.empty());   // nothing to lower

    FakeStage plain;
    CEventScript wordless = MakeScript({{{"SLEEP", {"1"}}}});
    StartOn(wordless, plain);
    EXPECT_FALSE(wordless.dialogue);
    EXPECT_TRUE(plain.musicChanges.empty());
}

// END in one thread stops the others too, even one that is in a long sleep, and the actions after
// it are not run. This is a normal end: the event is passed, the parameter goes out as a mission
// message and the actor is deleted.
TEST(CEventScript, EndStopsEveryThreadAndReleasesActors)
{
    FakeStage stage;
    stage.events = {"Opening"};
    // The sleep of 0 lets the first thread create its actor before END is reached, so there is
    // something to release.
    CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"SLEEP", {"60"}}},
                                      {{"SLEEP", {"0"}}, {"END", {}}, {"RAISE", {"never"}}}});
    script.eventIndex = 0;
    script.parameter = 42;
    StartOn(script, stage);
    scripttest::RunScript(script, stage, 10, 10);
    EXPECT_FALSE(script.running);
    EXPECT_FALSE(Raised(script, "never"));
    EXPECT_EQ(stage.deleted, std::vector<int>{1});
    EXPECT_EQ(stage.passOrder, std::vector<int>{0});
    EXPECT_EQ(stage.missionMessages, std::vector<int>{42});
}

// A quiet stop does not pass the event, unlike the stops above, but it still leaves script mode.
// Otherwise the stage would stay in a mode whose script is gone.
TEST(CEventScript, QuietStopHasNoConsequences)
{
    FakeStage stage;
    stage.events = {"Opening"};
    CEventScript script = MakeScript({{{"SLEEP", {"60"}}}});
    script.eventIndex = 0;
    StartOn(script, stage);
    script.Step();
    script.Stop(true);
    EXPECT_FALSE(script.running);
    EXPECT_TRUE(stage.passOrder.empty());
    EXPECT_EQ(stage.scriptModeExits, 1);
}

TEST(CEventScript, AmbientScriptsLeaveTheWindowModeAlone)
{
    FakeStage stage;
    CEventScript script = MakeScript({{{"SLEEP", {"0"}}}});
    // Set before the start, because script mode would be entered there.
    script.ambient = true;
    StartOn(script, stage);
    scripttest::RunScript(script, stage, 10, 10);
    EXPECT_EQ(stage.scriptModeEntries, 0);
    EXPECT_EQ(stage.scriptModeExits, 0);
}

// Gathers the lines of both threads, sorts them by start time and names the actor of the thread as
// speaker. The script is never started, so the names must come from the ACTOR actions and the
// times are set by hand. First and Second share 100 and stay in thread order.
TEST(CEventScript, TranscriptListsTheLinesByStartTime)
{
    CEventScript script = MakeScript({{{"ACTOR", {"Warden"}}, {"SAY", {"First"}}, {"SAY", {"Third"}}},
                                      {{"ACTOR", {"Seer"}}, {"SAY", {"Second"}}}});
    script.ListOfThreads[0].ListOfAction[1].startTime = 100;
    script.ListOfThreads[0].ListOfAction[2].startTime = 300;
    script.ListOfThreads[1].ListOfAction[1].startTime = 100;
    std::vector<CEventScript::TranscriptLine> lines;
    script.Transcript(lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::string(lines[0].voice.c_str()), "First");
    EXPECT_EQ(std::string(lines[0].speaker.c_str()), "Warden");
    EXPECT_EQ(std::string(lines[1].voice.c_str()), "Second");   // equal times keep their order
    EXPECT_EQ(std::string(lines[1].speaker.c_str()), "Seer");
    EXPECT_EQ(std::string(lines[2].voice.c_str()), "Third");
}
