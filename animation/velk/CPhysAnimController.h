#pragma once

// The link between one subject and its ragdoll in the animation system's physics system: owns the
// subject's physics body, registers it as a body state, maps physics bones to animation bones and
// back, converts poses between key frames and body poses, and steps the simulation. Main thread.

class CPhysRequest;
class CSubject;

class CPhysAnimController
{
public:
    explicit CPhysAnimController(CSubject* subject) : m_subject(subject) {}
    virtual ~CPhysAnimController() = default;
    CPhysAnimController(const CPhysAnimController&) = delete;
    CPhysAnimController& operator=(const CPhysAnimController&) = delete;

    void Deactivate() { m_active = false; }
    bool IsBodyActive() const { return m_active; }
    void SetScale(float scale) { m_scale = scale; }

private:
    CSubject* m_subject;
    bool m_active = false;
    float m_scale = 1.0f;
};
