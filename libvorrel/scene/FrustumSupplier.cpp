/*
 * Turns the current OpenGL matrices into a view frustum in world space and tests boxes cheaply
 * against such a volume. CaptureFrustum reads the matrices and fills in the planes, the eye frame
 * and the distances; GetCorners and RebuildPlanes work from that frame. FrustumQuickTest copies
 * the frame at construction and sorts boxes into outside, inside or undecided, leaving doubtful
 * ones to a full test. The orthographic variant works the other way round: Apply builds and loads
 * its matrices from eye, target and worldBox, and its CaptureFrustum just marks the volume
 * unbounded.
 */
#include "libvorrel/scene/FrustumSupplier.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/SceneResources.h"
#include "libvorrel/scene/SceneVector.h"
#include "libvorrel/window/BasicWnd.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cfloat>
#include <cmath>

using namespace scenevec;

namespace {

Vector3 Unproject(const Matrix4& u, float x, float y, float z)
{
    Vector4 p(x, y, z, 1.0f);
    u.Transform(p);
    return Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
}

// Stores the plane with a unit normal, so that Dot(normal, p) + d is the signed distance of a
// point p, positive on the side the normal points to.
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
    if (resources.window) {
        m_viewport[2] = resources.window->GetClientWidth();
        m_viewport[3] = resources.window->GetClientHeight();
    }
}

FrustumSupplier::~FrustumSupplier() = default;

// The frustum is the solid near <= z <= far, |x| <= rBound z / near, |y| <= uBound z / near in the
// frame (side, up, direction) at the eye: the same solid the full test separates boxes from.
FrustumQuickTest::FrustumQuickTest(const ViewVolume& frustum)
    : m_frustum(&frustum), m_origin(frustum.origin), m_side(frustum.side), m_up(frustum.up), m_direction(frustum.direction),
      m_near(frustum.nearDistance), m_far(frustum.farDistance), m_rBound(frustum.rBound), m_uBound(frustum.uBound)
{
    // A side plane is n x = r z, whose normal (n, -r) has this length; scaling by its inverse
    // turns plane values into true distances. For near 3 and rBound 4 the length is 5 and the
    // scale 0.2.
    const float sideLength = std::sqrt(m_near * m_near + m_rBound * m_rBound);
    const float upLength = std::sqrt(m_near * m_near + m_uBound * m_uBound);
    const float values[] = {m_origin.x, m_origin.y, m_origin.z, m_side.x, m_side.y, m_side.z, m_up.x, m_up.y,
                            m_up.z, m_direction.x, m_direction.y, m_direction.z, m_near, m_far, m_rBound,
                            m_uBound, frustum.dRatio, sideLength, upLength};
    bool finite = true;
    for (float v : values)
        finite = finite && std::isfinite(v);
    // The full test reads the far plane through dRatio: both must describe the same solid.
    m_usable = finite && !frustum.unbounded && frustum.kind != ViewVolume::KIND_SPHERE && m_near > 0.0f &&
               m_far > m_near && m_rBound >= 0.0f && m_uBound >= 0.0f &&
               std::fabs(frustum.dRatio * m_near - m_far) <= 1e-5f * m_far;
    if (m_usable) {
        m_sideScale = 1.0f / sideLength;
        m_upScale = 1.0f / upLength;
    }
}

// Carries the box as a centre and three half-axes into the frustum's frame; a null world means the
// box is in world space already. Take the eye at the origin, near 1, far 100, both bounds 1 and an
// aligned box of half-size 1. At depth -10 it is 11 outside the near plane with radius 1, and 10
// exceeds the margin of about 0.0125, so it is OUTSIDE; at depth 50 it clears all six planes and
// is INSIDE.
int FrustumQuickTest::Classify(const Matrix4* world, const AABBox& box) const
{
    if (!m_usable)
        return UNDECIDED;
    Vector3 centre = BoxCenter(box.max, box.min);
    const float extent[3] = {(box.max.x - box.min.x) / 2.0f, (box.max.y - box.min.y) / 2.0f,
                             (box.max.z - box.min.z) / 2.0f};
    Vector3 halfAxes[3] = {Vector3(extent[0], 0, 0), Vector3(0, extent[1], 0), Vector3(0, 0, extent[2])};
    if (world) {
        const float* m = world->m;
        for (int i = 0; i < 3; ++i) {
            const Vector3 column(m[4 * i], m[4 * i + 1], m[4 * i + 2]);
            // The full test divides by each column's length: near zero or huge it is left to decide.
            const float lengthSq = Dot(column, column);
            if (!(lengthSq >= 1e-20f && lengthSq <= 1e20f))
                return UNDECIDED;
            // The column keeps its scale, so the half-axis comes out in world units: column (2, 0,
            // 0) and extent 3 give (6, 0, 0).
            halfAxes[i] = Mul(column, extent[i]);
        }
        centre = Vector3(m[0] * centre.x + m[4] * centre.y + m[8] * centre.z + m[12],
                         m[1] * centre.x + m[5] * centre.y + m[9] * centre.z + m[13],
                         m[2] * centre.x + m[6] * centre.y + m[10] * centre.z + m[14]);
    }
    const Vector3 diff = Sub(centre, m_origin);
    const float x = Dot(diff, m_side), y = Dot(diff, m_up), z = Dot(diff, m_direction);
    float a[3], b[3], c[3];
    float size = 0.0f;
    for (int i = 0; i < 3; ++i) {
        a[i] = Dot(halfAxes[i], m_side);
        b[i] = Dot(halfAxes[i], m_up);
        c[i] = Dot(halfAxes[i], m_direction);
        size += std::fabs(a[i]) + std::fabs(b[i]) + std::fabs(c[i]);
    }
    // Far beyond the rounding of either test, relative to every magnitude that enters them.
    const float margin = 1e-4f * (size + std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z) +
                                  std::fabs(m_origin.x) + std::fabs(m_origin.y) + std::fabs(m_origin.z) +
                                  std::fabs(x) + std::fabs(y) + std::fabs(z) + m_far + m_rBound + m_uBound);
    auto spread = [](float p0, float p1, float p2) { return std::fabs(p0) + std::fabs(p1) + std::fabs(p2); };
    const float n = m_near, r = m_rBound, u = m_uBound;
    // Per plane: the signed distance of the centre (positive outside) and the box's half-width across it.
    const float depthRadius = spread(c[0], c[1], c[2]);
    const float planes[6][2] = {
        {n - z, depthRadius},
        {z - m_far, depthRadius},
        {(n * x - r * z) * m_sideScale, spread(n * a[0] - r * c[0], n * a[1] - r * c[1], n * a[2] - r * c[2]) * m_sideScale},
        {(-n * x - r * z) * m_sideScale, spread(n * a[0] + r * c[0], n * a[1] + r * c[1], n * a[2] + r * c[2]) * m_sideScale},
        {(n * y - u * z) * m_upScale, spread(n * b[0] - u * c[0], n * b[1] - u * c[1], n * b[2] - u * c[2]) * m_upScale},
        {(-n * y - u * z) * m_upScale, spread(n * b[0] + u * c[0], n * b[1] + u * c[1], n * b[2] + u * c[2]) * m_upScale},
    };
    bool inside = true;
    for (const auto& plane : planes) {
        // One plane is enough to rule a box out, but INSIDE needs all six; a box that only misses
        // the frustum past an edge or corner can stay UNDECIDED.
        if (plane[0] - plane[1] > margin)
            return OUTSIDE;
        if (!(plane[0] + plane[1] < -margin))   // a NaN never decides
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
    // u undoes the projection first and then the modelview, leading from clip space to world
    // space.
    inverseModelview.PreMultiply(inverseProjection, u);
    const Vector3 eye(inverseModelview.m[12], inverseModelview.m[13], inverseModelview.m[14]);

    const float n = range[0];
    const float f = range[1];
    // These are the device depths that map to window depths 0 and 1 under the current depth range:
    // the default range 0 to 1 gives -1 and 1. Equal range ends would divide by zero.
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
    // The operand order makes the normals point into the frustum for an unmirrored view; swapping
    // a pair would turn its plane round.
    SetPlane(planes[ViewVolume::PLANE_LEFT], Cross(Sub(n00, n01), Sub(f00, n00)), n00);
    SetPlane(planes[ViewVolume::PLANE_RIGHT], Cross(Sub(f10, n10), Sub(n00, n01)), n10);
    SetPlane(planes[ViewVolume::PLANE_BOTTOM], Cross(Sub(f00, n00), Sub(n00, n10)), n00);
    SetPlane(planes[ViewVolume::PLANE_TOP], Cross(Sub(n00, n10), Sub(f01, n01)), n01);
    SetPlane(planes[ViewVolume::PLANE_NEAR], Cross(Sub(n00, n01), Sub(n00, n10)), n00);
    SetPlane(planes[ViewVolume::PLANE_FAR], Cross(Sub(f00, f01), Sub(f10, f00)), f00);
    for (int i = 0; i < ViewVolume::PLANE_COUNT; ++i)
        m_frustum.absNormals[i] = Abs(planes[i].normal);

    m_frustum.origin = eye;
    // These are half the near rectangle's edges, so Normalize yields both the unit axis and the
    // half-size. Here side points to the edge at device x = -1 and up to the one at y = -1.
    m_frustum.side = Mul(Sub(n00, n10), 0.5f);
    m_frustum.up = Mul(Sub(n00, n01), 0.5f);
    m_frustum.rBound = m_frustum.side.Normalize();
    m_frustum.uBound = m_frustum.up.Normalize();
    m_frustum.direction = Sub(nc, eye);
    m_frustum.nearDistance = m_frustum.direction.Normalize();
    m_frustum.farDistance = Length(Sub(fc, eye));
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
    // p is relative to the eye, so scaling it by dRatio slides it along its edge to the far plane;
    // near 1 and far 100 turn an offset of 1 into 100. out[i + 4] is thus the far partner of
    // out[i].
    for (int i = 0; i < 4; ++i) {
        out[i] = Add(v.origin, p[i]);
        out[i + 4] = Add(v.origin, Mul(p[i], v.dRatio));
    }
}

// Derives the planes from the stored frame instead of from GL; direction must have unit length,
// because the near and far normals are taken from it as they are. Only planes and absNormals are
// written: after a change of near, far or bounds the caller must also refresh dRatio, which
// GetCorners and FrustumQuickTest read, and mTwoRF and mTwoUF.
void FrustumSupplier::RebuildPlanes()
{
    ViewVolume& v = m_frustum;
    const Vector3 df = Mul(v.direction, v.nearDistance);
    const Vector3 ha = Mul(v.side, v.rBound);
    const Vector3 hb = Mul(v.up, v.uBound);
    ViewPlane* planes = v.planes;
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
    // An inverted, empty box: the first point merged in by min and max replaces both ends.
    worldBox.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    worldBox.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
}

int OrthoFrustumSupplier::CaptureFrustum()
{
    // The planes are left alone; the flag makes GetCorners return a cube of FLT_MAX and a
    // FrustumQuickTest answer UNDECIDED.
    m_frustum.unbounded = true;
    return 0;
}

void OrthoFrustumSupplier::Apply()
{
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glMatrixMode(GL_MODELVIEW);
    if (m_changed) {
        glLoadIdentity();
        // The up vector is z, so the line from eye to target must not run parallel to z.
        gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0, 0.0, 1.0);
        glGetFloatv(GL_MODELVIEW_MATRIX, m_cachedModelview.m);
    } else {
        glLoadMatrixf(m_cachedModelview.m);
    }
    glMatrixMode(GL_PROJECTION);
    // A changed view also moves the box in eye space, so it forces a new fit. m_changed is cleared
    // only here because both halves of the method read it.
    if (boxChanged || m_changed) {
        boxChanged = false;
        m_changed = false;
        AABBox box = worldBox;
        box.Transform(m_cachedModelview);
        glLoadIdentity();
        // Eye space looks down -z, so near and far are the negated z bounds: z from -30 to -10
        // gives near 10 and far 30.
        glOrtho(box.min.x, box.max.x, box.min.y, box.max.y, -box.max.z, -box.min.z);
        glGetFloatv(GL_PROJECTION_MATRIX, m_cachedProjection.m);
    } else {
        glLoadMatrixf(m_cachedProjection.m);
    }
    glMatrixMode(GL_MODELVIEW);
}

MemoryUsageReport& OrthoFrustumSupplier::ReportMemory(MemoryUsageReport& report) const
{
    FrustumSupplier::ReportMemory(report);
    // Adds only the extra bytes, since the base call has already counted its own part.
    report.Add(uint32_t(sizeof(OrthoFrustumSupplier) - sizeof(FrustumSupplier)), "FrustumSupplier");
    return report;
}
