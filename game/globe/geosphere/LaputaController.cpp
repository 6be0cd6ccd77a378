/*
 * Moves a point over the sphere by turning its direction vector about a fixed axis. FlyTo works
 * out the axis, Tick passes it to FlightStep with the time elapsed and stores the result in gpPos,
 * where the next step starts. The vectors are double, the stored angles float.
 */
#include "game/globe/geosphere/LaputaController.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <cmath>
#include <cstdint>

namespace {
struct Dir
{
    double x, y, z;
    double Dot(const Dir& o) const { return x * o.x + y * o.y + z * o.z; }
    Dir Cross(const Dir& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(Dot(*this)); }
    Dir Scaled(double s) const { return {x * s, y * s, z * s}; }
    Dir Plus(const Dir& o) const { return {x + o.x, y + o.y, z + o.z}; }
};

Dir Cartesian(const GeoPoint& point)
{
    float r = 0, azimuth = 0, polar = 0;
    point.ToSpherical(r, azimuth, polar);
    return {std::sin(double(polar)) * std::cos(double(azimuth)), std::sin(double(polar)) * std::sin(double(azimuth)),
            std::cos(double(polar))};
}

GeoPoint FromCartesian(const Dir& d)
{
    const double length = d.Length();
    // Rounding can push the ratio just past 1, where acos gives NaN.
    const double polar = std::acos(std::fmax(-1.0, std::fmin(1.0, d.z / length)));
    double azimuth = std::atan2(d.y, d.x);
    if (azimuth < 0)
        azimuth += 2.0 * 3.14159265358979323846;
    return GeoPoint::FromSpherical(static_cast<float>(azimuth), static_cast<float>(polar));
}

// Rodrigues: v turned about the unit axis k by angle radians.
Dir Rotate(const Dir& v, const Dir& k, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return v.Scaled(c).Plus(k.Cross(v).Scaled(s)).Plus(k.Scaled(k.Dot(v) * (1.0 - c)));
}

void PlaceMatrix(const GeoPoint& point, Matrix4& out)
{
    // Both turns are zero at longitude 90, latitude 90. They do not commute, so their order
    // matters.
    out.SetIdentity();
    out.RotateDeg(point.longitude - 90.0f, Vector3(0, 0, 1));
    out.RotateDeg(point.latitude - 90.0f, Vector3(1, 0, 0));
}
}   // namespace

void LaputaController::ResetToStart()
{
    gpPos = GeoPoint(8.45f, 45.53f);
    gpDesiredPos = gpPos;
    isFlying = false;
}

void LaputaController::SetFastSpeed()
{
    speed = FAST_SPEED;
}

void LaputaController::FlyTo(const GeoPoint& target)
{
    const Dir p = Cartesian(gpPos);
    const Dir q = Cartesian(target);
    Dir k = p.Cross(q);
    // This is the sine of the angle between the unit vectors: it vanishes at the same point and at
    // the antipode, and the dot product's sign tells them apart.
    double length = k.Length();
    if (length < 1e-9) {
        if (p.Dot(q) > 0) {
            // Already there: no flight, and nothing to rotate about.
            gpDesiredPos = target;
            return;
        }
        // The antipode: every great circle through p passes it; take one perpendicular to p.
        const Dir helper = std::fabs(p.z) < 0.9 ? Dir{0, 0, 1} : Dir{1, 0, 0};
        // The helper is at least 25 degrees off the line through p, so this product cannot vanish.
        k = p.Cross(helper);
        length = k.Length();
    }
    gpDesiredPos = target;
    axis[0] = static_cast<float>(k.x / length);
    axis[1] = static_cast<float>(k.y / length);
    axis[2] = static_cast<float>(k.z / length);
    isFlying = true;
}

bool LaputaController::FlightStep(const float stepAxis[3], const GeoPoint& from, float stepSpeed, int elapsed,
                                  const GeoPoint& target, GeoPoint& out, float& heading)
{
    const Dir k{stepAxis[0], stepAxis[1], stepAxis[2]};
    const Dir p = Cartesian(from);
    const Dir q = Cartesian(target);
    // At NORMAL_SPEED, 1000 ms turn p by about 0.087 radians, or 5 degrees.
    const Dir r = Rotate(p, k, double(stepSpeed) * double(elapsed));

    const Dir t = k.Cross(p);
    // The heading is the angle from n, the direction of growing azimuth, to the travel direction
    // t, negative when t points down in z. At a pole n has no length and the heading stays 0.
    Dir n{-p.y, p.x, 0};
    const double nLength = n.Length();
    heading = 0.0f;
    if (nLength > 0) {
        n = n.Scaled(1.0 / nLength);
        const double h = std::acos(std::fmax(-1.0, std::fmin(1.0, n.Dot(t)))) * 57.29578;
        heading = static_cast<float>(t.z < 0 ? -h : h);
    }

    // The flight ends once a step increases the distance to the target. With 5-degree steps and
    // the target 2 ahead, the step ends 3 past and snaps back; with it 4 ahead, the step ends 1
    // past, still nearer, and the next one lands.
    if (q.Dot(r) < q.Dot(p)) {
        out = target;
        return false;
    }
    out = FromCartesian(r);
    return true;
}

void LaputaController::Tick(int now)
{
    // A saved tick count can be anything: the difference is taken without overflow.
    const int64_t difference = int64_t(now) - int64_t(lastTickCount);
    const int elapsed = difference > INT32_MAX ? INT32_MAX : static_cast<int>(difference);
    if (elapsed > 0 && isFlying) {
        float heading = 0;
        GeoPoint next;
        isFlying = FlightStep(axis, gpPos, speed, elapsed, gpDesiredPos, next, heading);
        gpPos = next;
        arrived = !isFlying;
    }
    // Kept current at rest too, or a flight's first step would cover all the idle time before it.
    lastTickCount = now;
}

void LaputaController::GetPositionMatrix(Matrix4& out) const
{
    PlaceMatrix(gpPos, out);
}

void LaputaController::GetTargetMatrix(Matrix4& out) const
{
    PlaceMatrix(gpDesiredPos, out);
}
