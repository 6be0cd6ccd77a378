#include "game/tactgui/CUnitsNavArrows.h"

#include "game/tact/scene/CCameraMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>
#include <cstring>

CUnitsNavArrows::CUnitsNavArrows(CGUIWnd* parent) : CGUIControl(parent)
{
    SetName("UnitsNavArrows");
    // Only the arrows show; the layer itself draws nothing over the scene.
    SetDummyStyle(DS_EMPTY);
}

const char* CUnitsNavArrows::GetClassName() const
{
    return "CUnitsNavArrows";
}

bool CUnitsNavArrows::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CUnitsNavArrows") == 0;
}

bool CUnitsNavArrows::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

void CUnitsNavArrows::SetTemplates(CGUIWnd* own, CGUIWnd* enemy, CGUIWnd* target)
{
    m_templates[0] = own;
    m_templates[1] = enemy;
    m_templates[2] = target;
}

void CUnitsNavArrows::Clear()
{
    for (Arrow& arrow : m_arrows)
        if (arrow.control) {
            RemoveChild(arrow.control);
            delete arrow.control;
        }
    m_arrows.clear();
}

CGUIWnd* CUnitsNavArrows::GetArrow(int index) const
{
    return index >= 0 && index < int(m_arrows.size()) ? m_arrows[size_t(index)].control : nullptr;
}

int CUnitsNavArrows::GetArrowUnit(int index) const
{
    return index >= 0 && index < int(m_arrows.size()) ? m_arrows[size_t(index)].unit : -1;
}

bool CUnitsNavArrows::EdgePoint(float w, float h, float dx, float dy, float& x, float& y)
{
    if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0f && dy == 0.0f))
        return false;
    const float hw = w * 0.5f, hh = h * 0.5f;
    // The smaller of the factors that bring the offset to a vertical and to a horizontal edge.
    const float tx = dx != 0.0f ? hw / std::fabs(dx) : INFINITY;
    const float ty = dy != 0.0f ? hh / std::fabs(dy) : INFINITY;
    const float t = std::min(tx, ty);
    if (!std::isfinite(t))
        return false;
    x = hw + dx * t;
    y = hh + dy * t;
    return true;
}

CGUIWnd* CUnitsNavArrows::ArrowFor(size_t index, int kind)
{
    if (index < m_arrows.size() && m_arrows[index].kind == kind)
        return m_arrows[index].control;
    CGUIControl* pattern = AsControl(m_templates[kind]);
    if (!pattern)
        return nullptr;
    CGUIControl* copy = pattern->Clone();
    copy->SetName("Arrow");
    AddChild(copy, true);
    if (index < m_arrows.size()) {
        RemoveChild(m_arrows[index].control);
        delete m_arrows[index].control;
        m_arrows[index] = {copy, -1, kind};
    } else {
        m_arrows.push_back({copy, -1, kind});
    }
    return copy;
}

void CUnitsNavArrows::Update()
{
    CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
    CTactScene* scene = m_game ? m_game->FindActiveScene() : nullptr;
    UScene* view = scene ? scene->GetScene() : nullptr;
    SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr;
    size_t used = 0;
    const float w = float(GetWidth()), h = float(GetHeight());
    if (units && camera && w > 0.0f && h > 0.0f) {
        const int* viewport = camera->GetViewport();
        const float vw = float(viewport[2]), vh = float(viewport[3]);
        for (int index = 0; index < units->GetUnitCount(); ++index) {
            if (!units->IsPlaced(index) || units->IsDead(index))
                continue;
            const bool own = units->IsPlayerControlled(index);
            if (!own && !units->IsSeenByPlayer(index))
                continue;
            Vector3 point;
            if (!units->GetFootPosition(index, point) && !units->GetUnitPosition(index, point))
                continue;
            Vector4 v(point.x, point.y, point.z, 1.0f);
            camera->GetModelview().Transform(v);
            camera->GetProjection().Transform(v);
            if (!(v.w != 0.0f))
                continue;
            // Behind the camera the projection mirrors the unit: its offset is turned back to its side.
            float nx = v.x / std::fabs(v.w), ny = v.y / std::fabs(v.w);
            if (v.w < 0.0f)
                nx = -nx, ny = -ny;
            // The unit's point in this control (top-down), and its offset from the control's centre.
            const float x = float(viewport[0]) + vw * 0.5f * (nx + 1.0f) - float(GetAbsPosX());
            const float y = float(viewport[1]) + vh - vh * 0.5f * (ny + 1.0f) - float(GetAbsPosY());
            if (v.w > 0.0f && x >= 0.0f && x <= w && y >= 0.0f && y <= h)
                continue;   // in view: no arrow
            const float dx = x - w * 0.5f, dy = y - h * 0.5f;
            float ex = 0, ey = 0;
            if (!EdgePoint(w, h, dx, dy, ex, ey))
                continue;
            CGUIWnd* arrow = ArrowFor(used, own ? 0 : 1);
            if (!arrow)
                continue;
            m_arrows[used].unit = index;
            arrow->SetPos(int(std::lround(ex)) - arrow->GetWidth() / 2, int(std::lround(ey)) - arrow->GetHeight() / 2);
            arrow->SetRotation(std::atan2(dx, -dy) * DEGREES_PER_RADIAN);
            if (arrow->IsHidden())
                arrow->Show();
            ++used;
        }
    }
    for (size_t k = used; k < m_arrows.size(); ++k)
        if (m_arrows[k].control && !m_arrows[k].control->IsHidden())
            m_arrows[k].control->Hide();
}

bool CUnitsNavArrows::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    if (type == 5)
        for (const Arrow& arrow : m_arrows)
            if (arrow.control == sender) {
                CCameraMng* cameras = m_game ? m_game->GetCameraMng() : nullptr;
                CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
                Vector3 position;
                if (cameras && units && arrow.unit >= 0 && arrow.unit < units->GetUnitCount() &&
                    units->GetUnitPosition(arrow.unit, position))
                    cameras->FocusOnUnit(&position);
                return true;
            }
    return CGUIControl::HandleEvent(senderName, type, sender);
}
