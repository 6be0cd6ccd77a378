// What the animation planners read of a tactical unit: its plan queue, map positions, footprint and
// aim points, and the planner its body gets.

#include "game/units/unit/CTactUnit_Anim.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

using namespace unittest;

namespace {

class UnitAnimSeam : public UnitWorld
{
};

}   // namespace

TEST_F(UnitAnimSeam, ThePlanQueueIsReadByAbsoluteIndex)
{
    // The appended step makes the queue hold more than one entry, so the loop below compares
    // entries that differ in what they plan.
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4), 2);
    ASSERT_TRUE(u.AppendStepTo(F(5, 4)));
    CTactUnitPlannerSeam seam(u);
    EXPECT_EQ(seam.GetFirstPlanIndex(), u.GetPlan().Begin());
    EXPECT_EQ(seam.GetPlanCount(), u.GetPlan().Size());
    EXPECT_EQ(seam.GetCurrentPlanIndex(), u.currentData->planIndex);
    // Begin() and Last() are both valid indices, and the same i goes to the queue and to the seam.
    // A seam that counted from the front of the queue would match only while Begin() is zero.
    for (int i = u.GetPlan().Begin(); i <= u.GetPlan().Last(); ++i) {
        const CAtomicPlan& e = *u.GetPlan().At(i);
        SPlannerPlan p;
        ASSERT_TRUE(seam.GetPlan(i, p));
        EXPECT_EQ(p.action, e.action);
        EXPECT_EQ(p.direction, e.stance.dir);
        EXPECT_EQ(p.prevDirection, e.prevStance.dir);
        EXPECT_EQ(p.posture, e.stance.stand);
        EXPECT_EQ(p.movementKind, e.stance.move);
        EXPECT_EQ(p.field, e.field);
        EXPECT_EQ(p.target, e.targetField);
        EXPECT_EQ(p.timeStart, e.timeStart);
        EXPECT_EQ(p.span.length, e.timeLength);
        EXPECT_EQ(p.shapeId, e.shapeId);
    }
    SPlannerPlan outside;
    // One index past either end is refused with false instead of being clamped to the nearest
    // entry.
    EXPECT_FALSE(seam.GetPlan(u.GetPlan().Last() + 1, outside));
    EXPECT_FALSE(seam.GetPlan(u.GetPlan().Begin() - 1, outside));
    EXPECT_TRUE(seam.IsPlaced());
    EXPECT_TRUE(seam.IsAlive());
}

TEST_F(UnitAnimSeam, FieldsArePlacedByTheMapAndOffByTheFootprint)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4), 2);
    CTactUnitPlannerSeam seam(u);
    Vector3 at;
    ASSERT_TRUE(seam.GetFieldPosition(F(4, 4), at));
    // The expected point comes from the map itself, so the seam may add nothing of its own, such
    // as the footprint's offset, which has its own call below.
    const Vector3 expected = map->GetFieldPosition(F(4, 4));
    EXPECT_FLOAT_EQ(at.x, expected.x);
    EXPECT_FLOAT_EQ(at.y, expected.y);
    EXPECT_FALSE(seam.GetFieldPosition(SFieldId(), at));   // no field
    const Vector3 offset = seam.GetFootprintOffset(u.currentData->shapeId, F(4, 4));
    const Vector3 unitOffset = u.GetShapeOffset(u.currentData->shapeId, F(4, 4));
    EXPECT_FLOAT_EQ(offset.x, unitOffset.x);
    EXPECT_FLOAT_EQ(offset.y, unitOffset.y);
    EXPECT_EQ(seam.GetLadderKind(SFieldId()), 0);
    // A plan that attacks nothing has no aim point.
    Vector3 aim;
    EXPECT_FALSE(seam.GetAimPoint(u.currentData->planIndex, aim));
}

TEST_F(UnitAnimSeam, ABodyWithoutAnAnimatedSubjectGetsNoPlanner)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4), 2);
    // The animation is built straight on the unit, without a subject. Apply() and Release() must
    // both cope with the missing planner; the test passes when they return.
    CTactUnitAnimation animation(u);
    EXPECT_EQ(animation.GetPlanner(), nullptr);
    animation.Apply();   // nothing to hand over
    animation.Release();
}
