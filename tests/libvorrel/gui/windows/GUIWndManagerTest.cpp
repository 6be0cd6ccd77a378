#include "libvorrel/gui/windows/GUIWndManager.h"

#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIFixedFrame.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/core/LogTypes.h"
#include "libvorrel/core/Timer.h"
#include "platform/PlatInput.h"
#include "platform/PlatKeys.h"
#include "platform/PlatTime.h"
#include "platform/PlatWindow.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "tests/libvorrel/gui/GUITestTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class RecordingManager : public GUIWndManager
{
public:
    std::vector<int> codes;
    bool allowQuit = true;

    int DispatchCommand(int code, void*, int) override
    {
        codes.push_back(code);
        return code;
    }
    bool CanQuit() override { return allowQuit; }
    void OnResize(int width, int height, int kind) override { resizes.push_back({width, height, kind}); }
    std::vector<std::vector<int>> resizes;
};

class GUIWndManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The GL tests of this program keep the SDL backend running to the end: the windows here then
        // live on it, and it stays theirs. Only a backend started here is stopped here.
        if (!plat::IsStarted()) {
            ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
            m_startedHere = true;
        }
        m_app = new BasicApp(nullptr, "");
        m_manager = new RecordingManager;
        m_window = new MainDesktopWnd(m_manager, "", nullptr, 0, 0, 320, 200);
        m_window->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        m_app->AddWindow(m_window);
        m_app->SetMainWnd(m_window);
        m_app->SetActiveWnd(m_window);
        m_window->Show();
    }
    void TearDown() override
    {
        delete m_app;   // deletes the window, which deletes the manager
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        if (m_startedHere)
            plat::Shutdown();
    }

    BasicApp* m_app = nullptr;
    RecordingManager* m_manager = nullptr;
    MainDesktopWnd* m_window = nullptr;
    bool m_startedHere = false;
};

TEST(GUIWndManagerLogTypes, TheManagerOwnsTheProcessLogTypes)
{
    BasicApp app(nullptr, "");
    {
        GUIWndManager manager;
        ASSERT_NE(manager.GetLogTypes(), nullptr);
        EXPECT_EQ(LogTypes::Instance(), manager.GetLogTypes());
        EXPECT_EQ(manager.GetLogTypes()->Root().GetName(), "ROOT");
    }
    EXPECT_EQ(LogTypes::Instance(), nullptr);

    // Log types made before the manager stay the process's.
    LogTypes earlier;
    {
        GUIWndManager manager;
        EXPECT_EQ(manager.GetLogTypes(), nullptr);
        EXPECT_EQ(LogTypes::Instance(), &earlier);
    }
    EXPECT_EQ(LogTypes::Instance(), &earlier);
}

TEST_F(GUIWndManagerTest, AttachedWhenShownWithTheDefaultFrameLimit)
{
    EXPECT_EQ(m_manager->GetWindow(), m_window);
    EXPECT_EQ(m_manager->GetFpsLimit(), GUIWndManager::DEFAULT_FPS_LIMIT);
    EXPECT_EQ(GetSoundHost(), m_manager);
    EXPECT_EQ(m_manager->GetSoundEngine() != nullptr, true);
    EXPECT_NE(m_manager->GetMusicEngine(), nullptr);
}

TEST_F(GUIWndManagerTest, WindowRequestsAndCommandsShareOneQueue)
{
    plat::Message msg;
    m_manager->PostWindowRequest(nullptr, GUIWndManager::QUEUE_CLOSE_WINDOW);   // no window: dropped
    m_manager->PostCommand(4, nullptr, 0);
    m_manager->PostWindowRequest(nullptr, 7);                                    // unknown kind: dropped
    m_manager->PostWindowRequest(nullptr, GUIWndManager::QUEUE_QUIT);
    m_window->Update();
    EXPECT_EQ(m_manager->codes, (std::vector<int>{4}));
    EXPECT_FALSE(m_manager->HasQueuedCommands());
    EXPECT_TRUE(plat::PeekMessage(msg, nullptr, plat::WM_APP_EXIT, plat::WM_APP_EXIT, plat::PM_REMOVE));
    // An empty queue on a command event changes nothing.
    m_manager->HandleEvent(GUIWndManager::EV_COMMAND, 0, 0, 0, true, false);
    EXPECT_EQ(m_manager->codes.size(), 1u);
}

TEST_F(GUIWndManagerTest, PostedCommandsAreDeliveredInOrderAtTheNextUpdate)
{
    EXPECT_EQ(m_window->PostCommand(7, nullptr), 0);
    EXPECT_EQ(m_window->PostCommand(9, m_window), 0);
    EXPECT_TRUE(m_manager->HasQueuedCommands());
    EXPECT_TRUE(m_manager->codes.empty());
    m_window->Update();
    EXPECT_EQ(m_manager->codes, (std::vector<int>{7, 9}));
    EXPECT_FALSE(m_manager->HasQueuedCommands());
}

TEST_F(GUIWndManagerTest, KeyTableFollowsKeyAndButtonEvents)
{
    struct Step { int type; intptr_t value; int key; bool down; };
    const Step steps[] = {
        {GUIWndManager::EV_KEY_DOWN, ('a' << 16) | 'A', 'A', true},
        {GUIWndManager::EV_KEY_UP, 'A', 'A', false},
        {GUIWndManager::EV_LBUTTON_DOWN, 5, plat::VK_LBUTTON, true},
        {GUIWndManager::EV_RBUTTON_DOWN, 5, plat::VK_RBUTTON, true},
        {GUIWndManager::EV_MBUTTON_DOWN, 5, plat::VK_MBUTTON, true},
        {GUIWndManager::EV_LBUTTON_UP, 5, plat::VK_LBUTTON, false},
    };
    for (const Step& step : steps) {
        m_manager->HandleEvent(step.type, step.value, 0, 0, false, true);
        EXPECT_EQ(m_manager->IsKeyDown(step.key), step.down) << step.type;
    }
    m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, 100000, 0, 0, false, true);   // outside: ignored
    EXPECT_FALSE(m_manager->IsKeyDown(-1));
    // The table has 222 entries: codes from 222 on leave it alone.
    EXPECT_EQ(GUIWndManager::KEY_COUNT, 222);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 221, 0, 0, false, true);
    EXPECT_TRUE(m_manager->IsKeyDown(221));
    for (intptr_t code : {intptr_t(222), intptr_t(0xFFFF), intptr_t(0x10000 | 222)})
        m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, code, 0, 0, false, true);
    EXPECT_FALSE(m_manager->IsKeyDown(222));
    EXPECT_FALSE(m_manager->IsKeyDown(0xFFFF));
}

TEST_F(GUIWndManagerTest, PointerMovesAddUpAndResizesReachTheHook)
{
    m_manager->HandleEvent(GUIWndManager::EV_FOCUS, 0, 0, 0, false, true);
    const int x = m_manager->GetInputState().x;
    const int y = m_manager->GetInputState().y;
    m_manager->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, 5, -3, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, 10, 20, 1, false, true);
    EXPECT_EQ(m_manager->GetInputState().x, x + 15);
    EXPECT_EQ(m_manager->GetInputState().y, y + 17);
    m_manager->HandleEvent(GUIWndManager::EV_SIZE, 800, 600, 2, false, true);
    EXPECT_EQ(m_manager->resizes, (std::vector<std::vector<int>>{{800, 600, 2}}));
    m_manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, false, true);
    EXPECT_FALSE(m_manager->IsInputBarrierRaised());
}

TEST_F(GUIWndManagerTest, LeftShiftGivesEventsForShiftAndTheLeftSide)
{
    plat::InjectKey(nullptr, plat::VK_SHIFT, true, false, plat::VK_LSHIFT);
    plat::SendMessage(m_window->GetWindowHandle(), plat::WM_KEYDOWN, plat::VK_SHIFT, 1);
    EXPECT_TRUE(m_manager->IsKeyDown(plat::VK_SHIFT));
    EXPECT_TRUE(m_manager->IsKeyDown(plat::VK_LSHIFT));
    EXPECT_FALSE(m_manager->IsKeyDown(plat::VK_RSHIFT));
    plat::InjectKey(nullptr, plat::VK_SHIFT, false, false, plat::VK_LSHIFT);
    plat::SendMessage(m_window->GetWindowHandle(), plat::WM_KEYUP, plat::VK_SHIFT, 0);
    EXPECT_FALSE(m_manager->IsKeyDown(plat::VK_SHIFT));
    EXPECT_FALSE(m_manager->IsKeyDown(plat::VK_LSHIFT));
}

TEST_F(GUIWndManagerTest, QuitEventPostsTheExitMessageUnlessRefused)
{
    plat::Message msg;
    m_manager->allowQuit = false;
    m_window->OnQuit();
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, plat::WM_APP_EXIT, plat::WM_APP_EXIT, plat::PM_REMOVE));
    m_manager->allowQuit = true;
    m_window->OnQuit();
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, plat::WM_APP_EXIT, plat::WM_APP_EXIT, plat::PM_REMOVE));
    EXPECT_EQ(msg.window, m_window->GetWindowHandle());
    EXPECT_EQ(msg.wParam, 0u);
}

void CountPeriods(uint32_t, uint32_t periods, void* total) { *static_cast<uint32_t*>(total) += periods; }

TEST_F(GUIWndManagerTest, PacingWaitsForTheFrameLimitAndAdvancesTheTimer)
{
    Timer timer;
    uint32_t periods = 0;
    timer.AddCountingCallback(1, CountPeriods, &periods);
    timer.ElapsedMs();
    m_manager->SetFpsLimit(500);   // at least 2 ms a frame
    m_manager->FrameTick(timer);
    EXPECT_GE(m_manager->GetGuiClock(), 2u);
    EXPECT_GE(periods, 1u);
    m_manager->SetFps(42.0f);
    EXPECT_EQ(m_manager->GetFps(), 42.0f);
}

TEST_F(GUIWndManagerTest, LimitsOfZeroAndBelowPaceNothing)
{
    struct Case { int limit; bool sleeps; };
    // 4 frames a second: a frame lasts at least 250 ms; 0 and -5 return at once.
    const Case cases[] = {{0, false}, {-5, false}, {4, true}};
    for (const Case& c : cases) {
        Timer timer;
        timer.ElapsedMs();
        m_manager->SetFpsLimit(c.limit);
        const uint32_t before = m_manager->GetGuiClock();
        const uint32_t start = plat::GetTickCount();
        m_manager->FrameTick(timer);
        const uint32_t took = plat::GetTickCount() - start;
        if (c.sleeps) {
            EXPECT_GE(took, 240u) << c.limit;
            EXPECT_GE(m_manager->GetGuiClock() - before, 240u) << c.limit;
        } else {
            EXPECT_LT(took, 200u) << c.limit;
        }
    }
}

// A fixed frame length: each frame advances the clock and the timers by exactly that, sleeps nothing
// for the frame limit, and a length of 0 gives the real time back.
TEST_F(GUIWndManagerTest, AFixedFrameTimeAdvancesTheClockByItWhateverTheFrameTook)
{
    Timer timer;
    uint32_t periods = 0;
    timer.AddCountingCallback(10, CountPeriods, &periods);
    timer.ElapsedMs();
    m_manager->SetFpsLimit(4);   // 250 ms a frame, were it paced
    SetGuiFixedFrameTime(33);
    const uint32_t before = m_manager->GetGuiClock();
    const uint32_t start = plat::GetTickCount();
    for (int frame = 0; frame < 3; ++frame)
        m_manager->FrameTick(timer);
    const uint32_t took = plat::GetTickCount() - start;
    SetGuiFixedFrameTime(0);
    EXPECT_EQ(m_manager->GetGuiClock() - before, 99u);
    EXPECT_EQ(periods, 9u);
    EXPECT_LT(took, 200u) << "the frame limit slept";
    EXPECT_EQ(GetGuiFixedFrameTime(), 0u);
    // The real time again: the frame limit paces.
    m_manager->FrameTick(timer);
    EXPECT_GE(m_manager->GetGuiClock() - before, 99u + 240u);
    m_manager->SetFpsLimit(0);
}

TEST_F(GUIWndManagerTest, MasterGeneratorGivesReplayableSeeds)
{
    // The base manager's seed is 0. The music engine may have taken seeds when it started: the
    // manager's answers continue the sequence of state 0 wherever it stands.
    std::vector<uint32_t> sequence;
    uint32_t state = 0;
    for (int i = 0; i < 8; ++i) {
        state = state * 214013u + 2531011u;
        sequence.push_back((state >> 16) & 0x7FFFu);
    }
    EXPECT_EQ(sequence[0], 38u);
    const uint32_t first = m_manager->NewRandomSeed();
    auto at = std::find(sequence.begin(), sequence.begin() + 4, first);
    ASSERT_NE(at, sequence.begin() + 4) << first;
    EXPECT_EQ(m_manager->NewRandomSeed(), *(at + 1));
    EXPECT_EQ(m_manager->NewRandomSeed(), *(at + 2));
    GUIWndManager detached;
    EXPECT_EQ(detached.NewRandomSeed(), 0u);   // no master state before Init
}

// Hotkeys fire through the key events that reach the manager.
struct HotkeyLog
{
    static std::vector<std::string>& Fired()
    {
        static std::vector<std::string> fired;
        return fired;
    }
    static void Record(CGUICmdTarget* target) { Fired().push_back(target->GetName().c_str()); }
};

TEST_F(GUIWndManagerTest, OneMatchingHotkeyFiresWithExactModifiers)
{
    GUITestTarget first("first");
    GUITestTarget second("second");
    HotkeyLog::Fired().clear();
    int key = 0;
    int modifiers = 0;
    ASSERT_TRUE(ParseHotkeyText("Ctrl+A", key, modifiers));
    const int ctrlA = m_manager->RegisterHotkey(key, modifiers, &first, &HotkeyLog::Record, false);
    const int f = m_manager->RegisterHotkey('F', 0, &second, &HotkeyLog::Record, false);
    EXPECT_EQ(f, ctrlA + 1);

    auto press = [this](std::initializer_list<int> keys) {
        for (int k : keys)
            m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, k, 0, 0, false, true);
        for (int k : keys)
            m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, k, 0, 0, false, true);
    };
    press({plat::VK_CONTROL, 'A'});
    press({plat::VK_CONTROL, plat::VK_SHIFT, 'A'});   // Ctrl+Shift+A is another hotkey
    press({'A'});
    press({'F'});
    press({plat::VK_LWIN, 'F'});                       // the Windows bit must match too
    EXPECT_EQ(HotkeyLog::Fired(), (std::vector<std::string>{"first", "second"}));

    // Hidden targets never fire; disabled ones only when registered so.
    HotkeyLog::Fired().clear();
    first.SetDisabled(true);
    press({plat::VK_CONTROL, 'A'});
    const int always = m_manager->RegisterHotkey('B', 0, &first, &HotkeyLog::Record, true);
    press({'B'});
    first.SetDisabled(false);
    second.Hide();
    press({'F'});
    EXPECT_EQ(HotkeyLog::Fired(), (std::vector<std::string>{"first"}));

    m_manager->UnregisterHotkey(always);
    m_manager->UnregisterHotkey(always);   // unknown: nothing
    press({'B'});
    EXPECT_EQ(HotkeyLog::Fired().size(), 1u);
    m_manager->UnregisterHotkey(ctrlA);
    m_manager->UnregisterHotkey(f);
    EXPECT_TRUE(m_manager->GetHotkeys().empty());
}

TEST_F(GUIWndManagerTest, TwoHotkeysOnOneKeyFireNeither)
{
    GUITestTarget first("first");
    GUITestTarget second("second");
    HotkeyLog::Fired().clear();
    const int a = m_manager->RegisterHotkey(plat::VK_F1, HOTKEY_ALT, &first, &HotkeyLog::Record, false);
    const int b = m_manager->RegisterHotkey(plat::VK_F1, HOTKEY_ALT, &second, &HotkeyLog::Record, false);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, plat::VK_MENU, 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, plat::VK_F1, 0, 0, false, true);
    EXPECT_TRUE(HotkeyLog::Fired().empty());
    // Once one of them goes, the other fires.
    m_manager->UnregisterHotkey(a);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, plat::VK_F1, 1, 0, false, true);
    EXPECT_EQ(HotkeyLog::Fired(), (std::vector<std::string>{"second"}));
    // A hotkey of modifiers only never fires: no key event carries code -1.
    m_manager->UnregisterHotkey(b);
    HotkeyLog::Fired().clear();
    int key = 0;
    int modifiers = 0;
    ASSERT_TRUE(ParseHotkeyText("Shift", key, modifiers));
    const int shift = m_manager->RegisterHotkey(key, modifiers, &first, &HotkeyLog::Record, false);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, plat::VK_MENU, 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, plat::VK_SHIFT, 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 0xFFFF, 0, 0, false, true);
    EXPECT_TRUE(HotkeyLog::Fired().empty());
    m_manager->UnregisterHotkey(shift);
}


// A window that logs the keys that no hotkey took.
class NotifiedWnd : public CGUIWnd
{
public:
    NotifiedWnd(DesktopWnd* desktop, const char* name, int layer = 0) : CGUIWnd(desktop)
    {
        SetName(name);
        SetStaysInFront(layer > 0);
        SetStaysBehind(layer < 0);
    }
    void OnCommandNotify(int key, int modifiers, int down) override { notified.push_back({key, modifiers, down}); }
    std::vector<std::vector<int>> notified;
};

// The stack by names, without the two hidden standard dialogs the desktop opened at start.
std::vector<std::string> StackNames(const GUIWndManager& manager)
{
    std::vector<std::string> names;
    for (CGUIWnd* window : manager.GetWindowStack())
        if (std::strcmp(window->GetName().c_str(), "_VRL_DefaultDlgWnd") != 0)
            names.push_back(window->GetName().c_str());
    return names;
}

TEST_F(GUIWndManagerTest, OpenedWindowsTakeTheFrontOfTheirLayer)
{
    auto* a = new NotifiedWnd(m_window, "a");
    auto* tip = new NotifiedWnd(m_window, "tip", 1);
    auto* b = new NotifiedWnd(m_window, "b");
    auto* back = new NotifiedWnd(m_window, "back", -1);
    auto* back2 = new NotifiedWnd(m_window, "back2", -1);
    // The standard dialogs are on the stack from the start, hidden.
    ASSERT_EQ(m_manager->GetDialogSlotCount(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(m_manager->GetDialog(i), nullptr);
        EXPECT_TRUE(m_manager->GetDialog(i)->GetDialogWindow()->IsHidden());
    }
    m_manager->OpenWindow(a);
    EXPECT_EQ(m_manager->GetActiveWindow(), a);
    EXPECT_TRUE(a->IsActive());
    m_manager->OpenWindow(tip);
    m_manager->OpenWindow(b);
    m_manager->OpenWindow(back);
    EXPECT_EQ(StackNames(*m_manager), (std::vector<std::string>{"tip", "ToolTip", "b", "a", "back"}));
    // A second window that stays behind goes exactly once, right behind the last ordinary window.
    m_manager->OpenWindow(back2);
    EXPECT_EQ(StackNames(*m_manager), (std::vector<std::string>{"tip", "ToolTip", "b", "a", "back2", "back"}));
    EXPECT_EQ(m_manager->GetActiveWindow(), back2);
    EXPECT_FALSE(b->IsActive());
    EXPECT_TRUE(m_manager->IsInputBarrierRaised());
    m_manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, false, true);
    EXPECT_FALSE(m_manager->IsInputBarrierRaised());

    m_manager->BringToFront(a);
    EXPECT_EQ(StackNames(*m_manager), (std::vector<std::string>{"tip", "ToolTip", "a", "b", "back2", "back"}));
    EXPECT_EQ(m_manager->GetActiveWindow(), a);
    // Depths: front windows nearest to 0, each visible one below the one in front of it.
    int previous = 0;
    for (CGUIWnd* window : m_manager->GetWindowStack()) {
        if (window->IsHidden())
            continue;   // the tooltip: hidden windows keep their depth
        EXPECT_LE(window->GetZOffset(), previous - 2) << window->GetName().c_str();
        EXPECT_EQ(window->GetLayer(), 0);   // the definition's own, untouched by the stacking
        previous = window->GetZOffset();
    }
}

// An object lifted for a drag is raised above the rest of its window and may reach deeper than the
// window did: the windows are restacked at the lift, so that the window keeps clear of the window in
// front of it, and again when the object is put back.
TEST_F(GUIWndManagerTest, LiftingAnObjectForADragRestacksTheWindows)
{
    auto* front = new NotifiedWnd(m_window, "front");
    auto* back = new NotifiedWnd(m_window, "back");
    front->SetRect(0, 0, 100, 100);
    back->SetRect(0, 0, 100, 100);
    auto* panel = new CGUIWnd(m_window);
    panel->SetRect(10, 10, 60, 60);
    panel->SetZOffset(2);
    back->AddChild(panel, false);
    auto* item = new CGUIWnd(m_window);   // a deep item: it has two levels of its own below
    item->SetRect(5, 5, 20, 20);
    item->SetZOffset(2);
    item->SetDragEnabled(true);
    panel->AddChild(item, false);
    auto* inner = new CGUIWnd(m_window);
    inner->SetZOffset(3);
    item->AddChild(inner, false);
    auto* innermost = new CGUIWnd(m_window);
    innermost->SetZOffset(3);
    inner->AddChild(innermost, false);
    m_manager->OpenWindow(back);
    m_manager->OpenWindow(front);
    ASSERT_EQ(StackNames(*m_manager), (std::vector<std::string>{"ToolTip", "front", "back"}));
    // The deepest depth the window's objects reach stays in front of the window in front of it.
    auto clear = [&] { return back->GetZOffset() + back->GetSubtreeDepth() < front->GetZOffset(); };
    ASSERT_EQ(back->GetSubtreeDepth(), 10);
    EXPECT_TRUE(clear());

    item->OnLeftButtonDown(20, 20);
    item->OnLeftDragMove(40, 20, false);
    ASSERT_TRUE(item->IsDragging());
    ASSERT_EQ(item->GetParent(), back);
    EXPECT_EQ(item->GetZOffset(), 8);   // the window's depth once the item is in it
    EXPECT_EQ(back->GetSubtreeDepth(), 14);
    EXPECT_TRUE(clear());

    item->OnDragReleased(40, 20);
    item->EndDragOrMove();
    back->EndDrag(true);
    EXPECT_EQ(item->GetParent(), panel);
    EXPECT_EQ(item->GetZOffset(), 2);
    EXPECT_EQ(back->GetSubtreeDepth(), 10);
    EXPECT_TRUE(clear());
}

TEST_F(GUIWndManagerTest, HidingTheActiveWindowActivatesTheFirstVisibleBelow)
{
    auto* a = new NotifiedWnd(m_window, "a");
    auto* b = new NotifiedWnd(m_window, "b");
    auto* c = new NotifiedWnd(m_window, "c");
    m_manager->OpenWindow(a);
    m_manager->OpenWindow(b);
    m_manager->OpenWindow(c);
    b->Hide();   // a top window tells the manager itself
    EXPECT_EQ(m_manager->GetActiveWindow(), c);
    m_manager->PostCommand(5, c, 0);
    m_manager->PostCommand(6, a, 0);
    c->Hide();
    EXPECT_EQ(m_manager->GetActiveWindow(), a);   // b is hidden: a is the first visible below
    EXPECT_EQ(StackNames(*m_manager), (std::vector<std::string>{"ToolTip", "a", "c", "b"}));
    m_window->Update();
    EXPECT_EQ(m_manager->codes, (std::vector<int>{6}));   // c's queued command went with it
    // Nothing visible below: the hidden window stays the active one.
    a->Hide();
    EXPECT_EQ(m_manager->GetActiveWindow(), a);

    // Removing clears the active window only when the removed one reports itself active.
    EXPECT_EQ(m_manager->RemoveWindow(b), b);
    EXPECT_EQ(m_manager->GetActiveWindow(), a);
    EXPECT_EQ(m_manager->RemoveWindow(b), nullptr);
    EXPECT_EQ(m_manager->RemoveWindow(a), a);
    EXPECT_EQ(m_manager->GetActiveWindow(), nullptr);
    delete a;
    delete b;
}

TEST_F(GUIWndManagerTest, KeysNoHotkeyTookReachTheShownEnabledWindows)
{
    auto* a = new NotifiedWnd(m_window, "a");
    auto* b = new NotifiedWnd(m_window, "b");
    auto* c = new NotifiedWnd(m_window, "c");
    m_manager->OpenWindow(a);
    m_manager->OpenWindow(b);
    m_manager->OpenWindow(c);
    b->Disable();
    c->Hide();
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, plat::VK_SHIFT, 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 'Q', 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, 'Q', 0, 0, false, true);
    EXPECT_EQ(a->notified, (std::vector<std::vector<int>>{{plat::VK_SHIFT, 4, 1}, {'Q', 4, 1}, {'Q', 4, 0}}));
    EXPECT_TRUE(b->notified.empty());
    EXPECT_TRUE(c->notified.empty());
    // A hotkey that fires keeps the key from the windows; a modal window takes the rest alone.
    GUITestTarget target("target");
    const int id = m_manager->RegisterHotkey('Q', HOTKEY_SHIFT, &target, [](CGUICmdTarget*) {}, false);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 'Q', 0, 0, false, true);
    EXPECT_EQ(a->notified.size(), 3u);
    m_manager->UnregisterHotkey(id);
    b->Enable();
    m_manager->SetModalWindow(b);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 'R', 0, 0, false, true);
    EXPECT_EQ(a->notified.size(), 3u);
    EXPECT_EQ(b->notified, (std::vector<std::vector<int>>{{'R', 4, 1}}));
    m_manager->SetModalWindow(nullptr);
}

} // namespace
