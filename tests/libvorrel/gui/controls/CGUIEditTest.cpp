// The edit and the float edit in a window of the tests' desktop: text entry, selection, clipboard keys,
// notifications, the caret's blink timer, the cursor child and the definition keywords.

#include "libvorrel/gui/controls/CGUIEdit.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/text/GUIClipboard.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/model/DummyModel.h"
#include "platform/PlatKeys.h"
#include "tests/libvorrel/gui/DrawableTestModels.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"
#include "tests/libvorrel/render/MaterialTestTextures.h"
#include "tests/libvorrel/render/ResourceArchive.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window that logs the notifications of its children as "sender:type".
class EventLogWnd : public CGUIWnd
{
public:
    explicit EventLogWnd(DesktopWnd* desktop) : CGUIWnd(desktop) { SetName("Log"); }
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject*) override
    {
        // Other types are dropped so that the tests can compare the whole list exactly. Type 3
        // follows a character, 12 Enter, 13 Escape, 14 the up key and 15 the down key.
        if (type == 3 || (type >= 12 && type <= 15))
            events.push_back(std::string(senderName) + ":" + std::to_string(type));
        return false;
    }
    std::vector<std::string> events;
};

// Copies the text into a std::u16string, which compares by content with the u"" literals of the
// tests.
std::u16string Text(const CGUIEdit& edit)
{
    return edit.GetEditText().c_str();
}

class CGUIEditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves the window unmade, but GoogleTest still runs TearDown, which
        // therefore has to cope with a missing window and desktop.
        if (!scene.IsReady())
            GTEST_SKIP() << "no GL context or font";
        // The manager's timers run on this engine timer, which moves only when a test calls
        // Update, so the blinking does not depend on real time.
        manager()->GetTimers().SetEngineTimer(&engine);
        window = std::make_unique<EventLogWnd>(scene.desktop.get());
        window->SetRect(0, 0, 300, 100);
    }
    void TearDown() override
    {
        // The window goes first, and its edits with it, while the timers they may hold still have
        // their engine. The engine is then unhooked because, as a member declared after the scene,
        // it is destroyed before the manager that points to it.
        window.reset();
        if (scene.desktop)
            manager()->GetTimers().SetEngineTimer(nullptr);
    }

    GUIWndManager* manager() { return scene.desktop->GetGUIWndManager(); }

    // Builds an edit whose numbers the tests rely on: it covers x 10..209 and y 10..29 of the
    // window, and its text starts at (10 + 4, 10 + 2) = (14, 12). The window owns the result. T
    // may be the edit or a class derived from it.
    template <typename T = CGUIEdit>
    T* AddEdit(const char* name = "Edit", const char16_t* text = u"")
    {
        T* edit = new T(window.get());
        edit->SetName(name);
        edit->SetRect(10, 10, 200, 20);
        edit->SetTextPos(4, 2);
        window->AddChild(edit, true);
        olk::CLocString caption;
        caption.SetText(olk::CWString());
        olk::CWString wide;
        wide = text;
        caption.SetText(wide);
        edit->SetCaption(caption, false);
        return edit;
    }
    // Goes through the manager, not the edit: the tests call OnKeyDown and OnChar directly with
    // zeros for the other arguments, so Shift and Ctrl count only if the manager has seen them
    // pressed. A key pressed this way has to be released again, or later input in the same test is
    // taken as modified.
    void Key(int key, bool down) { manager()->HandleEvent(down ? GUIWndManager::EV_KEY_DOWN : GUIWndManager::EV_KEY_UP, key, 0, 0, false, true); }
    // Sends one OnChar per UTF-16 unit and ignores the results; a test that expects a refusal
    // calls OnChar itself.
    void Type(CGUIEdit* edit, const std::u16string& text)
    {
        for (char16_t c : text)
            edit->OnChar(c, 0);
    }

    // Declared first because the window is built on this scene's desktop; members are destroyed in
    // reverse order, so the desktop outlives both the window and the engine.
    DrawableScene scene{320, 120};
    Timer engine;
    std::unique_ptr<EventLogWnd> window;
};

TEST_F(CGUIEditTest, ActivationSelectsAllAndTheActivatingClickKeepsIt)
{
    CGUIEdit* edit = AddEdit("Edit", u"abc");
    edit->Activate(false);
    EXPECT_EQ(edit->GetSelStart(), 0);
    EXPECT_EQ(edit->GetSelEnd(), 3);
    EXPECT_EQ(edit->GetModelCursor(), 0);
    EXPECT_TRUE(edit->IsSelectAllPending());
    // The click that activated the edit: the press and the release keep the selection.
    EXPECT_TRUE(edit->OnLeftDown(14 + 200, 15));
    // x = 214 is past the edit's right edge, far from the text, yet the selection 0..3 survives.
    // The pending flag marks this one click, and once the release has cleared it the next click
    // places the caret as usual.
    EXPECT_TRUE(edit->OnLeftUp(14 + 200, 15));
    EXPECT_EQ(edit->GetSelEnd() - edit->GetSelStart(), 3);
    EXPECT_FALSE(edit->IsSelectAllPending());
    // A second click at the left edge of the text places the caret there and empties the selection.
    edit->OnLeftDown(14, 15);
    // 14 is the edit's x of 10 plus the text inset of 4, the exact start of the text.
    edit->OnLeftUp(14, 15);
    EXPECT_EQ(edit->GetSelStart(), edit->GetSelEnd());
    EXPECT_EQ(edit->GetModelCursor(), 0);
    // At the far right: the end of the text.
    edit->OnLeftDown(205, 15);
    edit->OnLeftUp(205, 15);
    EXPECT_EQ(edit->GetModelCursor(), 3);
}

TEST_F(CGUIEditTest, TypingReplacesTheSelectionAndNotifiesEveryCharacter)
{
    CGUIEdit* edit = AddEdit("Name", u"old");
    edit->Activate(false);
    // Activation has selected "old", so 'a' replaces all of it and 'b' is appended. Each character
    // sends its own type 3, hence two events.
    Type(edit, u"ab");
    EXPECT_EQ(Text(*edit), u"ab");
    EXPECT_TRUE(edit->IsModified());
    EXPECT_EQ(window->events, (std::vector<std::string>{"Name:3", "Name:3"}));
    window->events.clear();
    // For characters and keys alike, 0 means the edit used the input and 1 that it is left to
    // others. Codes 13 and 27 send their own type first and then the 3 of any character; code 10
    // sends only the 3.
    EXPECT_EQ(edit->OnChar(13, 0), 0);
    EXPECT_EQ(edit->OnChar(27, 0), 0);
    EXPECT_EQ(edit->OnChar(9, 0), 1);   // Tab goes on to the owner, silently
    EXPECT_EQ(edit->OnChar(10, 0), 0);
    // 0x26 and 0x28 are the up and down keys. In a single line they move nothing and only notify,
    // with 14 and 15 and without a 3.
    EXPECT_EQ(edit->OnKeyDown(0x26, 0, 0), 0);
    EXPECT_EQ(edit->OnKeyDown(0x28, 0, 0), 0);
    EXPECT_EQ(edit->OnKeyDown(0x70, 0, 0), 1);   // F1 is not the edit's
    EXPECT_EQ(window->events,
              (std::vector<std::string>{"Name:12", "Name:3", "Name:13", "Name:3", "Name:3", "Name:14", "Name:15"}));
    EXPECT_EQ(Text(*edit), u"ab");
}

TEST_F(CGUIEditTest, ForbiddenCharacterChangesNothing)
{
    CGUIEdit* edit = AddEdit("Line", u"");
    edit->SetForbiddenChars(u"`~");
    edit->Activate(false);
    // A refusal returns 1 and comes before any effect: no text, no modified flag and no
    // notification, not even type 3.
    EXPECT_EQ(edit->OnChar('`', 0), 1);
    EXPECT_EQ(edit->OnChar('~', 0), 1);
    EXPECT_EQ(Text(*edit), u"");
    EXPECT_TRUE(window->events.empty());
    EXPECT_FALSE(edit->IsModified());
    EXPECT_EQ(edit->OnChar('x', 0), 0);
    EXPECT_EQ(Text(*edit), u"x");
}

TEST_F(CGUIEditTest, CaretKeysAndBackspaceAndDelete)
{
    CGUIEdit* edit = AddEdit("Edit", u"abcd");
    edit->Activate(false);
    // A step with a key goes to OnKeyDown, one without to OnChar. Every row starts from the text
    // and caret the row above left, so rows can't be reordered: Delete removes 'a' only because
    // Home came just before, and 'X' lands at 1 because of Right.
    struct Step { int key; int ch; std::u16string text; int cursor; };
    const Step steps[] = {
        {0x23, 0, u"abcd", 4},     // End
        {0, 8, u"abc", 3},         // Backspace
        {0x24, 0, u"abc", 0},      // Home
        {0x2E, 0, u"bc", 0},       // Delete
        {0x27, 0, u"bc", 1},       // Right
        {0, 'X', u"bXc", 2},
        {0x25, 0, u"bXc", 1},      // Left
    };
    // The first click after activation uses up the pending select-all, as in the activation test.
    edit->OnLeftDown(14, 15);      // leave the select-all of the activation
    edit->OnLeftUp(14, 15);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.cursor);
        if (s.key)
            EXPECT_EQ(edit->OnKeyDown(s.key, 0, 0), 0);
        else
            EXPECT_EQ(edit->OnChar(s.ch, 0), 0);
        EXPECT_EQ(Text(*edit), s.text);
        EXPECT_EQ(edit->GetModelCursor(), s.cursor);
        // None of these steps may leave a selection behind; otherwise the next Backspace, Delete
        // or character would act on more than one position.
        EXPECT_EQ(edit->GetSelStart(), edit->GetSelEnd());
    }
}

TEST_F(CGUIEditTest, ShiftArrowsSelectUnlessSelectionIsOff)
{
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        CGUIEdit* edit = AddEdit(allow ? "On" : "Off", u"hello");
        edit->SetAllowSelection(allow);
        edit->Activate(false);
        // Home without Shift drops the select-all of the activation and puts the caret at 0, where
        // the selection then starts.
        edit->OnKeyDown(0x24, 0, 0);   // Home
        Key(plat::VK_SHIFT, true);
        edit->OnKeyDown(0x27, 0, 0);
        edit->OnKeyDown(0x27, 0, 0);
        Key(plat::VK_SHIFT, false);
        EXPECT_EQ(edit->GetSelEnd() - edit->GetSelStart(), allow ? 2 : 0);
        // Shift is already up, so the drag alone extends the selection: from the start at 0 to the
        // end of "hello" at 5. With selection off, neither way selects anything.
        edit->OnLeftDrag(205, 15, true);
        EXPECT_EQ(edit->GetSelEnd() - edit->GetSelStart(), allow ? 5 : 0);
    }
}

TEST_F(CGUIEditTest, InsertTogglesOverwriteWhichNeedsAllowOverwrite)
{
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        CGUIEdit* edit = AddEdit("Edit", u"abc");
        edit->SetAllowOverwrite(allow);
        edit->Activate(false);
        edit->OnKeyDown(0x24, 0, 0);   // Home, no selection
        EXPECT_FALSE(edit->IsOverwriteMode());
        // 0x2D is Insert. The mode flips whether or not overwriting is allowed; AllowOverwrite
        // decides only what a character does with it, so 'X' at 0 gives "Xbc" or, when not
        // allowed, "Xabc".
        edit->OnKeyDown(0x2D, 0, 0);
        EXPECT_TRUE(edit->IsOverwriteMode());
        edit->OnChar('X', 0);
        EXPECT_EQ(Text(*edit), allow ? u"Xbc" : u"Xabc");
        edit->OnKeyDown(0x2D, 0, 0);
        EXPECT_FALSE(edit->IsOverwriteMode());
    }
}

TEST_F(CGUIEditTest, ClipboardKeysCopyCutAndPasteThroughTheSystemClipboard)
{
    // Three characters in four UTF-16 units: the last is a surrogate pair, which has to pass
    // through the clipboard and the edit without being split.
    CGUIEdit* edit = AddEdit("Edit", u"\u0416x\U0001F600");
    edit->Activate(false);   // everything selected
    Key(plat::VK_CONTROL, true);
    EXPECT_EQ(edit->OnChar(3, 0), 0);   // Ctrl+C
    EXPECT_EQ(GetTextFromClipboard(), u"\u0416x\U0001F600");
    // Copying has left the selection in place, so the cut takes everything. The first paste leaves
    // the caret behind the pasted text, and the second one follows it.
    EXPECT_EQ(edit->OnChar(24, 0), 0);  // Ctrl+X
    EXPECT_EQ(Text(*edit), u"");
    EXPECT_EQ(edit->OnChar(22, 0), 0);  // Ctrl+V
    EXPECT_EQ(edit->OnChar(22, 0), 0);
    Key(plat::VK_CONTROL, false);
    EXPECT_EQ(Text(*edit), u"\u0416x\U0001F600\u0416x\U0001F600");
    // Shift+Delete cuts, Shift+Insert pastes, Ctrl+Insert copies.
    edit->OnKeyDown(0x24, 0, 0);
    // With the caret at the start, Shift+Right selects the first letter and Shift+Delete moves it
    // to the clipboard, replacing what Ctrl+X had put there.
    Key(plat::VK_SHIFT, true);
    edit->OnKeyDown(0x27, 0, 0);
    edit->OnKeyDown(0x2E, 0, 0);
    EXPECT_EQ(GetTextFromClipboard(), u"\u0416");
    // Shift has to be up before End, which would otherwise extend a selection to the end of the
    // text instead of just moving there.
    Key(plat::VK_SHIFT, false);
    edit->OnKeyDown(0x23, 0, 0);
    EXPECT_EQ(edit->GetSelStart(), edit->GetSelEnd());
    Key(plat::VK_SHIFT, true);
    edit->OnKeyDown(0x2D, 0, 0);
    Key(plat::VK_SHIFT, false);
    // The text without its first letter, then that letter pasted at the end. With Shift held, 0x2D
    // pastes and leaves the overwrite mode alone.
    EXPECT_EQ(Text(*edit), u"x\U0001F600\u0416x\U0001F600\u0416");
    EXPECT_FALSE(edit->IsOverwriteMode());
}

TEST_F(CGUIEditTest, LosingTheFocusAfterAChangeSendsEnterWithAutoEnter)
{
    for (bool autoEnter : {false, true}) {
        SCOPED_TRACE(autoEnter);
        // Both rounds log into the same window, so the events of the first must not count in the
        // second.
        window->events.clear();
        CGUIEdit* edit = AddEdit("Auto", u"");
        edit->SetAllowAutoEnter(autoEnter);
        edit->Activate(false);
        edit->Deactivate(false);   // unchanged: nothing
        edit->Activate(false);
        edit->OnChar('1', 0);
        edit->Deactivate(false);
        const std::vector<std::string> expected =
            autoEnter ? std::vector<std::string>{"Auto:3", "Auto:12"} : std::vector<std::string>{"Auto:3"};
        EXPECT_EQ(window->events, expected);
        // Only checked with auto enter on: sending the Enter also clears the modified flag, so the
        // same change is not reported again.
        EXPECT_FALSE(edit->IsModified() && autoEnter);
    }
}

TEST_F(CGUIEditTest, OneBlinkTimerBlinksOnlyWhileActive)
{
    CGUIEdit* edit = AddEdit("Edit", u"a");
    edit->RefreshLook();
    edit->RefreshLook();   // a new look replaces the running timer
    const int timer = edit->GetCursorTimer();
    ASSERT_GT(timer, 0);
    // Two looks and still one timer. It exists from the look on but runs only while the edit is
    // active, and its id is above zero; -1 stands for no timer.
    EXPECT_EQ(manager()->GetTimers().GetTimerCount(), 1u);
    EXPECT_STREQ(manager()->GetTimers().FindTimer(timer)->name.c_str(), "Cursor timer");
    EXPECT_FALSE(manager()->GetTimers().IsTimerRunning(timer));
    edit->Activate(false);
    EXPECT_TRUE(edit->IsCaretVisible());
    // One millisecond past the period is enough for one flip, and a further whole period flips the
    // caret back.
    engine.Update(CGUIEdit::CARET_BLINK_MS + 1);
    EXPECT_FALSE(edit->IsCaretVisible());
    engine.Update(CGUIEdit::CARET_BLINK_MS);
    EXPECT_TRUE(edit->IsCaretVisible());
    edit->OnChar('b', 0);   // a change shows the caret for a full period
    engine.Update(CGUIEdit::CARET_BLINK_MS - 10);
    EXPECT_TRUE(edit->IsCaretVisible());
    edit->Deactivate(false);
    EXPECT_FALSE(manager()->GetTimers().IsTimerRunning(timer));
    // The window gives the edit up without deleting it, so the edit's own destructor has to take
    // its timer out of the manager.
    window->RemoveChild(edit);
    delete edit;
    EXPECT_EQ(manager()->GetTimers().GetTimerCount(), 0u);
}

TEST_F(CGUIEditTest, CursorChildReplacesTheBlinkingCaret)
{
    CGUIEdit* edit = AddEdit("Edit", u"ab");
    CGUIControl* cursor = new CGUIControl(edit);
    // The name is what makes the edit take this child as its caret. It then needs no blink timer,
    // and shows or hides the child with activation instead.
    cursor->SetName("_Cursor");
    cursor->SetRect(0, 0, 8, 16);
    edit->AddChild(cursor, true);
    edit->RefreshLook();
    EXPECT_EQ(edit->GetCursorChild(), cursor);
    EXPECT_EQ(edit->GetCursorTimer(), -1);
    EXPECT_TRUE(cursor->IsHidden());
    edit->Activate(false);
    EXPECT_FALSE(cursor->IsHidden());
    edit->OnKeyDown(0x23, 0, 0);   // End
    // The child sits at the text inset (4, 2) plus the width of the text before the caret, so
    // after End its x is above 4 in whatever font is used.
    EXPECT_GT(cursor->GetPosX(), 4);
    EXPECT_EQ(cursor->GetPosY(), 2);
    edit->Deactivate(false);
    EXPECT_TRUE(cursor->IsHidden());
}

TEST_F(CGUIEditTest, FloatEditFiltersParsesAndClamps)
{
    auto* edit = AddEdit<CGUIFloatEdit>("Number");
    // The look writes the value into the text with two decimals, so an untouched edit shows
    // "0.00". Activation selects this, and the first character typed replaces it.
    edit->RefreshLook();
    EXPECT_EQ(Text(*edit), u"0.00");
    edit->Activate(false);
    // The comma is accepted but entered as a point, so the text reads "1.5". Deactivation parses
    // this and writes it back as "1.50".
    for (char16_t c : std::u16string(u"1,5"))
        EXPECT_EQ(edit->OnChar(c, 0), 0);
    EXPECT_EQ(edit->OnChar('a', 0), 1);
    EXPECT_EQ(edit->OnChar(' ', 0), 1);
    EXPECT_EQ(Text(*edit), u"1.5");
    edit->Deactivate(false);
    EXPECT_EQ(Text(*edit), u"1.50");
    EXPECT_FLOAT_EQ(edit->GetValue(), 1.5f);

    struct Case { std::u16string typed; std::u16string shown; };
    // The cases share one edit and their order matters: ".." gives no number, so the value of the
    // case before it stays, and -0.25 is shown twice. Larger numbers are held to 999999 on either
    // side of zero.
    const Case cases[] = {{u"2000000", u"999999.00"}, {u"-2000000", u"-999999.00"}, {u"-.25", u"-0.25"}, {u"..", u"-0.25"}};
    for (const Case& c : cases) {
        // Copying char16_t into char is fine here because the expected strings hold only ASCII
        // digits, signs and points.
        SCOPED_TRACE(std::string(c.shown.begin(), c.shown.end()));
        edit->Activate(false);
        Type(edit, c.typed);
        edit->OnChar(10, 0);   // a line feed parses at once
        EXPECT_EQ(Text(*edit), c.shown);
        edit->Deactivate(false);
    }
    // Escape shows the value again.
    edit->Activate(false);
    Type(edit, u"7");
    edit->OnChar(27, 0);
    EXPECT_EQ(Text(*edit), u"-0.25");
    edit->Deactivate(false);
}

TEST_F(CGUIEditTest, CloneIsAPlainEditWithTheSourceModes)
{
    auto* edit = AddEdit<CGUIFloatEdit>("Number");
    edit->SetAllowOverwrite(false);
    edit->SetAllowAutoEnter(true);
    edit->SetForbiddenChars(u"q");
    std::unique_ptr<CGUIControl> clone(edit->Clone());
    // Cloning a float edit gives the base edit. The switches and forbidden characters are copied,
    // but the number filter belongs to the derived class, so 'q' is refused while 'z' goes in.
    ASSERT_STREQ(clone->GetClassName(), "CGUIEdit");
    auto* copy = CGUIEdit::AsEdit(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->GetAllowOverwrite());
    EXPECT_TRUE(copy->GetAllowAutoEnter());
    EXPECT_TRUE(copy->GetAllowSelection());
    EXPECT_EQ(copy->OnChar('q', 0), 1);
    EXPECT_EQ(copy->OnChar('z', 0), 0);   // no number filter
    EXPECT_TRUE(edit->IsDerivedFrom("CGUIEdit"));
    EXPECT_TRUE(edit->IsDerivedFrom("CGUIControl"));
    EXPECT_TRUE(edit->IsDerivedFrom("CGUIWnd"));
    // The cast answers null for a window that is not an edit, so a caller has to test the result.
    EXPECT_EQ(CGUIEdit::AsEdit(window.get()), nullptr);
}

// Unpacks a system colour with red in the lowest byte: 0xC8A064 gives {100, 160, 200, 255}. Alpha
// is not taken from the value but is always 255.
std::array<int, 4> SystemRgba(int index)
{
    const uint32_t value = GUISystemColour(index);
    return {int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), 255};
}

TEST_F(CGUIEditTest, SunkenLookSelectionAndCaretAreDrawn)
{
    // The window paints no face or frame of its own, so the pixels sampled below come from the
    // edit.
    window->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    CGUIEdit* edit = AddEdit("Edit", u"abc");   // at (10, 10), 200 x 20, text at (4, 2)
    // The screen is cleared for every frame, so a caret or highlight of an earlier state can't be
    // mistaken for the current one. The canvas pass has to come before Render, which shows what it
    // prepared.
    auto frame = [&] {
        scene.screen.Clear();
        window->RunCanvasPass();
        window->Render();
    };
    frame();
    const GLTestScreen& screen = scene.screen;
    EXPECT_TRUE(screen.PixelNear(150, 20, SystemRgba(SC_WINDOW)));
    // The outer ring lies on x 10 and 209 and on y 10 and 29, dark at the left and top and light
    // at the right and bottom. The inner ring is one pixel further in, at 11 and 208.
    EXPECT_TRUE(screen.PixelNear(10, 20, SystemRgba(SC_BTNSHADOW)));
    EXPECT_TRUE(screen.PixelNear(100, 10, SystemRgba(SC_BTNSHADOW)));
    EXPECT_TRUE(screen.PixelNear(209, 20, SystemRgba(SC_BTNHIGHLIGHT)));
    EXPECT_TRUE(screen.PixelNear(100, 29, SystemRgba(SC_BTNHIGHLIGHT)));
    EXPECT_TRUE(screen.PixelNear(11, 20, SystemRgba(SC_3DDKSHADOW)));
    EXPECT_TRUE(screen.PixelNear(208, 20, SystemRgba(SC_3DLIGHT)));
    // Two rows above the edit's last row, below the glyphs. The same pixel turns to the highlight
    // colour when the text is selected and back again when Home ends the selection.
    EXPECT_TRUE(screen.PixelNear(16, 27, SystemRgba(SC_WINDOW)));
    // Activation selects the text: the highlight runs under it, from the top to the bottom inset.
    edit->Activate(false);
    frame();
    EXPECT_TRUE(screen.PixelNear(16, 27, {100, 100, 255, 255}));
    EXPECT_TRUE(screen.PixelNear(16, 12, {100, 100, 255, 255}));
    // Far to the right of the three letters: the highlight is as wide as the selected text, not as
    // the edit.
    EXPECT_TRUE(screen.PixelNear(150, 27, SystemRgba(SC_WINDOW)));
    // Home ends the selection; the caret is two black pixels wide at the start of the text.
    edit->OnKeyDown(0x24, 0, 0);
    frame();
    EXPECT_TRUE(screen.PixelNear(14, 18, {0, 0, 0, 255}));
    const std::vector<uint8_t> second = screen.Pixel(15, 18);   // the first glyph may blend into it
    EXPECT_EQ(second[0] + second[1] + second[2], 0);
    EXPECT_TRUE(screen.PixelNear(16, 27, SystemRgba(SC_WINDOW)));
    // Hidden in the other blink phase.
    engine.Update(CGUIEdit::CARET_BLINK_MS + 1);
    frame();
    EXPECT_FALSE(edit->IsCaretVisible());
    EXPECT_TRUE(screen.PixelNear(14, 27, SystemRgba(SC_WINDOW)));
    // The first glyph may itself darken one of the two columns, so only both being black would
    // mean that the caret is drawn.
    EXPECT_FALSE(screen.PixelNear(14, 18, {0, 0, 0, 255}) && screen.PixelNear(15, 18, {0, 0, 0, 255}));
}

TEST_F(CGUIEditTest, DesignModePublishesTheFourSwitches)
{
    // Design mode is on only while the edit is made and added. The switches published then stay
    // listed and usable after it is off.
    manager()->SetDesignMode(true);
    CGUIEdit* edit = AddEdit("Edit");
    manager()->SetDesignMode(false);
    std::vector<olk::CAString> names;
    edit->ListPropertyNames(names);
    // Guards the indexing below. Only the first four names and their order are fixed; more may
    // follow.
    ASSERT_GE(names.size(), 4u);
    const char* expected[4] = {"Overwrite", "Selection", "Auto enter", "Auto cursor pos Y"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(names[size_t(i)].c_str(), expected[i]);
    // Pairs a property name with its getter, so the loop shows that the name reaches that very
    // switch and not a neighbour.
    struct Case { const char* name; bool (CGUIEdit::*get)() const; };
    const Case cases[] = {{"Overwrite", &CGUIEdit::GetAllowOverwrite},
                          {"Selection", &CGUIEdit::GetAllowSelection},
                          {"Auto enter", &CGUIEdit::GetAllowAutoEnter},
                          {"Auto cursor pos Y", &CGUIEdit::GetAutoCursorPosY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool value : {false, true}) {
            edit->SetBoolProperty(c.name, value);
            EXPECT_EQ((edit->*c.get)(), value);
            // Starts as the wrong answer, so the check passes only if GetBoolProperty really wrote
            // to it.
            bool read = !value;
            edit->GetBoolProperty(c.name, read);
            EXPECT_EQ(read, value);
        }
    }
}

TEST_F(CGUIEditTest, DefinitionKeywordsReadAndWriteBack)
{
    const char* text = R"(WINDOW "Form" PROPERTIES WIDTH 300 HEIGHT 100 END_OF_PROPERTIES CONTROLS
        EDIT "Plain" PROPERTIES POSX 1 WIDTH 100 HEIGHT 18 END_OF_PROPERTIES END_OF_GUI_COMPONENT "Plain"
        EDIT "WithCursor" PROPERTIES WIDTH 100 HEIGHT 18 ALLOW_SELECTION FALSE END_OF_PROPERTIES CONTROLS
          LABEL "_Cursor" PROPERTIES WIDTH 8 HEIGHT 16 END_OF_PROPERTIES END_OF_GUI_COMPONENT "_Cursor"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "WithCursor"
        FLOAT_EDIT "Number" PROPERTIES WIDTH 100 HEIGHT 18 ALLOW_OVERWRITE FALSE ALLOW_SELECTION FALSE
          ALLOW_AUTOENTER TRUE AUTO_CURSOR_POS_Y FALSE END_OF_PROPERTIES END_OF_GUI_COMPONENT "Number"
      END_OF_CONTROLS END_OF_GUI_COMPONENT "Form")";
    // The first pass reads the text above, the second what a window loaded from it writes back.
    // The same checks after both show that nothing is lost in writing.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::string source = text;
        if (pass == 1) {
            CGUIWnd first(scene.desktop.get());
            ASSERT_EQ(first.LoadDefinitionFromString(text), 0);
            MDSTextOutStream out(false);
            first.WriteDefinition(out);
            // Copied into a string because the stream and its memory end with this block. Null is
            // turned into an empty text, since a std::string can't be built from a null pointer.
            source = out.MemoryText() ? out.MemoryText() : "";
        }
        CGUIWnd form(scene.desktop.get());
        ASSERT_EQ(form.LoadDefinitionFromString(source.c_str()), 0) << source;
        CGUIEdit* plain = CGUIEdit::AsEdit(form.FindDirectChild("Plain"));
        CGUIEdit* withCursor = CGUIEdit::AsEdit(form.FindDirectChild("WithCursor"));
        CGUIEdit* number = CGUIEdit::AsEdit(form.FindDirectChild("Number"));
        // Stops the test before the checks below use a pointer that is null because a control was
        // not found or is not an edit.
        ASSERT_TRUE(plain && withCursor && number);
        EXPECT_STREQ(plain->GetClassName(), "CGUIEdit");
        EXPECT_STREQ(number->GetClassName(), "CGUIFloatEdit");
        // "Plain" sets none of the switches, so this shows the defaults: all on except auto enter.
        // "Number" reverses all four, so none of its values can be a default that was never read.
        EXPECT_TRUE(plain->GetAllowOverwrite() && plain->GetAllowSelection() && !plain->GetAllowAutoEnter() &&
                    plain->GetAutoCursorPosY());
        EXPECT_FALSE(withCursor->GetAllowSelection());
        EXPECT_NE(withCursor->GetCursorChild(), nullptr);
        EXPECT_FALSE(number->GetAllowOverwrite() || number->GetAllowSelection() || number->GetAutoCursorPosY());
        EXPECT_TRUE(number->GetAllowAutoEnter());
    }
}

// A skin of one rectangle whose one material takes its texture from the named image.
std::string TexturedSkin(const char* material, const char* texture)
{
    return std::string("MODEL \"skin\"\r\nEXPORT_VERSION 5\r\nMATERIAL_LIST\r\nMATERIAL 0 \"") + material +
           "\" TEXTURE 0 FILE_NAME \"" + texture + "\" END_OF_TEXTURE END_OF_MATERIAL\r\nEND_OF_MATERIAL_LIST\r\n"
           "MATERIAL_TABLE\r\nMESH 0 USES 0\r\nEND_OF_MATERIAL_TABLE\r\n" +
           drawabletest::RectMesh({"D_caret", 2, 16}) + "END_OF_MODEL\r\n";
}

// Keys and characters start the textures of a shown cursor child's skin, and of the skins below it,
// again; a hidden cursor child is left as it is.
TEST_F(CGUIEditTest, KeysAndCharactersRestartTheShownCursorChildsSkinTextures)
{
    ResourceArchive archive;
    // A 2 x 2 image with four bytes per pixel, hence the 16 bytes.
    archive.Write("caret.tga", TestTga(2, 2, std::vector<uint8_t>(16, 255)));
    archive.Write("glow.tga", TestTga(2, 2, std::vector<uint8_t>(16, 128)));
    archive.Write("caret.mdl", TexturedSkin("caret", "caret.tga"));
    archive.Write("glow.mdl", TexturedSkin("glow", "glow.tga"));
    CGUIEdit* edit = AddEdit("Edit", u"ab");
    CGUIControl* cursor = new CGUIControl(edit);
    cursor->SetName("_Cursor");
    cursor->SetRect(0, 0, 2, 16);
    edit->AddChild(cursor, true);
    // A child of the cursor and not of the edit, so its textures restart only if the whole tree
    // below the cursor is walked.
    CGUIControl* glow = new CGUIControl(cursor);
    glow->SetName("Glow");
    cursor->AddChild(glow, true);
    cursor->SetModel("caret.mdl");
    glow->SetModel("glow.mdl");
    edit->RefreshLook();
    auto* caretModel = dynamic_cast<DummyModel*>(cursor->GetSkin()->GetSliceModel(0));
    auto* glowModel = dynamic_cast<DummyModel*>(glow->GetSkin()->GetSliceModel(0));
    ASSERT_NE(caretModel, nullptr);
    ASSERT_NE(glowModel, nullptr);
    // With one shared model, a restart of the cursor's skin alone would look like a restart of
    // both.
    ASSERT_NE(caretModel, glowModel);
    // Stops both models and confirms it, so that textures found playing later were started by the
    // input in between. The lambda returns nothing because ASSERT_* leaves its function with a
    // plain return.
    auto stop = [&] {
        caretModel->StopTexAnims();
        glowModel->StopTexAnims();
        ASSERT_FALSE(caretModel->IsTexAnimPlaying());
        ASSERT_FALSE(glowModel->IsTexAnimPlaying());
    };
    auto running = [&] { return caretModel->IsTexAnimPlaying() && glowModel->IsTexAnimPlaying(); };

    stop();
    ASSERT_TRUE(cursor->IsHidden());   // inactive edit
    // The inactive edit still handles the key and the character; they only leave the hidden
    // cursor's textures stopped.
    EXPECT_EQ(edit->OnKeyDown(0x23, 0, 0), 0);
    EXPECT_EQ(edit->OnChar('x', 0), 0);
    EXPECT_FALSE(caretModel->IsTexAnimPlaying());

    edit->Activate(false);
    ASSERT_FALSE(cursor->IsHidden());
    // The result is listed to show that the restart does not depend on it: the unhandled key and
    // Tab return 1 and start the textures just the same.
    struct Case { const char* what; std::function<int()> input; int result; };
    const std::vector<Case> cases = {
        {"End", [&] { return edit->OnKeyDown(0x23, 0, 0); }, 0},
        {"a key the edit does not handle", [&] { return edit->OnKeyDown(0x41, 0, 0); }, 1},
        {"a character", [&] { return edit->OnChar('y', 0); }, 0},
        {"Tab", [&] { return edit->OnChar(9, 0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stop();
        EXPECT_EQ(c.input(), c.result);
        EXPECT_TRUE(running());
    }
    // A forbidden character is refused before anything else.
    edit->SetForbiddenChars(u"~");
    // The last case left the textures playing, so they are stopped again before checking that the
    // refused character does not start them.
    stop();
    EXPECT_EQ(edit->OnChar('~', 0), 1);
    EXPECT_FALSE(caretModel->IsTexAnimPlaying());
}

} // namespace
