/*
 * Drives the application object on the headless platform backend and checks what comes out. The
 * first fixture makes an application with a main window that is not shown, posts window messages
 * by hand and pumps them, then reads the recorded keys, the GUI key state, the frame counter or
 * the exit code. A table test splits remote address texts without an application. The second
 * fixture works in a scratch folder, where a test writes config.cfg, starts an application on a
 * command line and reads the options back through its getters. In both fixtures the platform
 * starts before the application is made and shuts down after it is deleted.
 */
#include "libvorrel/window/BasicApp.h"

#include "libvorrel/window/BasicWnd.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "olk/CVirtualFileSystem.h"
#include "platform/PlatKeys.h"
#include "platform/PlatSystem.h"
#include "platform/PlatWindow.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A main window that keeps the keys it was given.
class KeyRecordingWnd : public MainDesktopWnd
{
public:
    using MainDesktopWnd::MainDesktopWnd;
    // The key is stored before the base class handles it, so the list shows what the message loop
    // delivered, in order, whatever the base does next.
    void OnKeyDown(uint32_t key, plat::LParam lParam, int flags) override
    {
        keys.push_back(key);
        MainDesktopWnd::OnKeyDown(key, lParam, flags);
    }
    // An entry holds the key code in the low 16 bits and the character that came with it in the
    // high 16. A key without a character is stored as its bare code.
    std::vector<uint32_t> keys;
};

class BasicAppTest : public testing::Test
{
protected:
    // A failed assertion here makes GoogleTest leave out the test body but still run TearDown.
    // Deleting the null m_app is harmless then.
    void SetUp() override
    {
        ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
        m_app = new BasicApp(nullptr, "--option fullscreen=0");
    }
    void TearDown() override
    {
        delete m_app;
        EXPECT_EQ(GetApp(), nullptr);
        plat::Message msg;
        // Messages a test left waiting are drained before the shutdown, so that none can turn up
        // in the next test.
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        plat::Shutdown();
    }

    // The program's main window: registered, main, active (its context current).
    KeyRecordingWnd* MakeMainWindow()
    {
        auto window = new KeyRecordingWnd(nullptr, "Localization/LocalizationPack.vfs", nullptr, 0, 0, 320, 200);
        window->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        // The window is registered first because SetMainWnd answers -1 for a window the
        // application does not know.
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
    // This message carries a key in its first parameter and reaches OnKeyDown. It is posted before
    // the exit message, so the recorded 'A' also shows that earlier messages are handled before
    // the loop ends.
    plat::PostMessage(window->GetWindowHandle(), plat::WM_APP, 'A', 0);
    plat::PostMessage(window->GetWindowHandle(), plat::WM_APP_EXIT, 3, 0);
    EXPECT_EQ(m_app->Run(), 3);
    EXPECT_EQ(window->keys, std::vector<uint32_t>{'A'});
    plat::Message msg;
    // PM_NOREMOVE only looks at the queue. Nothing waits, so Run took both messages and left none
    // of its own behind.
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE));
}

TEST_F(BasicAppTest, ClosingTheShownMainWindowQuitsThroughTheGui)
{
    KeyRecordingWnd* window = MakeMainWindow();
    // Showing the window is what switches the application to real time; a window that was only
    // created leaves it in blocking mode.
    window->Show();
    EXPECT_TRUE(m_app->IsRealTime());
    EXPECT_EQ(window->GetGUIWndManager()->GetWindow(), window);   // attached when shown
    plat::PostMessage(window->GetWindowHandle(), plat::WM_CLOSE, 0, 0);
    // WM_CLOSE posts WM_QUIT; the loop gives the GUI its quit event, which posts 0x8002 with 0.
    EXPECT_EQ(m_app->Run(), 0);
}

TEST_F(BasicAppTest, FramesRunOnlyInRealTimeWhenNoMessageWaits)
{
    KeyRecordingWnd* window = MakeMainWindow();
    // A message has to wait before the first PumpMessage, since the blocking mode would otherwise
    // have nothing to return for.
    plat::PostMessage(window->GetWindowHandle(), plat::WM_APP_GUI_EVENT, 0, 0);
    m_app->PumpMessage();   // blocking mode: takes the message, no frame
    EXPECT_EQ(m_app->GetFrameCounter(), 0u);
    // Real time is set by hand because the window is never shown here. One PumpMessage then
    // handles either a waiting message or a frame, so the counter reads 0 after the message and 1
    // after the empty queue.
    m_app->SetRealTime(true);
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
    // As in Win32 key messages, the low word is the repeat count, here 1, and the scan code starts
    // at bit 16.
    const plat::LParam keyData = 1 | (plat::LParam(0x1E) << 16);
    plat::PostMessage(handle, plat::WM_KEYDOWN, plat::VK_OEM_6, keyData);
    plat::PostMessage(handle, plat::WM_DEADCHAR, 0xB4, keyData);
    plat::PostMessage(handle, plat::WM_KEYDOWN, 'E', keyData);
    plat::PostMessage(handle, plat::WM_CHAR, 0xE9, keyData);
    plat::PostMessage(handle, plat::WM_KEYDOWN, plat::VK_F1, keyData);
    // Three calls empty a queue of five messages: the dead key goes with its WM_DEADCHAR, 'E' with
    // its WM_CHAR, and F1 alone. The last check fails if a character is left to be read by itself.
    for (int i = 0; i < 3; ++i)
        m_app->PumpMessage();
    // The letter arrives as 0x00E90045: character 0xE9 above key 0x45. The dead key has no entry
    // at all.
    EXPECT_EQ(window->keys, (std::vector<uint32_t>{(0xE9u << 16) | 'E', plat::VK_F1}));
    EXPECT_TRUE(window->GetGUIWndManager()->IsKeyDown('E'));
    plat::Message msg;
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE));
}

// Typed fast, "_a" queues Shift, the minus key and its character, the releases, then the next
// letter with its character: each character goes with its own key, and the Shift release stays a
// release even while the next letter's character waits behind it.
TEST_F(BasicAppTest, CharactersGoWithTheirOwnKeyAndAReleaseStaysARelease)
{
    KeyRecordingWnd* window = MakeMainWindow();
    plat::WindowHandle handle = window->GetWindowHandle();
    const plat::LParam keyData = 1;
    // Bits 30 and 31 are set, which in Win32 mark a key that was down before and is now being
    // released.
    const plat::LParam released = keyData | (plat::LParam(3) << 30);
    plat::PostMessage(handle, plat::WM_KEYDOWN, plat::VK_SHIFT, keyData);
    plat::PostMessage(handle, plat::WM_KEYDOWN, plat::VK_OEM_MINUS, keyData);
    plat::PostMessage(handle, plat::WM_CHAR, '_', keyData);
    plat::PostMessage(handle, plat::WM_KEYUP, plat::VK_OEM_MINUS, released);
    plat::PostMessage(handle, plat::WM_KEYUP, plat::VK_SHIFT, released);
    plat::PostMessage(handle, plat::WM_KEYDOWN, 'A', keyData);
    plat::PostMessage(handle, plat::WM_CHAR, 'a', keyData);
    plat::PostMessage(handle, plat::WM_KEYUP, 'A', released);
    // Eight messages need six calls, because the minus key and 'A' each take their character along
    // in the same call.
    for (int i = 0; i < 6; ++i)
        m_app->PumpMessage();
    // 'a' with its key gives 0x00610041. Shift comes first and without a character, although the
    // '_' was already queued two messages behind it.
    EXPECT_EQ(window->keys, (std::vector<uint32_t>{plat::VK_SHIFT, (uint32_t('_') << 16) | plat::VK_OEM_MINUS,
                                                   (uint32_t('a') << 16) | 'A'}));
    GUIWndManager* manager = window->GetGUIWndManager();
    EXPECT_FALSE(manager->IsKeyDown(plat::VK_SHIFT)) << "the Shift release was lost";
    EXPECT_FALSE(manager->IsKeyDown('A'));
    plat::Message msg;
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE));
}

TEST_F(BasicAppTest, RegistryRefusesUnknownWindows)
{
    // This window is never added, so the registry has no entry for it. The refused calls must also
    // leave the main window unset, which the check before MakeMainWindow shows.
    BasicWnd stranger(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(m_app->RemoveWindow(&stranger), -1);
    EXPECT_EQ(m_app->SetMainWnd(&stranger), -1);
    EXPECT_EQ(m_app->SetActiveWnd(nullptr), -1);
    EXPECT_EQ(m_app->FindWindow(nullptr), nullptr);
    EXPECT_EQ(m_app->GetMainWnd(), nullptr);
    KeyRecordingWnd* window = MakeMainWindow();
    EXPECT_EQ(m_app->GetWindowCount(), 1);
    EXPECT_EQ(m_app->GetMainWnd(), window);
    // Removal clears the main and active pointers as well; otherwise both getters would go on
    // answering a window that is no longer registered.
    EXPECT_EQ(m_app->RemoveWindow(window), 0);
    EXPECT_EQ(m_app->GetWindowCount(), 0);
    EXPECT_EQ(m_app->GetMainWnd(), nullptr);
    EXPECT_EQ(m_app->GetActiveWnd(), nullptr);
}

TEST_F(BasicAppTest, InitGivesTheVersionTextAndUnknownAssertTypesStillLog)
{
    // The text is empty before Init, not null: EXPECT_STREQ tells a null pointer from an empty
    // string.
    EXPECT_STREQ(m_app->GetVersionText(), "");
    EXPECT_EQ(m_app->Init(0, nullptr, 0, nullptr, 0, "ZUN: Tessarine v1.3", "player"), 0);
    EXPECT_STREQ(m_app->GetVersionText(), "ZUN: Tessarine v1.3");
    for (uint32_t type : {0u, 4u, 7u})
        EXPECT_EQ(BasicApp::AssertTypeToLogLevel(type, "message", nullptr), 0);
    EXPECT_TRUE(m_app->AcceptTextureFile("anything.dds"));
    uint32_t first = m_app->UpdateFrameTime();
    // Equal times pass, since two calls in a row can fall within the same clock tick.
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
    // Both entries come from the one main window, which reports for its base classes too.
    ASSERT_NE(report.Find("BasicWnd"), nullptr);
    ASSERT_NE(report.Find("BasicOglWnd"), nullptr);
    const MemoryUsageReport::Entry* own = report.Find("BasicApp");
    ASSERT_NE(own, nullptr);
    // One registered window adds one WindowEntry to the size of the application itself. A test
    // that adds windows here has to change this sum.
    EXPECT_EQ(own->bytes, sizeof(BasicApp) + sizeof(WindowEntry));
}

TEST_F(BasicAppTest, MinimisedWindowStopsTheFramesUntilRestored)
{
    KeyRecordingWnd* window = MakeMainWindow();
    window->Show();
    EXPECT_TRUE(m_app->IsRealTime());
    // No message is pumped between these steps, so real time has to follow the window state within
    // the ShowWindow call itself.
    plat::ShowWindow(window->GetWindowHandle(), plat::SW_MINIMIZE);
    EXPECT_FALSE(m_app->IsRealTime());
    plat::ShowWindow(window->GetWindowHandle(), plat::SW_RESTORE);
    EXPECT_TRUE(m_app->IsRealTime());
}

} // namespace

namespace {

// The form is user:password@host:port/project, and the cases leave out parts in turn. Without an
// '@' the text starts at the host, so in "data.example:5555" the number is a port and not a
// password. With ":pw@host" the user is empty and falls back to the login name while the password
// is kept.
TEST(BasicAppRemoteAddress, PartsAndDefaults)
{
    // The default user depends on the account that runs the test, so it is asked for at run time.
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

namespace {

// An engine application started in a fresh working directory of its own, with a config.cfg made
// by the test.
class BasicAppConfigTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(plat::Startup(plat::Backend::Headless)); }
    void TearDown() override
    {
        delete m_app;
        plat::Shutdown();
    }

    // A new application on the command line, initialised; the previous one is deleted first.
    ConfigFile& Start(const std::string& commandLine)
    {
        delete m_app;
        // The old application is deleted before this assignment, because it was given a pointer to
        // the characters of this string.
        m_commandLine = commandLine;
        m_app = new BasicApp(nullptr, m_commandLine.c_str());
        EXPECT_EQ(m_app->Init(0, nullptr, 0, nullptr, 0, "ZUN: Tessarine v1.3", "player"), 0);
        // The tree comes from the current application, so a reference kept from an earlier Start
        // must not be used after the next one.
        return *m_app->GetConfig();
    }

    // As a member it is made before SetUp runs and destroyed after TearDown, when the application
    // that worked in it is gone.
    ScratchFolder m_folder;
    std::string m_commandLine;
    BasicApp* m_app = nullptr;
};

// Each value differs from the default that the precedence test passes to the getter, for example
// 1280 against 1024, so a result shows which source it came from.
const char* const CONFIG_TEXT =
    "STRUCT \"root\"\r\n"
    "    KEY \"resolution\" INT 1280\r\n"
    "    KEY \"fullscreen\" BOOL FALSE\r\n"
    "    KEY \"fpslimit\" INT 60\r\n"
    "    STRUCT \"system\"\r\n"
    "        KEY \"shaders\" INT 2\r\n"
    "    END_OF_STRUCT \"system\"\r\n"
    "END_OF_STRUCT \"root\"\r\n";

TEST_F(BasicAppConfigTest, CommandLineWinsOverConfigFileWhichWinsOverDefaults)
{
    struct Case { const char* commandLine; bool withFile; int resolution; bool fullscreen; int shaders; int fpslimit; };
    // "--option" takes one assignment and may be repeated; "--options" takes several. A slash in a
    // name leads into a struct. In the fourth case shaders=4, fpslimit=30 and fullscreen=true come
    // from the command line, while the resolution stays at the file's 1280.
    const Case cases[] = {
        {"", false, 1024, true, 0, 500},
        {"", true, 1280, false, 2, 60},
        {"--option resolution=1600", true, 1600, false, 2, 60},
        {"--options system/shaders=4 fpslimit=30 fullscreen=true", true, 1280, true, 4, 30},
        // A flag given as 1 or 0 wins over the file's value like any other key.
        {"--option fullscreen=1", true, 1280, true, 2, 60},
        {"--option fullscreen=0", false, 1024, false, 0, 500},
        {"--option fullscreen=f --option resolution=1152", false, 1152, false, 0, 500},
        // Words that are no option, and assignments outside "--options", change nothing.
        {"resolution=1600 --unknown resolution=1600", true, 1280, false, 2, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // The previous case may have left its file here. Removing a file that does not exist is no
        // error.
        std::filesystem::remove("config.cfg");
        if (c.withFile)
            WriteHostFile("config.cfg", CONFIG_TEXT);
        Start(c.commandLine);
        EXPECT_EQ(m_app->ReadIntOption("resolution", 1024), c.resolution);
        EXPECT_EQ(m_app->ReadBoolOption("fullscreen", true), c.fullscreen);
        EXPECT_EQ(m_app->ReadIntOption("system/shaders", 0), c.shaders);
        EXPECT_EQ(m_app->ReadIntOption("fpslimit", 500), c.fpslimit);
    }
    // config.cfg is read, never written back.
    EXPECT_EQ(ReadHostFile("config.cfg"), CONFIG_TEXT);
}

TEST_F(BasicAppConfigTest, OptionGettersCreateMissingKeysWithTheirDefault)
{
    m_commandLine = "";
    // The application is made directly because Start would also call Init, and the state before
    // Init is what is tested here.
    m_app = new BasicApp(nullptr, m_commandLine.c_str());
    EXPECT_EQ(m_app->GetConfig(), nullptr);   // no tree before Init: the defaults answer
    EXPECT_EQ(m_app->ReadIntOption("fpslimit", 500), 500);
    EXPECT_FALSE(m_app->ReadBoolOption("low_priority", false));
    EXPECT_FLOAT_EQ(m_app->ReadFloatOption("gamma", 1.5f), 1.5f);

    ConfigFile& config = Start("");
    // The earlier reads had no tree to store their defaults in, and the new application starts
    // without the key.
    EXPECT_FALSE(config.HasInt("fpslimit"));
    EXPECT_EQ(m_app->ReadIntOption("fpslimit", 500), 500);
    EXPECT_TRUE(config.HasInt("fpslimit"));
    EXPECT_EQ(m_app->ReadIntOption("fpslimit", 30), 500);   // the created key answers from now on
    // Reading a name with a slash creates the struct on the way as well as the key.
    EXPECT_TRUE(m_app->ReadBoolOption("system/true_color", true));
    EXPECT_TRUE(config.GetBool("system/true_color"));
    EXPECT_NE(config.GetStruct("system", false), nullptr);
    EXPECT_FLOAT_EQ(m_app->ReadFloatOption("gamma", 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(m_app->ReadFloatOption("gamma", 2.0f), 1.5f);
    EXPECT_TRUE(config.HasFloat("gamma"));
    EXPECT_FALSE(config.HasInt("gamma"));   // a getter creates its own type only
}

TEST_F(BasicAppConfigTest, BadConfigurationInputIsSkippedAndTheStartGoesOn)
{
    // The first three texts go wrong after "kept", which must therefore survive. The two binary
    // ones are built with explicit lengths, since a string made from the bare literal would end at
    // its first zero byte.
    const std::string files[] = {
        "STRUCT \"root\" KEY \"kept\" INT 3 NONSENSE KEY \"late\" INT 4",
        "STRUCT \"root\" KEY \"kept\" INT 3 KEY \"cut\" AINT 5 1 2",
        "STRUCT \"root\" KEY \"kept\" INT 3 STRUCT \"system\" END_OF_STRUCT \"other\"",
        std::string("\xFF\xFE\x00\x01\x02", 5),
        std::string("\0\0\0\0", 4),
        "",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        WriteHostFile("config.cfg", file);
        // A "--config-file" that names a missing file is reported and skipped as well.
        ConfigFile& config = Start("--config-file missing.cfg --option fromCommandLine=7");
        EXPECT_EQ(config.GetInt("fromCommandLine"), 7);
        // Comparing rfind from position 0 with 0 is a prefix test: it picks the texts that open a
        // root struct and so contain "kept".
        if (file.rfind("STRUCT", 0) == 0) {
            EXPECT_EQ(config.GetInt("kept"), 3);
        }
    }
    // A folder where the file should be.
    std::filesystem::remove("config.cfg");
    // The file from the last round had to be removed first, because a folder cannot be made under
    // the name of an existing file.
    std::filesystem::create_directory("config.cfg");
    EXPECT_EQ(Start("--option fromCommandLine=7").GetInt("fromCommandLine"), 7);
}

TEST_F(BasicAppConfigTest, RemoteAddressFillsItsStructAndThePasswordIsNeverSaved)
{
    m_commandLine = "";
    m_app = new BasicApp(nullptr, m_commandLine.c_str());
    m_app->ParseRemoteAddress("tom:secret@data.example:80/ZUN2");   // no tree yet: nothing happens

    // The port is already in the tree when the address is parsed, so the 80 in the text must not
    // replace it.
    ConfigFile& config = Start("--option RemoteDataAddr/Port=99");
    m_app->ParseRemoteAddress("tom:secret@data.example:80/ZUN2");
    ConfigFile* remote = config.GetStruct("RemoteDataAddr", false);
    ASSERT_NE(remote, nullptr);
    EXPECT_STREQ(remote->GetString("User"), "tom");
    EXPECT_STREQ(remote->GetString("Passwd"), "secret");
    EXPECT_STREQ(remote->GetString("Ip"), "data.example");
    EXPECT_EQ(remote->GetInt("Port"), 99);   // the command line's key wins over the text
    EXPECT_STREQ(remote->GetString("Project"), "ZUN2");
    EXPECT_FALSE(remote->IsAutoSave());
    EXPECT_EQ(config.GetStorageMode("RemoteDataAddr/Passwd", ConfigFile::TYPE_STRING), 0);

    // Even a save of the whole tree with every struct and mask open leaves the password out.
    config.SetNoSave(false);
    config.SetFileName("saved.cfg");
    olk::CVirtualFileSystem workingDirectory;
    ASSERT_EQ(config.Save(&workingDirectory), 0);
    std::string saved = ReadHostFile("saved.cfg");
    // These two finds prove that the struct really was written, so the missing password below is
    // not just the result of an empty file.
    EXPECT_NE(saved.find("\"tom\""), std::string::npos);
    EXPECT_NE(saved.find("\"data.example\""), std::string::npos);
    EXPECT_EQ(saved.find("secret"), std::string::npos);
    EXPECT_EQ(saved.find("Passwd"), std::string::npos);
    config.SetFileName("");

    // A second address changes nothing that is already there; the default password fills a gap.
    config.GetStruct("RemoteDataAddr", false)->Clear();
    // The struct was cleared, so the command line's 99 is gone too, and the port becomes the
    // default 4444. The pointer taken earlier is still used, since Clear empties the struct in
    // place.
    m_app->ParseRemoteAddress("ann@lan.host");
    EXPECT_STREQ(remote->GetString("User"), "ann");
    EXPECT_STREQ(remote->GetString("Passwd"), "plomb");
    EXPECT_EQ(remote->GetInt("Port"), 4444);
    EXPECT_STREQ(remote->GetString("Project"), "");

    // The default password is the setting "remotepassword", which no save writes either.
    EXPECT_STREQ(config.GetString("remotepassword"), "plomb");
    config.SetString("remotepassword", "other");
    config.GetStruct("RemoteDataAddr", false)->Clear();
    // The struct has to be cleared again first: a password already there would be kept, and the
    // changed setting would not show.
    m_app->ParseRemoteAddress("bo@lan.host");
    EXPECT_STREQ(remote->GetString("Passwd"), "other");
    config.SetFileName("saved.cfg");
    ASSERT_EQ(config.Save(&workingDirectory), 0);
    EXPECT_EQ(ReadHostFile("saved.cfg").find("other"), std::string::npos);
    config.SetFileName("");
}

} // namespace
