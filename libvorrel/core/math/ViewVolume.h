#pragma once

#include "libvorrel/core/math/Vector3.h"

// One bounding plane of a view volume: a point p lies on its inner side when normal . p + d >= 0.
struct ViewPlane
{
    Vector3 normal{0.0f, 0.0f, 0.0f};   // unit, pointing into the volume
    float d = 0.0f;
};

// The frustum record of a camera, as the visibility tests, picking and the shadow map read it: a
// frustum with its apex at the eye, the near rectangle at distance nearDistance spanning +-rBound
// along side and +-uBound along up, and the far rectangle at farDistance (the same shape scaled by
// dRatio), with its six inward planes. The camera fills and owns it.
struct ViewVolume
{
    enum PlaneIndex { PLANE_LEFT, PLANE_RIGHT, PLANE_BOTTOM, PLANE_TOP, PLANE_NEAR, PLANE_FAR, PLANE_COUNT };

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
    ViewPlane planes[PLANE_COUNT];
    Vector3 absNormals[PLANE_COUNT] = {};   // per plane, the absolute values of the normal's components
    bool unbounded = false;     // every box passes
    // KIND_SPHERE, or any other value for a frustum. Not the kind of the camera that fills the
    // record (a camera's kind 1 would turn the frustum into a ball): leave 0 for a frustum.
    int kind = 0;
};
