/*
 * Keeps a ring of labels, bars and icons on screen around one tactical unit and lets the player
 * pick a body part to attack. OnDefinitionLoaded looks up the child controls and measures the
 * ring, which has to happen before a refresh can fill anything. SetUnit chooses the unit and leads
 * through Show to Refresh, which sets the contents from the unit side and the selection's
 * abilities, and then to Place, which projects the unit's foot point and scales the ring by
 * distance. UpdateFrame repeats Place alone. Focus adds the sniper panel and the body-part
 * buttons, whose events reach their handlers through the bindings.
 */
#include "game/tactgui/CRadialInfo.h"

#include "game/configdb/tables/TutorialList.h"
#include "game/items/CItem.h"
#include "game/items/ItemServices.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tactgui/CTactGameWnd.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"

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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The event types BindControls registers; HandleEvent compares them with the type it is given.
enum { EV_CLICK = 5, EV_LEAVE = 19, EV_ENTER = 20 };

// The unit of the game's unit manager at that index; null for another unit side (a test's).
const CTactUnit* UnitOf(CTactGame* game, int index)
{
    // A negative index gives null, so callers can pass m_unit unchecked while it is -1 for no
    // unit.
    auto* side = game ? dynamic_cast<CUnitMngSeam*>(game->GetUnitSeam()) : nullptr;
    return side && side->GetUnits() && index >= 0 ? side->GetUnits()->GetUnit(index) : nullptr;
}

// Copies unit by unit up to the terminator, with '?' for anything outside ASCII; a null text gives
// an empty string. OnDefinitionLoaded uses it to turn label captions into model names.
std::string NarrowText(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); c && *c; ++c)
        out += char(*c < 128 ? *c : '?');
    return out;
}

// A null control is skipped, so the result of a child lookup can be passed straight in. The text
// is widened char by char, which suits the ASCII digits and signs made here. The colour holds
// fractions of 1 and is cut, not rounded: 0.5 gives 127. A null colour leaves the control's own.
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
        // Measured after the new text is set. A text 30 wide gives a label of 34 and a slot of 32;
        // the lower bound of 1 keeps the slot's width positive.
        const int width = chance->GetTextWidth() + 4;
        chance->SetRect(chance->GetPosX(), chance->GetPosY(), width, chance->GetHeight());
        slot->SetRect(slot->GetPosX(), slot->GetPosY(), std::max(width - 2, 1), slot->GetHeight());
    }
    if (slot->IsHidden())
        slot->Show();
}

}   // namespace

// Starts hidden and without a unit. The child controls are not looked up here, since they come
// with the definition; ReadDefinition does that later.
CRadialInfo::CRadialInfo(CGUIWnd* parent) : CGUIControl(parent)
{
    Reset();
    SetName("RadiaInfoWnd");
}

CRadialInfo::CRadialInfo(const CRadialInfo& source)
    : CGUIControl(source), m_owner(source.m_owner), m_game(source.m_game), m_unit(source.m_unit)
{
    // The bindings carry a pointer to the display they call, and the control pointers have to
    // refer to this display's own children, so both are made anew instead of being copied from the
    // source.
    BindControls();
    OnDefinitionLoaded();
}

CRadialInfo::~CRadialInfo()
{
    // The bindings are made with new in BindControls and belong to this object.
    FreeBindings();
}

void CRadialInfo::Reset()
{
    BindControls();
    CGUIControl::Hide();
    // With -1 for the unit, Show and UpdateFrame do nothing. Clearing the two "set" flags below
    // makes the next refresh write the name and the bar colour again.
    m_unit = -1;
    m_focused = false;
    m_hoveredPart = -1;
    m_nameSet = false;
    m_actionColourSet = false;
}

void CRadialInfo::FreeBindings()
{
    FreeNamedEntries(m_bindings);
    // Empties the list once its entries are released, so that a later call, from BindControls or
    // the destructor, finds no stale pointers.
    m_bindings.clear();
}

void CRadialInfo::BindControls()
{
    // Reset can run more than once, so the old entries go first; otherwise duplicates would pile
    // up in the list.
    FreeBindings();
    using R = CRadialInfo;
    auto bind = [this](void (R::*handler)(CGUIHierarchyObject*), int event, const char* control) {
        m_bindings.push_back(new CGUICmdBinding(this, handler, event, control));
    };
    static constexpr const char* BUTTONS[] = {"ButtonHead", "ButtonLeftHand", "ButtonRightHand",
                                              "ButtonBody", "ButtonLeftLeg",  "ButtonRightLeg"};
    for (const char* button : BUTTONS) {
        bind(&R::OnBodyPartClick, EV_CLICK, button);
        bind(&R::OnBodyPartEnter, EV_ENTER, button);
        bind(&R::OnSniperChanceHide, EV_LEAVE, button);
    }
    // Both crossing into the sniper panel and leaving it clear the chance, which belongs to a
    // body-part button under the pointer.
    bind(&R::OnSniperChanceHide, EV_LEAVE, "Sniper");
    bind(&R::OnSniperChanceHide, EV_ENTER, "Sniper");
}

// The display covers a wide area over the scene but takes the pointer only where a body-part
// button or the sniper panel does. Elsewhere it reports no hit, so the rest of the ring does not
// claim the point.
bool CRadialInfo::HitTest(int x, int y, bool withModalChildren)
{
    if (IsHidden())
        return false;
    static constexpr const char* TAKERS[] = {"ButtonHead", "ButtonLeftHand", "ButtonRightHand", "ButtonBody",
                                             "ButtonLeftLeg", "ButtonRightLeg", "Sniper"};
    for (const char* name : TAKERS) {
        CGUICmdTarget* child = FromObject(FindChild(name));
        if (child && child->HitTest(x, y, withModalChildren))
            return true;
    }
    return false;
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
    // Goes straight to CGUIWnd's reader, so a header reader of CGUIControl's own would not run.
    return CGUIWnd::ReadHeader(loader);
}

int CRadialInfo::ReadDefinition(Loader& loader)
{
    // The base reads first because the lookup needs the children to exist. The lookup runs
    // whatever the result, and the result is handed on unchanged.
    const int result = CGUIControl::ReadDefinition(loader);
    OnDefinitionLoaded();
    return result;
}

CGUIControl* CRadialInfo::Clone()
{
    return new CRadialInfo(*this);
}

// Finds the child controls by name and puts them in their starting state. A control the definition
// lacks leaves a null pointer, which the refresh methods test before use. Runs after a definition
// is read and again for a copy.
void CRadialInfo::OnDefinitionLoaded()
{
    m_circle = AsWnd(FindChild("LabelCircle"));
    m_top = AsWnd(FindChild("ContainerTop"));
    m_nameContainer = m_top ? AsWnd(m_top->FindChild("NameContainer")) : nullptr;
    m_name = m_nameContainer ? AsWnd(m_nameContainer->FindChild("ControlName")) : nullptr;
    // RefreshTop shifts and widens the plate for long names and recolours it for selected units;
    // the defined left edge, width and face colour are kept here so that it can return to them.
    m_nameLeft = m_nameContainer ? m_nameContainer->GetPosX() : 0;
    m_nameWidth = m_nameContainer ? m_nameContainer->GetWidth() : 0;
    if (m_nameContainer) {
        const InterfaceColor& face = m_nameContainer->GetInterfaceColor(CI_BTNFACE);
        m_plateFace = {face.r, face.g, face.b};
    }
    if (m_circle) {
        m_circleScale = m_circle->GetScale();
        // Half the circle's scaled width: 200 wide at scale 0.5 gives a radius of 50. The centre
        // below is taken from the unscaled width on both axes, so the circle counts as square.
        // Place scales about that centre.
        m_baseRadius = m_circleScale * float(m_circle->GetWidth()) * 0.5f;
        m_ringX = m_circle->GetPosX() + m_circle->GetWidth() / 2;
        m_ringY = m_circle->GetPosY() + m_circle->GetWidth() / 2;
    }
    CGUIWnd* chances = AsWnd(FindChild("ContainerChances"));
    for (int k = 0; k < CHANCE_SLOTS; ++k) {
        char name[16];
        // The control names count from 1 and the array from 0, so index 2 holds "Slot03". The
        // slots start hidden, and Refresh shows as many as it fills.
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
    // The captions of these labels are not read as texts but as the model names of the detection
    // icons. Their order is the sense index that DetectionSenses returns and SENSE_MODES is read
    // with, so the three have to stay in step.
    static constexpr const char* DETECT_LABELS[SENSES] = {"DetectPsi", "DetectNight", "DetectInfra", "DetectNormal",
                                                          "DetectSound", "DetectHeartbeat"};
    for (int k = 0; k < SENSES; ++k) {
        const CGUIWnd* label = AsWnd(FindChild(DETECT_LABELS[k]));
        m_detectModels[size_t(k)] = label ? NarrowText(label->GetCaption().GetText()) : std::string();
    }
    m_state = m_top ? AsWnd(m_top->FindChild("ControlState")) : nullptr;
    m_healthBar = m_top ? dynamic_cast<CGUIStackedBar*>(m_top->FindChild("ProgressHealthbar")) : nullptr;
    CTactGameWnd::ColourHealthSegments(m_healthBar);
    m_actionBar = m_top ? dynamic_cast<CGUIProgressBar*>(m_top->FindChild("ActionBar")) : nullptr;
    m_aura = AsWnd(FindChild("ContainerViewAura"));
    for (int k = 0; k < STATUS_ICONS; ++k) {
        char name[16];
        // These names are the same as those of the detection icons; searching inside the aura
        // container keeps the two sets apart.
        std::snprintf(name, sizeof name, "Icon%d", k + 1);
        m_statusIcons[size_t(k)] = m_aura ? AsWnd(m_aura->FindChild(name)) : nullptr;
        if (m_statusIcons[size_t(k)])
            m_statusIcons[size_t(k)]->Hide();
    }
    if (m_aura)
        m_aura->Hide();
    // Has to follow the measuring of the circle, since the stored offsets are taken from m_ringX
    // and m_ringY.
    CollectRadialPoints();
    CGUIWnd* keeper = AsWnd(FindChild("ContainerKeeper"));
    m_keeper = keeper;
    m_armour = keeper ? AsWnd(keeper->FindChild("Armour")) : nullptr;
    m_weapon = keeper ? AsWnd(keeper->FindChild("Weapon")) : nullptr;
    // Armour and weapon stay hidden until RefreshKeeper finds that the player may see them.
    for (CGUIWnd* part : {m_armour, m_weapon})
        if (part)
            part->Hide();
    m_sniper = keeper ? AsWnd(keeper->FindChild("Sniper")) : nullptr;
    m_sniperChance = m_sniper ? AsWnd(m_sniper->FindChild("LabelChance")) : nullptr;
    if (m_sniperChance)
        m_sniperChance->Hide();
    if (m_sniper)
        m_sniper->Hide();
    // The body-part buttons, like the sniper panel, belong to the focused display alone.
    m_bodyParts = AsWnd(FindChild("ContainerBodyParts"));
    if (m_bodyParts)
        m_bodyParts->Hide();
}

// Gathers the direct children that carry a marker and stores the marker's offset from the ring's
// centre, from which Place later works out their positions at another ring size. The list is
// emptied first because its entries point at controls of an earlier lookup.
void CRadialInfo::CollectRadialPoints()
{
    m_points.clear();
    for (int k = 0; k < GetChildCount(); ++k) {
        CGUIWnd* control = AsWnd(GetChild(k));
        if (!control)
            continue;
        // Kind 0 moves outward along its heading, kind 1 keeps its height and moves sideways.
        // "Point" is looked for first, and the break below allows one entry per control.
        for (int kind : {0, 1}) {
            CGUIWnd* marker = AsWnd(control->FindChild(kind == 0 ? "Point" : "PointY"));
            if (!marker)
                continue;
            marker->Hide();
            RadialPoint point;
            point.kind = kind;
            point.control = control;
            point.marker = marker;
            point.dx = float(control->GetPosX() + marker->GetPosX() - m_ringX);
            point.dy = float(control->GetPosY() + marker->GetPosY() - m_ringY);
            point.distance = std::sqrt(point.dx * point.dx + point.dy * point.dy);
            // The heading from the y axis, in [0, 2 pi).
            float angle = std::atan2(point.dx, point.dy);
            // An offset of (10, 0) gives pi / 2 as it is; (-10, 0) gives -pi / 2, which becomes 3
            // pi / 2.
            if (angle < 0.0f)
                angle += 2.0f * 3.14159265f;
            point.angle = angle;
            m_points.push_back(point);
            break;
        }
    }
}

void CRadialInfo::RadialPointPlace(const RadialPoint& point, float radius, float baseRadius, float& x, float& y)
{
    // The marker keeps the gap it had to the ring as defined: at distance 120 with a base radius
    // of 100, a ring grown to 150 gives a reach of 170.
    const float reach = radius + point.distance - baseRadius;
    if (point.kind == 1) {
        // The height stays and x follows from Pythagoras: dy 80 with reach 170 gives x 150. The
        // root is the positive one, and the lower bound of 0 avoids the root of a negative number
        // when the reach is shorter than dy.
        y = point.dy;
        x = std::sqrt(std::max(reach * reach - point.dy * point.dy, 0.0f));
    } else {
        // Sine for x and cosine for y match the heading measured from the y axis, so at the base
        // radius the marker returns to its defined offset.
        x = reach * std::sin(point.angle);
        y = reach * std::cos(point.angle);
    }
}

// This and the next two getters give null both for an index out of range and for a control the
// definition lacks.
CGUIWnd* CRadialInfo::GetStatusIcon(int index) const
{
    return index >= 0 && index < STATUS_ICONS ? m_statusIcons[size_t(index)] : nullptr;
}

CGUIWnd* CRadialInfo::GetChanceSlot(int index) const
{
    return index >= 0 && index < CHANCE_SLOTS ? m_chanceSlots[size_t(index)] : nullptr;
}

CGUIWnd* CRadialInfo::GetDetectionIcon(int index) const
{
    return index >= 0 && index < DETECTION_ICONS ? m_detectIcons[size_t(index)] : nullptr;
}

// Left and right share a group, 1 for the hands and 2 for the legs, so the game's chance and
// attack calls are not told the side. Null or another name gives -1, which the handlers take as no
// body part.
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

// Takes the detecting senses in index order until the icon row is full and drops the rest; seen at
// 1 and 4 alone gives {1, 4}.
std::vector<int> CRadialInfo::DetectionSenses(const bool seen[SENSES])
{
    std::vector<int> senses;
    for (int k = 0; k < SENSES && int(senses.size()) < DETECTION_ICONS; ++k)
        if (seen[k])
            senses.push_back(k);
    return senses;
}

// A target is written as "[45%]", even at 0; another unit as "<45%>", and only above 0. The empty
// text tells RefreshSquadChances not to spend a slot.
std::string CRadialInfo::SquadChanceText(const SUnitChanceInfo& chance)
{
    char text[32];
    if (chance.isTarget)
        std::snprintf(text, sizeof text, "[%d%%]", chance.chanceWithOcclusion);
    else if (chance.chanceWithOcclusion > 0)
        std::snprintf(text, sizeof text, "<%d%%>", chance.chanceWithOcclusion);
    else
        return {};
    return text;
}

int CRadialInfo::ActionPercent(const CAtomicPlan* entry, int32_t tick, float fraction)
{
    // An open-ended entry has no share to show, and the test for a positive length also protects
    // the division below.
    if (!entry || entry->GetEnd() >= TICK_INFINITE || entry->timeLength <= 0)
        return 0;
    if (entry->action != PA_EQUIP && entry->action != PA_AIM && entry->action != PA_USE)
        return 0;
    // In double: the tick difference and the fraction (a save may hold any) stay finite.
    if (!std::isfinite(fraction))
        fraction = 0.0f;
    // Start 100, length 40, tick 110 and fraction 0.5 give 10.5 / 40, shown as 26. A tick before
    // the start or past the end is held at 0 or 100.
    const double done = (double(tick) - double(entry->timeStart) + double(fraction)) / double(entry->timeLength);
    return int(std::clamp(done * 100.0, 0.0, 100.0));
}

void CRadialInfo::RaiseChanceTutorial()
{
    CTactGameWnd::RaiseTutorialTopic(m_game, CHANCE_TUTORIAL_TOPIC);
}

// A target reads "45% (2)", with the attacker's number; otherwise the chance stands in angle
// brackets and the number is left out.
std::string CRadialInfo::ChanceText(int chance, int number, bool target)
{
    char text[48];
    if (target)
        std::snprintf(text, sizeof text, "%d%% (%d)", chance, number);
    else
        std::snprintf(text, sizeof text, "<%d%%>", chance);
    return text;
}

// The first binding that matches takes the event and ends the search; the base sees just the
// events that match none.
bool CRadialInfo::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    for (const CGUICmdBinding* binding : m_bindings)
        if (binding && binding->Matches(type, senderName)) {
            binding->Invoke(senderName, sender);
            return true;
        }
    return CGUIControl::HandleEvent(senderName, type, sender);
}

void CRadialInfo::OnBodyPartClick(CGUIHierarchyObject* sender)
{
    const int group = BodyPartGroupOf(sender ? sender->GetNameText() : nullptr);
    // The press ends the focus and hides the display in any case; the order below goes out only
    // with a game and a known button.
    m_focused = false;
    m_hoveredPart = -1;
    CGUIControl::Hide();
    if (m_game && group >= 0)
        m_game->OrderAttackAtBodyPart(group);
}

void CRadialInfo::OnBodyPartEnter(CGUIHierarchyObject* sender)
{
    const int group = BodyPartGroupOf(sender ? sender->GetNameText() : nullptr);
    // Recorded before the checks, so an unknown sender leaves -1 here. The chance is asked for at
    // this moment, and Refresh does not rewrite the text while the pointer rests on the button.
    m_hoveredPart = group;
    if (!m_sniperChance || group < 0)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", m_game ? m_game->GetBodyPartChance(group) : 0);
    SetLabel(m_sniperChance, text, nullptr);
    m_sniperChance->Show();
}

void CRadialInfo::OnSniperChanceHide(CGUIHierarchyObject*)
{
    m_hoveredPart = -1;
    if (m_sniperChance)
        m_sniperChance->Hide();
}

// True when at least one selected unit has the ability. It decides how much of an enemy's health,
// armour and weapon the display gives away, and is false without a unit manager.
bool CRadialInfo::SelectionHas(const char* ability) const
{
    auto* side = m_game ? dynamic_cast<CUnitMngSeam*>(m_game->GetUnitSeam()) : nullptr;
    CUnitMng* units = side ? side->GetUnits() : nullptr;
    return units && units->GetSelection().AnyHasAbility(itemsvc::FindAbilityIndex(ability));
}

// Brings the contents up to date without moving the display. If the unit cannot be found, the
// chance slots and detection icons are hidden and the keeper's armour and weapon close, while the
// plate, bars and status icons stay as they were.
void CRadialInfo::Refresh()
{
    CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
    CTactUnit* unit = const_cast<CTactUnit*>(UnitOf(m_game, m_unit));
    const int id = units && m_unit >= 0 ? units->GetUnitId(m_unit) : -1;
    // "Same": the display belongs to the unit the player points at (or to the focused one).
    const bool same = id >= 0 && (m_focused || m_game->GetHoveredUnit() == id);
    // Covers the dead and the health states from unconscious upward. A unit that was found implies
    // a unit side, so units needs no test of its own here.
    const bool down = unit && (units->IsDead(m_unit) || unit->GetHealthState() >= CUnitHealth::STATE_UNCONSCIOUS);
    if (unit) {
        RefreshTop(*unit, same, down);
        RefreshBars(*unit, same, down);
    }
    // The chances of the units that attack this one: up to seven slots in the attacker's colour.
    m_chancesShown = 0;
    if (unit && !down) {
        for (const CAttackInfo& info : unit->attackInfos) {
            if (m_chancesShown == CHANCE_SLOTS)
                break;
            // Skipped entries use no slot, so the shown chances stand without gaps.
            if (!info.show || info.chanceToHitWithOcclusion <= 0)
                continue;
            const CTactUnit* attacker = UnitOf(m_game, units->FindUnitById(info.fromUnitId));
            if (!attacker) {
                // An entry with an unknown attacker is reported and passed over; the remaining
                // entries are still shown.
                olk::CAssertReturnScope scope;
                OLK_REPORT("radial info: an attack entry names no unit (%d)\n", int(info.fromUnitId));
                continue;
            }
            CGUIWnd* slot = m_chanceSlots[size_t(m_chancesShown)];
            // Ends the loop, because the count would not advance and later entries would meet the
            // same missing slot.
            if (!slot)
                break;
            FillChanceSlot(slot, ChanceText(info.chanceToHitWithOcclusion, info.numberForUnit, info.target),
                           attacker->color);
            // Of the attack entries, those written in angle brackets raise the tutorial topic.
            if (!info.target)
                RaiseChanceTutorial();
            ++m_chancesShown;
        }
        // Goes on at the first free slot and returns the new total, so attackers come before the
        // squad when slots run short.
        m_chancesShown = RefreshSquadChances(m_chancesShown, down);
    }
    // Slots past the count may still hold the text of an earlier refresh.
    for (int k = m_chancesShown; k < CHANCE_SLOTS; ++k)
        if (m_chanceSlots[size_t(k)] && !m_chanceSlots[size_t(k)]->IsHidden())
            m_chanceSlots[size_t(k)]->Hide();
    if (unit)
        RefreshStatusIcons(*unit, same);
    // The senses by which the player detects a hostile unit, unless the current view shows it.
    int detections = 0;
    if (unit && units && same && units->IsHostileToPlayer(m_unit)) {
        const CTactScene* scene = m_game->FindActiveScene();
        const int view = scene ? scene->GetVisionMode() : 0;
        // The view modes and the sense modes are numbered differently: view 3 asks for sense 2,
        // view 5 for 3, view 4 for 4, and any other view for 0.
        const int viewSense = view == 3 ? 2 : view == 4 ? 4 : view == 5 ? 3 : 0;
        if (!units->IsSeenByPlayerIn(m_unit, viewSense)) {
            bool seen[SENSES];
            // The array follows the order of the icon labels; SENSE_MODES turns that index into
            // the number the unit side expects.
            for (int k = 0; k < SENSES; ++k)
                seen[k] = units->IsSeenByPlayerIn(m_unit, SENSE_MODES[k]);
            for (int sense : DetectionSenses(seen)) {
                CGUIWnd* icon = m_detectIcons[size_t(detections)];
                if (!icon)
                    continue;
                // Without a model name the icon is shown with the model it already has.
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
    // Called without a unit too, so that the armour and weapon panels close.
    RefreshKeeper(unit, same);
}

void CRadialInfo::RefreshTop(const CTactUnit& unit, bool same, bool down)
{
    CTactUnitSeam* units = m_game->GetUnitSeam();
    if (!m_top)
        return;
    // A unit that is down keeps its plate only while it is pointed at or focused.
    if (down && !same) {
        m_top->Hide();
        if (m_state)
            m_state->Hide();
        return;
    }
    const bool own = unit.IsPlayerControlled();
    // The player's own units need no sighting; any other has to be seen at present to keep its
    // plate.
    if (!own && !units->IsSeenByPlayer(m_unit)) {
        m_top->Hide();
        return;
    }
    // The plate in the unit's colour with black text while selected; else the text in its colour.
    const float* rgb = unit.color;
    if (m_nameContainer && m_name) {
        // The drawn plate takes the colour as its face.
        auto byte = [](float c) { return int(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
        if (units->IsSelected(m_unit)) {
            m_nameContainer->SetColor(CI_BTNFACE, byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
            m_name->SetTextColorAll(0, 0, 0);
        } else {
            m_nameContainer->SetColor(CI_BTNFACE, m_plateFace[0], m_plateFace[1], m_plateFace[2]);
            m_name->SetTextColorAll(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
        }
        m_nameContainer->SetColorGiven(CI_BTNFACE, true);
    }
    if (!m_nameSet && m_name && m_nameContainer) {
        // The unit's name; a name wider than its plate widens the plate about its centre. The display
        // passes from unit to unit as they come and go on screen: a name that fits puts the plate
        // back as defined, however wide the previous unit's name made it.
        m_nameSet = true;
        // Done once per unit: SetUnit clears the flag when the index changes, and Reset clears it
        // as well.
        olk::CLocString name;
        name.SetText(unit.GetName().c_str());
        m_name->SetCaption(name, false);
        // The width is measured after the caption is set. A name 31 too wide moves the left edge
        // out by 15 and widens the plate by 31.
        const int excess = std::max(m_name->GetTextWidth() - NAME_WIDTH, 0);
        m_nameContainer->SetRect(m_nameLeft - excess / 2, m_nameContainer->GetPosY(), m_nameWidth + excess,
                                 m_nameContainer->GetHeight());
    }
    if (m_top->IsHidden())
        m_top->Show();
    if (!m_state)
        return;
    // The state line belongs to the unit pointed at: "dead", or an enemy's health as far as the
    // selected soldiers can judge it (their health bar shows it otherwise).
    if (same && down) {
        m_state->SetCaption(olk::CLocString("ID_DEAD"), true);
        m_state->Show();
    } else if (same && !own && !SelectionHas("Enemy - healthbar") && SelectionHas("Enemy - health") &&
               unit.GetStratUnit() && unit.GetStratUnit()->GetCharacter()) {
        m_state->SetCaption(unit.GetStratUnit()->GetCharacter()->health.GetTooltip(), false);
        m_state->Show();
    } else {
        m_state->Hide();
    }
}

void CRadialInfo::RefreshBars(const CTactUnit& unit, bool same, bool down)
{
    CTactUnitSeam* units = m_game->GetUnitSeam();
    const bool own = unit.IsPlayerControlled();
    if (m_healthBar) {
        const CCharacter* character = unit.GetStratUnit() ? unit.GetStratUnit()->GetCharacter() : nullptr;
        // An own unit shows the bar until it is dead, pointed at or not, so an unconscious soldier
        // keeps it. Another unit needs to be pointed at, with a selected soldier able to read
        // health bars.
        const bool shown = character && ((own && !units->IsDead(m_unit)) ||
                                         (same && !own && SelectionHas("Enemy - healthbar")));
        if (shown) {
            CUnitHealth& health = const_cast<CCharacter*>(character)->health;
            // The segments are the hit points followed by damage layers 3, 2 and 1, measured
            // against the maximum hit points; a negative maximum counts as 0.
            const float values[4] = {float(health.GetHitPoints()), float(health.GetDamageLayer(3)),
                                     float(health.GetDamageLayer(2)), float(health.GetDamageLayer(1))};
            m_healthBar->SetValues(float(std::max(health.GetMaxHitPoints(), 0)), values, 4);
            if (m_healthBar->IsHidden())
                m_healthBar->Show();
        } else if (!m_healthBar->IsHidden()) {
            m_healthBar->Hide();
        }
    }
    if (m_actionBar) {
        if (units->IsHostileToPlayer(m_unit) || down) {
            if (!m_actionBar->IsHidden())
                m_actionBar->Hide();
        } else {
            if (!m_actionColourSet) {
                // The fill in the unit's colour (the bar's frame keeps its look).
                if (CGUIWnd* fill = AsWnd(m_actionBar->FindChild("Bar")))
                    fill->SetModelColor(unit.color, false, true);
                // Set even if the bar has no "Bar" child, so the search is not repeated until the
                // unit changes.
                m_actionColourSet = true;
            }
            // The share of an equipping, aiming or using step done; 0 for any other or an open one.
            const CTactGame* game = m_game;
            const int percent = ActionPercent(unit.GetCurrentEntry(), unit.currentData->tick,
                                              game ? game->GetTickRatio() : 0.0f);
            // The bar is touched only when the whole percentage has changed.
            if (m_actionBar->GetPercent() != percent)
                m_actionBar->SetPercent(percent);
            if (m_actionBar->IsHidden())
                m_actionBar->Show();
        }
    }
}

int CRadialInfo::RefreshSquadChances(int used, bool down)
{
    // The squad soldiers' own chances at this unit, from the aim the player is planning.
    const CTactUnit* unit = UnitOf(m_game, m_unit);
    CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
    if (!unit || !units || down || !m_game->showSquadChances)
        return used;
    // The loop walks the squad's slots while "used" counts the filled labels. With one label taken
    // and chances in squad slots 0 and 2, labels 1 and 2 are filled and no gap is left.
    for (int slot = 0; slot < SUnitInfo::SLOTS && used < CHANCE_SLOTS; ++slot) {
        const std::string text = SquadChanceText(unit->unitInfo.chance[slot]);
        const CTactUnit* soldier = UnitOf(m_game, units->GetSlotUnit(slot));
        CGUIWnd* target = m_chanceSlots[size_t(used)];
        if (text.empty() || !soldier || !target)
            continue;
        FillChanceSlot(target, text, soldier->color);
        ++used;
    }
    return used;
}

void CRadialInfo::RefreshStatusIcons(CTactUnit& unit, bool same)
{
    CTactUnitSeam* units = m_game->GetUnitSeam();
    int shown = 0;
    auto* window = dynamic_cast<CTactGameWnd*>(m_owner);
    // Status icons are given only for a unit that is pointed at or focused, is seen by the player
    // and is not a placed player unit; otherwise the count stays 0 and all are hidden below.
    if (same && !unit.IsPlacedPlayerUnit() && units->IsSeenByPlayer(m_unit)) {
        CAuraManagerGUI& icons = unit.GetAuras().gui;
        for (int k = 0; k < icons.GetSlotCount() && shown < STATUS_ICONS; ++k) {
            CGUIWnd* icon = m_statusIcons[size_t(shown)];
            if (!icon)
                break;
            // Without a tactical game window as owner the icon keeps its model but is still shown.
            if (window)
                window->SetIconModelById(icon, icons.GetSlotType(k));
            icon->Show();
            ++shown;
        }
    }
    for (int k = shown; k < STATUS_ICONS; ++k)
        if (m_statusIcons[size_t(k)] && !m_statusIcons[size_t(k)]->IsHidden())
            m_statusIcons[size_t(k)]->Hide();
    // True just when the container is in the wrong state: icons to show while it is hidden, or
    // none while it is visible. Show and Hide therefore run only on a change.
    if (m_aura && (shown > 0) == m_aura->IsHidden()) {
        if (shown > 0)
            m_aura->Show();
        else
            m_aura->Hide();
    }
}

// Fills the side panels and then stacks them. Without a unit, "enemy" is false and armour and
// weapon close, while the sniper panel follows the focus alone.
void CRadialInfo::RefreshKeeper(CTactUnit* unit, bool same)
{
    CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
    // The debug switch replaces the abilities the selection would need, but the unit still has to
    // be a seen enemy that is pointed at or focused.
    const bool debug = m_game && m_game->showDebugInformation;
    const bool enemy = unit && same && !unit->IsPlayerControlled() && units->IsSeenByPlayer(m_unit);
    // The armour lines: the share each damage class loses to the unit's armour.
    const bool armour = enemy && (debug || SelectionHas("Enemy - armour"));
    if (m_armour) {
        static constexpr const char* LINES[ARMOUR_LINES] = {"LabelProjectile", "LabelEnergy", "LabelMechanical",
                                                            "LabelBurn", "LabelPsi"};
        // The condition on "armour" leaves the lines untouched while the panel is not to be shown.
        for (int k = 0; armour && k < ARMOUR_LINES; ++k) {
            CGUIWnd* line = AsWnd(m_armour->FindChild(LINES[k]));
            CGUIWnd* value = line ? AsWnd(line->FindChild("Protection")) : nullptr;
            char text[16];
            const float coefficient = unit->GetArmourCoeff(k + 1);
            // The coefficient is the share that gets through: 0.75 shows 25%, and 1.25 shows -25%,
            // a unit that takes more. A value that is not finite shows 0%, and the clamp keeps the
            // conversion to int in range and the text within its buffer.
            const int percent = std::isfinite(coefficient) ? int(std::clamp((1.0f - coefficient) * 100.0f, -1000.0f, 1000.0f)) : 0;
            std::snprintf(text, sizeof text, "%d%%", percent);
            SetLabel(value, text, nullptr);
        }
        if (armour != !m_armour->IsHidden()) {
            if (armour)
                m_armour->Show();
            else
                m_armour->Hide();
        }
    }
    // The weapon in the unit's right hand: its damage class, strength and range.
    const CItem* item = enemy && (debug || SelectionHas("Enemy - weapon")) ? unit->GetHandItem(2, 0, false) : nullptr;
    if (m_weapon) {
        if (item) {
            static constexpr const char* CLASSES[6] = {nullptr, "ID_DAMAGE_PROJECTILE", "ID_DAMAGE_ENERGY",
                                                       "ID_DAMAGE_MECHANICAL", "ID_DAMAGE_BURN", "ID_DAMAGE_PSI"};
            // An item without modes has no current weapon, so its type and strength lines are
            // hidden; the range line depends on the item itself.
            const CItemWeapon* mode = item->HasModes() ? GetCurrentWeapon(*item) : nullptr;
            if (CGUIWnd* type = AsWnd(m_weapon->FindChild("LabelType"))) {
                const int kind = mode ? mode->GetDamageKind() : 0;
                // In debug the line names the item instead of its damage class, whatever that
                // class is.
                if (mode && debug) {
                    type->SetCaption(item->GetName(), false);
                    type->Show();
                } else if (mode && kind >= 1 && kind <= 5) {
                    type->SetCaption(olk::CLocString(CLASSES[kind]), true);
                    type->Show();
                } else {
                    type->Hide();
                }
            }
            if (CGUIWnd* strength = AsWnd(m_weapon->FindChild("LabelStrength"))) {
                if (mode && mode->GetInfluencer()) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%.2f", double(mode->GetStrength(false)));
                    SetLabel(AsWnd(strength->FindChild("Value")), text, nullptr);
                    strength->Show();
                } else {
                    strength->Hide();
                }
            }
            if (CGUIWnd* range = AsWnd(m_weapon->FindChild("LabelRange"))) {
                if (item->IsRanged()) {
                    char text[32];
                    // A hundredth of the stored range, cut to whole metres: 2550 shows "25 m".
                    std::snprintf(text, sizeof text, "%d m", int(item->GetRanged().GetRange() * 0.01f));
                    SetLabel(AsWnd(range->FindChild("Value")), text, nullptr);
                    range->Show();
                } else {
                    range->Hide();
                }
            }
            if (m_weapon->IsHidden())
                m_weapon->Show();
        } else if (!m_weapon->IsHidden()) {
            m_weapon->Hide();
        }
    }
    // The sniper panel belongs to the focused display.
    if (m_sniper) {
        if (m_focused && m_sniper->IsHidden()) {
            // Opening the panel clears a chance left from an earlier hover; it comes back when the
            // pointer enters a button.
            if (m_sniperChance)
                m_sniperChance->Hide();
            m_sniper->Show();
        } else if (!m_focused && !m_sniper->IsHidden()) {
            m_sniper->Hide();
        }
    }
    // The body-part buttons order an attack: only for a unit the player does not lead.
    const bool parts = m_focused && units && m_unit >= 0 && !units->IsPlayerControlled(m_unit);
    // Equal values mean that the buttons are hidden but wanted, or visible but not wanted.
    if (m_bodyParts && m_bodyParts->IsHidden() == parts) {
        if (parts)
            m_bodyParts->Show();
        else
            m_bodyParts->Hide();
    }
    // Comes last because the stacking depends on which panels were just shown or hidden.
    LayOutKeeper();
}

void CRadialInfo::LayOutKeeper()
{
    CGUIWnd* centre = m_keeper ? AsWnd(m_keeper->FindChild("CenterSlat")) : nullptr;
    if (!centre)
        return;
    // The shown panels stacked left of the centre slat, centred on it; the slats above and below
    // each half of their height.
    int height = 0;
    // The whole height has to be known before the first panel is placed. Both loops use the same
    // panels, order and test, so the sum fits what is stacked.
    for (CGUIWnd* part : {m_sniper, m_armour, m_weapon})
        if (part && !part->IsHidden())
            height += part->GetHeight();
    const int middle = centre->GetPosY() + centre->GetHeight() / 2;
    int y = middle - height / 2;
    for (CGUIWnd* part : {m_sniper, m_armour, m_weapon}) {
        if (!part || part->IsHidden())
            continue;
        part->SetPos(centre->GetPosX() - part->GetWidth(), y);
        y += part->GetHeight();
    }
    if (CGUIWnd* upper = AsWnd(m_keeper->FindChild("UpperSlat")))
        upper->SetRect(upper->GetPosX(), middle - height / 2 - upper->GetHeight(), upper->GetWidth(), upper->GetHeight());
    // Rounding up here makes odd heights meet the stack's lower edge: panels of 60 and 41 about a
    // middle of 300 run from 250 to 351, and 300 + 51 is 351.
    if (CGUIWnd* lower = AsWnd(m_keeper->FindChild("LowerSlat")))
        lower->SetRect(lower->GetPosX(), middle + (height + 1) / 2, lower->GetWidth(), lower->GetHeight());
}

void CRadialInfo::SetUnit(int index, bool focused)
{
    // Another unit starts without focus and with its name and bar colour still to be set.
    if (index != m_unit) {
        m_focused = false;
        m_hoveredPart = -1;
        m_nameSet = false;
        m_actionColourSet = false;
    }
    m_unit = index;
    // Passing false for the same unit does not take its focus away; only a true value sets it.
    if (focused) {
        m_focused = true;
        // The focused display is the current child of its parents, up to the window.
        PropagateToRoot(false);
        // Tells the game which unit the body-part buttons now refer to, by id and not by index; -1
        // without a unit side.
        if (m_game)
            m_game->SetBodyPartTarget(m_game->GetUnitSeam() ? m_game->GetUnitSeam()->GetUnitId(m_unit) : -1);
    }
    // A negative index is stored but changes nothing on screen here.
    if (m_unit >= 0)
        Show();
}

bool CRadialInfo::Show()
{
    if (m_unit < 0)
        return false;
    // RefreshBars may hide the bar without setting it, so the previous unit's progress is wiped
    // first.
    if (m_actionBar)
        m_actionBar->SetPercent(0);
    // Comes before Place, which skips hidden controls: what is visible has to be settled before
    // the controls are spread about the ring.
    Refresh();
    Place();
    // Place hides a unit off the view (behind the camera): it stays hidden.
    return false;
}

int CRadialInfo::Deactivate(bool notify)
{
    // Without focus the next refresh hides the sniper panel and the body-part buttons.
    m_focused = false;
    CGUIControl::Hide();
    return CGUIControl::Deactivate(notify);
}

// Follows the unit and the camera without renewing the contents. Place also brings the display
// back when the unit returns to the view.
void CRadialInfo::UpdateFrame()
{
    if (m_unit >= 0)
        Place();
}

// A unit at half of NEAR_DISTANCE gets a ring of scale 2; at that distance and beyond the scale
// stays 1. A distance that is zero, negative or not finite gives 0, on which Place hides the
// display.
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
    // The foot position is preferred, with the unit's position in its stead. If neither is known,
    // or there is no camera, the display is hidden.
    if (!units || !camera || m_unit < 0 || !(units->GetFootPosition(m_unit, foot) || units->GetUnitPosition(m_unit, foot))) {
        Hide();
        return;
    }
    // Without a head position a standing figure is assumed. The head serves only to find the
    // body's middle for the distance; the place on screen comes from the foot.
    if (!units->GetHeadPosition(m_unit, head))
        head = Vector3(foot.x, foot.y, foot.z + STANDING_HEIGHT);
    Vector4 v(foot.x, foot.y, foot.z, 1.0f);
    // World to eye space first, then to clip space; the order cannot be swapped.
    camera->GetModelview().Transform(v);
    camera->GetProjection().Transform(v);
    const int* viewport = camera->GetViewport();
    // Behind the camera (or in its eye plane) the unit has no place on screen.
    if (!(v.w > 0.0f) || !std::isfinite(v.x / v.w) || !std::isfinite(v.y / v.w)) {
        Hide();
        return;
    }
    // From -1..1 to the viewport: x / w of 0.5 in a view 800 wide starting at 0 gives 400 * 1.5 =
    // 600.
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
    // Multiplied with the scale from the definition, not with the current one, so repeated calls
    // do not add up.
    if (m_circle)
        m_circle->SetScale(scale * m_circleScale, SCALE_CENTER);
    // The projection counts y from the bottom of the view; the control's place is in its parent.
    const CGUIWnd* parent = AsWnd(GetParent());
    const int originX = parent ? parent->GetAbsPosX() : 0;
    const int originY = parent ? parent->GetAbsPosY() : 0;
    m_centreX = int(std::lround(px)) - originX;
    // Flips y and lowers the ring's centre by half a radius below the foot: a view 600 high from
    // 0, py 200 and radius 50 give 600 - 200 + 25 = 425, before the parent's origin is taken off.
    m_centreY = int(std::lround(float(viewport[1] + viewport[3]) - py + m_radius * 0.5f)) - originY;
    // Puts the ring's centre on that point, not the display's corner.
    SetPos(m_centreX - m_ringX, m_centreY - m_ringY);
    // The controls about the ring move out as it grows.
    for (const RadialPoint& point : m_points) {
        // A hidden control keeps its old place until Place runs again after it is shown.
        if (!point.control || point.control->IsHidden())
            continue;
        float x = 0.0f, y = 0.0f;
        RadialPointPlace(point, m_radius, m_baseRadius, x, y);
        // The offset found is the marker's, so the marker's position inside its control is taken
        // off to get the control's corner.
        point.control->SetPos(m_ringX + int(std::lround(x)) - point.marker->GetPosX(),
                              m_ringY + int(std::lround(y)) - point.marker->GetPosY());
    }
    // Names the base's Show because this class's own would call Refresh and Place again, and so on
    // without end while the display is hidden.
    if (IsHidden())
        CGUIControl::Show();
}
