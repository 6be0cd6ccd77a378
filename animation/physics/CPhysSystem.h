#pragma once

// The physics system that owns the bodies of the animation layer. This part holds what the bodies,
// bones and joints read from it during an evaluation: the step-failure flag, gravity and air drag.

#include "animation/physics/PhysConstants.h"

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

private:
    bool m_stepFailed = false;
    float m_gravity = phys::GRAVITY;
    float m_airDrag = phys::DEFAULT_AIR_DRAG;
};
