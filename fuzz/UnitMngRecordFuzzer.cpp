// The unit manager of a tactical save ("UnitMng" with its "TactUnit", plan queue, "CAtomicPlan" and
// parameter records, "UnitPredictData", "GrData", "SUnitInfo", "SlotInfo2", "CShape",
// "AuraCaster" with its "Effect" entries, the status icons ("CAuraManager" with "AuraManagerGUI" and
// its "Slot" records), the animation planners ("TactHumanoidAnimPlanner" with its steps and move
// segment, "TactNonHumanoidAnimPlanner" with its poses), "MindControler" and "CSelection"
// records), read from the input through the record file reader inside the returning scope, as the
// program reads a save. A manager that reads is ticked over a small floor, asked what the path
// search asks of units, has its units' auras cast anew and updated, and is saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

FUZZ_HARNESS_START()

namespace {

struct SavedUnitMng
{
    std::unique_ptr<CUnitMng> manager = std::make_unique<CUnitMng>();
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return manager->LoadSave(flags, stream, "unitMng", mask);
    }
};

// A 12 x 12 floor with its class words, and the path manager over it.
struct Map
{
    Map()
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 12;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        platforms = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        platforms->SetShapes(&shapes);
        platforms->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, platforms.get());
    }
    CFootprintShapeList shapes;
    std::unique_ptr<CPlatformMng> platforms;
    std::unique_ptr<CPathMng> paths;
};

Map& TheMap()
{
    static Map map;
    return map;
}

void Use(CUnitMng& m)
{
    Map& map = TheMap();
    m.SetMap(map.platforms.get(), map.paths.get());
    map.paths->SetUnits(&m);
    m.GetSquads() = {SUnitSquad{0, true, false}, SUnitSquad{2, false, true}};
    for (int t = 0; t < 8; ++t)
        m.Tick();
    std::vector<int> others;
    for (int id = 0; id < m.GetUnitCount(); ++id) {
        SPlanSpan span;
        m.GetStandingUnits(id, others);
        m.FindPlanAt(id, 5);
        m.GetPlanEntry(id, m.GetUnit(id)->GetPlan().Begin(), span);
        m.GetUnit(id)->GetActivityStatus();
        m.GetUnit(id)->IsPlanContinuing();
        m.GetUnit(id)->GetWorldPosition();
    }
    m.SimulatePlayerPlans();
    m.GetSelection().GetCommonStanceMode();
    // The caster as a load leaves it ticks first; then, bound to its unit, with an aura of its own.
    m.UpdateAuraCasters();
    for (int id = 0; id < m.GetUnitCount(); ++id) {
        CTactUnit& u = *m.GetUnit(id);
        u.auraCaster.Attach(&u);
        Influencer aura;
        aura.effect = 17;
        aura.areaKind = AuraCaster::AREA_CONSTANT;
        aura.radius = 3.0f;
        aura.time = 2.0f;
        u.auraCaster.AddTimedEffect(aura);
    }
    for (int t = 0; t < 3; ++t)
        m.UpdateAuraCasters();
    map.paths->SetUnits(nullptr);
}

// Planners as a save holds them for units whose bodies are not shown yet: a humanoid one walking
// two fields with two steps, a creature one with a pose.
void GivePlanners(CTactUnit& human, CTactUnit& creature)
{
    auto walker = std::make_unique<TactHumanoidAnimPlanner>(nullptr, nullptr);
    for (int i = 0; i < 2; ++i) {
        SegPart part;
        part.field = SFieldId{0, 2 + i, 2};
        part.position = Vector3(125.0f + 50.0f * i, 125.0f, 0.0f);
        part.time = 1000u + 300u * uint32_t(i);
        part.direction = 2;
        part.planIndex = i;
        walker->segment.parts.push_back(part);
        auto step = std::make_unique<FootStep>();
        step->aTName = "MoveWalkMil/";
        step->pos = step->pPos = step->uPos = part.position;
        step->time = part.time;
        step->lng = 300;
        step->field = part.field;
        step->uDir = 2;
        walker->steps.Append(std::move(step));
    }
    walker->segment.direction = 2;
    walker->info.lastPA = 6;
    walker->info.movePTP = 1;
    walker->currentLeg = 1;
    human.isHumanoid = true;
    human.animation = std::make_unique<CTactUnitAnimation>(human);
    human.animation->AdoptPlanner(std::move(walker));

    auto body = std::make_unique<TactNonHumanoidAnimPlanner>(nullptr, nullptr);
    auto pose = std::make_unique<AnimPos>();
    pose->aTName = "Move/";
    pose->aMaskName = "ChapadlaMask";
    pose->time = 1200;
    pose->lng = 400;
    pose->field = SFieldId{0, 8, 2};
    pose->uPos = Vector3(425.0f, 125.0f, 0.0f);
    body->poses.Append(std::move(pose));
    body->lastPA = 3;
    creature.animation = std::make_unique<CTactUnitAnimation>(creature);
    creature.animation->AdoptPlanner(std::move(body));
}

}   // namespace

static void WriteSeeds()
{
    SavedUnitMng saved;
    saved.manager = std::make_unique<CUnitMng>(nullptr);
    CUnitMng& m = *saved.manager;
    Map& map = TheMap();
    m.SetMap(map.platforms.get(), map.paths.get());
    m.GetSquads() = {SUnitSquad{0, true, false}, SUnitSquad{2, false, true}};
    m.SetRelation(0, 2, 2);
    for (int i = 0; i < 3; ++i) {
        CTactUnit* u = m.CreateUnit(nullptr);
        u->actSquad = i == 2 ? 1 : 0;
        u->Place(SFieldId{0, 2 + 3 * i, 2}, 0);
        u->PlanFromNow();
        u->AppendMoveStep(12, u->GetLastPlannedField(), 0, 2, true);
        u->AppendMoveStep(12, u->GetLastPlannedField(), 2, 2, false);
        u->AppendMoveEnd();
        u->AppendDoorUse(true, 3);
        u->AppendRaiseWeapon(2, nullptr);
        u->AppendEntry(PA_LIFTED, 74, std::make_unique<CUnitLinkParam>(1), u->GetLastEntry()->stance);
        u->AppendIdle();
        Influencer aura;
        aura.effect = 14;
        aura.areaKind = AuraCaster::AREA_CONSTANT;
        aura.radius = 2.0f;
        aura.time = float(40 * i);
        u->auraCaster.AddTimedEffect(aura);
        for (int type = 1; type <= i + 1; ++type)
            u->GetAuras().gui.AddSlot(type * 2);
    }
    GivePlanners(*m.GetUnit(0), *m.GetUnit(2));
    m.AssignSquadSlot(0, 0);
    m.AssignSquadSlot(1, 1);
    m.GetSelection().Add(0);
    m.GetSelection().Add(1);
    m.StoreSelectionGroup(0);
    for (int t = 0; t < 5; ++t)
        m.Tick();
    fuzzsupport::SaveRecord("unitmng.txt", saved, lsmState);
    m.UnplaceAllUnits();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedUnitMng saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    Use(*saved.manager);
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    saved.manager->UnplaceAllUnits();
    return 0;
}
