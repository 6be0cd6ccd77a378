// The definitions of the tactical window and of its radial unit info, which a patch archive can
// replace: the input is read by the tactical window (with its CONTAINER_SQUAD_PANEL, LOG_CONSOLE and
// nested HAND_PANEL and TACT_XICHT_PANEL blocks) and by the radial info, inside the returning scope,
// and whatever was read is then used as the game uses it: bound to a mission with a squad, its
// frames run, every control of the window's table clicked and keys pressed, the radial info placed.
// Missing, misnamed or oddly nested controls must all be tolerated.
#include "fuzz/FuzzSupport.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tactgui/CRadialInfo.h"
#include "game/tactgui/CTactGameWnd.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

// Two soldiers in the first slots, both placed, the first selected.
class Squad : public CTactUnitSeam
{
public:
    int GetUnitCount() const override { return 2; }
    int GetUnitId(int index) const override { return index; }
    int GetUnitSlot(int index) const override { return index; }
    int GetSlotUnit(int slot) const override { return slot >= 0 && slot < 2 ? slot : -1; }
    bool IsPlaced(int index) const override { return index >= 0 && index < 2; }
    bool IsSelected(int index) const override { return index == 0; }
    int GetLevelCount() const override { return 9; }
};

const char* const CONTROLS[] = {
    "ButtonDone", "ButtonNextArea", "ButtonSystemMenu", "ButtonOptions", "ButtonEquipment", "ButtonOjectives",
    "ButtonWinTheGame", "ButtonAbortMission", "ButtonQuickLoad", "ButtonQuickSave", "ButtonFloorUp",
    "ButtonFloorDown", "PanelSoldier1", "PanelSoldier3", "ButtonAliens", "ButtonFireMode", "ButtonMove",
    "ButtonUse", "ButtonAttack", "ButtonReload", "StanceMode", "RadiobuttonAim", "PanelLevels",
    "RadiobuttonTimeFlow", "CheckboxMap", "CheckboxLoS", "Selectbox", "Checkbox2D", "CheckboxLockCamera",
};

}   // namespace

static void WriteSeeds()
{
    // The shipped definitions are the corpus seeds (scripts/fuzz adds them); a small one of its own.
    fuzzsupport::WriteFile("small.txt",
                           "WINDOW \"TactGameWnd\" PROPERTIES POSX 0 POSY 0 WIDTH 800 HEIGHT 600 END_OF_PROPERTIES "
                           "CONTROLS\nCONTAINER_SQUAD_PANEL \"ContainerFacePanel\" PROPERTIES POSX 0 POSY 500 "
                           "WIDTH 300 HEIGHT 100 END_OF_PROPERTIES CONTROLS\nCONTAINER \"PanelSoldier1\" PROPERTIES "
                           "POSX 0 POSY 0 WIDTH 100 HEIGHT 100 END_OF_PROPERTIES CONTROLS\nHAND_PANEL "
                           "\"ControlWeaponModel\" PROPERTIES POSX 0 POSY 0 WIDTH 40 HEIGHT 40 END_OF_PROPERTIES "
                           "END_OF_GUI_COMPONENT \"ControlWeaponModel\"\nEND_OF_CONTROLS END_OF_GUI_COMPONENT "
                           "\"PanelSoldier1\"\nEND_OF_CONTROLS END_OF_GUI_COMPONENT \"ContainerFacePanel\"\n"
                           "CONTROL \"ControlClippingArea\" PROPERTIES POSX 0 POSY 0 WIDTH 800 HEIGHT 480 "
                           "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ControlClippingArea\"\n"
                           "END_OF_CONTROLS END_OF_GUI_COMPONENT \"TactGameWnd\"\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    const std::string definition(reinterpret_cast<const char*>(data), size);
    Squad squad;
    CTactGame game;
    game.SetUnitSeam(&squad);
    CKeyBindings bindings;
    {
        CTactGameWnd window(nullptr);
        if (window.LoadDefinitionFromString(definition.c_str()) == 0) {
            window.SetKeyBindings(&bindings);
            window.SetGame(&game);
            window.Show();
            window.Refresh();
            window.OnUpdate();
            for (const char* name : CONTROLS)
                if (CGUIWnd* control = window.Control(name))
                    for (int event : {3, 5, 8, 10, 11, 33})
                        window.HandleEvent(name, event, control);
            for (int key : {CTactGameWnd::VK_RIGHT_BUTTON, CTactGameWnd::VK_LEFT_BUTTON, int('B'), 13})
                for (bool pressed : {true, false})
                    window.OnInput(key, 0, pressed);
            window.ToggleInterface();
            window.ToggleInterface();
            window.OnUpdate();
        }
    }
    {
        CRadialInfo info(nullptr);
        if (info.LoadDefinitionFromString(definition.c_str()) == 0) {
            info.SetGame(&game);
            info.SetUnit(0, true);
            info.Place();
            for (const char* name : {"ButtonHead", "ButtonLeftLeg", "Sniper"})
                for (int event : {20, 19, 5})
                    info.HandleEvent(name, event, info.FindChild(name));
            info.UpdateFrame();
            info.Deactivate(true);
        }
    }
    return 0;
}
