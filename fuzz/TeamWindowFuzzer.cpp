// The definition of the team management window, which a patch archive can replace: the input is
// read as the window's definition (its item, equipment, face, soldier, inventory and soldier-page
// panel blocks, nested anywhere) inside the returning scope, and whatever was read is then used as
// the game uses it: attached to a game with items in the store, shown in each of its modes, the
// store's item controls pressed, double-clicked, dragged and dropped on every grid square and on
// the window, the keys pressed, the views released. Missing, misnamed or oddly nested controls must
// all be tolerated.
#include "fuzz/FuzzSupport.h"
#include "fuzz/PlainGlobeFuzzSupport.h"
#include "game/equipgui/CEquipWnd.h"
#include "game/equipgui/CInventoryPanel.h"
#include "game/items/Equipment.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/economy/CStore.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>
#include <vector>

FUZZ_HARNESS_START()

namespace {

std::vector<std::unique_ptr<Equipment>>& Records()
{
    static std::vector<std::unique_ptr<Equipment>> records = [] {
        std::vector<std::unique_ptr<Equipment>> made;
        for (const char* name : {"Vessel rifle", "Tallow knife", "Mender kit"}) {
            auto record = std::make_unique<Equipment>();
            record->name = name;
            made.push_back(std::move(record));
        }
        return made;
    }();
    return records;
}

// Every item control of the window, dragged onto each grid square and the window in turn.
void DragEverywhere(CEquipWnd& window)
{
    std::vector<CGUIWnd*> targets(window.GetGridSquares().begin(), window.GetGridSquares().end());
    targets.push_back(&window);
    for (size_t i = 0; i < targets.size() && i < 24; ++i) {
        CGUIWnd* control = CGUIWnd::AsWnd(window.FindChild("ControlItem"));
        if (!control)
            return;
        window.HandleEvent("ControlItem", 26, control);
        window.HandleEvent("ControlItem", 24, control);
        const int x = control->GetAbsoluteX() + 2, y = control->GetAbsoluteY() + 2;
        control->OnLeftButtonDown(x, y);
        control->OnLeftDragMove(x + 40, y + 40, true);
        CGUIWnd* target = targets[i];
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
        if (CGUIWnd* again = CGUIWnd::AsWnd(window.FindChild("ControlItem")))
            window.HandleEvent("ControlItem", 28, again);
        window.OnUpdate();
    }
}

} // namespace

static void WriteSeeds()
{
    // The shipped definition is the corpus seed (scripts/fuzz adds it); a small one of its own here.
    fuzzsupport::WriteFile("small.txt",
                           "WINDOW \"TeamManagementWnd\" PROPERTIES POSX 0 POSY 0 WIDTH 800 HEIGHT 600 "
                           "END_OF_PROPERTIES CONTROLS\n"
                           "INVENTORY_PANEL \"InventoryPanel\" PROPERTIES POSX 0 POSY 0 WIDTH 400 HEIGHT 400 "
                           "END_OF_PROPERTIES CONTROLS\n"
                           "CONTAINER \"Human\" PROPERTIES POSX 0 POSY 0 WIDTH 300 HEIGHT 300 END_OF_PROPERTIES "
                           "CONTROLS CONTAINER \"RightHand\" PROPERTIES POSX 0 POSY 0 WIDTH 60 HEIGHT 60 "
                           "END_OF_PROPERTIES CONTROLS CONTROL \"Square00\" PROPERTIES POSX 4 POSY 4 WIDTH 50 "
                           "HEIGHT 50 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"Square00\" END_OF_CONTROLS "
                           "END_OF_GUI_COMPONENT \"RightHand\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"Human\"\n"
                           "END_OF_CONTROLS END_OF_GUI_COMPONENT \"InventoryPanel\"\n"
                           "SOLDIER_PANEL \"UnitSlot0\" PROPERTIES POSX 420 POSY 0 WIDTH 120 HEIGHT 90 "
                           "END_OF_PROPERTIES CONTROLS XICHT_PANEL \"ControlFace\" PROPERTIES POSX 2 POSY 2 "
                           "WIDTH 110 HEIGHT 80 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ControlFace\" "
                           "END_OF_CONTROLS END_OF_GUI_COMPONENT \"UnitSlot0\"\n"
                           "END_OF_CONTROLS END_OF_GUI_COMPONENT \"TeamManagementWnd\"\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    const std::string definition(reinterpret_cast<const char*>(data), size);
    CStratGame game(nullptr);
    game.store.countKind = 1;
    game.equipment.store = &game.store;
    game.equipment.barracks = &game.barracks;
    for (const auto& record : Records())
        game.store.AddItem(std::make_unique<CStoreItem>(record.get(), 1, 1), 3);
    {
        CEquipWnd window(nullptr);
        if (window.LoadDefinitionFromString(definition.c_str()) == 0) {
            window.SetStratGame(&game);
            for (int mode : {0, 3, 1}) {
                window.SetMode(mode);
                window.Refresh();
                window.Show();
                window.OnUpdate();
            }
            DragEverywhere(window);
            for (int key : {9, 13, 27, 33, 34, 37, 38, 39, 40, 49, 112})
                window.OnKeyDown(key, 0, 0);
            window.ReleaseViews();
            window.PrepareForMission();
            window.ApplyPanelsAfterLoad();
            window.OnUpdate();
        }
    }
    game.barracks.DeleteAllUnits();
    return 0;
}
