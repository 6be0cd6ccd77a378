/*
 * Does 6x6 arithmetic block by block, leaving the work on each 3x3 block to Matrix3. The
 * file-local helpers return their result by value, so products can be nested while the operands
 * stay as they were.
 */
#include "libvorrel/core/math/SpatialMatrix.h"

#include "libvorrel/core/math/SpatialVector.h"

namespace {

Matrix3 Product(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out;
    out.Multiply(a, b);
    return out;
}

Matrix3 Negated(const Matrix3& a)
{
    Matrix3 out;
    a.GetNegated(out);
    return out;
}

Vector3 Apply(const Matrix3& a, const Vector3& v)
{
    Vector3 out = v;
    a.Transform(out);
    return out;
}

} // namespace

void SpatialMatrix::SetZero()
{
    topLeft.SetZero();
    topRight.SetZero();
    bottomLeft.SetZero();
    bottomRight.SetZero();
}

// Applied to a vector v, the result gives a scaled by b.Dot(v).
void SpatialMatrix::SetOuterProduct(const SpatialVector& a, const SpatialVector& b)
{
    topLeft.SetOuterProduct(a.top, b.top);
    topRight.SetOuterProduct(a.top, b.bottom);
    bottomLeft.SetOuterProduct(a.bottom, b.top);
    bottomRight.SetOuterProduct(a.bottom, b.bottom);
}

void SpatialMatrix::Add(const SpatialMatrix& m)
{
    topLeft.Add(m.topLeft);
    topRight.Add(m.topRight);
    bottomLeft.Add(m.bottomLeft);
    bottomRight.Add(m.bottomRight);
}

void SpatialMatrix::Subtract(const SpatialMatrix& m)
{
    topLeft.Subtract(m.topLeft);
    topRight.Subtract(m.topRight);
    bottomLeft.Subtract(m.bottomLeft);
    bottomRight.Subtract(m.bottomRight);
}

// All four block products are taken before out is written; writing out.top earlier would spoil b0
// when out is v.
void SpatialMatrix::Transform(const SpatialVector& v, SpatialVector& out) const
{
    Vector3 t0 = Apply(topLeft, v.top), t1 = Apply(topRight, v.bottom);
    Vector3 b0 = Apply(bottomLeft, v.top), b1 = Apply(bottomRight, v.bottom);
    out.top.Set(t0.x + t1.x, t0.y + t1.y, t0.z + t1.z);
    out.bottom.Set(b0.x + b1.x, b0.y + b1.y, b0.z + b1.z);
}

bool SpatialMatrix::SetInverse(const SpatialMatrix& m)
{
    Matrix3 d;
    if (!d.SetInverse(m.bottomRight))
        return false;
    Matrix3 p = Product(d, m.bottomLeft);
    Matrix3 r = Product(Negated(m.topRight), d);
    Matrix3 s = Product(r, m.bottomLeft);
    s.Add(m.topLeft);   // the Schur complement B0 - B1 B3^-1 B2
    // m may be this: every block of m has been read.
    if (!topLeft.SetInverse(s))
        return false;
    Matrix3 minusP = Negated(p);
    // The remaining blocks are built from the new topLeft and topRight, so those two have to be
    // written first.
    topRight.Multiply(topLeft, r);
    bottomLeft.Multiply(minusP, topLeft);
    bottomRight.Multiply(minusP, topRight);
    bottomRight.Add(d);
    return true;
}
