// The definitions of the deployment and debriefing windows, which a patch archive can replace: the
// input is read by each window inside the returning scope, and whatever was read is used as the game
// uses it: the deployment bound to a mission object, its buttons clicked, mouse buttons, keys, the
// pointer and the wheel given; the debriefing filled from statistics with good and bad item entries
// and its keys pressed. Missing, misnamed or oddly nested controls must all be tolerated.
#include "fuzz/DebriefingFuzzSupport.h"
#include "fuzz/FuzzSupport.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CDeploymentWnd.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    // The shipped definitions are the corpus seeds (scripts/fuzz adds them); a small one of its own.
    fuzzsupport::WriteFile("small.txt", fuzzsupport::SMALL_DEBRIEFING);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    const std::string definition(reinterpret_cast<const char*>(data), size);
    CTactGame game;
    CKeyBindings bindings;
    {
        CDeploymentWnd window(nullptr);
        if (window.LoadDefinitionFromString(definition.c_str()) == 0) {
            window.SetKeyBindings(&bindings);
            window.SetGame(&game);
            window.Start();
            window.Show();
            window.OnUpdate();
            for (const char* name : {"ButtonDone", "ButtonCancel"}) {
                window.Show();
                window.HandleEvent(name, CDeploymentWnd::EV_CLICK, window.FindChild(name));
            }
            for (int button : {CDeploymentWnd::VK_LEFT_BUTTON, CDeploymentWnd::VK_RIGHT_BUTTON,
                               CDeploymentWnd::VK_MIDDLE_BUTTON})
                for (bool pressed : {true, false})
                    window.OnButton(button, CDeploymentWnd::MOD_SHIFT, pressed);
            for (int key : {int('E'), CDeploymentWnd::KEY_ENTER, CDeploymentWnd::KEY_ESCAPE}) {
                window.Show();
                window.OnKeyDown(key, 1, 0);
                window.OnKeyUp(key);
            }
            window.OnMouseDelta(3, 4);
            window.OnWheel(2);
        }
    }
    SItemTemplateAndCount entry;
    for (int count : {1, 0, -3, 2147483647}) {
        entry.itemTemplate = count == 1 ? "Unknown item" : "";
        entry.count = count;
        game.GetObjectives().tactStats.newEquip.push_back(entry);
    }
    fuzzsupport::FillDebriefing(game, definition.c_str());
    return 0;
}
