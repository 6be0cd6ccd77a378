#pragma once

// A view of a scene: a viewport, the projection and modelview matrices of the last frame and the
// view frustum derived from them, which culling, picking and the shadow map read. OrthoFrustumSupplier
// is an orthographic light view. The GL context of the active window must be current for Apply and
// CaptureFrustum. Main thread only.

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/ViewVolume.h"
#include "olk/CAString.h"

class Loader;
class MDSOutStream;
class MemoryUsageReport;

class FrustumSupplier
{
public:
    static constexpr int KIND_PLAIN = 0;
    static constexpr int KIND_CAMERA = 1;
    static constexpr int KIND_FREE_CAMERA = 2;

    FrustumSupplier();
    virtual ~FrustumSupplier();
    FrustumSupplier(const FrustumSupplier&) = delete;
    FrustumSupplier& operator=(const FrustumSupplier&) = delete;

    virtual int Load(Loader& loader);               // 0
    virtual int Save(MDSOutStream& out);            // 0
    virtual int CaptureFrustum();                   // 0; reads the GL matrices and viewport
    virtual void SetViewport(int x, int y, int width, int height);
    virtual void Apply();                           // nothing for a plain frustum
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    // Near corners (-A,-B), (-A,+B), (+A,+B), (+A,-B), then the far corners in the same order; for an
    // unbounded frustum the corners of the box +-FLT_MAX.
    void GetCorners(Vector3 out[8]) const;
    void RebuildPlanes();

    int GetKind() const { return m_kind; }
    const ViewVolume& GetFrustum() const { return m_frustum; }
    ViewVolume& GetFrustum() { return m_frustum; }
    bool IsUnbounded() const { return m_frustum.unbounded; }
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    const Matrix4& GetProjection() const { return m_projection; }
    const Matrix4& GetModelview() const { return m_modelview; }
    const int* GetViewport() const { return m_viewport; }
    const char* GetFileName() const { return m_fileName.c_str(); }

protected:
    int m_kind = KIND_PLAIN;
    ViewVolume m_frustum;           // its unbounded flag is this object's
    bool m_changed = true;
    olk::CAString m_fileName;
    Matrix4 m_projection = MATRIX4_IDENTITY;
    Matrix4 m_modelview = MATRIX4_IDENTITY;
    int m_viewport[4] = {0, 0, 0, 0};
};

// A cheap first answer to FrustumIntersectsBox for one frustum record, made once per culling walk:
// a box clearly inside all six bounding planes intersects, a box clearly outside one of them does
// not; anything within a small margin of a plane, a degenerate matrix or a non-finite value is left
// to the full test. Where it answers, it answers as the full test does.
class FrustumQuickTest
{
public:
    static constexpr int OUTSIDE = 0;
    static constexpr int INSIDE = 1;
    static constexpr int UNDECIDED = -1;

    explicit FrustumQuickTest(const ViewVolume& frustum);   // remembers which record it was made for
    int Classify(const Matrix4* world, const AABBox& box) const;   // world null: identity
    const ViewVolume* GetFrustum() const { return m_frustum; }

private:
    const ViewVolume* m_frustum;
    bool m_usable = false;
    // The six bounding planes in world space: value = normal . point + offset, positive outside; the
    // side and top normals are of unit length, near and far along the view direction.
    float m_normal[6][3] = {};
    float m_offset[6] = {};
    float m_fixedMargin = 0;   // the part of the rounding margin that does not depend on the box
};

class OrthoFrustumSupplier : public FrustumSupplier
{
public:
    OrthoFrustumSupplier();

    int CaptureFrustum() override;                  // marks the frustum unbounded
    void Apply() override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;

    Vector3 eye{0.0f, 0.0f, 0.0f};
    Vector3 target{0.0f, 0.0f, 0.0f};
    AABBox worldBox;
    bool boxChanged = true;

private:
    Matrix4 m_cachedModelview = MATRIX4_IDENTITY;
    Matrix4 m_cachedProjection = MATRIX4_IDENTITY;
};
