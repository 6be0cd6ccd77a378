/*
 * Shows one unit's status, statistics and nickname, and lets the player rename or dismiss him.
 * SetLinks supplies the equipment state and the host, BindControls the widgets; code that needs a
 * missing one skips that work. Refresh tells drones from soldiers and hands a soldier's character
 * to RefreshStatus and RefreshStatistics, which write to widgets only. The two button handlers ask
 * the equipment state for its active unit at the moment of the click, change it, and then have the
 * host redraw what else shows it.
 */
#include "game/equipgui/CUnitCareerPanel.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CXichtPanel.h"
#include "game/equipgui/EquipPanelHost.h"
#include "game/equipgui/PanelTexts.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/missions/CDiplomacy.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/StratServices.h"
#include "game/strat/people/UnitTexts.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr int EV_CLICK = 5;
constexpr int SLOT_DRON_CHASSIS = 23;

CGUIWnd* Wnd(CGUIHierarchyObject* object)
{
    return CGUIWnd::AsWnd(object);
}

void SetShown(CGUIWnd* control, bool shown)
{
    if (!control)
        return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

void SetText(CGUIWnd* label, const olk::CLocString& text)
{
    if (label)
        label->SetCaption(text, false);
}

// Sums and products are formed in 64 bits and narrowed here, so 2147483647 hits plus 1 miss shows
// as 2147483647 instead of wrapping to a negative number.
int ClampToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}   // namespace

// The order is that of enum Value: BindControls puts the label found under entry v into
// m_values[v]. Changing one order without the other would put figures under the wrong headings.
// The names are lookup keys, so "LabeMissions" has to keep its spelling.
const char* const CUnitCareerPanel::VALUE_PARENTS[VALUE_COUNT] = {
    "LabelKilled", "LabelEffectivity", "LabelFired",  "LabelInjuries",
    "LabelInService", "LabeMissions", "LabelInSickbay", "LabelInTraining"};

CUnitCareerPanel::CUnitCareerPanel(CGUIWnd* parent) : TBoundPanel<CGUIControl>(parent)
{
    BuildBindings();
}

// Only the two links are carried over. The widget pointers start as null, because the source's
// pointers lead to the source's own children; a copy shows nothing until BindControls has run on
// it.
CUnitCareerPanel::CUnitCareerPanel(const CUnitCareerPanel& source)
    : TBoundPanel<CGUIControl>(source), m_rules(source.m_rules), m_host(source.m_host)
{
    BuildBindings();
}

CUnitCareerPanel::~CUnitCareerPanel() = default;

const char* CUnitCareerPanel::GetClassName() const
{
    return "CUnitCareerPanel";
}

bool CUnitCareerPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CUnitCareerPanel") == 0;
}

bool CUnitCareerPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CUnitCareerPanel::Clone()
{
    return new CUnitCareerPanel(*this);
}

// Called from both constructors, where the virtual call resolves to this class even if a subclass
// overrides it.
void CUnitCareerPanel::BuildBindings()
{
    Bind(EV_CLICK, "ButtonChangeNick", &CUnitCareerPanel::ChangeNick);
    Bind(EV_CLICK, "ButtonDismiss", &CUnitCareerPanel::Dismiss);
}

void CUnitCareerPanel::BindControls()
{
    m_disability = Wnd(FindChild("ContainerDisability"));
    m_statistics = Wnd(FindChild("ContainerStatistics"));
    // The eight labels share the name "LabelValue", so each is searched inside its own parent. A
    // missing container or parent leaves a null entry, which SetText passes over.
    for (int v = 0; v < VALUE_COUNT; ++v) {
        CGUIWnd* parent = m_statistics ? Wnd(m_statistics->FindChild(VALUE_PARENTS[v])) : nullptr;
        m_values[v] = parent ? Wnd(parent->FindChild("LabelValue")) : nullptr;
    }
    m_nick = Wnd(FindChild("EditboxNick"));
    m_statusIcon = Wnd(FindChild("ControlIconDisability"));
    m_statusTime = Wnd(FindChild("LabelETAProgress"));
    m_statusBar = Wnd(FindChild("ProgressDisability"));
}

void CUnitCareerPanel::SetLinks(CEquipmentManager* rules, IEquipPanelHost* host)
{
    m_rules = rules;
    m_host = host;
}

void CUnitCareerPanel::Refresh(CStratUnit* unit)
{
    if (!unit || !unit->GetCharacter())
        return;
    // The box takes the nick of the equipment state's active unit, not of the argument, because
    // that is the unit ChangeNick renames. It is filled before the drone check, so a drone's nick
    // shows too.
    if (m_nick) {
        CStratUnit* current = m_rules ? m_rules->GetActiveUnit() : nullptr;
        m_nick->SetCaption(current ? current->nick : olk::CLocString(), false);
    }
    if (unit->IsDrone()) {
        SetShown(m_disability, false);
        SetShown(m_statistics, false);
        return;
    }
    SetShown(m_disability, true);
    SetShown(m_statistics, true);
    RefreshStatus(*unit->GetCharacter());
    RefreshStatistics(*unit->GetCharacter());
}

void CUnitCareerPanel::RefreshFromActiveUnit()
{
    if (m_rules && m_rules->barracks)
        Refresh(m_rules->barracks->GetActiveUnit());
}

void CUnitCareerPanel::SetStatusModel(const char* model)
{
    m_statusModel = model;
    if (m_statusIcon)
        m_statusIcon->SetModel(model);
}

// The tests run in order of precedence: a wounded soldier who is also in training reads as
// healing. Each branch sets the icon, the time and the bar, since whatever it left alone would
// still show the previous unit's state.
void CUnitCareerPanel::RefreshStatus(CCharacter& c)
{
    if (!m_host)
        return;
    const char* section = m_host->GetTextSection();
    if (c.health.GetDamageLayer(1) > 0 && !m_host->IsMyrmecolPhase()) {
        if (m_statusIcon) {
            m_statusIcon->SetCaption(TranslatedText(section, "ID_HEALING"), false);
            SetStatusModel(HEALING_ICON);
            m_statusIcon->Show();
        }
        // The time left depends on the barracks' healing factor; 1.0 stands in when there is no
        // barracks.
        const float rate = m_rules && m_rules->barracks ? m_rules->barracks->GetHealingFactor() : 1.0f;
        SetText(m_statusTime, c.health.FormatHealingTime(rate));
        SetShown(m_statusTime, true);
        SetShown(m_statusBar, false);
        return;
    }
    CUnitTraining* t = c.trainings.IsTraining() ? c.trainings.GetCurrentTraining() : nullptr;
    if (t) {
        if (m_statusIcon) {
            olk::CLocString text("ID_DISABILITY_TRAINING");
            // The name is passed on by address, so it needs a local that lives through the call.
            const olk::CWString name = t->GetName().GetText();
            FormatTranslated(text, "TeamManagementWnd", "S", u"%S", &name);
            m_statusIcon->SetCaption(text, false);
            SetStatusModel(TRAINING_ICON);
            m_statusIcon->Show();
        }
        SetText(m_statusTime, t->FormatTimeLeft());
        SetShown(m_statusTime, true);
        // A save's total of 0 or less would divide by zero: such a training counts as done.
        SetBarFill(m_statusBar, nullptr, t->GetProgressPercent());
        SetShown(m_statusBar, true);
        return;
    }
    if (m_statusIcon) {
        m_statusIcon->SetCaption(TranslatedText(section, "ID_DISABILITY_NONE"), false);
        SetStatusModel("");
        m_statusIcon->Show();
    }
    SetShown(m_statusTime, false);
    SetShown(m_statusBar, false);
}

// The division truncates: 2 hits and 1 miss give 200 / 3 = 66%. In 32 bits the product would
// overflow from about 21.5 million hits.
olk::CLocString CUnitCareerPanel::EffectivityText(int hits, int misses)
{
    const int64_t shots = int64_t(hits) + misses;
    olk::CLocString out;
    // Tested before the misses, since 0 hits with 0 misses would otherwise read as 100%.
    if (shots <= 0) {
        out.SetText(olk::CWString(u"-"));
        return out;
    }
    // A negative miss count ends here too; 10 hits and -3 misses would otherwise give 1000 / 7 =
    // 142%.
    if (misses <= 0) {
        out.SetText(olk::CWString(u"100%"));
        return out;
    }
    return FormatInt(u"%d%%", ClampToInt(int64_t(hits) * 100 / shots));
}

olk::CLocString CUnitCareerPanel::DurationText(int64_t hours)
{
    if (hours < 0) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("career: a duration of %lld hours (a service start after the clock) shows as none\n",
                   static_cast<long long>(hours));
        hours = 0;
    }
    return FormatDisabilityTime(ClampToInt(hours));
}

void CUnitCareerPanel::RefreshStatistics(CCharacter& c)
{
    const CUnitStats& s = c.stats;
    SetText(m_values[KILLS], FormatInt(u"%d", s.enemyKillCount));
    SetText(m_values[EFFECTIVITY], EffectivityText(s.hitCount, s.missCount));
    SetText(m_values[SHOTS], FormatInt(u"%d", ClampToInt(int64_t(s.hitCount) + s.missCount)));
    SetText(m_values[INJURIES], FormatInt(u"%d", s.injuryCount));
    // The clock runs in seconds and the service start is kept in hours: a clock of 360000 is hour
    // 100, and a start at hour 76 gives 24 hours of service. Without a host the clock reads 0, so
    // a positive start gives a negative duration.
    const int64_t nowHours = m_host ? m_host->GetClockSeconds() / 3600 : 0;
    // SetText would skip a null label anyway, but its argument would still be worked out, and a
    // negative duration reported, for a figure nobody sees.
    if (m_values[SERVICE])
        SetText(m_values[SERVICE], DurationText(nowHours - s.timestampUnitInServiceBegin));
    SetText(m_values[MISSIONS], FormatInt(u"%d", s.survivedMissionCount));
    if (m_values[SICKBAY])
        SetText(m_values[SICKBAY], DurationText(s.hoursOfHealing));
    if (m_values[TRAINING])
        SetText(m_values[TRAINING], DurationText(s.hoursOfTrainings));
}

void CUnitCareerPanel::ChangeNick(CGUIHierarchyObject*)
{
    CStratUnit* unit = m_rules ? m_rules->GetActiveUnit() : nullptr;
    if (!unit)
        return;
    CGUIHierarchyObject* edit = FindChild("EditboxNick");
    // The class test has to come before the static_cast below, because FindChild goes by name
    // alone. An empty text leaves the old nick in place.
    if (!edit || !(edit->IsClass("CGUIEdit") || edit->IsDerivedFrom("CGUIEdit")))
        return;
    const olk::CWString& text = static_cast<CGUIEdit*>(edit)->GetEditText();
    if (text.GetLength() == 0)
        return;
    olk::CLocString nick;
    nick.SetText(text);
    unit->SetNick(nick);
    if (m_host) {
        m_host->RedrawSquadFaces();
        m_host->RedrawAvailableFaces();
        if (CUnitAttrsPanel* attrs = m_host->GetAttrsPanel())
            attrs->RefreshLabels(unit);
    }
}

void CUnitCareerPanel::Dismiss(CGUIHierarchyObject*)
{
    CBarracks* barracks = m_rules ? m_rules->barracks : nullptr;
    CStratUnit* unit = m_rules ? m_rules->GetActiveUnit() : nullptr;
    if (!barracks || !unit || !unit->GetCharacter())
        return;
    // Read now, because the character can no longer be reached once DismissUnit has run, and
    // diplomacy is told only after that.
    const int raceIndex = unit->GetCharacter()->GetRaceIndex();
    const olk::CWString caption = TranslatedText("ScrollDialogWnd", "ID_CAPTION_TEXT_DISMISS_UNIT").GetText();
    const olk::CWString body = TranslatedText("ScrollDialogWnd", "ID_BODY_TEXT_DISMISS_UNIT").GetText();
    // Bit 8 is the answer No; any other answer goes ahead. Up to here nothing has been changed.
    if (IStratServices::Get().ShowMessageDialog(0x2000C, 4, caption.GetBuffer(), body.GetBuffer()) & 8)
        return;

    if (unit->IsDrone()) {
        CInventory* inventory = unit->GetInventory();
        // Owns the chassis between its slot and the store, while FinishDroneComposition runs. It
        // is taken from the chassis slot, or from the right hand if the inventory has no such
        // slot.
        std::unique_ptr<CItem> chassis;
        if (inventory)
            chassis = inventory->TakeFirstItem(inventory->HasSlot(SLOT_DRON_CHASSIS) ? SLOT_DRON_CHASSIS : SLOT_RIGHT_HAND);
        if (m_host)
            m_host->FinishDroneComposition(true);
        if (chassis && m_rules->ReturnToStore(chassis) == -1) {
            olk::CAssertReturnScope returning;
            OLK_REPORT("dismissal: the drone's chassis found no store and is lost\n");
        }
        unit->ReleaseInventory();
    } else {
        m_rules->ReturnUnitItems(*unit);
    }

    // Every face that shows him lets go of him before he is deleted.
    while (CXichtPanel* face = m_host ? m_host->FindFaceControl(unit) : nullptr) {
        // The face must leave its parent before it is deleted: the parent would keep a dangling
        // pointer, and the next FindFaceControl could return the same face again.
        face->ReleaseView();
        CGUIHierarchyObject* parent = face->GetParent();
        if (parent)
            parent->RemoveChild(face);
        delete face;
        // For a unit set aside, the control around the face goes as well. The lookup needs the
        // unit still in the barracks, so this loop has to stay ahead of DismissUnit.
        if (parent && barracks->FindSetAside(unit->id) != -1) {
            if (CGUIHierarchyObject* holder = parent->GetParent())
                holder->RemoveChild(parent);
            delete parent;
        }
    }
    if (barracks->GetActiveUnit() == unit)
        unit->DetachFromScene();
    // Copied out because the unit must not be touched after the next call, while the report below
    // still names him.
    const int id = unit->id;
    barracks->DismissUnit(id);
    unit = nullptr;

    CDiplomacy* diplomacy = m_host ? m_host->GetDiplomacy() : nullptr;
    const CGameConfigDB* db = g_GameConfigDB;
    // The index is a position in the Race table, while diplomacy wants the race code stored there.
    // The negative test comes first, as the cast to size_t would turn -1 into a huge number. A bad
    // index costs only the diplomacy entry; the dismissal stands.
    if (raceIndex < 0 || !db || size_t(raceIndex) >= db->raceTable.Records().size()) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("dismissal of soldier %d: his race is not in the Race table; no diplomacy changes\n", id);
    } else if (diplomacy) {
        diplomacy->RecordDismissal(db->raceTable.Records()[size_t(raceIndex)].raceCode);
    }
    // Comes last, so that the new selection is made without the dismissed unit and the store list
    // includes the items he gave back.
    if (m_host) {
        m_host->SelectFirstUnit(true, true);
        m_host->FillStoreList();
        m_host->ScrollAvailableListToTop();
    }
}
