/*
 * Drives a drawable through its mouse side (hit tests, mouse-over, drags, moves, drops, double
 * clicks) and through its named properties. Most cases build a Tree of LoggingDrawable objects,
 * call the input handlers directly and compare one shared log with an exact, ordered list.
 * MouseDesktop stands in for a real desktop where a pointer position or a timer table is needed,
 * and the tests move its clock by updating a Timer. A drag ends in two steps, EndDragOrMove on the
 * object and then EndDrag on the root that holds it. Property tests switch design mode on only
 * while the object is constructed.
 */
#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/libvorrel/gui/DrawableTestModels.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"
#include "tests/libvorrel/render/ResourceArchive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using drawabletest::SkinModel;

namespace {

// A desktop window that is never created: its window manager (with timers measured by the test's
// engine timer) and a mouse position the test sets.
class MouseDesktop : public MainDesktopWnd
{
public:
    // The engine may stay null in tests that let no time pass. The double-click tests declare
    // their Timer before the desktop, so it is destroyed after it.
    explicit MouseDesktop(Timer* engine = nullptr) : MainDesktopWnd(nullptr, "", nullptr, 0, 0, 1024, 768)
    {
        GetGUIWndManager()->GetTimers().SetEngineTimer(engine);
    }
    // Releases the window manager while the MainDesktopWnd part is still complete, because this
    // body runs before the base destructor.
    ~MouseDesktop() override { m_manager.reset(); }
    // Stores the position as 16-bit values and tells nobody, so a test has to refresh the root
    // before any object notices the move.
    void SetMouse(int x, int y) { m_mouseX = static_cast<int16_t>(x), m_mouseY = static_cast<int16_t>(y); }
};

// A drawable that logs, in one shared list, the notifications it receives as "receiver<sender:type"
// and its mouse-over changes as "name=event".
class LoggingDrawable : public CGUIDrawable
{
public:
    // The log is held by reference and has to outlive the object, which writes to it on every
    // logged event.
    LoggingDrawable(GUIScreen* desktop, const char* name, std::vector<std::string>& log)
        : CGUIDrawable(desktop), m_log(log)
    {
        SetName(name);
    }
    // Logs before calling the base, so a notification that the base handler passes on appears
    // after the one that caused it.
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        m_log.push_back(std::string(GetNameText()) + "<" + senderName + ":" + std::to_string(type));
        return CGUIDrawable::HandleEvent(senderName, type, sender);
    }
    // Event 17 is the pointer arriving and 18 its leaving. Logging ahead of the base call puts the
    // object's own line before anything the base sets off.
    void OnMouseOverChanged(int event) override
    {
        m_log.push_back(std::string(GetNameText()) + "=" + std::to_string(event));
        CGUIDrawable::OnMouseOverChanged(event);
    }

    // These helpers touch the drawable's members directly: the setters mark nothing and notify no
    // one, so they only prepare a state. Saved reads the Z offset kept from before a drag lifted
    // the object.
    int Saved() const { return m_savedZOffset; }
    bool IsTemporaryGraphicsRoot() const { return m_temporaryGraphicsRoot; }
    bool IsMouseOver() const { return m_mouseOver; }
    void SetDragThreshold(int pixels) { m_dragThreshold = pixels; }
    void SetDropTestByCentre(bool on) { m_dropTestByCentre = on; }
    void SetPinned(bool on) { m_pinned = on; }
    const std::vector<int>& TimerIds() const { return GetTimerIds(); }

private:
    std::vector<std::string>& m_log;
};

// A root window with children; every object is owned here (the tree does not delete).
struct Tree
{
    // Reads log while root is being built, which works because log is declared first.
    explicit Tree(DesktopWnd* desktop = nullptr, int w = 400, int h = 300)
        : root(std::make_unique<LoggingDrawable>(desktop, "root", log))
    {
        // The root is its own parent, the same setup that the skin hit tests give their single
        // drawables.
        root->SetParent(root.get());
        root->SetRect(0, 0, w, h);
    }
    // Positions are relative to the parent. The returned pointer is borrowed and stays valid as
    // long as the Tree, even when the vector grows, since the vector moves only the owning
    // pointers.
    LoggingDrawable* Add(CGUIDrawable* parent, const char* name, int x, int y, int w, int h)
    {
        objects.push_back(std::make_unique<LoggingDrawable>(root->GetDesktop(), name, log));
        LoggingDrawable* object = objects.back().get();
        object->SetRect(x, y, w, h);
        parent->AddChild(object, false);
        return object;
    }
    // Asks each object for its parent at this moment, so one that a drag has moved to another
    // parent is still removed from the right one. An object with no parent, or with itself as
    // parent, is skipped.
    ~Tree()
    {
        // Children go before their parents; the tree itself deletes nothing.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (CGUIHierarchyObject* parent = (*it)->GetParent(); parent && parent != it->get())
                parent->RemoveChild(it->get());
    }
    // Members are destroyed in reverse order of declaration: the objects first, then the root, and
    // last the log that they refer to.
    std::vector<std::string> log;
    std::unique_ptr<LoggingDrawable> root;
    std::vector<std::unique_ptr<LoggingDrawable>> objects;
};

// Keeps the listed order and converts to std::string, so a whole list can be compared and printed
// by gtest.
std::vector<std::string> Names(CGUIHierarchyObject& object)
{
    std::vector<olk::CAString> names;
    object.ListPropertyNames(names);
    std::vector<std::string> result;
    for (const olk::CAString& name : names)
        result.push_back(name.c_str());
    return result;
}

} // namespace

// ---- property table ------------------------------------------------------------------------

TEST(CGUIDrawableProperties, ListedMostDerivedLevelFirstOnlyInDesignMode)
{
    MouseDesktop desktop;
    // Design mode is still off here, so this object gets no property table and keeps none when the
    // mode is switched on later.
    CGUIDrawable plain(&desktop);
    EXPECT_TRUE(Names(plain).empty());
    // The real position is 30, so getting -7 back proves that the lookup found nothing and left
    // the argument alone.
    int x = -7;
    plain.SetPos(30, 0);
    EXPECT_EQ(plain.GetIntProperty("PosX", x), -7);   // built without the flag: the caller's value

    desktop.GetGUIWndManager()->SetDesignMode(true);
    CGUIDrawable object(&desktop);
    CGUIDrawable copy(object);   // a copy builds its own table as well
    // The mode is off again before the lists are read, which shows that a table stays with its
    // object once built.
    desktop.GetGUIWndManager()->SetDesignMode(false);
    // Order is part of the check: the drawable's own properties come first, while Name and
    // Disabled from the level below stand near the end. A new property needs its entry here at the
    // matching place.
    const std::vector<std::string> expected = {
        "DummyStyle", "PosX", "PosY", "Layer", "Width", "Height", "Caption", "TextX", "TextY", "Text Width",
        "Text Height", "TC Default", "TC Focused", "TC Active", "TC Focused & Active", "TC Pressed", "TC Disabled",
        "TC Checked & Disabled", "TC Checked", "TC Checked & Pressed", "TC Checked & Focused", "TC Checked & Active",
        "TC Checked & Focused & Active", "ClippingAreaPosX", "ClippingAreaPosY", "ClippingAreaWidth",
        "ClippingAreaHeight", "ClippingAreaEnabled", "RootForGraphics", "Text Alignment", "Hypertext", "Model0",
        "Model1", "Model2", "ComponentSize", "ScaleType", "ScaleSize(100%=100000)", "ModelOrientation", "Font",
        "Name", "Hidden", "Disabled"};
    EXPECT_EQ(Names(object), expected);
    EXPECT_EQ(Names(copy), expected);
}

// Writes through a property name and reads through the plain getter wherever one is at hand,
// because a name tied to the wrong field for both reading and writing would pass a simple round
// trip.
TEST(CGUIDrawableProperties, AccessorsReachTheFieldsTheyName)
{
    MouseDesktop desktop;
    desktop.GetGUIWndManager()->SetDesignMode(true);
    CGUIDrawable object(&desktop);
    desktop.GetGUIWndManager()->SetDesignMode(false);

    object.SetEnumProperty("DummyStyle", "NoDummy");
    EXPECT_EQ(object.GetDummyStyle(), 8);
    olk::CAString style;
    EXPECT_STREQ(object.GetEnumProperty("DummyStyle", style).c_str(), "NoDummy");
    // An unknown name does not keep the old choice: the style drops from 8 to 0.
    object.SetEnumProperty("DummyStyle", "Nothing");
    EXPECT_EQ(object.GetDummyStyle(), 0);

    // The property counts in units where 100000 is full size, so 50000 / 100000 gives a scale of
    // 0.5.
    object.SetIntProperty("ScaleSize(100%=100000)", 50000);
    EXPECT_FLOAT_EQ(object.GetScale(), 0.5f);
    int value = 0;
    EXPECT_EQ(object.GetIntProperty("ScaleSize(100%=100000)", value), 50000);

    // Six different components make a swap of the two states, or of two channels, visible. State 5
    // is pressed and 4 is disabled, although the table lists Pressed first.
    object.SetColorProperty("TC Pressed", 1, 2, 3);
    object.SetColorProperty("TC Disabled", 4, 5, 6);
    int r = 0, g = 0, b = 0;
    object.GetStateTextColor(5, r, g, b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({1, 2, 3}));
    object.GetStateTextColor(4, r, g, b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({4, 5, 6}));
    object.GetColorProperty("TC Pressed", r, g, b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({1, 2, 3}));

    struct IntCase { const char* name; int value; };
    // No two values are alike, so a property that answers from another one's field cannot match by
    // chance.
    const IntCase ints[] = {{"PosX", 12}, {"PosY", 34}, {"Layer", 2}, {"Width", 56}, {"Height", 78},
                            {"TextX", 3}, {"TextY", 4}, {"Text Width", 90}, {"Text Height", 11},
                            {"ClippingAreaPosX", 5}, {"ClippingAreaPosY", 6}, {"ClippingAreaWidth", 70},
                            {"ClippingAreaHeight", 80}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.name);
        object.SetIntProperty(c.name, c.value);
        // No case uses -1. The getter has to deliver the value twice, as its result and through
        // the reference.
        int read = -1;
        EXPECT_EQ(object.GetIntProperty(c.name, read), c.value);
        EXPECT_EQ(read, c.value);
    }
    // Read after the whole loop, these also show that no later property wrote over an earlier
    // one's field.
    EXPECT_EQ(object.GetPosX(), 12);
    EXPECT_EQ(object.GetHeight(), 78);
    EXPECT_EQ(object.GetLayer(), 2);
    EXPECT_EQ(object.GetClipWidth(), 70);

    object.SetBoolProperty("ClippingAreaEnabled", true);
    EXPECT_TRUE(object.IsClippingEnabled());
    object.SetBoolProperty("RootForGraphics", true);
    EXPECT_TRUE(object.IsGraphicsRoot());
    object.SetEnumProperty("Text Alignment", "Right");
    olk::CAString alignment;
    EXPECT_STREQ(object.GetEnumProperty("Text Alignment", alignment).c_str(), "Right");
    object.SetEnumProperty("ScaleType", "Bottom");
    EXPECT_EQ(object.GetScaleType(), 2);

    object.SetStringProperty("Caption", "KEY_OK");
    olk::CAString caption;
    EXPECT_STREQ(object.GetStringProperty("Caption", caption).c_str(), "KEY_OK");

    // Without a skin the orientation reads LeftRight and setting it changes nothing.
    object.SetEnumProperty("ModelOrientation", "TopDown");
    olk::CAString orientation;
    EXPECT_STREQ(object.GetEnumProperty("ModelOrientation", orientation).c_str(), "LeftRight");
    // The variable still holds 50000 from the scale check, so the 0 comes from the property and is
    // not the caller's value left in place.
    EXPECT_EQ(object.GetIntProperty("ComponentSize", value), 0);

    // The command target's level answers below the drawable's.
    object.SetBoolProperty("Disabled", true);
    EXPECT_TRUE(object.IsDisabled());
    object.SetStringProperty("Name", "renamed");
    EXPECT_STREQ(object.GetNameText(), "renamed");

    // An accessor of another kind finds nothing: the getter leaves the caller's value.
    bool flag = true;
    EXPECT_TRUE(object.GetBoolProperty("PosX", flag));
    value = 99;
    EXPECT_EQ(object.GetIntProperty("TC Pressed", value), 99);
    // The setter ignores a wrong kind too: the style stays at the 0 left by the unknown name above
    // and does not become 3.
    object.SetIntProperty("DummyStyle", 3);
    EXPECT_EQ(object.GetDummyStyle(), 0);
}

// ---- hit tests ---------------------------------------------------------------------------------

TEST(CGUIDrawableMouse, HitTestOfTheRectangleAndModalChildren)
{
    Tree tree;
    tree.root->SetPos(100, 50);
    LoggingDrawable* panel = tree.Add(tree.root.get(), "panel", 10, 10, 40, 30);
    LoggingDrawable* popup = tree.Add(panel, "popup", 60, 0, 20, 20);   // outside the panel
    struct Case { int x, y; bool expected; };
    // The panel starts at (100 + 10, 50 + 10) and covers x 110 to 149 and y 60 to 89. The first
    // pixel belongs to it, while 110 + 40 = 150 and 60 + 30 = 90 are already outside.
    const Case cases[] = {{110, 60, true}, {149, 89, true}, {150, 60, false}, {110, 90, false}, {109, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(panel->HitTest(c.x, c.y, true), c.expected);
    }
    // This point lies in the popup, which covers x 170 to 189 and y 60 to 79, and outside the
    // panel. It counts for the panel only while the popup has a modal count, is enabled, and the
    // last argument is true.
    EXPECT_FALSE(panel->HitTest(175, 65, true));
    popup->ChangeModalCount(true);
    EXPECT_TRUE(panel->HitTest(175, 65, true));
    EXPECT_FALSE(panel->HitTest(175, 65, false));
    popup->Disable();
    EXPECT_FALSE(panel->HitTest(175, 65, true));
    popup->Enable();
    // The same point was a hit in the table above, so only the hidden state can turn it into a
    // miss.
    panel->Hide();
    EXPECT_FALSE(panel->HitTest(110, 60, true));
}

TEST(CGUIDrawableMouse, ASkinIsHitOnlyOnItsHitParts)
{
    DrawableScene scene;
    ASSERT_TRUE(scene.IsReady());
    ResourceArchive archive;
    // Each entry is a part's name, width and height. In these models the parts whose names begin
    // with an underscore can be hit, while those beginning with DX_, DF_ or D_ cannot.
    archive.Write("parts.mdl", SkinModel({{"DX_face", 30, 12}, {"DF_frame", 30, 12}, {"_hit", 10, 6}}));
    archive.Write("plain.mdl", SkinModel({{"DX_face", 30, 12}}));
    archive.Write("start.mdl", SkinModel({{"D_start", 10, 20}}));
    archive.Write("middle.mdl", SkinModel({{"_mid", 4, 16}}));
    archive.Write("end.mdl", SkinModel({{"_end", 10, 20}}));

    CGUIDrawable parts(scene.desktop.get());
    parts.SetParent(&parts);
    parts.SetPos(100, 100);
    parts.SetModel("parts.mdl");
    // The width comes from the 30 wide face, not from the 10 wide hit part, and confirms that the
    // model was loaded.
    ASSERT_EQ(parts.GetWidth(), 30);
    // The hit part covers x 100 to 109 and y 100 to 105, so the next two misses are one pixel past
    // its right and its lower edge.
    EXPECT_TRUE(parts.HitTest(100, 100, true));
    EXPECT_TRUE(parts.HitTest(109, 105, true));
    EXPECT_FALSE(parts.HitTest(110, 105, true));
    EXPECT_FALSE(parts.HitTest(105, 106, true));
    EXPECT_FALSE(parts.HitTest(125, 110, true));   // the face covers it, but a face is never hit

    CGUIDrawable plain(scene.desktop.get());
    plain.SetParent(&plain);
    plain.SetModel("plain.mdl");
    // Without this check the miss below would prove nothing, since an object whose model failed to
    // load could miss as well.
    ASSERT_EQ(plain.GetWidth(), 30);
    EXPECT_FALSE(plain.HitTest(5, 5, true));

    // Start 10 wide without hit parts, five middles of 4 x 16, an end of 10 x 20, left to right.
    CGUIDrawable bar(scene.desktop.get());
    bar.SetParent(&bar);
    bar.SetModel("start.mdl");
    bar.SetModel1("middle.mdl");
    bar.SetModel2("end.mdl");
    // The call answers with the number of middles in use, and the width is 10 + 5 x 4 + 10 = 40.
    ASSERT_EQ(bar.SetModelSize(5), 5);
    ASSERT_EQ(bar.GetWidth(), 40);
    struct Case { int x, y; bool expected; };
    // The middles fill x 10 to 29 but only y 0 to 15, the end x 30 to 39 down to y 19. So (29, 16)
    // misses below a middle, while (30, 19) still hits the end.
    const Case leftRight[] = {{5, 5, false}, {10, 0, true}, {29, 15, true}, {29, 16, false}, {30, 19, true},
                              {39, 19, true}};
    for (const Case& c : leftRight) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(bar.HitTest(c.x, c.y, true), c.expected);
    }
    // Top to bottom the repetitions step down by the middle's height below the start's.
    bar.SetModelOrientation(0);
    // Tall enough for the whole bar of 20 + 5 x 16 + 20 = 120, so a miss can come only from the
    // parts.
    bar.SetRect(0, 0, 40, 200);
    // The middles now cover y 20 to 99 and are 4 wide, which makes (4, 99) a miss. The end begins
    // at y 100 and is 10 wide.
    const Case topDown[] = {{0, 19, false}, {0, 20, true}, {3, 99, true}, {4, 99, false}, {0, 100, true},
                            {9, 119, true}};
    for (const Case& c : topDown) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(bar.HitTest(c.x, c.y, true), c.expected);
    }
}

// ---- mouse-over --------------------------------------------------------------------------------

TEST(CGUIDrawableMouse, EnteringAndLeavingAButtonTellItAndItsParent)
{
    MouseDesktop desktop;
    Tree tree(&desktop);
    LoggingDrawable* panel = tree.Add(tree.root.get(), "panel", 100, 100, 200, 100);
    LoggingDrawable* button = tree.Add(panel, "button", 10, 10, 50, 20);
    // The button covers x 110 to 159 and y 110 to 129 on the desktop, so this point is over all
    // three objects.
    desktop.SetMouse(120, 115);
    tree.root->RefreshMouseOver();
    // Entering runs from the outside in. Each object logs its own change first, then its parent
    // hears type 20; the root has no other parent to tell.
    EXPECT_EQ(tree.log, (std::vector<std::string>{"root=17", "panel=17", "root<panel:20", "button=17",
                                                   "panel<button:20"}));
    EXPECT_TRUE(button->IsMouseOver());
    EXPECT_TRUE(panel->IsMouseOverAnyChild());

    tree.log.clear();
    desktop.SetMouse(200, 150);   // still over the panel, off the button
    tree.root->RefreshMouseOver();
    // Only the button changes, and the panel hears type 19. Root and panel stay under the pointer
    // and log nothing.
    EXPECT_EQ(tree.log, (std::vector<std::string>{"button=18", "panel<button:19"}));
    EXPECT_FALSE(panel->IsMouseOverAnyChild());

    tree.log.clear();
    desktop.SetMouse(120, 115);
    tree.root->RefreshMouseOver();
    // The second entry only restores the mouse-over state for the hiding below, so its lines are
    // dropped.
    tree.log.clear();
    panel->Hide();   // hiding clears the subtree's mouse-over without telling the parents
    EXPECT_EQ(tree.log, (std::vector<std::string>{"panel=18", "button=18"}));
    tree.log.clear();
    // The hidden panel is passed over although the pointer has not moved, and the root was over
    // all along, so nothing changes.
    tree.root->RefreshMouseOver();
    EXPECT_TRUE(tree.log.empty());
}

TEST(CGUIDrawableMouse, ACapturedRootPassesMouseOverOnlyBelowItsHolder)
{
    MouseDesktop desktop;
    Tree tree(&desktop);
    LoggingDrawable* dialog = tree.Add(tree.root.get(), "dialog", 0, 0, 100, 100);
    LoggingDrawable* inside = tree.Add(dialog, "inside", 0, 0, 50, 50);
    // Covers the same area as the dialog, so only the capture can keep the mouse-over away from
    // it.
    LoggingDrawable* other = tree.Add(tree.root.get(), "other", 0, 0, 100, 100);
    dialog->SetModal(true);
    ASSERT_EQ(tree.root->GetCaptureHolder(), dialog);
    desktop.SetMouse(10, 10);
    tree.root->SetMouseOverGained();
    EXPECT_TRUE(dialog->IsMouseOver());
    EXPECT_TRUE(inside->IsMouseOver());
    EXPECT_FALSE(other->IsMouseOver());
    // Ends the capture before the tree is taken apart, while the dialog is still a child of the
    // root.
    dialog->SetModal(false);
}

// ---- drag and move -----------------------------------------------------------------------------

TEST(CGUIDrawableMouse, ADragStartsOnceTheMouseLeavesThePressPoint)
{
    Tree tree;
    LoggingDrawable* panel = tree.Add(tree.root.get(), "panel", 50, 50, 200, 200);
    LoggingDrawable* item = tree.Add(panel, "item", 40, 40, 20, 20);
    item->SetDragEnabled(true);
    // This layer gives the tree a depth of 2, which is the Z offset the item is expected to
    // receive when it is lifted.
    item->SetLayer(2);
    item->OnLeftButtonDown(100, 100);
    // Four pixels on each axis are too few, although the straight distance is about 5.7. Each axis
    // is measured on its own, and 5 on one of them starts the drag below.
    item->OnLeftDragMove(104, 96, true);
    EXPECT_FALSE(item->IsDragging());
    item->OnLeftDragMove(105, 100, true);
    ASSERT_TRUE(item->IsDragging());
    // The panel is told, not the root: it was the item's parent when the drag began. The last
    // argument of the move asks for this notification.
    EXPECT_EQ(tree.log, (std::vector<std::string>{"panel<item:24"}));

    // Lifted into the root, above everything, as a graphics root of its own.
    EXPECT_EQ(tree.root->GetDraggedObject(), item);
    // Changing the parent keeps the place on screen: 50 + 40 = 90 inside the panel becomes 90 in
    // the root.
    EXPECT_EQ(item->GetParent(), tree.root.get());
    EXPECT_EQ(item->GetAbsPosX(), 90);
    EXPECT_EQ(item->Saved(), 0);
    EXPECT_EQ(item->GetZOffset(), 2);   // the root's subtree depth at the lift
    EXPECT_TRUE(item->IsGraphicsRoot());
    EXPECT_TRUE(item->IsTemporaryGraphicsRoot());

    // The offset is taken from the press at (100, 100), which gives 90 + 10 and 90 + 3. Counting
    // from (105, 100), where the drag started, would give 95.
    item->OnDragStep(110, 103, true);   // follows the mouse from the press point
    EXPECT_EQ(item->GetPosX(), 100);
    EXPECT_EQ(item->GetPosY(), 93);
    item->OnDragReleased(110, 103);      // back where it was pressed, ready to go home
    EXPECT_EQ(item->GetAbsPosX(), 90);
    EXPECT_EQ(item->GetAbsPosY(), 90);
    // Restores the Z offset and the graphics root flag, but leaves the item in the root. EndDrag
    // on the root then hands it back to the panel at its old place.
    item->EndDragOrMove();
    EXPECT_FALSE(item->IsDragging());
    EXPECT_EQ(item->GetZOffset(), 0);
    EXPECT_FALSE(item->IsGraphicsRoot());
    EXPECT_FALSE(item->IsTemporaryGraphicsRoot());
    tree.root->EndDrag(true);
    EXPECT_EQ(item->GetParent(), panel);
    EXPECT_EQ(item->GetPosX(), 40);
    EXPECT_EQ(item->GetPosY(), 40);
}

TEST(CGUIDrawableMouse, ThresholdAndPinningAreTheObjects)
{
    Tree tree;
    LoggingDrawable* item = tree.Add(tree.root.get(), "item", 10, 10, 20, 20);
    item->SetDragEnabled(true);
    item->SetDragThreshold(1);
    item->OnLeftDragMove(50, 50, true);   // not pressed: nothing
    EXPECT_FALSE(item->IsDragging());
    item->OnLeftButtonDown(15, 15);
    // One pixel is enough with the threshold set to 1; the default in the test above needed five.
    item->OnLeftDragMove(16, 15, false);
    ASSERT_TRUE(item->IsDragging());
    EXPECT_TRUE(tree.log.empty());        // no notification asked for
    item->OnDragStep(30, 30, true);
    item->SetPinned(true);
    item->OnDragReleased(30, 30);         // a pinned object stays where it was dropped
    // The drop position is 10 + (30 - 15) = 25. Without the pin the release would have put the
    // item back at 10.
    EXPECT_EQ(item->GetPosX(), 25);
    item->EndDragOrMove();
    tree.root->EndDrag(false);
}

TEST(CGUIDrawableMouse, ATopWindowMovesOnlyByItsCaption)
{
    Tree tree;
    tree.root->SetDragEnabled(true);
    tree.root->SetMoveEnabled(true);
    tree.root->OnLeftButtonDown(5, 5);
    // The mouse is 45 pixels from the press, far beyond the threshold, so the refusal comes from
    // the missing caption.
    tree.root->OnLeftDragMove(50, 50, true);
    EXPECT_FALSE(tree.root->IsDragging());
    EXPECT_EQ(tree.root->BeginMove(5, 5, true), nullptr);
    EXPECT_FALSE(tree.root->IsMoving());

    // The caption is found by this name, so another name would leave the window immovable.
    LoggingDrawable* caption = tree.Add(tree.root.get(), "_Caption", 0, 0, 400, 20);
    EXPECT_EQ(tree.root->BeginMove(5, 50, true), nullptr);   // off the caption
    // Returns the object that will move, or null when no move begins.
    EXPECT_EQ(tree.root->BeginMove(5, 5, true), tree.root.get());
    EXPECT_TRUE(tree.root->IsMoving());
    tree.root->OnMouseDelta(7, 8);
    EXPECT_EQ(tree.root->GetPosX(), 7);
    EXPECT_EQ(tree.root->GetPosY(), 8);
    tree.root->EndDragOrMove();

    // The drag of a root reads the caption's press.
    caption->OnLeftButtonDown(10, 10);
    tree.root->OnLeftDragMove(20, 10, true);
    EXPECT_TRUE(tree.root->IsDragging());
    EXPECT_TRUE(tree.log.empty());   // a root tells no parent
    tree.root->EndDragOrMove();
}

TEST(CGUIDrawableMouse, ReleasingTheMoveButtonStartsAMoveAndClearsThePressesDownTheTree)
{
    Tree tree;
    LoggingDrawable* panel = tree.Add(tree.root.get(), "panel", 10, 10, 100, 100);
    LoggingDrawable* child = tree.Add(panel, "child", 0, 0, 50, 50);
    LoggingDrawable* hidden = tree.Add(panel, "hidden", 0, 0, 50, 50);
    // The second argument picks the move button. With 1 it is the right one, whose release arrives
    // as type 10, while type 6 is the left one's.
    panel->SetMoveEnabled(true, 1);
    panel->OnRightButtonDown(20, 20);
    child->OnLeftButtonDown(20, 20);
    hidden->OnLeftButtonDown(20, 20);
    // Hidden only after the press, because the test needs a pressed object that the walk down the
    // tree passes by.
    hidden->Hide();

    panel->OnButtonReleased(6, 20, 20, 0);   // the left button is not this panel's move button
    EXPECT_FALSE(panel->IsMoving());
    EXPECT_FALSE(child->IsLeftPressed());
    EXPECT_TRUE(hidden->IsLeftPressed());    // hidden objects are skipped

    panel->OnButtonReleased(10, 20, 20, 0);
    EXPECT_TRUE(panel->IsMoving());
    // The release came at the press point itself, so a move started this way needs no distance,
    // and it sends the same type 24 as a drag.
    EXPECT_EQ(tree.log, (std::vector<std::string>{"root<panel:24"}));
    EXPECT_EQ(tree.root->GetDraggedObject(), panel);
    // Deltas add to the current position: 10 + 5 = 15 and 10 - 3 = 7.
    panel->OnMouseDelta(5, -3);
    EXPECT_EQ(panel->GetPosX(), 15);
    EXPECT_EQ(panel->GetPosY(), 7);
    panel->OnDragReleased(40, 40);
    EXPECT_EQ(panel->GetPosX(), 10);        // back to where the move started
    panel->EndDragOrMove();
    tree.root->EndDrag(true);
}

TEST(CGUIDrawableMouse, DropTargetsTestTheMouseOrTheDraggedObjectsCentre)
{
    Tree tree;
    LoggingDrawable* target = tree.Add(tree.root.get(), "target", 100, 100, 40, 40);
    LoggingDrawable* item = tree.Add(tree.root.get(), "item", 0, 0, 10, 10);
    item->SetDragEnabled(true);
    item->OnLeftButtonDown(0, 0);
    item->OnLeftDragMove(10, 0, false);
    item->OnDragStep(90, 90, true);
    // The item returns to where it was pressed, but its last dragged position is remembered for
    // the drop tests that follow.
    item->OnDragReleased(5, 5);            // last absolute position (90, 90)
    EXPECT_FALSE(target->AcceptsDrop(item, 5, 5));
    EXPECT_TRUE(target->AcceptsDrop(item, 120, 120));
    target->SetDropTestByCentre(true);     // (90 + 20, 90 + 20) lies on the target
    EXPECT_TRUE(target->AcceptsDrop(item, 5, 5));
    target->SetPos(115, 100);              // (110, 110) is left of it now, whatever the mouse does
    // The mouse at (120, 120) is over the moved target, which now begins at x 115, so a test by
    // mouse would accept this drop.
    EXPECT_FALSE(target->AcceptsDrop(item, 120, 120));
    item->EndDragOrMove();
    tree.root->EndDrag(true);
}

// ---- double clicks -----------------------------------------------------------------------------

TEST(CGUIDrawableMouse, TwoClicksWithinThePeriodMakeADoubleClick)
{
    Timer engine;
    MouseDesktop desktop(&engine);
    GUITimerTable& timers = desktop.GetGUIWndManager()->GetTimers();
    Tree tree(&desktop);
    LoggingDrawable* button = tree.Add(tree.root.get(), "button", 0, 0, 10, 10);
    int timer = -1;
    // The first click answers false, starts a timer and hands its id back through the reference.
    EXPECT_FALSE(button->IsDoubleClick(timer));
    ASSERT_GT(timer, 0);
    ASSERT_NE(timers.FindTimer(timer), nullptr);
    EXPECT_STREQ(timers.FindTimer(timer)->name.c_str(), "DoubleClick_system_timer");
    EXPECT_EQ(button->TimerIds(), std::vector<int>{timer});
    engine.Update(499);
    // A click while the timer still runs completes the pair and uses the timer up, so the button's
    // list is empty afterwards.
    EXPECT_TRUE(button->IsDoubleClick(timer));
    EXPECT_TRUE(button->TimerIds().empty());
    // Kept to show that the next timer gets a new, higher id, so an old id cannot be mistaken for
    // the running one.
    const int first = timer;
    EXPECT_FALSE(button->IsDoubleClick(timer));   // a third click starts again
    EXPECT_GT(timer, first);
    engine.Update(501);                           // the period ran out: the timer is gone
    EXPECT_EQ(timers.FindTimer(timer), nullptr);
    EXPECT_TRUE(button->TimerIds().empty());
    EXPECT_FALSE(button->IsDoubleClick(timer));
    // Only the timer of the latest click is left; the used one and the expired one have both been
    // removed.
    EXPECT_EQ(timers.GetTimerCount(), 1u);
}

TEST(CGUIDrawableMouse, ASecondPressInTimeNotifiesTheParentOfADoubleClick)
{
    Timer engine;
    MouseDesktop desktop(&engine);
    Tree tree(&desktop);
    LoggingDrawable* button = tree.Add(tree.root.get(), "button", 0, 0, 10, 10);
    button->OnInput(CGUICmdTarget::IN_LEFT_DOWN, 5, 5, 0);
    EXPECT_EQ(tree.log, (std::vector<std::string>{"root<button:35", "root<button:26"}));
    tree.log.clear();
    engine.Update(200);
    button->OnInput(CGUICmdTarget::IN_LEFT_DOWN, 5, 5, 0);
    // A double click is reported in addition to the ordinary press: 37 and 28 come first, then the
    // same 35 and 26 as for a single press.
    EXPECT_EQ(tree.log, (std::vector<std::string>{"root<button:37", "root<button:28", "root<button:35",
                                                   "root<button:26"}));
    EXPECT_TRUE(button->IsLeftPressed());
    // Deactivating removes a pending double-click timer from the manager.
    tree.log.clear();
    // The second press used up its timer, so this third one starts the pending timer that the rest
    // of the test needs.
    button->OnInput(CGUICmdTarget::IN_LEFT_DOWN, 5, 5, 0);
    ASSERT_EQ(desktop.GetGUIWndManager()->GetTimers().GetTimerCount(), 1u);
    button->Deactivate(false);
    EXPECT_EQ(desktop.GetGUIWndManager()->GetTimers().GetTimerCount(), 0u);
}

TEST(CGUIDrawableProperties, FontListsTheValidFontsOfTheTable)
{
    DrawableScene scene;
    ASSERT_TRUE(scene.IsReady());
    scene.desktop->GetGUIWndManager()->SetDesignMode(true);
    CGUIDrawable object(scene.desktop.get());
    scene.desktop->GetGUIWndManager()->SetDesignMode(false);
    // Starts with a text that is no font name, so "default" has to come from the property.
    olk::CAString font("unchanged");
    EXPECT_STREQ(object.GetEnumProperty("Font", font).c_str(), "default");
    object.SetEnumProperty("Font", "missing");   // not in the list: value 0, the first listed font
    EXPECT_EQ(object.GetTextModel()->GetFont(), 0);
    EXPECT_EQ(object.GetTextModel()->GetFontOrigin(), 1);
}

TEST(CGUIDrawableMouse, DoubleClicksNeedAWindowManager)
{
    CGUIDrawable object(nullptr);
    int timer = -1;
    // Without a desktop there is no timer table to remember the first click, so the second call
    // cannot complete a pair and the id is never written.
    EXPECT_FALSE(object.IsDoubleClick(timer));
    EXPECT_FALSE(object.IsDoubleClick(timer));
    EXPECT_EQ(timer, -1);
}
