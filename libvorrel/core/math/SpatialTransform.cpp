/*
 * Carries points, motions, forces and inertias between two frames using E and r directly, without
 * building the 6x6 form. Motions go one way, points and forces come back through the transpose of
 * E. The two directions match: a transformed force dotted with v equals f dotted with the
 * transformed v, up to rounding. Results are gathered in locals first, so an output may be the
 * same object as an input.
 */
#include "libvorrel/core/math/SpatialTransform.h"

#include "libvorrel/core/math/SpatialMatrix.h"
#include "libvorrel/core/math/SpatialVector.h"

void SpatialTransform::SetIdentity()
{
    E.Set(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    r.Set(0.0f, 0.0f, 0.0f);
}

// A motion passes through b first and then a, a point through a first and then b. With both
// rotations the identity, the offsets (1, 0, 0) and (0, 2, 0) give (1, 2, 0).
void SpatialTransform::Compose(const SpatialTransform& a, const SpatialTransform& b)
{
    Vector3 offset;
    b.E.TransformTransposed(a.r, offset);
    Matrix3 rotation;
    rotation.Multiply(a.E, b.E);
    r.Set(offset.x + b.r.x, offset.y + b.r.y, offset.z + b.r.z);
    E = rotation;
}

void SpatialTransform::TransformPoint(const Vector3& p, Vector3& out) const
{
    Vector3 v;
    E.TransformTransposed(p, v);
    out.Set(v.x + r.x, v.y + r.y, v.z + r.z);
}

void SpatialTransform::TransformMotion(const SpatialVector& v, SpatialVector& out) const
{
    Vector3 moment;
    v.top.Cross(r, moment);
    Vector3 bottom(v.bottom.x + moment.x, v.bottom.y + moment.y, v.bottom.z + moment.z);
    Vector3 top = v.top;
    E.Transform(top);
    E.Transform(bottom);
    out.top = top;
    out.bottom = bottom;
}

void SpatialTransform::TransformForce(const SpatialVector& f, SpatialVector& out) const
{
    Vector3 bottom, top, moment;
    E.TransformTransposed(f.bottom, bottom);
    E.TransformTransposed(f.top, top);
    // The offset adds a moment: with E the identity and r = (1, 0, 0), a force (0, 1, 0) adds (0,
    // 0, 1) to the top half.
    r.Cross(bottom, moment);
    out.top.Set(top.x + moment.x, top.y + moment.y, top.z + moment.z);
    out.bottom = bottom;
}

// Turns the blocks by E first, then shifts them by r. With E the identity, r = (1, 0, 0),
// bottomRight 2I and the rest zero, topLeft ends as diag(0, 2, 2).
void SpatialTransform::TransformInertia(const SpatialMatrix& m, SpatialMatrix& out) const
{
    Matrix3 k, inner, product;
    k.SetSkew(r);
    SpatialMatrix result;
    inner.Multiply(m.bottomRight, E);
    result.bottomRight.SetProduct(E, inner);
    inner.Multiply(m.bottomLeft, E);
    result.bottomLeft.SetProduct(E, inner);
    inner.Multiply(m.topLeft, E);
    result.topLeft.SetProduct(E, inner);
    // The order matters: the top-left block takes the bottom-left one before it changes.
    product.Multiply(k, result.bottomLeft);
    result.topLeft.Add(product);
    product.Multiply(result.bottomRight, k);
    result.bottomLeft.Subtract(product);
    // The symmetry of the result gives this block for free, but only after the subtraction above;
    // the last topLeft term then needs it.
    result.topRight.SetTranspose(result.bottomLeft);
    product.Multiply(result.topRight, k);
    result.topLeft.Subtract(product);
    out = result;
}
