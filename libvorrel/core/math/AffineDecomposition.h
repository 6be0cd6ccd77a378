#pragma once

#include "libvorrel/core/math/Quaternion.h"

// An affine matrix taken apart as T F R U K U^T (Shoemake and Duff's polar decomposition), so that
// keys can be interpolated component by component.
struct AffineDecomposition
{
    float t[4];         // translation x, y, z and 0
    Quaternion q;       // essential rotation R
    Quaternion u;       // stretch rotation U
    float k[4];         // stretch factors x, y, z (in the order of u) and 1
    float f;            // sign of the determinant, +1 or -1
    float S[4][4];      // the symmetric stretch matrix, row-major; identity outside the 3x3
};

// a: a 4x4 affine matrix, row-major, acting on column vectors (translation in the last column):
// a Matrix4's storage transposed.
void DecomposeAffine(const float a[4][4], AffineDecomposition& out);
