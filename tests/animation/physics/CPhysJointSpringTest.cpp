/*
 * Checks the joint spring, which can be described either by stiffness and damping (K, C) or by
 * rigidity and damping ratio. The mode decides which pair stays fixed when the inertia changes,
 * and the other pair is derived from it. The tests cover this derivation, the refusal of bad
 * values, zero stiffness, and the text form, which is read and written through the two helpers.
 */
#include "animation/physics/CPhysJointSpring.h"
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

int ReadSpring(CPhysJointSpring& s, const std::string& text)
{
    TextLoader loader(text.data(), text.size());
    return s.Read(loader);
}

std::string WriteSpring(const CPhysJointSpring& s)
{
    return physfix::WriteText([&](MDSOutStream& out) { s.Write(out); });
}

TEST(CPhysJointSpring, DerivesStiffnessAndDampingFromRigidity)
{
    // The values fit K = 0.00098 x inertia / rigidity = 0.049 / 3 = 0.016333 and C = 2 x ratio x
    // sqrt(inertia x K) = 0.2 x 0.9037 = 0.18074. A larger rigidity thus gives a softer spring.
    CPhysJointSpring s(50.0f, 3.0f, 0.1f);
    EXPECT_NEAR(s.K(), 0.016333f, 1e-6);
    EXPECT_NEAR(s.C(), 0.18074f, 1e-5);
    EXPECT_EQ(s.GetMode(), CPhysJointSpring::RIGIDITY_MODE);
}

TEST(CPhysJointSpring, DoublingInertiaByMode)
{
    CPhysJointSpring rigid(50.0f, 3.0f, 0.1f);
    const float k = rigid.K(), c = rigid.C();
    rigid.SetInertia(100.0f);
    EXPECT_NEAR(rigid.K(), 2 * k, 1e-6);
    EXPECT_NEAR(rigid.C(), 2 * c, 1e-5);
    EXPECT_FLOAT_EQ(rigid.Rigidity(), 3.0f);
    EXPECT_FLOAT_EQ(rigid.DampingRatio(), 0.1f);

    // Here K and C are the fixed pair. Rigidity grows with the inertia, while the ratio C / (2
    // sqrt(inertia x K)) falls by the root of 2.
    CPhysJointSpring kc;
    kc.SetInertia(50.0f);
    kc.SetK(0.02f);
    kc.SetC(0.1f);
    const float rigidity = kc.Rigidity(), ratio = kc.DampingRatio();
    kc.SetInertia(100.0f);
    EXPECT_FLOAT_EQ(kc.K(), 0.02f);
    EXPECT_FLOAT_EQ(kc.C(), 0.1f);
    EXPECT_NEAR(kc.Rigidity(), 2 * rigidity, 1e-5);
    EXPECT_NEAR(kc.DampingRatio(), ratio / std::sqrt(2.0f), 1e-6);
}

TEST(CPhysJointSpring, SettersIgnoreValuesOutsideTheirDomain)
{
    CPhysJointSpring s(50.0f, 3.0f, 0.1f);
    const float k = s.K(), c = s.C();
    s.SetRigidity(0.0f);
    s.SetK(-1.0f);
    s.SetC(-1.0f);
    s.SetDampingRatio(-0.5f);
    s.SetInertia(0.0f);
    // NaN fails every ordered comparison, so a plain check for negative values would let it
    // through.
    s.SetK(NAN);
    EXPECT_FLOAT_EQ(s.K(), k);
    EXPECT_FLOAT_EQ(s.C(), c);
    EXPECT_FLOAT_EQ(s.Inertia(), 50.0f);
}

TEST(CPhysJointSpring, ZeroStiffnessStaysFinite)
{
    for (CPhysJointSpring::Mode mode : {CPhysJointSpring::KC_MODE, CPhysJointSpring::RIGIDITY_MODE}) {
        CPhysJointSpring s(50.0f, 3.0f, 0.1f);
        s.SetMode(mode);
        // K stands in the denominator of both derived values, so zero would give infinity or NaN
        // without special handling.
        s.SetK(0.0f);
        s.SetC(0.5f);
        s.SetInertia(100.0f);
        s.SetRigidity(2.0f);
        s.SetInertia(200.0f);
        EXPECT_TRUE(std::isfinite(s.K()) && std::isfinite(s.C()) && std::isfinite(s.Rigidity()) &&
                    std::isfinite(s.DampingRatio()));
        // Only rigidity mode rescales K with the inertia, so the slack check applies to that mode
        // alone.
        if (mode == CPhysJointSpring::KC_MODE)
            continue;
        CPhysJointSpring slack(50.0f, 3.0f, 0.1f);
        slack.SetK(0.0f);
        slack.SetInertia(100.0f);
        EXPECT_EQ(slack.K(), 0.0f);   // scaling keeps a slack spring slack
    }
}

TEST(CPhysJointSpring, ReadsEitherFormAndWritesItBack)
{
    CPhysJointSpring kc;
    ASSERT_EQ(ReadSpring(kc, "BEGIN_SPRING K 2 C 1 END_SPRING"), 0);
    EXPECT_EQ(kc.GetMode(), CPhysJointSpring::KC_MODE);
    EXPECT_EQ(WriteSpring(kc), "BEGIN_SPRING\r\n  K 2\r\n  C 1\r\nEND_SPRING\r\n");

    CPhysJointSpring rigid;
    ASSERT_EQ(ReadSpring(rigid, "BEGIN_SPRING RIGIDITY 1.5 DAMPING 0.25 END_SPRING"), 0);
    EXPECT_EQ(rigid.GetMode(), CPhysJointSpring::RIGIDITY_MODE);
    EXPECT_EQ(WriteSpring(rigid), "BEGIN_SPRING\r\n  RIGIDITY 1.5\r\n  DAMPING 0.25\r\nEND_SPRING\r\n");

    CPhysJointSpring partial(50.0f, 3.0f, 0.1f);
    // DAMPING alone is enough to keep rigidity mode. The inertia of 50 survives the read, and C
    // becomes 2 x 0.5 x sqrt(50 x K).
    ASSERT_EQ(ReadSpring(partial, "BEGIN_SPRING DAMPING 0.5 END_SPRING"), 0);
    EXPECT_EQ(partial.GetMode(), CPhysJointSpring::RIGIDITY_MODE);
    EXPECT_NEAR(partial.C(), 1.0f * std::sqrt(50.0f * partial.K()), 1e-5);
}

TEST(CPhysJointSpring, UnknownKeyChangesNothing)
{
    CPhysJointSpring s(50.0f, 3.0f, 0.1f);
    const std::string before = WriteSpring(s);
    // K and C come before the unknown key, so a failing read must not have stored them already.
    EXPECT_EQ(ReadSpring(s, "BEGIN_SPRING K 5 C 1 STIFF 3 END_SPRING"), -1);
    EXPECT_EQ(ReadSpring(s, "SPRING K 5 END_SPRING"), -1);
    EXPECT_EQ(ReadSpring(s, "BEGIN_SPRING K 5"), -1);
    EXPECT_EQ(WriteSpring(s), before);
    EXPECT_FLOAT_EQ(s.Inertia(), 50.0f);
}

}   // namespace
