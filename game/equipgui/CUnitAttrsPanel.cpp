/*
 * Shows a soldier's figures by finding controls by name and writing captions, models and fill
 * percentages into them. Refresh drives the main form: bars, labels and training icons first, then
 * the linked training panel, then the equipment bonuses. SetUnit drives the quick-info form, fills
 * its rows and ends in the same Refresh. BindControls, which Init calls, has to run before
 * training icons can appear, and SetLinks before the other panels take part.
 */
#include "game/equipgui/CUnitAttrsPanel.h"

#include "game/equipgui/CUnitTrainingPanel.h"
#include "game/equipgui/PanelTexts.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitAttribute.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

CUnitAttrsPanel::CUnitAttrsPanel(CGUIWnd* parent) : TBoundPanel<CGUIControl>(parent) {}

// A copy keeps the soldier and the equipment state, but its linked panels and found controls start
// as null. It needs its own BindControls and SetLinks.
CUnitAttrsPanel::CUnitAttrsPanel(const CUnitAttrsPanel& source)
    : TBoundPanel<CGUIControl>(source), m_unit(source.m_unit), m_rules(source.m_rules)
{
}

CUnitAttrsPanel::~CUnitAttrsPanel() = default;

const char* CUnitAttrsPanel::GetClassName() const
{
    return "CUnitAttrsPanel";
}

bool CUnitAttrsPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CUnitAttrsPanel") == 0;
}

bool CUnitAttrsPanel::IsDerivedFrom(const char* name) const
{
    // A control of the toolkit's trees: clones of the item templates that hold it copy it too.
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CUnitAttrsPanel::Clone()
{
    return new CUnitAttrsPanel(*this);
}

void CUnitAttrsPanel::BindControls()
{
    static const char* const ICONS[3] = {"ControlProf01", "ControlProf02", "ControlProf03"};
    for (int k = 0; k < 3; ++k)
        m_trainingIcons[k] = AsWnd(FindChild(ICONS[k]));
    m_auras = AsWnd(FindChild("ContainerAuras"));
    if (m_auras)
        m_auras->Hide();
}

void CUnitAttrsPanel::SetLinks(CEquipmentManager* rules, CInventoryPanel* inventory, CUnitTrainingPanel* training)
{
    m_rules = rules;
    m_inventoryPanel = inventory;
    m_trainingPanel = training;
}

// A soldier without a character counts as none: what was shown before stays, nothing is cleared.
void CUnitAttrsPanel::Refresh(CStratUnit* unit)
{
    if (!unit || !unit->GetCharacter())
        return;
    RefreshSkillBars(unit);
    RefreshLabels(unit);
    RefreshTrainingIcons(unit);
    if (m_trainingPanel) {
        m_trainingPanel->UpdateAttributeButtons(unit);
        m_trainingPanel->RefreshAttributeBars(unit);
    }
    if (m_inventoryPanel)
        unit->RecomputeEquipmentBonuses();
}

void CUnitAttrsPanel::RefreshFromActiveUnit()
{
    if (m_rules && m_rules->barracks)
        Refresh(m_rules->barracks->GetActiveUnit());
}

int CUnitAttrsPanel::LevelPercent(int level)
{
    // Integer division cuts the fraction: level 3 gives 300 / 7 = 42 and level 7 gives 100. The
    // clamp turns level 8 (114) into 100 and a negative level into 0.
    return std::clamp(level * 100 / 7, 0, 100);
}

// Not a pure query: while no point is spent it renews the character's snapshot, which later calls
// compare against. The bars therefore have to be refreshed before the first point is spent, or the
// colours are measured from an older snapshot. The soldier must have a character; RefreshSkillBars
// checks that first.
const char* CUnitAttrsPanel::SkillBarModel(CStratUnit& unit, int skill)
{
    CCharacter& c = *unit.GetCharacter();
    if (c.pointToDistributeCountTotal < 1)
        return RED_BAR;
    // No point spent yet: the skills now are those before the distribution.
    if (c.pointToDistributeCountTotal == c.pointToDistributeCount)
        c.SnapshotSkills();
    // Level is tested before progress, so a skill that reached a higher level is green whatever
    // its progress says.
    if (c.GetSkillLevel(skill) > c.GetSnapshotSkillValue(skill))
        return GREEN_BAR;
    if (c.GetSnapshotSkillProgress(skill) < c.GetSkillProgress(skill))
        return TILE_BAR;
    return RED_BAR;
}

void CUnitAttrsPanel::RefreshSkillBars(CStratUnit* unit)
{
    if (!unit || !unit->GetCharacter())
        return;
    CCharacter& c = *unit->GetCharacter();
    for (int skill = 0; skill < SKILL_BARS; ++skill) {
        char name[24];
        // Skills count from 0 but control names from 01: skill 0 fills ProgressLevel01, skill 13
        // fills ProgressLevel14.
        std::snprintf(name, sizeof name, "ProgressLevel%02d", skill + 1);
        CGUIWnd* bar = AsWnd(FindChild(name));
        if (!bar)
            continue;
        const int level = c.GetSkillLevel(skill);
        SetBarFill(bar, SkillBarModel(*unit, skill), LevelPercent(level));
        // The same label name is used beside each bar, so only the direct children of this bar's
        // parent are searched; a search of the whole panel could hit another skill's label.
        CGUIHierarchyObject* box = bar->GetParent();
        if (CGUIWnd* label = box ? AsWnd(box->FindDirectChild("LabelLevel")) : nullptr)
            label->SetCaption(FormatSkillLevelText(std::max(level, 0)), false);
    }
}

void CUnitAttrsPanel::RefreshLabels(CStratUnit* unit)
{
    if (!unit || !unit->GetCharacter())
        return;
    CCharacter& c = *unit->GetCharacter();
    const bool drone = unit->IsDrone();
    if (CGUIWnd* name = AsWnd(FindChild("LabelSoldierName")))
        name->SetCaption(unit->name, false);
    if (CGUIWnd* level = AsWnd(FindChild("LabelSoldierLevel"))) {
        if (drone) {
            level->Hide();
        } else {
            level->Show();
            SetChildText(level, "SoldierLevel", FormatInt(u"%d", c.currentLevel));
        }
    }
    if (CGUIWnd* experience = AsWnd(FindChild("LabelSoldierExp"))) {
        if (drone) {
            experience->Hide();
        } else {
            experience->Show();
            // Both figures are scaled and shifted alike, so they stay comparable: a stored 125000
            // shows as 1250 - 1000 = 250, and 100000 shows as 0.
            const int next = CCharacter::GetExperienceForLevel(c.currentLevel + 1);
            SetChildText(experience, "SoldierExp", FormatTwoInts(c.experience / 100 - 1000, next / 100 - 1000));
        }
    }
    if (CGUIWnd* health = AsWnd(FindChild("LabelSoldierHealth")))
        SetChildText(health, "SoldierHealth",
                     FormatTwoInts(std::max(0, c.health.GetHitPoints()), c.health.GetMaxHitPoints()));
}

void CUnitAttrsPanel::RefreshTrainingIcons(CStratUnit* unit)
{
    if (!unit || !unit->GetCharacter())
        return;
    std::vector<CUnitTraining*> started;
    unit->GetCharacter()->trainings.GetStartedTrainings(started);
    const bool drone = unit->IsDrone();
    for (size_t k = 0; k < 3; ++k) {
        CGUIWnd* icon = m_trainingIcons[k];
        if (!icon)
            continue;
        // Icons beyond the started trainings are hidden, so none is left over from the soldier
        // shown before. A fourth started training has no icon.
        if (drone || k >= started.size()) {
            icon->Hide();
            continue;
        }
        const CUnitTraining& t = *started[k];
        icon->SetModel(t.GetIconFile(t.level).c_str());
        icon->SetTooltip(t.GetLevelText(t.level));
        icon->SetCaption(t.GetName(), false);
        icon->Show();
    }
}

CGUIWnd* CUnitAttrsPanel::GetRow(int attribute) const
{
    if (attribute < 0 || attribute >= ROW_COUNT)
        return nullptr;
    char name[16];
    std::snprintf(name, sizeof name, "Attribute%d", attribute);
    return AsWnd(FindDirectChild(name));
}

void CUnitAttrsPanel::Init()
{
    BindControls();
    SetUnit(nullptr);
}

// Without a soldier the caption and rows become empty, but Refresh returns at once, so bars,
// labels and training icons keep what they showed. A soldier without a character gets his name and
// empty rows.
void CUnitAttrsPanel::SetUnit(CStratUnit* unit)
{
    m_unit = unit;
    CCharacter* character = unit ? unit->GetCharacter() : nullptr;
    olk::CLocString caption;
    if (unit)
        caption = unit->name;
    SetCaption(caption, false);
    for (int attribute = 0; attribute < ROW_COUNT; ++attribute) {
        CGUIWnd* row = GetRow(attribute);
        if (!row)
            continue;
        olk::CLocString text;
        if (character) {
            CUnitAttribute& value = character->GetAttribute(attribute);
            char number[16];
            std::snprintf(number, sizeof number, "  %d", value.GetTotal(true));
            std::u16string wide = value.levelText.GetText().c_str();
            // The number is plain ASCII, so each char widens unchanged to one UTF-16 unit.
            for (const char* c = number; *c; ++c)
                wide += char16_t(*c);
            text.SetText(olk::CWString(wide.c_str()));
        }
        row->SetCaption(text, false);
    }
    Refresh(unit);
}
