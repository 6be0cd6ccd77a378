#pragma once

// What the squad tests share: five 6 x 6 floors in a row, each linked to the next along x, as a
// navigation graph of five nodes built by hand (a general root of type 1 over the first floor, and
// below it a garrison room of type 10, a room of type 9, a building of type 6 and a sniper post of
// type 8 over the other four), the platform and path managers over them, a unit manager whose
// squads come from a squad manager, a barracks that holds the soldiers strategic definitions name,
// and a visibility table the squads ask.

#include "game/map/paths/CNavGraphMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/game/strat/SoldierTestSupport.h"

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace squadtest {

constexpr int FLOOR = 10;
constexpr float FLOOR_GAP = 600.0f;   // world units from one floor's start to the next

// Which squads see which units now, and when they last did.
class SeenTable : public ISquadVisibility
{
public:
    bool IsSeenBySquad(int squadIndex, int unitId) const override { return seen.count({squadIndex, unitId}) != 0; }
    int32_t LastSeenBySquad(int squadIndex, int unitId) const override
    {
        const auto it = last.find({squadIndex, unitId});
        return it == last.end() ? -100000 : it->second;
    }
    std::set<std::pair<int, int>> seen;
    std::map<std::pair<int, int>, int32_t> last;
};

inline void LinkAlongX(std::vector<SPlatformDef>& p, int a, int b)
{
    const int h = p[size_t(a)].height;
    p[size_t(a)].sideLinks[1].assign(size_t(h), SFieldLink{});
    p[size_t(b)].sideLinks[3].assign(size_t(h), SFieldLink{});
    for (int y = 0; y < h; ++y) {
        p[size_t(a)].sideLinks[1][size_t(y)] = SFieldLink{b, y * p[size_t(b)].width, 1};
        p[size_t(b)].sideLinks[3][size_t(y)] = SFieldLink{a, y * p[size_t(a)].width + p[size_t(a)].width - 1, 1};
    }
}

class SquadWorld : public soldiertest::Soldiers
{
protected:
    // The logical types of the four child nodes, in floor order 1 .. 4.
    static constexpr int CHILD_TYPES[4] = {10, 9, 6, 8};

    void SetUp() override
    {
        Soldiers::SetUp();
        CSubRaceRecord& male = db().subRaceTable.Records()[size_t(SubRaceRow(1))];
        male.baseSpeed = 5.0f;   // brisk walkers: a patrol crosses a floor in a few seconds
        auto creator = std::make_unique<PlatformCreator>();
        for (int i = 0; i < 5; ++i)
            creator->platforms.push_back(
                maptest::Floor(FLOOR, FLOOR, Vector3(25.0f + float(i) * FLOOR_GAP, 25.0f, 0.0f)));
        for (int i = 0; i + 1 < 5; ++i)
            LinkAlongX(creator->platforms, i, i + 1);
        // The floors' node pieces: the root's over floor 0, one child piece per further floor.
        SceneNode* rootNode = scene.CreateModelNode(nullptr, nullptr, nullptr, -1, false);
        auto root = std::make_unique<CNodeInfo>(nullptr, rootNode, 0, 1, Vector3(0, 0, 0), Vector3(1, 1, 1), false);
        root->logInfo = 1;
        creator->platforms[0].node = rootNode;
        for (int i = 1; i < 5; ++i) {
            SceneNode* node = scene.CreateModelNode(nullptr, nullptr, nullptr, -1, false);
            auto* piece = new CNodeInfo(nullptr, node, 0, 1, Vector3(0, 0, 0), Vector3(1, 1, 1), false);
            piece->logInfo = CHILD_TYPES[i - 1];
            creator->platforms[size_t(i)].node = node;
            root->AddChild(piece);
        }
        map = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        units = std::make_unique<CUnitMng>(nullptr);
        map->SetShapes(units.get());
        map->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, map.get());
        paths->SetUnits(units.get());
        units->SetMap(map.get(), paths.get());
        nodes.SetServices(nullptr, nullptr, &map->GetCreator(), nullptr);
        graph.SetPlatforms(&map->GetCreator(), map.get());
        nodes.buildNavigation = [this](CNodeInfo* r) { graph.Build(r); };
        nodes.SetRoot(std::move(root));
        nodes.Build();
        squads = std::make_unique<CSquadMng>();
        squads->SetUnits(units.get());
        squads->SetNavGraph(&graph);
        squads->SetBarracks(&barracks);
        squads->SetMission(&mission);
        squads->SetRandom(&random);
        squads->SetVisibility(&seen);
        CUnitMng::ResetOrderRandom();
    }
    void TearDown() override
    {
        squads.reset();
        if (units)
            units->UnplaceAllUnits();
        units.reset();
        Soldiers::TearDown();
    }

    // A soldier of the side registered in the barracks (its id is its position there).
    CStratUnit& Recruit(int side, bool armed = false)
    {
        auto unit = std::make_unique<CStratUnit>(RACE_HUMAN, 1, side);
        unit->id = barracks.GetUnitCount();
        unit->GetCharacter()->size = 100.0f;
        unit->GetCharacter()->height = 180.0f;
        unit->GetCharacter()->originSide = side;
        unit->GetCharacter()->health.SetMaxHitPoints(100);
        if (armed) {
            unit->EquipDefault(false);
            std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
            rifle->GetFirearm().Load(table.Make("Rifle magazine"));
            unit->PlaceItem(std::move(rifle), SLOT_RIGHT_HAND);
        }
        return *barracks.RegisterUnit(std::move(unit));
    }

    // A squad of n soldiers of the side spawned from strategic definitions (slots 0.. for side 0).
    CTactSquad& SpawnedSquad(const char* name, int side, int n, bool armed = false)
    {
        CTactSquad* squad = squads->AddSquad(name);
        squad->SetSide(side, false, false);
        for (int i = 0; i < n; ++i)
            squad->AddDefinition(SUnitDefinition::OfStratUnit(Recruit(side, armed).id, side == 0 ? i : -1));
        squad->SpawnAll();
        squads->UpdatePlayerSquadIndex();
        return *squad;
    }

    CNavNode* Node(int i) const { return graph.GetNodes()[size_t(i)]; }
    SFieldId Field(int floor, int x, int y) const { return SFieldId{floor, x, y}; }

    UScene scene;
    CNodesInfoMng nodes;
    CNavGraphMng graph;
    std::unique_ptr<CPlatformMng> map;
    std::unique_ptr<CPathMng> paths;
    std::unique_ptr<CUnitMng> units;
    std::unique_ptr<CSquadMng> squads;
    CBarracks barracks;
    CMission mission;
    CRandomGenerator random{12345};
    SeenTable seen;
};

}   // namespace squadtest
