/*
 * Splits a matrix into translation, rotation, sign and stretch, blends two such poses and
 * multiplies the parts back into a matrix. Both copy loops rely on Matrix4 keeping element (row,
 * column) at m[4 * column + row].
 */
#include "libvorrel/core/math/Transform.h"

#include "libvorrel/core/math/AffineDecomposition.h"

void Transform::SetFromMatrix(const Matrix4& mat)
{
    float a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = mat.m[4 * c + r];
    AffineDecomposition parts;
    DecomposeAffine(a, parts);
    position.Set(parts.t[0], parts.t[1], parts.t[2], 1.0f);
    rotation = parts.q;
    sign = parts.f;
    stretch.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            stretch.m[4 * c + r] = parts.S[c][r];
}

void Transform::GetMatrix(Matrix4& out) const
{
    Matrix4 r, f, t;
    rotation.ToMatrix4(r);
    f.MakeScale(sign);
    t.MakeTranslation(position.x, position.y, position.z);
    out = stretch;
    out.PostMultiply(r);
    out.PostMultiply(f);
    out.PostMultiply(t);
}

void Transform::Interpolate(const Transform& a, const Transform& b, float t)
{
    float s = 1.0f - t;
    position.Set(s * a.position.x + t * b.position.x, s * a.position.y + t * b.position.y,
                 s * a.position.z + t * b.position.z, s * a.position.w + t * b.position.w);
    rotation.Slerp(a.rotation, b.rotation, t);
    // Taken whole rather than blended: halfway between +1 and -1 a blend would give 0, and
    // GetMatrix would then scale everything to nothing.
    sign = a.sign;
    stretch.SetBlend(a.stretch, s, b.stretch, t);
}

float* Transform::GetAxisAngle(float out[4]) const
{
    return rotation.ToAxisAngle(out);
}
