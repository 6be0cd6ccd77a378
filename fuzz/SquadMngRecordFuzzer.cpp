// The squads of a tactical save ("CSquadMng" with its "CTactSquad", "SUnitDefinition" and
// "SquadAI" records), read from the input through the record file reader inside the returning
// scope, as the program reads a save. Squads that read are repaired against a unit manager of two
// units, their AI is linked to a small navigation graph, they think for a few ticks and are saved
// again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/map/paths/CNavGraphMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

FUZZ_HARNESS_START()

namespace {

struct SavedSquads
{
    std::unique_ptr<CSquadMng> manager = std::make_unique<CSquadMng>();
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return manager->LoadSave(flags, stream, "squadMng", mask);
    }
};

// A 12 x 12 floor, the path manager over it, a unit manager without units and a navigation graph
// of one node: the squads' node memories hold one entry.
struct Map
{
    Map()
    {
        tree.logInfo = 1;
        graph.Build(&tree);
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 12;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        platforms = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        units = std::make_unique<CUnitMng>(nullptr);
        platforms->SetShapes(units.get());
        platforms->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, platforms.get());
        paths->SetUnits(units.get());
        units->SetMap(platforms.get(), paths.get());
    }
    std::unique_ptr<CPlatformMng> platforms;
    std::unique_ptr<CPathMng> paths;
    std::unique_ptr<CUnitMng> units;
    CNodeInfo tree;
    CNavGraphMng graph;
};

Map& TheMap()
{
    static Map map;
    return map;
}

}   // namespace

static void WriteSeeds()
{
    SavedSquads saved;
    CSquadMng& m = *saved.manager;
    m.SetNavGraph(&TheMap().graph);
    CTactSquad* player = m.AddSquad("GameSide 0");
    player->SetSide(0, false, false);
    player->AddDefinition(SUnitDefinition::OfStratUnit(3, 0));
    player->unitIds = {0};
    CTactSquad* patrol = m.AddSquad("Patrol0");
    patrol->SetSide(2, false, false);
    patrol->AddDefinition(SUnitDefinition::OfUnitType("Grunt", 2, 5));
    patrol->AddDefinition(SUnitDefinition::OfRace(1, 5, 3));
    patrol->unitIds = {1, 2};
    SquadAI& ai = patrol->GetAI();
    ai.SetRolePatrol(nullptr);
    ai.AlertLevel = 2;
    ai.task.type = STT_MOVE_UP;
    ai.task.targetField = SFieldId{0, 3, 4};
    ai.NodeInfos.at(0).lastVisited = 400;
    m.UpdatePlayerSquadIndex();
    fuzzsupport::SaveRecord("squads.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    Map& map = TheMap();
    SavedSquads saved;
    saved.manager->SetUnits(map.units.get());
    saved.manager->SetNavGraph(&map.graph);
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    CSquadMng& m = *saved.manager;
    m.FixUpAfterLoad();
    m.UpdatePlayerSquadIndex();
    map.units->SetStandaloneTick(1000);
    for (int t = 0; t < 4; ++t)
        m.ThinkAll();
    for (int i = 0; i < m.GetSquadCount(); ++i) {
        m.GetSquad(i)->GetUnit(0);
        m.GetSquad(i)->GetAI().RaiseAlert();
    }
    m.ChooseEnemyUnit(false);
    std::vector<int> ids;
    m.CollectTargetUnitIds(ids);
    m.FindSquadOfUnit(0);
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
