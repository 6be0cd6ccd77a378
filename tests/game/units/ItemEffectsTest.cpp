// Item effects: whom a use, a hit, a blast or a ground effect reaches and how strongly (one table
// for the listed cases), with units on the test floor, the influence-area solver and the stand-in
// hit resolution.

#include "game/units/combat/CItemEffects.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/units/sight/CInfluenceAreaSolver.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace unittest;
using namespace itemeffects;

namespace itemeffecttest {

// The figures of one effect record.
struct SEffectFigures
{
    // The area kinds as the cases below use them: 1 target, 2 cone, 3 fragment, 4 constant, 5 seen
    // units, 6 owner, 7 seen enemies, 8 seen friends, 9 all.
    int area = 1;
    int damage = 7;
    // 1 is damage, 2 fire or acid and 14 smoke; the name of the item decides between fire and
    // acid.
    int effect = 0;
    // An area lasts 30 ticks for each unit of time, so 5 gives 150 ticks.
    float time = 0.0f;
    float strength = 0.0f;
    float radius = 0.0f;   // in hundreds of world units
    int pellets = 1;
    int detection = 0;
    float light = 0.0f;
    float noise = 0.0f;
    bool isAuto = false;
};

// An Equipment row with one mode of those figures.
inline Equipment EffectRow(const char* name, const SEffectFigures& f)
{
    Equipment row;
    row.name = name;
    row.shape = 0;
    auto influencer = std::make_shared<Influencer>();
    influencer->areaKind = f.area;
    influencer->damageKind = f.damage;
    influencer->effect = f.effect;
    influencer->time = f.time;
    influencer->strength = f.strength;
    influencer->radius = f.radius;
    influencer->pellets = f.pellets;
    influencer->detectionKind = f.detection;
    influencer->light = f.light;
    influencer->noise = f.noise;
    influencer->isAuto = f.isAuto;
    SubMode mode;
    // Index 0 makes the effect the item's own and not a mode of use: HasModes is then false and
    // GetEffectStats answers with the item's own weapon part.
    mode.index = 0;
    mode.influencer = influencer;
    row.mode = std::make_shared<Modes>();
    row.mode->entries.push_back(mode);
    return row;
}

// What the hit resolution was asked: the target, the factor and the three values.
struct SResolved
{
    int target;
    float factor;
    int a, b, c;
    // Compares the factor exactly as well, so whole records should be compared only where the
    // factor is a plain value such as 1.
    bool operator==(const SResolved&) const = default;
};

// Notes each request and leaves the target unhurt, so many cases can run on the same units without
// one changing the next. Tests must install it with SetHitResolution.
class RecordingResolution : public IHitResolution
{
public:
    void Resolve(CTactUnit*, const CItem&, CTactUnit& target, float factor, int a, int b, int c) override
    {
        // The target is kept by its id, which can be compared with an expected list; the user and
        // the item are not recorded.
        calls.push_back({target.GetId(), factor, a, b, c});
    }
    std::vector<SResolved> calls;
};

// The unit test floor with rows of effect items added to the Equipment table.
class EffectWorld : public UnitWorld
{
protected:
    void SetUp() override
    {
        // The base makes the table, the units and the map, so it has to run before rows are added
        // and services are handed on.
        UnitWorld::SetUp();
        AddRows();
        solver.SetServices(mng.get(), map.get());
        // The effects get the fixture's own solver, so an area made by a ground effect can be read
        // back from it.
        effects.SetServices(mng.get(), nullptr, &solver);
    }
    void TearDown() override
    {
        // Areas are taken away while the units and the map they work on are still there; the base
        // tear-down comes after.
        solver.RemoveAll();
        UnitWorld::TearDown();
    }

    // Called between the base set-up and the handing on of services; a derived fixture can add its
    // rows here.
    virtual void AddRows() {}

    // A new item of a row added under the name.
    std::unique_ptr<CItem> Item(const char* name, const SEffectFigures& figures)
    {
        Equipment row = EffectRow(name, figures);
        // Taken before the row is added, so the size is exactly the position the row will have.
        row.tableIndex = int(table.rows.size());
        table.rows.push_back(row);
        // The item gets the address of the row in the table, not of the local copy. Adding a row
        // may move the whole table when its capacity is used up, so a fixture that makes several
        // items has to reserve room first.
        return CItem::CreateItem(&table.rows.back());
    }

    // The unit sees the other.
    static void Sees(CTactUnit& observer, CTactUnit& seen)
    {
        // Sight is stored with the unit that is seen, in a list indexed by the observer's id. An
        // observer with id 3 needs at least 4 entries, hence the growth before the write.
        std::vector<SSeenByUnit>& row = seen.visibility.Table(0).seenByUnits;
        if (row.size() <= size_t(observer.GetId()))
            row.resize(size_t(observer.GetId()) + 1);
        row[size_t(observer.GetId())].visible = true;
    }

    CInfluenceAreaSolver solver;
    CItemEffects effects;
    RecordingResolution recorded;
};

}   // namespace itemeffecttest

using namespace itemeffecttest;

namespace {

struct SEffectCase
{
    // The label is printed on failure, as the cases share one check and could not be told apart by
    // their place in the code.
    const char* what;
    // A function and not a value, so each case runs in the loop at the end, in list order, and not
    // while the list is built. Truths are given as 1 or 0 and packed figures as one number.
    std::function<float()> actual;
    float expected;
};

class ItemEffects : public EffectWorld
{
protected:
    void SetUp() override
    {
        EffectWorld::SetUp();
        // Enough rows that no item made below moves the table.
        table.rows.reserve(table.rows.size() + 64);
    }
};

}   // namespace

// The cases share the recorder, the solver and the shot counter, so each must reset what it reads.
// With a radius of 5, which is 500 world units, the near enemy is within reach and the far one is
// not. The unseen enemy lies close enough but has no sight entry, so it shows that the visibility
// kinds go by sight as well as by distance.
TEST_F(ItemEffects, ReachAndStrengthFollowTheTable)
{
    CTactUnit& user = Soldier(PLAYER_SQUAD, u"User", F(2, 2));
    CTactUnit& friendUnit = Soldier(PLAYER_SQUAD, u"Friend", F(4, 2));
    CTactUnit& nearEnemy = Soldier(ENEMY_SQUAD, u"Near", F(2, 4));
    CTactUnit& farEnemy = Soldier(ENEMY_SQUAD, u"Far", F(2, 14));
    CTactUnit& unseenEnemy = Soldier(ENEMY_SQUAD, u"Unseen", F(6, 6));
    for (CTactUnit* seen : {&friendUnit, &nearEnemy, &farEnemy})
        Sees(user, *seen);
    (void)unseenEnemy;
    effects.SetHitResolution(&recorded);

    // Gives the ids in the order in which they were resolved. The cases compare whole lists, so
    // the order counts too: friend, near enemy, far enemy, as the units were created.
    auto reached = [&](int area, float radius) {
        recorded.calls.clear();
        SEffectFigures f;
        f.area = area;
        f.radius = radius;
        effects.ApplyAreaOfUse(user, *Item("Use", f), 5, 6);
        std::vector<int> ids;
        for (const SResolved& r : recorded.calls)
            ids.push_back(r.target);
        return ids;
    };
    // Sets off the blast at the given distance along x from the near enemy and returns the factor,
    // or -1 when nobody was resolved. No real factor is negative in these cases, so the two cannot
    // be confused.
    auto blast = [&](int area, float radius, float distance) {
        recorded.calls.clear();
        SEffectFigures f;
        f.area = area;
        f.radius = radius;
        const Vector3 at = nearEnemy.GetWorldPosition();
        effects.ApplyBlastToUnit(nullptr, *Item("Blast", f), nearEnemy, Vector3(at.x + distance, at.y, at.z), 0, 3);
        return recorded.calls.empty() ? -1.0f : recorded.calls[0].factor;
    };
    // Empties the solver first, so the area made here is always entry 0. The pointer leads into
    // the solver's list and holds only until the next case changes it; null means that no area was
    // made.
    auto groundArea = [&](const char* name, int effect, float time) -> const SEffect* {
        solver.RemoveAll();
        SEffectFigures f;
        f.area = 3;
        f.effect = effect;
        f.time = time;
        f.strength = 10.0f;
        f.radius = 1.5f;
        f.detection = 2;
        effects.CreateGroundEffect(nullptr, *Item(name, f), F(5, 5));
        return solver.GetEffects().empty() ? nullptr : &solver.GetEffects()[0];
    };
    int shotNodeHits = 0;
    // Replaces the damage to a shot node by a count. The hook refers to a local variable, so it
    // must not be called after this test's body ends.
    effects.damageShotNode = [&](CTactUnit&, int) { ++shotNodeHits; };

    // With a radius of 200 a fragment blast is whole at 199, has 0.0125 left at 240 and reaches
    // nobody at 250, which is 1.25 times the radius. A constant blast ends sharply: whole at 200,
    // nothing at 201. A fragment blast with radius 0 has no limit and is whole even at 5000.
    const std::vector<SEffectCase> cases = {
        {"Fragment R 200 at 240", [&] { return blast(3, 2.0f, 240.0f); }, 0.0125f},
        {"Fragment R 200 at 250 reaches nobody", [&] { return blast(3, 2.0f, 250.0f); }, -1.0f},
        {"Fragment R 200 at 199", [&] { return blast(3, 2.0f, 199.0f); }, 1.0f},
        {"Fragment without a radius", [&] { return blast(3, 0.0f, 5000.0f); }, 1.0f},
        {"Constant at R", [&] { return blast(4, 2.0f, 200.0f); }, 1.0f},
        {"Constant beyond R", [&] { return blast(4, 2.0f, 201.0f); }, -1.0f},
        {"Target at any distance", [&] { return blast(1, 2.0f, 5000.0f); }, 1.0f},
        {"Cone is no blast", [&] { return blast(2, 2.0f, 10.0f); }, -1.0f},
        {"a blast passes a and b on, with 4",
         [&] { blast(3, 2.0f, 0.0f); return float(recorded.calls[0].b * 100 + recorded.calls[0].c); }, 304.0f},
        {"time 5 makes a fire area of 150 ticks", [&] { return float(groundArea("Fire grenade", 2, 5.0f)->tickCount); },
         150.0f},
        {"Acid grenade with effect 2 makes acid", [&] { return float(groundArea("Acid grenade", 2, 1.0f)->isAcid); },
         1.0f},
        {"Wargot acid rocket makes acid",
         [&] { return float(groundArea("Wargot acid rocket", 2, 1.0f)->isAcid); }, 1.0f},
        {"another name makes fire", [&] { return float(groundArea("Acid grenade 2", 2, 1.0f)->isAcid); }, 0.0f},
        {"a fire area's radius and fragment flag",
         [&] { const SEffect* e = groundArea("Fire", 2, 1.0f); return e->radius + float(e->fragment); }, 151.0f},
        {"effect 14 makes smoke of the strength and detection",
         [&] {
             // Packs three figures into one: 14 x 1000 + 10 x 10 + 2 = 14102, for effect 14,
             // strength 10 and detection 2.
             const SEffect* e = groundArea("Smoke grenade", 14, 2.0f);
             return float(e->effect) * 1000 + e->strength * 10 + float(e->detection);
         },
         14102.0f},
        {"effect 8 on the ground leaves no area", [&] { return float(groundArea("Bang", 8, 2.0f) == nullptr); }, 1.0f},
        {"no weapon stats: radius 0", [] { return GetEffectStats(nullptr).GetRadiusPercent(false); }, 0.0f},
        {"no weapon stats: strength 0", [] { return GetEffectStats(nullptr).GetStrength(false); }, 0.0f},
        {"ExplodeAt without a user does nothing",
         [&] {
             // Every case that reads the counter clears it first, since the cases before it may
             // have raised it.
             shotNodeHits = 0;
             SEffectFigures f;
             f.effect = 1;
             f.strength = 40;
             effects.ExplodeAt(nullptr, *Item("Plain", f), Vector3(0, 0, 0));
             return float(shotNodeHits);
         },
         0.0f},
        {"ExplodeAt with a user damages the node its shot hit",
         [&] {
             shotNodeHits = 0;
             SEffectFigures f;
             // Here the explosion has a user, unlike the case above, and one shot is expected to
             // reach the node hook.
             f.effect = 8;
             f.strength = 40;
             effects.ExplodeAt(&user, *Item("Plain", f), Vector3(0, 0, 0));
             return float(shotNodeHits);
         },
         1.0f},
        {"a unit's ExplodeAt through its interface damages the node its shot hit",
         [&] {
             shotNodeHits = 0;
             SEffectFigures f;
             f.effect = 8;
             f.strength = 40;
             // The cast picks the interface's own version, which takes the unit by reference, as
             // units call it, instead of the version with a pointer that may be null.
             static_cast<IUnitItemEffects&>(effects).ExplodeAt(user, *Item("Plain", f), Vector3(0, 0, 0));
             return float(shotNodeHits);
         },
         1.0f},
        {"a unit's ground effect through its interface makes the area",
         [&] {
             // Without this the count would include areas left by the cases before.
             solver.RemoveAll();
             SEffectFigures f;
             f.area = 3;
             f.effect = 14;
             f.time = 2.0f;
             f.strength = 10.0f;
             f.radius = 1.5f;
             static_cast<IUnitItemEffects&>(effects).CreateGroundEffect(user, *Item("Unit smoke", f), F(5, 5));
             return float(solver.GetEffects().size());
         },
         1.0f},
        {"ExplodeAt of a smoke effect does nothing",
         [&] {
             shotNodeHits = 0;
             SEffectFigures f;
             // Smoke fires no shot from an explosion even with a user given; its area comes from
             // the ground effect.
             f.effect = 14;
             effects.ExplodeAt(&user, *Item("Plain", f), Vector3(0, 0, 0));
             return float(shotNodeHits);
         },
         0.0f},
        {"a unit's use through its interface passes a 0, b 1 and 4",
         [&] {
             recorded.calls.clear();
             SEffectFigures f;
             f.area = 7;
             f.radius = 5.0f;
             // This version takes no values, so the fixed ones are checked: 0 x 100 + 1 x 10 + 4 =
             // 14. The size is tested first, which keeps the reads of entry 0 from running on an
             // empty list.
             static_cast<IUnitItemEffects&>(effects).ApplyAreaOfUse(user, *Item("Unit use", f));
             return recorded.calls.size() == 1 && recorded.calls[0].target == nearEnemy.GetId()
                        ? float(recorded.calls[0].a * 100 + recorded.calls[0].b * 10 + recorded.calls[0].c)
                        : -1.0f;
         },
         14.0f},
        {"Owner reaches only the user", [&] { return float(reached(6, 0.0f) == std::vector<int>{user.GetId()}); }, 1.0f},
        {"VisEnemy reaches only seen enemies within R",
         [&] { return float(reached(7, 5.0f) == std::vector<int>{nearEnemy.GetId()}); }, 1.0f},
        {"VisEnemy without a radius reaches every seen enemy",
         [&] { return float(reached(7, 0.0f) == std::vector<int>{nearEnemy.GetId(), farEnemy.GetId()}); }, 1.0f},
        {"VisFriend reaches the seen friend",
         [&] { return float(reached(8, 0.0f) == std::vector<int>{friendUnit.GetId()}); }, 1.0f},
        {"Visibility reaches every seen unit within R",
         [&] { return float(reached(5, 5.0f) == std::vector<int>{friendUnit.GetId(), nearEnemy.GetId()}); }, 1.0f},
        {"All reaches everyone", [&] { return float(reached(9, 0.0f).size()); }, 5.0f},
        {"Target reaches nobody by area of use", [&] { return float(reached(1, 0.0f).size()); }, 0.0f},
        {"a use passes a and b on, with 4",
         [&] {
             // Kind 9 reaches all five units, so entry 0 exists. The values 5 and 6 given by the
             // helper arrive unchanged with 4 added: 5 x 100 + 6 x 10 + 4 = 564.
             reached(9, 0.0f);
             return float(recorded.calls[0].a * 100 + recorded.calls[0].b * 10 + recorded.calls[0].c);
         },
         564.0f},
        {"damage kind 2", [] { return float(DamageTypeIndex(2)); }, 2.0f},
        {"damage kind 3", [] { return float(DamageTypeIndex(3)); }, 4.0f},
        {"damage kind 4", [] { return float(DamageTypeIndex(4)); }, 3.0f},
        {"damage kind 13", [] { return float(DamageTypeIndex(13)); }, 6.0f},
        {"damage kind 15", [] { return float(DamageTypeIndex(15)); }, 1.0f},
        {"damage kind 14", [] { return float(DamageTypeIndex(14)); }, 0.0f},
        {"damage kind beyond the kinds", [] { return float(DamageTypeIndex(99)); }, 0.0f},
        {"damage kind 1 takes the loaded item's kind (none loaded)",
         [&] {
             SEffectFigures f;
             // Kind 1 refers to what is loaded, so the item itself has to be asked; with nothing
             // loaded the index is 0. The other kinds go through a mapping that does not keep
             // their order: 3 gives 4 and 4 gives 3.
             f.damage = 1;
             return float(GetEffectDamageType(Item("Launcher", f).get()));
         },
         0.0f},
    };
    // A failed case does not stop the loop, so one run shows all the failures. The comparison
    // allows a few rounding steps, which factors such as 0.0125 need.
    for (const SEffectCase& c : cases)
        EXPECT_FLOAT_EQ(c.actual(), c.expected) << c.what;
}

TEST_F(ItemEffects, ADirectHitKnocksDownAndResolvesWithTheValuesSwapped)
{
    CTactUnit& user = Soldier(PLAYER_SQUAD, u"User", F(2, 2));
    CTactUnit& target = Soldier(ENEMY_SQUAD, u"Target", F(2, 5));
    effects.SetHitResolution(&recorded);
    SEffectFigures f;
    f.area = 1;
    f.strength = 10;
    std::unique_ptr<CItem> rifle = Item("Rifle", f);
    effects.ApplyHit(user, *rifle, target, 3, false, 4);
    ASSERT_EQ(recorded.calls.size(), 1u);
    // The call gave 3, false and 4; the resolution gets the flag first, as 0, then 3, then 4.
    // Different numbers are used so that a lost swap would show.
    EXPECT_EQ(recorded.calls[0], (SResolved{target.GetId(), 1.0f, 0, 3, 4}));
    EXPECT_FALSE(target.falling);

    // c = 2 always knocks down.
    effects.ApplyHit(user, *rifle, target, 1, true, 2);
    // The first hit is still in the list, so the last entry is read. Both swapped values are 1
    // here; this hit is about the fall, not the order.
    EXPECT_EQ(recorded.calls.back(), (SResolved{target.GetId(), 1.0f, 1, 1, 2}));
    EXPECT_TRUE(target.falling);

    // A fragment effect explodes at the target and resolves nobody.
    recorded.calls.clear();
    // Changes only items made from now on, since the figures were copied into the rifle's row when
    // it was created.
    f.area = 3;
    effects.ApplyHit(user, *Item("Grenade", f), target, 1, false, 4);
    EXPECT_TRUE(recorded.calls.empty());
}

TEST_F(ItemEffects, TheHitResolutionWoundsAndKills)
{
    CTactUnit& user = Soldier(PLAYER_SQUAD, u"User", F(2, 2));
    CTactUnit& target = Soldier(ENEMY_SQUAD, u"Target", F(2, 5));
    SetSkill(user, 12, 2.0f);   // the attacker's "Enemy" skill at factor 1
    CUnitHealth& health = target.GetStratUnit()->GetCharacter()->health;
    const int max = health.GetMaxHitPoints();
    // Makes sure that the whole-number division below gives at least 1; with a maximum of 4 or
    // less the test would say little.
    ASSERT_GT(max, 4);
    SEffectFigures f;
    f.area = 3;
    f.effect = 1;   // damage
    // A quarter of the maximum, rounded down: 30 would give 7. One blast should wound and not
    // kill, which the checks after it need.
    f.strength = float(max / 4);
    f.radius = 2.0f;
    std::unique_ptr<CItem> grenade = Item("Grenade", f);
    // Without a resolution set, the combat rules' own resolve the blast: the unit is hurt, and
    // enough blasts kill it.
    effects.SetHitResolution(nullptr);
    // The blast is set off at the target's own position, so distance takes nothing from its
    // strength.
    effects.ApplyBlastToUnit(&user, *grenade, target, target.GetWorldPosition(), 0, 1);
    EXPECT_LT(health.GetHitPoints(), max);
    EXPECT_TRUE(target.IsAlive());
    // Stops at the death of the target. The limit of 20 keeps a resolution that does no harm from
    // looping for ever and makes the check below fail instead.
    for (int i = 0; i < 20 && target.IsAlive(); ++i)
        effects.ApplyBlastToUnit(&user, *grenade, target, target.GetWorldPosition(), 0, 1);
    EXPECT_FALSE(target.IsAlive());
    EXPECT_FLOAT_EQ(effects.GetEffectSkillFactor(user), user.GetCharacter().GetSkillFactor(11, 1));
}

TEST_F(ItemEffects, TheSharedDefaultsAreTheSameObjectEveryTime)
{
    const CItemWeapon& a = GetEffectStats(nullptr);
    const CItemWeapon& b = GetEffectStats(nullptr, 3);
    // Compares addresses: without an item both calls return the same default object, whatever the
    // second argument is. Callers can read it without a null check and find effect 0 and no
    // influencer.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.GetInfluencer(), nullptr);
    EXPECT_EQ(a.GetEffect(false), 0);
    SEffectFigures f;
    f.area = 4;
    f.radius = 1.0f;
    std::unique_ptr<CItem> item = Item("Charge", f);
    // An item whose effect is its own (no modes of use) is described by its own weapon part.
    EXPECT_FALSE(item->HasModes());
    // The stats are the item's own part and not a copy, so the reference is good only as long as
    // the item lives.
    EXPECT_EQ(&GetEffectStats(item.get()), &item->GetWeapon());
    EXPECT_FLOAT_EQ(GetEffectStats(item.get()).GetRadiusPercent(false), 100.0f);
}

TEST_F(ItemEffects, ABlastTheUnitSetsOffUsesTheItemInItsRightHand)
{
    CTactUnit& armed = Soldier(PLAYER_SQUAD, u"Armed", F(2, 2), 0, true);
    CTactUnit& bare = Soldier(PLAYER_SQUAD, u"Bare", F(6, 2));
    CTactUnit& target = Soldier(ENEMY_SQUAD, u"Target", F(2, 5));
    effects.SetHitResolution(&recorded);
    // The weapon is looked up in the same hand that the blast below uses, so the check on its area
    // kind speaks about the right item.
    const CItem* weapon = armed.GetHandItem(2, 0, true);
    ASSERT_NE(weapon, nullptr);
    // The rifle's modes aim at a single target: the blast reaches it whole, its hits as b.
    ASSERT_EQ(GetEffectStats(weapon).GetAreaKind(false), AREA_TARGET);
    IUnitItemEffects& unitSide = effects;
    // The blast point is the origin, away from the target. A blast limited by distance could miss;
    // the target kind does not look at it and gives the factor 1.
    unitSide.ApplyBlastToUnit(armed, target, Vector3(0, 0, 0), 2);
    ASSERT_EQ(recorded.calls.size(), 1u);
    EXPECT_EQ(recorded.calls[0], (SResolved{target.GetId(), 1.0f, 0, 2, 4}));
    recorded.calls.clear();
    // Here the blast is at the target's own position, so distance cannot be the reason that
    // nothing is resolved: the unit simply has no item in its hand.
    unitSide.ApplyBlastToUnit(bare, target, target.GetWorldPosition(), 2);
    EXPECT_TRUE(recorded.calls.empty());
}
