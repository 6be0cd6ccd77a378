// The unit's frame presentation without a display: the selection point running along a move step,
// the model sinking while the unit dies, picking the body with a ray, the footsteps' volumes and
// who the enemy calls are for.

#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

using namespace unittest;

namespace {

Vector3 Sum(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

class UnitPresentation : public UnitWorld
{
protected:
    // The unit's plan runs up to the tick.
    void RunTo(CTactUnit& u, int32_t tick)
    {
        for (; now <= tick; ++now) {
            mng->SetStandaloneTick(now);
            u.Update();
        }
        mng->SetStandaloneTick(tick);
    }
    static void ExpectNear(const Vector3& a, const Vector3& b, const char* what)
    {
        EXPECT_NEAR(a.x, b.x, 0.01f) << what;
        EXPECT_NEAR(a.y, b.y, 0.01f) << what;
        EXPECT_NEAR(a.z, b.z, 0.01f) << what;
    }
    int32_t now = 0;
};

}   // namespace

TEST_F(UnitPresentation, TheSelectionPointRunsLinearlyAlongAMoveStep)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    u.PlanFromNow();
    ASSERT_TRUE(u.AppendMoveStep(12, F(3, 3), 0, 2, true));
    const int32_t start = u.GetLastEntry()->timeStart;
    u.AppendMoveEnd();
    u.AppendIdle();
    RunTo(u, start);
    ASSERT_EQ(u.GetCurrentEntry()->action, PA_MOVE);
    const Vector3 from = Sum(map->GetFieldPosition(F(3, 3)), u.GetShapeOffset(u.currentData->shapeId, F(3, 3)));
    const Vector3 to = Sum(map->GetFieldPosition(F(3, 4)), u.GetShapeOffset(u.currentData->shapeId, F(3, 4)));
    for (int k : {0, 3, 6, 9}) {
        RunTo(u, start + k);
        u.UpdatePresentation();
        const float f = float(k) / 12.0f;
        ExpectNear(u.grData->selectionPos,
                   Vector3(from.x + f * (to.x - from.x), from.y + f * (to.y - from.y), from.z + f * (to.z - from.z)),
                   "selection point");
    }
    // Direction 0 is +y: atan2(0, -50) is 180 degrees.
    EXPECT_NEAR(u.grData->directionAngle, 180.0f, 0.01f);
}

TEST_F(UnitPresentation, ADyingUnitSinksFiftyOverItsEntryAndStaysThere)
{
    CTactUnit& u = Soldier(ENEMY_SQUAD, u"Foe", F(6, 6), 2);
    const Vector3 centre = map->GetFieldPosition(F(6, 6));
    u.UpdatePresentation();
    ExpectNear(u.grData->pos, centre, "standing: the field's centre");
    EXPECT_FLOAT_EQ(u.grData->directionAngle, 90.0f);
    u.PlanFromNow();
    ASSERT_TRUE(u.AppendDying(F(6, 6)));
    const int32_t start = u.GetLastEntry()->timeStart;
    const int32_t length = u.GetLastEntry()->timeLength;
    ASSERT_EQ(length, 30);
    ASSERT_TRUE(u.AppendDead(F(6, 6)));
    for (int k : {0, 15, 27}) {
        RunTo(u, start + k);
        ASSERT_EQ(u.GetCurrentEntry()->action, PA_DYING);
        u.UpdatePresentation();
        EXPECT_NEAR(u.grData->pos.z, centre.z - 50.0f * float(k) / 30.0f, 0.01f) << k;
    }
    RunTo(u, start + 40);
    ASSERT_EQ(u.GetCurrentEntry()->action, PA_DEAD);
    u.UpdatePresentation();
    EXPECT_NEAR(u.grData->pos.z, centre.z - 50.0f, 0.01f);
}

TEST_F(UnitPresentation, ARayPicksTheBodyByItsFootprintCirclesUpToItsHeight)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(8, 8), 0);
    u.UpdatePresentation();
    const Vector3 pos = u.grData->pos;
    const float height = u.GetCharacter().GetHeight();
    float d = 0.0f;
    EXPECT_TRUE(u.HitTestBody(Vector3(pos.x - 500, pos.y, pos.z), Vector3(1, 0, 0), d));
    EXPECT_NEAR(d, 500.0f, 0.01f);
    EXPECT_FALSE(u.HitTestBody(Vector3(pos.x + 500, pos.y, pos.z), Vector3(1, 0, 0), d)) << "behind the ray";
    EXPECT_FALSE(u.HitTestBody(Vector3(pos.x - 500, pos.y, pos.z + 0.5f * height + 5), Vector3(1, 0, 0), d))
        << "above the unit";
    EXPECT_TRUE(u.HitTestBody(Vector3(pos.x, pos.y, pos.z + 1000), Vector3(0, 0, -1), d)) << "from above";

    // Prone: the body lies along its shape's circles; a ray down through the second one meets it.
    const int prone = 8;
    const CShape* shape = mng->GetShape(prone);
    ASSERT_NE(shape, nullptr);
    ASSERT_GE(shape->circles.size(), 2u);
    u.currentData->shapeId = prone;
    const Vector3 standing = map->GetFootprintWorldPoint(F(8, 8), u.defaultShapeId);
    const Vector3 used = map->GetFootprintWorldPoint(F(8, 8), prone);
    const Vector3 second(pos.x + standing.x - used.x + shape->circles[1].dist_from_main.x -
                             shape->circles[0].dist_from_main.x,
                         pos.y + standing.y - used.y + shape->circles[1].dist_from_main.y -
                             shape->circles[0].dist_from_main.y,
                         pos.z);
    EXPECT_TRUE(u.HitTestBody(Vector3(second.x, second.y, second.z + 1000), Vector3(0, 0, -1), d));
    const float far = shape->circles[1].radius + shape->circles[0].radius + 400.0f;
    EXPECT_FALSE(u.HitTestBody(Vector3(second.x + far, second.y + far, second.z + 1000), Vector3(0, 0, -1), d));
}

TEST_F(UnitPresentation, FootstepsAreSilentCrawlingAndLouderRunning)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    const struct
    {
        int move;
        float volume;
    } table[] = {{0, 0.4f}, {1, 0.7f}, {2, 1.0f}, {3, 0.5f}, {4, -1.0f}};
    for (const auto& row : table) {
        u.GetCurrentEntry()->stance.move = row.move;
        EXPECT_FLOAT_EQ(u.GetFootstepVolume(), row.volume) << row.move;
    }
    u.GetCurrentEntry()->stance.move = 4;
    u.PlayFootstep(0);   // silent: nothing to hear, nothing breaks
}

TEST_F(UnitPresentation, EnemyCallsAreOnlyForUnitsThePlayerSeesAndDoesNotControl)
{
    CTactUnit& own = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(12, 12), 0);
    EXPECT_FALSE(own.PlayEnemyExclamation(14, 1.0f, false, false)) << "the player's own unit";
    EXPECT_FALSE(foe.PlayEnemyExclamation(14, 1.0f, false, false)) << "not seen by the player";
}
