// A squad screen's worth of soldiers' faces drawn on a real Mesa context (the tests' hidden window,
// drawing into a 256 x 256 target): 20 CXichtPanel faces in a 5 x 4 grid, each showing its soldier's
// head (the shipped man's plain head through the shipped head camera) in its own scene, drawn through
// CScenePanel::Draw, against a plain loop that renders the same head scenes into the same viewports
// through CSceneObject::Render. The two sides run interleaved in rounds after a warm-up; BM_Summary
// prints the median of the rounds' ratios, which should stay within 1.5, and how many of the 20 faces
// each side lit at their centres (both must be 20).

#include "bench/game/equipgui/ScenePanelBench.h"
#include "game/equipgui/CFaceHeadModel.h"
#include "game/equipgui/CXichtPanel.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/equipgui/SoldierPagesSupport.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr int COLUMNS = 5;
constexpr int ROWS = 4;
constexpr int FACES = COLUMNS * ROWS;
constexpr int CELL_W = 51;
constexpr int CELL_H = 64;
constexpr double ALLOWED = 1.5;

std::string DataFile(const char* name)
{
    std::ifstream in(std::string(TESSARINE_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The soldier pages' world (game tables, barracks) outside a test run.
class Soldiers : public pagestest::Pages
{
public:
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    CStratUnit* Man() { return Soldier(1, 1); }
    void TestBody() override {}
};

struct Fixture
{
    Fixture()
    {
        if (!gltest::Available())
            return;
        soldiers = std::make_unique<Soldiers>();
        soldiers->Start();
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        if (olk::g_vfs->ForceDir("Tactical/Models/Heads") != 0 || olk::g_vfs->ForceDir("Tactical/Configs/Cameras") != 0)
            return;
        world->archive.Write("Tactical/Models/Heads/male.txt", DataFile("Tactical/Models/Units/Heads/male_plain.txt"));
        world->archive.Write(CXichtPanel::HEAD_CAMERAS[0], DataFile(CXichtPanel::HEAD_CAMERAS[0]));
        grid.Build<CXichtPanel>(COLUMNS, FACES, CELL_W, CELL_H, [this](CXichtPanel& face, int) {
            face.Setup(false, soldiers->Man(), false);
            return face.GetHeadModel() && face.GetHeadModel()->node;
        });
    }
    ~Fixture()
    {
        // The faces and their heads go before the resources their models use, and those before the
        // soldiers.
        grid.Release();
        world.reset();
        if (soldiers)
            soldiers->Stop();
    }

    std::unique_ptr<Soldiers> soldiers;
    std::unique_ptr<SceneWorld> world;
    panelbench::PanelGrid grid;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_TwentyFaces(benchmark::State& state)
{
    panelbench::MeasureGrid(state, Shared().grid);
}

void BM_Summary(benchmark::State& state)
{
    panelbench::SummariseGrid(state, Shared().grid, "CXichtPanel::Draw", ALLOWED);
}

}   // namespace

BENCHMARK(BM_TwentyFaces)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Summary)->Iterations(1);
