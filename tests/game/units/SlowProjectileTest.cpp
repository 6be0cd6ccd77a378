// Slow projectiles: the straight and arc searches against walls of the box scene, the miss vector,
// and grenades thrown on the test floor that fly their arcs, land, explode and hurt the units around
// the landing point through the item effects and the stand-in hit resolution.

#include "game/units/combat/CSlowProjectile.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/sight/CInfluenceAreaSolver.h"
#include "game/units/combat/CItemEffects.h"
#include "tests/game/units/SightTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace unittest;

namespace {

using Reach = CSlowProjectile::STrajectory;

// The box scene alone: the searches ask the installed line test.
class Trajectories : public ::testing::Test
{
protected:
    void SetUp() override { CVisibilityManager::SetSightScene(&scene); }
    void TearDown() override { CVisibilityManager::SetSightScene(nullptr); }

    // A wall across the x axis at x, from y -500 to 500, up to the height.
    void WallAtX(float x, float height)
    {
        scene.boxes.push_back({Vector3(x - 5.0f, -500.0f, -100.0f), Vector3(x + 5.0f, 500.0f, height)});
    }

    BoxSightScene scene;
};

TEST_F(Trajectories, AThrowStraightDownDropsAtOnce)
{
    const Reach r = CSlowProjectile::FindArcTrajectory(Vector3(10, 20, 300), Vector3(10, 20, 0), 2000.0f, true);
    EXPECT_EQ(r.result, CSlowProjectile::REACH_OK);
    EXPECT_FLOAT_EQ(r.elevation, -1.5708f);
    EXPECT_FLOAT_EQ(r.velocity, 10.0f);
}

TEST_F(Trajectories, TheArcTakesTheLowestFreeElevation)
{
    const Vector3 from(0, 0, 150), to(600, 0, 0);
    const Reach open = CSlowProjectile::FindArcTrajectory(from, to, 2000.0f, false);
    ASSERT_EQ(open.result, CSlowProjectile::REACH_OK);
    EXPECT_FLOAT_EQ(open.elevation, 0.5235984f);
    // The arc lands at the target: the time to cover the distance brings it down to its height.
    const float t = 600.0f / (open.velocity * std::cos(open.elevation));
    const Vector3 end = CSlowProjectile::ArcPoint(from, Vector3(1, 0, 0), open.elevation, open.velocity, t);
    EXPECT_NEAR(end.x, 600.0f, 0.01f);
    EXPECT_NEAR(end.z, 0.0f, 0.5f);

    // A wall of 300 halfway stops the 30 degree arc; a steeper one clears it.
    WallAtX(300.0f, 300.0f);
    const Reach over = CSlowProjectile::FindArcTrajectory(from, to, 2000.0f, false);
    ASSERT_EQ(over.result, CSlowProjectile::REACH_OK);
    EXPECT_GT(over.elevation, 0.6f);
    const float tw = 300.0f / (over.velocity * std::cos(over.elevation));
    EXPECT_GT(CSlowProjectile::ArcPoint(from, Vector3(1, 0, 0), over.elevation, over.velocity, tw).z, 300.0f);
}

// A throw at a point on the ground: the arc meets the ground at the point itself (the line test
// finds it a hair short of the end), which is where it is meant to land, not an obstacle.
TEST_F(Trajectories, AnArcLandingOnTheGroundAtItsTargetReachesIt)
{
    scene.boxes.push_back({Vector3(-2000.0f, -2000.0f, -100.0f), Vector3(2000.0f, 2000.0f, 0.0f)});
    for (const Vector3& to : {Vector3(575.0f, 325.0f, 0.0f), Vector3(-213.7f, 161.3f, 0.0f), Vector3(300.0f, 0.0f, 0.0f)}) {
        const Reach r = CSlowProjectile::FindArcTrajectory(Vector3(0, 0, 160), to, 2000.0f, false);
        EXPECT_EQ(r.result, CSlowProjectile::REACH_OK) << to.x << ", " << to.y;
        EXPECT_FLOAT_EQ(r.elevation, 0.5235984f) << "the lowest arc lands there";
    }
    // A wall in front of the landing point still blocks the arc that would pass through it.
    WallAtX(500.0f, 1500.0f);
    EXPECT_EQ(CSlowProjectile::FindArcTrajectory(Vector3(0, 0, 160), Vector3(575.0f, 0.0f, 0.0f), 2000.0f, false).result,
              CSlowProjectile::REACH_BLOCKED);
}

TEST_F(Trajectories, ReachAnswersForTooFarAndWalledOff)
{
    struct Case
    {
        const char* what;
        float wallHeight;   // 0: no wall
        float range;
        int expected;
    };
    const Case cases[] = {
        {"open ground within range", 0.0f, 2000.0f, CSlowProjectile::REACH_OK},
        {"beyond range", 0.0f, 500.0f, CSlowProjectile::REACH_TOO_FAR},
        {"a wall too high for every elevation", 20000.0f, 2000.0f, CSlowProjectile::REACH_BLOCKED},
    };
    for (const Case& c : cases) {
        scene.boxes.clear();
        if (c.wallHeight > 0.0f)
            WallAtX(300.0f, c.wallHeight);
        EXPECT_EQ(CSlowProjectile::FindArcTrajectory(Vector3(0, 0, 150), Vector3(600, 0, 0), c.range, true).result,
                  c.expected)
            << c.what;
    }
}

TEST_F(Trajectories, ARocketStopsShortOfItsTargetOnlyWithinForty)
{
    const Vector3 from(0, 0, 100), to(1000, 0, 100);
    for (const auto& [shortBy, allowed] : {std::pair{35.0f, true}, std::pair{45.0f, false}}) {
        scene.boxes.clear();
        scene.boxes.push_back({Vector3(1000.0f - shortBy, -50.0f, 0.0f), Vector3(1100.0f, 50.0f, 300.0f)});
        const Reach near = CSlowProjectile::FindStraightTrajectory(from, to, 2000.0f, true);
        EXPECT_EQ(near.result, allowed ? CSlowProjectile::REACH_OK : CSlowProjectile::REACH_BLOCKED) << shortBy;
        if (allowed) {
            EXPECT_TRUE(near.hitObstacle);
            EXPECT_NEAR(near.end.x, 1000.0f - shortBy, 0.01f);
        }
        EXPECT_EQ(CSlowProjectile::FindStraightTrajectory(from, to, 2000.0f, false).result,
                  CSlowProjectile::REACH_BLOCKED)
            << "without near hits any obstacle short of the target blocks";
    }
    scene.boxes.clear();
    const Reach free = CSlowProjectile::FindStraightTrajectory(from, to, 2000.0f, true);
    EXPECT_EQ(free.result, CSlowProjectile::REACH_OK);
    EXPECT_NEAR(free.end.x, 15000.0f, 0.5f) << "a free flight goes on beyond the target";
    EXPECT_EQ(CSlowProjectile::FindStraightTrajectory(from, to, 900.0f, true).result, CSlowProjectile::REACH_TOO_FAR);
}

TEST(SlowProjectileDeviation, StaysWithinAThousandAndFinite)
{
    std::mt19937 draw(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 10000; ++i) {
        const float accuracy = i % 4 == 0 ? 0.0f : unit(draw) * 3000.0f;
        const float range = i % 7 == 0 ? 0.0f : unit(draw) * 3000.0f;
        const float skill = i % 5 == 0 ? 0.0f : unit(draw) * 3.0f;
        const Vector3 d = CSlowProjectile::Deviation(unit(draw) * 5000.0f, i % 2 ? 1.5f : 1.0f, skill, accuracy,
                                                     range, unit(draw), unit(draw));
        ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << i;
        ASSERT_LE(std::hypot(d.x, d.y), 1000.0f + 1e-3f) << i;
        EXPECT_EQ(d.z, 0.0f) << "the miss lies on the ground plane";
    }
    // Accuracy 0 gives the full miss scaled by the draw; a good thrower near by misses little.
    EXPECT_NEAR(std::hypot(CSlowProjectile::Deviation(100.0f, 1.0f, 1.0f, 0.0f, 1000.0f, 0.5f, 0.25f).x,
                           CSlowProjectile::Deviation(100.0f, 1.0f, 1.0f, 0.0f, 1000.0f, 0.5f, 0.25f).y),
                500.0f, 1e-2f);
    const Vector3 small = CSlowProjectile::Deviation(500.0f, 1.0f, 1.0f, 1000.0f, 1000.0f, 1.0f, 0.0f);
    EXPECT_NEAR(small.y, 100.0f, 1e-3f) << "500 x 0.2 / (1 x 1000 / 1000), angle 0 along y";
}

// The test floor with a floor box whose top is the fields' plane, the item effects with the influence
// areas, and effect items made on the spot.
class SlowProjectiles : public ProjectileWorld
{
protected:
    void SetUp() override
    {
        ProjectileWorld::SetUp();
        table.rows.reserve(table.rows.size() + 16);
        scene.boxes.push_back({Vector3(-2000.0f, -2000.0f, -200.0f), Vector3(5000.0f, 5000.0f, 0.0f)});
        solver.SetServices(mng.get(), map.get());
        effects.SetServices(mng.get(), nullptr, &solver);
        CTactUnit::SetItemEffects(&effects);
    }
    void TearDown() override
    {
        CTactUnit::SetItemEffects(nullptr);
        solver.RemoveAll();
        ProjectileWorld::TearDown();
    }

    // A thrown item whose one mode has the effect, strength and radius (in hundreds of units).
    std::unique_ptr<CItem> Grenade(const char* name, int effect, float strength, float radius, int pellets = 1)
    {
        Equipment row;
        row.name = name;
        row.shape = 0;
        auto influencer = std::make_shared<Influencer>();
        influencer->areaKind = itemeffects::AREA_FRAGMENT;
        influencer->damageKind = 7;
        influencer->effect = effect;
        influencer->strength = strength;
        influencer->radius = radius;
        influencer->pellets = pellets;
        influencer->time = 1.0f;
        SubMode mode;
        mode.index = 0;
        mode.influencer = influencer;
        row.mode = std::make_shared<Modes>();
        row.mode->entries.push_back(mode);
        row.tableIndex = int(table.rows.size());
        table.rows.push_back(row);
        return CItem::CreateItem(&table.rows.back());
    }

    // The thrower's round made for an order at the point and launched at once.
    CSlowProjectile* Throw(CTactUnit& thrower, const Vector3& at, const CItem* item, bool missing = true)
    {
        CAttackParam p(&thrower, at);
        CAtomicPlan plan(PA_USE, 0, 10, p.Clone(), SStance(), SStance(), thrower.currentData->field, SFieldId(), 0,
                         0, false, true);
        CSlowProjectile* round = projectiles->CreateSlowProjectile(item, plan);
        if (!missing)
            round->deviation = Vector3(0.0f, 0.0f, 0.0f);
        projectiles->LaunchSlowProjectile(round->id, item);
        return round;
    }

    // Ticks until the manager has no projectile in flight (at most the limit); the ticks run.
    int Fly(int limit = 600)
    {
        int n = 0;
        while (!projectiles->GetLaunched().empty() && n < limit) {
            mng->SetStandaloneTick(mng->GetGameTick() + 1);
            projectiles->Tick();
            ++n;
        }
        return n;
    }

    static int Damage(const CTactUnit& u)
    {
        const CCharacter* c = u.GetStratUnit()->GetCharacter();
        return c->health.GetDamageLayer(1) + c->health.GetDamageLayer(2) + c->health.GetDamageLayer(3);
    }

    CInfluenceAreaSolver solver;
    CItemEffects effects;
};

TEST_F(SlowProjectiles, AGrenadeFliesItsArcAboveTheStraightLineAndExplodesWhereItLands)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& near = Plain(ENEMY_SQUAD, u"Near", F(2, 8));
    CTactUnit& far = Plain(ENEMY_SQUAD, u"Far", F(12, 18));
    SetSkill(eve, 3, 12.0f);   // a thrower whose miss is small
    const std::unique_ptr<CItem> grenade = Grenade("Blast grenade", itemeffects::EFFECT_EXPLOSION, 40.0f, 1.0f);
    const Vector3 target = FieldPos(F(2, 8));
    CSlowProjectile* round = Throw(eve, target, grenade.get());
    ASSERT_TRUE(round->launched);
    EXPECT_EQ(round->flightType, CSlowProjectile::FLIGHT_BALLISTIC);
    EXPECT_GT(round->launchElevation, 0.5f);
    ASSERT_GT(round->flightTime, 0.0f);

    // Halfway through its flight it is above the straight line from the hand to the landing point.
    const int half = int(round->flightTime * 30.0f / 2.0f);
    for (int i = 0; i < half; ++i) {
        mng->SetStandaloneTick(mng->GetGameTick() + 1);
        projectiles->Tick();
    }
    ASSERT_FALSE(projectiles->GetLaunched().empty());
    const Vector3 at = round->GetPosition();
    const float share = round->time / round->flightTime;
    const float straightZ = round->fromPos.z + round->distanceVec.z * share;
    EXPECT_GT(at.z, straightZ + 20.0f);
    round->UpdateDraw(0.0f);
    EXPECT_NEAR(round->drawPos.z, round->lastActPos.z, 1e-3f) << "a frame at the last tick draws it there";
    round->UpdateDraw(1.0f);
    EXPECT_NEAR(round->drawPos.z, at.z, 1e-3f);

    const int before = Damage(near), farBefore = Damage(far);
    const int ticks = Fly();
    EXPECT_LT(ticks, 120) << "it exploded; it did not just expire";
    EXPECT_GT(Damage(near), before) << "the unit by the landing point is hurt";
    EXPECT_EQ(Damage(far), farBefore) << "a unit far away is not";
}

// A round comes down on the floor and goes off there: no tick of its flight takes it below the
// floor's top (z 0), however far it flies, and it explodes rather than expiring.
TEST_F(SlowProjectiles, AGrenadeStopsOnTheFloorItLandsOnAndExplodesThere)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    const std::unique_ptr<CItem> grenade = Grenade("Blast grenade", itemeffects::EFFECT_EXPLOSION, 40.0f, 1.0f);
    for (const SFieldId target : {F(2, 5), F(3, 9), F(9, 14), F(16, 4)}) {
        CSlowProjectile* round = Throw(eve, FieldPos(target), grenade.get(), false);
        const int id = round->id;
        float lowest = round->fromPos.z;
        int ticks = 0;
        for (; ticks < 600 && projectiles->FindLaunched(id); ++ticks) {
            lowest = std::min(lowest, projectiles->FindLaunched(id)->GetPosition().z);
            mng->SetStandaloneTick(mng->GetGameTick() + 1);
            projectiles->Tick();
        }
        EXPECT_GT(lowest, -0.5f) << "to " << target.x << ", " << target.y;
        EXPECT_LT(ticks, 150) << "it exploded; it did not just expire";
    }
}

TEST_F(SlowProjectiles, ABurningRoundHitsNobodyButSetsTheGroundAlight)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& near = Plain(ENEMY_SQUAD, u"Near", F(2, 8));
    SetSkill(eve, 3, 12.0f);
    const std::unique_ptr<CItem> bottle = Grenade("Fire bottle", itemeffects::EFFECT_FIRE_OR_ACID, 40.0f, 1.0f);
    Throw(eve, FieldPos(F(2, 8)), bottle.get());
    const int before = Damage(near);
    Fly();
    EXPECT_EQ(Damage(near), before);
    EXPECT_EQ(solver.GetEffects().size(), 1u) << "the field it landed on burns";
}

TEST_F(SlowProjectiles, ARoundLaunchedAtItsTargetEndsThereAtOnce)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    const std::unique_ptr<CItem> grenade = Grenade("Blast grenade", itemeffects::EFFECT_EXPLOSION, 40.0f, 1.0f);
    // The target is the launch point itself: no flight time, no division by it.
    Vector3 above = eve.GetWorldPosition();
    above.z += CSlowProjectile::LAUNCH_RAISE;
    CSlowProjectile* round = Throw(eve, above, grenade.get(), false);
    EXPECT_EQ(round->flightTime, 0.0f);
    const int ticks = Fly();
    EXPECT_LE(ticks, 1);
}

TEST_F(SlowProjectiles, LoadedIdsOfGoneUnitsBecomeNone)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CSlowProjectile round(CSlowProjectile::FLIGHT_BALLISTIC, CSlowProjectile::TRIGGER_LIFETIME);
    round.fromUnitId = eve.id;
    round.toUnitId = 77;
    olk::CAssertReturnScope reporting;
    round.ResolveUnits(mng.get());
    EXPECT_EQ(round.shooter, &eve);
    EXPECT_EQ(round.toUnitId, -1);
    EXPECT_EQ(round.target, nullptr);
    round.fromUnitId = 55;
    round.ResolveUnits(mng.get());
    EXPECT_EQ(round.fromUnitId, -1);
    EXPECT_EQ(round.shooter, nullptr);
}

TEST_F(SlowProjectiles, TheDelayCountersHoldArmingAndExploding)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& near = Plain(ENEMY_SQUAD, u"Near", F(2, 4));
    (void)near;
    const std::unique_ptr<CItem> grenade = Grenade("Blast grenade", itemeffects::EFFECT_EXPLOSION, 40.0f, 1.0f);
    Vector3 above = eve.GetWorldPosition();
    above.z += CSlowProjectile::LAUNCH_RAISE;
    CSlowProjectile* round = Throw(eve, above, grenade.get(), false);
    round->slowProjData.triggerCountDown = -3;   // armed after three ticks
    round->slowProjData.lifeTime = -2;           // and bursts two ticks after triggering
    const int ticks = Fly();
    EXPECT_EQ(ticks, 3 + 1 + 2) << "three counting ticks, the arming tick, two more, then the burst";
}

}   // namespace
