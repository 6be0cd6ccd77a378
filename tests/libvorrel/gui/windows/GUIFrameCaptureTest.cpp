#include "libvorrel/gui/windows/GUIWndManager.h"

#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/window/ShownDesktopWindow.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class GUIFrameCaptureTest : public ShownDesktopWindow
{
protected:
    void SetUp() override
    {
        // The window starts the platform layer itself: the GL context of the tests that ran before
        // gives it up (and is made again by the next test that draws).
        gltest::ReleasePlatform();
        ShownDesktopWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main->Show();
        m_manager = m_main->GetGUIWndManager();
        ASSERT_NE(m_manager, nullptr);
        // The end of a replay shows the message box modally: the test's user confirms it at once.
        IGUIModalDialog* made = m_manager->GetDialog(0);
        auto* dialog = made ? dynamic_cast<CGUIDialogWnd*>(made->GetDialogWindow()) : nullptr;
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        dialog->SetPump([dialog] { dialog->Confirm(); });
    }

    GUIWndManager* m_manager = nullptr;
};

std::string Head(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(3, '\0');
    in.read(bytes.data(), 3);
    return bytes;
}

} // namespace

TEST_F(GUIFrameCaptureTest, EveryReplayedFrameIsWrittenUntilTheReplayEnds)
{
    ScratchFolder folder;
    std::filesystem::create_directory("frames");
    std::ofstream("run.txt") << "GUI_SLIDESHOW_RECORD RANDSEED 0 TICK 16 10 10 MSG 7 1 1 0 END_OF_TICK "
                                "TICK 16 11 11 END_OF_TICK END_OF_GUI_SLIDESHOW_RECORD";
    m_manager->ApplyRecordOptions(nullptr, "run.txt", "frames");
    ASSERT_TRUE(m_manager->IsGrabbing());
    Timer timer;
    timer.ElapsedMs();
    for (int frame = 0; frame < 4; ++frame) {
        m_manager->FrameTick(timer);
        m_main->Update();
        if (m_manager->IsReplaying())
            m_manager->PlayNextReplayStep();
    }
    EXPECT_FALSE(m_manager->IsGrabbing());
    // JPEG files, one a replayed frame; the frame after the last tick is not captured.
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("frames")) {
        (void)entry;
        ++count;
    }
    EXPECT_EQ(count, 2u);
    for (const char* name : {"frames/000000.jpg", "frames/000001.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(name));
        EXPECT_EQ(Head(name), "\xFF\xD8\xFF");
    }
}

TEST_F(GUIFrameCaptureTest, AMissingGrabFolderIsNotCreated)
{
    ScratchFolder folder;
    std::ofstream("run.txt") << "GUI_SLIDESHOW_RECORD RANDSEED 0 TICK 16 10 10 END_OF_TICK END_OF_GUI_SLIDESHOW_RECORD";
    m_manager->ApplyRecordOptions(nullptr, "run.txt", "nowhere");
    Timer timer;
    timer.ElapsedMs();
    m_manager->FrameTick(timer);
    m_main->Update();   // the screenshot fails with a report and the frame goes on
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
    EXPECT_TRUE(m_manager->IsGrabbing());
}
