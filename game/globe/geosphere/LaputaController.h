#pragma once

// The player's flying base: hangs over a globe point and, sent elsewhere, travels along the great
// circle at a constant angular speed, one step per tick of the clock (milliseconds). Gives the
// matrices that place the base and its target mark on the globe. Main thread.

#include "game/globe/geosphere/GeoPoint.h"

class CMDSStream;
class Matrix4;

class LaputaController
{
public:
    static constexpr float NORMAL_SPEED = 8.72663949849084e-05f;   // radians per millisecond
    static constexpr float FAST_SPEED = 1.396262e-4f;

    void ResetToStart();    // both points at (8.45, 45.53), not flying
    void SetFastSpeed();
    // Starts a flight from the current position. The current point itself is no flight; its
    // antipode is reached over any great circle through both.
    void FlyTo(const GeoPoint& target);
    void Tick(int now);
    void GetPositionMatrix(Matrix4& out) const;
    void GetTargetMatrix(Matrix4& out) const;

    // One step along the great circle about the axis (unit vector): false when it reached or passed
    // the target, which it then ends on exactly. heading: degrees, for callers that want it.
    static bool FlightStep(const float axis[3], const GeoPoint& from, float speed, int elapsed,
                           const GeoPoint& target, GeoPoint& out, float& heading);

    // Record "LaputaController"; state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    GeoPoint gpPos;
    GeoPoint gpDesiredPos;
    float axis[3] = {0, 0, 0};
    bool isFlying = false;
    bool arrived = false;
    int lastTickCount = 0;
    float speed = NORMAL_SPEED;
};
