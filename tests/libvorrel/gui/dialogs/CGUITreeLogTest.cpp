// The log viewer read from a TREE_LOG block: its parts and the type tree, the back reference of the
// log source, the type menu mirroring and changing a type's options, the priority and colour
// dialogs, the refresh of the log tree after a show-mode change, "ClearLog" and cloning.

#include "libvorrel/gui/dialogs/CGUITreeLog.h"

#include "libvorrel/core/LogTypes.h"
#include "libvorrel/gui/lists/CGUIMenu.h"
#include "libvorrel/gui/lists/CGUIMenuItem.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/lists/CGUITreeControl.h"
#include "libvorrel/gui/lists/CGUITreeItem.h"
#include "libvorrel/gui/lists/CGUITreeView.h"
#include "tests/libvorrel/gui/GUITestFiles.h"
#include "tests/libvorrel/gui/LogTestDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Lists the direct children only, in tree order. The cast is unchecked, so it may be used just on
// trees whose items are text items.
std::vector<std::string> ChildNames(const CGUITreeItem* item)
{
    std::vector<std::string> names;
    for (const CGUITreeItem* child : item->GetChildren())
        names.push_back(static_cast<const CGUITextTreeItem*>(child)->GetText().c_str());
    return names;
}

// Fixture with a small type tree, Net with its child Packets and then Sound, and a viewer loaded
// beside it. The tests change options through the menu and read them back from the types.
class CGUITreeLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The types are added before the window is refreshed, because the viewer fills its type
        // tree from them on refresh.
        net = types.Root().AddChild("Net");
        packets = net->AddChild("Packets");
        sound = types.Root().AddChild("Sound");
        window = std::make_unique<ControlTestWindow>(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(Fixture("TreeLog.txt").c_str()), 0)
            << (reports.Lines().empty() ? "" : reports.Lines()[0]);
        CGUIHierarchyObject* found = window->FindChild("TreeLog");
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(found->IsClass("CGUITreeLog"));
        log = static_cast<CGUITreeLog*>(found);
        window->RefreshLook();
        ASSERT_NE(log->GetLogTree(), nullptr);
        ASSERT_NE(log->GetTypeTree(), nullptr);
        ASSERT_NE(log->GetPopupMenu(), nullptr);
    }

    // The cast is unchecked; a name that is not found stays null, which callers test for.
    CGUIMenuItem* Item(const char* name) { return static_cast<CGUIMenuItem*>(log->GetPopupMenu()->FindChild(name)); }
    // A menu item's click as it reaches the viewer through the menus.
    void Click(const char* name)
    {
        CGUIMenuItem* item = Item(name);
        // A failed assertion in this helper leaves the helper, not the calling test.
        ASSERT_NE(item, nullptr) << name;
        // The click is handed to the item's parent and not to the viewer, so the test also covers
        // the way the event takes up to it.
        CGUICmdTarget* menu = CGUICmdTarget::FromObject(item->GetParent());
        ASSERT_NE(menu, nullptr);
        menu->HandleEvent(name, CGUIMenuItem::EVENT_CLICK, item);
    }
    // The item keeps the address of the record, so the record must live as long as the tree reads
    // it. The text is left empty because RefreshItem fills it from the record.
    CGUITreeItem* AddRecord(LogRecord& record)
    {
        return log->GetLogTree()->AddTextItem("LogItem", nullptr, "", &record, false, true, nullptr, nullptr);
    }

    ReportLog reports;
    // Declared before the window, and so destroyed after it: a viewer that is still attached can
    // clear its back reference in a living object.
    LogTypes types;
    LogType* net = nullptr;
    LogType* packets = nullptr;
    LogType* sound = nullptr;
    LogTestDesktop desktop;
    std::unique_ptr<ControlTestWindow> window;
    CGUITreeLog* log = nullptr;
};

TEST_F(CGUITreeLogTest, FindsItsPartsAndListsTheTypesBelowTheRoot)
{
    EXPECT_TRUE(log->IsDerivedFrom("CGUIControl"));
    EXPECT_TRUE(log->IsDerivedFrom("CGUIWnd"));
    // IsDerivedFrom answers for base classes only; the object's own class is asked for with
    // IsClass.
    EXPECT_FALSE(log->IsDerivedFrom("CGUITreeLog"));
    EXPECT_TRUE(log->GetPopupMenu()->IsHidden());
    EXPECT_EQ(log->GetLogTree()->GetItemCount(), 0);

    const CGUITreeItem* root = log->GetTypeTree()->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Net", "Sound"}));
    // Each type item carries its LogType as data, which is how a click on a row finds the type to
    // edit.
    EXPECT_EQ(root->GetChildren()[0]->GetData(), net);
    EXPECT_EQ(root->GetChildren()[1]->GetData(), sound);
    EXPECT_EQ(ChildNames(root->GetChildren()[0]), (std::vector<std::string>{"Packets"}));
    EXPECT_EQ(root->GetChildren()[0]->GetChildren()[0]->GetData(), packets);
    EXPECT_FALSE(root->GetChildren()[0]->IsExpanded());

    // A second refresh lists the types once.
    window->RefreshLook();
    EXPECT_EQ(ChildNames(log->GetTypeTree()->GetRoot()), (std::vector<std::string>{"Net", "Sound"}));
}

TEST_F(CGUITreeLogTest, WritesItsBlockAndReadsItBack)
{
    const std::string written = Written(*window);
    EXPECT_NE(written.find("TREE_LOG \"TreeLog\""), std::string::npos) << written;
    ControlTestWindow again(&desktop);
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    again.RefreshLook();
    CGUIHierarchyObject* copy = again.FindChild("TreeLog");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsClass("CGUITreeLog"));
    EXPECT_NE(static_cast<CGUITreeLog*>(copy)->GetPopupMenu(), nullptr);
    EXPECT_EQ(ChildNames(static_cast<CGUITreeLog*>(copy)->GetTypeTree()->GetRoot()),
              (std::vector<std::string>{"Net", "Sound"}));
}

TEST_F(CGUITreeLogTest, TheLogSourceKeepsABackReferenceToOneViewer)
{
    // Lives only in this test, so the viewer must be detached from it before the end; attaching to
    // null and then to types does that.
    LogTypes other;
    log->AttachLogSource(&types);
    EXPECT_EQ(types.TreeControl(), log);
    log->AttachLogSource(&other);
    // Attaching to a new source must clear the old one first, or two sources would point to one
    // viewer and one of them would keep the pointer after the viewer is gone.
    EXPECT_EQ(types.TreeControl(), nullptr);
    EXPECT_EQ(other.TreeControl(), log);
    log->AttachLogSource(nullptr);
    EXPECT_EQ(other.TreeControl(), nullptr);

    log->AttachLogSource(&types);
    // Destroys the viewer, so log is not valid after this. The source must have dropped its
    // pointer by then.
    window.reset();
    EXPECT_EQ(types.TreeControl(), nullptr);
}

TEST_F(CGUITreeLogTest, TheMenuMirrorsTheTypeAndHidesParentForTheRoot)
{
    // The three groups get three different modes, so a menu that reads the wrong option or checks
    // the wrong item fails the table below.
    net->options.showMode = LogTypeOptions::MODE_PARENT;
    net->options.logMode = LogTypeOptions::MODE_NO;
    net->options.expandMode = LogTypeOptions::MODE_YES;
    net->options.force = true;
    desktop.SetMouse(100, 70);
    log->OpenTypeMenu(net);
    EXPECT_EQ(log->GetSelectedType(), net);
    EXPECT_FALSE(log->GetPopupMenu()->IsHidden());
    // The mouse position is absolute while the menu's is relative to the viewer, so the viewer's
    // own offset is taken off.
    EXPECT_EQ(log->GetPopupMenu()->GetPosX(), 100 - log->GetAbsoluteX());
    EXPECT_EQ(log->GetPopupMenu()->GetPosY(), 70 - log->GetAbsoluteY());
    struct Case { const char* name; bool checked; };
    const Case cases[] = {{"TypeShowNo", false},   {"TypeShowYes", false},   {"TypeShowParent", true},
                          {"TypeShowForce", true}, {"TypeLogNo", true},      {"TypeLogYes", false},
                          {"TypeLogParent", false}, {"TypeExpandNo", false}, {"TypeExpandYes", true},
                          {"TypeExpandParent", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Item(c.name), nullptr);
        EXPECT_EQ(Item(c.name)->IsChecked(), c.checked);
    }
    for (const char* parent : {"TypeShowParent", "TypeLogParent", "TypeExpandParent"})
        EXPECT_FALSE(Item(parent)->IsHidden()) << parent;
    EXPECT_TRUE(net->options.force);   // the force item's notification stored the same flag
    // Opening the menu is enough to mark the view dirty here: checking the force item to mirror
    // the type sends the same notification as a change by the user.
    EXPECT_TRUE(log->IsDirty());

    log->OpenTypeMenu(&types.Root());
    EXPECT_EQ(log->GetSelectedType(), &types.Root());
    // The root has no parent to take a mode from, so the three Parent items make no sense for it.
    for (const char* parent : {"TypeShowParent", "TypeLogParent", "TypeExpandParent"})
        EXPECT_TRUE(Item(parent)->IsHidden()) << parent;
    EXPECT_TRUE(Item("TypeShowYes")->IsChecked());
    // The item was checked for Net and is now unchecked for the root. The selected type has to
    // change before that, or the notification would store false in Net.
    EXPECT_FALSE(Item("TypeShowForce")->IsChecked());
    EXPECT_FALSE(types.Root().options.force);
    EXPECT_TRUE(net->options.force);   // the previous type keeps its own flag
}

TEST_F(CGUITreeLogTest, MenuItemsStoreModesAndOnlyShowChangesMarkTheViewDirty)
{
    log->OpenTypeMenu(sound);
    // Starts from a clean view, whatever opening the menu has marked.
    log->OnUpdate();
    ASSERT_FALSE(log->IsDirty());
    struct Case { const char* item; uint8_t LogTypeOptions::*mode; uint8_t value; bool dirty; };
    // The show modes run 0, 2, 1 so that each click is a real change from the one before, also the
    // last, which returns to Yes. Log and expand modes do not affect which records are shown, so
    // they leave the view clean.
    const Case cases[] = {
        {"TypeShowNo", &LogTypeOptions::showMode, 0, true},      {"TypeShowParent", &LogTypeOptions::showMode, 2, true},
        {"TypeShowYes", &LogTypeOptions::showMode, 1, true},     {"TypeLogNo", &LogTypeOptions::logMode, 0, false},
        {"TypeLogParent", &LogTypeOptions::logMode, 2, false},   {"TypeExpandNo", &LogTypeOptions::expandMode, 0, false},
        {"TypeExpandParent", &LogTypeOptions::expandMode, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Click(c.item);
        EXPECT_EQ(sound->options.*c.mode, c.value);
        EXPECT_EQ(log->IsDirty(), c.dirty);
        log->OnUpdate();
    }
    Item("TypeShowForce")->Check(true);
    EXPECT_TRUE(sound->options.force);
    EXPECT_TRUE(log->IsDirty());
    EXPECT_EQ(net->options.showMode, LogTypeOptions::MODE_YES);   // only the selected type changed
}

TEST_F(CGUITreeLogTest, RecordsFollowTheShowModeOfTheirTypeAtTheNextFrame)
{
    // Packets takes its show mode from Net, so the click on Net below must reach a record of
    // Packets.
    packets->options.showMode = LogTypeOptions::MODE_PARENT;
    packets->options.textColour[0] = 1.0f, packets->options.textColour[1] = 0.5f, packets->options.textColour[2] = 0.0f;
    LogRecord first{packets, "first"};
    LogRecord second{sound, "second"};
    CGUITreeItem* firstItem = AddRecord(first);
    CGUITreeItem* secondItem = AddRecord(second);
    log->RefreshItem(log->GetLogTree()->GetRoot(), true);
    auto* firstText = static_cast<CGUITextTreeItem*>(firstItem);
    EXPECT_EQ(std::string(firstText->GetText().c_str()), "first");
    EXPECT_FLOAT_EQ(firstText->GetTextColour()[1], 0.5f);
    // A colour counts as unset while its first component is negative, as in the default -1 0 0.
    // This type set its text colour only, so the background stays unset.
    EXPECT_FALSE(CGUITextTreeItem::IsColourSet(firstText->GetBackColour()));
    EXPECT_TRUE(firstItem->IsShown());

    log->OpenTypeMenu(net);
    Click("TypeShowNo");
    EXPECT_TRUE(firstItem->IsShown());   // not before the next update pass
    log->OnUpdate();
    // Net is now No and Packets follows it, so the first record goes. Sound has its own Yes, so
    // the second stays.
    EXPECT_FALSE(firstItem->IsShown());
    EXPECT_TRUE(secondItem->IsShown());
    EXPECT_FALSE(log->IsDirty());

    log->OpenTypeMenu(packets);
    Item("TypeShowForce")->Check(true);
    log->OnUpdate();
    // Force does not turn the mode around: the item still counts as not shown, but it is marked as
    // visible in spite of that.
    EXPECT_FALSE(firstItem->IsShown());
    EXPECT_TRUE(firstItem->IsAlwaysVisible());
}

TEST_F(CGUITreeLogTest, PriorityDialogStoresAnIntegerOrReportsTheError)
{
    ScriptedDialogManager& dialogs = desktop.Dialogs();
    sound->options.priority = 4;
    log->OpenTypeMenu(sound);
    // The answer is set before the click, because the scripted dialog replies within the call.
    dialogs.answer = "12";
    Click("TypePriority");
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].index, 1);
    EXPECT_EQ(dialogs.dialogs[0].caption, u"Input");
    EXPECT_EQ(dialogs.dialogs[0].text, u"Type the priority of log type");
    EXPECT_EQ(dialogs.dialogs[0].prefilled, "4");
    EXPECT_EQ(sound->options.priority, 12);

    dialogs.answer = "x";
    EXPECT_FALSE(log->EditPriority());
    // One dialog from the click above and two from this call: the input box and then the error
    // box, which has index 0.
    ASSERT_EQ(dialogs.dialogs.size(), 3u);
    EXPECT_EQ(dialogs.dialogs[2].index, 0);
    EXPECT_EQ(dialogs.dialogs[2].caption, u"Error");
    EXPECT_EQ(dialogs.dialogs[2].text, u"Bad integer value! Priority was not set.");
    EXPECT_EQ(sound->options.priority, 12);

    // An empty answer with OK is taken as no change, not as an error. With any result other than 2
    // the text is not used, though 30 is a good number.
    struct Case { const char* answer; int result; };
    for (const Case& c : {Case{"", 2}, Case{"30", 1}, Case{"30", 0}}) {
        SCOPED_TRACE(c.answer);
        dialogs.answer = c.answer, dialogs.result = c.result;
        const size_t before = dialogs.dialogs.size();
        EXPECT_FALSE(log->EditPriority());
        EXPECT_EQ(dialogs.dialogs.size(), before + 1);   // no error box
        EXPECT_EQ(sound->options.priority, 12);
    }
}

TEST_F(CGUITreeLogTest, ColourDialogNeedsThreeFloats)
{
    ScriptedDialogManager& dialogs = desktop.Dialogs();
    log->OpenTypeMenu(net);
    dialogs.answer = "1 2";
    Click("TypeTextColor");
    // Two numbers where three are needed: the input box is followed by the error box.
    ASSERT_EQ(dialogs.dialogs.size(), 2u);
    EXPECT_EQ(dialogs.dialogs[0].text, u"Type the new color");
    EXPECT_EQ(dialogs.dialogs[0].prefilled, "-1.000000 0.000000 0.000000");
    EXPECT_EQ(dialogs.dialogs[1].caption, u"Error");
    EXPECT_EQ(dialogs.dialogs[1].text, u"Bad float value! Option was not set.");
    // The 1 and 2 that could be read were not stored: a colour is taken whole or not at all.
    EXPECT_LT(net->options.textColour[0], 0.0f);

    dialogs.answer = "0.5 0.25 1";
    Click("TypeBgColor");
    EXPECT_FLOAT_EQ(net->options.backColour[0], 0.5f);
    EXPECT_FLOAT_EQ(net->options.backColour[1], 0.25f);
    EXPECT_FLOAT_EQ(net->options.backColour[2], 1.0f);
    // Both menu items use the same dialog on different arrays, so setting the background must
    // leave the text colour unset.
    EXPECT_LT(net->options.textColour[0], 0.0f);

    dialogs.result = 1;
    // A well-formed colour, so that the cancel result alone is the reason why 0.5 stays.
    dialogs.answer = "0 0 0";
    EXPECT_FALSE(log->EditColour(net->options.backColour));
    EXPECT_FLOAT_EQ(net->options.backColour[0], 0.5f);
}

TEST_F(CGUITreeLogTest, ClearLogEmptiesTheLogTreeOnly)
{
    LogRecord record{net, "line"};
    AddRecord(record);
    // Builds the rows, so that clearing has rows to remove as well as items.
    log->GetLogTree()->RebuildRows(nullptr);
    ASSERT_EQ(log->GetLogTree()->GetRoot()->GetChildren().size(), 1u);
    // Taken before the clearing, so the type tree is compared with itself and not with a fixed
    // number.
    const int typeRows = log->GetTypeTree()->GetItemCount();
    auto* button = CGUICmdTarget::FromObject(log->FindChild("ClearLog"));
    ASSERT_NE(button, nullptr);
    log->HandleEvent("ClearLog", 5, button);
    EXPECT_TRUE(log->GetLogTree()->GetRoot()->GetChildren().empty());
    EXPECT_EQ(log->GetLogTree()->GetItemCount(), 0);
    EXPECT_EQ(ChildNames(log->GetTypeTree()->GetRoot()), (std::vector<std::string>{"Net", "Sound"}));
    EXPECT_EQ(log->GetTypeTree()->GetItemCount(), typeRows);
}

TEST_F(CGUITreeLogTest, RightButtonOnARowSelectsItAndOpensTheMenuForItsType)
{
    LogRecord record{packets, "packet lost"};
    CGUITreeItem* item = AddRecord(record);
    // Without this the new item would have no row to click on.
    log->GetLogTree()->RebuildRows(nullptr);
    CGUIControl* row = item->GetRow();
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->IsClass("CGUITextTreeControl"));
    auto* panel = CGUICmdTarget::FromObject(row->GetParent());
    ASSERT_NE(panel, nullptr);
    // The two halves of the click do different work: the press selects the row, the release opens
    // the menu. As in Click, the event enters at the parent and has to find its way up to the
    // viewer.
    panel->HandleEvent("LogItem", CGUICmdTarget::N_RIGHT_DOWN, row);
    EXPECT_EQ(log->GetLogTree()->GetSelectedItem(), row);
    panel->HandleEvent("LogItem", CGUICmdTarget::N_RIGHT_UP, row);
    EXPECT_EQ(log->GetSelectedType(), packets);
    EXPECT_FALSE(log->GetPopupMenu()->IsHidden());

    // A selection in the log tree closes the menu.
    log->HandleEvent("LogTree", 3, log->GetLogTree());
    EXPECT_TRUE(log->GetPopupMenu()->IsHidden());

    log->GetTypeTree()->RebuildRows(nullptr);
    CGUITreeItem* soundItem = log->GetTypeTree()->GetRoot()->GetChildren()[1];
    ASSERT_NE(soundItem->GetRow(), nullptr);
    // The item data differs between the trees: a log item holds a LogRecord, from which the type
    // is taken, and a type item holds the LogType itself. The handler must tell them apart before
    // it reads the pointer.
    log->HandleEvent("TypeItem", CGUICmdTarget::N_RIGHT_UP, soundItem->GetRow());
    EXPECT_EQ(log->GetSelectedType(), sound);

    // A row of no tree and an object that is no text row change nothing.
    log->HandleEvent("TypeItem", CGUICmdTarget::N_RIGHT_UP, log->GetPopupMenu());
    EXPECT_EQ(log->GetSelectedType(), sound);
}

TEST_F(CGUITreeLogTest, DeactivatingHidesTheMenuAndACloneStartsDetached)
{
    // Attached on purpose, so that the checks on the clone mean something: it must start without a
    // source, and the source must still point to the original.
    log->AttachLogSource(&types);
    log->OpenTypeMenu(net);
    log->Deactivate(false);
    EXPECT_TRUE(log->GetPopupMenu()->IsHidden());

    std::unique_ptr<CGUIControl> clone(log->Clone());
    ASSERT_TRUE(clone->IsClass("CGUITreeLog"));
    auto* copy = static_cast<CGUITreeLog*>(clone.get());
    EXPECT_EQ(copy->GetLogSource(), nullptr);
    EXPECT_EQ(copy->GetSelectedType(), nullptr);
    EXPECT_EQ(types.TreeControl(), log);
}

}   // namespace
