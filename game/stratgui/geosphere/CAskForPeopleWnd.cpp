/*
 * Lets the player hire soldiers offered in the barracks. FillList makes one row per candidate and
 * tags it with the candidate's index; the chosen row is the one whose face carries the selected
 * look. RecomputeCosts reads that look to add up the costs, and OnOK reads it to pass the tags on
 * for hiring. Hiring can change which candidate an index means, so OnOK asks for a refill, which
 * the next OnUpdate carries out, and refuses to act until then. Every change of the face has to be
 * followed by RecomputeCosts for the totals to match.
 */
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"

#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CXichtPanel.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CDiplomacy.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitAttribute.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/lists/CGUIListBox.h"

#include <cstring>
#include <vector>

namespace {

enum CustomBlock { CB_XICHT_PANEL = 1, CB_UNIT_ATTRS_PANEL = 2 };

KeywordTable& CustomBlockTable()
{
    // A static local, built at the first call, so the table is still there after ReadCustomChild
    // has returned.
    static KeywordTable table = {{CB_XICHT_PANEL, "XICHT_PANEL"}, {CB_UNIT_ATTRS_PANEL, "UNIT_ATTRS_PANEL"}};
    return table;
}

// The position in these three arrays is the cost kind, in the order CostsOf and Stock use: human,
// cyborg, psionic.
const char* const COST_LABELS[3] = {"HumanCost", "CyberCost", "PsionicCost"};
const char* const TOTAL_LABELS[3] = {"HumanTotal", "CyberTotal", "PsionicTotal"};
const char* const REMAIN_LABELS[3] = {"HumanRemains", "CyberRemains", "PsionicRemains"};

CGUIListBox* AsList(CGUIWnd* control)
{
    // The class is tested by name before the cast, so a control of another class under the list's
    // name gives null.
    return control && (control->IsClass("CGUIListBox") || control->IsDerivedFrom("CGUIListBox"))
               ? static_cast<CGUIListBox*>(control)
               : nullptr;
}

// The offer's face: a face panel, or any control of that name in a definition without one (the
// selection is marked on it all the same).
CGUIWnd* FaceOf(CGUIWnd* item)
{
    return item ? CGUIWnd::AsWnd(item->FindChild("ControlFace")) : nullptr;
}

void CostsOf(const CStratUnit* unit, int32_t costs[3])
{
    // A missing unit costs nothing, so callers can pass the result of GetCandidate unchecked.
    int human = 0, cyborg = 0, psionic = 0;
    if (unit)
        unit->GetCosts(human, cyborg, psionic);
    costs[0] = human, costs[1] = cyborg, costs[2] = psionic;
}

// The barracks' candidates as the diplomacy hires them.
class BarracksCandidates : public IHireCandidates
{
public:
    BarracksCandidates(CBarracks& barracks, int race) : m_barracks(barracks), m_race(race) {}
    bool GetCandidateCosts(int index, int32_t costs[3]) const override
    {
        // False tells the caller that the index has no candidate; the costs are zero in that case.
        const CStratUnit* unit = m_barracks.GetCandidate(index);
        CostsOf(unit, costs);
        return unit != nullptr;
    }
    Hired HireCandidate(int index) override { return {m_barracks.HireCandidate(index), m_race}; }

private:
    // Held by reference: the adapter must not outlive the barracks. OnOK makes one on the stack
    // for a single hiring call.
    CBarracks& m_barracks;
    int m_race;
};

} // namespace

CAskForPeopleWnd::CAskForPeopleWnd(GUIScreen* desktop) : CDiplomacyDialog(desktop, CMD_CLOSE)
{
    SetCustomChildrenByParent(true);
    using W = CAskForPeopleWnd;
    Bind(&W::OnOK, EV_CLICKED, "ButtonOK");
    Bind(&W::OnCancel, EV_CLICKED, "ButtonCancel");
    Bind(&W::OnOfferSelected, EV_SELECTION, "ListboxOffered");
    // Bound to the row and to the face on it, since a double click on the face may name the face
    // as its sender.
    Bind(&W::OnOfferDoubleClick, EV_DOUBLE_CLICK, "Item");
    Bind(&W::OnOfferDoubleClick, EV_DOUBLE_CLICK, "ControlFace");
}

CGUIWnd* CAskForPeopleWnd::Make(GUIScreen* desktop)
{
    return new CAskForPeopleWnd(desktop);
}

const char* CAskForPeopleWnd::GetClassName() const
{
    return "CAskForPeopleWnd";
}

bool CAskForPeopleWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CAskForPeopleWnd") == 0;
}

// Reads one custom block of the definition: 1 when a panel was read and added, 0 when the keyword
// is neither of the two, -1 when the panel's own definition fails.
int CAskForPeopleWnd::ReadCustomChild(Loader& loader)
{
    loader.SetKeywordTable(CustomBlockTable());
    const int keyword = loader.ReadKeyword();
    if (keyword != CB_XICHT_PANEL && keyword != CB_UNIT_ATTRS_PANEL)
        return 0;
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    // Both branches are cast to the common base because the conditional operator needs one type.
    CGUIControl* panel = keyword == CB_XICHT_PANEL ? static_cast<CGUIControl*>(new CXichtPanel(container))
                                                   : static_cast<CGUIControl*>(new CUnitAttrsPanel(container));
    if (panel->ReadDefinition(loader) != 0) {
        // The panel has not been added to the container yet, so it is deleted here.
        delete panel;
        return -1;
    }
    // The dialog finds its panels by these names, whatever the blocks call them.
    if (keyword == CB_XICHT_PANEL) {
        panel->SetName("ControlFace");
    } else {
        panel->SetName("PanelQuickInfo");
        // Runs after ReadDefinition has succeeded, so Init finds the panel as the definition
        // describes it.
        static_cast<CUnitAttrsPanel*>(panel)->Init();
    }
    container->AddChild(panel, true);
    return 1;
}

void CAskForPeopleWnd::SetGame(CStratGame* game)
{
    CDiplomacyDialog::SetGame(game);
    // Without a game the panel is given null, so it does not keep a pointer to the former game's
    // equipment.
    if (auto* panel = FindChildOfClass<CUnitAttrsPanel>("PanelQuickInfo", "CUnitAttrsPanel"))
        panel->SetEquipment(game ? &game->equipment : nullptr);
}

bool CAskForPeopleWnd::Show()
{
    m_changed = false;
    // Filled before the base class shows the window, so the offers are in place when it appears.
    FillOffers();
    const bool shown = CDiplomacyDialog::Show();
    SetDefaultCursor();
    return shown;
}

int CAskForPeopleWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat, (void)flags;
    CGUIListBox* list = AsList(OfferList());
    // Handled keys return 0, the arrows even when there is no list, and other keys return 1.
    switch (key) {
    case KEY_ENTER: OnOK(); return 0;
    case KEY_ESCAPE: OnCancel(); return 0;
    case KEY_UP:
        if (list)
            list->SelectPrevious(true);
        return 0;
    case KEY_DOWN:
        if (list)
            list->SelectNext(true);
        return 0;
    default: return 1;
    }
}

void CAskForPeopleWnd::OnUpdate()
{
    CDiplomacyDialog::OnUpdate();
    if (m_refill) {
        // Cleared before the refill, which also lets OnOK act again. Waiting for the update keeps
        // the rows alive while a double click on one of them is still being handled.
        m_refill = false;
        FillOffers();
    }
}

void CAskForPeopleWnd::FillOffers()
{
    CGUIListBox* list = AsList(OfferList());
    // Must come before the list is cleared: m_selectedFace points into a row, and SelectFace would
    // otherwise unmark a control that is gone.
    SelectFace(nullptr);
    if (list)
        FillList(*list);
    else
        RecomputeCosts();
    // Nothing is selected when the list is empty or no offer can be paid, and OK is then disabled.
    if (CGUIWnd* ok = Control("ButtonOK"))
        ok->SetDisabled(m_selectedFace == nullptr);
}

void CAskForPeopleWnd::FillList(CGUIListBox& list)
{
    list.Clear();
    CStratGame* game = GetGame();
    const int offered = game ? int(game->barracks.candidates.size()) : 0;
    for (int index = 0; index < offered; ++index) {
        CStratUnit* unit = game->barracks.GetCandidate(index);
        CGUIControl* item = list.AddItem("Item", "Item", olk::CLocString(), true, false, -1);
        if (!item)
            break;   // no template: the definition cannot list offers
        // The tag is the way back from row to candidate for OnOfferSelected, RecomputeCosts and
        // OnOK.
        item->SetTag(index);
        int32_t costs[3];
        CostsOf(unit, costs);
        for (int kind = 0; kind < 3; ++kind)
            SetNumberLabel(AsWnd(item->FindChild(COST_LABELS[kind])), costs[kind], false);
        if (CGUIWnd* face = FaceOf(item)) {
            // SetUnit exists on the real face panel alone; a plain control of that name still gets
            // its level label below.
            if (face->IsClass("CXichtPanel"))
                static_cast<CXichtPanel*>(face)->SetUnit(0, unit, 1);
            const CCharacter* character = unit ? unit->GetCharacter() : nullptr;
            SetNumberLabel(AsWnd(face->FindChild("ControlSoldierLevel")), character ? character->currentLevel : 0, false);
        }
    }
    list.ResetScroll();
    // No face is selected yet, so this pass tests every row against the stocks and disables those
    // that cannot be paid. The loop after it depends on that to pick the first affordable offer.
    RecomputeCosts();
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (!list.GetItem(i)->IsDisabled()) {
            list.SelectItem(i, true);
            // The face follows the item also where the list's notice did not reach the dialog.
            SelectFace(FaceOf(list.GetItem(i)));
            // Repeated because the totals now include the offer just selected.
            RecomputeCosts();
            break;
        }
}

void CAskForPeopleWnd::OnOfferSelected(CGUIHierarchyObject*)
{
    CGUIListBox* list = AsList(OfferList());
    CGUIScrollPanel* panel = list ? list->GetItemContainer() : nullptr;
    // The list reports the new row before it records it as its selection: the row is the panel's
    // active child.
    CGUIControl* item = panel ? list->GetItem(panel->GetActiveChildIndex()) : nullptr;
    CStratGame* game = GetGame();
    CStratUnit* unit = item && game ? game->barracks.GetCandidate(item->GetTag()) : nullptr;
    // A row without a candidate leaves the previous face and totals as they are.
    if (!unit)
        return;
    if (auto* quickInfo = FindChildOfClass<CUnitAttrsPanel>("PanelQuickInfo", "CUnitAttrsPanel"))
        quickInfo->SetUnit(unit);
    ShowAttributeBars(unit);
    // The face is marked first, since RecomputeCosts finds the chosen row by its look.
    SelectFace(FaceOf(item));
    RecomputeCosts();
}

void CAskForPeopleWnd::ShowAttributeBars(CStratUnit* unit)
{
    for (int attribute = 0; attribute < 6; ++attribute)
        ShowAttributeBar(unit, ATTRIBUTE_BARS[attribute], attribute);
}

int CAskForPeopleWnd::AttributePercent(int total)
{
    // Limited to 0..ATTRIBUTE_CAP, so the percentage stays within 0 and 100: half the cap gives
    // 50, twice the cap 100.
    total = total < 0 ? 0 : total > ATTRIBUTE_CAP ? ATTRIBUTE_CAP : total;
    // Widened to 64 bits so that multiplying by 100 cannot overflow; the division rounds down.
    return int(int64_t(total) * 100 / ATTRIBUTE_CAP);
}

void CAskForPeopleWnd::ShowAttributeBar(CStratUnit* unit, const char* barName, int attribute)
{
    auto* bar = FindChildOfClass<CGUIProgressBar>(barName, "CGUIProgressBar");
    CCharacter* character = unit ? unit->GetCharacter() : nullptr;
    if (!bar || !character)
        return;
    CUnitAttribute& value = character->GetAttribute(attribute);
    bar->SetPercent(AttributePercent(value.GetTotal(true)));
    CGUIWnd* parent = AsWnd(bar->GetParent());
    // Searched below the bar's own parent, because every attribute uses the same label name and a
    // search from the dialog could not tell them apart.
    if (CGUIWnd* label = parent ? AsWnd(parent->FindChild("LabelLevel")) : nullptr)
        label->SetCaption(value.levelText, false);
}

void CAskForPeopleWnd::SelectFace(CGUIWnd* face)
{
    // The old face is unmarked before the new one is marked, so at most one is selected, and
    // choosing the same face again leaves it marked.
    if (m_selectedFace)
        m_selectedFace->SetSelectedState(false);
    m_selectedFace = face;
    if (face) {
        face->SetSelectedState(true);
        const float grey[3] = {0.5f, 0.5f, 0.5f};
        face->SetModelColor(grey, false, true);
    }
}

void CAskForPeopleWnd::RecomputeCosts()
{
    int32_t stock[3], totals[3] = {0, 0, 0};
    for (int kind = 0; kind < 3; ++kind)
        stock[kind] = Stock(kind);
    CGUIListBox* list = AsList(OfferList());
    CStratGame* game = GetGame();
    const int count = list ? list->GetItemCount() : 0;
    for (int i = 0; i < count; ++i) {
        CGUIControl* item = list->GetItem(i);
        const CGUIWnd* face = FaceOf(item);
        int32_t costs[3];
        CostsOf(game ? game->barracks.GetCandidate(item->GetTag()) : nullptr, costs);
        // The chosen row goes into the totals and skips the test below, so it is not disabled
        // here.
        if (face && face->IsCheckedLook()) {
            for (int kind = 0; kind < 3; ++kind)
                totals[kind] += costs[kind];
            continue;
        }
        bool affordable = true;
        // Each row is compared with the whole stock, not with what remains, because selecting it
        // replaces the present choice. With 500 in stock and a soldier for 300 chosen, one for 400
        // stays available and 200 is shown as remaining.
        for (int kind = 0; kind < 3; ++kind)
            affordable = affordable && costs[kind] <= stock[kind];
        // A row the stocks cannot pay still shows its soldier and costs, greyed: its children stay
        // drawn while it is disabled.
        item->SetDisabled(!affordable, true);
        // The labels are switched in both directions, so they recover when the offer becomes
        // affordable again.
        for (const char* label : COST_LABELS)
            if (CGUIWnd* control = AsWnd(item->FindChild(label)))
                control->SetDisabled(!affordable);
    }
    CGUIWnd* container = Control("ContainerCost");
    CGUIWnd* totalPanel = container ? AsWnd(container->FindChild("PanelTotalCost")) : nullptr;
    CGUIWnd* remainPanel = container ? AsWnd(container->FindChild("PanelRemains")) : nullptr;
    for (int kind = 0; kind < 3; ++kind) {
        if (totalPanel)
            SetNumberLabel(AsWnd(totalPanel->FindChild(TOTAL_LABELS[kind])), totals[kind], false);
        if (remainPanel)
            SetNumberLabel(AsWnd(remainPanel->FindChild(REMAIN_LABELS[kind])), stock[kind] - totals[kind], false);
    }
}

void CAskForPeopleWnd::OnOK(CGUIHierarchyObject*)
{
    // Until the list is filled again its items may name offers that are gone: a second OK in the
    // same frame would hire someone else.
    if (m_refill)
        return;
    CGUIListBox* list = AsList(OfferList());
    // All tags are gathered before anything is hired, while they still match the barracks' list.
    std::vector<int> indices;
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        if (const CGUIWnd* face = FaceOf(list->GetItem(i)); face && face->IsCheckedLook())
            indices.push_back(list->GetItem(i)->GetTag());
    if (CStratGame* game = GetGame()) {
        BarracksCandidates candidates(game->barracks, game->diplomacy.partnerRace);
        game->diplomacy.HireCandidates(indices, candidates);
    }
    // Set even when nothing was hired, so the rows are rebuilt from the barracks in any case.
    m_refill = true;
}

void CAskForPeopleWnd::OnOfferDoubleClick(CGUIHierarchyObject*)
{
    // Hires what is marked as selected, not the sender, and so relies on the click having selected
    // the row.
    OnOK();
}

void CAskForPeopleWnd::OnCancel(CGUIHierarchyObject*)
{
    m_changed = true;
    // Nothing is undone here: soldiers hired earlier with OK are left as they are, and the next
    // Show builds the list anew.
    Close();
}
