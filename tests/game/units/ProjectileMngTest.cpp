// The projectile manager: attack registrations and the attack infos they keep on the units, the
// attack evaluation of shots, blows and throws, and the slow projectiles it prepares, launches,
// advances and deletes.

#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/HitChance.h"
#include "game/units/combat/CSlowProjectile.h"
#include "tests/game/units/SightTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace unittest;

namespace {

// Units are placed in a projectile world, attacks are registered or projectiles launched, and the
// outcome is read back from the units' attackInfos and from the manager's registration, prepared
// and launched lists. Param makes an attack parameter that the fixture owns, and Register hands
// the manager a raw pointer to it, so a parameter must live as long as its registration. Expected
// chances are mostly not literals: they come from calling the unit manager's own chance functions
// with the arguments the projectile manager ought to have used. Projectiles move only when a test
// sets the standalone tick and then calls Tick.
class Projectiles : public ProjectileWorld
{
protected:
    // The order matters: the unit manager lets go of the projectile manager first, then that
    // manager is destroyed while the parameters its registrations point to still exist, and only
    // then do the parameters and the world go.
    void TearDown() override
    {
        mng->SetProjectileMng(nullptr);
        projectiles.reset();
        params.clear();
        ProjectileWorld::TearDown();
    }

    CAttackParam& Param(int toDo, int targetUnitId, SFieldId field = SFieldId())
    {
        params.push_back(std::make_unique<CAttackParam>());
        CAttackParam& p = *params.back();
        // Registrations are withdrawn by this id, so two parameters must not share one.
        p.id = CActionParam::NextId();
        p.toDo = toDo;
        p.targetUnitId = targetUnitId;
        p.targetUnit = mng->GetUnit(targetUnitId);
        p.targetField = field;
        return p;
    }

    // The shot starts at the shooter's aim point and current field. The fixed 15 and 4 appear
    // again in the ComputeHitChances calls that work out expected values, so change them together.
    void Register(CTactUnit& shooter, CAttackParam& p, int tick, SAccuracyData acc, bool melee = false,
                  bool explosion = false)
    {
        p.shooter = &shooter;
        p.shooterId = shooter.id;
        projectiles->RegisterAttack(p.id, &p, shooter.id, CProjectileMng::AimPointOnUnit(shooter),
                                    shooter.currentData->field, tick, acc, 15, 0, 1, 2, explosion, 4, melee);
    }

    // Returns null when the unit has no element for that shooter. The pointer leads into the
    // unit's own list, where removing an element moves the later ones up, so look it up again
    // after registrations change.
    static const CAttackInfo* Info(const CTactUnit& u, int fromUnitId)
    {
        for (const CAttackInfo& i : u.attackInfos)
            if (i.fromUnitId == fromUnitId)
                return &i;
        return nullptr;
    }

    // Held by pointer, so references returned by Param survive the vector's growth. The elements
    // stand in the order of the Param calls, which is how tests can name params[0] or params[1].
    std::vector<std::unique_ptr<CAttackParam>> params;
};

// The two curves differ clearly, so the resulting chance tells which of two registrations was
// evaluated.
const SAccuracyData CURVE_A{2.0f, 0.5f, 0.0f, 0.0f};
const SAccuracyData CURVE_B{50.0f, 0.1f, 0.0f, 0.0f};

}   // namespace

// Both attacks count, but only the one at tick 10 with CURVE_A decides the chance; the one at tick
// 12 with CURVE_B must leave no trace in it.
TEST_F(Projectiles, OneShooterOnOneTargetIsEvaluatedOnceByItsFirstRegistration)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    Register(eve, Param(3, tom.id), 10, CURVE_A);
    Register(eve, Param(3, tom.id), 12, CURVE_B);
    const CAttackInfo* info = Info(tom, eve.id);
    ASSERT_NE(info, nullptr);
    // number counts the shooter's registrations whatever they aim at, while numberForUnit counts
    // those aimed at the unit that holds the element.
    EXPECT_EQ(info->number, 2);
    EXPECT_EQ(info->numberForUnit, 2);
    EXPECT_TRUE(info->show);
    EXPECT_TRUE(info->target);
    std::vector<SHitChance> expected;
    // The 1.0f and the false after it are the values of a single shot; the burst test passes 0.8f
    // and true in their place.
    const SHitChance h = mng->ComputeHitChances(eve.id, CProjectileMng::AimPointOnUnit(eve), tom.id,
                                                CProjectileMng::AimPointOnUnit(tom), 100.0f, CURVE_A, 15, 4, 0, 1.0f,
                                                false, true, expected);
    // The info keeps whole percents, rounded half up: a chance of 0.456 becomes 45.6, plus 0.5 is
    // 46.1, and the floor gives 46.
    EXPECT_EQ(info->chanceToHit, int(std::floor(100 * h.chanceToHit + 0.5f)));
    // The target's summaries follow.
    EXPECT_EQ(tom.numValidAttackInfos, 1);
    // Eve is the only attacker, so the maxima over Tom's elements must equal the values of her
    // single one.
    EXPECT_EQ(tom.maxAttackInfoNumber, 2);
    EXPECT_EQ(tom.maxAttackInfoChance, info->chanceToHit);
    EXPECT_EQ(tom.maxAttackInfoChanceOcclusion, info->chanceToHitWithOcclusion);
    EXPECT_TRUE(tom.attackInfosIsTarget);
    // The shooter's own info counts its registrations too, aimed at another unit.
    const CAttackInfo* own = Info(eve, eve.id);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->number, 2);
    EXPECT_EQ(own->numberForUnit, 0);
}

// The shooter outranks the tick: Ned registers first and for tick 5, yet ends last. Eve's ticks 9,
// 3 and 9 become 3, 9, 9, with the two equal ones in order of arrival.
TEST_F(Projectiles, RegistrationsKeepTheirOrderByShooterThenTick)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& ned = Plain(PLAYER_SQUAD, u"Ned", F(4, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    Register(ned, Param(3, tom.id), 5, CURVE_A);
    Register(eve, Param(3, tom.id), 9, CURVE_A);
    Register(eve, Param(3, tom.id), 3, CURVE_A);
    CAttackParam& same = Param(3, tom.id);
    Register(eve, same, 9, CURVE_A);
    const auto& regs = projectiles->GetRegistrations();
    ASSERT_EQ(regs.size(), 4u);
    EXPECT_EQ(regs[0].fromTick, 3);
    EXPECT_EQ(regs[1].fromTick, 9);
    EXPECT_EQ(regs[2].fromAttackParamId, same.id) << "behind its equal";
    EXPECT_EQ(regs[3].fromUnitId, ned.id);
    // The manager marks the parameter itself, so its holder can tell that a registration exists.
    EXPECT_TRUE(same.registered);
}

// Only the first registration of a shooter is evaluated, even when the later one aims somewhere
// else. The later one still counts in number.
TEST_F(Projectiles, AShooterAimingAtTwoFieldsIsEvaluatedOnce)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(8, 2));
    // The first aims far from Tom, the second at his field: had it been evaluated, Tom would show it.
    Register(eve, Param(1, -1, F(2, 18)), 10, CURVE_A);
    Register(eve, Param(1, -1, F(8, 2)), 11, CURVE_A);
    const CAttackInfo* info = Info(tom, eve.id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->number, 2);
    // Both attacks aim at fields, so none counts as aimed at Tom, although the second names the
    // field he stands on.
    EXPECT_EQ(info->numberForUnit, 0);
    EXPECT_FALSE(info->show);
    // Once the first goes, the second is the first.
    projectiles->UnregisterAttack(params[0]->id);
    // UnregisterAttack brings the infos up to date by itself; no call of UpdateAttackInfos is
    // needed here.
    info = Info(tom, eve.id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->number, 1);
    EXPECT_TRUE(info->show);
    EXPECT_GT(info->chanceToHit, 0);
}

// Eve's count on Tom falls from 2 to 1 and her element stays; with her second withdrawal the
// element goes and Ned's is the only one left.
TEST_F(Projectiles, RemovingTheLastRegistrationRemovesTheElement)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& ned = Plain(PLAYER_SQUAD, u"Ned", F(4, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    Register(ned, Param(3, tom.id), 1, CURVE_A);
    Register(eve, Param(3, tom.id), 2, CURVE_A);
    Register(eve, Param(3, tom.id), 3, CURVE_A);
    // params[0] is Ned's attack, params[1] and params[2] are Eve's.
    projectiles->UnregisterAttack(params[1]->id);
    ASSERT_NE(Info(tom, eve.id), nullptr);
    EXPECT_EQ(Info(tom, eve.id)->number, 1);
    EXPECT_EQ(Info(tom, eve.id)->numberForUnit, 1);
    projectiles->UnregisterAttack(params[2]->id);
    EXPECT_EQ(Info(tom, eve.id), nullptr);
    ASSERT_EQ(tom.attackInfos.size(), 1u);
    EXPECT_EQ(tom.attackInfos[0].fromUnitId, ned.id) << "the following elements move up";
    projectiles->UnregisterAttack(999999);   // none: nothing
    projectiles->UnregisterAttack(0);
    EXPECT_EQ(projectiles->GetRegistrations().size(), 1u);
}

// A blow skips the accuracy curve: the target gets 100 with and without occlusion, and an enemy
// standing close by gets nothing.
TEST_F(Projectiles, AMeleeBlowIsCertainForItsTargetOnly)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 4));
    CTactUnit& bob = Plain(ENEMY_SQUAD, u"Bob", F(4, 4));
    Register(eve, Param(3, tom.id), 1, CURVE_A, true);
    const CAttackInfo* info = Info(tom, eve.id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->chanceToHit, 100);
    EXPECT_EQ(info->chanceToHitWithOcclusion, 100);
    EXPECT_TRUE(info->target);
    // Bob has an element for Eve although she cannot hit him. Whether there is a chance to display
    // is told by show, not by the element's presence.
    ASSERT_NE(Info(bob, eve.id), nullptr);
    EXPECT_FALSE(Info(bob, eve.id)->show);
    EXPECT_EQ(Info(bob, eve.id)->chanceToHit, 0);
}

TEST_F(Projectiles, ABlockedLineOfFireShowsNoChance)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 10));
    // Row 6 lies midway between Eve's row 2 and Tom's row 10, so the straight line of fire has to
    // cross the wall.
    WallAcrossY(FieldPos(F(2, 6)).y, 1000.0f);
    Register(eve, Param(3, tom.id), 1, CURVE_A);
    ASSERT_NE(Info(tom, eve.id), nullptr);
    EXPECT_FALSE(Info(tom, eve.id)->show);
    scene.boxes.clear();
    // Clearing the boxes changes the scene without going through the manager, so the infos are
    // evaluated again by an explicit call.
    projectiles->UpdateAttackInfos();
    EXPECT_TRUE(Info(tom, eve.id)->show);
}

// The target lies 600 away and the limit is 500, so EvaluateAttack must return before it touches
// the caller's results.
TEST_F(Projectiles, ExplosionsBeyondTheirMaximumRangeAreNotEvaluated)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    Plain(ENEMY_SQUAD, u"Tom", F(2, 14));
    const Vector3 from = FieldPos(F(2, 2));
    const Vector3 to(from.x, from.y + 600.0f, from.z);
    const float maxRange = 500.0f, radius = 40.0f;
    CAttackQuery q;
    q.fromUnitId = eve.id;
    // The query holds pointers to the caller's values, so these must outlive the call; a null
    // pointer means that the value is not given.
    q.fromPos = &from;
    q.targetPos = &to;
    q.explosion = true;
    q.maxRange = &maxRange;
    q.blastRadius = &radius;
    q.accuracyData = &CURVE_A;
    // A made-up entry for unit 42 stands in the list beforehand. An early return leaves it there,
    // whereas a list that had been cleared or filled anew would show.
    std::vector<SHitChance> results{SHitChance{42, 0.5f, 0.5f, 0.0f, false}};
    projectiles->EvaluateAttack(q, results);
    ASSERT_EQ(results.size(), 1u) << "left as it was";
    EXPECT_EQ(results[0].unitId, 42);
    // The range limit is taken away as well, so that the absent accuracy data alone must stop this
    // evaluation.
    q.accuracyData = nullptr;
    q.maxRange = nullptr;
    projectiles->EvaluateAttack(q, results);
    EXPECT_EQ(results.size(), 1u);
}

// The result must be the plain explosion chances times one factor, which depends on the blast
// radius and on the thrower's aim mode.
TEST_F(Projectiles, AThrowScalesTheBlastByItsDistanceAndTheThrowersSkill)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    (void)tom;
    const Vector3 from = FieldPos(F(2, 2));
    // Fields are 50 wide, so 200 is four fields on: the blast is centred on Tom's field and has
    // somebody to reach.
    const Vector3 to(from.x, from.y + 200.0f, from.z);
    const SAccuracyData throwData{2.0f, 0.5f, 50.0f, 50.0f};
    struct Case
    {
        float radius;
        int aimMode;
        // With a radius of 40 the factor is 1/1.2, about 0.833, in aim mode 0 and 1.2 to the power
        // -1.5, about 0.761, in aim mode 1. A radius of 0 leaves the chances unscaled.
        float factor;
    } cases[] = {{40.0f, 0, 1.0f / 1.2f}, {40.0f, 1, std::pow(1.2f, -1.5f)}, {0.0f, 0, 1.0f}};
    for (const Case& c : cases) {
        // The aim mode is taken from the thrower's unit; the query does not carry it.
        eve.planingAimMode = c.aimMode;
        CAttackQuery q;
        q.fromUnitId = eve.id;
        q.fromPos = &from;
        q.targetPos = &to;
        q.explosion = true;
        q.blastRadius = &c.radius;
        q.accuracyData = &throwData;
        std::vector<SHitChance> results, plain;
        projectiles->EvaluateAttack(q, results);
        mng->ComputeExplosionChances(to, throwData, plain);
        ASSERT_EQ(results.size(), plain.size());
        // Two empty lists would also be equal in size and the loop below would then check nothing.
        ASSERT_FALSE(results.empty());
        for (size_t i = 0; i < results.size(); ++i) {
            EXPECT_NEAR(results[i].chanceToHit, plain[i].chanceToHit * c.factor, 1e-5f) << c.radius;
            EXPECT_NEAR(results[i].third, plain[i].third * c.factor, 1e-5f);
        }
    }
}

// EvaluateAttack has to turn three rounds with recoil 4 into the 0.8f and true that the direct
// call below is given.
TEST_F(Projectiles, ABurstWidensTheCurveByItsRecoil)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    const SAccuracyData rifle{0.0f, 0.0f, 50.0f, 90.0f};
    const Vector3 from = CProjectileMng::AimPointOnUnit(eve);
    const Vector3 to = CProjectileMng::AimPointOnUnit(tom);
    CAttackQuery q;
    q.fromUnitId = eve.id;
    q.targetUnitId = tom.id;
    q.fromPos = &from;
    q.targetPos = &to;
    q.accuracyData = &rifle;
    q.roundCount = 3;
    q.recoil = 4;
    std::vector<SHitChance> results, expected;
    projectiles->EvaluateAttack(q, results);
    const SHitChance h = mng->ComputeHitChances(eve.id, from, tom.id, to, 100.0f, rifle, 15, 4, 0, 0.8f, true,
                                                true, expected);
    ASSERT_FALSE(results.empty());
    // The results may hold units other than the target, so Tom's entry is searched by its id.
    const SHitChance* got = nullptr;
    for (const SHitChance& r : results)
        if (r.unitId == tom.id)
            got = &r;
    ASSERT_NE(got, nullptr);
    EXPECT_FLOAT_EQ(got->chanceToHit, h.chanceToHit);
    // And differs from the single shot.
    std::vector<SHitChance> single;
    const SHitChance one = mng->ComputeHitChances(eve.id, from, tom.id, to, 100.0f, rifle, 15, 4, 0, 1.0f, false,
                                                  true, single);
    // Without this the equality above could hold even if rounds and recoil had no effect at all.
    EXPECT_NE(one.chanceToHit, h.chanceToHit);
}

// Two throws, over 50 and 500 units, pass from the prepared list to the launched one and fly until
// the nearer has ended; a third is dropped before its launch.
TEST_F(Projectiles, SlowProjectilesArePreparedLaunchedAdvancedAndDeleted)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    const Vector3 ground = FieldPos(F(2, 2));
    CAttackParam& nearP = Param(2, -1);
    nearP.targetPoint = Vector3(ground.x, ground.y + 50.0f, ground.z);   // the next field
    CAttackParam& farP = Param(2, -1);
    farP.targetPoint = Vector3(ground.x, ground.y + 500.0f, ground.z);
    // Register is not used here, so the shooter has to be filled in by hand.
    nearP.shooter = farP.shooter = &eve;
    // The fixture already owns nearP, so the plan is given a clone of its own.
    CAtomicPlan nearPlan(PA_USE, 0, 10, nearP.Clone(), SStance(), SStance(), F(2, 2), SFieldId(), 0, 0, false, true);
    CAtomicPlan farPlan(PA_USE, 0, 10, farP.Clone(), SStance(), SStance(), F(2, 2), SFieldId(), 0, 0, false, true);
    CSlowProjectile* a = projectiles->CreateSlowProjectile(nullptr, nearPlan);
    CSlowProjectile* b = projectiles->CreateSlowProjectile(nullptr, farPlan);
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(b->flightType, CSlowProjectile::FLIGHT_BALLISTIC) << "without a rocket launcher it is thrown";
    EXPECT_EQ(projectiles->GetPrepared().size(), 2u);
    projectiles->LaunchSlowProjectile(a->id, nullptr);
    projectiles->LaunchSlowProjectile(b->id, nullptr);
    projectiles->LaunchSlowProjectile(0, nullptr);   // no such id: nothing
    ASSERT_EQ(projectiles->GetLaunched().size(), 2u);
    EXPECT_TRUE(projectiles->GetPrepared().empty());
    // The loop below stops at the first projectile to go, which is sure to be the nearer one only
    // if the other flies longer.
    ASSERT_GT(b->flightTime, a->flightTime);
    // Each goes within a few ticks of the end of its flight (the way is probed every fifth tick),
    // the nearer one first.
    const int nearTicks = int(std::ceil(a->flightTime * 30.0f));
    // nearTicks was worked out beforehand because a no longer exists once it has exploded. The
    // bound of 100 ticks ends the loop even if nothing explodes.
    int tick = 0;
    while (projectiles->GetLaunched().size() == 2 && tick < 100) {
        // The tick is set before Tick is called, since no game runs here to move the time on.
        mng->SetStandaloneTick(++tick);
        projectiles->Tick();
    }
    EXPECT_GE(tick, nearTicks);
    // A flight of 0.5 s is 15 ticks at 30 a second; with a probe every fifth tick the end may be
    // noticed up to 4 ticks late, so ticks 15 to 19 would be accepted.
    EXPECT_LE(tick, nearTicks + 4);
    ASSERT_EQ(projectiles->GetLaunched().size(), 1u) << "the exploded one goes in its tick";
    // Launching moves the same object from one list to the other, so the pointer from
    // CreateSlowProjectile still identifies it.
    EXPECT_EQ(projectiles->GetLaunched()[0].val.get(), b);
    EXPECT_GT(b->GetPosition().Distance(b->fromPos), 1.0f) << "the next still advanced";
    // A prepared projectile that its plan drops is deleted.
    CSlowProjectile* c = projectiles->CreateSlowProjectile(nullptr, farPlan);
    projectiles->DeletePreparedSlowProjectile(c->id);
    EXPECT_TRUE(projectiles->GetPrepared().empty());
}

// At launch the registration passes from the plan's parameter to the projectile, so the threat
// stays displayed on Tom while the grenade is in the air and ends with it.
TEST_F(Projectiles, ALaunchedRegisteredProjectileCarriesItsRegistrationUntilItGoes)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 5));
    CAttackParam& p = Param(3, tom.id);
    p.shooter = &eve;
    CAtomicPlan plan(PA_USE, 0, 10, p.Clone(), SStance(), SStance(), SFieldId(), SFieldId(), 0, 0, false, true);
    CSlowProjectile* grenade = projectiles->CreateSlowProjectile(nullptr, plan);
    // The plan's clone was made before the grenade existed, so the registered parameter must be
    // given the id by hand; the launch finds the grenade through it.
    p.slowProjId = grenade->id;
    Register(eve, p, 5, CURVE_A, false, true);
    ASSERT_NE(Info(tom, eve.id), nullptr);
    projectiles->LaunchRegisteredSlowProjectile(p.id, nullptr);
    // The launch releases the parameter: it is no longer registered and no longer refers to the
    // grenade.
    EXPECT_FALSE(p.registered);
    EXPECT_EQ(p.slowProjId, 0);
    ASSERT_EQ(projectiles->GetRegistrations().size(), 1u);
    const CAttackReg& reg = projectiles->GetRegistrations()[0];
    EXPECT_EQ(reg.fromAttackParamId, 0);
    EXPECT_EQ(reg.fromSlowProjId, grenade->id);
    // The registration now has a parameter of its own and no longer depends on the lifetime of p.
    EXPECT_TRUE(reg.OwnsParam());
    EXPECT_TRUE(grenade->registered);
    projectiles->UnregisterAttack(p.id);   // the plan's parameter no longer names it
    EXPECT_EQ(projectiles->GetRegistrations().size(), 1u);
    for (int i = 0; i < 100 && !projectiles->GetLaunched().empty(); ++i) {
        mng->SetStandaloneTick(i + 1);
        projectiles->Tick();
    }
    EXPECT_TRUE(projectiles->GetLaunched().empty());
    EXPECT_TRUE(projectiles->GetRegistrations().empty()) << "the projectile withdrew it";
    EXPECT_EQ(Info(tom, eve.id), nullptr);
}

// The manager is destroyed with one projectile launched and registered, one merely prepared. No
// Tick runs, so the first cannot end its flight before that.
TEST_F(Projectiles, TheManagerGoesWithProjectilesStillRegistered)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 15));
    CAttackParam& p = Param(3, tom.id);
    p.shooter = &eve;
    CAtomicPlan plan(PA_USE, 0, 10, p.Clone(), SStance(), SStance(), SFieldId(), SFieldId(), 0, 0, false, true);
    p.slowProjId = projectiles->CreateSlowProjectile(nullptr, plan)->id;
    Register(eve, p, 5, CURVE_A, false, true);
    projectiles->LaunchRegisteredSlowProjectile(p.id, nullptr);
    projectiles->CreateSlowProjectile(nullptr, plan);   // a prepared one left over
    // Here the manager goes before the unit manager lets go of it, the reverse of TearDown, which
    // later finds projectiles already empty.
    projectiles.reset();   // no call back into the going manager, nothing leaks
    mng->SetProjectileMng(nullptr);
    SUCCEED();
}

TEST_F(Projectiles, TheMemoryLine)
{
    Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    EXPECT_EQ(projectiles->GetMemoryText(2), "  ProjMng: " + std::to_string(projectiles->GetMemorySize()) + "\n");
    const int empty = projectiles->GetMemorySize();
    // The first unit placed has id 0, which is Eve. The size grows by exactly one registration;
    // the parameter, which the fixture owns, is not counted.
    Register(*mng->GetUnit(0), Param(2, -1), 1, CURVE_A);
    EXPECT_EQ(projectiles->GetMemorySize(), empty + int(sizeof(CAttackReg)));
}
