/*
 * Checks that a recorded run of GUI input can be read from text, written back and played again
 * with the same time steps, pointer, clicks and random seeds. The first tests feed texts straight
 * to GUIInputRecord; the others build a headless application whose window manager and windows note
 * what reaches them. A test hands the manager a record or replay path, then drives it frame by
 * frame: the time step comes first, then queued commands, then the events of the tick. Deleting
 * the application writes a recording that is still running, so tests stop the fixture before they
 * read the file back.
 */
#include "libvorrel/gui/cursors/GUIReplay.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/LogFacility.h"
#include "platform/PlatKeys.h"
#include "platform/PlatMessage.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The folder comes from a macro the build has to define; without it this does not compile.
std::string Fixture(const char* name)
{
    return std::string(TESSARINE_GUI_FIXTURES) + "/" + name;
}

// Width and height bound the positions a record may hold, which is why a state with x = 320 is
// refused at the default width of 320. The loader works on the caller's text, which outlives the
// call.
int LoadText(GUIInputRecord& record, const std::string& text, int width = 320, int height = 200)
{
    olk::CAssertReturnScope scope;
    TextLoader loader(text.data(), text.size());
    return record.Load(loader, width, height);
}

// Writes one value for each of the KEY_COUNT keys, since a block with fewer values counts as
// truncated. The key that is down gets 7 rather than 1, to show that reading turns a non-zero
// value into 1. A downKey of -1 matches no index and leaves the keys up.
std::string StateBlock(int x, int y, int downKey)
{
    std::string text = "VIRTUAL_INPUT_DEVICE " + std::to_string(x) + " " + std::to_string(y);
    for (int key = 0; key < GUIWndManager::KEY_COUNT; ++key)
        text += key == downKey ? " 7" : " 0";
    return text + "\r\n";
}

TEST(GUIInputRecord, ReadsTicksEventsSoundsAndStates)
{
    GUIInputRecord record;
    // The first tick mixes a plain event, a sound whose quoted name holds a space, and an event of
    // type 4, which is followed by a state block of its own. The second tick is empty and must
    // still be kept, because its time step counts.
    const std::string text = "GUI_SLIDESHOW_RECORD RANDSEED -12\r\n" + StateBlock(3, 4, 65) +
                             "TICK 16 5 6 MSG 5 5 6 0 SOUND 9 \"a b.wav\" MSG 4 0 0 0 " + StateBlock(7, 8, 16) +
                             "END_OF_TICK TICK 0 0 0 END_OF_TICK END_OF_GUI_SLIDESHOW_RECORD\r\n";
    ASSERT_EQ(LoadText(record, text), 0);
    EXPECT_EQ(record.randomSeed, -12);
    EXPECT_EQ(record.startState.x, 3);
    EXPECT_EQ(record.startState.y, 4);
    EXPECT_EQ(record.startState.keys[65], 1);   // any non-zero value is down
    ASSERT_EQ(record.ticks.size(), 2u);
    const GUIRecordedTick& tick = record.ticks[0];
    EXPECT_EQ(tick.elapsed, 16);
    EXPECT_EQ(tick.x, 5);
    EXPECT_EQ(tick.y, 6);
    // The text holds no index; it follows from the order of the ticks, so the second one gets 1.
    EXPECT_EQ(record.ticks[1].index, 1);
    ASSERT_EQ(tick.events.size(), 2u);
    EXPECT_EQ(tick.events[0].type, 5);
    // Only the type 4 event carries a state here; the type 5 event leaves the pointer null, so
    // code that reads it has to check first.
    EXPECT_EQ(tick.events[0].state, nullptr);
    ASSERT_NE(tick.events[1].state, nullptr);
    EXPECT_EQ(tick.events[1].state->x, 7);
    EXPECT_EQ(tick.events[1].state->keys[16], 1);
    ASSERT_EQ(tick.sounds.size(), 1u);
    EXPECT_STREQ(tick.sounds[0].c_str(), "a b.wav");

    // Written and read again, the record gives the same text; copies carry their own states.
    const std::string written = record.Write();
    GUIInputRecord again;
    ASSERT_EQ(LoadText(again, written), 0);
    EXPECT_EQ(again.Write(), written);
    GUIRecordedEvent copy = tick.events[1];
    ASSERT_NE(copy.state, nullptr);
    EXPECT_NE(copy.state.get(), tick.events[1].state.get());
    EXPECT_EQ(copy.state->x, 7);
}

TEST(GUIInputRecord, BrokenFilesFailOrSkipTheirLines)
{
    // The counts matter for failed loads too: a load that returns -1 keeps the ticks and events it
    // had read by then, and a replay plays them.
    struct Case { const char* name; std::string text; int result; size_t ticks; size_t events; };
    const std::string head = "GUI_SLIDESHOW_RECORD RANDSEED 1 ";
    const std::string end = " END_OF_GUI_SLIDESHOW_RECORD";
    // Two kinds of damage are told apart. Broken structure, such as a cut-off number, a negative
    // step or a tick position far outside, ends the load with -1. An event that is well formed but
    // has an unusable type, key or pointer is dropped, and the load goes on and returns 0. A tick
    // counts once its three numbers are read: "TICK 1 0" leaves none, while "TICK 1 0 0 MSG 5 1"
    // leaves one tick without events.
    const Case cases[] = {
        {"empty file", "", -1, 0, 0},
        {"wrong first keyword", "TICK RANDSEED 1" + end, -1, 0, 0},
        {"wrong second keyword", "GUI_SLIDESHOW_RECORD TICK 1 1 1" + end, -1, 0, 0},
        {"seed missing", "GUI_SLIDESHOW_RECORD RANDSEED", -1, 0, 0},
        {"truncated state", head + "VIRTUAL_INPUT_DEVICE 1 2 0 0", -1, 0, 0},
        {"state pointer outside", head + StateBlock(320, 0, -1) + end, -1, 0, 0},
        {"missing end", head + "TICK 1 0 0 MSG 5 1 1 0 END_OF_TICK", -1, 1, 1},
        {"truncated tick", head + "TICK 1 0", -1, 0, 0},
        {"truncated message", head + "TICK 1 0 0 MSG 5 1", -1, 1, 0},
        {"truncated event state", head + "TICK 1 0 0 MSG 4 0 0 0 VIRTUAL_INPUT_DEVICE 1 1 1", -1, 1, 0},
        {"truncated sound", head + "TICK 1 0 0 SOUND 0", -1, 1, 0},
        {"huge tick position", head + "TICK 1 99999 5 END_OF_TICK" + end, -1, 0, 0},
        {"negative step", head + "TICK -5 0 0 END_OF_TICK" + end, -1, 0, 0},
        {"types 1, 22, 999 and -1 skipped",
         head + "TICK 1 0 0 MSG 1 0 0 0 MSG 22 0 0 0 MSG 999 0 0 0 MSG -1 0 0 0 MSG 0 0 0 0 END_OF_TICK" + end, 0, 1,
         1},
        {"key codes outside the table skipped",
         head + "TICK 1 0 0 MSG 14 5000 0 0 MSG 15 222 0 0 MSG 14 -1 0 0 MSG 14 221 0 0 END_OF_TICK" + end, 0, 1, 1},
        // 7209038 is key 78 ('N') with the character 'n' (110) in the high half; 65535 is no key.
        {"key-downs with their characters kept",
         head + "TICK 1 0 0 MSG 14 7209038 1 0 MSG 14 851981 1 0 MSG 14 65535 1 0 MSG 15 7209038 0 0 END_OF_TICK" +
             end,
         0, 1, 2},
        {"huge pointer moves skipped",
         head + "TICK 1 0 0 MSG 7 100000 0 0 MSG 8 0 -2147483648 0 MSG 7 -319 199 0 END_OF_TICK" + end, 0, 1, 1},
        {"number out of range", head + "TICK 1 0 0 MSG 5 99999999999 0 0 END_OF_TICK" + end, -1, 1, 0},
        {"unknown keyword ends the tick", head + "TICK 1 0 0 MSG 5 1 1 0 TICK 2 0 0 END_OF_TICK" + end, 0, 2, 1},
        {"garbage after a tick", head + "TICK 1 0 0 END_OF_TICK BANANA" + end, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUIInputRecord record;
        EXPECT_EQ(LoadText(record, c.text), c.result);
        EXPECT_EQ(record.ticks.size(), c.ticks);
        // The events column describes the first tick alone. The guard keeps the cases that leave
        // no tick from indexing an empty vector.
        if (!record.ticks.empty()) {
            EXPECT_EQ(record.ticks[0].events.size(), c.events);
        }
    }
}

// A window that notes the mouse buttons that reach it.
class ClickWnd : public CGUIWnd
{
public:
    // The recorded clicks at (50, 40) fall inside this rectangle, while the click at (10, 10) of
    // the broken replay misses it. Moving the rectangle changes what those tests prove.
    explicit ClickWnd(DesktopWnd* desktop) : CGUIWnd(desktop)
    {
        SetName("button");
        SetRect(20, 20, 100, 60);
    }
    int HandleInput(int type, int x, int y, int flags) override
    {
        // Noted before the base class handles the event, so the list shows arrival, whatever the
        // base class makes of it. The down event is type 5 and the up event type 6, so a full
        // click reads {5, 6}.
        if (type == GUIWndManager::EV_LBUTTON_DOWN || type == GUIWndManager::EV_LBUTTON_UP)
            clicks.push_back(type);
        return CGUIWnd::HandleInput(type, x, y, flags);
    }
    std::vector<int> clicks;
};

// A message dialog that notes its texts instead of running modally.
class NoteDialog : public CGUIWnd, public IGUIModalDialog
{
public:
    explicit NoteDialog(GUIScreen* desktop) : CGUIWnd(desktop) { SetRect(0, 0, 10, 10); }
    CGUIWnd* GetDialogWindow() override { return this; }
    // Returns at once, so the frame that shows the message finishes normally and the test can look
    // at it afterwards.
    int DoModal(int kind, int x, int y, const char16_t*, const char16_t* text, void*) override
    {
        runs.push_back({kind, x, y});
        // Stored as a string of its own, so the caller's buffer need not outlive the call.
        texts.push_back(text);
        return 0;
    }
    std::vector<std::vector<int>> runs;
    std::vector<std::u16string> texts;
};

// A dialog that runs the application's message loop until Return is pressed in it, as the message
// dialogs do.
class LoopDialog : public CGUIWnd, public IGUIModalDialog
{
public:
    explicit LoopDialog(GUIScreen* desktop) : CGUIWnd(desktop)
    {
        SetParent(this);
        SetRect(200, 100, 100, 80);
        Hide();
    }
    CGUIWnd* GetDialogWindow() override { return this; }
    int DoModal(int, int, int, const char16_t*, const char16_t*, void*) override
    {
        SetModal(true);
        Show();
        // The loop pumps the same application that is being replayed, so frames run inside the
        // frame that opened the dialog. The limit of 1000 passes lets a replay whose closing key
        // never arrives fail instead of hanging. The count is not reset between runs.
        for (m_running = true; m_running && passes < 1000; ++passes)
            AppServices::Get()->PumpMessage();
        Hide();
        SetModal(false);
        return 1;
    }
    int OnKeyDown(int key, int, int) override
    {
        // The low half of the value is the key and the high half its character: 851981 is 13 *
        // 65536 + 13, Return with the character 13. Comparing the whole value would miss it.
        if ((key & 0xFFFF) == plat::VK_RETURN)
            m_running = false;
        return 0;
    }
    int passes = 0;

private:
    bool m_running = false;
};

// A window that runs the looping dialog when its button is released.
class DialogOpenerWnd : public ClickWnd
{
public:
    using ClickWnd::ClickWnd;
    int HandleInput(int type, int x, int y, int flags) override
    {
        // The click has to be noted before the size is tested below. The first press and release
        // make the size 2 and open the dialog; the second release makes it 4, so the dialog does
        // not open again.
        const int result = ClickWnd::HandleInput(type, x, y, flags);
        if (type == GUIWndManager::EV_LBUTTON_UP && clicks.size() == 2)
            GetDesktop()->GetGUIWndManager()->ShowDialog(0, 1, u"", u"", nullptr, nullptr);
        return result;
    }
};

// Puts the noting and looping dialogs in place of the standard ones, and fixes the seed so that
// expected random numbers can be worked out.
class ReplayManager : public GUIWndManager
{
public:
    IGUIModalDialog* NewStandardDialog(int index) override
    {
        // Index 1 is the dialog that DialogOpenerWnd asks for; index 0 is the one that receives
        // the "Replaying finished" text.
        if (index == 1)
            return loopDialog = new LoopDialog(GetWindow());
        auto* dialog = new NoteDialog(GetWindow());
        if (index == 0)
            dialog0 = dialog;
        return dialog;
    }
    void OnReplayFinished() override { ++finished; }
    // The master seed when no replay file supplies one; recordings made here carry it in their
    // header.
    int GetRandomSeed() override { return 77; }
    NoteDialog* dialog0 = nullptr;
    LoopDialog* loopDialog = nullptr;
    int finished = 0;
};

class GUIReplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A platform that is already running is left alone, and m_startedHere makes TearDown shut
        // down only what this fixture started.
        if (!plat::IsStarted()) {
            ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
            m_startedHere = true;
        }
        // The tests of this fixture run in parallel processes, where the sanitizer's allocator gives
        // the fixture the same address: the process id keeps their folders apart.
        m_folder = std::filesystem::temp_directory_path() /
                   ("tessarine-replay-" + std::to_string(::getpid()) + "-" +
                    std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_folder);
        Start();
    }
    void TearDown() override
    {
        // Stopping comes before the folder is removed, because it may still write a recording
        // there.
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        if (m_startedHere)
            plat::Shutdown();
    }
    // Builds a fresh application, manager, window and button. Tests call it again after Stop to
    // begin with no clicks noted and no replay left over.
    void Start()
    {
        m_app = new BasicApp(nullptr, "");
        m_manager = new ReplayManager;
        m_window = new MainDesktopWnd(m_manager, "", nullptr, 0, 0, 320, 200);
        m_window->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        m_app->AddWindow(m_window);
        m_app->SetMainWnd(m_window);
        m_app->SetActiveWnd(m_window);
        m_window->Show();
        m_button = new ClickWnd(m_window);
        m_manager->OpenWindow(m_button);
        m_manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true);
    }
    // May run twice in a row, as it does when a test ends with Stop and TearDown follows, because
    // m_app is cleared. The other pointers are not, so they must not be used again before Start
    // has set them.
    void Stop()
    {
        delete m_app;   // the desktop and its manager go with it
        m_app = nullptr;
        plat::Message msg;
        // Takes out messages that are still queued, so that the next application does not receive
        // those of the deleted one.
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
    }
    // One frame as the engine runs it: the time step, the windows, then the replay tick.
    void Frame(Timer& timer)
    {
        // In a replay this advances the clock by the recorded step of the next tick;
        // PlayNextReplayStep then feeds the events of that same tick. Swapping the two would let
        // events act before their time.
        m_manager->FrameTick(timer);
        // A command may queue another one, so the queue is emptied rather than handled once.
        while (m_manager->HasQueuedCommands())
            m_manager->HandleEvent(GUIWndManager::EV_COMMAND, 0, 0, 0, true, false);
        // Asked only now, because the replay may have ended earlier in the frame.
        if (m_manager->IsReplaying())
            m_manager->PlayNextReplayStep();
    }

    std::filesystem::path m_folder;
    BasicApp* m_app = nullptr;
    ReplayManager* m_manager = nullptr;
    MainDesktopWnd* m_window = nullptr;
    ClickWnd* m_button = nullptr;
    bool m_startedHere = false;
};

TEST_F(GUIReplayTest, RecordedClicksActInTheirFramesAndLiveInputIsShutOut)
{
    m_manager->ApplyRecordOptions(nullptr, Fixture("replay_click.txt").c_str(), nullptr);
    ASSERT_TRUE(m_manager->IsReplaying());
    ASSERT_EQ(m_manager->GetRecord().ticks.size(), 2u);
    // With seed 0 the first number is (0 * 214013 + 2531011) >> 16 = 38.
    EXPECT_EQ(m_manager->NewRandomSeed(), 38u);   // from the file's seed 0
    Timer timer;
    timer.ElapsedMs();
    const uint32_t clock = m_manager->GetGuiClock();
    Frame(timer);
    EXPECT_EQ(m_manager->GetGuiClock() - clock, 16u);   // the recorded step, not the real one
    EXPECT_EQ(m_button->clicks, (std::vector<int>{5}));
    // A live click in the middle of the replay changes nothing.
    m_manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, 50, 40, 0, false, true);
    EXPECT_EQ(m_button->clicks, (std::vector<int>{5}));
    // The key table still holds the recorded press, so the live release was kept out of the state
    // as well as away from the window.
    EXPECT_EQ(m_manager->GetInputState().keys[plat::VK_LBUTTON], 1);
    Frame(timer);
    EXPECT_EQ(m_button->clicks, (std::vector<int>{5, 6}));
    // The two recorded steps add up: 16 + 17 = 33.
    EXPECT_EQ(m_manager->GetGuiClock() - clock, 33u);
    ASSERT_NE(m_manager->dialog0, nullptr);
    EXPECT_TRUE(m_manager->dialog0->texts.empty());
    // Both ticks are used up, so this third frame finds none left, ends the replay and shows the
    // message.
    Frame(timer);
    EXPECT_FALSE(m_manager->IsReplaying());
    EXPECT_EQ(m_manager->finished, 1);
    ASSERT_EQ(m_manager->dialog0->texts.size(), 1u);
    EXPECT_EQ(m_manager->dialog0->texts[0], u"Replaying finished");
    EXPECT_EQ(m_manager->dialog0->runs[0], (std::vector<int>{2, 384, 256}));
    // Live input counts again.
    m_manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, 50, 40, 0, false, true);
    EXPECT_EQ(m_button->clicks, (std::vector<int>{5, 6, 5}));
}

// The windows ask for the pointer where the recording had it: a click in the tactical view is aimed
// at the field under the recorded pointer, wherever the platform's pointer happens to stand.
TEST_F(GUIReplayTest, WindowsSeeTheRecordedPointerNotThePlatformOne)
{
    m_manager->ApplyRecordOptions(nullptr, Fixture("replay_click.txt").c_str(), nullptr);
    ASSERT_TRUE(m_manager->IsReplaying());
    const BasicWnd& platform = *m_window;
    // If the platform's pointer already stood at (50, 40), the checks below would pass without a
    // replay. The base class reference reads the platform's position instead of the replayed one.
    ASSERT_FALSE(platform.GetMouseX() == 50 && platform.GetMouseY() == 40);
    Timer timer;
    timer.ElapsedMs();
    Frame(timer);
    EXPECT_EQ(m_button->GetMouseX(), 50);
    EXPECT_EQ(m_button->GetMouseY(), 40);
    // A live move during the replay leaves the windows' pointer where the recording has it.
    m_manager->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, 30, 30, 0, false, true);
    EXPECT_EQ(m_button->GetMouseX(), 50);
    EXPECT_EQ(m_button->GetMouseY(), 40);
}

TEST_F(GUIReplayTest, EmptyAndMissingReplaysEndInTheFirstFrame)
{
    for (const char* file : {"replay_empty.txt", "replay_missing.txt"}) {
        SCOPED_TRACE(file);
        // SetUp has already started an application, so it is stopped first; each file then gets a
        // manager that has not finished a replay before.
        Stop();
        Start();
        m_manager->ApplyRecordOptions(nullptr, Fixture(file).c_str(), nullptr);
        // True even for the missing file: the replay starts with no ticks and ends by the usual
        // path, message included.
        EXPECT_TRUE(m_manager->IsReplaying());
        Timer timer;
        timer.ElapsedMs();
        Frame(timer);
        EXPECT_FALSE(m_manager->IsReplaying());
        ASSERT_NE(m_manager->dialog0, nullptr);
        EXPECT_EQ(m_manager->dialog0->texts, (std::vector<std::u16string>{u"Replaying finished"}));
    }
}

TEST_F(GUIReplayTest, ABrokenReplayPlaysWhatItReadAndTheGameGoesOn)
{
    // Called directly, loading reports the failure; ApplyRecordOptions below still starts a replay
    // with whatever could be read.
    EXPECT_EQ(m_manager->LoadReplay(Fixture("replay_broken.txt").c_str()), -1);
    EXPECT_EQ(m_manager->LoadReplay(Fixture("replay_missing.txt").c_str()), -1);
    m_manager->ApplyRecordOptions(nullptr, Fixture("replay_broken.txt").c_str(), nullptr);
    // The seed stands in the header, which was read before the damage.
    EXPECT_EQ(m_manager->GetMasterSeed(), 3);
    ASSERT_EQ(m_manager->GetRecord().ticks.size(), 2u);
    // Only the click survives the first tick's checks.
    EXPECT_EQ(m_manager->GetRecord().ticks[0].events.size(), 1u);
    Timer timer;
    timer.ElapsedMs();
    // Two frames for the two ticks and one to end the replay; the fourth shows that running on
    // does no harm.
    for (int frame = 0; frame < 4; ++frame)
        Frame(timer);
    EXPECT_FALSE(m_manager->IsReplaying());
    EXPECT_EQ(m_button->clicks, std::vector<int>{});   // (10, 10) lies outside the button
}

TEST_F(GUIReplayTest, AFocusEventRestoresTheRecordedState)
{
    const std::string path = (m_folder / "focus.txt").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // replay opens it.
    std::ofstream(path) << "GUI_SLIDESHOW_RECORD RANDSEED 0 TICK 5 11 12 MSG 4 0 0 0 " << StateBlock(30, 31, 65)
                        << " END_OF_TICK END_OF_GUI_SLIDESHOW_RECORD";
    m_manager->ApplyRecordOptions(nullptr, path.c_str(), nullptr);
    Timer timer;
    timer.ElapsedMs();
    Frame(timer);
    // The state block's (30, 31) wins over the tick's own (11, 12), because the event is fed after
    // the tick has set the pointer.
    EXPECT_EQ(m_manager->GetInputState().x, 30);
    EXPECT_EQ(m_manager->GetInputState().y, 31);
    EXPECT_TRUE(m_manager->IsKeyDown(65));
}

TEST_F(GUIReplayTest, ARecordedRunIsWrittenAtShutdownAndReplaysTheSame)
{
    const std::string path = (m_folder / "run.txt").string();
    m_manager->ApplyRecordOptions(path.c_str(), nullptr, nullptr);
    EXPECT_FALSE(m_manager->IsRecording());   // from the first time step on
    std::vector<uint32_t> seeds;
    // Drawn before the first frame, so a replay can match these numbers only if the seed is in
    // place as soon as the options are applied.
    for (int n = 0; n < 3; ++n)
        seeds.push_back(m_manager->NewRandomSeed());
    Timer timer;
    timer.ElapsedMs();
    m_manager->SetFpsLimit(0);
    Frame(timer);
    EXPECT_TRUE(m_manager->IsRecording());
    // Input between two frames belongs to the tick the earlier frame opened, here tick 0, and so
    // does the sound.
    m_manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, 50, 40, 0, false, true);
    m_manager->RecordSoundEvent("click.wav");
    Frame(timer);
    m_manager->HandleEvent(GUIWndManager::EV_FOCUS, 0, 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, 50, 40, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_COMMAND, 0, 0, 0, true, false);   // not recordable
    // Three events were handled since the last frame, but the command is left out; the focus event
    // comes first and brings the state with it.
    ASSERT_EQ(m_manager->GetCurrentTick().events.size(), 2u);
    EXPECT_NE(m_manager->GetCurrentTick().events[0].state, nullptr);
    Frame(timer);
    // The third frame closed the second tick and opened a new, empty one, which is held apart from
    // the finished ticks.
    ASSERT_EQ(m_manager->GetRecord().ticks.size(), 2u);
    EXPECT_TRUE(m_manager->GetCurrentTick().events.empty());
    EXPECT_EQ(m_button->clicks, (std::vector<int>{5, 6}));
    Stop();

    GUIInputRecord written;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_EQ(LoadText(written, text.str()), 0);
    EXPECT_EQ(written.randomSeed, 77);
    // One more than the two finished ticks: the tick still open at shutdown is written too.
    ASSERT_EQ(written.ticks.size(), 3u);
    EXPECT_EQ(written.ticks[0].events.size(), 1u);
    EXPECT_EQ(written.ticks[0].sounds.size(), 1u);
    EXPECT_EQ(written.ticks[1].events.size(), 2u);

    Start();
    m_manager->ApplyRecordOptions(nullptr, path.c_str(), nullptr);
    // Holds because the file carries seed 77 and the numbers are drawn in the same order as
    // before.
    for (uint32_t seed : seeds)
        EXPECT_EQ(m_manager->NewRandomSeed(), seed);
    Frame(timer);
    EXPECT_EQ(m_button->clicks, (std::vector<int>{5}));
    Frame(timer);
    EXPECT_EQ(m_button->clicks, (std::vector<int>{5, 6}));
    Frame(timer);
    // The three recorded ticks are spent, so this extra frame ends the replay.
    Frame(timer);
    EXPECT_FALSE(m_manager->IsReplaying());
}

// A dialog's loop run inside a frame (opened by a timer or a handler) gives frames inside the frame;
// recorded, each was a tick of its own. Replayed, each takes the next tick's time step and events,
// and the enclosing frame's end feeds nothing more.
TEST_F(GUIReplayTest, FramesInsideAFrameTakeTheirOwnTicks)
{
    const std::string path = (m_folder / "nested.txt").string();
    // The steps 10, 20, 30 and 40 make the clock read 10, 30, 60 and 100 after the four ticks, so
    // a tick that is skipped or taken twice shows up in the sums.
    std::ofstream(path, std::ios::binary)
        << "GUI_SLIDESHOW_RECORD RANDSEED 1\r\n"
           "TICK 10 50 40 END_OF_TICK TICK 20 50 40 MSG 5 50 40 1 END_OF_TICK TICK 30 50 40 END_OF_TICK\r\n"
           "TICK 40 50 40 MSG 6 50 40 0 END_OF_TICK END_OF_GUI_SLIDESHOW_RECORD\r\n";
    m_manager->ApplyRecordOptions(nullptr, path.c_str(), nullptr);
    Timer timer;
    timer.ElapsedMs();
    const uint32_t before = GetGUITime();
    m_manager->FrameTick(timer);   // the enclosing frame: tick 0
    EXPECT_EQ(GetGUITime() - before, 10u);
    Frame(timer);                  // inside it: tick 1 with the press
    EXPECT_EQ(GetGUITime() - before, 30u);
    EXPECT_EQ(m_button->clicks, (std::vector<int>{5}));
    Frame(timer);                  // tick 2
    EXPECT_EQ(GetGUITime() - before, 60u);
    m_manager->PlayNextReplayStep();   // the enclosing frame's end
    // Still 3, the tick that comes next: the inner frames moved on past the enclosing frame's
    // tick, and its end must not use up another.
    EXPECT_EQ(m_manager->GetTickIndex(), 3);
    Frame(timer);                  // tick 3 with the release
    EXPECT_EQ(GetGUITime() - before, 100u);
    EXPECT_EQ(m_button->clicks, (std::vector<int>{5, 6}));
    Frame(timer);
    EXPECT_FALSE(m_manager->IsReplaying());
}

// A handler that ends a dialog's loop is back in the loop that ran the dialog before the next event
// of the tick is fed, as it was when recorded: the barrier message that followed the key closing the
// dialog passes the barrier its hiding raised, and the next click reaches the window again.
TEST_F(GUIReplayTest, EventsAfterTheKeyThatClosesADialogComeAfterItsLoop)
{
    // Taken off the manager before it is deleted, so that the manager does not keep a pointer to a
    // freed window.
    m_manager->RemoveWindow(m_button);
    delete m_button;
    auto* opener = new DialogOpenerWnd(m_window);
    m_button = opener;
    m_manager->OpenWindow(opener);
    m_manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true);
    const std::string path = (m_folder / "dialog.txt").string();
    // The release in the first tick opens the dialog, whose loop then plays the second, third and
    // fourth ticks. The fourth brings Return, which ends the loop, and the events after it are fed
    // once the dialog has returned. The last tick clicks the window again.
    std::ofstream(path, std::ios::binary)
        << "GUI_SLIDESHOW_RECORD RANDSEED 1\r\n"
           "TICK 10 50 40 MSG 5 50 40 1 MSG 6 50 40 0 END_OF_TICK\r\n"
           "TICK 10 50 40 MSG 3 0 0 0 END_OF_TICK TICK 10 50 40 END_OF_TICK\r\n"
           "TICK 10 50 40 MSG 14 851981 1 0 MSG 15 13 0 0 MSG 3 0 0 0 END_OF_TICK\r\n"
           "TICK 10 50 40 MSG 5 50 40 1 MSG 6 50 40 0 END_OF_TICK END_OF_GUI_SLIDESHOW_RECORD\r\n";
    m_manager->ApplyRecordOptions(nullptr, path.c_str(), nullptr);
    // Pumps the application instead of calling Frame, because the dialog's loop does the same and
    // both must draw on one replay. The limit ends the test if the replay stalls.
    for (int pass = 0; pass < 100 && m_manager->IsReplaying(); ++pass)
        m_app->PumpMessage();
    EXPECT_FALSE(m_manager->IsReplaying());
    ASSERT_NE(m_manager->loopDialog, nullptr);
    EXPECT_TRUE(m_manager->loopDialog->IsHidden());
    EXPECT_FALSE(m_manager->IsInputBarrierRaised());
    EXPECT_EQ(opener->clicks, (std::vector<int>{5, 6, 5, 6}));
}

TEST_F(GUIReplayTest, AFailedWriteKeepsTheEarlierRecording)
{
    const std::string path = (m_folder / "run.txt").string();
    const std::string earlier = "GUI_SLIDESHOW_RECORD RANDSEED 5 END_OF_GUI_SLIDESHOW_RECORD\r\n";
    std::ofstream(path, std::ios::binary) << earlier;
    // Reads in binary mode, so that the line ends are compared as they were written.
    auto readBack = [&] {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // The press falls between the two frames, so it lands in the first tick; the second tick is
    // open and empty when the recording is written.
    auto recordTwoFrames = [&] {
        m_manager->ApplyRecordOptions(path.c_str(), nullptr, nullptr);
        m_manager->SetFpsLimit(0);
        Timer timer;
        timer.ElapsedMs();
        Frame(timer);
        m_manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, 50, 40, 0, false, true);
        Frame(timer);
    };

    // The temporary file cannot be made (a folder holds its name): the write fails, reported, and
    // the earlier recording stays whole.
    std::filesystem::create_directory(path + ".tmp");
    recordTwoFrames();
    {
        olk::CAssertReturnScope scope;
        EXPECT_EQ(m_manager->WriteRecord(), -1);
    }
    EXPECT_EQ(readBack(), earlier);
    Stop();   // the write at shutdown fails the same way
    EXPECT_EQ(readBack(), earlier);

    // Once it can, the new run replaces the file and no temporary is left.
    std::filesystem::remove(path + ".tmp");
    Start();
    recordTwoFrames();
    Stop();
    GUIInputRecord written;
    ASSERT_EQ(LoadText(written, readBack()), 0);
    // Seed 77 shows that the new run was written; the earlier file had 5.
    EXPECT_EQ(written.randomSeed, 77);
    ASSERT_EQ(written.ticks.size(), 2u);
    EXPECT_EQ(written.ticks[0].events.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(GUIReplayTest, RecordWithReplayPlaysAndGrabWithoutReplayIsReported)
{
    const std::string path = (m_folder / "never.txt").string();
    // When both paths are given the replay wins: nothing is recorded, and no file appears at the
    // record path even after shutdown.
    m_manager->ApplyRecordOptions(path.c_str(), Fixture("replay_empty.txt").c_str(), nullptr);
    EXPECT_TRUE(m_manager->IsReplaying());
    Timer timer;
    timer.ElapsedMs();
    Frame(timer);
    EXPECT_FALSE(m_manager->IsRecording());
    Stop();
    EXPECT_FALSE(std::filesystem::exists(path));
    Start();
    m_manager->ApplyRecordOptions(nullptr, nullptr, "frames");
    EXPECT_TRUE(m_manager->IsGrabbing());
    // Without a replay the manager's own seed is used: 77 * 214013 + 2531011 = 19010012, and
    // shifted right by 16 bits that gives 290.
    EXPECT_EQ(m_manager->NewRandomSeed(), (77u * 214013u + 2531011u) >> 16 & 0x7FFFu);
}

} // namespace
