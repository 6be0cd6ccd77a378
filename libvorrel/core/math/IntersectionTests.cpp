#include "libvorrel/core/math/IntersectionTests.h"

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector2.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/ViewVolume.h"

#include <cmath>

namespace {

constexpr float EPSILON = 1.1920929e-7f;

Vector3 Sub(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 CrossOf(const Vector3& a, const Vector3& b)
{
    Vector3 out;
    a.Cross(b, out);
    return out;
}

// Counts a crossing parameter of RayHitsRect2D.
void Consider(float candidate, float& best, bool& found)
{
    if (candidate < best) {
        best = candidate;
        found = true;
    }
}

// Cone test of the edge from pi to pj (e = pj - pi) when neither end lies inside the cone: the
// squared cone function along the edge is c2 t^2 + 2 c1 t + c0; it must reach 0 on the part of the
// edge in front of the vertex plane.
bool EdgeHitsCone(const Vector3& di, float adDi, bool posI, const Vector3& e, bool posJ,
                  const Vector3& axis, float cosSqr)
{
    if (!posI && !posJ)
        return false;
    float adE = axis.Dot(e);
    float c2 = adE * adE - cosSqr * e.Dot(e);
    if (c2 >= 0.0f)
        return false;
    float c1 = adE * adDi - cosSqr * e.Dot(di);
    float c0 = adDi * adDi - cosSqr * di.Dot(di);
    if (posI && posJ)
        return 0.0f <= c1 && c1 <= -c2 && c1 * c1 >= c0 * c2;
    if (posI)   // pj behind the vertex plane: the edge counts up to where it crosses the plane
        return 0.0f <= c1 && c2 * adDi <= c1 * adE && c1 * c1 >= c0 * c2;
    return c1 <= -c2 && c2 * adDi <= c1 * adE && c1 * c1 >= c0 * c2;
}

} // namespace

bool RayHitsRect2D(const Vector2& o, const Vector2& d, const Vector2& min, const Vector2& max,
                   float& t)
{
    float best = 1e9f;
    bool found = false;
    const float yEdges[2] = {max.y, min.y};
    for (float b : yEdges) {
        if (d.y != 0.0f) {
            float tc = (b - o.y) / d.y;
            float xc = o.x + tc * d.x;
            if (xc >= min.x && xc <= max.x)
                Consider(tc, best, found);
        } else if (o.y == b && d.x != 0.0f) {
            // Running along the edge: it is met where the ray enters the edge's range.
            Consider(((d.x > 0.0f ? min.x : max.x) - o.x) / d.x, best, found);
        }
    }
    const float xEdges[2] = {min.x, max.x};
    for (float b : xEdges) {
        if (d.x != 0.0f) {
            float tc = (b - o.x) / d.x;
            float yc = o.y + tc * d.y;
            if (yc >= min.y && yc <= max.y)
                Consider(tc, best, found);
        } else if (o.x == b && d.y != 0.0f) {
            Consider(((d.y > 0.0f ? min.y : max.y) - o.y) / d.y, best, found);
        }
    }
    t = best;
    return found;
}

bool LineHitsEdge(const Vector3& p, const Vector3& d, const Vector3& e0, const Vector3& e1)
{
    Vector3 edge = Sub(e1, e0);
    Vector3 n = CrossOf(d, edge);
    float g = n.z;
    if (g >= -EPSILON && g <= EPSILON)
        return false;
    float c = Sub(p, e0).Dot(n);
    if (c < -EPSILON || c > EPSILON)
        return false;
    float s = (d.x * (p.y - e0.y) - d.y * (p.x - e0.x)) / g;
    return s >= 0.0f && s <= 1.0f;
}

bool LineHitsTriangle(const Vector3& p, const Vector3& d, const Vector3& p0, const Vector3& p1,
                      const Vector3& p2)
{
    Vector3 e1 = Sub(p1, p0);
    Vector3 e2 = Sub(p2, p0);
    Vector3 pvec = CrossOf(d, e2);
    float det = e1.Dot(pvec);
    if (std::fabs(det) <= EPSILON) {
        // Parallel to the plane: only a line in the plane through an edge can meet it.
        return LineHitsEdge(p, d, p0, p1) || LineHitsEdge(p, d, p1, p2) ||
               LineHitsEdge(p, d, p2, p0);
    }
    Vector3 tvec = Sub(p, p0);
    float beta = tvec.Dot(pvec) / det;
    Vector3 qvec = CrossOf(tvec, e1);
    float gamma = d.Dot(qvec) / det;
    return beta >= 0.0f && beta <= 1.0f && gamma >= 0.0f && gamma <= 1.0f && beta + gamma <= 1.0f;
}

bool RayHitsCylinder(const Vector3& p, const Vector3& d, const Vector3& c, float height,
                     float radius)
{
    Vector3 dir = d;
    if (dir.Normalize() == 0.0f)
        return false;
    float half = height / 2.0f;
    float top = c.z + half;
    float bottom = c.z - half;
    float px = p.x - c.x;
    float py = p.y - c.y;
    float r2 = radius * radius;
    float horizontal2 = px * px + py * py;

    if (std::fabs(dir.z) >= 0.9999999f && horizontal2 <= r2) {
        // Along the axis inside the radius: a hit unless both caps lie behind.
        return (top - p.z) / dir.z >= 0.0f || (bottom - p.z) / dir.z >= 0.0f;
    }

    // The horizontal quadratic a s^2 + 2 b s + k = 0 of the side.
    float a = dir.x * dir.x + dir.y * dir.y;
    float b = px * dir.x + py * dir.y;
    float k = horizontal2 - r2;

    if (std::fabs(dir.z) <= EPSILON) {
        if (std::fabs(p.z - c.z) > half || a == 0.0f)
            return false;
        float disc = b * b - a * k;
        if (disc < 0.0f)
            return false;
        return (-b + std::sqrt(disc)) / a >= 0.0f;
    }

    const float caps[2] = {top, bottom};
    for (float capZ : caps) {
        float s = (capZ - p.z) / dir.z;
        if (s >= 0.0f) {
            float hx = px + s * dir.x;
            float hy = py + s * dir.y;
            if (hx * hx + hy * hy <= r2)
                return true;
        }
    }
    if (a == 0.0f)
        return false;
    float disc = b * b - a * k;
    if (disc < 0.0f)
        return false;
    // Side hits count between the two cap planes. Compared as parameter intervals (inside the
    // slab, inside the side, ahead of p) so that a ray through a cap's rim is not lost to rounding.
    float s0 = (bottom - p.z) / dir.z;
    float s1 = (top - p.z) / dir.z;
    float lo = s0 < s1 ? s0 : s1;
    float hi = s0 < s1 ? s1 : s0;
    float root = std::sqrt(disc);
    float enter = (-b - root) / a;
    float leave = (-b + root) / a;
    float from = lo > enter ? lo : enter;
    if (from < 0.0f)
        from = 0.0f;
    float to = hi < leave ? hi : leave;
    return from <= to;
}

float PointTriangleDistanceSquared(const Vector3& p, const Vector3* triangle, float* sOut,
                                   float* tOut)
{
    // Region classification of the minimum of |P0 + s E0 + t E1 - p|^2 over the triangle.
    Vector3 diff = Sub(triangle[0], p);
    Vector3 edge0 = Sub(triangle[1], triangle[0]);
    Vector3 edge1 = Sub(triangle[2], triangle[0]);
    float a00 = edge0.Dot(edge0);
    float a01 = edge0.Dot(edge1);
    float a11 = edge1.Dot(edge1);
    float b0 = diff.Dot(edge0);
    float b1 = diff.Dot(edge1);
    float c = diff.Dot(diff);
    float det = std::fabs(a00 * a11 - a01 * a01);
    float s = a01 * b1 - a11 * b0;
    float t = a01 * b0 - a00 * b1;
    float sqrDistance;

    auto interior = [&]() {
        return s * (a00 * s + a01 * t + 2.0f * b0) + t * (a01 * s + a11 * t + 2.0f * b1) + c;
    };
    // On the edge from vertex 0 along which u runs (a: that edge's a00 or a11, b: its b0 or b1): the
    // foot of the perpendicular, clamped to the edge. The caller has set the other coordinate to 0.
    auto onEdgeFromVertex0 = [&](float& u, float a, float b) {
        if (b >= 0.0f) {
            u = 0.0f;
            return c;
        }
        if (-b >= a) {
            u = 1.0f;
            return a + 2.0f * b + c;
        }
        u = -b / a;
        return b * u + c;
    };
    // On the edge s + t = 1 at u = numer / (its length squared), clamped at u = 1; u and v are s and t
    // in either order, au and bu belong to u.
    const float denom = a00 - 2.0f * a01 + a11;
    auto onFarEdge = [&](float numer, float& u, float& v, float au, float bu) {
        if (numer >= denom) {
            u = 1.0f;
            v = 0.0f;
            return au + 2.0f * bu + c;
        }
        u = numer / denom;
        v = 1.0f - u;
        return interior();
    };
    // Past vertex 2 (u = s, v = t) or vertex 1 (u = t, v = s): on the far edge or on the edge of v.
    auto pastVertex = [&](float& u, float& v, float au, float av, float bu, float bv) {
        float tmp0 = a01 + bu;
        float tmp1 = av + bv;
        if (tmp1 > tmp0)
            return onFarEdge(tmp1 - tmp0, u, v, au, bu);
        u = 0.0f;
        if (tmp1 <= 0.0f) {
            v = 1.0f;
            return av + 2.0f * bv + c;
        }
        return onEdgeFromVertex0(v, av, bv);
    };

    if (s + t <= det) {
        if (s < 0.0f) {
            if (t < 0.0f) {   // region 4
                if (b0 < 0.0f) {
                    t = 0.0f;
                    sqrDistance = onEdgeFromVertex0(s, a00, b0);
                } else {
                    s = 0.0f;
                    sqrDistance = onEdgeFromVertex0(t, a11, b1);
                }
            } else {   // region 3
                s = 0.0f;
                sqrDistance = onEdgeFromVertex0(t, a11, b1);
            }
        } else if (t < 0.0f) {   // region 5
            t = 0.0f;
            sqrDistance = onEdgeFromVertex0(s, a00, b0);
        } else {   // region 0: the closest point lies inside
            float invDet = 1.0f / det;
            s *= invDet;
            t *= invDet;
            sqrDistance = interior();
        }
    } else if (s < 0.0f) {   // region 2
        sqrDistance = pastVertex(s, t, a00, a11, b0, b1);
    } else if (t < 0.0f) {   // region 6
        sqrDistance = pastVertex(t, s, a11, a00, b1, b0);
    } else {   // region 1
        float numer = a11 + b1 - a01 - b0;
        if (numer <= 0.0f) {
            s = 0.0f;
            t = 1.0f;
            sqrDistance = a11 + 2.0f * b1 + c;
        } else {
            sqrDistance = onFarEdge(numer, s, t, a00, b0);
        }
    }
    if (sOut)
        *sOut = s;
    if (tOut)
        *tOut = t;
    return std::fabs(sqrDistance);   // rounding can leave a tiny negative value
}

bool SphereIntersectsCone(const Vector3& center, float radius, const Vector3& vertex,
                          const Vector3& axis, float angleDeg)
{
    float theta = angleDeg * 0.017453292f;
    float sinA = std::sin(theta);
    float cosA = std::cos(theta);
    // The cone moved back along its axis so that its surface lies radius away from the original.
    float back = radius / sinA;
    Vector3 u(vertex.x - back * axis.x, vertex.y - back * axis.y, vertex.z - back * axis.z);
    Vector3 d = Sub(center, u);
    float e = axis.Dot(d);
    float dSqr = d.Dot(d);
    if (!(e > 0.0f && e * e >= dSqr * cosA * cosA))
        return false;
    d = Sub(center, vertex);
    dSqr = d.Dot(d);
    e = -axis.Dot(d);
    if (e > 0.0f && dSqr * sinA * sinA <= e * e)
        return dSqr <= radius * radius;   // behind the vertex: only the vertex's ball counts
    return true;
}

bool ConeIntersectsTriangle(const Vector3* triangle, const Vector3& axis, const Vector3& vertex,
                            float cosAngle)
{
    float cosSqr = cosAngle * cosAngle;
    Vector3 d[3];
    float ad[3];
    bool positive[3];
    for (int i = 0; i < 3; ++i) {
        d[i] = Sub(triangle[i], vertex);
        ad[i] = axis.Dot(d[i]);
        positive[i] = ad[i] >= 0.0f;
        if (positive[i] && ad[i] * ad[i] >= cosSqr * d[i].Dot(d[i]))
            return true;   // the vertex lies inside the cone
    }
    const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& edge : edges) {
        int i = edge[0], j = edge[1];
        Vector3 e = Sub(triangle[j], triangle[i]);
        if (EdgeHitsCone(d[i], ad[i], positive[i], e, positive[j], axis, cosSqr))
            return true;
    }
    // No vertex inside and no edge crossing: the cone can only meet the interior, and then its axis
    // passes through the triangle in front of the vertex.
    Vector3 e0 = Sub(triangle[1], triangle[0]);
    Vector3 e1 = Sub(triangle[2], triangle[0]);
    Vector3 n = CrossOf(e0, e1);
    float nDotA = n.Dot(axis);
    if (nDotA == 0.0f)
        return false;
    float s = n.Dot(d[0]) / nDotA;
    if (s < 0.0f)
        return false;
    Vector3 hit(vertex.x + s * axis.x, vertex.y + s * axis.y, vertex.z + s * axis.z);
    for (int i = 0; i < 3; ++i) {
        const Vector3& a = triangle[i];
        const Vector3& b = triangle[(i + 1) % 3];
        if (CrossOf(Sub(b, a), Sub(hit, a)).Dot(n) < 0.0f)
            return false;
    }
    return true;
}

bool FrustumIntersectsBox(const Matrix4* mat, const AABBox& box, const ViewVolume& frustum)
{
    if (frustum.unbounded)
        return true;

    Vector3 center((box.max.x + box.min.x) / 2.0f, (box.max.y + box.min.y) / 2.0f,
                   (box.max.z + box.min.z) / 2.0f);
    float extent[3] = {(box.max.x - box.min.x) / 2.0f, (box.max.y - box.min.y) / 2.0f,
                       (box.max.z - box.min.z) / 2.0f};

    if (frustum.kind == ViewVolume::KIND_SPHERE) {
        float radius = std::sqrt(extent[0] * extent[0] + extent[1] * extent[1] +
                                 extent[2] * extent[2]) + frustum.farDistance;
        if (mat)
            mat->TransformPoint(center);
        return center.DistanceSquared(frustum.origin) <= radius * radius;
    }

    // The box as an oriented box: centre, unit axes and half-extents.
    Vector3 axes[3] = {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                       Vector3(0.0f, 0.0f, 1.0f)};
    if (mat) {
        const float* m = mat->m;
        Vector3 c(m[0] * center.x + m[4] * center.y + m[8] * center.z + m[12],
                  m[1] * center.x + m[5] * center.y + m[9] * center.z + m[13],
                  m[2] * center.x + m[6] * center.y + m[10] * center.z + m[14]);
        center = c;
        for (int i = 0; i < 3; ++i) {
            Vector3 column(m[4 * i], m[4 * i + 1], m[4 * i + 2]);
            float length = column.Length();
            column.Scale(1.0f / length);
            axes[i] = column;
            extent[i] *= length;
        }
    }

    // Separating-axis test of an oriented box against a frustum (Eberly): 26 candidate axes.
    const Vector3& R = frustum.side;
    const Vector3& U = frustum.up;
    const Vector3& D = frustum.direction;
    const float rBound = frustum.rBound;
    const float uBound = frustum.uBound;
    const float dMin = frustum.nearDistance;
    const float dMax = frustum.farDistance;
    const float dRatio = frustum.dRatio;
    Vector3 diff = Sub(center, frustum.origin);

    float a[3], b[3], c[3];     // R, U and D against each box axis
    float dd[3];                // diff in the frustum's frame
    float na[3], nb[3], nc[3], rc[3], uc[3];
    float naPlusRc[3], naMinusRc[3], nbPlusUc[3], nbMinusUc[3], rbPlusUa[3], rbMinusUa[3];
    auto spread = [&extent](float x0, float x1, float x2) {
        return extent[0] * std::fabs(x0) + extent[1] * std::fabs(x1) + extent[2] * std::fabs(x2);
    };
    // A frustum's interval along an axis through its apex, scaled out to the far plane.
    auto frustumInterval = [dRatio](float mid, float p, float& lo, float& hi) {
        lo = mid - p;
        if (lo < 0.0f)
            lo *= dRatio;
        hi = mid + p;
        if (hi > 0.0f)
            hi *= dRatio;
    };

    // M = D
    dd[2] = diff.Dot(D);
    for (int i = 0; i < 3; ++i)
        c[i] = axes[i].Dot(D);
    float radius = spread(c[0], c[1], c[2]);
    if (dd[2] + radius < dMin || dd[2] - radius > dMax)
        return false;

    // M = n R - r D
    for (int i = 0; i < 3; ++i) {
        a[i] = axes[i].Dot(R);
        rc[i] = rBound * c[i];
        na[i] = dMin * a[i];
        naMinusRc[i] = na[i] - rc[i];
    }
    dd[0] = diff.Dot(R);
    radius = spread(naMinusRc[0], naMinusRc[1], naMinusRc[2]);
    float nd0 = dMin * dd[0];
    float rd2 = rBound * dd[2];
    float dDotM = nd0 - rd2;
    if (dDotM + radius < frustum.mTwoRF || dDotM > radius)
        return false;

    // M = -n R - r D
    for (int i = 0; i < 3; ++i)
        naPlusRc[i] = na[i] + rc[i];
    radius = spread(naPlusRc[0], naPlusRc[1], naPlusRc[2]);
    dDotM = -(nd0 + rd2);
    if (dDotM + radius < frustum.mTwoRF || dDotM > radius)
        return false;

    // M = n U - u D
    for (int i = 0; i < 3; ++i) {
        b[i] = axes[i].Dot(U);
        uc[i] = uBound * c[i];
        nb[i] = dMin * b[i];
        nbMinusUc[i] = nb[i] - uc[i];
    }
    dd[1] = diff.Dot(U);
    radius = spread(nbMinusUc[0], nbMinusUc[1], nbMinusUc[2]);
    float nd1 = dMin * dd[1];
    float ud2 = uBound * dd[2];
    dDotM = nd1 - ud2;
    if (dDotM + radius < frustum.mTwoUF || dDotM > radius)
        return false;

    // M = -n U - u D
    for (int i = 0; i < 3; ++i)
        nbPlusUc[i] = nb[i] + uc[i];
    radius = spread(nbPlusUc[0], nbPlusUc[1], nbPlusUc[2]);
    dDotM = -(nd1 + ud2);
    if (dDotM + radius < frustum.mTwoUF || dDotM > radius)
        return false;

    float lo, hi;
    // M = A[i]
    for (int i = 0; i < 3; ++i) {
        float p = rBound * std::fabs(a[i]) + uBound * std::fabs(b[i]);
        nc[i] = dMin * c[i];
        frustumInterval(nc[i], p, lo, hi);
        dDotM = a[i] * dd[0] + b[i] * dd[1] + c[i] * dd[2];
        if (dDotM + extent[i] < lo || dDotM - extent[i] > hi)
            return false;
    }

    // M = R x A[i]
    for (int i = 0; i < 3; ++i) {
        float p = uBound * std::fabs(c[i]);
        frustumInterval(-nb[i], p, lo, hi);
        dDotM = c[i] * dd[1] - b[i] * dd[2];
        radius = spread(b[i] * c[0] - b[0] * c[i], b[i] * c[1] - b[1] * c[i],
                        b[i] * c[2] - b[2] * c[i]);
        if (dDotM + radius < lo || dDotM - radius > hi)
            return false;
    }

    // M = U x A[i]
    for (int i = 0; i < 3; ++i) {
        float p = rBound * std::fabs(c[i]);
        frustumInterval(na[i], p, lo, hi);
        dDotM = -c[i] * dd[0] + a[i] * dd[2];
        radius = spread(a[i] * c[0] - a[0] * c[i], a[i] * c[1] - a[1] * c[i],
                        a[i] * c[2] - a[2] * c[i]);
        if (dDotM + radius < lo || dDotM - radius > hi)
            return false;
    }

    // M = (n D +- r R +- u U) x A[i]: the four side edges.
    for (int i = 0; i < 3; ++i) {
        float rb = rBound * b[i];
        float ua = uBound * a[i];
        rbPlusUa[i] = rb + ua;
        rbMinusUa[i] = rb - ua;
    }
    struct SideEdge
    {
        const float* nbTerm;
        const float* naTerm;
        const float* rbTerm;
        float sign;     // of the D component
    };
    const SideEdge sideEdges[4] = {
        {nbMinusUc, naMinusRc, rbMinusUa, -1.0f},   // n D + r R + u U
        {nbPlusUc, naMinusRc, rbPlusUa, -1.0f},     // n D + r R - u U
        {nbMinusUc, naPlusRc, rbPlusUa, 1.0f},      // n D - r R + u U
        {nbPlusUc, naPlusRc, rbMinusUa, 1.0f},      // n D - r R - u U
    };
    for (int i = 0; i < 3; ++i) {
        for (const SideEdge& edge : sideEdges) {
            float x = edge.nbTerm[i];
            float y = edge.naTerm[i];
            float z = edge.sign * edge.rbTerm[i];
            float p = rBound * std::fabs(x) + uBound * std::fabs(y);
            frustumInterval(dMin * z, p, lo, hi);
            dDotM = dd[0] * x - dd[1] * y + dd[2] * z;
            radius = spread(a[0] * x - b[0] * y + c[0] * z, a[1] * x - b[1] * y + c[1] * z,
                            a[2] * x - b[2] * y + c[2] * z);
            if (dDotM + radius < lo || dDotM - radius > hi)
                return false;
        }
    }
    return true;
}
