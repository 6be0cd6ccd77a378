// The single-unit orders: what each appends to the plan and the failure codes it returns.

#include "game/units/combat/ItemModes.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace unittest;

namespace {

// Gives the order tests two ways to read back what an order left in a unit's plan: the list of
// coming actions and the newest equip parameter. Most checks need no ticks, because an order
// changes the plan before it returns; ticks run only where a test needs the plan carried out.
class Orders : public UnitWorld
{
protected:
    // The actions from the entry after the running one on.
    std::vector<int> Appended(const CTactUnit& u) const
    {
        std::vector<int> out;
        // The running entry is skipped because an order issued now cannot take it back. Last() is
        // an index and not a count, hence the inclusive comparison.
        for (int i = u.currentData->planIndex + 1; i <= u.GetPlan().Last(); ++i)
            out.push_back(u.GetPlan().At(i)->action);
        return out;
    }
    // Searches backwards, so after several equip orders the newest wins. The result is null when
    // the plan holds no equip entry, and it points into the plan, so the tests look it up again
    // after each new order.
    const CEquipParam* LastEquip(const CTactUnit& u) const
    {
        for (int i = u.GetPlan().Last(); i >= u.GetPlan().Begin(); --i)
            if (const auto* p = u.GetPlan().At(i)->GetParam<CEquipParam>(CActionParam::EQUIP))
                return p;
        return nullptr;
    }
};

}   // namespace

// An order that is not queued drops everything behind the running entry: a walk of more than four
// entries becomes a wait and the closing idle. The wait starts at tick 1, so the time the walk had
// reserved is given back as well.
TEST_F(Orders, WaitReplacesALongPlanWithOneTickAndAnIdle)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(3, 3));
    ASSERT_EQ(mng->MoveUnit(u.id, SPathRequest::ForTarget(F(3, 12)), false), 0);
    ASSERT_GT(u.GetPlan().Size(), 4);
    EXPECT_EQ(mng->Wait(u.id, 1, false), 0);
    EXPECT_EQ(Appended(u), (std::vector<int>{PA_WAIT, PA_IDLE}));
    const CAtomicPlan* wait = u.GetPlan().At(u.currentData->planIndex + 1);
    EXPECT_EQ(wait->timeLength, 1);
    EXPECT_EQ(wait->timeStart, 1);
}

TEST_F(Orders, TheCompatibilityCheckIsOneTickAppendedOrInPlace)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(3, 3));
    ASSERT_EQ(mng->MoveUnit(u.id, SPathRequest::ForTarget(F(3, 12)), false), 0);
    // Only the move steps are counted, so the check on the queued order is not disturbed by the
    // entries that close the walk.
    const auto moves = [this, &u] {
        const std::vector<int> a = Appended(u);
        return std::count(a.begin(), a.end(), PA_MOVE);
    };
    const auto before = moves();
    ASSERT_GT(before, 0);
    // Queued, behind the walk (whose closing move end it replaces).
    EXPECT_EQ(mng->CheckCompatibility(u.id, true), 0);
    // The closing idle is the last entry, so the one-tick wait is looked for just before it.
    EXPECT_EQ(u.GetPlan().At(u.GetPlan().Last() - 1)->action, PA_WAIT);
    EXPECT_EQ(u.GetPlan().At(u.GetPlan().Last() - 1)->timeLength, 1);
    EXPECT_EQ(moves(), before);
    EXPECT_EQ(mng->CheckCompatibility(u.id, false), 0);
    EXPECT_EQ(Appended(u), (std::vector<int>{PA_WAIT, PA_IDLE}));
    // A unit taken off the map and an id that belongs to no unit give the same code, 1.
    u.Unplace();
    EXPECT_EQ(mng->CheckCompatibility(u.id, false), 1);
    EXPECT_EQ(mng->CheckCompatibility(99, false), 1);
}

// The second turn replaces the first and does not queue behind it: one turn entry remains, and its
// stance already holds the final direction 4.
TEST_F(Orders, TurningTwiceKeepsTheLastTurn)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5), 0);
    EXPECT_EQ(mng->Turn(u.id, 2), 0);
    EXPECT_EQ(mng->Turn(u.id, 4), 0);
    EXPECT_EQ(Appended(u), (std::vector<int>{PA_TURN, PA_IDLE}));
    EXPECT_EQ(u.GetLastEntry()->stance.dir, 4);
}

// The minimum of 42 ticks is applied before the belt's quarter is taken off, and the fraction is
// dropped: 30 is raised to 42, and 42 x 0.75 = 31.5 gives 31. With the two steps swapped the first
// reload would take 42. The second is above the minimum already, so 60 x 0.75 gives 45.
TEST_F(Orders, ReloadTakesAtLeast42TicksAndAQuarterLessFromTheBelt)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5), 0, true);
    table.Row("Assault rifle").firearm->reloadTime = 1;   // 30 ticks
    EXPECT_EQ(mng->Reload(u.id, false, 2), 0);
    const CEquipParam* p = LastEquip(u);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->reload);
    EXPECT_EQ(p->transaction.simple[0].sourceLocation, SLOT_BELT);
    EXPECT_EQ(p->transaction.simple[0].targetLocation, 4);
    EXPECT_EQ(p->transaction.time, 31);   // 42 from the belt: 42 x 0.75
    table.Row("Assault rifle").firearm->reloadTime = 2;   // 60 ticks
    EXPECT_EQ(mng->Reload(u.id, false, 2), 0);
    EXPECT_EQ(LastEquip(u)->transaction.time, 45);
}

// Reloading both hands, not queued, with the ability for the second hand: both reloads stand in the
// plan, the left hand's first, and the earlier order is replaced. Without the ability only the right
// hand reloads. (The soldier without it comes first: a training row granting it is shared.)
TEST_F(Orders, ReloadBothHandsReloadsBothWithTheAbility)
{
    // The row is changed so that a second rifle fits into the left hand. The soldiers of both
    // passes stay on the map together, so each gets a field of its own.
    table.Row("Assault rifle").twoHanded = false;
    for (bool ability : {false, true}) {
        CTactUnit& u = Soldier(ENEMY_SQUAD, ability ? u"Two" : u"One", F(5, ability ? 5 : 7), 0, true);
        CStratUnit& s = *u.GetStratUnit();
        ASSERT_TRUE(s.PlaceItem(table.Make("Assault rifle"), SLOT_LEFT_HAND));
        if (ability) {
            CTrainAbilRecord row;
            row.trainingKind = 1;
            row.level = 1;
            row.abilityKind = 21;
            db().trainAbilTable.Records().push_back(row);
            s.GetCharacter()->trainings.GrantAbility(21);
        }
        // Checked in both passes, so that a grant that did not work shows as a failed setup and
        // not as a missing left-hand reload.
        ASSERT_EQ(s.GetCharacter()->trainings.HasAbility(21), ability);
        // An earlier order that the reload replaces.
        ASSERT_EQ(mng->Wait(u.id, 20, false), 0);
        EXPECT_EQ(mng->ReloadBothHands(u.id, false), 0) << ability;
        std::vector<int> hands;
        for (int i = u.currentData->planIndex + 1; i <= u.GetPlan().Last(); ++i)
            if (const auto* p = u.GetPlan().At(i)->GetParam<CEquipParam>(CActionParam::EQUIP)) {
                EXPECT_TRUE(p->reload);
                hands.push_back(p->transaction.simple[0].targetLocation);
            }
        // Target location 3 is the left hand and 4 the right, so the list checks the order of the
        // reloads as well as their number.
        EXPECT_EQ(hands, (ability ? std::vector<int>{3, 4} : std::vector<int>{4})) << ability;
        const std::vector<int> appended = Appended(u);
        EXPECT_EQ(std::count(appended.begin(), appended.end(), PA_WAIT), 0) << ability;
    }
}

// A refused reload or attack must leave the plan as it was, unlike the refused hand swap below.
TEST_F(Orders, ReloadOnALadderFieldPlansNothing)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(1, 0), 0, true);
    const int last = u.GetPlan().Last();
    // The length is kept beside the index because an order could cut the last entry short without
    // adding one, and the index alone would not show it.
    const int32_t length = u.GetLastEntry()->timeLength;
    EXPECT_EQ(mng->Reload(u.id, false, 2), 1);
    EXPECT_EQ(u.GetPlan().Last(), last);
    EXPECT_EQ(u.GetLastEntry()->timeLength, length);
    EXPECT_EQ(mng->Attack(u.id, false, -1, F(5, 5), nullptr, 4, true), 1);
    EXPECT_EQ(u.GetPlan().Last(), last);
}

// The refusal, code 12, comes after the old plan has been dropped: the walk is gone and only an
// idle is left. A caller cannot take a failure code to mean that the unit carries on with its
// earlier order.
TEST_F(Orders, SwappingATwoHandedItemIsNonsenseButRestartsThePlan)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5), 0, true);
    ASSERT_TRUE(u.GetHandItem(2, 0, false)->IsTwoHanded());
    ASSERT_EQ(mng->MoveUnit(u.id, SPathRequest::ForTarget(F(5, 12)), false), 0);
    EXPECT_EQ(mng->SwapHands(u.id, false), 12);
    EXPECT_EQ(Appended(u), (std::vector<int>{PA_IDLE}));
}

TEST_F(Orders, AnAttackAimsBeginsFiresPerRoundAndEnds)
{
    CTactUnit& target = Soldier(PLAYER_SQUAD, u"Ada", F(8, 3));
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(3, 3), 2, true);
    Reveal(target, u);
    // The rifle's burst mode fires three rounds per attack.
    CItem& rifle = *u.GetHandItem(2, 0, false);
    // Selects modes in turn until one fires three rounds. The loop also ends when the modes run
    // out, so the assertion after it is what proves that such a mode was found.
    for (int m = 0; m < rifle.GetModes().GetCount() && GetRoundsPerAttack(rifle) != 3; ++m)
        rifle.GetModes().SelectMode(m);
    ASSERT_EQ(GetRoundsPerAttack(rifle), 3);
    const int perAttack = GetRoundsPerAttack(*u.GetHandItem(2, 0, false));
    const int rounds = perAttack < 0 ? 1 : perAttack;
    EXPECT_EQ(mng->AttackUnit(u.id, target.id, false, false), 0);
    std::vector<int> shots;
    // Filters by value range, which relies on the begin and use actions lying between PA_AIM and
    // PA_USE_END in the enumeration. For three rounds the result is six entries: aim, begin, three
    // uses and end.
    for (int a : Appended(u))
        if (a >= PA_AIM && a <= PA_USE_END)
            shots.push_back(a);
    std::vector<int> expected{PA_AIM, PA_USE_BEGIN};
    expected.insert(expected.end(), size_t(rounds), PA_USE);
    expected.push_back(PA_USE_END);
    EXPECT_EQ(shots, expected);
    EXPECT_EQ(u.GetLastEntry()->action, PA_IDLE);
    // The entry before the closing idle is the end of the use, and it must still carry the
    // attack's parameter with target and shooter.
    const CAttackParam* p = u.GetPlan().At(u.GetPlan().Last() - 1)->GetAttackParam();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->targetUnitId, target.id);
    // The order's default kind makes a plain unit attack, which the shots resolve on the target.
    EXPECT_EQ(p->toDo, 3);
    EXPECT_EQ(p->GetTargetUnitId(), target.id);
    EXPECT_EQ(p->shooter, &u);
}

// A rifle with nothing loaded, whose prediction finds nothing the shot would do (a weapon whose
// effect comes with its rounds), is reloaded from the belt first and then fired, not refused as
// nonsense.
TEST_F(Orders, AnAttackWithAnEmptyRifleReloadsFirst)
{
    CTactUnit& target = Soldier(ENEMY_SQUAD, u"Foe", F(8, 3));
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 2, true);
    Reveal(target, u);
    CItem& rifle = *u.GetHandItem(2, 0, false);
    // Taking the loaded rounds out empties the rifle; the readiness of 1 asserted next is the
    // state the order has to answer with a reload.
    ASSERT_NE(rifle.GetFirearm().TakeLoaded(), nullptr);
    ASSERT_EQ(GetFireReadiness(rifle, -1), 1);
    auto& entries = table.Row("Assault rifle").mode->entries;
    std::vector<std::shared_ptr<Influencer>> kept;
    // Each influencer is moved out, leaving null in the mode's entry, and kept at the same index
    // so that it can be put back.
    for (auto& entry : entries)
        kept.push_back(std::exchange(entry.influencer, nullptr));
    EXPECT_EQ(mng->AttackUnit(u.id, target.id, false, true), 0);
    // Put back straight after the order, because the entries belong to the table's row and not to
    // this one rifle.
    for (size_t k = 0; k < entries.size(); ++k)
        entries[k].influencer = kept[k];
    // Writes -1 for a reload and PA_AIM for an aim and passes over all other entries, so only the
    // order of these two is tested.
    std::vector<int> order;
    for (int i = u.currentData->planIndex + 1; i <= u.GetPlan().Last(); ++i) {
        const auto* equip = u.GetPlan().At(i)->GetParam<CEquipParam>(CActionParam::EQUIP);
        if (equip && equip->reload)
            order.push_back(-1);
        else if (u.GetPlan().At(i)->action == PA_AIM)
            order.push_back(PA_AIM);
    }
    EXPECT_EQ(order, (std::vector<int>{-1, PA_AIM}));
}

// A queued order re-plans the planned inventory the weapon was read from: the spoken confirmation
// must not read the weapon afterwards (AddressSanitizer watches this one).
TEST_F(Orders, AQueuedSpokenAttackConfirmsWithTheGunsExclamation)
{
    CTactUnit& target = Soldier(ENEMY_SQUAD, u"Foe", F(8, 3));
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 2, true);
    Reveal(target, u);
    ASSERT_EQ(mng->MoveUnit(u.id, SPathRequest::ForTarget(F(3, 5)), false), 0);
    // Read after the walk has been ordered, so only the attack queued behind that walk can raise
    // it.
    const int before = VoicedAt(4);
    EXPECT_EQ(mng->AttackUnit(u.id, target.id, true, false), 0);
    EXPECT_GT(VoicedAt(4), before) << "the gun's confirmation";
}

// Tells the reasons for not moving apart: 5 for the field the unit already stands on, 1 for a
// request without a target or a soldier without a step length, 4 when no path leads there.
TEST_F(Orders, MovingToTheOwnFieldIsNothingToDo)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5));
    EXPECT_EQ(mng->MoveUnit(u.id, SPathRequest::ForTarget(F(5, 5)), false), 5);
    EXPECT_EQ(VoicedAt(3), 0) << "no move to confirm";
    EXPECT_EQ(mng->MoveUnit(u.id, SPathRequest(), false), 1);   // no target
    u.GetStratUnit()->GetCharacter()->normalStepLength = 0.0f;    // no step length: no moves
    EXPECT_EQ(mng->MoveUnit(u.id, SPathRequest::ForTarget(F(5, 9)), false), 1);
    // A usable step length is needed again here, or the crate's case would stop at code 1 before
    // any path is looked for.
    u.GetStratUnit()->GetCharacter()->normalStepLength = 75.0f;
    SPathRequest crate = SPathRequest::ForTarget(F(15, 15));
    crate.radius = 10.0f;   // the crate itself, nothing near it
    EXPECT_EQ(mng->MoveUnit(u.id, crate, false), 4);
}

// Code 9 stands for an id without a unit and 10 for a unit in the wrong state or the wrong
// carrier.
TEST_F(Orders, CarryingOrdersCheckTheirUnits)
{
    CTactUnit& carrier = Soldier(ENEMY_SQUAD, u"Carrier", F(3, 3));
    CTactUnit& other = Soldier(ENEMY_SQUAD, u"Other", F(8, 3));
    CTactUnit& load = Soldier(ENEMY_SQUAD, u"Load", F(3, 8));
    EXPECT_EQ(mng->PickUpUnit(load.id, carrier.id), 10);   // not lying
    load.fallInfo.lying = true;
    EXPECT_EQ(mng->PickUpUnit(load.id, 40), 9);
    EXPECT_EQ(mng->PickUpUnit(load.id, carrier.id), 0);
    // The pick-up is only planned by the order; the ticks carry it out, and after them both units
    // name each other.
    Ticks(2);
    EXPECT_EQ(load.carriedBy, carrier.id);
    EXPECT_EQ(carrier.carrying, load.id);
    // A carried unit is not knocked down; another carrier cannot put it down.
    const int last = load.GetPlan().Last();
    // Returns 0 although nothing is planned, so success here does not prove that the unit falls.
    EXPECT_EQ(mng->KnockDown(load.id, Vector3(0, 0, 0), 1.0f, true), 0);
    EXPECT_EQ(load.GetPlan().Last(), last);
    EXPECT_FALSE(load.falling);
    EXPECT_EQ(mng->PutDownUnit(load.id, other.id), 10);
    EXPECT_EQ(mng->PutDownUnit(load.id, carrier.id), 0);
    EXPECT_EQ(mng->KnockDown(77, Vector3(0, 0, 0), 1.0f, true), 9);
}

// The falling flag is set by the order itself, before any tick. The fall is the last entry and has
// no end, with no idle behind it, and later orders are refused with 1.
TEST_F(Orders, KnockingDownPlansAFall)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5));
    EXPECT_EQ(mng->KnockDown(u.id, Vector3(1, 0, 0), 2.0f, true), 0);
    EXPECT_TRUE(u.falling);
    EXPECT_EQ(u.GetLastEntry()->action, PA_FALL);
    EXPECT_EQ(u.GetLastEntry()->timeLength, TICK_INFINITE);
    EXPECT_EQ(mng->Wait(u.id, 3, false), 1);   // a falling unit cannot act
}

// The codes must be read together with the order that returned them: 4 means a missing door
// manager here, but no path for a move.
TEST_F(Orders, DoorsAndTeleportsNeedTheDoorManager)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5));
    EXPECT_EQ(mng->UseDoor(u.id, 0, false), 6);
    EXPECT_EQ(mng->UseTeleport(u.id, false), 4);
}

// Stop closes the plan with an idle, while Hold leaves a wait without end as the last entry. Wait
// differs from Hold in that an idle follows its wait.
TEST_F(Orders, HoldAndStopEndInAnEndlessWait)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(5, 5));
    ASSERT_EQ(mng->MoveUnit(u.id, SPathRequest::ForTarget(F(5, 14)), false), 0);
    Ticks(3);
    EXPECT_EQ(mng->Stop(u.id, false), 0);
    EXPECT_EQ(u.GetLastEntry()->action, PA_IDLE);
    EXPECT_EQ(mng->Hold(u.id, false, false), 0);
    EXPECT_EQ(u.GetLastEntry()->action, PA_WAIT);
    EXPECT_EQ(u.GetLastEntry()->timeLength, TICK_INFINITE);
}

TEST_F(Orders, CloseCombatWalksUpToTheTargetFirst)
{
    CTactUnit& target = Soldier(PLAYER_SQUAD, u"Ada", F(2, 11));
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(2, 3), 0);
    Reveal(target, u);
    u.GetStratUnit()->EquipDefault(false);
    u.currentData->inventory = u.GetStratUnit()->GetInventory();
    ASSERT_TRUE(u.GetStratUnit()->PlaceItem(table.Make("Browning knife"), SLOT_RIGHT_HAND));
    // The knife was placed on the strategic unit but is read through the tactical one, which
    // confirms that the order will plan with it and not with the default equipment.
    ASSERT_TRUE(IsCloseCombatMode(*u.GetHandItem(2, 0, false)));
    ASSERT_GT(map->GetFootprintDistance(F(2, 3), 0, F(2, 11), 0), 180.0f);
    EXPECT_EQ(mng->AttackUnit(u.id, target.id, false, true), 0);
    const std::vector<int> plan = Appended(u);
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan.front(), PA_MOVE);
    // No tick has run, so the unit still stands at its start; the planned field is what must lie
    // within the 180 that the start exceeded.
    EXPECT_LE(map->GetFootprintDistance(u.GetLastPlannedField(), 0, F(2, 11), 0), 180.0f);
    EXPECT_NE(std::find(plan.begin(), plan.end(), PA_USE_END), plan.end());

    // A target on a floor no path reaches.
    CTactUnit& away = Soldier(PLAYER_SQUAD, u"Away", F(1, 2, 2));
    CTactUnit& v = Soldier(ENEMY_SQUAD, u"Vee", F(12, 3), 0);
    v.GetStratUnit()->EquipDefault(false);
    v.currentData->inventory = v.GetStratUnit()->GetInventory();
    ASSERT_TRUE(v.GetStratUnit()->PlaceItem(table.Make("Browning knife"), SLOT_RIGHT_HAND));
    // With no way to walk up to the target the attack fails with the path code 4, as a move does.
    EXPECT_EQ(mng->AttackUnit(v.id, away.id, false, true), 4);
}

struct StanceRuleCase
{
    // The posture before the rule and the fire mode's requirement; with the ranged flag they are
    // the inputs, and the last three numbers are the expected result.
    int stand, requirement;
    bool ranged;
    int posture, attack, move;
};

class StanceRules : public testing::TestWithParam<StanceRuleCase>
{
};

TEST_P(StanceRules, FireModesSetThePosture)
{
    const StanceRuleCase c = GetParam();
    // Starts with attack 0, move 2 and direction 3, so a changed move or attack value comes from
    // the rule, and the direction must come through untouched.
    SStance s{c.stand, 0, 2, 3, 0};
    ApplyFireModeStance(s, c.requirement, c.ranged);
    EXPECT_EQ(s.stand, c.posture);
    EXPECT_EQ(s.attack, c.attack);
    EXPECT_EQ(s.move, c.move);
    EXPECT_EQ(s.dir, 3);
}

// Move stays 2 where the posture is kept and drops to 0 where it changes. Attack becomes 1 in the
// ranged rows except for requirement 0. Some requirements accept more than one posture: 3 takes 0
// to 1 but keeps 2, 4 takes 1 to 0 but keeps 2, and 7 takes 2 to 1 but keeps 0.
INSTANTIATE_TEST_SUITE_P(
    Requirements, StanceRules,
    testing::Values(StanceRuleCase{0, 0, true, 0, 0, 2}, StanceRuleCase{2, 1, true, 0, 1, 0},
                    StanceRuleCase{0, 2, false, 2, 0, 0}, StanceRuleCase{0, 3, true, 1, 1, 0},
                    StanceRuleCase{2, 3, true, 2, 1, 2}, StanceRuleCase{1, 4, true, 0, 1, 0},
                    StanceRuleCase{2, 4, true, 2, 1, 2}, StanceRuleCase{2, 7, true, 1, 1, 0},
                    StanceRuleCase{0, 7, true, 0, 1, 2}, StanceRuleCase{0, 8, true, 1, 1, 0},
                    StanceRuleCase{1, 5, true, 1, 1, 2}, StanceRuleCase{1, 6, false, 1, 0, 2}));
