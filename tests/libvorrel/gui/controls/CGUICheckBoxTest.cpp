/*
 * Checks check boxes alone and as options of a CGUIRadioButton group, including their definition
 * text, clones and drawn pixels. A box toggles on release and reports this between its press and
 * click events; inside a group those events stop at the group, which unchecks the other boxes and
 * sends the window a single selection event. The group stores its selected index apart from the
 * boxes' checked flags, and silent changes can make the two differ until a notified check or a
 * refresh. The last test renders a 16 pixel box and samples its mark and background.
 */
#include "libvorrel/gui/controls/CGUICheckBox.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Pass refresh as false while filling a group that is refreshed as a whole when it is added to its
// window.
CGUICheckBox* AddBox(CGUIWnd& parent, const char* name, int y = 0, bool refresh = true)
{
    auto* box = new CGUICheckBox(&parent);
    box->SetName(name);
    box->SetRect(0, y, 16, 16);
    parent.AddChild(box, refresh);
    return box;
}

// Sends press and release through OnInput, so the generic notifications come too; tests on a lone
// box filter them out with ControlEvents.
void Click(CGUICheckBox& box)
{
    box.OnInput(CGUICmdTarget::IN_LEFT_DOWN, 4, 4, 0);
    box.OnInput(CGUICmdTarget::IN_LEFT_UP, 4, 4, 0);
}

// A window with a radio group of three boxes.
struct Group
{
    // The boxes go in before the group joins the window, so the refresh at the end sees all three.
    // Events from the set-up are cleared, and tests start with an empty log.
    Group()
    {
        group = new CGUIRadioButton(&window);
        group->SetName("Choice");
        for (int i = 0; i < 3; ++i)
            boxes.push_back(AddBox(*group, names[i], 20 * i, false));
        window.AddChild(group, true);
        window.events.clear();
    }
    // Declared first because the constructor hands its address to the group; the group and box
    // pointers below are for access only.
    ControlTestWindow window;
    CGUIRadioButton* group = nullptr;
    std::vector<CGUICheckBox*> boxes;
    const char* names[3] = {"A", "B", "C"};
};

}

TEST(CGUICheckBox, ClickingTogglesWithPressCheckAndClickEvents)
{
    ControlTestWindow window;
    CGUICheckBox* box = AddBox(window, "Opt");
    EXPECT_STREQ(box->GetClassName(), "CGUICheckBox");
    EXPECT_TRUE(box->IsDerivedFrom("CGUIButton"));
    EXPECT_TRUE(box->IsDerivedFrom("CGUIControl"));
    EXPECT_EQ(CGUICheckBox::AsCheckBox(box), box);
    EXPECT_EQ(CGUICheckBox::AsCheckBox(&window), nullptr);

    Click(*box);
    EXPECT_TRUE(box->IsChecked());
    // Code 7 is the press, 10 the check, 11 the uncheck and 8 the click. The new state is set and
    // reported before the click, so a click handler can read it from IsChecked.
    EXPECT_EQ(window.ControlEvents(), (Log{"Opt:7", "Opt:10", "Opt:8"}));
    window.events.clear();
    Click(*box);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(window.ControlEvents(), (Log{"Opt:7", "Opt:11", "Opt:8"}));

    // Without notification only the flag changes; a second check does nothing.
    window.events.clear();
    box->SetChecked(true, false);
    box->Check(true);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(window.events.empty());
    box->SetChecked(false, true);
    EXPECT_EQ(window.events, (Log{"Opt:11"}));
}

TEST(CGUICheckBox, LeavingWhileHeldSendsSixAndNoToggle)
{
    ControlTestWindow window;
    CGUICheckBox* box = AddBox(window, "Opt");
    box->OnLeftDownHook(4, 4);
    box->OnLeftDrag(50, 50, false);
    // The pointer left before this release, so the box is no longer pressed and neither toggles
    // nor clicks: 10 and 8 are missing.
    box->OnLeftUpHook(50, 50);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(window.events, (Log{"Opt:7", "Opt:6"}));
}

TEST(CGUICheckBox, AutoRepeatDelaysDoNotRepeatACheckBox)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    CGUICheckBox* box = AddBox(window, "Opt");
    // The delays can be set, as the box derives from the button, but pressing it must start no
    // timer. A repeating button would have clicked four times in these 500 ms, at 101, 201, 301
    // and 401.
    box->SetAutoRepeat(0, 100);
    box->OnLeftDownHook(4, 4);
    desktop.Advance(500);
    EXPECT_EQ(window.events, (Log{"Opt:7"}));
    EXPECT_EQ(desktop.GetGUIWndManager()->GetTimers().GetTimerCount(), 0u);
}

TEST(CGUICheckBox, TextColourStates)
{
    ControlTestWindow window;
    CGUICheckBox* box = AddBox(window, "Opt");
    struct Case { bool checked, pressed, disabled; int state; };
    // Disabled takes the place of the normal colour, and checked has its own variant of each:
    // plain, pressed and disabled.
    const Case cases[] = {
        {false, false, false, CGUIDrawable::TS_DEFAULT}, {true, false, false, CGUIDrawable::TS_CHECKED},
        {false, true, false, CGUIDrawable::TS_PRESSED}, {true, true, false, CGUIDrawable::TS_CHECKED_PRESSED},
        {false, false, true, CGUIDrawable::TS_DISABLED}, {true, false, true, CGUIDrawable::TS_CHECKED_DISABLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.checked) + std::to_string(c.pressed) + std::to_string(c.disabled));
        // One box serves all rows, so each row first undoes the Disable of the one before; the
        // checked and pressed flags are then set outright in both directions.
        box->Enable();
        box->SetChecked(c.checked, false);
        if (c.pressed)
            box->Press();
        else
            box->Release();
        if (c.disabled)
            box->Disable();
        box->RefreshState();
        EXPECT_EQ(box->GetTextColorState(), c.state);
    }
}

TEST(CGUICheckBox, DefinitionKeywordsAndCloning)
{
    const char* text = R"(WINDOW "W" CONTROLS
        CHECKBOX "Sound" PROPERTIES POSX 4 WIDTH 80 HEIGHT 16 CHECKED SOUND_CLICK "c.wav" SOUND_PRESS "p.wav"
        END_OF_PROPERTIES END_OF_GUI_COMPONENT "Sound"
        CHECKBOX "Music" END_OF_GUI_COMPONENT "Music"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
    CGUIWnd window(nullptr);
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0);
    CGUICheckBox* sound = CGUICheckBox::AsCheckBox(window.GetChild(0));
    CGUICheckBox* music = CGUICheckBox::AsCheckBox(window.GetChild(1));
    // Both lookups return null for anything but a check box, so they are tested before use.
    ASSERT_TRUE(sound && music);
    EXPECT_TRUE(sound->IsChecked());
    EXPECT_FALSE(music->IsChecked());
    EXPECT_EQ(sound->GetClickSound().fileName, "c.wav");
    EXPECT_EQ(sound->GetPressSound().fileName, "p.wav");

    const std::string written = Written(window);
    EXPECT_NE(written.find("CHECKBOX \"Sound\""), std::string::npos) << written;
    // The first and the last match are the same place, so CHECKED is written exactly once: for
    // "Sound", and not for the unchecked "Music".
    EXPECT_EQ(written.find("CHECKED"), written.rfind("CHECKED")) << written;
    CGUIWnd again(nullptr);
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    EXPECT_EQ(Written(again), written);

    // Set only after the text comparison, so the mark matters to the clone alone.
    sound->SetRadioMark(true);
    std::unique_ptr<CGUIControl> copy(sound->Clone());
    CGUICheckBox* twin = CGUICheckBox::AsCheckBox(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->IsChecked());
    EXPECT_TRUE(twin->HasRadioMark());
    EXPECT_EQ(twin->GetClickSound().fileName, "c.wav");

    // The button's FLAT and AUTO_REPEAT are no check-box keywords.
    for (const char* keyword : {"FLAT TRUE", "AUTO_REPEAT"}) {
        CGUIWnd broken(nullptr);
        // Each text is complete and well formed apart from the one keyword, so the failure must
        // come from that keyword.
        const std::string bad = std::string("WINDOW \"W\" CONTROLS CHECKBOX \"X\" PROPERTIES ") + keyword +
                                " END_OF_PROPERTIES END_OF_GUI_COMPONENT \"X\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"";
        EXPECT_EQ(broken.LoadDefinitionFromString(bad.c_str()), -1) << keyword;
    }
}

TEST(CGUIRadioButton, CheckingAChildUnchecksTheOthersAndReportsTheChoice)
{
    Group g;
    EXPECT_STREQ(g.group->GetClassName(), "CGUIRadioButton");
    EXPECT_TRUE(g.group->IsDerivedFrom("CGUIControl"));
    for (CGUICheckBox* box : g.boxes)
        EXPECT_TRUE(box->HasRadioMark());
    // -1 means that no option is selected yet.
    EXPECT_EQ(g.group->GetSelectedIndex(), -1);

    g.boxes[0]->SetChecked(true, true);
    EXPECT_EQ(g.group->GetSelectedIndex(), 0);
    g.window.events.clear();
    Click(*g.boxes[2]);
    EXPECT_EQ(g.group->GetSelectedIndex(), 2);
    EXPECT_FALSE(g.boxes[0]->IsChecked());
    EXPECT_TRUE(g.boxes[2]->IsChecked());
    // The box's own 7, 10 and 8 do not reach the window; the group answers them and sends one
    // event 3 under its own name.
    EXPECT_EQ(g.window.events, (Log{"Choice:3"}));
    EXPECT_EQ(g.window.lastSender, g.group);

    // Clicking the chosen box leaves it chosen and the group quiet.
    g.window.events.clear();
    // A lone box would be unchecked by a second click. In a group this would leave no choice, so
    // the box stays checked and no event goes out.
    Click(*g.boxes[2]);
    EXPECT_TRUE(g.boxes[2]->IsChecked());
    EXPECT_EQ(g.group->GetSelectedIndex(), 2);
    EXPECT_TRUE(g.window.events.empty());
}

TEST(CGUIRadioButton, SilentChangesKeepTheSelection)
{
    Group g;
    // The second argument asks for notification, not for a checked state: with true the group
    // updates its index and sends event 3.
    g.group->SetItemChecked(1, true);
    EXPECT_EQ(g.group->GetSelectedIndex(), 1);
    // Clears the flags of all boxes silently, but the selected index stays at 1.
    g.group->UncheckAll();
    for (CGUICheckBox* box : g.boxes)
        EXPECT_FALSE(box->IsChecked());
    // False still checks box 0, only without notification, so the index does not follow and keeps
    // the old value 1.
    g.group->SetItemChecked(0, false);
    EXPECT_TRUE(g.boxes[0]->IsChecked());
    EXPECT_EQ(g.group->GetSelectedIndex(), 1);
    // Indices outside the children change nothing.
    g.group->SetItemChecked(3, true);
    g.group->SetItemChecked(-1, true);
    EXPECT_EQ(g.group->GetSelectedIndex(), 1);
    // The single entry comes from the first SetItemChecked; the silent and out-of-range calls
    // added nothing.
    EXPECT_EQ(g.window.events, (Log{"Choice:3"}));
}

TEST(CGUIRadioButton, ALaterCheckedChildWinsAtRefreshAndOtherChildrenTakeNoPart)
{
    // The children are A = 0, Note = 1, B = 2 and C = 3. Indices count all children, the plain
    // control too, so the later checked box, B, gives 2.
    const char* text = R"(WINDOW "W" CONTROLS RADIOBUTTON "Choice" CONTROLS
        CHECKBOX "A" PROPERTIES CHECKED END_OF_PROPERTIES END_OF_GUI_COMPONENT "A"
        CONTROL "Note" END_OF_GUI_COMPONENT "Note"
        CHECKBOX "B" PROPERTIES CHECKED END_OF_PROPERTIES END_OF_GUI_COMPONENT "B"
        CHECKBOX "C" END_OF_GUI_COMPONENT "C"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "Choice" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
    ControlTestWindow window;
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0);
    ASSERT_TRUE(window.GetChild(0)->IsClass("CGUIRadioButton"));
    auto* group = static_cast<CGUIRadioButton*>(window.GetChild(0));
    EXPECT_EQ(group->GetSelectedIndex(), 2);
    auto* a = CGUICheckBox::AsCheckBox(group->GetChild(0));
    auto* c = CGUICheckBox::AsCheckBox(group->GetChild(3));
    ASSERT_TRUE(a && c);
    EXPECT_TRUE(a->IsChecked());   // both stay checked until a checked notification
    group->SetItemChecked(1, true);   // the plain control is no option
    EXPECT_EQ(group->GetSelectedIndex(), 2);
    window.events.clear();
    // The notified check of C clears A as well, although A was not the selected index: the group
    // unchecks every other box, not just the last choice.
    Click(*c);
    EXPECT_FALSE(a->IsChecked());
    EXPECT_EQ(group->GetSelectedIndex(), 3);
    EXPECT_EQ(window.events, (Log{"Choice:3"}));
    EXPECT_NE(Written(window).find("RADIOBUTTON \"Choice\""), std::string::npos);

    std::unique_ptr<CGUIControl> copy(group->Clone());
    ASSERT_TRUE(copy->IsClass("CGUIRadioButton"));
    auto* twin = static_cast<CGUIRadioButton*>(copy.get());
    // A clone starts without a selection even though its boxes keep their flags; RefreshLook then
    // finds C checked and sets the index to 3.
    EXPECT_EQ(twin->GetSelectedIndex(), -1);
    EXPECT_EQ(twin->GetChildCount(), 4);
    twin->RefreshLook();
    EXPECT_EQ(twin->GetSelectedIndex(), 3);
}

TEST(CGUICheckBoxDraw, ASixteenPixelRadioBoxDrawsItsDiamond)
{
    DrawableScene scene(64, 48);
    ASSERT_TRUE(scene.IsReady());
    CGUIWnd root(scene.desktop.get());
    root.SetParent(&root);
    root.SetRect(0, 0, 64, 48);
    // Keeps the root from painting its own placeholder, so the sampled pixels come from the box or
    // the cleared screen.
    root.SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    CGUICheckBox* box = AddBox(root, "Opt");
    box->SetChecked(true, false);
    box->SetRadioMark(true);
    scene.screen.Clear();
    // The canvas pass comes before Render, and both are repeated after each state change, so that
    // the picture shows the current state.
    root.RunCanvasPass();
    root.Render();
    // A tolerance of 40 out of 255 per channel lets slightly blended pixels still count as black.
    auto black = [&](int x, int y) {
        const std::vector<uint8_t> p = scene.screen.Pixel(x, y);
        return p[0] < 40 && p[1] < 40 && p[2] < 40;
    };
    // The corners (5, 8), (8, 12), (11, 8), (8, 4): the centre and the points just inside are black,
    // the points just outside the corners are not.
    for (auto [x, y] : {std::pair{8, 8}, {6, 8}, {8, 10}, {10, 8}, {8, 5}})
        EXPECT_TRUE(black(x, y)) << x << "," << y;
    // The last two points, (5, 5) and (11, 11), lie inside the rectangle around the four corners
    // but outside the diamond, so a filled square would fail here.
    for (auto [x, y] : {std::pair{4, 8}, {8, 13}, {12, 8}, {8, 3}, {5, 5}, {11, 11}})
        EXPECT_FALSE(black(x, y)) << x << "," << y;
    // The box itself: the window colour inside the sunken frame.
    float rgb[3] = {};
    GUISystemColourFloats(SC_WINDOW, rgb);
    // (4, 12) is left of and below the mark but still within the frame. The colour parts are
    // floats, so they are scaled by 255 and compared with room for rounding.
    const std::vector<uint8_t> inside = scene.screen.Pixel(4, 12);
    EXPECT_NEAR(inside[0], rgb[0] * 255, 2);
    EXPECT_NEAR(inside[1], rgb[1] * 255, 2);

    // The same centre pixel without the check shows that the black came from the mark and not from
    // the box itself.
    box->Uncheck(false);
    scene.screen.Clear();
    root.RunCanvasPass();
    root.Render();
    EXPECT_FALSE(black(8, 8));
}
