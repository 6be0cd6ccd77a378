#pragma once

// A spring-damper, given either by its stiffness K and damping C (K/C mode) or by a rigidity (the
// length in cm of the pendulum with the same natural frequency: K = g I / rigidity) and a damping
// ratio (C = 2 ratio sqrt(I K)). Changing the inertia re-derives the pair that was not given, so a
// spring keeps its character when its bone is scaled. Text block "BEGIN_SPRING" ... "END_SPRING".

class KeywordTable;
class Loader;
class Matrix3;
class MDSOutStream;
class Vector3;

class CPhysJointSpring
{
public:
    enum Mode { RIGIDITY_MODE = 0, KC_MODE = 1 };

    CPhysJointSpring() = default;
    CPhysJointSpring(float inertia, float rigidity, float dampingRatio);
    CPhysJointSpring(const Matrix3& inertia, const Vector3& axis, float rigidity, float dampingRatio);
    virtual ~CPhysJointSpring() = default;
    CPhysJointSpring(const CPhysJointSpring&) = default;
    CPhysJointSpring& operator=(const CPhysJointSpring&) = default;

    // Each setter ignores values outside its domain. Derived values that would need a division by
    // K x I, or its root, keep their old values while K x I is 0, so nothing infinite is stored.
    void SetK(float k);
    void SetC(float c);
    void SetDampingRatio(float ratio);
    void SetRigidity(float rigidity);
    void SetInertia(float inertia);
    void SetInertiaAbout(const Matrix3& inertia, const Vector3& axis);
    void CopyFrom(const CPhysJointSpring& other) { *this = other; }
    void SetMode(Mode mode) { m_mode = mode; }

    int Read(Loader& loader);   // 0, or -1 with the spring unchanged
    void Write(MDSOutStream& writer) const;
    // The spring as a block of an enclosing record: the keyword line, the spring one indent step
    // deeper, then the enclosing record's table again (the spring writes with its own).
    void WriteBlock(MDSOutStream& writer, int keyword, KeywordTable& table) const;

    float K() const { return m_k; }
    float C() const { return m_c; }
    float Rigidity() const { return m_rigidity; }
    float DampingRatio() const { return m_ratio; }
    float Inertia() const { return m_inertia[1]; }
    Mode GetMode() const { return m_mode; }

    static float MomentAbout(const Matrix3& inertia, const Vector3& axis);   // a . (M a)

private:
    bool Derivable() const;   // K x I is positive and finite
    void DeriveFromRigidity();

    float m_k = 1.0f;
    float m_c = 0.0f;
    float m_rigidity = 0.00098f;
    float m_ratio = 0.0f;
    float m_inertia[3] = {1.0f, 1.0f, 1.0f};
    Mode m_mode = KC_MODE;
};
