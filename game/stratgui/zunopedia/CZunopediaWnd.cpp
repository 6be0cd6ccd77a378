/*
 * Shows the game's records on tabbed pages, with item lists grouped under headers that open and
 * close. RefreshActivePage refills a page only when its tag differs from the window's generation
 * number. A list fill is a bracket: BeginListFill notes the selection, AddGroupHeader and AddEntry
 * reuse or create items in order, and EndListFillAndRestore applies the group states, hides the
 * leftovers and selects again. Only one fill can be open at a time, because its list, position and
 * remembered selection are members. Arrow keys, links and restores all end in SelectListItem,
 * which raises the press event that the bound handlers answer.
 */
#include "game/stratgui/zunopedia/CZunopediaWnd.h"

#include "game/equipgui/CDummyItemPanel.h"
#include "game/equipgui/CEquipPanel.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <cstring>
#include <utility>

namespace {

// ReadCustomChild builds a panel for the first two only; the third is in the keyword table but
// gets the same answer as an unknown word.
enum CustomBlock { CB_EQUIP_PANEL = 1, CB_DUMMY_ITEM_PANEL = 2, CB_BUILDING_SCENE_PANEL = 3 };

KeywordTable& CustomBlockTable()
{
    static KeywordTable table = {{CB_EQUIP_PANEL, "EQUIP_PANEL"},
                                 {CB_DUMMY_ITEM_PANEL, "DUMMY_ITEM_PANEL"},
                                 {CB_BUILDING_SCENE_PANEL, "BUILDING_SCENE_PANEL"}};
    return table;
}

// The back command of every caller index.
constexpr int BACK_COMMANDS[CZunopediaWnd::CALLER_COUNT] = {27, 31, 35, 39, 43, 45, 49, 59, 128};

// The data of the hidden items a shorter refill leaves behind: it names no record.
constexpr int LEFTOVER_DATA = -0x7fffffff - 1;

// A null object or name matches nothing. StepSelection relies on the plain true or false to look
// either for a name or for anything but that name.
bool NameIs(const CGUIHierarchyObject* object, const char* name)
{
    return object && name && object->GetName() == name;
}

// Negative when a sorts before b: code unit by code unit, a prefix first.
int CompareUnits(const olk::CWString& a, const olk::CWString& b)
{
    const char16_t* x = a.c_str();
    const char16_t* y = b.c_str();
    if (!x)
        x = u"";
    if (!y)
        y = u"";
    // Stops at the first difference or at the end of a. For "ab" and "abc" x reaches its
    // terminator, so the result is 0 minus 'c', which is negative. The order follows code values
    // and not a language's alphabet: 'Z' (90) comes before 'a' (97).
    while (*x && *x == *y)
        ++x, ++y;
    return int(*x) - int(*y);
}

} // namespace

// Sorts in place by name; ranges of zero or one element are left as they are. Equal names may
// change their relative order, because the swaps move elements across each other.
void SortNamedIndices(std::vector<SNamedIndex>::iterator first, std::vector<SNamedIndex>::iterator last)
{
    // Quicksort on the first element of each range; the shorter part recurses, the longer loops.
    while (last - first > 1) {
        const olk::CWString pivot = first->name.GetText();
        auto store = first;
        // Names below the pivot gather from first + 1 up to store, and the pivot waits at first.
        // For c, a, d, b the pass gives c, a, b, d with store at 2; the swap after it gives b, a,
        // c, d, and c is in its final place.
        for (auto it = first + 1; it != last; ++it)
            if (CompareUnits(it->name.GetText(), pivot) < 0)
                std::swap(*++store, *it);
        std::swap(*first, *store);
        // The shorter part holds at most half of the range, so recursing only there keeps the
        // depth near log2 of the count: about 10 for 1000 names, however unevenly the pivots split
        // them.
        if (store - first < last - (store + 1)) {
            SortNamedIndices(first, store);
            first = store + 1;
        } else {
            SortNamedIndices(store + 1, last);
            last = store;
        }
    }
}

CZunopediaWnd::CZunopediaWnd(GUIScreen* desktop) : CZunopediaScreen(desktop)
{
    SetCustomChildrenByParent(true);
    RegisterBindings();
    SetDummyStyle(1);
    Hide();
}

// The bindings were made with new in RegisterBindings and are held as raw pointers, so the window
// has to free them itself.
CZunopediaWnd::~CZunopediaWnd()
{
    FreeNamedEntries(m_bindings);
}

CGUIWnd* CZunopediaWnd::Make(GUIScreen* desktop)
{
    return new CZunopediaWnd(desktop);
}

const char* CZunopediaWnd::GetClassName() const
{
    return "CZunopediaWnd";
}

bool CZunopediaWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CZunopediaWnd") == 0;
}

bool CZunopediaWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CZunopediaScreen::IsDerivedFrom(name);
}

// Ties control names and event types to handlers. The item names here must match those given to
// AddEntry, since SelectListItem raises its press under the item's name. Each call appends a full
// set, so a second call would double the bindings.
void CZunopediaWnd::RegisterBindings()
{
    using W = CZunopediaWnd;
    auto bind = [this](void (W::*handler)(CGUIHierarchyObject*), int event, const char* control) {
        m_bindings.push_back(new CGUICmdBinding(this, handler, event, control));
    };
    bind(&W::OnReturn, EV_CLICKED, "ButtonReturn");
    bind(&W::OnPageChanged, EV_CHANGED, "TabSheetCategories");
    bind(&W::OnHeaderPressed, EV_PRESSED, HEADER);
    bind(&W::OnHeaderDoubleClick, EV_DOUBLE_CLICK, HEADER);
    bind(&W::OnExpand, EV_CLICKED, "ButtonPlus");
    bind(&W::OnCollapse, EV_CLICKED, "ButtonMinus");
    bind(&W::OnTechnologyPressed, EV_PRESSED, "ItemTechnology");
    bind(&W::OnWeaponPressed, EV_PRESSED, "ItemWeapon");
    bind(&W::OnDevicePressed, EV_PRESSED, "ItemDevice");
    bind(&W::OnArmourPressed, EV_PRESSED, "ItemArmour");
    bind(&W::OnBuildingPressed, EV_PRESSED, "ItemBuilding");
    bind(&W::OnSubRacePressed, EV_PRESSED, "ItemSubRace");
    bind(&W::OnTrainingPressed, EV_PRESSED, "ItemTraining");
    bind(&W::OnAbilityPressed, EV_PRESSED, "ItemAbility");
    bind(&W::OnEventPressed, EV_PRESSED, "ItemEvent");
    // These four buttons share one handler, which tells them apart only by the record number in
    // the sender's tag.
    for (const char* link : {"ButtonResearch", "ButtonMfg", "ButtonHandling", "ButtonFloorplan"})
        bind(&W::OnTechnologyLink, EV_CLICKED, link);
    for (const char* icon : {"Icon1", "Icon2", "Icon3", "Icon4"})
        bind(&W::OnTrainingIcon, EV_DOUBLE_CLICK, icon);
}

bool CZunopediaWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// ---- Definition ----------------------------------------------------------------------------------

int CZunopediaWnd::ReadDefinition(Loader& loader)
{
    const int result = CZunopediaScreen::ReadDefinition(loader);
    // The first showing starts on the technologies; later ones on the page last left.
    if (CGUITabSheet* sheet = GetTabSheet())
        sheet->SelectSheetByName("Technologies");
    return result;
}

// Returns 1 when a panel was read and added, 0 when the keyword is not one of the two panels, and
// -1 when the panel's own definition fails.
int CZunopediaWnd::ReadCustomChild(Loader& loader)
{
    loader.SetKeywordTable(CustomBlockTable());
    const int keyword = loader.ReadKeyword();
    if (keyword != CB_EQUIP_PANEL && keyword != CB_DUMMY_ITEM_PANEL)
        return 0;
    // The panel belongs to the container whose definition is being read, which may be nested
    // inside this window; without one it goes to the window itself.
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    CGUIControl* control = nullptr;
    if (keyword == CB_EQUIP_PANEL)
        control = new CEquipPanel(container);
    else
        control = new CDummyItemPanel(container);
    // The panel has not been added to the container yet, so on failure it is deleted here.
    if (control->ReadDefinition(loader) != 0) {
        delete control;
        return -1;
    }
    container->AddChild(control, true);
    return 1;
}

// ---- Opening, returning, keys ------------------------------------------------------------------

void CZunopediaWnd::SetStratGame(CStratGameSeam* game)
{
    // The cast leaves m_game null when the argument is null or is some other kind of game.
    m_game = dynamic_cast<CStratGame*>(game);
}

bool CZunopediaWnd::Show()
{
    // The forced refill comes before the base class shows the window, so the page appears with
    // current data. It also makes the tags of the other pages stale.
    RefreshActivePage(true);
    const bool shown = CZunopediaScreen::Show();
    SetDefaultCursor();
    return shown;
}

void CZunopediaWnd::OnReturn(CGUIHierarchyObject* sender)
{
    (void)sender;
    // The caller index selects the command that leads back. Index 2 posts 35; an index outside the
    // table leaves the window open and posts nothing.
    if (m_caller < 0 || m_caller >= CALLER_COUNT)
        return;
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(BACK_COMMANDS[m_caller], this);
}

// Returns 0 for the keys handled here and 1 for the others, also for Tab when there are no tabs.
// Escape and the arrows give 0 even when nothing changes.
int CZunopediaWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat, (void)flags;
    switch (key) {
    case KEY_TAB: {
        CGUITabSheet* sheet = GetTabSheet();
        CGUIRadioButton* tabs = sheet ? sheet->GetTabList() : nullptr;
        const int count = tabs ? tabs->GetChildCount() : 0;
        if (count == 0)
            return 1;
        const int selected = tabs->GetSelectedIndex();
        // Both directions wrap around. With 8 tabs, Tab on index 7 gives (7 + 1) % 8 = 0 and
        // Shift+Tab on 0 gives 7. With no tab selected (-1), Tab takes the first and Shift+Tab the
        // last.
        const int next = IsShiftDown() ? (selected <= 0 ? count - 1 : selected - 1) : (selected + 1) % count;
        tabs->SetItemChecked(next, true);
        return 0;
    }
    case KEY_ESCAPE:
        OnReturn();
        return 0;
    case KEY_UP:
    case KEY_DOWN:
        if (CGUIWnd* page = GetActivePage())
            StepSelection(dynamic_cast<CGUIListBox*>(FindControl(page, "ListboxItems")), key == KEY_UP, HEADER, false);
        return 0;
    default:
        return 1;
    }
}

// A page's tag holds the generation of its last fill. If a forced call raises the generation from
// 4 to 5 on Weapons, that page is tagged 5; Devices, still at 4, is refilled on its next refresh,
// while Weapons is skipped until the next forced call.
void CZunopediaWnd::RefreshActivePage(bool forced)
{
    CGUIWnd* page = GetActivePage();
    if (!page)
        return;
    if (forced)
        ++m_generation;
    else if (page->GetTag() == m_generation)
        return;
    page->SetTag(m_generation);
    const olk::CAString& name = page->GetName();
    if (name == "Technologies")
        FillTechnologies();
    else if (name == "Buildings")
        FillBuildings();
    else if (name == "Weapons")
        FillWeapons();
    else if (name == "Devices")
        FillDevices();
    else if (name == "Armours")
        FillArmours();
    else if (name == "Units")
        FillUnits();
    else if (name == "Trainings")
        FillTrainings();
    else if (name == "EventLog")
        FillEventLog();
}

// ---- Page access ---------------------------------------------------------------------------------

CGUITabSheet* CZunopediaWnd::GetTabSheet() const
{
    return dynamic_cast<CGUITabSheet*>(FindDirectChild("TabSheetCategories"));
}

// Searches the tab sheet's page list, so it also finds pages that are not active.
CGUIWnd* CZunopediaWnd::GetPage(const char* name) const
{
    CGUITabSheet* sheet = GetTabSheet();
    CGUIControl* pages = sheet ? sheet->GetSheetList() : nullptr;
    return pages ? AsWnd(pages->FindDirectChild(name)) : nullptr;
}

CGUIWnd* CZunopediaWnd::GetActivePage() const
{
    CGUITabSheet* sheet = GetTabSheet();
    return sheet ? sheet->GetActiveSheet() : nullptr;
}

CGUIListBox* CZunopediaWnd::GetItemList(const char* page) const
{
    return dynamic_cast<CGUIListBox*>(FindControl(GetPage(page), "ListboxItems"));
}

CGUIListBox* CZunopediaWnd::GetDescriptionList(CGUIWnd* page) const
{
    return page ? dynamic_cast<CGUIListBox*>(page->FindDirectChild("ListboxDescription")) : nullptr;
}

// Accepts a null parent, so lookups can be chained and only the final result needs a check.
CGUIWnd* CZunopediaWnd::FindControl(CGUIWnd* parent, const char* name)
{
    return parent ? AsWnd(parent->FindChild(name)) : nullptr;
}

// When the translation service has no text for the key, the text is made from the key itself.
olk::CLocString CZunopediaWnd::Translated(const char* key)
{
    olk::CLocString text(key);
    olk::CWString wide;
    if (IStratServices::Get().Translate("ZunopediaWnd", key, wide))
        text.SetText(wide);
    else
        text.SetTextFromKey();
    return text;
}

void CZunopediaWnd::SetPageCaption(const char* page, const olk::CLocString& text)
{
    if (CGUIWnd* control = GetPage(page))
        control->SetCaption(text, false);
}

// ---- The list machinery --------------------------------------------------------------------------

void CZunopediaWnd::BeginListFill(CGUIListBox* list)
{
    // -1 stands for no selection and makes the restore pick the first visible entry. The
    // remembered name keeps its old value in that case, but the restore does not read it then.
    m_rememberedData = -1;
    if (CGUIControl* selected = list ? list->GetSelectedItem() : nullptr) {
        m_rememberedData = selected->GetTag();
        m_rememberedName = selected->GetName();
    }
    m_fillList = list;
    m_fillPosition = 0;
}

// During a fill of this list, puts the item at the fill position and reuses the one already there
// if its name fits; for other lists it appends. The caller gets null when there is no list or the
// item could not be made, and the position then stays put.
CGUIWnd* CZunopediaWnd::AddListItem(CGUIListBox* list, const char* templateName, const char* itemName,
                                    const olk::CLocString& text, int data, bool relayout)
{
    if (!list)
        return nullptr;
    CGUIControl* item = nullptr;
    if (list == m_fillList) {
        CGUIControl* existing = list->GetItem(m_fillPosition);
        if (existing && (!itemName || existing->GetName() == itemName)) {
            item = existing;
            item->SetCaption(text, false);
            // The item may have been hidden by a closed group or as a leftover of an earlier fill;
            // ApplyGroupStates decides later whether it stays in sight.
            item->Show();
        } else {
            // A different kind of item stands here, so everything from this position on is dropped
            // and the rest of the fill creates new items. Going from the end keeps the lower
            // indices valid. If positions 1 to 3 hold weapons and a header is wanted at 1, then 3,
            // 2 and 1 are removed.
            if (existing)
                for (int i = list->GetItemCount() - 1; i >= m_fillPosition; --i)
                    list->RemoveItem(i);
            item = list->AddItem(templateName, itemName, text, false, false, m_fillPosition);
        }
        if (item)
            ++m_fillPosition;
    } else {
        item = list->AddItem(templateName, itemName, text, false, false, -1);
    }
    if (!item)
        return nullptr;
    if (relayout) {
        // The text is laid out again before its height is read, since the item takes exactly that
        // height.
        if (CGUITextModel* model = item->GetTextModel()) {
            model->Rebuild();
            item->SetHeight(model->GetHeight());
        }
    }
    item->SetTag(data);
    return item;
}

CGUIWnd* CZunopediaWnd::AddBlankListItem(CGUIListBox* list, const char* templateName, const char* itemName,
                                         int data, bool relayout)
{
    return AddListItem(list, templateName, itemName, olk::CLocString(), data, relayout);
}

// Adds at the end and fits the height to the text, whatever fill is open. It does not advance the
// fill position, so an item appended to a list that is being filled would be hidden by EndListFill
// as a leftover.
CGUIWnd* CZunopediaWnd::AppendListItem(CGUIListBox* list, const char* templateName, const char* itemName,
                                       const olk::CLocString& text, int data)
{
    CGUIControl* item = list ? list->AddItem(templateName, itemName, text, false, false, -1) : nullptr;
    if (!item)
        return nullptr;
    if (CGUITextModel* model = item->GetTextModel()) {
        model->Rebuild();
        item->SetHeight(model->GetHeight());
    }
    item->SetTag(data);
    return item;
}

// A group's state is stored nowhere but in its two buttons: a visible minus means open, a visible
// plus means closed. The other methods read it back from the minus button.
void CZunopediaWnd::SetHeaderExpanded(CGUIWnd* header, bool expanded)
{
    CGUIWnd* plus = FindControl(header, "ButtonPlus");
    CGUIWnd* minus = FindControl(header, "ButtonMinus");
    if (plus)
        expanded ? plus->Hide() : (void)plus->Show();
    if (minus)
        expanded ? (void)minus->Show() : minus->Hide();
}

CGUIWnd* CZunopediaWnd::AddGroupHeader(CGUIListBox* list, const olk::CLocString& text)
{
    // Headers carry data 0, which a record may also have; FindEntryByData therefore skips headers
    // by name.
    CGUIWnd* header = AddListItem(list, HEADER, HEADER, olk::CLocString(), 0, false);
    if (!header)
        return nullptr;
    header->Deactivate(false);
    if (CGUIWnd* label = FindControl(header, "NamedItem"))
        label->SetCaption(text, text.GetText().IsEmpty());
    // A reused header keeps its state; a new one takes its template's.
    CGUIWnd* minus = FindControl(header, "ButtonMinus");
    // Setting the state it already shows brings the plus button in line with the minus button. A
    // header without a minus button counts as closed.
    SetHeaderExpanded(header, minus && !minus->IsHidden());
    return header;
}

// The item's own caption stays empty and the text goes to its NamedItem label, the part that
// HighlightEntry marks. The item name picks the handler that a press will reach.
CGUIWnd* CZunopediaWnd::AddEntry(CGUIListBox* list, const char* itemName, const olk::CLocString& text, int data)
{
    CGUIWnd* entry = AddListItem(list, ENTRY, itemName, olk::CLocString(), data, false);
    if (CGUIWnd* label = entry ? FindControl(entry, "NamedItem") : nullptr)
        label->SetCaption(text, text.GetText().IsEmpty());
    return entry;
}

void CZunopediaWnd::EndListFill(CGUIListBox* list)
{
    if (!list)
        return;
    if (list == m_fillList) {
        // Items of a longer earlier fill stay as hidden controls; their data no longer names
        // anything listed, so no search finds them.
        for (int i = m_fillPosition; i < list->GetItemCount(); ++i)
            if (CGUIControl* item = list->GetItem(i)) {
                item->Hide();
                item->SetTag(LEFTOVER_DATA);
            }
        // Closes the fill: from here on AddListItem appends to this list instead of reusing its
        // items.
        m_fillList = nullptr;
    }
    list->ResetScroll();
}

// Without restore, the fill is closed and no entry is selected or pressed.
void CZunopediaWnd::EndListFillAndRestore(CGUIListBox* list, bool restore)
{
    // Has to run before EndListFill, which hides the leftovers; in the other order an open last
    // group would bring them back into sight.
    ApplyGroupStates(list);
    const int remembered = m_rememberedData;
    const olk::CAString rememberedName = m_rememberedName;
    const int oldPosition = list ? list->GetSelectedIndex() : -1;
    // Resets the scroll position, so it comes before any SelectListItem, which scrolls the chosen
    // entry into view.
    EndListFill(list);
    if (!restore || !list)
        return;
    if (remembered == -1) {
        StepSelection(list, false, HEADER, false);
        return;
    }
    const int found = FindEntryByData(list, remembered);
    // An entry inside a closed group is found but not selected, and the search below looks for a
    // visible one instead.
    if (found >= 0 && !list->GetItem(found)->IsHidden()) {
        SelectListItem(list, found);
        return;
    }
    // The shown record is gone or out of sight: the entry of its kind that now stands at its old
    // place or after it, when one is visible; else nothing is selected (and the page, emptied
    // before its fill, shows nothing).
    const int count = list->GetItemCount();
    // With the old selection at index 5, the search tries 5, 6 and so on to the end, never going
    // back to 0 to 4. Hidden leftovers are passed over.
    for (int i = oldPosition < 0 ? 0 : oldPosition; i < count; ++i) {
        CGUIControl* item = list->GetItem(i);
        if (!item->IsHidden() && NameIs(item, rememberedName.c_str())) {
            SelectListItem(list, i);
            return;
        }
    }
    list->SelectItem(-1, false);
}

// Selects the item and then raises its press event, so a selection made by code shows the record
// through the same handler as a click. An index out of range changes nothing.
void CZunopediaWnd::SelectListItem(CGUIListBox* list, int index)
{
    if (!list || index < 0 || index >= list->GetItemCount())
        return;
    CGUIControl* item = list->GetItem(index);
    list->SelectItem(index, true);
    // The press the player would give it: the binding of its kind shows it.
    if (CGUIHierarchyObject* parent = item->GetParent())
        if (CGUICmdTarget* target = CGUICmdTarget::FromObject(parent))
            target->HandleEvent(item->GetName().c_str(), EV_PRESSED, item);
    list->EnsureVisible(item);
}

// Moves to the next visible item whose match with the name equals the last argument; HEADER with
// false means the next entry that is no header. It does not wrap: at either end the selection
// stays as it was.
void CZunopediaWnd::StepSelection(CGUIListBox* list, bool backward, const char* name, bool equal)
{
    if (!list)
        return;
    const int count = list->GetItemCount();
    int index = list->GetSelectedIndex();
    if (index < -1 || index >= count)
        index = -1;
    for (;;) {
        if (backward) {
            // With nothing selected, a backward step starts behind the last item. In header, a, b,
            // header, c it would select c, and a forward step from b also passes the header and
            // selects c.
            if (index < 0)
                index = count;
            --index;
            while (index >= 0 && list->GetItem(index)->IsHidden())
                --index;
            if (index < 0)
                return;
        } else {
            ++index;
            while (index < count && list->GetItem(index)->IsHidden())
                ++index;
            if (index >= count)
                return;
        }
        if (NameIs(list->GetItem(index), name) == equal) {
            SelectListItem(list, index);
            return;
        }
    }
}

// Returns the index of the first entry with this data, hidden ones included, or -1. The leftover
// mark is refused at once, because several hidden items can carry it.
int CZunopediaWnd::FindEntryByData(CGUIListBox* list, int data)
{
    if (!list || data == LEFTOVER_DATA)
        return -1;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        CGUIControl* item = list->GetItem(i);
        if (item->GetTag() == data && !NameIs(item, HEADER))
            return i;
    }
    return -1;
}

void CZunopediaWnd::HighlightEntry(CGUIWnd* entry)
{
    CGUIHierarchyObject* parent = entry ? entry->GetParent() : nullptr;
    if (!parent)
        return;
    // Clears the mark on the labels of all siblings first, so only one entry of the list stays
    // marked.
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (CGUIWnd* item = AsWnd(parent->GetChild(i)))
            if (CGUIWnd* label = FindControl(item, "NamedItem"))
                label->SetSelectedState(false);
    if (CGUIWnd* label = FindControl(entry, "NamedItem"))
        label->SetSelectedState(true);
}

// Shows or hides each item according to the last header above it. With an open header, a, a closed
// header, b, item a is shown and b hidden. Items before the first header count as closed, so a
// list passed here needs a header on top.
void CZunopediaWnd::ApplyGroupStates(CGUIListBox* list)
{
    if (!list)
        return;
    bool expanded = false;
    bool changed = false;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        CGUIControl* item = list->GetItem(i);
        if (NameIs(item, HEADER)) {
            CGUIWnd* minus = FindControl(item, "ButtonMinus");
            expanded = minus && !minus->IsHidden();
            continue;
        }
        // Items already in the right state are left alone, so a pass that changes nothing does not
        // touch the scroll position either.
        if (item->IsHidden() == !expanded)
            continue;
        expanded ? (void)item->Show() : item->Hide();
        changed = true;
    }
    if (changed) {
        const float position = list->GetScrollPosition();
        list->BeginUpdate();
        list->SetScroll(position);
        list->EndUpdate();
    }
}

// ---- Group headers and links -----------------------------------------------------------------

namespace {

// The header a plus or minus button belongs to, and the list that holds it.
CGUIWnd* HeaderOf(CGUIHierarchyObject* button)
{
    CGUIHierarchyObject* header = button ? button->GetParent() : nullptr;
    return NameIs(header, CZunopediaWnd::HEADER) ? CGUIWnd::AsWnd(header) : nullptr;
}

// Climbs through all parents, since an item need not be a direct child of the list. Gives null
// when no list is above it, which ApplyGroupStates accepts.
CGUIListBox* ListOfItem(CGUIHierarchyObject* item)
{
    for (CGUIHierarchyObject* up = item ? item->GetParent() : nullptr; up; up = up->GetParent())
        if (auto* list = dynamic_cast<CGUIListBox*>(up))
            return list;
    return nullptr;
}

} // namespace

void CZunopediaWnd::OnExpand(CGUIHierarchyObject* sender)
{
    if (CGUIWnd* header = HeaderOf(sender)) {
        SetHeaderExpanded(header, true);
        ApplyGroupStates(ListOfItem(header));
    }
}

void CZunopediaWnd::OnCollapse(CGUIHierarchyObject* sender)
{
    if (CGUIWnd* header = HeaderOf(sender)) {
        SetHeaderExpanded(header, false);
        ApplyGroupStates(ListOfItem(header));
    }
}

// Toggles the group: a visible minus button means it is open and gets closed, otherwise it is
// opened.
void CZunopediaWnd::OnHeaderDoubleClick(CGUIHierarchyObject* sender)
{
    CGUIWnd* header = NameIs(sender, HEADER) ? AsWnd(sender) : nullptr;
    if (!header)
        return;
    CGUIWnd* minus = FindControl(header, "ButtonMinus");
    SetHeaderExpanded(header, !(minus && !minus->IsHidden()));
    ApplyGroupStates(ListOfItem(header));
}

// The button's tag holds the data of the record it leads to, looked up in the active page's list.
// When that list has no such entry, the current selection stays.
void CZunopediaWnd::OnTechnologyLink(CGUIHierarchyObject* sender)
{
    CGUIWnd* button = AsWnd(sender);
    CGUIWnd* page = GetActivePage();
    auto* list = dynamic_cast<CGUIListBox*>(FindControl(page, "ListboxItems"));
    if (!button || !list)
        return;
    const int found = FindEntryByData(list, button->GetTag());
    if (found >= 0)
        SelectListItem(list, found);
}

// Works like the technology links, but always searches the Trainings page, whichever page is
// active.
void CZunopediaWnd::OnTrainingIcon(CGUIHierarchyObject* sender)
{
    CGUIWnd* icon = AsWnd(sender);
    CGUIListBox* list = GetItemList("Trainings");
    if (!icon || !list)
        return;
    const int found = FindEntryByData(list, icon->GetTag());
    if (found >= 0)
        SelectListItem(list, found);
}
