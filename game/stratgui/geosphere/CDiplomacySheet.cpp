/*
 * Keeps the race items of the diplomacy list in step with the game's relations and turns the
 * selected item into a partner race or a recruit offer. A race number travels two ways: as the
 * item's tag, by which UpdateRaceItem finds the state to show, and as the item's name, from which
 * the selection is turned back into a number. Fill builds the items and UpdateItems refreshes
 * them, both through UpdateRaceItem. SetOwner has to come first: without an owner there is no
 * list, and without a diplomacy there are no states to show and no partner to set.
 */
#include "game/stratgui/geosphere/CDiplomacySheet.h"

#include "game/strat/people/CBarracks.h"
#include "game/strat/missions/CDiplomacy.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/base/CMaterialDialogs.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/lists/CGUIListBox.h"

#include <cstdio>
#include <cstring>

namespace {

struct RaceControl
{
    int race;
    const char* control;
};

// Read in both directions by ControlOfRace and RaceOfControl. The race numbers have a gap between
// 4 and 7, so a row is searched for and never indexed by race.
constexpr RaceControl RACE_CONTROLS[] = {{1, "ControlHumanFaction"},
                                         {2, "ControlCyborgFaction"},
                                         {3, "ControlPsionicFaction"},
                                         {4, "ControlCultistFaction"},
                                         {7, "ControlReticulanFaction"}};

constexpr int RELATION_MIN = -100, RELATION_MAX = 100;

CGUIListBox* AsList(CGUIWnd* control)
{
    // The toolkit's own class names are asked before the static_cast, so a control of another
    // class in the definition gives null and the callers need a single test.
    return control && (control->IsClass("CGUIListBox") || control->IsDerivedFrom("CGUIListBox"))
               ? static_cast<CGUIListBox*>(control)
               : nullptr;
}

template <class T>
T* ChildOfClass(CGUIWnd* parent, const char* name, const char* className)
{
    CGUIWnd* child = parent ? CGUIWnd::AsWnd(parent->FindChild(name)) : nullptr;
    return child && (child->IsClass(className) || child->IsDerivedFrom(className)) ? static_cast<T*>(child) : nullptr;
}

} // namespace

const char* CDiplomacySheet::ControlOfRace(int race)
{
    for (const RaceControl& entry : RACE_CONTROLS)
        if (entry.race == race)
            return entry.control;
    return nullptr;
}

int CDiplomacySheet::RaceOfControl(const char* name)
{
    for (const RaceControl& entry : RACE_CONTROLS)
        if (name && std::strcmp(name, entry.control) == 0)
            return entry.race;
    return 0;
}

float CDiplomacySheet::RelationBarPosition(int relation)
{
    // A relation of 50 gives 1 - 150 x 0.005 = 0.25. One of 140 would give -0.2 and is held at 0.
    const float position = 1.0f - (float(relation) + 100.0f) * 0.005f;
    return position < 0.0f ? 0.0f : position > 1.0f ? 1.0f : position;
}

bool CDiplomacySheet::GraphBarValue(const std::vector<int32_t>& history, int bar, int& value)
{
    const int count = int(history.size());
    if (bar < 0 || bar >= count)
        return false;
    // With the history {5, 10, 20}, bar 0 reads index 2 (20), bar 2 reads index 0 (5), and bar 3
    // is refused above.
    value = history[size_t(count - 1 - bar)];
    return true;
}

CGUIWnd* CDiplomacySheet::List() const
{
    return m_owner ? m_owner->Control(LIST) : nullptr;
}

void CDiplomacySheet::Fill()
{
    CGUIListBox* list = AsList(List());
    if (!list)
        return;
    list->Clear();
    if (m_diplomacy) {
        for (size_t index = 0; index < m_diplomacy->racesRelation.size(); ++index) {
            const CDiplomacyState& state = m_diplomacy->racesRelation[index];
            if (!state.isRelation)
                continue;
            // The item reads its state back by its race number: a race without an item of its own
            // (a save can name any number) is left out.
            const char* control = ControlOfRace(state.raceType);
            if (!control) {
                LogNote("Diplomacy: race %d at place %d has no item of its own\n", int(state.raceType), int(index));
                continue;
            }
            CGUIControl* item = list->AddItem(control, control, olk::CLocString(), true, false, -1);
            if (!item) {
                LogNote("Diplomacy: no item template \"%s\"\n", control);
                continue;
            }
            // The tag must be set before UpdateRaceItem, which looks the state up by it; an item
            // without its race number would stay unfilled.
            item->SetTag(state.raceType);
            UpdateRaceItem(item);
        }
    }
    list->ResetScroll();
}

void CDiplomacySheet::UpdateItems()
{
    CGUIListBox* list = AsList(List());
    if (!list)
        return;
    for (int i = 0; i < list->GetItemCount(); ++i)
        UpdateRaceItem(list->GetItem(i));
    list->ResetScroll();
}

void CDiplomacySheet::UpdateRaceItem(CGUIWnd* item)
{
    const CDiplomacyState* state = item && m_diplomacy ? m_diplomacy->GetState(item->GetTag()) : nullptr;
    if (!state)
        return;
    if (auto* bar = ChildOfClass<CGUIScrollBar>(item, "ScrollBarRelation", "CGUIScrollBar")) {
        bar->SetSliderLength(RELATION_KNOB_SHARE);
        bar->SetPosition(RelationBarPosition(state->relationValue));
        // The anchor takes the position read back from the bar, so the two agree whatever the bar
        // made of the value.
        bar->SetDragAnchor(bar->GetPosition());
    }
    if (CGUIWnd* graph = CGUIWnd::AsWnd(item->FindChild("ControlViewGraph"))) {
        for (int i = 0; i < GRAPH_BARS; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%d", "Progress", i);
            auto* bar = ChildOfClass<CGUIProgressBar>(graph, name, "CGUIProgressBar");
            if (!bar)
                continue;
            // A history of three values shows bars 0 to 2 and hides the rest. The Show is needed
            // because an earlier refresh may have hidden a bar that has a value by now.
            if (int value = 0; GraphBarValue(state->relationHistory, i, value)) {
                bar->SetTwoSidedValue(RELATION_MIN, RELATION_MAX, 0, value);
                bar->Show();
            } else {
                bar->Hide();
            }
        }
    }
    if (CGUIWnd* ask = CGUIWnd::AsWnd(item->FindChild("ButtonAskMat")))
        ask->SetDisabled(state->relationValue < 1);
    if (CGUIListBox* console = AsList(CGUIWnd::AsWnd(item->FindChild("ListboxKonzole"))))
        console->Clear();
}

int CDiplomacySheet::GetSelectedRace() const
{
    CGUIListBox* list = AsList(List());
    CGUIControl* item = list ? list->GetSelectedItem() : nullptr;
    // This works because Fill passes the same string to AddItem as template and as item name.
    return item ? RaceOfControl(item->GetNameText()) : 0;
}

bool CDiplomacySheet::SelectPartner()
{
    const int race = GetSelectedRace();
    // Tested before the write, so a failed selection leaves the previous partner race in place.
    if (race == 0 || !m_diplomacy)
        return false;
    m_diplomacy->partnerRace = race;
    return true;
}

bool CDiplomacySheet::PrepareReinforcements()
{
    if (!SelectPartner())
        return false;
    const int race = m_diplomacy->partnerRace;
    CStratGame* game = m_owner ? m_owner->GetGame() : nullptr;
    if (game) {
        int phase = game->gamePhaseManager.GetPhaseNumber();
        if (phase == 2)
            phase = 3;
        // The relation as it stands: a recruit whose coefficient equals it is offered.
        game->barracks.GenerateCandidates(race, RecruitLimit(m_diplomacy->GetRelationValue(race)), phase);
        if (!game->barracks.candidates.empty())
            return true;
    }
    // Reached without a game as well as with an empty offer. The partner race set above stays set
    // although the result is false.
    ShowDiplomacyMessage(4, "ID_CAPTION_NO_REINFORCEMENTS", "ID_BODY_NO_REINFORCEMENTS");
    return false;
}
