/*
 * Sends platform messages to BasicWnd windows on the headless backend and checks which handlers
 * run, with what arguments, and what state the window and its BasicApp keep. The fixture starts
 * the platform, then the application, then one resizable main window, and takes them down after
 * each test. Send delivers a message straight to a window's handle, and RecordingWnd notes the
 * decoded arguments before forwarding most of them to BasicWnd. The tests compare those records
 * with the getters, or look for a posted quit in the queue.
 */
#include "libvorrel/window/BasicWnd.h"

#include "libvorrel/window/BasicApp.h"
#include "platform/PlatInput.h"
#include "platform/PlatKeys.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingWnd : public BasicWnd
{
public:
    using BasicWnd::BasicWnd;

    void OnMouseWheel(int notches, int keyFlags) override
    {
        wheel.push_back(notches);
        BasicWnd::OnMouseWheel(notches, keyFlags);
    }
    void OnMouseMove(int dx, int dy, plat::WParam keyFlags) override
    {
        moves.push_back({dx, dy});
        BasicWnd::OnMouseMove(dx, dy, keyFlags);
    }
    void OnKeyDown(uint32_t key, plat::LParam lParam, int flags) override
    {
        keyFlags.push_back(flags);
        BasicWnd::OnKeyDown(key, lParam, flags);
    }
    void OnSize(int width, int height, int sizeType) override
    {
        sizes.push_back({width, height});
        BasicWnd::OnSize(width, height, sizeType);
    }
    // Unlike the other overrides, this one does not forward to BasicWnd, so counting is its only
    // effect.
    void OnClose() override { ++closes; }

    std::vector<int> wheel;
    std::vector<std::pair<int, int>> moves;
    std::vector<int> keyFlags;
    std::vector<std::pair<int, int>> sizes;
    int closes = 0;
};

class BasicWndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
        m_app = new BasicApp(nullptr, "");
        // MakeWindow registers the window with m_app, so the application has to exist first.
        m_main = MakeWindow(true);
        m_app->SetMainWnd(m_main);
    }
    void TearDown() override
    {
        delete m_app;
        plat::Message msg;
        // Empties the queue after the application is gone, so that a quit or other message left by
        // a test is taken out before shutdown.
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        plat::Shutdown();
    }

    RecordingWnd* MakeWindow(bool resizable)
    {
        auto window = new RecordingWnd(nullptr, 10, 20, 320, 200);
        window->Create(false, false, true, resizable);
        // Registration is what lets messages for the handle reach this object; an unregistered
        // window gets only default handling.
        m_app->AddWindow(window);
        return window;
    }

    plat::LResult Send(BasicWnd* window, uint32_t message, plat::WParam wParam, plat::LParam lParam)
    {
        return plat::SendMessage(window->GetWindowHandle(), message, wParam, lParam);
    }

    // Removes the quit it finds, so a second call is true only if another one was posted in
    // between.
    static bool QuitWaiting()
    {
        plat::Message msg;
        return plat::PeekMessage(msg, nullptr, plat::WM_QUIT, plat::WM_QUIT, plat::PM_REMOVE);
    }

    BasicApp* m_app = nullptr;
    RecordingWnd* m_main = nullptr;
};

TEST_F(BasicWndTest, WheelStepsBecomeWholeNotchesRoundedTowardZero)
{
    struct Case { int delta; int notches; };
    // A notch is 120 units. Division truncates: 119 gives 0, and -359 gives -2 where rounding down
    // would give -3.
    const Case cases[] = {{60, 0}, {240, 2}, {-120, -1}, {-60, 0}, {119, 0}, {-359, -2}};
    // The delta travels in the high 16 bits, so -120 is sent as 0xFF88 and must be read back as
    // signed.
    for (const Case& c : cases)
        Send(m_main, plat::WM_MOUSEWHEEL, plat::MakeWParam(0, c.delta), 0);
    // Deltas below one notch still call the handler, with 0, so there is one record for each
    // message.
    ASSERT_EQ(m_main->wheel.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(m_main->wheel[i], cases[i].notches) << cases[i].delta;
}

TEST_F(BasicWndTest, MinimisingClearsTheRealTimeFlagAndOnlyResizableWindowsFollowSizes)
{
    RecordingWnd* fixed = MakeWindow(false);
    m_app->SetRealTime(true);
    Send(m_main, plat::WM_SIZE, plat::SIZE_MINIMIZED, 0);
    EXPECT_FALSE(m_app->IsRealTime());
    Send(m_main, plat::WM_SIZE, plat::SIZE_RESTORED, plat::MakeLParam(640, 480));
    EXPECT_TRUE(m_app->IsRealTime());
    // The flag belongs to the application, so a message to the fixed window clears it although the
    // main window was just restored.
    Send(fixed, plat::WM_SIZE, plat::SIZE_MAXHIDE, plat::MakeLParam(1, 1));
    EXPECT_FALSE(m_app->IsRealTime());
    // The minimise message is recorded too, as sizes[0]; the restored size is therefore the second
    // entry.
    ASSERT_EQ(m_main->sizes.size(), 2u);
    EXPECT_EQ(m_main->sizes[1], (std::pair<int, int>{640, 480}));
    EXPECT_EQ(m_main->GetClientWidth(), 640);
    EXPECT_TRUE(fixed->sizes.empty());
}

TEST_F(BasicWndTest, ShowingSetsRealTimeAndHidingEveryWindowClearsIt)
{
    EXPECT_FALSE(m_app->IsRealTime());
    m_main->Show();
    EXPECT_TRUE(m_main->IsVisible());
    EXPECT_TRUE(m_app->IsRealTime());
    m_main->Hide();
    EXPECT_FALSE(m_main->IsVisible());
    EXPECT_FALSE(m_app->IsRealTime());
}

TEST_F(BasicWndTest, CloseOfTheMainWindowOnlyPostsQuitWhileOtherWindowsAreRemoved)
{
    RecordingWnd* other = MakeWindow(false);
    // Taken now because other must not be dereferenced once its close message has been handled.
    plat::WindowHandle otherHandle = other->GetWindowHandle();
    // Only this window is shown, so removing it leaves no visible window.
    other->Show();
    EXPECT_EQ(Send(m_main, plat::WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(QuitWaiting());
    // The main window stays registered after its close message, and its OnClose is not called.
    EXPECT_EQ(m_app->FindWindow(m_main->GetWindowHandle()), m_main);
    EXPECT_EQ(m_main->closes, 0);

    EXPECT_EQ(Send(other, plat::WM_CLOSE, 0, 0), 0);   // other is deleted now
    EXPECT_EQ(m_app->FindWindow(otherHandle), nullptr);
    EXPECT_FALSE(plat::IsWindow(otherHandle));
    EXPECT_EQ(m_app->GetWindowCount(), 1);
    EXPECT_FALSE(m_app->IsRealTime());   // recomputed: nothing visible is left
    EXPECT_FALSE(QuitWaiting());
}

TEST_F(BasicWndTest, ModifierKeysAndFocus)
{
    Send(m_main, plat::WM_KEYDOWN, plat::VK_SHIFT, 0);
    // Alt arrives as a system key message, yet it passes through the same OnKeyDown and adds its
    // own entry to keyFlags.
    Send(m_main, plat::WM_SYSKEYDOWN, plat::VK_MENU, 0);
    Send(m_main, plat::WM_KEYDOWN, plat::VK_CONTROL, plat::KEY_WAS_DOWN);
    EXPECT_TRUE(m_main->IsShiftDown() && m_main->IsAltDown() && m_main->IsCtrlDown());
    EXPECT_EQ(m_main->keyFlags, (std::vector<int>{0, 0, 1}));   // bit 30 of the key data
    Send(m_main, plat::WM_KEYUP, plat::VK_SHIFT, 0);
    EXPECT_FALSE(m_main->IsShiftDown());
    Send(m_main, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, 0);
    EXPECT_EQ(m_main->GetButtons(), plat::MK_LBUTTON);
    // Gaining focus drops the held modifiers and buttons, since their releases may have gone to
    // another window.
    Send(m_main, plat::WM_SETFOCUS, 0, 0);
    EXPECT_FALSE(m_main->IsAltDown() || m_main->IsCtrlDown());
    EXPECT_EQ(m_main->GetButtons(), 0u);
    // Folded input of a window that is not the active OpenGL window: flags from bit 30 only.
    m_main->keyFlags.clear();
    // The Alt bit is set as well, but the expected value is still 1: it adds nothing to the flags
    // here.
    Send(m_main, plat::WM_APP, ('e' << 16) | 'E', plat::KEY_ALT_DOWN | plat::KEY_WAS_DOWN);
    EXPECT_EQ(m_main->keyFlags, std::vector<int>{1});
}

TEST_F(BasicWndTest, MouseMovesArriveAsDeltasOfTheLastPosition)
{
    Send(m_main, plat::WM_MOUSEMOVE, plat::MK_RBUTTON, plat::MakeLParam(10, 20));
    Send(m_main, plat::WM_MOUSEMOVE, 0, plat::MakeLParam(15, -2));
    // The last position starts at 0,0, so the first delta is 10,20. The second is 15 - 10 = 5 and
    // -2 - 20 = -22, which needs the coordinates read as signed 16-bit values.
    EXPECT_EQ(m_main->moves, (std::vector<std::pair<int, int>>{{10, 20}, {5, -22}}));
    EXPECT_EQ(m_main->GetMouseX(), 15);
    EXPECT_EQ(m_main->GetMouseY(), -2);
    // The buttons follow each move's own flags: the first move carried the right button, the
    // second none.
    EXPECT_EQ(m_main->GetButtons(), 0u);
}

TEST_F(BasicWndTest, ScreenSaverCommandsAreSwallowed)
{
    EXPECT_EQ(Send(m_main, plat::WM_SYSCOMMAND, plat::SC_SCREENSAVE, 0), 0);
    // The low four bits of a system command are not part of its identity, so the command must be
    // recognised with the 2 added.
    EXPECT_EQ(Send(m_main, plat::WM_SYSCOMMAND, plat::SC_MONITORPOWER | 2, 0), 0);
    EXPECT_TRUE(plat::IsWindow(m_main->GetWindowHandle()));
}

TEST_F(BasicWndTest, TitleTakesWideText)
{
    m_main->SetTitle(u"ZUN: Tessarine v1.3 \u00e4\U0001F600");
    // The title is read back as UTF-8: U+00E4 becomes two bytes, and the surrogate pair for
    // U+1F600 becomes one four-byte sequence.
    EXPECT_EQ(plat::GetWindowText(m_main->GetWindowHandle()), "ZUN: Tessarine v1.3 \xC3\xA4\xF0\x9F\x98\x80");
}

TEST_F(BasicWndTest, UnregisteredWindowsGetOnlyTheDefaultHandling)
{
    plat::WindowDesc desc;
    // Uses the same window procedure but never calls AddWindow, so the application has no object
    // for this handle.
    desc.proc = BasicWnd::WindowProc;
    plat::WindowHandle loose = plat::CreateWindow(desc);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(plat::SendMessage(loose, plat::WM_SIZE, plat::SIZE_MINIMIZED, 0), 0);
    EXPECT_FALSE(m_app->IsRealTime());
    // Destroying a window while windows are registered does not end the loop.
    plat::DestroyWindow(loose);
    EXPECT_FALSE(QuitWaiting());
}

TEST_F(BasicWndTest, FullScreenWindowTakesTheModeOfItsSize)
{
    // The constructor without a position makes a full-screen window; the fixture's windows pass
    // one and are windowed.
    auto window = new RecordingWnd(nullptr, 1024, 768);
    window->Create(false, false, false, false);
    m_app->AddWindow(window);
    EXPECT_TRUE(window->IsFullScreen());
    EXPECT_TRUE(window->SwitchDisplay(false));
    EXPECT_TRUE(window->SwitchDisplay(true));
    EXPECT_EQ(window->RestoreDisplay(), plat::DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(m_main->SwitchDisplay(false));   // windowed: nothing to switch
}

TEST_F(BasicWndTest, KeyStateAndModifierRefreshComeFromThePlatform)
{
    plat::InjectKey(nullptr, plat::VK_CONTROL, true, false, plat::VK_RCONTROL);
    EXPECT_TRUE(m_main->IsKeyDown(plat::VK_CONTROL));
    EXPECT_FALSE(m_main->IsKeyDown(plat::VK_SHIFT));
    // No message is dispatched here, so the window's own Ctrl state follows the platform only when
    // it is refreshed, both after the press and after the release.
    m_main->RefreshModifiers();
    EXPECT_TRUE(m_main->IsCtrlDown());
    EXPECT_FALSE(m_main->IsShiftDown());
    plat::InjectKey(nullptr, plat::VK_CONTROL, false, false, plat::VK_RCONTROL);
    m_main->RefreshModifiers();
    EXPECT_FALSE(m_main->IsCtrlDown());
}

} // namespace
