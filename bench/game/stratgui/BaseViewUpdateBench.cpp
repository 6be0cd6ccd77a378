// The base view panel's frame update on the base management page when nothing changed: the viewed
// base's scene takes the panel's viewport and camera, and each of six labelled buildings is projected
// and its heading taken; no label is laid out again. Beside it, a plain loop that projects the same
// six node centres and takes their headings. Compare the two times: the update should cost at most
// 1.5 times the plain loop.

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBaseScene.h"
#include "game/stratgui/base/CBaseViewPanel.h"
#include "libvorrel/core/math/PlanarGeometry.h"
#include "libvorrel/core/math/Vector2.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/game/stratgui/ManagementTestSupport.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <benchmark/benchmark.h>

namespace {

struct World
{
    World()
    {
        // Six ordinary slots in the base type of area 0.
        for (const char* name : {"West", "North West", "North East"}) {
            SubSlot_In_Base record;
            record._base_type_name = "port_small";
            record._slot_type_name = "Lab";
            record.text = name;
            bases.globe->geoGameStruct.slotsInBases.records.push_back(record);
        }
        base = &bases.AddBase(0);
        for (int slot = 0; slot < base->GetSlotCount(); ++slot)
            bases.Build(*base, slot, minibases::FACTORY, true);
        CBasesList& list = bases.globe->geoGameStruct.basesList;
        list.InitBaseScene(0);
        bases.globe->SelectBase(0, true);
        page = new CGUIControl(&window);
        page->SetName("SheetBaseManagement");
        window.AddChild(page, true);
        panel = new CBaseViewPanel(page, false);
        page->AddChild(panel, true);
        panel->SetRect(100, 100, 460, 452);
        panel->SetGlobe(bases.globe);
        panel->Update();   // the labels are made and laid out
        panel->Update();
    }
    ControlTestDesktop desktop;
    CGUIWnd window{&desktop};
    mgmttest::BaseWorld bases;
    CBase* base = nullptr;
    CGUIControl* page = nullptr;
    CBaseViewPanel* panel = nullptr;
};

void BM_BaseViewUpdateWithNothingChanged(benchmark::State& state)
{
    World world;
    if (world.base->GetSlotCount() != 6 || !world.panel->GetScene()) {
        state.SkipWithError("the base has no six slots or no view");
        return;
    }
    for (auto _ : state)
        world.panel->Update();
}
BENCHMARK(BM_BaseViewUpdateWithNothingChanged);

void BM_ProjectSixCentresAndTakeHeadings(benchmark::State& state)
{
    World world;
    std::vector<SceneNode*> nodes;
    for (int slot = 0; slot < world.base->GetSlotCount(); ++slot)
        if (const CBuilding* building = world.base->GetSlot(slot))
            nodes.push_back(building->buildingNode ? building->buildingNode : building->slotNode);
    const float cx = float(world.panel->GetWidth()) * 0.5f, cy = float(world.panel->GetHeight()) * 0.5f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (SceneNode* node : nodes) {
            Vector2 screen(0.0f, 0.0f);
            if (node && node->ProjectToScreen(screen))
                sum += HeadingAngle(screen.x - 100.0f - cx, cy - (768.0f - screen.y - 100.0f));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ProjectSixCentresAndTakeHeadings);

} // namespace
