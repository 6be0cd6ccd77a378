// The unit manager: a new manager, relations, shapes, slots, the per-step checks and the selection
// with its group orders and failure reports.

#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CGroundInventory.h"
#include "game/items/CItem.h"
#include "game/units/combat/ItemModes.h"
#include "game/units/manager/CUnitMngRayBoxes.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace unittest;

namespace {

// Works the unit manager from its empty start to its deletion: relations, shapes, squad slots,
// per-tick checks, selection and group orders. Orders go in through the manager or its selection,
// ticks carry them out, and the outcome is read from plans, planned states, logged events and
// voice times. Recording implementations of the visibility and attack-preview interfaces show
// which calls come and in what order. Two shortcuts, the collection of nearby units and the sweep
// over pick boxes, are held against plain full computations on seeded random data.
class UnitMng : public UnitWorld
{
};

}   // namespace

TEST(UnitMngNew, StartsEmptyWithFourteenShapes)
{
    CUnitMng m(nullptr);
    for (int s = 0; s < CUnitMng::SLOTS; ++s)
        EXPECT_EQ(m.GetSlotUnitId(s), -1);
    for (int a = 0; a < CUnitMng::SIDES; ++a)
        for (int b = 0; b < CUnitMng::SIDES; ++b)
            EXPECT_EQ(m.GetRelation(a, b), 0);
    EXPECT_EQ(m.GetShapeCount(), 14);
    EXPECT_EQ(m.GetMissionPhase(), 0);
    EXPECT_FALSE(m.IsUnitCountLocked());
    // The cursor from UnitsBegin is moved on by NextUnit, which gives null when no unit is left;
    // here that is the first call.
    int cursor = m.UnitsBegin();
    EXPECT_EQ(m.NextUnit(cursor), nullptr);
    EXPECT_EQ(m.GetUnit(0), nullptr);
    EXPECT_EQ(m.GetUnit(-1), nullptr);
    EXPECT_EQ(m.GetExclamationTime(3), 0);
    // The default constructor leaves the shape table empty, unlike the one above that takes an
    // argument and fills in fourteen shapes.
    CUnitMng loading;
    EXPECT_EQ(loading.GetShapeCount(), 0);
}

TEST(UnitMngNew, RelationsAreSymmetricAndSidesOutsideTheTableAreIgnored)
{
    CUnitMng m(nullptr);
    // One call writes both directions of the pair.
    m.SetRelation(2, 5, 2);
    EXPECT_EQ(m.GetRelation(5, 2), 2);
    EXPECT_EQ(m.GetRelation(2, 5), 2);
    // The side's relation to itself stays 0; the others, checked at both ends of the table (0 and
    // 6), become 2.
    m.MakeHostileToAll(3);
    EXPECT_EQ(m.GetRelation(3, 3), 0);
    EXPECT_EQ(m.GetRelation(0, 3), 2);
    EXPECT_EQ(m.GetRelation(3, 6), 2);
    // Side 7 (a squad without a side yet) and negative sides read 0 and write nothing.
    m.SetRelation(7, 0, 2);
    m.SetRelation(0, -1, 2);
    EXPECT_EQ(m.GetRelation(7, 0), 0);
    EXPECT_EQ(m.GetRelation(0, 7), 0);
    // A write to side -1 must not land in another cell of side 0's row, such as its last.
    EXPECT_EQ(m.GetRelation(0, 6), 0);
}

TEST(UnitMngNew, ShapesAndTheirDistances)
{
    CUnitMng m(nullptr);
    // Shape ids run from 0 to 13; the first id outside at either end gives null.
    EXPECT_EQ(m.GetShape(14), nullptr);
    EXPECT_EQ(m.GetShape(-1), nullptr);
    const CShape* prone = m.GetShape(6);
    ASSERT_NE(prone, nullptr);
    EXPECT_EQ(prone->width, 2);
    EXPECT_EQ(prone->height, 4);
    EXPECT_EQ(prone->circles.size(), 2u);
    // The distance is the gap between outlines, not between centres: at 100 apart two class-0
    // shapes leave a gap of 2, and at 50 they overlap and the value is negative.
    EXPECT_FLOAT_EQ(m.ShapeDistance(0, Vector3(0, 0, 0), 0, Vector3(100, 0, 0)), 2.0f);
    EXPECT_LT(m.ShapeDistance(0, Vector3(0, 0, 0), 0, Vector3(50, 0, 0)), 0.0f);
    // An unknown shape answers with a huge distance, which a comparison with any ordinary limit
    // reads as far apart.
    EXPECT_FLOAT_EQ(m.ShapeDistance(0, Vector3(0, 0, 0), 20, Vector3(100, 0, 0)), 1000000.0f);
}

TEST_F(UnitMng, SquadSlots)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2));
    // A unit can hold a slot without being on the map, which is why asking for the slot's unit and
    // asking whether it is placed are separate questions.
    CTactUnit& c = Soldier(PLAYER_SQUAD, u"Cy");
    mng->AssignSquadSlot(0, a.id);
    mng->AssignSquadSlot(1, b.id);
    mng->AssignSquadSlot(2, c.id);
    EXPECT_EQ(a.GetSlot(), 0);
    EXPECT_EQ(mng->GetFreeSquadSlot(), 3);
    EXPECT_EQ(mng->CountSquadSlots(), 3);
    EXPECT_EQ(mng->GetSlotUnit(1), &b);
    EXPECT_TRUE(mng->IsSlotUnitPlaced(1));
    EXPECT_FALSE(mng->IsSlotUnitPlaced(2));   // not placed
    EXPECT_EQ(mng->GetSlotUnit(7), nullptr);
    // A slot stores the id without checking that such a unit exists. Id 99 fills slots 3 to 6, so
    // none is free, yet reading one gives null.
    for (int s = 3; s < 7; ++s)
        mng->AssignSquadSlot(s, 99);
    EXPECT_EQ(mng->GetFreeSquadSlot(), -1);
    EXPECT_EQ(mng->GetSlotUnit(4), nullptr);   // an id naming no unit
}

TEST_F(UnitMng, AFailedCheckStillChecksEveryOtherPlayerUnit)
{
    [[maybe_unused]] CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2));
    // a's next step is the idle (a failure); b has a wait planned next.
    b.PlanFromNow();
    // With a wait before its idle this unit has a next step and passes the check.
    b.AppendWait(5);
    b.AppendIdle();
    const int aBefore = VoicedAt(13);
    EXPECT_FALSE(mng->CheckPlayerUnitsNextStep(true));
    EXPECT_GT(VoicedAt(13), aBefore) << "a has no plan";
    // b was checked too: its check draws from the shared generator, so a second round differs from
    // one where b alone is checked; b's own answer is true.
    EXPECT_TRUE(b.CheckNextStep(true, TICK_INFINITE));
    b.PlanFromNow();
    b.AppendIdle();
    // Both units write the same situation's time, so the distance it moves tells how many spoke:
    // 1000 for one, 2000 for two.
    const int bBefore = VoicedAt(13);
    EXPECT_FALSE(mng->CheckPlayerUnitsNextStep(true));
    // Both have no plan now: each reads the voice's clock (a second a reading) as it speaks.
    EXPECT_EQ(VoicedAt(13), bBefore + 2000) << "a and b both spoke";
}

TEST_F(UnitMng, TheTickStepsEveryUnitAndIdleUnitsWaitOneTick)
{
    CTactUnit& a = Soldier(ENEMY_SQUAD, u"Foe", F(2, 2));
    CTactUnit& b = Soldier(ENEMY_SQUAD, u"Two", F(12, 2));
    ASSERT_EQ(mng->MoveUnit(b.id, SPathRequest::ForTarget(F(12, 8)), false), 0);
    // Both units reach tick 3, the idle one too, as the manager steps units whether or not they
    // have orders.
    Ticks(3);
    EXPECT_EQ(a.currentData->tick, 3);
    EXPECT_EQ(b.currentData->tick, 3);
    EXPECT_EQ(a.GetCurrentEntry()->action, PA_WAIT);
    EXPECT_EQ(b.GetCurrentEntry()->action, PA_MOVE);
    // Far more ticks than six fields need, so the walk is over and the unit rests exactly on its
    // field.
    Ticks(2000);
    EXPECT_EQ(b.currentData->field, F(12, 8));
    EXPECT_EQ(b.GetFieldPosition().y, map->GetFieldPosition(F(12, 8)).y);
}

// The units near a footprint are a shortcut of the occupancy test: asking only them must give the
// same waits as asking every standing unit, wherever the units stand, walk or are taken off the map.
TEST_F(UnitMng, UnitsNearAFootprintGiveTheSameWaitsAsEveryStandingUnit)
{
    // The seed is fixed, so a failure comes back with the same layout.
    std::mt19937 random(7);
    const auto pick = [&random](int n) { return int(random() % uint32_t(n)); };
    std::vector<CTactUnit*> units;
    for (int i = 0; i < 12; ++i) {
        const std::u16string name = u"U" + std::u16string(1, char16_t(u'a' + i));
        units.push_back(&Soldier(ENEMY_SQUAD, name.c_str()));
    }
    // Placed where they can stand (the first free field of a scan from a random start).
    for (CTactUnit* u : units) {
        // k numbers the 20 x 20 fields row by row (x = k % 20, y = k / 20) and wraps from 399 to
        // 0, so 400 tries visit each field once from a random start. The direction is drawn anew
        // for each try.
        for (int k = pick(400), tries = 0; tries < 400 && !u->IsPlaced(); ++tries, k = (k + 1) % 400)
            u->Place(F(k % 20, k / 20), pick(8));
        ASSERT_TRUE(u->IsPlaced());
    }
    // One stands on the far platform, so that the units spread over a wide area.
    units[0]->Unplace();
    ASSERT_TRUE(units[0]->Place(F(1, 1, 2), 0));

    // Both counts must end above zero; otherwise the two lists might have agreed only because
    // there was nothing to tell apart.
    int occupied = 0, narrowed = 0;
    const auto compare = [&](const char* when) {
        // Shapes 0 to 5 are the classes a unit can get from its body size. A stride of 3 is no
        // divisor of 20, so the tested columns shift from row to row.
        for (int shape = 0; shape < 6; ++shape)
            for (int k = 0; k < 400; k += 3) {
                const SFieldId field = F(k % 20, k / 20);
                for (const CTactUnit* asking : {units[1], units[5]}) {
                    std::vector<int> near, all;
                    mng->CollectUnitsNear(asking->id, map->GetFieldPosition(field), shape, near);
                    mng->GetStandingUnits(asking->id, all);
                    // The question starts with the tick after the present one, the first that can
                    // still be planned.
                    const uint32_t start = uint32_t(asking->currentData->tick + 1);
                    // A short step, a longer stay and one without end; the endless one also takes
                    // in where the others' plans lead much later.
                    for (const uint32_t duration : {12u, 60u, uint32_t(TICK_INFINITE)}) {
                        const uint32_t wait = paths->MaxWait(all, shape, field, start, duration);
                        // ASSERT leaves only the lambda, so after a failure the test goes on with
                        // the next comparison.
                        ASSERT_EQ(paths->MaxWait(near, shape, field, start, duration), wait)
                            << when << ": shape " << shape << " field " << field.x << "," << field.y;
                        occupied += wait != 0;
                        narrowed += near.size() < all.size();
                    }
                }
            }
    };
    compare("standing");
    for (int round = 0; round < 4; ++round) {
        // Starts at 1, so the unit on the platform keeps its place. The orders' answers are
        // ignored, as a random target may be out of reach or taken.
        for (size_t i = 1; i < units.size(); ++i)
            mng->MoveUnit(units[i]->id, SPathRequest::ForTarget(F(pick(20), pick(20))), false);
        compare("planned");
        // Between 40 and 79 ticks, so each round compares the units at a different point of their
        // walks.
        Ticks(40 + pick(40));
        compare("walking");
        // The far unit comes over, one unit leaves the map.
        if (round == 1) {
            units[0]->Unplace();
            units[3]->Unplace();
            // Scans from the last field downwards for the first one where the unit can stand.
            for (int k = 399; k >= 0 && !units[0]->IsPlaced(); --k)
                units[0]->Place(F(k % 20, k / 20), 0);
            ASSERT_TRUE(units[0]->IsPlaced());
            compare("moved over");
        }
    }
    // Free and occupied footprints both came up, and the shortcut did leave units out.
    EXPECT_GT(occupied, 0);
    EXPECT_GT(narrowed, 0);
}

namespace {

// The calls the manager makes of the units' visibility, in order: a letter per operation and the
// unit id.
class RecordingVisibility : public IUnitVisibility
{
public:
    void UpdateCache(CTactUnit& u) override { calls.push_back("C" + std::to_string(u.id)); }
    void ResetTables(CTactUnit& u) override { calls.push_back("R" + std::to_string(u.id)); }
    void UpdateAllTables(CTactUnit& u) override { calls.push_back("T" + std::to_string(u.id)); }
    void UpdateMarker(CTactUnit& u) override { calls.push_back("M" + std::to_string(u.id)); }
    std::vector<std::string> calls;
};

}   // namespace

TEST_F(UnitMng, VisibilityIsDrivenInPassesOverAllUnits)
{
    RecordingVisibility seen;
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    Soldier(ENEMY_SQUAD, u"Foe", F(8, 8));
    // Without visibility the set-up still puts the models at their units.
    a.grData->pos = Vector3(0, 0, 0);
    mng->AfterSetup();
    EXPECT_EQ(a.GetModelPosition().x, a.GetWorldPosition().x);
    EXPECT_EQ(a.GetModelPosition().y, a.GetWorldPosition().y);

    mng->SetVisibility(&seen);
    mng->AfterSetup();
    // One operation is finished for both units before the next begins: caches, resets, tables,
    // then markers. A loop unit by unit would start C0, R0, T0, M0 and could build unit 0's tables
    // before unit 1's cache was renewed.
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"C0", "C1", "R0", "R1", "T0", "T1", "M0", "M1"}));
    seen.calls.clear();
    EXPECT_FALSE(mng->IsUnitCountLocked());
    // This ends the placing phase: the count is locked and the tables are reset and rebuilt, while
    // caches and markers are left alone.
    mng->OnUnitsPlaced(-1);
    EXPECT_TRUE(mng->IsUnitCountLocked());
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"R0", "R1", "T0", "T1"}));
    seen.calls.clear();
    // While the count is locked, taking a unit off or placing it refreshes every unit's tables.
    a.Unplace();
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"T0", "T1"}));
    seen.calls.clear();
    ASSERT_TRUE(a.Place(F(2, 4), 0));
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"T0", "T1"}));
    seen.calls.clear();
    // A frame asks for the markers only; tables do not change here.
    mng->FrameUpdate(false);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"M0", "M1"}));
    seen.calls.clear();
    // All leave together without a refresh each; the manager's end asks nothing.
    mng->UnplaceAllUnits();
    EXPECT_FALSE(mng->IsUnitCountLocked());
    EXPECT_TRUE(seen.calls.empty());
    ASSERT_TRUE(a.Place(F(2, 4), 0));
    mng->OnUnitsPlaced(a.id);
    // Drops what placing and locking asked for, so the last check sees the manager's deletion
    // alone.
    seen.calls.clear();
    mng.reset();
    EXPECT_TRUE(seen.calls.empty());
}

// --- selection ---------------------------------------------------------------------------------

TEST_F(UnitMng, SelectionSetOperations)
{
    // Gives the ids 0 to 7, so the ids selected below name existing units.
    for (int i = 0; i < 8; ++i)
        Soldier(PLAYER_SQUAD, u"X");
    CSelection& s = mng->GetSelection();
    s.Add(7);
    s.Add(2);
    EXPECT_TRUE(s.Add(5));
    // The ids are kept in ascending order, whatever the order of adding: 7, 2, 5 is read back as
    // 2, 5, 7.
    EXPECT_EQ(s.GetIds(), (std::vector<int32_t>{2, 5, 7}));
    EXPECT_FALSE(s.Add(5));
    EXPECT_FALSE(s.Remove(3));
    EXPECT_TRUE(s.Contains(7));
    EXPECT_EQ(s.GetFirstUnit(), mng->GetUnit(2));
    // The cursor starts at 0. After the last unit NextUnit gives null and sets it back to 0, so
    // the same variable can begin another pass.
    int cursor = 0;
    EXPECT_EQ(s.NextUnit(cursor), mng->GetUnit(2));
    EXPECT_EQ(s.NextUnit(cursor), mng->GetUnit(5));
    EXPECT_EQ(s.NextUnit(cursor), mng->GetUnit(7));
    EXPECT_EQ(s.NextUnit(cursor), nullptr);
    EXPECT_EQ(cursor, 0);
    mng->StoreSelectionGroup(1);
    s.SetSingle(4);
    // Nothing was stored in group 4; recalling it leaves the selection as it is and does not clear
    // it.
    mng->RecallSelectionGroup(4);
    EXPECT_EQ(s.GetIds(), (std::vector<int32_t>{4}));
    mng->RecallSelectionGroup(1);
    EXPECT_EQ(s.GetIds(), (std::vector<int32_t>{2, 5, 7}));
}

TEST_F(UnitMng, CommonModes)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada");
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo");
    CSelection& s = mng->GetSelection();
    // An empty selection has no common mode, which reads as 5 for the stance and 2 for the aim.
    // The stance gives the same 5 when the selected units differ, as with 2 and 3 below.
    EXPECT_EQ(s.GetCommonStanceMode(), 5);
    EXPECT_EQ(s.GetCommonAimMode(), 2);
    s.Add(a.id);
    s.Add(b.id);
    a.planingStanceMode = 2;
    b.planingStanceMode = 3;
    EXPECT_EQ(s.GetCommonStanceMode(), 5);
    s.SetStanceMode(3);
    EXPECT_EQ(s.GetCommonStanceMode(), 3);
    s.SetAimMode(1);
    EXPECT_EQ(s.GetCommonAimMode(), 1);
}

TEST_F(UnitMng, TheSelectionsFireModeIsTheFirstArmedUnitsCurrentMode)
{
    CTactUnit& bare = Soldier(PLAYER_SQUAD, u"Bare", F(2, 2));
    CTactUnit& armed = Soldier(PLAYER_SQUAD, u"Armed", F(6, 2), 0, true);
    CSelection& s = mng->GetSelection();
    EXPECT_EQ(s.GetFireModeKind(), 0);
    s.Add(bare.id);
    EXPECT_EQ(s.GetFireModeKind(), 0);
    // The unarmed unit was added first and has the lower id, yet it is passed over and the armed
    // one decides.
    s.Add(armed.id);
    const CItem* rifle = armed.GetHandItem(2, 1, true);
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->GetModes().GetCurrentMode(), nullptr);
    const int kind = rifle->GetModes().GetCurrentMode()->GetKind();
    EXPECT_GT(kind, 0);
    EXPECT_EQ(s.GetFireModeKind(), kind);
    // The text is the fire-mode table's caption of that kind.
    EXPECT_EQ(s.GetFireModeText(), std::u16string(db().modeTable.GetFireModeCaption(kind).GetText().c_str()));
    // No drone holds an explosive mode.
    EXPECT_FALSE(s.AnyDroneHoldsModeKind(7));
    // Even the kind the rifle does hold is not found, since only drones are looked at and both
    // units are soldiers.
    EXPECT_FALSE(s.AnyDroneHoldsModeKind(kind));
}

namespace {

// Combat answers for the previews: fixed aim points, and a record of what was asked.
class RecordingPreview : public IAttackPreview
{
public:
    // The returned point is built from the question, so a test can read from it what was asked:
    // field (4, 5) gives (4, 5, 25).
    bool GetFieldAimPoint(const CTactUnit&, const SFieldId& field, Vector3& out) override
    {
        out = Vector3(float(field.x), float(field.y), 25.0f);
        return true;
    }
    // Carries the target's id in x, which tells a body aim point from a field's.
    bool GetBodyAimPoint(const CTactUnit&, const CTactUnit& target, Vector3& out) override
    {
        out = Vector3(float(target.id), 0.0f, 100.0f);
        return true;
    }
    bool GetFirePoint(const CTactUnit&, Vector3& out) override
    {
        out = Vector3(0.0f, 0.0f, 0.0f);
        return true;
    }
    void PreviewShotChances(CTactUnit& shooter, const Vector3& aimed, int targetUnitId, int append) override
    {
        shots.push_back({shooter.id, aimed, targetUnitId, append});
    }
    // Just the unit whose id equals passing can attack; with -1 none can. The trajectory gets one
    // point, which ShowTrajectory checks to see that the path was handed on.
    bool TestAttack(CTactUnit& shooter, const Vector3&, int, std::vector<Vector3>& trajectory) override
    {
        trajectory = {shooter.GetWorldPosition()};
        return shooter.id == passing;
    }
    void ShowTrajectory(CTactUnit& shooter, const std::vector<Vector3>& trajectory) override
    {
        shown.push_back(shooter.id);
        EXPECT_EQ(trajectory.size(), 1u);
    }

    struct Shot
    {
        int shooter;
        Vector3 aimed;
        int target, append;
    };
    std::vector<Shot> shots;
    std::vector<int> shown;
    int passing = -1;
};

}   // namespace

// The first argument chooses what is aimed at: 2 the point as given, 1 the aim point of the field,
// 3 and 4 the unit with the given id. The arguments that do not belong to the kind are passed as
// unset.
TEST_F(UnitMng, AttackPreviewsAimEachSelectedUnitByTheTargetKind)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2), 0, true);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(6, 12));
    // Chances as an earlier preview might have left them; the next preview has to clear them even
    // when there is nobody to work out new ones.
    foe.unitInfo.chance[3] = SUnitChanceInfo{40, 50, true};
    CSelection& s = mng->GetSelection();
    s.Add(a.id);
    s.Add(b.id);
    // Without combat answers the chances are cleared and nothing can attack.
    s.PreviewGroupAttack(2, Vector3(1, 2, 3), SFieldId(), -1, 0);
    EXPECT_EQ(foe.unitInfo.chance[3], SUnitChanceInfo{});
    EXPECT_FALSE(s.CanGroupAttack(2, Vector3(1, 2, 3), SFieldId(), -1, 0, true));

    RecordingPreview preview;
    mng->SetAttackPreview(&preview);
    s.PreviewGroupAttack(2, Vector3(1, 2, 3), SFieldId(), -1, 1);
    ASSERT_EQ(preview.shots.size(), 2u);
    EXPECT_EQ(preview.shots[0].shooter, a.id);
    EXPECT_EQ(preview.shots[1].shooter, b.id);
    EXPECT_EQ(preview.shots[1].aimed.z, 3.0f);
    EXPECT_EQ(preview.shots[1].append, 1);
    preview.shots.clear();
    s.PreviewGroupAttack(1, Vector3(0, 0, 0), F(4, 5), -1, 0);
    ASSERT_EQ(preview.shots.size(), 2u);
    EXPECT_EQ(preview.shots[0].aimed.x, 4.0f);
    EXPECT_EQ(preview.shots[0].aimed.y, 5.0f);
    preview.shots.clear();
    // A unit target: its planned position; without a target nothing is aimed.
    s.PreviewGroupAttack(4, Vector3(0, 0, 0), SFieldId(), foe.id, 0);
    ASSERT_EQ(preview.shots.size(), 2u);
    EXPECT_EQ(preview.shots[0].aimed.y, foe.GetPlannedWorldPosition().y);
    EXPECT_EQ(preview.shots[0].target, foe.id);
    preview.shots.clear();
    // No unit has the id 77, so nothing is aimed at.
    s.PreviewGroupAttack(3, Vector3(0, 0, 0), SFieldId(), 77, 0);
    s.PreviewGroupAttack(5, Vector3(0, 0, 0), SFieldId(), -1, 0);   // only drones of an explosive mode
    EXPECT_TRUE(preview.shots.empty());

    // The attack test: one unit passes, it alone shows its trajectory.
    preview.passing = b.id;
    // One able unit is enough for the group: Ada fails, Bo passes, and the answer is true.
    EXPECT_TRUE(s.CanGroupAttack(3, Vector3(0, 0, 0), SFieldId(), foe.id, 0, true));
    EXPECT_EQ(preview.shown, (std::vector<int>{b.id}));
    // With the last argument false the answer is the same but no trajectory is shown, so the count
    // stays at 1.
    EXPECT_TRUE(s.CanGroupAttack(1, Vector3(0, 0, 0), F(3, 3), -1, 0, false));
    EXPECT_EQ(preview.shown.size(), 1u);
    preview.passing = -1;
    EXPECT_FALSE(s.CanGroupAttack(2, Vector3(1, 2, 3), SFieldId(), -1, 0, true));
    EXPECT_FALSE(s.CanGroupAttack(3, Vector3(0, 0, 0), SFieldId(), 77, 0, true));
    // The preview is a local object, so the manager must let go of it before the test returns.
    mng->SetAttackPreview(nullptr);
}

TEST_F(UnitMng, SelectingSlotsLogsAndAddingASelectedSlotRemovesIt)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2));
    mng->AssignSquadSlot(0, a.id);
    mng->AssignSquadSlot(2, b.id);
    mng->SelectSlot(0, false);
    // The second argument adds to the selection; with false, as above, the slot's unit replaces
    // it.
    mng->SelectSlot(2, true);
    EXPECT_EQ(mng->GetSelection().GetIds(), (std::vector<int32_t>{a.id, b.id}));
    EXPECT_EQ(LoggedTypes(), (std::vector<std::string>{"UNIT_SELECTION", "UNIT_SELECTION"}));
    EXPECT_EQ(std::u16string(logger.events[1]->params[0].stringValue.c_str()), u"Bo");
    // Adding a slot that is already selected takes its unit out again. Leaving the selection
    // writes no event, so the log stays at two.
    mng->SelectSlot(2, true);
    EXPECT_EQ(mng->GetSelection().GetIds(), (std::vector<int32_t>{a.id}));
    EXPECT_FALSE(b.selected);
    EXPECT_EQ(logger.events.size(), 2u);
    mng->SelectSlot(5, false);   // an empty slot changes nothing
    EXPECT_EQ(mng->GetSelection().GetIds(), (std::vector<int32_t>{a.id}));
    mng->GetSelection().Clear();
    // With nothing selected this falls back to the first slot that has a ready unit, here slot 0.
    EXPECT_TRUE(mng->SelectFirstReadySlot());
    EXPECT_EQ(mng->GetSelection().GetIds(), (std::vector<int32_t>{a.id}));
}

TEST_F(UnitMng, AGroupAttackReportsTheUnitWithoutAmmunitionAndOrdersTheRest)
{
    CTactUnit& target = Soldier(ENEMY_SQUAD, u"Foe", F(8, 16));
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 12), 0, true);
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(5, 12), 0, true);
    Reveal(target, a);
    // Bo's rifle is empty and he carries no magazine.
    CInventory* inv = b.GetStratUnit()->GetInventory();
    // The magazine comes out as a unique_ptr that nobody keeps, so it is destroyed and cannot be
    // found for reloading. Belt and backpack are then emptied for the same reason.
    inv->GetRightHandItem()->GetFirearm().TakeLoaded();
    for (CEquipSlot& slot : inv->slots)
        if (slot.type == SLOT_BELT || slot.type == SLOT_BACKPACK)
            slot.entries.clear();
    CSelection& s = mng->GetSelection();
    s.Add(a.id);
    s.Add(b.id);
    s.GroupAttackUnit(target.id, 2);
    EXPECT_EQ(LoggedTypes(), (std::vector<std::string>{"UNIT_NO_AMMO"}));
    EXPECT_EQ(std::u16string(logger.events[0]->params[0].stringValue.c_str()), u"Bo");
    std::vector<int> actions;
    for (int i = a.GetPlan().Begin(); i <= a.GetPlan().Last(); ++i)
        actions.push_back(a.GetPlan().At(i)->action);
    // A use entry in Ada's plan shows that Bo's failure did not stop the order for the others.
    EXPECT_NE(std::find(actions.begin(), actions.end(), PA_USE), actions.end());
    // The group order must leave batch mode switched off, also when one of its units failed.
    EXPECT_FALSE(mng->IsBatch());
}

TEST_F(UnitMng, APlayersSoldierWithoutTheTrainingCannotFireTheAIsCan)
{
    CTactUnit& target = Soldier(ENEMY_SQUAD, u"Foe", F(8, 16), 0, true);
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 12), 0, true);
    CItem* rifle = a.GetHandItem(2, 0, true);
    ASSERT_NE(rifle, nullptr);
    ASSERT_FALSE(rifle->CollectRequiredAbilities().empty());
    // The rifle can be used before the trainings are reset, so the refusal afterwards comes from
    // the lost training alone.
    EXPECT_TRUE(CanUnitUseItem(a.GetStratUnit(), *rifle));
    a.GetStratUnit()->GetCharacter()->trainings.ResetTrainings();
    // Both soldiers lose their trainings, so what still differs below is who controls them.
    target.GetStratUnit()->GetCharacter()->trainings.ResetTrainings();
    EXPECT_FALSE(CanUnitUseItem(a.GetStratUnit(), *rifle));
    EXPECT_FALSE(CanUnitUseItem(nullptr, *rifle));
    CSelection& s = mng->GetSelection();
    s.Add(a.id);
    s.GroupAttackUnit(target.id, 2);
    EXPECT_EQ(LoggedTypes(), (std::vector<std::string>{"UNIT_NO_SKILL"}));
    // The refused order left no attack behind; the plan still closes with its idle.
    EXPECT_EQ(a.GetLastEntry()->action, PA_IDLE);
    Reveal(a, target);
    // The enemy has no training either, but its attack order is accepted (0).
    EXPECT_EQ(mng->AttackUnit(target.id, a.id, false, true), 0);
}

TEST_F(UnitMng, FireReadinessOfAMode)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 12), 0, true);
    CItem* rifle = a.GetHandItem(2, 0, true);
    ASSERT_NE(rifle, nullptr);
    // The answers met here are 0 for ready, 1 for a rifle with its magazine out, 2 for an item
    // that is no firearm and 3 for a mode index one past the last. Index -1 is accepted, unlike
    // one past the end.
    EXPECT_EQ(GetFireReadiness(*rifle, -1), 0);
    EXPECT_EQ(GetFireReadiness(*rifle, 0), 0);
    EXPECT_EQ(GetFireReadiness(*rifle, rifle->GetModes().GetCount()), 3);
    // The magazine is kept, not dropped, because it serves below as the item that cannot fire.
    std::unique_ptr<CItem> magazine = rifle->GetFirearm().TakeLoaded();
    EXPECT_EQ(GetFireReadiness(*rifle, -1), 1);
    ASSERT_NE(magazine, nullptr);
    EXPECT_EQ(GetFireReadiness(*magazine, -1), 2);
}

TEST_F(UnitMng, OutOfRangeReportsNameTheTarget)
{
    CTactUnit& target = Soldier(ENEMY_SQUAD, u"Foe", F(18, 18));
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(1, 3), 0, true);
    mng->GetSelection().Add(a.id);
    // The same code gives two events: with a target its name goes into the second parameter,
    // without one the event that needs no name is written. Codes 5 and 0 log nothing, so four
    // calls leave two events.
    mng->GetSelection().ReportOrderFailure(6, &a, &target);
    mng->GetSelection().ReportOrderFailure(6, &a, nullptr);
    mng->GetSelection().ReportOrderFailure(5, &a, nullptr);
    mng->GetSelection().ReportOrderFailure(0, &a, nullptr);
    ASSERT_EQ(LoggedTypes(), (std::vector<std::string>{"UNIT_OUT_OF_RANGE", "UNIT_OUT_OF_RANGE_ALONE"}));
    EXPECT_EQ(std::u16string(logger.events[0]->params[1].stringValue.c_str()), u"Foe");
}

TEST_F(UnitMng, AGroupMoveOrdersTheCheapestFirstAndEndsTogether)
{
    CTactUnit& far = Soldier(PLAYER_SQUAD, u"Far", F(2, 2));
    CTactUnit& near = Soldier(PLAYER_SQUAD, u"Near", F(4, 17));
    CTactUnit& mid = Soldier(PLAYER_SQUAD, u"Mid", F(2, 9));
    CSelection& s = mng->GetSelection();
    s.Add(far.id);
    s.Add(near.id);
    s.Add(mid.id);
    // The units were added with the farthest first, so the order of the selection does not decide
    // who gets the field; the cost of the way does.
    s.GroupMoveToField(F(6, 18), 2);
    // The cheapest unit took the field; the others end near it.
    EXPECT_EQ(near.GetLastPlannedField(), F(6, 18));
    // The closing idle starts when a unit's way is done. Equal starts mean that the nearer units
    // are planned to finish no earlier than the farthest.
    const int32_t end = near.GetLastEntry()->timeStart;
    EXPECT_EQ(far.GetLastEntry()->timeStart, end);
    EXPECT_EQ(mid.GetLastEntry()->timeStart, end);
    EXPECT_TRUE(far.ordersPending && near.ordersPending && mid.ordersPending);
}

TEST_F(UnitMng, OnlyTheFirstSimulatedPlanFindsAContestedItem)
{
    CGroundInventory ground;
    mng->SetGroundInventory(&ground);
    std::unique_ptr<CItem> magazine = table.Make("Rifle magazine");
    // The tag is read before the drop, because the pointer may no longer hold the item afterwards;
    // from here on the item is looked up by its tag.
    const int tag = magazine->tagId;
    ground.DropItem(magazine, F(5, 5), false);
    ASSERT_NE(ground.FindItem(tag), nullptr);
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0, true);
    CTactUnit& b = Soldier(PLAYER_SQUAD, u"Bo", F(8, 5), 0, true);
    SEquipTransaction take;
    take.ResetSimple();
    take.simple[0].itemId = tag;
    take.simple[0].sourceLocation = SLOT_GROUND;
    take.simple[0].targetLocation = SLOT_BACKPACK;
    take.time = 10;
    // Batch mode is on while both orders are entered, and the simulation is started by hand once
    // both plans exist.
    mng->SetBatch(true);
    EXPECT_EQ(mng->Equip(a.id, take, false, true), 0);
    EXPECT_EQ(mng->Equip(b.id, take, false, true), 0);
    // The plans are simulated one after another. The first takes the magazine off the planned
    // ground, so the second no longer finds it, although both orders were accepted.
    mng->SimulatePlayerPlans();
    ASSERT_NE(a.plannedData, nullptr);
    ASSERT_NE(b.plannedData, nullptr);
    EXPECT_TRUE(a.plannedData->inventory->HasItem(tag, SLOT_BACKPACK));
    EXPECT_FALSE(b.plannedData->inventory->HasItem(tag, SLOT_BACKPACK));
    ASSERT_NE(a.plannedData->ground, nullptr);
    // Only the simulated copy of the ground has lost the item.
    EXPECT_EQ(a.plannedData->ground->FindItem(tag), nullptr);
    // The present state and the real ground are untouched until the tick carries the plan out.
    EXPECT_NE(ground.FindItem(tag), nullptr);
    EXPECT_FALSE(a.GetStratUnit()->GetInventory()->HasItem(tag, SLOT_BACKPACK));
    // The item changes hands early in the entry: after three ticks it is in the backpack, though
    // the entry lasts ten.
    Ticks(3);
    EXPECT_TRUE(a.GetStratUnit()->GetInventory()->HasItem(tag, SLOT_BACKPACK));
    EXPECT_FALSE(b.GetStratUnit()->GetInventory()->HasItem(tag, SLOT_BACKPACK));
    EXPECT_EQ(ground.FindItem(tag), nullptr);
    // The ground inventory is a local object, so the units leave the map and the manager's pointer
    // is cleared before it is destroyed.
    mng->UnplaceAllUnits();
    mng->SetGroundInventory(nullptr);
}

// The plan simulation steps each placed player unit until its plan stops; a present tick past the
// end of the entry it runs (as a save may hold) stops it at once instead of stepping for ever.
TEST_F(UnitMng, ThePlanSimulationEndsWhenTheTickIsPastTheRunningEntry)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0, true);
    u.PlanFromNow();
    SEquipTransaction take;
    take.time = 40;
    ASSERT_TRUE(u.AppendEquip(take, true));
    u.AppendIdle();
    // Searches from the present entry for the equipment entry; At giving null behind the last
    // entry ends the loop if there is none.
    int index = u.currentData->planIndex;
    while (u.plan->At(index) && u.plan->At(index)->action != PA_EQUIP)
        ++index;
    const CAtomicPlan* equip = u.plan->At(index);
    ASSERT_NE(equip, nullptr);
    // The true index and tick are kept, because each round sets the present state past the entry
    // by hand and the next round needs it whole again.
    const int before = u.currentData->planIndex;
    const int32_t now = u.currentData->tick;
    // From one tick too late up to endless, to cover both the nearest and the farthest case.
    for (int32_t past : {1, 5, TICK_INFINITE}) {
        u.currentData->planIndex = index;
        u.currentData->tick = PlanEnd(equip->GetEnd(), past);
        mng->SimulatePlayerPlans();
        ASSERT_NE(u.plannedData, nullptr);
        // Equal ticks show that the simulation did not take a single step from the impossible
        // state.
        EXPECT_EQ(u.plannedData->tick, u.currentData->tick) << past;
        EXPECT_FALSE(u.IsPlanContinuing()) << past;
        u.currentData->planIndex = before;
        u.currentData->tick = now;
    }
}

TEST_F(UnitMng, FirstPlayerUnitsAndExclamationTimes)
{
    EXPECT_EQ(mng->GetFirstPlayerSquadUnit(), nullptr);
    Soldier(ENEMY_SQUAD, u"Foe", F(12, 12));
    CTactUnit& hurt = Soldier(PLAYER_SQUAD, u"Hurt", F(2, 2));
    CTactUnit& fit = Soldier(PLAYER_SQUAD, u"Fit", F(6, 2));
    // Stun damage alone takes the unit out of health state 0, while it still counts as the squad's
    // first unit.
    hurt.GetStratUnit()->GetCharacter()->health.AddDamage(0, 0, 1000);
    ASSERT_NE(hurt.GetHealthState(), 0);
    EXPECT_EQ(mng->GetFirstPlayerSquadUnit(), &hurt);
    // The search for a fit unit passes over the hurt one, though that one comes first; the search
    // for a silent one does the same.
    EXPECT_EQ(mng->GetFirstFitPlayerSquadUnit(), &fit);
    EXPECT_EQ(mng->GetFirstSilentPlayerSquadUnit(), &fit);
    // Exclamation times exist per situation record; outside them nothing is kept.
    mng->SetExclamationTime(100000, 5);
    EXPECT_EQ(mng->GetExclamationTime(100000), 0);
    EXPECT_EQ(mng->GetEnemyExclamationTime(-1), 0);
}

// The boxes kept side by side for the pick ray: the sweep lists exactly the boxes of placed (and,
// when asked, seen) units that a slab test with an early exit per axis finds, for rays along an
// axis, rays starting inside a box, boxes touched at a face and random ones.
namespace {

// Cuts the ray down axis by axis to the stretch between each pair of faces and fails as soon as
// nothing is left. The stretch starts at 0, so a box behind the start is missed, while one around
// the start is met.
bool SlabTestOneByOne(const Vector3& start, const Vector3& direction, const Vector3& min, const Vector3& max)
{
    const float s[3] = {start.x, start.y, start.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {min.x, min.y, min.z};
    const float hi[3] = {max.x, max.y, max.z};
    float near = 0.0f, far = 1e30f;
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to the faces cannot be divided by its direction. It stays between them or
        // outside for its whole length, so the start decides; a start exactly on a face counts as
        // inside.
        if (std::fabs(d[k]) < 1e-9f) {
            if (s[k] < lo[k] || s[k] > hi[k])
                return false;
            continue;
        }
        float t0 = (lo[k] - s[k]) / d[k], t1 = (hi[k] - s[k]) / d[k];
        // Against a negative direction the far face has the smaller value. From z = 500 downwards
        // to a box from 0 to 180, t0 is 500 and t1 is 320, so they change places.
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        // Equal values pass: a ray that only touches an edge still meets the box.
        if (near > far)
            return false;
    }
    return true;
}

}   // namespace

TEST(UnitRayBoxes, TheSweepFindsWhatTheBoxByBoxTestFinds)
{
    CUnitMngRayBoxes boxes;
    boxes.Resize(4);
    boxes.Set(0, Vector3(0, 0, 0), Vector3(10, 10, 180), true, true);
    boxes.Set(1, Vector3(20, 0, 0), Vector3(30, 10, 180), true, false);   // not seen
    boxes.Set(2, Vector3(40, 0, 0), Vector3(50, 10, 180), false, true);   // not placed
    boxes.Set(3, Vector3(0, 20, 0), Vector3(10, 30, 180), true, true);
    boxes.Set(9, Vector3(0, 0, 0), Vector3(1, 1, 1), true, true);          // outside: ignored
    EXPECT_EQ(boxes.GetCount(), 4);
    struct Case
    {
        const char* name;
        Vector3 start, direction;
        bool visibleOnly;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"straight down on box 0", Vector3(5, 5, 500), Vector3(0, 0, -1), true, {0}},
        {"straight down beside every box", Vector3(15, 15, 500), Vector3(0, 0, -1), true, {}},
        {"along x through 0, 1 and 2, all", Vector3(-100, 5, 90), Vector3(1, 0, 0), false, {0, 1}},
        {"along x, seen only", Vector3(-100, 5, 90), Vector3(1, 0, 0), true, {0}},
        {"along y from inside box 0", Vector3(5, 5, 90), Vector3(0, 1, 0), true, {0, 3}},
        {"along y away from box 3", Vector3(5, 5, 90), Vector3(0, -1, 0), true, {0}},
        {"grazing the face x = 10", Vector3(10, -50, 90), Vector3(0, 1, 0), true, {0, 3}},
        {"pointing away above the boxes", Vector3(5, 5, 500), Vector3(0, 0, 1), true, {}},
    };
    // The list starts with a leftover value, so the cases also show that Collect replaces the
    // content and does not append to it.
    std::vector<int> out{42};
    for (const Case& c : cases) {
        boxes.Collect(c.start, c.direction, c.visibleOnly, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }

    std::mt19937 random(20261216);
    std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f), size(1.0f, 80.0f);
    constexpr int COUNT = 64;
    // Each of the 64 boxes is set in the loop below, so nothing of the four earlier ones remains.
    boxes.Resize(COUNT);
    std::vector<Vector3> mins, maxs;
    for (int i = 0; i < COUNT; ++i) {
        const Vector3 min(coordinate(random), coordinate(random), coordinate(random));
        const Vector3 max(min.x + size(random), min.y + size(random), min.z + size(random));
        mins.push_back(min);
        maxs.push_back(max);
        // Multiples of 5 are not placed and multiples of 3 are not seen: box 2 is both, 3 is
        // placed but unseen, 5 is seen but not placed and 15 is neither. The expected list below
        // uses the same rule.
        boxes.Set(i, min, max, i % 5 != 0, i % 3 != 0);
    }
    int found = 0;
    for (int ray = 0; ray < 400; ++ray) {
        const Vector3 start(coordinate(random), coordinate(random), coordinate(random));
        Vector3 direction(coordinate(random), coordinate(random), coordinate(random));
        if (ray % 4 == 1)
            direction.x = 0.0f;   // some rays run along a slab
        if (ray % 8 == 3)
            direction.y = direction.z = 0.0f;
        // No ray number fits both conditions above (1 modulo 4 and 3 modulo 8), so either x or y
        // and z keep their random values and there is a length to divide by.
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        direction = Vector3(direction.x / length, direction.y / length, direction.z / length);
        const bool visibleOnly = ray % 2 == 0;
        std::vector<int> expected;
        for (int i = 0; i < COUNT; ++i) {
            const bool hit = SlabTestOneByOne(start, direction, mins[size_t(i)], maxs[size_t(i)]);
            // The test of a single box is compared as well, so a wrong sweep can be told from a
            // wrong box test.
            EXPECT_EQ(CUnitMngRayBoxes::RayMeetsBox(start, direction, mins[size_t(i)], maxs[size_t(i)]), hit);
            // A box counts when it is hit and placed and, if only seen ones are asked for, also
            // seen. The indices come in ascending order, and Collect has to list them in that
            // order too.
            if (hit && i % 5 != 0 && (!visibleOnly || i % 3 != 0))
                expected.push_back(i);
        }
        boxes.Collect(start, direction, visibleOnly, out);
        EXPECT_EQ(out, expected) << "ray " << ray;
        found += int(expected.size());
    }
    EXPECT_GT(found, 0);   // the random rays do meet boxes
}
