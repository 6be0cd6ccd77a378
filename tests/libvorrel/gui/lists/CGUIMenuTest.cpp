#include "libvorrel/gui/lists/CGUIMenu.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/lists/CGUIMenuItem.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "olk/LogFacility.h"
#include "platform/PlatKeys.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

bool Contains(const Log& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

bool AnyOfType(const Log& log, const std::string& type)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& e) {
        return e.size() > type.size() && e.compare(e.size() - type.size() - 1, std::string::npos, ":" + type) == 0;
    });
}

// Left press and release on the middle of an object, as the window's dispatch delivers them.
void ClickOn(CGUIDrawable& object, bool right = false)
{
    const int x = object.GetAbsPosX() + object.GetWidth() / 2;
    const int y = object.GetAbsPosY() + object.GetHeight() / 2;
    object.OnInput(right ? CGUICmdTarget::IN_RIGHT_DOWN : CGUICmdTarget::IN_LEFT_DOWN, x, y, 0);
    object.OnInput(right ? CGUICmdTarget::IN_RIGHT_UP : CGUICmdTarget::IN_LEFT_UP, x, y, 0);
}

// The fixture's window with its main menu "Bar" and pop-up menu "Context".
class MenuFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        text = Fixture("Menus.txt");
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0) << (reports.Lines().empty() ? "" : reports.Lines()[0]);
        bar = Menu("Bar");
        context = Menu("Context");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(context, nullptr);
        fileMenu = Menu("FileMenu");
        ASSERT_NE(fileMenu, nullptr);
    }
    CGUIMenu* Menu(const char* name) const
    {
        CGUIHierarchyObject* object = window.FindChild(name);
        return object && object->IsClass("CGUIMenu") ? static_cast<CGUIMenu*>(object) : nullptr;
    }
    CGUIMenuItem* Item(const char* name) const
    {
        CGUIHierarchyObject* object = window.FindChild(name);
        return object && object->IsClass("CGUIMenuItem") ? static_cast<CGUIMenuItem*>(object) : nullptr;
    }

    ReportLog reports;
    ControlTestDesktop desktop;
    ControlTestWindow window{&desktop};
    std::string text;
    CGUIMenu* bar = nullptr;
    CGUIMenu* context = nullptr;
    CGUIMenu* fileMenu = nullptr;
};

TEST_F(MenuFixture, ReadsKindsFlagsAndItemDefaults)
{
    EXPECT_EQ(bar->GetKind(), CGUIMenu::MK_MAIN);
    EXPECT_EQ(context->GetKind(), CGUIMenu::MK_POPUP);
    EXPECT_EQ(fileMenu->GetKind(), CGUIMenu::MK_SUBMENU);
    EXPECT_TRUE(bar->IsClass("CGUIMenu"));
    EXPECT_TRUE(Item("Open")->IsDerivedFrom("CGUIButton"));
    EXPECT_TRUE(Item("Open")->IsDerivedFrom("CGUIControl"));
    EXPECT_EQ(Item("File")->GetSubmenu(), fileMenu);
    EXPECT_EQ(fileMenu->GetParentItem(), Item("File"));
    EXPECT_EQ(fileMenu->GetParentMenu(), bar);
    EXPECT_EQ(Item("View")->GetSubmenu(), nullptr);
    // A sub-menu starts from its item's menu and reads its own block over that.
    EXPECT_TRUE(fileMenu->IsVertical());
    EXPECT_TRUE(fileMenu->IsAutoMenuPosition());
    EXPECT_EQ(fileMenu->GetItemDefaults().overState, MIS_PRESS);
    EXPECT_TRUE(fileMenu->GetItemDefaults().flat);
    EXPECT_TRUE(fileMenu->GetItemDefaults().showShortcut);
    // Items take the menu's defaults, then their own block.
    CGUIMenuItem* open = Item("Open");
    EXPECT_TRUE(open->IsItemFlat());
    EXPECT_EQ(open->GetOverState(), MIS_PRESS);
    EXPECT_EQ(open->GetPressState(), MIS_NONE);
    EXPECT_EQ(open->GetShortcut(), "Ctrl+O");
    EXPECT_EQ(open->GetOption(), "open");
    EXPECT_EQ(open->GetAttribs(), "a=1");
    EXPECT_FALSE(Item("Large")->IsItemFlat());
    EXPECT_FALSE(Item("Small")->GetShowShortcut());
    EXPECT_TRUE(Item("Grid")->CanPress());
    EXPECT_EQ(Item("Small")->GetGroup(), 1);
    EXPECT_EQ(Item("Grid")->GetGroup(), -1);
    // Items of a main menu always press and rise, whatever was read.
    EXPECT_EQ(Item("File")->GetPressState(), MIS_PRESS);
    EXPECT_EQ(Item("File")->GetOverState(), MIS_RAISE);
    // The shortcut label is made for an item with a shortcut and shown only with SHOWSHORTCUT.
    ASSERT_NE(open->GetShortcutLabel(), nullptr);
    EXPECT_EQ(open->GetShortcutLabel()->GetName(), "Shortcut");
    EXPECT_TRUE(open->GetShortcutLabel()->IsLabelType());
    EXPECT_FALSE(open->GetShortcutLabel()->IsHidden());
    EXPECT_EQ(Item("Grid")->GetShortcutLabel(), nullptr);
    // Sub-menus are closed after arranging; the main menu and the pop-up stay as they were.
    EXPECT_TRUE(fileMenu->IsHidden());
    EXPECT_TRUE(Menu("MoreMenu")->IsHidden());
    EXPECT_FALSE(bar->IsHidden());
}

TEST_F(MenuFixture, ArrangesItemsHorizontallyAndVertically)
{
    // Horizontal: items side by side from x 4, y 4; the menu's height follows the last one.
    EXPECT_EQ(Item("File")->GetPosX(), 4);
    EXPECT_EQ(Item("File")->GetPosY(), 4);
    EXPECT_EQ(Item("View")->GetPosX(), 44);
    EXPECT_EQ(bar->GetHeight(), 4 + 16 + 4);
    EXPECT_EQ(bar->GetWidth(), 400);   // no AUTO_MENU_WIDTH
    // Vertical: the shown items stacked from y 4; the hidden separators take no room.
    EXPECT_EQ(Item("TopLine")->IsHidden(), true);
    EXPECT_EQ(Item("Copy")->GetPosX(), 4);
    EXPECT_EQ(Item("Copy")->GetPosY(), 4);
    EXPECT_EQ(Item("More")->GetPosY(), 22);
    EXPECT_EQ(context->GetHeight(), 22 + 18 + 4);
}

TEST_F(MenuFixture, TidiesSeparators)
{
    // Two in a row: only the second is shown; first and last are hidden unless they have a caption.
    EXPECT_TRUE(Item("Line1")->IsHidden());
    EXPECT_FALSE(Item("Line2")->IsHidden());
    EXPECT_TRUE(Item("TopLine")->IsHidden());
    EXPECT_TRUE(Item("BottomLine")->IsHidden());
    EXPECT_TRUE(Item("Line2")->IsDisabled());   // a separator is a disabled item
    // In a vertical menu a separator without caption is 7 pixels high.
    EXPECT_EQ(Item("Line2")->GetHeight(), 7);

    struct Case { const char* name; std::vector<bool> separator; std::vector<bool> caption; std::vector<bool> hidden; };
    const Case cases[] = {
        {"lone", {true}, {false}, {true}},
        {"captioned lone", {true}, {true}, {false}},
        {"between", {false, true, false}, {true, false, true}, {false, false, false}},
        {"three in a row", {false, true, true, true, false}, {true, false, false, false, true}, {false, true, true, false, false}},
        {"trailing captioned", {false, true}, {true, true}, {false, false}},
        {"leading", {true, false}, {false, true}, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGUIMenu menu(&window, CGUIMenu::MK_POPUP);
        std::vector<CGUIMenuItem*> items;
        for (size_t i = 0; i < c.separator.size(); ++i) {
            auto* item = new CGUIMenuItem(&menu);
            item->SetSeparator(c.separator[i]);
            if (c.caption[i])
                item->SetCaption(olk::CLocString("Text"), false);
            menu.AddChild(item, false);
            items.push_back(item);
        }
        menu.TidySeparators(false);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->IsHidden(), c.hidden[i]) << i;
    }
}

TEST_F(MenuFixture, WritesAndReadsBackTheSameDefinition)
{
    const std::string first = Written(window);
    EXPECT_NE(first.find("MAINMENU"), std::string::npos);
    EXPECT_NE(first.find("POPUPMENU"), std::string::npos);
    EXPECT_NE(first.find("SUBMENU"), std::string::npos);
    EXPECT_NE(first.find("MENUITEM"), std::string::npos);
    EXPECT_NE(first.find("BUTTONS_OVER_STATE PRESS"), std::string::npos);
    EXPECT_NE(first.find("BUTTONS_OVER_STATE SELECT"), std::string::npos);
    EXPECT_NE(first.find("GROUP 1"), std::string::npos);
    EXPECT_NE(first.find("ATTRIBS \"a=1\""), std::string::npos);
    EXPECT_NE(first.find("SHORTCUT \"Ctrl+O\""), std::string::npos);

    ControlTestWindow again(&desktop);
    ASSERT_EQ(again.LoadDefinitionFromString(first.c_str()), 0) << (reports.Lines().empty() ? "" : reports.Lines().back());
    EXPECT_EQ(Written(again), first);
    auto* fileAgain = static_cast<CGUIMenu*>(again.FindChild("FileMenu"));
    ASSERT_NE(fileAgain, nullptr);
    EXPECT_EQ(fileAgain->GetItemDefaults().overState, MIS_PRESS);
    EXPECT_EQ(fileAgain->GetKind(), CGUIMenu::MK_SUBMENU);
}

std::string MenuWindow(const char* menuProperties, const char* menuControls)
{
    return std::string("WINDOW \"W\" CONTROLS POPUPMENU \"M\" PROPERTIES ") + menuProperties +
           " END_OF_PROPERTIES CONTROLS " + menuControls + " END_OF_CONTROLS END_OF_GUI_COMPONENT \"M\" "
           "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"";
}

TEST(CGUIMenu, BadStateWordsStoreUnknownAndReadingGoesOn)
{
    ReportLog reports;
    ControlTestDesktop desktop;
    struct Case { const char* properties; int over; int press; };
    const Case cases[] = {
        {"BUTTONS_OVER_STATE RAISE", MIS_RAISE, MIS_NONE},
        {"BUTTONS_OVER_STATE HOVER", MIS_UNKNOWN, MIS_NONE},
        {"BUTTONS_PRESS_STATE PRESS", MIS_SELECT, MIS_PRESS},
        {"BUTTONS_PRESS_STATE RAISE", MIS_SELECT, MIS_UNKNOWN},   // the press state takes no RAISE
        {"BUTTONS_OVER_STATE none VERTICAL TRUE", MIS_UNKNOWN, MIS_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        ControlTestWindow window(&desktop);
        const std::string text = MenuWindow(c.properties, "");
        ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0);
        auto* menu = static_cast<CGUIMenu*>(window.FindChild("M"));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetItemDefaults().overState, c.over);
        EXPECT_EQ(menu->GetItemDefaults().pressState, c.press);
        if (c.over == MIS_UNKNOWN) {
            EXPECT_NE(Written(window).find("BUTTONS_OVER_STATE UNKNOWN"), std::string::npos);
        }
    }
    // The words after a bad one are still read.
    ControlTestWindow window(&desktop);
    const std::string text = MenuWindow("BUTTONS_OVER_STATE none VERTICAL TRUE", "");
    ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0);
    EXPECT_TRUE(static_cast<CGUIMenu*>(window.FindChild("M"))->IsVertical());
}

TEST(CGUIMenu, CraftedDefinitionsFailWithAReason)
{
    ReportLog reports;
    ControlTestDesktop desktop;
    const char* const bad[] = {
        "BUTTON \"B\" END_OF_GUI_COMPONENT \"B\"",                                   // not an item
        "MENUITEM \"I\" PROPERTIES AUTO_REPEAT END_OF_PROPERTIES END_OF_GUI_COMPONENT \"I\"",   // not an item word
        "MENUITEM \"I\" PROPERTIES SHORTCUT",                                          // text missing
        "MENUITEM \"I\" CONTROLS SUBMENU \"S\" CONTROLS LABEL \"L\" END_OF_GUI_COMPONENT \"L\" END_OF_CONTROLS "
        "END_OF_GUI_COMPONENT \"S\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"I\"",          // a sub-menu holds items only
        "MENUITEM \"I\" END_OF_GUI_COMPONENT \"J\"",
    };
    for (const char* controls : bad) {
        SCOPED_TRACE(controls);
        const size_t before = reports.Lines().size();
        ControlTestWindow window(&desktop);
        const std::string text = MenuWindow("", controls);
        EXPECT_EQ(window.LoadDefinitionFromString(text.c_str()), -1);
        EXPECT_GT(reports.Lines().size(), before);
    }
}

TEST(CGUIMenu, ASubmenuAfterOtherChildrenIsReportedAndStillAdded)
{
    ReportLog reports;
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    const std::string text = MenuWindow(
        "", "MENUITEM \"I\" CONTROLS LABEL \"L\" END_OF_GUI_COMPONENT \"L\" SUBMENU \"S\" END_OF_GUI_COMPONENT \"S\" "
            "END_OF_CONTROLS END_OF_GUI_COMPONENT \"I\"");
    EXPECT_EQ(window.LoadDefinitionFromString(text.c_str()), 0);
    ASSERT_FALSE(reports.Lines().empty());
    EXPECT_NE(reports.Lines().back().find("SUBMENU must be first control in MENUITEM"), std::string::npos);
    auto* item = static_cast<CGUIMenuItem*>(window.FindChild("I"));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetSubmenu(), nullptr);
    EXPECT_EQ(item->GetSubmenu()->GetName(), "S");
    EXPECT_EQ(item->GetSubmenu()->GetIndex(), 1);
}

TEST_F(MenuFixture, GroupsAndChecksNotifyTheParent)
{
    CGUIMenuItem* small = Item("Small");
    CGUIMenuItem* large = Item("Large");
    CGUIMenuItem* grid = Item("Grid");
    window.events.clear();
    // A checked grouped item stays checked when clicked.
    small->Toggle(true);
    EXPECT_TRUE(small->IsChecked());
    EXPECT_TRUE(window.events.empty());
    large->Toggle(true);
    EXPECT_FALSE(small->IsChecked());
    EXPECT_TRUE(large->IsChecked());
    EXPECT_EQ(window.events, (Log{"Small:5", "Large:5"}));
    // Without a group a toggle flips; SetChecked acts only on a change.
    window.events.clear();
    grid->Toggle(false);
    EXPECT_FALSE(grid->IsChecked());
    grid->SetChecked(false, true);
    EXPECT_TRUE(window.events.empty());
    grid->SetChecked(true, true);
    EXPECT_TRUE(grid->IsChecked());
    EXPECT_EQ(window.events, (Log{"Grid:5"}));
}

TEST_F(MenuFixture, TextStatesOfAnItem)
{
    CGUIMenuItem* grid = Item("Grid");   // checked
    CGUIMenuItem* open = Item("Open");
    grid->RefreshState();
    EXPECT_EQ(grid->GetTextColorState(), CGUIDrawable::TS_CHECKED);
    open->RefreshState();
    EXPECT_EQ(open->GetTextColorState(), CGUIDrawable::TS_DEFAULT);
    open->SetSelectedState(true);
    open->RefreshState();
    EXPECT_EQ(open->GetTextColorState(), CGUIDrawable::TS_CHECKED);
    open->Press();
    EXPECT_EQ(open->GetTextColorState(), CGUIDrawable::TS_PRESSED);
    grid->Press();
    EXPECT_EQ(grid->GetTextColorState(), CGUIDrawable::TS_CHECKED_PRESSED);
    grid->Disable();
    EXPECT_EQ(grid->GetTextColorState(), CGUIDrawable::TS_CHECKED_DISABLED);
    // The label follows its item.
    EXPECT_EQ(open->GetShortcutLabel()->GetTextColorState(), CGUIDrawable::TS_PRESSED);
}

TEST_F(MenuFixture, AReleaseInAPopupSendsTheCommandWhichThePopupConsumes)
{
    context->Hide();
    context->Show();
    EXPECT_TRUE(context->IsModal());
    window.events.clear();
    ClickOn(*Item("Copy"));
    const Log events = window.ControlEvents();
    EXPECT_TRUE(Contains(events, "Copy:5"));
    EXPECT_FALSE(AnyOfType(events, "21"));
    EXPECT_FALSE(AnyOfType(events, "4"));
    EXPECT_TRUE(context->IsHidden());
    EXPECT_FALSE(context->IsModal());
    EXPECT_FALSE(Item("Copy")->IsPressed());

    // An item with a sub-menu sends 5 but no command; a right release sends no command either.
    context->Show();
    window.events.clear();
    ClickOn(*Item("More"));
    EXPECT_TRUE(Contains(window.ControlEvents(), "More:5"));
    EXPECT_FALSE(context->IsHidden());
    window.events.clear();
    ClickOn(*Item("Copy"), true);
    EXPECT_TRUE(Contains(window.ControlEvents(), "Copy:5"));
    EXPECT_FALSE(context->IsHidden());
    // A press outside the pop-up hides it.
    context->OnPressOutside();
    EXPECT_TRUE(context->IsHidden());
}

TEST_F(MenuFixture, MainMenuOpensItsSubmenusOnPressAndChecksWithoutEvents)
{
    CGUIMenuItem* file = Item("File");
    window.events.clear();
    const int x = file->GetAbsPosX() + 2, y = file->GetAbsPosY() + 2;
    file->OnInput(CGUICmdTarget::IN_LEFT_DOWN, x, y, 0);
    EXPECT_FALSE(fileMenu->IsHidden());
    EXPECT_TRUE(file->IsPressed());
    EXPECT_EQ(bar->GetOpenSubmenus(), 1);
    file->OnInput(CGUICmdTarget::IN_LEFT_UP, x, y, 0);
    EXPECT_FALSE(fileMenu->IsHidden());   // a main menu does nothing more on release
    // The sub-menu hangs below its item, which lies in a horizontal menu.
    EXPECT_EQ(fileMenu->GetPosX(), 0);
    EXPECT_EQ(fileMenu->GetPosY(), file->GetHeight());
    // Choosing an item of the sub-menu: 5 reaches the window, the main menu takes the command.
    ClickOn(*Item("Open"));
    EXPECT_TRUE(Contains(window.ControlEvents(), "Open:5"));
    EXPECT_FALSE(AnyOfType(window.ControlEvents(), "21"));
    EXPECT_TRUE(fileMenu->IsHidden());
    EXPECT_EQ(bar->GetOpenSubmenus(), 0);
    EXPECT_FALSE(bar->IsHidden());
    // A second press on an open item closes the sub-menus.
    file->OnInput(CGUICmdTarget::IN_LEFT_DOWN, x, y, 0);
    file->OnInput(CGUICmdTarget::IN_LEFT_DOWN, x, y, 0);
    EXPECT_TRUE(fileMenu->IsHidden());
    EXPECT_FALSE(file->IsPressed());
    // A checkable item of a main menu toggles on release without event 5.
    CGUIMenuItem* view = Item("View");
    window.events.clear();
    ClickOn(*view);
    EXPECT_TRUE(view->IsChecked());
    EXPECT_FALSE(AnyOfType(window.ControlEvents(), "5"));
}

TEST_F(MenuFixture, SubmenusOpenAndCloseAfterTheDelay)
{
    CGUIMenu* more = Menu("MoreMenu");
    CGUIMenuItem* moreItem = Item("More");
    GUITimerTable& timers = desktop.GetGUIWndManager()->GetTimers();
    const size_t before = timers.GetTimerCount();
    more->OpenLater();
    EXPECT_TRUE(more->IsPendingOpen());
    const int first = more->GetPopupTimer();
    ASSERT_GE(first, 0);
    more->OpenLater();   // the newer request replaces the older timer
    EXPECT_NE(more->GetPopupTimer(), first);
    EXPECT_EQ(timers.GetTimerCount(), before + 1);
    // Without the mouse over its item the sub-menu stays closed when the timer fires.
    desktop.Advance(250);
    EXPECT_TRUE(more->IsHidden());
    EXPECT_EQ(more->GetPopupTimer(), -1);
    EXPECT_EQ(timers.GetTimerCount(), before);
    // Opened now, a close request lets it close after 200 ms, not before.
    more->OpenNow();
    EXPECT_FALSE(more->IsHidden());
    EXPECT_EQ(context->GetOpenSubmenus(), 1);
    more->CloseLater();
    EXPECT_FALSE(more->IsPendingOpen());
    desktop.Advance(150);
    EXPECT_FALSE(more->IsHidden());
    desktop.Advance(100);
    EXPECT_TRUE(more->IsHidden());
    EXPECT_EQ(context->GetOpenSubmenus(), 0);
    EXPECT_FALSE(moreItem->IsActive());
    // A menu deleted with a running timer takes the timer with it.
    more->OpenLater();
    ASSERT_GE(more->GetPopupTimer(), 0);
    delete moreItem->RemoveChild(more);
    EXPECT_EQ(moreItem->GetSubmenu(), nullptr);
    EXPECT_EQ(timers.GetTimerCount(), before);
    desktop.Advance(300);
}

TEST_F(MenuFixture, ClampsVerticalMenusToTheDesktop)
{
    // The desktop client area is 1024 x 768.
    CGUIMenu* more = Menu("MoreMenu");
    CGUIMenuItem* moreItem = Item("More");
    more->SetVertical(true);
    context->SetPos(980, 700);
    more->SetPositionClamped(moreItem->GetWidth(), 0, true);
    EXPECT_EQ(more->GetPosX(), -more->GetWidth());   // opens to the left of its item
    const int itemY = moreItem->GetAbsPosY();
    more->SetPositionClamped(0, 60, true);
    EXPECT_EQ(more->GetPosY(), 768 - more->GetHeight() - itemY);
    // Without a parent item the menu is pushed left until it fits.
    context->SetPositionClamped(1000, 10, true);
    EXPECT_EQ(context->GetPosX(), 1024 - context->GetWidth());
    EXPECT_EQ(context->GetPosY(), 10);
    // Not vertical, or not clamped: placed as asked.
    context->SetPositionClamped(1000, 760, false);
    EXPECT_EQ(context->GetPosX(), 1000);
    bar->SetPositionClamped(1000, 760, true);
    EXPECT_EQ(bar->GetPosX(), 1000);
    EXPECT_EQ(bar->GetPosY(), 760);
}

// Sizes from a definition and a parent far out: the sums pass the int range, yet the menu is still
// pushed back towards the desktop (held at -2^30, as positions are).
TEST_F(MenuFixture, ClampingHugeMenusDoesNotOverflow)
{
    constexpr int far = 1 << 30;
    window.SetPos(far, far);

    // With a parent item the menu opens to its item's left, a whole width away.
    CGUIMenu* more = Menu("MoreMenu");
    CGUIMenuItem* moreItem = Item("More");
    more->SetVertical(true);
    more->SetWidth(far);
    ASSERT_EQ(moreItem->GetAbsPosX(), far);
    more->SetPositionClamped(moreItem->GetWidth(), 0, true);
    EXPECT_EQ(more->GetPosX(), -far);

    // Without one it is pushed left and up until it would fit.
    context->SetWidth(far);
    context->SetHeight(far);
    context->SetPositionClamped(1000, 10, true);
    EXPECT_EQ(context->GetPosX(), -far);
    EXPECT_EQ(context->GetPosY(), -far);
}

TEST_F(MenuFixture, CopiesKeepTheLookButNotTheShortcut)
{
    CGUIMenuItem* open = Item("Open");
    std::unique_ptr<CGUIControl> copy(open->Clone());
    auto* item = static_cast<CGUIMenuItem*>(copy.get());
    EXPECT_TRUE(item->IsClass("CGUIMenuItem"));
    EXPECT_EQ(item->GetOption(), "open");
    EXPECT_EQ(item->GetAttribs(), "a=1");
    EXPECT_EQ(item->GetOverState(), MIS_PRESS);
    EXPECT_TRUE(item->GetShortcut().IsEmpty());
    EXPECT_EQ(item->GetHotkeyId(), -1);
    std::unique_ptr<CGUIControl> menuCopy(fileMenu->Clone());
    auto* menu = static_cast<CGUIMenu*>(menuCopy.get());
    EXPECT_EQ(menu->GetKind(), CGUIMenu::MK_SUBMENU);
    EXPECT_TRUE(menu->IsVertical());
    EXPECT_EQ(menu->GetPopupTimer(), -1);
    EXPECT_EQ(menu->GetChildCount(), fileMenu->GetChildCount());
}

// Keys reach the hotkeys through the window manager, after the windows that did not consume them.
class MenuShortcutTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        manager = desktop.GetGUIWndManager();
    }
    void PressCtrl(int key)
    {
        manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, plat::VK_CONTROL, 1, 0, false, true);
        manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, key, 1, 0, false, true);
        manager->HandleEvent(GUIWndManager::EV_KEY_UP, key, 0, 0, false, true);
        manager->HandleEvent(GUIWndManager::EV_KEY_UP, plat::VK_CONTROL, 0, 0, false, true);
    }
    GUIWndManager* manager = nullptr;
};

TEST_F(MenuShortcutTest, CtrlOSendsTheClickWhileTheMenuIsHiddenButNotWhileDisabled)
{
    CGUIMenuItem* open = Item("Open");
    ASSERT_GE(open->GetHotkeyId(), 0);
    ASSERT_TRUE(fileMenu->IsHidden());
    window.events.clear();
    PressCtrl('O');
    EXPECT_EQ(window.ControlEvents(), (Log{"Open:5"}));
    // Without Ctrl nothing fires.
    window.events.clear();
    manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 'O', 1, 0, false, true);
    manager->HandleEvent(GUIWndManager::EV_KEY_UP, 'O', 0, 0, false, true);
    EXPECT_TRUE(window.ControlEvents().empty());
    // A disabled item loses its shortcut until it is enabled again.
    open->Disable();
    EXPECT_EQ(open->GetHotkeyId(), -1);
    PressCtrl('O');
    EXPECT_TRUE(window.ControlEvents().empty());
    open->Enable();
    EXPECT_GE(open->GetHotkeyId(), 0);
    PressCtrl('O');
    EXPECT_EQ(window.ControlEvents(), (Log{"Open:5"}));
    // A disabled ancestor blocks it too.
    window.events.clear();
    fileMenu->Disable();
    PressCtrl('O');
    EXPECT_TRUE(window.ControlEvents().empty());
    fileMenu->Enable();
    // Arranging again registers the shortcut once, so it still fires.
    const size_t hotkeys = manager->GetHotkeys().size();
    bar->Arrange();
    bar->Arrange();
    EXPECT_EQ(manager->GetHotkeys().size(), hotkeys);
    PressCtrl('O');
    EXPECT_EQ(window.ControlEvents(), (Log{"Open:5"}));
    // Deleting the item removes its hotkey.
    delete fileMenu->RemoveChild(open);
    EXPECT_EQ(manager->GetHotkeys().size(), hotkeys - 1);
}

TEST_F(MenuShortcutTest, ACheckableItemTogglesFromItsShortcut)
{
    CGUIMenuItem* grid = Item("Grid");
    grid->SetShortcut("Ctrl+G");
    grid->RegisterShortcut();
    ASSERT_GE(grid->GetHotkeyId(), 0);
    window.events.clear();
    PressCtrl('G');
    EXPECT_FALSE(grid->IsChecked());
    EXPECT_EQ(window.ControlEvents(), (Log{"Grid:5"}));
}

TEST_F(MenuShortcutTest, ClicksThroughTheWindowManagerOpenTheMenuAndChooseAnItem)
{
    // The fixture's window goes on the manager's stack for the clicks and comes off it before it
    // is destroyed with the fixture.
    manager->OpenWindow(&window);
    manager->SetActiveWindow(&window);
    manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true);
    CGUIMenuItem* file = Item("File");
    CGUIMenuItem* open = Item("Open");
    auto click = [this](CGUIDrawable& object) {
        const int x = object.GetAbsPosX() + object.GetWidth() / 2, y = object.GetAbsPosY() + object.GetHeight() / 2;
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, x, y, 0, false, true);
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, x, y, 0, false, true);
    };
    window.events.clear();
    click(*file);
    EXPECT_FALSE(fileMenu->IsHidden());
    click(*open);
    EXPECT_TRUE(Contains(window.ControlEvents(), "Open:5"));
    EXPECT_FALSE(AnyOfType(window.ControlEvents(), "21"));   // the main menu takes the command
    EXPECT_TRUE(fileMenu->IsHidden());
    EXPECT_EQ(manager->RemoveWindow(&window), &window);
}

}
