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
#include "olk/LogFacility.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum { EV_CLICK = 5, EV_LEAVE = 19, EV_ENTER = 20 };

// The unit of the game's unit manager at that index; null for another unit side (a test's).
const CTactUnit* UnitOf(CTactGame* game, int index)
{
    auto* side = game ? dynamic_cast<CUnitMngSeam*>(game->GetUnitSeam()) : nullptr;
    return side && side->GetUnits() && index >= 0 ? side->GetUnits()->GetUnit(index) : nullptr;
}

std::string NarrowText(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); c && *c; ++c)
        out += char(*c < 128 ? *c : '?');
    return out;
}

void SetLabel(CGUIWnd* control, const std::string& text, const float* rgb)
{
    if (!control)
        return;
    olk::CLocString caption;
    caption.SetText(std::u16string(text.begin(), text.end()).c_str());
    control->SetCaption(caption, false);
    if (rgb)
        control->SetTextColorAll(int(rgb[0] * 255.0f), int(rgb[1] * 255.0f), int(rgb[2] * 255.0f));
}

// A chance slot with its text in both labels' colour, sized to the text.
void FillChanceSlot(CGUIWnd* slot, const std::string& text, const float* rgb)
{
    CGUIWnd* label = CGUIWnd::AsWnd(slot->FindChild("Label"));
    CGUIWnd* chance = CGUIWnd::AsWnd(slot->FindChild("LabelChance"));
    SetLabel(chance, text, rgb);
    if (label && rgb)
        label->SetTextColorAll(int(rgb[0] * 255.0f), int(rgb[1] * 255.0f), int(rgb[2] * 255.0f));
    if (chance) {
        const int width = chance->GetTextWidth() + 4;
        chance->SetRect(chance->GetPosX(), chance->GetPosY(), width, chance->GetHeight());
        slot->SetRect(slot->GetPosX(), slot->GetPosY(), std::max(width - 2, 1), slot->GetHeight());
    }
    if (slot->IsHidden())
        slot->Show();
}

}   // namespace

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
    CGUIWnd* chances = AsWnd(FindChild("ContainerChances"));
    for (int k = 0; k < CHANCE_SLOTS; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Slot0%d", k + 1);
        m_chanceSlots[size_t(k)] = chances ? AsWnd(chances->FindChild(name)) : nullptr;
        if (m_chanceSlots[size_t(k)])
            m_chanceSlots[size_t(k)]->Hide();
    }
    CGUIWnd* views = AsWnd(FindChild("ContainerViewIcons"));
    for (int k = 0; k < DETECTION_ICONS; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Icon%d", k + 1);
        m_detectIcons[size_t(k)] = views ? AsWnd(views->FindChild(name)) : nullptr;
        if (m_detectIcons[size_t(k)])
            m_detectIcons[size_t(k)]->Hide();
    }
    static constexpr const char* DETECT_LABELS[SENSES] = {"DetectPsi", "DetectNight", "DetectInfra", "DetectNormal",
                                                          "DetectSound", "DetectHeartbeat"};
    for (int k = 0; k < SENSES; ++k) {
        const CGUIWnd* label = AsWnd(FindChild(DETECT_LABELS[k]));
        m_detectModels[size_t(k)] = label ? NarrowText(label->GetCaption().GetText()) : std::string();
    }
    CGUIWnd* keeper = AsWnd(FindChild("ContainerKeeper"));
    m_sniper = keeper ? AsWnd(keeper->FindChild("Sniper")) : nullptr;
    m_sniperChance = m_sniper ? AsWnd(m_sniper->FindChild("LabelChance")) : nullptr;
    if (m_sniperChance)
        m_sniperChance->Hide();
    if (m_sniper)
        m_sniper->Hide();
}

CGUIWnd* CRadialInfo::GetChanceSlot(int index) const
{
    return index >= 0 && index < CHANCE_SLOTS ? m_chanceSlots[size_t(index)] : nullptr;
}

CGUIWnd* CRadialInfo::GetDetectionIcon(int index) const
{
    return index >= 0 && index < DETECTION_ICONS ? m_detectIcons[size_t(index)] : nullptr;
}

int CRadialInfo::BodyPartGroupOf(const char* name)
{
    static constexpr std::pair<const char*, int> BUTTONS[] = {{"ButtonHead", 0},     {"ButtonLeftHand", 1},
                                                              {"ButtonRightHand", 1}, {"ButtonBody", 3},
                                                              {"ButtonLeftLeg", 2},   {"ButtonRightLeg", 2}};
    for (const auto& [button, group] : BUTTONS)
        if (name && std::strcmp(name, button) == 0)
            return group;
    return -1;
}

std::vector<int> CRadialInfo::DetectionSenses(const bool seen[SENSES])
{
    std::vector<int> senses;
    for (int k = 0; k < SENSES && int(senses.size()) < DETECTION_ICONS; ++k)
        if (seen[k])
            senses.push_back(k);
    return senses;
}

std::string CRadialInfo::ChanceText(int chance, int number, bool target)
{
    char text[48];
    if (target)
        std::snprintf(text, sizeof text, "%d%% (%d)", chance, number);
    else
        std::snprintf(text, sizeof text, "<%d%%>", chance);
    return text;
}

bool CRadialInfo::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    const int group = BodyPartGroupOf(senderName);
    const bool sniper = senderName && std::strcmp(senderName, "Sniper") == 0;
    if (group >= 0 && type == EV_CLICK) {
        m_focused = false;
        Hide();
        if (m_game)
            m_game->OrderAttackAtBodyPart(group);
        return true;
    }
    if (group >= 0 && type == EV_ENTER) {
        if (m_sniperChance) {
            char text[16];
            std::snprintf(text, sizeof text, "%d%%", m_game ? m_game->GetBodyPartChance(group) : 0);
            SetLabel(m_sniperChance, text, nullptr);
            m_sniperChance->Show();
        }
        return true;
    }
    if ((group >= 0 && type == EV_LEAVE) || (sniper && (type == EV_LEAVE || type == EV_ENTER))) {
        if (m_sniperChance)
            m_sniperChance->Hide();
        return true;
    }
    return CGUIControl::HandleEvent(senderName, type, sender);
}

void CRadialInfo::Refresh()
{
    CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
    const CTactUnit* unit = UnitOf(m_game, m_unit);
    // The chances of the units that attack this one: up to seven slots in the attacker's colour.
    m_chancesShown = 0;
    if (unit && units && !units->IsDead(m_unit)) {
        for (const CAttackInfo& info : unit->attackInfos) {
            if (m_chancesShown == CHANCE_SLOTS)
                break;
            if (!info.show || info.chanceToHitWithOcclusion <= 0)
                continue;
            const CTactUnit* attacker = UnitOf(m_game, units->FindUnitById(info.fromUnitId));
            if (!attacker) {
                olk::CAssertReturnScope scope;
                OLK_REPORT("radial info: an attack entry names no unit (%d)\n", int(info.fromUnitId));
                continue;
            }
            CGUIWnd* slot = m_chanceSlots[size_t(m_chancesShown)];
            if (!slot)
                break;
            FillChanceSlot(slot, ChanceText(info.chanceToHitWithOcclusion, info.numberForUnit, info.target),
                           attacker->color);
            ++m_chancesShown;
        }
    }
    for (int k = m_chancesShown; k < CHANCE_SLOTS; ++k)
        if (m_chanceSlots[size_t(k)] && !m_chanceSlots[size_t(k)]->IsHidden())
            m_chanceSlots[size_t(k)]->Hide();
    // The senses by which the player detects a hostile unit, unless the current view shows it.
    int detections = 0;
    if (unit && units && m_focused && units->IsHostileToPlayer(m_unit)) {
        const CTactScene* scene = m_game->FindActiveScene();
        const int view = scene ? scene->GetVisionMode() : 0;
        const int viewSense = view == 3 ? 2 : view == 4 ? 4 : view == 5 ? 3 : 0;
        if (!units->IsSeenByPlayerIn(m_unit, viewSense)) {
            bool seen[SENSES];
            for (int k = 0; k < SENSES; ++k)
                seen[k] = units->IsSeenByPlayerIn(m_unit, SENSE_MODES[k]);
            for (int sense : DetectionSenses(seen)) {
                CGUIWnd* icon = m_detectIcons[size_t(detections)];
                if (!icon)
                    continue;
                if (!m_detectModels[size_t(sense)].empty())
                    icon->SetModel(m_detectModels[size_t(sense)].c_str());
                icon->Show();
                ++detections;
            }
        }
    }
    for (int k = detections; k < DETECTION_ICONS; ++k)
        if (m_detectIcons[size_t(k)] && !m_detectIcons[size_t(k)]->IsHidden())
            m_detectIcons[size_t(k)]->Hide();
    // The sniper panel belongs to the focused display.
    if (m_sniper) {
        if (m_focused && m_sniper->IsHidden()) {
            if (m_sniperChance)
                m_sniperChance->Hide();
            m_sniper->Show();
        } else if (!m_focused && !m_sniper->IsHidden()) {
            m_sniper->Hide();
        }
    }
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
    if (m_focused && m_game)
        m_game->SetBodyPartTarget(m_game->GetUnitSeam() ? m_game->GetUnitSeam()->GetUnitId(m_unit) : -1);
    if (!m_nameSet && m_name && m_nameContainer) {
        // The unit's name; a name wider than its plate widens the plate about its centre.
        m_nameSet = true;
        if (const CTactUnit* unit = UnitOf(m_game, index)) {
            olk::CLocString name;
            name.SetText(unit->GetName().c_str());
            m_name->SetCaption(name, false);
        }
        const int excess = m_name->GetTextWidth() - NAME_WIDTH;
        if (excess > 0)
            m_nameContainer->SetRect(m_nameLeft - excess / 2, m_nameContainer->GetPosY(), m_nameWidth + excess,
                                     m_nameContainer->GetHeight());
    }
    Refresh();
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
