#pragma once

// The aim of a weapon as animation parameters, shared by the unit planners: the target seen from the
// aim origin in the frame of the body's rotation about +z (radians, as foot steps and poses carry
// it) gives WEAPON_DIRECTION (horizontal degrees, 90 or -90 straight to the side) and WEAPON_HEIGHT
// (vertical degrees, 0 within 0.001 of level), each clamped to [-89, 89] and 0 when not finite;
// the same point as the origin aims straight ahead. WEAPON_TYPE takes the weapon type, WEAPON_MODE 0.

#include "libvorrel/core/math/Vector3.h"

class CAnimParamValues;

void SetAimParams(CAnimParamValues& params, const Vector3& origin, const Vector3& target, float bodyRotation,
                  int weaponType);
