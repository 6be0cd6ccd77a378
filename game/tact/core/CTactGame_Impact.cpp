// The impacts of shots, throws, close attacks and exploding items on the mission's scene: the
// item's impact model and explosion sound, wall holes and after-shot marks.

#include "game/tact/core/CTactGame.h"

#include "game/units/combat/CAfterShotMng.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CItem.h"
#include "game/tact/core/CTactDebugSeam.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/CTactUnitSeam.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float PROBE_BEFORE = 50.0f;
constexpr float PROBE_AFTER = 100.0f;
constexpr float SMALL_MARK = 1.5f;
constexpr float BIG_MARK = 5.0f;
constexpr int EXPLOSIVE_MODE_KIND = 7;
// What a loaded item's hit type 33 means: the weapon's own mode decides.
constexpr int LOADED_DEFERS = 33;
constexpr int32_t HOLE_SPACING_MS = 500;
constexpr int32_t SHOOTER_HOLE_SPACING_MS = 2000;

Vector3 Scaled(const Vector3& v, float s)
{
    return Vector3(v.x * s, v.y * s, v.z * s);
}

Vector3 Sum(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

// The unit vector of v; zero for a zero or non-finite one.
Vector3 Normalised(const Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return Vector3(0, 0, 0);
    return Scaled(v, 1.0f / length);
}

}   // namespace

CTactGame::SImpactFigures CTactGame::DescribeImpactItem(const CItem* item)
{
    SImpactFigures figures;
    if (!item)
        return figures;
    figures.present = true;
    // A firearm with something loaded hits with what it fired.
    if (item->IsFirearm())
        if (CItem* loaded = item->GetLoadedItem())
            item = loaded;
    figures.item = const_cast<CItem*>(item);
    figures.ownEffect = item->IsAmmo() ? 1 : item->IsSelfammo() ? 2 : 0;
    const CItemModeEntry* mode = item->GetModes().GetCurrentMode();
    const CItemWeapon* weapon = mode ? mode->GetWeapon() : nullptr;
    if (!weapon && item->GetWeapon().GetInfluencer())
        weapon = &item->GetWeapon();
    figures.weapon = weapon != nullptr;
    if (mode)
        figures.modeKind = mode->GetKind();
    if (weapon) {
        figures.power = weapon->GetStrength(false);
        figures.impactModel = weapon->GetImpactParticle(false);
    }
    if (const CItemWeapon* own = mode ? mode->GetWeapon() : nullptr) {
        figures.markArea = own->GetAreaKind(false);
        figures.hitType = own->GetEffect(false);
    }
    // The weapon of the current mode: a firearm whose loaded item has a usable mode takes that
    // mode's own hit type, unless it defers to the weapon's.
    const CItem* w = mode && mode->item ? mode->item : item;
    if (w && w->IsFirearm())
        if (const CItem* loaded = w->GetLoadedItem())
            if (const CItemModeEntry* loadedMode = loaded->GetModes().GetCurrentMode())
                if (const CItemWeapon* loadedWeapon = loadedMode->GetWeapon()) {
                    const int type = loadedWeapon->GetEffect(true);
                    if (type != LOADED_DEFERS)
                        figures.hitType = type;
                }
    return figures;
}

void CTactGame::ShowImpact(const CItem* item, int shooterId, const Vector3& hitPoint, bool cutHole, bool leaveMark,
                           SceneNode* node, const Vector3& direction)
{
    if (item)
        ShowImpact(DescribeImpactItem(item), shooterId, hitPoint, cutHole, leaveMark, node, direction);
}

void CTactGame::ShowImpact(const SImpactFigures& figures, int shooterId, const Vector3& hitPoint, bool cutHole,
                           bool leaveMark, SceneNode* node, const Vector3& direction)
{
    CTactScene* scene = m_mainSceneObject.get();
    if (!figures.present || !scene)
        return;
    if (figures.impactModel)
        scene->AddModelAt(nullptr, figures.impactModel, hitPoint);
    const float at[3] = {hitPoint.x, hitPoint.y, hitPoint.z};
    if (figures.ownEffect == 1 && figures.item) {
        figures.item->GetAmmoState().PlayExplosionSound(at);
    } else if (figures.ownEffect == 2 && figures.item) {
        figures.item->GetSelfammo().PlayExplosionSound(at);
    } else if (figures.modeKind == EXPLOSIVE_MODE_KIND) {
        int emitter = 0;
        if (figures.item) {
            if (figures.item->emitter == 0)
                figures.item->CreateEmitter();
            emitter = figures.item->emitter;
        }
        const float position[3] = {hitPoint.x, hitPoint.y, hitPoint.z};
        // Without an item's emitter the sound plays on the effect's own.
        if (emitter != 0)
            m_explosionSound.PlayOnAt(emitter, position);
        else
            m_explosionSound.PlayAt(position);
    }
    if (!cutHole && !leaveMark)
        return;

    Vector3 d = Normalised(direction);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        d = Vector3(0, 0, -1);
    const Vector3 probeStart = Sum(hitPoint, Scaled(d, -PROBE_BEFORE));
    const Vector3 probeEnd = Sum(hitPoint, Scaled(d, PROBE_AFTER));
    Vector3 normal = d;
    int flags = -1;
    if (!node) {
        Vector3 point;
        Vector3 hitNormal;
        node = scene->IntersectSegmentEx(probeStart, probeEnd, &point, &hitNormal, &flags);
        // The surface faces back along the shot; a hit without a usable normal is taken as facing
        // straight back at it (a normal of -d, reversed to d).
        const Vector3 facing = Normalised(hitNormal);
        normal = facing.x == 0.0f && facing.y == 0.0f && facing.z == 0.0f ? d : Scaled(facing, -1.0f);
    }
    if (!node)
        return;

    bool holeCut = false;
    if (cutHole) {
        int material = -1;
        if (flags != -1)
            GetSurfaceMaterial(hitPoint, d, 50.0f, material);
        else
            material = g_GameConfigDB ? g_GameConfigDB->soundMaterialTable.FindById(GetSoundTypeFromFlags(-1)) : -1;
        holeCut = DecideWallHole(figures, shooterId, node, hitPoint, material);
    }
    if (!leaveMark)
        return;
    float size = BIG_MARK;
    if (figures.markArea >= 0)
        size = figures.markArea >= 2 && figures.markArea <= 4 ? BIG_MARK : SMALL_MARK;
    Vector3 markPoint = hitPoint;
    Vector3 markNormal = normal;
    bool fallback = false;
    if (holeCut) {
        Vector3 point;
        Vector3 hitNormal;
        int again = -1;
        if (SceneNode* behind = scene->IntersectSegmentEx(probeStart, probeEnd, &point, &hitNormal, &again)) {
            node = behind;
            markPoint = point;
            markNormal = Normalised(hitNormal);
        } else {
            markNormal = Vector3(0, 0, -1);
            fallback = true;
        }
    }
    if (fallback && size <= 2.0f)
        return;
    if (m_debugSeam)
        m_debugSeam->AddMark(node, markPoint, markNormal, size, MARK_LIFETIME_MS);
    if (auto* marks = dynamic_cast<CAfterShotMng*>(m_managers[TMS_AFTER_SHOT_EFFECT]))
        marks->Spawn(0, 0, markPoint, markNormal, size, MARK_LIFETIME_MS);
}

bool CTactGame::DecideWallHole(const CItem* item, int shooterId, SceneNode* node, const Vector3& hitPoint,
                               int materialIndex)
{
    return item && DecideWallHole(DescribeImpactItem(item), shooterId, node, hitPoint, materialIndex);
}

bool CTactGame::DecideWallHole(const SImpactFigures& figures, int shooterId, SceneNode* node,
                               const Vector3& hitPoint, int materialIndex)
{
    if (!figures.present)
        return false;
    if (shooterId >= 0) {
        const int shooter = m_units ? m_units->FindUnitById(shooterId) : -1;
        const bool player = shooter >= 0 && m_units->IsPlayerControlled(shooter);
        if (!player && DrawMissionRandom(100) > 10)
            return false;
    }
    if (!m_holes.empty()) {
        const SHoleRecord& last = m_holes.back();
        // Times are 32-bit milliseconds; the spacing is compared as a signed difference, which stays
        // right where a sum would wrap (and a hole recorded "later" than now blocks as a recent one).
        const int32_t since = int32_t(uint32_t(GetGameTimeMs()) - uint32_t(last.timeMs));
        if (since < HOLE_SPACING_MS)
            return false;
        if (shooterId >= 0 && last.unitId == shooterId && since < SHOOTER_HOLE_SPACING_MS)
            return false;
    }
    if (!figures.weapon || figures.hitType != 1)
        return false;
    const float power = figures.power;
    if (!(power >= 500.0f))
        return false;
    const int shape = power < 700.0f ? 0 : power < 900.0f ? 1 : power < 2000.0f ? 2 : 3;
    // At least 20 in 100 however many holes were cut (a saved count may be anything).
    const int64_t threshold = std::max<int64_t>(20, 100 - 2 * int64_t(m_holes.size()));
    if (DrawMissionRandom(100) >= threshold)
        return false;
    return MakeHole(shape, node, hitPoint, materialIndex, shooterId);
}
