/*
 * Exercises the window base class, mostly through trees of child controls built by AddControl:
 * size limits, resizing, docking, cloning, console input, tooltips, lookup and property lists. A
 * resize travels as two variables that the window cuts down to what its limits allow, and the
 * children then follow the reduced change, not the requested one. Most tests use a window without
 * a parent. The last two need a desktop, for its window manager's design mode and for translation,
 * and create it before the windows that refer to it.
 */
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/DesktopWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A window of the given size at the origin, with a child control of the given rectangle.
CGUIControl* AddControl(CGUIWnd& parent, const char* name, int x, int y, int w, int h)
{
    // Passing the parent to the constructor does not replace AddChild, which is a separate step.
    // Callers get a plain pointer for further set-up and never delete it.
    auto* child = new CGUIControl(&parent);
    child->SetName(name);
    child->SetRect(x, y, w, h);
    parent.AddChild(child, false);
    return child;
}

// Gives a fixed answer to each line and reports its own destruction through a counter held
// outside, which can still be read once the object is gone. That counter must outlive the
// interpreter.
class CountingInterpreter : public CGUIConsoleInterpreter
{
public:
    CountingInterpreter(int answer, int* deleted) : m_answer(answer), m_deleted(deleted) {}
    ~CountingInterpreter() override { ++*m_deleted; }
    int ExecuteLine(const olk::CWString& line) override
    {
        lastLength = line.GetLength();
        return m_answer;
    }
    // Starts at -1 so that an interpreter that was never called differs from one that got an empty
    // line, whose length is 0.
    int lastLength = -1;

private:
    int m_answer;
    int* m_deleted;
};

olk::CLocString Translated(const char* key, const char16_t* text)
{
    // Sets the key and the text, because the tooltip lookup passes over a child whose tooltip has
    // a key alone.
    olk::CLocString tip(key);
    tip.SetText(olk::CWString(text));
    return tip;
}

}

TEST(CGUIWnd, StartsWithWindowLimitsAndNamesItsClass)
{
    CGUIWnd window(nullptr);
    EXPECT_STREQ(window.GetClassName(), "CGUIWnd");
    EXPECT_TRUE(window.IsClass("CGUIWnd"));
    // IsDerivedFrom looks at base classes only and is false for the object's own class. Code that
    // accepts either has to ask IsClass as well.
    EXPECT_FALSE(window.IsDerivedFrom("CGUIWnd"));
    EXPECT_TRUE(window.IsDerivedFrom("CGUIDrawable"));
    EXPECT_TRUE(window.IsDerivedFrom("CGUIHierarchyObject"));
    EXPECT_EQ(window.GetMinWidth(), 50);
    EXPECT_EQ(window.GetMinHeight(), 50);
    EXPECT_EQ(window.GetMaxWidth(), 4096);
    EXPECT_EQ(window.GetMaxHeight(), 4096);
    EXPECT_EQ(window.GetResizeTypeX(), CGUIWnd::RT_RESIZE);
    EXPECT_EQ(window.GetResizeTypeY(), CGUIWnd::RT_RESIZE);
    EXPECT_FALSE(window.HandleEvent("x", 5, nullptr));
    EXPECT_EQ(window.GetSoundEngine(), nullptr);
    EXPECT_EQ(window.GetModifierFlags(), 0);
    EXPECT_EQ(CGUIWnd::AsWnd(&window), &window);
    CGUIDrawable plain(nullptr);
    // A drawable that is not a window gives null, so the result of AsWnd needs a check when the
    // object's class is not known.
    EXPECT_EQ(CGUIWnd::AsWnd(&plain), nullptr);

    // Negative limits are stored as 0, while the other dimension of the same call is kept as
    // given.
    window.SetMinSize(-3, 7);
    window.SetMaxSize(-1, 9);
    EXPECT_EQ(window.GetMinWidth(), 0);
    EXPECT_EQ(window.GetMinHeight(), 7);
    EXPECT_EQ(window.GetMaxWidth(), 0);
    EXPECT_EQ(window.GetMaxHeight(), 9);
}

TEST(CGUIWnd, AutoResizedChildrenMoveOrGrowByTheirResizeTypes)
{
    CGUIWnd window(nullptr);
    window.SetRect(0, 0, 200, 100);
    CGUIControl* both = AddControl(window, "both", 5, 6, 30, 40);
    both->SetAutoResize(true, false);
    // The two axes are independent: this child moves in x, from 5 to 15, and grows in y, from 40
    // to 60.
    both->SetResizeType(CGUIWnd::RT_MOVE, CGUIWnd::RT_RESIZE);
    CGUIControl* fixed = AddControl(window, "fixed", 5, 6, 30, 40);
    fixed->SetAutoResize(true, false);
    fixed->SetResizeType(CGUIWnd::RT_NO_RESIZE, CGUIWnd::RT_NO_RESIZE);
    CGUIControl* manual = AddControl(window, "manual", 5, 6, 30, 40);   // auto-resize off

    int dw = 10, dh = 20;
    // The new size of 210 x 120 is within the default limits of 50 and 4096, so both deltas come
    // back unchanged.
    window.OnParentResized(0, 0, dw, dh, true);
    EXPECT_EQ(dw, 10);
    EXPECT_EQ(dh, 20);
    EXPECT_EQ(window.GetWidth(), 210);
    EXPECT_EQ(window.GetHeight(), 120);
    EXPECT_EQ(both->GetPosX(), 15);
    EXPECT_EQ(both->GetPosY(), 6);
    EXPECT_EQ(both->GetWidth(), 30);
    EXPECT_EQ(both->GetHeight(), 60);
    // These two stay put for different reasons: one follows its parent but has both resize types
    // off, the other does not follow at all.
    for (CGUIControl* still : {fixed, manual}) {
        EXPECT_EQ(still->GetPosX(), 5);
        EXPECT_EQ(still->GetWidth(), 30);
        EXPECT_EQ(still->GetHeight(), 40);
    }
}

TEST(CGUIWnd, ResizeStopsAtTheLimitsAndABlockedResizeLeavesChildren)
{
    CGUIWnd window(nullptr);
    window.SetRect(0, 0, 100, 80);
    // The maximum width equals the current width, so any growth in x is refused while y still has
    // room.
    window.SetMaxSize(100, 200);
    CGUIControl* child = AddControl(window, "c", 0, 0, 10, 10);
    child->SetAutoResize(true, false);
    child->SetResizeType(CGUIWnd::RT_MOVE, CGUIWnd::RT_MOVE);

    int dw = 10, dh = 5;
    window.OnParentResized(0, 0, dw, dh, true);
    EXPECT_EQ(dw, 0);   // at the maximum width
    EXPECT_EQ(dh, 5);
    EXPECT_EQ(window.GetWidth(), 100);
    // The child moves by the change that was really made, not by the one asked for: 0 in x and 5
    // in y.
    EXPECT_EQ(child->GetPosY(), 5);

    window.SetMaxSize(100, 85);
    // The call before overwrote both variables with the allowed change, so they are set again
    // ahead of each call.
    dw = 10, dh = 5;
    EXPECT_TRUE(window.ResizeBy(0, 0, dw, dh, true));   // both dimensions clamped to no change
    dw = 10, dh = 5;
    window.OnParentResized(0, 0, dw, dh, true);
    EXPECT_EQ(dw, 0);
    EXPECT_EQ(dh, 0);
    // Still at 5 from the first resize: with both deltas cut to 0 there is nothing for the child
    // to follow.
    EXPECT_EQ(child->GetPosY(), 5);

    // Shrinking below the minimum (which wins over a smaller maximum) and below zero.
    window.SetMinSize(60, 90);
    // The width would go to -400 and is raised to the minimum of 60, so the delta comes back as 60
    // - 100 = -40. The height goes from 85 to 90 although dh is 0, because the limits are applied
    // on every resize.
    dw = -500, dh = 0;
    window.ResizeBy(0, 0, dw, dh, true);
    EXPECT_EQ(window.GetWidth(), 60);
    EXPECT_EQ(window.GetHeight(), 90);
    EXPECT_EQ(dw, -40);
}

TEST(CGUIWnd, ClampResizeDeltaGivesWhatTheLimitsLetThrough)
{
    CGUIWnd window(nullptr);
    window.SetRect(0, 0, 40, 100);
    // A zero change is enough to apply the limits. The wanted size stays as set while the shown
    // size obeys the minimum, so the two can differ.
    int dw = 0, dh = 0;
    window.ResizeBy(0, 0, dw, dh, true);   // wanted 40 x 100, shown at the minimum width 50
    EXPECT_EQ(window.GetWantedWidth(), 40);
    EXPECT_EQ(window.GetWidth(), 50);
    // The delta is added to the wanted size, clamped, and compared with the shown size. For 20
    // that is 40 + 20 = 60, which is 10 more than the 50 shown; for 5 it is 45, still shown as 50,
    // so 0. The last case ends at the maximum: 4096 - 50 = 4046 and 4096 - 100 = 3996.
    struct Case { int dw, dh, wantW, wantH; } cases[] = {
        {20, 0, 10, 0},        // from 50 to 60
        {5, -60, 0, -50},      // still under the minimum; down to 50
        {5000, 5000, 4046, 3996},
    };
    for (const Case& c : cases) {
        // ClampResizeDelta writes into its arguments, so it gets copies. It leaves the window's
        // own size alone, which lets all three cases start from the same state.
        int w = c.dw, h = c.dh;
        window.ClampResizeDelta(w, h);
        EXPECT_EQ(w, c.wantW) << c.dw;
        EXPECT_EQ(h, c.wantH) << c.dh;
    }
}

TEST(CGUIWnd, DockedChildrenTakeTheParentsWidth)
{
    CGUIWnd window(nullptr);
    window.SetRect(0, 0, 120, 80);
    CGUIControl* caption = AddControl(window, "_Caption", 3, 4, 50, 15);
    // Docking to the top overrides the position (3, 4) with (0, 0). Stretch is on for the width
    // only, so the caption takes the parent's new width, 120 + 30 = 150, and keeps its height of
    // 15.
    caption->SetDocked(true);
    caption->SetDockMode(CGUIWnd::DOCK_TOP);
    caption->SetStretch(true, false);
    CGUIControl* loose = AddControl(window, "loose", 3, 4, 50, 15);
    loose->SetStretch(true, false);   // not docked

    int dw = 30, dh = 0;
    window.OnParentResized(0, 0, dw, dh, true);
    EXPECT_EQ(caption->GetPosX(), 0);
    EXPECT_EQ(caption->GetPosY(), 0);
    EXPECT_EQ(caption->GetWidth(), 150);
    EXPECT_EQ(caption->GetHeight(), 15);
    EXPECT_EQ(loose->GetWidth(), 50);

    window.Dock(0, 0, 0, 0);   // a root does nothing
    EXPECT_EQ(window.GetWidth(), 150);
}

TEST(CGUIWnd, CloneCopiesTheSubtreeInOrderUnderTheClone)
{
    // Declared before the window so that it is destroyed after it; an interpreter that goes down
    // with the window still has a counter to write to.
    int deleted = 0;
    CGUIWnd window(nullptr);
    window.SetName("Top");
    auto* panel = new CGUIControl(&window);
    panel->SetName("panel");
    window.AddChild(panel, false);
    panel->SetTooltip(olk::CLocString("TipKey"));
    panel->SetTag(7);
    panel->SetMinSize(3, 4);
    panel->SetAutoResize(true, false);
    panel->SetResizeType(CGUIWnd::RT_MOVE, CGUIWnd::RT_NO_RESIZE);
    panel->SetConsoleInterpreter(new CountingInterpreter(0, &deleted));
    for (const char* name : {"a", "b", "c"})
        AddControl(*panel, name, 1, 2, 3, 4);

    std::unique_ptr<CGUIControl> copy(panel->Clone());
    // The loop below indexes three children, so a wrong count must end the test here.
    ASSERT_EQ(copy->GetChildCount(), 3);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        CGUIHierarchyObject* child = copy->GetChild(i);
        EXPECT_EQ(child->GetName(), names[i]);
        EXPECT_EQ(child->GetParent(), copy.get());
        EXPECT_EQ(child->GetIndex(), i);
        // The children are new objects. A clone that shared them with the original would leave two
        // parents for one child.
        EXPECT_NE(child, panel->GetChild(i));
    }
    EXPECT_EQ(copy->GetTooltip().GetKey(), "TipKey");
    EXPECT_EQ(copy->GetTag(), 7);
    EXPECT_EQ(copy->GetMinWidth(), 3);
    EXPECT_TRUE(copy->IsAutoResize());
    EXPECT_EQ(copy->GetResizeTypeX(), CGUIWnd::RT_MOVE);
    EXPECT_EQ(copy->GetResizeTypeY(), CGUIWnd::RT_NO_RESIZE);
    // An interpreter belongs to one window, which deletes it. Copying the pointer would have it
    // deleted twice, so a clone starts without one.
    EXPECT_EQ(copy->GetConsoleInterpreter(), nullptr);
    copy.reset();
    EXPECT_EQ(deleted, 0);   // the original keeps its interpreter
}

TEST(CGUIWnd, ConsoleLinesGoToTheOwnedInterpreter)
{
    int deleted = 0;
    {
        // The inner scope ends the window's life before the last check, which shows that the
        // window deletes the interpreter it still holds.
        CGUIWnd window(nullptr);
        EXPECT_FALSE(window.ExecuteConsoleLine(olk::CWString(u"help")));
        auto* refusing = new CountingInterpreter(1, &deleted);
        window.SetConsoleInterpreter(refusing);
        // The interpreter's answer is turned round: 1 makes the call return false and 0 makes it
        // return true. With no interpreter set the result is also false.
        EXPECT_FALSE(window.ExecuteConsoleLine(olk::CWString(u"help")));
        EXPECT_EQ(refusing->lastLength, 4);
        // Setting a new interpreter deletes the old one at once, so the pointer to the refusing
        // one must not be used after this.
        window.SetConsoleInterpreter(new CountingInterpreter(0, &deleted));
        EXPECT_EQ(deleted, 1);
        EXPECT_TRUE(window.ExecuteConsoleLine(olk::CWString(u"x")));
    }
    EXPECT_EQ(deleted, 2);
}

TEST(CGUIWnd, TooltipAtAPointComesFromTheFirstHitChildWithText)
{
    CGUIWnd window(nullptr);
    window.SetRect(0, 0, 100, 100);
    window.SetTooltip(Translated("Own", u"own"));
    CGUIControl* bare = AddControl(window, "bare", 0, 0, 50, 50);
    bare->SetTooltip(olk::CLocString("Untranslated"));   // a key without text does not count
    // Covers the same area as the child before it. At (10, 10) both are hit, and the search goes
    // on past the first because its tooltip has no text.
    CGUIControl* tipped = AddControl(window, "tipped", 0, 0, 50, 50);
    tipped->SetTooltip(Translated("Tip", u"tip"));
    CGUIControl* hidden = AddControl(window, "hidden", 60, 60, 30, 30);
    hidden->SetTooltip(Translated("Hidden", u"hidden"));
    // The point (70, 70) lies inside this child's rectangle, so only its being hidden can make the
    // lookup there fall back to the window.
    hidden->Hide();

    EXPECT_EQ(window.GetTooltipAt(10, 10).GetKey(), "Tip");
    EXPECT_EQ(window.GetTooltipAt(70, 70).GetKey(), "Own");   // hidden child skipped
    EXPECT_EQ(window.GetTooltipAt(55, 10).GetKey(), "Own");   // no child there
    window.Disable(false);
    EXPECT_EQ(window.GetTooltipAt(10, 10).GetKey(), "Own");   // a disabled window keeps its own
}

TEST(CGUIWnd, ChildrenAreFoundByNameAndTagInBreadthFirstOrder)
{
    CGUIWnd window(nullptr);
    CGUIControl* outer = AddControl(window, "item", 0, 0, 1, 1);
    outer->SetTag(1);
    CGUIControl* nested = AddControl(*outer, "item", 0, 0, 1, 1);
    nested->SetTag(2);
    CGUIControl* second = AddControl(window, "other", 0, 0, 1, 1);
    CGUIControl* deep = AddControl(*second, "item", 0, 0, 1, 1);
    deep->SetTag(2);

    EXPECT_EQ(window.FindDirectChildWithTag("item", 1), outer);
    // The control with tag 2 is a grandchild, and the direct search does not go below the first
    // level.
    EXPECT_EQ(window.FindDirectChildWithTag("item", 2), nullptr);
    // Two controls match at the same depth, one under each direct child. The one below the child
    // added first is returned.
    EXPECT_EQ(window.FindChildWithTag("item", 2), nested);   // the first subtree is searched first
    EXPECT_EQ(window.FindChildWithTag("item", 3), nullptr);
    // A search covers only the subtree of the object it is called on, so the match under the other
    // child is not seen.
    EXPECT_EQ(second->FindChildWithTag("item", 2), deep);
}

TEST(CGUIWnd, AnyChildHitIgnoresHiddenChildren)
{
    CGUIWnd window(nullptr);
    window.SetRect(10, 10, 100, 100);
    CGUIControl* child = AddControl(window, "c", 5, 5, 20, 20);
    // The point (16, 16) is inside the child whether counted from the window's corner, 5 to 25, or
    // with the window's own offset added, 15 to 35. The point (50, 50) is outside both ways.
    EXPECT_TRUE(window.AnyChildHit(16, 16));
    EXPECT_FALSE(window.AnyChildHit(50, 50));
    child->Hide();
    EXPECT_FALSE(window.AnyChildHit(16, 16));
}

TEST(CGUIWnd, MemoryReportHasAnEntryForEveryWindowAndControl)
{
    CGUIWnd window(nullptr);
    AddControl(window, "a", 0, 0, 1, 1);
    AddControl(window, "b", 0, 0, 1, 1);
    MemoryUsageReport report;
    window.MemoryReport(report);
    const MemoryUsageReport::Entry* wnd = report.Find("GUIWnd");
    const MemoryUsageReport::Entry* control = report.Find("GUIControl");
    ASSERT_NE(wnd, nullptr);
    ASSERT_NE(control, nullptr);
    // A control is counted at both levels: the window and its two controls make 3 window entries,
    // and the controls alone make 2.
    EXPECT_EQ(wnd->count, 3u);
    EXPECT_EQ(control->count, 2u);
    EXPECT_NE(report.Find("GUIText"), nullptr);
}

namespace {

class DesignDesktop : public MainDesktopWnd
{
public:
    DesignDesktop() : MainDesktopWnd(nullptr, "", nullptr, 0, 0, 640, 480) {}
    // Releases the manager in the derived destructor, so it is gone before any part of the base
    // class is torn down.
    ~DesignDesktop() override { m_manager.reset(); }
};

// Copies the names into standard strings so that whole lists can be compared with ==.
std::vector<std::string> PropertyNames(CGUIHierarchyObject& object)
{
    std::vector<olk::CAString> names;
    object.ListPropertyNames(names);
    std::vector<std::string> out;
    for (const olk::CAString& name : names)
        out.emplace_back(name.c_str());
    return out;
}

}

TEST(CGUIWndProperties, WindowAndControlLevelsComeBeforeTheDrawables)
{
    DesignDesktop desktop;
    // Created before design mode is switched on, so it has no property list, and switching the
    // mode on later does not give it one.
    CGUIWnd outside(&desktop);
    EXPECT_TRUE(PropertyNames(outside).empty());
    desktop.GetGUIWndManager()->SetDesignMode(true);
    CGUIWnd window(&desktop);
    auto* control = new CGUIControl(&window);
    window.AddChild(control, false);
    std::unique_ptr<CGUIControl> copy(control->Clone());
    // Objects made in design mode keep their lists after it is switched off, as the checks below
    // rely on.
    desktop.GetGUIWndManager()->SetDesignMode(false);

    const std::vector<std::string> names = PropertyNames(*control);
    // Guards the iterator arithmetic in the next statement, which would run past the end of a
    // shorter list.
    ASSERT_GE(names.size(), 6u);
    const std::vector<std::string> first(names.begin(), names.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::string>{"Control Type", "Tooltip", "AutoResize", "Resize type X",
                                               "Resize type Y", "DummyStyle"}));
    EXPECT_EQ(PropertyNames(*copy), names);
    // A plain window has no control level, so its list starts at the entry that comes second for a
    // control.
    EXPECT_EQ(PropertyNames(window)[0], "Tooltip");

    // Properties set by name reach the same state as the typed setters, so each is read back
    // through the ordinary getter.
    control->SetEnumProperty("Control Type", "CustomContainer");
    EXPECT_EQ(control->GetControlType(), CGUIControl::CT_CUSTOM_CONTAINER);
    control->SetEnumProperty("Resize type X", "Move");
    EXPECT_EQ(control->GetResizeTypeX(), CGUIWnd::RT_MOVE);
    control->SetBoolProperty("AutoResize", true);
    EXPECT_TRUE(control->IsAutoResize());
    control->SetStringProperty("Tooltip", "Key");
    olk::CAString tooltip;
    EXPECT_EQ(control->GetStringProperty("Tooltip", tooltip), "Key");
    olk::CAString type;
    // Nothing here has set the y type, so this reads the default, RT_RESIZE, as its word.
    EXPECT_EQ(control->GetEnumProperty("Resize type Y", type), "Resize");
}

TEST(CGUIWnd, RelocalisingTranslatesTheTooltipsOfTheWholeSubtree)
{
    DesignDesktop desktop;   // an empty localisation pack: every key translates to itself
    CGUIWnd window(&desktop);
    window.SetName("Top");
    window.SetRect(0, 0, 100, 100);
    window.SetTooltip(olk::CLocString("Own"));
    CGUIControl* box = AddControl(window, "box", 0, 0, 50, 50);
    CGUIControl* leaf = AddControl(*box, "leaf", 0, 0, 20, 20);
    leaf->SetTooltip(olk::CLocString("Leaf"));
    leaf->SetLongTooltip(olk::CLocString("LeafLong"));
    // The window's own tooltip is the fallback and is returned even though it has no text yet; the
    // need for text applies to children only.
    EXPECT_EQ(window.GetTooltipAt(5, 5).GetKey(), "Own");   // the leaf's key has no text yet

    window.Relocalise("");
    // Once its key has text, the leaf is found two levels down, through a box that has no tooltip
    // of its own.
    EXPECT_EQ(window.GetTooltipAt(5, 5).GetKey(), "Leaf");
    EXPECT_EQ(window.GetTooltipAt(5, 5).GetText(), olk::CWString(u"Leaf"));
    EXPECT_EQ(leaf->GetLongTooltip().GetText(), olk::CWString(u"LeafLong"));
    EXPECT_EQ(window.GetTooltip().GetText(), olk::CWString(u"Own"));
    EXPECT_EQ(window.GetTooltipAt(70, 70).GetKey(), "Own");

    std::unique_ptr<CGUIControl> copy(box->Clone());   // a clone translates its own tooltips
    ASSERT_EQ(copy->GetChildCount(), 1);
    // GetChild gives the general hierarchy type, so AsWnd is needed to reach the tooltip.
    EXPECT_EQ(CGUIWnd::AsWnd(copy->GetChild(0))->GetTooltip().GetText(), olk::CWString(u"Leaf"));
}
