// A soldier's shot at a wall of the tutorial's opening mission, resolved by the unit's own combat
// routine: the mission shows the impact, the shot leaves an after-shot mark on the wall that shows
// on the picture, and a strong enough weapon's shot asks whether it cuts a hole. The frames are kept as
// build/sanitize/pictures/shot-impact-before.png and shot-impact-after.png.

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/combat/CAfterShotMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/tact/TactWindowFixture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class RunningShotImpact : public tacttest::TactWindowFixture
{
protected:
    // Whether some pixel within four of the point's is clearly darker on the second picture.
    bool DarkerNear(const char* before, const char* after, const Vector3& point) const
    {
        auto brightness = [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; };
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                if (brightness(PixelAt(after, point, dx, dy)) + 60 < brightness(PixelAt(before, point, dx, dy)))
                    return true;
        return false;
    }

    // The first point, from the bottom of the window up, where the pick ray meets an upright face
    // standing above the ground.
    bool FindWall(Vector3& out) const
    {
        const std::vector<WallPoint> walls = FindWalls();
        if (walls.empty())
            return false;
        out = walls.front().hit;
        return true;
    }

    // A seed of the mission's random state whose first draw of 0..99 passes the test.
    static int32_t SeedWhere(bool (*wanted)(int))
    {
        for (int32_t seed = 1; seed < 1000000; ++seed) {
            int32_t state = seed;
            if (wanted(CRandomGenerator::GetRandom(state, 100)))
                return seed;
        }
        return 0;
    }

};

TEST_F(RunningShotImpact, ASoldiersShotAtAWallLeavesAMarkAndAsksForAHole)
{
    ASSERT_NO_FATAL_FAILURE(EnterSettledMission());
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    auto* marks = dynamic_cast<CAfterShotMng*>(game->GetManager(TMS_AFTER_SHOT_EFFECT));
    ASSERT_NE(units, nullptr);
    ASSERT_NE(marks, nullptr);

    CTactUnit* soldier = FirstPlacedPlayerUnit(*units);
    ASSERT_NE(soldier, nullptr);
    std::unique_ptr<CItem> weapon = CItem::CreateItemByName("Vessel rifle");
    ASSERT_NE(weapon, nullptr);
    // The rifle's shots are of the kind that cuts walls; made as strong as a heavy gun (the second
    // hole shape), its shot is strong enough for a hole.
    const CItemModeEntry* mode = weapon->GetModes().GetCurrentMode();
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(mode->GetWeapon(), nullptr);
    auto* figures = const_cast<Influencer*>(mode->GetWeapon()->GetInfluencer());
    ASSERT_NE(figures, nullptr);
    struct Restore
    {
        Influencer* figures;
        float strength;
        ~Restore() { figures->strength = strength; }
    } restore{figures, figures->strength};
    figures->strength = 750.0f;
    const CTactGame::SImpactFigures impact = CTactGame::DescribeImpactItem(weapon.get());
    ASSERT_EQ(impact.hitType, 1) << "the rifle's shots cut walls";
    ASSERT_GE(impact.power, 700.0f);

    Vector3 wall;
    ASSERT_TRUE(FindWall(wall)) << "a wall is in view";
    Shot("shot-impact-before");

    // The mission's random state from a seed whose first draw is 99: the player's soldier needs no
    // first draw, so the hole decision draws exactly once, and 99 is above the threshold.
    const int32_t seed = SeedWhere([](int r) { return r == 99; });
    ASSERT_NE(seed, 0);
    game->RestoreClock(game->GetGameTick(), 2, 0, game->GetTickRatio(), seed);
    game->AfterLoad();
    int32_t expected = seed;
    CRandomGenerator::GetRandom(expected, 100);
    const int second = CRandomGenerator::GetRandom(expected, 100);
    const size_t marksBefore = marks->GetEffects().size();

    // The shot at the point of the wall, as the use entry of an attack order resolves it.
    CAttackParam shot;
    shot.toDo = 2;
    shot.targetPoint = wall;
    soldier->ResolveShotWith(shot, *weapon, 2);

    EXPECT_EQ(marks->GetEffects().size(), marksBefore + 1) << "the shot left its mark";
    EXPECT_TRUE(game->GetHoles().empty()) << "a draw of 99 cuts no hole";
    EXPECT_EQ(game->DrawMissionRandom(100), second) << "the shot asked whether it cuts a hole, once";

    Play(2);
    Shot("shot-impact-after");
    EXPECT_TRUE(DarkerNear("shot-impact-before", "shot-impact-after", wall))
        << "the mark darkens the wall where the shot hit";
}

// A close attack and a shot that hit a unit show the impact without a hole or a mark.
TEST_F(RunningShotImpact, AShotThatHitsAUnitLeavesNoMarkOrHole)
{
    EnterTutorial();
    if (HasFatalFailure())
        return;
    game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    scene = dynamic_cast<CTactScene*>(game->GetMainScene());
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    auto* marks = dynamic_cast<CAfterShotMng*>(game->GetManager(TMS_AFTER_SHOT_EFFECT));
    ASSERT_NE(units, nullptr);
    ASSERT_NE(marks, nullptr);
    // The shooter and the unit hit: another placed unit of the mission when there is one, else the
    // shooter himself (the routine only reads which unit was hit).
    std::vector<CTactUnit*> squad;
    for (const auto& unit : units->GetUnits())
        if (unit && unit->IsPlacedPlayerUnit())
            squad.insert(squad.begin(), unit.get());
        else if (unit && unit->placed && !unit->dead)
            squad.push_back(unit.get());
    ASSERT_FALSE(squad.empty());
    if (squad.size() < 2)
        squad.push_back(squad[0]);
    std::unique_ptr<CItem> weapon = CItem::CreateItemByName("Vessel rifle");
    ASSERT_NE(weapon, nullptr);
    const size_t marksBefore = marks->GetEffects().size();

    // The second weapon of a pair takes the first one's hit on the unit.
    CAttackParam shot;
    shot.toDo = 3;
    shot.targetUnitId = squad[1]->GetId();
    shot.hitTargetUnitId = squad[1]->GetId();
    shot.pelletCount = 1;
    shot.impactPoint = squad[1]->GetWorldPosition();
    shot.twoWeaponsUsed = true;
    squad[0]->ResolveShotWith(shot, *weapon, 1);
    EXPECT_EQ(marks->GetEffects().size(), marksBefore);
    EXPECT_TRUE(game->GetHoles().empty());
}

}   // namespace
