#pragma once

// Constants shared by the character physics. Lengths are centimetres, times milliseconds, angles
// radians; masses follow from the densities.

namespace phys {

constexpr float PI_F = 3.14159f;            // the single-precision pi of the physics data
constexpr float GRAVITY = 0.00098f;         // cm/ms^2 along -z (9.8 m/s^2)
constexpr float DEFAULT_DENSITY = 0.00035f; // per cubic centimetre
constexpr float DEFAULT_AIR_DRAG = 0.013f;
constexpr float DEFAULT_DRIVE_LIMIT = 1.225f;   // 1250 x GRAVITY
constexpr float DEFAULT_FRICTION = 10.0f;
constexpr float DEG_TO_RAD = 0.017453292519943295f;

constexpr int MAX_JOINTS = 64;
constexpr int MAX_BONES = 64;
constexpr int MAX_CHILDREN = 8;
constexpr int MAX_STATE_VALUES = 448;       // 64 joints of 7 values

constexpr int JOINT_HINGE = 1;
constexpr int JOINT_BALL_SOCKET = 2;
constexpr int JOINT_SIX_DOF = 3;
constexpr int BONE_ROOT = 0;
constexpr int BONE_CAPSULE = 1;

}   // namespace phys
