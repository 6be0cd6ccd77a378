// Window definitions of the packed game data that the shell finds controls in by name: each reads
// with the GUI definition reader and holds every control its window looks up.
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WindowCase
{
    const char* file;
    std::vector<const char*> controls;
};

TEST(ShippedWindows, DefinitionsHoldTheControlsTheirWindowsFind)
{
    olk::CFatVirtualFileSystem archive((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(), olk::VFS_READ);
    ASSERT_TRUE(archive.IsValid());
    olk::CFatVirtualFileSystem* previous = olk::g_vfs;
    olk::g_vfs = &archive;
    const WindowCase cases[] = {
        // The main menu: its eight buttons and two labels.
        {"Share/Configs/Interface/MainMenuWnd_opt.txt",
         {"ButtonResumeGame", "ButtonStartNewGame", "ButtonProfiles", "ButtonLoadGame", "ButtonOptions",
          "ButtonCinematics", "ButtonCredits", "ButtonQuit", "LabelVersion", "LabelName"}},
        // The system menu of both layers: its six buttons.
        {"Share/Configs/Interface/SystemMenuWnd_opt.txt",
         {"ButtonResumeGame", "ButtonSaveGame", "ButtonLoadGame", "ButtonOptions", "ButtonSaveQuitToMainMenu",
          "ButtonQuitToMainMenu"}},
        // The loading screen: its progress bar and its message line.
        {"Share/Configs/Interface/LoadingScreenWnd_opt.txt", {"Complex Bar", "ControlLabel"}},
        // The tutorial window: the page body, the switch, the page label and the three buttons.
        {"Share/Configs/Interface/TutorialWnd_opt.txt",
         {"text", "TurnOff", "LabelPage", "ButtonNext", "ButtonPrevious", "ButtonCancel"}},
    };
    for (const WindowCase& test : cases) {
        SCOPED_TRACE(test.file);
        olk::CAssertReturnScope returning;
        CGUIWnd window(nullptr);
        ASSERT_EQ(window.LoadDefinition(test.file), 0);
        for (const char* control : test.controls)
            EXPECT_NE(window.FindChild(control), nullptr) << control;
    }
    olk::g_vfs = previous;
}

} // namespace
