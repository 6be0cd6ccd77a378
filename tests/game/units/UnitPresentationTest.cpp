// The unit's frame presentation without a display: the selection point running along a move step,
// the model sinking while the unit dies, picking the body with a ray, the footsteps' volumes, who
// the enemy calls are for, the shot line of a firing unit, the turn preview and the blob shadow's
// place on the ground's corners.

#include "tests/game/units/UnitTestSupport.h"

#include "game/units/combat/CProjectileMng.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/units/presentation/CSelectionMarker.h"
#include "game/strat/core/StratServices.h"
#include "game/tact/story/CTactEventOptions.h"
#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/math/Matrix4.h"
#include "olk/Random.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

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
    const float height = u.GetCharacter().GetCurrentEyeHeight();
    float d = 0.0f;
    // The body stands on its feet: a level ray meets it from the ankles to the top of the head.
    const struct {
        float lift;
        bool hit;
        const char* what;
    } levels[] = {
        {5.0f, true, "at the ankles"},
        {0.5f * height, true, "at the waist"},
        {height - 5.0f, true, "at the head"},
        {height + 5.0f, false, "above the unit"},
        {-5.0f, false, "below the feet"},
    };
    for (const auto& level : levels) {
        EXPECT_EQ(u.HitTestBody(Vector3(pos.x - 500, pos.y, pos.z + level.lift), Vector3(1, 0, 0), d), level.hit)
            << level.what;
        if (level.hit)
            EXPECT_NEAR(d, std::hypot(500.0f, level.lift), 0.01f) << "the distance to the feet";
    }
    EXPECT_FALSE(u.HitTestBody(Vector3(pos.x + 500, pos.y, pos.z + 5), Vector3(1, 0, 0), d)) << "behind the ray";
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
    u.PlayFootstep(0, 0);   // silent: nothing to hear, nothing breaks
}

TEST_F(UnitPresentation, EnemyCallsAreOnlyForUnitsThePlayerSeesAndDoesNotControl)
{
    CTactUnit& own = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(12, 12), 0);
    EXPECT_FALSE(own.PlayEnemyExclamation(14, 1.0f, false, false)) << "the player's own unit";
    EXPECT_FALSE(foe.PlayEnemyExclamation(14, 1.0f, false, false)) << "not seen by the player";
}

namespace {

// The voice's clock and draws, set row by row.
uint32_t g_voiceNow = 0;
std::vector<int> g_voiceDraws;

uint32_t VoiceNow()
{
    return g_voiceNow;
}

// The next scripted draw below the bound; 0 once the script is spent.
int ScriptedDraw(int bound)
{
    if (g_voiceDraws.empty())
        return 0;
    const int r = g_voiceDraws.front();
    g_voiceDraws.erase(g_voiceDraws.begin());
    return r % bound;
}

// The options the application keeps: the player's choices of "tactical/event".
class OptionServices : public IStratServices
{
public:
    ConfigFile* GetConfig() const override { return config; }
    ConfigFile* config = nullptr;
};

}   // namespace

// A soldier's voice draws its chance and its variant from a generator of its own: whether he
// speaks (by the machine's clock, or whether his last sound still plays) leaves the shared
// generator, from which the game's rules draw, where it was.
TEST_F(UnitPresentation, ASoldiersVoiceLeavesTheSharedGeneratorAlone)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    db().situationVoiceTable.Records()[3].count = 4;
    ConfigFile config;
    CTactEventOptions().Read(config);
    OptionServices services;
    services.config = &config;
    IStratServices::Install(&services);
    CTactGame game;
    game.RereadEventOptions();
    mng->Bind(&game);
    SetUnitVoiceClock(&VoiceNow);
    SetUnitVoiceDice(nullptr);

    olk::SRand(77);
    const int expected = olk::Rand();
    olk::SRand(77);
    int spoken = 0;
    for (int i = 0; i < 20; ++i) {
        g_voiceNow = 1000u * uint32_t(i + 1);
        spoken += ada.PlayExclamation(3, 0.5f, false, true) ? 1 : 0;
    }
    EXPECT_GT(spoken, 0);
    EXPECT_LT(spoken, 20);
    EXPECT_EQ(olk::Rand(), expected);

    mng->Bind(nullptr);
    IStratServices::Install(nullptr);
}

TEST_F(UnitPresentation, ThePlayersSoldiersSpeakByTheirOptionsOnceInHalfASecondInVariants)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(6, 3), 0);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(12, 12), 0);
    CTactUnit* const who[3] = {&ada, &bo, &foe};
    db().situationVoiceTable.Records()[1].count = 1;   // one variant of code 1
    // The player has silenced the no-ammunition exclamations.
    ConfigFile config;
    CTactEventOptions().Read(config);
    config.GetStruct("tactical/event/plan_failure/no_ammo", false)->UpdateBool("excl_own", false);
    OptionServices services;
    services.config = &config;
    IStratServices::Install(&services);
    CTactGame game;
    game.RereadEventOptions();
    mng->Bind(&game);
    SetUnitVoiceClock(&VoiceNow);
    SetUnitVoiceDice(&ScriptedDraw);

    const struct
    {
        const char* what;
        int unit;   // Ada, Bo, the enemy
        int code;
        float probability;
        bool rateLimited;
        uint32_t ms;
        std::vector<int> draws;   // the chance's draw from 0 to 9999, then the variant's
        bool spoken;
        int variant;   // the unit's last variant of the code afterwards
    } table[] = {
        {"a confirmation, variant 1 after the 0 of no speech yet", 0, 3, 1.0f, true, 10000, {0, 0, 1}, true, 1},
        {"another soldier 499 ms later: held back", 1, 3, 1.0f, true, 10499, {0, 1}, false, 0},
        {"another soldier 500 ms later", 1, 3, 1.0f, true, 10500, {0, 1}, true, 1},
        {"without the rate limit at once; the last variant is drawn again", 0, 3, 1.0f, false, 10501, {0, 1, 1, 0},
         true, 0},
        {"one variant: always 0", 0, 1, 1.0f, true, 20000, {0, 7}, true, 0},
        {"one variant again", 0, 1, 1.0f, true, 21000, {0, 3}, true, 0},
        {"a chance of 0.5 meets a draw of 5000", 0, 2, 0.5f, true, 30000, {5000, 1}, true, 1},
        {"a chance of 0.5 misses a draw of 5001", 0, 5, 0.5f, true, 31000, {5001, 1}, false, 0},
        {"no ammunition (10) silenced", 0, 10, 1.0f, true, 40000, {0, 1}, false, 0},
        {"no ammunition (11) silenced", 0, 11, 1.0f, true, 41000, {0, 1}, false, 0},
        {"no ammunition (18) silenced", 0, 18, 1.0f, true, 42000, {0, 1}, false, 0},
        {"cannot attack (9) still spoken", 0, 9, 1.0f, true, 43000, {0, 1}, true, 1},
        {"34 spoken", 0, 34, 1.0f, true, 44000, {0, 1}, true, 1},
        {"35 spoken", 0, 35, 1.0f, true, 45000, {0, 1}, true, 1},
        {"36 spoken", 0, 36, 1.0f, true, 46000, {0, 1}, true, 1},
        {"code 0 is never spoken", 0, 0, 1.0f, true, 47000, {0, 1}, false, 0},
        {"an enemy does not speak the player's exclamations", 2, 3, 1.0f, false, 48000, {0, 1}, false, 0},
    };
    for (const auto& row : table) {
        CTactUnit& u = *who[row.unit];
        g_voiceNow = row.ms;
        g_voiceDraws = row.draws;
        const int before = VoicedAt(row.code);
        EXPECT_EQ(u.PlayExclamation(row.code, row.probability, true, row.rateLimited), row.spoken) << row.what;
        EXPECT_EQ(VoicedAt(row.code), row.spoken ? int(row.ms) : before) << row.what;
        ASSERT_LT(size_t(row.code), u.situationVariants.size());
        EXPECT_EQ(u.situationVariants[size_t(row.code)], row.variant) << row.what;
    }

    // With every group silenced, 34 to 36 are still spoken and nothing else is.
    for (const char* path : CTactEventOptions::GROUP_PATHS)
        config.GetStruct((std::string("tactical/event/") + path).c_str(), false)->UpdateBool("excl_own", false);
    config.GetStruct("tactical/event", false)->UpdateBool("confirmation", false);
    game.RereadEventOptions();
    for (int code = 0; code < SITUATIONS; ++code) {
        g_voiceNow = 100000 + 1000 * uint32_t(code);
        g_voiceDraws.clear();
        EXPECT_EQ(ada.PlayExclamation(code, 1.0f, true, true), code >= 34 && code <= 36) << code;
    }
    // A dead soldier and a panicked one are silent.
    g_voiceNow = 200000;
    ada.dead = true;
    EXPECT_FALSE(ada.PlayExclamation(34, 1.0f, true, true));
    ada.dead = false;
    ada.GetAuras().panicked.Start(100.0f, true, 0);
    EXPECT_FALSE(ada.PlayExclamation(34, 1.0f, true, true));
    ada.GetAuras().panicked.Clear();
    EXPECT_TRUE(ada.PlayExclamation(34, 1.0f, true, true));

    mng->Bind(nullptr);
    IStratServices::Install(nullptr);
}

namespace {

// The running entry of the unit carries an attack on the target kind with the impact point.
CAttackParam& RunningAttack(CTactUnit& u, int toDo, const Vector3& impact, int hitUnit)
{
    auto attack = std::make_unique<CAttackParam>();
    attack->toDo = toDo;
    attack->impactPoint = impact;
    attack->hitTargetUnitId = hitUnit;
    CAttackParam& out = *attack;
    u.GetCurrentEntry()->param = std::move(attack);
    return out;
}

}   // namespace

TEST_F(UnitPresentation, TheShotLineEndsOnTheUnitHitOrFarAlongTheShot)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0, true);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(3, 12), 4);
    ada.UpdatePresentation();
    foe.UpdatePresentation();
    const Vector3 from = ada.GetHandFirePoint(2);
    ExpectNear(from, ada.GetModelPosition(), "no weapon model: the fire point is the model's");

    // A hit: the line ends as far along the shot as the target's aim point lies.
    const Vector3 aimed = CProjectileMng::AimPointOnUnit(foe);
    const Vector3 beside(aimed.x + 40.0f, aimed.y, aimed.z);
    CAttackParam& hit = RunningAttack(ada, 3, beside, foe.GetId());
    ada.PrepareShotLine();
    ASSERT_TRUE(ada.grData->drawFire);
    ExpectNear(ada.grData->drawFirePos1, from, "line start");
    Vector3 d(beside.x - from.x, beside.y - from.y, beside.z - from.z);
    d.Normalize();
    const float reach = from.Distance(aimed);
    const Vector3 end(from.x + d.x * reach, from.y + d.y * reach, from.z + d.z * reach);
    ExpectNear(hit.impactPoint, end, "impact on the unit");
    ExpectNear(ada.grData->drawFirePos2, end, "line end");

    // A miss with nothing in the way: 15,000 along the shot, no surface.
    ada.grData->drawFire = false;
    CAttackParam& miss = RunningAttack(ada, 1, Vector3(from.x, from.y + 100.0f, from.z), -1);
    miss.matId = 3;
    ada.PrepareShotLine();
    EXPECT_TRUE(ada.grData->drawFire);
    ExpectNear(miss.impactPoint, Vector3(from.x, from.y + 15000.0f, from.z), "a miss");
    EXPECT_EQ(miss.matId, -1);

    // The end of the use takes the line away.
    CAtomicPlan use = *ada.GetCurrentEntry();
    use.action = PA_USE;
    ada.OnEntryPresentation(use, 3);
    EXPECT_FALSE(ada.grData->drawFire);

    // Nothing to show: an attack on target kind 5, or no weapon in the right hand.
    const struct
    {
        bool armed;
        int toDo;
        SFieldId at;
    } quiet[] = {{true, 5, F(6, 6)}, {false, 1, F(6, 9)}};
    for (const auto& row : quiet) {
        CTactUnit& u = Soldier(PLAYER_SQUAD, u"Bo", row.at, 0, row.armed);
        u.UpdatePresentation();
        CAttackParam& a = RunningAttack(u, row.toDo, Vector3(0, 0, 0), -1);
        u.PrepareShotLine();
        u.ShowFiring(2);
        EXPECT_FALSE(u.grData->drawFire) << row.toDo;
        ExpectNear(a.impactPoint, Vector3(0, 0, 0), "untouched");
    }
}

TEST_F(UnitPresentation, ATurnPreviewShowsWhereTheTurnedFootprintStands)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0);
    u.CreatePlanPreview();
    ASSERT_TRUE(u.planMarkers);
    u.PreviewTurn(2);
    ASSERT_TRUE(u.turnPreviewShown);
    const Vector3 standing = map->GetFootprintWorldPoint(F(5, 5), u.GetLastEntry()->shapeId);
    EXPECT_NEAR(u.turnPreviewPos.x, standing.x, 0.01f);
    EXPECT_NEAR(u.turnPreviewPos.y, standing.y, 0.01f);
    EXPECT_FLOAT_EQ(u.turnPreviewAngle, 90.0f);

    // Prone, the footprint pivots: a step back against the facing, then one in the new direction.
    u.GetLastEntry()->stance.stand = 2;
    u.GetLastEntry()->stance.dir = 0;
    u.PreviewTurn(2);
    ASSERT_TRUE(u.turnPreviewShown);
    SFieldId f = F(5, 5);
    int shape = u.GetLastEntry()->shapeId;
    ASSERT_TRUE(map->GetPivotField(2, 0, 2, f, shape));
    EXPECT_FALSE(f == F(5, 5));
    const Vector3 pivoted = map->GetFootprintWorldPoint(f, shape);
    EXPECT_NEAR(u.turnPreviewPos.x, pivoted.x, 0.01f);
    EXPECT_NEAR(u.turnPreviewPos.y, pivoted.y, 0.01f);

    u.PreviewTurn(-1);
    EXPECT_FALSE(u.turnPreviewShown);
}

TEST_F(UnitPresentation, AUnitWithoutAPhysicalBodyIsNotRayTested)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0);
    Vector3 point(1, 2, 3);
    float d = 7.0f;
    EXPECT_EQ(u.RaycastBody(Vector3(0, 0, 0), Vector3(1, 0, 0), point, d), 0);
    EXPECT_FLOAT_EQ(d, 7.0f);
    EXPECT_FLOAT_EQ(point.x, 1.0f);
}

TEST_F(UnitPresentation, TheShadowLiesOnTheCornersOfItsBlock)
{
    // Inside the floor all four corners are there: this field's centre, then -y, +x and +y.
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0);
    Vector3 c[4];
    ASSERT_EQ(u.GetShadowSupport(c), 4);
    ExpectNear(c[0], map->GetFieldPosition(F(5, 5)), "a");
    ExpectNear(c[1], map->GetFieldPosition(F(5, 4)), "b");
    ExpectNear(c[2], map->GetFieldPosition(F(6, 4)), "c");
    ExpectNear(c[3], map->GetFieldPosition(F(6, 5)), "d");
    // At the floor's last column there is no +x neighbour: c and d are invalid.
    u.currentData->field = u.currentData->targetField = F(19, 7);
    EXPECT_EQ(u.GetShadowSupport(c), 2);
    EXPECT_FLOAT_EQ(c[2].x, -15000000.0f);
    EXPECT_FLOAT_EQ(c[3].z, -15000000.0f);
}

TEST(ShadowPlacement, TheShadowTiltsOntoTheCornersPlaneAndTakesItsHeight)
{
    Matrix4 local;
    local.MakeScale(Vector3(2.0f, 3.0f, 1.0f));
    const auto corners = [](float slopeX, float slopeY, float base) {
        std::array<Vector3, 4> c = {Vector3(0, 0, 0), Vector3(0, -50, 0), Vector3(50, -50, 0), Vector3(50, 0, 0)};
        for (Vector3& p : c)
            p.z = base + slopeX * p.x + slopeY * p.y;
        return c;
    };
    const struct
    {
        float slopeX, slopeY;
    } table[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {-0.3f, 0.4f}};
    for (const auto& row : table) {
        const auto c = corners(row.slopeX, row.slopeY, 100.0f);
        Matrix4 m;
        ASSERT_TRUE(ComputeShadowMatrix(c.data(), 20.0f, -10.0f, local, m));
        // The shadow's z axis is the plane's normal (scaled by the local z scale 1).
        Vector3 n(-row.slopeX, -row.slopeY, 1.0f);
        n.Normalize();
        EXPECT_NEAR(m[8], n.x, 1e-4f) << row.slopeX << " " << row.slopeY;
        EXPECT_NEAR(m[9], n.y, 1e-4f) << row.slopeX << " " << row.slopeY;
        EXPECT_NEAR(m[10], n.z, 1e-4f) << row.slopeX << " " << row.slopeY;
        // 10 above the plane at the point; the local scale stays on the shadow's own axes.
        EXPECT_NEAR(m[14], 100.0f + row.slopeX * 20.0f + row.slopeY * -10.0f + 10.0f, 1e-3f);
        EXPECT_NEAR(m[12], 20.0f, 1e-4f);
        EXPECT_NEAR(m[13], -10.0f, 1e-4f);
        EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), 2.0f, 1e-4f);
        EXPECT_NEAR(std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]), 3.0f, 1e-4f);
    }
    // Corners in one line give no plane: the shadow stays flat at their height.
    std::array<Vector3, 4> line = {Vector3(0, 0, 5), Vector3(0, -50, 5), Vector3(0, -100, 5), Vector3(0, -150, 5)};
    Matrix4 flat;
    ASSERT_TRUE(ComputeShadowMatrix(line.data(), 0.0f, 0.0f, local, flat));
    EXPECT_FLOAT_EQ(flat[10], 1.0f);
    EXPECT_FLOAT_EQ(flat[14], 15.0f);
    // An invalid corner: nothing is placed.
    line[3] = Vector3(-15000000.0f, -15000000.0f, -15000000.0f);
    Matrix4 untouched = flat;
    EXPECT_FALSE(ComputeShadowMatrix(line.data(), 0.0f, 0.0f, local, untouched));
    EXPECT_TRUE(untouched == flat);
}

// The field centre and footprint offset the frame reads are kept on the unit: they are the map's
// of whatever field and footprint the unit stands on, however those changed (a step's end, a
// relocation, a fall's field, a footprint taken by a stance, the map itself), and the frame's
// positions are those of the map's own.
TEST_F(UnitPresentation, TheKeptFieldCentreFollowsEveryChangeOfField)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    const auto expectCentreOf = [&](const SFieldId& field, const char* how) {
        ASSERT_TRUE(u.currentData->field == field) << how;
        ExpectNear(u.GetPresentFieldPlace().centre, map->GetFieldPosition(field), how);
        ExpectNear(u.GetPresentFieldPlace().offset, u.GetShapeOffset(u.currentData->shapeId, field), how);
        u.UpdatePresentation();
        ExpectNear(u.grData->pos, map->GetFieldPosition(field), how);
        ExpectNear(u.grData->selectionPos, Sum(map->GetFieldPosition(field), u.GetShapeOffset(u.currentData->shapeId, field)),
                   how);
    };
    expectCentreOf(F(3, 3), "placed");

    // A move step's end puts the unit on the next field.
    u.PlanFromNow();
    ASSERT_TRUE(u.AppendMoveStep(12, F(3, 3), 0, 2, true));
    const int32_t end = u.GetLastEntry()->timeStart + 12;
    u.AppendMoveEnd();
    u.AppendIdle();
    RunTo(u, end + 2);
    expectCentreOf(F(3, 4), "after a step");

    // The unit manager moves it elsewhere (taken off the map and placed again).
    ASSERT_TRUE(mng->RelocateUnit(u.GetId(), F(8, 2)));
    expectCentreOf(F(8, 2), "relocated");

    // A falling body takes the field under it straight into the present state.
    u.currentData->field = F(9, 2);
    expectCentreOf(F(9, 2), "a fall's field");

    // Another footprint on the same field (a prone body's).
    int otherShape = -1;
    for (int shape = 0; shape < 16 && otherShape < 0; ++shape)
        if (const CShape* s = mng->GetShape(shape); s && s->IsUsable() && shape != u.currentData->shapeId &&
            (u.GetShapeOffset(shape, F(9, 2)).x != u.GetShapeOffset(u.currentData->shapeId, F(9, 2)).x ||
             u.GetShapeOffset(shape, F(9, 2)).y != u.GetShapeOffset(u.currentData->shapeId, F(9, 2)).y))
            otherShape = shape;
    ASSERT_GE(otherShape, 0) << "a footprint with another offset";
    u.currentData->shapeId = otherShape;
    expectCentreOf(F(9, 2), "another footprint");

    // Taken off the map and placed again on the same field of another map.
    u.Unplace();
    auto creator = std::make_unique<PlatformCreator>();
    creator->platforms.push_back(maptest::Floor(20, 20, Vector3(1000.0f, 50.0f, 300.0f)));
    auto other = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
    other->SetShapes(mng.get());
    other->ComputeAllFieldFlags();
    std::swap(map, other);
    mng->SetMap(map.get(), paths.get());
    ASSERT_TRUE(u.Place(F(9, 2), 0));
    expectCentreOf(F(9, 2), "on another map");
    EXPECT_NEAR(u.GetPresentFieldPlace().centre.z, 300.0f, 0.01f);
    u.Unplace();
    std::swap(map, other);
    mng->SetMap(map.get(), paths.get());
}

// The frame keeps the shadow's blocks on the unit, following the plan and the fields as they
// change, and the selection marker's matrix is the turn about +z at the selection point.
TEST_F(UnitPresentation, TheFramesKeptPlacesFollowThePlanAndTheFields)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    u.CreateSelectionMarker(true);
    u.CreatePlanPreview();
    ASSERT_TRUE(u.selectionMarker && u.planMarkers);
    const auto expectFrame = [&](const char* how) {
        u.UpdatePresentation();
        u.PlaceMarkers(false);
        EXPECT_FALSE(u.planMarkersStale) << how << ": the plan's markers are built with the frame";
        EXPECT_EQ(u.lastNonchangedPlan, u.GetPlan().Last()) << how;
        // The marker turned by the facing stands at the selection point, as RotateDeg turns it.
        Matrix4 turned;
        turned.MakeTranslation(u.grData->selectionPos);
        turned.RotateDeg(u.grData->directionAngle, Vector3(0.0f, 0.0f, 1.0f));
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(u.selectionMarker->GetMatrix()[k], turned[k]) << how << " " << k;
    };
    expectFrame("standing: the plan ends here");

    // Two steps planned.
    u.PlanFromNow();
    ASSERT_TRUE(u.AppendMoveStep(12, F(3, 3), 0, 2, true));
    const int32_t start = u.GetLastEntry()->timeStart;
    ASSERT_TRUE(u.AppendMoveStep(12, F(3, 4), 2, 2, false));
    u.AppendMoveEnd();
    u.AppendIdle();
    const Vector3 end = u.GetPlannedWorldPosition();
    ExpectNear(end, Sum(map->GetFieldPosition(F(4, 4)), u.GetShapeOffset(u.currentData->shapeId, F(4, 4))), "end");
    expectFrame("two steps planned");

    // Halfway through the first step the shadow's corners lie halfway between the two blocks.
    RunTo(u, start + 6);
    ASSERT_EQ(u.GetCurrentEntry()->action, PA_MOVE);
    ASSERT_TRUE(u.currentData->field == F(3, 3) && u.currentData->targetField == F(3, 4));
    Vector3 c[4];
    ASSERT_EQ(u.GetShadowSupport(c), 4);
    const SFieldId from[4] = {F(3, 3), F(3, 2), F(4, 2), F(4, 3)};
    const SFieldId to[4] = {F(3, 4), F(3, 3), F(4, 3), F(4, 4)};
    for (int i = 0; i < 4; ++i) {
        const Vector3 a = map->GetFieldPosition(from[i]);
        const Vector3 b = map->GetFieldPosition(to[i]);
        ExpectNear(c[i], Vector3(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)), "halfway");
    }
    expectFrame("on the way");

    // A new plan from here: the shadow follows it.
    RunTo(u, start + 40);
    ASSERT_TRUE(u.currentData->field == F(4, 4));
    expectFrame("arrived: the plan ends here");
    ASSERT_EQ(u.GetShadowSupport(c), 4);
    ExpectNear(c[0], map->GetFieldPosition(F(4, 4)), "the new field's block");
    u.PlanFromNow();
    ASSERT_TRUE(u.AppendMoveStep(12, F(4, 4), 4, 2, true));
    u.AppendMoveEnd();
    u.AppendIdle();
    expectFrame("a step back planned");
}

// Only a placed unit whose soldier has a physically animated body is animated; the hooks and the
// subject's move do nothing without a body.
TEST_F(UnitPresentation, AUnitWithoutAPhysicalBodyIsNotAnimated)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    CTactUnit& spare = Soldier(PLAYER_SQUAD, u"Bo");
    EXPECT_FALSE(spare.ShouldAnimate()) << "not placed";
    EXPECT_FALSE(ada.ShouldAnimate()) << "no physical body";
    ada.SetSubjectToGrPos();
    EXPECT_EQ(ada.lastUpdateTime, 0) << "no body to move";
    ada.SuspendShadow();
    EXPECT_TRUE(ada.shadowSuspended);
    ada.ResumeShadow();
    EXPECT_FALSE(ada.shadowSuspended);
}
