// The player's mouse orders in the running game application on the shipped packs under the display:
// the mouse buttons arrive as the platform's messages at the game's main window, go through the
// window manager to the tactical window and its key map to the mission as its commands. A soldier
// clicked with the left button is selected, a field clicked with the right button is where he walks.
// The frames are kept as build/sanitize/pictures/running-orders-*.png for a person to look at.

#include "game/items/CItem.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tact/core/TactDebugState.h"
#include "game/tactgui/CRadialInfo.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatInput.h"
#include "platform/PlatKeys.h"
#include "platform/PlatMessage.h"
#include "platform/PlatWindow.h"
#include "tests/game/tact/RunningOrdersFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class RunningOrders : public tacttest::RunningOrdersFixture
{
protected:
    void Picture(const char* name) { RunningGlobe::Picture(std::string("running-orders-") + name, "orders.tga"); }
};

TEST_F(RunningOrders, ASoldierClickedAndAFieldRightClickedWalksThere)
{
    ASSERT_NO_FATAL_FAILURE(EnterSettled());
    ASSERT_FALSE(shell.game->GetTactGameWnd()->IsHidden());
    // Nothing decides the mission while he walks.
    game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;

    const int slot = FirstPlacedSlot(*units);
    CTactUnit* soldier = units->GetSlotUnit(slot);
    ASSERT_NE(soldier, nullptr);
    const int soldierIndex = seam->GetSlotUnit(slot);
    // Nobody selected: the left click on him selects him.
    units->GetSelection().Clear();
    ASSERT_EQ(seam->GetSelectedCount(), 0);
    int x = 0, y = 0;
    const Vector3 at = soldier->GetWorldPosition();
    ASSERT_TRUE(PixelOf(*game, Vector3(at.x, at.y, at.z + 60.0f), x, y)) << "the soldier is off the screen";
    Picture("before");
    Click(plat::VK_LBUTTON, x, y);
    ASSERT_TRUE(seam->IsSelected(soldierIndex)) << "a left click at (" << x << ", " << y << ") did not select him";

    // A field four steps away that he can stand on and that shows on the screen.
    int tx = 0, ty = 0;
    const SFieldId target = FieldInView(*game, *platforms, *soldier, 4, tx, ty);
    ASSERT_GE(target.pId, 0) << "no field four steps away shows on the screen";
    Vector3 goal;
    ASSERT_TRUE(platforms->GetFieldPosition(target, goal));

    // The right click on the field orders the walk; the pointer's field is what the order names.
    Click(plat::VK_RBUTTON, tx, ty);
    EXPECT_EQ(soldier->GetLastPlannedField(), target)
        << "the right click at (" << tx << ", " << ty << ") gave no order to field (" << target.x << ", " << target.y
        << ")";
    const Vector3 start = soldier->GetWorldPosition();
    game->ResumeGame();
    for (int frame = 0; frame < 2000; ++frame) {
        Pump();
        const Vector3 now = soldier->GetWorldPosition();
        if (std::hypot(now.x - goal.x, now.y - goal.y) < 40.0f)
            break;
    }
    const Vector3 end = soldier->GetWorldPosition();
    EXPECT_NEAR(end.x, goal.x, 40.0f);
    EXPECT_NEAR(end.y, goal.y, 40.0f);
    EXPECT_GT(std::hypot(end.x - start.x, end.y - start.y), 100.0f);
    Picture("after");
}

}   // namespace

namespace {

// An armed soldier and an enemy he sees: the soldier of the first placed slot gets a loaded rifle,
// turns to a field five steps away in his sight where an enemy is set down, and is selected by a
// click; (ex, ey) is the pixel of the enemy's chest, well above his waist.
class RunningAttack : public RunningOrders
{
protected:
    void ArmedSoldierSeesAnEnemy()
    {
        ASSERT_NO_FATAL_FAILURE(EnterSettled());
        game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
        const int slot = FirstPlacedSlot(*units);
        soldier = units->GetSlotUnit(slot);
        ASSERT_NE(soldier, nullptr);
        // The squad comes to the tutorial unarmed: the soldier is given a loaded rifle in his right hand.
        ASSERT_NE(soldier->GetStratUnit(), nullptr);
        std::unique_ptr<CItem> rifle = CItem::CreateItemByName("Vessel rifle");
        ASSERT_NE(rifle, nullptr);
        rifle->GetFirearm().Load(CItem::CreateItemByName("Vessel clip"));
        ASSERT_TRUE(soldier->GetStratUnit()->PlaceItem(std::move(rifle), SLOT_RIGHT_HAND));
        ASSERT_NE(soldier->GetHandItem(2, 0, true), nullptr) << "the rifle is in his hand";
        STactSpawnDefinition definition;
        definition.side = CTactGame::SideOfName("foe1");
        // A field five steps away in his line of sight (he stands in the capsule, whose walls hide most
        // of the map from him); he turns to it, so that he sees the enemy set down there.
        const Vector3 feet = soldier->GetWorldPosition();
        const Vector3 eye(feet.x, feet.y, feet.z + 150.0f);
        definition.field = FieldInView(*game, *platforms, *soldier, 5, ex, ey, [&](const Vector3& centre) {
            return CVisibilityManager::LosToPoint(eye, Vector3(centre.x, centre.y, centre.z + 100.0f));
        });
        ASSERT_GE(definition.field.pId, 0) << "no field five steps away in his sight shows on the screen";
        Vector3 centre;
        ASSERT_TRUE(platforms->GetFieldPosition(definition.field, centre));
        ASSERT_EQ(units->Turn(soldier->GetId(), CTactUnit::GetDirectionTo(feet, centre, 0)), 0);
        game->ResumeGame();
        for (int frame = 0; frame < 300 && (frame < 10 || soldier->GetCurrentEntry()->action != PA_IDLE); ++frame)
            Pump();
        enemy = game->SpawnUnit(definition);
        ASSERT_NE(enemy, nullptr);
        ASSERT_TRUE(enemy->IsHostileToPlayer());
        for (int frame = 0; frame < 400 && !enemy->visibility.IsSeenByPlayer(CVisibilityManager::ANY_MODE); ++frame)
            Pump();

        units->GetSelection().Clear();
        int x = 0, y = 0;
        const Vector3 at = soldier->GetWorldPosition();
        ASSERT_TRUE(PixelOf(*game, Vector3(at.x, at.y, at.z + 60.0f), x, y)) << "the soldier is off the screen";
        Click(plat::VK_LBUTTON, x, y);
        ASSERT_TRUE(seam->IsSelected(seam->GetSlotUnit(slot)));
        // The player clicks the enemy's chest, well above his waist, as he sees the body on the screen.
        const Vector3 there = enemy->GetWorldPosition();
        const float chest = 0.8f * enemy->GetCharacter().GetCurrentEyeHeight();
        ASSERT_TRUE(PixelOf(*game, Vector3(there.x, there.y, there.z + chest), ex, ey)) << "the enemy is off the screen";
    }
    // The shots the soldier fired at the enemy, hits and misses.
    size_t ShotsAtHim() const
    {
        const auto& stats = game->GetObjectives().tactStats;
        size_t count = 0;
        for (const auto* list : {&stats.unitShootHitList, &stats.unitShootMissList})
            for (const auto& pair : *list)
                count += pair.sourceId == soldier->GetId() && pair.destId == enemy->GetId();
        return count;
    }

    CTactUnit* soldier = nullptr;
    CTactUnit* enemy = nullptr;
    int ex = 0, ey = 0;
};

}   // namespace

// A hostile unit set down in the soldier's view: the soldier selected by the left button, the right
// button on the enemy orders the attack, and once the mission runs the soldier's shots at him are
// what the mission's statistics count.
TEST_F(RunningAttack, ASoldierRightClickingAnEnemyInViewShootsAtHim)
{
    ASSERT_NO_FATAL_FAILURE(ArmedSoldierSeesAnEnemy());
    Picture("enemy");
    ASSERT_TRUE(enemy->visibility.IsSeenByPlayer(CVisibilityManager::ANY_MODE)) << "the soldier sees the enemy";
    Click(plat::VK_RBUTTON, ex, ey);
    for (int frame = 0; frame < 1500 && ShotsAtHim() == 0; ++frame)
        Pump();
    EXPECT_GT(ShotsAtHim(), 0u) << "the right click at (" << ex << ", " << ey << ") on the enemy gave no shot at him";
    Picture("fired");
}

// The pointer resting on the enemy focuses his radial info, whose body-part buttons then show; a
// click on the head button (the pointer moved there over the display) has the soldier shoot at him.
TEST_F(RunningAttack, TheEnemysHeadButtonClickedHasTheSoldierShootAtHim)
{
    ASSERT_NO_FATAL_FAILURE(ArmedSoldierSeesAnEnemy());
    auto* window = dynamic_cast<CTactGameWnd*>(shell.game->GetTactGameWnd());
    ASSERT_NE(window, nullptr);
    plat::InjectMouseMove(Handle(), ex, ey);
    for (int frame = 0; frame < 3; ++frame)
        Pump();
    EXPECT_EQ(game->GetDebugUnitId(), enemy->GetId()) << "the pointer on his chest points at him";
    CRadialInfo* focused = nullptr;
    for (CRadialInfo* info : window->GetRadialInfos())
        if (!info->IsHidden() && info->IsFocused())
            focused = info;
    ASSERT_NE(focused, nullptr) << "no radial info took the focus";
    EXPECT_EQ(game->GetUnitSeam()->GetUnitId(focused->GetUnit()), enemy->GetId());
    ASSERT_NE(focused->GetBodyParts(), nullptr);
    ASSERT_FALSE(focused->GetBodyParts()->IsHidden()) << "the enemy's body-part buttons do not show";
    CGUIWnd* head = CGUIWnd::AsWnd(focused->FindChild("ButtonHead"));
    ASSERT_NE(head, nullptr);
    const int hx = head->GetAbsPosX() + head->GetWidth() / 2;
    const int hy = head->GetAbsPosY() + head->GetHeight() / 2;
    Picture("body-parts");
    Click(plat::VK_LBUTTON, hx, hy);
    for (int frame = 0; frame < 1500 && ShotsAtHim() == 0; ++frame)
        Pump();
    EXPECT_GT(ShotsAtHim(), 0u) << "the head button at (" << hx << ", " << hy << ") gave no shot at him";
}

// The pick ray through a pixel meets what the picture shows there wherever on the screen it is: an
// enemy set down on the map's field shown nearest the screen's centre and nearest each of its
// corners is the unit that the pointer on his chest (well above his waist) picks, and the pick
// segment through that pixel projects back onto it.
TEST_F(RunningOrders, ThePointerOnAnEnemysChestPicksHimAnywhereOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(EnterSettled());
    const int width = shell.window->GetClientWidth();
    const int height = shell.window->GetClientHeight();
    CTactUnit* soldier = units->GetSlotUnit(FirstPlacedSlot(*units));
    ASSERT_NE(soldier, nullptr);

    // Every field the soldier could walk to (within a bounded search) whose centre shows on the screen.
    std::vector<std::tuple<SFieldId, int, int>> shown;
    {
        const SFieldId standing = soldier->GetLastPlannedField();
        std::vector<SFieldId> open = {standing};
        std::set<std::tuple<int, int, int>> seen = {{standing.pId, standing.x, standing.y}};
        for (size_t k = 0; k < open.size() && k < 6000; ++k)
            for (int d = 0; d < 8; d += 2) {
                SFieldId next;
                if (!platforms->GetNeighbourField(open[k], d, next) || !seen.insert({next.pId, next.x, next.y}).second ||
                    !soldier->CanStandAt(next, false))
                    continue;
                open.push_back(next);
                Vector3 centre;
                int x = 0, y = 0;
                if (soldier->CanStandAt(next, true) && platforms->GetFieldPosition(next, centre) &&
                    PixelOf(*game, centre, x, y) && x > 40 && x < width - 40 && y > 40 && y < height - 40)
                    shown.emplace_back(next, x, y);
            }
    }
    ASSERT_FALSE(shown.empty());

    struct Place
    {
        const char* name;
        float x, y;   // the screen place, as fractions of the window from its top left
    };
    const Place places[] = {{"centre", 0.5f, 0.5f},
                            {"top left", 0.0f, 0.0f},
                            {"top right", 1.0f, 0.0f},
                            {"bottom left", 0.0f, 1.0f},
                            {"bottom right", 1.0f, 1.0f}};
    // One enemy, set down a few steps from the soldier and then moved from place to place.
    int ex = 0, ey = 0;
    STactSpawnDefinition definition;
    definition.side = CTactGame::SideOfName("foe1");
    definition.field = FieldInView(*game, *platforms, *soldier, 5, ex, ey);
    ASSERT_GE(definition.field.pId, 0);
    CTactUnit* enemy = game->SpawnUnit(definition);
    ASSERT_NE(enemy, nullptr);
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        // Of the fields he can stand on, the one nearest the place whose standing enemy's chest shows
        // on the screen: a field's centre near a corner may show while the chest above it (or the
        // body in the camera's present swing) does not, so each is tried from the nearest out.
        const float px = place.x * float(width), py = place.y * float(height);
        std::vector<const std::tuple<SFieldId, int, int>*> byDistance;
        for (const auto& entry : shown)
            if (enemy->CanStandAt(std::get<0>(entry), true))
                byDistance.push_back(&entry);
        ASSERT_FALSE(byDistance.empty());
        auto distance = [px, py](const std::tuple<SFieldId, int, int>* entry) {
            return std::hypot(float(std::get<1>(*entry)) - px, float(std::get<2>(*entry)) - py);
        };
        std::stable_sort(byDistance.begin(), byDistance.end(),
                         [&distance](const auto* a, const auto* b) { return distance(a) < distance(b); });
        Vector3 target;
        int x = 0, y = 0;
        bool onScreen = false;
        for (const auto* entry : byDistance) {
            if (!enemy->Place(std::get<0>(*entry), 0))
                continue;
            const Vector3 feet = enemy->GetWorldPosition();
            const float chest = 0.8f * enemy->GetCharacter().GetCurrentEyeHeight();
            target = Vector3(feet.x, feet.y, feet.z + chest);
            if (PixelOf(*game, target, x, y)) {
                onScreen = true;
                break;
            }
        }
        ASSERT_TRUE(onScreen) << "no field he can stand on shows his chest on the screen";
        if (place.x != 0.5f)   // a corner's enemy stands well away from the screen's middle
            EXPECT_GT(std::hypot(x - width / 2, y - height / 2), height / 6) << "at (" << x << ", " << y << ")";
        const float u = float(x) / float(width), v = float(y) / float(height);

        // The pick segment through the pixel runs through his chest as the picture shows it.
        Vector3 p0, p1;
        ASSERT_TRUE(game->GetOwnMainScene()->GetPickSegment(u, v, p0, p1));
        UScene* engine = game->GetOwnMainScene()->GetScene();
        for (const float t : {0.25f, 0.75f}) {
            const Vector3 along(p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z));
            float sx = -1.0f, sy = -1.0f, depth = 0.0f;
            engine->ProjectPoint(along, &sx, &sy, &depth);
            EXPECT_NEAR(sx, float(x), 1.0f);
            EXPECT_NEAR(float(height) - sy, float(y), 1.0f);
        }

        // The pointer there picks him.
        ASSERT_GE(game->PickUnit(u, v, false), 0) << "the pointer at (" << x << ", " << y << ") met no unit";
        EXPECT_EQ(game->GetUnitUnderCursor(), enemy->GetId()) << "at (" << x << ", " << y << ")";
    }
    Picture("chests");
}
