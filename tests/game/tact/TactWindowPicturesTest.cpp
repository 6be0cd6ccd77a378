// The tutorial's opening mission in the running game, drawn by the tactical window: the hole-mode
// debug click on a wall and an after-shot mark left by a rifle's shot where it hit the wall, then
// the debug path and the debug field drawn over the scene. The frames are kept as
// build/sanitize/pictures/tact-window-mission.png, tact-window-hole.png and tact-window-debug.png.

#include "game/items/CItem.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/combat/CAfterShotMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/scene/graph/SceneNode.h"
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

class TactWindowPictures : public tacttest::TactWindowFixture
{
protected:
    // Whether any pixel within two of the point's shows the colour (the line is one pixel wide).
    bool ColourNear(const char* name, const Vector3& point, bool (*is)(const std::array<int, 3>&)) const
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (is(PixelAt(name, point, dx, dy)))
                    return true;
        return false;
    }
    static bool IsPathColour(const std::array<int, 3>& c) { return c[0] > 100 && c[0] < 160 && c[1] > 220 && c[2] > 220; }
    static bool IsFieldBoxColour(const std::array<int, 3>& c) { return c[0] > 220 && c[1] < 40 && c[2] > 220; }

    CPlatformMng* map = nullptr;
};

TEST_F(TactWindowPictures, AHoleAMarkAndTheDebugDrawingsShowThroughTheTacticalWindow)
{
    // The camera settles on the squad.
    ASSERT_NO_FATAL_FAILURE(EnterSettledMission());
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    map = dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM));
    ASSERT_NE(units, nullptr);
    ASSERT_NE(map, nullptr);
    Shot("tact-window-mission");

    // A soldier of the squad and the weapon in his hand.
    CTactUnit* soldier = FirstPlacedPlayerUnit(*units);
    ASSERT_NE(soldier, nullptr);
    std::unique_ptr<CItem> weapon = CItem::CreateItemByName("Vessel rifle");
    ASSERT_NE(weapon, nullptr);

    // The hole-mode debug click on a wall is the click's whole work (the second hole shape where
    // the pick ray meets the wall).
    const std::vector<WallPoint> walls = FindWalls();
    ASSERT_FALSE(walls.empty()) << "a wall is in view";
    const WallPoint& wall = walls.front();
    const float u = wall.u, v = wall.v;
    EXPECT_EQ(game->CycleHoleMode(), 1);
    EXPECT_EQ(game->CycleHoleMode(), 2);
    EXPECT_TRUE(game->HandleDebugClick(u, v));
    EXPECT_EQ(game->CycleHoleMode(), 0);

    // A shot of the rifle hitting the wall there leaves its mark: a dark patch on the wall.
    auto* marks = dynamic_cast<CAfterShotMng*>(game->GetManager(TMS_AFTER_SHOT_EFFECT));
    ASSERT_NE(marks, nullptr);
    const size_t before = marks->GetEffects().size();
    Vector3 start, end;
    ASSERT_TRUE(scene->GetPickSegment(u, v, start, end));
    game->ShowImpact(weapon.get(), soldier->GetId(), wall.hit, false, true, nullptr,
                     Vector3(end.x - start.x, end.y - start.y, end.z - start.z));
    EXPECT_EQ(marks->GetEffects().size(), before + 1) << "the shot left its mark";
    Play(2);
    Shot("tact-window-hole");
    auto brightness = [](const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; };
    const int lit = brightness(PixelAt("tact-window-mission", wall.hit));
    const int marked = brightness(PixelAt("tact-window-hole", wall.hit));
    EXPECT_LT(marked + 30, lit) << "the mark darkens the wall where the shot hit";

    // The debug path along the fields under the lowest row of window points that crosses five
    // fields or more of the map, and the debug field under the middle of a row above it.
    std::vector<SFieldId> path;
    float row = 0.0f, middle = 0.5f;
    for (float y = 0.95f; y > 0.3f && path.size() < 5; y -= 0.03f) {
        path.clear();
        float first = -1.0f, last = -1.0f;
        for (float x = 0.05f; x < 0.95f; x += 0.02f) {
            SFieldId field;
            if (!game->PickField(x, y, field))
                continue;
            if (path.empty() || !(path.back() == field))
                path.push_back(field);
            first = first < 0.0f ? x : first;
            last = x;
        }
        row = y;
        middle = (first + last) / 2;
    }
    ASSERT_GE(path.size(), 5u) << "a row of the map is in view";
    SFieldId debugField;
    ASSERT_TRUE(game->PickField(middle, row - 0.08f, debugField));
    ASSERT_GE(path.size(), 2u);
    game->SetDebugPath(path);
    game->SetDebugField(debugField);
    game->ToggleDebugOverlay(TDO_DEBUG_PATH);
    game->ToggleDebugOverlay(TDO_DEBUG_FIELD);
    Play(2);
    Shot("tact-window-debug");
    // The path's line lies 20 above its fields, in its light cyan, on the picture.
    int shown = 0;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
        Vector3 a, b;
        ASSERT_TRUE(map->GetFieldPosition(path[k], a));
        ASSERT_TRUE(map->GetFieldPosition(path[k + 1], b));
        const Vector3 middle((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2 + 20.0f);
        shown += ColourNear("tact-window-debug", middle, IsPathColour) ? 1 : 0;
    }
    EXPECT_GT(shown, 0) << "the debug path is drawn";
    Vector3 under;
    ASSERT_TRUE(map->GetFieldPosition(debugField, under));
    int boxShown = 0;
    for (float dx : {-12.5f, 12.5f})
        for (float dy : {-12.5f, 12.5f})
            boxShown += ColourNear("tact-window-debug", Vector3(under.x + dx, under.y + dy, under.z + 12.5f),
                                   IsFieldBoxColour) ? 1 : 0;
    EXPECT_GT(boxShown, 0) << "the debug field's box is drawn";
    game->ToggleDebugOverlay(TDO_DEBUG_PATH);
    game->ToggleDebugOverlay(TDO_DEBUG_FIELD);
}

}   // namespace
