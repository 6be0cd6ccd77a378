/*
 * Drives BasicApp on the headless platform backend, mostly by posting platform messages and
 * checking what Run or PumpMessage makes of them. The fixture starts the platform before it
 * creates the application and takes both down in reverse order. Tests that need a window get one
 * from MakeMainWindow, which records the keys that reach it. The last test needs neither platform
 * nor window and checks how a remote address is split into its parts.
 */
#include "libvorrel/core/BasicApp.h"

#include "libvorrel/core/BasicWnd.h"
#include "libvorrel/core/DesktopWnd.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/GUIWndManager.h"
#include "platform/PlatKeys.h"
#include "platform/PlatSystem.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A main window that keeps the keys it was given.
class KeyRecordingWnd : public MainDesktopWnd
{
public:
    using MainDesktopWnd::MainDesktopWnd;
    // Records first and then passes the key on, so the normal handling still takes place; the dead
    // key test also asks the GUI manager for the key state.
    void OnKeyDown(uint32_t key, plat::LParam lParam, int flags) override
    {
        keys.push_back(key);
        MainDesktopWnd::OnKeyDown(key, lParam, flags);
    }
    std::vector<uint32_t> keys;
};

class BasicAppTest : public testing::Test
{
protected:
    // If the platform does not start, the assertion leaves SetUp early and m_app stays null, which
    // the delete in TearDown tolerates.
    void SetUp() override
    {
        ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
        m_app = new BasicApp(nullptr, "--option fullscreen=0");
    }
    // The application goes first, while the platform still runs, and must unregister itself from
    // GetApp. The loop then empties the message queue, so nothing posted by one test waits for the
    // next.
    void TearDown() override
    {
        delete m_app;
        EXPECT_EQ(GetApp(), nullptr);
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        plat::Shutdown();
    }

    // The program's main window: registered, main, active (its context current).
    KeyRecordingWnd* MakeMainWindow()
    {
        auto window = new KeyRecordingWnd(nullptr, "Localization/LocalizationPack.vfs", nullptr, 0, 0, 320, 200);
        window->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        m_app->AddWindow(window);
        m_app->SetMainWnd(window);
        m_app->SetActiveWnd(window);
        return window;
    }

    BasicApp* m_app = nullptr;
};

TEST_F(BasicAppTest, PrivateExitMessageEndsTheLoopWithItsCode)
{
    EXPECT_EQ(GetApp(), m_app);
    KeyRecordingWnd* window = MakeMainWindow();
    // The two messages are handled in posting order: the first reaches OnKeyDown as key 'A', the
    // second ends the loop, and its parameter 3 becomes the result of Run.
    plat::PostMessage(window->GetWindowHandle(), plat::WM_APP, 'A', 0);
    plat::PostMessage(window->GetWindowHandle(), plat::WM_APP_EXIT, 3, 0);
    EXPECT_EQ(m_app->Run(), 3);
    EXPECT_EQ(window->keys, std::vector<uint32_t>{'A'});
    plat::Message msg;
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE));
}

TEST_F(BasicAppTest, ClosingTheShownMainWindowQuitsThroughTheGui)
{
    KeyRecordingWnd* window = MakeMainWindow();
    window->Show();
    // Nobody called SetRealTime here: showing the main window is what switches the loop over.
    EXPECT_TRUE(m_app->IsRealTime());
    EXPECT_EQ(window->GetGUIWndManager()->GetWindow(), window);   // attached when shown
    plat::PostMessage(window->GetWindowHandle(), plat::WM_CLOSE, 0, 0);
    // WM_CLOSE posts WM_QUIT; the loop gives the GUI its quit event, which posts 0x8002 with 0.
    EXPECT_EQ(m_app->Run(), 0);
}

TEST_F(BasicAppTest, FramesRunOnlyInRealTimeWhenNoMessageWaits)
{
    KeyRecordingWnd* window = MakeMainWindow();
    plat::PostMessage(window->GetWindowHandle(), plat::WM_APP_GUI_EVENT, 0, 0);
    m_app->PumpMessage();   // blocking mode: takes the message, no frame
    EXPECT_EQ(m_app->GetFrameCounter(), 0u);
    m_app->SetRealTime(true);
    // In real time a waiting message still goes before a frame. This pump takes the message and
    // leaves the counter at 0, and only the next one finds the queue empty.
    plat::PostMessage(window->GetWindowHandle(), plat::WM_APP_GUI_EVENT, 0, 0);
    m_app->PumpMessage();
    EXPECT_EQ(m_app->GetFrameCounter(), 0u);
    m_app->PumpMessage();   // nothing waits: a frame
    EXPECT_EQ(m_app->GetFrameCounter(), 1u);
}

TEST_F(BasicAppTest, DeadKeyYieldsNothingAndTheNextKeyCarriesTheComposedCharacter)
{
    KeyRecordingWnd* window = MakeMainWindow();
    plat::WindowHandle handle = window->GetWindowHandle();
    // The usual key data layout: repeat count 1 in the low word and scan code 0x1E from bit 16 on,
    // together 0x001E0001.
    const plat::LParam keyData = 1 | (plat::LParam(0x1E) << 16);
    plat::PostMessage(handle, plat::WM_KEYDOWN, plat::VK_OEM_6, keyData);
    plat::PostMessage(handle, plat::WM_DEADCHAR, 0xB4, keyData);
    plat::PostMessage(handle, plat::WM_KEYDOWN, 'E', keyData);
    plat::PostMessage(handle, plat::WM_CHAR, 0xE9, keyData);
    plat::PostMessage(handle, plat::WM_KEYDOWN, plat::VK_F1, keyData);
    // Three pumps are enough for five messages, because a key-down takes its character message
    // along: the dead key with WM_DEADCHAR, 'E' with WM_CHAR, then F1 alone.
    for (int i = 0; i < 3; ++i)
        m_app->PumpMessage();
    // The character sits in the high word and the virtual key in the low word, so 'E' with 0xE9
    // arrives as 0x00E90045. F1 has no character and its high word is 0. The dead key leaves no
    // entry.
    EXPECT_EQ(window->keys, (std::vector<uint32_t>{(0xE9u << 16) | 'E', plat::VK_F1}));
    EXPECT_TRUE(window->GetGUIWndManager()->IsKeyDown('E'));
    plat::Message msg;
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE));
}

TEST_F(BasicAppTest, RegistryRefusesUnknownWindows)
{
    // This window is never added, so it can be neither removed nor made the main window, and the
    // failed calls must leave the main window null.
    BasicWnd stranger(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(m_app->RemoveWindow(&stranger), -1);
    EXPECT_EQ(m_app->SetMainWnd(&stranger), -1);
    EXPECT_EQ(m_app->SetActiveWnd(nullptr), -1);
    EXPECT_EQ(m_app->FindWindow(nullptr), nullptr);
    EXPECT_EQ(m_app->GetMainWnd(), nullptr);
    KeyRecordingWnd* window = MakeMainWindow();
    EXPECT_EQ(m_app->GetWindowCount(), 1);
    EXPECT_EQ(m_app->GetMainWnd(), window);
    // Removing the window also clears its roles as main and active window, so no pointer to it
    // stays behind in the application.
    EXPECT_EQ(m_app->RemoveWindow(window), 0);
    EXPECT_EQ(m_app->GetWindowCount(), 0);
    EXPECT_EQ(m_app->GetMainWnd(), nullptr);
    EXPECT_EQ(m_app->GetActiveWnd(), nullptr);
}

TEST_F(BasicAppTest, InitGivesTheVersionTextAndUnknownAssertTypesStillLog)
{
    EXPECT_STREQ(m_app->GetVersionText(), "");
    EXPECT_EQ(m_app->Init(0, nullptr, 0, nullptr, 0, "ZUN: Tessarine v1.3", "player"), 0);
    EXPECT_STREQ(m_app->GetVersionText(), "ZUN: Tessarine v1.3");
    for (uint32_t type : {0u, 4u, 7u})
        EXPECT_EQ(BasicApp::AssertTypeToLogLevel(type, "message", nullptr), 0);
    EXPECT_TRUE(m_app->AcceptTextureFile("anything.dds"));
    // The comparison allows equal values, since both calls may fall into the same clock tick.
    uint32_t first = m_app->UpdateFrameTime();
    EXPECT_GE(m_app->UpdateFrameTime(), first);
}

TEST_F(BasicAppTest, MemoryReportCoversTimersWindowsAndItself)
{
    MakeMainWindow();
    MemoryUsageReport report;
    m_app->ReportMemory(report);
    const MemoryUsageReport::Entry* timers = report.Find("Timer");
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(timers->count, 2u);
    ASSERT_NE(report.Find("BasicWnd"), nullptr);
    ASSERT_NE(report.Find("BasicOglWnd"), nullptr);
    const MemoryUsageReport::Entry* own = report.Find("BasicApp");
    ASSERT_NE(own, nullptr);
    // One WindowEntry is added for the one registered window; the window objects are reported
    // under their own names.
    EXPECT_EQ(own->bytes, sizeof(BasicApp) + sizeof(WindowEntry));
}

TEST_F(BasicAppTest, MinimisedWindowStopsTheFramesUntilRestored)
{
    KeyRecordingWnd* window = MakeMainWindow();
    window->Show();
    EXPECT_TRUE(m_app->IsRealTime());
    // No message is pumped between ShowWindow and the check, so the change must reach the
    // application within the call itself.
    plat::ShowWindow(window->GetWindowHandle(), plat::SW_MINIMIZE);
    EXPECT_FALSE(m_app->IsRealTime());
    plat::ShowWindow(window->GetWindowHandle(), plat::SW_RESTORE);
    EXPECT_TRUE(m_app->IsRealTime());
}

} // namespace

namespace {

// The full form is user:password@host:port/project, and every part may be missing. Without a user
// the login name is used, without a port 4444, and the password has a default too. An empty user
// before the colon, as in ":pw@host", counts as missing.
TEST(BasicAppRemoteAddress, PartsAndDefaults)
{
    // Kept in a variable that outlives the table, because the cases hold its c_str pointer.
    const std::string login = plat::GetUserName();
    struct Case { const char* text; const char* user; const char* password; const char* host; int port; const char* project; };
    const Case cases[] = {
        {"tom@10.0.0.5", "tom", "plomb", "10.0.0.5", 4444, ""},
        {"tom:secret@data.example:80/ZUN2", "tom", "secret", "data.example", 80, "ZUN2"},
        {"", login.c_str(), "plomb", "", 4444, ""},
        {"data.example:5555", login.c_str(), "plomb", "data.example", 5555, ""},
        {"data.example/ZUN2", login.c_str(), "plomb", "data.example", 4444, "ZUN2"},
        {":pw@host", login.c_str(), "pw", "host", 4444, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BasicApp::RemoteAddress address = BasicApp::SplitRemoteAddress(c.text);
        EXPECT_EQ(address.user, c.user);
        EXPECT_EQ(address.password, c.password);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.project, c.project);
    }
}

} // namespace
