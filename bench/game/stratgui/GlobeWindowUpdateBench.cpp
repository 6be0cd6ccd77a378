// The globe window's frame update when nothing changed: the clock, the panels, the resources and
// the speed buttons are read from the model and compared with what the controls show, and nothing
// is set. Beside it, a plain loop that formats the same texts (the clock and the three resource
// lines) and compares them with the labels' texts. Compare the two times: the update should cost at
// most 1.5 times the plain loop.

#include "game/globe/geosphere/CGeosphere.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "game/stratgui/WndDisplayHelpers.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

const char* const DEFINITION = R"(WINDOW "GeosphereWnd"
  PROPERTIES POSX 0 POSY 0 WIDTH 1024 HEIGHT 768 END_OF_PROPERTIES
  CONTROLS
    TIMER "StrategicGameTimer" END_OF_GUI_COMPONENT "StrategicGameTimer"
    LABEL "LabelTime" PROPERTIES WIDTH 200 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "LabelTime"
    LABEL "ResourceA" PROPERTIES WIDTH 200 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ResourceA"
    LABEL "ResourceB" PROPERTIES WIDTH 200 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ResourceB"
    LABEL "ResourceC" PROPERTIES WIDTH 200 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ResourceC"
    BUTTON "ButtonStop" END_OF_GUI_COMPONENT "ButtonStop"
    BUTTON "ButtonSpeed01" END_OF_GUI_COMPONENT "ButtonSpeed01"
    BUTTON "ButtonSpeed02" END_OF_GUI_COMPONENT "ButtonSpeed02"
    BUTTON "ButtonSpeed03" END_OF_GUI_COMPONENT "ButtonSpeed03"
    CONTAINER "BaseInfo" END_OF_GUI_COMPONENT "BaseInfo"
    CONTAINER "AreaInfo" END_OF_GUI_COMPONENT "AreaInfo"
    CONTAINER "Unexplored" END_OF_GUI_COMPONENT "Unexplored"
    CONTAINER "Incognito" END_OF_GUI_COMPONENT "Incognito"
    CHECKBOX "CheckboxInduceMission" END_OF_GUI_COMPONENT "CheckboxInduceMission"
    CHECKBOX "CheckboxMoveLaputa" END_OF_GUI_COMPONENT "CheckboxMoveLaputa"
    CHECKBOX "CheckboxBuildTrack" END_OF_GUI_COMPONENT "CheckboxBuildTrack"
    BUTTON "ButtonBases" END_OF_GUI_COMPONENT "ButtonBases"
    LABEL "lTitles" END_OF_GUI_COMPONENT "lTitles"
  END_OF_CONTROLS
END_OF_GUI_COMPONENT "GeosphereWnd")";

// The game's globe is an empty one of the globe model's class with the three stocks, not one read
// from the game data: the window's update reads only the clock and the stocks.
std::unique_ptr<CGeosphereSeam> MakeEmptyGlobe(CStratGame& game)
{
    auto made = std::make_unique<CGeosphere>();
    made->game = &game;
    made->resourcePool = {120, 80, 40};
    return made;
}

struct World
{
    World()
    {
        globe = dynamic_cast<CGeosphere*>(game.geosphere.get());
        window.LoadDefinitionFromString(DEFINITION);
        window.SetGame(&game, nullptr);
        window.Return();
        window.Show();
        window.OnUpdate();   // the controls now show the model
        window.OnUpdate();
    }
    bool globeMaker = (CStratGame::SetGeosphereFactory(&MakeEmptyGlobe), true);
    CStratGame game{nullptr};
    CGeosphere* globe = nullptr;
    CGeosphereWnd window{nullptr};
};

void BM_UpdateWithNothingChanged(benchmark::State& state)
{
    World world;
    for (auto _ : state)
        world.window.OnUpdate();
}
BENCHMARK(BM_UpdateWithNothingChanged);

void BM_FormatAndCompareTexts(benchmark::State& state)
{
    World world;
    CGUIWnd* labels[4] = {};
    const char* names[4] = {"LabelTime", "ResourceA", "ResourceB", "ResourceC"};
    for (int i = 0; i < 4; ++i)
        labels[i] = CGUIWnd::AsWnd(world.window.FindChild(names[i]));
    for (auto _ : state) {
        int same = 0;
        olk::CLocString clock;
        world.game.FormatDate(clock);
        same += labels[0]->GetCaption().GetText() == clock.GetText();
        const int stocks[3] = {world.globe->resourcePool.human, world.globe->resourcePool.cyborg,
                               world.globe->resourcePool.psionic};
        for (int k = 0; k < 3; ++k) {
            const olk::CWString text =
                WidenText(CGeosphereWnd::FormatResource(stocks[k], world.globe->ResourceIncome(k + 1)).c_str());
            same += labels[k + 1]->GetCaption().GetText() == text;
        }
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_FormatAndCompareTexts);

} // namespace
