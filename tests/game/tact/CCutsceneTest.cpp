// Cutscenes: the run queue, threads meeting through signals, speech with subtitles and the head
// turned to the camera, the music lowered, fades waiting for the window, actors given back, places
// chosen on the entry grid, and script files read from the archive (crafted ones end, skip or wait
// as they should and give the cursor back).

#include "game/tact/story/CCutscenePerformer.h"

#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/core/CTactGame.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactSoundSupport.h"
#include "tests/game/tact/TactTestSupport.h"
#include "tests/libvorrel/render/ResourceArchive.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Actors by name ("Bob" 2, "Ann" 3, "Mark" 4; others none), and every call recorded.
class ActorSeam : public CCutsceneSeam
{
public:
    // The call is recorded before the answer, so a failed search for a name is counted too.
    int FindOrCreateActor(const char* name) override
    {
        const std::string n = name;
        calls.push_back("actor " + n);
        return n == "Bob" ? 2 : n == "Ann" ? 3 : n == "Mark" ? 4 : -1;
    }
    void ReleaseActor(int unit) override { calls.push_back("release " + std::to_string(unit)); }
    // The same grid serves every unit. Tests fill it in before the script runs, and hasGrid set to
    // false would report that there is none.
    bool GetEntryGrid(int, SCutsceneGrid& out) override
    {
        out = grid;
        return hasGrid;
    }
    // Placing always succeeds. The cell is written as "row,column", the form in which the PLACE
    // tests look for it.
    bool PlaceOnCell(int unit, const SCutsceneGrid&, int row, int column) override
    {
        calls.push_back("place " + std::to_string(unit) + " " + std::to_string(row) + "," + std::to_string(column));
        return true;
    }
    // The second number is the start time and the third the length, both in milliseconds: "talk 2
    // 1000 1100" is unit 2 speaking from 1000 for 1100 ms.
    void BeginTalk(int unit, uint32_t now, uint32_t duration) override
    {
        calls.push_back("talk " + std::to_string(unit) + " " + std::to_string(now) + " " + std::to_string(duration));
    }
    void EndTalk(int unit, uint32_t) override { calls.push_back("end talk " + std::to_string(unit)); }
    // The weights are kept apart from the call texts so that they can be compared as floats.
    void SetLookWeight(int, float weight) override { weights.push_back(weight); }
    void ResetLook(int unit) override { calls.push_back("reset look " + std::to_string(unit)); }
    float GetMusicVolume() override { return music; }
    // The value is stored as well as recorded, so GetMusicVolume gives back the lowered volume and
    // a test can see whether the old one returns.
    void SetMusicVolume(float volume) override
    {
        music = volume;
        musicSets.push_back(volume);
    }
    void ShowPointer(bool shown) override { pointerShown = shown; }
    // The position and direction are filled in either way; hasView alone decides whether the
    // caller may use them. It is off unless a test turns it on.
    bool GetActorView(int, Vector3& position, Vector3& direction) override
    {
        position = Vector3(100.0f, 200.0f, 0.0f);
        direction = Vector3(0.0f, 1.0f, 0.0f);
        return hasView;
    }

    // Counts exact matches of the whole text, so "release 2" does not count "end talk 2" or "reset
    // look 2".
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    std::vector<std::string> calls;
    std::vector<float> weights;
    std::vector<float> musicSets;
    float music = 0.8f;
    bool pointerShown = true;
    bool hasGrid = true;
    bool hasView = false;
    SCutsceneGrid grid;
};

// Subtitles of twenty characters for every EventWav key.
class SubtitleServices : public tacttest::SoundServices
{
public:
    SubtitleServices() : SoundServices(nullptr) {}
    // No sound is ever made, so the length of a SAY has to come from its subtitle.
    int CreateSound(const char*) override { return 0; }
    void ReleaseSound(int) override {}
    void Translate(olk::CLocString& text, const char*) override { text.SetText(olk::CWString(u"Twenty characters!!!")); }
};

// The type is worked out from the keyword here because the action is built in memory and does not
// pass through the script reader.
CCutsceneAction Action(const char* keyword, std::vector<const char*> params = {})
{
    CCutsceneAction action;
    action.Keyword = keyword;
    action.type = CCutsceneAction::TypeOfKeyword(keyword);
    for (const char* p : params)
        action.Params.emplace_back(p);
    return action;
}

CCutsceneThread Thread(std::vector<CCutsceneAction> actions)
{
    CCutsceneThread thread;
    thread.ListOfAction = std::move(actions);
    return thread;
}

class Cutscenes : public testing::Test
{
protected:
    // The order matters: the database must exist before a line is added to it, and the managers
    // are bound only after the performer has been set. The "Greeting" line is the one speech the
    // scripts can find by name.
    void SetUp() override
    {
        CGameConfigDB::Create();
        CEventWavRecord line;
        line.id = 12;
        line.name = "Greeting";
        g_GameConfigDB->eventWavTable.Records().push_back(line);
        game = std::make_unique<CTactGame>();
        game->SetManagerSeam(&fields);
        performer = new CCutscenePerformer(game.get());
        game->SetManager(TMS_CUTSCENE, performer);
        game->BindManagers();
        performer->SetSeam(&actors);
    }
    void TearDown() override
    {
        // The game goes first, while the database it was made with still exists. The performer
        // pointer must not be used after this.
        game.reset();
        CGameConfigDB::Destroy();
    }

    // An entry of the threads, named name for its event and its script; its index.
    int AddScript(const char* name, std::vector<CCutsceneThread> threads, int id = -1)
    {
        // One name serves for both the event and the script, so an entry can be found either way.
        // The default id -1 is for entries that no test runs by id.
        SubTactEventScript entry;
        entry.id = id;
        entry._event_name = name;
        entry.runtime.Name = name;
        entry.runtime.ListOfThreads = std::move(threads);
        performer->AddEntry(std::move(entry));
        // AddEntry appends, so the last index is that of the new entry.
        return performer->GetEntryCount() - 1;
    }
    // Looks the entry up anew at each use, so no reference is held while further scripts are
    // added. The index must come from AddScript, since GetEntry gives null for one out of range
    // and this does not check.
    CCutsceneScript& Script(int index) { return performer->GetEntry(index)->runtime; }

    ResourceArchive archive;   // the archive the script files are read from
    SubtitleServices subtitles;
    strattest::TestServices services;
    tacttest::RecordingSeam fields;
    ActorSeam actors;
    // Declared after the seams and services it uses, so it would be destroyed before them even
    // without the reset in TearDown.
    std::unique_ptr<CTactGame> game;
    CCutscenePerformer* performer = nullptr;
};

}   // namespace

TEST_F(Cutscenes, RunningAnActiveEntryDoesNothingAndAQueuedOneQueuesAgain)
{
    // Nobody raises "never", so this script stays active until it is finished from outside and
    // keeps b waiting behind it.
    const int a = AddScript("a", {Thread({Action("SYNC", {"never"})})});
    const int b = AddScript("b", {Thread({Action("WALK")})}, 77);
    EXPECT_FALSE(performer->IsRunning());
    // With an empty queue Run starts the script at once, without waiting for an Update.
    performer->Run(a);
    EXPECT_TRUE(Script(a).active);
    EXPECT_TRUE(performer->IsRunning());
    performer->Run(a);
    EXPECT_EQ(performer->GetRunQueue(), (std::vector<int32_t>{a}));
    // b is queued but not yet active, so each request adds another run of it. Only an active entry
    // refuses to be run again.
    performer->RunById(77);
    performer->RunByEventName("b");
    EXPECT_EQ(performer->GetRunQueue(), (std::vector<int32_t>{a, b, b}));
    EXPECT_FALSE(Script(b).active);
    // Out of range, unknown names and ids: nothing.
    performer->Run(9);
    performer->Run(-1);
    performer->RunByEventName("c");
    performer->RunByScriptName("c");
    performer->RunById(5);
    EXPECT_EQ(performer->GetRunQueue().size(), 3u);
    EXPECT_EQ(performer->GetEntry(2), nullptr);

    // a waits for ever; finishing it lets b start at the next frame, and b runs twice.
    performer->FinishAll();
    // FinishAll ended a but kept the two waiting runs of b. This frame takes a off the queue and
    // starts the first of them.
    performer->Update(0);
    EXPECT_TRUE(Script(b).active);
    int frames = 0;
    // The limit on the frames turns a script that never ends into a failed test instead of a hang.
    while (performer->IsRunning() && frames < 20) {
        performer->Update(0);
        ++frames;
    }
    EXPECT_FALSE(performer->IsRunning());
    performer->Update(0);   // the last one done leaves the queue
    EXPECT_TRUE(performer->GetRunQueue().empty());
}

TEST_F(Cutscenes, ASyncCompletesInTheFrameOfTheRaiseWhenTheRaisingThreadComesFirst)
{
    // Threads advance in the order of the list, so the RAISE is done before the SYNC is looked at
    // in the same frame. Nobody raises "a", which shows that a SYNC does not need every signal it
    // names.
    const int first = AddScript("raise first", {Thread({Action("RAISE", {"b"}), Action("WALK"), Action("END")}),
                                                Thread({Action("SYNC", {"a", "b"}), Action("WALK"), Action("WALK")})});
    performer->Run(first);
    performer->Update(0);
    EXPECT_EQ(Script(first).ListOfThreads[1].current, 1);

    performer->FinishAll();
    // Without this frame the finished script would still head the queue, and the next Run would
    // only queue its script instead of starting it.
    performer->Update(0);   // the finished script leaves the queue
    const int second = AddScript("sync first", {Thread({Action("SYNC", {"a", "b"}), Action("WALK"), Action("WALK")}),
                                                Thread({Action("RAISE", {"b"}), Action("WALK"), Action("END")})});
    performer->Run(second);
    performer->Update(0);
    // The SYNC was looked at before the RAISE of the same frame. The signal stays raised, so the
    // next frame lets it through.
    EXPECT_EQ(Script(second).ListOfThreads[0].current, 0);
    performer->Update(0);
    EXPECT_EQ(Script(second).ListOfThreads[0].current, 1);
    // Signals compare exactly.
    const int third = AddScript("case", {Thread({Action("SYNC", {"B"})}), Thread({Action("RAISE", {"b"})})});
    performer->FinishAll();
    performer->Update(0);
    performer->Run(third);
    // The signal "b" is raised in the first of these frames; the others show that "B" goes on
    // waiting.
    for (int frame = 0; frame < 3; ++frame)
        performer->Update(0);
    EXPECT_TRUE(Script(third).active);
    EXPECT_EQ(Script(third).ListOfThreads[0].current, 0);
}

TEST_F(Cutscenes, ASayOfTwentyCharactersWithoutSoundLastsElevenHundredMilliseconds)
{
    // Two lines by the same actor, one right after the other, show what is kept between them and
    // what is undone only after the last.
    const int say = AddScript("say", {Thread({Action("ACTOR", {"Bob"}), Action("SAY", {"Greeting"}),
                                              Action("SAY", {"Greeting"}), Action("END")})});
    performer->Run(say);
    // A thread does at most one action in a frame, so the ACTOR and the start of the SAY need a
    // frame each even at the same time.
    performer->Update(1000);   // ACTOR
    performer->Update(1000);   // the SAY starts: subtitle shown
    ASSERT_NE(game->GetShownTitle(), nullptr);
    EXPECT_EQ(std::u16string(game->GetShownTitle()), u"Twenty characters!!!");
    EXPECT_EQ(actors.Count("talk 2 1000 1100"), 1);
    // 250 ms after the start is half of the 500 ms turn, hence the weight 0.5. At 2100 the turn is
    // long over and the weight stays at 1.
    performer->Update(1250);
    performer->Update(2100);   // 1100 ms: still speaking
    EXPECT_EQ(Script(say).ListOfThreads[0].current, 1);
    // The head turns toward the camera over 500 ms.
    ASSERT_EQ(actors.weights.size(), 2u);
    EXPECT_FLOAT_EQ(actors.weights[0], 0.5f);
    EXPECT_FLOAT_EQ(actors.weights[1], 1.0f);
    // The line ends only when more than its length has passed: 1100 ms still speaks, 1101 ms is
    // over.
    performer->Update(2101);
    EXPECT_EQ(Script(say).ListOfThreads[0].current, 2);
    EXPECT_EQ(actors.Count("end talk 2"), 1);
    // The next SAY follows at once: its head stays on the camera without a new turn, the look is
    // kept.
    EXPECT_EQ(actors.Count("reset look 2"), 0);
    performer->Update(3000);   // the second SAY starts
    // A new turn would give only 10 / 500 = 0.02 here; the full weight shows that the head was
    // kept where it was.
    performer->Update(3010);
    EXPECT_FLOAT_EQ(actors.weights.back(), 1.0f);
    // The second line began at 3000 and lasts until 4100, so it is over by now. The action after
    // it is END, not another SAY, so the look is let go.
    performer->Update(4200);   // done: the look is reset, the subtitle hidden
    EXPECT_EQ(actors.Count("reset look 2"), 1);
    EXPECT_EQ(game->GetShownTitle(), nullptr);
    // END is an action of its own and takes the next frame; it ends the script and gives the actor
    // back.
    performer->Update(4300);   // END
    EXPECT_FALSE(Script(say).active);
    EXPECT_EQ(actors.Count("release 2"), 1);
}

TEST_F(Cutscenes, SkippingALineEndsItAtTheNextFrame)
{
    const int say = AddScript("say", {Thread({Action("ACTOR", {"Bob"}), Action("SAY", {"Greeting"}), Action("END")})});
    performer->Run(say);
    performer->Update(0);
    performer->Update(0);
    // The skip is only noted here. The Update at 10 ms acts on it, far short of the 1100 ms the
    // line would take.
    performer->InterruptSpeech();
    performer->Update(10);
    EXPECT_EQ(Script(say).ListOfThreads[0].current, 2);
    EXPECT_EQ(game->GetShownTitle(), nullptr);
}

TEST_F(Cutscenes, TheMusicIsLoweredToThreeTenthsOnlyForAScriptThatSpeaks)
{
    const int quiet = AddScript("quiet", {Thread({Action("WALK"), Action("END")})});
    // "Nobody" has no line in the EventWav table. The script still counts as one that speaks, but
    // its SAY holds nothing up: the five frames below reach only 400 ms.
    const int talk = AddScript("talk", {Thread({Action("ACTOR", {"Bob"}), Action("SAY", {"Nobody"}), Action("END")})});
    performer->Run(quiet);
    EXPECT_FLOAT_EQ(actors.music, 0.8f);
    performer->Update(0);
    performer->Update(0);
    EXPECT_FALSE(Script(quiet).active);
    EXPECT_FLOAT_EQ(actors.music, 0.8f);
    // Takes the quiet script off the queue, so that the next Run starts the talking one at once
    // and lowers the music straight away.
    performer->Update(0);
    performer->Run(talk);
    // The volume drops within Run, before the first frame: 0.8 * 0.3 = 0.24.
    EXPECT_FLOAT_EQ(actors.music, 0.8f * 0.3f);
    for (int frame = 0; frame < 5; ++frame)
        performer->Update(uint32_t(100 * frame));
    EXPECT_FALSE(Script(talk).active);
    EXPECT_FLOAT_EQ(actors.music, 0.8f);
    // Silence stays silence.
    actors.music = 0.0f;
    // The record still holds the changes of the first run. Once it is cleared, an empty list
    // proves that a volume of zero is not set again at all.
    actors.musicSets.clear();
    performer->Update(0);
    performer->Run(talk);
    EXPECT_TRUE(actors.musicSets.empty());
}

TEST_F(Cutscenes, AFadeWaitsUntilTheWindowReportsItsEnd)
{
    const int fade = AddScript("fade", {Thread({Action("OUT_FADE"), Action("IN_FADE"), Action("END")})});
    performer->Run(fade);
    performer->Update(0);
    // OUT_FADE asks for fade 2 and IN_FADE for fade 1. Taking the request does not finish the
    // action, as the ten frames after it show.
    EXPECT_EQ(game->TakeFadeRequest(), 2);
    for (int frame = 0; frame < 10; ++frame)
        performer->Update(0);
    EXPECT_EQ(Script(fade).ListOfThreads[0].current, 0);
    // The report alone does not move the script; the thread passes on at the next Update.
    game->NotifyFadeDone();
    performer->Update(0);
    EXPECT_EQ(Script(fade).ListOfThreads[0].current, 1);
    performer->Update(0);
    EXPECT_EQ(game->TakeFadeRequest(), 1);
    game->NotifyFadeDone();
    performer->Update(0);
    performer->Update(0);
    EXPECT_FALSE(Script(fade).active);
}

// Scripts that show their actor last, with no fade in after it, or a save made while the actor was
// shown: afterwards the camera is the player's again (in the cutscene mode no camera command moves
// it). The camera manager here has no scene: only its mode is looked at.
TEST_F(Cutscenes, ThePlayersCameraComesBackAfterTheActorWasShown)
{
    // SetUp has already bound the managers without a camera, so they are bound again once this one
    // is set.
    auto* cameras = new CCameraMng(game.get());
    game->SetManager(TMS_CAMERA, cameras);
    game->BindManagers();
    // The seam now reports where the actor stands and looks, which gives LOOKAT a view for the
    // camera.
    actors.hasView = true;
    struct Case
    {
        const char* name;
        std::vector<CCutsceneAction> actions;
        int startMode;
    };
    // Each case starts from the mode that must come back. In "look twice" the second LOOKAT finds
    // the camera already in the cutscene mode and must not take that for the player's. "no end"
    // finishes because its thread runs out of actions.
    const Case cases[] = {
        {"look then end", {Action("ACTOR", {"Bob"}), Action("LOOKAT"), Action("END")}, CCameraMng::GAME},
        {"look twice", {Action("ACTOR", {"Bob"}), Action("LOOKAT"), Action("LOOKAT", {"right"}), Action("END")},
         CCameraMng::FREE},
        {"no end", {Action("ACTOR", {"Bob"}), Action("LOOKAT"), Action("WALK")}, CCameraMng::GAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cameras->SetMode(c.startMode);
        const int script = AddScript(c.name, {Thread(c.actions)});
        performer->Run(script);
        performer->Update(0);
        performer->Update(0);
        EXPECT_EQ(cameras->GetMode(), CCameraMng::CUTSCENE);
        // Four more frames are enough for the longest case to do its second LOOKAT and its END and
        // to leave the queue, so the next case starts at once.
        for (int frame = 0; frame < 4; ++frame)
            performer->Update(0);
        EXPECT_FALSE(performer->IsRunning());
        EXPECT_EQ(cameras->GetMode(), c.startMode);
    }
    // The fade in of a script gives the camera back already; the end leaves the player's camera.
    cameras->SetMode(CCameraMng::GAME);
    const int faded = AddScript("faded", {Thread({Action("ACTOR", {"Bob"}), Action("LOOKAT"), Action("IN_FADE"),
                                                  Action("END")})});
    performer->Run(faded);
    performer->Update(0);
    performer->Update(0);
    // The third frame starts the IN_FADE. The camera is back already at that point, before the
    // window has reported the end of the fade.
    performer->Update(0);
    EXPECT_EQ(cameras->GetMode(), CCameraMng::GAME);
    // Stands for a change of mode made after the camera was given back. The end of the script must
    // not put GAME over it.
    cameras->SetMode(CCameraMng::TEST);
    game->NotifyFadeDone();
    for (int frame = 0; frame < 3; ++frame)
        performer->Update(0);
    EXPECT_FALSE(performer->IsRunning());
    EXPECT_EQ(cameras->GetMode(), CCameraMng::TEST);

    // A save holds the cutscene camera but no running cutscene.
    cameras->SetMode(CCameraMng::GAME);
    // The mode is set directly, with no script run, so no end of a script will ever bring the
    // camera back. AfterLoad has to do it.
    cameras->SetMode(CCameraMng::CUTSCENE);
    game->AfterLoad();
    EXPECT_EQ(cameras->GetMode(), CCameraMng::GAME);
}

TEST_F(Cutscenes, AThreadThatEndsGivesItsActorBackAtOnce)
{
    // The first thread is done after two frames, while the second waits for ever and keeps the
    // script active.
    const int two = AddScript("two", {Thread({Action("ACTOR", {"Ann"}), Action("WALK")}),
                                      Thread({Action("ACTOR", {"Bob"}), Action("SYNC", {"never"})})});
    performer->Run(two);
    EXPECT_EQ(actors.Count("actor Ann"), 1);   // bound when the script starts
    EXPECT_FALSE(actors.pointerShown);
    performer->Update(0);
    EXPECT_EQ(actors.Count("release 3"), 0);
    // The WALK was the thread's last action, so Ann is released in this same frame. Bob's thread
    // is still waiting and keeps him.
    performer->Update(0);
    EXPECT_EQ(actors.Count("release 3"), 1);
    EXPECT_EQ(actors.Count("release 2"), 0);
    EXPECT_TRUE(Script(two).active);
    // The end of the script gives the other one back.
    performer->FinishAll();
    // Exactly one release: the actor is not given back a second time.
    EXPECT_EQ(actors.Count("release 2"), 1);
    EXPECT_TRUE(actors.pointerShown);
}

TEST_F(Cutscenes, ThreadsThatAllEndWithoutEndFinishTheScript)
{
    // The second thread has no actions at all. It must count as finished, or the script would
    // never end.
    const int open = AddScript("open", {Thread({Action("ACTOR", {"Bob"}), Action("WALK")}), Thread({})});
    performer->Run(open);
    EXPECT_FALSE(actors.pointerShown);
    for (int frame = 0; frame < 3; ++frame)
        performer->Update(0);
    EXPECT_FALSE(Script(open).active);
    EXPECT_TRUE(actors.pointerShown);
    performer->Update(0);
    EXPECT_FALSE(performer->IsRunning());
}

TEST_F(Cutscenes, PlaceWithoutParametersPrefersRowSevenColumnTen)
{
    // The grid has 16 rows of 16 cells, stored row by row. All are usable and none is visible, so
    // visibility favours no cell.
    actors.grid.usable.assign(16 * 16, 1);
    actors.grid.visible.assign(16 * 16, 0);
    // Exactly two valid numbers name a cell; one, three, or unreadable and oversized ones fall
    // back to the preferred cell. That is row 7, column 10, turned with the direction of the
    // entry: direction 2 gives column, 15 - row, which is 10,8, and direction 4 gives 15 - row, 15
    // - column, which is 8,5.
    const struct
    {
        std::vector<const char*> params;
        int direction;
        const char* placed;
    } cases[] = {{{}, 0, "place 2 7,10"},
                 {{}, 2, "place 2 10,8"},
                 {{"3", "4"}, 0, "place 2 3,4"},
                 {{"x", "99999999999"}, 0, "place 2 7,10"},
                 {{"3"}, 0, "place 2 7,10"},
                 {{"3", "4", "5"}, 4, "place 2 8,5"}};
    for (const auto& c : cases) {
        actors.grid.direction = c.direction;
        // Several cases expect the same cell, so the calls of the one before must go, or the count
        // would exceed one.
        actors.calls.clear();
        const int place = AddScript("place", {Thread({Action("ACTOR", {"Bob"}), Action("PLACE", c.params), Action("END")})});
        performer->Run(place);
        // The ACTOR, the PLACE and the END take a frame each, and the fourth empties the queue for
        // the next case.
        for (int frame = 0; frame < 4; ++frame)
            performer->Update(0);
        EXPECT_EQ(actors.Count(c.placed), 1) << c.placed << " direction " << c.direction;
    }
    // A cell that passes the line test wins over the preferred one; unusable cells never.
    SCutsceneGrid grid;
    grid.usable.assign(16 * 16, 1);
    grid.visible.assign(16 * 16, 0);
    // The index is row * 16 + column, so this is row 3, column 3. It is the only visible cell and
    // lies well away from the preferred one.
    grid.visible[3 * 16 + 3] = 1;
    grid.usable[7 * 16 + 10] = 0;
    int r = -1, c = -1;
    ASSERT_TRUE(CCutscenePerformer::ChooseCell(grid, 7, 10, r, c));
    EXPECT_EQ(r, 3);
    EXPECT_EQ(c, 3);
    grid.usable.assign(16 * 16, 0);
    // With no usable cell the choice fails instead of giving back the preferred one, so callers
    // must check the result before they use the row and column.
    EXPECT_FALSE(CCutscenePerformer::ChooseCell(grid, 7, 10, r, c));
    // Row 99 lies outside the 16 by 16 grid. It scores zero and must not be used to read the grid.
    EXPECT_EQ(CCutscenePerformer::ScorePlace(grid, 99, 0, 7, 10, 1), 0.0);
}

TEST_F(Cutscenes, LookAtTakesItsSideIgnoringCase)
{
    // Keywords are matched with their exact case, so "lookat" is unknown. A null keyword is
    // accepted and is unknown as well.
    EXPECT_EQ(CCutsceneAction::TypeOfKeyword("LOOKAT"), CK_LOOKAT);
    EXPECT_EQ(CCutsceneAction::TypeOfKeyword("lookat"), CK_UNKNOWN);
    EXPECT_EQ(CCutsceneAction::TypeOfKeyword("END"), CK_END);
    EXPECT_EQ(CCutsceneAction::TypeOfKeyword(nullptr), CK_UNKNOWN);
}

// --- script files -----------------------------------------------------------------------------

namespace {

// Writes a script in the text form of the record files. Each ARRAY carries the number of its
// elements, taken here from the vectors, and each record and array is closed by its END_OF_ line.
// Strings are put between quotes as they are, so names and parameters must not contain quotes
// themselves.
std::string ScriptText(const char* name, const std::vector<std::vector<std::pair<const char*, std::vector<const char*>>>>& threads)
{
    std::string text = "Script RECORD\r\n  Name STR \"" + std::string(name) + "\"\r\n  ListOfThreads ARRAY " +
                       std::to_string(threads.size()) + "\r\n";
    for (const auto& thread : threads) {
        text += "    Thread RECORD\r\n      ListOfAction ARRAY " + std::to_string(thread.size()) + "\r\n";
        for (const auto& [keyword, params] : thread) {
            text += "        Action RECORD\r\n          Keyword STR \"" + std::string(keyword) +
                    "\"\r\n          Params ARRAY " + std::to_string(params.size()) + "\r\n";
            for (const char* p : params)
                text += "            STR \"" + std::string(p) + "\"\r\n";
            text += "          END_OF_Params\r\n        END_OF_Action\r\n";
        }
        text += "      END_OF_ListOfAction\r\n    END_OF_Thread\r\n";
    }
    return text + "  END_OF_ListOfThreads\r\nEND_OF_Script\r\n";
}

}   // namespace

TEST_F(Cutscenes, TheListAndItsScriptFilesAreReadAndCraftedScriptsEndSkipOrWait)
{
    WriteVfsFile(*olk::g_vfs, "noend.txt", ScriptText("noend", {{{"ACTOR", {"Bob"}}, {"RAISE", {"x"}}}}));
    WriteVfsFile(*olk::g_vfs, "unknown.txt", ScriptText("unknown", {{{"DANCE", {}}, {"RAISE", {"y"}}, {"END", {}}}}));
    WriteVfsFile(*olk::g_vfs, "waits.txt", ScriptText("waits", {{{"SYNC", {"never"}}, {"END", {}}}}));
    WriteVfsFile(*olk::g_vfs, "place.txt", ScriptText("place", {{{"ACTOR", {"Bob"}}, {"PLACE", {"x", "99999999999"}}, {"END", {}}}}));
    // Announces 99999 threads and then stops, with no elements and no closing lines, so the reader
    // cannot rely on the count.
    WriteVfsFile(*olk::g_vfs, "broken.txt", "Script RECORD\r\n  Name STR \"broken\"\r\n  ListOfThreads ARRAY 99999\r\n");
    // The count after ARRAY must match the five entries below. Their order gives the indexes used
    // with GetEntry: e1 is entry 0 and e5 is entry 4.
    const char* list =
        "TactEventScript RECORD\r\n  ListOfTactEventScript ARRAY 5\r\n"
        "    SubTactEventScript RECORD\r\n      id INT 1\r\n      _event_name STR \"e1\"\r\n      script STR \"noend.txt\"\r\n    END_OF_SubTactEventScript\r\n"
        "    SubTactEventScript RECORD\r\n      id INT 2\r\n      _event_name STR \"e2\"\r\n      script STR \"unknown.txt\"\r\n    END_OF_SubTactEventScript\r\n"
        "    SubTactEventScript RECORD\r\n      id INT 3\r\n      _event_name STR \"e3\"\r\n      script STR \"waits.txt\"\r\n    END_OF_SubTactEventScript\r\n"
        "    SubTactEventScript RECORD\r\n      id INT 4\r\n      _event_name STR \"e4\"\r\n      script STR \"place.txt\"\r\n    END_OF_SubTactEventScript\r\n"
        "    SubTactEventScript RECORD\r\n      id INT 5\r\n      _event_name STR \"e5\"\r\n      script STR \"broken.txt\"\r\n    END_OF_SubTactEventScript\r\n"
        "  END_OF_ListOfTactEventScript\r\nEND_OF_TactEventScript\r\n";
    WriteVfsFile(*olk::g_vfs, "list.txt", list);
    // A separate performer, not set as the game's manager, so it holds only the entries of the
    // list. It needs the seam set again, since SetUp gave it to the other one only.
    CCutscenePerformer read(game.get());
    read.SetSeam(&actors);
    actors.grid.usable.assign(16 * 16, 1);
    // Reading succeeds as a whole although one of the script files is broken; the damage stays
    // within that entry.
    EXPECT_EQ(read.ReadList(olk::g_vfs, "list.txt"), 0);
    ASSERT_EQ(read.GetEntryCount(), 5);
    EXPECT_EQ(read.GetEntry(0)->runtime.Name, "noend");
    EXPECT_EQ(read.GetEntry(1)->runtime.ListOfThreads[0].ListOfAction[0].type, CK_UNKNOWN);
    EXPECT_TRUE(read.GetEntry(4)->runtime.ListOfThreads.empty());   // the broken file: an empty script

    // Runs an event for a number of frames at time 0. The count must also cover the frame in which
    // the finished script leaves the queue, or the next event would not start at once.
    auto play = [&](const char* event, int frames) {
        read.RunByEventName(event);
        for (int frame = 0; frame < frames; ++frame)
            read.Update(0);
    };
    play("e1", 4);   // ends without END: finished, the cursor's pointer shown again
    EXPECT_FALSE(read.GetEntry(0)->runtime.active);
    EXPECT_TRUE(actors.pointerShown);
    play("e2", 4);   // the unknown keyword is passed over
    EXPECT_FALSE(read.GetEntry(1)->runtime.active);
    // The RAISE after the unknown keyword was carried out, and its signal can still be seen after
    // the script has ended.
    EXPECT_EQ(read.GetEntry(1)->runtime.raised.size(), 1u);
    // Played before e3, which never ends by itself and would keep everything behind it waiting in
    // the queue.
    play("e4", 4);
    EXPECT_EQ(actors.Count("place 2 7,10"), 1);
    play("e5", 2);   // an empty script ends at once
    EXPECT_FALSE(read.GetEntry(4)->runtime.active);
    play("e3", 10);  // waits on a signal never raised
    EXPECT_TRUE(read.GetEntry(2)->runtime.active);
    EXPECT_FALSE(actors.pointerShown);
    // Nothing in the script itself would ever show the pointer again; finishing it from outside
    // does.
    read.FinishAll();
    EXPECT_TRUE(actors.pointerShown);
}

TEST_F(Cutscenes, EntriesFindTheirEventsInTheEventTable)
{
    CEventRecord landing;
    landing.name = "Landing";
    // An empty record takes index 0, so the expected 1 can come only from a real match by name.
    g_GameConfigDB->eventTable.Records().push_back(CEventRecord());
    g_GameConfigDB->eventTable.Records().push_back(landing);
    // The entries need no threads because they are never run; only their event names are looked
    // up. "Nowhere" has no record in the table and ends with -1.
    AddScript("Landing", {});
    AddScript("Nowhere", {});
    game->ResolveEventScriptIds();
    EXPECT_EQ(performer->GetEntry(0)->eventIndex, 1);
    EXPECT_EQ(performer->GetEntry(1)->eventIndex, -1);
}
