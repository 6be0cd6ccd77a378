/*
 * Verifies 3x3 matrix arithmetic in float and double, with storage by columns: row r, column c is
 * element 3 * c + r. Products are compared with a plain reference multiplication, and other
 * operations with identities such as m times its inverse or hand-computed elements. Results are
 * mostly written into the object the method is called on, so the tests declare an output matrix
 * first and fill it from the operands.
 */
#include "libvorrel/core/math/Matrix3.h"
#include "libvorrel/core/math/Matrix3d.h"
#include "libvorrel/core/math/Matrix4.h"
#include "tests/libvorrel/core/math/MathTestHelpers.h"

namespace {

// Plain row-by-column product of two 3x3 matrices for comparison.
Matrix3 Naive(const Matrix3& a, const Matrix3& b, bool transposeA, bool transposeB)
{
    // Swapping the roles of r and c in the index reads the transpose without building it.
    auto at = [](const Matrix3& m, int r, int c, bool t) { return t ? m.m[3 * r + c] : m.m[3 * c + r]; };
    Matrix3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += at(a, r, k, transposeA) * at(b, k, c, transposeB);
            out.m[3 * c + r] = sum;
        }
    return out;
}

} // namespace

TEST(Matrix3, ConstructorTakesRowsAndStoresColumns)
{
    Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m[0], 1.0f);
    // Element 1 is row 1, column 0, hence the 4 that opens the second row of arguments.
    EXPECT_EQ(m[1], 4.0f);
    EXPECT_EQ(m[2], 7.0f);
    EXPECT_EQ(m[3], 2.0f);
    Matrix3 t;
    t.SetTranspose(m);
    EXPECT_EQ(t[1], 2.0f);
    EXPECT_EQ(MATRIX3_IDENTITY[4], 1.0f);
    EXPECT_EQ(MATRIX3_IDENTITY[3], 0.0f);
}

TEST(Matrix3, FromMatrix4UpperLeftAndTransposed)
{
    Matrix4 m4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Matrix3 m(m4);
    EXPECT_EQ(m[0], 1.0f);
    // The Matrix4 arguments fill columns, unlike those of Matrix3, so the second run of four
    // starts column 1 with 5. The fourth number of each run and the whole last run are left out.
    EXPECT_EQ(m[3], 5.0f);
    EXPECT_EQ(m[8], 11.0f);
    Matrix3 t;
    t.SetTransposed(m4);
    EXPECT_EQ(t[1], 5.0f);
    EXPECT_EQ(t[3], 2.0f);
}

TEST(Matrix3, ProductsComposeAsTheirFormulasSay)
{
    Matrix3 a(1, 2, 0, -1, 3, 2, 0.5f, 0, 1);
    Matrix3 b(2, 0, 1, 1, 1, 0, 0, -2, 3);
    Matrix3 out;
    out.Multiply(a, b);
    // Zero tolerance works because the entries are small integers and halves, whose products and
    // sums are exact in float.
    ExpectMatrix3Near(out, Naive(a, b, false, false), 0.0f);
    // SetProduct transposes its first operand and MultiplyTransposed its second; Multiply
    // transposes neither.
    out.SetProduct(a, b);
    ExpectMatrix3Near(out, Naive(a, b, true, false), 0.0f);
    out.MultiplyTransposed(a, b);
    ExpectMatrix3Near(out, Naive(a, b, false, true), 0.0f);
    Matrix3d ad(a), bd(b), outd;
    outd.SetProduct(ad, bd);
    for (int k = 0; k < 9; ++k)
        EXPECT_DOUBLE_EQ(outd[k], Naive(a, b, true, false).m[k]);
}

TEST(Matrix3, SkewOuterDiagonalAndVectorProducts)
{
    Vector3 v(1.0f, 2.0f, 3.0f), u(-2.0f, 0.5f, 4.0f);
    Matrix3 skew;
    skew.SetSkew(v);
    // Transform with one argument overwrites its vector, so it works on a copy and u stays intact
    // for the cross product.
    Vector3 viaMatrix = u, cross;
    skew.Transform(viaMatrix);
    v.Cross(u, cross);
    EXPECT_VEC3_NEAR(viaMatrix, cross, 1e-6f);

    Matrix3 outer;
    outer.SetOuterProduct(v, u);
    EXPECT_EQ(outer[3 * 2 + 1], 2.0f * 4.0f);   // row 1, column 2

    Matrix3 diag;
    diag.SetDiagonal(Vector3(2.0f, 3.0f, 4.0f));
    float out[3];
    EXPECT_EQ(diag.Transform(v, out), 0);
    EXPECT_EQ(out[2], 12.0f);
    // The scalar form must also clear what lies off the diagonal, which the check of element 1
    // covers.
    diag.SetDiagonal(5.0f);
    EXPECT_EQ(diag[4], 5.0f);
    EXPECT_EQ(diag[1], 0.0f);

    Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 10);
    Vector3 tOut;
    EXPECT_EQ(m.TransformTransposed(Vector3(1.0f, 0.0f, 0.0f), tOut), 0);
    EXPECT_VEC3_NEAR(tOut, Vector3(1.0f, 2.0f, 3.0f), 0.0f);   // row 0 of m
    Matrix3 neg;
    EXPECT_EQ(&m.GetNegated(neg), &neg);
    EXPECT_EQ(neg[8], -10.0f);
    // neg holds -m, so the sum is zero. Scaling neg by -2 then gives 2 * m, and subtracting the
    // identity leaves 2 - 1 = 1 and 20 - 1 = 19 on the diagonal.
    m.Add(neg);
    EXPECT_EQ(m[8], 0.0f);
    neg.Scale(-2.0f);
    neg.Subtract(MATRIX3_IDENTITY);
    EXPECT_EQ(neg[0], 1.0f);
    EXPECT_EQ(neg[8], 19.0f);
}

TEST(Matrix3, SetInverseOrRejectANearlySingularMatrix)
{
    Matrix3 m(2, 1, 0, 0, 1, 3, 1, 0, 1);
    Matrix3 inv;
    // The determinant is 2 * 1 + 1 * 3 = 5, well away from zero.
    ASSERT_TRUE(inv.SetInverse(m));
    Matrix3 product;
    product.Multiply(m, inv);
    ExpectMatrix3Near(product, MATRIX3_IDENTITY, 1e-6f);

    Matrix3 flat;
    flat.SetDiagonal(Vector3(1e-4f, 1e-4f, 1.0f));   // determinant 1e-8
    Matrix3 kept(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // A rejected matrix leaves the target as it was, so callers keep their old values when
    // SetInverse returns false.
    EXPECT_FALSE(kept.SetInverse(flat));
    EXPECT_EQ(kept[1], 4.0f);
    EXPECT_EQ(kept[8], 9.0f);
}

TEST(Matrix3, MakeRotationToZ)
{
    Matrix3 m;
    m.MakeRotationToZ(Vector3(0.0f, 0.0f, -5.0f));
    // Straight down is a special case: x and y swap while z changes sign. Negating z alone would
    // give determinant -1, a mirror, whereas the swap brings it back to 1.
    ExpectMatrix3Near(m, Matrix3(0, 1, 0, 1, 0, 0, 0, 0, -1), 0.0f);
    m.MakeRotationToZ(Vector3(0.0f, 0.0f, 3.0f));
    ExpectMatrix3Near(m, MATRIX3_IDENTITY, 0.0f);

    const Vector3 dirs[] = {{1, 0, 0}, {0, -2, 0}, {1, 2, 3}, {-0.3f, 0.2f, -4.0f}};
    for (const Vector3& dir : dirs) {
        m.MakeRotationToZ(dir);
        // The input need not have unit length, but the rotation keeps lengths, so the direction is
        // normalized before it is compared with (0, 0, 1).
        Vector3 d = dir;
        d.Normalize();
        m.Transform(d);
        EXPECT_VEC3_NEAR(d, Vector3(0.0f, 0.0f, 1.0f), 1e-6f);
        Matrix3 product;
        product.MultiplyTransposed(m, m);   // orthonormal: m * transpose(m) = I
        ExpectMatrix3Near(product, MATRIX3_IDENTITY, 1e-6f);
        // Rows are gathered with a stride of 3 from the column storage.
        Vector3 row0(m[0], m[3], m[6]), row1(m[1], m[4], m[7]), row2(m[2], m[5], m[8]), c;
        row0.Cross(row1, c);
        EXPECT_VEC3_NEAR(c, row2, 1e-6f);   // a rotation, not a mirror
    }
}

TEST(Matrix3d, OrthonormalizeByGramSchmidtInColumnOrder)
{
    Matrix3d m(Matrix3(2, 1, 0, 0, 1, 1, 0, 0, 3));   // columns (2, 0, 0), (1, 1, 0), (0, 1, 3)
    // The first column only gets scaled to (1, 0, 0). The second loses its part along the first,
    // (1, 1, 0) - (1, 0, 0) = (0, 1, 0), and the third becomes (0, 0, 3) and then (0, 0, 1).
    // Another column order would give different axes.
    m.Orthonormalize();
    EXPECT_DOUBLE_EQ(m[0], 1.0);
    EXPECT_DOUBLE_EQ(m[1], 0.0);
    EXPECT_DOUBLE_EQ(m[3], 0.0);
    EXPECT_DOUBLE_EQ(m[4], 1.0);
    EXPECT_DOUBLE_EQ(m[8], 1.0);
    Matrix3d fromM4(MATRIX4_IDENTITY);
    Matrix3d identity;
    identity.SetIdentity();
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(fromM4[k], identity[k]);
}
