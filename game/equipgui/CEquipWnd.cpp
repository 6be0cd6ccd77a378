/*
 * Runs the equipment window: it creates the panels named in the window's definition, routes
 * notifications and keys to handlers, and keeps the store list in step with the store.
 * ReadCustomChild makes the panels while the definition is read; BindControls must follow, as it
 * finds them by name and passes the equipment state on. SetMode picks the count kind that the
 * store, the barracks filter, the item sheet and the list rows share. Deletions, quick-equips and
 * the rebuilding of faces are queued and carried out in OnUpdate, outside the input that caused
 * them.
 */
#include "game/equipgui/CEquipWnd.h"

#include "game/equipgui/CDummyItemPanel.h"
#include "game/equipgui/CEquipPanel.h"
#include "game/equipgui/CInventoryPanel.h"
#include "game/equipgui/CItemPanel.h"
#include "game/equipgui/CSoldierPanel.h"
#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CUnitCareerPanel.h"
#include "game/equipgui/CUnitTrainingPanel.h"
#include "game/equipgui/CXichtPanel.h"
#include "game/equipgui/InventoryGrid.h"
#include "game/globe/world/SpaceShip.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// GUI notifications the window binds.
constexpr int EV_CHANGED = 3;
constexpr int EV_CLICK = 5;
constexpr int EV_CHECKED = 10;
constexpr int EV_UNCHECKED = 11;
constexpr int EV_DRAG_START = 24;
constexpr int EV_DROP = 25;
constexpr int EV_LEFT_DOWN = 26;
constexpr int EV_DOUBLE_CLICK = 28;
constexpr int EV_RIGHT_DOWN = 32;

// BuildBindings, BindControls and ApplyCategoryFilter all find these check boxes by name, so a
// renamed tab has to change here and in the filter table together.
constexpr const char* SORT_TABS[] = {"TabFirearms", "TabEnergy", "TabExplosives", "TabOtherWeapons",
                                     "TabDrugs",    "TabDetection", "TabCamouflage", "TabDrons"};

// The panel keywords of the definition.
enum PanelKeyword
{
    // Numbering starts at 1. A keyword value that is not in this list ends in the default case of
    // ReadCustomChild.
    PK_DUMMY_ITEM_PANEL = 1,
    PK_ITEM_PANEL,
    PK_EQUIP_PANEL,
    PK_XICHT_PANEL,
    PK_SOLDIER_PANEL,
    PK_INVENTORY_PANEL,
    PK_UNIT_ATTRS_PANEL,
    PK_UNIT_TRAINING_PANEL,
    PK_UNIT_CAREER_PANEL,
};

// Widens each char to one UTF-16 unit, which is right for ASCII only: the bytes of a multi-byte
// character would each become a unit of their own. The callers here pass digits, slashes, percent
// and plus signs.
olk::CLocString Text(const std::string& text)
{
    std::u16string wide(text.begin(), text.end());
    olk::CLocString out;
    out.SetText(olk::CWString(wide.c_str()));
    return out;
}

// Counts of ammunition kept in rounds show as clips, rounded up.
int ShownCount(const CStoreItem& item, int count)
{
    if (!item.IsAmmo() || !item.GetAmmoState().IsOnePiece())
        return count;
    const int rounds = item.GetAmmoState().GetQuantity();
    // A clip of no rounds cannot divide: the raw count stands.
    if (rounds <= 0)
        return count;
    // With 30 rounds to a clip, 30 rounds show as 1 and 31 as (31 + 29) / 30 = 2, so a started
    // clip still counts. The sum is made in long long, so a very large count cannot overflow it.
    // Zero takes the plain division and stays 0.
    return count > 0 ? int((static_cast<long long>(count) + rounds - 1) / rounds) : count / rounds;
}

bool IsChecked(CGUIHierarchyObject* object)
{
    const CGUICheckBox* box = CGUICheckBox::AsCheckBox(object);
    return box && box->IsChecked();
}

}   // namespace

CEquipWnd::CEquipWnd(GUIScreen* desktop) : CTeamScreen(desktop)
{
    // Bindings refer to controls by name, so they can be made here, before the definition has
    // created any control.
    BuildBindings();
    SetCustomChildrenByParent(true);
}

CEquipWnd::~CEquipWnd()
{
    // The table owns the entries BuildBindings allocated. Clearing it afterwards leaves no
    // dangling pointers for the rest of the destruction.
    FreeNamedEntries(bindings);
    bindings.clear();
    // Controls waiting for deletion go as the next frame would have let them go: a dragged control
    // let go of by its drag is no child anywhere, and the window's tree would not delete it.
    DeleteDeferred();
}

const char* CEquipWnd::GetClassName() const
{
    return "CEquipWnd";
}

bool CEquipWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CEquipWnd") == 0;
}

bool CEquipWnd::IsDerivedFrom(const char* name) const
{
    // A window of the toolkit's trees: its children reach it as their parent window.
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CTeamScreen::IsDerivedFrom(name);
}

// Allocates one entry for each pair of notification and sender name. It only appends, so a second
// call without freeing and clearing the table first would bind every handler twice.
void CEquipWnd::BuildBindings()
{
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnGlossary, EV_CLICK, "ButtonGlossary"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnReturn, EV_CLICK, "ButtonReturn"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnReturnToBriefing, EV_CLICK, "ButtonReturnToBriefing"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnStart, EV_CLICK, "ButtonStart"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnToManufacture, EV_CLICK, "ButtonToManufacture"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnNameChanged, EV_CHANGED, "EditboxSetName"));
    // The nickname button answers nothing.
    bindings.push_back(new CGUICmdBinding(
        this, [](CGUICmdTarget&, CGUIHierarchyObject*) { return 0; }, EV_CLICK, "ButtonChangeNick"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnSortChanged, EV_CHANGED, "TabSheetSort"));
    // Both directions need a binding: unchecking a tab narrows the store list just as checking one
    // widens it.
    for (const char* tab : SORT_TABS) {
        bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnSortChanged, EV_CHECKED, tab));
        bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnSortChanged, EV_UNCHECKED, tab));
    }
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnCompose, EV_CLICK, "ButtonCompose"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnDecompose, EV_CLICK, "ButtonDecompose"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnSetName, EV_CLICK, "ButtonSetName"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnCancelCompose, EV_CLICK, "ButtonCancelCompose"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnUnloadAmmo, EV_CLICK, "ButtonUnloadAmmo"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnEmptySlot, EV_CLICK, "ButtonEmptyBackpack"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnEmptySlot, EV_CLICK, "ButtonEmptyBelt"));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnTokenSquadChanged, EV_CHANGED, "RadiobuttonSquad"));
    for (const char* button : {"ButtonLoadMan", "ButtonUnloadMan"})
        bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnLoadMan, EV_CLICK, button));
    for (const char* button : {"ButtonLoadItem", "ButtonUnloadItem"})
        bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnLoadItem, EV_CLICK, button));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnDragStart, EV_DRAG_START, ""));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnDoubleClick, EV_DOUBLE_CLICK, ""));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnDrop, EV_DROP, ""));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnRightDown, EV_RIGHT_DOWN, ""));
    bindings.push_back(new CGUICmdBinding(this, &CEquipWnd::OnLeftDown, EV_LEFT_DOWN, ""));
}

bool CEquipWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(bindings, senderName, type, sender);
}

// Returns 1 when a panel was read and added, 0 when the keyword is none of this window's, and -1
// when the panel's own definition failed.
int CEquipWnd::ReadCustomChild(Loader& loader)
{
    static KeywordTable table = {{PK_DUMMY_ITEM_PANEL, "DUMMY_ITEM_PANEL"},
                                 {PK_ITEM_PANEL, "ITEM_PANEL"},
                                 {PK_EQUIP_PANEL, "EQUIP_PANEL"},
                                 {PK_XICHT_PANEL, "XICHT_PANEL"},
                                 {PK_SOLDIER_PANEL, "SOLDIER_PANEL"},
                                 {PK_INVENTORY_PANEL, "INVENTORY_PANEL"},
                                 {PK_UNIT_ATTRS_PANEL, "UNIT_ATTRS_PANEL"},
                                 {PK_UNIT_TRAINING_PANEL, "UNIT_TRAINING_PANEL"},
                                 {PK_UNIT_CAREER_PANEL, "UNIT_CAREER_PANEL"}};
    loader.SetKeywordTable(table);
    const int keyword = loader.ReadKeyword();
    // The panel goes into the originator when one is set, otherwise straight into the window.
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    CGUIControl* panel = nullptr;
    switch (keyword) {
    case PK_DUMMY_ITEM_PANEL: panel = new CDummyItemPanel(container); break;
    case PK_ITEM_PANEL: panel = new CItemPanel(container); break;
    case PK_EQUIP_PANEL: panel = new CEquipPanel(container); break;
    case PK_XICHT_PANEL: panel = new CXichtPanel(container); break;
    case PK_SOLDIER_PANEL: panel = new CSoldierPanel(container); break;
    case PK_INVENTORY_PANEL: panel = new CInventoryPanel(container); break;
    case PK_UNIT_ATTRS_PANEL: panel = new CUnitAttrsPanel(container); break;
    case PK_UNIT_TRAINING_PANEL: panel = new CUnitTrainingPanel(container); break;
    case PK_UNIT_CAREER_PANEL: panel = new CUnitCareerPanel(container); break;
    default: return 0;   // not a panel of this window: the toolkit reads it
    }
    // The panel joins the container only after its definition was read, so on failure nothing else
    // owns it and it is deleted here.
    if (panel->ReadDefinition(loader) != 0) {
        delete panel;
        return -1;
    }
    // These steps come after the reading: the name replaces any the block gave, and the
    // BindControls calls look for children which the block has just created.
    switch (keyword) {
    case PK_XICHT_PANEL: panel->SetName("ControlFace"); break;
    case PK_UNIT_ATTRS_PANEL: static_cast<CUnitAttrsPanel*>(panel)->BindControls(); break;
    case PK_UNIT_TRAINING_PANEL: static_cast<CUnitTrainingPanel*>(panel)->BindControls(); break;
    case PK_UNIT_CAREER_PANEL: static_cast<CUnitCareerPanel*>(panel)->BindControls(); break;
    default: break;
    }
    container->AddChild(panel, true);
    return 1;
}

// Looks up the panels the other methods use. A control that is missing or of another type leaves a
// null pointer, so each user has to test before the call.
void CEquipWnd::BindControls()
{
    equipSheet = dynamic_cast<CEquipPanel*>(FindButton("SheetEquip"));
    inventoryPanel = dynamic_cast<CInventoryPanel*>(FindButton("InventoryPanel"));
    quickInfoPanel = dynamic_cast<CUnitAttrsPanel*>(FindButton("PanelQuickInfo"));
    trainSheet = dynamic_cast<CUnitTrainingPanel*>(FindButton("SheetTrain"));
    careerSheet = dynamic_cast<CUnitCareerPanel*>(FindButton("SheetCareer"));
    sortSheet = equipSheet ? AsWnd(equipSheet->FindChild("TabSheetSort")) : nullptr;
    // Every sort tab starts checked, so no category of a page is left out until the player
    // unchecks one.
    for (const char* tab : SORT_TABS)
        if (CGUICheckBox* box = CGUICheckBox::AsCheckBox(FindChild(tab)))
            box->SetChecked(true, false);
    // Cancelling answers Escape only while an item is being composed.
    ShowButton("ButtonCancelCompose", IsComposing() && !IsDroneComposing());
    skipNextUnitDrop = false;
    dragging = false;
    // MarkGridSquares only appends. Without the clear, binding again would list squares twice or
    // keep pointers to controls of an earlier tree.
    gridSquares.clear();
    MarkGridSquares(this);
    if (equipSheet)
        equipSheet->SetEquipment(equipment, false);
}

// May come before or after BindControls: whichever runs second finds both the sheet and the state
// and joins them.
void CEquipWnd::SetEquipment(CEquipmentManager* state)
{
    equipment = state;
    if (equipSheet)
        equipSheet->SetEquipment(state, false);
    LinkPanels();
}

bool CEquipWnd::IsGridSquareName(const char* name)
{
    int x = 0, y = 0;
    return ParseGridSquareName(name, x, y);
}

// Walks the tree depth first and collects the windows whose names parse as grid squares. The
// children of a square are searched too; a child that is no window is skipped with all below it.
void CEquipWnd::MarkGridSquares(CGUIWnd* from)
{
    for (int i = 0; from && i < from->GetChildCount(); ++i) {
        CGUIWnd* child = AsWnd(from->GetChild(i));
        if (!child)
            continue;
        if (IsGridSquareName(child->GetNameText()))
            gridSquares.push_back(child);
        MarkGridSquares(child);
    }
}

CGUIWnd* CEquipWnd::FindButton(const char* name) const
{
    return AsWnd(FindChild(name));
}

// Lets the keys obey the same limits as the mouse: a missing, hidden or disabled button counts as
// unusable.
bool CEquipWnd::IsButtonUsable(const char* name) const
{
    const CGUIWnd* button = FindButton(name);
    return button && !button->IsHidden() && !button->IsDisabled();
}

void CEquipWnd::ShowButton(const char* name, bool show)
{
    if (CGUIWnd* button = FindButton(name)) {
        if (show)
            button->Show();
        else
            button->Hide();
    }
}

// Mode 0 offers the return and, outside the Myrmecol phase, production; mode 1 the return to the
// briefing and the start; mode 2 the start alone; mode 3 the return, with both counts on show.
void CEquipWnd::SetMode(int newMode)
{
    mode = newMode;
    // The phase decides the count kind: in the Myrmecol phase the screen shows what is shipped, and
    // production is out of reach.
    const bool myrmecol = IsMyrmecolPhase();
    countKind = myrmecol ? COUNT_SHIPPED : COUNT_STORE;
    ShowButton("ButtonToManufacture", mode == 0 && !myrmecol);
    ShowButton("ButtonReturn", mode == 0 || mode == 3);
    ShowButton("ButtonReturnToBriefing", mode == 1);
    ShowButton("ButtonStart", mode == 1 || mode == 2);
    // Overrides the choice the phase made above, so it has to stay after it and before the kind is
    // passed on below.
    if (mode == 3)
        countKind = COUNT_BOTH;
    if (countKind == COUNT_BOTH) {
        ShowButton("ButtonLoadItem", true);
        ShowButton("ButtonLoadMan", true);
        ShowButton("ButtonCompose", false);
        ShowButton("ButtonDecompose", false);
    }
    // The store, the barracks and the sheet must all count the same way, or their lists would
    // disagree. Nothing is refilled here: rows already on screen keep their old counts until the
    // next fill.
    if (equipment && equipment->store)
        equipment->store->countKind = countKind;
    if (CBarracks* barracks = Barracks())
        barracks->viewFilter = countKind;
    if (equipSheet)
        equipSheet->SetCountKind(countKind);
}

// Hides the window and posts the code to the desktop, which decides what opens next. Without a
// desktop the window is only hidden.
void CEquipWnd::PostLeave(int code)
{
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(code, this);
}

// Goes through every unit of the barracks, not just the chosen squad, and skips empty entries and
// units without a character. The two returns and the start call it before leaving; the ways to the
// glossary and to production do not.
void CEquipWnd::RevertAttributes()
{
    CBarracks* barracks = equipment ? equipment->barracks : nullptr;
    for (size_t i = 0; barracks && i < barracks->unitList.size(); ++i)
        if (CStratUnit* soldier = barracks->unitList[i].get())
            if (CCharacter* character = soldier->GetCharacter())
                character->CancelDistribution();
}

void CEquipWnd::OnGlossary(CGUIHierarchyObject*)
{
    FinishDroneComposition(true);
    // Indexed by mode, with modes 0 and 3 sharing a code. A mode outside 0 to 3 posts nothing and
    // the window stays open, although the drone composition has been finished by then.
    static const int CODES[4] = {48, 58, 127, 48};
    if (mode >= 0 && mode < 4)
        PostLeave(CODES[mode]);
}

void CEquipWnd::OnReturn(CGUIHierarchyObject*)
{
    RevertAttributes();
    FinishDroneComposition(true);
    PostLeave(mode == 3 ? 119 : 47);
}

void CEquipWnd::OnReturnToBriefing(CGUIHierarchyObject*)
{
    // Tested here as well as by the button's visibility, because OnKeyDown calls this handler
    // directly.
    if (mode != 1)
        return;
    RevertAttributes();
    FinishDroneComposition(true);
    PostLeave(60);
}

void CEquipWnd::OnStart(CGUIHierarchyObject*)
{
    if (mode != 1 && mode != 2)
        return;
    RevertAttributes();
    PostLeave(mode == 1 ? 57 : 125);
}

void CEquipWnd::OnToManufacture(CGUIHierarchyObject*)
{
    FinishDroneComposition(true);
    PostLeave(50);
}

void CEquipWnd::OnNameChanged(CGUIHierarchyObject* sender)
{
    const CGUIWnd* box = AsWnd(sender);
    CGUIWnd* button = FrameControl("ButtonSetName");
    // The box matters only while something is being composed. From then on the button follows the
    // text: an empty name disables it, so an item cannot be confirmed nameless through the button.
    if (!box || !button || !IsComposing())
        return;
    if (box->GetCaption().GetText().IsEmpty())
        button->Disable();
    else
        button->Enable();
}

void CEquipWnd::OnSortChanged(CGUIHierarchyObject*)
{
    RefreshStore();
}

// A key with its own case returns 0 even when it found nothing to do, so the base class sees only
// keys that reach the default case and are not squad digits.
int CEquipWnd::OnKeyDown(int key, int repeat, int flags)
{
    switch (key) {
    case KEY_BACKSPACE:
        // Also while the manufacture button is hidden.
        OnToManufacture(nullptr);
        return 0;
    case KEY_ESCAPE:
        // The order is the priority: an open composition is cancelled before the window itself is
        // left. The first usable button acts and the rest are not tried, so one press undoes one
        // thing.
        for (const char* name : {"ButtonCancelCompose", "ButtonReturn", "ButtonReturnToBriefing"})
            if (IsButtonUsable(name)) {
                if (std::strcmp(name, "ButtonCancelCompose") == 0)
                    CancelItemComposition(true);
                else if (std::strcmp(name, "ButtonReturn") == 0)
                    OnReturn(nullptr);
                else if (std::strcmp(name, "ButtonReturnToBriefing") == 0)
                    OnReturnToBriefing(nullptr);
                return 0;
            }
        return 0;
    case KEY_TAB:
        if (auto* sheet = dynamic_cast<CGUITabSheet*>(FindChild("TabSheet horizontal")); sheet && !sheet->IsHidden())
            SelectNextPage(sheet, IsShiftDown());
        return 0;
    case 13:
        if (IsComposing() && !IsDroneComposing()) {
            // The naming of the composed item, as its button does it.
            FinishItemComposition();
            return 0;
        }
        // Enter pressed in the active nickname box belongs to the text and must not start the
        // mission.
        if (const CGUIWnd* nick = AsWnd(FindChild("EditboxNick")); nick && nick->IsActive())
            return 0;
        if (IsButtonUsable("ButtonStart"))
            OnStart(nullptr);
        return 0;
    case KEY_LEFT:
    case KEY_RIGHT:
        if (CGUIListBox* list = AvailableList(); list && list->IsActive())
            StepList(list, key == KEY_RIGHT);
        return 0;
    case KEY_UP:
    case KEY_DOWN:
        // The arrows act only while the store list is active and the sheet is not hidden; a window
        // without a sheet passes this test.
        if (CGUIListBox* list = StoreList(); list && list->IsActive() && !(equipSheet && equipSheet->IsHidden()))
            if (CGUIControl* entry = StepList(list, key == KEY_DOWN)) {
                // The entry's item becomes the selection, shown in detail and highlighted.
                auto* control = AsWnd(entry->FindChild("ControlItem"));
                if (control && equipment) {
                    const int kind = GetControlSlotKind(control);
                    SelectItem(equipment->GetItemAt(kind, control->GetTag()), kind, control->GetTag(), true);
                }
            }
        return 0;
    case 112:
        OnGlossary(nullptr);
        return 0;
    case 33:
    case 34:
        // The previous or next token squad, wrapping.
        if (CBarracks* barracks = Barracks()) {
            const int count = CBarracks::TOKEN_SQUAD_COUNT;
            // Stepping back adds count - 1 instead of subtracting 1, since the remainder of a
            // negative number is negative in C++. With four squads, going back from 0 gives (0 +
            // 3) % 4 = 3.
            const int step = key == 33 ? count - 1 : 1;
            SelectTokenSquad((barracks->currentTokenSquadId + step) % count);
        }
        return 0;
    default:
        // Digits count from 1 and squad places from 0, so the key 3 picks place 2.
        if (key >= '1' && key < '1' + SQUAD_PLACES) {
            // The soldier of that squad place; nothing for an empty place.
            if (CGUIWnd* face = CSoldierPanel::GetFaceControl(SquadPlace(key - '1')); face && !face->IsHidden())
                SelectUnit(face->GetTag(), false, true);
            return 0;
        }
        return CTeamScreen::OnKeyDown(key, repeat, flags);
    }
}

// Returns the entry the list moved to, scrolled into view, or null when the list gave none; the
// caller must test it.
CGUIControl* CEquipWnd::StepList(CGUIListBox* list, bool forward)
{
    CGUIControl* entry = forward ? list->SelectNext(true) : list->SelectPrevious(true);
    if (entry)
        list->EnsureVisible(entry);
    return entry;
}

void CEquipWnd::SelectNextPage(CGUITabSheet* sheet, bool backwards)
{
    CGUIRadioButton* tabs = sheet->GetTabList();
    const int count = tabs ? tabs->GetChildCount() : 0;
    if (count <= 0)
        return;
    const int index = sheet->GetSelectedIndex();
    // Wraps at both ends. With three tabs, forward from 2 goes to 0 and backwards from 0 goes to
    // 2; an index of -1 leads forward to 0 and backwards to the last tab.
    tabs->SetItemChecked(backwards ? (index <= 0 ? count - 1 : index - 1) : (index + 1 >= count ? 0 : index + 1), true);
    sheet->ShowSelectedSheet(true);
}

// A control may be handed in more than once before the next frame. It is kept once, as a second
// entry would delete it twice.
void CEquipWnd::DeferDelete(CGUIWnd* control)
{
    if (control && std::find(deferredDeletes.begin(), deferredDeletes.end(), control) == deferredDeletes.end())
        deferredDeletes.push_back(control);
}

void CEquipWnd::DeleteDeferred()
{
    // Every control leaves its parent before any is deleted, so that a control whose parent waits
    // too is not deleted a second time with it.
    const std::vector<CGUIWnd*> controls = std::move(deferredDeletes);
    // The whole list is taken over before anything is deleted, so a control queued by a destructor
    // waits for the next round instead of changing the vector being walked.
    deferredDeletes.clear();
    for (CGUIWnd* control : controls)
        if (CGUIHierarchyObject* parent = control->GetParent())
            parent->RemoveChild(control);
    for (CGUIWnd* control : controls)
        delete control;
}

void CEquipWnd::RemoveStoreEntry(CGUIListBox* list, int position)
{
    // The entry may be the control a drop is being delivered to (an item let go on its own entry
    // comes back to the store as another entry): it leaves the list now and is deleted at the next
    // frame, after the input that reached it has returned.
    CGUIControl* entry = list ? list->GetItem(position) : nullptr;
    if (!entry)
        return;
    // The selection is dropped first, so that the list does not go on pointing at an entry that is
    // about to be deleted.
    if (list->GetSelectedItem() == entry)
        list->SelectItem(-1, false);
    if (CGUIHierarchyObject* parent = entry->GetParent())
        parent->RemoveChild(entry);
    DeferDelete(entry);
}

void CEquipWnd::OnUpdate()
{
    CTeamScreen::OnUpdate();
    // The first frame after a pick-up tells a click's (the item moves with the mouse) from a held
    // drag's.
    if (clickPickUp.control && !clickPickUp.seen && GetDraggedObject() == clickPickUp.control) {
        // Set once for each pick-up, so only the first frame decides; a later change in how the
        // control moves does not alter byClick.
        clickPickUp.seen = true;
        const auto* carried = dynamic_cast<const CGUIDrawable*>(clickPickUp.control);
        clickPickUp.byClick = carried && carried->IsMoving();
    }
    DeleteDeferred();
    // The queue is emptied before it is worked through. A quick-equip that queues another leaves
    // it for the next frame and does not disturb this loop.
    const std::vector<std::pair<int, int>> queued = std::move(queuedQuickEquips);
    queuedQuickEquips.clear();
    for (const auto& [kind, id] : queued)
        QuickEquip(kind, id);
    if (IsComposing())
        equipment->modifier->Rotate(float(GetGUITime()));
    // Rebuilding the faces during a drag could replace the control being dragged, so the flag
    // stays set until the drag ends. It is cleared before the fills, so a request made during them
    // is kept for the next frame. The active unit is selected again afterwards because its face
    // may be a new control.
    if (facesDirty && !GetDraggedObject()) {
        facesDirty = false;
        FillAvailableList();
        FillSquadSlots();
        if (CBarracks* barracks = Barracks())
            SelectUnit(barracks->activeUnitId, true, true);
    }
    // Only modes 1 and 2 show the start button, so the rest is skipped in the others.
    if (mode != 1 && mode != 2)
        return;
    CGUIWnd* start = FindButton("ButtonStart");
    if (!start)
        return;
    const bool empty = squadMembers <= 0;
    // A full squad blocks the start only on a capture or rescue mission: with 8 places, 7 members
    // may start and 8 may not. Should empty and full both hold, which takes a squad without
    // places, the tooltip for empty wins.
    const bool full = captureOrRescueMission && squadMembers >= squadPlaces;
    if (empty || full)
        start->Disable();
    else
        start->Enable();
    // Stays empty when the start is allowed, which wipes the reason shown before. The two reasons
    // are translated under different window names, this window's own and the briefing's.
    olk::CLocString tooltip;
    if (empty) {
        tooltip = olk::CLocString("ID_TOOLTIP_EMPTY_SQUAD");
        itemsvc::Translate(tooltip, GetNameText());
    } else if (full) {
        tooltip = olk::CLocString("ID_TOOLTIP_SQUAD_FULL");
        itemsvc::Translate(tooltip, "BriefingWnd");
    }
    start->SetTooltip(tooltip);
}

// ---- the store list ------------------------------------------------------------------------------

CGUIListBox* CEquipWnd::StoreList() const
{
    // The search begins at the sheet when there is one, so a list of the same name elsewhere in
    // the window is not taken. The cast only lets a const method hand out a control that can be
    // changed.
    CGUIWnd* from = equipSheet ? static_cast<CGUIWnd*>(equipSheet) : const_cast<CEquipWnd*>(this);
    return dynamic_cast<CGUIListBox*>(from->FindChild("Store"));
}

// Rebuilds the store's category filter from the open page and its checked tabs. With rebuild false
// only the filter changes, and the visible items and the list stay as they were.
void CEquipWnd::ApplyCategoryFilter(bool rebuild)
{
    CStore* store = equipment ? equipment->store : nullptr;
    if (!store)
        return;
    store->ClearCategoryFilter(false);
    const auto* tabs = dynamic_cast<const CGUITabSheet*>(sortSheet);
    const CGUIControl* page = tabs ? tabs->GetActiveSheet() : nullptr;
    // Without a tab sheet or an active page the weapons page is assumed.
    const char* pageName = page ? page->GetNameText() : "SheetWeapons";
    const struct
    {
        const char* page;
        const char* tab;
        int category;
    } filters[] = {{"SheetWeapons", "TabFirearms", 14},  {"SheetWeapons", "TabEnergy", 6},
                   {"SheetWeapons", "TabExplosives", 13}, {"SheetWeapons", "TabOtherWeapons", 20},
                   {"SheetDevices", "TabDrugs", 5},       {"SheetDevices", "TabDetection", 3},
                   {"SheetDevices", "TabCamouflage", 1},  {"SheetDevices", "TabDrons", 4},
                   {"SheetDresses", nullptr, 15},         {"SheetDresses", nullptr, 16},
                   {"SheetDresses", nullptr, 21}};
    // A row without a tab applies whenever its page is open, so the dresses page admits 15, 16 and
    // 21 together. On the devices page with only TabDrugs and TabDrons checked, categories 5 and 4
    // are added.
    for (const auto& filter : filters)
        if (std::strcmp(pageName, filter.page) == 0 && (!filter.tab || IsChecked(FindChild(filter.tab))))
            store->AddCategoryFilter(filter.category, false);
    if (rebuild) {
        store->RebuildVisible();
        FillStoreList();
    }
}

// Only the second call asks for a rebuild, so the visible items are worked out once, with both
// filters in place.
void CEquipWnd::RefreshStore()
{
    ApplySlotFilter(false);
    ApplyCategoryFilter(true);
}

CGUIControl* CEquipWnd::AddStoreEntry(CGUIListBox* list, CStoreItem* item, int index)
{
    static const char* const TEMPLATES[] = {"ListboxPanelArmor",      "ListboxPanelHelmet",     "ListboxPanelCirclet",
                                            "ListboxPanelCollar",     "ListboxPanelVambraces",  "ListboxPanelSuit",
                                            "ListboxPanelUpperLimbs", "ListboxPanelLowerLimbs", "ListboxPanelEyes",
                                            "ListboxPanelSkelet"};
    if (!list || !item)
        return nullptr;
    const Equipment* record = item->GetRecord();
    const int kind = record ? record->slotClass : -1;
    // Slot classes 4 to 13 map to the templates at 0 to 9: class 4 gives ListboxPanelArmor and
    // class 9, at index 5, ListboxPanelSuit. Any other class, and an item without a record (-1),
    // uses the plain ListboxPanel.
    const char* name = kind >= 4 && kind <= 13 ? TEMPLATES[kind - 4] : "ListboxPanel";
    CGUIControl* entry = list->AddItem(name, name, item->GetName(), false, false, index);
    // A definition may lack the special template; the plain one is then tried before giving up.
    if (!entry && std::strcmp(name, "ListboxPanel") != 0)
        entry = list->AddItem("ListboxPanel", "ListboxPanel", item->GetName(), false, false, index);
    // The tag is how FillStoreList later recognises which item a row stands for.
    if (entry)
        entry->SetTag(item->storeItemId);
    return entry;
}

CGUIControl* CEquipWnd::CreateItemControl(CGUIWnd* entry, CItem* item, bool useOwnTemplate)
{
    (void)useOwnTemplate;
    if (!entry)
        return nullptr;
    // The entry's placeholder is a clone of the template's item control.
    auto* dummy = dynamic_cast<CDummyItemPanel*>(entry->FindDirectChild("DummyItem"));
    // Without a placeholder in the template a bare CItemPanel is made, so a row still gets a
    // control.
    auto* control = dummy ? static_cast<CDummyItemPanel*>(dummy->Clone()) : new CItemPanel(entry);
    // The copy must not keep the placeholder's name: the labels, the arrow keys and the next fill
    // all look for ControlItem, and DummyItem has to go on meaning the placeholder.
    control->SetName("ControlItem");
    entry->AddChild(control, false);
    control->SetPos(0, 0);
    // The placeholder it copies is hidden once an entry has its control; the copy is shown.
    control->Show();
    // A null item leaves the control without one, for a caller such as FillStoreList that sets it
    // afterwards.
    if (item)
        control->SetItem(item, true);
    return control;
}

void CEquipWnd::SetPercentLabel(CGUIWnd* label, int value)
{
    if (!label)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", value);
    label->SetCaption(Text(text), false);
}

void CEquipWnd::UpdateItemLabels(CGUIWnd* entry, CStoreItem* item)
{
    if (!entry || !item)
        return;
    // Both numbers go through ShownCount, so ammunition kept in rounds appears in clips in either
    // place.
    const int inStore = ShownCount(*item, item->count);
    const int onShip = ShownCount(*item, item->shipped);
    if (CGUIWnd* info = AsWnd(entry->FindChild("LabelInfo"))) {
        char text[48];
        // Shipped comes first: 2 on the ship and 5 in the store read as 2/5. The other count kinds
        // show one number.
        if (countKind == COUNT_BOTH)
            std::snprintf(text, sizeof text, "%d/%d", onShip, inStore);
        else
            std::snprintf(text, sizeof text, "%d", countKind == COUNT_SHIPPED ? onShip : inStore);
        info->SetCaption(Text(text), false);
    }
    if (countKind == COUNT_BOTH)
        if (CGUIWnd* control = AsWnd(entry->FindChild("ControlItem"))) {
            // Only shipped reads as the pressed look, in both places as the checked one.
            control->SetSelectedState(item->count == 0 && item->shipped > 0);
            control->SetTag(item->storeItemId);
        }
    // One plus for each occupied attachment place: three places with two filled give ++. The
    // caption is set even when there are none, as a row that is kept may still show old pluses.
    if (CGUIWnd* addOn = AsWnd(entry->FindChild("LabelAddOn"))) {
        std::string pluses;
        if (item->IsReceptacle())
            for (int i = 0; i < item->GetAttachments().GetCount(); ++i)
                if (item->GetAttachments().GetAt(i))
                    pluses += '+';
        addOn->SetCaption(Text(pluses), false);
    }
}

// Brings the rows in line with the store's visible items in one pass, matching them by tag. All
// rows before position are final. With rows 7, 8, 9 and visible items 7, 9, row 7 is kept, a new 9
// is inserted at place 1, and the old 8 and 9, pushed down, are removed by the loop at the end.
void CEquipWnd::FillStoreList()
{
    CGUIListBox* list = StoreList();
    CStore* store = equipment ? equipment->store : nullptr;
    if (!list || !store)
        return;
    const CGUICmdTarget* dragged = GetDraggedObject();
    // The first change opens one update of the list, so that the removals and insertions lay the
    // list out once, at the end, and a fill that changes nothing lays out nothing.
    bool changed = false;
    const auto change = [&] {
        if (!changed)
            list->BeginUpdate();
        changed = true;
    };
    int position = 0;
    for (size_t v = 0; v < store->visible.size(); ++v) {
        const int index = store->visible[v];
        // The visible list holds indices into items; one out of range or pointing at an empty
        // place is passed over.
        CStoreItem* item = index >= 0 && size_t(index) < store->items.size() ? store->items[size_t(index)].get() : nullptr;
        if (!item)
            continue;
        CGUIControl* entry = list->GetItem(position);
        // The count is the one for the current kind, so an item present only on the ship has no
        // row while store counts are shown. Ammunition gets no row here at all.
        if (item->GetCount(countKind) < 1 || item->IsAmmo()) {
            // Only the item's own row at this very place is removed here. If it has a row further
            // down, that one falls to the loop at the end.
            if (entry && entry->GetTag() == item->storeItemId) {
                // The control being dragged keeps its entry until the drag ends.
                if (dragged && dragged == FromObject(entry->FindChild("ControlItem"))) {
                    ++position;
                } else {
                    change();
                    RemoveStoreEntry(list, position);
                }
            }
            continue;
        }
        bool fresh = false;
        if (!entry || entry->GetTag() != item->storeItemId) {
            change();
            entry = AddStoreEntry(list, item, position);
            if (!entry)
                break;   // the definition has no entry template
            fresh = true;
        }
        // A kept row already has its control and only gets new labels. A new row has none yet, and
        // fresh marks that the item, the tag and the place still have to be set.
        auto* control = dynamic_cast<CDummyItemPanel*>(entry->FindDirectChild("ControlItem"));
        if (!control) {
            control = static_cast<CDummyItemPanel*>(CreateItemControl(entry, nullptr, true));
            fresh = true;
        }
        if (fresh && control) {
            control->SetItem(item, true);
            control->SetTag(item->storeItemId);
            // The control takes over the placeholder's position before the placeholder is hidden,
            // so the template decides where the item sits in the row.
            if (CGUIWnd* dummy = AsWnd(entry->FindDirectChild("DummyItem"))) {
                control->SetPos(dummy->GetPosX(), dummy->GetPosY());
                dummy->Hide();
            }
        }
        UpdateItemLabels(entry, item);
        ++position;
    }
    // What is left beyond position matches no visible item. Removing from the end leaves the
    // places of the other rows unchanged.
    while (list->GetItemCount() > position) {
        change();
        RemoveStoreEntry(list, list->GetItemCount() - 1);
    }
    if (changed)
        list->EndUpdate();   // lays the list out and keeps the top of its view where it was
}

void CEquipWnd::ShowLoad(CGUIWnd* display, int load, int capacity)
{
    if (!display)
        return;
    // The values for a capacity of zero or less, where no share can be computed: the label reads
    // 999% and the bar is full.
    int percent = 999;
    int bar = 100;
    if (capacity > 0) {
        // A load of 30 in 40 gives 75 for both; 50 in 40 gives 125% on the label while the bar
        // stops at 100. Fractions are cut off, and the product is made in long long so that a
        // large load cannot overflow.
        percent = int(static_cast<long long>(load) * 100 / capacity);
        bar = percent > 100 ? 100 : percent;
    }
    if (auto* progress = dynamic_cast<CGUIProgressBar*>(display->FindDirectChild("Progress")))
        progress->SetPercent(bar);
    SetPercentLabel(AsWnd(display->FindDirectChild("LabelScore")), percent);
}

// Without a ship both displays keep what they last showed.
void CEquipWnd::ShowCargoLoad()
{
    const SpaceShip* ship = equipment ? equipment->spaceShip : nullptr;
    if (!ship)
        return;
    ShowLoad(FindButton("MaterialLoad"), ship->storeActual, ship->storeCapacity);
    ShowLoad(FindButton("PeopleLoad"), ship->livingActual, ship->livingCapacity);
}
