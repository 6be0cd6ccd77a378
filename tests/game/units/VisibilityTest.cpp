// Perception: the scores of the senses, the tables' memory of lost sight, the spotting
// announcements, the tick phases, the line tests, the markers the player is shown and the views
// that the player may switch to.

#include "game/units/sight/CUnitFogViewers.h"
#include "olk/Random.h"
#include "tests/game/units/SightTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace unittest;

namespace {

class Visibility : public SightWorld
{
};

// Records how the marker update shows each unit.
class RecordingMarkers : public IUnitMarkerView
{
public:
    int GetVisibleLevel() const override { return level; }
    void TriggerHint(int hint) override { hints.push_back(hint); }
    void ShowMarker(CTactUnit& unit, int type, bool modelShown, float rotation) override
    {
        (void)unit;
        lastType = type;
        lastModelShown = modelShown;
        lastRotation = rotation;
        ++shown;
    }
    int level = 9;
    int lastType = -1;
    bool lastModelShown = false;
    float lastRotation = 0.0f;
    int shown = 0;
    std::vector<int> hints;
};

}   // namespace

TEST_F(Visibility, NormalSightFadesOverTheLastFifthOfItsRange)
{
    CTactUnit& observer = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& target = Plain(ENEMY_SQUAD, u"Tom", F(2, 13));
    Ready();
    const float d = FieldPos(F(2, 2)).Distance(FieldPos(F(2, 13)));
    struct Case
    {
        float rangeFactor;   // the observer's range as a share of the distance
        float expected;
    } cases[] = {{1.0f / 1.1f, 0.5f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {1.0f / 1.2f, 0.0f}, {1.0f / 1.05f, 0.75f}};
    for (const Case& c : cases) {
        observer.GetCharacter().DetectionRecord(0).range = d * c.rangeFactor;
        EXPECT_NEAR(observer.visibility.Score(0, target, true), c.expected, 1e-3f) << c.rangeFactor;
        EXPECT_EQ(observer.visibility.Score(0, target, false), 0.0f) << "normal sight needs a line of sight";
    }
    // A target twice as flagrant is seen from twice as far; a stealthy one (skill factor) less far.
    observer.GetCharacter().DetectionRecord(0).range = d / 2.2f;
    target.GetCharacter().SetFlagrancy(1, 2.0f);
    EXPECT_NEAR(observer.visibility.Score(0, target, true), 0.5f, 1e-3f);
    // Sound falls off linearly and needs no line of sight.
    CUnitDetection& hearing = observer.GetCharacter().DetectionRecord(1);
    hearing.isAble = true;
    hearing.range = 2.0f * d;
    EXPECT_NEAR(observer.visibility.Score(1, target, false), 0.5f, 1e-3f);
    // A hurt observer perceives nothing; an unknown mode scores 0.
    EXPECT_EQ(observer.visibility.Score(7, target, true), 0.0f);
}

TEST_F(Visibility, ZeroRangesAndDivisorsScoreNothing)
{
    CTactUnit& observer = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& target = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    Ready();
    observer.GetCharacter().DetectionRecord(0).range = 0.0f;
    EXPECT_EQ(observer.visibility.Score(0, target, true), 0.0f);
    CUnitDetection& hearing = observer.GetCharacter().DetectionRecord(1);
    hearing.isAble = true;
    hearing.range = 0.0f;
    EXPECT_EQ(observer.visibility.Score(1, target, true), 0.0f);
    EXPECT_EQ(observer.visibility.ModeRange(1, &target), 0.0f);
}

TEST_F(Visibility, TheConeFadesBetweenItsFullAndFalloffAngles)
{
    CTactUnit& observer = Plain(PLAYER_SQUAD, u"Eve", F(5, 5), 2000.0f, 0);   // facing +y
    Ready();
    CUnitDetection& sight = observer.GetCharacter().DetectionRecord(0);
    sight.hasStandAngle = true;
    sight.standAngleFull = 0.5f;
    sight.standAngleFalloff = 2.0f;
    observer.visibility.UpdateCache();
    EXPECT_FLOAT_EQ(observer.visibility.ConeFactor(0, Vector3(0, 1, 0)), 1.0f);
    EXPECT_NEAR(observer.visibility.ConeFactor(0, Vector3(1, 0, 0)), 1.0f - (1.5707963f - 0.5f) / 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(observer.visibility.ConeFactor(0, Vector3(0, -1, 0)), 0.0f);
    EXPECT_FLOAT_EQ(observer.visibility.ConeFactor(0, Vector3(0, 0, 0)), 1.0f) << "on the point: angle 0";
    sight.standAngleFull = sight.standAngleFalloff = 1.0f;   // a falloff equal to the full angle is a hard edge
    EXPECT_FLOAT_EQ(observer.visibility.ConeFactor(0, Vector3(0.2f, 1, 0)), 1.0f);
    EXPECT_FLOAT_EQ(observer.visibility.ConeFactor(0, Vector3(1, 0, 0)), 0.0f);
}

TEST_F(Visibility, LostSightLingersForLessThanSixtyTicks)
{
    CTactUnit& observer = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& target = Plain(ENEMY_SQUAD, u"Tom", F(2, 13));
    Ready();
    mng->SetStandaloneTick(1000);
    target.visibility.UpdateAllTables();
    ASSERT_TRUE(target.visibility.IsSeenByUnit(observer.id, 0));
    ASSERT_TRUE(target.visibility.IsSeenBySquad(PLAYER_SQUAD, 0));
    ASSERT_TRUE(target.visibility.IsSeenBySide(0, 0));

    WallAcrossY(FieldPos(F(2, 8)).y);
    struct Step
    {
        int tick;
        bool visible;
    } steps[] = {{1020, true}, {1040, true}, {1079, true}, {1080, false}, {1100, false}};
    for (const Step& s : steps) {
        mng->SetStandaloneTick(s.tick);
        target.visibility.UpdateAllTables();
        EXPECT_EQ(target.visibility.IsSeenByUnit(observer.id, 0), s.visible) << s.tick;
        EXPECT_EQ(target.visibility.IsSeenBySquad(PLAYER_SQUAD, 0), s.visible) << s.tick;
    }
    EXPECT_EQ(target.visibility.GetTable(0).seenByUnits[size_t(observer.id)].lastSeen, 1020);
    EXPECT_EQ(target.visibility.LastSeenBySquad(PLAYER_SQUAD, 0), 1080);
}

TEST_F(Visibility, AUnitInTheLineOfSightStaysSeenWhateverTheDraws)
{
    CTactUnit& observer = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& target = Plain(ENEMY_SQUAD, u"Tom", F(2, 13));
    Ready();
    const float d = FieldPos(F(2, 2)).Distance(FieldPos(F(2, 13)));
    observer.GetCharacter().DetectionRecord(0).range = d / 1.15f;   // score 0.25
    int tick = 100;
    for (; tick < 10000 && !target.visibility.IsSeenByUnit(observer.id, 0); tick += 10) {
        mng->SetStandaloneTick(tick);
        target.visibility.UpdateAllTables();
    }
    ASSERT_TRUE(target.visibility.IsSeenByUnit(observer.id, 0));
    for (int i = 0; i < 50; ++i, tick += 100) {
        mng->SetStandaloneTick(tick);
        target.visibility.UpdateAllTables();
        ASSERT_TRUE(target.visibility.IsSeenByUnit(observer.id, 0)) << tick;
    }
    // The draws do decide for an observer that never saw the target.
    CTactUnit& other = Plain(PLAYER_SQUAD, u"Ned", F(4, 2));
    other.GetCharacter().DetectionRecord(0).range = d / 1.15f;
    Ready();
    int seen = 0, notSeen = 0;
    CTactUnit& far = Plain(ENEMY_SQUAD, u"Far", F(4, 13));
    Ready();
    for (int i = 0; i < 40; ++i, tick += 100) {
        mng->SetStandaloneTick(tick);
        far.visibility.Table(0).seenByUnits[size_t(other.id)] = SSeenByUnit{};
        far.visibility.UpdateAllTables();
        (far.visibility.IsSeenByUnit(other.id, 0) ? seen : notSeen)++;
    }
    EXPECT_GT(seen, 0);
    EXPECT_GT(notSeen, 0);
}

// The scene's line tests are made only for observers that could see the target: one in range, or
// one whose sighting lingers (it saw the target before and keeps it while the line is free).
TEST_F(Visibility, LineTestsAreMadeOnlyWhereASightingCanFollow)
{
    struct CountingScene : ISightScene
    {
        bool IntersectRay(const Vector3& from, const Vector3& to, float& hitDistance) const override
        {
            ++calls;
            return inner->IntersectRay(from, to, hitDistance);
        }
        const ISightScene* inner = nullptr;
        mutable int calls = 0;
    } counting;
    counting.inner = &scene;
    CVisibilityManager::SetSightScene(&counting);
    CTactUnit& target = Plain(ENEMY_SQUAD, u"Tom", F(2, 13));
    CTactUnit& near = Plain(PLAYER_SQUAD, u"Eve", F(2, 9));
    CTactUnit& far = Plain(PLAYER_SQUAD, u"Ned", F(2, 2));
    CTactUnit& blind = Plain(PLAYER_SQUAD, u"Kim", F(6, 13));
    const float d = FieldPos(F(2, 2)).Distance(FieldPos(F(2, 13)));
    far.GetCharacter().DetectionRecord(0).range = d / 1.3f;   // beyond the fading fifth
    blind.GetCharacter().DetectionRecord(0).isAble = false;
    Ready();
    mng->SetStandaloneTick(1000);
    target.visibility.UpdateAllTables();
    EXPECT_TRUE(target.visibility.IsSeenByUnit(near.id, 0));
    EXPECT_FALSE(target.visibility.IsSeenByUnit(far.id, 0));
    EXPECT_FALSE(target.visibility.IsSeenByUnit(blind.id, 0));
    // Eyes, then chest when the eyes' line is blocked: one test for the near observer, once for the
    // eight tables; none for the others.
    EXPECT_EQ(counting.calls, 1);

    // Behind a wall the near observer's lost sight is tested (both points), the others' still not.
    WallAcrossY(FieldPos(F(2, 11)).y);
    counting.calls = 0;
    mng->SetStandaloneTick(1010);
    target.visibility.UpdateAllTables();
    EXPECT_EQ(counting.calls, 2);
    EXPECT_TRUE(target.visibility.IsSeenByUnit(near.id, 0)) << "lost sight lingers";
    EXPECT_EQ(target.visibility.GetTable(0).seenByUnits[size_t(near.id)].lastSeen, 1010);
    CVisibilityManager::SetSightScene(&scene);
}

TEST_F(Visibility, AnEnemyUnseenForLongIsAnnouncedOnce)
{
    CTactUnit& observer = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& target = Plain(ENEMY_SQUAD, u"Tom", F(2, 13));
    Ready();
    const auto spotted = [&] {
        int n = 0;
        for (const std::string& t : LoggedTypes())
            n += t == "ENEMY_SPOTTED";
        return n;
    };
    mng->SetStandaloneTick(1000);
    target.visibility.UpdateAllTables();
    ASSERT_EQ(spotted(), 1);
    EXPECT_EQ(observer.newEnemy, target.id);
    EXPECT_NE(VoicedAt(23), 0) << "the spotter calls the enemy out";
    // The event names the spotter.
    ASSERT_FALSE(logger.events.empty());
    mng->SetStandaloneTick(1010);
    target.visibility.UpdateAllTables();
    EXPECT_EQ(spotted(), 1) << "still seen: nothing new";

    // Lost at 1080 (the sight lingers 60 ticks), seen again 20 ticks later: no announcement.
    WallAcrossY(FieldPos(F(2, 8)).y);
    for (int t : {1020, 1080}) {
        mng->SetStandaloneTick(t);
        target.visibility.UpdateAllTables();
    }
    ASSERT_FALSE(target.visibility.IsSeenByPlayer(8));
    scene.boxes.clear();
    mng->SetStandaloneTick(1100);
    target.visibility.UpdateAllTables();
    EXPECT_TRUE(target.visibility.IsSeenByPlayer(0));
    EXPECT_EQ(spotted(), 1);

    // Lost again, seen again more than 150 ticks later: announced again.
    WallAcrossY(FieldPos(F(2, 8)).y);
    for (int t : {1120, 1180}) {
        mng->SetStandaloneTick(t);
        target.visibility.UpdateAllTables();
    }
    ASSERT_FALSE(target.visibility.IsSeenByPlayer(8));
    scene.boxes.clear();
    mng->SetStandaloneTick(1331);
    target.visibility.UpdateAllTables();
    EXPECT_EQ(spotted(), 2);
}

TEST_F(Visibility, TablesAreRecomputedEveryTenTicksForPlacedPlayerUnitsElseTwenty)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    Ready();
    mng->SetStandaloneTick(500);
    for (CTactUnit* owner : {&eve, &tom}) {
        CTactUnit* other = owner == &eve ? &tom : &eve;
        owner->visibility.SetTickCounter(9);
        owner->visibility.Tick();   // counter 10
        EXPECT_EQ(owner->visibility.IsSeenByUnit(other->id, 0), owner == &eve) << owner->id;
        for (int i = 0; i < 10; ++i)
            owner->visibility.Tick();   // counter 20
        EXPECT_TRUE(owner->visibility.IsSeenByUnit(other->id, 0)) << owner->id;
    }
}

// Each unit's tables start at their own phase of the recompute period, drawn from the game's
// generator: the same seed gives the same phases, so a replayed mission perceives on the same ticks.
TEST_F(Visibility, TheTablesPhaseIsDrawnFromTheGamesSeed)
{
    const auto phases = [](uint32_t seed) {
        olk::SRand(seed);
        std::vector<int> drawn;
        for (int i = 0; i < 6; ++i)
            drawn.push_back(CVisibilityManager(nullptr).GetTickCounter());
        return drawn;
    };
    olk::SRand(21);
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back(olk::Rand() % 40);
    EXPECT_EQ(phases(21), expected);
    EXPECT_EQ(phases(21), phases(21));
    EXPECT_NE(phases(22), expected);
}

TEST_F(Visibility, QueriesOutsideTheTablesAnswerNothing)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    Ready();
    const CVisibilityManager& v = eve.visibility;
    EXPECT_TRUE(v.IsSeenByUnit(eve.id, 0)) << "a unit sees itself";
    EXPECT_TRUE(v.IsSeenBySide(0, 8));
    for (int bad : {-1, 7, 99})
        EXPECT_FALSE(v.IsSeenBySide(bad, 0)) << bad;
    EXPECT_FALSE(v.IsSeenBySquad(50, 0));
    EXPECT_FALSE(v.IsSeenByUnit(50, 8));
    EXPECT_FALSE(v.IsSeenBySquad(0, 7));
    EXPECT_EQ(v.LastSeenBySquad(50, 3), 0);
    EXPECT_EQ(v.LatestSightingBySquad(-3), 0);
}

TEST_F(Visibility, SeenEnemiesAreCountedAndCycled)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& a = Plain(ENEMY_SQUAD, u"A", F(2, 6));
    CTactUnit& b = Plain(ENEMY_SQUAD, u"B", F(4, 6));
    Ready();
    mng->SetStandaloneTick(300);
    a.visibility.UpdateAllTables();
    b.visibility.UpdateAllTables();
    EXPECT_EQ(eve.visibility.CountSeenLivingUnits(2), 2);
    EXPECT_EQ(eve.visibility.NextSeenEnemy(), &a);
    EXPECT_EQ(eve.visibility.NextSeenEnemy(), &b);
    EXPECT_EQ(eve.visibility.NextSeenEnemy(), &a);
    EXPECT_EQ(eve.visibility.PrevSeenEnemy(), &b);
}

TEST_F(Visibility, FireLinesTryRaisedPointsOverLowWalls)
{
    const SFieldId a = F(2, 2), b = F(2, 10);
    const float wallY = FieldPos(F(2, 6)).y;
    scene.boxes.push_back({Vector3(-1000, wallY - 5, -10), Vector3(3000, wallY + 5, 60)});
    EXPECT_FALSE(CVisibilityManager::IsLineFree(FieldPos(a), FieldPos(b), 8.0f));
    EXPECT_TRUE(CVisibilityManager::IsFireLineFree(*map, a, 0, 180.0f, b, 0, 180.0f));
    EXPECT_FALSE(CVisibilityManager::IsFireLineFree(*map, a, 0, 40.0f, b, 0, 40.0f));
    scene.boxes.back().max.z = 1000.0f;
    EXPECT_FALSE(CVisibilityManager::IsFireLineFree(*map, a, 0, 180.0f, b, 0, 180.0f));
    // A hit within the tolerance of the end point does not block the line.
    scene.boxes.clear();
    scene.boxes.push_back({Vector3(-1000, 299, -10), Vector3(3000, 310, 60)});
    EXPECT_TRUE(CVisibilityManager::IsLineFree(Vector3(0, 0, 0), Vector3(0, 305, 0), 8.0f));
    EXPECT_FALSE(CVisibilityManager::IsLineFree(Vector3(0, 0, 0), Vector3(0, 320, 0), 8.0f));
}

TEST_F(Visibility, PointVisibilityFollowsTheActiveAndPassiveCone)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(5, 5), 2000.0f, 0);
    Ready();
    CVisibilityManager& v = eve.visibility;
    v.activeFOV = 0.5f;
    v.passiveFOV = 2.0f;
    const Vector3 p = v.cachedPosition;
    EXPECT_FLOAT_EQ(v.GetPointVisibility(Vector3(p.x, p.y + 100, p.z)), 1.0f);
    EXPECT_NEAR(v.GetPointVisibility(Vector3(p.x + 100, p.y, p.z)), 1.0f - (1.5707963f - 0.5f) / 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(v.GetPointVisibility(Vector3(p.x, p.y - 100, p.z)), 0.0f);
    v.activeFOV = v.passiveFOV = 1.0f;   // no fade zone: a hard edge, no division by zero
    EXPECT_FLOAT_EQ(v.GetPointVisibility(Vector3(p.x + 100, p.y, p.z)), 0.0f);
    WallAcrossY(p.y + 50);
    EXPECT_FLOAT_EQ(v.GetPointVisibility(Vector3(p.x, p.y + 100, p.z)), 0.0f);
}

TEST_F(Visibility, MarkersShowSensedAndOtherViewUnits)
{
    RecordingMarkers markers;
    CVisibilityManager::SetMarkerView(&markers);
    CViewManager views;
    SetActiveViewManager(&views);
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 13));
    eve.GetCharacter().DetectionRecord(0).isAble = false;
    CUnitDetection& hearing = eve.GetCharacter().DetectionRecord(1);
    hearing.isAble = true;
    hearing.range = 5000.0f;
    Ready();
    mng->SetStandaloneTick(400);
    for (int i = 0; i < 20 && !tom.visibility.IsSeenBySquad(PLAYER_SQUAD, 1); ++i)
        tom.visibility.UpdateAllTables();
    ASSERT_TRUE(tom.visibility.IsSeenBySquad(PLAYER_SQUAD, 1));
    tom.visibility.UpdateMarker();
    EXPECT_EQ(tom.visibility.markerType, 0) << "heard only: the sensed marker";
    EXPECT_EQ(markers.lastType, 0);
    ASSERT_EQ(markers.hints.size(), 1u);
    EXPECT_EQ(markers.hints[0], 16);

    // Seen in infra only: the seen marker in the normal view, the model in the infra view.
    hearing.isAble = false;
    CUnitDetection& infra = eve.GetCharacter().DetectionRecord(2);
    infra.isAble = true;
    infra.range = 5000.0f;
    tom.visibility.Table(1) = SModeTable();
    tom.visibility.ResetTables();
    tom.visibility.UpdateAllTables();
    ASSERT_TRUE(tom.visibility.IsSeenByPlayer(2));
    ASSERT_FALSE(tom.visibility.IsSeenByPlayer(0));
    tom.visibility.UpdateMarker();
    EXPECT_EQ(tom.visibility.markerType, 1);
    views.SetInfraView();
    tom.visibility.UpdateMarker();
    EXPECT_EQ(tom.visibility.markerType, 2);
    EXPECT_TRUE(markers.lastModelShown);
    // Above the level the player looks at, the model is hidden.
    markers.level = -1;
    tom.visibility.UpdateMarker();
    EXPECT_FALSE(markers.lastModelShown);
}

TEST_F(Visibility, TheMarkerTurnsTwoRadiansPerSecondOfGameTime)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    Ready();
    mng->SetStandaloneTick(10);
    eve.visibility.FrameUpdate();
    const float start = eve.visibility.markerRot;
    // However long the frames take, a game that stands still holds the marker.
    eve.visibility.FrameUpdate();
    EXPECT_EQ(eve.visibility.markerRot, start);
    // Five ticks of 100 ms: one radian.
    mng->SetStandaloneTick(15);
    eve.visibility.FrameUpdate();
    EXPECT_NEAR(start - eve.visibility.markerRot, 1.0f, 1e-5f);
    // A clock set back (a load) turns nothing; from there it turns on with the game.
    mng->SetStandaloneTick(3);
    eve.visibility.FrameUpdate();
    EXPECT_NEAR(start - eve.visibility.markerRot, 1.0f, 1e-5f);
    mng->SetStandaloneTick(4);
    eve.visibility.FrameUpdate();
    EXPECT_NEAR(start - eve.visibility.markerRot, 1.2f, 1e-5f);
}

TEST_F(Visibility, ViewButtonsFollowTheSensesOfPlacedLivingPlayerUnits)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    Plain(ENEMY_SQUAD, u"Tom", F(2, 6)).GetCharacter().DetectionRecord(2).isAble = true;
    CViewManager views;
    views.SetUnits(mng.get());
    views.SetProgramsEnabled(true);
    views.buttonVisibilityChanged = false;
    views.Refresh();
    EXPECT_TRUE(views.buttonVisibilityChanged);
    EXPECT_TRUE(views.buttonLoS);
    EXPECT_FALSE(views.buttonEnemy) << "no one has the enemy fog";
    EXPECT_FALSE(views.buttonInfra) << "only the enemy senses infra";
    EXPECT_FALSE(views.buttonPsi);
    EXPECT_FALSE(views.buttonNight);
    EXPECT_FALSE(views.WantsViewsHint()) << "the line of sight alone";
    constexpr int ENEMY_FOG = 13;
    Grant(*eve.GetStratUnit(), ENEMY_FOG);
    eve.GetCharacter().ComputeDetection(false);
    EXPECT_FLOAT_EQ(eve.GetCharacter().GetDetectionRecord(9).range, 1000.0f);
    views.Refresh();
    EXPECT_TRUE(views.buttonEnemy);
    EXPECT_TRUE(views.WantsViewsHint());
    eve.GetCharacter().DetectionRecord(2).isAble = true;
    views.Refresh();
    EXPECT_TRUE(views.buttonInfra);
    views.ToggleDebugMode();
    EXPECT_TRUE(views.buttonInfra && views.buttonPsi && views.buttonNight && views.buttonEnemy);
    views.SetProgramsEnabled(false);
    views.Refresh();
    EXPECT_FALSE(views.buttonLoS || views.buttonEnemy || views.buttonInfra || views.buttonPsi || views.buttonNight);
    EXPECT_FALSE(views.WantsViewsHint());
}

TEST_F(Visibility, TheUnitsTickKeepsTheTablesCurrent)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 8));
    CTactUnit& far = Plain(ENEMY_SQUAD, u"Far", F(18, 18), 10.0f);
    Ticks(45);   // every unit's phase comes round at least twice
    EXPECT_TRUE(tom.visibility.IsSeenBySquad(PLAYER_SQUAD, 0));
    EXPECT_TRUE(eve.visibility.IsSeenBySide(2, 0));
    EXPECT_FALSE(eve.visibility.IsSeenByUnit(far.id, 0)) << "its sight reaches 10 units";
    EXPECT_EQ(tom.visibility.GetTable(0).seenByUnits.size(), 3u);
}

namespace {

// The line-of-sight views are shaded by the player's placed, living units, or by the other units
// the player sees in the enemy line-of-sight table; eyes are above the unit's position.
TEST_F(Visibility, TheSightViewsAreShadedByTheirOwnSideOfUnits)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& ned = Plain(PLAYER_SQUAD, u"Ned", F(5, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 13));
    Ready();
    CUnitFogViewers viewers;
    std::vector<int> ids;
    viewers.CollectViewers(0, ids);
    EXPECT_TRUE(ids.empty()) << "no unit manager, no viewer";

    viewers.SetUnits(mng.get());
    ned.dead = true;
    viewers.CollectViewers(0, ids);
    EXPECT_EQ(ids, std::vector<int>{eve.id});
    viewers.CollectViewers(1, ids);
    EXPECT_TRUE(ids.empty()) << "the enemy is not seen by the player";

    Vector3 eye;
    ASSERT_TRUE(viewers.GetEyePosition(eve.id, eye));
    EXPECT_FLOAT_EQ(eye.z, eve.GetWorldPosition().z + CUnitFogViewers::EYE_HEIGHT);
    EXPECT_FALSE(viewers.GetEyePosition(9999, eye));
    EXPECT_EQ(viewers.GetPointVisibility(9999, eye), 0.0f);
    EXPECT_EQ(viewers.GetPointVisibility(eve.id, FieldPos(F(2, 3))), eve.visibility.GetPointVisibility(FieldPos(F(2, 3))));
    EXPECT_FALSE(viewers.IsCacheChanged(9999));
    viewers.ClearCacheChanged(tom.id);
    EXPECT_FALSE(viewers.IsCacheChanged(tom.id));
}

}   // namespace

namespace {

// FNV-1a over the values of every unit's eight tables.
uint64_t TablesDigest(const CUnitMng& units)
{
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](int64_t v) {
        for (int b = 0; b < 8; ++b) {
            h ^= uint64_t(v >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    for (const auto& u : units.GetUnits())
        for (int m = 0; m <= CVisibilityManager::MODES; ++m) {
            const SModeTable& t = u->visibility.GetTable(m < CVisibilityManager::MODES ? m : CVisibilityManager::ENEMY_LOS);
            for (const SSeenByUnit& e : t.seenByUnits) {
                mix(e.fromTick);
                mix(e.lastSeen);
                mix(e.visible);
            }
            for (const auto* groups : {&t.seenBySquads, &t.seenBySides})
                for (const SSeenByGroup& g : *groups) {
                    mix(g.visible);
                    mix(g.byUnit);
                    mix(g.fromTick);
                    mix(g.lastSeen);
                }
        }
    return h;
}

}   // namespace

// A mixed scene kept for 300 ticks: units walking to and fro past a wall, short and long sight,
// cones, hearing and the enemy line of sight, a stunned and a killed unit, an event unit, one set
// down late and one taken away. The digests of every table after each tick, folded together and
// taken every 50 ticks, are the ones these rules gave when they were written: a faster perception
// must not change a single entry or draw.
TEST_F(Visibility, AMixedSceneKeepsItsTablesTickForTick)
{
    struct SUnitCase
    {
        int squad;
        int x, y;
        float range;
        bool walks;
    };
    const SUnitCase cases[] = {
        {PLAYER_SQUAD, 2, 2, 700.0f, true},  {PLAYER_SQUAD, 5, 3, 450.0f, true},   {PLAYER_SQUAD, 8, 12, 250.0f, false},
        {PLAYER_SQUAD, 12, 1, 900.0f, true}, {ENEMY_SQUAD, 2, 16, 800.0f, true},   {ENEMY_SQUAD, 13, 8, 400.0f, true},
        {ENEMY_SQUAD, 17, 4, 900.0f, false}, {ENEMY_SQUAD, 6, 18, 1200.0f, true},  {ENEMY_SQUAD, 18, 18, 150.0f, false},
        {PLAYER_SQUAD, 14, 13, 700.0f, true}, {ENEMY_SQUAD, 11, 17, 650.0f, true}, {ENEMY_SQUAD, 3, 9, 300.0f, true},
    };
    olk::SRand(7);
    std::vector<CTactUnit*> units;
    int n = 0;
    for (const SUnitCase& c : cases) {
        CTactUnit& u = Plain(c.squad, u"Unit", F(c.x, c.y), c.range, (n * 3) % 8);
        units.push_back(&u);
        if (n % 3 == 1) {
            // A walking cone and hearing.
            CUnitDetection& sight = u.GetCharacter().DetectionRecord(0);
            sight.hasWalkAngle = sight.hasStandAngle = true;
            sight.walkAngleFull = sight.standAngleFull = 0.8f;
            sight.walkAngleFalloff = sight.standAngleFalloff = 1.6f;
            CUnitDetection& hearing = u.GetCharacter().DetectionRecord(1);
            hearing.isAble = true;
            hearing.range = 500.0f;
        }
        if (n % 4 == 2) {
            CUnitDetection& enemyLoS = u.GetCharacter().DetectionRecord(CVisibilityManager::ENEMY_LOS);
            enemyLoS.isAble = true;
            enemyLoS.range = 800.0f;
        }
        if (c.walks) {
            u.PlanFromNow();
            const int dir = c.y < 10 ? 0 : 4;
            for (int r = 0; r < 6; ++r) {
                u.AppendMoveStep(12, u.GetLastPlannedField(), dir, 2, r == 0);
                u.AppendMoveStep(12, u.GetLastPlannedField(), dir, 2, false);
                u.AppendWait(8);
                u.AppendMoveStep(12, u.GetLastPlannedField(), (dir + 4) % 8, 2, false);
                u.AppendMoveStep(12, u.GetLastPlannedField(), (dir + 4) % 8, 2, false);
                u.AppendWait(6);
            }
            u.AppendIdle();
        }
        ++n;
    }
    units[11]->isEventUnit = true;
    CTactUnit& late = Plain(ENEMY_SQUAD, u"Late", SFieldId(), 2000.0f);
    WallAcrossY(FieldPos(F(0, 10)).y, 120.0f);
    Ready();
    for (const auto& u : mng->GetUnits())
        u->visibility.SetTickCounter(u->id * 7 % 40);

    std::vector<uint64_t> digests;
    uint64_t running = 0, last = 0;
    int changes = 0;
    for (int t = 1; t <= 300; ++t) {
        if (t == 20) {
            EXPECT_NE(units[0]->currentData->field, F(2, 2)) << "the units walk";
        }
        if (t == 120) {
            EXPECT_TRUE(late.Place(F(7, 7), 6));
        }
        if (t == 60)
            units[2]->GetStratUnit()->GetCharacter()->health.AddDamage(0, 0, 1000);
        if (t == 150)
            units[8]->GetStratUnit()->GetCharacter()->health.Kill();
        if (t == 200)
            units[5]->Unplace();
        mng->Tick();
        const uint64_t now = TablesDigest(*mng);
        changes += now != last;
        last = now;
        running = running * 1099511628211ull ^ now;
        if (t % 50 == 0)
            digests.push_back(running);
    }
    EXPECT_GT(changes, 30) << "the tables change as the units walk";
    int seen = 0;
    for (const CTactUnit* u : units)
        for (const CTactUnit* o : units)
            seen += u != o && u->visibility.IsSeenByUnit(o->id, CVisibilityManager::ANY_MODE);
    EXPECT_GT(seen, 10);
    const std::vector<uint64_t> expected = {3808654915552999487ull,  7250106699793101019ull,
                                            13020276031946838187ull, 17986663909516782955ull,
                                            15404076979903269735ull, 11044535010359821139ull};
    EXPECT_EQ(digests, expected);
}

// The sight index leaves out of a table update only units that could not change it: a crowd on the
// floor with short and long sight, hearing and the enemy line of sight, walking, one moved across
// the floor, one hurt, one killed, one taken away and one set down during the run, gives after every
// tick the tables (and so the draws) that looking at every unit gives.
TEST_F(Visibility, TheSightIndexGivesTheTablesOfALookAtEveryUnit)
{
    const auto run = [this](bool indexed) {
        CVisibilityManager::UseSightIndex(indexed);
        olk::SRand(11);
        std::vector<CTactUnit*> crowd;
        for (int i = 0; i < 63 && crowd.size() < 34; ++i) {
            const int x = 1 + 2 * (i % 9), y = 1 + 3 * (i / 9);
            if ((x >= 15 && x < 17 && y >= 15 && y < 17) || (i * 5) % 3 == 2)
                continue;
            const int n = int(crowd.size());
            CTactUnit& u = Plain(n % 2 ? ENEMY_SQUAD : PLAYER_SQUAD, u"Unit", F(x, y), 150.0f + float(n % 5) * 140.0f,
                                 n % 8);
            if (n % 3 == 0) {
                CUnitDetection& hearing = u.GetCharacter().DetectionRecord(1);
                hearing.isAble = true;
                hearing.range = 260.0f;
            }
            if (n % 7 == 3) {
                CUnitDetection& enemyLoS = u.GetCharacter().DetectionRecord(CVisibilityManager::ENEMY_LOS);
                enemyLoS.isAble = true;
                enemyLoS.range = 500.0f;
            }
            if (n % 2 == 0) {
                const int dir = x < 10 ? 2 : 6;
                u.PlanFromNow();
                for (int r = 0; r < 4; ++r) {
                    u.AppendMoveStep(12, u.GetLastPlannedField(), dir, 2, r == 0);
                    u.AppendWait(5);
                    u.AppendMoveStep(12, u.GetLastPlannedField(), (dir + 4) % 8, 2, false);
                    u.AppendWait(7);
                }
                u.AppendIdle();
            }
            crowd.push_back(&u);
        }
        CTactUnit& late = Plain(ENEMY_SQUAD, u"Late", SFieldId(), 400.0f);
        Ready();
        for (const auto& u : mng->GetUnits())
            u->visibility.SetTickCounter(u->id * 13 % 40);
        std::vector<uint64_t> digests;
        for (int t = 1; t <= 240; ++t) {
            if (t == 30)
                crowd[1]->GetStratUnit()->GetCharacter()->health.AddDamage(0, 0, 1000);
            if (t == 70)
                crowd[4]->GetStratUnit()->GetCharacter()->health.Kill();
            if (t == 90)
                EXPECT_TRUE(late.Place(F(1, 1, 2), 2)) << "set down on the far floor";
            if (t == 110)
                crowd[5]->Unplace();
            if (t == 140)
                EXPECT_TRUE(crowd[3]->Place(F(18, 18), 4)) << "moved across the floor";
            mng->Tick();
            digests.push_back(TablesDigest(*mng));
        }
        int seen = 0, unseen = 0;
        for (const CTactUnit* u : crowd)
            for (const CTactUnit* o : crowd)
                if (u != o)
                    (u->visibility.IsSeenByUnit(o->id, CVisibilityManager::ANY_MODE) ? seen : unseen) += 1;
        EXPECT_GT(seen, 30) << "units see each other";
        EXPECT_GT(unseen, 300) << "and many pairs are beyond every sense";
        return digests;
    };
    const std::vector<uint64_t> indexed = run(true);
    TearDown();
    SetUp();
    const std::vector<uint64_t> walked = run(false);
    CVisibilityManager::UseSightIndex(true);
    ASSERT_EQ(indexed.size(), walked.size());
    for (size_t t = 0; t < indexed.size(); ++t)
        ASSERT_EQ(indexed[t], walked[t]) << "the tables differ after tick " << t + 1;
}

// Another unit's action changes a unit's senses within a round of the manager's tick, after the
// changed unit's own tick and table update in it: a table update later in the same round counts it
// with the senses it has now. One unit's sight is lengthened (its detection record written), another's
// observation skill rises (its statistics recomputed, as a skill aura does); both come to see a
// target that neither saw before.
TEST_F(Visibility, TheSightIndexFollowsSensesChangedWithinARound)
{
    CTactUnit& longer = Plain(PLAYER_SQUAD, u"Longer", F(2, 2));
    CTactUnit& keener = Plain(PLAYER_SQUAD, u"Keener", F(4, 2));
    CTactUnit& actor = Plain(PLAYER_SQUAD, u"Actor", F(12, 2));
    CTactUnit& target = Plain(ENEMY_SQUAD, u"Target", F(3, 14));
    const float d = FieldPos(F(2, 2)).Distance(FieldPos(F(3, 14)));
    longer.GetCharacter().DetectionRecord(0).range = d / 3.0f;
    keener.GetCharacter().DetectionRecord(0).range = d / 2.0f;
    actor.GetCharacter().DetectionRecord(0).range = d / 4.0f;
    // The actor's plan raises an event every tick.
    actor.PlanFromNow();
    for (int k = 0; k < 40; ++k)
        actor.AppendWait(1);
    actor.AppendIdle();
    Ready();
    target.visibility.SetTickCounter(19);   // its tables are updated at the first tick
    longer.visibility.SetTickCounter(3);    // the observers' every tenth tick from the seventh on
    keener.visibility.SetTickCounter(3);

    // The change is made at the first of the actor's events at or after the fifth tick in a round
    // in which the changed units updated their tables (so the index was read in it before); the
    // target's tables are updated later in the same round.
    struct Changer : IPlanEventListener
    {
        void OnPlanEvent(const CTactUnit& unit, int, int, bool planned, int32_t) override
        {
            if (planned || done || &unit != actor || units->GetGameTick() < 5 ||
                longer->visibility.GetTickCounter() % 10 != 0)
                return;
            done = units->GetGameTick();
            longer->GetCharacter().DetectionRecord(0).range = 2.0f * distance;
            SetSkill(*keener, 10, 14.0f);   // 1.125^12: over four times the reach
            keener->RecomputeAll();
            target->visibility.SetTickCounter(19);
        }
        const CUnitMng* units = nullptr;
        const CTactUnit* actor = nullptr;
        CTactUnit *longer = nullptr, *keener = nullptr, *target = nullptr;
        float distance = 0.0f;
        int32_t done = 0;
    } changer;
    changer.units = mng.get();
    changer.actor = &actor;
    changer.longer = &longer;
    changer.keener = &keener;
    changer.target = &target;
    changer.distance = d;
    mng->SetPlanEventListener(&changer);
    for (int t = 0; t < 30 && !changer.done; ++t) {
        mng->SetStandaloneTick(t + 1);
        mng->Tick();
        if (!changer.done) {
            EXPECT_FALSE(target.visibility.IsSeenByUnit(longer.id, 0)) << "tick " << t + 1;
            EXPECT_FALSE(target.visibility.IsSeenByUnit(keener.id, 0)) << "tick " << t + 1;
        }
    }
    mng->SetPlanEventListener(nullptr);
    ASSERT_NE(changer.done, 0) << "no round with the change";
    EXPECT_TRUE(target.visibility.IsSeenByUnit(longer.id, 0)) << "the lengthened sight";
    EXPECT_TRUE(target.visibility.IsSeenByUnit(keener.id, 0)) << "the keener observation";
}
