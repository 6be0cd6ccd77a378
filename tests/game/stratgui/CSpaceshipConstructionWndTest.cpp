// The spaceship construction window on a desktop that is never created, with the shipped layout:
// which modules the components list offers, the gauges and the buttons they allow, the fitting grid's
// open containers, fitting by the toolkit's own drag and drop, what the keys do.
#include "game/equipgui/CDummyItemPanel.h"
#include "game/globe/world/SpaceShip.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/base/CSpaceshipInventoryPanel.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/stratgui/GlobeWindowFixture.h"
#include "tests/game/stratgui/SpaceshipFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Container kinds as both the ship's inventory and the window's panel number them, so one constant
// works for fitting, counting and finding a square. The run is not contiguous: 36 is not used by
// these tests.
constexpr int ENGINE0 = 33, ENGINE1 = 34, CONTROL0 = 35, CELLS0 = 37, CELLS1 = 38;

// Returns the caption as a narrow string for comparing and for readable failures. A null control
// gives "(missing)", so a failed lookup shows as a text mismatch instead of a crash. Each UTF-16
// unit is cut to one char, so only ASCII captions survive unchanged.
std::string TextOf(const CGUIWnd* control)
{
    if (!control)
        return "(missing)";
    std::string out;
    for (const char16_t* c = control->GetCaption().GetText().c_str(); c && *c; ++c)
        out += char(*c);
    return out;
}

// The same narrowing for a localised text that belongs to no caption, such as a tooltip. A null or
// empty string gives "".
std::string Narrow(const olk::CLocString& text)
{
    std::string out;
    for (const char16_t* c = text.GetText().c_str(); c && *c; ++c)
        out += char(*c);
    return out;
}

// Holds a loaded game world, a desktop that records posted command codes, and the window under
// test. A test first stocks and fits through world, then calls Open, and from there drives the
// window by drags, events or keys. The window is a raw pointer owned by the fixture: SetUp creates
// it and TearDown deletes it while the desktop it was built on still exists.
class SpaceshipWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(world.loadResult, 0);
        ASSERT_NE(world.game->spaceShip.GetInventory(), nullptr);
        // The assault button's tooltip is compared with this text, so the key must resolve before
        // any test opens the window.
        services.texts["MyrmecolWnd/ID_TOOLTIP_NOT_READY"] = u"Not ready";
        window = new CSpaceshipConstructionWnd(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(shiptest::WindowDefinition().c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window);
        ASSERT_NE(window->GetInventoryPanel(), nullptr);
        ASSERT_NE(window->GetComponentsList(), nullptr);
    }
    void TearDown() override
    {
        // The window manager was given this pointer by OpenWindow and outlives the window, so it
        // has to drop it before the delete or it would be left with a dangling pointer.
        desktop.GetGUIWndManager()->ForgetWindow(window);
        delete window;
    }
    // Hands over the game and shows the window. Tests call it again after changing the ship or the
    // store directly, because those changes go past the window and have to be read afresh.
    void Open()
    {
        window->SetStratGame(world.game.get());
        window->Show();
    }
    CGUIListBox* List() const { return window->GetComponentsList(); }
    // The caption of each entry in list order, so one comparison checks the content, the order and
    // the absence of extra entries.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < List()->GetItemCount(); ++i)
            names.push_back(TextOf(List()->GetItem(i)));
        return names;
    }
    // The entry must exist: GetItem's result is dereferenced without a check. Tests therefore
    // compare the list or stock the module first.
    CGUIWnd* InEntry(int entry, const char* name) const { return CGUIWnd::AsWnd(List()->GetItem(entry)->FindChild(name)); }
    CGUIWnd* Slot(int kind) const { return window->GetInventoryPanel()->GetSlotContainer(kind); }
    CGUIWnd* Square(int column, int row, int kind) const { return window->GetInventoryPanel()->GetSquare(column, row, kind); }
    CGUIWnd* Gauge(const char* gauge, const char* part) const
    {
        CGUIWnd* g = window->Control(gauge);
        return g ? CGUIWnd::AsWnd(g->FindChild(part)) : nullptr;
    }
    // A missing gauge or bar gives -100, a value outside the 0 to 100 the gauges show, so it
    // cannot be mistaken for an empty gauge.
    int Percent(const char* gauge) const
    {
        CGUIWnd* g = window->Control(gauge);
        auto* bar = g ? g->FindChildOfClass<CGUIProgressBar>("Progress", "CGUIProgressBar") : nullptr;
        return bar ? bar->GetPercent() : -100;
    }
    // The toolkit's drag of the control: a press on it, then a held move past the drag threshold.
    void StartDrag(CGUIWnd* control)
    {
        ASSERT_NE(control, nullptr);
        // The press lands 5 pixels inside the control's corner and the move goes 30 further on
        // both axes. Both handlers are called on the control itself, so the hit test and the state
        // of its parents are bypassed.
        const int x = control->GetAbsoluteX() + 5, y = control->GetAbsoluteY() + 5;
        control->OnLeftButtonDown(x, y);
        control->OnLeftDragMove(x + 30, y + 30, true);
    }
    // The release over the target's middle, as the window manager performs it.
    void DropOn(CGUIWnd* target)
    {
        ASSERT_NE(target, nullptr);
        // The point is worked out before the release, because the drop may give the target another
        // parent or take it off its square.
        const int x = target->GetAbsoluteX() + target->GetWidth() / 2, y = target->GetAbsoluteY() + target->GetHeight() / 2;
        CGUICmdTarget* held = window->GetDraggedObject();
        ASSERT_NE(held, nullptr);
        // The order matters. The held object hears of the release first and ends its own drag if
        // it is to snap back; only then does the window get the drop, by coordinates, and look for
        // what lies beneath. The dragged object is then asked for again, since the drop may
        // already have ended the drag.
        held->OnDragReleased(x, y);
        if (held->GetSnapBack())
            held->EndDragOrMove();
        window->HandleInput(CGUICmdTarget::IN_DROP, x, y, 0);
        if (CGUICmdTarget* still = window->GetDraggedObject(); still && still->GetSnapBack())
            window->EndDrag(true);
        window->OnUpdate();   // the next frame
    }
    CGUIWnd* ListedControl(int entry) const { return InEntry(entry, "ControlItem"); }
    // The index of the first entry with this caption, or -1 if there is none. The result goes
    // straight into ListedControl, which does not check it, so the module must be in stock.
    int EntryOf(const char* name) const
    {
        const std::vector<std::string> names = Listed();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return int(i);
        return -1;
    }
    // Counts in the ship's inventory, not in the window's controls, so a test can tell a real
    // fitting from one that is only drawn.
    int CountIn(int kind) const { return world.game->spaceShip.GetInventory()->CountItemsInSlot(kind); }

    strattest::TestServices services;
    shiptest::ShipWorld world;
    globewnd::RecordingDesktop desktop;
    CSpaceshipConstructionWnd* window = nullptr;
};

} // namespace

TEST_F(SpaceshipWindow, ListsTheModulesTheStoreHolds)
{
    // Two of the four rows must be left out: the rifle is no module, and the living quarters have
    // a count of 0. The other two appear in the order they were stocked.
    world.Stock("Assault rifle", 3);
    const int stores = world.Stock("NMS Stores", 2);
    world.Stock("NMS Living quarters", 0);
    const int engines = world.Stock("NMS Engines", 1);
    Open();
    ASSERT_EQ(Listed(), (std::vector<std::string>{"NMS Stores", "NMS Engines"}));
    EXPECT_EQ(TextOf(InEntry(0, "LabelInfo")), "2");
    EXPECT_EQ(TextOf(InEntry(1, "LabelInfo")), "1");
    EXPECT_EQ(List()->GetItem(0)->GetTag(), stores);
    EXPECT_EQ(ListedControl(1)->GetTag(), engines);
    // The draggable item takes the place of the layout's placeholder: the placeholder is hidden
    // and the item sits at the same x position.
    EXPECT_TRUE(ListedControl(0)->IsDragEnabled());
    EXPECT_TRUE(InEntry(0, "DummyItem")->IsHidden());
    EXPECT_EQ(ListedControl(0)->GetPosX(), InEntry(0, "DummyItem")->GetPosX());
    EXPECT_STREQ(List()->GetItemContainer()->GetNameText(), "Store");
}

TEST_F(SpaceshipWindow, AStoreWithoutModulesListsNothing)
{
    world.Stock("Assault rifle", 3);
    Open();
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_TRUE(Slot(ENGINE1)->IsHidden());
}

TEST_F(SpaceshipWindow, GaugesShowTheLoadAgainstTheCapacity)
{
    // A capacity of 0 reads as full whatever the load, even 0 or -5, which also keeps the division
    // away from zero. Otherwise it is load * 100 / capacity held to 100: 30 of 120 gives 25, 130
    // of 120 would be 108 and gives 100, and 1 of 3 gives 33.
    const struct { int actual, capacity, percent; } cases[] = {
        {0, 0, 100}, {30, 120, 25}, {130, 120, 100}, {120, 120, 100}, {0, 200, 0}, {-5, 0, 100}, {1, 3, 33}};
    for (const auto& c : cases)
        EXPECT_EQ(CSpaceshipConstructionWnd::GaugePercent(c.actual, c.capacity), c.percent) << c.actual << "/" << c.capacity;

    // 30 of 120: one stores module of 120 and 30 kg-units of shipped cargo.
    world.game->spaceShip.storeCapacityUnit = 120;
    ASSERT_TRUE(world.Fit("NMS Stores", CELLS0));
    // At a weight of 1000 each rifle adds one unit of load, so the 30 set below read as 30 on the
    // gauge.
    world.Row("Assault rifle")->weight = 1000.0f;
    // Count 1 of a store item is what lies in the store, count 2 is what is aboard the ship. Only
    // count 2 loads the cargo gauge.
    world.StoreItem(world.Stock("Assault rifle", 0))->SetCount(2, 30);
    Open();
    EXPECT_EQ(Percent("LoadLevelStore"), 25);
    EXPECT_EQ(TextOf(Gauge("LoadLevelStore", "LabelActual")), "30");
    EXPECT_EQ(TextOf(Gauge("LoadLevelStore", "LabelLimit")), "120");
    // No living quarters: the living gauge is full.
    EXPECT_EQ(Percent("LoadLevelLiving"), 100);
    EXPECT_EQ(TextOf(Gauge("LoadLevelLiving", "LabelLimit")), "0");
}

TEST_F(SpaceshipWindow, TheAssaultNeedsCargoAndCrewWithinCapacityAndAReadySoldier)
{
    world.Row("Assault rifle")->weight = 1000.0f;
    const int cargo = world.Stock("Assault rifle", 0);
    struct Case { const char* what; int stores, living, cargo, crew; bool ready, enabled; };
    // One stores module holds 200 and one living quarters holds 4, so 201 cargo and 5 crew are
    // each just one too many. Every disabled case differs from the first in a single condition, so
    // a failure points at the rule that broke.
    const Case cases[] = {
        {"all within", 1, 1, 10, 2, true, true},
        {"cargo over capacity", 1, 1, 201, 2, true, false},
        {"crew over capacity", 1, 1, 10, 5, true, false},
        {"no cargo", 1, 1, 0, 2, true, false},
        {"no crew", 1, 1, 10, 0, true, false},
        {"no ready soldier", 1, 1, 10, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The world is shared by all the cases, so crew and modules of the previous one must go
        // first, or the capacities and the crew count would add up.
        world.game->barracks.DeleteAllUnits();
        world.game->spaceShip.GetInventory()->DeleteAllItems();
        // Stores go in row 0 and living quarters in row 1, so they never share a cell. Fit does
        // not ask for an engine or a control centre, and the assault button does not depend on
        // them either: the first case enables it with neither.
        for (int i = 0; i < c.stores; ++i)
            ASSERT_TRUE(world.Fit("NMS Stores", CELLS0, i, 0));
        for (int i = 0; i < c.living; ++i)
            ASSERT_TRUE(world.Fit("NMS Living quarters", CELLS0, i, 1));
        world.StoreItem(cargo)->SetCount(2, c.cargo);
        for (int i = 0; i < c.crew; ++i)
            world.Crew(c.ready);
        Open();
        CGUIWnd* assault = window->Control("ButtonMyrmecolAssault");
        EXPECT_EQ(!assault->IsDisabled(), c.enabled);
        EXPECT_EQ(Narrow(assault->GetTooltip()), c.enabled ? "" : "Not ready");
    }
}

TEST_F(SpaceshipWindow, LoadingNeedsBothCapacitiesOrSomethingLoaded)
{
    CGUIWnd* load = window->Control("ButtonLoad");
    Open();
    EXPECT_TRUE(load->IsDisabled());   // nothing at all
    ASSERT_TRUE(world.Fit("NMS Stores", CELLS0));
    Open();
    EXPECT_TRUE(load->IsDisabled());   // storage alone, nothing loaded
    ASSERT_TRUE(world.Fit("NMS Living quarters", CELLS0, 1, 0));
    Open();
    EXPECT_FALSE(load->IsDisabled());
    // Removing the modules takes both capacities away again, which leaves the crew added next as
    // the only reason for the button to be live.
    world.game->spaceShip.GetInventory()->DeleteAllItems();
    world.Crew();
    Open();
    EXPECT_FALSE(load->IsDisabled());   // a crew on board can be unloaded
}

// The first engine and the control centre are open from the start. The second engine block waits
// for the first engine, the first cell block for the first engine and the control centre, and the
// second cell block for the second engine. A block whose module others depend on becomes disabled
// once it is filled, so the chain cannot be broken from its middle.
TEST_F(SpaceshipWindow, ContainersOpenInFittingOrder)
{
    Open();
    EXPECT_FALSE(Slot(ENGINE0)->IsHidden());
    EXPECT_FALSE(Slot(ENGINE0)->IsDisabled());
    EXPECT_TRUE(Slot(ENGINE1)->IsHidden());
    EXPECT_FALSE(Slot(CONTROL0)->IsHidden());
    EXPECT_TRUE(Slot(CELLS0)->IsHidden());
    EXPECT_TRUE(Slot(CELLS1)->IsHidden());

    ASSERT_TRUE(world.Fit("NMS Engines", ENGINE0));
    Open();
    EXPECT_FALSE(Slot(ENGINE1)->IsHidden());
    EXPECT_TRUE(Slot(ENGINE0)->IsDisabled());
    EXPECT_TRUE(Slot(CELLS0)->IsHidden());   // no control centre yet

    ASSERT_TRUE(world.Fit("NMS Control centre", CONTROL0));
    Open();
    EXPECT_FALSE(Slot(CELLS0)->IsHidden());
    EXPECT_TRUE(Slot(CONTROL0)->IsDisabled());
    EXPECT_TRUE(Slot(CELLS1)->IsHidden());

    ASSERT_TRUE(world.Fit("NMS Engines", ENGINE1));
    Open();
    EXPECT_FALSE(Slot(CELLS1)->IsHidden());
    EXPECT_TRUE(Slot(ENGINE1)->IsDisabled());
    // The fitted modules show in their cells as draggable items.
    CGUIWnd* icon = CGUIWnd::AsWnd(Square(0, 0, ENGINE0)->FindChild("ControlItem"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->IsDragEnabled());
}

TEST_F(SpaceshipWindow, AStoresModuleDraggedOntoTheFirstCellFitsAndRaisesTheCapacity)
{
    ASSERT_TRUE(world.Fit("NMS Engines", ENGINE0));
    ASSERT_TRUE(world.Fit("NMS Control centre", CONTROL0));
    const int stores = world.Stock("NMS Stores", 1);
    Open();
    ASSERT_EQ(Listed(), (std::vector<std::string>{"NMS Stores"}));
    CGUIWnd* control = ListedControl(0);
    StartDrag(control);
    ASSERT_EQ(window->GetDraggedObject(), control);
    EXPECT_EQ(world.StoreItem(stores)->GetCount(1), 0);   // in the mouse bag now
    EXPECT_NE(world.game->equipment.GetMouseItem(), nullptr);
    DropOn(Square(0, 0, CELLS0));
    EXPECT_EQ(window->GetDraggedObject(), nullptr);
    EXPECT_EQ(CountIn(CELLS0), 1);
    EXPECT_EQ(world.game->equipment.GetMouseItem(), nullptr);
    EXPECT_EQ(world.game->spaceShip.storeCapacity, 200);
    EXPECT_EQ(TextOf(Gauge("LoadLevelStore", "LabelLimit")), "200");
    EXPECT_EQ(List()->GetItemCount(), 0);
    // The very control that was dragged moves from the list into the square; it is not replaced by
    // a new one. Its tag changes too, from the store item's id to that of the item now in the
    // ship's inventory.
    EXPECT_EQ(control->GetParent(), Square(0, 0, CELLS0));
    EXPECT_EQ(control->GetTag(), world.game->spaceShip.GetInventory()->GetSlotItem(0, CELLS0)->tagId);
}

TEST_F(SpaceshipWindow, ADropOnAFittedItemLandsInItsCell)
{
    ASSERT_TRUE(world.Fit("NMS Engines", ENGINE0));
    ASSERT_TRUE(world.Fit("NMS Control centre", CONTROL0));
    ASSERT_TRUE(world.Fit("NMS Stores", CELLS0, 1, 0));
    world.Stock("NMS Living quarters", 1);
    Open();
    // The fitted item lies on top of its square, so a release over its middle hits the item and
    // not the cell. The drop has to be passed on to the square that holds it.
    CGUIWnd* fitted = CGUIWnd::AsWnd(Square(1, 0, CELLS0)->FindChild("ControlItem"));
    ASSERT_NE(fitted, nullptr);
    StartDrag(ListedControl(EntryOf("NMS Living quarters")));
    DropOn(fitted);
    CInventory* ship = world.game->spaceShip.GetInventory();
    ASSERT_EQ(ship->CountItemsInSlot(CELLS0), 1);
    EXPECT_STREQ(ship->GetSlotItem(0, CELLS0)->definitionName.c_str(), "NMS Living quarters");
    // One child means the displaced item's control has left the square as well, not just its
    // inventory entry.
    EXPECT_EQ(Square(1, 0, CELLS0)->GetChildCount(), 1);
    // The stores module it displaced is back in the store and listed again.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"NMS Stores"}));
    EXPECT_EQ(world.game->spaceShip.livingCapacity, 4);
}

TEST_F(SpaceshipWindow, ARefusedDropReturnsTheItemToTheList)
{
    const int stores = world.Stock("NMS Stores", 1);
    Open();
    CGUIWnd* control = ListedControl(0);
    StartDrag(control);
    // An open and empty container still refuses the wrong kind of module. The item must leave the
    // mouse bag and be counted in the store again, or it would be lost.
    DropOn(Square(0, 0, ENGINE0));   // no engine
    EXPECT_EQ(CountIn(ENGINE0), 0);
    EXPECT_EQ(world.game->equipment.GetMouseItem(), nullptr);
    EXPECT_EQ(world.StoreItem(stores)->GetCount(1), 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"NMS Stores"}));
    EXPECT_EQ(window->GetDraggedObject(), nullptr);

    // Dropped on the window's own background, or on the list: back too.
    StartDrag(ListedControl(0));
    DropOn(window->Control("ButtonReturn"));
    EXPECT_EQ(world.StoreItem(stores)->GetCount(1), 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"NMS Stores"}));
    StartDrag(ListedControl(0));
    DropOn(List());
    EXPECT_EQ(world.StoreItem(stores)->GetCount(1), 1);
    EXPECT_EQ(window->GetDraggedObject(), nullptr);
}

TEST_F(SpaceshipWindow, OnlySquareAndTwoDigitsIsACell)
{
    struct Case { const char* name; bool cell; int column, row; };
    // The first digit is the column and the second the row, so "Square32" is column 3, row 2. The
    // match is case-sensitive and wants exactly two digits. For rejected names the outputs are not
    // checked, so nothing may be read from them.
    const Case cases[] = {{"Square00", true, 0, 0}, {"Square32", true, 3, 2}, {"Square0", false, 0, 0},
                          {"Square000", false, 0, 0}, {"SquareAB", false, 0, 0}, {"square00", false, 0, 0},
                          {"", false, 0, 0}};
    for (const Case& c : cases) {
        int column = -1, row = -1;
        EXPECT_EQ(CSpaceshipInventoryPanel::IsSquareName(c.name, &column, &row), c.cell) << c.name;
        if (c.cell) {
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, c.row);
        }
    }
    EXPECT_FALSE(CSpaceshipInventoryPanel::IsSquareName(nullptr));

    // Such children of an open block take no drop: the item goes back to the store.
    ASSERT_TRUE(world.Fit("NMS Engines", ENGINE0));
    ASSERT_TRUE(world.Fit("NMS Control centre", CONTROL0));
    const int stores = world.Stock("NMS Stores", 1);
    Open();
    CGUIWnd* cells = Slot(CELLS0);
    for (const char* name : {"Square0", "Square000", "SquareAB"}) {
        SCOPED_TRACE(name);
        auto* fake = new CGUIControl(cells);
        fake->SetName(name);
        fake->SetRect(0, 160, 40, 40);
        cells->AddChild(fake, true);
        StartDrag(ListedControl(0));
        DropOn(fake);
        EXPECT_EQ(CountIn(CELLS0), 0);
        EXPECT_EQ(world.StoreItem(stores)->GetCount(1), 1);
        EXPECT_EQ(fake->GetChildCount(), 0);
        // The test owns the control again once it is removed. It must go before the next round, as
        // the next one is put on the same rectangle.
        delete cells->RemoveChild(fake);
    }
}

TEST_F(SpaceshipWindow, ModulesInTheBlocksMoveAndGoBackWhenDroppedAside)
{
    ASSERT_TRUE(world.Fit("NMS Engines", ENGINE0));
    ASSERT_TRUE(world.Fit("NMS Control centre", CONTROL0));
    ASSERT_TRUE(world.Fit("NMS Stores", CELLS0, 0, 0));
    Open();
    CGUIWnd* icon = CGUIWnd::AsWnd(Square(0, 0, CELLS0)->FindChild("ControlItem"));
    ASSERT_NE(icon, nullptr);
    StartDrag(icon);
    // Lifting a fitted module takes it out of the ship's inventory as soon as the drag starts, not
    // when it is dropped. Each way a drag can end must therefore put it somewhere.
    EXPECT_EQ(CountIn(CELLS0), 0);
    DropOn(Square(1, 0, CELLS0));
    ASSERT_EQ(CountIn(CELLS0), 1);
    EXPECT_EQ(world.game->spaceShip.GetInventory()->GetSlotEntry(0, CELLS0)->posX, 1);
    EXPECT_EQ(world.game->spaceShip.GetInventory()->GetSlotEntry(0, CELLS0)->posY, 0);
    EXPECT_EQ(icon->GetParent(), Square(1, 0, CELLS0));

    // Dropped on the gauges: back into the cell it came from.
    StartDrag(icon);
    DropOn(window->Control("LoadLevelStore"));
    ASSERT_EQ(CountIn(CELLS0), 1);
    EXPECT_EQ(world.game->spaceShip.GetInventory()->GetSlotEntry(0, CELLS0)->posX, 1);
    // Dropped on the components list: back into the store.
    StartDrag(CGUIWnd::AsWnd(Square(1, 0, CELLS0)->FindChild("ControlItem")));
    DropOn(List());
    EXPECT_EQ(CountIn(CELLS0), 0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"NMS Stores"}));
}

// StartDrag cannot be used here, as it calls the item's own handlers and would skip the disabled
// container. The input has to enter at the window and find its way down.
TEST_F(SpaceshipWindow, AFittedEngineIsHeldByItsDisabledContainer)
{
    ASSERT_TRUE(world.Fit("NMS Engines", ENGINE0));
    Open();
    CGUIWnd* icon = CGUIWnd::AsWnd(Square(0, 0, ENGINE0)->FindChild("ControlItem"));
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(Slot(ENGINE0)->IsDisabled());
    // The press goes through the window: the disabled container passes it to no child.
    const int x = icon->GetAbsoluteX() + 5, y = icon->GetAbsoluteY() + 5;
    window->HandleInput(CGUICmdTarget::IN_LEFT_DOWN, x, y, 0);
    window->HandleInput(CGUICmdTarget::IN_HELD_MOTION, x + 30, y + 30, 1);
    EXPECT_EQ(window->GetDraggedObject(), nullptr);
    EXPECT_EQ(CountIn(ENGINE0), 1);
}

TEST_F(SpaceshipWindow, KeysActOnlyThroughLiveButtonsExceptEscapeAndDelete)
{
    world.Row("Assault rifle")->weight = 1000.0f;
    const int cargo = world.Stock("Assault rifle", 0);
    // Five units of cargo and one crew member with no modules fitted: both loads exceed a capacity
    // of 0, which keeps the assault disabled, but there is something to unload.
    world.StoreItem(cargo)->SetCount(2, 5);
    world.Crew();
    Open();
    // Nothing fitted: the assault is disabled, loading is possible (something is on board).
    ASSERT_TRUE(window->Control("ButtonMyrmecolAssault")->IsDisabled());
    // A key the window knows returns 0 even when its button is disabled and nothing happens; an
    // unknown key such as 'A' returns 1. The return value alone does not say whether a command was
    // posted.
    EXPECT_EQ(window->OnKeyDown(CSpaceshipConstructionWnd::KEY_ENTER, 0, 0), 0);
    EXPECT_TRUE(desktop.posted.empty());
    // A hidden button blocks its keys just as a disabled one does. Insert and Backspace both
    // depend on this one.
    window->Control("ButtonLoad")->Hide();
    EXPECT_EQ(window->OnKeyDown(CSpaceshipConstructionWnd::KEY_INSERT, 0, 0), 0);
    EXPECT_EQ(window->OnKeyDown(CSpaceshipConstructionWnd::KEY_BACKSPACE, 0, 0), 0);
    EXPECT_TRUE(desktop.posted.empty());
    window->Control("ButtonLoad")->Show();
    EXPECT_EQ(window->OnKeyDown(CSpaceshipConstructionWnd::KEY_BACKSPACE, 0, 0), 0);
    EXPECT_EQ(desktop.posted, (std::vector<int>{118}));
    EXPECT_TRUE(window->IsHidden());
    // The posted command hid the window, so it has to be shown again before more keys are tried.
    window->Show();
    EXPECT_EQ(window->OnKeyDown('A', 0, 0), 1);
    // Delete unloads everything, always.
    EXPECT_EQ(window->OnKeyDown(CSpaceshipConstructionWnd::KEY_DELETE, 0, 0), 0);
    EXPECT_EQ(world.StoreItem(cargo)->GetCount(2), 0);
    EXPECT_EQ(world.game->spaceShip.livingActual, 0);
    EXPECT_EQ(world.game->spaceShip.storeActual, 0);
    // Escape returns whatever the buttons show.
    window->Control("ButtonReturn")->Disable();
    EXPECT_EQ(window->OnKeyDown(CSpaceshipConstructionWnd::KEY_ESCAPE, 0, 0), 0);
    EXPECT_EQ(desktop.posted, (std::vector<int>{118, 117}));
}

TEST_F(SpaceshipWindow, ButtonsPostTheirCommands)
{
    Open();
    const struct { const char* button; int code; } cases[] = {
        {"ButtonLoad", 118}, {"ButtonReturn", 117}, {"ButtonMyrmecolAssault", 116}};
    for (const auto& c : cases) {
        desktop.posted.clear();
        window->Show();
        // The event goes straight to the handler, so the button's own state plays no part: the
        // assault command is posted although nothing is fitted and the button is disabled.
        window->HandleEvent(c.button, 5, window->FindChild(c.button));
        EXPECT_EQ(desktop.posted, (std::vector<int>{c.code})) << c.button;
        EXPECT_TRUE(window->IsHidden());
    }
}

TEST_F(SpaceshipWindow, PressingAnItemShowsItsNameAndSelectsIt)
{
    world.Stock("NMS Stores", 1);
    world.Stock("NMS Engines", 1);
    Open();
    CGUIWnd* first = ListedControl(0);
    // Event 26 from a control named "ControlItem" selects it. Selection is exclusive: choosing the
    // second item below takes the checked look off the first.
    window->HandleEvent("ControlItem", 26, first);
    EXPECT_EQ(window->GetSelectedItem(), first);
    EXPECT_TRUE(first->IsCheckedLook());
    CGUIWnd* info = window->Control("ListboxInfo");
    EXPECT_EQ(TextOf(info), "NMS Stores");
    window->HandleEvent("ControlItem", 26, ListedControl(1));
    EXPECT_FALSE(first->IsCheckedLook());
    EXPECT_EQ(TextOf(info), "NMS Engines");
    // Another sender name is not an item.
    window->HandleEvent("LabelInfo", 26, InEntry(0, "LabelInfo"));
    EXPECT_EQ(TextOf(info), "NMS Engines");
}

TEST_F(SpaceshipWindow, ASaveWithAModuleOutsideTheCellsStillOpens)
{
    ASSERT_TRUE(world.Fit("NMS Engines", ENGINE0));
    ASSERT_TRUE(world.Fit("NMS Control centre", CONTROL0));
    // Column 3 of the first block, as a save may hold it: the ship's module map keeps to its 2 x 2
    // cells, and so does the definition: the module stays fitted, unseen.
    InventoryItem entry;
    entry.item = CItem::CreateItem(world.Row("NMS Stores"));
    entry.posX = 3;
    world.game->spaceShip.GetInventory()->SlotOfKind(CELLS0)->entries.push_back(std::move(entry));
    // And an item whose template the configuration no longer has, in the second block.
    InventoryItem unknown;
    unknown.item = std::make_unique<CItem>();
    unknown.item->definitionName = "Template 999";
    unknown.posX = 1;
    world.game->spaceShip.GetInventory()->SlotOfKind(CELLS1)->entries.push_back(std::move(unknown));
    Open();
    EXPECT_NE(Square(1, 0, CELLS1)->FindChild("ControlItem"), nullptr);
    // Selecting the item without a template must also work, since there is no definition to take a
    // name from.
    window->HandleEvent("ControlItem", 26, Square(1, 0, CELLS1)->FindChild("ControlItem"));
    // The module in column 3 still counts towards the capacity, 200 for one stores module,
    // although no square exists to show it.
    EXPECT_EQ(world.game->spaceShip.storeCapacity, 200);
    EXPECT_EQ(Square(3, 0, CELLS0), nullptr);
    EXPECT_EQ(world.game->spaceShip.GetInventory()->CountItemsInSlot(CELLS0), 1);
    // The module map's cell stays 0, so the module outside the grid has not been pushed into a
    // cell within it.
    EXPECT_EQ(world.game->spaceShip.GetCellKind(0, 1, 0), 0);
}

TEST_F(SpaceshipWindow, WithoutAGameTheWindowShowsEmpty)
{
    window->SetStratGame(nullptr);
    window->Show();
    EXPECT_EQ(List()->GetItemCount(), 0);
    // Delete is still a known key and returns 0, but with no ship there is nothing to unload. Only
    // Escape's command reaches the desktop.
    EXPECT_EQ(window->OnKeyDown(CSpaceshipConstructionWnd::KEY_DELETE, 0, 0), 0);
    EXPECT_EQ(window->OnKeyDown(CSpaceshipConstructionWnd::KEY_ESCAPE, 0, 0), 0);
    EXPECT_EQ(desktop.posted, (std::vector<int>{117}));
}

TEST_F(SpaceshipWindow, LeavingDuringADragPutsTheItemBack)
{
    const int stores = world.Stock("NMS Stores", 1);
    Open();
    StartDrag(ListedControl(0));
    ASSERT_NE(window->GetDraggedObject(), nullptr);
    ASSERT_EQ(world.StoreItem(stores)->GetCount(1), 0);
    // Escape in mid-drag must end the drag before the window closes. The module is only in the
    // mouse bag at that moment, so the count in the store has to go from 0 back to 1.
    EXPECT_EQ(window->OnKeyDown(CSpaceshipConstructionWnd::KEY_ESCAPE, 0, 0), 0);
    EXPECT_EQ(window->GetDraggedObject(), nullptr);
    EXPECT_EQ(world.game->equipment.GetMouseItem(), nullptr);
    EXPECT_EQ(world.StoreItem(stores)->GetCount(1), 1);
    // A frame after leaving, then a second opening: no trace of the drag may remain, and the
    // module must be listed exactly once.
    window->OnUpdate();
    Open();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"NMS Stores"}));
}

TEST_F(SpaceshipWindow, WithoutItsModelsTheViewStaysEmptyAndTheWindowWorks)
{
    // No model manager here: every part's model is missing, the window is still usable.
    world.Stock("NMS Stores", 1);
    Open();
    for (int part = 0; part < CSpaceshipConstructionWnd::PART_COUNT; ++part)
        EXPECT_EQ(window->GetPartNode(part), nullptr) << part;
    // Both calls must cope with there being no scene: the update has no part to place and the
    // release has nothing to free. The window must also open again after its view was released.
    window->UpdateShipModel();
    window->ReleaseView();
    EXPECT_FALSE(window->HasShipScene());
    Open();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"NMS Stores"}));
}
