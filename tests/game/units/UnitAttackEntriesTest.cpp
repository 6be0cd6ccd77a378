// The attack entries in the tick: body hardpoints, aim points and reach, the spread at a point,
// the registration of a player's attack and its withdrawal when the plan drops it, the use entry
// firing, the hit reaction, damage and death, and the repetition of gun fire.

#include "game/strat/people/CCharacter.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/CSlowProjectile.h"
#include "game/units/combat/ItemModes.h"
#include "tests/game/units/SightTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace unittest;

namespace {

// Records what the attacks do to the units they reach.
class RecordingEffects : public IUnitItemEffects
{
public:
    // The three vectors grow together, so one index describes one hit in all of them. The unit is
    // not hurt here: a test that needs real damage has to install other effects.
    void ApplyHit(CTactUnit&, const CItem&, CTactUnit& unit, int hits, bool, int hardpoint) override
    {
        hitUnits.push_back(unit.id);
        hitCounts.push_back(hits);
        hardpoints.push_back(hardpoint);
    }
    void ExplodeAt(CTactUnit&, const CItem&, const Vector3& point) override { impacts.push_back(point); }
    std::vector<int> hitUnits, hitCounts, hardpoints;
    std::vector<Vector3> impacts;
};

class UnitAttackEntries : public ProjectileWorld
{
protected:
    void SetUp() override
    {
        ProjectileWorld::SetUp();
        // A fixed seed makes the random draws of shots and spreads the same in each run, whatever
        // test ran before.
        CTactUnit::SeedCombatRandom(1);
        // The effects are set on the class, not on a unit, and the pointer leads into this
        // fixture. TearDown has to clear it before the fixture is destroyed.
        CTactUnit::SetItemEffects(&effects);
    }
    void TearDown() override
    {
        CTactUnit::SetItemEffects(nullptr);
        // The default hardpoint is shared by all units and outlives a test. The hardpoint test
        // sets it to 9, so 5 is put back here for the tests that follow.
        CTactUnit::SetDefaultHardpoint(5);
        ProjectileWorld::TearDown();
    }

    // Brings the sight tables of all units up to date at tick 200. Units have to be placed before
    // this call, since only those the manager already has are updated.
    void Look()
    {
        Ready();
        mng->SetStandaloneTick(200);
        for (const auto& u : mng->GetUnits())
            u->visibility.UpdateAllTables();
    }

    // The right hand holds a new item of the name (what was there goes).
    CItem* Hold(CTactUnit& u, const char* name)
    {
        // A unit without an inventory gives null, which callers have to check before using the
        // item.
        if (!u.currentData->inventory)
            return nullptr;
        CInventory& inv = *u.currentData->inventory;
        // The hand is emptied first so that the new item finds the slot free; the item taken out
        // is not kept.
        inv.TakeFirstItem(SLOT_RIGHT_HAND);
        EXPECT_TRUE(u.GetStratUnit()->PlaceItem(table.Make(name), SLOT_RIGHT_HAND));
        // The item was placed through the strategic unit but is read back through the current
        // data's inventory, so the result also shows that both lead to the same hand.
        return inv.GetRightHandItem();
    }

    static CAttackParam AtUnit(const CTactUnit& target)
    {
        CAttackParam p;
        p.toDo = 3;
        p.targetUnitId = target.id;
        return p;
    }

    RecordingEffects effects;
};

// The coordinate that stands for no aim point. It is a whole number below 2^24, so a float holds
// it exactly and the tests may compare it with EXPECT_EQ.
constexpr float NONE = -15000000.0f;

}   // namespace

TEST_F(UnitAttackEntries, BodyHardpointsFollowRaceAndSubRace)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CCharacter& c = *u.GetStratUnit()->GetCharacter();
    struct Case
    {
        // The mode matters for some races only: race 10 gives 8 for modes 0 and 1, while race 18
        // gives 4 and then 5. Race 1 with sub-race 7 matches race 8 in modes 0 and 1 (6 and 11),
        // but with sub-race 1 its mode 0 gives 7.
        int race, subRace, mode, hardpoint;
    } cases[] = {{10, 1, 0, 8}, {10, 1, 1, 8}, {18, 1, 0, 4}, {18, 1, 1, 5}, {8, 1, 0, 6},  {8, 1, 1, 11},
                 {8, 1, 2, 5},  {1, 7, 0, 6},  {1, 7, 1, 11}, {1, 1, 0, 7},  {1, 1, 1, 11}, {1, 1, 3, 5}};
    for (const Case& k : cases) {
        c.race = k.race;
        c.subRace = k.subRace;
        EXPECT_EQ(u.GetBodyHardpoint(k.mode), k.hardpoint) << k.race << " " << k.subRace << " " << k.mode;
    }
    // A value other than the usual 5 shows that mode 2 of race 1 really reads the default and not
    // a constant. TearDown restores it.
    CTactUnit::SetDefaultHardpoint(9);
    c.race = 1;
    c.subRace = 1;
    EXPECT_EQ(u.GetBodyHardpoint(2), 9) << "the console's default";
    // Without a body every hardpoint is the model's reference point, and an attack on a unit
    // without one has no target point to show.
    EXPECT_EQ(u.GetHardpointPosition(4).z, u.GetModelPosition().z);
}

TEST_F(UnitAttackEntries, AimPointsDependOnTheItemInTheHand)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    ASSERT_NE(ada.currentData->inventory, nullptr);
    // The soldier comes armed, so the hand has to be emptied before the two checks without a
    // weapon.
    ada.currentData->inventory->TakeFirstItem(SLOT_RIGHT_HAND);
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    const Vector3 hard = tom.GetHardpointPosition(4);
    const Vector3 ground = map->GetFootprintWorldPoint(F(4, 4), 0);
    EXPECT_EQ(ada.GetAimPointOnUnit(tom, 0, 2, 4).x, NONE) << "no weapon";
    EXPECT_EQ(ada.GetAimPointOnField(F(4, 4), 0, 2).z, NONE);
    struct Case
    {
        const char* item;
        // unitDz is added to the height of the target's hardpoint, fieldDz to the height of the
        // ground. The rifle aims 80 below the hardpoint on a unit but at the ground itself on a
        // field; the knife aims at the hardpoint itself and 100 above the ground.
        float unitDz, fieldDz;
    } cases[] = {{"Assault rifle", -80.0f, 0.0f}, {"Browning knife", 0.0f, 100.0f}, {"Grenade launcher", -80.0f, 0.0f}};
    for (const Case& c : cases) {
        ASSERT_NE(Hold(ada, c.item), nullptr) << c.item;
        // The last argument is the hardpoint, 4, the same one whose position was stored in hard
        // above.
        const Vector3 onUnit = ada.GetAimPointOnUnit(tom, 0, 2, 4);
        EXPECT_FLOAT_EQ(onUnit.x, hard.x) << c.item;
        EXPECT_FLOAT_EQ(onUnit.z, hard.z + c.unitDz) << c.item;
        const Vector3 onField = ada.GetAimPointOnField(F(4, 4), 0, 2);
        EXPECT_FLOAT_EQ(onField.z, ground.z + c.fieldDz) << c.item;
    }
}

TEST_F(UnitAttackEntries, ReachByTheKindOfItem)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    // Targets straight along y at height 160 make the distance simply y minus 100. For the knife
    // 459 is 359 away and in reach, while 460 is exactly 360 and is not: its limit is exclusive.
    // The grenade launcher's limit is inclusive, so 3100 (3000 away) is in reach and 3101 is not.
    const Vector3 from(100.0f, 100.0f, 160.0f);
    WallAcrossY(900.0f, 200.0f);   // low: a throw goes over it, a shot through it does not
    struct Case
    {
        const char* item;
        Vector3 to;
        bool inReach;
    } cases[] = {
        {"Browning knife", {100.0f, 459.0f, 160.0f}, true},    // a blow within 360
        {"Browning knife", {100.0f, 461.0f, 160.0f}, false},
        {"Assault rifle", {100.0f, 800.0f, 160.0f}, true},     // bullets: a line of sight
        {"Assault rifle", {100.0f, 1000.0f, 100.0f}, false},   // behind the wall
        {"Frag grenade", {100.0f, 800.0f, 0.0f}, true},        // its mode throws straight: a free line
        {"Frag grenade", {100.0f, 1100.0f, 0.0f}, false},      // behind the wall
        {"Frag grenade", {1500.0f, 100.0f, 160.0f}, false},    // a free line beyond the throw
        {"Grenade launcher", {100.0f, 2900.0f, 0.0f}, true},   // a grenade's arc over the wall
        {"Grenade launcher", {100.0f, 3200.0f, 0.0f}, false},  // beyond 3000
        {"Grenade launcher", {100.0f, 3100.0f, 160.0f}, true}, // at exactly its reach of 3000
        {"Grenade launcher", {100.0f, 3101.0f, 160.0f}, false},
        {"Browning knife", {100.0f, 460.0f, 160.0f}, false},   // a blow reaches less than 360
        {"Medikit", {100.0f, 200.0f, 160.0f}, false},          // reaches nothing
    };
    for (const Case& c : cases) {
        // Each case puts a new item in the hand, so nothing of the previous weapon or its rounds
        // carries over.
        CItem* item = Hold(ada, c.item);
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(ada.IsTargetInReach(from, c.to, item, 0), c.inReach) << c.item << " to y " << c.to.y;
    }
    // Without an item nothing is in reach, not even the point the attack starts from.
    EXPECT_FALSE(ada.IsTargetInReach(from, from, nullptr, 0));
    // From the unit's own position, raised to the eyes.
    Hold(ada, "Browning knife");
    const Vector3 eye = ada.GetWorldPosition();
    // Raising the target by the same 160 as the eyes leaves only the distance along y, so 300 lies
    // within the knife's 360 and 400 beyond it.
    EXPECT_TRUE(ada.CanAttackFrom(Vector3(eye.x, eye.y + 300.0f, eye.z + 160.0f), 0));
    EXPECT_FALSE(ada.CanAttackFrom(Vector3(eye.x, eye.y + 400.0f, eye.z + 160.0f), 0));
    EXPECT_FALSE(ada.CanAttackFrom(eye, 7)) << "no such state";
}

TEST_F(UnitAttackEntries, TheSpreadAtAPointGrowsWithDistanceAndVanishesForSureShots)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    const Vector3 o = ada.GetFirePoint();
    // The offset is drawn at random, so a single zero could be luck. Five draws with an accuracy
    // of 1 must all be exactly zero.
    for (int i = 0; i < 5; ++i) {
        const Vector3 sure = ada.MissOffsetAtPoint(1.0f, Vector3(o.x, o.y + 1000.0f, o.z));
        EXPECT_EQ(sure.Length(), 0.0f);
    }
    float nearSum = 0.0f, farSum = 0.0f;
    for (int i = 0; i < 20; ++i) {
        const Vector3 n = ada.MissOffsetAtPoint(0.0f, Vector3(o.x, o.y + 200.0f, o.z));
        const Vector3 f = ada.MissOffsetAtPoint(0.0f, Vector3(o.x, o.y + 2000.0f, o.z));
        // Even at an accuracy of 0 each component stays within a tenth of the distance: 20 at a
        // distance of 200. The small addition allows for float rounding.
        EXPECT_LE(std::fabs(n.x), 200.0f / 10.0f + 1e-3f);
        EXPECT_LE(std::fabs(n.z), 200.0f / 10.0f + 1e-3f);
        EXPECT_EQ(n.y, 0.0f) << "across a shot along y is along x";
        nearSum += n.Length();
        farSum += f.Length();
    }
    // The far point is ten times as far away, so its offsets should add up to about ten times as
    // much. Asking for more than five times leaves room for the random draws.
    EXPECT_GT(farSum, 5.0f * nearSum);
}

TEST_F(UnitAttackEntries, DamageKillingAndMarkingDead)
{
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    CUnitHealth& health = tom.GetStratUnit()->GetCharacter()->health;
    tom.AddDamage(1, 0, 0);
    EXPECT_EQ(health.GetDamageLayer(1), 1);
    EXPECT_TRUE(tom.IsAlive());
    tom.KillUnit();
    EXPECT_FALSE(tom.IsAlive());
    // The layer is read after the death, so the second KillUnit() and the AddDamage() below are
    // measured against what the killing itself left there.
    const int after = health.GetDamageLayer(1);
    tom.KillUnit();
    tom.AddDamage(5, 0, 0);
    EXPECT_EQ(health.GetDamageLayer(1), after) << "a dead unit takes no more";
    // Being out of life and being marked dead are two separate states: KillUnit() only uses up the
    // health, and the flag waits for MarkDead().
    EXPECT_FALSE(tom.dead);
    tom.MarkDead();
    EXPECT_TRUE(tom.dead);
    // No field is given, so this unit is never on the map, and KillUnit() has to leave its health
    // alone.
    CTactUnit& off = Soldier(ENEMY_SQUAD, u"Off");
    off.KillUnit();
    EXPECT_TRUE(off.IsAlive()) << "not placed";
}

TEST_F(UnitAttackEntries, APlayersHitUnitTakesNoticeOnceIn150Ticks)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    // Puts the last hit 1400 ticks before the one at tick 400, far outside the 150 ticks.
    ada.lastHitTick = -1000;
    mng->SetStandaloneTick(400);
    ada.OnHit(0.6f, 100, Vector3(0, 0, 0), 5);
    EXPECT_EQ(ada.lastHitTick, 400);
    EXPECT_NE(ada.attention, 0) << "the first hit in a while";
    // Cleared by hand, so that a value set by the second hit could not be mistaken for one left by
    // the first.
    ada.attention = 0;
    mng->SetStandaloneTick(500);
    ada.OnHit(0.6f, 100, Vector3(0, 0, 0), 5);
    EXPECT_EQ(ada.attention, 0) << "hit again within 150 ticks";
    // The second hit comes 100 ticks after the first and raises no attention, yet it still moves
    // the time of the last hit. The 150 ticks therefore run from the latest hit, not from the last
    // one that was noticed.
    EXPECT_EQ(ada.lastHitTick, 500);
    // Without a body there is nothing to push.
    EXPECT_EQ(ada.grData->hitParameters.stop, 0);
}

TEST_F(UnitAttackEntries, APlayersUseEntryIsRegisteredUntilThePlanDropsIt)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(8, 2), 0, true);
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 8));
    Look();
    eve.PlanFromNow();
    ASSERT_TRUE(eve.AppendUse(0, AtUnit(tom)));
    // Appending the entry is enough to register the attack; no tick has run since.
    ASSERT_EQ(projectiles->GetRegistrations().size(), 1u);
    const CAttackReg& reg = projectiles->GetRegistrations()[0];
    const CAttackParam* param = eve.GetLastEntry()->GetAttackParam();
    EXPECT_EQ(reg.fromAttackParamId, param->id);
    // The registration points at the parameter that the plan entry holds, not at a copy of it.
    EXPECT_EQ(reg.attackParam, param);
    EXPECT_EQ(reg.fromUnitId, eve.id);
    EXPECT_EQ(reg.fromTick, eve.GetLastEntry()->timeStart);
    EXPECT_EQ(reg.hand, 2);
    EXPECT_FALSE(reg.explosion);
    EXPECT_FALSE(reg.melee);
    EXPECT_GT(reg.accuracyData.range, 0.0f);
    EXPECT_TRUE(param->registered);
    bool shown = false;
    // Tom's list may hold more than this attack, so it is searched for an info that comes from Eve
    // and also names him as the target.
    for (const CAttackInfo& info : tom.attackInfos)
        shown = shown || (info.fromUnitId == eve.id && info.target);
    EXPECT_TRUE(shown) << "the target lists the attack";

    // An enemy's attack is not registered.
    foe.PlanFromNow();
    ASSERT_TRUE(foe.AppendUse(0, AtUnit(eve)));
    // The count is still Eve's one registration, although Foe's entry was appended successfully.
    EXPECT_EQ(projectiles->GetRegistrations().size(), 1u);

    // The plan drops the entry: the registration is withdrawn at the next update.
    eve.PlanFromNow();
    projectiles->UpdateAttackInfos();
    EXPECT_TRUE(projectiles->GetRegistrations().empty());
    for (const CAttackInfo& info : tom.attackInfos)
        EXPECT_NE(info.fromUnitId, eve.id);
}

TEST_F(UnitAttackEntries, AGrenadesPreparedFlightGoesWithItsEntry)
{
    // An enemy throws here, so no registration is involved and only the list of prepared
    // projectiles is tested.
    CTactUnit& eve = Soldier(ENEMY_SQUAD, u"Eve", F(2, 2), 0, true);
    Hold(eve, "Frag grenade");
    CAttackParam at;
    at.toDo = 2;
    at.targetPoint = FieldPos(F(2, 8));
    eve.PlanFromNow();
    ASSERT_TRUE(eve.AppendUse(0, at));
    // The flight is worked out when the entry is planned, before the tick ever reaches the throw.
    ASSERT_EQ(projectiles->GetPrepared().size(), 1u);
    eve.PlanFromNow();   // the order is cut before the throw
    // Unlike a registration, which stays until the next UpdateAttackInfos(), the prepared flight
    // is gone as soon as the plan is cut.
    EXPECT_TRUE(projectiles->GetPrepared().empty());
}

TEST_F(UnitAttackEntries, TheUseEntryFiresInTheTick)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 4));
    Look();
    CItem* rifle = eve.GetHandItem(2, 0, true);
    ASSERT_NE(rifle, nullptr);
    // Read before planning, so that the comparison below covers both the planning and the firing:
    // planning must not use up a round.
    const int before = eve.GetHandRounds(2, 0);
    tom.lastHitTick = -1000;
    eve.PlanFromNow();
    ASSERT_TRUE(eve.AppendUse(4, AtUnit(tom)));
    ASSERT_TRUE(eve.AppendIdle());
    // The idle entry is the last one, so the use entry lies one before it. Its length has to be
    // read now, before the ticks run through it.
    const int use = eve.GetPlan().Last() - 1;
    const int32_t length = eve.GetPlan().At(use)->timeLength;
    // Two ticks more than the entry lasts carry the unit through the whole use and into the idle.
    Ticks(length + 2);
    EXPECT_EQ(eve.GetHandRounds(2, 0), before - 1) << "one round per use";
    // Tom stands at the same x and at a larger y, which is direction 0.
    EXPECT_EQ(eve.currentData->stance.dir, 0) << "turned toward the target";
    // Whether the shot hits depends on the random draw, so both outcomes are accepted. A hit has
    // to reach Tom at hardpoint 4; a miss has to be logged and to leave exactly one impact.
    const bool hit = !effects.hitUnits.empty();
    if (hit) {
        EXPECT_EQ(effects.hitUnits[0], tom.id);
        EXPECT_EQ(effects.hardpoints[0], 4);
        EXPECT_EQ(tom.lastHitTick, -1000) << "only a player's unit counts its hits";
    } else {
        ASSERT_FALSE(LoggedTypes().empty());
        EXPECT_EQ(LoggedTypes().back(), "UNIT_MISS");
        EXPECT_EQ(effects.impacts.size(), 1u) << "the impact where the shot landed";
    }
}

TEST_F(UnitAttackEntries, GunFireIsRepeatedOnlyWhenNothingElseIsPlanned)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 8));
    Look();
    Reveal(tom, eve);
    const CItem* rifle = eve.GetHandItem(2, 0, false);
    ASSERT_NE(rifle, nullptr);
    struct Case
    {
        bool waitAfter;
        // In the first case the expected result is asked of the rifle's own mode, so the test
        // holds whether or not the mode is gun fire. With a wait behind the attack the answer is
        // no for any weapon.
        bool repeated;
    } cases[] = {{false, IsGunFireMode(*rifle)}, {true, false}};
    for (const Case& c : cases) {
        eve.PlanFromNow();
        ASSERT_TRUE(eve.AppendUseEnd(0, AtUnit(tom)));
        // RepeatAttack() takes the absolute index of the attack's end entry, so it is kept before
        // anything is appended behind it.
        const int end = eve.GetPlan().Last();
        if (c.waitAfter) {
            ASSERT_TRUE(eve.AppendWait(5));
        }
        // The closing idle does not count as something planned: the first case has it too and may
        // still repeat.
        ASSERT_TRUE(eve.AppendIdle());
        const int last = eve.GetPlan().Last();
        EXPECT_EQ(eve.RepeatAttack(end), c.repeated) << c.waitAfter;
        // A repeat has to lengthen the plan, and a refusal must leave its end where it was. The
        // return value alone would not show either.
        EXPECT_EQ(eve.GetPlan().Last() > last, c.repeated) << "the attack order planned again";
    }
}

namespace {

// Counts the attack entries of a plan by action, and the use entries whose parameter is
// registered with the projectile manager or holds a prepared projectile.
struct AttackPlanCount
{
    int aims = 0, begins = 0, uses = 0, ends = 0, registered = 0, prepared = 0;
};

// Walks the absolute indices from Begin() to Last(). A comparison adds 1 when it holds and 0 when
// it does not. The two counts taken from the parameter concern use entries alone, so neither can
// exceed uses.
AttackPlanCount CountAttackEntries(const CAtomicPlanQueue& plan)
{
    AttackPlanCount n;
    for (int i = plan.Begin(); i <= plan.Last(); ++i) {
        const CAtomicPlan* e = plan.At(i);
        n.aims += e->action == PA_AIM;
        n.begins += e->action == PA_USE_BEGIN;
        n.ends += e->action == PA_USE_END;
        if (e->action != PA_USE)
            continue;
        ++n.uses;
        const CAttackParam* p = e->GetAttackParam();
        // A use entry may come without a parameter; it then counts as a use but as neither
        // registered nor prepared.
        n.registered += p && p->registered;
        n.prepared += p && p->slowProjId > 0;
    }
    return n;
}

// Hurts every unit a hit reaches enough to stun it, and hears what the statistics are told.
class HurtingEffects : public IUnitItemEffects
{
public:
    void ApplyHit(CTactUnit&, const CItem&, CTactUnit& unit, int, bool, int) override
    {
        // All the unit's hit points go into the third kind of damage and none into the first two,
        // so a single hit is enough to end IsUnhurt().
        unit.AddDamage(0, 0, unit.GetStratUnit()->GetCharacter()->health.GetMaxHitPoints());
    }
};

class HeardStatistics : public IUnitStatistics
{
public:
    // The attacker comes first in the pair and the wounded unit second, in the order the calls
    // arrive.
    void Wounded(int sourceId, int targetId) override { wounds.push_back({sourceId, targetId}); }
    std::vector<std::pair<int, int>> wounds;
};

}   // namespace

TEST_F(UnitAttackEntries, TheAttackOrderPlansThroughTheAttackEntries)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(8, 2), 0, true);
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 8));
    CTactUnit& pat = Plain(PLAYER_SQUAD, u"Pat", F(8, 8));
    Look();
    // Each attacker has to know its target before the manager accepts the order, so Tom is
    // revealed to Eve and Pat to Foe.
    Reveal(tom, eve);
    Reveal(pat, foe);
    struct Case
    {
        const char* who;
        CTactUnit* unit;
        CTactUnit* target;   // null: a point
        const char* item;   // null: the rifle it carries
        // Registration follows the side and preparation follows the item. That makes the player's
        // grenade both registered and prepared, the enemy's grenade only prepared, and the enemy's
        // shot neither.
        bool registered;    // the player's attacks are registered
        bool prepared;      // a thrown item's flight is prepared
    } cases[] = {
        {"a player's shot", &eve, &tom, nullptr, true, false},
        {"an enemy's shot", &foe, &pat, nullptr, false, false},
        {"an enemy's grenade", &foe, nullptr, "Frag grenade", false, true},
        {"a player's grenade", &eve, nullptr, "Frag grenade", true, true},
    };
    for (const Case& c : cases) {
        if (c.item) {
            ASSERT_NE(Hold(*c.unit, c.item), nullptr) << c.who;
            mng->SimulatePlayerPlans();   // the planned state holds it too
        }
        // The sizes are taken in each pass, so the checks measure what this order adds and later
        // what taking it back removes.
        const size_t regsBefore = projectiles->GetRegistrations().size();
        const size_t preparedBefore = projectiles->GetPrepared().size();
        const Vector3 point = FieldPos(F(2, 8));
        // A target is named either by unit id or by point: the point cases pass -1 as the id and
        // the address of the point.
        const int result = c.target ? mng->Attack(c.unit->id, false, c.target->id, SFieldId(), nullptr, 4, true)
                                    : mng->Attack(c.unit->id, false, -1, SFieldId(), &point, 4, true);
        ASSERT_EQ(result, 0) << c.who;
        const AttackPlanCount n = CountAttackEntries(c.unit->GetPlan());
        EXPECT_EQ(n.aims, 1) << c.who;
        EXPECT_EQ(n.begins, 1) << c.who;
        EXPECT_EQ(n.ends, 1) << c.who;
        // One order may plan several use entries, so the counts below are compared with n.uses and
        // not with 1.
        ASSERT_GE(n.uses, 1) << c.who;
        EXPECT_EQ(n.registered, c.registered ? n.uses : 0) << c.who;
        EXPECT_EQ(projectiles->GetRegistrations().size(), regsBefore + size_t(n.registered)) << c.who;
        EXPECT_EQ(n.prepared, c.prepared ? n.uses : 0) << c.who;
        EXPECT_EQ(projectiles->GetPrepared().size(), preparedBefore + size_t(n.prepared)) << c.who;
        // The order is taken back: what it registered and prepared goes with it.
        c.unit->PlanFromNow();
        projectiles->UpdateAttackInfos();
        EXPECT_EQ(projectiles->GetRegistrations().size(), regsBefore) << c.who;
        EXPECT_EQ(projectiles->GetPrepared().size(), preparedBefore) << c.who;
    }
}

TEST_F(UnitAttackEntries, DyingMarksTheUnitDeadAndTakesItsMinimapMarker)
{
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    ASSERT_NE(tom.grData, nullptr);
    SceneNode* marker = reinterpret_cast<SceneNode*>(&tom);   // never dereferenced
    tom.grData->mmModelNode = marker;
    // Die() answers 1 when it does nothing, here because the unit still lives and at the end
    // because it is already marked. Only the call that marks the unit answers 0.
    EXPECT_EQ(mng->Die(tom.id), 1) << "alive";
    EXPECT_EQ(tom.grData->mmModelNode, marker);
    tom.KillUnit();
    CTactGame game;
    // The manager needs a game whose statistics can take the death. The game is local to this
    // test, so it is unbound again before it goes out of scope.
    mng->Bind(&game);
    ASSERT_EQ(mng->Die(tom.id), 0);
    EXPECT_TRUE(tom.dead);
    EXPECT_EQ(tom.grData->mmModelNode, nullptr) << "the minimap marker goes with the death";
    const std::vector<UnitPair>& out = game.GetObjectives().tactStats.unitIncapUnitList;
    ASSERT_EQ(out.size(), 1u) << "the statistics count the death";
    // Nobody is named as the cause, so the source is -1.
    EXPECT_EQ(out[0].sourceId, -1);
    EXPECT_EQ(out[0].destId, tom.id) << "by the unit's id, as the item effects name it";
    EXPECT_EQ(mng->Die(tom.id), 1) << "already marked";
    mng->Bind(nullptr);
}

TEST_F(UnitAttackEntries, AShotThatHurtsAnUnhurtUnitCountsOneWound)
{
    HurtingEffects hurting;
    HeardStatistics heard;
    // Both receivers are locals held by static pointers, so they are replaced at the end of the
    // test before they are destroyed.
    CTactUnit::SetItemEffects(&hurting);
    CTactUnit::SetStatistics(&heard);
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    CItem* rifle = eve.GetHandItem(2, 0, true);
    ASSERT_NE(rifle, nullptr);
    // The second hand takes the outcome the first one stored: a hit on Tom.
    CAttackParam shot = AtUnit(tom);
    shot.twoWeaponsUsed = true;
    shot.hitTargetUnitId = tom.id;
    shot.pelletCount = 1;
    ASSERT_TRUE(tom.IsUnhurt());
    // The last argument selects the second weapon. With twoWeaponsUsed set, the stored target and
    // its one pellet are used instead of a new draw, so the hit on Tom is certain.
    eve.ResolveShotWith(shot, *rifle, 1);
    EXPECT_FALSE(tom.IsUnhurt());
    ASSERT_EQ(heard.wounds.size(), 1u);
    EXPECT_EQ(heard.wounds[0], std::make_pair(eve.id, tom.id));
    // The same shot again: the effects hurt Tom once more, but he was no longer unhurt beforehand,
    // so no second wound is reported.
    eve.ResolveShotWith(shot, *rifle, 1);
    EXPECT_EQ(heard.wounds.size(), 1u) << "a hurt unit is not wounded again";
    CTactUnit::SetStatistics(nullptr);
    CTactUnit::SetItemEffects(&effects);
}

TEST_F(UnitAttackEntries, ADeviceCastsItsStatusEffectFromItsUser)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    Look();
    // A reference into the item table, not into one item. The cases change this row before Hold()
    // makes the kit, so each kit is made from the values of its own case.
    SubMode& mode = table.Row("Medikit").mode->entries.at(0);
    ASSERT_NE(mode.influencer, nullptr);
    mode.influencer->time = 90.0f;
    struct Case
    {
        // A cast needs all three conditions: use kind 8 or 9, effect 14, and a state that is not
        // the planned one. The last three cases each break just one of them.
        int useKind;
        int effect;
        bool planned;
        size_t cast;
    } cases[] = {
        {8, 14, false, 1},   // a status-effect device
        {9, 14, false, 1},
        {8, 14, true, 0},    // the planned state casts nothing
        {8, 13, false, 0},   // a scanner casts nothing
        {5, 14, false, 0},   // not a device
    };
    for (const Case& c : cases) {
        mode.index = c.useKind;
        mode.influencer->effect = c.effect;
        CItem* kit = Hold(eve, "Medikit");
        ASSERT_NE(kit, nullptr);
        // Effects cast in an earlier case would otherwise still be counted in this one.
        eve.auraCaster.effects.clear();
        eve.PlanFromNow();
        CAttackParam self;
        self.toDo = 0;
        ASSERT_TRUE(eve.AppendUse(0, self));
        // The attack is carried out directly instead of by the tick, so the planned flag can be
        // chosen. The index leads to the use entry just appended.
        eve.ExecuteAttack(kit, 2, 1, eve.GetPlan().Last(), c.planned);
        ASSERT_EQ(eve.auraCaster.effects.size(), c.cast) << c.useKind << " " << c.effect << " " << c.planned;
        if (c.cast) {
            EXPECT_EQ(eve.auraCaster.effects[0].influencer.effect, 14);
            EXPECT_FALSE(eve.auraCaster.effects[0].infinite);
            // The influencer's time of 90 set above becomes 90 ticks, one for one.
            EXPECT_EQ(eve.auraCaster.effects[0].tickLeft, 90) << "lasting the effect's time";
        }
    }
}
