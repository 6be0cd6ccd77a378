#include "game/tactgui/CRadialInfo.h"

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CLocString.h"

#include <cmath>
#include <cstring>

CRadialInfo::CRadialInfo(CGUIWnd* parent) : CGUIControl(parent)
{
    SetName("RadiaInfoWnd");
}

CRadialInfo::CRadialInfo(const CRadialInfo& source)
    : CGUIControl(source), m_owner(source.m_owner), m_game(source.m_game), m_unit(source.m_unit)
{
    FindControls();
}

const char* CRadialInfo::GetClassName() const
{
    return "CRadialInfo";
}

bool CRadialInfo::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CRadialInfo") == 0;
}

bool CRadialInfo::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

int CRadialInfo::ReadHeader(Loader& loader)
{
    return CGUIWnd::ReadHeader(loader);
}

int CRadialInfo::ReadDefinition(Loader& loader)
{
    const int result = CGUIControl::ReadDefinition(loader);
    FindControls();
    return result;
}

CGUIControl* CRadialInfo::Clone()
{
    return new CRadialInfo(*this);
}

void CRadialInfo::FindControls()
{
    m_circle = AsWnd(FindChild("LabelCircle"));
    m_top = AsWnd(FindChild("ContainerTop"));
    m_nameContainer = m_top ? AsWnd(m_top->FindChild("NameContainer")) : nullptr;
    m_name = m_nameContainer ? AsWnd(m_nameContainer->FindChild("ControlName")) : nullptr;
    m_nameLeft = m_nameContainer ? m_nameContainer->GetPosX() : 0;
    m_nameWidth = m_nameContainer ? m_nameContainer->GetWidth() : 0;
    if (m_circle) {
        m_circleScale = m_circle->GetScale();
        m_baseRadius = m_circleScale * float(m_circle->GetWidth()) * 0.5f;
        m_ringX = m_circle->GetPosX() + m_circle->GetWidth() / 2;
        m_ringY = m_circle->GetPosY() + m_circle->GetWidth() / 2;
    }
    for (const char* marker : {"Point", "PointY"})
        if (CGUIWnd* control = AsWnd(FindChild(marker)))
            control->Hide();
}

void CRadialInfo::SetUnit(int index, bool focused)
{
    if (index != m_unit) {
        m_focused = false;
        m_nameSet = false;
    }
    m_unit = index;
    if (focused)
        m_focused = true;
    if (m_unit < 0)
        return;
    if (!m_nameSet && m_name && m_nameContainer) {
        // The unit's name; a name wider than its plate widens the plate about its centre.
        m_nameSet = true;
        auto* side = m_game ? dynamic_cast<CUnitMngSeam*>(m_game->GetUnitSeam()) : nullptr;
        if (const CTactUnit* unit = side && side->GetUnits() ? side->GetUnits()->GetUnit(index) : nullptr) {
            olk::CLocString name;
            name.SetText(unit->GetName().c_str());
            m_name->SetCaption(name, false);
        }
        const int excess = m_name->GetTextWidth() - NAME_WIDTH;
        if (excess > 0)
            m_nameContainer->SetRect(m_nameLeft - excess / 2, m_nameContainer->GetPosY(), m_nameWidth + excess,
                                     m_nameContainer->GetHeight());
    }
    Place();
}

float CRadialInfo::ScaleForDistance(float distance)
{
    if (!std::isfinite(distance) || !(distance > 0.0f))
        return 0.0f;
    return std::max(1.0f, NEAR_DISTANCE / distance);
}

void CRadialInfo::Place()
{
    CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
    CTactScene* scene = m_game ? m_game->FindActiveScene() : nullptr;
    UScene* view = scene ? scene->GetScene() : nullptr;
    SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr;
    Vector3 foot, head;
    if (!units || !camera || m_unit < 0 || !(units->GetFootPosition(m_unit, foot) || units->GetUnitPosition(m_unit, foot))) {
        Hide();
        return;
    }
    if (!units->GetHeadPosition(m_unit, head))
        head = Vector3(foot.x, foot.y, foot.z + STANDING_HEIGHT);
    Vector4 v(foot.x, foot.y, foot.z, 1.0f);
    camera->GetModelview().Transform(v);
    camera->GetProjection().Transform(v);
    const int* viewport = camera->GetViewport();
    // Behind the camera (or in its eye plane) the unit has no place on screen.
    if (!(v.w > 0.0f) || !std::isfinite(v.x / v.w) || !std::isfinite(v.y / v.w)) {
        Hide();
        return;
    }
    const float px = float(viewport[2]) * 0.5f * (v.x / v.w + 1.0f) + float(viewport[0]);
    const float py = float(viewport[3]) * 0.5f * (v.y / v.w + 1.0f) + float(viewport[1]);
    Vector3 eye;
    camera->GetEyePosition(eye);
    const Vector3 middle((foot.x + head.x) * 0.5f, (foot.y + head.y) * 0.5f, (foot.z + head.z) * 0.5f);
    const float distance = std::sqrt((middle.x - eye.x) * (middle.x - eye.x) + (middle.y - eye.y) * (middle.y - eye.y) +
                                     (middle.z - eye.z) * (middle.z - eye.z));
    const float scale = ScaleForDistance(distance);
    if (scale <= 0.0f) {
        Hide();
        return;
    }
    m_scale = scale;
    m_radius = scale * m_baseRadius;
    if (m_circle)
        m_circle->SetScale(scale * m_circleScale, SCALE_CENTER);
    // The projection counts y from the bottom of the view; the control's place is in its parent.
    const CGUIWnd* parent = AsWnd(GetParent());
    const int originX = parent ? parent->GetAbsPosX() : 0;
    const int originY = parent ? parent->GetAbsPosY() : 0;
    m_centreX = int(std::lround(px)) - originX;
    m_centreY = int(std::lround(float(viewport[1] + viewport[3]) - py + m_radius * 0.5f)) - originY;
    SetPos(m_centreX - m_ringX, m_centreY - m_ringY);
    if (IsHidden())
        Show();
}
