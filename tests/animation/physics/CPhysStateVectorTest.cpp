/*
 * Checks the state vectors that hold positions X, velocities V, accelerations A and a time T. Text
 * blocks are parsed and written back, and resizing, active ranges, weighted sums and Euler steps
 * are compared with values worked out by hand. The body variant also registers where quaternions
 * start, so that those four values are aligned or blended as a rotation while the rest are treated
 * as plain numbers. Arrays exist only after a successful Resize or after a call that sizes the
 * vector itself, and an array that was not asked for stays null.
 */
#include "animation/physics/CPhysStateVector.h"
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Parses one block from memory and passes on the reader's result: 0 when the whole block was
// accepted, -1 when it was refused.
int ReadState(CPhysStateVector& v, const std::string& text)
{
    TextLoader loader(text.data(), text.size());
    return v.Read(loader);
}

TEST(CPhysStateVector, ReadsPositionsOnlyBlock)
{
    CPhysStateVector v;
    v.T = 7.0f;
    // The letters before DOF announce which arrays follow. V and A are not announced and stay
    // null, and without a T key the earlier time of 7 is kept.
    ASSERT_EQ(ReadState(v, "BEGIN_STATE X DOF 2 X 1.5 2.5 END_STATE"), 0);
    ASSERT_EQ(v.count, 2);
    ASSERT_NE(v.X, nullptr);
    EXPECT_FLOAT_EQ(v.X[0], 1.5f);
    EXPECT_FLOAT_EQ(v.X[1], 2.5f);
    EXPECT_EQ(v.V, nullptr);
    EXPECT_EQ(v.A, nullptr);
    EXPECT_FLOAT_EQ(v.T, 7.0f);
}

TEST(CPhysStateVector, BadBlocksFail)
{
    const char* const cases[] = {
        "BEGIN_STATE X DOF 2 1.5 2.5 END_STATE",          // the second X is missing
        "STATE X DOF 2 X 1 2 END_STATE",                  // wrong first token
        "BEGIN_STATE X X 1 2 END_STATE",                  // no DOF
        "BEGIN_STATE X DOF 0 X END_STATE",                // no values
        "BEGIN_STATE X DOF -3 X 1 2 3 END_STATE",         // negative count
        "BEGIN_STATE X DOF 2147483647 X 1 END_STATE",     // far beyond any body
        "BEGIN_STATE X DOF 449 X 1 END_STATE",            // one more than 64 joints of 7
        "BEGIN_STATE X DOF 2 X 1 nan END_STATE",          // not finite
        "BEGIN_STATE X DOF 2 X 1 inf END_STATE",
        "BEGIN_STATE X DOF 2 X 1 2 T nan END_STATE",
        "BEGIN_STATE X V DOF 2 X 1 2 END_STATE",          // V announced, not given
        "BEGIN_STATE X DOF 2 X 1 2 FOO END_STATE",        // unknown key
        "BEGIN_STATE X DOF 2 X 1",                        // truncated
    };
    for (const char* text : cases) {
        // A fresh vector for each case keeps arrays left by an earlier block from influencing the
        // next result.
        CPhysStateVector v;
        EXPECT_EQ(ReadState(v, text), -1) << text;
    }
}

TEST(CPhysStateVector, WriteReadRoundTrip)
{
    CPhysStateVector v;
    ASSERT_TRUE(v.Resize(3, true, true, false));
    for (int i = 0; i < 3; ++i) {
        // Quarters are exact in binary and print short, while the tiny velocities make the writer
        // use its exponent form.
        v.X[i] = 0.25f * float(i) - 1.0f;
        v.V[i] = 1e-5f * float(i + 1);
    }
    v.T = 12.5f;
    const std::string text = physfix::WriteText([&](MDSOutStream& out) { v.Write(out); });
    // The text is compared character by character, so spacing, line ends and number format are
    // fixed here too. A was not allocated and doesn't appear in the header.
    EXPECT_EQ(text, "BEGIN_STATE X V DOF 3\r\n  X -1 -0.75 -0.5\r\n  V 1e-05 2e-05 3e-05\r\n  T 12.5\r\nEND_STATE\r\n");
    CPhysStateVector back;
    ASSERT_EQ(ReadState(back, text), 0);
    ASSERT_EQ(back.count, 3);
    EXPECT_EQ(back.A, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(back.X[i], v.X[i]);
        EXPECT_FLOAT_EQ(back.V[i], v.V[i]);
    }
    EXPECT_FLOAT_EQ(back.T, 12.5f);
}

TEST(CPhysStateVector, ResizeKeepsValuesOnlyForSameLayout)
{
    CPhysStateVector v;
    ASSERT_TRUE(v.Resize(4, true, true, false));
    v.X[2] = 3.0f;
    v.SetRange(1, 3);
    // Asking again for the same count and arrays changes nothing, so both the value and the range
    // 1 to 3 survive. Adding A below is a new layout and puts the range back to the whole vector.
    ASSERT_TRUE(v.Resize(4, true, true, false));
    EXPECT_FLOAT_EQ(v.X[2], 3.0f);
    EXPECT_EQ(v.first, 1);
    ASSERT_TRUE(v.Resize(4, true, true, true));
    EXPECT_EQ(v.first, 0);
    EXPECT_EQ(v.end, 4);
    // Both ranges are refused and leave 0 to 4 in place: the first is empty, the second ends past
    // the last value.
    v.SetRange(3, 3);
    v.SetRange(0, 5);
    EXPECT_EQ(v.first, 0);
    EXPECT_EQ(v.end, 4);
}

// An empty vector is a valid layout: no values and an empty range; a negative count is refused and
// leaves nothing behind.
TEST(CPhysStateVector, ResizeToNoneIsAnEmptyVectorAndANegativeCountIsRefused)
{
    CPhysStateVector v;
    ASSERT_TRUE(v.Resize(4, true, true, false));
    v.SetRange(1, 3);
    ASSERT_TRUE(v.Resize(0, true, true, false));
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.first, 0);
    EXPECT_EQ(v.end, 0);
    // With no values even the smallest range ends past the end, so it is refused.
    v.SetRange(0, 1);
    EXPECT_EQ(v.end, 0);
    CPhysStateVector copy;
    EXPECT_TRUE(copy.Assign(v));
    EXPECT_EQ(copy.count, 0);
    EXPECT_TRUE(copy.HasSameCount(v));
    EXPECT_FALSE(v.Resize(-1, true, false, false));
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.X, nullptr);
    EXPECT_EQ(v.V, nullptr);
    // The refused count has freed the arrays, yet the vector can be sized again and gets a full
    // range.
    ASSERT_TRUE(v.Resize(2, true, false, false));
    EXPECT_EQ(v.end, 2);
}

TEST(CPhysStateVector, WeightedSumAndEulerStep)
{
    CPhysStateVector a, b, sum;
    ASSERT_TRUE(a.Resize(2, true, true, false));
    ASSERT_TRUE(b.Resize(2, true, true, false));
    ASSERT_TRUE(sum.Resize(2, true, true, true));
    a.X[0] = 1; a.X[1] = 2; a.V[0] = 3; a.V[1] = 4;
    b.X[0] = 10; b.X[1] = 20; b.V[0] = 30; b.V[1] = 40;
    sum.A[0] = 9.0f;
    const float weights[2] = {0.5f, 0.25f};
    const CPhysStateVector* sources[2] = {&a, &b};
    // X[1] is 0.5 * 2 + 0.25 * 20 = 6 and V[0] is 0.5 * 3 + 0.25 * 30 = 9.
    sum.SetWeightedSum(2, weights, sources);
    EXPECT_FLOAT_EQ(sum.X[1], 6.0f);
    EXPECT_FLOAT_EQ(sum.V[0], 9.0f);
    EXPECT_FLOAT_EQ(sum.A[0], 9.0f);   // no source has A: left alone

    CPhysStateVector step;
    a.T = 1.0f;
    // Positions move along the velocity of b, not of a: 1 + 0.5 * 30 = 16. The call also sizes the
    // target and advances its time from 1 to 1.5.
    step.SetEulerStep(a, b, 0.5f);   // b has no A: V copied from a
    ASSERT_EQ(step.count, 2);
    EXPECT_FLOAT_EQ(step.X[0], 1.0f + 0.5f * 30.0f);
    EXPECT_FLOAT_EQ(step.V[1], 4.0f);
    EXPECT_FLOAT_EQ(step.T, 1.5f);
}

TEST(CPhysBodyStateVector, AlignsQuaternionsOnly)
{
    CPhysBodyStateVector v, ref;
    ASSERT_TRUE(v.Resize(5, true, false, false));
    ASSERT_TRUE(ref.Resize(5, true, false, false));
    const float x[5] = {-1, 0, 0, 0, -2};
    const float r[5] = {1, 0, 0, 0, 2};
    std::copy(x, x + 5, v.X);
    std::copy(r, r + 5, ref.X);
    v.AddQuaternion(0);
    v.AddQuaternion(2);   // 2 + 3 is past the end: refused
    // A quaternion and its negative are the same rotation, so v is flipped when its dot product
    // with ref is negative, here -1. X[4] also has the opposite sign but lies outside the
    // quaternion and stays -2.
    v.AlignQuaternions(ref);
    EXPECT_FLOAT_EQ(v.X[0], 1.0f);
    EXPECT_FLOAT_EQ(v.X[1], 0.0f);
    EXPECT_FLOAT_EQ(v.X[4], -2.0f);
    EXPECT_EQ(v.Quaternions().size(), 1u);
}

TEST(CPhysBodyStateVector, InterpolatesQuaternionsSphericallyAndTheRestLinearly)
{
    CPhysBodyStateVector a, b, out;
    for (CPhysBodyStateVector* v : {&a, &b, &out}) {
        ASSERT_TRUE(v->Resize(5, true, false, false));
        v->AddQuaternion(0);
    }
    // Identity and a quarter turn about z, then a plain value.
    const float h = std::sqrt(0.5f);
    const float xa[5] = {1, 0, 0, 0, 0};
    const float xb[5] = {h, 0, 0, h, 4};
    std::copy(xa, xa + 5, a.X);
    std::copy(xb, xb + 5, b.X);
    // Halfway along a 90 degree turn is 45 degrees, whose quaternion holds cos and sin of 22.5
    // degrees, 0.924 and 0.383. A straight blend would give 0.854 and 0.354.
    out.Interpolate(0.5f, a, b);
    EXPECT_NEAR(out.X[0], std::cos(3.14159265f / 8), 1e-5);
    EXPECT_NEAR(out.X[3], std::sin(3.14159265f / 8), 1e-5);
    EXPECT_FLOAT_EQ(out.X[4], 2.0f);
    out.Interpolate(1.0f, a, b);
    EXPECT_NEAR(out.X[0], h, 1e-6);
    EXPECT_FLOAT_EQ(out.X[4], 4.0f);

    // A range that starts past the quaternion still blends its plain values.
    out.SetRange(4, 5);
    // A marker outside the range: it must still be 9 after the blend, while X[4] becomes 0.25 * 4
    // = 1.
    out.X[0] = 9.0f;
    out.Interpolate(0.25f, a, b);
    EXPECT_FLOAT_EQ(out.X[0], 9.0f);
    EXPECT_FLOAT_EQ(out.X[4], 1.0f);

    // Different layouts: nothing changes.
    CPhysBodyStateVector other;
    ASSERT_TRUE(other.Resize(5, true, false, false));
    // Both sources have five values, but other has no registered quaternion, and that alone makes
    // the layouts differ.
    out.Interpolate(0.0f, other, b);
    EXPECT_FLOAT_EQ(out.X[4], 1.0f);
}

}   // namespace
