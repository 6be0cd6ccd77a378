/*
 * Drives a real MainDesktopWnd and its command manager through the platform layer, checking queued
 * commands, the key table, quit requests and frame pacing. Before each test the fixture builds
 * app, manager and window and shows the window; the manager is a subclass that logs delivered
 * command codes and lets the test refuse quitting. Input reaches it either directly through
 * HandleEvent or as messages sent to the window handle. Teardown deletes just the app, drains the
 * message queue and stops the backend only if the fixture started it.
 */
#include "libvorrel/gui/GUIWndManager.h"

#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/core/Timer.h"
#include "platform/PlatInput.h"
#include "platform/PlatKeys.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingManager : public GUIWndManager
{
public:
    RecordingManager() : GUIWndManager("", "") {}
    std::vector<int> codes;
    bool allowQuit = true;

protected:
    // Keeps the code alone, so tests can compare delivery order; the pointer posted with a command
    // is not checked.
    void DispatchCommand(int code, void*, int) override { codes.push_back(code); }
    bool CanQuit() override { return allowQuit; }
};

class GUIWndManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The GL tests of this program keep the SDL backend running to the end: the windows here then
        // live on it, and it stays theirs. Only a backend started here is stopped here.
        if (!plat::IsStarted()) {
            // If the start fails, the assertion leaves SetUp and gtest skips the test body but
            // still runs TearDown; m_app is then null, and deleting it does nothing.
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
        // On a backend that stays up, messages still queued here would otherwise be waiting for
        // the next test.
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        if (m_startedHere)
            plat::Shutdown();
    }

    // The one pointer TearDown deletes; the manager and window pointers below are for access and
    // dangle after that.
    BasicApp* m_app = nullptr;
    RecordingManager* m_manager = nullptr;
    MainDesktopWnd* m_window = nullptr;
    bool m_startedHere = false;
};

TEST_F(GUIWndManagerTest, AttachedWhenShownWithTheDefaultFrameLimit)
{
    EXPECT_EQ(m_manager->GetWindow(), m_window);
    EXPECT_EQ(m_manager->GetFpsLimit(), GUIWndManager::DEFAULT_FPS_LIMIT);
}

TEST_F(GUIWndManagerTest, PostedCommandsAreDeliveredInOrderAtTheNextUpdate)
{
    EXPECT_EQ(m_window->PostCommand(7, nullptr), 0);
    EXPECT_EQ(m_window->PostCommand(9, m_window), 0);
    EXPECT_TRUE(m_manager->HasQueuedCommands());
    // Posting must not deliver on the spot: both codes wait for Update.
    EXPECT_TRUE(m_manager->codes.empty());
    m_window->Update();
    EXPECT_EQ(m_manager->codes, (std::vector<int>{7, 9}));
    EXPECT_FALSE(m_manager->HasQueuedCommands());
}

TEST_F(GUIWndManagerTest, KeyTableFollowsKeyAndButtonEvents)
{
    struct Step { int type; intptr_t value; int key; bool down; };
    // The first row has 'a' in the upper bits and 'A' in the low 16, and must mark key 'A'. In the
    // button rows the key follows from the event type, as the value 5 is the same for all of them.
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
    // Codes just outside both ends of the table, -1 and KEY_COUNT, read as not held.
    EXPECT_FALSE(m_manager->IsKeyDown(-1));
    EXPECT_FALSE(m_manager->IsKeyDown(GUIWndManager::KEY_COUNT));
}

TEST_F(GUIWndManagerTest, LeftShiftGivesEventsForShiftAndTheLeftSide)
{
    // The message names only VK_SHIFT, so the injected key state has to say which side is held
    // before the message is sent.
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
    // The refusal is tried first, so that no exit message from an accepted quit can be in the
    // queue when its absence is checked.
    m_manager->allowQuit = false;
    m_window->OnQuit();
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, plat::WM_APP_EXIT, plat::WM_APP_EXIT, plat::PM_REMOVE));
    m_manager->allowQuit = true;
    m_window->OnQuit();
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, plat::WM_APP_EXIT, plat::WM_APP_EXIT, plat::PM_REMOVE));
    EXPECT_EQ(msg.window, m_window->GetWindowHandle());
    EXPECT_EQ(msg.wParam, 0u);
}

// Adds the reported number instead of counting calls, since one call may stand for several elapsed
// periods.
void CountPeriods(uint32_t, uint32_t periods, void* total) { *static_cast<uint32_t*>(total) += periods; }

TEST_F(GUIWndManagerTest, PacingWaitsForTheFrameLimitAndAdvancesTheTimer)
{
    Timer timer;
    uint32_t periods = 0;
    timer.AddCountingCallback(1, CountPeriods, &periods);
    timer.ElapsedMs();
    m_manager->SetFpsLimit(500);   // at least 2 ms a frame
    m_manager->PaceFrame(timer);
    // 1000 / 500 gives 2 ms a frame, which also holds at least one period of the 1 ms callback.
    // Only lower bounds are checked because a wait may run longer.
    EXPECT_GE(m_manager->GetGuiClock(), 2u);
    EXPECT_GE(periods, 1u);
    m_manager->SetFrameRate(42.0f);
    EXPECT_EQ(m_manager->GetFrameRate(), 42.0f);
}

} // namespace
