#include "libvorrel/scene/FrustumSupplier.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/SceneResources.h"
#include "libvorrel/scene/SceneVector.h"
#include "libvorrel/window/BasicWnd.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cfloat>

using namespace scenevec;

namespace {

Vector3 Unproject(const Matrix4& u, float x, float y, float z)
{
    Vector4 p(x, y, z, 1.0f);
    u.Transform(p);
    return Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
}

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
    inverseModelview.PreMultiply(inverseProjection, u);
    const Vector3 eye(inverseModelview.m[12], inverseModelview.m[13], inverseModelview.m[14]);

    const float n = range[0];
    const float f = range[1];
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
    SetPlane(planes[ViewVolume::PLANE_LEFT], Cross(Sub(n00, n01), Sub(f00, n00)), n00);
    SetPlane(planes[ViewVolume::PLANE_RIGHT], Cross(Sub(f10, n10), Sub(n00, n01)), n10);
    SetPlane(planes[ViewVolume::PLANE_BOTTOM], Cross(Sub(f00, n00), Sub(n00, n10)), n00);
    SetPlane(planes[ViewVolume::PLANE_TOP], Cross(Sub(n00, n10), Sub(f01, n01)), n01);
    SetPlane(planes[ViewVolume::PLANE_NEAR], Cross(Sub(n00, n01), Sub(n00, n10)), n00);
    SetPlane(planes[ViewVolume::PLANE_FAR], Cross(Sub(f00, f01), Sub(f10, f00)), f00);
    for (int i = 0; i < ViewVolume::PLANE_COUNT; ++i)
        m_frustum.absNormals[i] = Abs(planes[i].normal);

    m_frustum.origin = eye;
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
    for (int i = 0; i < 4; ++i) {
        out[i] = Add(v.origin, p[i]);
        out[i + 4] = Add(v.origin, Mul(p[i], v.dRatio));
    }
}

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
    worldBox.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    worldBox.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
}

int OrthoFrustumSupplier::CaptureFrustum()
{
    m_frustum.unbounded = true;
    return 0;
}

void OrthoFrustumSupplier::Apply()
{
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glMatrixMode(GL_MODELVIEW);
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
        AABBox box = worldBox;
        box.Transform(m_cachedModelview);
        glLoadIdentity();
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
    report.Add(uint32_t(sizeof(OrthoFrustumSupplier) - sizeof(FrustumSupplier)), "FrustumSupplier");
    return report;
}
