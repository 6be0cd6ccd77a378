// The definitions of the diplomacy dialogs and the Myrmecol window, which a patch archive can
// replace: the input is read as each window's definition (with its XICHT_PANEL, UNIT_ATTRS_PANEL and
// DRAGGING_CONTROL blocks, nested anywhere) inside the returning scope, and whatever was read is then
// used as the game uses it: shown over a small world with offers, relations and stocks, a frame run,
// the keys and buttons pressed. Missing, misnamed or oddly nested controls must all be tolerated.
#include "fuzz/FuzzSupport.h"
#include "fuzz/PlainGlobeFuzzSupport.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"
#include "game/stratgui/base/CMaterialDialogs.h"
#include "game/stratgui/geosphere/CMyrmecolWnd.h"
#include "olk/LogFacility.h"
#include "tests/game/stratgui/DiplomacyFixtures.h"

#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

void Prepare(mgmttest::BaseWorld& world)
{
    world.globe->resourcePool.human = 100;
    world.globe->resourcePool.cyborg = 0;
    world.globe->resourcePool.psionic = -20;
    world.game->diplomacy.partnerRace = 4;
    world.game->diplomacy.racesRelation[4].relationValue = -30;
    world.game->myrmecolPhase = true;
    for (int cost : {40, 200}) {
        auto unit = std::make_unique<CStratUnit>(1, 1, 0);
        unit->SetCost(1, cost);
        world.game->barracks.candidates.push_back(std::move(unit));
    }
}

void Press(CGUIWnd& window, const char* name, int event)
{
    window.HandleEvent(name, event, window.FindChild(name));
}

template <class W>
void Dialog(const std::string& definition, mgmttest::BaseWorld& world)
{
    W window(nullptr);
    if (window.LoadDefinitionFromString(definition.c_str()) != 0)
        return;
    window.SetStratGame(world.game.get());
    window.Show();
    window.OnUpdate();
    for (const char* slider : {"sbHuman", "sbCyber", "sbPsionic", "ListboxOffered"})
        Press(window, slider, 3);
    for (int key : {CDiplomacyDialog::KEY_DOWN, CDiplomacyDialog::KEY_UP, CDiplomacyDialog::KEY_ENTER})
        window.OnKeyDown(key, 0, 0);
    window.OnUpdate();
    Press(window, "ButtonYes", 5);
    Press(window, "ControlFace", 28);
    window.OnUpdate();
    window.OnKeyDown(CDiplomacyDialog::KEY_ESCAPE, 0, 0);
}

void Myrmecol(const std::string& definition, mgmttest::BaseWorld& world)
{
    CMyrmecolWnd window(nullptr);
    if (window.LoadDefinitionFromString(definition.c_str()) != 0)
        return;
    window.SetGame(world.game.get(), nullptr);
    window.Show();
    window.ActivateHome();
    for (int frame = 0; frame < 3; ++frame) {
        window.OnUpdate();
        window.ShowMessage();
        window.DeactivateHome();
        window.ActivateHome();
    }
    world.globe->myrmecolR |= 7u << 18;
    window.OnUpdate();
    Press(window, "ButtonDestroyMyrmecol", 5);
    window.OnKeyDown(27, 0, 0);
}

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("people.txt", diplotest::AskPeopleDefinition());
    fuzzsupport::WriteFile("send.txt", diplotest::SendMaterialDefinition());
    fuzzsupport::WriteFile("ask.txt", diplotest::AskMaterialDefinition());
    fuzzsupport::WriteFile("myrmecol.txt", diplotest::MyrmecolDefinition());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    const std::string definition(reinterpret_cast<const char*>(data), size);
    mgmttest::BaseWorld world;
    Prepare(world);
    Dialog<CAskForPeopleWnd>(definition, world);
    Dialog<CSendMaterialWnd>(definition, world);
    Dialog<CAskForMaterialWnd>(definition, world);
    Myrmecol(definition, world);
    world.game->barracks.ClearCandidates();
    world.game->barracks.DeleteAllUnits();
    return 0;
}
