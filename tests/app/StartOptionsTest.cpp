/*
 * Tests how config.cfg and the command line become start options and a first window. The
 * resolution table is called as a plain function; the other tests start the platform layer and a
 * BasicApp in a scratch folder, pass the application to ReadStartOptions and then look at both the
 * returned options and the values left in its ConfigFile. A test that needs a config.cfg writes it
 * before StartApp. The last test goes on to create the main window on a display and to run the
 * message loop.
 */
#include "app/StartOptions.h"

#include "libvorrel/window/BasicApp.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatSystem.h"
#include "platform/PlatWindow.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StartOptions, ResolutionTable)
{
    struct Case { int value; int width; int height; };
    // The first four rows are sizes the table holds. The other four, among them zero, a negative
    // number and 1920, fall back to 1024 x 768.
    const Case cases[] = {
        {1152, 1152, 864}, {1280, 1280, 960}, {1600, 1600, 1200}, {1024, 1024, 768},
        {800, 1024, 768}, {0, 1024, 768}, {-1280, 1024, 768}, {1920, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Zero matches no expected size, so a call that left its outputs alone would fail the row.
        int width = 0;
        int height = 0;
        PickResolution(c.value, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// The program's start in a fresh working directory with a config.cfg made by the test.
class StartOptionsTest : public testing::Test
{
protected:
    // The application is deleted before the platform layer it runs on is shut down. Deleting a
    // null m_app does nothing, so this also holds when StartApp stopped early.
    void TearDown() override
    {
        delete m_app;
        if (m_started)
            plat::Shutdown();
    }

    void WriteConfig(const std::string& text) { WriteHostFile("config.cfg", text); }

    // False when the platform does not start or Init returns anything but 0. m_started is set
    // directly after Startup, so TearDown shuts the platform down even if Init fails.
    bool StartApp(plat::Backend backend, const char* commandLine)
    {
        if (!plat::Startup(backend))
            return false;
        m_started = true;
        m_app = new BasicApp(nullptr, commandLine);
        return m_app->Init(0, nullptr, 0, nullptr, 0, "ZUN: Tessarine v1.3", "player") == 0;
    }

    ScratchFolder m_folder;
    bool m_started = false;
    BasicApp* m_app = nullptr;
};

TEST_F(StartOptionsTest, WithoutConfigurationTheDefaultsAreCreated)
{
    ASSERT_TRUE(StartApp(plat::Backend::Headless, ""));
    // The second argument comes back as the ispatch key: true here, false in the next test.
    StartOptions options = ReadStartOptions(*m_app, true);
    EXPECT_TRUE(options.fullscreen);
    EXPECT_FALSE(options.useRemoteData);
    EXPECT_EQ(options.width, 1024);
    EXPECT_EQ(options.height, 768);
    ConfigFile& config = *m_app->GetConfig();
    EXPECT_EQ(config.GetInt("resolution"), 1024);
    EXPECT_TRUE(config.GetBool("fullscreen"));
    EXPECT_TRUE(config.HasBool("nointro"));
    EXPECT_FALSE(config.GetBool("nointro"));
    EXPECT_TRUE(config.HasBool("enable_system_console"));
    EXPECT_TRUE(config.GetBool("ispatch"));
    EXPECT_STREQ(config.GetString("mouseover_hints"), "options/gui/tooltip");
    EXPECT_STREQ(config.GetString("language"), "system");
    EXPECT_FALSE(config.HasString("remoteaddr"));   // remote data off: the address is not read
    EXPECT_EQ(config.GetStruct("RemoteDataAddr", false), nullptr);
}

TEST_F(StartOptionsTest, FileAndCommandLineChooseTheOptionsAndFileKeysGetTheApplicationMode)
{
    WriteConfig("STRUCT \"root\"\r\n"
                "    KEY \"resolution\" INT 800\r\n"
                "    KEY \"language\" STRING \"german\"\r\n"
                "    GKEY 4 \"fullscreen\" BOOL TRUE\r\n"
                "END_OF_STRUCT \"root\"\r\n");
    // The file sets fullscreen to TRUE and the command line to false; the command line wins. The
    // address splits into the user ann, the host lan.host, the port 99 and the project ZUN2.
    ASSERT_TRUE(StartApp(plat::Backend::Headless,
                         "--options fullscreen=false useremotedata=t remoteaddr=\"ann:pw@lan.host:99/ZUN2\""));
    StartOptions options = ReadStartOptions(*m_app, false);
    EXPECT_FALSE(options.fullscreen);
    EXPECT_TRUE(options.useRemoteData);
    EXPECT_EQ(options.width, 1024);   // 800 is not in the table
    EXPECT_EQ(options.height, 768);
    ConfigFile& config = *m_app->GetConfig();
    EXPECT_EQ(config.GetStorageMode("resolution", ConfigFile::TYPE_INT), 1);
    EXPECT_EQ(config.GetStorageMode("fullscreen", ConfigFile::TYPE_BOOL), 4);   // a file's group stays
    EXPECT_STREQ(config.GetString("language"), "system");
    EXPECT_EQ(config.GetStorageMode("language", ConfigFile::TYPE_STRING), 1);
    EXPECT_FALSE(config.GetBool("ispatch"));
    EXPECT_STREQ(config.GetString("RemoteDataAddr/User"), "ann");
    EXPECT_STREQ(config.GetString("RemoteDataAddr/Ip"), "lan.host");
    EXPECT_EQ(config.GetInt("RemoteDataAddr/Port"), 99);
    EXPECT_STREQ(config.GetString("RemoteDataAddr/Project"), "ZUN2");
}

// What the player sees first: config.cfg asks for a 1024 x 768 window, and the program opens one
// on the display; the private exit message with 3 ends the loop with exit code 3.
TEST_F(StartOptionsTest, ConfigFileOpensA1024By768WindowOnTheDisplay)
{
    WriteConfig("STRUCT \"root\"\r\n"
                "    KEY \"resolution\" INT 1024\r\n"
                "    KEY \"fullscreen\" BOOL 0\r\n"
                "END_OF_STRUCT \"root\"\r\n");
    // The shown window builds its fonts from the game's data, as at the program's start.
    std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    olk::CFatVirtualFileSystem data(dataPath.c_str(), 65);
    ASSERT_TRUE(data.IsValid()) << dataPath;
    olk::g_vfs = &data;
    // Clears the global pointer on every way out of the test, a skip or a failed assertion
    // included. Locals are destroyed in reverse order, so this happens before data itself goes.
    struct ArchiveScope { ~ArchiveScope() { olk::g_vfs = nullptr; } } archiveScope;
    if (!StartApp(plat::Backend::Sdl, ""))
        GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
    StartOptions options = ReadStartOptions(*m_app, false);
    EXPECT_FALSE(options.fullscreen);
    MainDesktopWnd* window = CreateMainWindow(*m_app, options);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(m_app->GetMainWnd(), window);
    EXPECT_EQ(m_app->GetActiveWnd(), window);
    EXPECT_FALSE(window->IsFullScreen());
    ASSERT_NE(window->GetContext(), nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(plat::GetClientSize(window->GetWindowHandle(), width, height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(window->GetClientWidth(), 1024);
    EXPECT_EQ(window->GetClientHeight(), 768);
    ASSERT_NE(window->GetTextPrinter(), nullptr);
    EXPECT_GT(window->GetTextPrinter()->GetLineHeight(0), 0);
    // Posted before Run, so the message already waits when the loop begins and Run comes back
    // instead of waiting for a user.
    plat::PostMessage(window->GetWindowHandle(), plat::WM_APP_EXIT, 3, 0);
    EXPECT_EQ(m_app->Run(), 3);
}

} // namespace
