/*
 * Finds where planar lines meet each other and where they meet circles. Intersect and
 * IntersectCircle treat the line as unbounded and report parameters along with points;
 * IntersectSegment and IntersectCircleAhead call them and then reject results by parameter. The
 * returned count says which points are valid, since some may be written even when it is 0.
 */
#include "libvorrel/core/math/Line2D.h"

#include "libvorrel/core/math/PlanarGeometry.h"
#include "libvorrel/core/math/Vector3.h"

#include <cmath>

namespace {

// Parameters within 0.00001 of a segment's end count as the end.
float SnapToEnds(float v)
{
    // IntersectSegment compares with 0 and 1 exactly, so a t of 1.000005 left by rounding has to
    // be pulled back to 1 to count.
    if (std::fabs(v) < 0.00001f)
        return 0.0f;
    if (std::fabs(v - 1.0f) < 0.00001f)
        return 1.0f;
    return v;
}

} // namespace

int Line2D::Intersect(const Line2D& other, float& s, float& t, Vector2& point) const
{
    const float px = x, py = y, ex = other.dx, ey = other.dy;
    const float qx = other.x, qy = other.y;

    // A direction short in both components is a point, tested for lying on other. This must come
    // first: the later divisions by dx or dy rely on one of them being clear of zero.
    if (NearZero(dx) && NearZero(dy)) {
        s = 0.0f;
        point = Vector2(px, py);
        if (NearZero(ex) && NearZero(ey)) {
            t = 0.0f;
            return (NearlyEqual(px, qx) && NearlyEqual(py, qy)) ? 1 : 0;
        }
        if (NearZero(ex)) {
            t = (py - qy) / ey;
            return NearlyEqual(qx + t * ex, px) ? 1 : 0;
        }
        t = (px - qx) / ex;
        return NearlyEqual(qy + t * ey, py) ? 1 : 0;
    }
    if (NearZero(ex) && NearZero(ey)) {
        t = 0.0f;
        point = Vector2(qx, qy);
        if (NearZero(dx)) {
            s = (qy - py) / dy;
            return NearlyEqual(px + s * dx, qx) ? 1 : 0;
        }
        s = (qx - px) / dx;
        return NearlyEqual(py + s * dy, qy) ? 1 : 0;
    }

    // Putting q + t e into this line's equation gives t (dy ex - dx ey) = l. With p = (0, 0), d =
    // (2, 0), q = (1, -1), e = (0, 2), l = -2, the divisor is -4 and t = 0.5.
    float l = dy * (px - qx) - dx * (py - qy);
    if (NearZero(ex * dy - ey * dx)) {
        if (!NearZero(l))
            return 0;   // parallel and apart
        // Collinear: work on the coordinate along which this line moves.
        bool useX = NearZero(dy);
        float pc = useX ? px : py, qc = useX ? qx : qy;
        float dc = useX ? dx : dy, ec = useX ? ex : ey;
        t = (pc - qc) / ec;
        float o = (qc - pc) / dc;          // other's start on this line
        float m = (qc + ec - pc) / dc;     // other's end on this line
        bool oAhead = AtLeastMinus(o, 0.00001f);
        bool mAhead = AtLeastMinus(m, 0.00001f);
        bool fromEnds = false;
        if (oAhead && mAhead) {
            s = o < m ? o : m;
            fromEnds = true;
        } else if (!oAhead && !mAhead) {
            // Both ends lie behind; the larger value is the nearer end and stays negative, so
            // IntersectSegment turns it down.
            s = o > m ? o : m;
            fromEnds = true;
        } else {
            s = 0.0f;   // this line's start lies within other
        }
        // Until here t is where this line's start falls on other. That still fits s = 0; otherwise
        // t must name the end chosen.
        if (fromEnds && s != 0.0f)
            t = (s == o) ? 0.0f : 1.0f;
        point = Vector2(px + s * dx, py + s * dy);
        return 2;
    }

    t = SnapToEnds(l / (dy * ex - dx * ey));
    if (NearZero(dy))
        s = (qx - px + t * ex) / dx;
    else
        s = (t * ey + qy - py) / dy;
    s = SnapToEnds(s);
    point = Vector2(px + s * dx, py + s * dy);
    return 1;
}

int Line2D::IntersectSegment(const Line2D& other, Vector2& point) const
{
    float s = 0.0f, t = 0.0f;
    int n = Intersect(other, s, t, point);
    if (n != 0 && s >= 0.0f && t >= 0.0f && t <= 1.0f)
        return n;
    return 0;
}

int Line2D::IntersectCircle(const Vector3& circle, float& t1, float& t2, Vector2& p1,
                            Vector2& p2) const
{
    // The direction is taken again from the segment's end point as it rounds in float.
    const double ox = x, oy = y;
    const double ddx = static_cast<double>(x + dx) - ox;
    const double ddy = static_cast<double>(y + dy) - oy;
    const double cx = circle.x, cy = circle.y, r = circle.z;
    if (NearZeroD(ddx) && NearZeroD(ddy))
        return 0;

    if (NearZeroD(ddy)) {
        double w = r * r - (oy - cy) * (oy - cy);
        if (NearZeroD(w)) {
            p1 = Vector2(static_cast<float>(cx), y);
            t1 = static_cast<float>((cx - ox) / ddx);
            return 1;
        }
        if (!NotAboveToleranceD(w)) {
            double k = std::sqrt(w);
            p1 = Vector2(static_cast<float>(cx + k), y);
            t1 = static_cast<float>((cx + k - ox) / ddx);
            p2 = Vector2(static_cast<float>(cx - k), y);
            t2 = static_cast<float>((cx - k - ox) / ddx);
            return 2;
        }
        return 0;
    }

    // x = A y + u + cx on the line; substituted into the circle a quadratic in y.
    double a = ddx / ddy;
    double u = ox - a * oy - cx;
    // The coefficients come from (a y + u)^2 + (y - cy)^2 = r^2. For the line x = 3 and radius 5
    // about the origin, disc = 64 and y is 4 or -4.
    double quad = a * a + 1.0;
    double b = 2.0 * (a * u - cy);
    double disc = b * b - 4.0 * quad * (u * u + cy * cy - r * r);
    if (NearZeroD(disc)) {
        double yy = -b / (2.0 * quad);
        double tt = (yy - oy) / ddy;
        t1 = static_cast<float>(tt);
        p1 = Vector2(static_cast<float>(ox + ddx * tt), static_cast<float>(yy));
        return 1;
    }
    if (disc > 0.1) {
        double root = std::sqrt(disc);
        // The greater y comes first whichever way the line runs, so p1 need not be the nearer
        // point.
        double y1 = (root - b) / (2.0 * quad);
        double y2 = (-b - root) / (2.0 * quad);
        double tt1 = (y1 - oy) / ddy;
        double tt2 = (y2 - oy) / ddy;
        t1 = static_cast<float>(tt1);
        p1 = Vector2(static_cast<float>(ox + ddx * tt1), static_cast<float>(y1));
        t2 = static_cast<float>(tt2);
        p2 = Vector2(static_cast<float>(ox + ddx * tt2), static_cast<float>(y2));
        return 2;
    }
    return 0;
}

int Line2D::IntersectCircleAhead(const Vector3& circle, Vector2& p1, Vector2& p2) const
{
    float t1 = 0.0f, t2 = 0.0f;
    int n = IntersectCircle(circle, t1, t2, p1, p2);
    // The second point is tested first, so that n > 1 below means p2 is ahead. With t1 = -3 and t2
    // = 2, p2 moves into p1 and the result is 1; with both behind, n falls from 2 to 1 to 0.
    if (n > 1 && !NotBelowTolerance(t2))
        n = 1;
    if (n <= 0 || NotBelowTolerance(t1))
        return n;
    // The first point lies behind: the second, when it remains, takes its place.
    if (n > 1)
        p1 = p2;
    return n - 1;
}
