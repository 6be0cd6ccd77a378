// The running mission of a tactical save ("TactGame" with its managers, event flags, holes, clock,
// logger, objectives, area effects, views, placed items and title), read from the input through the
// record file reader inside the returning scope, as the program reads a save, into a game whose
// mission has the managers of a small map; a game that read it runs a few ticks and is saved again.
// Besides the seeds written here, fuzz/seeds holds the tactical part of a real mission's save (the
// glass grove's second phase, about 700 KB, hence the harness's larger input limit in scripts/fuzz):
// it reads up to the first record that names a map other than the small one.
#include "fuzz/DebriefingFuzzSupport.h"
#include "fuzz/RecordFuzzSupport.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/grids/CGroundMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

FUZZ_HARNESS_START()

namespace {

struct SavedGame
{
    CTactGame* game = nullptr;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        return game->LoadSave(flags, stream, fieldName, mask);
    }
};

// A game with the managers of a 12 x 12 floor, as a mission's loading leaves it.
CTactGame& TheGame()
{
    static CTactGame* game = [] {
        fuzzsupport::GlobalArchive();
        auto* made = new CTactGame();
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 12;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        made->SetManager(TMS_PLATFORM, new CPlatformMng(made, std::move(creator)));
        made->SetManager(TMS_UNIT, new CUnitMng(made));
        made->SetManager(TMS_GROUND, new CGroundMng(made));
        made->SetManager(TMS_DOOR, new CDoorMng(made));
        made->SetManager(TMS_PROJECTILE, new CProjectileMng(made));
        made->SetManager(TMS_PATH, new CPathMng(made));
        made->SetManager(TMS_AREA, new CAreaMng(made));
        made->SetManager(TMS_NODES_INFO, new CNodesInfoMng(made));
        made->SetManager(TMS_SQUAD, new CSquadMng(made));
        made->BindManagers();
        auto* platforms = static_cast<CPlatformMng*>(made->GetManager(TMS_PLATFORM));
        auto* units = static_cast<CUnitMng*>(made->GetManager(TMS_UNIT));
        platforms->SetShapes(units);
        platforms->ComputeAllFieldFlags();
        return made;
    }();
    return *game;
}

}   // namespace

static void WriteSeeds()
{
    CTactGame& game = TheGame();
    auto* units = static_cast<CUnitMng*>(game.GetManager(TMS_UNIT));
    CTactUnit* unit = units->CreateUnit(nullptr);
    unit->Place(SFieldId{0, 3, 4}, 2);
    units->AssignSquadSlot(0, unit->id);
    game.StartClock();
    game.GetObjectives().missionObjective = 12;
    game.GetObjectives().playerUnitsIds = {unit->id};
    game.GetObjectives().tactStats.RegisterShot(unit->id, 1, true);
    SHoleRecord hole;
    hole.shape = 1;
    hole.nodeId = 7;
    hole.x = 10.0f;
    game.SetHoles({hole});
    SavedGame saved{&game};
    fuzzsupport::SaveRecord("game.txt", saved, lsmState);
    // The same game played on: two more units, one walking and one kneeling, the clock run 120
    // ticks, so that the units carry plans under way, predictions and sightings.
    CTactUnit* walker = units->CreateUnit(nullptr);
    walker->Place(SFieldId{0, 8, 8}, 4);
    units->AssignSquadSlot(1, walker->id);
    units->MoveForTime(walker->id, 60);
    CTactUnit* kneeling = units->CreateUnit(nullptr);
    kneeling->Place(SFieldId{0, 2, 10}, 0);
    kneeling->AppendKneel(2);
    game.ResumeGame();
    uint32_t now = game.GetLastFrameTime();
    for (int frame = 0; frame < 600 && game.GetGameTick() < 120; ++frame)
        game.Update(now += 34);
    game.SetGameSpeed(0);
    fuzzsupport::SaveRecord("played.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedGame saved{&TheGame()};
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    CTactGame& game = *saved.game;
    // The debriefing shows the statistics read.
    fuzzsupport::FillDebriefing(game, fuzzsupport::SMALL_DEBRIEFING);
    uint32_t now = game.GetLastFrameTime();
    game.ResumeGame();
    for (int frame = 0; frame < 4; ++frame)
        game.Update(now += 34);
    game.SetGameSpeed(0);
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
