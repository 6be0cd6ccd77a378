/*
 * Checks six-component vectors, matrices and transforms that are built from 3-vectors and 3x3
 * blocks. Of expands such an object to a plain array of doubles, Mul and Transposed work out the
 * expected result there, and ExpectNear compares it with the expanded output of the class. Several
 * cases also use one object as both operand and result, or check that a failed inversion leaves
 * its target alone.
 */
#include "libvorrel/core/math/SpatialMatrix.h"
#include "libvorrel/core/math/SpatialTransform.h"
#include "libvorrel/core/math/SpatialVector.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

#include <cmath>

// Every product is checked against the same computation on plain 6x6 matrices.
namespace {

struct Mat6
{
    // The zero start is relied on: Mul adds into its result, and Identity6 sets only the diagonal.
    double a[6][6] = {};
};

struct Vec6
{
    double a[6] = {};
};

// Matrix3 stores its columns one after another, hence m[3 * c + r]. For example a[4][2] is row 1,
// column 2 of the bottom-left block, which is b2.m[7].
Mat6 FromBlocks(const Matrix3& b0, const Matrix3& b1, const Matrix3& b2, const Matrix3& b3)
{
    Mat6 m;
    const Matrix3* blocks[2][2] = {{&b0, &b1}, {&b2, &b3}};
    for (int br = 0; br < 2; ++br)
        for (int bc = 0; bc < 2; ++bc)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m.a[3 * br + r][3 * bc + c] = blocks[br][bc]->m[3 * c + r];
    return m;
}

Mat6 Of(const SpatialMatrix& s)
{
    return FromBlocks(s.topLeft, s.topRight, s.bottomLeft, s.bottomRight);
}

Mat6 Of(const SpatialTransform& x)   // Y = [[E, 0], [-E [r]x, E]]
{
    Matrix3 skew, ek, zero;
    skew.SetSkew(x.r);
    // E stands on the left of the skew matrix; the order matters because matrix products do not
    // commute.
    ek.Multiply(x.E, skew);
    ek.Scale(-1.0f);
    zero.SetZero();
    return FromBlocks(x.E, zero, ek, x.E);
}

Vec6 Of(const SpatialVector& v)
{
    Vec6 out;
    // top fills components 0 to 2 and bottom 3 to 5, matching the block order in FromBlocks.
    const float f[6] = {v.top.x, v.top.y, v.top.z, v.bottom.x, v.bottom.y, v.bottom.z};
    for (int i = 0; i < 6; ++i)
        out.a[i] = f[i];
    return out;
}

Mat6 Mul(const Mat6& x, const Mat6& y)
{
    Mat6 out;
    // The sums run in double, so their rounding is small beside that of the float code under test.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            for (int k = 0; k < 6; ++k)
                out.a[r][c] += x.a[r][k] * y.a[k][c];
    return out;
}

Vec6 Mul(const Mat6& x, const Vec6& v)
{
    Vec6 out;
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 6; ++k)
            out.a[r] += x.a[r][k] * v.a[k];
    return out;
}

Mat6 Transposed(const Mat6& x)
{
    Mat6 out;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            out.a[r][c] = x.a[c][r];
    return out;
}

Mat6 Identity6()
{
    Mat6 out;
    for (int i = 0; i < 6; ++i)
        out.a[i][i] = 1.0;
    return out;
}

void ExpectNear(const Mat6& x, const Mat6& y, double tol)
{
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(x.a[r][c], y.a[r][c], tol) << "row " << r << " column " << c;
}

void ExpectNear(const Vec6& x, const Vec6& y, double tol)
{
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(x.a[i], y.a[i], tol) << "component " << i;
}

Matrix3 RandomMatrix(TestRandom& rnd)
{
    Matrix3 m;
    for (float& e : m.m)
        e = rnd.Uniform(-2.0f, 2.0f);
    return m;
}

SpatialTransform RandomTransform(TestRandom& rnd)
{
    SpatialTransform x;
    Vector3 axis = rnd.Vec(-1, 1);
    // A unit axis is needed for E to be a rotation.
    axis.Normalize();
    x.E.MakeRotation(axis, rnd.Uniform(-3.0f, 3.0f));
    x.r = rnd.Vec(-2, 2);
    return x;
}

SpatialVector RandomVector(TestRandom& rnd)
{
    return SpatialVector(rnd.Vec(-2, 2), rnd.Vec(-2, 2));
}

SpatialMatrix RandomSymmetric(TestRandom& rnd)
{
    SpatialMatrix m;
    m.topLeft = RandomMatrix(rnd);
    Matrix3 t;
    t.SetTranspose(m.topLeft);
    // Adding its transpose makes a diagonal block symmetric. With topRight set to the transpose of
    // bottomLeft further down, the whole 6x6 matrix is symmetric.
    m.topLeft.Add(t);
    m.bottomRight = RandomMatrix(rnd);
    t.SetTranspose(m.bottomRight);
    m.bottomRight.Add(t);
    m.bottomLeft = RandomMatrix(rnd);
    m.topRight.SetTranspose(m.bottomLeft);
    return m;
}

} // namespace

TEST(SpatialVector, SetAndPlainDot)
{
    SpatialVector v;
    v.Set(1, 2, 3, 4, 5, 6);
    SpatialVector w(Vector3(1, 0, 1), Vector3(0, 1, 0));
    // The dot product pairs top with top and bottom with bottom: (1 + 3) + 5 = 9.
    EXPECT_EQ(v.Dot(w), 1.0f + 3.0f + 5.0f);
    SpatialVector copy;
    copy = v;
    EXPECT_EQ(copy.bottom.z, 6.0f);
    copy.Set(Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_EQ(copy.Dot(v), 15.0f);
}

TEST(SpatialMatrix, TransformAndOuterProductMatchSixBySix)
{
    TestRandom rnd(31);
    SpatialMatrix m;
    m.topLeft = RandomMatrix(rnd);
    m.topRight = RandomMatrix(rnd);
    m.bottomLeft = RandomMatrix(rnd);
    m.bottomRight = RandomMatrix(rnd);
    SpatialVector v = RandomVector(rnd), out;
    m.Transform(v, out);
    ExpectNear(Of(out), Mul(Of(m), Of(v)), 1e-5);
    // Both halves of the input feed both halves of the output, so writing into v must not disturb
    // values still to be read.
    m.Transform(v, v);   // in place
    ExpectNear(Of(v), Of(out), 0.0);

    SpatialVector zero(Vector3(0, 0, 0), Vector3(0, 0, 0));
    m.Transform(zero, out);
    ExpectNear(Of(out), Vec6(), 0.0);

    SpatialVector a = RandomVector(rnd), b = RandomVector(rnd);
    SpatialMatrix outer;
    outer.SetOuterProduct(a, b);
    Mat6 expected;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            expected.a[r][c] = Of(a).a[r] * Of(b).a[c];
    ExpectNear(Of(outer), expected, 1e-5);

    SpatialMatrix sum = m;
    sum.Add(outer);
    // Adding m and taking it away again leaves outer except for rounding, so the comparison needs
    // a tolerance.
    sum.Subtract(m);
    ExpectNear(Of(sum), Of(outer), 1e-5);
    sum.SetZero();
    ExpectNear(Of(sum), Mat6(), 0.0);
}

TEST(SpatialMatrix, BlockDiagonalKeepsTheHalvesApart)
{
    SpatialMatrix m;
    m.SetZero();
    m.topLeft.SetDiagonal(2.0f);
    m.bottomRight.SetDiagonal(Vector3(1, 2, 3));
    SpatialVector v(Vector3(1, 1, 1), Vector3(1, 1, 1)), out;
    m.Transform(v, out);
    EXPECT_VEC3_NEAR(out.top, Vector3(2, 2, 2), 0.0f);
    EXPECT_VEC3_NEAR(out.bottom, Vector3(1, 2, 3), 0.0f);
}

TEST(SpatialMatrix, InverseTimesOriginalIsIdentity)
{
    TestRandom rnd(41);
    for (int n = 0; n < 10; ++n) {
        SpatialMatrix m;
        m.topLeft = RandomMatrix(rnd);
        m.topRight = RandomMatrix(rnd);
        m.bottomLeft = RandomMatrix(rnd);
        m.bottomRight = RandomMatrix(rnd);
        m.topLeft.Add(Matrix3(4, 0, 0, 0, 4, 0, 0, 0, 4));   // well conditioned
        m.bottomRight.Add(Matrix3(4, 0, 0, 0, 4, 0, 0, 0, 4));
        SpatialMatrix inv;
        // ASSERT ends the test here on failure, since inv would then hold no inverse to compare.
        ASSERT_TRUE(inv.SetInverse(m));
        ExpectNear(Mul(Of(m), Of(inv)), Identity6(), 1e-4);
        SpatialMatrix self = m;
        ASSERT_TRUE(self.SetInverse(self));   // m may be this
        ExpectNear(Of(self), Of(inv), 1e-6);
    }
    SpatialMatrix identity, inv;
    identity.SetZero();
    identity.topLeft.SetDiagonal(1.0f);
    identity.bottomRight.SetDiagonal(1.0f);
    ASSERT_TRUE(inv.SetInverse(identity));
    ExpectNear(Of(inv), Identity6(), 0.0);
}

TEST(SpatialMatrix, SingularBlocksLeaveThisUnchanged)
{
    SpatialMatrix kept;
    kept.SetZero();
    // The 7s differ from both zero and the identity, so a write to the target would show.
    kept.topLeft.SetDiagonal(7.0f);
    const Mat6 before = Of(kept);

    SpatialMatrix m;
    m.SetZero();
    m.topLeft.SetDiagonal(1.0f);
    // SetInverse needs bottomRight to be invertible by itself; the 0 on its diagonal makes the
    // call return false.
    m.bottomRight.SetDiagonal(Vector3(1, 1, 0));   // singular bottom-right block
    EXPECT_FALSE(kept.SetInverse(m));
    ExpectNear(Of(kept), before, 0.0);

    m.bottomRight.SetDiagonal(1.0f);
    // The Schur complement is topLeft - topRight * inverse(bottomRight) * bottomLeft. The
    // off-diagonal blocks are 0, so a zero topLeft leaves nothing to invert although bottomRight
    // is now regular.
    m.topLeft.SetZero();   // Schur complement 0
    EXPECT_FALSE(kept.SetInverse(m));
    ExpectNear(Of(kept), before, 0.0);
}

TEST(SpatialTransform, MotionForceAndInertiaMatchSixBySix)
{
    TestRandom rnd(51);
    for (int n = 0; n < 10; ++n) {
        SpatialTransform x = RandomTransform(rnd);
        Mat6 y = Of(x);
        SpatialVector v = RandomVector(rnd), f = RandomVector(rnd), out;
        x.TransformMotion(v, out);
        ExpectNear(Of(out), Mul(y, Of(v)), 1e-5);
        SpatialVector force;
        x.TransformForce(f, force);
        ExpectNear(Of(force), Mul(Transposed(y), Of(f)), 1e-5);
        // The force transform is the transpose of the motion transform.
        EXPECT_NEAR(out.Dot(f), v.Dot(force), 1e-4f);

        SpatialMatrix inertia = RandomSymmetric(rnd), moved;
        x.TransformInertia(inertia, moved);
        // The expected value is transpose(Y) * inertia * Y, and it is tried with symmetric
        // matrices only.
        ExpectNear(Of(moved), Mul(Transposed(y), Mul(Of(inertia), y)), 1e-4);
    }
}

TEST(SpatialTransform, KnownMotionAndPoint)
{
    SpatialTransform x;
    // Only r is set, so the expected values rely on E starting as the identity. The bottom part is
    // then -(r x top) = -((1, 0, 0) x (0, 0, 1)) = (0, 1, 0).
    x.r = Vector3(1, 0, 0);
    SpatialVector v(Vector3(0, 0, 1), Vector3(0, 0, 0)), out;
    x.TransformMotion(v, out);
    EXPECT_VEC3_NEAR(out.top, Vector3(0, 0, 1), 0.0f);
    EXPECT_VEC3_NEAR(out.bottom, Vector3(0, 1, 0), 0.0f);

    // E turns x to y, so its transpose takes (0, 1, 0) to (1, 0, 0), and adding r gives (2, 0, 0).
    x.E.MakeRotation(Vector3(0, 0, 1), PI_F / 2.0f);
    Vector3 p;
    x.TransformPoint(Vector3(0, 1, 0), p);   // transpose(E) p + r
    EXPECT_VEC3_NEAR(p, Vector3(2, 0, 0), 1e-6f);
}

TEST(SpatialTransform, ComposeMultipliesTheSixBySixForms)
{
    TestRandom rnd(61);
    for (int n = 0; n < 10; ++n) {
        SpatialTransform a = RandomTransform(rnd), b = RandomTransform(rnd), c;
        // Compose(a, b) acts like the product of the 6x6 forms, so b is applied first.
        c.Compose(a, b);
        ExpectNear(Of(c), Mul(Of(a), Of(b)), 1e-5);
        // A default-constructed transform is the identity, and composing with it on either side
        // has to give a back.
        SpatialTransform identity;
        c.Compose(a, identity);
        ExpectNear(Of(c), Of(a), 1e-6);
        c.Compose(identity, a);
        ExpectNear(Of(c), Of(a), 1e-6);
        SpatialTransform self = a;
        self.Compose(self, b);   // this may be an operand
        ExpectNear(Of(self), Mul(Of(a), Of(b)), 1e-5);
        self.SetIdentity();
        ExpectNear(Of(self), Identity6(), 0.0);
    }
}
