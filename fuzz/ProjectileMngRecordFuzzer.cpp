// The projectile manager of a tactical save ("CProjectileMng" with its "CAttackReg",
// "SAccuracyData", "TSlowProjKeyVal", "CSlowProjectile" and "CAttackParam" records), read from the
// input through the record file reader inside the returning scope, as the program reads a save. A
// manager that reads is bound to two units on a small floor, fixed up, made to work out its attack
// infos and to advance its projectiles over the game ticks (flights, triggers, explosions), saved
// again and deleted.
#include "fuzz/RecordFuzzSupport.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/combat/CSlowProjectile.h"
#include "game/units/unit/AtomicPlan.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

// One world of floor, paths and two units is built on first use and shared by the seed writer and
// the inputs, while each input fills a manager of its own. When the load succeeds, Use binds the
// manager to the world, fixes it up and runs it over the clock, and the result is saved. Release
// then deletes the manager and removes what the world still holds of it. That last step must
// follow each manager bound to the world, because the world lives on.
FUZZ_HARNESS_START()

namespace {

// LoadSave ignores the field name it is handed and uses "projMng" both ways, so a saved record is
// found again on load. The manager sits behind a pointer so that Release can delete it while the
// wrapper still exists.
struct SavedProjectileMng
{
    std::unique_ptr<CProjectileMng> manager = std::make_unique<CProjectileMng>();
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return manager->LoadSave(flags, stream, "projMng", mask);
    }
};

// A 12 x 12 floor with two units, the second aiming at the first from its plan.
struct World
{
    World()
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 12;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        units = std::make_unique<CUnitMng>(nullptr);
        platforms = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        platforms->SetShapes(units.get());
        platforms->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, platforms.get());
        paths->SetUnits(units.get());
        units->SetMap(platforms.get(), paths.get());
        units->GetSquads() = {SUnitSquad{0, true, false}, SUnitSquad{2, false, true}};
        units->SetRelation(0, 2, 2);
        for (int i = 0; i < 2; ++i) {
            CTactUnit* u = units->CreateUnit(nullptr);
            u->actSquad = i;
            // Unit 0 lands on SFieldId{0, 2, 2} and unit 1 on SFieldId{0, 7, 6}, both inside the
            // 12 x 12 floor.
            u->Place(SFieldId{0, 2 + 5 * i, 2 + 4 * i}, 0);
        }
        CTactUnit* shooter = units->GetUnit(1);
        auto param = std::make_unique<CAttackParam>();
        param->id = 5000;
        param->toDo = 3;
        // Target and shooter are given both as id and as pointer, and the two must name the same
        // unit: 0 for the target, 1 for the shooter.
        param->targetUnitId = 0;
        param->targetUnit = units->GetUnit(0);
        param->shooter = shooter;
        param->shooterId = 1;
        // The plan takes ownership of the parameter. WriteSeeds fetches it again as the last plan
        // entry, so nothing may be appended after it.
        shooter->AppendEntry(PA_AIM, 20, std::move(param), shooter->currentData->stance);
    }
    std::unique_ptr<CUnitMng> units;
    std::unique_ptr<CPlatformMng> platforms;
    std::unique_ptr<CPathMng> paths;
};

// The static is built at the first call and kept for the whole process, so state left in it by one
// input is seen by the next.
World& TheWorld()
{
    static World world;
    return world;
}

void Use(CProjectileMng& m)
{
    World& w = TheWorld();
    // The link is set in both directions before the fix-up and the ticks, which work on a bound
    // manager.
    m.SetUnits(w.units.get());
    w.units->SetProjectileMng(&m);
    m.FixUpAfterLoad();
    m.UpdateAttackInfos();
    for (int t = 1; t <= 40; ++t) {
        // The clock moves before each Tick, so the manager sees the times 1 to 40 without a gap.
        w.units->SetStandaloneTick(t);
        m.Tick();
    }
    // The clock belongs to the shared world, so it goes back to 0 for the next input. The
    // evaluations below therefore also run at tick 0.
    w.units->SetStandaloneTick(0);
    std::vector<SHitChance> results;
    for (const CAttackReg& r : m.GetRegistrations())
        m.EvaluateRegistration(r, results);
    // 5000 is the id of the aim entry in the shooter's plan and of the first attack in the seed.
    // The second update then works without that registration.
    m.UnregisterAttack(5000);
    m.UpdateAttackInfos();
}

// Must run after a failed load too. The unit manager outlives the projectile manager, so its
// pointer is set to null and the attack infos gathered on the units are cleared.
void Release(SavedProjectileMng& saved)
{
    saved.manager.reset();
    World& w = TheWorld();
    w.units->SetProjectileMng(nullptr);
    for (const auto& u : w.units->GetUnits())
        u->attackInfos.clear();
}

}   // namespace

static void WriteSeeds()
{
    World& w = TheWorld();
    SavedProjectileMng saved;
    CProjectileMng& m = *saved.manager;
    m.SetUnits(w.units.get());
    CTactUnit* shooter = w.units->GetUnit(1);
    CAttackParam* inPlan = shooter->GetPlan().Back()->GetAttackParam();
    m.RegisterAttack(inPlan->id, inPlan, 1, shooter->GetWorldPosition(), shooter->currentData->field, 3,
                     SAccuracyData{2.0f, 0.5f, 0.0f, 0.0f}, 15, 0, 1, 2, false, 4, false);
    CAttackParam thrown(*inPlan);
    thrown.id = 5001;
    CAtomicPlan plan(PA_USE, 0, 10, thrown.Clone(), SStance(), SStance(), SFieldId(), SFieldId(), 0, 0, false, true);
    // The plan received its clone before this assignment, so the new projectile's id is stored in
    // thrown alone. It has to be there before registration, since the launch below passes nothing
    // but the attack id.
    thrown.slowProjId = m.CreateSlowProjectile(nullptr, plan)->id;
    m.RegisterAttack(thrown.id, &thrown, 1, shooter->GetWorldPosition(), shooter->currentData->field, 4,
                     SAccuracyData{2.0f, 0.5f, 40.0f, 40.0f}, 15, 0, 1, 2, true, 4, false);
    m.LaunchRegisteredSlowProjectile(thrown.id, nullptr);
    // This second projectile is never launched, so the seed holds one launched and one waiting.
    m.CreateSlowProjectile(nullptr, plan);
    fuzzsupport::SaveRecord("projmng.txt", saved, lsmState);
    Release(saved);

    // Flights of both kinds under way: a straight one half flown, an arc with no flight time, one
    // armed late and bursting late.
    SavedProjectileMng flights;
    CProjectileMng& f = *flights.manager;
    f.SetUnits(w.units.get());
    CAttackParam atPoint(shooter, Vector3(300.0f, 200.0f, 0.0f));
    CAtomicPlan pointPlan(PA_USE, 0, 10, atPoint.Clone(), SStance(), SStance(), shooter->currentData->field,
                          SFieldId(), 0, 0, false, true);
    CSlowProjectile* straight = f.CreateSlowProjectile(nullptr, pointPlan);
    straight->flightType = CSlowProjectile::FLIGHT_STRAIGHT;
    f.LaunchSlowProjectile(straight->id, nullptr);
    CSlowProjectile* dropped = f.CreateSlowProjectile(nullptr, pointPlan);
    dropped->deviation = Vector3(0.0f, 0.0f, 0.0f);
    // Start and end coincide, so the distance to fly is zero.
    dropped->toPos = dropped->fromPos;
    f.LaunchSlowProjectile(dropped->id, nullptr);
    CSlowProjectile* late = f.CreateSlowProjectile(nullptr, pointPlan);
    // Both counters are negative before the launch, while the two projectiles above keep the
    // values they got at creation.
    late->slowProjData.triggerCountDown = -3;
    late->slowProjData.lifeTime = -2;
    f.LaunchSlowProjectile(late->id, nullptr);
    for (int t = 1; t <= 3; ++t) {
        w.units->SetStandaloneTick(t);
        f.Tick();
    }
    w.units->SetStandaloneTick(0);
    fuzzsupport::SaveRecord("projmng-flights.txt", flights, lsmState);
    Release(flights);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedProjectileMng saved;
    // Zero means the record was read. Otherwise the manager may be partly filled, so it is neither
    // used nor saved, just released.
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) == 0) {
        Use(*saved.manager);
        olk::CAString out;
        out = "output.txt";
        SaveRecordFile(&workingDirectory, out, saved, lsmState);
    }
    Release(saved);
    return 0;
}
