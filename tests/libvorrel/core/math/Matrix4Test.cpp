/*
 * Checks single-precision 4x4 matrices, their conversions to and from double matrices, and
 * inverse, product and point transform in double precision. Elements are stored column by column
 * and act on column vectors, so element (row, column) is at index 4 * column + row and the
 * translation sits at 12, 13 and 14. Many cases push a point through a matrix and compare it with
 * a result worked out by hand; inverses are multiplied back to the identity instead. A tolerance
 * of 0 asks for an exact result.
 */
#include "libvorrel/core/math/Matrix3d.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Matrix4d.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

#include <cmath>
#include <limits>

namespace {

const Vector3 Z_AXIS(0.0f, 0.0f, 1.0f);

Vector3 Moved(const Matrix4& m, const Vector3& p)
{
    Vector3 out;
    m.TransformPoint(p, out);
    return out;
}

Matrix4 Product(const Matrix4& a, const Matrix4& b)   // a * b
{
    Matrix4 out;
    a.PreMultiply(b, out);
    return out;
}

} // namespace

TEST(Matrix4, ConstructorTakesStorageOrder)
{
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[3], 4.0f);
    EXPECT_EQ(m[12], 13.0f);
    // Transposing swaps indices 4 * c + r and 4 * r + c: the 5 at index 4 moves to 1, and the 13
    // at index 12 moves to 3.
    m.Transpose();
    EXPECT_EQ(m[1], 5.0f);
    EXPECT_EQ(m[4], 2.0f);
    EXPECT_EQ(m[15], 16.0f);
    EXPECT_EQ(m[3], 13.0f);
}

TEST(Matrix4, RotationOfNinetyDegreesAboutZ)
{
    Matrix4 deg, rad;
    deg.MakeRotationDeg(90.0f, Z_AXIS);
    rad.MakeRotation(PI_F / 2.0f, Z_AXIS);
    EXPECT_TRUE(deg.Equals(rad, 1e-7f));
    Vector4 out;
    deg.Transform(Vector4(1.0f, 0.0f, 0.0f, 1.0f), out);
    EXPECT_NEAR(out.x, 0.0f, 1e-7f);
    EXPECT_NEAR(out.y, 1.0f, 1e-7f);
    EXPECT_NEAR(out.z, 0.0f, 1e-7f);
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_EQ(deg[12], 0.0f);
    EXPECT_EQ(deg[15], 1.0f);
}

TEST(Matrix4, RotationsAboutEachAxisAreRightHanded)
{
    struct Case { Vector3 axis; Vector3 from; Vector3 to; };
    // A quarter turn takes y to z about x, z to x about y, and y to -x about z. About -z it runs
    // the other way, so x goes to -y.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Matrix4 m;
        m.MakeRotation(PI_F / 2.0f, c.axis);
        EXPECT_VEC3_NEAR(Moved(m, c.from), c.to, 1e-6f);
        Matrix3 m3;
        // Matrix3 takes the axis before the angle, the reverse of Matrix4, and both results have
        // to agree exactly.
        m3.MakeRotation(c.axis, PI_F / 2.0f);
        ExpectMatrix3Near(m3, Matrix3(m), 0.0f);
    }
}

TEST(Matrix4, TranslateThenRotateActsInTheTranslatedFrame)
{
    Matrix4 tr = MATRIX4_IDENTITY;
    tr.Translate(1.0f, 0.0f, 0.0f);
    // Rotate multiplies on the right, giving T * R: the point (1, 0, 0) turns to (0, 1, 0) and
    // then shifts to (1, 1, 0), while the translation column stays as it was.
    tr.Rotate(PI_F / 2.0f, Z_AXIS);
    EXPECT_VEC3_NEAR(Vector3(tr[12], tr[13], tr[14]), Vector3(1.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_VEC3_NEAR(Moved(tr, Vector3(0.0f, 0.0f, 0.0f)), Vector3(1.0f, 0.0f, 0.0f), 1e-7f);
    EXPECT_VEC3_NEAR(Moved(tr, Vector3(1.0f, 0.0f, 0.0f)), Vector3(1.0f, 1.0f, 0.0f), 1e-6f);

    Matrix4 rt = MATRIX4_IDENTITY;
    rt.Rotate(PI_F / 2.0f, Z_AXIS);
    rt.Translate(Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_VEC3_NEAR(Moved(rt, Vector3(0.0f, 0.0f, 0.0f)), Vector3(0.0f, 1.0f, 0.0f), 1e-6f);
}

TEST(Matrix4, PostAndPreMultiplyComposeInOppositeOrders)
{
    Matrix4 t, r, post, pre;
    t.MakeTranslation(1.0f, 0.0f, 0.0f);
    r.MakeRotation(PI_F / 2.0f, Z_AXIS);
    t.PostMultiply(r, post);   // r * t: translate first, then rotate
    t.PreMultiply(r, pre);     // t * r: rotate first, then translate
    EXPECT_VEC3_NEAR(Moved(post, Vector3(0.0f, 0.0f, 0.0f)), Vector3(0.0f, 1.0f, 0.0f), 1e-6f);
    EXPECT_VEC3_NEAR(Moved(pre, Vector3(0.0f, 0.0f, 0.0f)), Vector3(1.0f, 0.0f, 0.0f), 1e-6f);
    EXPECT_VEC3_NEAR(Moved(pre, Vector3(0.0f, 1.0f, 0.0f)), Vector3(0.0f, 0.0f, 0.0f), 1e-6f);

    // The one-argument forms write back into the matrix and have to match the two-argument forms
    // exactly, since == allows no tolerance.
    Matrix4 inPlace = t;
    inPlace.PostMultiply(r);
    EXPECT_TRUE(inPlace == post);
    inPlace = t;
    inPlace.PreMultiply(r);
    EXPECT_TRUE(inPlace == pre);
}

TEST(Matrix4, PostMultiplyByItselfSquares)
{
    Matrix4 m(1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 1, 2, 3, 1);
    // The copy keeps the operand apart from the target, so expected comes from a product without
    // aliasing. m.PostMultiply(m) has to match it although it overwrites its own operand.
    Matrix4 copy = m, expected;
    m.PostMultiply(copy, expected);
    m.PostMultiply(m);
    EXPECT_TRUE(m == expected);
    // Row 1 of m is (2, 1, 0, 2), column 0 is (1, 2, 0, 0): element (1, 0) of the square is 4.
    EXPECT_EQ(expected[1], 4.0f);
}

TEST(Matrix4, ScaleTranslationAndBlends)
{
    Matrix4 m;
    m.MakeScale(Vector3(2.0f, 3.0f, 4.0f));
    EXPECT_VEC3_NEAR(Moved(m, Vector3(1.0f, 1.0f, 1.0f)), Vector3(2.0f, 3.0f, 4.0f), 0.0f);
    m.SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_VEC3_NEAR(Moved(m, Vector3(1.0f, 1.0f, 1.0f)), Vector3(3.0f, 5.0f, 7.0f), 0.0f);
    // (1, 1, 1) becomes (2, 2, 2), then (4, 6, 8) by the older scale, then (5, 8, 11) by the
    // translation, which is not scaled itself.
    m.Scale(2.0f);   // this * scale: the scale acts first
    EXPECT_VEC3_NEAR(Moved(m, Vector3(1.0f, 1.0f, 1.0f)), Vector3(5.0f, 8.0f, 11.0f), 0.0f);

    Matrix4 a, b, blend;
    a.MakeTranslation(Vector3(2.0f, 0.0f, 0.0f));
    b.MakeTranslation(0.0f, 4.0f, 0.0f);
    // The blend is a weighted sum of the elements: 0.25 * 2 = 0.5 and 0.75 * 4 = 3. The diagonal
    // stays 1 because the weights add up to 1.
    blend.SetBlend(a, 0.25f, b, 0.75f);
    EXPECT_VEC3_NEAR(Vector3(blend[12], blend[13], blend[14]), Vector3(0.5f, 3.0f, 0.0f), 0.0f);
    EXPECT_EQ(blend[0], 1.0f);
    a.AddScaled(b, 2.0f);
    EXPECT_EQ(a[13], 8.0f);
    EXPECT_EQ(a[0], 3.0f);
    Matrix4 zero;
    zero.SetZero();
    EXPECT_EQ(zero[15], 0.0f);
}

TEST(Matrix4, TransformPointDividesByW)
{
    // A projective matrix whose w row copies z.
    Matrix4 m = MATRIX4_IDENTITY;
    // Index 11 is row 3, column 2. The point (2, 4, 2) therefore gets w = 2 and comes out as (1,
    // 2, 1).
    m[11] = 1.0f;
    m[15] = 0.0f;
    EXPECT_VEC3_NEAR(Moved(m, Vector3(2.0f, 4.0f, 2.0f)), Vector3(1.0f, 2.0f, 1.0f), 0.0f);
    Vector3 p(2.0f, 4.0f, 2.0f);
    m.TransformPoint(p);
    EXPECT_VEC3_NEAR(p, Vector3(1.0f, 2.0f, 1.0f), 0.0f);
    Vector4 v(1.0f, 2.0f, 3.0f, 1.0f);
    m.Transform(v);
    EXPECT_EQ(v.w, 3.0f);
}

TEST(Matrix4, NormalsIgnoreTranslationAndComeOutUnit)
{
    Matrix4 m;
    m.MakeRotation(PI_F / 2.0f, Z_AXIS);
    m.Translate(5.0f, 5.0f, 5.0f);
    m.Scale(3.0f);
    Vector3 v(1.0f, 0.0f, 0.0f);
    // RotateVector applies the upper 3x3 part as it is, so the scale of 3 stays in the vector; the
    // normal below comes out with length 1.
    m.RotateVector(v);
    EXPECT_VEC3_NEAR(v, Vector3(0.0f, 3.0f, 0.0f), 1e-6f);
    Vector3 pOut, nOut;
    m.TransformPointAndNormal(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), pOut, nOut);
    EXPECT_VEC3_NEAR(nOut, Vector3(0.0f, 1.0f, 0.0f), 1e-6f);
    EXPECT_VEC3_NEAR(pOut, Vector3(-5.0f, 5.0f, 5.0f), 1e-5f);
}

TEST(Matrix4, GeneralInverseTimesOriginalIsIdentity)
{
    const Matrix4 cases[] = {
        Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1),
        Matrix4(1, 2, 0, 1, 0, 1, 3, 0, 4, 0, 1, 2, 1, 2, 3, 1),   // not affine
        Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, -2, 0.5f, 1),
    };
    for (const Matrix4& m : cases) {
        Matrix4 inv;
        EXPECT_EQ(Matrix4Invert(m, inv), 0);
        ExpectMatrix4Near(Product(m, inv), MATRIX4_IDENTITY, 1e-5f);
        ExpectMatrix4Near(Product(inv, m), MATRIX4_IDENTITY, 1e-5f);
        Matrix4 inPlace = m;
        // The output may be the matrix itself, and the elements have to equal those of the
        // separate inversion exactly.
        EXPECT_EQ(inPlace.GetInverse(inPlace), 0);
        EXPECT_TRUE(inPlace == inv);
    }
}

TEST(Matrix4, InverseOfASingularMatrixIsNotFinite)
{
    // Column 1 is twice column 0, so the determinant is 0. The return value is 0 as for a regular
    // matrix, so only the elements tell the two apart.
    Matrix4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 1);
    Matrix4 inv;
    EXPECT_EQ(Matrix4Invert(singular, inv), 0);
    bool anyNonFinite = false;
    for (float e : inv.m)
        anyNonFinite = anyNonFinite || !std::isfinite(e);
    EXPECT_TRUE(anyNonFinite);
}

TEST(Matrix4, AffineInverseHasASingularityThreshold)
{
    // Determinant 0.00005: below the threshold, the result is the identity.
    Matrix4 tiny;
    tiny.MakeScale(Vector3(0.05f, 0.01f, 0.1f));
    tiny.SetTranslation(1.0f, 2.0f, 3.0f);
    Matrix4 out(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(tiny.GetAffineInverse(out), 0);
    EXPECT_TRUE(out == MATRIX4_IDENTITY);

    // Determinant 0.0002: inverted, translation included.
    Matrix4 small;
    small.MakeScale(Vector3(0.1f, 0.02f, 0.1f));
    // A rotation has determinant 1, so 0.1 * 0.02 * 0.1 = 0.0002 is unchanged. Setting the
    // translation afterwards keeps it at exactly (1, 2, 3).
    small.Rotate(0.3f, Vector3(0.0f, 0.6f, 0.8f));
    small.SetTranslation(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(small.GetAffineInverse(out), 0);
    ExpectMatrix4Near(Product(out, small), MATRIX4_IDENTITY, 1e-4f);
    EXPECT_VEC3_NEAR(Moved(out, Vector3(1.0f, 2.0f, 3.0f)), Vector3(0.0f, 0.0f, 0.0f), 1e-4f);

    // The bottom row is ignored.
    Matrix4 skewed = MATRIX4_IDENTITY;
    // Index 3 is row 3, column 0, so the 5 has no effect and out gets 0 there. With an identity
    // 3x3 part the translation is merely negated.
    skewed[3] = 5.0f;
    skewed[12] = 2.0f;
    EXPECT_EQ(skewed.GetAffineInverse(out), 0);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[12], -2.0f);
}

TEST(Matrix4, EqualityExactAndWithTolerance)
{
    Matrix4 a = MATRIX4_IDENTITY, b = MATRIX4_IDENTITY;
    EXPECT_TRUE(a == b);
    b[6] = 0.001f;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.Equals(b, 0.001f));
    EXPECT_FALSE(a.Equals(b, 0.0009f));
    a[6] = std::numeric_limits<float>::quiet_NaN();
    // After the copy both hold the same NaN, yet == is false: it compares floats, not bytes.
    b = a;
    EXPECT_FALSE(a == b);
}

TEST(Matrix4, OrthonormalizeRowsKeepsTheFirstRowDirection)
{
    Matrix4 m(2, 0.1f, 0, 0, 0, 3, 0.2f, 0, 0.1f, 0, 0.5f, 0, 4, 5, 6, 1);
    m.OrthonormalizeRows();
    // A row is gathered with a stride of 4. The first row is only scaled to length 1; the other
    // two give way to become perpendicular.
    Vector3 rows[3] = {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(rows[i].Dot(rows[j]), i == j ? 1.0f : 0.0f, 1e-6f);
    Vector3 first(2.0f, 0.0f, 0.1f);
    first.Normalize();
    EXPECT_VEC3_NEAR(rows[0], first, 1e-6f);
    EXPECT_EQ(m[12], 4.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(Matrix4, ConversionsFromDoubleMatrices)
{
    Matrix3d d;
    for (int k = 0; k < 9; ++k)
        d[k] = k + 1;
    Matrix4 m(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    m.FromMatrix3d(d);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[2], 3.0f);
    // The fourth row is skipped between columns, so d[3] = 4 lands at index 4 and d[8] = 9 at
    // index 10.
    EXPECT_EQ(m[4], 4.0f);
    EXPECT_EQ(m[10], 9.0f);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[14], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
    m.FromMatrix3dTransposed(d);
    EXPECT_EQ(m[1], 4.0f);
    EXPECT_EQ(m[4], 2.0f);

    Matrix4d dm;
    for (int k = 0; k < 16; ++k)
        dm[k] = k * 0.5;
    Matrix4 fm(dm);
    EXPECT_EQ(fm[7], 3.5f);
    Matrix4d back(fm);
    EXPECT_EQ(back[7], 3.5);
}

TEST(Matrix4d, InverseProductAndPointTransform)
{
    Matrix4d m(Matrix4(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 1, 1, 1));
    Matrix4d inv;
    EXPECT_EQ(m.GetInverse(inv), 0);
    Vector3d p(3.0, 5.0, 9.0);
    m.TransformPoint(p);
    EXPECT_DOUBLE_EQ(p.x, 7.0);
    EXPECT_DOUBLE_EQ(p.y, 21.0);
    EXPECT_DOUBLE_EQ(p.z, 73.0);
    inv.TransformPoint(p);
    EXPECT_DOUBLE_EQ(p.x, 3.0);
    EXPECT_DOUBLE_EQ(p.z, 9.0);

    Matrix4d product = inv;
    product.PostMultiply(m);   // m * inv
    Matrix4d identity;
    identity.SetIdentity();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(product[k], identity[k], 1e-12);

    Vector4d out;
    Matrix4dTransform(identity, Vector4d(1.0, 2.0, 3.0, 4.0), out);
    EXPECT_EQ(out.w, 4.0);
    Matrix4d singular;
    singular.SetIdentity();
    // A zero on the diagonal makes the determinant 0; at least one of the two elements looked at
    // below has to be non-finite.
    singular[10] = 0.0;
    Matrix4dInvert(singular, inv);
    EXPECT_FALSE(std::isfinite(inv[0]) && std::isfinite(inv[10]));
}
