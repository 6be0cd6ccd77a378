// The unit AI of a computer-controlled unit: its state and record, its decisions (weapon, target,
// firing field, healing, withdrawal) and how it carries out its tasks through the unit's orders.

#include "game/configdb/core/GameConfigDB.h"
#include "game/units/ai/CUnitAI.h"
#include "game/units/unit/CTactUnit.h"
#include "tests/game/units/DamageTypeRows.h"
#include "tests/game/units/SquadTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

using namespace squadtest;

namespace {

// Opening, transfer and closing are asked for in one call, so a single LoadSave handles the whole
// record.
constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;

class UnitAIWorld : public SquadWorld
{
protected:
    // Units stand two fields apart, four to a row, so none shares a field: unit 5 goes to x = 1 +
    // 2 x 1 = 3, y = 1 + 2 x 1 = 3.
    CTactSquad& Placed(const char* name, int side, int n, int floor, bool armed = false)
    {
        CTactSquad& s = SpawnedSquad(name, side, n, armed);
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(s.GetUnit(i)->Place(Field(floor, 1 + 2 * (i % 4), 1 + 2 * (i / 4)), 2)) << i;
        return s;
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            tick += 1;
            units->SetStandaloneTick(tick);
            squads->ThinkAll();
            units->Tick();
        }
    }
    static std::string Save(CUnitAI& ai)
    {
        return mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(ai.LoadSave(SAVE, s, "AI", lsmState), 0); });
    }
    // Returns the status of LoadSave, 0 for success. Links to units, nodes and passages are not
    // usable yet; the caller has to run AfterLoad for them.
    static int Load(CUnitAI& ai, const std::string& text)
    {
        mdstest::Reading in(text, true);
        return ai.LoadSave(LOAD, &in.stream, "AI", lsmState);
    }
    // The fixture's own clock. The unit manager knows it only after SetStandaloneTick, which is
    // why tests hand it over before they plan anything that depends on time.
    int32_t tick = 1000;
};

TEST_F(UnitAIWorld, ANewAIHoldsNoWeaponsNoFindingsAndIdleTasks)
{
    CTactSquad& foes = Placed("Foes", 2, 1, 1, true);
    const CUnitAI& ai = *foes.GetUnit(0)->AI;
    // Location kind 39 with both indices at -1 is the unset descriptor; the load test relies on
    // the same values when it replaces "CurWeaponDesc INT 39".
    for (const SWeaponDesc* d : {&ai.curWeaponDesc, &ai.consideredWeaponDesc, &ai.bestHealingItemDesc}) {
        EXPECT_EQ(d->locKind, 39);
        EXPECT_EQ(d->locIndex, -1);
        EXPECT_EQ(d->modeIndex, -1);
        EXPECT_EQ(d->aimMode, 0);
    }
    EXPECT_EQ(ai.thinkDelay, 0);
    EXPECT_FALSE(ai.combatAvailable);
    EXPECT_EQ(ai.myNearestEnemy, nullptr);
    EXPECT_EQ(ai.squadTask.type, SUT_NONE);
    // A fresh squad task counts as changed although its type is none, so tests that want a task
    // already under way must clear the flag themselves.
    EXPECT_TRUE(ai.squadTask.state.changed);
    EXPECT_EQ(ai.squadTask.state.maxFailurePoints, 100);
    EXPECT_EQ(ai.unitTask.type, UT_IDLE);
    EXPECT_EQ(ai.unitTask.targetDirection, -1);
    EXPECT_EQ(ai.GetSquad(), &foes);
}

// Saves one AI, loads the text into the AI of its squad mate and saves that again. The two texts
// can only match if every field written is also read back.
TEST_F(UnitAIWorld, TheRecordKeepsItsKeysInOrderAndLinksAsIds)
{
    CTactSquad& foes = Placed("Foes", 2, 2, 1, true);
    CTactSquad& mine = Placed("Mine", 0, 1, 0, true);
    CUnitAI& ai = *foes.GetUnit(0)->AI;
    CTactUnit* soldier = mine.GetUnit(0);
    // Without enemies every unit link saves as -1.
    const std::string empty = Save(ai);
    for (const char* key : {"CD_BestEnemyForCurWeapon", "CD_BestEnemyForConsideredWeapon", "CD_MyNearestEnemy",
                            "CD_MyBestHealTarget"})
        EXPECT_NE(empty.find(std::string(key) + " INT -1"), std::string::npos) << key << "\n" << empty;

    // The values differ from the defaults, so that a field left out or read into the wrong place
    // shows up in the checks after the load.
    ai.aiType = 5;
    ai.thinkDelay = 13;
    ai.curWeaponDesc = {4, 0, 1, 1};
    ai.consideredWeaponDesc = {6, 2, 0, 0};
    ai.advanceNeed = 0.6512f;
    ai.bestEnemyForCurWeapon = soldier;
    ai.myNearestEnemy = soldier;
    ai.myBestHealTarget = foes.GetUnit(1);
    ai.weaponChangeRecommended = true;
    ai.squadTask.SetGuardPassage(graph.GetPassages()[1], 3, 250.0f, true);
    ai.squadTask.state.failurePoints = 40;
    ai.squadTask.squadOrder = 1;
    ai.unitTask.type = UT_ATTACK;
    ai.unitTask.targetUnit = soldier;
    ai.unitTask.targetField = Field(0, 3, 4);
    ai.unitTask.targetDirection = 6;
    ai.unitTask.waitType = WAIT_PLAN_AND_TIME;
    ai.unitTask.waitTime = 15;
    const std::string text = Save(ai);
    // The keys in the order the record must have. Several names differ only in the case of a
    // letter or in a prefix, so the list is walked from front to back instead of looking up each
    // key on its own.
    const char* order[] = {"UnitId", "AIType", "ThinkDelay", "CurWeaponDesc", "curWeaponDesc.locIndex",
                           "curWeaponDesc.modeIndex", "(int&)curWeaponDesc.aimMode", "ConsideredWeaponDesc",
                           "(int&)consideredWeaponDesc.aimMode", "BestHealingItemDesc",
                           "(int&)bestHealingItemDesc.aimMode", "CD_CombatAvailable", "CD_AdvanceNeed",
                           "CD_AllowedCombatMove", "CD_BestEnemyForCurWeapon", "CD_MyNearestEnemy",
                           "CD_HealingAvailable", "CD_MyBestHealTarget", "CD_WeaponChangeRecommended",
                           "CD_WeaponChanged", "SUT_Generic GT RECORD", "Changed", "HypFailurePoints",
                           "SUT_SquadOrder", "SUT_Type", "SUT_TargetField", "SUT_TargetNode", "SUT_TargetPassage",
                           "SUT_TargetUnit", "SUT_MoveStance", "SUT_IdealDist", "UT_Generic GT RECORD",
                           "UT_FromSquad", "UT_Type", "UT_TargetField", "UT_TargetDirection", "UT_TargetUnit",
                           "UT_MoveStance", "UT_WaitType", "UT_WaitTime"};
    size_t at = text.find("AI SquadAI RECORD");
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* key : order) {
        // Each search starts where the previous key was found, so a key that only occurs earlier
        // in the text counts as missing.
        const size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << " after " << at << "\n" << text;
        at = next;
    }
    EXPECT_NE(text.find("CD_BestEnemyForCurWeapon INT " + std::to_string(soldier->id)), std::string::npos);
    EXPECT_NE(text.find("SUT_TargetPassage INT 1"), std::string::npos);
    // SetGuardPassage alone has set this type; the passage is written by its index, 1, just as
    // units are written by their ids.
    EXPECT_NE(text.find("SUT_Type INT 6"), std::string::npos);

    // A load fills the ids only; the links follow when the unit is attached again.
    CUnitAI& other = *foes.GetUnit(1)->AI;
    ASSERT_EQ(Load(other, text), 0);
    // The text does name a target unit, so a null here shows that loading alone resolves no
    // pointer.
    EXPECT_EQ(other.unitTask.targetUnit, nullptr);
    other.AfterLoad();
    EXPECT_EQ(other.bestEnemyForCurWeapon, soldier);
    EXPECT_EQ(other.myNearestEnemy, soldier);
    // The loading AI belongs to this very unit: a link back to the owner is resolved like any
    // other.
    EXPECT_EQ(other.myBestHealTarget, foes.GetUnit(1));
    // This link was never set, so it was saved as -1 and has to come back as null.
    EXPECT_EQ(other.bestEnemyForConsideredWeapon, nullptr);
    EXPECT_EQ(other.unitTask.targetUnit, soldier);
    EXPECT_EQ(other.squadTask.targetPassage, graph.GetPassages()[1]);
    // The test sets no node itself: the one found here is the end of the guarded passage.
    EXPECT_EQ(other.squadTask.targetNode, graph.GetPassages()[1]->to);
    EXPECT_EQ(other.unitTask.targetField, Field(0, 3, 4));
    EXPECT_TRUE(other.consideredWeaponDesc == (SWeaponDesc{6, 2, 0, 0}));
    EXPECT_EQ(other.squadTask.state.failurePoints, 40);
    EXPECT_EQ(other.unitTask.waitTime, 15);
    // Saved again it writes the same but for the owner's id.
    other.unitId = ai.unitId;
    other.SetOwner(nullptr);
    EXPECT_EQ(Save(other), text);
    // The unit still holds this AI, so the link taken away for the comparison is put back before
    // the world is torn down.
    other.SetOwner(foes.GetUnit(1));
    // Only saved-game content: a template save writes nothing.
    EXPECT_EQ(mdstest::WriteText([&](CMDSStream* s) { ai.LoadSave(SAVE, s, "AI", lsmTemplate); }), "");
}

// Bad values and a damaged record are told apart: a value out of range still loads with status 0
// and falls back to its default, while a text that ends too early makes the whole load fail.
TEST_F(UnitAIWorld, LoadedValuesThatCannotStandFallBackWithALoggedReason)
{
    CTactSquad& foes = Placed("Foes", 2, 1, 1, true);
    CUnitAI& ai = *foes.GetUnit(0)->AI;
    // The unit targets itself so that the saved text holds a valid unit id, 0, which a case below
    // can replace by one that no unit has.
    ai.unitTask.targetUnit = foes.GetUnit(0);
    const std::string good = Save(ai);
    // Starts from the good text on each call, so one case never carries over the bad value of
    // another. A text that is not found fails the test, which catches a renamed key that would
    // otherwise leave the case without effect.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    // One bad value per case: negative times, types outside the list, ids and indices that lead to
    // no object. The largest int for the passage also catches a bounds check that would overflow
    // by adding to the index.
    struct Case
    {
        const char* from;
        const char* to;
        std::function<bool(const CUnitAI&)> check;
    } cases[] = {
        {"ThinkDelay INT 0", "ThinkDelay INT -5", [](const CUnitAI& a) { return a.thinkDelay == 0; }},
        {"SUT_Type INT 0", "SUT_Type INT 99", [](const CUnitAI& a) { return a.squadTask.type == 0; }},
        {"SUT_Type INT 0", "SUT_Type INT -3", [](const CUnitAI& a) { return a.squadTask.type == 0; }},
        {"UT_Type INT 0", "UT_Type INT 4", [](const CUnitAI& a) { return a.unitTask.type == 0; }},
        {"UT_TargetDirection INT -1", "UT_TargetDirection INT 8",
         [](const CUnitAI& a) { return a.unitTask.targetDirection == -1; }},
        {"UT_TargetUnit INT 0", "UT_TargetUnit INT 4711", [](const CUnitAI& a) { return a.unitTask.targetUnit == nullptr; }},
        {"CD_MyNearestEnemy INT -1", "CD_MyNearestEnemy INT -77", [](const CUnitAI& a) { return a.myNearestEnemy == nullptr; }},
        {"CurWeaponDesc INT 39", "CurWeaponDesc INT 1000",
         [](const CUnitAI& a) { return !a.curWeaponDesc.IsSet() && a.curWeaponDesc.locIndex == -1; }},
        {"SUT_TargetNode INT -1", "SUT_TargetNode INT 99", [](const CUnitAI& a) { return a.squadTask.targetNode == nullptr; }},
        {"SUT_TargetPassage INT -1", "SUT_TargetPassage INT 2147483647",
         [](const CUnitAI& a) { return a.squadTask.targetPassage == nullptr; }},
    };
    for (const Case& c : cases) {
        olk::CAssertReturnScope returning;
        ASSERT_EQ(Load(ai, replaced(c.from, c.to)), 0) << c.to;
        // Ids and indices are resolved here, not in the load, so the cases on units, nodes and
        // passages can only be judged afterwards.
        ai.AfterLoad();
        EXPECT_TRUE(c.check(ai)) << c.to;
    }
    // A record cut short fails and is not taken for a whole one.
    olk::CAssertReturnScope returning;
    // The text breaks off inside the record, so the keys after the cut and the record's end are
    // missing.
    EXPECT_NE(Load(ai, good.substr(0, good.find("UT_Type"))), 0);
}

// The first refresh, with the squad unchanged, must keep the task; only the second, after the
// unit's squad index has moved, may drop it. Without the first check a refresh that always clears
// the task would pass.
TEST_F(UnitAIWorld, ASquadChangeDropsTheSquadTaskType)
{
    CTactSquad& foes = Placed("Foes", 2, 1, 1, true);
    CTactSquad& others = Placed("Others", 2, 1, 2, true);
    CTactUnit& unit = *foes.GetUnit(0);
    unit.AI->squadTask.SetFight();
    unit.AI->RefreshSquadLink();
    EXPECT_EQ(unit.AI->squadTask.type, SUT_FIGHT);
    // The index is changed by hand; the AI learns of it only at the next RefreshSquadLink.
    unit.actSquad = others.index;
    unit.AI->RefreshSquadLink();
    EXPECT_EQ(unit.AI->squadTask.type, SUT_NONE);
    EXPECT_EQ(unit.AI->GetSquad(), &others);
}


// A squad of the side whose first unit holds the item in the right hand (none: empty hands).
class UnitAIDecisions : public UnitAIWorld
{
protected:
    void SetUp() override
    {
        UnitAIWorld::SetUp();
        // The predictions weigh hits and heals by the damage types' shares.
        unittest::GiveEvenDamageTypes(db().dmgTypeTable);
    }
    // Every call makes a squad of its own, so two units from here are never mates, even on one
    // side. The soldier has to be equipped before SpawnAll, because the unit is spawned from the
    // definition that names this soldier.
    CTactUnit& Armed(const char* item, int floor, int x, int y, int side = 2)
    {
        CTactSquad* squad = squads->AddSquad(side == 2 ? "Foes" : "Others");
        squad->SetSide(side, false, false);
        CStratUnit& soldier = Recruit(side, false);
        soldier.EquipDefault(false);
        if (item) {
            std::unique_ptr<CItem> made = table.Make(item);
            // A rifle needs its magazine before it is placed, or the unit would have a weapon
            // without rounds to fire.
            if (made->IsFirearm())
                made->GetFirearm().Load(table.Make("Rifle magazine"));
            soldier.PlaceItem(std::move(made), SLOT_RIGHT_HAND);
        }
        squad->AddDefinition(SUnitDefinition::OfStratUnit(soldier.id, -1));
        squad->SpawnAll();
        squad->SetControl(false, true);
        squads->UpdatePlayerSquadIndex();
        CTactUnit& unit = *squad->GetUnit(0);
        EXPECT_TRUE(unit.Place(Field(floor, x, y), 2));
        // Refreshed again after placing, so the AI starts with a link to the squad just made.
        unit.AI->RefreshSquadLink();
        return unit;
    }
    // The player's soldier on the field, seen by the squad of the unit, and the squad perceiving it.
    CTactUnit& SeenSoldier(CTactUnit& by, int floor, int x, int y)
    {
        units->MakeHostileToAll(2);
        CTactSquad& player = SpawnedSquad("GameSide 0", 0, 1);
        CTactUnit& soldier = *player.GetUnit(0);
        EXPECT_TRUE(soldier.Place(Field(floor, x, y), 2));
        seen.seen.insert({by.AI->GetSquad()->index, soldier.id});
        // The clock is handed over before the squad perceives, so that the sighting is made at the
        // fixture's current tick.
        units->SetStandaloneTick(tick);
        // The unit's own sight has it too: the predictions aim only at what the side sees.
        soldier.visibility.ResetTables();
        soldier.visibility.RevealTo(by);
        by.AI->GetSquad()->GetAI().Perceive();
        return soldier;
    }
    // The unit's plan holds a wait of the length.
    static bool PlansWait(const CTactUnit& unit, int32_t ticks)
    {
        const CAtomicPlanQueue& plan = unit.GetPlan();
        // Last is the index of the final step itself, hence the comparison with <=; an empty plan
        // gives false.
        for (int k = plan.Begin(); k <= plan.Last(); ++k)
            if (plan.At(k)->action == PA_WAIT && plan.At(k)->timeLength == ticks)
                return true;
        return false;
    }
    static void Wound(CTactUnit& unit, int temporary)
    {
        unit.GetStratUnit()->GetCharacter()->health.AddDamage(0, temporary, 0);
    }
};

TEST_F(UnitAIDecisions, AThinkStepWaitsTenToNineteenTicks)
{
    CTactUnit& unit = Armed("Assault rifle", 1, 2, 2);
    std::set<int> delays;
    for (int i = 0; i < 200; ++i) {
        // With the delay at 0 the next tick is a think step, so the loop gets 200 fresh draws
        // without waiting them out.
        unit.AI->thinkDelay = 0;
        unit.AI->Tick();
        delays.insert(unit.AI->thinkDelay);
    }
    EXPECT_EQ(*delays.begin(), 10);
    EXPECT_EQ(*delays.rbegin(), 19);
    // Ten different values between 10 and 19 means each has been drawn. If the draws are even, the
    // chance that 200 of them miss one is about 10 x 0.9^200, less than one in a hundred million.
    EXPECT_EQ(delays.size(), 10u);
}

TEST_F(UnitAIDecisions, AMeleeOnlyUnitNeedsToCloseInFullyAndFightMovesItNowhere)
{
    CTactUnit& unit = Armed("Browning knife", 1, 2, 2);
    CTactUnit& soldier = SeenSoldier(unit, 1, 7, 7);
    // DecideCombat has to run before Fight, which works from the findings it leaves in the AI,
    // such as the advance need.
    unit.AI->DecideCombat();
    ASSERT_TRUE(unit.AI->combatAvailable);
    EXPECT_EQ(unit.AI->myNearestEnemy, &soldier);
    EXPECT_FLOAT_EQ(unit.AI->advanceNeed, -1.0f);
    // The index of the last planned step; if it is the same after Fight, nothing was added to the
    // plan.
    const int before = unit.GetPlan().Last();
    unit.AI->squadTask.SetFight();
    unit.AI->Fight();
    EXPECT_EQ(unit.AI->unitTask.type, UT_IDLE);
    // The idle task must not count as the squad's, or it would stand for good instead of being
    // decided anew.
    EXPECT_FALSE(unit.AI->unitTask.fromSquad);
    EXPECT_EQ(unit.GetPlan().Last(), before);
}

TEST_F(UnitAIDecisions, ARifleFightsFromAReachableFieldAndAttacksAtOnceWhenItCannotMove)
{
    CTactUnit& unit = Armed("Assault rifle", 1, 2, 2);
    CTactUnit& soldier = SeenSoldier(unit, 1, 8, 8);
    unit.AI->DecideCombat();
    ASSERT_TRUE(unit.AI->combatAvailable);
    ASSERT_EQ(unit.AI->bestEnemyForCurWeapon, &soldier);
    // A ranged weapon gives a need from 0 to 1; the -1 of a melee-only unit would keep Fight from
    // choosing a field.
    EXPECT_GE(unit.AI->advanceNeed, 0.0f);
    EXPECT_LE(unit.AI->advanceNeed, 1.0f);
    unit.AI->squadTask.SetFight();
    unit.AI->Fight();
    EXPECT_EQ(unit.AI->unitTask.type, UT_MOVE);
    EXPECT_TRUE(unit.AI->unitTask.fromSquad);
    EXPECT_EQ(unit.AI->unitTask.moveStance, 2);
    EXPECT_TRUE(unit.AI->unitTask.targetField.IsSet());

    // A unit that cannot walk reaches fewer than five fields: it attacks the best enemy at once.
    unit.GetCharacter().speed = 0.0f;
    unit.AI->Fight();
    EXPECT_EQ(unit.AI->unitTask.type, UT_ATTACK);
    EXPECT_EQ(unit.AI->unitTask.targetUnit, &soldier);
}

TEST_F(UnitAIDecisions, AMoveThatHasNothingToDoStopsAndAFailedOneWaitsThirtyTicksWithFiftyPending)
{
    CTactUnit& unit = Armed(nullptr, 1, 2, 2);
    // The reset clears the state of the task. Before the second half it is essential, as the
    // finished flag of the first move would otherwise remain.
    unit.AI->ResetUnitTask();
    unit.AI->unitTask.type = UT_MOVE;
    // The target is the field the unit already stands on, so there is nothing to walk and the move
    // is finished at once.
    unit.AI->unitTask.targetField = Field(1, 2, 2);
    unit.AI->DoMove();
    EXPECT_TRUE(unit.AI->unitTask.state.finished);
    EXPECT_EQ(unit.AI->unitTask.waitType, WAIT_ALWAYS);

    unit.AI->ResetUnitTask();
    unit.AI->unitTask.type = UT_MOVE;
    unit.AI->unitTask.targetField = Field(1, 40, 40);   // beyond the floor: no path
    units->SetStandaloneTick(tick);
    unit.AI->DoMove();
    EXPECT_FALSE(unit.AI->unitTask.state.finished);
    // The 50 points are only pending at this stage: the task is not finished and waits for its
    // plan, which holds nothing but the pause of 30 ticks.
    EXPECT_EQ(unit.AI->unitTask.state.hypFailurePoints, 50);
    EXPECT_EQ(unit.AI->unitTask.waitType, WAIT_PLAN);
    EXPECT_TRUE(PlansWait(unit, 30));
}

TEST_F(UnitAIDecisions, AHealerWithoutItsItemWalksToAFarPatientAndPausesBesideANearOne)
{
    CTactUnit& healer = Armed(nullptr, 1, 2, 2);
    // The healer stands on (2, 2): the far patient is six fields away on both axes, the near one
    // two fields on one axis. No tick runs between the cases, so the healer has not moved when the
    // second begins.
    CTactUnit& far = Armed(nullptr, 1, 8, 8);
    CTactUnit& near = Armed(nullptr, 1, 4, 2);
    units->SetStandaloneTick(tick);
    const struct
    {
        CTactUnit* patient;
        int waitType;
    } cases[] = {{&far, WAIT_PLAN_AND_TIME}, {&near, WAIT_TIME}};
    for (const auto& c : cases) {
        healer.AI->ResetUnitTask();
        healer.AI->unitTask.type = UT_HEAL;
        healer.AI->unitTask.targetUnit = c.patient;
        healer.AI->DoHeal();
        EXPECT_EQ(healer.AI->unitTask.waitType, c.waitType);
        EXPECT_EQ(healer.AI->unitTask.waitTime, c.waitType == WAIT_TIME ? 10 : 15);
        if (c.waitType == WAIT_TIME)
            EXPECT_TRUE(PlansWait(healer, 10));
        else
            EXPECT_NE(healer.GetLastPlannedField(), Field(1, 2, 2));
    }
}

// The two searches for a kit differ on purpose: the decision to heal looks at the backpack but not
// at the belt, while the check whether healing can go on accepts the belt as well.
TEST_F(UnitAIDecisions, AMedikitInTheBackpackFindsTheWoundedMateAndBeltItemsAreNoCandidates)
{
    CTactUnit& healer = Armed(nullptr, 1, 2, 2);
    CTactUnit& mate = Armed(nullptr, 1, 5, 5);
    // Both in one squad.
    CTactSquad* squad = healer.AI->GetSquad();
    CTactSquad* other = mate.AI->GetSquad();
    // Armed has given each unit a squad, so the mate is moved over by hand: out of the old list,
    // into the new one, then its own index, and last the refresh that makes its AI follow. Leaving
    // out the first step would keep it listed in both squads.
    other->unitIds.clear();
    squad->unitIds.push_back(mate.id);
    mate.actSquad = squad->index;
    mate.AI->RefreshSquadLink();
    healer.GetStratUnit()->PlaceItem(table.Make("Medikit"), SLOT_BELT);
    // The wound is needed for the first check too: without a patient, healing would be unavailable
    // whatever the kit, and the belt rule would go untested.
    Wound(mate, 30);
    healer.AI->DecideHealing();
    EXPECT_FALSE(healer.AI->healingAvailable) << "a kit on the belt is no candidate";

    healer.GetStratUnit()->PlaceItem(table.Make("Medikit"), SLOT_BACKPACK);
    healer.AI->DecideHealing();
    ASSERT_TRUE(healer.AI->healingAvailable);
    EXPECT_EQ(healer.AI->myBestHealTarget, &mate);
    EXPECT_EQ(healer.AI->bestHealingItemDesc.locKind, SLOT_BACKPACK);
    // The belt's kit still lets it heal on (FindHealItem searches it).
    EXPECT_TRUE(CUnitAI::CanStillHeal(healer, mate));
    // The healer has a kit but no wound, so there is nothing to heal on itself.
    EXPECT_FALSE(CUnitAI::CanStillHeal(healer, healer));
}

// Thirteen kits are at hand, one held and twelve packed. The list takes the held one first and
// then the first nine of the pack, indices 0 to 8; the last three are left out.
TEST_F(UnitAIDecisions, HealCandidatesStopAtTenWithTheRightHandsKitFirst)
{
    CTactUnit& healer = Armed("Medikit", 1, 2, 2);
    // A backpack of four rows of eight free squares, holding twelve kits.
    CEquipSlot* pack = healer.GetStratUnit()->GetInventory()->SlotOfKind(SLOT_BACKPACK);
    ASSERT_NE(pack, nullptr);
    // The slot is emptied and given a grid of its own, 4 x 8 = 32 squares, so that the number of
    // kits does not depend on the default equipment or the size of the usual backpack.
    pack->DeleteAll();
    SSlotRow row;
    row.squares.assign(8, SSlotSquare{true, -1});
    pack->grid.assign(4, row);
    for (int i = 0; i < 12; ++i) {
        std::unique_ptr<CItem> kit = table.Make("Medikit");
        int x = 0, y = 0;
        // The position is asked for anew for each kit, since the one placed before has taken its
        // squares.
        ASSERT_TRUE(pack->FindFreePosition(x, y, pack->ItemWidth(*kit), pack->ItemHeight(*kit), -1)) << i;
        ASSERT_TRUE(pack->PlaceAt(kit, x, y)) << i;
    }
    // Counted through the unit's own data, which confirms that the slot filled above is the one
    // the unit sees.
    ASSERT_EQ(healer.currentData->inventory->CountItemsInSlot(SLOT_BACKPACK), 12);

    const std::vector<SWeaponDesc> candidates = healer.AI->HealCandidates();
    ASSERT_EQ(candidates.size(), 10u);
    EXPECT_EQ(candidates[0].locKind, SLOT_RIGHT_HAND);
    for (size_t i = 1; i < candidates.size(); ++i) {
        EXPECT_EQ(candidates[i].locKind, SLOT_BACKPACK) << i;
        // Candidate 0 is the hand, so the pack's indices run one behind: candidate 1 is kit 0,
        // candidate 9 is kit 8.
        EXPECT_EQ(candidates[i].locIndex, int(i) - 1) << i;
    }
}

// The AI has to look its squad up whenever it needs it. A pointer kept from before would dangle
// once the manager has deleted the squads, while the lookup simply yields null.
TEST_F(UnitAIDecisions, ASquadTheManagerLetsGoIsNeverReachedThroughTheLink)
{
    CTactUnit& unit = Armed("Assault rifle", 1, 2, 2);
    // With a loaded rifle, a kit and an enemy in sight the unit has the means for combat and
    // healing, so the refusals below come from the missing squad.
    unit.GetStratUnit()->PlaceItem(table.Make("Medikit"), SLOT_BACKPACK);
    SeenSoldier(unit, 1, 8, 8);
    unit.AI->squadTask.SetAttack();
    ASSERT_NE(unit.AI->GetSquad(), nullptr);

    // A new mission or a load empties the squad list; the unit stays with its old squad index.
    squads->DeleteAll();
    EXPECT_EQ(unit.AI->GetSquad(), nullptr);
    unit.AI->UpdateDecisions();
    EXPECT_FALSE(unit.AI->combatAvailable) << "no squad, no known enemies";
    EXPECT_FALSE(unit.AI->healingAvailable);
    EXPECT_TRUE(unit.AI->IsClearOfSquad(Field(1, 3, 3)));
    // The delay between think steps is at most 19 ticks, so 40 ticks run through more than one of
    // them with the squad gone and the attack task still set.
    for (int i = 0; i < 40; ++i)
        unit.AI->Tick();

    // A refresh finds no squad under the index: the squad task goes with it.
    unit.AI->RefreshSquadLink();
    EXPECT_EQ(unit.AI->squadTask.type, SUT_NONE);
    EXPECT_EQ(unit.AI->GetSquad(), nullptr);
}

TEST_F(UnitAIDecisions, AWithdrawingUnitMovesFurtherFromTheEnemies)
{
    CTactUnit& unit = Armed(nullptr, 1, 4, 4);
    SeenSoldier(unit, 1, 1, 1);
    unit.AI->squadTask.SetWithdraw();
    unit.AI->Withdraw();
    ASSERT_EQ(unit.AI->unitTask.type, UT_MOVE);
    const std::vector<CTactUnit*> enemies = unit.AI->GetSquad()->GetAI().EnemiesSeen();
    ASSERT_FALSE(enemies.empty());
    // The yardstick for a field is the sum of the square roots of its distances to the enemies,
    // the same sum that WithdrawScore gives for a list of distances. The root makes a step away
    // from a near enemy count more than the same step from a far one: from 100 to 400 adds 10,
    // from 400 to 700 only about 6.5.
    auto sum = [&](const Vector3& p) {
        float s = 0.0f;
        for (CTactUnit* e : enemies)
            s += std::sqrt(p.Distance(e->GetWorldPosition()));
        return s;
    };
    EXPECT_GT(sum(map->GetFieldPosition(unit.AI->unitTask.targetField)), sum(unit.GetFieldPosition()));

    // Whatever the draws, a withdrawal never leads nearer to the enemies: it moves farther or stays.
    int moves = 0, stays = 0;
    // No tick runs in the loop, so each round starts from the same field and only the draws
    // differ. Some rounds may end without a move; that is allowed as long as at least one moves
    // and the others are idle.
    for (int round = 0; round < 40; ++round) {
        unit.AI->ResetUnitTask();
        unit.AI->Withdraw();
        if (unit.AI->unitTask.type == UT_MOVE) {
            ++moves;
            EXPECT_GT(sum(map->GetFieldPosition(unit.AI->unitTask.targetField)), sum(unit.GetFieldPosition())) << round;
        } else {
            ++stays;
            EXPECT_EQ(unit.AI->unitTask.type, UT_IDLE) << round;
        }
    }
    EXPECT_GT(moves, 0);
    EXPECT_EQ(moves + stays, 40);
}

// A unit that knows no enemy has nothing to fall back from: it stays where it is.
TEST_F(UnitAIDecisions, AWithdrawalWithoutKnownEnemiesStaysWhereItIs)
{
    CTactUnit& unit = Armed(nullptr, 1, 4, 4);
    // Checked first, so that the idle result is known to come from an empty list of enemies.
    ASSERT_TRUE(unit.AI->GetSquad()->GetAI().EnemiesSeen().empty());
    unit.AI->squadTask.SetWithdraw();
    unit.AI->Withdraw();
    EXPECT_EQ(unit.AI->unitTask.type, UT_IDLE);
}

// An attack the unit manager answers with "out of range" (6) walks to the target's field instead:
// the unit waits for the walk and 15 ticks.
TEST_F(UnitAIDecisions, AnAttackOutOfRangeWalksToTheTarget)
{
    // A grenade thrown 1200 at most, at a soldier three floors further along.
    CTactUnit& unit = Armed("Frag grenade", 0, 2, 2);
    CTactUnit& soldier = SeenSoldier(unit, 3, 8, 2);
    units->SetStandaloneTick(tick);
    // Makes sure of the precondition: if the throw could reach, DoAttack would attack and the
    // checks on the walk would say nothing.
    ASSERT_EQ(units->AttackUnit(unit.id, soldier.id, false, true), 6) << "out of the throw's range";
    unit.AI->ResetUnitTask();
    unit.AI->unitTask.type = UT_ATTACK;
    unit.AI->unitTask.targetUnit = &soldier;
    unit.AI->DoAttack();
    EXPECT_EQ(unit.AI->unitTask.waitType, WAIT_PLAN_AND_TIME);
    EXPECT_EQ(unit.AI->unitTask.waitTime, 15);
    EXPECT_NE(unit.GetLastPlannedField(), Field(0, 2, 2)) << "the walk is planned";
    const Vector3 target = soldier.GetFieldPosition();
    // The walk only has to end nearer to the target than it began; the test does not ask for the
    // target's own field.
    EXPECT_LT(map->GetFieldPosition(unit.GetLastPlannedField()).Distance(target),
              map->GetFieldPosition(Field(0, 2, 2)).Distance(target));
}

// An attack is a row of shots: the tick between two of them, when one has ended and the unit plans
// the next, does not use the task up. An attack the unit cannot make at all does, after its pause,
// and its next think step hands the time to the squad's task.
TEST_F(UnitAIDecisions, AnAttackUsesItsTaskUpOnlyWhenItCannotBeMade)
{
    // Both pairs live in the same world, the first staying on the map while the second is set up,
    // so each gets a row of its own, y = 2 and y = 6.
    const struct
    {
        const char* weapon;
        bool made;
        int y;
    } cases[] = {{"Assault rifle", true, 2}, {nullptr, false, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapon ? c.weapon : "bare hands");
        CTactUnit& unit = Armed(c.weapon, 1, 2, c.y);
        CTactUnit& soldier = SeenSoldier(unit, 1, 6, c.y);
        CUnitAI& ai = *unit.AI;
        // Longer than the 120 ticks of the loop, so the task can only change by being carried out,
        // not by a new decision.
        ai.thinkDelay = 1000;   // no think step in between
        ai.squadTask.SetAttack();
        // The squad's order is treated as already taken up, as a changed task would ask for a new
        // decision.
        ai.squadTask.state.changed = false;
        ai.ResetUnitTask();
        ai.unitTask.fromSquad = true;
        ai.unitTask.type = UT_ATTACK;
        ai.unitTask.targetUnit = &soldier;
        ai.unitTask.waitType = WAIT_PLAN;
        // An aim step stays in the plan for several ticks and is met again on each of them. Its
        // start time identifies it, so the set counts each shot once.
        std::set<int32_t> shots;
        int firstFailure = -1;
        // Ends early when the target dies or the task has collected failure points, so a quick
        // kill is not mistaken for an attack that failed.
        for (int i = 0; i < 120 && soldier.IsAlive() && firstFailure < 0; ++i) {
            tick += 1;
            units->SetStandaloneTick(tick);
            // Progress is checked before the AI acts: this is the moment when one shot is over and
            // the next is not planned yet. Afterwards the AI plans and the unit manager carries
            // the plan on.
            ai.CheckTaskProgress();
            if (ai.unitTask.state.failurePoints > 0)
                firstFailure = i;
            ai.Tick();
            units->Tick();
            const CAtomicPlanQueue& plan = unit.GetPlan();
            for (int k = plan.Begin(); k <= plan.Last(); ++k)
                if (plan.At(k)->action == PA_AIM)
                    shots.insert(plan.At(k)->timeStart);
        }
        if (c.made) {
            EXPECT_EQ(firstFailure, -1) << "after " << shots.size() << " shots";
            // At least two shots are needed, as with one there would be no gap between shots to
            // test.
            EXPECT_GE(shots.size(), 2u);
            EXPECT_EQ(ai.unitTask.type, UT_ATTACK);
        } else {
            EXPECT_TRUE(shots.empty());
            ASSERT_GE(firstFailure, 0);
            EXPECT_LE(firstFailure, 15) << "one pause of 10 ticks";
            // The 100 points are the most a task can take, so the unit's task is used up in one
            // go.
            EXPECT_EQ(ai.unitTask.state.failurePoints, 100);
            // Called directly, because the delay set above keeps Tick from thinking. The step
            // passes the points on to the squad's task and leaves the unit idle.
            ai.Think();
            EXPECT_EQ(ai.squadTask.state.failurePoints, 100);
            EXPECT_EQ(ai.unitTask.type, UT_IDLE);
        }
    }
}

}   // namespace

TEST_F(UnitAIDecisions, AWithdrawalThatFindsNoFieldIsLookedForAgainAtTheNextThinkStep)
{
    CTactUnit& unit = Armed(nullptr, 1, 4, 4);
    // The enemy is perceived while the unit is still on the map, so the withdrawal fails for want
    // of a field and not for want of an enemy.
    SeenSoldier(unit, 1, 1, 1);
    // Taken off the map for the moment, the unit reaches no field at all.
    unit.Unplace();
    unit.AI->squadTask.SetWithdraw();
    unit.AI->Think();
    EXPECT_EQ(unit.AI->unitTask.type, UT_IDLE);
    EXPECT_FALSE(unit.AI->unitTask.fromSquad) << "an idle task of the squad's would stand for good";
    EXPECT_EQ(unit.AI->squadTask.state.failurePoints, 0) << "the squad's orders stay as they are";

    // Back on its field, the next think step finds it a field to fall back to.
    ASSERT_TRUE(unit.Place(Field(1, 4, 4), 2));
    unit.AI->Think();
    EXPECT_EQ(unit.AI->unitTask.type, UT_MOVE);
    EXPECT_TRUE(unit.AI->unitTask.fromSquad);
}
