/*
 * Measures distances and closest points between a line and a point or between two lines.
 * ClosestPoints and ClosestApproach share TermsOf, which reduces a pair of lines to five dot
 * products and a determinant, leaving algebra on two parameters. Distance calls ClosestPoints with
 * all four bounds on, while ClosestApproach refuses a pair outside the segments instead of
 * clamping it.
 */
#include "libvorrel/core/math/LineSeg3.h"

#include <cfloat>
#include <cmath>

namespace {

// With w0 = first.origin - second.origin, u = first.direction and v = second.direction, the squared
// distance between the points at s and t is a s^2 - 2 b s t + c t^2 + 2 d s - 2 e t + |w0|^2.
struct PairTerms
{
    float a, b, c, d, e;
    float det;   // a c - b^2: zero for parallel lines
};

PairTerms TermsOf(const LineSeg3& first, const LineSeg3& second)
{
    const Vector3& u = first.direction;
    const Vector3& v = second.direction;
    Vector3 w0;
    first.origin.Sub(w0, second.origin);
    PairTerms terms;
    terms.a = u.Dot(u);
    terms.b = u.Dot(v);
    terms.c = v.Dot(v);
    terms.d = u.Dot(w0);
    terms.e = v.Dot(w0);
    terms.det = terms.a * terms.c - terms.b * terms.b;
    return terms;
}

} // namespace

void LineSeg3::PointAt(float t, Vector3& out) const
{
    out.Set(origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z);
}

float LineSeg3::OriginDistance(const LineSeg3& other) const
{
    return origin.Distance(other.origin);
}

float LineSeg3::DistanceToPointClamped(const Vector3& p, float tmin, float tmax, Vector3* out) const
{
    Vector3 rel;
    p.Sub(rel, origin);
    // The projection of p on the line, in units of direction. From a zero origin with direction
    // (2, 0, 0), p = (3, 1, 0) gives t = 6 / 4 = 1.5, which a segment clamps to 1.
    float t = rel.Dot(direction) / direction.Dot(direction);
    if (t < tmin)
        t = tmin;
    if (t > tmax)
        t = tmax;
    Vector3 closest;
    PointAt(t, closest);
    // p is read again after this write, so out must not point at p.
    if (out)
        *out = closest;
    return p.Distance(closest);
}

float LineSeg3::DistanceToPoint(const Vector3& p, Vector3* out) const
{
    return DistanceToPointClamped(p, 0.0f, 1.0f, out);
}

float LineSeg3::DistanceToPointRay(const Vector3& p, Vector3* out) const
{
    return DistanceToPointClamped(p, 0.0f, FLT_MAX, out);
}

bool LineSeg3::ClosestPoints(const LineSeg3& other, bool clampS0, bool clampS1, bool clampT0,
                             bool clampT1, float& s, float& t) const
{
    const PairTerms terms = TermsOf(*this, other);
    const float a = terms.a, b = terms.b, c = terms.c, d = terms.d, e = terms.e, det = terms.det;

    // det shrinks with the lengths as well as the angle; for unit directions the limit lies near
    // 0.001 radians.
    if (det > 0.000001f) {
        // A strictly convex quadratic over a box: the free minimum when it lies inside the
        // bounds, else the best of the one-dimensional minima along the active bounds.
        const float sLo = clampS0 ? 0.0f : -INFINITY, sHi = clampS1 ? 1.0f : INFINITY;
        const float tLo = clampT0 ? 0.0f : -INFINITY, tHi = clampT1 ? 1.0f : INFINITY;
        // Here both partial derivatives vanish: a s - b t + d = 0 and c t - b s - e = 0.
        float sFree = (b * e - c * d) / det;
        float tFree = (a * e - b * d) / det;
        if (sFree >= sLo && sFree <= sHi && tFree >= tLo && tFree <= tHi) {
            s = sFree;
            t = tFree;
            return true;
        }
        // |w0|^2 is left out because it is the same for every candidate.
        auto value = [&](float ss, float tt) {
            return a * ss * ss - 2.0f * b * ss * tt + c * tt * tt + 2.0f * d * ss - 2.0f * e * tt;
        };
        auto clamp = [](float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); };
        bool found = false;
        float best = 0.0f;
        auto consider = [&](float ss, float tt) {
            float f = value(ss, tt);
            if (!found || f < best) {
                found = true;
                best = f;
                s = ss;
                t = tt;
            }
        };
        // On an edge one parameter is fixed and the other takes its own minimum, clamped to its
        // range. Some flag must be set by now, since infinite bounds on all sides accept the free
        // minimum. With a = c = 1, b = 0, d = -3, e = 0.5 and all flags set, the free s = 3 is out
        // of range and the edge s = 1 wins with t = 0.5.
        const bool sBounds[2] = {clampS0, clampS1};
        const float sValues[2] = {0.0f, 1.0f};
        for (int k = 0; k < 2; ++k)
            if (sBounds[k])
                consider(sValues[k], clamp((b * sValues[k] + e) / c, tLo, tHi));
        const bool tBounds[2] = {clampT0, clampT1};
        for (int k = 0; k < 2; ++k)
            if (tBounds[k])
                consider(clamp((b * sValues[k] - d) / a, sLo, sHi), sValues[k]);
        return true;
    }

    // (Nearly) parallel: fixed rules.
    bool matched = false;
    // The sign of b tells whether the directions oppose, and -d / a is where other's origin
    // projects on this. In each branch the two tests exclude each other, as a is never negative.
    if (b <= 0.0f) {
        if (d >= 0.0f && clampS0) {
            s = 0.0f;
            t = clampT0 ? 0.0f : e / c;
            matched = true;
        }
        if (a < -d && clampS1) {
            s = 1.0f;
            t = (e + b) / c;
            if (clampT1 && t > 1.0f)
                t = 1.0f;
            matched = true;
        }
    } else {
        if (a <= -d && clampS1) {
            s = 1.0f;
            t = clampT0 ? 0.0f : (e + b) / c;
            matched = true;
        }
        if (d > 0.0f && clampS0) {
            s = 0.0f;
            t = e / c;
            if (clampT1 && t > 1.0f)
                t = 1.0f;
            if (clampT0 && t < 0.0f)
                t = 0.0f;
            matched = true;
        }
    }
    // No end of this was chosen, so other's origin is paired with its projection on this.
    if (!matched) {
        s = -d / a;
        t = 0.0f;
    }
    return false;
}

float LineSeg3::Distance(const LineSeg3& other, Vector3* out) const
{
    // A squared length under 0.000001 is a length under 0.001; when both are that short, their
    // origins stand for them.
    if (direction.Dot(direction) < 0.000001f && other.direction.Dot(other.direction) < 0.000001f) {
        if (out)
            *out = origin;
        return OriginDistance(other);
    }
    float s = 0.0f, t = 0.0f;
    ClosestPoints(other, true, true, true, true, s, t);
    Vector3 pa, pb;
    PointAt(s, pa);
    other.PointAt(t, pb);
    if (out)
        *out = pa;
    return pa.Distance(pb);
}

bool LineSeg3::ClosestApproach(const LineSeg3& other, Vector3& diff, Vector3& point, float* tOut) const
{
    const PairTerms terms = TermsOf(*this, other);
    const float a = terms.a, b = terms.b, c = terms.c, d = terms.d, e = terms.e, det = terms.det;
    float t, uParam;
    if (det < 0.000001f) {
        uParam = 0.0f;
        t = (c < b) ? d / b : e / c;
    } else {
        // The free minimum of ClosestPoints, with its s called t here and its t called uParam.
        t = (b * e - c * d) / det;
        uParam = (a * e - b * d) / det;
    }
    if (t < 0.0f || t > 1.0f || uParam < 0.0f || uParam > 1.0f)
        return false;
    Vector3 pa, pb;
    PointAt(t, pa);
    other.PointAt(uParam, pb);
    pa.Sub(diff, pb);
    point = pa;
    if (tOut)
        *tOut = t;
    return true;
}
