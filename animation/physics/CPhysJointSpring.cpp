/*
 * Keeps a spring-damper's stiffness, damping, rigidity, ratio and inertia consistent when one of
 * them is set. Each setter checks its argument, stores it and derives its partners from K x I; the
 * mode decides whether C or the damping ratio gives way. Derivable guards the steps that divide by
 * K or by the root of K x I, so a slack spring holds its last derived values. Read collects a text
 * block before it touches the spring and then goes through the same setters, while Write puts out
 * only the pair the mode names.
 */
#include "animation/physics/CPhysJointSpring.h"

#include "animation/physics/PhysConstants.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix3.h"

#include <cmath>

namespace {

// K to DAMPING must stay consecutive, because Read uses kw - KW_K as an index into its arrays of
// four.
enum { KW_BEGIN_SPRING = 1, KW_K, KW_C, KW_RIGIDITY, KW_DAMPING, KW_END_SPRING };

KeywordTable& SpringTable()
{
    static KeywordTable table{{KW_BEGIN_SPRING, "BEGIN_SPRING"}, {KW_K, "K"}, {KW_C, "C"},
                              {KW_RIGIDITY, "RIGIDITY"}, {KW_DAMPING, "DAMPING"}, {KW_END_SPRING, "END_SPRING"}};
    return table;
}

bool Valid(float x) { return std::isfinite(x); }

} // namespace

CPhysJointSpring::CPhysJointSpring(float inertia, float rigidity, float dampingRatio)
{
    m_inertia[0] = m_inertia[1] = m_inertia[2] = inertia;
    m_mode = RIGIDITY_MODE;
    m_rigidity = rigidity;
    m_ratio = dampingRatio;
    DeriveFromRigidity();
}

CPhysJointSpring::CPhysJointSpring(const Matrix3& inertia, const Vector3& axis, float rigidity, float dampingRatio)
    : CPhysJointSpring(MomentAbout(inertia, axis), rigidity, dampingRatio)
{
}

float CPhysJointSpring::MomentAbout(const Matrix3& inertia, const Vector3& axis)
{
    Vector3 m = axis;
    inertia.Transform(m);
    return axis.Dot(m);
}

bool CPhysJointSpring::Derivable() const
{
    const float p = m_k * m_inertia[1];
    return p > 0.0f && std::isfinite(p);
}

// K is set before C because C is taken from the new K. With g / rigidity = 4, inertia 1 and ratio
// 0.5, K is 4 and C is 2 x 0.5 x sqrt(4) = 2.
void CPhysJointSpring::DeriveFromRigidity()
{
    // Without a positive rigidity and inertia the spring is slack rather than infinite.
    const bool valid = m_rigidity > 0.0f && m_inertia[1] > 0.0f;
    m_k = valid ? phys::GRAVITY / m_rigidity * m_inertia[1] : 0.0f;
    m_c = Derivable() ? 2.0f * m_ratio * std::sqrt(m_inertia[1] * m_k) : 0.0f;
}

// The negated comparison also turns away NaN. A K of 0 is stored, but rigidity, ratio and C then
// stay as they were. In K/C mode C is kept and the ratio follows: K = 4, I = 1, C = 2 gives d = 2
// and ratio 0.5.
void CPhysJointSpring::SetK(float k)
{
    if (!(k >= 0.0f) || !Valid(k))
        return;
    m_k = k;
    if (!Derivable())
        return;
    m_rigidity = phys::GRAVITY / m_k * m_inertia[1];
    const float d = std::sqrt(m_k * m_inertia[1]);
    if (m_mode == KC_MODE)
        m_ratio = m_c * 0.5f / d;
    else
        m_c = 2.0f * m_ratio * d;
}

void CPhysJointSpring::SetC(float c)
{
    if (!(c >= 0.0f) || !Valid(c))
        return;
    m_c = c;
    if (Derivable())
        m_ratio = m_c * 0.5f / std::sqrt(m_inertia[1] * m_k);
}

void CPhysJointSpring::SetDampingRatio(float ratio)
{
    if (!(ratio >= 0.0f) || !Valid(ratio))
        return;
    m_ratio = ratio;
    if (Derivable())
        m_c = 2.0f * m_ratio * std::sqrt(m_inertia[1] * m_k);
}

void CPhysJointSpring::SetRigidity(float rigidity)
{
    if (!(rigidity > 0.0f) || !Valid(rigidity))
        return;
    m_rigidity = rigidity;
    if (m_inertia[1] > 0.0f)
        m_k = phys::GRAVITY / m_rigidity * m_inertia[1];
    if (!Derivable())
        return;
    const float d = std::sqrt(m_inertia[1] * m_k);
    if (m_mode == KC_MODE)
        m_ratio = m_c * 0.5f / d;
    else
        m_c = 2.0f * m_ratio * d;
}

// In K/C mode K and C stay, so doubling the inertia doubles the rigidity and divides the ratio by
// sqrt(2). In rigidity mode the rigidity and ratio stay, and K and C both double.
void CPhysJointSpring::SetInertia(float inertia)
{
    if (!(inertia > 0.0f) || !Valid(inertia))
        return;
    m_inertia[0] = m_inertia[1] = m_inertia[2] = inertia;
    if (m_mode == KC_MODE) {
        if (!Derivable())
            return;
        m_rigidity = inertia * (phys::GRAVITY / m_k);
        m_ratio = m_c * 0.5f / std::sqrt(inertia * m_k);
        return;
    }
    // A spring whose stiffness was set to 0 stays slack when its inertia changes.
    if (m_k != 0.0f)
        m_k = inertia * (phys::GRAVITY / m_rigidity);
    if (Derivable())
        m_c = 2.0f * m_ratio * std::sqrt(inertia * m_k);
}

void CPhysJointSpring::SetInertiaAbout(const Matrix3& inertia, const Vector3& axis)
{
    SetInertia(MomentAbout(inertia, axis));
}

int CPhysJointSpring::Read(Loader& loader)
{
    loader.SetKeywordTable(SpringTable());
    if (loader.ReadKeyword() != KW_BEGIN_SPRING) {
        loader.PushBack();
        return -1;
    }
    float values[4] = {0, 0, 0, 0};   // K, C, rigidity, damping
    bool given[4] = {false, false, false, false};
    for (;;) {
        const int kw = loader.ReadKeyword();
        if (kw == KW_END_SPRING)
            break;
        // Also stops at a second BEGIN_SPRING. Nothing has been applied yet, so a bad block leaves
        // the spring as it was.
        if (kw < KW_K || kw > KW_DAMPING) {
            loader.PushBack();
            return -1;
        }
        values[kw - KW_K] = loader.ReadFloat();
        given[kw - KW_K] = true;
    }
    const bool k = given[0], c = given[1], rigidity = given[2], damping = given[3];
    // The mode is set before the values because SetK and SetRigidity branch on it.
    if (k && c && !rigidity && !damping) {
        m_mode = KC_MODE;
        SetK(values[0]);
        SetC(values[1]);
    } else if (rigidity && damping && !k && !c) {
        m_mode = RIGIDITY_MODE;
        SetRigidity(values[2]);
        SetDampingRatio(values[3]);
    } else {
        // Other combinations keep the current mode and apply K after the rigidity, so K wins when
        // both are given.
        if (rigidity)
            SetRigidity(values[2]);
        if (damping)
            SetDampingRatio(values[3]);
        if (k)
            SetK(values[0]);
        if (c)
            SetC(values[1]);
    }
    return 0;
}

void CPhysJointSpring::WriteBlock(MDSOutStream& writer, int keyword, KeywordTable& table) const
{
    writer.WriteKeywordLine(keyword);
    writer.IncIndent();
    Write(writer);
    writer.DecIndent();
    writer.SetKeywordTable(table);
}

// The inertia is not written, so reading the block back derives the other pair from the inertia
// the receiving spring already has.
void CPhysJointSpring::Write(MDSOutStream& writer) const
{
    writer.SetKeywordTable(SpringTable());
    writer.WriteKeywordLine(KW_BEGIN_SPRING);
    writer.IncIndent();
    if (m_mode == KC_MODE) {
        writer.WriteKeywordFloat(KW_K, m_k);
        writer.WriteKeywordFloat(KW_C, m_c);
    } else {
        writer.WriteKeywordFloat(KW_RIGIDITY, m_rigidity);
        writer.WriteKeywordFloat(KW_DAMPING, m_ratio);
    }
    writer.DecIndent();
    writer.WriteKeywordLine(KW_END_SPRING);
}
