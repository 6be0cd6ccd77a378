/*
 * Exercises the control and the control panel through small hand-built trees: hit testing,
 * notifications, cloning, class casts, the panel's templates and the placeholder drawing. The root
 * windows are built with a null pointer, so no desktop takes part. A control learns its parent in
 * its constructor but becomes a child only through AddChild, and a parent deletes the children it
 * still holds. A test that clones a control or takes one out of its parent therefore owns that
 * object and frees it. The panel tests depend on RefreshLook, which turns the children present at
 * that moment into templates.
 */
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/Canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Does both halves of attaching: the constructor gives the child its parent, AddChild puts it in
// the parent's list. The pointer returned is only borrowed, because the parent deletes the child.
CGUIControl* AddControl(CGUIWnd& parent, const char* name, int x, int y, int w, int h)
{
    auto* child = new CGUIControl(&parent);
    child->SetName(name);
    child->SetRect(x, y, w, h);
    parent.AddChild(child, false);
    return child;
}

// A window that records the notifications its controls pass up.
class RecordingWnd : public CGUIWnd
{
public:
    RecordingWnd() : CGUIWnd(nullptr) {}
    // The true returned here does not travel back through the control: the notification test
    // expects the control's own HandleEvent to answer false although this window accepted the
    // event.
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        events.push_back(std::string(senderName) + ":" + std::to_string(type));
        lastSender = sender;
        return true;
    }
    std::vector<std::string> events;
    CGUIHierarchyObject* lastSender = nullptr;
};

}

TEST(CGUIControl, TakesItsParentsSettingsBeforeItIsAdded)
{
    CGUIWnd window(nullptr);
    window.SetCustomChildrenByParent(true);
    // Never added, so the window does not list it and does not delete it. Declared after the
    // window, it is destroyed first, while its parent still exists.
    CGUIControl control(&window);
    EXPECT_EQ(control.GetParent(), &window);
    EXPECT_EQ(window.GetChildCount(), 0);
    EXPECT_TRUE(control.GetCustomChildrenByParent());
    EXPECT_EQ(control.GetZOffset(), 2);
    EXPECT_EQ(control.GetMinWidth(), 1);
    EXPECT_EQ(control.GetMinHeight(), 1);
    EXPECT_EQ(control.GetControlType(), CGUIControl::CT_PLAIN);
    EXPECT_FALSE(control.IsActive());
    EXPECT_STREQ(control.GetClassName(), "CGUIControl");
    for (const char* base : {"CGUIWnd", "CGUIDrawable", "CGUICmdTarget", "CGUIHierarchyObject"})
        EXPECT_TRUE(control.IsDerivedFrom(base)) << base;
    // IsDerivedFrom answers for base classes only and is false for the object's own class; a full
    // check has to ask IsClass as well.
    EXPECT_FALSE(control.IsDerivedFrom("CGUIControl"));
}

TEST(CGUIControl, ContainersAreHitThroughChildrenAndLabelsNever)
{
    CGUIWnd window(nullptr);
    window.SetRect(0, 0, 200, 200);
    CGUIControl* container = AddControl(window, "box", 10, 10, 100, 100);
    // Child positions are relative to the parent: this one covers 10..30 in window coordinates.
    // The point (15, 15) falls on it, while (80, 80) lies inside the container's 10..110 but on no
    // child.
    CGUIControl* inner = AddControl(*container, "inner", 0, 0, 20, 20);
    container->MakeContainer();
    EXPECT_FALSE(container->HitTest(80, 80, true));   // its own empty area
    EXPECT_TRUE(container->HitTest(15, 15, true));    // through the child
    container->SetControlType(CGUIControl::CT_CUSTOM_CONTAINER);
    EXPECT_TRUE(container->HitTest(15, 15, true));

    // As a label the child can no longer be hit, and the container has no other child to be hit
    // through, so the same point now misses both.
    inner->MakeLabel();
    EXPECT_FALSE(inner->HitTest(15, 15, true));
    inner->SetControlType(CGUIControl::CT_CUSTOM_LABEL);
    EXPECT_FALSE(inner->HitTest(15, 15, true));
    EXPECT_FALSE(container->HitTest(15, 15, true));

    container->MakePlainControl();
    EXPECT_TRUE(container->HitTest(80, 80, true));
    container->Hide();
    EXPECT_FALSE(container->HitTest(80, 80, true));
}

TEST(CGUIControl, NotificationsPassToTheParentAndDebugControlsStayHidden)
{
    RecordingWnd window;
    CGUIControl* control = AddControl(window, "c", 0, 0, 10, 10);
    // The control passes the name, type and sender on unchanged, which is why the window logs
    // "button" and not the control's own name "c".
    EXPECT_FALSE(control->HandleEvent("button", 5, control));
    ASSERT_EQ(window.events.size(), 1u);
    EXPECT_EQ(window.events[0], "button:5");
    EXPECT_EQ(window.lastSender, control);

    // Debug wins over visibility: MakeDebug hides the control at once, and a later Show does not
    // bring it back.
    control->MakeDebug();
    EXPECT_TRUE(control->IsDebug());
    EXPECT_TRUE(control->IsHidden());
    control->Show();
    EXPECT_TRUE(control->IsHidden());

    // Removal hands the control back to the caller, so the window will not delete it and the test
    // has to.
    EXPECT_EQ(control->RemoveFromParent(), control);
    EXPECT_EQ(window.GetChildCount(), 0);
    delete control;
}

TEST(CGUIControl, CloneCopiesTypeDebugAndCustomClass)
{
    CGUIWnd window(nullptr);
    CGUIControl* control = AddControl(window, "c", 1, 2, 3, 4);
    control->SetControlType(CGUIControl::CT_CUSTOM_LABEL);
    control->SetCustomClassName("Gauge");
    control->MakeDebug();
    std::unique_ptr<CGUIControl> copy(control->Clone());
    EXPECT_EQ(copy->GetControlType(), CGUIControl::CT_CUSTOM_LABEL);
    EXPECT_EQ(copy->GetCustomClassName(), "Gauge");
    EXPECT_TRUE(copy->IsDebug());
    EXPECT_EQ(copy->GetPosX(), 1);
    EXPECT_EQ(copy->GetHeight(), 4);
}

namespace {

// A control that notes, while it is deleted, what the library's casts make of its parent.
class ParentWatcher : public CGUIControl
{
public:
    // The results are references to the test's locals because they are written in the destructor
    // and read when the watcher is already gone.
    ParentWatcher(CGUIWnd* parent, bool& parentIsControl, bool& parentIsWnd)
        : CGUIControl(parent), m_parentIsControl(parentIsControl), m_parentIsWnd(parentIsWnd)
    {
    }
    ~ParentWatcher() override
    {
        m_parentIsControl = CGUIControl::AsControl(GetParent()) != nullptr;
        m_parentIsWnd = CGUIWnd::AsWnd(GetParent()) != nullptr;
    }

private:
    bool& m_parentIsControl;
    bool& m_parentIsWnd;
};

}

TEST(CGUIControl, ClassCastsAnswerAsTheNameChecksEveryTime)
{
    CGUIHierarchyObject plain(nullptr);
    CGUIWnd window(nullptr);
    CGUIControl* control = AddControl(window, "c", 0, 0, 1, 1);
    std::unique_ptr<CGUIControl> copy(control->Clone());
    // Four kinds of answer: the plain object matches none of the casts, the window all but
    // AsControl, and the control and its clone all four.
    CGUIHierarchyObject* objects[] = {&plain, &window, control, copy.get()};
    for (CGUIHierarchyObject* object : objects)
        for (int pass = 0; pass < 2; ++pass) {   // the second pass answers from what the first found
            SCOPED_TRACE(std::string(object->GetClassName()) + " pass " + std::to_string(pass));
            auto is = [object](const char* name) { return object->IsClass(name) || object->IsDerivedFrom(name); };
            EXPECT_EQ(CGUICmdTarget::FromObject(object) != nullptr, is("CGUICmdTarget"));
            EXPECT_EQ(CGUIDrawable::AsDrawable(object) != nullptr, is("CGUIDrawable"));
            EXPECT_EQ(CGUIWnd::AsWnd(object) != nullptr, is("CGUIWnd"));
            EXPECT_EQ(CGUIControl::AsControl(object) != nullptr, is("CGUIControl"));
        }
}

TEST(CGUIControl, AControlDeletingItsChildrenIsAWindowNoLongerAControl)
{
    // The children go in the window part's destructor: by then the parent is a CGUIWnd only, even
    // though the casts saw it as a control before.
    auto* parent = new CGUIControl(nullptr);
    // Both start as the opposite of the expected result, so the test passes only if the watcher's
    // destructor really ran and wrote them.
    bool parentIsControl = true, parentIsWnd = false;
    parent->AddChild(new ParentWatcher(parent, parentIsControl, parentIsWnd), false);
    // Asked twice so that a remembered answer exists before the deletion; the watcher's question
    // must not be served from it once the control part of the parent is destroyed.
    ASSERT_EQ(CGUIControl::AsControl(parent), parent);
    ASSERT_EQ(CGUIControl::AsControl(parent), parent);
    delete parent;
    EXPECT_FALSE(parentIsControl);
    EXPECT_TRUE(parentIsWnd);
}

TEST(CGUIControlPanel, EveryRefreshAddsTemplatesAndTheFirstOfANameWins)
{
    CGUIWnd window(nullptr);
    auto* panel = new CGUIControlPanel(&window);
    window.AddChild(panel, false);
    CGUIControl* first = AddControl(*panel, "row", 0, 0, 10, 5);
    first->SetTag(1);
    // Same name as the first row; only the tags 1 and 2 and the heights tell which of them a
    // lookup returned.
    CGUIControl* twin = AddControl(*panel, "row", 0, 0, 10, 7);
    twin->SetTag(2);
    AddControl(*panel, "footer", 0, 0, 10, 9);
    EXPECT_EQ(panel->GetTemplateCount(), 0);

    panel->RefreshLook();
    ASSERT_EQ(panel->GetTemplateCount(), 3);
    ASSERT_NE(panel->FindTemplate("row"), nullptr);
    EXPECT_EQ(panel->FindTemplate("row")->GetTag(), 1);
    EXPECT_EQ(panel->FindTemplate("ROW"), nullptr);
    EXPECT_EQ(panel->FindTemplate("footer")->GetHeight(), 9);
    // A refresh appends and does not replace: the list is now row(1), row(2), footer, row(1),
    // row(2), footer. FindTemplate takes the lowest index whose name matches exactly, case
    // included, so "row" is still template 0.
    panel->RefreshLook();
    EXPECT_EQ(panel->GetTemplateCount(), 6);
    EXPECT_EQ(panel->FindTemplate("row")->GetTag(), 1);
    EXPECT_EQ(panel->FindTemplate("row"), panel->GetTemplate(0));

    // Index 1 is the second "row", out of reach by name. Valid indices are 0..5 here; 6 and -1
    // give null instead of a clone.
    std::unique_ptr<CGUIControl> item(panel->CloneTemplate(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTag(), 2);
    EXPECT_EQ(panel->CloneTemplate(6), nullptr);
    EXPECT_EQ(panel->CloneTemplate(-1), nullptr);

    std::unique_ptr<CGUIControl> copy(panel->Clone());
    // Clone returns a CGUIControl pointer, so the class name is checked before the static_cast
    // relies on it.
    ASSERT_TRUE(copy->IsClass("CGUIControlPanel"));
    auto* panelCopy = static_cast<CGUIControlPanel*>(copy.get());
    EXPECT_EQ(panelCopy->GetTemplateCount(), 6);
    // The copy has templates of its own: same number and order, different objects.
    EXPECT_NE(panelCopy->GetTemplate(0), panel->GetTemplate(0));
    EXPECT_EQ(panelCopy->GetTemplate(2)->GetName(), "footer");
    EXPECT_EQ(panelCopy->GetChildCount(), 3);

    MemoryUsageReport report;
    panel->MemoryReport(report);
    ASSERT_NE(report.Find("GUIControlPanel"), nullptr);
    EXPECT_EQ(report.Find("GUIControl")->count, 10u);   // the panel, three children, six templates
}

TEST(CGUIControlPanel, TemplatesFollowTheParentAndStackVertically)
{
    CGUIWnd window(nullptr);
    CGUIWnd other(nullptr);
    auto* panel = new CGUIControlPanel(&window);
    window.AddChild(panel, false);
    for (int h : {5, 7, 9})
        AddControl(*panel, "row", 0, 100, 10, h);
    // The old y of 100 is dropped. Each child starts where the heights before it end: 0, then 5,
    // then 5 + 7 = 12.
    panel->StackVertically();
    EXPECT_EQ(static_cast<CGUIDrawable*>(panel->GetChild(0))->GetPosY(), 0);
    EXPECT_EQ(static_cast<CGUIDrawable*>(panel->GetChild(1))->GetPosY(), 5);
    EXPECT_EQ(static_cast<CGUIDrawable*>(panel->GetChild(2))->GetPosY(), 12);

    panel->RefreshLook();
    // RemoveChild leaves the panel alive, so it can be added to the other window. Its templates
    // are not in its child list, yet their parent has to change along with the panel's.
    window.RemoveChild(panel);
    other.AddChild(panel, false);
    for (int i = 0; i < panel->GetTemplateCount(); ++i)
        EXPECT_EQ(panel->GetTemplate(i)->GetParent(), &other);
}

namespace {

// The colours (0..255) of the canvas's batches that hold triangles.
std::vector<std::vector<int>> DrawnColours(CGUIControl& control)
{
    control.DrawDummy();
    std::vector<std::vector<int>> colours;
    const Canvas* canvas = control.GetCanvas();
    for (int i = 0; canvas && i < canvas->GetBatchCount(); ++i) {
        const Canvas::Batch& batch = canvas->GetBatch(i);
        if (batch.indexCount > 0)
            colours.push_back({int(batch.colour[0] * 255 + 0.5f), int(batch.colour[1] * 255 + 0.5f),
                               int(batch.colour[2] * 255 + 0.5f)});
    }
    return colours;
}

}

TEST(CGUIControl, DummyLookIsAFaceAndAFrameUnlessContainerOrLabel)
{
    CGUIWnd window(nullptr);
    CGUIControl* control = AddControl(window, "c", 0, 0, 40, 20);
    control->SetColor(CGUIDrawable::CI_BTNFACE, 10, 20, 30);
    control->SetColor(CGUIDrawable::CI_BTNSHADOW, 40, 50, 60);
    control->SetColorGiven(CGUIDrawable::CI_BTNFACE, true);   // kept when the style re-derives colours
    control->SetColorGiven(CGUIDrawable::CI_BTNSHADOW, true);
    using Colours = std::vector<std::vector<int>>;
    // The face comes first and the frame second, in the shadow colour. Activation turns only the
    // frame black; DS_BORDER leaves the frame alone and DS_FULL the face alone.
    EXPECT_EQ(DrawnColours(*control), (Colours{{10, 20, 30}, {40, 50, 60}}));
    control->Activate(false);
    ASSERT_TRUE(control->IsActive());
    EXPECT_EQ(DrawnColours(*control), (Colours{{10, 20, 30}, {0, 0, 0}}));
    control->Deactivate(false);
    control->SetDummyStyle(CGUIDrawable::DS_BORDER);
    EXPECT_EQ(DrawnColours(*control), (Colours{{40, 50, 60}}));
    control->SetDummyStyle(CGUIDrawable::DS_FULL);
    EXPECT_EQ(DrawnColours(*control), (Colours{{10, 20, 30}}));
    control->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    EXPECT_TRUE(DrawnColours(*control).empty());
    // Back to the fullest style, so that the empty results below come from the control type and
    // not from DS_NO_DUMMY.
    control->SetDummyStyle(CGUIDrawable::DS_FULL_BORDER_CAPTION);
    for (int type : {CGUIControl::CT_CONTAINER, CGUIControl::CT_LABEL, CGUIControl::CT_CUSTOM_LABEL,
                     CGUIControl::CT_CUSTOM_CONTAINER}) {
        control->SetControlType(type);
        EXPECT_TRUE(DrawnColours(*control).empty()) << type;
    }
}

// Templates are made when the panel is attached, not again when its caption changes.
TEST(CGUIControlPanel, ACaptionMakesNoFurtherTemplates)
{
    CGUIWnd window(nullptr);
    auto* panel = new CGUIControlPanel(&window);
    window.AddChild(panel, false);
    AddControl(*panel, "row", 0, 0, 10, 5);
    panel->RefreshLook();
    ASSERT_EQ(panel->GetTemplateCount(), 1);
    // If a caption change collected templates as RefreshLook does, the count would be 2 after this
    // call and 3 after the next.
    panel->SetCaption(olk::CLocString("Rows"), false);
    panel->SetCaption(olk::CLocString("Other rows"), false);
    EXPECT_EQ(panel->GetTemplateCount(), 1);
}
