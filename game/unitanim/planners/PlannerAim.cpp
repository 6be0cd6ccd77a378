/*
 * Turns the line from origin to target into the body's frame, takes its two angles and writes them
 * into the caller's parameter set.
 */
#include "game/unitanim/planners/PlannerAim.h"

#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/clips/CAnimParams.h"

#include <cmath>

namespace {

constexpr float DEG_PER_RAD = 57.295826f;

float ClampAngle(float a)
{
    // A target beside or behind the body is held at 89 degrees on its side.
    return std::isfinite(a) ? (a < -89.0f ? -89.0f : a > 89.0f ? 89.0f : a) : 0.0f;
}

} // namespace

void SetAimParams(CAnimParamValues& params, const Vector3& origin, const Vector3& target, float bodyRotation,
                  int weaponType)
{
    float horizontal = 0.0f, vertical = 0.0f;
    if (origin.x != target.x || origin.y != target.y || origin.z != target.z) {
        const float dx = target.x - origin.x, dy = target.y - origin.y, z = target.z - origin.z;
        const float c = std::cos(bodyRotation), s = std::sin(bodyRotation);
        // y is ahead and x to the side. At rotation 0 an offset of (10, 10) gives 45 degrees, and
        // (10, -10) gives 135, which the clamp brings to 89.
        const float x = dx * c - dy * s, y = dx * s + dy * c;
        horizontal = y == 0.0f ? (x < 0.0f ? -90.0f : 90.0f) : std::atan2(x, y) * DEG_PER_RAD;
        if (std::fabs(z) >= 0.001f)
            vertical = std::atan2(z, std::sqrt(x * x + y * y)) * DEG_PER_RAD;
    }
    const SubjectParams& p = SubjectParams::Get();
    SetAnimParamFloat(params, FindAnimParam("WEAPON_DIRECTION"), ClampAngle(horizontal));
    SetAnimParamFloat(params, FindAnimParam("WEAPON_HEIGHT"), ClampAngle(vertical));
    SetAnimParamInt(params, p.WEAPON_TYPE, weaponType);
    SetAnimParamInt(params, p.WEAPON_MODE, 0);
}
