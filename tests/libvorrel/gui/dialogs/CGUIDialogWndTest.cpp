// The message box and the input box built from their built-in definitions, run modally with a pump
// that plays the user's part.

#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"

#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/dialogs/CGUIInputDlgWnd.h"
#include "platform/PlatMessage.h"
#include "platform/PlatWindow.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

olk::CLocString Text(const char16_t* text)
{
    olk::CLocString result;
    olk::CWString wide;
    wide = text;
    result.SetText(wide);
    return result;
}

// Fixture in which each test makes its own dialog and plays it through Run. The dialogs are locals
// of the test bodies, so they are destroyed before the scene whose desktop they were given.
class CGUIDialogWndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so the bodies use scene.desktop
        // without checking it.
        if (!scene.IsReady())
            GTEST_SKIP() << "no GL context or font";
    }

    std::unique_ptr<CGUIDialogWnd> MakeDialog()
    {
        auto dialog = std::make_unique<CGUIDialogWnd>(scene.desktop.get(), true);
        dialog->RefreshLook();
        return dialog;
    }

    // Runs the dialog; the pump's steps run one per pass of the modal loop.
    int Run(CGUIDialogWnd& dialog, int kind, std::vector<std::function<void()>> steps, int x = 10, int y = 10,
            void* extra = nullptr)
    {
        // The pump captures this counter and the steps by reference, so it is valid just as long
        // as this call lasts. Each run therefore installs a new pump before it enters the modal
        // loop.
        size_t next = 0;
        passes = 0;
        dialog.SetPump([&] {
            ++passes;
            if (next < steps.size())
                steps[next++]();
            else
                dialog.EndModal();   // a test that forgot to end the run still ends
        });
        return dialog.DoModal(kind, x, y, Text(u"Caption"), Text(u"Text"), extra);
    }

    // Gives false for a missing child as well as for a hidden one. A check that a button is not
    // visible thus relies on the first test, which proves that each button exists.
    bool Visible(CGUIDialogWnd& dialog, const char* name)
    {
        CGUIWnd* child = CGUIWnd::AsWnd(dialog.FindDirectChild(name));
        return child && !child->IsHidden();
    }

    DrawableScene scene{1024, 768};
    int passes = 0;
};

TEST_F(CGUIDialogWndTest, BuiltInDefinitionHasEveryButtonAndStartsHidden)
{
    auto dialog = MakeDialog();
    for (const char* name : {"_Caption", "ButtonAbort", "ButtonRetry", "ButtonFail", "ButtonYes", "ButtonNo",
                             "ButtonConfirm", "ButtonCancel"})
        EXPECT_NE(dialog->FindDirectChild(name), nullptr) << name;
    EXPECT_TRUE(dialog->IsHidden());
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_TRUE(dialog->StaysInFront());
    // PositionIsClampedToTheDesktop builds on this width: on the desktop of 1024 the largest x is
    // 1024 - 256 = 768.
    EXPECT_EQ(dialog->GetWidth(), 256);
    EXPECT_EQ(dialog->GetDummyStyle(), CGUIDrawable::DS_FULL_BORDER_CAPTION);
}

TEST_F(CGUIDialogWndTest, KindSelectsButtonsAndKeysPressOnlyVisibleOnes)
{
    // One dialog serves all the cases, so each run must set the visible buttons anew from its kind
    // and drop the result of the run before.
    auto dialog = MakeDialog();
    struct Case { int kind; int key; int result; };
    // The kind is a sum of button bits and the result is the bit of the pressed button. Kind 3 is
    // 1 + 2, Cancel and OK; 12 is 4 + 8, Yes and No; 112 is 16 + 32 + 64, Abort, Retry and Fail.
    const Case cases[] = {
        {3, 0x1B, 1},   // Escape: Cancel
        {3, 0x0D, 2},   // Enter: OK
        {2, 0x0D, 2},
        {12, 0x0D, 4},  // Enter without OK: Yes
        {12, 'N', 8},
        {112, 'A', 16},
        {112, 'R', 32},
        {112, 'F', 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.key);
        // OnKeyDown answers 0 for a key it consumed and 1 for one it left alone, so -1 can remain
        // just when the step never ran.
        int answer = -1;
        const int result = Run(*dialog, c.kind, {[&] { answer = dialog->OnKeyDown(c.key, 0, 0); }});
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(dialog->IsHidden());
        EXPECT_FALSE(dialog->IsRunning());
    }
    // Kind 2 shows only OK; a key of a hidden button is not consumed and ends nothing.
    int answer = -1;
    const int result = Run(*dialog, 2, {[&] {
                                           EXPECT_TRUE(Visible(*dialog, "ButtonConfirm"));
                                           for (const char* hidden : {"ButtonCancel", "ButtonYes", "ButtonNo",
                                                                      "ButtonAbort", "ButtonRetry", "ButtonFail"})
                                               EXPECT_FALSE(Visible(*dialog, hidden)) << hidden;
                                           answer = dialog->OnKeyDown(0x1B, 0, 0);
                                       },
                                       [&] { dialog->OnKeyDown('Q', 0, 0); },
                                       [&] { dialog->Confirm(); }});
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(result, 2);
    // Escape in the first pass and Q in the second ended nothing, so the third step had to press
    // OK. Fewer passes would mean that one of those keys had closed the box.
    EXPECT_EQ(passes, 3);
}

TEST_F(CGUIDialogWndTest, ButtonClickNotificationsPressTheirButton)
{
    auto dialog = MakeDialog();
    CGUIHierarchyObject* no = dialog->FindDirectChild("ButtonNo");
    ASSERT_NE(no, nullptr);
    // The lookup returns the general hierarchy type, so the class is checked before the
    // static_cast.
    ASSERT_TRUE(no->IsClass("CGUIButton"));
    auto* button = static_cast<CGUIButton*>(no);
    EXPECT_EQ(Run(*dialog, 12, {[&] { button->Click(button); }}), 8);
    // A click notification from a name that is no button of the dialog ends nothing.
    EXPECT_EQ(Run(*dialog, 12, {[&] { dialog->HandleEvent("Other", CGUIDialogWnd::BUTTON_CLICKED, no); },
                                [&] { dialog->HandleEvent("ButtonRetry", CGUIDialogWnd::BUTTON_CLICKED, no); }}),
              32);
    // This counts the second run: "Other" passed without effect and the next notification ended
    // the loop. That one gave 32 although kind 12 does not show Retry and the sender object was
    // the No button, so the name alone picks the result.
    EXPECT_EQ(passes, 2);
}

TEST_F(CGUIDialogWndTest, PressOutsideEndsOnlyWithBit128AndTheBitStays)
{
    auto dialog = MakeDialog();
    // Kind 6 is 2 + 4 without bit 128. The press outside leaves the box open in the first pass,
    // and Yes ends it with 4 in the second.
    EXPECT_EQ(Run(*dialog, 6, {[&] { dialog->OnPressOutside(); }, [&] { dialog->Yes(); }}), 4);
    EXPECT_EQ(passes, 2);
    // 134 is 128 + 6: the same buttons, but now a press outside ends the run and 128 itself is the
    // result.
    EXPECT_EQ(Run(*dialog, 134, {[&] { dialog->OnPressOutside(); }}), 128);
    EXPECT_TRUE(dialog->ClosesOnOutsideClick());
    EXPECT_EQ(Run(*dialog, 6, {[&] { dialog->OnPressOutside(); }}), 128);   // never cleared on this object
}

TEST_F(CGUIDialogWndTest, PositionIsClampedToTheDesktop)
{
    auto dialog = MakeDialog();
    struct Case { int x, y, expectedX, expectedY; };
    // The limits are 768 and 512, the desktop of 1024 x 768 less the dialog's size. So 900 becomes
    // 768 and 600 becomes 512, negative values become 0, and 767, 511, one short of both limits,
    // stays as it is.
    const Case cases[] = {{900, 10, 768, 10}, {-5, -7, 0, 0}, {767, 511, 767, 511}, {768, 600, 768, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Run(*dialog, 2, {[&] { dialog->Confirm(); }}, c.x, c.y);
        EXPECT_EQ(dialog->GetPosX(), c.expectedX);
        EXPECT_EQ(dialog->GetPosY(), c.expectedY);
    }
    CGUIDrawable* caption = CGUIDrawable::AsDrawable(dialog->FindDirectChild("_Caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(std::u16string(caption->GetCaption().GetText().c_str()), u"Caption");
    // The two strings go to different objects: the caption to the child "_Caption", the message
    // text to the dialog's own caption.
    EXPECT_EQ(std::u16string(dialog->GetCaption().GetText().c_str()), u"Text");
}

TEST_F(CGUIDialogWndTest, ExitMessageEndsTheLoopAndStaysQueued)
{
    // Remembers who started the platform, so that a platform which was already running is not shut
    // down at the end.
    bool startedHere = false;
    if (!plat::IsStarted())
        startedHere = plat::Startup(plat::Backend::Headless);
    auto dialog = MakeDialog();
    // A quit message is taken out and turned into a quit request; the run goes on.
    EXPECT_EQ(Run(*dialog, 3, {[] { plat::PostQuitMessage(0); }, [&] { dialog->Cancel(); }}), 1);
    plat::Message msg;
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, plat::WM_QUIT, plat::WM_QUIT, plat::PM_NOREMOVE));
    // The application's exit message ends the run with what was gathered and is left for the main loop.
    EXPECT_EQ(Run(*dialog, 3, {[] { plat::PostThreadMessage(plat::WM_APP_EXIT, 0, 0); }}), 0);
    // A second pass would mean that the fallback step in Run had ended the loop and not the exit
    // message.
    EXPECT_EQ(passes, 1);
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(msg.message, plat::WM_APP_EXIT);
    if (startedHere)
        plat::Shutdown();
}

TEST_F(CGUIDialogWndTest, InputDialogHandsTheTextBackAlsoOnEscape)
{
    CGUIInputDlgWnd dialog(scene.desktop.get());
    dialog.RefreshLook();
    CGUIEdit* edit = dialog.GetEditBox();
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(edit->GetCursorChild(), nullptr);
    EXPECT_TRUE(dialog.IsDragEnabled());
    struct Case { char16_t last; int result; };
    for (const Case& c : {Case{27, 1}, Case{13, 2}}) {
        SCOPED_TRACE(int(c.last));
        // The string goes in and out through the extra pointer of DoModal: its content fills the
        // edit box and the typed text is written back. It has to live until the run returns.
        olk::CAString text;
        text = "old";
        bool shownText = false;
        const int result = Run(dialog, 0,
                               {[&] {
                                   shownText = std::u16string(edit->GetEditText().c_str()) == u"old";
                                   // The run was started with kind 0, yet both buttons show: the
                                   // input box does not depend on the kind for them.
                                   EXPECT_TRUE(Visible(dialog, "ButtonConfirm") && Visible(dialog, "ButtonCancel"));
                                   EXPECT_TRUE(edit->IsActive());
                                   edit->OnKeyDown(0x23, 0, 0);   // End: keep the text, add to it
                                   edit->OnChar('!', 0);
                                   edit->OnChar(c.last, 0);
                               }},
                               10, 10, &text);
        EXPECT_TRUE(shownText);
        EXPECT_EQ(result, c.result);
        // The text comes back changed for result 1 too, so a caller has to look at the result
        // before using it. The closing character itself is not added.
        EXPECT_STREQ(text.c_str(), "old!");
    }
}

} // namespace
