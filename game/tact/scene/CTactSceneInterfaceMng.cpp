/*
 * Keeps one entry per cursor model and moves the current one about the scene. LoadCursors fills
 * the entries and hides their nodes; after that SelectCursor changes which entry Current() yields,
 * and placing, hiding and showing act on that entry alone. Each placement writes the entry's
 * matrix first and then hands it to the node through ApplyMatrix. Every entry has its own matrix,
 * so a newly selected cursor keeps its earlier place until it is placed again.
 */
#include "game/tact/scene/CTactSceneInterfaceMng.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/graph/SceneVector.h"

#include <cmath>

using namespace scenevec;

namespace {

constexpr float TILT_EPSILON = 0.00001f;

bool IsInvalid(const Vector3& p)
{
    // All three components must hold the marker: a corner with only its z at INVALID still counts
    // as a point.
    return p.x == CTactSceneInterfaceMng::INVALID && p.y == CTactSceneInterfaceMng::INVALID &&
           p.z == CTactSceneInterfaceMng::INVALID;
}

}   // namespace

CTactSceneInterfaceMng::CTactSceneInterfaceMng(CTactGame* game) : CTactMngBase(game), m_cursors(CURSORS)
{
    cursorVisible = true;
    LoadCursors();
}

MemoryUsageReport& CTactSceneInterfaceMng::ReportMemory(MemoryUsageReport& report) const
{
    return CTactMngBase::ReportMemory(report);
}

void CTactSceneInterfaceMng::LoadCursors()
{
    for (int kind = 0; kind < CURSORS; ++kind) {
        SCursorEntry& entry = m_cursors[size_t(kind)];
        entry.node = m_mainScene ? m_mainScene->AddModelByName(nullptr, CURSOR_FILES[kind]) : nullptr;
        entry.kind = kind;
        if (entry.node) {
            const AABBox& box = entry.node->GetBoundingBox();
            // The extents are cut to whole units: 49.9 is stored as 49.
            entry.sizeX = int32_t(box.max.x - box.min.x);
            entry.sizeY = int32_t(box.max.y - box.min.y);
            entry.sizeZ = int32_t(box.max.z - box.min.z);
        }
    }
    for (SCursorEntry& entry : m_cursors)
        if (entry.node)
            entry.node->Hide();
    m_current = 0;
}

void CTactSceneInterfaceMng::SelectCursor(int kind)
{
    // A kind out of range becomes 0, which keeps m_current a valid index for Current().
    if (kind < 0 || kind >= CURSORS)
        kind = 0;
    if (kind == m_current)
        return;
    // Hiding must come before the change of m_current, because HideCursor acts on the current
    // entry; otherwise the old model would stay on screen.
    HideCursor();
    m_current = kind;
    if (cursorVisible)
        ShowCursor();
}

void CTactSceneInterfaceMng::ApplyMatrix()
{
    if (SceneNode* node = Current().node)
        node->SetLocalMatrix(&Current().matrix);
}

bool CTactSceneInterfaceMng::SetCursorPosition(const Vector3& point)
{
    m_cursorPosition = point;
    Current().matrix.SetTranslation(point);
    ApplyMatrix();
    return true;
}

bool CTactSceneInterfaceMng::PlaceCursor(const Vector3 corners[4], const Vector3& point)
{
    SCursorEntry& entry = Current();
    bool valid = true;
    for (int k = 0; k < 4; ++k)
        valid = valid && !IsInvalid(corners[k]);
    // The cross product of the two diagonals is the normal. Corners (0,0), (50,0), (50,50), (0,50)
    // at equal height give (50,-50,0) x (50,50,0) = (0,0,5000), straight up.
    const Vector3 normal = valid ? Cross(Sub(corners[1], corners[3]), Sub(corners[2], corners[0])) : Vector3();
    // Corners that span no surface give no normal: such a field is placed like a missing one.
    if (valid && Length(normal) > 0.0f) {
        const Vector3 n = Unit(normal);
        // Corner heights 0, 0, 50, 50 have the mean 25, so the cursor is put at z = 50.
        m_cursorPosition.Set(corners[0].x, corners[0].y,
                             (corners[0].z + corners[1].z + corners[2].z + corners[3].z) / 4.0f + 25.0f);
        // Points of the model are taken to the centre of its 50 x 50 footprint, turned to the
        // surface's normal, taken back and placed: M = T(position) T(25) Rx Ry T(-25), the
        // rightmost factor acting first.
        Matrix4& m = entry.matrix;
        m.MakeTranslation(m_cursorPosition);
        m.Translate(25.0f, 25.0f, 0.0f);
        if (std::fabs(n.y) >= TILT_EPSILON || std::fabs(n.z) >= TILT_EPSILON) {
            const Vector3 v = Unit(Vector3(0, n.y, n.z));
            // Rounding can leave v.z slightly beyond 1, where acos would give NaN; the clamp
            // prevents it.
            const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, v.z)));
            m.Rotate(v.y < 0.0f ? angle : -angle, Vector3(1, 0, 0));
        }
        if (std::fabs(n.x) >= TILT_EPSILON || std::fabs(n.z) >= TILT_EPSILON) {
            const Vector3 w = Unit(Vector3(n.x, 0, n.z));
            const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, w.z)));
            m.Rotate(w.x > 0.0f ? angle : -angle, Vector3(0, 1, 0));
        }
        m.Translate(-25.0f, -25.0f, 0.0f);
        ApplyMatrix();
        return true;
    }
    entry.matrix.MakeTranslation(point);
    m_cursorPosition = point;
    ApplyMatrix();
    return true;
}

void CTactSceneInterfaceMng::HideCursor()
{
    if (SceneNode* node = Current().node)
        node->Hide();
}

void CTactSceneInterfaceMng::ShowCursor()
{
    if (!cursorVisible)
        return;
    if (SceneNode* node = Current().node)
        node->Unhide();
}
