#pragma once

// What planners hand a subject to build requests from: the description of an animation request
// and a planned foot step. Only the fields the subject's builders read are here; the unit layer
// owns the rest of these records.

#include "animation/velk/CAnimParams.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>

class CAnimType;
class CSkeletonMask;

struct SAnimRequestDesc
{
    CAnimType* aT = nullptr;          // none: the request plays nothing
    CAnimParamValues params;
    float relStart = 0.0f;            // of the animation, for the request's span
    float relLength = 1.0f;
    uint32_t startTime = 0;
    uint32_t duration = 0;
    CSkeletonMask* mask = nullptr;
    uint32_t blendToNext = 0;
    uint32_t blendToPrev = 0;
    float rotation = 0.0f;            // radians about +z
};

struct FootStep
{
    CAnimType* aT = nullptr;          // the step's animation type, none when unset
    CAnimParamValues params;          // LEG and the step parameters the animation types choose by
    Vector3 pos{0, 0, 0};             // where the moving foot lands
    Vector3 pPos{0, 0, 0};            // where the foot stands, measured on the built pose
    Vector3 lift{0, 0, 0};
    float bRot = 0.0f;                // body heading in radians
    int32_t pDir = -1;                // planned direction in 45-degree steps, -1 none
    int32_t nDir = -1;                // the same for the following step
    uint32_t time = 0;                // when the step ends
    uint32_t lng = 0;                 // how long it takes
    float rrS = 0.0f;                 // relative start and end of the turn ramp
    float rrE = 1.0f;
};
