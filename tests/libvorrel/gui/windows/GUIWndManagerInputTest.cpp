#include "libvorrel/gui/windows/GUIWndManager.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "libvorrel/gui/controls/CGUIToolTip.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatInput.h"
#include "platform/PlatKeys.h"
#include "platform/PlatMessage.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A dialog for the standard slots: records what it was run with and answers with a fixed result.
class ProbeDialog : public CGUIWnd, public IGUIModalDialog
{
public:
    ProbeDialog(GUIScreen* desktop, GUIWndManager& manager) : CGUIWnd(desktop), m_manager(manager)
    {
        SetName("Probe");
        SetRect(40, 30, 100, 60);
        SetStaysInFront(true);
    }
    CGUIWnd* GetDialogWindow() override { return this; }
    int DoModal(int kind, int x, int y, const char16_t*, const char16_t*, void*) override
    {
        runs.push_back({kind, x, y});
        modalWhileRunning = m_manager.GetModalWindow() == this;
        return 4;
    }
    std::vector<std::vector<int>> runs;
    bool modalWhileRunning = false;

private:
    GUIWndManager& m_manager;
};

// The application's side of the manager: commands, dialogs, cursors and the console as a test sees
// them.
class InputManager : public GUIWndManager
{
public:
    bool makesDialogs = false;
    int defaultCursorCalls = 0;
    int DispatchCommand(int code, void* sender, int extra) override
    {
        codes.push_back(code);
        return GUIWndManager::DispatchCommand(code, sender, extra);
    }
    IGUIModalDialog* NewStandardDialog(int index) override
    {
        if (!makesDialogs)
            return nullptr;
        auto* dialog = new ProbeDialog(GetWindow(), *this);
        dialog->SetTag(index);
        return dialog;
    }
    void SetDefaultCursor() override { ++defaultCursorCalls; }
    std::vector<int> codes;
};

// A window that logs the input that reaches it as "name:type" in one list shared by the test.
class InputWnd : public CGUIWnd
{
public:
    InputWnd(DesktopWnd* desktop, const char* name, int x, int y, int w, int h, std::vector<std::string>& log)
        : CGUIWnd(desktop), m_log(log)
    {
        SetName(name);
        SetRect(x, y, w, h);
    }
    int HandleInput(int type, int x, int y, int flags) override
    {
        m_log.push_back(std::string(GetNameText()) + ":" + std::to_string(type));
        inputs.push_back({type, x, y, flags});
        return CGUIWnd::HandleInput(type, x, y, flags);
    }
    int OnKeyDown(int key, int, int) override
    {
        keys.push_back(key);
        return keyAnswer;
    }
    void OnCommandNotify(int key, int, int down) override { notified.push_back({key, down}); }
    bool CanActivate() override { return canActivate; }
    bool CanLoseFocus() override { return canLoseFocus; }

    std::vector<std::vector<int>> inputs;
    std::vector<std::vector<int>> notified;
    std::vector<int> keys;
    int keyAnswer = 1;
    bool canActivate = true;
    bool canLoseFocus = true;

private:
    std::vector<std::string>& m_log;
};

// A window with one button of 40 by 20 (at 10, 10 in the window unless given) that counts the
// button's clicks; it may open another window when the button is pressed.
class ButtonWnd : public CGUIWnd
{
public:
    ButtonWnd(DesktopWnd* desktop, const char* name, int x, int y, int w, int h, int buttonX = 10, int buttonY = 10)
        : CGUIWnd(desktop)
    {
        SetName(name);
        SetRect(x, y, w, h);
        button = new CGUIButton(this);
        button->SetName("Button");
        button->SetRect(buttonX, buttonY, 40, 20);
        AddChild(button, true);
    }
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        if (sender == button && type == CGUIButton::BE_CLICKED)
            ++clicks;
        if (sender == button && type == CGUIButton::BE_PRESSED && opensOnPress && !opened) {
            opened = opensOnPress;
            GetDesktop()->GetGUIWndManager()->OpenWindow(opened);
        }
        return CGUIWnd::HandleEvent(senderName, type, sender);
    }
    int HandleInput(int type, int x, int y, int flags) override
    {
        ++inputs;
        return CGUIWnd::HandleInput(type, x, y, flags);
    }

    CGUIButton* button = nullptr;
    ButtonWnd* opensOnPress = nullptr;   // owned by the manager once opened
    ButtonWnd* opened = nullptr;
    int clicks = 0;
    int inputs = 0;
};

class GUIWndManagerInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!plat::IsStarted()) {
            ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
            m_startedHere = true;
        }
        m_app = new BasicApp(nullptr, "");
        m_manager = new InputManager;
        m_window = new MainDesktopWnd(m_manager, "", nullptr, 0, 0, 320, 200);
        m_window->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        m_app->AddWindow(m_window);
        m_app->SetMainWnd(m_window);
        m_app->SetActiveWnd(m_window);
        m_window->Show();
        m_manager->HandleEvent(GUIWndManager::EV_FOCUS, 0, 0, 0, false, true);
    }
    void TearDown() override
    {
        delete m_app;
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        if (m_startedHere)
            plat::Shutdown();
    }

    InputWnd* Open(const char* name, int x, int y, int w, int h)
    {
        auto* window = new InputWnd(m_window, name, x, y, w, h, log);
        m_manager->OpenWindow(window);
        return window;
    }
    // What the desktop sends when the input barrier message arrives.
    void PassBarrier() { m_manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true); }
    // The pointer goes to (x, y) through the desktop window's own message handling.
    void MoveTo(int x, int y, plat::WParam buttons = 0)
    {
        plat::SendMessage(m_window->GetWindowHandle(), plat::WM_MOUSEMOVE, buttons, plat::MakeLParam(x, y));
    }
    void Click(int type, int x, int y, int flags = 0)
    {
        m_manager->HandleEvent(type, x, y, flags, false, true);
    }

    std::vector<std::string> log;
    BasicApp* m_app = nullptr;
    InputManager* m_manager = nullptr;
    MainDesktopWnd* m_window = nullptr;
    bool m_startedHere = false;
};

TEST_F(GUIWndManagerInputTest, AClickOnOverlappingWindowsReachesOnlyTheFrontOne)
{
    InputWnd* back = Open("back", 0, 0, 200, 150);
    InputWnd* front = Open("front", 100, 50, 200, 150);
    PassBarrier();
    Click(GUIWndManager::EV_LBUTTON_DOWN, 150, 100);
    Click(GUIWndManager::EV_LBUTTON_UP, 150, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"front:5", "front:6"}));
    EXPECT_EQ(m_manager->GetActiveWindow(), front);
    EXPECT_TRUE(m_manager->IsKeyDown(plat::VK_LBUTTON) == false);

    // A click on the part of the back window that nothing covers activates it and brings it forward;
    // the window change raises the barrier. The click's own release still reaches the window, but
    // the barrier holds any other input back until it is passed.
    log.clear();
    Click(GUIWndManager::EV_LBUTTON_DOWN, 20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"back:5"}));
    EXPECT_EQ(m_manager->GetActiveWindow(), back);
    EXPECT_TRUE(back->IsActive());
    EXPECT_FALSE(front->IsActive());
    EXPECT_EQ(m_manager->GetWindowStack()[1], back);   // behind the hidden tooltip only
    EXPECT_TRUE(m_manager->IsInputBarrierRaised());
    Click(GUIWndManager::EV_LBUTTON_UP, 20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"back:5", "back:6"}));
    Click(GUIWndManager::EV_LBUTTON_UP, 20, 20);   // only once
    Click(GUIWndManager::EV_RBUTTON_DOWN, 20, 20);
    m_manager->HandleEvent(GUIWndManager::EV_WHEEL, 1, 0, 0, false, true);
    EXPECT_EQ(log.size(), 2u);
    PassBarrier();
    Click(GUIWndManager::EV_RBUTTON_DOWN, 20, 20);
    EXPECT_EQ(log.back(), "back:9");
    // Windows that refuse activation take the click where they are.
    front->canActivate = false;
    Click(GUIWndManager::EV_LBUTTON_DOWN, 250, 180);
    EXPECT_EQ(log.back(), "front:5");
    EXPECT_EQ(m_manager->GetActiveWindow(), back);
}

// The desktop window's messages go through the application's message loop as a player's clicks do:
// the press on a window behind another activates it and raises the barrier, whose message is queued
// behind the release already waiting. The release still belongs to the click, so the button under
// the pointer is clicked by the first click; a window that the press itself replaced gets nothing.
TEST_F(GUIWndManagerInputTest, TheFirstClickOnAWindowBehindActsOnIt)
{
    auto* back = new ButtonWnd(m_window, "back", 0, 0, 200, 150);
    m_manager->OpenWindow(back);
    auto* front = new ButtonWnd(m_window, "front", 100, 100, 150, 100, 100, 50);
    m_manager->OpenWindow(front);
    auto clickAt = [this](int x, int y) {
        const plat::WindowHandle handle = m_window->GetWindowHandle();
        plat::PostMessage(handle, plat::WM_MOUSEMOVE, 0, plat::MakeLParam(x, y));
        plat::PostMessage(handle, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::MakeLParam(x, y));
        plat::PostMessage(handle, plat::WM_LBUTTONUP, 0, plat::MakeLParam(x, y));
        plat::Message msg;
        for (int pass = 0; pass < 20 && plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE); ++pass)
            m_app->PumpMessage();
    };
    clickAt(210, 160);   // the front window's button, which the back window does not cover
    EXPECT_EQ(front->clicks, 1);
    clickAt(20, 20);    // the back window's button, where nothing covers it
    EXPECT_EQ(m_manager->GetActiveWindow(), back);
    EXPECT_EQ(back->clicks, 1);
    EXPECT_FALSE(m_manager->IsInputBarrierRaised());
    EXPECT_FALSE(back->button->IsPressed());
    clickAt(20, 20);
    EXPECT_EQ(back->clicks, 2);

    // A press that opens another window in front: its release is not the new window's.
    front->opensOnPress = new ButtonWnd(m_window, "popup", 180, 140, 100, 60);
    clickAt(210, 160);
    ASSERT_EQ(front->opened, front->opensOnPress);
    EXPECT_EQ(m_manager->GetActiveWindow(), front->opensOnPress);
    EXPECT_EQ(front->clicks, 1);
    EXPECT_EQ(front->opensOnPress->clicks, 0);
    EXPECT_EQ(front->opensOnPress->inputs, 0);
}

TEST_F(GUIWndManagerInputTest, AClickWhereNoWindowIsActiveActivatesNothing)
{
    InputWnd* a = Open("a", 0, 0, 100, 100);
    InputWnd* b = Open("b", 150, 0, 100, 100);
    PassBarrier();
    m_manager->SetActiveWindow(nullptr);
    EXPECT_FALSE(b->IsActive());
    Click(GUIWndManager::EV_LBUTTON_DOWN, 50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"a:5"}));
    EXPECT_EQ(m_manager->GetActiveWindow(), nullptr);
    EXPECT_FALSE(m_manager->IsInputBarrierRaised());
    // A click where no window lies reaches nobody.
    Click(GUIWndManager::EV_LBUTTON_DOWN, 300, 190);
    EXPECT_EQ(log.size(), 1u);
    (void)a;
}

TEST_F(GUIWndManagerInputTest, AModalWindowTakesAllInputAndHearsOfPressesOutside)
{
    InputWnd* plain = Open("plain", 0, 0, 320, 200);
    InputWnd* dialog = Open("dialog", 100, 50, 100, 80);
    dialog->SetModal(true);
    EXPECT_EQ(m_manager->GetModalWindow(), dialog);
    PassBarrier();
    Click(GUIWndManager::EV_LBUTTON_DOWN, 10, 10, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"dialog:20"}));
    EXPECT_EQ(dialog->inputs.back(), (std::vector<int>{20, 10, 10, 1}));
    Click(GUIWndManager::EV_LBUTTON_DOWN, 120, 60);
    Click(GUIWndManager::EV_LBUTTON_UP, 120, 60);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 'K', 1, 0, false, true);
    EXPECT_EQ(log, (std::vector<std::string>{"dialog:20", "dialog:5", "dialog:6", "dialog:14"}));

    // A shown modal window that is not the manager's modal window shuts every window out.
    log.clear();
    m_manager->SetModalWindow(nullptr);
    Click(GUIWndManager::EV_LBUTTON_DOWN, 120, 60);
    Click(GUIWndManager::EV_LBUTTON_DOWN, 10, 10);
    EXPECT_TRUE(log.empty());
    // Hidden, it no longer counts.
    dialog->SetModal(false);
    dialog->SetModal(true);
    dialog->Hide();
    PassBarrier();
    Click(GUIWndManager::EV_LBUTTON_DOWN, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"plain:5"}));
    // Nor does it keep the keys that no hotkey took from the other windows.
    ASSERT_EQ(m_manager->GetModalWindow(), dialog);
    plain->notified.clear();
    m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, 'R', 0, 0, false, true);
    EXPECT_EQ(plain->notified, (std::vector<std::vector<int>>{{'R', 0}}));
    dialog->SetModal(false);
    EXPECT_EQ(m_manager->GetModalWindow(), nullptr);
}

TEST_F(GUIWndManagerInputTest, KeysGoToActiveWindowsAndOnlyUnconsumedOnesToTheHotkeys)
{
    InputWnd* a = Open("a", 0, 0, 100, 100);
    PassBarrier();
    static int fired = 0;
    fired = 0;
    const int id = a->AddHotkey("Q", [](CGUICmdTarget*) { ++fired; }, false);
    ASSERT_GT(id, 0);
    struct Case { int answer; int fired; };
    for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
        fired = 0;
        a->keyAnswer = c.answer;
        m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 'Q', 1, 0, false, true);
        m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, 'Q', 0, 0, false, true);
        EXPECT_EQ(fired, c.fired) << c.answer;
    }
    EXPECT_EQ(a->keys, (std::vector<int>{'Q', 'Q'}));
    // The character in the high half of a key-down reaches the window with the key.
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, ('a' << 16) | 'A', 1, 0, false, true);
    EXPECT_EQ(a->inputs.back()[1], ('a' << 16) | 'A');
    // Inactive windows get no keys, wheels or button-ups.
    m_manager->SetActiveWindow(nullptr);
    log.clear();
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 'Z', 1, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, 'Z', 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_WHEEL, -2, 0, 0, false, true);
    Click(GUIWndManager::EV_LBUTTON_UP, 10, 10);
    EXPECT_TRUE(log.empty());
    // Character events reach no window.
    m_manager->SetActiveWindow(a);
    log.clear();
    m_manager->HandleEvent(GUIWndManager::EV_CHAR, 'a', 1, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_WHEEL, -2, 0, 0, false, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a:13"}));
}

TEST_F(GUIWndManagerInputTest, PointerMovesReachActiveWindowsAndHeldMovesCarryThePosition)
{
    InputWnd* a = Open("a", 0, 0, 100, 100);
    PassBarrier();
    MoveTo(30, 40);
    MoveTo(35, 45, plat::MK_LBUTTON);
    ASSERT_EQ(a->inputs.size(), 3u);
    EXPECT_EQ(a->inputs[0][0], GUIWndManager::EV_MOUSE_MOVE);
    EXPECT_EQ(a->inputs[1], (std::vector<int>{GUIWndManager::EV_HELD_MOVE, 35, 45, int(plat::MK_LBUTTON)}));
    EXPECT_EQ(a->inputs[2], (std::vector<int>{GUIWndManager::EV_MOUSE_MOVE, 5, 5, int(plat::MK_LBUTTON)}));
    EXPECT_EQ(m_manager->GetInputState().x, 35);
    EXPECT_EQ(m_manager->GetInputState().y, 45);
    // A held move from outside ends at the first window without effect.
    log.clear();
    m_manager->HandleEvent(GUIWndManager::EV_HELD_MOVE, 1, 1, 1, false, true);
    EXPECT_TRUE(log.empty());
}

TEST_F(GUIWndManagerInputTest, WindowsThatActivateUnderThePointer)
{
    InputWnd* a = Open("a", 0, 0, 100, 100);
    InputWnd* b = Open("b", 150, 0, 100, 100);
    InputWnd* c = Open("c", 0, 110, 100, 80);
    PassBarrier();
    for (InputWnd* w : {a, b, c})
        w->SetHoverActivation(1);
    // Mode 1: active, the stack order stays.
    MoveTo(50, 50);
    EXPECT_EQ(m_manager->GetActiveWindow(), a);
    EXPECT_EQ(m_manager->GetWindowStack()[1], c);
    // A held button keeps the focus where it is.
    m_manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, 50, 50, 1, false, true);
    MoveTo(180, 50, plat::MK_LBUTTON);
    EXPECT_EQ(m_manager->GetActiveWindow(), a);
    m_manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, 180, 50, 0, false, true);
    // A window that will not lose the focus keeps it.
    a->canLoseFocus = false;
    MoveTo(181, 50);
    EXPECT_EQ(m_manager->GetActiveWindow(), a);
    a->canLoseFocus = true;
    // Mode 2 also brings the window to the front.
    b->SetHoverActivation(2);
    MoveTo(182, 50);
    EXPECT_EQ(m_manager->GetActiveWindow(), b);
    EXPECT_EQ(m_manager->GetWindowStack()[1], b);
    // An active window of mode 0 keeps the focus.
    b->SetHoverActivation(0);
    MoveTo(50, 150);
    EXPECT_EQ(m_manager->GetActiveWindow(), b);
}

TEST_F(GUIWndManagerInputTest, ShowingAndHidingTopWindowsMoveTheActivity)
{
    InputWnd* a = Open("a", 0, 0, 100, 100);
    InputWnd* b = Open("b", 0, 0, 100, 100);
    EXPECT_EQ(m_manager->GetActiveWindow(), b);
    b->Hide();
    EXPECT_EQ(m_manager->GetActiveWindow(), a);
    EXPECT_TRUE(a->IsActive());
    b->Show();
    EXPECT_EQ(m_manager->GetActiveWindow(), b);
    EXPECT_EQ(m_manager->GetWindowStack()[1], b);
    // Windows the manager does not hold are nobody's business but their own.
    std::vector<std::string> loose;
    InputWnd outside(m_window, "outside", 0, 0, 10, 10, loose);
    outside.Hide();
    outside.Show();
    EXPECT_EQ(m_manager->GetActiveWindow(), b);
    EXPECT_EQ(m_manager->FindWindow(&outside), nullptr);
}

TEST_F(GUIWndManagerInputTest, ACloseRequestDeletesTheWindowAtTheNextUpdate)
{
    InputWnd* a = Open("a", 0, 0, 100, 100);
    InputWnd* b = Open("b", 0, 0, 100, 100);
    m_manager->PostWindowRequest(b, GUIWndManager::QUEUE_CLOSE_WINDOW);
    m_window->Update();
    EXPECT_EQ(m_manager->FindWindow(b), nullptr);
    EXPECT_EQ(m_manager->GetActiveWindow(), a);
    EXPECT_EQ(m_manager->GetWindowStack().size(), 2u);   // the tooltip and a
    // A window deleted by its owner leaves the manager with it.
    m_manager->SetModalWindow(a);
    delete a;
    EXPECT_EQ(m_manager->GetModalWindow(), nullptr);
    EXPECT_EQ(m_manager->GetActiveWindow(), nullptr);
    EXPECT_EQ(m_manager->GetWindowStack().size(), 1u);
}

TEST_F(GUIWndManagerInputTest, PointsOverControlsOfAWindowOrOfOneInFrontOfIt)
{
    InputWnd* back = Open("back", 0, 0, 300, 200);
    InputWnd* front = Open("front", 100, 50, 150, 100);
    auto* backControl = new CGUIControl(back);
    backControl->SetRect(10, 10, 20, 20);
    back->AddChild(backControl, false);
    auto* frontControl = new CGUIControl(front);
    frontControl->SetRect(10, 10, 20, 20);
    front->AddChild(frontControl, false);
    struct Case { CGUIWnd* window; int x, y; bool over; };
    const Case cases[] = {
        {back, 15, 15, true},     // its own control
        {back, 115, 65, true},    // a control of the window in front
        {back, 60, 60, false},    // bare window
        {front, 15, 15, false},   // behind it: not asked
        {front, 115, 65, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_manager->IsPointOverControls(c.window, c.x, c.y), c.over) << c.x << "," << c.y;
    front->Hide();
    EXPECT_FALSE(m_manager->IsPointOverControls(back, 115, 65));
}

TEST_F(GUIWndManagerInputTest, HotkeysOfATargetGoWithItAndBadTextsRegisterNothing)
{
    auto* window = new CGUIWnd(m_window);
    const size_t before = m_manager->GetHotkeys().size();
    EXPECT_EQ(window->AddHotkey("F+Ctrl", [](CGUICmdTarget*) {}, false), -1);
    EXPECT_EQ(window->AddHotkey("ctrl+F", [](CGUICmdTarget*) {}, false), -1);
    const int first = window->AddHotkey("Ctrl+Alt+F", [](CGUICmdTarget*) {}, false);
    const int second = window->AddHotkeyCode(plat::VK_F1 + 1, HOTKEY_SHIFT, [](CGUICmdTarget*) {}, true);
    ASSERT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(window->GetHotkeyIds(), (std::vector<int>{first, second}));
    const GUIHotkey& hotkey = *m_manager->GetHotkeys()[before];
    EXPECT_EQ(hotkey.key, 'F');
    EXPECT_EQ(hotkey.modifiers, HOTKEY_CTRL | HOTKEY_ALT);
    window->RemoveHotkey(first);
    EXPECT_EQ(window->GetHotkeyIds(), (std::vector<int>{second}));
    window->RemoveHotkey(first);   // unknown now: nothing
    EXPECT_EQ(m_manager->GetHotkeys().size(), before + 1);
    delete window;
    EXPECT_EQ(m_manager->GetHotkeys().size(), before);
    // Without a window manager nothing can be registered.
    CGUIWnd detached(nullptr);
    EXPECT_EQ(detached.AddHotkey("A", [](CGUICmdTarget*) {}, false), -1);
}

// A console that keeps what is printed and offers one line.
class TestConsole : public IGUIConsole
{
public:
    explicit TestConsole(CGUIWnd* window) : m_window(window) {}
    CGUIWnd* GetConsoleWindow() override { return m_window; }
    void Print(const olk::CWString& text, bool hypertext) override
    {
        printed.push_back(std::u16string(text.c_str()) + (hypertext ? u"#" : u""));
    }
    olk::CWString GetLastLine() override { return olk::CWString(u"help"); }
    std::vector<std::u16string> printed;

private:
    CGUIWnd* m_window;
};

class LineTaker : public CGUIConsoleInterpreter
{
public:
    LineTaker(int answer, std::vector<std::u16string>& lines) : m_answer(answer), m_lines(lines) {}
    int ExecuteLine(const olk::CWString& line) override
    {
        m_lines.push_back(line.c_str());
        return m_answer;
    }

private:
    int m_answer;
    std::vector<std::u16string>& m_lines;
};

TEST_F(GUIWndManagerInputTest, ConsoleLinesNobodyTakesPrintQuestionMarks)
{
    InputWnd* consoleWindow = Open("console", 0, 0, 300, 100);
    InputWnd* other = Open("other", 0, 0, 300, 100);
    TestConsole console(consoleWindow);
    m_manager->SetConsole(&console);
    std::vector<std::u16string> lines;
    other->SetConsoleInterpreter(new LineTaker(1, lines));
    m_manager->PostCommand(0, nullptr, 0);
    m_window->Update();
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"help"}));
    EXPECT_EQ(console.printed, (std::vector<std::u16string>{u"> ???"}));
    // The handler of the manager takes it.
    m_manager->SetConsoleLineHandler(new LineTaker(0, lines));
    m_manager->PostCommand(0, nullptr, 0);
    m_window->Update();
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(console.printed.size(), 1u);
    // Windows print through the manager; the console window toggles.
    other->ConsolePrint(olk::CWString(u"hi"), true);
    EXPECT_EQ(console.printed.back(), u"hi#");
    m_manager->ToggleConsole();
    EXPECT_TRUE(consoleWindow->IsHidden());
    m_manager->ToggleConsole();
    EXPECT_FALSE(consoleWindow->IsHidden());
    m_manager->SetConsole(nullptr);
    other->ConsolePrint(olk::CWString(u"lost"), false);
    EXPECT_EQ(console.printed.size(), 2u);
}

namespace {

// An interpreter that answers every line with its own words through its window, as the command
// terminals do, and then reports it as not handled (or handled).
class AnsweringTaker : public CGUIConsoleInterpreter
{
public:
    AnsweringTaker(CGUIWnd* window, const char16_t* answer, int result)
        : m_window(window), m_answer(answer), m_result(result)
    {
    }
    int ExecuteLine(const olk::CWString&) override
    {
        m_window->ConsolePrint(olk::CWString(m_answer), false);
        return m_result;
    }

private:
    CGUIWnd* m_window;
    const char16_t* m_answer;
    int m_result;
};

} // namespace

// A line is answered once: an interpreter that said "???" itself is not followed by the manager's
// "> ???"; the manager answers only when nobody said anything.
TEST_F(GUIWndManagerInputTest, AnUnknownConsoleLineIsAnsweredOnce)
{
    InputWnd* consoleWindow = Open("console", 0, 0, 300, 100);
    InputWnd* first = Open("first", 0, 0, 300, 100);
    InputWnd* second = Open("second", 0, 0, 300, 100);
    TestConsole console(consoleWindow);
    m_manager->SetConsole(&console);
    std::vector<std::u16string> lines;
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        std::vector<std::u16string> printed;
    };
    const Case cases[] = {
        {"the interpreter's own answer", [&] { first->SetConsoleInterpreter(new AnsweringTaker(first, u"???", -1)); },
         {u"???"}},
        {"a silent interpreter beside it",
         [&] {
             first->SetConsoleInterpreter(new AnsweringTaker(first, u"???", -1));
             second->SetConsoleInterpreter(new LineTaker(1, lines));
         },
         {u"???"}},
        {"silent interpreters only",
         [&] {
             first->SetConsoleInterpreter(new LineTaker(-1, lines));
             second->SetConsoleInterpreter(new LineTaker(1, lines));
         },
         {u"> ???"}},
        {"no interpreter at all", [] {}, {u"> ???"}},
        {"handled with an answer", [&] { first->SetConsoleInterpreter(new AnsweringTaker(first, u"done", 0)); },
         {u"done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->SetConsoleInterpreter(nullptr);
        second->SetConsoleInterpreter(nullptr);
        c.setUp();
        console.printed.clear();
        m_manager->PostCommand(0, nullptr, 0);
        m_window->Update();
        EXPECT_EQ(console.printed, c.printed);
    }
    first->SetConsoleInterpreter(nullptr);
    second->SetConsoleInterpreter(nullptr);
    m_manager->SetConsole(nullptr);
}

TEST_F(GUIWndManagerInputTest, DialogsRunModallyInTheirSlotsAndGiveTheirResult)
{
    // The desktop made the two slots; without dialog classes they stay empty and a dialog answers 0.
    EXPECT_EQ(m_manager->GetDialogSlotCount(), 2);
    EXPECT_EQ(m_manager->ShowDialog(2, 0, u"c", u"t", nullptr, 0), 0);

    m_manager->makesDialogs = true;
    InputWnd* owner = Open("owner", 0, 0, 100, 100);
    owner->Hide();
    CGUIWnd* previousModal = owner;
    m_manager->SetModalWindow(previousModal);
    // Any index outside the slots is dialog 0.
    EXPECT_EQ(m_manager->ShowDialog(3, 7, u"c", u"t", owner, 0), 4);
    auto* dialog = static_cast<ProbeDialog*>(m_manager->GetDialog(0));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTag(), 0);
    EXPECT_TRUE(dialog->modalWhileRunning);
    EXPECT_EQ(dialog->runs, (std::vector<std::vector<int>>{{3, 40, 30}}));
    EXPECT_EQ(m_manager->GetModalWindow(), previousModal);
    EXPECT_FALSE(owner->IsHidden());   // shown again, and active
    EXPECT_EQ(m_manager->GetActiveWindow(), owner);
    EXPECT_EQ(m_manager->RunDialog(1, 1, 5, 6, u"c", u"t", nullptr, 0), 4);
    EXPECT_EQ(static_cast<ProbeDialog*>(m_manager->GetDialog(1))->runs.back(), (std::vector<int>{1, 5, 6}));
    EXPECT_NE(m_manager->GetDialog(1), m_manager->GetDialog(0));
    m_manager->SetModalWindow(nullptr);
}

// Without an application's own dialogs a slot holds the message box, which takes the manager's
// UTF-16 texts as they stand and the caller's extra as a pointer.
TEST_F(GUIWndManagerInputTest, TheStandardDialogIsTheMessageBoxShowingTheGivenTexts)
{
    IGUIModalDialog* made = m_manager->GUIWndManager::NewStandardDialog(0);
    ASSERT_NE(made, nullptr);
    auto* dialog = dynamic_cast<CGUIDialogWnd*>(made->GetDialogWindow());
    ASSERT_NE(dialog, nullptr);
    std::unique_ptr<CGUIDialogWnd> owned(dialog);
    dialog->SetApp(nullptr);   // the test plays the user's part instead of the message loop
    olk::CWString shownText, shownCaption;
    dialog->SetPump([&] {
        shownText = dialog->GetCaption().GetText();
        if (CGUIDrawable* caption = CGUIDrawable::AsDrawable(dialog->FindDirectChild("_Caption")))
            shownCaption = caption->GetCaption().GetText();
        dialog->Yes();
    });
    EXPECT_EQ(made->DoModal(12, 10, 10, u"Title", u"Go on?", nullptr), CGUIDialogWnd::DR_YES);
    EXPECT_TRUE(shownText == u"Go on?");
    EXPECT_TRUE(shownCaption == u"Title");
    EXPECT_TRUE(dialog->IsHidden());
}

TEST_F(GUIWndManagerInputTest, WindowsReachTheEmitterTheCursorAndTheMemoryReport)
{
    InputWnd* a = Open("a", 0, 0, 100, 100);
    EXPECT_EQ(a->GetGUIEmitter(), m_manager->GetGUIEmitter());
    a->SetDefaultCursor();
    EXPECT_EQ(m_manager->defaultCursorCalls, 1);

    class Cursors : public IGUICursorSet
    {
    public:
        explicit Cursors(std::vector<std::string>& chosen) : m_chosen(chosen) {}
        bool Select(const char* name) override
        {
            m_chosen.push_back(name);
            return std::string(name) == "Default";
        }

    private:
        std::vector<std::string>& m_chosen;
    };
    std::vector<std::string> chosen;
    EXPECT_FALSE(m_manager->SetCursor("Default"));   // no set yet
    m_manager->SetCursorSet(new Cursors(chosen));
    EXPECT_TRUE(m_manager->SetCursor("Default"));
    EXPECT_FALSE(m_manager->SetCursor("Busy"));
    EXPECT_EQ(chosen, (std::vector<std::string>{"Default", "Busy"}));

    MemoryUsageReport report;
    m_manager->ReportMemory(report);
    for (const char* name : {"GUIWndManager", "GUIToolTip", "GUIWnd", "Sound", "Music"})
        EXPECT_NE(report.Find(name), nullptr) << name;
}

TEST_F(GUIWndManagerInputTest, TheTooltipShowsTheHintUnderThePointerAndLetsClicksThrough)
{
    CGUIToolTip* tip = m_manager->GetTooltipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(m_manager->GetWindowStack().front(), tip);
    InputWnd* a = Open("a", 0, 0, 200, 150);
    auto* button = new CGUIControl(a);
    button->SetRect(20, 20, 50, 30);
    a->AddChild(button, false);
    olk::CLocString hint;
    hint.SetText(olk::CWString(u"Press me"));
    button->SetTooltip(hint);
    PassBarrier();

    // Over the bare window there is no hint.
    MoveTo(150, 100);
    m_manager->UpdateMouseOverHint();
    EXPECT_TRUE(tip->IsHidden());
    MoveTo(30, 30);
    m_manager->UpdateMouseOverHint();
    ASSERT_FALSE(tip->IsHidden());
    EXPECT_EQ(std::u16string(tip->GetCaption().GetText().c_str()), u"Press me");
    EXPECT_EQ(tip->GetShownAtX(), 30);
    EXPECT_EQ(m_manager->GetWindowStack().front(), tip);
    EXPECT_EQ(m_manager->GetActiveWindow(), a);   // the tooltip never takes the activity
    EXPECT_FALSE(tip->IsActive());
    EXPECT_LE(tip->GetPosY(), 30 - 6);   // above the pointer

    // A window opened now lands right behind the visible tooltip.
    InputWnd* b = Open("b", 150, 100, 100, 80);
    EXPECT_EQ(m_manager->GetWindowStack()[0], tip);
    EXPECT_EQ(m_manager->GetWindowStack()[1], b);
    // Activating it hid the tooltip; shown again, a click on it reaches the window below.
    m_manager->UpdateMouseOverHint();
    ASSERT_FALSE(tip->IsHidden());
    PassBarrier();
    log.clear();
    Click(GUIWndManager::EV_LBUTTON_DOWN, tip->GetPosX() + 1, tip->GetPosY() + 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:5"}));
    EXPECT_EQ(m_manager->GetActiveWindow(), a);
    EXPECT_FALSE(b->IsActive());
    // Moving more than ten pixels away hides it; every move re-arms one delay timer.
    PassBarrier();
    m_manager->UpdateMouseOverHint();
    ASSERT_FALSE(tip->IsHidden());
    MoveTo(30, 40);
    EXPECT_FALSE(tip->IsHidden());
    MoveTo(30, 41);
    EXPECT_TRUE(tip->IsHidden());
    const int timer = tip->GetTimerId();
    MoveTo(31, 42);
    EXPECT_EQ(tip->GetTimerId(), timer);
    if (timer >= 0) {
        EXPECT_NE(m_manager->GetTimers().FindTimer(timer), nullptr);
    }
}

TEST_F(GUIWndManagerInputTest, ReleasingAHeldControlDropsItAndPutsItBack)
{
    InputWnd* window = Open("w", 0, 0, 300, 200);
    auto* panel = new CGUIControl(window);
    panel->SetRect(10, 10, 200, 150);
    window->AddChild(panel, false);
    auto* item = new CGUIControl(panel);
    item->SetRect(5, 5, 20, 20);
    panel->AddChild(item, false);
    item->SetDragEnabled(true);
    PassBarrier();
    window->StartDrag(item);
    ASSERT_EQ(window->GetDraggedObject(), item);
    // Presses and the middle button's release end at a window that holds a control; the right
    // button does not drop a dragged control.
    Click(GUIWndManager::EV_LBUTTON_DOWN, 50, 50);
    Click(GUIWndManager::EV_MBUTTON_UP, 50, 50);
    Click(GUIWndManager::EV_RBUTTON_UP, 50, 50);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(window->GetDraggedObject(), item);
    // The left button drops it: the window hears of the drop, then of the release, and the control
    // that snaps back is in its place again.
    Click(GUIWndManager::EV_LBUTTON_UP, 50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"w:19", "w:6"}));
    EXPECT_EQ(window->GetDraggedObject(), nullptr);
    EXPECT_EQ(item->GetParent(), panel);
    EXPECT_EQ(panel->GetChildCount(), 1);
    EXPECT_FALSE(window->IsInDrop());
}

TEST_F(GUIWndManagerInputTest, APointerMoveWithoutTheButtonEndsDragsWhoseReleaseWasLost)
{
    InputWnd* window = Open("w", 0, 0, 300, 200);
    auto* panel = new CGUIControl(window);
    panel->SetRect(10, 10, 200, 150);
    window->AddChild(panel, false);
    auto* item = new CGUIControl(panel);
    item->SetRect(40, 40, 20, 20);
    panel->AddChild(item, false);
    item->SetDragEnabled(true);
    PassBarrier();
    // A control lifted by a drag whose button-up never arrived goes home at the next plain move.
    item->OnLeftButtonDown(60, 60);
    item->OnLeftDragMove(75, 60, true);
    ASSERT_TRUE(item->IsDragging());
    ASSERT_EQ(window->GetDraggedObject(), item);
    MoveTo(80, 60);
    EXPECT_FALSE(item->IsDragging());
    EXPECT_EQ(window->GetDraggedObject(), nullptr);
    EXPECT_EQ(item->GetParent(), panel);
    EXPECT_EQ(item->GetPosX(), 40);
    EXPECT_EQ(item->GetPosY(), 40);

    // A window dragged by its caption stops following the pointer the same way.
    auto* caption = new CGUIControl(window);
    caption->SetName("_Caption");
    caption->SetRect(0, 0, 300, 20);
    window->AddChild(caption, false);
    window->SetDragEnabled(true);
    window->OnLeftButtonDown(10, 10);   // the press reaches the window and its caption
    caption->OnLeftButtonDown(10, 10);
    window->OnLeftDragMove(30, 10, true);
    ASSERT_TRUE(window->IsDragging());
    MoveTo(90, 60, plat::MK_LBUTTON);   // held: the drag goes on
    EXPECT_TRUE(window->IsDragging());
    MoveTo(95, 60);
    EXPECT_FALSE(window->IsDragging());
}

} // namespace
