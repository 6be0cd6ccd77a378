/*
 * Takes affine matrices apart into position, rotation, stretch and mirror sign, and checks the
 * parts against the input. Compose builds matrices from known parts, and the constant MATRICES
 * table feeds both the Transform round trip and the direct check of DecomposeAffine, which reads a
 * row-major array made by ToRowMajor. Determinant3 supplies the expected sign independently of the
 * decomposition. The tests share nothing else, so their order doesn't matter.
 */
#include "libvorrel/core/math/AffineDecomposition.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Transform.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

#include <cmath>

namespace {

// Each step acts in the local space of the one before, so a point is scaled first, then rotated,
// then moved, and the translation stays exactly as passed. The axis is normalized in a copy, which
// lets callers write {1, 2, 3}.
Matrix4 Compose(const Vector3& translation, float angle, const Vector3& axis, const Vector3& scale)
{
    Matrix4 m;
    m.MakeTranslation(translation);
    Vector3 unit = axis;
    unit.Normalize();
    m.Rotate(angle, unit);
    m.Scale(scale);
    return m;
}

// Matrix4 keeps its columns one after another, so m[12], the x translation, lands in a[0][3].
void ToRowMajor(const Matrix4& m, float a[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = m.m[4 * c + r];
}

// Expands the upper-left 3x3 block along its first row, m[0], m[4], m[8]. Rotation leaves the
// value alone, so it is the product of the scales: {-1, 2, 2} gives -4 and sign -1, while {-2,
// -0.5, 1.5} gives +1.5 and sign +1.
float Determinant3(const Matrix4& m)
{
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

const Matrix4 MATRICES[] = {
    Compose({1, 2, 3}, 0.7f, {1, 2, 3}, {1, 1, 1}),
    Compose({-4, 0, 1}, 2.0f, {0, 0, 1}, {2, 3, 0.5f}),
    Compose({0, 0, 0}, 1.0f, {1, 0, 0}, {-1, 2, 2}),       // mirror
    Compose({5, -5, 2}, 2.8f, {1, 1, 0}, {3, 3, 3}),        // uniform scale
    Compose({0, 1, 0}, 0.4f, {0, 1, 1}, {-2, -0.5f, 1.5f}), // mirror
    Matrix4(1, 0.5f, 0, 0, 0.3f, 1, 0, 0, 0, 0.2f, 1, 0, 7, 8, 9, 1),   // shear
};

} // namespace

TEST(Transform, RecomposesTheMatrixItWasSetFrom)
{
    for (const Matrix4& m : MATRICES) {
        Transform node;
        node.SetFromMatrix(m);
        EXPECT_EQ(node.position.w, 1.0f);
        EXPECT_EQ(node.sign, Determinant3(m) < 0.0f ? -1.0f : 1.0f);
        float q2 = node.rotation.x * node.rotation.x + node.rotation.y * node.rotation.y +
                   node.rotation.z * node.rotation.z + node.rotation.w * node.rotation.w;
        // Only the length is checked, because q and -q stand for the same rotation and either may
        // come back.
        EXPECT_NEAR(q2, 1.0f, 1e-5f);
        Matrix4 back;
        node.GetMatrix(back);
        ExpectMatrix4Near(back, m, 1e-5f);
    }
}

// The scales multiply to -2 * 3 * 1.5 = -9. A unit quaternion can't hold a mirror, so the minus
// has to end up in sign and the rotation keeps determinant +1.
TEST(Transform, MirroredScaledMatrixDecomposesWithSignMinusOne)
{
    Matrix4 m = Compose({1, -2, 0.5f}, 0.9f, {0, 1, 0}, {-2, 3, 1.5f});
    ASSERT_LT(Determinant3(m), 0.0f);
    Transform node;
    node.SetFromMatrix(m);
    EXPECT_EQ(node.sign, -1.0f);
    Matrix4 rotation;
    node.rotation.ToMatrix4(rotation);
    EXPECT_NEAR(Determinant3(rotation), 1.0f, 1e-5f);   // a proper rotation
    // The stretch is symmetric and the translation sits in the position.
    EXPECT_NEAR(node.stretch[1], node.stretch[4], 1e-6f);
    EXPECT_NEAR(node.stretch[2], node.stretch[8], 1e-6f);
    EXPECT_EQ(node.stretch[15], 1.0f);
    EXPECT_EQ(node.stretch[12], 0.0f);
    EXPECT_VEC3_NEAR(Vector3(node.position.x, node.position.y, node.position.z),
                     Vector3(1.0f, -2.0f, 0.5f), 0.0f);
    Matrix4 back;
    node.GetMatrix(back);
    ExpectMatrix4Near(back, m, 1e-5f);
}

// At t = 0 the result must be a, and userValue must survive because it is not part of the blend.
// At t = 0.5 the y position is (0 + 2) / 2 = 1.
TEST(Transform, InterpolateBlendsComponentsAndKeepsTheFirstSign)
{
    Transform a, b;
    a.SetFromMatrix(Compose({0, 0, 0}, 0.2f, {0, 0, 1}, {1, 1, 1}));
    b.SetFromMatrix(Compose({4, 2, 0}, 1.2f, {0, 0, 1}, {-3, 3, 3}));
    ASSERT_EQ(b.sign, -1.0f);
    Transform mid;
    mid.userValue = 77;
    mid.Interpolate(a, b, 0.0f);
    EXPECT_EQ(mid.userValue, 77u);
    EXPECT_NEAR(mid.position.x, a.position.x, 0.0f);
    EXPECT_NEAR(mid.rotation.z, a.rotation.z, 1e-6f);
    EXPECT_NEAR(mid.rotation.w, a.rotation.w, 1e-6f);
    ExpectMatrix4Near(mid.stretch, a.stretch, 0.0f);
    EXPECT_EQ(mid.sign, 1.0f);
    // The sign is taken from a, not blended, so even at t = 1 the result is not b: it has b's
    // position but still sign +1. A blended sign would pass through 0 halfway and collapse the
    // matrix.
    mid.Interpolate(a, b, 1.0f);
    EXPECT_EQ(mid.sign, 1.0f);
    EXPECT_NEAR(mid.position.x, 4.0f, 1e-6f);
    mid.Interpolate(a, b, 0.5f);
    EXPECT_NEAR(mid.position.y, 1.0f, 1e-6f);
    EXPECT_NEAR(mid.stretch[0], (a.stretch[0] + b.stretch[0]) / 2.0f, 1e-6f);
    float out[4];
    EXPECT_EQ(mid.GetAxisAngle(out), out);
}

TEST(Transform, DecompositionOfAPureStretch)
{
    Matrix4 m;
    m.MakeScale(Vector3(2.0f, 3.0f, 4.0f));
    m.SetTranslation(1.0f, 2.0f, 3.0f);
    float a[4][4];
    ToRowMajor(m, a);
    AffineDecomposition parts;
    DecomposeAffine(a, parts);
    EXPECT_EQ(parts.f, 1.0f);
    EXPECT_EQ(parts.t[0], 1.0f);
    EXPECT_EQ(parts.t[2], 3.0f);
    EXPECT_EQ(parts.t[3], 0.0f);
    // No rotation is left over here, and the identity quaternion may have w = 1 or w = -1, hence
    // the absolute value.
    EXPECT_NEAR(std::fabs(parts.q.w), 1.0f, 1e-6f);
    EXPECT_NEAR(parts.S[0][0], 2.0f, 1e-6f);
    EXPECT_NEAR(parts.S[1][1], 3.0f, 1e-6f);
    EXPECT_NEAR(parts.S[2][2], 4.0f, 1e-6f);
    EXPECT_EQ(parts.S[3][3], 1.0f);
    EXPECT_EQ(parts.k[3], 1.0f);
}

TEST(Transform, StretchRotationAndFactorsRebuildTheStretch)
{
    // S = U K transpose(U) whatever order the snuggle step leaves the factors in.
    for (const Matrix4& m : MATRICES) {
        float a[4][4];
        ToRowMajor(m, a);
        AffineDecomposition parts;
        DecomposeAffine(a, parts);
        Matrix4 u;
        parts.u.ToMatrix4(u);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Entry 4 * k + r is row r of U's column k, and that column is paired with factor
                // k. Reordering columns and factors together only reorders the terms, so the sum
                // holds for any order.
                float sum = 0.0f;
                for (int k = 0; k < 3; ++k)
                    sum += u.m[4 * k + r] * parts.k[k] * u.m[4 * k + c];
                EXPECT_NEAR(sum, parts.S[r][c], 2e-5f) << "row " << r << " column " << c;
            }
    }
}

// A zero scale makes the determinant 0, so the 3x3 block has no inverse and a careless division
// would leave NaN or infinity in the parts. The finite checks catch that for rank 2 and rank 1;
// the rank 2 matrix must also recompose.
TEST(Transform, RankDeficientMatricesStillDecompose)
{
    const Matrix4 flat[] = {
        Compose({1, 1, 1}, 0.5f, {0, 0, 1}, {2, 3, 0}),   // rank 2
        Compose({0, 0, 0}, 0.5f, {1, 0, 0}, {2, 0, 0}),   // rank 1
    };
    for (const Matrix4& m : flat) {
        Transform node;
        node.SetFromMatrix(m);
        for (float e : node.stretch.m)
            EXPECT_TRUE(std::isfinite(e));
        EXPECT_TRUE(std::isfinite(node.rotation.w));
    }
    Transform node;
    node.SetFromMatrix(flat[0]);
    Matrix4 back;
    node.GetMatrix(back);
    ExpectMatrix4Near(back, flat[0], 1e-5f);
}

TEST(Matrix4, RotationAxisAngleIgnoresScaleAndTranslation)
{
    // Already of unit length, so it can be compared directly with the axis that comes back.
    Vector3 axis(0.0f, 0.6f, 0.8f);
    Matrix4 m = Compose({3, 4, 5}, 1.1f, axis, {2, 2, 0.5f});
    Vector3 gotAxis;
    float angle = 0.0f;
    m.GetRotationAxisAngle(gotAxis, angle);
    EXPECT_VEC3_NEAR(gotAxis, axis, 1e-5f);
    EXPECT_NEAR(angle, 1.1f, 1e-5f);
    float out[4];
    m.GetRotationAxisAngle(out);
    EXPECT_NEAR(out[3], 1.1f, 1e-5f);

    // Changes m in place, so it has to follow the angle reads above, which need the scaled matrix.
    // The translation must survive it.
    m.RemoveScale();
    Matrix4 expected;
    expected.MakeRotation(1.1f, axis);
    expected.SetTranslation(3.0f, 4.0f, 5.0f);
    ExpectMatrix4Near(m, expected, 1e-5f);
}
