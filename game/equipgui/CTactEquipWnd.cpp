/*
 * Runs the squad's equipment screen of a mission. ReadDefinition creates the panels and
 * BindTactControls finds them; SetTactGame then links them to the mission's equipment state,
 * reaching only panels that exist by then. Refresh opens an editing session on that state, which
 * OnOk commits and OnCancel reverts. A press on a soldier sends a select command to the game, and
 * UpdateSoldierPanels reads the selection back and reloads the inventory and ground list for a
 * newly selected slot. Dragged items pass through the equipment state's mouse item between pick-up
 * and drop.
 */
#include "game/equipgui/CTactEquipWnd.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/equipgui/CDummyItemPanel.h"
#include "game/equipgui/CEquipPanel.h"
#include "game/equipgui/CGroundPanel.h"
#include "game/equipgui/CItemPanel.h"
#include "game/equipgui/CSquadPanel.h"
#include "game/equipgui/CTactInventoryPanel.h"
#include "game/equipgui/CTactXichtPanel.h"
#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/items/CGroundInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitTraining.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CHandPanel.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/combat/CTactEquipment.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/presentation/CAuraManagerGUI.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "olk/LogFacility.h"

#include <cstdio>
#include <cstring>

namespace {

// GUI notifications the window binds.
constexpr int EV_CLICK = 5;
constexpr int EV_DRAG_START = 24;
constexpr int EV_DROP = 25;
constexpr int EV_LEFT_DOWN = 26;
constexpr int EV_RIGHT_DOWN = 32;
constexpr int EV_RIGHT_RELEASED = 33;

// Shared by the names built for the slots ("PanelSoldier" and a number from 1) and by the prefix
// test in OnPress.
constexpr const char* SOLDIER_PANEL = "PanelSoldier";
// The number of characters in SOLDIER_PANEL without its end mark. It must change with that text,
// or OnPress compares too much or too little of the name.
constexpr size_t SOLDIER_PANEL_LENGTH = 12;

// The icon templates of the activities 0 ... 12, by name.
constexpr const char* ACTIVITY_ICONS[CTactEquipWnd::ACTIVITY_NONE] = {
    "ActionAttacking", "ActionAttackingGround", "ActionEquipping", "ActionManipulating", "ActionReloading",
    "ActionWaiting",   "ActionWatching",        "ActionClimbing",  "ActionRunning",      "ActionWalking",
    "ActionCrouching", "ActionCreeping",        "ActionUncontroled"};

olk::CLocString Plain(const std::u16string& text)
{
    olk::CLocString out;
    out.SetText(olk::CWString(text.c_str()));
    return out;
}

// Widens a text byte by byte, so it suits plain one-byte text and not UTF-8. The text must not be
// null.
olk::CLocString Plain(const char* text)
{
    std::u16string wide;
    for (const char* p = text; *p; ++p)
        wide.push_back(char16_t(static_cast<unsigned char>(*p)));
    return Plain(wide);
}

// A null control is ignored, so callers can pass the result of a lookup without testing it.
void ShowIf(CGUIWnd* control, bool shown)
{
    if (!control)
        return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

// Items whose record has the sort code "None" are kept out of the ground list; an item without a
// record is listed.
bool IsListed(const CItem& item)
{
    const Equipment* record = item.GetRecord();
    return !record || !(record->sortcode == "None");
}

}   // namespace

CTactEquipWnd::CTactEquipWnd(GUIScreen* desktop) : CEquipWnd(desktop)
{
    // The base built its own bindings: this window answers others.
    FreeNamedEntries(bindings);
    // The vector holds raw pointers, so the entries have to be freed before clear drops them.
    bindings.clear();
    BuildBindings();
}

CTactEquipWnd::~CTactEquipWnd() = default;

CGUIWnd* CTactEquipWnd::Make(GUIScreen* desktop)
{
    return new CTactEquipWnd(desktop);
}

const char* CTactEquipWnd::GetClassName() const
{
    return "CTactEquipWnd";
}

bool CTactEquipWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CTactEquipWnd") == 0;
}

bool CTactEquipWnd::IsDerivedFrom(const char* name) const
{
    // Through the strategic window's test, which answers for "CGUIWnd": the controls of the
    // definition reach this window as their parent window, and hand it the custom blocks they hold.
    return (name && std::strcmp(name, "CEquipWnd") == 0) || CEquipWnd::IsDerivedFrom(name);
}

// Returns 1 for a panel made and added, 0 for a keyword left to others, and -1 when the panel's
// block failed to read; in that last case the panel has not been added to any container and is
// deleted here.
int CTactEquipWnd::ReadCustomChild(Loader& loader)
{
    enum
    {
        PK_TACT_INVENTORY_PANEL = 1,
        PK_CONTAINER_SQUAD_PANEL,
        PK_EQUIP_PANEL,
        PK_ITEM_PANEL,
        PK_DUMMY_ITEM_PANEL,
        PK_UNIT_ATTRS_PANEL,
        PK_TACT_XICHT_PANEL,
        PK_HAND_PANEL
    };
    static KeywordTable table = {{PK_TACT_INVENTORY_PANEL, "TACT_INVENTORY_PANEL"},
                                 {PK_CONTAINER_SQUAD_PANEL, "CONTAINER_SQUAD_PANEL"},
                                 {PK_EQUIP_PANEL, "EQUIP_PANEL"},
                                 {PK_ITEM_PANEL, "ITEM_PANEL"},
                                 {PK_DUMMY_ITEM_PANEL, "DUMMY_ITEM_PANEL"},
                                 {PK_UNIT_ATTRS_PANEL, "UNIT_ATTRS_PANEL"},
                                 {PK_TACT_XICHT_PANEL, "TACT_XICHT_PANEL"},
                                 {PK_HAND_PANEL, "HAND_PANEL"}};
    loader.SetKeywordTable(table);
    const int keyword = loader.ReadKeyword();
    // A block handed up by a control below belongs inside that control; without such an originator
    // the panel goes directly into the window.
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    CGUIControl* panel = nullptr;
    switch (keyword) {
    case PK_TACT_INVENTORY_PANEL: panel = new CTactInventoryPanel(container); break;
    case PK_CONTAINER_SQUAD_PANEL: panel = new CSquadPanel(container); break;
    case PK_EQUIP_PANEL: panel = new CGroundPanel(container); break;
    case PK_ITEM_PANEL: panel = new CItemPanel(container); break;
    case PK_DUMMY_ITEM_PANEL: panel = new CDummyItemPanel(container); break;
    case PK_UNIT_ATTRS_PANEL: panel = new CUnitAttrsPanel(container); break;
    // The soldier panels' blocks inside the squad panel reach the window, which reads its custom
    // blocks for every control below it: made as the squad panel makes them.
    case PK_TACT_XICHT_PANEL: panel = new CTactXichtPanel(container); break;
    case PK_HAND_PANEL: panel = new CHandPanel(container); break;
    default: return 0;   // not a panel of this window: the toolkit reads it
    }
    if (panel->ReadDefinition(loader) != 0) {
        delete panel;
        return -1;
    }
    // The attributes panel looks up its controls only after its own definition has been read,
    // since that read creates them.
    if (keyword == PK_UNIT_ATTRS_PANEL)
        static_cast<CUnitAttrsPanel*>(panel)->BindControls();
    container->AddChild(panel, true);
    return 1;
}

int CTactEquipWnd::ReadDefinition(Loader& loader)
{
    // The base binds its controls after a good read.
    const int result = CEquipWnd::ReadDefinition(loader);
    // After a failed read the tactical controls are not looked up, and the result goes back to the
    // caller unchanged.
    if (result == 0)
        BindTactControls();
    return result;
}

// Fills the notification table that the constructor has just emptied. The press, drag and drop
// handlers check the control they are given themselves, while buttons and soldier panels are bound
// by name.
void CTactEquipWnd::BuildBindings()
{
    bindings.push_back(new CGUICmdBinding(this, &CTactEquipWnd::OnOk, EV_CLICK, "ButtonOK"));
    bindings.push_back(new CGUICmdBinding(this, &CTactEquipWnd::OnCancel, EV_CLICK, "ButtonCancel"));
    bindings.push_back(new CGUICmdBinding(
        this, [](CGUICmdTarget&, CGUIHierarchyObject*) { return 0; }, EV_CLICK, "ButtonGlossary"));
    bindings.push_back(new CGUICmdBinding(this, &CTactEquipWnd::OnUnloadAmmo, EV_CLICK, "ButtonUnloadAmmo"));
    bindings.push_back(new CGUICmdBinding(this, &CTactEquipWnd::OnPress, EV_RIGHT_DOWN, ""));
    bindings.push_back(new CGUICmdBinding(this, &CTactEquipWnd::OnPress, EV_LEFT_DOWN, ""));
    bindings.push_back(new CGUICmdBinding(this, &CTactEquipWnd::OnDragStart, EV_DRAG_START, ""));
    bindings.push_back(new CGUICmdBinding(this, &CTactEquipWnd::OnDropTarget, EV_DROP, ""));
    for (int n = 1; n <= SLOTS; ++n) {
        const std::string name = SOLDIER_PANEL + std::to_string(n);
        // Releasing the right button on a soldier panel closes the window as OK does, so it also
        // commits the changes.
        bindings.push_back(new CGUICmdBinding(this, &CTactEquipWnd::OnOk, EV_RIGHT_RELEASED, name.c_str()));
    }
}

// Looks up the controls of the tactical definition and resets the slot records. It must run before
// SetTactEquipment, which links just the panels found here, and before the first Refresh.
void CTactEquipWnd::BindTactControls()
{
    // The base found the strategic inventory panel's name: this window's is the tactical one.
    m_inventory = dynamic_cast<CTactInventoryPanel*>(FindButton("TactInventoryPanel"));
    // The base class works through inventoryPanel, so its code and this window's act on the same
    // panel. Both are null when the definition has none of the right class.
    inventoryPanel = m_inventory;
    m_squad = dynamic_cast<CSquadPanel*>(FindButton("ContainerFacePanel"));
    // The base has already found the sheet; the cast keeps null if it is not a ground panel, and
    // later code then falls back to the plain sheet.
    m_groundSheet = dynamic_cast<CGroundPanel*>(equipSheet);
    if (m_groundSheet)
        m_groundSheet->Clear();
    for (const char* name : {"ButtonEmptyBackpack", "ButtonEmptyBelt", "ButtonGlossary"})
        ShowIf(FindButton(name), false);
    for (int slot = 0; slot < SLOTS; ++slot) {
        SoldierSlot& record = m_slots[size_t(slot)];
        // The whole record is reset first, so a slot whose panel is missing keeps no pointers from
        // an earlier binding.
        record = SoldierSlot();
        record.panel = FindButton((SOLDIER_PANEL + std::to_string(slot + 1)).c_str());
        if (!record.panel)
            continue;
        auto inPanel = [&record](const char* name) { return AsWnd(record.panel->FindChild(name)); };
        record.name = inPanel("LabelName");
        record.selection = inPanel("LabelSelection");
        record.enemyButton = inPanel("ButtonAliens");
        record.plannedPanel = inPanel("PanelPlaned");
        record.effectsPanel = inPanel("PanelEnchants");
        record.activity = inPanel("Activity");
        CGUIHierarchyObject* bar = record.panel->FindChild("Healthbar");
        record.healthBar = bar && bar->IsClass("CGUIStackedBar") ? static_cast<CGUIStackedBar*>(bar) : nullptr;
        // The segments take the tactical window's colours: hit points green, then the damage layers.
        CTactGameWnd::ColourHealthSegments(record.healthBar);
        for (size_t k = 0; k < record.trainings.size(); ++k)
            record.trainings[k] = inPanel(("ControlTraining" + std::to_string(k + 1)).c_str());
        // The button carries its slot number, counted from 0.
        if (record.enemyButton)
            record.enemyButton->SetTag(slot);
    }
    // The icon chains hang in the effect panels found by the loop above, so this call has to
    // follow it.
    BuildEffectIcons();
    if (CGUIListBox* list = StoreList())
        list->Clear();
}

// Builds one chain of effect icons per slot from the definition's marks: "State1" is the picture
// to copy, and "State1" and "State4" together give the vertical range. A slot lacking either mark
// or the effects panel gets no chain at all, so a null first entry is enough for ShowEffectIcons
// to tell.
void CTactEquipWnd::BuildEffectIcons()
{
    for (SoldierSlot& record : m_slots) {
        CGUIWnd* panel = record.panel;
        auto inPanel = [panel](const char* name) { return panel ? AsWnd(panel->FindChild(name)) : nullptr; };
        CGUIWnd* marks[4] = {inPanel("State1"), inPanel("State2"), inPanel("State3"), inPanel("State4")};
        for (CGUIWnd* mark : marks)
            ShowIf(mark, false);
        record.effects.fill(nullptr);
        CGUIControl* pattern = CGUIControl::AsControl(marks[0]);
        if (!pattern || !marks[3] || !record.effectsPanel)
            continue;
        // Taking the smaller and the larger position lets the marks stand in either order: at 100
        // and 10 the range is 10 to 100.
        record.effectTop = std::min(marks[0]->GetPosY(), marks[3]->GetPosY());
        record.effectBottom = std::max(marks[0]->GetPosY(), marks[3]->GetPosY());
        record.effectX = marks[3]->GetPosX();
        // A chain: each container holds the next, so that hiding one hides every deeper one.
        CGUIWnd* parent = record.effectsPanel;
        for (int k = 0; k < EFFECT_ICONS; ++k) {
            auto* container = new CGUIControl(parent);
            container->SetName("ContainerEffect");
            container->SetDummyStyle(DS_EMPTY);
            container->SetRect(0, 0, record.effectsPanel->GetWidth(), record.effectsPanel->GetHeight());
            parent->AddChild(container, true);
            container->Hide();
            CGUIControl* icon = pattern->Clone();
            icon->SetName("EffectIcon");
            container->AddChild(icon, true);
            // The icon stays at height 0 of its container; ShowEffectIcons moves the containers,
            // not the icons.
            icon->SetPos(record.effectX, 0);
            icon->Show();
            record.effects[size_t(k)] = container;
            // The next container goes inside this one, so its position counts from this one and
            // not from the effects panel.
            parent = container;
        }
    }
}

// Finds the unit manager and the main scene of the mission and passes them on. A null game, or one
// of another class, takes the same path with null links and so detaches the window from its
// mission.
void CTactEquipWnd::SetTactGame(CTactGameSeam* game)
{
    m_game = game;
    auto* tact = dynamic_cast<CTactGame*>(game);
    auto* units = tact ? dynamic_cast<CUnitMng*>(tact->GetManager(TMS_UNIT)) : nullptr;
    SetTactEquipment(units ? &units->GetEquipment() : nullptr);
    AttachMissionScene(tact ? tact->GetMainScene() : nullptr);
}

// Hands the state to the base window and to the panels that work on it. The squad panel is given
// the unit manager behind the state, or null together with it.
void CTactEquipWnd::SetTactEquipment(CTactEquipment* state)
{
    m_equipment = state;
    SetEquipment(state);
    if (quickInfoPanel)
        quickInfoPanel->SetLinks(state, inventoryPanel, nullptr);
    if (m_groundSheet)
        m_groundSheet->SetTactEquipment(state, this);
    if (m_squad)
        m_squad->SetUnits(state ? state->GetUnitMng() : nullptr);
}

void CTactEquipWnd::AttachMissionScene(CSceneObject* mission)
{
    if (m_inventory)
        m_inventory->AttachScene(mission);
}

// Gives back what the window borrows from the mission: the posed soldier of the inventory and the
// heads of the faces. The links to the mission's state stay.
void CTactEquipWnd::Release()
{
    if (m_inventory)
        m_inventory->ReleasePose();
    ClearSquadFaces();
}

void CTactEquipWnd::ClearSquadFaces()
{
    if (m_squad)
        m_squad->ClearFaces();
}

// Brings the whole window up to date and starts the editing session that OnOk or OnCancel ends.
// The order matters: the squad panel first resets its slots, and UpdateSoldierPanels marks the
// selected ones afterwards.
void CTactEquipWnd::Refresh()
{
    // The session is opened before any panel is filled, so changes made on the window fall within
    // it.
    if (m_equipment)
        m_equipment->BeginEditing();
    for (SoldierSlot& record : m_slots)
        record.selectedShown = false;
    if (m_squad)
        m_squad->Refresh();
    if (m_inventory)
        m_inventory->RefreshAndNotify();
    if (m_groundSheet)
        m_groundSheet->Clear();
    else if (equipSheet)
        equipSheet->ClearDetails();
    if (m_squad)
        m_squad->ShowFaces();
    // A selected slot reloads the inventory and the ground list from here. The list is filled once
    // more below for the case that no slot is selected.
    UpdateSoldierPanels();
    FillStoreList();
}

CGUIWnd* CTactEquipWnd::GetSoldierPanel(int slot) const
{
    return ValidSlot(slot) ? m_slots[size_t(slot)].panel : nullptr;
}

CGUIWnd* CTactEquipWnd::GetEffectContainer(int slot, int index) const
{
    return ValidSlot(slot) && index >= 0 && index < EFFECT_ICONS ? m_slots[size_t(slot)].effects[size_t(index)]
                                                                  : nullptr;
}

// Copies the present state of each slot's unit into its soldier panel. The panel shows only for a
// placed unit with a strategic soldier; a slot without a unit is hidden and its other controls are
// left as they were.
void CTactEquipWnd::UpdateSoldierPanels()
{
    CUnitMng* units = m_equipment ? m_equipment->GetUnitMng() : nullptr;
    for (int slot = 0; slot < SLOTS; ++slot) {
        SoldierSlot& record = m_slots[size_t(slot)];
        CTactUnit* unit = units ? units->GetSlotUnit(slot) : nullptr;
        ShowIf(record.panel, unit && unit->GetStratUnit() && unit->placed);
        if (!unit)
            continue;
        UpdateEffectIcons(slot, *unit);
        if (record.name)
            record.name->SetCaption(Plain(unit->GetName()), false);
        char text[32];
        std::snprintf(text, sizeof text, "%d", unit->visibility.CountSeenLivingUnits(2));
        if (record.enemyButton)
            record.enemyButton->SetCaption(Plain(text), false);
        // Adding one half before the cut rounds to the nearest second: 2.4 gives 2 and 2.5 gives
        // 3.
        std::snprintf(text, sizeof text, "%d", int(unit->GetSecondsUntilLastEntry() + 0.5f));
        if (record.plannedPanel)
            record.plannedPanel->SetCaption(Plain(text), false);
        UpdateHealthAndTrainings(slot, *unit);
        ShowActivity(slot, unit->GetActivityStatus());
        // Selection comes last, as it can reload the inventory panel and the ground list.
        UpdateSelection(slot, units->GetSelection().Contains(unit->id));
    }
}

// Fills the health bar and the training icons of one slot. Without a strategic character both keep
// what they last showed.
void CTactEquipWnd::UpdateHealthAndTrainings(int slot, CTactUnit& unit)
{
    SoldierSlot& record = m_slots[size_t(slot)];
    CCharacter* character = unit.GetStratUnit() ? unit.GetStratUnit()->GetCharacter() : nullptr;
    if (!character)
        return;
    CUnitHealth& health = character->health;
    if (record.healthBar) {
        // The order must match the segments coloured in BindTactControls: hit points first, then
        // damage layers 3, 2 and 1.
        const float values[4] = {float(health.GetHitPoints()), float(health.GetDamageLayer(3)),
                                 float(health.GetDamageLayer(2)), float(health.GetDamageLayer(1))};
        record.healthBar->SetValues(float(std::max(health.GetMaxHitPoints(), 0)), values, 4);
    }
    std::vector<CUnitTraining*> started;
    character->trainings.GetStartedTrainings(started);
    // Counts the training controls used, not the trainings seen, so skipped trainings leave no
    // gap: with levels 0, 2 and 1 the first control shows the second training and the second
    // control the third.
    size_t next = 0;
    for (CUnitTraining* training : started) {
        if (next == record.trainings.size())
            break;
        if (!training || training->level <= 0)
            continue;
        CGUIWnd* control = record.trainings[next++];
        if (!control)
            continue;
        const char* icon = training->GetSmallIconFile(training->level).c_str();
        if (icon && *icon)
            control->SetModel(icon);
        control->SetTooltip(training->GetName());
        ShowIf(control, true);
    }
    // Controls beyond the last training are hidden, so icons of a soldier shown here earlier do
    // not stay.
    for (; next < record.trainings.size(); ++next)
        ShowIf(record.trainings[next], false);
}

// Acts only when the selection of the slot has changed since the last call, which keeps the
// regular update from reloading the inventory each time. Losing the selection just removes the
// mark; gaining it also loads the soldier's models, quick information, inventory and ground list.
void CTactEquipWnd::UpdateSelection(int slot, bool selected)
{
    SoldierSlot& record = m_slots[size_t(slot)];
    if (selected == record.selectedShown)
        return;
    record.selectedShown = selected;
    if (m_squad) {
        if (selected)
            m_squad->MarkSelected(slot);
        else
            m_squad->MarkUnselected(slot);
    } else {
        ShowIf(record.selection, selected);
    }
    if (!selected)
        return;
    // The models are attached before the panels below are refreshed for the active unit.
    if (m_equipment)
        m_equipment->AttachUnitModels(slot);
    if (quickInfoPanel)
        quickInfoPanel->Refresh(m_equipment ? m_equipment->GetActiveUnit() : nullptr);
    if (inventoryPanel) {
        inventoryPanel->Refresh();
        inventoryPanel->ShowLoad(m_equipment ? m_equipment->GetActiveUnit() : nullptr);
    }
    FillStoreList();
}

// Copies type and text of every aura icon into a list of its own and passes it to ShowEffectIcons,
// which needs no unit. The changed mark is cleared first, as the icons are read in full anyway.
void CTactEquipWnd::UpdateEffectIcons(int slot, CTactUnit& unit)
{
    CAuraManagerGUI& icons = unit.GetAuras().gui;
    icons.ClearChanged();
    std::vector<std::pair<int, std::u16string>> entries;
    for (int k = 0; k < icons.GetSlotCount(); ++k)
        entries.emplace_back(icons.GetSlotType(k), std::u16string(icons.GetSlotText(k).c_str()));
    ShowEffectIcons(slot, entries);
}

void CTactEquipWnd::ShowEffectIcons(int slot, const std::vector<std::pair<int, std::u16string>>& entries)
{
    if (!ValidSlot(slot))
        return;
    SoldierSlot& record = m_slots[size_t(slot)];
    if (!record.effects[0])
        return;
    // A list longer than the chain (a save) shows its first 30.
    const int count = std::min<int>(int(entries.size()), EFFECT_ICONS);
    // Hiding the first unused container hides all deeper ones with it, whatever state they were
    // left in. A full chain has no unused container, and the index would lie past its end.
    if (count < EFFECT_ICONS)
        ShowIf(record.effects[size_t(count)], false);
    if (count == 0)
        return;
    const int span = record.effectBottom - record.effectTop;
    // Up to three icons keep a fixed gap of a third of the range and do not spread out. With a
    // range of 10 to 100 they stand at 10, 40 and 70.
    if (count <= 3) {
        const int gap = span / 3;
        // The first position counts from the effects panel, the others from the container before,
        // so they are distances.
        for (int k = 0; k < count; ++k)
            record.effects[size_t(k)]->SetPos(0, k == 0 ? record.effectTop : gap);
    } else {
        // Four or more icons fill the range from end to end. With a span of 100 and four icons the
        // step is 33.
        const int step = span / (count - 1);
        record.effects[0]->SetPos(0, record.effectTop);
        for (int k = 1; k < count - 1; ++k)
            record.effects[size_t(k)]->SetPos(0, step);
        // The last icon takes what the whole-number division left over, so it ends exactly at the
        // bottom: 33, 33 and then 34 make 100.
        record.effects[size_t(count - 1)]->SetPos(0, step + (span - step * (count - 1)));
    }
    for (int k = 0; k < count; ++k) {
        CGUIWnd* container = record.effects[size_t(k)];
        CGUIWnd* icon = container->GetChildCount() > 0 ? AsWnd(container->GetChild(0)) : nullptr;
        if (icon) {
            // The entry's number is the id of a unit state, which picks the icon from the
            // configuration.
            SetStateIcon(icon, entries[size_t(k)].first);
            icon->SetTooltip(Plain(entries[size_t(k)].second));
        }
        ShowIf(container, true);
    }
}

void CTactEquipWnd::SetStateIcon(CGUIWnd* control, int stateId)
{
    if (!control)
        return;
    const char* name = g_GameConfigDB ? g_GameConfigDB->unitStateTable.GetIconById(stateId).c_str() : "";
    const std::string model = IconModel(name);
    // A state without a model leaves the control's present picture in place.
    if (!model.empty())
        control->SetModel(model.c_str());
}

// Shows the icon of an activity, or hides the control for a kind outside the icon table or without
// a model.
void CTactEquipWnd::ShowActivity(int slot, int kind)
{
    if (!ValidSlot(slot))
        return;
    SoldierSlot& record = m_slots[size_t(slot)];
    if (kind == record.activityKind)
        return;
    // The kind is stored before the model is looked up, so a kind without a model is not looked up
    // again until the activity changes.
    record.activityKind = kind;
    const std::string model = kind >= 0 && kind < ACTIVITY_NONE ? IconModel(ACTIVITY_ICONS[kind]) : std::string();
    if (model.empty()) {
        ShowIf(record.activity, false);
        return;
    }
    if (record.activity)
        record.activity->SetModel(model.c_str());
    ShowIf(record.activity, true);
}

std::string CTactEquipWnd::IconModel(const char* name) const
{
    return CTactGameWnd::IconModelByName(name);
}

void CTactEquipWnd::SendTacticalCommand(int id)
{
    if (m_game)
        m_game->ExecuteCommand(id, 0, 0, 0, 0);
}

// Asks the game to select one squad member and does not change the selection itself. True means
// that the slot number was valid, not that the selection has already changed.
bool CTactEquipWnd::SelectSquadMember(int slot)
{
    if (!ValidSlot(slot)) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("%i: invalid squad slot index\n", slot);
        return false;
    }
    CUnitMng* units = m_equipment ? m_equipment->GetUnitMng() : nullptr;
    if (units) {
        const CSelection& selection = units->GetSelection();
        // Unit ids of the squad equal their slots, so the id can be compared with the slot
        // directly. If others are selected as well, the command is still sent to leave this one
        // alone.
        if (selection.GetCount() == 1 && selection.GetIds().front() == slot)
            return true;
    }
    // The member's number is part of the command id: slot 2 sends COMMAND_SELECT_MEMBER + 2.
    SendTacticalCommand(COMMAND_SELECT_MEMBER + slot);
    return true;
}

// ---- handlers ----------------------------------------------------------------------------------

void CTactEquipWnd::OnOk(CGUIHierarchyObject*)
{
    // The soldier on show goes back to his place before his orders are handed out.
    if (m_inventory)
        m_inventory->ReleasePose();
    if (m_equipment)
        m_equipment->Commit();
    Hide();
    PostLeave(APP_LEAVE);
}

void CTactEquipWnd::OnCancel(CGUIHierarchyObject*)
{
    if (m_inventory)
        m_inventory->ReleasePose();
    // The soldier on show is let go before the equipment is put back, in the same order as in
    // OnOk.
    if (m_equipment)
        m_equipment->Revert();
    Hide();
    PostLeave(APP_LEAVE);
}

void CTactEquipWnd::OnPress(CGUIHierarchyObject* sender)
{
    const CGUIWnd* control = AsWnd(sender);
    if (!control)
        return;
    const char* name = control->GetNameText();
    // Comparing just the prefix accepts the panels of all slots; presses on other controls end
    // here.
    if (!name || std::strncmp(name, SOLDIER_PANEL, SOLDIER_PANEL_LENGTH) != 0)
        return;
    // The portrait holds the soldier's strategic id; his tactical unit's id is his squad slot.
    const CGUIWnd* portrait = AsWnd(control->FindChild("PanelPortrait"));
    CUnitMng* units = m_equipment ? m_equipment->GetUnitMng() : nullptr;
    const CTactUnit* unit = portrait && units ? units->FindUnitByStratUnit(portrait->GetTag()) : nullptr;
    if (!unit)
        return;
    SelectSquadMember(unit->id);
    // Reads the selection back at once, so the mark and the inventory follow the press without
    // waiting for the next update.
    UpdateSoldierPanels();
}

// Moves the item under the mouse from its place into the equipment state's mouse item. If no item
// is found, or nothing is held after the pick-up, the drag is cancelled and the inventory panel is
// not marked for redrawing.
void CTactEquipWnd::OnDragStart(CGUIHierarchyObject* sender)
{
    CGUIWnd* control = AsWnd(sender);
    if (!m_equipment || !control || std::strcmp(control->GetNameText(), "ControlItem") != 0)
        return;
    // The ground list is the window's "Store".
    int kind = GetControlSlotKind(control);
    if (kind == 0)
        kind = SLOT_GROUND;
    const int id = control->GetTag();
    CItem* item = m_equipment->GetItemAt(kind, id);
    if (!item) {
        CancelDrag(true);
        return;
    }
    const int taken = m_equipment->PickUp(id, kind);
    CItem* held = m_equipment->GetMouseItem();
    if (!held) {
        CancelDrag(true);
        return;
    }
    // The control takes the id that PickUp returned, which names the held item from now on; the id
    // read before belongs to the place it came from.
    control->SetTag(taken);
    SelectItem(held, SLOT_MOUSE_BAG, taken, true);
    control->SetSelectedState(true);
    dragging = true;
    // An item from the ground needs just a new layout of the list here; one from the inventory
    // makes that panel redraw.
    if (kind == SLOT_GROUND) {
        if (CGUIListBox* list = StoreList())
            list->UpdateLayout();
    } else if (inventoryPanel) {
        inventoryPanel->MarkDirty();
    }
}

// Decides where a dropped item goes, in this order: the ground if the target lies in the ground
// sheet, else the square the drag began on, else the ground again.
void CTactEquipWnd::OnDropTarget(CGUIHierarchyObject* targetObject)
{
    CGUIWnd* target = AsWnd(targetObject);
    CGUIWnd* dragged = AsWnd(GetDraggedObject());
    if (!dragged || target == dragged || std::strcmp(dragged->GetNameText(), "ControlItem") != 0)
        return;
    // The flag swallows a single drop and is cleared by it, so the next drop is handled as usual.
    if (skipNextUnitDrop) {
        skipNextUnitDrop = false;
        return;
    }
    // Onto the ground sheet or anything in it (the ground list and its entries): to the ground.
    // The walk ends at the root, which is its own parent.
    for (const CGUIHierarchyObject* up = target; up; up = up->IsRoot() ? nullptr : up->GetParent())
        if (up == equipSheet) {
            if (m_groundSheet)
                m_groundSheet->OnDropOnPanel(dragged);
            else
                OnDropOnWindow(dynamic_cast<CGUIControl*>(dragged));
            return;
        }
    // Anywhere else but a square: back to the square it came from, else to the ground.
    CGUIWnd* origin = AsWnd(GetDragOrigin());
    if (inventoryPanel && origin && IsGridSquareName(origin->GetNameText())) {
        inventoryPanel->OnDrop(origin);
        // If the drag has ended or the mouse item is gone, the square took the item back.
        // Otherwise it is still held and goes to the ground below.
        if (GetDraggedObject() != dragged || !m_equipment || !m_equipment->GetMouseItem())
            return;
    }
    OnDropOnWindow(dynamic_cast<CGUIControl*>(dragged));
}

// Ends the drag and puts the held item on the ground. A null control is ignored, which also covers
// callers whose cast to CGUIControl failed.
void CTactEquipWnd::OnDropOnWindow(CGUIControl* dragged)
{
    if (!dragged || !m_equipment || std::strcmp(dragged->GetNameText(), "ControlItem") != 0)
        return;
    CancelDrag(false);
    // The dragged control is given up here because FillStoreList makes a new row for an item on
    // the ground.
    DeferDelete(dragged);
    if (m_equipment->GetMouseItem())
        m_equipment->DropMouseToGround();
    dragging = false;
    if (inventoryPanel)
        inventoryPanel->MarkDirty();
    FillStoreList();
    ClearItemDetails();
}

// Returns false when nothing is held, without touching the list. Otherwise the list is filled
// again whatever the outcome, and the result tells whether the item was put down.
bool CTactEquipWnd::DropOnGroundList(CGUIHierarchyObject*)
{
    if (!m_equipment || !m_equipment->GetMouseItem())
        return false;
    const bool dropped = m_equipment->DropMouseToGround();
    FillStoreList();
    if (equipSheet)
        equipSheet->ClearDetails();
    return dropped;
}

void CTactEquipWnd::OnUnloadAmmo(CGUIHierarchyObject*)
{
    if (!m_equipment)
        return;
    int kind = m_equipment->GetSecondaryKind();
    int id = m_equipment->lastSecondarySelection.tagInt;
    CItem* item = m_equipment->GetSecondaryItem();
    // The secondary selection comes first and the primary one is the fallback. Kind, id and item
    // are replaced together, since Unload finds the weapon by kind and id.
    if (!item) {
        kind = m_equipment->GetPrimaryKind();
        id = m_equipment->lastPrimarySelection.tagInt;
        item = m_equipment->GetPrimaryItem();
    }
    if (!item || !item->HasFirearmAnywhere())
        return;
    // Counts the rounds in the item itself and in the parts attached to it: 20 in a rifle and 1 in
    // an attached launcher make 21. With a count of 0 Unload is not called.
    int rounds = item->GetFirearm().loadedAmmo ? item->GetFirearm().GetRounds() : 0;
    for (int i = 0; i < item->GetAttachments().GetCount(); ++i)
        if (const CItem* part = item->GetAttachments().GetAt(i); part && part->GetFirearm().loadedAmmo)
            rounds += part->GetFirearm().GetRounds();
    if (rounds > 0 && m_equipment->Unload(id, kind, -1, rounds))
        FillStoreList();
}

// Returns 0 for the keys listed here, even where nothing happens, and 1 for all others. Enter and
// Escape run the same handlers as the buttons, which do not use their sender.
int CTactEquipWnd::OnKeyDown(int key, int repeat, int flags)
{
    switch (key) {
    case KEY_ENTER: OnOk(nullptr); return 0;
    case KEY_ESCAPE: OnCancel(nullptr); return 0;
    case KEY_UP:
    case KEY_DOWN:
        if (CGUIListBox* list = StoreList()) {
            CGUIControl* item = key == KEY_UP ? list->SelectPrevious(true) : list->SelectNext(true);
            if (item)
                list->EnsureVisible(item);
        }
        return 0;
    case KEY_F1: return 0;
    default: (void)repeat, (void)flags; return 1;
    }
}

// Rebuilds the ground list from the active ground inventory, one row per listed item. Rows are
// made anew each time, so pointers to earlier rows must not be kept across a call.
void CTactEquipWnd::FillStoreList()
{
    CGUIListBox* list = StoreList();
    if (!list)
        return;
    // The list is emptied before the ground is looked up, so without a state or an active ground
    // it stays empty instead of showing old items.
    list->Clear();
    CGroundInventory* ground = m_equipment ? m_equipment->GetActiveGround() : nullptr;
    if (!ground)
        return;
    for (CEquipSlot& pile : ground->slots)
        for (InventoryItem& entry : pile.entries) {
            CItem* item = entry.item.get();
            if (!item || !IsListed(*item))
                continue;
            CGUIControl* row = list->AddItem("ListboxPanel", "ListboxPanel", item->GetName(), false, false, -1);
            if (!row)
                continue;
            row->SetTag(item->tagId);
            CGUIWnd* control = AsWnd(row->FindDirectChild("ControlItem"));
            // A row whose template has no "ControlItem" gets an item control made for it.
            if (!control)
                control = CreateItemControl(row, item, false);
            if (auto* panel = dynamic_cast<CDummyItemPanel*>(control))
                panel->SetItem(item, true);
            if (control) {
                // OnDragStart reads this tag as the id of the item to pick up, so it must match
                // the item of the row.
                control->SetTag(item->tagId);
                // "DummyItem" marks the place for the item control: its position is taken over and
                // the mark is hidden.
                if (CGUIWnd* dummy = AsWnd(row->FindDirectChild("DummyItem"))) {
                    control->SetPos(dummy->GetPosX(), dummy->GetPosY());
                    dummy->Hide();
                }
            }
            if (CGUIWnd* info = AsWnd(row->FindChild("LabelInfo")))
                info->SetCaption(Plain(""), false);
            if (CGUIWnd* addOn = AsWnd(row->FindChild("LabelAddOn"))) {
                // One plus sign stands for each attached part, so two parts give "++"; empty
                // places are not counted.
                std::string pluses;
                if (item->IsReceptacle())
                    for (int i = 0; i < item->GetAttachments().GetCount(); ++i)
                        if (item->GetAttachments().GetAt(i))
                            pluses += '+';
                addOn->SetCaption(Plain(pluses.c_str()), false);
            }
        }
    // The layout is done once after the last row and not for each one.
    list->UpdateLayout();
}
