/*
 * Drives a small tree of test objects through input dispatch, focus, notification bindings,
 * capture, dragging and the frame passes. Most tests build the root, panel and two buttons of
 * Window, feed input or state changes into the tree, and then read what the objects recorded. A
 * notification is recorded by the object that receives it, usually the sender's parent, as
 * "sender:type", so a click on a button is looked up in the panel's events. Those logs accumulate,
 * which is why tests clear them before checking a second action. HandleInput returns 0 when the
 * input was taken and 1 when no object took it.
 */
#include "libvorrel/gui/objects/CGUICmdTarget.h"

#include "tests/libvorrel/gui/GUITestTarget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Events = std::vector<std::string>;

// A window R (0, 0, 200, 200) holding a panel (0, 0, 100, 100) that holds a button (10, 10, 20 x 20)
// and a second button beside it (40, 10, 20 x 20).
struct Window
{
    // The root is a plain member while the others are bare pointers that nothing here deletes. A
    // test that takes an object out of the tree for good has to delete it itself.
    GUITestTarget root{"R", 0, 0, 200, 200};
    GUITestTarget* panel = new GUITestTarget("panel", 0, 0, 100, 100);
    GUITestTarget* button = new GUITestTarget("btn", 10, 10, 20, 20);
    GUITestTarget* other = new GUITestTarget("other", 40, 10, 20, 20);

    Window()
    {
        // The order of adding fixes the indices the tests rely on: the panel is child 0 of the
        // root, the first button child 0 of the panel and the second child 1.
        root.AddChild(panel, true);
        panel->AddChild(button, true);
        panel->AddChild(other, true);
    }
};

// The click notifications only (types 24 and above), of one sender or of all.
Events Clicks(const Events& events, const std::string& sender = "")
{
    Events out;
    // Each entry must have the form "sender:number", since stoi throws on other text. "btn:17" is
    // dropped because 17 is below 24, while "btn:35" stays. The colon added to the sender makes
    // the prefix test match the whole name, not just its beginning.
    for (const std::string& e : events)
        if (std::stoi(e.substr(e.find(':') + 1)) >= 24 && (sender.empty() || e.rfind(sender + ":", 0) == 0))
            out.push_back(e);
    return out;
}

}

TEST(CGUICmdTarget, SinglePressNotifiesAlwaysThenGatedAndDoubleClickComesFirst)
{
    Window w;
    // The point (15, 15) lies inside the first button, which covers 10 to 30 both ways.
    EXPECT_EQ(w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0), 0);
    EXPECT_EQ(Clicks(w.panel->events), (Events{"btn:35", "btn:26"}));
    EXPECT_EQ(w.button->leftPresses, 1);

    w.panel->events.clear();
    w.button->doubleClick = true;
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0);
    // The double-click pair comes before the ordinary pair, and the ordinary press is still
    // reported in full.
    EXPECT_EQ(Clicks(w.panel->events), (Events{"btn:37", "btn:28", "btn:35", "btn:26"}));

    w.panel->events.clear();
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_UP, 15, 15, 0);
    // On release the order is reversed: the gated 27 comes before the always-sent 36.
    EXPECT_EQ(Clicks(w.panel->events), (Events{"btn:27", "btn:36"}));
}

TEST(CGUICmdTarget, PressConsumedByAChildSendsOnlyTheAlwaysNotifications)
{
    struct Case { int down, up; Events parent; };
    // Each row names a press, its release and the two notifications expected from the panel. A
    // gated type from the panel would make the list longer and fail the comparison.
    const Case cases[] = {
        {CGUICmdTarget::IN_LEFT_DOWN, CGUICmdTarget::IN_LEFT_UP, {"panel:35", "panel:36"}},
        {CGUICmdTarget::IN_RIGHT_DOWN, CGUICmdTarget::IN_RIGHT_UP, {"panel:41", "panel:42"}},
        {CGUICmdTarget::IN_MIDDLE_DOWN, CGUICmdTarget::IN_MIDDLE_UP, {"panel:38", "panel:39"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.down);
        Window w;
        w.root.HandleInput(c.down, 15, 15, 0);
        w.root.HandleInput(c.up, 15, 15, 0);
        // The root is the panel's parent: the button consumed the press inside the panel. (A root
        // notifies itself, as its own parent, with the same always-sent types.)
        EXPECT_EQ(Clicks(w.root.events, "panel"), c.parent);
    }
    // Outside every child the panel sends the gated ones too.
    Window w;
    // (80, 80) is inside the panel but clear of both buttons, which end at x = 60 and y = 30.
    w.root.HandleInput(CGUICmdTarget::IN_RIGHT_DOWN, 80, 80, 0);
    EXPECT_EQ(Clicks(w.root.events, "panel"), (Events{"panel:41", "panel:32"}));
    // One level up the same rule applies: the panel took the press, so the root reports just the
    // always-sent type.
    EXPECT_EQ(Clicks(w.root.events, "R"), (Events{"R:41"}));
}

TEST(CGUICmdTarget, LeftPressMovesTheFocusUnlessItFallsOnThePopUpOfTheActiveChild)
{
    Window w;
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0);
    EXPECT_TRUE(w.button->IsActive());
    EXPECT_EQ(w.panel->GetActiveChildIndex(), 0);

    w.panel->events.clear();
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 45, 15, 0);
    EXPECT_FALSE(w.button->IsActive());
    EXPECT_TRUE(w.other->IsActive());
    // The old child's loss of focus (17) must be reported before the new child's gain (18), and
    // both come ahead of the click notifications.
    EXPECT_EQ(w.panel->events.front(), "btn:17");
    EXPECT_EQ(w.panel->events[1], "other:18");

    // An open list of the active child reaching over the first button keeps the focus where it is.
    w.other->popUp[0] = 0, w.other->popUp[1] = 0, w.other->popUp[2] = 100, w.other->popUp[3] = 100;
    // This point is in the first button's rectangle and also in the pop-up area of 0 to 100, so it
    // shows which of the two wins.
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0);
    EXPECT_TRUE(w.other->IsActive());
    EXPECT_FALSE(w.button->IsActive());
}

TEST(CGUICmdTarget, HiddenOrDisabledObjectsTakeNoInput)
{
    for (bool hide : {true, false}) {
        Window w;
        if (hide)
            w.panel->Hide();
        else
            w.panel->Disable();
        // Both the direct call and the one through the root give 1. The button below the panel is
        // itself visible and enabled, yet gets nothing, because the panel's state shuts off its
        // whole subtree.
        EXPECT_EQ(w.panel->OnInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0), 1);
        EXPECT_EQ(w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0), 1);
        EXPECT_EQ(w.button->leftPresses, 0);
        EXPECT_TRUE(w.panel->events.empty());
    }
}

TEST(CGUICmdTarget, KeyDownGoesToTheActiveChainAndCharacterComesFirst)
{
    Window w;
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0);
    // The press made the button active; activating its two ancestors completes the active chain
    // from the root down to it.
    w.root.Activate(false);
    w.panel->Activate(false);
    // The character sits in the high 16 bits and the key code in the low ones: 97 * 65536 + 65 =
    // 6357057, split into 'a' and 65 on delivery.
    const int code = ('a' << 16) | 65;
    w.root.HandleInput(CGUICmdTarget::IN_KEY_DOWN, code, 1, 0);
    EXPECT_EQ(w.button->chars, std::vector<int>{'a'});
    EXPECT_EQ(w.button->keys, std::vector<int>{65});
    EXPECT_TRUE(w.other->keys.empty());

    w.button->charConsumes = true;
    w.root.HandleInput(CGUICmdTarget::IN_KEY_DOWN, code, 1, 0);
    EXPECT_EQ(w.button->chars.size(), 2u);
    EXPECT_EQ(w.button->keys.size(), 1u);   // no key down after a consumed character
}

TEST(CGUICmdTarget, BindingsMatchInTableOrderAndUnmatchedEventsTravelUp)
{
    Window w;
    w.root.forward = true;
    GUITestTarget* panel = w.panel;
    panel->bindings.push_back(new CGUICmdBinding(panel, &GUITestTarget::Handled, 5, "other"));
    panel->bindings.push_back(new CGUICmdBinding(panel, &GUITestTarget::Handled, 5, ""));
    panel->bindings.push_back(new CGUICmdBinding(panel, &GUITestTarget::Handled, 5, "btn"));
    panel->bindings.push_back(new CGUICmdBinding(panel, CGUICmdBinding::DefaultHandler(), 6, ""));

    // The log holds the name of the object passed as third argument, not the name string, so
    // "anyone" sent with the second button is recorded as "other". Two events leave two entries,
    // although several bindings share type 5: the search stops at the first match.
    EXPECT_TRUE(panel->HandleEvent("btn", 5, w.button));
    EXPECT_TRUE(panel->HandleEvent("anyone", 5, w.other));
    EXPECT_EQ(panel->handledBy, (std::vector<std::string>{"btn", "other"}));   // the empty sender matched
    EXPECT_TRUE(w.root.events.empty());

    // The default handler passes the notification on with the binding's own type.
    EXPECT_TRUE(panel->HandleEvent("btn", 6, w.button));
    EXPECT_EQ(w.root.events, (Events{"btn:6"}));

    // No match: on to the parent, and false.
    EXPECT_FALSE(panel->HandleEvent("btn", 9, w.button));
    EXPECT_EQ(w.root.events.back(), "btn:9");

    // At the root the pass ends with true and calls nobody.
    EXPECT_TRUE(w.root.PassEventToParent("x", 9, nullptr));
    EXPECT_EQ(w.root.events.back(), "btn:9");
    EXPECT_EQ(w.root.events.size(), 2u);

    // Freeing the entries does not shorten the vector: its four slots remain and the first reads
    // null.
    FreeNamedEntries(panel->bindings);
    EXPECT_EQ(panel->bindings.size(), 4u);
    EXPECT_EQ(panel->bindings[0], nullptr);
}

TEST(CGUICmdTarget, BindingsIgnoreNotificationsUntilTheObjectIsLive)
{
    GUITestTarget window("w");
    window.bindings.push_back(new CGUICmdBinding(&window, &GUITestTarget::Handled, 5, ""));
    // This event is dropped rather than queued: after RefreshLook the second one leaves a single
    // record.
    EXPECT_FALSE(window.HandleEvent("b", 5, nullptr));
    window.RefreshLook();
    EXPECT_TRUE(window.HandleEvent("b", 5, nullptr));
    EXPECT_EQ(window.handledBy.size(), 1u);

    // A binding can also hold a callable. Matching needs both the type and the exact,
    // case-sensitive sender, and Invoke hands back the callable's own result, here 3.
    CGUICmdBinding binding(&window, CGUICmdBinding::Handler([](CGUICmdTarget&, CGUIHierarchyObject*) { return 3; }), 4,
                           "x", true);
    EXPECT_FALSE(binding.Matches(5, "x"));
    EXPECT_FALSE(binding.Matches(4, "X"));
    EXPECT_TRUE(binding.Matches(4, "x"));
    EXPECT_EQ(binding.Invoke("x", nullptr), 3);
    EXPECT_TRUE(binding.GetFlag());
}

TEST(CGUICmdTarget, DeactivatingAWindowDeactivatesItsActiveChain)
{
    Window w;
    // One call on the innermost object activates its ancestors as well and sets the active child
    // index at each level.
    w.button->PropagateToRoot(true);
    EXPECT_TRUE(w.root.IsActive());
    EXPECT_TRUE(w.panel->IsActive());
    EXPECT_TRUE(w.button->IsActive());
    EXPECT_EQ(w.root.GetActiveChildIndex(), 0);

    w.panel->events.clear();
    w.root.Deactivate(true);
    EXPECT_FALSE(w.panel->IsActive());
    EXPECT_FALSE(w.button->IsActive());
    EXPECT_EQ(w.panel->GetActiveChildIndex(), -1);
    EXPECT_EQ(w.root.GetActiveChildIndex(), -1);
    // The panel hears once from the button, although the deactivation started two levels above it.
    EXPECT_EQ(w.panel->events, (Events{"btn:17"}));

    w.panel->SetActiveChild(w.other, true);
    EXPECT_TRUE(w.other->IsActive());
    w.panel->SetActiveChild(w.button, true);
    EXPECT_FALSE(w.other->IsActive());
    EXPECT_EQ(w.panel->GetActiveChildIndex(), 0);
}

TEST(CGUICmdTarget, CaptureHolderTakesTheWindowsInputAndSeesPressesOutside)
{
    Window w;
    w.button->SetModal(true);
    EXPECT_EQ(w.root.GetCaptureHolder(), w.button);
    // (150, 150) is outside the button and the panel. The capture holder still takes the press, so
    // the result is 0, but no click is notified.
    EXPECT_EQ(w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 150, 150, 0), 0);
    EXPECT_TRUE(Clicks(w.panel->events).empty());
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0);
    EXPECT_EQ(Clicks(w.panel->events), (Events{"btn:35", "btn:26"}));
    w.button->SetModal(false);
    EXPECT_EQ(w.root.GetCaptureHolder(), nullptr);
}

TEST(CGUICmdTarget, CancelDragRestoresTheObjectOrHandsItOver)
{
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        Window w;
        w.button->SetDragEnabled(true);
        w.root.StartDrag(w.button);
        // During a drag the object is really a child of the root, so the panel's count falls to 1.
        // The logical parent still names the panel.
        EXPECT_EQ(w.button->GetParent(), &w.root);
        EXPECT_EQ(w.panel->GetChildCount(), 1);
        EXPECT_EQ(w.button->GetDraggedObject(), w.button);
        EXPECT_EQ(w.button->GetLogicalParent(), w.panel);
        EXPECT_TRUE(w.root.IsDragEndButton(CGUICmdTarget::IN_LEFT_UP));
        EXPECT_FALSE(w.root.IsDragEndButton(CGUICmdTarget::IN_RIGHT_UP));

        CGUICmdTarget* object = w.root.CancelDrag(restore);
        EXPECT_EQ(object, w.button);
        EXPECT_EQ(w.button->dragReleases, 1);
        EXPECT_EQ(w.root.GetDraggedObject(), nullptr);
        if (restore) {
            EXPECT_EQ(w.panel->GetChild(0), w.button);
            EXPECT_EQ(w.button->GetPosX(), 10);
        } else {
            EXPECT_EQ(w.button->GetParent(), nullptr);
            EXPECT_EQ(w.root.GetChildCount(), 1);
            // Without restoring, the object comes back with no parent, so the caller owns it and
            // must delete it.
            delete w.button;
        }
    }
    // The origin lost children meanwhile: the object goes back at the end.
    Window w;
    w.root.StartDrag(w.other);
    // The second button was child 1 when its drag began. With the first one deleted the panel is
    // empty, so index 1 no longer exists and the object lands at 0.
    delete w.panel->RemoveChild(w.button);
    w.root.CancelDrag(true);
    EXPECT_EQ(w.panel->GetChild(0), w.other);
    EXPECT_EQ(w.root.CancelDrag(true), nullptr);
}

TEST(CGUICmdTarget, FramePassesSkipHiddenAndDisabledSubtrees)
{
    Window w;
    w.other->Disable();
    w.button->Hide();
    w.root.RunUpdatePass();
    w.root.RunCanvasPass();
    w.root.RunPostPass();
    // Disabling stops an object's updates but not its canvas pass, while hiding stops the canvas
    // and post passes.
    EXPECT_EQ(w.panel->updates, 1);
    EXPECT_EQ(w.other->updates, 0);
    EXPECT_EQ(w.other->canvases, 1);
    EXPECT_EQ(w.button->canvases, 0);
    EXPECT_EQ(w.button->posts, 0);
    w.panel->SetPasses(false, true, true);
    w.root.RunUpdatePass();
    EXPECT_EQ(w.panel->updates, 1);
}

TEST(CGUICmdTarget, ShowAndHideReportChanges)
{
    GUITestTarget t("t");
    // The result tells whether anything changed: false for an object already visible, true after
    // Hide.
    EXPECT_FALSE(t.Show());
    t.Hide();
    EXPECT_TRUE(t.IsHidden());
    EXPECT_TRUE(t.Show());
    EXPECT_FALSE(t.IsHidden());
    t.SetDisabled(true);
    EXPECT_TRUE(t.IsDisabled());
    t.SetDisabled(false);
    EXPECT_FALSE(t.IsDisabled());
}

// Children removed or inserted before the active one leave the focus with it: a press on another
// child then moves the focus away from it, so that one child at most is active.
TEST(CGUICmdTarget, ChildrenRemovedOrInsertedBeforeTheActiveOneKeepTheFocusOnIt)
{
    Window w;
    auto* third = new GUITestTarget("third", 70, 10, 20, 20);
    w.panel->AddChild(third, true);
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 75, 15, 0);
    ASSERT_TRUE(third->IsActive());
    ASSERT_EQ(w.panel->GetActiveChildIndex(), 2);

    std::unique_ptr<CGUIHierarchyObject> removed(w.panel->RemoveChild(w.button));
    // Removing child 0 moves the active child from index 2 to 1. A stored index left at 2 would
    // point past the two remaining children, and the next press could not deactivate the right
    // one.
    EXPECT_EQ(w.panel->GetActiveChildIndex(), third->GetIndex());
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 45, 15, 0);
    EXPECT_TRUE(w.other->IsActive());
    EXPECT_FALSE(third->IsActive());

    // release passes ownership back to the panel. Inserting at 0 shifts the active child from 0 to
    // 1, and the stored index must follow.
    ASSERT_TRUE(w.panel->InsertChild(0, removed.release(), true));
    EXPECT_EQ(w.panel->GetActiveChildIndex(), w.other->GetIndex());
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 75, 15, 0);
    EXPECT_TRUE(third->IsActive());
    EXPECT_FALSE(w.other->IsActive());

    // Removing the active child leaves none active; the next press activates only its own child.
    removed.reset(w.panel->RemoveChild(third));
    EXPECT_EQ(w.panel->GetActiveChildIndex(), -1);
    w.root.HandleInput(CGUICmdTarget::IN_LEFT_DOWN, 15, 15, 0);
    EXPECT_TRUE(w.button->IsActive());
    EXPECT_FALSE(w.other->IsActive());
    EXPECT_EQ(w.panel->GetActiveChildIndex(), w.button->GetIndex());

    // The first button is still active here, so emptying the panel must also reset the index.
    w.panel->RemoveAllChildren();
    EXPECT_EQ(w.panel->GetActiveChildIndex(), -1);
}
