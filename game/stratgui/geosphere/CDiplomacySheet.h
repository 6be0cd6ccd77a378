#pragma once

// The diplomacy page of the base management window: one item per race the player is in relation
// with in "ListboxDiplomacy" (the item is a clone of the race's own template and bears its name),
// each showing the present relation on a bar, the last ten relation values as a small two-sided
// graph, and whether material may be asked for. The page acts for the selected race: it makes it
// the diplomacy's partner race, which the material and people dialogs deal with, and prepares the
// reinforcement offer before the people dialog opens. Values are read from the game's diplomacy
// every time; the page keeps nothing of them. Main thread only.

#include <cstdint>
#include <vector>

class CBaseManagementWnd;
class CDiplomacy;
class CGUIWnd;

class CDiplomacySheet
{
public:
    static constexpr int GRAPH_BARS = 10;
    // The relation bar's knob, as a share of its track: it marks the relation on the track (the
    // bar's own refresh makes it as long as the track, which would show no place at all).
    static constexpr float RELATION_KNOB_SHARE = 0.125f;
    static constexpr const char* LIST = "ListboxDiplomacy";

    void SetOwner(CBaseManagementWnd* owner, CDiplomacy* diplomacy) { m_owner = owner, m_diplomacy = diplomacy; }
    CDiplomacy* GetDiplomacy() const { return m_diplomacy; }

    // Rebuilds the list: one item per race in relation, in the diplomacy's order, scrolled to the top.
    void Fill();
    // Rewrites the values of every item in place, then scrolls to the top.
    void UpdateItems();
    // The item's bar, graph and "ButtonAskMat" from the state of the race its data names.
    void UpdateRaceItem(CGUIWnd* item);

    // The race of the selected item by its name; 0 with none selected or an unknown name.
    int GetSelectedRace() const;
    bool HasSelectedRace() const { return GetSelectedRace() != 0; }
    // The selected race becomes the partner race; false (nothing changed) without one.
    bool SelectPartner();
    // The partner race as SelectPartner makes it, then the barracks' offer for the integer relation
    // and the game's phase (phase 2 counts as 3). True when someone is offered; otherwise the
    // no-reinforcements message was shown. False without a selected race.
    bool PrepareReinforcements();

    // The item control of a race (both template and name); null for a race without one.
    static const char* ControlOfRace(int race);
    static int RaceOfControl(const char* name);   // 0 for any other name
    // 1 - (relation + 100) x 0.005, held in 0..1: 100 gives 0, -100 gives 1.
    static float RelationBarPosition(int relation);
    // The highest recruit coefficient the barracks offer for a relation: the relation itself.
    static int RecruitLimit(int relation) { return relation; }
    // Bar i of the graph shows the i-th value before the last of the history (bar 0 the last);
    // false, value untouched, when the history is shorter.
    static bool GraphBarValue(const std::vector<int32_t>& history, int bar, int& value);

private:
    CGUIWnd* List() const;

    CBaseManagementWnd* m_owner = nullptr;   // not owned
    CDiplomacy* m_diplomacy = nullptr;       // not owned
};
