// A grenade thrown by the player in the tutorial's opening mission, driven by the pointer: the soldier
// with a grenade in his hand is selected, the attack button armed and a field next to an enemy
// clicked with the right button. The planned throw shows its arc in the scene; once the mission runs
// the soldier throws, the grenade flies along that arc, lands and explodes once its life time is up,
// and the enemy beside the field is hurt and named in the mission's log. A scan with the "Pulse
// scanner" shows its wave for a second. The frames are kept as build/sanitize/pictures/running-grenade-*.png.

#include "game/items/CItem.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/CScannerWaves.h"
#include "game/units/combat/CSlowProjectile.h"
#include "game/units/presentation/CGrenadeFlyMarker.h"
#include "game/units/presentation/CPlanMarkers.h"
#include "game/units/sight/CVisibilityManager.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "platform/PlatKeys.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/game/tact/RunningOrdersFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The game's item effects, passed on, with a note of where a landed round's effects went.
class WatchedEffects : public IUnitItemEffects
{
public:
    WatchedEffects(IUnitItemEffects& game, const CProjectileMng& projectiles, int thrown)
        : m_game(game), m_projectiles(projectiles), m_thrown(thrown)
    {
    }
    void ApplyBlastToUnit(CTactUnit& user, CTactUnit& unit, const Vector3& centre, int hits) override
    {
        m_game.ApplyBlastToUnit(user, unit, centre, hits);
    }
    void ApplyHit(CTactUnit& user, const CItem& weapon, CTactUnit& unit, int hits, bool special, int hardpoint) override
    {
        m_game.ApplyHit(user, weapon, unit, hits, special, hardpoint);
    }
    void ExplodeAt(CTactUnit& user, const CItem& weapon, const Vector3& point) override
    {
        m_game.ExplodeAt(user, weapon, point);
    }
    void ApplyItemAtPoint(CTactUnit* source, const CItem& item, CTactUnit& target, const Vector3& point, bool critical,
                          int hits) override
    {
        blasts.push_back(point);
        unitsHit.push_back(target.GetId());
        m_game.ApplyItemAtPoint(source, item, target, point, critical, hits);
    }
    void ApplyPointEffect(CTactUnit* source, const CItem& item, const Vector3& point) override
    {
        blasts.push_back(point);
        m_game.ApplyPointEffect(source, item, point);
    }
    void ApplyFieldEffect(CTactUnit* source, const CItem& item, const SFieldId& field) override
    {
        fields.push_back(field);
        // The round's clock when it went off: its flight time against its life time.
        if (const CSlowProjectile* p = m_projectiles.FindLaunched(m_thrown)) {
            explodedAt = p->time;
            lifeTime = p->lifeTime;
        }
        m_game.ApplyFieldEffect(source, item, field);
    }

    std::vector<Vector3> blasts;   // the centres of the blasts on units and points
    std::vector<int> unitsHit;
    std::vector<SFieldId> fields;   // the fields that took a landed round's effect
    float explodedAt = -1.0f;       // seconds of flight when the round went off
    float lifeTime = -1.0f;         // its life time then

private:
    IUnitItemEffects& m_game;
    const CProjectileMng& m_projectiles;
    int m_thrown = 0;
};

class RunningGrenade : public tacttest::RunningOrdersFixture
{
protected:
    void Picture(const char* name) { RunningGlobe::Picture(std::string("running-grenade-") + name, "grenade.tga"); }

    // The id of the projectile prepared for the first throw of the soldier's plan, 0 without one.
    static int PlannedThrowId(const CTactUnit& soldier)
    {
        const CAtomicPlanQueue& queue = soldier.GetPlan();
        for (int k = queue.Begin(); k <= queue.Last(); ++k) {
            const CAtomicPlan* entry = queue.At(k);
            const CAttackParam* attack = entry && entry->action == PA_USE ? entry->GetAttackParam() : nullptr;
            if (attack && attack->slowProjId != 0)
                return attack->slowProjId;
        }
        return 0;
    }

    // The damage the unit has taken: permanent and temporary.
    static int Damage(const CTactUnit& unit)
    {
        const CStratUnit* body = unit.GetStratUnit();
        const CCharacter* c = body ? body->GetCharacter() : nullptr;
        return c ? c->health.GetDamageLayer(1) + c->health.GetDamageLayer(2) : -1;
    }

    // The least distance from the point to the polyline.
    static float DistanceToPath(const Vector3& p, const std::vector<Vector3>& path)
    {
        float best = std::numeric_limits<float>::max();
        for (size_t i = 1; i < path.size(); ++i) {
            Vector3 ab;
            path[i].Sub(ab, path[i - 1]);
            Vector3 ap;
            p.Sub(ap, path[i - 1]);
            const float length2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
            const float t = length2 > 0.0f ? std::clamp((ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / length2, 0.0f, 1.0f)
                                           : 0.0f;
            const Vector3 q(path[i - 1].x + ab.x * t, path[i - 1].y + ab.y * t, path[i - 1].z + ab.z * t);
            best = std::min(best, p.Distance(q));
        }
        return path.size() == 1 ? p.Distance(path[0]) : best;
    }
};

TEST_F(RunningGrenade, AGrenadeThrownAtAFieldBesideAnEnemyFliesItsShownArcAndHurtsHim)
{
    ASSERT_NO_FATAL_FAILURE(EnterSettled());
    game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
    CProjectileMng* projectiles = units->GetProjectileMng();
    ASSERT_NE(projectiles, nullptr);

    const int slot = FirstPlacedSlot(*units);
    CTactUnit* soldier = units->GetSlotUnit(slot);
    ASSERT_NE(soldier, nullptr);
    // The squad comes to the tutorial unarmed: the soldier is given a grenade in his right hand.
    ASSERT_NE(soldier->GetStratUnit(), nullptr);
    ASSERT_TRUE(soldier->GetStratUnit()->PlaceItem(CItem::CreateItemByName("Shard grenade"), SLOT_RIGHT_HAND));
    const CItem* grenade = soldier->GetHandItem(2, 0, true);
    ASSERT_NE(grenade, nullptr) << "the grenade is in his hand";
    ASSERT_TRUE(grenade->IsThrown());
    EXPECT_NE(CTactGame::DescribeImpactItem(grenade).impactModel, nullptr) << "it shows a blast where it goes off";

    // An enemy six steps away in his sight; the soldier turns to him.
    const Vector3 feet = soldier->GetWorldPosition();
    const Vector3 eye(feet.x, feet.y, feet.z + 150.0f);
    int ex = 0, ey = 0;
    STactSpawnDefinition definition;
    definition.side = CTactGame::SideOfName("foe1");
    definition.field = FieldInView(*game, *platforms, *soldier, 6, ex, ey, [&](const Vector3& centre) {
        return CVisibilityManager::LosToPoint(eye, Vector3(centre.x, centre.y, centre.z + 100.0f));
    });
    ASSERT_GE(definition.field.pId, 0) << "no field six steps away in his sight shows on the screen";
    Vector3 enemyCentre;
    ASSERT_TRUE(platforms->GetFieldPosition(definition.field, enemyCentre));
    ASSERT_EQ(units->Turn(soldier->GetId(), CTactUnit::GetDirectionTo(feet, enemyCentre, 0)), 0);
    game->ResumeGame();
    for (int frame = 0; frame < 300 && (frame < 10 || soldier->GetCurrentEntry()->action != PA_IDLE); ++frame)
        Pump();
    game->SetGameSpeed(0);
    CTactUnit* enemy = game->SpawnUnit(definition);
    ASSERT_NE(enemy, nullptr);
    ASSERT_TRUE(enemy->IsHostileToPlayer());
    const int unhurt = Damage(*enemy);

    // The field thrown at: a neighbour of the enemy's, on the screen, open to the soldier's sight
    // and not behind the enemy's body on the picture.
    SFieldId aimed;
    Vector3 aimedCentre;
    int ax = 0, ay = 0;
    for (int d = 0; d < 8 && !aimed.IsSet(); ++d) {
        SFieldId next;
        Vector3 centre;
        int x = 0, y = 0;
        if (platforms->GetNeighbourField(definition.field, d, next) && platforms->GetFieldPosition(next, centre) &&
            PixelOf(*game, centre, x, y) && std::abs(x - ex) + std::abs(y - ey) > 12 &&
            CVisibilityManager::LosToPoint(eye, Vector3(centre.x, centre.y, centre.z + 50.0f)) &&
            game->PickUnit(float(x) / float(shell.window->GetClientWidth()),
                           float(y) / float(shell.window->GetClientHeight()), false) < 0) {
            aimed = next;
            aimedCentre = centre;
            ax = x;
            ay = y;
        }
    }
    ASSERT_TRUE(aimed.IsSet()) << "no field beside the enemy shows on the screen";

    units->GetSelection().Clear();
    int sx = 0, sy = 0;
    const Vector3 at = soldier->GetWorldPosition();
    ASSERT_TRUE(PixelOf(*game, Vector3(at.x, at.y, at.z + 60.0f), sx, sy)) << "the soldier is off the screen";
    Click(plat::VK_LBUTTON, sx, sy);
    ASSERT_TRUE(seam->IsSelected(seam->GetSlotUnit(slot)));
    game->SetAttackAction();   // the attack button pressed: the right button now attacks
    Click(plat::VK_RBUTTON, ax, ay);

    // The order planned a throw: its projectile is prepared and its arc shown in the scene, from
    // above the soldier to the aimed field.
    const int thrown = PlannedThrowId(*soldier);
    ASSERT_NE(thrown, 0) << "the right click at (" << ax << ", " << ay << ") planned no throw";
    CSlowProjectile* prepared = projectiles->FindPrepared(thrown);
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared->flightType, CSlowProjectile::FLIGHT_BALLISTIC);
    // The miss is drawn at random (its bounds are the projectile tests' matter): this throw is
    // made without one, so that its flight and landing are measured against the arc itself.
    prepared->deviation = Vector3(0.0f, 0.0f, 0.0f);
    const std::vector<Vector3> shown = prepared->FlightPath();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_LT(std::hypot(shown.back().x - aimedCentre.x, shown.back().y - aimedCentre.y), 30.0f)
        << "the arc ends at the field";
    const Vector3& middle = shown[shown.size() / 2];
    const float t = std::hypot(middle.x - shown.front().x, middle.y - shown.front().y) /
                    std::hypot(shown.back().x - shown.front().x, shown.back().y - shown.front().y);
    EXPECT_GT(middle.z, shown.front().z + t * (shown.back().z - shown.front().z) + 20.0f)
        << "the path rises above the straight line: an arc";
    for (int frame = 0; frame < 3; ++frame)
        Pump();
    ASSERT_NE(soldier->planMarkers, nullptr);
    EXPECT_EQ(soldier->planMarkers->GetThrowPathId(), thrown) << "the selected soldier's throw shows its arc";
    ASSERT_NE(soldier->planMarkers->GetThrowPath(), nullptr);
    EXPECT_EQ(soldier->planMarkers->GetThrowPath()->GetNodes().size(), shown.size())
        << "a segment between every two points and the landing marker";
    Picture("arc");

    // The throw: the grenade leaves his hand, flies along the arc and explodes at its end.
    WatchedEffects effects(game->GetItemEffects(), *projectiles, thrown);
    const size_t loggedBefore = game->GetLogger().events.size();
    CTactUnit::SetItemEffects(&effects);
    struct Restore
    {
        CTactGame* game;
        ~Restore() { CTactUnit::SetItemEffects(&game->GetItemEffects()); }
    } restore{game};
    game->ResumeGame();
    std::vector<Vector3> flown;
    bool launched = false;
    bool exploded = false;
    for (int frame = 0; frame < 3000 && !exploded; ++frame) {
        Pump();
        if (const CSlowProjectile* flying = projectiles->FindLaunched(thrown)) {
            launched = true;
            if (flying->launched && flying->GetPosition().x != CSlowProjectile::INVALID &&
                (flown.empty() || flown.back().Distance(flying->GetPosition()) > 0.0f)) {
                flown.push_back(flying->GetPosition());
                // The grenade's model is drawn where it flies.
                ASSERT_NE(flying->GetModel(), nullptr) << "the flying grenade has no model";
                Vector3 drawn;
                flying->GetModel()->GetWorldCenter(drawn);
                EXPECT_LT(drawn.Distance(flying->drawPos), 5.0f)
                    << "the grenade is drawn at (" << drawn.x << ", " << drawn.y << ", " << drawn.z << ")";
                if (flown.size() == 8)
                    Picture("flight");
            }
        } else if (launched) {
            exploded = true;
        }
    }
    ASSERT_TRUE(launched) << "the grenade never left his hand";
    ASSERT_TRUE(exploded) << "the grenade never exploded";
    EXPECT_EQ(soldier->GetHandItem(2, 0, true), nullptr) << "the grenade left his hand";
    ASSERT_GE(flown.size(), 3u) << "the grenade was seen in flight";
    for (const Vector3& p : flown)
        EXPECT_LT(DistanceToPath(p, shown), 10.0f) << "the grenade at (" << p.x << ", " << p.y << ", " << p.z
                                                   << ") left the shown arc";
    // It went off as it came down on the aimed field (the flight is probed a few ticks ahead, so
    // at most a tick's fall above the ground), never in the ground past it: the units about it
    // took the blast from there, and the field took its effect.
    ASSERT_FALSE(effects.blasts.empty()) << "the blast reached nothing";
    for (const Vector3& blast : effects.blasts) {
        EXPECT_LT(std::hypot(blast.x - aimedCentre.x, blast.y - aimedCentre.y), 25.0f) << "on the aimed field";
        EXPECT_GT(blast.z, aimedCentre.z - 2.0f) << "not in the ground";
        EXPECT_LT(blast.z, aimedCentre.z + 30.0f) << "coming down on the ground";
    }
    EXPECT_NE(std::find(effects.unitsHit.begin(), effects.unitsHit.end(), enemy->GetId()), effects.unitsHit.end())
        << "the blast caught the enemy";
    EXPECT_GT(effects.explodedAt, effects.lifeTime) << "a thrown round goes off once its life time has run out";
    EXPECT_GT(effects.lifeTime, 0.0f);
    ASSERT_EQ(effects.fields.size(), 1u);
    EXPECT_EQ(effects.fields[0], aimed) << "the aimed field took the grenade's effect";
    Pump();
    Picture("blast");
    // The blast's particle node stands in the scene, and the frame's cull kept it in the main view:
    // it is advanced and drawn from its first frame on.
    {
        struct Found
        {
            int particles = 0;
            int inView = 0;
        } found;
        game->GetOwnMainScene()->GetScene()->GetSceneRoot()->Walk(
            &found,
            [](void* argument, SceneNode* node) {
                if (node->GetType() & SceneNode::TYPE_PARTICLE) {
                    auto& f = *static_cast<Found*>(argument);
                    ++f.particles;
                    if (!node->IsEffectivelyHidden() && (node->GetVisibilityMask() & 1u) != 0)
                        ++f.inView;
                }
                return true;
            },
            true);
        ASSERT_GT(found.particles, 0) << "no blast in the scene";
        EXPECT_GT(found.inView, 0) << "the blast is left out of the main view";
    }
    EXPECT_GT(Damage(*enemy), unhurt) << "the blast beside him hurt the enemy";
    // The mission's log tells of the hit: the thrower, the enemy and the damage done.
    const CLogEvent* told = nullptr;
    const auto& events = game->GetLogger().events;
    for (size_t i = loggedBefore; i < events.size() && !told; ++i)
        if (const std::string type = events[i]->type ? events[i]->type->name.c_str() : "";
            (type == "UNIT_HIT" || type == "UNIT_HIT_CRITICAL") &&
            events[i]->params.size() == 3 &&
            std::u16string(events[i]->params[1].stringValue.c_str()) == std::u16string(enemy->GetName()))
            told = events[i].get();
    ASSERT_NE(told, nullptr) << "no hit on the enemy in the log";
    EXPECT_EQ(std::u16string(told->params[0].stringValue.c_str()), std::u16string(soldier->GetName()));
    EXPECT_GT(told->params[2].intValue, 0);
}

// The scanner's bubble in the mission: the soldier uses the "Pulse scanner" where he stands; a node
// "Bublina" stands in the scene about him, at the scan's range, until a second of the program's clock
// has passed, and is gone at the first frame after that.
TEST_F(RunningGrenade, APulseScannerShowsItsWaveForOneSecond)
{
    ASSERT_NO_FATAL_FAILURE(EnterSettled());
    game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
    CTactUnit* soldier = units->GetSlotUnit(FirstPlacedSlot(*units));
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->GetStratUnit(), nullptr);
    ASSERT_TRUE(soldier->GetStratUnit()->PlaceItem(CItem::CreateItemByName("Pulse scanner"), SLOT_RIGHT_HAND));
    CItem* scanner = soldier->GetHandItem(2, 0, true);
    ASSERT_NE(scanner, nullptr);
    CScannerWaves& waves = CScannerWaves::Instance();
    ASSERT_TRUE(waves.GetWaves().empty());

    soldier->PlanFromNow();
    CAttackParam here;
    here.toDo = 0;
    ASSERT_TRUE(soldier->AppendUse(0, here));
    soldier->ExecuteAttack(scanner, 2, 1, soldier->GetPlan().Last(), false);
    ASSERT_EQ(waves.GetWaves().size(), 1u) << "the scan sent no wave";
    const SScannerWave wave = waves.GetWaves()[0];
    ASSERT_NE(wave.node, nullptr) << "the wave has no model in the scene";
    EXPECT_STREQ(wave.node->GetName(), "Bublina");
    EXPECT_FLOAT_EQ(wave.range, 1500.0f) << "the scanner's radius 15, in world units";
    const Vector3 feet = soldier->GetWorldPosition();
    EXPECT_LT(std::hypot(wave.pos.x - feet.x, wave.pos.y - feet.y), 1.0f) << "about the soldier";
    const uint32_t expiry = wave.expiry;
    EXPECT_GE(expiry, waves.Now() + 990u);
    EXPECT_LE(expiry, waves.Now() + 1000u);
    Pump();
    Picture("scan");

    // Every frame up to T + 1000 keeps it; the first one after removes it.
    for (int frame = 0; frame < 2000 && waves.Now() <= expiry; ++frame) {
        Pump();
        if (waves.Now() <= expiry)
            ASSERT_EQ(waves.GetWaves().size(), 1u) << "gone " << expiry - waves.Now() << " ms early";
    }
    ASSERT_GT(waves.Now(), expiry) << "the program's clock stood still";
    Pump();
    EXPECT_TRUE(waves.GetWaves().empty()) << "still there after its second";
}

}   // namespace
