#pragma once

// What the perception and combat tests share: a scene of boxes for the line tests (walls built in
// the test), installed for the test's lifetime, and a unit world whose units see only what a test
// gives them (normal sight without a cone, plain skills, the shared draws seeded), with or without
// a projectile manager.

#include "game/units/combat/CProjectileMng.h"
#include "game/units/sight/CVisibilityManager.h"
#include "tests/game/units/UnitTestSupport.h"

#include <algorithm>
#include <vector>

namespace unittest {

// Axis-aligned boxes; a segment hits the first box it enters.
class BoxSightScene : public ISightScene
{
public:
    struct SBox
    {
        Vector3 min, max;
    };
    bool IntersectRay(const Vector3& from, const Vector3& to, float& hitDistance) const override
    {
        Vector3 d;
        to.Sub(d, from);
        const float length = d.Length();
        bool hit = false;
        float best = 1.0f;
        for (const SBox& b : boxes) {
            float t0 = 0.0f, t1 = 1.0f;
            const float o[3] = {from.x, from.y, from.z}, v[3] = {d.x, d.y, d.z};
            const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                if (v[k] == 0.0f) {
                    inside = o[k] >= lo[k] && o[k] <= hi[k];
                    continue;
                }
                float a = (lo[k] - o[k]) / v[k], c = (hi[k] - o[k]) / v[k];
                if (a > c)
                    std::swap(a, c);
                t0 = std::max(t0, a);
                t1 = std::min(t1, c);
                inside = t0 <= t1;
            }
            if (inside && t0 <= best) {
                best = t0;
                hit = true;
            }
        }
        if (hit)
            hitDistance = best * length;
        return hit;
    }
    std::vector<SBox> boxes;
};

class SightWorld : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        CVisibilityManager::SetSightScene(&scene);
        CVisibilityManager::SeedRandom(1);
    }
    void TearDown() override
    {
        CVisibilityManager::SetSightScene(nullptr);
        CVisibilityManager::SetMarkerView(nullptr);
        SetActiveViewManager(nullptr);
        UnitWorld::TearDown();
    }

    // A soldier whose perception and skills are plain: normal sight of the range without a cone,
    // every skill at level 2 (factor 1), the other senses off.
    CTactUnit& Plain(int squad, const char16_t* name, SFieldId at, float sightRange = 2000.0f, int dir = 0)
    {
        CTactUnit& u = Soldier(squad, name, at, dir);
        CTactCharacter& c = u.GetCharacter();
        CUnitDetection& sight = c.DetectionRecord(0);
        sight.isAble = true;
        sight.range = sightRange;
        sight.hasRunAngle = sight.hasWalkAngle = sight.hasStandAngle = false;
        for (int s = 0; s < CTactCharacter::SKILLS; ++s)
            SetSkill(u, s, 2.0f);
        SetBodySize(u, 100.0f);
        return u;
    }

    // Every unit's tables sized and its cache taken.
    void Ready()
    {
        for (const auto& u : mng->GetUnits()) {
            u->visibility.ResetTables();
            u->visibility.UpdateCache();
        }
    }

    // A wall across the floor between rows y0 and y1 of fields (world y), full height.
    void WallAcrossY(float worldY, float height = 400.0f)
    {
        scene.boxes.push_back({Vector3(-1000.0f, worldY - 5.0f, -100.0f), Vector3(3000.0f, worldY + 5.0f, height)});
    }

    Vector3 FieldPos(SFieldId f) const { return map->GetFieldPosition(f); }

    BoxSightScene scene;
};

// The same with a projectile manager that the unit manager evaluates attacks with.
class ProjectileWorld : public SightWorld
{
protected:
    void SetUp() override
    {
        SightWorld::SetUp();
        projectiles = std::make_unique<CProjectileMng>();
        projectiles->SetUnits(mng.get());
        mng->SetProjectileMng(projectiles.get());
    }
    void TearDown() override
    {
        mng->SetProjectileMng(nullptr);
        projectiles.reset();
        SightWorld::TearDown();
    }

    std::unique_ptr<CProjectileMng> projectiles;
};

}   // namespace unittest
