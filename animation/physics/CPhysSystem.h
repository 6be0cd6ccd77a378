#pragma once

// The physics system that owns the bodies of the animation layer. This part holds what the bodies,
// bones and joints read from it during an evaluation: the step-failure flag, gravity and air drag.

#include "animation/physics/PhysConstants.h"

class Vector3;

class CPhysSystem
{
public:
    CPhysSystem() = default;
    virtual ~CPhysSystem() = default;
    CPhysSystem(const CPhysSystem&) = delete;
    CPhysSystem& operator=(const CPhysSystem&) = delete;

    // Set during a derivative evaluation to make the current integration step fail.
    void RaiseStepFailure() { m_stepFailed = true; }
    void ClearStepFailure() { m_stepFailed = false; }
    bool StepFailed() const { return m_stepFailed; }

    float Gravity() const { return m_gravity; }
    void SetGravity(float g) { m_gravity = g; }
    float AirDrag() const { return m_airDrag; }
    void SetAirDrag(float k) { m_airDrag = k; }

    // Whether a root position is acceptable; when not, corrected holds the position to use. The
    // base system has no ground to test against and accepts every position.
    virtual bool CheckRootPosition(const Vector3& position, int bodyIndex, void* systemData, Vector3& corrected)
    {
        (void)position, (void)bodyIndex, (void)systemData, (void)corrected;
        return true;
    }
    // How a clamped root loses velocity: 1 (the base) only its part into the correction, 0 all
    // horizontal velocity and any upward one.
    int GroundVelocityMode() const { return m_groundVelocityMode; }
    void SetGroundVelocityMode(int mode) { m_groundVelocityMode = mode; }

private:
    bool m_stepFailed = false;
    float m_gravity = phys::GRAVITY;
    float m_airDrag = phys::DEFAULT_AIR_DRAG;
    int m_groundVelocityMode = 1;
};
