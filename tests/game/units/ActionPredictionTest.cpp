// Whether an action can be done and what it would do: the result codes of the prediction in one
// table (no modes, an empty weapon, a wall, the repair kit, melee reach, a cone, an unplaced actor,
// an item the soldier may not use), the area weights, the rounds of a burst under recoil, when a
// shot is worth taking, the time an action takes and the scores of its outcomes.

#include "game/strat/people/CCharacter.h"
#include "game/units/combat/ActionPrediction.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/HitChance.h"
#include "tests/game/units/SightTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace unittest;

namespace {

// Places units on a map and checks what PredictAction and its helpers say about an action: the
// result code, the outcomes per unit, the time, the worth of a shot and the score. A test puts
// units and walls in place, calls Look where visibility matters, then calls Predict, which asks
// about the item in the actor's hand. The entries that come back are searched with FindOn. Where
// exact numbers matter, the helpers are called directly with lists made by hand.
constexpr int FRAGMENT = 3;
constexpr int CONSTANT = 4;
// A mode with this area kind is refused with code 9 below; the two kinds above are the ones
// AreaWeight is tested with.
constexpr int CONE = 2;

class Prediction : public ProjectileWorld
{
protected:
    void SetUp() override
    {
        ProjectileWorld::SetUp();
        // The kit the drones are mended with: a medikit by another name.
        Equipment kit = table.Row("Medikit");
        kit.name = "Repair kit";
        // Read before the push, the row count is the index the new row will get: with 40 rows it
        // is 40. Apart from name and index the kit equals the Medikit.
        kit.tableIndex = int(table.rows.size());
        table.rows.push_back(kit);
    }

    // Call this after the units and walls are placed: the visibility tables are computed here and
    // do not know of anything added later.
    void Look()
    {
        Ready();
        mng->SetStandaloneTick(200);
        for (const auto& u : mng->GetUnits())
            u->visibility.UpdateAllTables();
    }

    // A soldier with the item in the right hand, trained for it unless told otherwise.
    CTactUnit& Holding(int squad, const char16_t* name, SFieldId at, std::unique_ptr<CItem> item, bool trained = true)
    {
        CTactUnit& u = Plain(squad, name, at);
        CStratUnit& s = *u.GetStratUnit();
        // A new inventory: the unit's state must look at it, not at the one it replaces.
        s.EquipDefault(false);
        u.currentData->inventory = s.GetInventory();
        // The abilities are read while item still owns the object; PlaceItem below takes it away.
        // Without these grants a player's soldier ends in code 7, as the untrained case shows.
        if (trained)
            for (int ability : item->CollectRequiredAbilities())
                Grant(s, ability);
        EXPECT_TRUE(s.PlaceItem(std::move(item), SLOT_RIGHT_HAND));
        return u;
    }

    std::unique_ptr<CItem> LoadedRifle()
    {
        std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
        rifle->GetFirearm().Load(table.Make("Rifle magazine"));
        return rifle;
    }

    static SActionPrediction Predict(CTactUnit& actor, CTactUnit* target, int modeIndex = -1)
    {
        SActionQuery q;
        q.actor = &actor;
        q.targetUnit = target;
        q.modeIndex = modeIndex;
        const CItem* item = actor.GetHandItem(2, 0, false);
        // ASSERT macros cannot be used in a function that returns a value, so a missing item is
        // recorded here and an unfilled prediction is returned.
        EXPECT_NE(item, nullptr) << "nothing in the hand";
        SActionPrediction p;
        if (item)
            PredictAction(*item, q, p);
        return p;
    }

    // Returns the first match or null. The pointer leads into p.entries, so the prediction must be
    // a named object that outlives it. Critical hits share the kind HIT and differ by their
    // critical flag.
    static const SEffectEntry* FindOn(const SActionPrediction& p, const CTactUnit& u, int kind)
    {
        for (const SEffectEntry& e : p.entries)
            if (e.target == &u && e.kind == kind)
                return &e;
        return nullptr;
    }
};

TEST_F(Prediction, TheResultCodes)
{
    struct Case
    {
        const char* what;
        std::function<SActionPrediction()> predict;
        uint32_t code;
        bool needsReload, beyondReach, outcomes;
    };
    // A rifle's shot at an enemy in the open and at one behind a wall, a knife next to its target
    // and one farther away; units stand three fields apart or more (their footprints need room).
    CTactUnit& ada = Holding(PLAYER_SQUAD, u"Ada", F(2, 2), LoadedRifle());
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(2, 5));
    CTactUnit& hid = Plain(ENEMY_SQUAD, u"Hid", F(2, 14));
    CTactUnit& empty = Holding(PLAYER_SQUAD, u"Empty", F(5, 2), table.Make("Assault rifle"));
    CTactUnit& dead = Holding(PLAYER_SQUAD, u"Dead", F(8, 2), table.Make("Rifle magazine"));
    // The case still expects 5, which shows that missing fire modes are found before the actor's
    // death matters.
    dead.GetStratUnit()->GetCharacter()->health.Kill();
    CTactUnit& kit = Holding(PLAYER_SQUAD, u"Kit", F(14, 2), table.Make("Repair kit"));
    CTactUnit& near = Holding(PLAYER_SQUAD, u"Near", F(4, 5), table.Make("Browning knife"));
    CTactUnit& far = Holding(PLAYER_SQUAD, u"Far", F(7, 5), table.Make("Browning knife"));
    // An empty field id leaves this unit off the map, so it is the one missing from the placement
    // check below.
    CTactUnit& away = Holding(PLAYER_SQUAD, u"Away", SFieldId(), LoadedRifle());
    CTactUnit& untrained = Holding(PLAYER_SQUAD, u"Raw", F(14, 5), LoadedRifle(), false);
    CTactUnit& raider = Holding(ENEMY_SQUAD, u"Raider", F(4, 8), LoadedRifle(), false);
    CTactUnit& cone = Holding(PLAYER_SQUAD, u"Cone", F(17, 2), LoadedRifle());
    // This edits the shared table row, so mode 0 becomes a cone for the other assault rifles too.
    // Their cases pass mode 1 or 9 and are not affected.
    table.Row("Assault rifle").mode->entries[0].influencer->areaKind = CONE;
    // The wall stands between Hid at y 14 and the other placed units, whose y is at most 8. It has
    // to be up before Look computes who sees whom.
    WallAcrossY(FieldPos(F(2, 10)).y + 50.0f);
    Look();
    for (CTactUnit* u : {&ada, &eve, &hid, &empty, &dead, &kit, &near, &far, &untrained, &raider, &cone})
        ASSERT_TRUE(u->IsPlaced()) << u->id;
    // Makes sure that code 2 below comes from the wall and that the shot at Eve really is open.
    ASSERT_TRUE(eve.visibility.IsSeenBySide(0, CVisibilityManager::ANY_MODE));
    ASSERT_FALSE(hid.visibility.IsSeenBySide(0, CVisibilityManager::ANY_MODE));
    const float nearGap = map->GetFootprintDistance(F(4, 5), near.defaultShapeId, F(2, 5), eve.defaultShapeId);
    const float farGap = map->GetFootprintDistance(F(7, 5), far.defaultShapeId, F(2, 5), eve.defaultShapeId);
    // The knives must lie on either side of the reach of 180, measured between footprints and not
    // centres. If the shapes change, the test fails here and not with a puzzling code.
    ASSERT_LE(nearGap, 180.0f);
    ASSERT_GT(farGap, 180.0f);

    // The rows also fix which check wins. A blocked line gives 2 even for an empty rifle, whose
    // needsReload is still set. Code 1 covers both an empty rifle and a target out of reach; the
    // flags tell them apart, and outcomes are still listed, as for code 0. The other codes leave
    // the list empty. Raider is as untrained as Raw but gets 0, because the ability check does not
    // bind an AI squad.
    const Case cases[] = {
        {"a shot in the open", [&] { return Predict(ada, &eve, 1); }, 0, false, false, true},
        {"no fire modes, even dead", [&] { return Predict(dead, &eve); }, 5, false, false, false},
        {"a mode beyond the list", [&] { return Predict(ada, &eve, 9); }, 5, false, false, false},
        {"an empty rifle", [&] { return Predict(empty, &eve, 1); }, 1, true, false, true},
        {"behind the wall", [&] { return Predict(ada, &hid, 1); }, 2, false, false, false},
        {"an empty rifle behind the wall", [&] { return Predict(empty, &hid, 1); }, 2, true, false, false},
        {"the repair kit at a soldier", [&] { return Predict(kit, &eve); }, 9, false, false, false},
        {"a knife within reach", [&] { return Predict(near, &eve); }, 0, false, false, true},
        {"a knife beyond reach", [&] { return Predict(far, &eve); }, 1, false, true, true},
        {"a cone", [&] { return Predict(cone, &eve, 0); }, 9, false, false, false},
        {"an unplaced actor", [&] { return Predict(away, &eve, 1); }, 3, false, false, false},
        {"an untrained soldier", [&] { return Predict(untrained, &eve, 1); }, 7, false, false, false},
        {"an untrained raider of an AI squad", [&] { return Predict(raider, &near, 1); }, 0, false, false, true},
    };
    for (const Case& c : cases) {
        const SActionPrediction p = c.predict();
        EXPECT_EQ(p.code, c.code) << c.what;
        EXPECT_EQ(p.needsReload, c.needsReload) << c.what;
        EXPECT_EQ(p.beyondReach, c.beyondReach) << c.what;
        EXPECT_EQ(!p.entries.empty(), c.outcomes) << c.what;
    }
    // The shot's outcomes: a hit and a critical hit on the target, harmful to it.
    const SActionPrediction shot = Predict(ada, &eve, 1);
    const SEffectEntry* hit = FindOn(shot, eve, SEffectEntry::HIT);
    ASSERT_NE(hit, nullptr);
    EXPECT_GT(hit->outcomeChance, 0.0f);
    // Utility is seen from the target: harm is negative even when the target is an enemy. Sorting
    // by side is left to ScoreOutcomes.
    EXPECT_LT(hit->utility, 0.0f);
    EXPECT_GT(shot.timeCost, 0);
}

TEST_F(Prediction, AreaWeights)
{
    struct Case
    {
        int area;
        float radius, distance, weight;
    };
    // FRAGMENT falls in a straight line: 1 - 100 / 400 = 0.75. At the radius itself the line would
    // reach 0, but the answer is negative, which means outside. CONSTANT stays at 1 inside the
    // radius. A radius of 0 for FRAGMENT or -1 for CONSTANT sets no limit, so 5000 still weighs 1.
    const Case cases[] = {
        {FRAGMENT, 400.0f, 100.0f, 0.75f}, {FRAGMENT, 400.0f, 0.0f, 1.0f},   {FRAGMENT, 400.0f, 400.0f, -1.0f},
        {FRAGMENT, 0.0f, 5000.0f, 1.0f},   {CONSTANT, 400.0f, 399.0f, 1.0f}, {CONSTANT, 400.0f, 401.0f, -1.0f},
        {CONSTANT, -1.0f, 5000.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const float w = AreaWeight(c.area, c.radius, c.distance);
        // The -1 in the table stands for any negative weight; the exact value is not fixed.
        if (c.weight < 0.0f)
            EXPECT_LT(w, 0.0f) << c.area << " " << c.radius << " " << c.distance;
        else
            EXPECT_FLOAT_EQ(w, c.weight) << c.area << " " << c.radius << " " << c.distance;
    }
}

TEST_F(Prediction, AFragmentBlastReachesTheUnitsWithinItsRadiusByDistance)
{
    // The grenade's blast (radius 4, that is 400) centred on a field: a unit on the field, one two
    // fields away, one nine fields away (beyond the radius).
    CTactUnit& ada = Holding(PLAYER_SQUAD, u"Ada", F(2, 2), table.Make("Frag grenade"));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(5, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(7, 2));
    CTactUnit& bob = Plain(ENEMY_SQUAD, u"Bob", F(14, 2));
    for (CTactUnit* u : {&ada, &eve, &tom, &bob})
        ASSERT_TRUE(u->IsPlaced()) << u->id;
    const SFieldId centre = F(5, 2);
    SActionQuery q;
    q.actor = &ada;
    // The query keeps a pointer to the field, so centre has to live until the outcomes are
    // collected.
    q.targetField = &centre;
    q.modeIndex = 0;
    SActionPrediction p;
    CollectActionOutcomes(*ada.GetHandItem(2, 0, false), q, p);
    const float dEve = map->GetFieldPosition(centre).Distance(eve.GetWorldPosition());
    const float dTom = map->GetFieldPosition(centre).Distance(tom.GetWorldPosition());
    ASSERT_LT(dTom, 400.0f);
    const SEffectEntry* onEve = FindOn(p, eve, SEffectEntry::BURNING);
    const SEffectEntry* onTom = FindOn(p, tom, SEffectEntry::BURNING);
    ASSERT_NE(onEve, nullptr);
    ASSERT_NE(onTom, nullptr);
    // Both amounts contain the grenade's own strength, so dividing them leaves the ratio of the
    // distance weights. With distances of 0 and 200 that is 200 / 400 = 0.5.
    EXPECT_NEAR(onTom->amount / onEve->amount, (400.0f - dTom) / (400.0f - dEve), 0.01f);
    // Proves that Bob is beyond the radius, so the missing entry below is due to distance.
    ASSERT_GT(map->GetFieldPosition(centre).Distance(bob.GetWorldPosition()), 400.0f);
    EXPECT_EQ(FindOn(p, bob, SEffectEntry::BURNING), nullptr);
}

TEST_F(Prediction, BurstRoundsFollowTheRecoil)
{
    CTactUnit& ada = Holding(PLAYER_SQUAD, u"Ada", F(2, 2), LoadedRifle());
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(2, 5));
    ASSERT_TRUE(ada.IsPlaced() && eve.IsPlaced());
    table.Row("Assault rifle").ranged->recoil = 10.0f;
    Look();
    // Burst fire (three rounds) predicts each round's hit on the target at the recoil factors
    // 1, 0.5 and 0.25: the chances the unit manager gives for them.
    const SActionPrediction p = Predict(ada, &eve, 1);
    ASSERT_EQ(p.code, 0u);
    std::vector<float> predicted;
    // Critical hits have the same kind and are left out; what remains is one chance per round, in
    // firing order.
    for (const SEffectEntry& e : p.entries)
        if (e.target == &eve && e.kind == SEffectEntry::HIT && !e.critical)
            predicted.push_back(e.outcomeChance);
    ASSERT_EQ(predicted.size(), 3u);
    CItem& rifle = *ada.GetHandItem(2, 0, false);
    SAccuracyData accuracy;
    GetModeAccuracyData(rifle, accuracy);
    // The inputs of the prediction are rebuilt here, including the size divided by the skill
    // factor. A different input would make the chances disagree even if the recoil factors were
    // right.
    const float size = eve.GetCharacter().GetEffectiveSize() / eve.GetCharacter().GetSkillFactor(5, 2);
    const bool burst = rifle.GetModes().GetMode(1)->GetKindIndex() == 2;
    const float factors[] = {1.0f, 0.5f, 0.25f};
    for (int i = 0; i < 3; ++i) {
        std::vector<SHitChance> list;
        const SHitChance own = mng->ComputeHitChances(ada.id, ada.GetFirePoint(), eve.id, eve.GetFirePoint(), size,
                                                      accuracy, GetItemUsedSkill(rifle, 1), 4, 0, factors[i], burst,
                                                      true, list);
        EXPECT_FLOAT_EQ(predicted[size_t(i)], own.chanceToHit) << "round " << i;
    }
    // Equal chances in each round could also pass the comparison above, so the drop is checked
    // separately.
    EXPECT_GT(predicted[0], predicted[2]);
}

TEST_F(Prediction, AShotIsWorthwhileOnlyWithoutRiskingOthers)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(2, 8));
    CTactUnit& bob = Plain(PLAYER_SQUAD, u"Bob", F(2, 5));
    // The new squad and its relations make Ned neutral to both sides. They are set up before he is
    // made, because he joins squad 2.
    mng->GetSquads().push_back(SUnitSquad{3, false, true});
    mng->SetRelation(0, 3, 1);
    mng->SetRelation(2, 3, 1);
    CTactUnit& ned = Plain(2, u"Ned", F(6, 5));
    struct Case
    {
        const char* what;
        CTactUnit* target;
        float own, friendOnLine, neutralOnLine;
        bool worthwhile;
    };
    // A chance of 0.6 on the target is enough and 0.1 is not. A friend or a neutral stops the shot
    // from 0.5 on, while a friend at 0.49 does not.
    const Case cases[] = {
        {"a clear shot", &eve, 0.6f, 0.0f, 0.0f, true},
        {"too slim a chance", &eve, 0.1f, 0.0f, 0.0f, false},
        {"a friend at 0.5 on the line", &eve, 0.6f, 0.5f, 0.0f, false},
        {"a friend at 0.49 on the line", &eve, 0.6f, 0.49f, 0.0f, true},
        {"a neutral at 0.5 on the line", &eve, 0.6f, 0.0f, 0.5f, false},
    };
    for (const Case& c : cases) {
        std::vector<SHitChance> list;
        list.push_back({c.target->id, c.own, c.own, 0.0f, true});
        list.push_back({bob.id, c.friendOnLine, c.friendOnLine, 0.0f, false});
        list.push_back({ned.id, c.neutralOnLine, c.neutralOnLine, 0.0f, false});
        // If this certain hit counted, it could stop even the clear shot, so the expected true
        // results need it to be skipped.
        list.push_back({99, 1.0f, 1.0f, 0.0f, false});   // names no unit
        const SHitChance own{c.target->id, c.own, c.own, 0.0f, true};
        EXPECT_EQ(IsShotWorthwhile(&ada, c.target, own, list), c.worthwhile) << c.what;
    }
    // A target of the actor's own side: others on the line do not stop the shot.
    std::vector<SHitChance> list{{eve.id, 0.6f, 0.6f, 0.0f, false}, {ned.id, 0.9f, 0.9f, 0.0f, false}};
    // Bob's own chance is 0, below the 0.1 refused above, and a neutral has 0.9, yet the answer is
    // true: neither limit applies to a target of the actor's side.
    EXPECT_TRUE(IsShotWorthwhile(&ada, &bob, SHitChance{bob.id, 0.0f, 0.0f, 0.0f, true}, list));
    EXPECT_FALSE(IsShotWorthwhile(nullptr, &eve, SHitChance{}, list));
}

TEST_F(Prediction, OutcomesAreScoredFromTheSide)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(2, 8));
    mng->GetSquads().push_back(SUnitSquad{3, false, true});
    mng->SetRelation(0, 3, 1);
    mng->SetRelation(2, 3, 1);
    CTactUnit& ned = Plain(2, u"Ned", F(6, 5));
    SActionPrediction p;
    const auto add = [&](CTactUnit& u, float outcome, float success, float utility) {
        SEffectEntry e;
        e.target = &u;
        e.outcomeChance = outcome;
        e.successChance = success;
        e.utility = utility;
        p.entries.push_back(e);
    };
    // An entry counts as outcome times success times utility: Eve 0.5 * 1 * -40 = -20, Ada 0.1 *
    // 0.5 * -20 = -1, Ned 1 * 0.25 * -8 = -2. The entry at 0.09 would add -90 but is dropped.
    // Ada's is kept although her product of chances is 0.05, so the cut looks at the outcome
    // chance alone.
    add(eve, 0.5f, 1.0f, -40.0f);
    add(eve, 0.09f, 1.0f, -1000.0f);   // too unlikely to count
    add(ada, 0.1f, 0.5f, -20.0f);
    add(ned, 1.0f, 0.25f, -8.0f);
    ScoreOutcomes(0, p);
    EXPECT_FLOAT_EQ(p.hostileTotal, -20.0f);
    EXPECT_FLOAT_EQ(p.friendlyTotal, -1.0f);
    EXPECT_FLOAT_EQ(p.neutralTotal, -2.0f);
    // Scored from the other side, Eve's -20 is friendly and Ada's -1 hostile. The totals start
    // afresh on each call; otherwise the friendly one would be -21.
    ScoreOutcomes(2, p);
    EXPECT_FLOAT_EQ(p.friendlyTotal, -20.0f);
    EXPECT_FLOAT_EQ(p.hostileTotal, -1.0f);
}

TEST_F(Prediction, TheTimeOfAnAction)
{
    CTactUnit& ada = Holding(PLAYER_SQUAD, u"Ada", F(2, 2), LoadedRifle());
    CItem& rifle = *ada.GetHandItem(2, 0, false);
    const Ranged& ranged = *table.Row("Assault rifle").ranged;
    const int roundTicks = itemeffects::GetEffectStats(&rifle, 1).GetUseTicks(false);
    const int rounds = itemeffects::GetEffectStats(&rifle, 1).GetRoundsPerUse();
    // With a single round, the sums below could not show that the round time is multiplied.
    ASSERT_GT(rounds, 1);
    SActionQuery q;
    q.actor = &ada;
    q.modeIndex = 1;
    EXPECT_EQ(GetActionTime(rifle, q), rifle.GetRanged().GetAimTicks() + rounds * roundTicks);
    q.aimMode = 1;
    // Aim mode 1 replaces the aiming part only: snapshot times 30, cut to a whole number, so 0.55
    // would give 16. The rounds cost the same as before.
    EXPECT_EQ(GetActionTime(rifle, q), int(ranged.snapshot * 30.0f) + rounds * roundTicks);
    // A device without a ranged, thrown or melee part: 10 to aim and 10 a round.
    std::unique_ptr<CItem> medikit = table.Make("Medikit");
    // One round: 10 + 1 * 10 = 20. A default query is enough here, so no actor has to be set.
    EXPECT_EQ(GetActionTime(*medikit, SActionQuery{}), 20);
}

}   // namespace
