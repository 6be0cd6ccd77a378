#pragma once

// What planners hand a subject to build requests from: the description of an animation request
// and a planned foot step. The planners queue foot steps (game/unitanim/planners/AnimRecords.h) and
// save them with the unit; a saved step names its animation type by name ("aT") and is bound to
// the type again after loading.

#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/VelkBlocks.h"
#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <string>

class CAnimType;
class CSkeletonMask;

// Filled by InitAnimParamRecord (game/unitanim/subjects/CAnimSubject.h) and the caller, then handed to
// CSubject::AddRequestFromDescription.
struct SAnimRequestDesc
{
    CAnimType* aT = nullptr;          // none: the request plays nothing
    CAnimParamValues params;
    float relStart = 0.0f;            // of the animation, for the request's span
    float relLength = 1.0f;
    uint32_t startTime = 0;
    uint32_t duration = 0;
    CSkeletonMask* mask = nullptr;    // none: the whole body
    uint32_t blendToNext = 0;
    uint32_t blendToPrev = 0;
    float rotation = 0.0f;            // radians about +z
};

// One planned foot placement of a walking body. The fields a planner reads on every update of a
// queued step (its times, whether it was turned into a request, its gait and posture) come first,
// together in the step's first cache line.
struct FootStep
{
    VELK_KEPT_BLOCKS

    uint32_t time = 0;                // when the step ends
    uint32_t lng = 0;                 // how long it takes
    float bRot = 0.0f;                // body heading in radians
    int32_t mS = 1;                   // movement kind (gait): 1 walk, 2 run, 3 ready, 4 crawl
    int32_t sS = 0;                   // posture: 0 standing, 1 kneeling, 2 prone
    int32_t ladderInfo = 0;           // ladder kind 0..4, 0 none
    int32_t lAnim = 0;                // 1 approach or exit step, 2 ladder stance step
    int32_t flags = 0;                // bit 0: a stair step
    bool proc = false;                // already turned into a request
    bool zCom = false;                // height computed
    bool chn = false;                 // retargeted to the next plan
    bool kUBA = false;                // the upper body keeps its own animation
    bool rotComp = false;             // tilt computed
    bool soundPlayed = false;
    bool playSound = false;
    CAnimType* aT = nullptr;          // the step's animation type (folder), none when unset
    CAnimParamValues params;          // LEG and the step parameters the animation types choose by
    Vector3 pos{0, 0, 0};             // where the moving foot lands; z is the step height
    Vector3 pPos{0, 0, 0};            // where the foot stands, measured on the built pose
    Vector3 uPos{0, 0, 0};            // the unit's position on its path
    Vector3 lift{0, 0, 0};
    int32_t pDir = -1;                // planned direction in 45-degree steps, -1 none
    int32_t nDir = -1;                // the same for the following step
    float rrS = 0.0f;                 // relative start and end of the turn ramp
    float rrE = 1.0f;
    float rPosIS = 0.0f;              // where along its segment (0..1, beyond 1 overshooting)
    float tF = 1.0f;                  // time factor
    SFieldId field;
    int32_t mSty = 0;                 // move style: direction of motion against facing, 45-degree steps
    int32_t uDir = -1;                // map direction index 0..7, -1 not known
    Quaternion rotB{0, 0, 0, 1};      // body tilt
    Quaternion rotUB{0, 0, 0, 1};     // upper-body tilt
    float aMK = 1.0f;                 // blend factor along the segment
    int32_t matId = -1;               // surface material under the step, -1 none
    std::string aTName;               // the folder's name while saved
};
