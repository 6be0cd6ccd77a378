#pragma once

#include "libvorrel/core/math/Vector3.h"

// The scene's view volume as the visibility tests read it: a frustum with its apex at the eye, the
// near rectangle at distance nearDistance spanning +-rBound along side and +-uBound along up, and the
// far rectangle at farDistance (the same shape scaled by dRatio). The scene fills and owns it.
struct ViewVolume
{
    static constexpr int KIND_SPHERE = 1;   // a ball of radius farDistance around the origin

    Vector3 origin;             // the eye
    Vector3 side;               // unit
    Vector3 up;                 // unit
    Vector3 direction;          // unit, from the eye to the centre of the near rectangle
    float rBound = 0.0f;        // half-width of the near rectangle
    float uBound = 0.0f;        // half-height of the near rectangle
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    float dRatio = 0.0f;        // farDistance / nearDistance
    float mTwoRF = 0.0f;        // -2 * rBound * farDistance
    float mTwoUF = 0.0f;        // -2 * uBound * farDistance
    bool unbounded = false;     // every box passes
    // KIND_SPHERE, or any other value for a frustum. Not the kind of the camera that fills the
    // record (a camera's kind 1 would turn the frustum into a ball): leave 0 for a frustum.
    int kind = 0;
};
