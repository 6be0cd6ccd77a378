// The definition of the spaceship construction window, which a patch archive can replace: the input
// is read as the window's definition (with its INVENTORY_PANEL, DUMMY_ITEM_PANEL, ITEM_PANEL and
// SCENE_PANEL blocks, nested anywhere; an EQUIP_PANEL block is refused) inside the returning scope,
// and whatever was read is then used as the game uses it: shown over a ship with modules fitted in
// and out of its cells and a store of modules, items pressed, dragged and dropped on every cell the
// definition has, the keys pressed. Missing, misnamed or oddly nested controls must all be tolerated.
#include "fuzz/FuzzSupport.h"
#include "fuzz/PlainGlobeFuzzSupport.h"
#include "game/items/CInventory.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/base/CSpaceshipInventoryPanel.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>
#include <vector>

FUZZ_HARNESS_START()

namespace {

struct Module
{
    const char* name;
    int slotClass;
};
constexpr Module MODULES[] = {{"NMS Stores", 17}, {"NMS Living quarters", 16}, {"NMS Engines", 18},
                              {"NMS Control centre", 19}};

std::vector<std::unique_ptr<Equipment>>& Records()
{
    static std::vector<std::unique_ptr<Equipment>> records = [] {
        std::vector<std::unique_ptr<Equipment>> made;
        for (const Module& module : MODULES) {
            auto record = std::make_unique<Equipment>();
            record->name = module.name;
            record->slotClass = module.slotClass;
            made.push_back(std::move(record));
        }
        return made;
    }();
    return records;
}

// A slot of the kind with a grid of columns x rows valid squares.
CEquipSlot Slot(int kind, int columns, int rows)
{
    CEquipSlot slot(kind);
    slot.NameFromKind();
    slot.grid.resize(size_t(rows));
    for (SSlotRow& row : slot.grid) {
        row.squares.resize(size_t(columns));
        for (SSlotSquare& square : row.squares)
            square.valid = true;
    }
    return slot;
}

void Prepare(CStratGame& game)
{
    game.store.countKind = 1;
    game.equipment.store = &game.store;
    game.equipment.barracks = &game.barracks;
    game.spaceShip.inventory = std::make_unique<CInventory>();
    CInventory& ship = *game.spaceShip.inventory;
    ship.kind = 11;
    for (int kind : {33, 34, 35, 36})
        ship.slots.push_back(Slot(kind, 1, 1));
    ship.slots.push_back(Slot(37, 4, 3));
    ship.slots.push_back(Slot(38, 4, 3));
    for (const auto& record : Records())
        game.store.AddItem(std::make_unique<CStoreItem>(record.get(), 1, 1), 2);
    // An engine fitted, and a stores module where no cell of a 2 x 2 block is, as a save may have.
    int x = 0, y = 0, kind = 33;
    std::unique_ptr<CItem> engine = std::make_unique<CItem>(Records()[2].get(), 1, 1);
    if (ship.CanPlaceItem(engine.get(), x, y, kind, false))
        ship.PlaceItem(engine, kind);
    InventoryItem odd;
    odd.item = std::make_unique<CItem>(Records()[0].get(), 1, 1);
    odd.posX = 3;
    odd.posY = 2;
    ship.SlotOfKind(37)->entries.push_back(std::move(odd));
}

// Every item control of the window, dragged onto every cell in turn.
void DragEverywhere(CSpaceshipConstructionWnd& window)
{
    CSpaceshipInventoryPanel* panel = window.GetInventoryPanel();
    std::vector<CGUIWnd*> cells;
    for (int kind = 33; panel && kind <= 38; ++kind)
        for (int column = 0; column < 5; ++column)
            for (int row = 0; row < 4; ++row)
                if (CGUIWnd* cell = panel->GetSquare(column, row, kind))
                    cells.push_back(cell);
    cells.push_back(&window);
    for (size_t i = 0; i < cells.size() && i < 24; ++i) {
        CGUIWnd* control = CGUIWnd::AsWnd(window.FindChild("ControlItem"));
        if (!control)
            return;
        window.HandleEvent("ControlItem", 26, control);
        const int x = control->GetAbsoluteX() + 2, y = control->GetAbsoluteY() + 2;
        control->OnLeftButtonDown(x, y);
        control->OnLeftDragMove(x + 40, y + 40, true);
        CGUIWnd* target = cells[i];
        const int tx = target->GetAbsoluteX() + target->GetWidth() / 2;
        const int ty = target->GetAbsoluteY() + target->GetHeight() / 2;
        if (CGUICmdTarget* held = window.GetDraggedObject()) {
            held->OnDragReleased(tx, ty);
            held->EndDragOrMove();
            window.HandleInput(CGUICmdTarget::IN_DROP, tx, ty, 0);
            if (window.GetDraggedObject())
                window.EndDrag(true);
        }
        window.OnUpdate();
    }
}

} // namespace

static void WriteSeeds()
{
    // The shipped definition is the corpus seed (scripts/fuzz adds it); a small one of its own here.
    fuzzsupport::WriteFile("small.txt",
                           "WINDOW \"SpaceshipConstructionWnd\" PROPERTIES POSX 0 POSY 0 WIDTH 800 HEIGHT 600 "
                           "END_OF_PROPERTIES CONTROLS\n"
                           "INVENTORY_PANEL \"InventoryPanel\" PROPERTIES POSX 0 POSY 0 WIDTH 400 HEIGHT 400 "
                           "END_OF_PROPERTIES CONTROLS\n"
                           "SCENE_PANEL \"ControlViewPort\" PROPERTIES POSX 0 POSY 0 WIDTH 400 HEIGHT 200 "
                           "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ControlViewPort\"\n"
                           "CONTAINER \"Engine0\" PROPERTIES POSX 0 POSY 220 WIDTH 60 HEIGHT 60 END_OF_PROPERTIES "
                           "CONTROLS CONTROL \"Square00\" PROPERTIES POSX 4 POSY 4 WIDTH 50 HEIGHT 50 "
                           "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"Square00\" END_OF_CONTROLS "
                           "END_OF_GUI_COMPONENT \"Engine0\"\n"
                           "END_OF_CONTROLS END_OF_GUI_COMPONENT \"InventoryPanel\"\n"
                           "END_OF_CONTROLS END_OF_GUI_COMPONENT \"SpaceshipConstructionWnd\"\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    const std::string definition(reinterpret_cast<const char*>(data), size);
    CStratGame game(nullptr);
    Prepare(game);
    {
        CSpaceshipConstructionWnd window(nullptr);
        if (window.LoadDefinitionFromString(definition.c_str()) == 0) {
            window.SetStratGame(&game);
            window.Show();
            window.OnUpdate();
            DragEverywhere(window);
            for (int key : {CSpaceshipConstructionWnd::KEY_INSERT, CSpaceshipConstructionWnd::KEY_ENTER,
                            CSpaceshipConstructionWnd::KEY_DELETE, CSpaceshipConstructionWnd::KEY_ESCAPE})
                window.OnKeyDown(key, 0, 0);
            window.HandleEvent("ButtonUnload", 5, window.FindChild("ButtonUnload"));
            window.ReleaseView();
            window.OnUpdate();
        }
    }
    game.barracks.DeleteAllUnits();
    return 0;
}
