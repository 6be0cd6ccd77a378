// The game's message dialog and key-code scan dialog, made by the game application from the test's
// definitions and run modally; the pump plays the player's keys and clicks through the window
// manager.

#include "game/shell/app/CGameApp.h"
#include "game/shell/dialogs/CKeycodeScanDlgWnd.h"
#include "game/shell/screens/CLoadItemsDialogWnd.h"
#include "game/shell/dialogs/CScrollDlgWnd.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/shell/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::function<void()>>;

// Each test gets a fresh game, because gtest builds the fixture anew, but all runs within one test
// share the same dialog objects. What a run leaves in a dialog is therefore visible to the next
// run, and several tests check exactly that.
class GameDialogs : public testing::Test
{
protected:
    // A failed assertion here keeps gtest from running the test body, so the tests can use the
    // game without checking it.
    void SetUp() override { ASSERT_TRUE(dialogtest::StartWithDialogs(m_shell, plat::Backend::Headless)) << m_shell.Failure(); }

    CGameApp& Game() { return *m_shell.game; }
    // The numbers are the dialog kinds that RunDialog takes as well. The cast gives null for a
    // missing dialog or one of another class, hence the ASSERT_NE at the start of the tests.
    CZUNDialogWnd* Message() { return dynamic_cast<CZUNDialogWnd*>(Game().GetDialogWnd(4)); }
    CKeycodeScanDlgWnd* Scan() { return dynamic_cast<CKeycodeScanDlgWnd*>(Game().GetDialogWnd(2)); }
    CScrollDlgWnd* Notice() { return dynamic_cast<CScrollDlgWnd*>(Game().GetDialogWnd(3)); }
    CLoadItemsDialogWnd* LoadItems() { return dynamic_cast<CLoadItemsDialogWnd*>(Game().GetDialogWnd(5)); }

    // A modal run whose pump plays one step a pass; a run the steps did not end is ended after them.
    int Run(CGUIDialogWnd& dialog, int flags, Steps steps, void* extra = nullptr, const char16_t* body = u"Body")
    {
        // Counts the steps played. The pump refers to this and the other locals, so it is good for
        // this run only; start runs through this function, which sets a new pump each time.
        size_t next = 0;
        dialog.SetApp(nullptr);
        int passes = 0;
        dialog.SetPump([&] {
            // The messages of the desktop run first: showing the dialog raises the input barrier,
            // which the desktop's next message lowers again.
            m_shell.App().PumpMessage();
            // Input sent while the barrier is up would not count as the player's, so the steps
            // wait. The count covers the whole run and grows only while the barrier is raised: 99
            // passes may be skipped, and from the 100th on the steps play anyway instead of
            // hanging the test.
            if (Game().IsInputBarrierRaised() && ++passes < 100)
                return;
            // The index moves on before the step runs, so a step that ends the dialog counts as
            // played. When the steps are used up the pump ends the run itself, and the tests then
            // expect the answer 0.
            if (next < steps.size())
                steps[next++]();
            else
                dialog.EndModal();
        });
        // RunDialog picks the dialog by number, so the number has to lead back to the object whose
        // pump was just set. Give a new dialog class its own branch here, or the message dialog
        // would run without these steps.
        const int kind = dialog.IsClass("CKeycodeScanDlgWnd")    ? 2
                         : dialog.IsClass("CScrollDlgWnd")       ? 3
                         : dialog.IsClass("CLoadItemsDialogWnd") ? 5
                                                                 : 4;
        const int answer = Game().RunDialog(flags, kind, 5, 5, u"Caption", body, nullptr, extra);
        // Tells how far the run got. For {Enter, Esc} a run ended by Enter leaves 1, a run ended
        // by Esc leaves 0. Zero alone does not show that a step ended the run, so tests check the
        // answer too.
        leftover = steps.size() - next;
        return answer;
    }

    // Makes a step and sends nothing yet. The codes are Windows virtual keys, such as 13 for
    // Enter, 27 for Esc and 65 for A; pass false for the release.
    std::function<void()> Key(int key, bool down = true)
    {
        return [this, key, down] {
            Game().HandleEvent(down ? GUIWndManager::EV_KEY_DOWN : GUIWndManager::EV_KEY_UP, key, 0, 0, false, true);
        };
    }
    // Gives the dialog the click notification directly, with no mouse position involved. The
    // button is looked up when the step runs. Only the name's pointer is kept, so pass a string
    // literal.
    std::function<void()> Click(CGUIDialogWnd* dialog, const char* button)
    {
        return [dialog, button] { dialog->HandleEvent(button, CGUIDialogWnd::BUTTON_CLICKED, dialog->FindDirectChild(button)); };
    }

    ShellTestApp m_shell;
    size_t leftover = 0;
};

// Asks for the dialogs without running them, so this also shows that a newly made message dialog
// is hidden. The 60 is the height of "LabelBodyText" in the test's definition.
TEST_F(GameDialogs, KindsTwoAndFourAreTheGamesOwnClasses)
{
    ASSERT_NE(Message(), nullptr);
    ASSERT_NE(Scan(), nullptr);
    EXPECT_STREQ(Message()->GetClassName(), "CZUNDialogWnd");
    EXPECT_TRUE(Message()->IsClass("CResizableDlgWnd"));
    EXPECT_TRUE(Message()->IsClass("CGUIDialogWnd"));
    EXPECT_FALSE(Message()->IsClass("CKeycodeScanDlgWnd"));
    EXPECT_STREQ(Scan()->GetClassName(), "CKeycodeScanDlgWnd");
    EXPECT_TRUE(Scan()->IsClass("CGUIDialogWnd"));
    EXPECT_TRUE(Message()->IsHidden());
    EXPECT_NE(Message()->GetBodyControl(), nullptr);
    EXPECT_EQ(Message()->GetDesignedBodyHeight(), 60);
}

// Each button has one bit, used both to show it and as its answer: 0x1 Cancel, 0x2 OK, 0x4 Yes,
// 0x8 No, 0x400 Confirm, 0x800 and 0x1000 the two extras. Thus 0x3 shows OK and Cancel, and 0x1801
// shows Cancel with both extras. Enter answers with OK, Yes or Confirm, whichever is shown, and
// Esc with Cancel or No.
TEST_F(GameDialogs, MessageDialogAnswersItsButtonsAndKeys)
{
    CZUNDialogWnd* dialog = Message();
    ASSERT_NE(dialog, nullptr);
    struct Case { const char* what; int flags; std::function<void()> action; int answer; };
    const std::vector<Case> cases = {
        {"OK button", 0x3, Click(dialog, "ButtonOK"), 0x2},
        {"Cancel button", 0x3, Click(dialog, "ButtonCancel"), 0x1},
        {"Enter on OK and Cancel", 0x3, Key(13), 0x2},
        {"Esc on OK and Cancel", 0x3, Key(27), 0x1},
        {"Enter on Yes and No", 0xC, Key(13), 0x4},
        {"Y on Yes and No", 0xC, Key(89), 0x4},
        {"Esc on Yes and No", 0xC, Key(27), 0x8},
        {"N on Yes and No", 0xC, Key(78), 0x8},
        {"Enter on Confirm", 0x400, Key(13), 0x400},
        {"Confirm button", 0x400, Click(dialog, "ButtonConfirm"), 0x400},
        {"Change anyways", 0x1801, Click(dialog, "ButtonChangeAnyways"), 0x800},
        {"Unassign old", 0x1801, Click(dialog, "ButtonUnassignOld"), 0x1000},
        {"Esc on Cancel and the extras", 0x1801, Key(27), 0x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One step per case: leftover 0 shows that it was played, and as no expected answer is 0,
        // a run that the pump had to end would fail.
        EXPECT_EQ(Run(*dialog, c.flags, {c.action}), c.answer);
        EXPECT_EQ(leftover, 0u);
        EXPECT_TRUE(dialog->IsHidden());
    }
}

TEST_F(GameDialogs, KeysWithoutTheirButtonDoNothing)
{
    CZUNDialogWnd* dialog = Message();
    ASSERT_NE(dialog, nullptr);
    // Cancel and the two extra buttons: Enter, Y and N find no button; the run goes on to Esc.
    EXPECT_EQ(Run(*dialog, 0x1801, {Key(13), Key(89), Key(78), Key(27)}), 0x1);
    // Esc was the last of four steps, so nothing left over means that Enter, Y and N did not end
    // the run before it.
    EXPECT_EQ(leftover, 0u);
    // A hidden button is not pressed by its key either: OK alone, Esc does nothing.
    EXPECT_EQ(Run(*dialog, 0x2, {Key(27), Key(13)}), 0x2);
    // A disabled button neither.
    dialog->FindDirectChild("ButtonYes");
    // The button is disabled from inside the run, after the dialog has been shown. If Enter still
    // pressed it the answer would be 0x4; 0x8 shows that the run went on to Esc, which answers No.
    EXPECT_EQ(Run(*dialog, 0xC,
                  {[dialog] { CGUIWnd::AsWnd(dialog->FindDirectChild("ButtonYes"))->Disable(); }, Key(13), Key(27)}),
              0x8);
    CGUIWnd::AsWnd(dialog->FindDirectChild("ButtonYes"))->Enable();
}

// Not every flag comes back in the answer. Of 0x2 (OK), 0x200 (check box) and 0x4000 (ban icon)
// the answer holds 0x202: the pressed button plus the ticked box, without the icon.
TEST_F(GameDialogs, FlagsShowTheirControlsAndTheCheckBoxAddsItsBit)
{
    CZUNDialogWnd* dialog = Message();
    ASSERT_NE(dialog, nullptr);
    auto* box = dynamic_cast<CGUICheckBox*>(dialog->FindDirectChild("CheckboxDoNotShowAgain"));
    ASSERT_NE(box, nullptr);
    // Uses FindChild because the icons are children of "LabelIcon", not direct children of the
    // dialog.
    auto shown = [dialog](const char* name) { return !CGUIWnd::AsWnd(dialog->FindChild(name))->IsHidden(); };
    // What a player sees during a run with OK, the check box and the ban icon.
    bool ok = false, cancel = true, checkShown = false, ban = false, alert = true;
    // Visibility has to be read by a step, since the dialog is hidden again once the run is over.
    // The variables start with the opposite of what is expected, so a step that never ran fails
    // the test.
    const int answer = Run(*dialog, 0x2 | 0x200 | 0x4000,
                           {[&] {
                                ok = shown("ButtonOK"), cancel = shown("ButtonCancel"),
                                checkShown = shown("CheckboxDoNotShowAgain"), ban = shown("IconBan"),
                                alert = shown("IconAlert");
                                EXPECT_FALSE(box->IsChecked());
                                box->SetChecked(true, true);
                            },
                            Click(dialog, "ButtonOK")});
    EXPECT_EQ(answer, 0x202);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(checkShown);
    EXPECT_TRUE(ban);
    EXPECT_FALSE(alert);
    // A run that shows the box again starts it unticked.
    EXPECT_EQ(Run(*dialog, 0x202, {Key(13)}), 0x2);
    EXPECT_FALSE(box->IsChecked());
}

// Run asks for position (5, 5), but the dialog must stay at the (300, 200) of its definition.
TEST_F(GameDialogs, MessageDialogKeepsItsPlaceAndShowsItsTexts)
{
    CZUNDialogWnd* dialog = Message();
    ASSERT_NE(dialog, nullptr);
    std::u16string caption, body;
    Run(*dialog, 0x3,
        {[&] {
             // A missing caption label gives an empty text, so the comparison below fails instead
             // of the test crashing on a null pointer.
             caption = dialog->FindDirectChild("_Caption") ? CGUIDrawable::AsDrawable(dialog->FindDirectChild("_Caption"))
                                                                  ->GetCaption()
                                                                  .GetText()
                                                                  .c_str()
                                                            : u"";
             body = dialog->GetBodyControl()->GetCaption().GetText().c_str();
         },
         Key(13)},
        nullptr, u"Restart the game");
    EXPECT_EQ(caption, u"Caption");
    EXPECT_EQ(body, u"Restart the game");
    EXPECT_EQ(dialog->GetPosX(), 300);   // the run asked for (5, 5)
    EXPECT_EQ(dialog->GetPosY(), 200);
}

// The scan ends at the first ordinary key and writes it after the modifiers held. A modifier alone
// is written when it is released, which lets it still become part of a chord.
TEST_F(GameDialogs, ScanWritesTheKeyWithTheModifiersHeld)
{
    CKeycodeScanDlgWnd* dialog = Scan();
    ASSERT_NE(dialog, nullptr);
    // Any drawable with a caption can receive the key text; the main menu's button is simply at
    // hand. Run passes it on as void*, which loses the type, so hand over the CGUIDrawable pointer
    // itself.
    CGUIDrawable* target = CGUIDrawable::AsDrawable(Game().GetMainMenuWnd()->FindChild("ButtonQuit"));
    ASSERT_NE(target, nullptr);
    auto text = [target] { return std::u16string(target->GetCaption().GetText().c_str()); };
    struct Case { const char* what; Steps steps; int answer; const char16_t* text; };
    std::vector<Case> cases;
    // A modifier arrives as two codes, the general one (17 Ctrl, 16 Shift) and the one for its
    // side (162, 160). The text names no side when another key completes the chord.
    cases.push_back({"Ctrl and Shift with A", {Key(17), Key(162), Key(16), Key(160), Key(65)}, 1, u"Ctrl+Shift+A"});
    cases.push_back({"Ctrl, Alt and Shift with A", {Key(17), Key(18), Key(16), Key(65)}, 1, u"Ctrl+Alt+Shift+A"});
    // Only the side code 160 can tell left from right. As no step may be left over, the release of
    // the general code 16 must not end the run; the fourth step has to be reached.
    cases.push_back({"a lone left Shift, on release", {Key(16), Key(160), Key(16, false), Key(160, false)}, 1,
                     u"Left Shift"});
    cases.push_back({"Shift held with 1", {Key(16), Key(160), Key(49)}, 1, u"Shift+1"});
    // Esc and Enter must be assignable, so in this dialog they neither cancel nor confirm.
    cases.push_back({"Esc is a key like any other", {Key(27)}, 1, u"Esc"});
    cases.push_back({"Enter too", {Key(13)}, 1, u"Enter"});
    cases.push_back({"a Windows key, on release", {Key(92), Key(92, false)}, 1, u"Right Windows"});
    // The chord cases send no releases. Without the key-up events below, the Ctrl of the first two
    // cases would still be held in the lone Shift case and change its text. Only modifiers are
    // released, as they are what a later case would pick up.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every key of the previous case is up again.
        for (int key : {16, 17, 18, 160, 161, 162, 163, 164, 165})
            Game().HandleEvent(GUIWndManager::EV_KEY_UP, key, 0, 0, false, true);
        EXPECT_EQ(Run(*dialog, 0, c.steps, target), c.answer);
        EXPECT_EQ(leftover, 0u);
        EXPECT_EQ(text(), c.text);
        // The dialog still knows its target after the run has ended.
        EXPECT_EQ(dialog->GetTarget(), target);
    }
}

// Each run starts from the text the one before it left, so the order of these checks matters. The
// answer is 1 when the target was written, with Unassign writing an empty text, and 0 when it was
// not.
TEST_F(GameDialogs, ScanButtonsAndMouse)
{
    CKeycodeScanDlgWnd* dialog = Scan();
    ASSERT_NE(dialog, nullptr);
    CGUIDrawable* target = CGUIDrawable::AsDrawable(Game().GetMainMenuWnd()->FindChild("ButtonQuit"));
    ASSERT_NE(target, nullptr);
    auto text = [target] { return std::u16string(target->GetCaption().GetText().c_str()); };
    // Gives the target a known text first; otherwise "untouched" after Cancel could not be told
    // from a failed write.
    ASSERT_EQ(Run(*dialog, 0, {Key(70)}, target), 1);
    EXPECT_EQ(text(), u"F");
    EXPECT_EQ(Run(*dialog, 0, {Click(dialog, "ButtonCancel")}, target), 0);
    EXPECT_EQ(text(), u"F");   // untouched
    EXPECT_EQ(Run(*dialog, 0, {Click(dialog, "ButtonUnassign")}, target), 1);
    EXPECT_EQ(text(), u"");
    // Calls the hook directly with a point in the dialog, so the mouse button is read as a key and
    // not as a click on a control.
    EXPECT_EQ(Run(*dialog, 0, {[dialog] { dialog->OnRightDownHook(3, 3); }}, target), 1);
    EXPECT_EQ(text(), u"Right Mouse Button");
    EXPECT_EQ(Run(*dialog, 0, {[dialog] { dialog->OnMiddleDownHook(3, 3); }}, target), 1);
    EXPECT_EQ(text(), u"Middle Mouse Button");
    EXPECT_EQ(Run(*dialog, 0, {[dialog] { dialog->OnLeftDownHook(3, 3); }}, target), 1);
    EXPECT_EQ(text(), u"Left Mouse Button");
    // A run without a target writes nowhere and answers 0.
    EXPECT_EQ(Run(*dialog, 0, {Key(70)}, nullptr), 0);
    EXPECT_EQ(text(), u"Left Mouse Button");
}

// The bits differ from the message dialog's: 0x4000 is the Research button here and the ban icon
// there. This dialog shows its ban icon for 0x40000. Confirm (0x400) and the check box (0x200) are
// the same in both.
TEST_F(GameDialogs, ScrollDialogAnswersItsJumpButtonsAndConfirmKeys)
{
    CScrollDlgWnd* dialog = Notice();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsClass("CResizableDlgWnd"));
    ASSERT_NE(dialog->GetListBox(), nullptr);
    ASSERT_NE(dialog->GetBodyControl(), nullptr);
    EXPECT_STREQ(dialog->GetBodyControl()->GetName().c_str(), "text");
    struct Case { const char* what; int flags; Steps steps; int answer; };
    std::vector<Case> cases;
    cases.push_back({"Enter", 0x400, {Key(13)}, 0x400});
    cases.push_back({"Esc", 0x400, {Key(27)}, 0x400});
    // Confirm is shown as well (0x4400 is 0x4000 and 0x400), but only the clicked button's bit is
    // answered.
    cases.push_back({"Research button", 0x4400, {Click(dialog, "ButtonResearch")}, 0x4000});
    cases.push_back({"Base management", 0x10000, {Click(dialog, "ButtonBaseManagement")}, 0x10000});
    // Without Confirm shown, Enter and Esc end nothing: the run goes on to the glossary button.
    cases.push_back({"keys without Confirm", 0x8000, {Key(13), Key(27), Click(dialog, "ButtonGlossary")}, 0x8000});
    // The tick adds its bit to that of the key: 0x200 and 0x400 give 0x600.
    cases.push_back({"ticked box", 0x600,
                     {[dialog] { dynamic_cast<CGUICheckBox*>(dialog->FindDirectChild("CheckboxDoNotShowAgain"))->SetChecked(true, true); },
                      Key(13)},
                     0x600});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(*dialog, c.flags, c.steps), c.answer);
        EXPECT_EQ(leftover, 0u);
    }
    // Flags show the icons of the scroll dialog's own bits; the body goes to the scrolled text.
    bool ban = false, alert = true, research = true;
    std::u16string body;
    // 0x40400 is Confirm with the ban icon. Research must stay hidden, which shows that the icon
    // bit is not mistaken for a button.
    Run(*dialog, 0x40400,
        {[&] {
             ban = !CGUIWnd::AsWnd(dialog->FindChild("IconBan"))->IsHidden();
             alert = !CGUIWnd::AsWnd(dialog->FindChild("IconAlert"))->IsHidden();
             research = !CGUIWnd::AsWnd(dialog->FindDirectChild("ButtonResearch"))->IsHidden();
             body = dialog->GetBodyControl()->GetCaption().GetText().c_str();
         },
         Key(13)},
        nullptr, u"A long notice");
    EXPECT_TRUE(ban);
    EXPECT_FALSE(alert);
    EXPECT_FALSE(research);
    EXPECT_EQ(body, u"A long notice");

    // A notice scrolled down by the player starts at the top again in the next run.
    auto* listBox = dynamic_cast<CGUIListBox*>(dialog->GetListBox());
    ASSERT_NE(listBox, nullptr);
    // The start values are the opposite of the expected ones. Should the text be too short to
    // scroll, scrolled would stay 0 and the check on it fails, because the second run would then
    // prove nothing about going back to the top.
    float scrolled = 0.0f, next = 1.0f;
    Run(*dialog, 0x400, {[&] { listBox->SetScroll(0.5f); scrolled = listBox->GetScrollPosition(); }, Key(13)}, nullptr,
        u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21\n22\n23\n24\n25\n26\n27\n28\n29\n30");
    Run(*dialog, 0x400, {[&] { next = listBox->GetScrollPosition(); }, Key(13)}, nullptr, u"Next");
    EXPECT_GT(scrolled, 0.0f);
    EXPECT_EQ(next, 0.0f);
}

// The message dialog fits its height to the body: the designed 220 pixels for a short text, more
// for a long one (the buttons moving down with the bottom edge), at most 300, and back again.
TEST_F(GameDialogs, MessageDialogFitsItsHeightToTheBody)
{
    CZUNDialogWnd* dialog = Message();
    ASSERT_NE(dialog, nullptr);
    CGUIDrawable* body = dialog->GetBodyControl();
    ASSERT_NE(body, nullptr);
    CGUIDrawable* ok = CGUIDrawable::AsDrawable(dialog->FindDirectChild("ButtonOK"));
    ASSERT_NE(ok, nullptr);
    // Read before the first run, while the button is still where the definition put it; later
    // positions are compared with this one.
    const int designedOkY = ok->GetPosY();
    struct Seen { int dialogHeight; int bodyHeight; int okY; int textHeight; };
    // Measures while the dialog is open and laid out for the given text, then closes it with
    // Enter. The values must follow the field order of Seen.
    auto runWith = [&](const char16_t* text) {
        Seen seen{};
        Run(*dialog, 0x3,
            {[&] {
                 seen = {dialog->GetHeight(), body->GetHeight(), ok->GetPosY(), body->GetTextHeight()};
             },
             Key(13)},
            nullptr, text);
        return seen;
    };
    Seen shortText = runWith(u"One line");
    if (shortText.textHeight <= 0)
        GTEST_SKIP() << "no font to lay the text out";
    EXPECT_EQ(shortText.dialogHeight, 220);   // never below the designed height
    EXPECT_EQ(shortText.okY, designedOkY);
    // The body shrinks to its text plus the text offset above and below, even though the dialog
    // itself keeps its designed height.
    EXPECT_EQ(shortText.bodyHeight, shortText.textHeight + 2 * body->GetTextY());

    Seen fiveLines = runWith(u"1\n2\n3\n4\n5");
    // The growth is what the body needs beyond its designed 60. A text 70 high with an offset of 2
    // needs 74, so the dialog grows by 14 to 234 and the button moves down by 14.
    const int grown = fiveLines.textHeight + 2 * body->GetTextY() - 60;
    // Five lines must need more than 60 pixels; otherwise the expected height would fall below 220
    // and the check would make no sense.
    ASSERT_GT(grown, 0);
    const int expected = std::min(220 + grown, 300);
    EXPECT_EQ(fiveLines.dialogHeight, expected);
    EXPECT_EQ(fiveLines.okY, designedOkY + (expected - 220));

    Seen longText = runWith(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20");
    EXPECT_EQ(longText.dialogHeight, 300);
    // At the limit the dialog has grown by 300 - 220 = 80, and the button moves by that much, not
    // by the full height of the text.
    EXPECT_EQ(longText.okY, designedOkY + 80);

    // Run last, after the tallest case, to show that everything returns. An empty body takes the
    // designed 60 again rather than shrinking to its margins.
    Seen empty = runWith(u"");
    EXPECT_EQ(empty.dialogHeight, 220);
    EXPECT_EQ(empty.bodyHeight, 60);
    EXPECT_EQ(empty.okY, designedOkY);
}

// ---- Load-items dialog ----------------------------------------------------------------------------

std::u16string AmountText(CLoadItemsDialogWnd* dialog)
{
    return dialog->FindDirectChild("sbAmount") ? std::u16string(CGUIDrawable::AsDrawable(dialog->FindDirectChild("sbAmount"))
                                                                    ->GetCaption()
                                                                    .GetText()
                                                                    .c_str())
                                               : std::u16string();
}

// Gives null when the control is missing or is no scroll bar. MoveKnob uses the result unchecked,
// so it needs a dialog that has "sbAmount".
CGUIScrollBar* AmountBar(CLoadItemsDialogWnd* dialog)
{
    return dynamic_cast<CGUIScrollBar*>(dialog->FindDirectChild("sbAmount"));
}

// Plays a drag of the knob: the bar gets its new position first, then the dialog gets the change
// event. The position runs from 0 to 1 and is the share of the total that goes to count 2.
std::function<void()> MoveKnob(CLoadItemsDialogWnd* dialog, float position)
{
    return [dialog, position] {
        AmountBar(dialog)->SetPosition(position);
        dialog->HandleEvent("sbAmount", CLoadItemsDialogWnd::AMOUNT_CHANGED, AmountBar(dialog));
    };
}

TEST_F(GameDialogs, KindFiveIsTheLoadItemsDialogWithItsControls)
{
    CLoadItemsDialogWnd* dialog = LoadItems();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->GetClassName(), "CLoadItemsDialogWnd");
    EXPECT_TRUE(dialog->IsClass("CGUIDialogWnd"));
    EXPECT_FALSE(dialog->IsClass("CResizableDlgWnd"));
    for (const char* name : {"ButtonYes", "ButtonCancel", "LabelLoad", "LabelUnload"})
        EXPECT_NE(CGUIWnd::AsWnd(dialog->FindDirectChild(name)), nullptr) << name;
    EXPECT_NE(AmountBar(dialog), nullptr);
}

// The knob starts at count 2 divided by the total, and the text shows count 2. For 30 and 10 that
// is 10 / 40 = 0.25. As ammunition with value 10 the same item counts as 3 and 1 units, so the
// knob stays at 0.25 but the text is "1".
TEST_F(GameDialogs, LoadItemsStartsFromTheItemsCounts)
{
    struct Case
    {
        LoadItemsCounts item;
        int count1, count2;
        float position;
        const char16_t* text;
    };
    const Case cases[] = {
        {{30, 10, false, 1}, 30, 10, 0.25f, u"10"},
        {{30, 10, true, 10}, 3, 1, 0.25f, u"1"},
        {{30, 10, false, 10}, 30, 10, 0.25f, u"10"},   // the value counts only for ammunition
        {{0, 0, false, 1}, 0, 0, 0.0f, u"0"},          // nothing to split: the knob at the start
        {{0, 0, true, 10}, 0, 0, 0.0f, u"0"},
        {{4, 6, true, 0}, 4, 6, 0.6f, u"6"},           // a value <= 0 is one round a unit
        {{4, 6, true, -3}, 4, 6, 0.6f, u"6"},
        {{0, 7, false, 1}, 0, 7, 1.0f, u"7"},
    };
    CLoadItemsDialogWnd* dialog = LoadItems();
    ASSERT_NE(dialog, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item.storeCount1 << "/" << c.item.storeCount2 << " value " << c.item.ammoValue);
        // Works on a copy because the run gets a pointer it could write through; the case keeps
        // the original counts for the comparison after Cancel.
        LoadItemsCounts item = c.item;
        float position = -1;
        std::u16string text;
        bool yesShown = false, loadShown = false, unloadShown = true;
        const int answer = Run(*dialog, 0x1, {[&] {
            position = AmountBar(dialog)->GetPosition();
            text = AmountText(dialog);
            yesShown = !CGUIWnd::AsWnd(dialog->FindDirectChild("ButtonYes"))->IsHidden();
            loadShown = !CGUIWnd::AsWnd(dialog->FindDirectChild("LabelLoad"))->IsHidden();
            unloadShown = !CGUIWnd::AsWnd(dialog->FindDirectChild("LabelUnload"))->IsHidden();
        }, Click(dialog, "ButtonCancel")}, &item);
        EXPECT_EQ(answer, 1);
        // The dialog's own counts are in units, while the item's are in rounds: 30 rounds with
        // value 10 read as 3 here.
        EXPECT_EQ(dialog->GetCount1(), c.count1);
        EXPECT_EQ(dialog->GetCount2(), c.count2);
        EXPECT_FLOAT_EQ(position, c.position);
        EXPECT_EQ(text, c.text);
        EXPECT_FALSE(yesShown);   // flag 0x2 was not given
        EXPECT_TRUE(loadShown);
        EXPECT_FALSE(unloadShown);
        // Cancel leaves the item as it was.
        EXPECT_EQ(item.storeCount1, c.item.storeCount1);
        EXPECT_EQ(item.storeCount2, c.item.storeCount2);
    }
}

// Moving the knob changes only the dialog's split; the item is written on OK. At 0.5 the total of
// 40 splits into 20 and 20, at 1.0 all 40 go to count 2.
TEST_F(GameDialogs, LoadItemsMovesTheSplitAndAppliesItOnOK)
{
    CLoadItemsDialogWnd* dialog = LoadItems();
    ASSERT_NE(dialog, nullptr);
    LoadItemsCounts item{30, 10, false, 1};
    std::u16string text;
    const int answer = Run(*dialog, 0x3, {MoveKnob(dialog, 0.5f), [&] { text = AmountText(dialog); },
                                           Click(dialog, "ButtonYes")}, &item);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(text, u"20");
    EXPECT_EQ(item.storeCount1, 20);
    EXPECT_EQ(item.storeCount2, 20);

    // Enter applies too while "ButtonYes" shows.
    item = {30, 10, false, 1};
    EXPECT_EQ(Run(*dialog, 0x3, {MoveKnob(dialog, 1.0f), Key(0x0D)}, &item), 2);
    EXPECT_EQ(item.storeCount1, 0);
    EXPECT_EQ(item.storeCount2, 40);

    // Without "ButtonYes" Enter does nothing; the run ends only from outside.
    item = {30, 10, false, 1};
    // Both steps are played and end nothing, so the pump stops the run with answer 0. The item
    // keeps 30 and 10 although the knob was moved to the end.
    EXPECT_EQ(Run(*dialog, 0x1, {MoveKnob(dialog, 1.0f), Key(0x0D)}, &item), 0);
    EXPECT_EQ(leftover, 0u);
    EXPECT_EQ(item.storeCount1, 30);
    EXPECT_EQ(item.storeCount2, 10);
}

// Only whole units can be moved, and the loose rounds must not be lost. Half of the 4 units is 2,
// so count 2 gets 20 rounds and count 1 gets 20 plus the 7 over, which keeps the total of 47.
TEST_F(GameDialogs, LoadItemsKeepsTheRoundsOfNoWholeUnitInCountOne)
{
    CLoadItemsDialogWnd* dialog = LoadItems();
    ASSERT_NE(dialog, nullptr);
    // 35 and 12 rounds in units of 10: 3 and 1 units, 7 rounds over.
    LoadItemsCounts item{35, 12, true, 10};
    std::u16string text;
    const int answer = Run(*dialog, 0x3, {MoveKnob(dialog, 0.5f), [&] { text = AmountText(dialog); },
                                           Click(dialog, "ButtonYes")}, &item);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(text, u"2");
    EXPECT_EQ(item.storeCount2, 20);
    EXPECT_EQ(item.storeCount1, 27);
    EXPECT_EQ(item.storeCount1 + item.storeCount2, 47);

    // Applied unchanged, the counts stay as they were.
    item = {35, 12, true, 10};
    // Here the split is still 3 and 1 units. Count 2 comes back as 10, its 2 loose rounds joining
    // count 1, which becomes 30 + 7 = 37.
    EXPECT_EQ(Run(*dialog, 0x3, {Click(dialog, "ButtonYes")}, &item), 2);
    EXPECT_EQ(item.storeCount1 + item.storeCount2, 47);
    EXPECT_EQ(item.storeCount2, 10);
}

// Flag 0x20 chooses the second item and its absence the first; 0x80 lets a click outside close the
// dialog. Both apply to one run only.
TEST_F(GameDialogs, LoadItemsWorksOnItemAOrBAndIsClosableOnlyWhenAsked)
{
    CLoadItemsDialogWnd* dialog = LoadItems();
    ASSERT_NE(dialog, nullptr);
    LoadItemsCounts a{8, 2, false, 1};
    LoadItemsCounts b{1, 3, false, 1};
    // The dialog writes through these pointers when OK is pressed, so both items must outlive the
    // runs that use them. No extra pointer is given to Run here.
    dialog->SetItems(&a, &b);

    bool closable = false;
    // The first item holds 10 in total, and position 0 puts all of it into count 1. The second
    // item must stay as it was.
    EXPECT_EQ(Run(*dialog, 0x2 | 0x80, {[&] { closable = dialog->ClosesOnOutsideClick(); }, MoveKnob(dialog, 0.0f),
                                         Click(dialog, "ButtonYes")}),
              2);
    EXPECT_TRUE(closable);
    EXPECT_EQ(a.storeCount1, 10);
    EXPECT_EQ(a.storeCount2, 0);
    EXPECT_EQ(b.storeCount1, 1);

    // Now the second item's total of 4 goes to count 2, and the first keeps the result of the run
    // before.
    EXPECT_EQ(Run(*dialog, 0x2 | 0x20, {[&] { closable = dialog->ClosesOnOutsideClick(); }, MoveKnob(dialog, 1.0f),
                                         Click(dialog, "ButtonYes")}),
              2);
    EXPECT_FALSE(closable);   // the mark of the earlier run is gone
    EXPECT_EQ(b.storeCount1, 0);
    EXPECT_EQ(b.storeCount2, 4);
    EXPECT_EQ(a.storeCount1, 10);

    // Without items there is nothing to split, and OK still answers.
    dialog->SetItems(nullptr, nullptr);
    // Any share of a total of 0 is 0, so the knob's position makes no difference.
    EXPECT_EQ(Run(*dialog, 0x2, {MoveKnob(dialog, 0.7f), Click(dialog, "ButtonYes")}), 2);
    EXPECT_EQ(dialog->GetCount1(), 0);
    EXPECT_EQ(dialog->GetCount2(), 0);
}

} // namespace
