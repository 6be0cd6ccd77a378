// The dialogs on the display, answering keys that xdotool types into the running program: the
// message dialog with OK and Cancel, the key-code scan dialog reading a key chord and a lone
// modifier, and the load-items dialog applying its counts on Enter.

#include "game/shell/app/CGameApp.h"
#include "game/shell/dialogs/CKeycodeScanDlgWnd.h"
#include "game/shell/screens/CLoadItemsDialogWnd.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "platform/PlatTime.h"
#include "tests/game/shell/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class GameDialogsDisplay : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xdotool";
        if (!dialogtest::StartWithDialogs(m_shell, plat::Backend::Sdl))
            GTEST_SKIP() << "no display: " << m_shell.Failure();
    }

    // Runs dialog kind with the flags while xdotool, in the background, puts the pointer over the
    // program's window and runs the typing commands once the dialog is up. A run that no key ends
    // stops after ten seconds with the answer it has.
    int RunWithKeys(int kind, int flags, const char* typing, void* extra = nullptr)
    {
        auto* dialog = dynamic_cast<CGUIDialogWnd*>(m_shell.game->GetDialogWnd(kind));
        if (!dialog)
            return -1;
        const uint32_t start = plat::GetTickCount();
        dialog->SetApp(nullptr);
        dialog->SetPump([&] {
            m_shell.App().PumpMessage();
            if (plat::GetTickCount() - start > 10000)
                dialog->EndModal();
        });
        // Other programs may share the display: the keys go to this program's window, focused by its
        // process id, whatever lies on top.
        const std::string command = "(sleep 1; xdotool search --onlyvisible --pid " + std::to_string(getpid()) +
                                    " windowfocus --sync; xdotool mousemove 512 384; sleep 0.1; xdotool " + typing +
                                    ") >/dev/null 2>&1 &";
        if (std::system(command.c_str()) != 0)
            return -1;
        const int answer = m_shell.game->RunDialog(flags, kind, 0, 0, u"Caption", u"Body", nullptr, extra);
        // The rest of the typing (the releases of a chord) reaches the program, not the next run.
        const uint32_t end = plat::GetTickCount();
        while (plat::GetTickCount() - end < 600)
            m_shell.App().PumpMessage();
        return answer;
    }

    ShellTestApp m_shell;
};

TEST_F(GameDialogsDisplay, MessageDialogAnswersEnterAndEsc)
{
    EXPECT_EQ(RunWithKeys(4, 0x3, "key Return"), 0x2);
    EXPECT_EQ(RunWithKeys(4, 0x3, "key Escape"), 0x1);
}

TEST_F(GameDialogsDisplay, ScanReadsAChordAndALoneShift)
{
    CGUIDrawable* target = CGUIDrawable::AsDrawable(m_shell.game->GetMainMenuWnd()->FindChild("ButtonQuit"));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(RunWithKeys(2, 0, "key --delay 40 ctrl+shift+a", target), 1);
    EXPECT_EQ(std::u16string(target->GetCaption().GetText().c_str()), u"Ctrl+Shift+A");
    // Held long enough that the program sees the press before the release.
    EXPECT_EQ(RunWithKeys(2, 0, "keydown Shift_L sleep 0.3 keyup Shift_L", target), 1);
    EXPECT_EQ(std::u16string(target->GetCaption().GetText().c_str()), u"Left Shift");
}

TEST_F(GameDialogsDisplay, LoadItemsAppliesOnEnterOnlyWithItsOKButton)
{
    LoadItemsCounts item{35, 12, true, 10};
    EXPECT_EQ(RunWithKeys(5, 0x3, "key Return", &item), 0x2);
    // Unchanged split: the whole units back in count 2, the rest in count 1.
    EXPECT_EQ(item.storeCount2, 10);
    EXPECT_EQ(item.storeCount1, 37);

    // Without "ButtonYes" the key does nothing: the run ends only at its time limit.
    item = {30, 10, false, 1};
    EXPECT_EQ(RunWithKeys(5, 0x1, "key Return", &item), 0);
    EXPECT_EQ(item.storeCount1, 30);
    EXPECT_EQ(item.storeCount2, 10);
}

} // namespace
