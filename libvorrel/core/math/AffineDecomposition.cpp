/*
 * Splits an affine matrix into a translation, a sign, a rotation and a symmetric stretch, and the
 * stretch further into a rotation and three scale factors. DecomposeAffine runs the stages in a
 * fixed order, each feeding the next: PolarDecomp separates rotation from stretch, a negative
 * determinant moves into the sign, SpectDecomp diagonalizes the stretch, and Snuggle chooses the
 * axis order that needs the smallest turn. PolarDecomp iterates towards the orthogonal factor and
 * switches to Householder reflections when it meets a zero determinant. Rotations become
 * quaternions only after any reflection has been taken out.
 */
#include "libvorrel/core/math/AffineDecomposition.h"

#include "libvorrel/core/math/Float3.h"

#include <cmath>

// Polar decomposition after Shoemake and Duff, "Matrix Animation and Polar Decomposition"
// (Graphics Interface 1992), with Higham's iteration for the polar factor. Matrices are row-major
// [row][column] and act on column vectors; only the upper-left 3x3 takes part.

namespace {

enum { X = 0, Y = 1, Z = 2, W = 3 };

using HMatrix = float[4][4];

const HMatrix MAT_ID = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

void CopyMatrix(HMatrix out, const HMatrix in, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out[i][j] = in[i][j];
}

void TransposeMatrix3(HMatrix out, const HMatrix in)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = in[j][i];
}

void PadMatrix(HMatrix a)
{
    // The 3x3 helpers leave the fourth row and column unset, while QuatFromMatrix reads the corner
    // element and DecomposeAffine copies all sixteen.
    a[W][X] = a[X][W] = a[W][Y] = a[Y][W] = a[W][Z] = a[Z][W] = 0.0f;
    a[W][W] = 1.0f;
}

void MultiplyMatrix3(const HMatrix a, const HMatrix b, HMatrix ab)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ab[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// The transpose of the inverse times the determinant.
void AdjointTranspose(const HMatrix m, HMatrix madjT)
{
    // Each row is the cross product of the other two, so row 0 of the result dotted with row 0 of
    // m is the determinant, as PolarDecomp uses it. The output must be a separate array, because
    // rows of m are read after the first write.
    Cross3(m[1], m[2], madjT[0]);
    Cross3(m[2], m[0], madjT[1]);
    Cross3(m[0], m[1], madjT[2]);
}

Quaternion Conjugate(const Quaternion& q)
{
    return Quaternion(-q.x, -q.y, -q.z, q.w);
}

Quaternion Mul(const Quaternion& l, const Quaternion& r)
{
    Quaternion q = l;
    q.Multiply(r);
    return q;
}

Quaternion ScaleQuat(const Quaternion& q, float s)
{
    return Quaternion(q.x * s, q.y * s, q.z * s, q.w * s);
}

// Unit quaternion of a rotation matrix; scaled by 1/sqrt(m33) when m33 is not 1.
Quaternion QuatFromMatrix(const HMatrix mat)
{
    Quaternion qu;
    // With a trace of 0 or more, w is at least 0.5 and safe to divide by. A quarter turn about z
    // has trace 1, so s is 1.414, w is 0.707 and z is 2 * 0.3536 = 0.707.
    double tr = mat[X][X] + mat[Y][Y] + mat[Z][Z];
    if (tr >= 0.0) {
        double s = std::sqrt(tr + mat[W][W]);
        qu.w = static_cast<float>(s * 0.5);
        s = 0.5 / s;
        qu.x = static_cast<float>((mat[Z][Y] - mat[Y][Z]) * s);
        qu.y = static_cast<float>((mat[X][Z] - mat[Z][X]) * s);
        qu.z = static_cast<float>((mat[Y][X] - mat[X][Y]) * s);
    } else {
        // With a negative trace w may be near zero, so the largest diagonal element picks the
        // largest of x, y and z as divisor. A half turn about x has the diagonal (1,-1,-1): h is
        // X, s is 2 and x becomes 1. Taking j and k in cyclic order keeps the sign of w right.
        int h = X;
        if (mat[Y][Y] > mat[X][X])
            h = Y;
        if (mat[Z][Z] > mat[h][h])
            h = Z;
        float comp[3];
        int i = h, j = (h + 1) % 3, k = (h + 2) % 3;
        double s = std::sqrt((mat[i][i] - (mat[j][j] + mat[k][k])) + mat[W][W]);
        comp[i] = static_cast<float>(s * 0.5);
        s = 0.5 / s;
        comp[j] = static_cast<float>((mat[i][j] + mat[j][i]) * s);
        comp[k] = static_cast<float>((mat[k][i] + mat[i][k]) * s);
        qu.w = static_cast<float>((mat[k][j] - mat[j][k]) * s);
        qu.x = comp[0];
        qu.y = comp[1];
        qu.z = comp[2];
    }
    if (mat[W][W] != 1.0f)
        qu = ScaleQuat(qu, static_cast<float>(1.0 / std::sqrt(mat[W][W])));
    return qu;
}

// One norm (tpose) or infinity norm of the 3x3 part.
float MatNorm(const HMatrix m, bool tpose)
{
    float max = 0.0f;
    for (int i = 0; i < 3; ++i) {
        double sumD = tpose ? std::fabs(static_cast<double>(m[0][i])) + std::fabs(m[1][i]) +
                                  std::fabs(m[2][i])
                            : std::fabs(static_cast<double>(m[i][0])) + std::fabs(m[i][1]) +
                                  std::fabs(m[i][2]);
        float sum = static_cast<float>(sumD);
        if (max < sum)
            max = sum;
    }
    return max;
}

float NormInf(const HMatrix m) { return MatNorm(m, false); }
float NormOne(const HMatrix m) { return MatNorm(m, true); }

// Column holding the entry of largest magnitude, -1 for a zero matrix.
int FindMaxCol(const HMatrix m)
{
    float max = 0.0f;
    int col = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float a = std::fabs(m[i][j]);
            // The strict comparison leaves col at -1 for a zero matrix and keeps the first of
            // equal entries in row order.
            if (a > max) {
                max = a;
                col = j;
            }
        }
    return col;
}

// Householder vector u that zeroes every component of v but the last.
void MakeReflector(const float* v, float* u)
{
    float s = static_cast<float>(std::sqrt(static_cast<double>(Dot3(v, v))));
    // Adding the length with the sign of v[2] avoids cancellation. The copy in r lets callers pass
    // the same array for v and u; v must not be zero.
    float r[3] = {v[0], v[1], v[2] + ((v[2] < 0.0f) ? -s : s)};
    // Scaling u to squared length 2 makes the reflection plain I - u u^T, with no factor 2 in
    // ReflectCols and ReflectRows. For v = (3,0,4), r is (3,0,9), and reflecting v gives (0,0,-5).
    s = static_cast<float>(std::sqrt(2.0 / Dot3(r, r)));
    u[0] = r[0] * s;
    u[1] = r[1] * s;
    u[2] = r[2] * s;
}

void ReflectCols(HMatrix m, const float* u)
{
    for (int i = 0; i < 3; ++i) {
        // Applies the reflection from the left, one column at a time; s is taken from the whole
        // column before any of its elements changes.
        float s = u[0] * m[0][i] + u[1] * m[1][i] + u[2] * m[2][i];
        for (int j = 0; j < 3; ++j)
            m[j][i] -= u[j] * s;
    }
}

void ReflectRows(HMatrix m, const float* u)
{
    for (int i = 0; i < 3; ++i) {
        // Applies the reflection from the right, one row at a time.
        float s = Dot3(u, m[i]);
        for (int j = 0; j < 3; ++j)
            m[i][j] -= u[j] * s;
    }
}

// Orthogonal factor of a matrix of rank 1 or 0.
void DoRank1(HMatrix m, HMatrix q)
{
    CopyMatrix(q, MAT_ID, 4);
    int col = FindMaxCol(m);
    if (col < 0)
        return;   // rank 0
    float v1[3] = {m[0][col], m[1][col], m[2][col]};
    MakeReflector(v1, v1);
    ReflectCols(m, v1);
    float v2[3] = {m[2][0], m[2][1], m[2][2]};
    MakeReflector(v2, v2);
    ReflectRows(m, v2);
    if (m[2][2] < 0.0f)
        q[2][2] = -1.0f;
    ReflectCols(q, v1);
    ReflectRows(q, v2);
}

// Orthogonal factor of a matrix of rank 2 or less, from its adjoint transpose.
void DoRank2(HMatrix m, const HMatrix madjT, HMatrix q)
{
    int col = FindMaxCol(madjT);
    if (col < 0) {
        DoRank1(m, q);
        return;
    }
    // At rank 2 a nonzero column of the adjoint transpose is perpendicular to every column of m.
    // Reflecting it onto the last axis therefore clears the third row of m.
    float v1[3] = {madjT[0][col], madjT[1][col], madjT[2][col]};
    MakeReflector(v1, v1);
    ReflectCols(m, v1);
    float v2[3];
    // The cross product of the two remaining rows is the direction that m maps to zero; reflecting
    // it onto the last axis clears the third column and leaves a 2x2 problem.
    Cross3(m[0], m[1], v2);
    MakeReflector(v2, v2);
    ReflectRows(m, v2);
    // Read into locals before q is written, because PolarDecomp passes the same array for m and q.
    float w = m[0][0], x = m[0][1], y = m[1][0], z = m[1][1];
    float c, s, d;
    // A positive 2x2 determinant calls for a rotation, otherwise for a reflection. With w = 2, z =
    // 1 and x = y = 0, c is 3 / 3 and the block is the identity; with w = 1 and z = -1 it becomes
    // diag(1,-1).
    if (w * z > x * y) {
        c = z + w;
        s = y - x;
        d = std::sqrt(c * c + s * s);
        c = c / d;
        s = s / d;
        q[0][0] = q[1][1] = c;
        q[1][0] = s;
        q[0][1] = -s;
    } else {
        c = z - w;
        s = y + x;
        d = std::sqrt(c * c + s * s);
        c = c / d;
        s = s / d;
        q[1][1] = c;
        q[0][0] = -c;
        q[0][1] = q[1][0] = s;
    }
    q[0][2] = q[2][0] = q[1][2] = q[2][1] = 0.0f;
    q[2][2] = 1.0f;
    // A reflection is its own inverse, so applying both again carries the 2x2 solution back to the
    // original axes.
    ReflectCols(q, v1);
    ReflectRows(q, v2);
}

// M = Q S with Q orthogonal and S symmetric positive semi-definite; returns the determinant of
// the last iterate (its sign is the sign of det M).
float PolarDecomp(const HMatrix m, HMatrix q, HMatrix s)
{
    const double tolerance = 1.0e-6;
    // The iteration converges quadratically; the cap only guards against input that is not finite.
    const int maxIterations = 100;
    HMatrix mk, madjTk, ek;
    float det = 0.0f;
    // The iteration runs on the transpose, so mk converges to the transpose of Q.
    TransposeMatrix3(mk, m);
    float mOne = NormOne(mk), mInf = NormInf(mk);
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        AdjointTranspose(mk, madjTk);
        det = Dot3(mk[0], madjTk[0]);
        if (det == 0.0f) {
            DoRank2(mk, madjTk, mk);
            break;
        }
        float madjTOne = NormOne(madjTk), madjTInf = NormInf(madjTk);
        float ratio = (madjTOne * madjTInf) / (mOne * mInf);
        // Each step averages gamma * mk with its inverse transpose over gamma, and gamma balances
        // the two sizes to speed convergence. For twice the identity, det is 8, ratio 4 and gamma
        // 0.5, so g1 is 0.25, g2 is 0.125 and the new diagonal is 0.25 * 2 + 0.125 * 4 = 1 in one
        // step.
        float gamma = static_cast<float>(
            std::sqrt(std::sqrt(static_cast<double>(ratio)) / std::fabs(static_cast<double>(det))));
        float g1 = static_cast<float>(gamma * 0.5);
        float g2 = static_cast<float>(0.5 / (gamma * det));
        // Keeps the old iterate so that ek can become the change made by this step, which decides
        // when to stop.
        CopyMatrix(ek, mk, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mk[i][j] = g1 * mk[i][j] + g2 * madjTk[i][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                ek[i][j] -= mk[i][j];
        float eOne = NormOne(ek);
        mOne = NormOne(mk);
        mInf = NormInf(mk);
        // Written as a negation so that a NaN, for which every comparison is false, ends the loop
        // too.
        if (!(eOne > mOne * tolerance))
            break;
    }
    TransposeMatrix3(q, mk);
    PadMatrix(q);
    // Since mk is Q transposed, its product with m is the stretch S.
    MultiplyMatrix3(mk, m, s);
    PadMatrix(s);
    // Averaging removes the asymmetry left by rounding; SpectDecomp reads only one element of each
    // mirrored pair.
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            s[i][j] = s[j][i] = 0.5f * (s[i][j] + s[j][i]);
    return det;
}

// S = U K U^T by Jacobi rotations; returns the scale factors K, U in u.
void SpectDecomp(const HMatrix s, HMatrix u, float kv[4])
{
    static const int nxt[] = {Y, Z, X};
    double diag[3], offD[3];   // offD[i]: the off-diagonal element without index i
    CopyMatrix(u, MAT_ID, 4);
    diag[X] = s[X][X];
    diag[Y] = s[Y][Y];
    diag[Z] = s[Z][Z];
    offD[X] = s[Y][Z];
    offD[Y] = s[Z][X];
    offD[Z] = s[X][Y];
    for (int sweep = 20; sweep > 0; --sweep) {
        float sm = static_cast<float>(std::fabs(offD[X]) + std::fabs(offD[Y]) + std::fabs(offD[Z]));
        if (sm == 0.0f)
            break;
        // Each pass clears the element that couples axes p and q, which offD stores under the
        // remaining index i.
        for (int i = Z; i >= X; --i) {
            int p = nxt[i];
            int q = nxt[p];
            double fabsOffDi = std::fabs(offD[i]);
            double g = 100.0 * fabsOffDi;
            if (fabsOffDi > 0.0) {
                double h = diag[q] - diag[p];
                double fabsh = std::fabs(h);
                double t;
                // When even 100 times the element does not change h in double precision, the angle
                // is tiny, and the plain quotient avoids squaring a huge theta.
                if (fabsh + g == fabsh) {
                    t = offD[i] / h;
                } else {
                    // t is the tangent of the smaller of the two possible angles, so its magnitude
                    // is at most 1. For diagonal entries 2 and 2 with off-diagonal 1, theta is 0,
                    // t is 1, and the entries become 1 and 3.
                    double theta = 0.5 * h / offD[i];
                    t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                    if (theta < 0.0)
                        t = -t;
                }
                double c = 1.0 / std::sqrt(t * t + 1.0);
                double sn = t * c;
                double tau = sn / (c + 1.0);
                double ta = t * offD[i];
                offD[i] = 0.0;
                diag[p] -= ta;
                diag[q] += ta;
                // The second update needs the value from before the first one overwrites it.
                double offDq = offD[q];
                offD[q] -= sn * (offD[p] + tau * offD[q]);
                offD[p] += sn * (offDq - tau * offD[p]);
                // The same rotation goes into columns p and q of u, so column n remains the axis
                // that belongs to diag[n].
                for (int j = Z; j >= X; --j) {
                    double a = u[j][p];
                    double b = u[j][q];
                    u[j][p] = static_cast<float>(u[j][p] - sn * (b + tau * a));
                    u[j][q] = static_cast<float>(u[j][q] + sn * (a - tau * b));
                }
            }
        }
    }
    kv[X] = static_cast<float>(diag[X]);
    kv[Y] = static_cast<float>(diag[Y]);
    kv[Z] = static_cast<float>(diag[Z]);
    kv[W] = 1.0f;
}

void SwapComponents(float* a, int i, int j)
{
    float t = a[i];
    a[i] = a[j];
    a[j] = t;
}

void CycleComponents(float* a, bool forward)
{
    // Forward turns (1,2,3) into (2,3,1), the other direction into (3,1,2).
    if (forward) {
        float t = a[0];
        a[0] = a[1];
        a[1] = a[2];
        a[2] = t;
    } else {
        float t = a[2];
        a[2] = a[1];
        a[1] = a[0];
        a[0] = t;
    }
}

float Signed(bool negative, float v)
{
    return negative ? -v : v;
}

// The quaternion p that permutes the axes (and turns freely in the plane of equal scale factors)
// so that q p has the largest w, i.e. the smallest angle; k is permuted to go with q p.
Quaternion Snuggle(Quaternion q, float k[4])
{
    const double sqrtHalfD = 0.7071067811865475244;
    const float sqrtHalf = static_cast<float>(sqrtHalfD);
    Quaternion p;
    float ka[4] = {k[X], k[Y], k[Z], 0.0f};
    int turn = -1;
    // turn names the axis whose factor differs from two equal ones: (2,2,5) gives Z and (3,1,1)
    // gives X. It is W when all three are equal and stays -1 when all differ. The comparison is
    // exact.
    if (ka[X] == ka[Y]) {
        turn = (ka[X] == ka[Z]) ? W : Z;
    } else {
        if (ka[X] == ka[Z])
            turn = Y;
        else if (ka[Y] == ka[Z])
            turn = X;
    }
    if (turn >= 0) {
        const Quaternion qxtoz(0.0f, sqrtHalf, 0.0f, sqrtHalf);
        const Quaternion qytoz(sqrtHalf, 0.0f, 0.0f, sqrtHalf);
        const Quaternion qppmm(0.5f, 0.5f, -0.5f, -0.5f);
        const Quaternion qpppp(0.5f, 0.5f, 0.5f, 0.5f);
        const Quaternion qmpmm(-0.5f, 0.5f, -0.5f, -0.5f);
        const Quaternion qpppm(0.5f, 0.5f, 0.5f, -0.5f);
        const Quaternion q0001(0.0f, 0.0f, 0.0f, 1.0f);
        const Quaternion q1000(1.0f, 0.0f, 0.0f, 0.0f);
        Quaternion qtoz;
        switch (turn) {
        case X:
            qtoz = qxtoz;
            // Moves the odd axis to z, and its factor with it, so the code after the switch
            // handles only a free turn about z.
            q = Mul(q, qtoz);
            SwapComponents(ka, X, Z);
            break;
        case Y:
            qtoz = qytoz;
            q = Mul(q, qtoz);
            SwapComponents(ka, Y, Z);
            break;
        case Z:
            qtoz = q0001;
            break;
        default:
            return Conjugate(q);   // all three equal: any rotation goes
        }
        q = Conjugate(q);
        double mag[3];
        bool neg[3];
        // Each value plus 0.5 is the squared length that the z and w parts of q p would have for
        // one candidate axis order. A negative value means the flipped variant of that candidate
        // does better, which is why magnitudes are compared and neg remembered.
        mag[0] = static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w - 0.5;
        mag[1] = static_cast<double>(q.x) * q.z - static_cast<double>(q.y) * q.w;
        mag[2] = static_cast<double>(q.y) * q.z + static_cast<double>(q.x) * q.w;
        for (int i = 0; i < 3; ++i) {
            neg[i] = mag[i] < 0.0;
            if (neg[i])
                mag[i] = -mag[i];
        }
        int win;
        if (mag[0] > mag[1])
            win = (mag[0] > mag[2]) ? 0 : 2;
        else
            win = (mag[1] > mag[2]) ? 1 : 2;
        switch (win) {
        case 0:
            p = neg[0] ? q1000 : q0001;
            break;
        case 1:
            p = neg[1] ? qppmm : qpppp;
            CycleComponents(ka, false);
            break;
        default:
            p = neg[2] ? qmpmm : qpppm;
            CycleComponents(ka, true);
            break;
        }
        Quaternion qp = Mul(q, p);
        // t is the length of the z and w parts of q p. The extra turn about z, free because the
        // other two factors are equal, moves all of it into w.
        double t = std::sqrt(mag[win] + 0.5);
        p = Mul(p, Quaternion(0.0f, 0.0f, static_cast<float>(-qp.z / t),
                              static_cast<float>(qp.w / t)));
        // Puts back the axis move and undoes the conjugation above, so p again applies to the q
        // the caller passed.
        p = Mul(qtoz, Conjugate(p));
    } else {
        float qa[4] = {q.x, q.y, q.z, q.w};
        float pa[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bool neg[4];
        bool par = false;
        for (int i = 0; i < 4; ++i) {
            neg[i] = qa[i] < 0.0f;
            if (neg[i])
                qa[i] = -qa[i];
            // par ends up true for an odd number of negative components; it later decides the
            // direction of the cycle.
            par = par != neg[i];
        }
        // The indices of the two largest components.
        int lo = (qa[0] > qa[1]) ? 0 : 1;
        int hi = (qa[2] > qa[3]) ? 2 : 3;
        // lo and hi are the winners of the pairs (0,1) and (2,3), and an index ^ 1 is its partner.
        // If the partner of the larger winner also beats the other winner, both indices come from
        // one pair. For (0.1,0.7,0.5,0.5), hi becomes 1 and lo 3.
        if (qa[lo] > qa[hi]) {
            if (qa[lo ^ 1] > qa[hi]) {
                hi = lo;
                lo ^= 1;
            } else {
                int t = hi;
                hi = lo;
                lo = t;
            }
        } else {
            if (qa[hi ^ 1] > qa[lo])
                lo = hi ^ 1;
        }
        // These are the w values that the three kinds of axis permutation can reach, and the
        // largest wins. For four components of 0.5 they are 1, 0.707 and 0.5, so all wins; for
        // (0,0,0,1) they are 0.5, 0.707 and 1, so big wins.
        double all = (qa[0] + qa[1] + qa[2] + qa[3]) * 0.5;
        double two = (qa[hi] + qa[lo]) * sqrtHalfD;
        double big = qa[hi];
        if (all > two) {
            if (all > big) {
                for (int i = 0; i < 4; ++i)
                    pa[i] = Signed(neg[i], 0.5f);
                // A permutation with four equal components is a third of a turn about a diagonal,
                // which cycles the axes, so the factors cycle too.
                CycleComponents(ka, par);
            } else {
                // The identity or a half turn about one axis leaves each factor in its place.
                pa[hi] = Signed(neg[hi], 1.0f);
            }
        } else {
            if (two > big) {
                pa[hi] = Signed(neg[hi], sqrtHalf);
                pa[lo] = Signed(neg[lo], sqrtHalf);
                if (lo > hi) {
                    int t = hi;
                    hi = lo;
                    lo = t;
                }
                // After the ordering above W can only be hi. The permutation is then a quarter
                // turn about axis lo, which exchanges the other two: lo = 0 gives 1 and 2. Without
                // W it is a half turn that exchanges axes lo and hi themselves.
                if (hi == W) {
                    static const int next[] = {1, 2, 0};
                    hi = next[lo];
                    lo = 3 - hi - lo;
                }
                SwapComponents(ka, hi, lo);
            } else {
                pa[hi] = Signed(neg[hi], 1.0f);
            }
        }
        // pa is the permutation nearest to q, so its conjugate brings q p closest to the identity.
        p = Quaternion(-pa[0], -pa[1], -pa[2], pa[3]);
    }
    k[X] = ka[X];
    k[Y] = ka[Y];
    k[Z] = ka[Z];
    return p;
}

} // namespace

void DecomposeAffine(const float a[4][4], AffineDecomposition& out)
{
    HMatrix q, s, u;
    // With column vectors the translation stands in the fourth column.
    out.t[0] = a[X][W];
    out.t[1] = a[Y][W];
    out.t[2] = a[Z][W];
    out.t[3] = 0.0f;
    float det = PolarDecomp(a, q, s);
    if (det < 0.0f) {
        // Negating a 3x3 matrix flips the sign of its determinant, which leaves a proper rotation
        // for QuatFromMatrix. For diag(-1,1,1), q becomes diag(1,-1,-1), a half turn about x, with
        // f = -1 and S the identity.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                q[i][j] = -q[i][j];
        out.f = -1.0f;
    } else {
        out.f = 1.0f;
    }
    out.q = QuatFromMatrix(q);
    CopyMatrix(out.S, s, 4);
    SpectDecomp(s, u, out.k);
    out.u = QuatFromMatrix(u);
    // Snuggle reorders out.k in place, so out.u must be multiplied by the p it returns; the pair
    // then still describes the same S.
    Quaternion p = Snuggle(out.u, out.k);
    out.u = Mul(out.u, p);
}
