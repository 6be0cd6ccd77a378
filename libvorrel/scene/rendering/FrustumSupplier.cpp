/*
 * Derives a view's frustum from the current GL matrices, answers cheap box tests against it and
 * sets up an orthographic light view. CaptureFrustum unprojects corners of the view volume into
 * world space and fills the ViewVolume with planes, axes, bounds and distances; GetCorners and
 * RebuildPlanes work back from those axes and bounds. FrustumQuickTest copies what it needs from
 * such a record when constructed, then classifies boxes without touching GL. OrthoFrustumSupplier
 * instead loads its own matrices in Apply, reusing cached ones while nothing has changed, and
 * marks its frustum unbounded.
 */
#include "libvorrel/scene/rendering/FrustumSupplier.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/window/BasicWnd.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cfloat>
#include <cmath>

using namespace scenevec;

namespace {

// Takes a point in normalised device coordinates back to world space; the division by w undoes the
// perspective.
Vector3 Unproject(const Matrix4& u, float x, float y, float z)
{
    Vector4 p(x, y, z, 1.0f);
    u.Transform(p);
    return Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
}

// Normalising before d is computed makes Dot(normal, p) + d a true distance, zero at the given
// point.
void SetPlane(ViewPlane& plane, Vector3 normal, const Vector3& point)
{
    normal.Normalize();
    plane.normal = normal;
    plane.d = -Dot(normal, point);
}

}

FrustumSupplier::FrustumSupplier()
{
    m_frustum.origin.Set(0, 0, 0);
    m_frustum.side.Set(1, 0, 0);
    m_frustum.up.Set(0, 1, 0);
    m_frustum.direction.Set(0, 0, -1);
    const SceneResources resources = SceneResources::Get();
    // Without a main window the viewport stays at zero size until SetViewport or CaptureFrustum
    // fills it.
    if (resources.window) {
        m_viewport[2] = resources.window->GetClientWidth();
        m_viewport[3] = resources.window->GetClientHeight();
    }
}

FrustumSupplier::~FrustumSupplier() = default;

// The frustum is the solid near <= z <= far, |x| <= rBound z / near, |y| <= uBound z / near in the
// frame (side, up, direction) at the eye: the same solid the full test separates boxes from. Its six
// planes are turned into world space once, so that a box costs one centre and one radius per plane.
FrustumQuickTest::FrustumQuickTest(const ViewVolume& frustum) : m_frustum(&frustum)
{
    // The planes are computed from the record as it is now. If the record changes later, this
    // object keeps the old planes and a new one must be made.
    const Vector3 origin = frustum.origin, side = frustum.side, up = frustum.up, direction = frustum.direction;
    const float n = frustum.nearDistance, f = frustum.farDistance, r = frustum.rBound, u = frustum.uBound;
    const float sideLength = std::sqrt(n * n + r * r);
    const float upLength = std::sqrt(n * n + u * u);
    // The two lengths are included so that an overflow in n * n + r * r also rules the frustum
    // out, even when n and r are finite themselves.
    const float values[] = {origin.x, origin.y, origin.z, side.x, side.y, side.z, up.x, up.y, up.z,
                            direction.x, direction.y, direction.z, n, f, r, u, frustum.dRatio, sideLength, upLength};
    bool finite = true;
    for (float v : values)
        finite = finite && std::isfinite(v);
    // The full test reads the far plane through dRatio: both must describe the same solid.
    m_usable = finite && !frustum.unbounded && frustum.kind != ViewVolume::KIND_SPHERE && n > 0.0f && f > n &&
               r >= 0.0f && u >= 0.0f && std::fabs(frustum.dRatio * n - f) <= 1e-5f * f;
    // Returning here also protects the divisions below: n > 0 is established, so neither length
    // can be zero short of underflow.
    if (!m_usable)
        return;
    const float sideScale = 1.0f / sideLength, upScale = 1.0f / upLength;
    // These normals point out of the solid, unlike those in ViewVolume::planes, which point
    // inward. Order: near, far, then the two side and the two top planes. With n = r = 1 the third
    // is 0.707 * (side - direction), so a point at side 2, depth 1 gets about +0.707, outside.
    const Vector3 normals[6] = {
        Mul(direction, -1.0f),
        direction,
        Mul(Sub(Mul(side, n), Mul(direction, r)), sideScale),
        Mul(Sub(Mul(side, -n), Mul(direction, r)), sideScale),
        Mul(Sub(Mul(up, n), Mul(direction, u)), upScale),
        Mul(Sub(Mul(up, -n), Mul(direction, u)), upScale),
    };
    const float depthOfOrigin = Dot(origin, direction);
    for (int k = 0; k < 6; ++k) {
        m_normal[k][0] = normals[k].x;
        m_normal[k][1] = normals[k].y;
        m_normal[k][2] = normals[k].z;
        m_offset[k] = -Dot(normals[k], origin);
    }
    // The first two planes do not pass through the eye, so their offsets replace those from the
    // loop. The near value becomes n minus the point's depth: with n = 1, a point at depth 0.5
    // gets +0.5, outside.
    m_offset[0] = n + depthOfOrigin;
    m_offset[1] = -depthOfOrigin - f;
    m_fixedMargin = 3.0f * (std::fabs(origin.x) + std::fabs(origin.y) + std::fabs(origin.z)) + f + r + u;
}

// One plane is enough for OUTSIDE, while INSIDE needs the whole box behind all six. With the eye
// at the origin, near 1, far 100 and bounds 1, a box of half-size 1 on the axis at depth 50 gives
// -49 + 1 at the near plane and is INSIDE. At depth 102 the far plane gives 2 - 1 = 1, above the
// margin of about 0.04: OUTSIDE. At depth 101 it gives 1 - 1 = 0: UNDECIDED.
int FrustumQuickTest::Classify(const Matrix4* world, const AABBox& box) const
{
    if (!m_usable)
        return UNDECIDED;
    float centre[3] = {(box.max.x + box.min.x) / 2.0f, (box.max.y + box.min.y) / 2.0f, (box.max.z + box.min.z) / 2.0f};
    const float extent[3] = {(box.max.x - box.min.x) / 2.0f, (box.max.y - box.min.y) / 2.0f,
                             (box.max.z - box.min.z) / 2.0f};
    // Each row is a half-edge of the box as a vector, which a world matrix turns and scales.
    float axes[3][3] = {{extent[0], 0, 0}, {0, extent[1], 0}, {0, 0, extent[2]}};
    if (world) {
        const float* m = world->m;
        for (int i = 0; i < 3; ++i) {
            const float* column = m + 4 * i;
            // The full test divides by each column's length: near zero or huge it is left to decide.
            const float lengthSq = column[0] * column[0] + column[1] * column[1] + column[2] * column[2];
            // Written as a negated range so that a NaN length is also left undecided.
            if (!(lengthSq >= 1e-20f && lengthSq <= 1e20f))
                return UNDECIDED;
            for (int j = 0; j < 3; ++j)
                axes[i][j] = column[j] * extent[i];
        }
        // The centre is copied first because the loop overwrites it while still needing the old
        // components.
        const float c0 = centre[0], c1 = centre[1], c2 = centre[2];
        for (int j = 0; j < 3; ++j)
            centre[j] = m[j] * c0 + m[4 + j] * c1 + m[8 + j] * c2 + m[12 + j];
    }
    // Far beyond the rounding of either test, relative to every magnitude that enters them (the box's
    // reach, its centre, the eye and the frustum's sizes).
    float size = 0.0f;
    for (const auto& axis : axes)
        size += std::fabs(axis[0]) + std::fabs(axis[1]) + std::fabs(axis[2]);
    // An infinite or NaN box value carries into the margin, so neither comparison below can
    // succeed and the result is UNDECIDED.
    const float margin =
        1e-4f * (2.0f * size + 3.0f * (std::fabs(centre[0]) + std::fabs(centre[1]) + std::fabs(centre[2])) + m_fixedMargin);
    bool inside = true;
    for (int k = 0; k < 6; ++k) {
        const float* normal = m_normal[k];
        // The signed distance of the centre (positive outside) and the box's half-width across the plane.
        const float distance = normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2] + m_offset[k];
        float reach = 0.0f;
        for (const auto& axis : axes)
            reach += std::fabs(normal[0] * axis[0] + normal[1] * axis[1] + normal[2] * axis[2]);
        if (distance - reach > margin)
            return OUTSIDE;
        if (!(distance + reach < -margin))   // a NaN never decides
            inside = false;
    }
    return inside ? INSIDE : UNDECIDED;
}

int FrustumSupplier::Load(Loader&)
{
    return 0;
}

int FrustumSupplier::Save(MDSOutStream&)
{
    return 0;
}

// Only stores the values; no GL call is made here, and the next CaptureFrustum of a plain supplier
// replaces them with GL's viewport.
void FrustumSupplier::SetViewport(int x, int y, int width, int height)
{
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
}

void FrustumSupplier::Apply()
{
}

MemoryUsageReport& FrustumSupplier::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(uint32_t(sizeof(FrustumSupplier) + size_t(m_fileName.GetLength())), "FrustumSupplier");
    return report;
}

// Must run while the matrices and viewport of the view are still loaded in GL, since they are its
// only input.
int FrustumSupplier::CaptureFrustum()
{
    GLint viewport[4] = {0, 0, 0, 0};
    GLfloat range[2] = {0.0f, 1.0f};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_DEPTH_RANGE, range);
    glGetFloatv(GL_MODELVIEW_MATRIX, m_modelview.m);
    glGetFloatv(GL_PROJECTION_MATRIX, m_projection.m);
    for (int i = 0; i < 4; ++i)
        m_viewport[i] = viewport[i];

    Matrix4 inverseModelview;
    Matrix4 inverseProjection;
    m_modelview.GetInverse(inverseModelview);
    m_projection.GetInverse(inverseProjection);
    Matrix4 u;
    inverseModelview.PreMultiply(inverseProjection, u);
    // The translation column of the inverse modelview matrix is the eye in world space.
    const Vector3 eye(inverseModelview.m[12], inverseModelview.m[13], inverseModelview.m[14]);

    const float n = range[0];
    const float f = range[1];
    // Device depths that correspond to window depths 0 and 1. The default range 0..1 gives -1 and
    // 1; a range of 0..0.5 gives -1 and 3.
    const float zNear = -(f + n) / (f - n);
    const float zFar = (2.0f - (f + n)) / (f - n);
    const Vector3 nc = Unproject(u, 0, 0, zNear);
    const Vector3 n00 = Unproject(u, -1, -1, zNear);
    const Vector3 n01 = Unproject(u, -1, 1, zNear);
    const Vector3 n10 = Unproject(u, 1, -1, zNear);
    const Vector3 fc = Unproject(u, 0, 0, zFar);
    const Vector3 f00 = Unproject(u, -1, -1, zFar);
    const Vector3 f01 = Unproject(u, -1, 1, zFar);
    const Vector3 f10 = Unproject(u, 1, -1, zFar);

    ViewPlane* planes = m_frustum.planes;
    // The order of the cross product operands makes the normals point into the volume; swapping
    // two operands would turn a plane inside out.
    SetPlane(planes[ViewVolume::PLANE_LEFT], Cross(Sub(n00, n01), Sub(f00, n00)), n00);
    SetPlane(planes[ViewVolume::PLANE_RIGHT], Cross(Sub(f10, n10), Sub(n00, n01)), n10);
    SetPlane(planes[ViewVolume::PLANE_BOTTOM], Cross(Sub(f00, n00), Sub(n00, n10)), n00);
    SetPlane(planes[ViewVolume::PLANE_TOP], Cross(Sub(n00, n10), Sub(f01, n01)), n01);
    SetPlane(planes[ViewVolume::PLANE_NEAR], Cross(Sub(n00, n01), Sub(n00, n10)), n00);
    SetPlane(planes[ViewVolume::PLANE_FAR], Cross(Sub(f00, f01), Sub(f10, f00)), f00);
    for (int i = 0; i < ViewVolume::PLANE_COUNT; ++i)
        m_frustum.absNormals[i] = Abs(planes[i].normal);

    m_frustum.origin = eye;
    // These differences run from the right corner to the left and from the top to the bottom, so
    // the captured side points left and up points down. Half the edge is the bound, which
    // Normalize returns while making the axis a unit vector.
    m_frustum.side = Mul(Sub(n00, n10), 0.5f);
    m_frustum.up = Mul(Sub(n00, n01), 0.5f);
    m_frustum.rBound = m_frustum.side.Normalize();
    m_frustum.uBound = m_frustum.up.Normalize();
    m_frustum.direction = Sub(nc, eye);
    m_frustum.nearDistance = m_frustum.direction.Normalize();
    m_frustum.farDistance = Length(Sub(fc, eye));
    // The ratio and the two products depend on the distances and bounds. RebuildPlanes does not
    // refresh them, so code that edits those values must update these as well.
    m_frustum.dRatio = m_frustum.farDistance / m_frustum.nearDistance;
    m_frustum.mTwoRF = -2.0f * m_frustum.farDistance * m_frustum.rBound;
    m_frustum.mTwoUF = -2.0f * m_frustum.farDistance * m_frustum.uBound;
    return 0;
}

void FrustumSupplier::GetCorners(Vector3 out[8]) const
{
    if (m_frustum.unbounded) {
        const float m = FLT_MAX;
        const Vector3 corners[8] = {{m, m, m}, {m, m, -m}, {m, -m, m}, {m, -m, -m},
                                    {-m, m, m}, {-m, m, -m}, {-m, -m, m}, {-m, -m, -m}};
        for (int i = 0; i < 8; ++i)
            out[i] = corners[i];
        return;
    }
    const ViewVolume& v = m_frustum;
    const Vector3 df = Mul(v.direction, v.nearDistance);
    const Vector3 a = Mul(v.side, v.rBound);
    const Vector3 b = Mul(v.up, v.uBound);
    const Vector3 p[4] = {Sub(Sub(df, a), b), Add(Sub(df, a), b), Add(Add(df, a), b), Sub(Add(df, a), b)};
    for (int i = 0; i < 4; ++i) {
        out[i] = Add(v.origin, p[i]);
        // By similar triangles the far corner is the near one scaled from the eye by far / near:
        // with near 1 and far 100, a corner 0.5 to the side moves to 50.
        out[i + 4] = Add(v.origin, Mul(p[i], v.dRatio));
    }
}

// Call this after changing the axes, bounds or distances through GetFrustum. The side normals
// point inward only while Cross(side, up) is opposite to direction, as it is after the constructor
// and after a capture.
void FrustumSupplier::RebuildPlanes()
{
    ViewVolume& v = m_frustum;
    const Vector3 df = Mul(v.direction, v.nearDistance);
    const Vector3 ha = Mul(v.side, v.rBound);
    const Vector3 hb = Mul(v.up, v.uBound);
    ViewPlane* planes = v.planes;
    // The four side planes pass through the eye, so the origin serves as their point.
    SetPlane(planes[ViewVolume::PLANE_LEFT], Cross(v.up, Add(df, ha)), v.origin);
    SetPlane(planes[ViewVolume::PLANE_RIGHT], Cross(Sub(df, ha), v.up), v.origin);
    SetPlane(planes[ViewVolume::PLANE_BOTTOM], Cross(Add(df, hb), v.side), v.origin);
    SetPlane(planes[ViewVolume::PLANE_TOP], Cross(v.side, Sub(df, hb)), v.origin);
    planes[ViewVolume::PLANE_NEAR].normal = v.direction;
    planes[ViewVolume::PLANE_NEAR].d = -Dot(v.direction, Add(v.origin, df));
    planes[ViewVolume::PLANE_FAR].normal = Neg(v.direction);
    planes[ViewVolume::PLANE_FAR].d = Dot(v.direction, Add(v.origin, Mul(v.direction, v.farDistance)));
    for (int i = 0; i < ViewVolume::PLANE_COUNT; ++i)
        v.absNormals[i] = Abs(planes[i].normal);
}

// --- the orthographic light view ------------------------------------------------------------------

OrthoFrustumSupplier::OrthoFrustumSupplier()
{
    // An inverted box is the empty start for growing by minimum and maximum: the first point added
    // replaces both corners.
    worldBox.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    worldBox.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
}

int OrthoFrustumSupplier::CaptureFrustum()
{
    // No planes are derived: GetCorners then returns the huge box, and FrustumQuickTest leaves
    // each box undecided.
    m_frustum.unbounded = true;
    return 0;
}

// Code that moves eye or target must call SetChanged(true), and code that alters worldBox must set
// boxChanged, or the cached matrices are loaded again. The line from eye to target must not be
// parallel to z, the up vector given to gluLookAt.
void OrthoFrustumSupplier::Apply()
{
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glMatrixMode(GL_MODELVIEW);
    // The flag is not cleared here because the projection branch below tests it too: a moved eye
    // changes the box's extent in eye space.
    if (m_changed) {
        glLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0, 0.0, 1.0);
        glGetFloatv(GL_MODELVIEW_MATRIX, m_cachedModelview.m);
    } else {
        glLoadMatrixf(m_cachedModelview.m);
    }
    glMatrixMode(GL_PROJECTION);
    if (boxChanged || m_changed) {
        boxChanged = false;
        m_changed = false;
        // Works on a copy, since Transform changes the box and worldBox must stay in world space.
        AABBox box = worldBox;
        box.Transform(m_cachedModelview);
        glLoadIdentity();
        // Eye space looks along -z, so depths are negated and swapped: a box from z = -30 to -10
        // gives near 10 and far 30.
        glOrtho(box.min.x, box.max.x, box.min.y, box.max.y, -box.max.z, -box.min.z);
        glGetFloatv(GL_PROJECTION_MATRIX, m_cachedProjection.m);
    } else {
        glLoadMatrixf(m_cachedProjection.m);
    }
    // Leaves the modelview stack selected, so matrix calls that follow do not alter the
    // projection.
    glMatrixMode(GL_MODELVIEW);
}

MemoryUsageReport& OrthoFrustumSupplier::ReportMemory(MemoryUsageReport& report) const
{
    FrustumSupplier::ReportMemory(report);
    report.Add(uint32_t(sizeof(OrthoFrustumSupplier) - sizeof(FrustumSupplier)), "FrustumSupplier");
    return report;
}
