// What units cast on one another: area auras reach the living units on the map that lie inside
// them and leave those that step out; timed auras run out; per-caster effects are held once per
// caster; worn items acting on the bearer or on everybody apply once per set-up. The item rules of
// the mission: the research test and the round count an attack asks about. The records of the
// caster and of the mind-control link.

#include "game/items/CItem.h"
#include "game/strat/economy/CResearch.h"
#include "game/units/combat/CTactEquipment.h"
#include "tests/game/units/SightTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace unittest;

namespace {

// Each record here is written or read in a single call, so the flags that open and close it travel
// together with the direction.
constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;

// The defaults carry meaning: a time of 0 makes a timed effect infinite, and a radius of 0 reaches
// nobody, not even the bearer. Constant-area auras therefore pass a radius, while the kinds that
// go by sight or ownership can leave it out.
Influencer Template(int effect, int area, float strength, float radius = 0.0f, float time = 0.0f)
{
    Influencer t;
    t.effect = effect;
    t.areaKind = area;
    t.strength = strength;
    t.radius = radius;
    t.time = time;
    return t;
}

// The keys under which the unit's member of the effect id holds its entries.
std::vector<int> Keys(const CTactUnit& u, int effect)
{
    const CAuraManager& a = u.auraManager;
    // These lists key an entry by the id of the effect that laid it, or by a small free number
    // when an item laid it directly.
    const auto ids = [](const auto& list) {
        std::vector<int> keys;
        for (const auto& e : list)
            keys.push_back(e.id);
        return keys;
    };
    // These lists key an entry by the id of the casting unit instead. The field is named
    // differently from type to type, so the caller passes it as a member pointer.
    const auto casters = [](const auto& list, auto field) {
        std::vector<int> keys;
        for (const auto& e : list)
            keys.push_back(e.*field);
        return keys;
    };
    switch (effect) {
    case 12: return ids(a.skillBonused.subauras);
    case 14: return ids(a.cloaked.subauras);
    case 15: return ids(a.stabilised.subauras);
    case 16: return ids(a.empShocked.subauras);
    case 17: return ids(a.hitBonused.subauras);
    case 18: return casters(a.dmgBonused.damageBonuses, &DamageBonus::casterId);
    case 20: return ids(a.interferred.subauras);
    case 21: return ids(a.vividImaged.subauras);
    case 22: return ids(a.healBonused.subauras);
    case 23: return ids(a.stealthBonused.subauras);
    case 24: return ids(a.quickened.subauras);
    case 25: return ids(a.willForced.subauras);
    case 26: return casters(a.safetyNetted.safetyNets, &SafetyNet::unitId);
    case 27: return ids(a.psiProtected.subauras);
    case 31: return casters(a.leadershipped.leaderships, &SLeadership::unitId);
    case 32: return casters(a.enemyBonused.enemyBonuses, &SEnemyBonus::unitId);
    // An unlisted id gives an empty list, so a check for emptiness says something only about the
    // ids handled above.
    default: return {};
    }
}

// The current mode's effect of the item, changed for a test (the item table is the test's own).
Influencer& ModeTemplate(CItem& item)
{
    // The reference leads into the mode's own influencer, not to a copy. A change made through it
    // is seen by later reads of the item's mode, including ones through a weapon reference taken
    // earlier.
    const CItemWeapon* weapon = GetCurrentWeapon(item);
    EXPECT_NE(weapon, nullptr);
    return const_cast<Influencer&>(*weapon->GetInfluencer());
}

// The id counter of the casters is static and runs on from test to test, so the tests read an
// effect's id from its caster or compare it with a counter value noted beforehand. They do not
// expect fixed numbers.
class UnitCasters : public SightWorld
{
protected:
    void TearDown() override
    {
        // The units leave the map while the manager still exists, before the base class takes the
        // world down.
        if (mng)
            mng->UnplaceAllUnits();
        SightWorld::TearDown();
    }

    // The soldier's trainings grant the ability (a training of the first kind at its first level).
    void Grant(CTactUnit& u, int ability)
    {
        // Each call appends its own row, so several abilities can hang on the same training kind
        // and level, as the leader with two abilities needs.
        CTrainAbilRecord row;
        row.trainingKind = 1;
        row.level = 1;
        row.abilityKind = ability;
        db().trainAbilTable.Records().push_back(row);
        u.GetStratUnit()->GetCharacter()->trainings.GrantAbility(ability);
        // A failed ASSERT leaves only this helper, not the test that called it; the calling test
        // goes on with the failure recorded.
        ASSERT_TRUE(u.GetStratUnit()->GetCharacter()->trainings.HasAbility(ability));
    }

    // Every unit's visibility tables sized to the units (each unit sees itself only).
    void ResetSight()
    {
        for (const auto& u : mng->GetUnits())
            u->visibility.ResetTables();
    }
};

}   // namespace

// The reach is radius times 100, compared strictly. Fields lie 50 apart, so Far at four fields
// stands at 200: a radius of 2.0 gives 200 < 200 and misses, 2.01 gives 200 < 201 and reaches.
// Near stands at 150 and is inside in both cases.
TEST_F(UnitCasters, ConstantAuraReachesUnitsCloserThanItsRadiusAndLeavesThoseThatStepOut)
{
    struct Case
    {
        float radius;
        bool farInside;   // the unit exactly 200 away
    };
    for (const Case c : {Case{2.0f, false}, Case{2.01f, true}}) {
        // The units of the previous case leave the map first, which frees their fields for the new
        // ones and keeps them out of the new aura.
        mng->UnplaceAllUnits();
        CTactUnit& bearer = Soldier(PLAYER_SQUAD, u"Bearer", F(2, 2));
        CTactUnit& near = Soldier(PLAYER_SQUAD, u"Near", F(5, 2));
        CTactUnit& far = Soldier(ENEMY_SQUAD, u"Far", F(2, 6));
        bearer.auraCaster.AddTimedEffect(Template(17, AuraCaster::AREA_CONSTANT, 1.5f, c.radius));
        ASSERT_EQ(bearer.auraCaster.GetEffects().size(), 1u);
        // The reference stays usable through the updates below because the effect is infinite and
        // no other is added, so the list does not change.
        const AuraCaster::Effect& e = bearer.auraCaster.GetEffects()[0];
        EXPECT_TRUE(e.infinite) << "a time below 0.3 never runs out";
        EXPECT_GE(e.id, AuraCaster::FIRST_ID);

        bearer.auraCaster.Update();
        EXPECT_EQ(Keys(bearer, 17), std::vector<int>{e.id}) << "the bearer stands at the centre";
        EXPECT_EQ(Keys(near, 17), std::vector<int>{e.id});
        EXPECT_EQ(Keys(far, 17).size(), c.farInside ? 1u : 0u) << c.radius;
        ASSERT_EQ(near.auraManager.hitBonused.subauras.size(), 1u) << "a hit bonus counts in the hit chances";
        EXPECT_FLOAT_EQ(near.auraManager.hitBonused.Sum(), 1.5f);

        bearer.auraCaster.Update();
        EXPECT_EQ(Keys(near, 17).size(), 1u) << "applied again it does not stack";

        // Moving the unit withdraws nothing by itself. Ten fields away it stands at 500, beyond
        // either radius, and it is the caster's next update that takes the entry back.
        ASSERT_TRUE(mng->RelocateUnit(near.id, F(12, 2)));
        bearer.auraCaster.Update();
        EXPECT_TRUE(Keys(near, 17).empty()) << "out of the radius on the next update";
        EXPECT_FALSE(near.auraManager.hitBonused.IsActive());
    }
}

// IsInside must give the same answer as a plain float root of the distance, down to the last bits.
// Far has an exact distance of 200 along one axis, while Diagonal, three fields off in both
// directions, has a root that must be rounded, so both kinds of boundary are tried.
TEST_F(UnitCasters, ConstantAuraAnswersAsTheRootOfTheDistanceForRadiiAroundTheBoundary)
{
    CTactUnit& bearer = Soldier(PLAYER_SQUAD, u"Bearer", F(2, 2));
    CTactUnit& far = Soldier(ENEMY_SQUAD, u"Far", F(2, 6));
    CTactUnit& diagonal = Soldier(ENEMY_SQUAD, u"Diagonal", F(5, 5));
    bearer.auraCaster.AddTimedEffect(Template(17, AuraCaster::AREA_CONSTANT, 1.5f, 2.0f));
    // A writable reference into the list lets the loops change the radius in place, without adding
    // a new effect for every value.
    AuraCaster::Effect& e = bearer.auraCaster.effects[0];
    const Vector3 from = bearer.GetWorldPosition();
    for (CTactUnit* target : {&far, &diagonal}) {
        const Vector3 to = target->GetWorldPosition();
        const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Radii from 40 parts in a million below the distance to as many above, in steps of about
        // one float apart near the boundary and wider further out.
        for (int k = -40; k <= 40; ++k) {
            // For k = 10 the scale is about 1.0000006; for k = 11 the wider step takes it to about
            // 1.000011. Negative k mirrors this below the boundary.
            const float scale = 1.0f + float(k) * (std::abs(k) <= 10 ? 6e-8f : 1e-6f);
            e.influencer.radius = distance / 100.0f * scale;
            const bool expected = distance < e.influencer.radius * 100.0f;
            EXPECT_EQ(bearer.auraCaster.IsInside(e, *target), expected)
                << "distance " << distance << ", radius " << e.influencer.radius;
        }
    }
    // Comparing squares alone would go wrong here: -2 squares to the same reach as 2, and the
    // bearer at distance 0 would count as inside. NaN fails every comparison and so reaches
    // nobody, while infinity reaches everybody. At radius 0 the strict comparison leaves out even
    // the centre.
    for (const float radius : {0.0f, -2.0f, std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()}) {
        e.influencer.radius = radius;
        EXPECT_EQ(bearer.auraCaster.IsInside(e, far), radius > 0.0f) << radius;
        EXPECT_EQ(bearer.auraCaster.IsInside(e, bearer), radius > 0.0f) << "at the centre, radius " << radius;
    }
}

TEST_F(UnitCasters, UnitsOffTheMapOrDeadAreNeitherGivenNorRelieved)
{
    CTactUnit& bearer = Soldier(PLAYER_SQUAD, u"Bearer", F(2, 2));
    // Without a field the unit belongs to the mission but is not placed on the map.
    CTactUnit& off = Soldier(PLAYER_SQUAD, u"Off");
    CTactUnit& dying = Soldier(PLAYER_SQUAD, u"Dying", F(4, 2));
    bearer.auraCaster.AddTimedEffect(Template(23, AuraCaster::AREA_CONSTANT, 1.0f, 5.0f));
    bearer.auraCaster.Update();
    EXPECT_TRUE(Keys(off, 23).empty());
    ASSERT_EQ(Keys(dying, 23).size(), 1u);

    dying.GetStratUnit()->GetCharacter()->health.AddDamage(100000, 0, 0);
    ASSERT_FALSE(dying.IsAlive());
    // The move takes the unit from 100 to 800 away, beyond the reach of 500. A living unit would
    // lose its entry on the next update, so keeping it shows that the dead are passed over.
    ASSERT_TRUE(mng->RelocateUnit(dying.id, F(18, 2)));
    bearer.auraCaster.Update();
    EXPECT_EQ(Keys(dying, 23).size(), 1u) << "a dead unit keeps what it had";
}

// The time becomes a countdown in whole updates. An effect with 50 ticks is still in force after
// 49 updates; the 50th removes it from the caster's list and takes its entries back from every
// target, the bearer included.
TEST_F(UnitCasters, TimedAuraIsWithdrawnFromEverybodyWhenItRunsOut)
{
    CTactUnit& bearer = Soldier(PLAYER_SQUAD, u"Bearer", F(2, 2));
    CTactUnit& other = Soldier(PLAYER_SQUAD, u"Other", F(5, 2));
    bearer.auraCaster.AddTimedEffect(Template(14, AuraCaster::AREA_CONSTANT, 0.5f, 10.0f, 50.0f));
    ASSERT_FALSE(bearer.auraCaster.GetEffects()[0].infinite);
    EXPECT_EQ(bearer.auraCaster.GetEffects()[0].tickLeft, 50);
    for (int i = 1; i < 50; ++i)
        bearer.auraCaster.Update();
    EXPECT_EQ(Keys(other, 14).size(), 1u) << "still there after 49 updates";
    bearer.auraCaster.Update();
    EXPECT_TRUE(Keys(other, 14).empty());
    EXPECT_TRUE(Keys(bearer, 14).empty());
    EXPECT_TRUE(bearer.auraCaster.GetEffects().empty());

    // A time of 0.5 leaves no whole tick: the aura ends on its first update.
    bearer.auraCaster.AddTimedEffect(Template(14, AuraCaster::AREA_CONSTANT, 0.5f, 10.0f, 0.5f));
    ASSERT_EQ(bearer.auraCaster.GetEffects().size(), 1u);
    // 0.5 is not below the 0.3 limit, so the effect counts as timed although its countdown holds
    // no whole tick.
    EXPECT_FALSE(bearer.auraCaster.GetEffects()[0].infinite);
    bearer.auraCaster.Update();
    EXPECT_TRUE(bearer.auraCaster.GetEffects().empty());
    EXPECT_TRUE(Keys(other, 14).empty());

    bearer.auraCaster.AddTimedEffect(Template(14, AuraCaster::AREA_CONSTANT, 0.5f, 10.0f, 0.2f));
    for (int i = 0; i < 100; ++i)
        bearer.auraCaster.Update();
    EXPECT_EQ(Keys(other, 14).size(), 1u) << "a time of 0.2 is infinite";
}

// Leadership entries are keyed by the caster's unit id, so starting the aura twice still leaves
// one entry per target, while two leaders leave two. The targets are the friends the caster sees,
// without the caster.
TEST_F(UnitCasters, PerCasterEffectsAreHeldOncePerCasterAndNeverByTheCaster)
{
    CTactUnit& ann = Plain(PLAYER_SQUAD, u"Ann", F(2, 2));
    CTactUnit& ben = Plain(PLAYER_SQUAD, u"Ben", F(6, 2));
    CTactUnit& tim = Plain(PLAYER_SQUAD, u"Tim", F(4, 6));
    CTactUnit& foe = Plain(ENEMY_SQUAD, u"Foe", F(8, 6));
    // The tables are sized to the units that exist, so all four must be created before this call,
    // and the sightings can be entered only after it.
    ResetSight();
    for (CTactUnit* seer : {&ann, &ben}) {
        tim.visibility.RevealTo(*seer);
        foe.visibility.RevealTo(*seer);
        ben.visibility.RevealTo(ann);
        ann.visibility.RevealTo(ben);
    }
    ann.auraCaster.StartLeadershipAura();
    ann.auraCaster.StartLeadershipAura();
    ben.auraCaster.StartLeadershipAura();
    // The order of the updates sets the order of the entries: Ann's comes first here. When hers is
    // withdrawn and laid again later, it goes to the end, behind Ben's.
    ann.auraCaster.Update();
    ben.auraCaster.Update();
    EXPECT_EQ(Keys(tim, 31), (std::vector<int>{ann.id, ben.id})) << "one entry per caster";
    EXPECT_EQ(Keys(ann, 31), std::vector<int>{ben.id}) << "never its own";
    EXPECT_TRUE(Keys(foe, 31).empty()) << "a friends' aura";

    // Ann stops seeing Tim: her entry goes on her next update, Ben's stays; seen again, it is back.
    tim.visibility.Table(0).seenByUnits[size_t(ann.id)].visible = false;
    ann.auraCaster.Update();
    EXPECT_EQ(Keys(tim, 31), std::vector<int>{ben.id});
    tim.visibility.RevealTo(ann);
    ann.auraCaster.Update();
    EXPECT_EQ(Keys(tim, 31), (std::vector<int>{ben.id, ann.id}));

    // The enemy bonus reaches the enemies the caster sees.
    ann.auraCaster.effects.clear();
    ann.auraCaster.AddTimedEffect(Template(18, AuraCaster::AREA_VIS_ENEMY, 2.0f));
    ann.auraCaster.Update();
    EXPECT_EQ(Keys(foe, 18), std::vector<int>{ann.id});
    EXPECT_TRUE(Keys(tim, 18).empty());
}

// Init builds the caster's list from what the soldier wears and from the abilities his trainings
// grant. The worn kit is given effect 22, so the expected list is 22, then 31 and 32 for the two
// abilities.
TEST_F(UnitCasters, AbilitiesAndWornAreaItemsAreCastAtSetUp)
{
    CTactUnit& leader = Soldier(PLAYER_SQUAD, u"Leader", F(2, 2), 0, true);
    CStratUnit& s = *leader.GetStratUnit();
    Grant(leader, AuraCaster::ABILITY_LEADERSHIP);
    Grant(leader, AuraCaster::ABILITY_GROUP_BONUS);
    std::unique_ptr<CItem> worn = table.Make("Medikit");
    Influencer& t = ModeTemplate(*worn);
    t.effect = 22;
    t.areaKind = AuraCaster::AREA_VISIBILITY;
    t.strength = 1.25f;
    CInventory& inventory = *s.GetInventory();
    const int kinds[] = {7, 8, 9, 14, 15, 16};
    int wornKind = -1;
    for (int k : kinds)
        if (inventory.HasSlot(k) && inventory.PlaceAt(worn, 0, 0, k)) {
            wornKind = k;
            break;
        }
    leader.auraCaster.Init(&leader);
    std::vector<int> effectIds;
    for (const AuraCaster::Effect& e : leader.auraCaster.GetEffects()) {
        effectIds.push_back(e.influencer.effect);
        EXPECT_TRUE(e.infinite);
    }
    // A kit that found no slot would also spoil the list compared below, so this check comes first
    // and names the real cause.
    ASSERT_GE(wornKind, 0) << "the soldier's inventory has a worn slot";
    EXPECT_EQ(effectIds, (std::vector<int>{22, 31, 32})) << "the worn slots first, then the abilities";

    // An item in the hands emits nothing.
    CItem* rifle = leader.GetHandItem(2, 0, false);
    ASSERT_NE(rifle, nullptr);
    ModeTemplate(*rifle).areaKind = AuraCaster::AREA_CONSTANT;
    ModeTemplate(*rifle).effect = 17;
    // A second Init replaces the list. Three effects mean that the earlier ones did not pile up to
    // six and that the rifle added no fourth.
    leader.auraCaster.Init(&leader);
    EXPECT_EQ(leader.auraCaster.GetEffects().size(), 3u);
}

// Items acting on the owner or on everybody write straight into the units' aura managers and leave
// no effect in the caster's list. Update therefore neither renews nor withdraws such entries; Init
// takes them back.
TEST_F(UnitCasters, OwnerAndAllItemsApplyOnceWithFreshKeys)
{
    CTactUnit& bearer = Soldier(PLAYER_SQUAD, u"Bearer", F(2, 2));
    CTactUnit& other = Soldier(ENEMY_SQUAD, u"Other", F(8, 2));
    CTactUnit& away = Soldier(ENEMY_SQUAD, u"Away");
    std::unique_ptr<CItem> self = table.Make("Medikit");
    ModeTemplate(*self) = Template(22, AuraCaster::AREA_OWNER, 1.5f);
    bearer.auraCaster.AddItemAuras(*self);
    bearer.auraCaster.AddItemAuras(*self);
    EXPECT_EQ(Keys(bearer, 22), (std::vector<int>{0, 1})) << "direct entries take the first free keys";
    EXPECT_TRUE(Keys(other, 22).empty());
    EXPECT_TRUE(bearer.auraCaster.GetEffects().empty()) << "nothing is kept in the list";
    ASSERT_EQ(bearer.auraManager.healBonused.subauras.size(), 2u);
    // Heal bonuses multiply, unlike the hit bonuses, which are summed: two entries of 1.5 give
    // 2.25.
    EXPECT_FLOAT_EQ(bearer.auraManager.healBonused.Product(), 1.5f * 1.5f);

    // Set up again, the caster withdraws what it laid before: its item's effect never stacks.
    bearer.auraCaster.Init(&bearer);
    EXPECT_TRUE(Keys(bearer, 22).empty());

    ModeTemplate(*self) = Template(25, AuraCaster::AREA_ALL, 1.0f);
    bearer.auraCaster.AddItemAuras(*self);
    for (CTactUnit* u : {&bearer, &other, &away})
        EXPECT_EQ(Keys(*u, 25), std::vector<int>{0}) << "every unit of the mission, placed or not";
    EXPECT_TRUE(other.auraManager.willForced.IsActive()) << "a will force keeps the wounded acting";
    bearer.auraCaster.Update();
    EXPECT_EQ(Keys(other, 25), std::vector<int>{0}) << "direct entries are never withdrawn by the update";

    // Kinds of the hit resolution and ids without a status change nothing.
    ModeTemplate(*self) = Template(13, AuraCaster::AREA_OWNER, 1.0f);
    bearer.auraCaster.AddItemAuras(*self);
    ModeTemplate(*self) = Template(17, 2, 1.0f);
    bearer.auraCaster.AddItemAuras(*self);
    EXPECT_TRUE(Keys(bearer, 17).empty());
    EXPECT_TRUE(bearer.auraCaster.GetEffects().empty());
    // An effect whose id has no member in the aura manager can still be added and updated; it just
    // leaves no entry on any unit.
    bearer.auraCaster.AddTimedEffect(Template(19, AuraCaster::AREA_CONSTANT, 1.0f, 10.0f));
    bearer.auraCaster.Update();
    for (int id : {11, 13, 19, 28, 29, 30, 33})
        EXPECT_FALSE(CAuraManager::HasEffectMember(id)) << id;
}

// AfterSetup counts as the first update. With a time of 3, the set-up leaves two ticks, the first
// tick leaves one, and the second tick ends the aura.
TEST_F(UnitCasters, UnitTicksRunTheCasterAndAfterSetupUpdatesEveryCaster)
{
    CTactUnit& bearer = Soldier(PLAYER_SQUAD, u"Bearer", F(2, 2));
    CTactUnit& other = Soldier(PLAYER_SQUAD, u"Other", F(5, 2));
    bearer.auraCaster.AddTimedEffect(Template(24, AuraCaster::AREA_CONSTANT, 1.2f, 5.0f, 3.0f));
    mng->AfterSetup();
    EXPECT_EQ(Keys(other, 24).size(), 1u);
    Ticks(1);
    EXPECT_EQ(Keys(other, 24).size(), 1u);
    Ticks(1);
    EXPECT_TRUE(Keys(other, 24).empty()) << "the third update ran with the second tick";
}

// --- records ------------------------------------------------------------------------------------

TEST(AuraCasterRecord, EffectsKeepIdAndCountdownButNotTheirTemplate)
{
    // The starting value is noted because earlier tests may have moved the counter. The two
    // effects take counter and counter + 1, which leaves it at counter + 2.
    const int32_t counter = AuraCaster::idCounter;
    AuraCaster caster;
    caster.AddTimedEffect(Template(14, AuraCaster::AREA_CONSTANT, 0.5f, 3.0f, 40.0f));
    caster.AddTimedEffect(Template(31, AuraCaster::AREA_VIS_FRIEND, 1.0f));
    // A value other than the template's 40 shows that the running countdown is saved, not the time
    // it started from.
    caster.effects[0].tickLeft = 17;
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(caster.LoadSave(SAVE, s, "auraCaster", lsmState), 0); });
    EXPECT_NE(text.find("idCounter"), std::string::npos);
    EXPECT_EQ(text.find("influencer"), std::string::npos) << "the template is item-table content";
    EXPECT_EQ(text.find("Influencer"), std::string::npos);
    // The leading blank keeps the search from stopping at a longer name that merely ends in id.
    const size_t id = text.find(" id INT");
    ASSERT_NE(id, std::string::npos) << text;
    const size_t next = text.find_first_not_of(" \t\r\n", text.find('\n', id));
    EXPECT_EQ(text.compare(next, 8, "infinite"), 0) << "the line after an effect's id is its infinite flag";

    // With the counter moved away, only the value read from the text can bring it back to counter
    // + 2.
    AuraCaster::idCounter = 5;
    AuraCaster loaded;
    // The start value is no success code, so the check for 0 passes only if the load really
    // returned it.
    int result = -9;
    {
        mdstest::Reading in(text, true);
        result = loaded.LoadSave(LOAD, &in.stream, "auraCaster", lsmState);
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(AuraCaster::idCounter, counter + 2) << "the counter read stands";
    ASSERT_EQ(loaded.GetEffects().size(), 2u);
    EXPECT_EQ(loaded.GetEffects()[0].id, counter);
    EXPECT_FALSE(loaded.GetEffects()[0].infinite);
    EXPECT_EQ(loaded.GetEffects()[0].tickLeft, 17);
    EXPECT_EQ(loaded.GetEffects()[0].influencer.effect, 0) << "a loaded effect has a fresh template";
    EXPECT_TRUE(loaded.GetEffects()[1].infinite);
    // Although the templates are lost on loading, saving again gives the same text, because
    // nothing of them is written.
    EXPECT_EQ(mdstest::WriteText([&](CMDSStream* s) { loaded.LoadSave(SAVE, s, "auraCaster", lsmState); }), text);

    AuraCaster empty;
    const std::string none =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(empty.LoadSave(SAVE, s, "auraCaster", lsmState), 0); });
    EXPECT_NE(none.find("ARRAY 0"), std::string::npos) << none;
    // In a mode other than lsmState the record writes nothing at all, not even its opening and
    // closing lines.
    EXPECT_EQ(mdstest::WriteText([&](CMDSStream* s) { empty.LoadSave(SAVE, s, "auraCaster", 1); }), "")
        << "game state only";
}

TEST(MindControlerRecord, HasNoKeys)
{
    MindControler link;
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(link.LoadSave(SAVE, s, "mindControler", lsmState), 0); });
    EXPECT_NE(text.find("MindControler"), std::string::npos);
    EXPECT_NE(text.find("END_OF_MindControler"), std::string::npos);
    // Two line ends stand for the opening and the closing line, with no key between them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    mdstest::Reading in(text, true);
    EXPECT_EQ(link.LoadSave(LOAD, &in.stream, "mindControler", lsmState), 0);
}

// --- item rules ---------------------------------------------------------------------------------

TEST_F(UnitCasters, RoundCountOfAnAttackComesFromTheModesRoundValue)
{
    std::unique_ptr<CItem> kit = table.Make("Medikit");
    const CItemWeapon& mode = *GetCurrentWeapon(*kit);
    struct Case
    {
        int rounds;
        bool hasValue;
        int count;
    };
    for (const Case c : {Case{-1, false, 1}, Case{0, true, 1}, Case{1, true, 1}, Case{3, true, 3}}) {
        ModeTemplate(*kit).rounds = c.rounds;
        EXPECT_EQ(HasModeRoundValue(mode), c.hasValue) << c.rounds;
        EXPECT_EQ(GetModeRoundCount(mode), c.count) << c.rounds;
        EXPECT_EQ(GetAttackRoundCount(*kit), c.count) << c.rounds;
    }
    std::unique_ptr<CItem> magazine = table.Make("Rifle magazine");
    EXPECT_EQ(GetAttackRoundCount(*magazine), 1) << "an item without fire modes";
}

// An item is usable when its technology is finished or when the research template it points to is
// available. The unresearchable name overrules both, and with no research set the technology state
// is not consulted.
TEST_F(UnitCasters, ResearchDecidesWhetherAPlayerUnitMayUseAnItem)
{
    CTactEquipment& rules = mng->GetEquipment();
    EXPECT_EQ(rules.GetUnitMng(), mng.get());
    EXPECT_TRUE(rules.IsItemResearched(nullptr));
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    EXPECT_TRUE(rules.IsItemResearched(rifle.get())) << "without research only the unresearchable fails";

    CResearch research;
    // Only template 0 is made available, so an index of 1 stands for a topic that is not open yet.
    research.researchTemplates.resize(2);
    research.researchTemplates[0].isAvailable = true;
    research.technologies.resize(1);
    CTechnology& tech = research.technologies[0];
    tech.totalCost = 100;
    tech.progress = 10;
    tech.researchIndex = 0;
    tech.researchName = "Rifles";
    // The item's record names technology 0, the one entry filled in above; this link is what ties
    // the rifle to the cases below.
    const_cast<Equipment*>(rifle->GetRecord())->useTechIndex = 0;
    rules.SetResearch(&research);
    struct Case
    {
        int progress;
        int researchIndex;
        const char* name;
        bool usable;
    };
    // In order: an open topic at 10 of 100; finished at 100 of 100 although its topic is closed;
    // neither of the two; no topic at all with index -1; and an open topic under the
    // unresearchable name.
    for (const Case c : {Case{10, 0, "Rifles", true}, Case{100, 1, "Rifles", true}, Case{10, 1, "Rifles", false},
                         Case{10, -1, "Rifles", false},
                         Case{10, 0, CTactEquipment::UNRESEARCHABLE, false}}) {
        tech.progress = c.progress;
        tech.researchIndex = c.researchIndex;
        tech.researchName = c.name;
        EXPECT_EQ(rules.IsItemResearched(rifle.get()), c.usable) << c.progress << " " << c.researchIndex << c.name;
    }

    // A player unit may not attack with it; an enemy may.
    tech.researchIndex = 1;
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(2, 8), 4, true);
    const_cast<Equipment*>(ada.GetHandItem(2, 0, true)->GetRecord())->useTechIndex = 0;
    const size_t entries = ada.GetPlan().Size();
    // The refusal code 12 must come before anything is planned, which is why the plan's size is
    // compared with the one noted before.
    EXPECT_EQ(mng->AttackUnit(ada.id, foe.id, false, true), 12);
    EXPECT_EQ(ada.GetPlan().Size(), entries) << "the plan is untouched";
    Reveal(ada, foe);
    EXPECT_EQ(mng->AttackUnit(foe.id, ada.id, false, true), 0);
    // The rules hold a plain pointer to the local research object, which is destroyed when the
    // test body ends, before TearDown runs. The pointer must be cleared first.
    rules.SetResearch(nullptr);
}

TEST_F(UnitCasters, ItemRulesAreBoundAgainAfterALoad)
{
    Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(mng->LoadSave(SAVE, s, "unitMng", lsmState), 0); });
    CUnitMng copy;
    copy.SetMap(map.get(), paths.get());
    copy.GetSquads() = mng->GetSquads();
    // The binding is wiped on purpose, so finding the copy as unit manager afterwards shows that
    // the load has set it again.
    copy.GetEquipment().Bind(nullptr, nullptr);
    {
        olk::CAssertReturnScope returning;
        mdstest::Reading in(text, true);
        ASSERT_EQ(copy.LoadSave(LOAD, &in.stream, "unitMng", lsmState), 0);
    }
    EXPECT_EQ(copy.GetEquipment().GetUnitMng(), &copy);
    EXPECT_EQ(copy.GetEquipment().GetGroundMng(), nullptr) << "no game, no ground manager";
    // The copy works on the fixture's map, so its units must leave it before the copy goes out of
    // scope.
    copy.UnplaceAllUnits();
}

TEST_F(UnitCasters, AurasTravelWithTheUnitsAndAreCastAnewWhenTheUnitsAreBound)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(5, 2));
    ada.auraCaster.AddTimedEffect(Template(14, AuraCaster::AREA_CONSTANT, 0.5f, 5.0f, 30.0f));
    Grant(bo, AuraCaster::ABILITY_LEADERSHIP);
    bo.auraCaster.Init(&bo);
    ASSERT_EQ(bo.auraCaster.GetEffects().size(), 1u);
    // Each tick takes one from the countdown, so Ada's 30 is saved as 26. The ticks also lay her
    // cloak on Bo, 150 away and well within 500, which gives the save an entry on a target.
    Ticks(4);
    const auto save = [](CUnitMng& m) {
        return mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(m.LoadSave(SAVE, s, "unitMng", lsmState), 0); });
    };
    const std::string text = save(*mng);
    EXPECT_NE(text.find("auraCaster"), std::string::npos);
    EXPECT_NE(text.find("END_OF_MindControler"), std::string::npos);
    const int32_t counter = AuraCaster::idCounter;

    CUnitMng copy;
    copy.SetMap(map.get(), paths.get());
    copy.GetSquads() = mng->GetSquads();
    {
        olk::CAssertReturnScope returning;
        mdstest::Reading in(text, true);
        ASSERT_EQ(copy.LoadSave(LOAD, &in.stream, "unitMng", lsmState), 0);
    }
    EXPECT_EQ(save(copy), text) << "read back byte for byte";
    ASSERT_EQ(copy.GetUnit(0)->auraCaster.GetEffects().size(), 1u);
    EXPECT_EQ(copy.GetUnit(0)->auraCaster.GetEffects()[0].tickLeft, 26);
    EXPECT_EQ(AuraCaster::idCounter, counter);

    // Bound to their soldiers, the units cast their own effects anew: the timed aura's template was
    // not saved, so it is gone and the cloak its targets hold under its id goes at the first
    // update; Bo leads again under his saved id.
    const int32_t timedId = ada.auraCaster.GetEffects()[0].id;
    const int32_t leadId = bo.auraCaster.GetEffects()[0].id;
    ASSERT_TRUE(copy.GetUnit(1)->auraManager.cloaked.Contains(timedId)) << "the targets' entries are saved";
    // The counter is set below the ids in use, so attaching the soldiers must raise it again.
    // Otherwise a new effect could take an id that some unit still holds an entry under.
    AuraCaster::idCounter = 5;
    {
        olk::CAssertReturnScope returning;
        for (int i = 0; i < copy.GetUnitCount(); ++i)
            copy.GetUnit(i)->AttachStratUnit(soldiers[size_t(i)].get());
    }
    EXPECT_TRUE(copy.GetUnit(0)->auraCaster.GetEffects().empty());
    ASSERT_EQ(copy.GetUnit(1)->auraCaster.GetEffects().size(), 1u);
    EXPECT_EQ(copy.GetUnit(1)->auraCaster.GetEffects()[0].influencer.effect, AuraCaster::EFFECT_LEADERSHIP);
    EXPECT_EQ(copy.GetUnit(1)->auraCaster.GetEffects()[0].id, leadId);
    EXPECT_GT(AuraCaster::idCounter, std::max(timedId, leadId)) << "the counter goes beyond every id held";
    // Only Bo's caster is updated, and Ada's list is empty by now. The leftover cloak thus goes
    // although its own caster no longer knows of it.
    copy.GetUnit(1)->auraCaster.Update();
    EXPECT_FALSE(copy.GetUnit(1)->auraManager.cloaked.Contains(timedId));
    copy.UnplaceAllUnits();
}

TEST(AuraCasterRecord, DamagedCastersFailWithAnErrorAndNoOverlongList)
{
    AuraCaster caster;
    caster.AddTimedEffect(Template(14, AuraCaster::AREA_CONSTANT, 0.5f, 3.0f, 40.0f));
    caster.AddTimedEffect(Template(17, AuraCaster::AREA_CONSTANT, 0.5f, 3.0f, 40.0f));
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(caster.LoadSave(SAVE, s, "auraCaster", lsmState), 0); });
    // A damaged load may overwrite the static counter before it fails, so the value is noted here
    // and put back after each case.
    const int32_t counter = AuraCaster::idCounter;
    struct Case
    {
        const char* what;
        std::string from, to;
    };
    const Case cases[] = {
        {"a count beyond the input", "ARRAY 2", "ARRAY 2000000000"},
        {"a negative count", "ARRAY 2", "ARRAY -3"},
        {"an effect without its countdown", "tickLeft", "ticksLeft"},
        {"a counter that is no number", "idCounter INT", "idCounter STR"},
    };
    for (const Case& c : cases) {
        std::string damaged = text;
        // Only the first match is changed, so each case damages a single spot. For the countdown
        // that is the first of the two effects.
        const size_t at = damaged.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        damaged.replace(at, c.from.size(), c.to);
        AuraCaster loaded;
        // The start value is the success code, so the check below passes only if the load itself
        // reports a negative result.
        int result = 0;
        {
            olk::CAssertReturnScope returning;
            mdstest::Reading in(damaged, true);
            result = loaded.LoadSave(LOAD, &in.stream, "auraCaster", lsmState);
        }
        EXPECT_LT(result, 0) << c.what;
        // The text holds two effects, so the list may not grow beyond what was really there, even
        // when the count claims two thousand million.
        EXPECT_LE(loaded.GetEffects().size(), 2u) << c.what;
        AuraCaster::idCounter = counter;
    }
}
