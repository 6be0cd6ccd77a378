// A unit's attacks: the direction toward a target, aiming, the resolution of shots with their
// hits, misses and the "UNIT_MISS" report, the miss offsets, the chance command and the death
// report, what the statistics hear of shots and sightings, and a heal's use on its target.

#include "game/strat/people/CCharacter.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/CSlowProjectile.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "tests/game/units/DamageTypeRows.h"
#include "tests/game/units/SightTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace unittest;

namespace {

// Fixture for the shot tests. The combat generator is static in CTactUnit and would carry on from
// the test before, so SetUp seeds it anew; the draws of a test, and with them its hits and misses,
// then do not depend on which tests ran earlier.
class UnitCombat : public ProjectileWorld
{
protected:
    void SetUp() override
    {
        ProjectileWorld::SetUp();
        CTactUnit::SeedCombatRandom(1);
    }

    // Every unit's tables worked out once: who sees whom.
    void Look()
    {
        Ready();
        // The tick is set before the loop so that the units work out their tables for one and the
        // same moment.
        mng->SetStandaloneTick(200);
        for (const auto& u : mng->GetUnits())
            u->visibility.UpdateAllTables();
    }

    static CAttackParam AtUnit(const CTactUnit& target)
    {
        CAttackParam p;
        p.toDo = 3;
        p.targetUnitId = target.id;
        return p;
    }
};

// A curve that all but always hits the target it is aimed at.
const SAccuracyData SURE{1.0e6f, 0.0f, 0.0f, 0.0f};

}   // namespace

// Directions count clockwise in eighths from +y: 0 is +y, 2 is +x, 4 is -y and 6 is -x. The result
// is the nearest eighth, so (-100, -90), about 228 degrees round, gives 228 / 45 = 5.07 and thus
// 5. Height plays no part, as the last case with z = 50 shows.
TEST(UnitDirection, TheDirectionTowardAPoint)
{
    const Vector3 o(0, 0, 0);
    struct Case
    {
        Vector3 to;
        int dir, expected;
    } cases[] = {{{0, 100, 0}, 0, 0},   {{100, 100, 0}, 0, 1}, {{100, 0, 0}, 0, 2},  {{100, -100, 0}, 4, 3},
                 {{0, -100, 0}, 2, 4},  {{-100, -90, 0}, 6, 5}, {{-100, 0, 0}, 3, 6}, {{-100, 100, 0}, 7, 7},
                 {{0, 100, 50}, 5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CTactUnit::GetDirectionTo(o, c.to, c.dir), c.expected) << c.to.x << "," << c.to.y << " " << c.dir;
    // With no horizontal distance there is no direction to work out, so the direction passed in
    // comes back.
    EXPECT_EQ(CTactUnit::GetDirectionTo(o, Vector3(0, 0, 80), 5), 5) << "on the point: kept";
}

// Tom stands at the same y as Eve and farther along +x, so aiming at him means direction 2. The
// stance copied into the new entries faces elsewhere, which is how the entries that Aim has turned
// can be told from those it left alone.
TEST_F(UnitCombat, AimingTurnsTheEntriesUpToTheUseEnd)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2), 2000.0f, 0);
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(8, 2));
    eve.PlanFromNow();
    const SStance s = eve.GetLastEntry()->stance;
    for (int action : {PA_AIM, PA_USE_BEGIN, PA_USE, PA_USE_END, PA_LOWER_WEAPON}) {
        // AppendEntry takes ownership of the parameter, so each entry needs a fresh copy.
        auto p = std::make_unique<CAttackParam>(AtUnit(tom));
        ASSERT_TRUE(eve.AppendEntry(action, 10, std::move(p), s));
    }
    // Five entries were appended, so Last() - 4 is the aim entry. The offsets 0 to 3 then cover
    // aim, use begin, use and use end, and offset 4 is the lowering of the weapon.
    int aim = eve.GetPlan().Last() - 4;
    eve.Aim(aim);
    for (int i = aim; i < aim + 4; ++i)
        EXPECT_EQ(eve.GetPlan().At(i)->stance.dir, 2) << i;
    EXPECT_EQ(eve.GetPlan().At(aim + 4)->stance.dir, s.dir) << "after the use end: untouched";
}

// Tom stands on the line between Eve and the field aimed at, and the curve is the sure one, yet he
// is not hit: a shot at a field resolves to the field itself. The impact is compared exactly,
// since no miss offset is added; -1 stands for no unit hit.
TEST_F(UnitCombat, AShotAtAFieldLandsOnItsPointAndHitsNoOne)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 4));
    Look();
    CAttackParam p;
    p.toDo = 1;
    p.targetField = F(2, 6);
    const CTactUnit::SShotResult r = eve.ResolveShot(p, SURE, 0, 3, 0, 15, false);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.hitUnitId, -1);
    const Vector3 point = FieldPos(F(2, 6));
    EXPECT_EQ(r.impact.x, point.x);
    EXPECT_EQ(r.impact.y, point.y);
    EXPECT_EQ(r.impact.z, point.z);
    (void)tom;
}

TEST_F(UnitCombat, AnUntouchableUnitIsNeverHitButOneBehindItCanBe)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    // Bob right behind Tom on the line of the shot; Tom dodges well, so he hides only part of Bob.
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 4));
    CTactUnit& bob = Plain(ENEMY_SQUAD, u"Bob", F(2, 6));
    SetSkill(tom, 5, 6);
    Look();
    // The flag takes Tom out of the possible hits though he stays the declared target, so a hit
    // reported by these shots belongs to someone else.
    tom.untouchable = true;
    CAttackParam p = AtUnit(tom);
    int bobHit = 0;
    // Tom hides part of Bob, so a single shot may well miss him. Twenty shots give Bob room to be
    // hit at least once, while the check on Tom has to hold for each of them.
    for (int i = 0; i < 20; ++i) {
        const CTactUnit::SShotResult r = eve.ResolveShot(p, SURE, 0, 3, 0, 15, false);
        EXPECT_NE(r.hitUnitId, tom.id);
        bobHit += r.hitUnitId == bob.id;
    }
    EXPECT_GT(bobHit, 0);
    tom.untouchable = false;
    const CTactUnit::SShotResult r = eve.ResolveShot(p, SURE, 0, 3, 0, 15, false);
    EXPECT_EQ(r.hitUnitId, tom.id);
    // ResolveShot writes the unit it hit back into the parameter. That is why the tests pass a
    // parameter they can change, and why one that is used again carries its last result along.
    EXPECT_EQ(p.hitTargetUnitId, tom.id);
}

// The four stand in one column: Foe, Mate, Eve, Ned, two fields apart. Shots from Foe run up the
// column and shots from Ned run down it, so both sides have one of their own in the line of fire.
TEST_F(UnitCombat, AnEnemysShotSparesItsOwnSidesButAPlayersDoesNot)
{
    CTactUnit& foe = Plain(ENEMY_SQUAD, u"Foe", F(2, 2));
    CTactUnit& mate = Plain(ENEMY_SQUAD, u"Mate", F(2, 4));
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 6));
    CTactUnit& ned = Plain(PLAYER_SQUAD, u"Ned", F(2, 8));
    Look();
    // Even aimed at its mate, an enemy's sure shot never hits it.
    CAttackParam atMate = AtUnit(mate);
    // The check rules out Mate alone: Eve stands behind on the same line, and a shot that spares
    // Mate may still find her.
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(foe.ResolveShot(atMate, SURE, 0, 3, 0, 15, false).hitUnitId, mate.id);
    // A player's shot can hit a player unit: Eve stands in the line of Ned's shot at Foe's mate.
    CAttackParam fromNed = AtUnit(mate);
    // Ned aims at Mate, but Eve is nearer on the same line, so the unit hit differs from the unit
    // aimed at.
    EXPECT_EQ(ned.ResolveShot(fromNed, SURE, 0, 3, 0, 15, false).hitUnitId, eve.id);
    CAttackParam atEve = AtUnit(eve);
    EXPECT_EQ(ned.ResolveShot(atEve, SURE, 0, 3, 0, 15, false).hitUnitId, eve.id);
}

// The test repeats the draws of ResolveShot with a second generator and compares the counts. The
// order of draws is part of what is checked: one draw for the special hit, then one for each
// round.
TEST_F(UnitCombat, RoundsCountTheDrawsBelowTheChanceAfterOneSpecialDraw)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    Look();
    const SAccuracyData half{1.5f, 0.0f, 0.0f, 0.0f};
    std::vector<SHitChance> list;
    // The chance is asked of the projectile manager with the same curve, fire point and aim point
    // as the shot, so the percentages below are those the shot should go by.
    const SHitChance own =
        mng->ComputeHitChances(eve.id, eve.GetFirePoint(), tom.id, CProjectileMng::AimPointOnUnit(tom),
                               tom.GetCharacter().GetEffectiveSize(), half, 15, 4, 0, 1.0f, false, true, list);
    // Chances are cut down to whole percents before they are compared with a draw from
    // GetRandom(100). A chance of 0.456 becomes 45, so a draw of 44 hits and one of 45 misses.
    const int p = int(std::floor(100 * own.chanceToHitWithOcclusion));
    const int q = int(std::floor(100 * own.third));
    // Near 0 or 100 percent a wrong comparison or a shifted order of draws could still give the
    // right count. The bounds keep both outcomes likely.
    ASSERT_GT(p, 20);
    ASSERT_LT(p, 80);
    for (int seed : {1, 7, 99, 1234}) {
        // Both generators start from the same seed, so they stay in step as long as the same
        // number of draws is made in the same order.
        CTactUnit::SeedCombatRandom(seed);
        CRandomGenerator mirror(seed);
        // This draw is made even when no round goes on to hit. Leaving it out would shift the
        // three that follow by one.
        const bool special = mirror.GetRandom(100) < q;
        int hits = 0;
        for (int i = 0; i < 3; ++i)
            hits += mirror.GetRandom(100) < p;
        CAttackParam param = AtUnit(tom);
        const CTactUnit::SShotResult r = eve.ResolveShot(param, half, 0, 3, 0, 15, false);
        EXPECT_EQ(r.hits, hits) << seed;
        EXPECT_EQ(r.hit, hits > 0);
        // The special result is compared for hits alone; what it holds after a full miss is left
        // open.
        if (hits > 0) {
            EXPECT_EQ(r.special, special);
        }
    }
}

TEST_F(UnitCombat, AMissIsLoggedWithBothNamesAndTheChance)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    Look();
    const SAccuracyData poor{0.02f, 0.0f, 0.0f, 0.0f};
    CAttackParam p = AtUnit(tom);
    // Counted right before the shot, so that events logged while the units look at each other are
    // not taken for the miss report.
    const size_t before = logger.events.size();
    const CTactUnit::SShotResult r = eve.ResolveShot(p, poor, 0, 1, 0, 15, false);
    // An ASSERT, because the checks below read the event of a miss and would make no sense after a
    // hit.
    ASSERT_FALSE(r.hit);
    ASSERT_EQ(logger.events.size(), before + 1);
    const CLogEvent& e = *logger.events.back();
    ASSERT_NE(e.type, nullptr);
    EXPECT_STREQ(e.type->name.c_str(), "UNIT_MISS");
    // The shooter's name comes first and the target's second. The third parameter is covered by
    // this count, its value is not compared.
    ASSERT_EQ(e.params.size(), 3u);
    EXPECT_EQ(std::u16string(e.params[0].stringValue.c_str()), u"Eve");
    EXPECT_EQ(std::u16string(e.params[1].stringValue.c_str()), u"Tom");
    // The shot lands beside the target, not on it.
    EXPECT_GT(r.impact.Distance(CProjectileMng::AimPointOnUnit(tom)), 1.0f);
}

TEST_F(UnitCombat, MissOffsetsGrowWithTheDistanceAndShrinkWithTheChance)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 16));
    // With a body size of 0 the target adds nothing to the offset, which leaves the chance as the
    // one thing that tells the two calls apart.
    SetBodySize(tom, 0.0f);
    // A sure shot with no exposure: no offset at all (the whole size is 0).
    const Vector3 none = eve.MissOffsetOnUnit(1.0f, tom);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    // A chance of 0 stands for the worst shot. The offset lies across the line of fire: Tom is
    // straight along +y from Eve, so it shows in x while y stays near 0. The absolute values are
    // there because the shot may go to either side.
    const Vector3 wide = eve.MissOffsetOnUnit(0.0f, tom);
    EXPECT_GT(std::fabs(wide.x) + std::fabs(wide.y), 1.0f);
    EXPECT_NEAR(wide.y, 0.0f, 1e-3f) << "sideways to a shot along y";
}

TEST_F(UnitCombat, TheChanceCommandWithoutAWeaponFailsSilently)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    // A chance lies between 0 and 1, so -1 marks a slot that has not been written.
    float shown[4] = {-1, -1, -1, -1};
    EXPECT_EQ(eve.ShowChancesAgainst(tom, 0, shown), 7);
    // Silent means that no situation's voice line was played, so each code is asked in turn. The
    // result 7 is the sole sign of the failure, and the first slot still holds its -1.
    for (int code = 0; code < SITUATIONS; ++code)
        EXPECT_EQ(VoicedAt(code), 0) << code;
    EXPECT_EQ(shown[0], -1.0f);
}

TEST_F(UnitCombat, TheChanceCommandShowsFourAimModes)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    Look();
    Reveal(tom, eve);
    float shown[4] = {-1, -1, -1, -1};
    ASSERT_EQ(eve.ShowChancesAgainst(tom, 0, shown), 0);
    // The slots start at -1, so the lower bound also proves that each of the four was written.
    for (float c : shown) {
        EXPECT_GE(c, 0.0f);
        EXPECT_LE(c, 1.0f);
    }
    EXPECT_GT(shown[0], 0.0f);
    EXPECT_LE(shown[3], shown[0]) << "aim mode 1 (snap) is no better than 0";
}

TEST_F(UnitCombat, ADamagedUnitSeesItsAttackerAndDeathsAreLogged)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 16));
    // Look is left out on purpose: the visibility tables are not worked out, so Eve does not see
    // Tom yet. The ASSERT below makes sure of it, otherwise the check after the damage would prove
    // nothing.
    Ready();
    mng->SetStandaloneTick(50);
    ASSERT_FALSE(tom.visibility.IsSeenByUnit(eve.id, 0));
    // Being hurt reveals the attacker at once, to the victim and to her whole side, with no update
    // of the tables in between.
    eve.NotifyDamaged(&tom);
    EXPECT_TRUE(tom.visibility.IsSeenByUnit(eve.id, 0));
    EXPECT_TRUE(tom.visibility.IsSeenBySide(0, 0));
    // The report is asked for directly and Tom has taken no damage here, so this covers the log
    // entry and not the way a unit dies.
    tom.LogDeath();
    ASSERT_FALSE(LoggedTypes().empty());
    EXPECT_EQ(LoggedTypes().back(), "UNIT_DEATH");
}

namespace {

// What the statistics hear, installed for one test.
class HeardStatistics : public IUnitStatistics
{
public:
    // The object registers itself in a static slot of CTactUnit, so it has to be created before
    // the events a test wants to hear.
    HeardStatistics() { CTactUnit::SetStatistics(this); }
    // Taking the pointer out in the destructor also covers a test that returns early from an
    // ASSERT. Otherwise later tests would report to an object that is gone.
    ~HeardStatistics() override { CTactUnit::SetStatistics(nullptr); }
    void Spotted(int sourceId, int targetId) override { spotted.emplace_back(sourceId, targetId); }
    void Shot(int shooterId, int targetId, bool missed) override { shots.push_back({shooterId, targetId, missed}); }
    struct SShot
    {
        int shooter, target;
        bool missed;
        // Lets a whole list of shots be compared at once, order included.
        bool operator==(const SShot&) const = default;
    };
    std::vector<std::pair<int, int>> spotted;
    std::vector<SShot> shots;
};

}   // namespace

TEST_F(UnitCombat, SightingsAndShotsReachTheStatisticsByTacticalIds)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    // Their soldiers' ids are not the units' ids: the statistics look units up by the latter.
    eve.stratId = eve.id + 40;
    tom.stratId = tom.id + 50;
    HeardStatistics heard;
    Look();
    // Look updates the tables of both units, yet one pair is expected: Eve's sighting of Tom, with
    // the one who sees named first.
    ASSERT_EQ(heard.spotted.size(), 1u);
    EXPECT_EQ(heard.spotted[0], std::make_pair(eve.id, tom.id));
    CAttackParam sure = AtUnit(tom);
    ASSERT_TRUE(eve.ResolveShot(sure, SURE, 0, 3, 0, 15, false).hit);
    CAttackParam poor = AtUnit(tom);
    ASSERT_FALSE(eve.ResolveShot(poor, SAccuracyData{0.02f, 0.0f, 0.0f, 0.0f}, 0, 1, 0, 15, false).hit);
    // The second weapon takes over the first one's hit, which counts once more; its miss does not.
    const std::unique_ptr<CItem> second = table.Make("Assault rifle");
    sure.twoWeaponsUsed = true;
    eve.ResolveShotWith(sure, *second, 1);
    poor.twoWeaponsUsed = true;
    eve.ResolveShotWith(poor, *second, 1);
    // In order: the sure shot hits, the poor one misses, and the second weapon repeats the hit.
    // The fourth call adds no entry. The last member is "missed", so false means a hit.
    const std::vector<HeardStatistics::SShot> expected = {
        {eve.id, tom.id, false}, {eve.id, tom.id, true}, {eve.id, tom.id, false}};
    EXPECT_EQ(heard.shots, expected);
}

namespace {

// The item effects of a blast: every unit it catches takes half its hit points per hit.
class HalvingBlast : public IUnitItemEffects
{
public:
    void ApplyBlastToUnit(CTactUnit&, CTactUnit& unit, const Vector3&, int hits) override
    {
        CCharacter* c = unit.GetStratUnit()->GetCharacter();
        // The factor is capped at 1: with 100 hit points the damage is 50 for one hit and still 50
        // for two, and 0 for none. A unit at full health therefore outlives a single call.
        c->health.AddDamage(c->health.GetMaxHitPoints() / 2 * std::min(hits, 1), 0, 0);
        ++calls;
    }
    void ExplodeAt(CTactUnit&, const CItem&, const Vector3& point) override
    {
        explodedAt = point;
        ++explosions;
    }
    void CreateGroundEffect(CTactUnit&, const CItem&, const SFieldId&) override { ++groundEffects; }
    int calls = 0;
    int explosions = 0;
    int groundEffects = 0;
    Vector3 explodedAt{0.0f, 0.0f, 0.0f};
};

}   // namespace

// The force falls in a straight line from 2.0 at the centre to 0.2 at the radius, so half way out
// it is 2.0 - 1.8 * 0.5 = 1.1. Beyond the radius it stays at 0.2, and a radius of 0 gives no force
// at all.
TEST(UnitBlast, TheKnockForceFallsWithTheDistance)
{
    struct Case
    {
        float distance, radius, force;
    } cases[] = {{0, 100, 2.0f}, {50, 100, 1.1f}, {100, 100, 0.2f}, {300, 100, 0.2f}, {10, 0, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(CTactUnit::BlastKnockForce(c.distance, c.radius), c.force, 1e-5f) << c.distance;
}

TEST_F(UnitCombat, ABlastKillsItsUserAndKnocksTheOthersDown)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    HalvingBlast effects;
    CTactUnit::SetItemEffects(&effects);
    // The radius is set to the distance between the two models, which puts Tom right on the edge,
    // where the force is down to 0.2.
    const float r = eve.GetModelPosition().Distance(tom.GetModelPosition());
    const std::vector<CTactUnit::SBlastHit> hits = eve.Blast(SAccuracyData{1.0e6f, 0.0f, 0.0f, 0.0f}, r, 2, true);
    // The effects object lives on this test's stack and the slot is static, so it is taken out
    // before the first ASSERT that could end the test.
    CTactUnit::SetItemEffects(nullptr);
    EXPECT_FALSE(eve.IsAlive()) << "the user dies";
    ASSERT_EQ(hits.size(), 2u);
    for (const CTactUnit::SBlastHit& h : hits) {
        if (h.unitId == eve.id) {
            EXPECT_EQ(h.hits, 2) << "every round hits the user";
        } else {
            EXPECT_EQ(h.unitId, tom.id);
            EXPECT_NEAR(h.force, 0.2f, 1e-4f) << "at the effective radius";
        }
    }
    // Eve is in the list of hits, but her death does not go through the item effects. The one call
    // is Tom's.
    EXPECT_EQ(effects.calls, 1);
    EXPECT_TRUE(tom.falling);
    EXPECT_TRUE(tom.IsAlive());
}

TEST_F(UnitCombat, ABlastWithNoGroundFoundUnderItExplodesAtItsCentre)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    const CItem* item = eve.GetHandItem(2, 0, true);
    ASSERT_NE(item, nullptr);
    // The blast is centred on the user's fire point, so the point is noted before the blast to
    // compare with later.
    const Vector3 centre = eve.GetFirePoint();
    HalvingBlast effects;
    CTactUnit::SetItemEffects(&effects);
    eve.Blast(SAccuracyData{1.0e6f, 0.0f, 0.0f, 0.0f}, 0.0f, 1, false);
    EXPECT_EQ(effects.explosions + effects.groundEffects, 0) << "a blast of no item leaves nothing behind";
    // The same blast with an item. Having no ground to mark, it takes the other way and explodes
    // in the air at the centre.
    eve.Blast(SAccuracyData{1.0e6f, 0.0f, 0.0f, 0.0f}, 0.0f, 1, false, item);
    CTactUnit::SetItemEffects(nullptr);
    EXPECT_EQ(effects.groundEffects, 0) << "this world has no scene to find the ground in";
    ASSERT_EQ(effects.explosions, 1);
    EXPECT_LT(effects.explodedAt.Distance(centre), 1e-3f);
}

TEST_F(UnitCombat, ThePreviewWritesTheShootersChancesIntoItsSlot)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 8));
    CTactUnit& bare = Plain(PLAYER_SQUAD, u"Bare", F(8, 2));
    // The chances on a target are kept by squad slot, not by unit id. The slots 3 and 4 make sure
    // that the shooter's own slot is the one used.
    mng->AssignSquadSlot(3, eve.id);
    mng->AssignSquadSlot(4, bare.id);
    Look();
    mng->PreviewShotChances(eve.id, CProjectileMng::AimPointOnUnit(tom), tom.id, false);
    const SUnitChanceInfo& c = tom.unitInfo.chance[3];
    EXPECT_TRUE(c.isTarget);
    EXPECT_GT(c.chance, 0);
    EXPECT_LE(c.chanceWithOcclusion, c.chance);
    // The preview rounds to the nearest percent, so 0.456 shows as floor(45.6 + 0.5) = 46. The
    // rounds of a real shot go by the chance cut down, which would be 45.
    EXPECT_EQ(tom.unitInfo.chance[3].chance, int(std::floor(100 * eve.GetHitChanceAgainst(tom, 0, 0) + 0.5f)));
    // Without a weapon nothing is written.
    mng->PreviewShotChances(bare.id, CProjectileMng::AimPointOnUnit(tom), tom.id, false);
    EXPECT_EQ(tom.unitInfo.chance[4], SUnitChanceInfo{});
}

// A registration is held by the plan's parameter and by the projectile in flight, and it goes when
// the last holder lets go. Both passes launch the same way; the second shows that a launch without
// a registration works and makes none.
TEST_F(UnitCombat, AReservedProjectileIsLaunchedThroughItsRegistration)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 8));
    for (bool registered : {true, false}) {
        CAttackParam p = AtUnit(tom);
        p.id = CActionParam::NextId();
        p.targetUnit = &tom;
        p.shooter = &eve;
        CAtomicPlan plan(PA_USE, 0, 10, p.Clone(), SStance(), SStance(), SFieldId(), SFieldId(), 0, 0, false, true);
        CSlowProjectile* grenade = projectiles->CreateSlowProjectile(nullptr, plan);
        // An odd value put on the projectile alone, so that finding it in the parameter after the
        // launch proves it was copied from there.
        grenade->slowProjData.areaRadius = 55.0f;
        p.slowProjId = grenade->id;
        if (registered)
            projectiles->RegisterAttack(p.id, &p, eve.id, eve.GetFirePoint(), eve.currentData->field, 1,
                                        SAccuracyData{2, 0.5f, 40, 40}, 15, 0, 1, 2, true, 4, false);
        // The launch moves the projectile from reserved to launched and clears slowProjId and the
        // registered flag in the parameter, whose hold passes to the projectile.
        eve.LaunchReservedProjectile(p, nullptr);
        EXPECT_EQ(p.areaRadius, 55.0f);
        EXPECT_EQ(p.slowProjId, 0);
        EXPECT_FALSE(p.registered);
        EXPECT_NE(projectiles->FindLaunched(grenade->id), nullptr) << registered;
        EXPECT_EQ(grenade->registered, registered);
        eve.ReleaseAttackRegistration(p.id);   // the plan's parameter no longer holds one
        EXPECT_EQ(projectiles->GetRegistrations().size(), registered ? 1u : 0u);
        // The flight is run until the projectile is gone, with 300 ticks as a limit so that a
        // grenade that never lands fails the test instead of hanging it. The grenade pointer is
        // not used after this loop.
        for (int i = 0; i < 300 && !projectiles->GetLaunched().empty(); ++i) {
            mng->SetStandaloneTick(mng->GetGameTick() + 1);
            projectiles->Tick();
        }
        EXPECT_TRUE(projectiles->GetRegistrations().empty());
    }
}

TEST_F(UnitCombat, AThrownGrenadeLeavesTheHandAtTheMiddleAndTheNextComesFromTheBelt)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CStratUnit& s = *eve.GetStratUnit();
    ASSERT_NE(eve.currentData->inventory, nullptr);
    CInventory& inv = *eve.currentData->inventory;
    inv.TakeFirstItem(SLOT_RIGHT_HAND);   // the rifle goes; a grenade in the hand, another on the belt
    ASSERT_TRUE(s.PlaceItem(table.Make("Frag grenade"), SLOT_RIGHT_HAND));
    ASSERT_TRUE(s.PlaceItem(table.Make("Frag grenade"), SLOT_BELT));
    CItem* grenade = inv.GetRightHandItem();
    ASSERT_NE(grenade, nullptr);
    ASSERT_TRUE(grenade->IsThrown());
    // The tag is noted while the grenade is still in the hand, to recognise the same item later on
    // the projectile.
    const int thrownTag = grenade->tagId;

    eve.PlanFromNow();
    auto param = std::make_unique<CAttackParam>();
    param->id = CActionParam::NextId();
    param->toDo = 2;
    param->targetPoint = FieldPos(F(2, 8));
    param->shooter = &eve;
    ASSERT_TRUE(eve.AppendEntry(PA_USE, 20, std::move(param), eve.GetLastEntry()->stance));
    const int use = eve.GetPlan().Last();
    // The parameter was moved into the plan, so it is fetched back from the entry. The projectile
    // is created from that entry, and its id has to be stored in the parameter for the throw to
    // find it.
    CAttackParam& p = *eve.GetPlan().At(use)->GetAttackParam();
    p.slowProjId = projectiles->CreateSlowProjectile(grenade, *eve.GetPlan().At(use))->id;
    ASSERT_TRUE(eve.AppendIdle());

    // The third argument tells the moment within the use: 1 is the first tick, 2 the middle. A
    // throw acts at the middle, while the heal at the end of these tests already works at 1.
    eve.ExecuteAttack(grenade, 2, 1, use, false);   // the first tick: nothing yet
    EXPECT_EQ(inv.GetRightHandItem(), grenade);
    EXPECT_TRUE(projectiles->GetLaunched().empty());
    eve.ExecuteAttack(grenade, 2, 2, use, false);   // the middle: out of the hand and away
    EXPECT_EQ(inv.GetRightHandItem(), nullptr);
    ASSERT_EQ(projectiles->GetLaunched().size(), 1u);
    ASSERT_NE(projectiles->GetLaunched()[0].val->weaponItem, nullptr);
    EXPECT_EQ(projectiles->GetLaunched()[0].val->weaponItem->tagId, thrownTag);
    // The next grenade is planned from the belt into the hand.
    bool equip = false;
    // The search starts after the use entry, since the re-equipping is planned behind the throw.
    // Each equip entry overwrites the flag, so the last one found decides.
    for (int i = use + 1; i <= eve.GetPlan().Last(); ++i)
        if (const CEquipParam* e = eve.GetPlan().At(i)->GetParam<CEquipParam>(CActionParam::EQUIP))
            equip = e->transaction.simple[0].sourceLocation == 5 && e->transaction.simple[0].targetLocation == 4;
    EXPECT_TRUE(equip);
}

TEST_F(UnitCombat, TheAttackEntriesTakeTheWeaponsTimesAndPrepareAThrownItemsFlight)
{
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CTactUnit& bare = Plain(PLAYER_SQUAD, u"Bare", F(8, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 8));
    const CAttackParam attack = AtUnit(tom);
    eve.PlanFromNow();
    ASSERT_TRUE(eve.AppendAim(0, attack));
    const CItem* rifle = eve.GetHandItem(2, 1, false);
    ASSERT_NE(rifle, nullptr);
    const int aimTicks = rifle->GetRanged().GetAimTicks();
    // A weapon without an aiming time of its own falls back to 45 ticks.
    EXPECT_EQ(eve.GetLastEntry()->timeLength, aimTicks > 0 ? aimTicks : 45);
    EXPECT_EQ(eve.GetLastEntry()->action, PA_AIM);
    ASSERT_TRUE(eve.AppendUseBegin(0, attack));
    EXPECT_EQ(eve.GetLastEntry()->timeLength, 10);
    ASSERT_TRUE(eve.AppendUse(0, attack));
    EXPECT_EQ(eve.GetLastEntry()->action, PA_USE);
    EXPECT_NE(eve.GetLastEntry()->GetAttackParam()->id, attack.id) << "a copy of its own";
    EXPECT_TRUE(projectiles->GetPrepared().empty()) << "a rifle's bullets are no slow projectiles";
    ASSERT_TRUE(eve.AppendUseEnd(0, attack));
    EXPECT_EQ(eve.GetLastEntry()->timeLength, 10);
    bare.PlanFromNow();
    EXPECT_FALSE(bare.AppendAim(0, attack)) << "no weapon in the hand";

    // A grenade in the hand: its flight is prepared with the use entry.
    CInventory& inv = *eve.currentData->inventory;
    // The swap is made in the present inventory, while the Append calls read the planned one.
    // Without the refresh below, the use entry would still be planned for the rifle.
    inv.TakeFirstItem(SLOT_RIGHT_HAND);
    ASSERT_TRUE(eve.GetStratUnit()->PlaceItem(table.Make("Frag grenade"), SLOT_RIGHT_HAND));
    eve.PlanFromNow();
    eve.RefreshPlannedData();   // the planned state holds the grenade too
    ASSERT_TRUE(eve.GetHandItem(2, 1, false)->IsThrown());
    ASSERT_TRUE(eve.AppendUse(0, attack));
    const CAttackParam* p = eve.GetLastEntry()->GetAttackParam();
    // The use entry names its projectile by id. At this point it is prepared and not yet launched.
    ASSERT_NE(projectiles->FindPrepared(p->slowProjId), nullptr);
    EXPECT_EQ(projectiles->FindPrepared(p->slowProjId)->shooter, &eve);
}

TEST_F(UnitCombat, AHealUseTreatsItsTargetWithinArmsReachAndNoOneFartherOff)
{
    unittest::GiveEvenDamageTypes(db().dmgTypeTable);
    CItemEffects effects;
    CTactUnit::SetItemEffects(&effects);
    CTactUnit& eve = Soldier(PLAYER_SQUAD, u"Eve", F(2, 2), 0, true);
    CTactUnit& bob = Soldier(PLAYER_SQUAD, u"Bob", F(2, 4));
    CTactUnit& tom = Soldier(PLAYER_SQUAD, u"Tom", F(2, 9));
    CInventory& inv = *eve.currentData->inventory;
    inv.TakeFirstItem(SLOT_RIGHT_HAND);
    ASSERT_TRUE(eve.GetStratUnit()->PlaceItem(table.Make("Medikit"), SLOT_RIGHT_HAND));
    CItem* kit = inv.GetRightHandItem();
    ASSERT_NE(kit, nullptr);
    struct Case
    {
        CTactUnit* patient;
        bool treated;
    };
    // Bob is two fields away and Tom seven, so the two cases lie on either side of an arm's reach.
    // Each gets a use entry of its own, planned from now.
    for (const Case& c : {Case{&bob, true}, Case{&tom, false}}) {
        CUnitHealth& health = c.patient->GetStratUnit()->GetCharacter()->health;
        // The second argument is the temporary damage, which the checks below read back as 10.
        health.AddDamage(0, 10, 0);
        eve.PlanFromNow();
        auto param = std::make_unique<CAttackParam>();
        param->id = CActionParam::NextId();
        param->toDo = 3;
        param->targetUnitId = c.patient->id;
        param->shooter = &eve;
        ASSERT_TRUE(eve.AppendEntry(PA_USE, 20, std::move(param), eve.GetLastEntry()->stance));
        const int use = eve.GetPlan().Last();
        ASSERT_TRUE(eve.AppendIdle());
        // The last argument selects the planned state. Planning may run a use ahead of time, so it
        // must leave the real health alone.
        eve.ExecuteAttack(kit, 2, 1, use, true);   // the planned state treats no one
        EXPECT_EQ(health.GetDamage(CUnitHealth::TEMPORARY), 10);
        eve.ExecuteAttack(kit, 2, 1, use, false);
        if (c.treated) {
            EXPECT_LT(health.GetDamage(CUnitHealth::TEMPORARY), 10) << "the mate beside her is treated";
        } else {
            EXPECT_EQ(health.GetDamage(CUnitHealth::TEMPORARY), 10) << "the one far off is not";
        }
    }
    CTactUnit::SetItemEffects(nullptr);
}
