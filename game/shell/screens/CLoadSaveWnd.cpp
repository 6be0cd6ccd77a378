/*
 * Shows the saves of a profile on a load page and a save page and turns the player's choice into
 * an application command. SetMode picks the page, and the stored mode later picks the command
 * numbers that Cancel, Load and Save post. Open reads and sorts the index before FillLists builds
 * the rows, because Load and Delete use a selected row number directly as a save index. Clicks
 * arrive through the binding table and keys through OnKeyDown, and both end in the same handlers.
 * OnUpdate sets the page's buttons again from the selection and the name box.
 */
#include "game/shell/screens/CLoadSaveWnd.h"
#include "game/shell/dialogs/ShellControls.h"

#include "game/shell/dialogs/GameDateText.h"
#include "game/shell/dialogs/ShellMessageDialog.h"
#include "game/shell/saves/ShellProfileAccess.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"

#include <cstring>

using namespace shell_controls;

namespace {

// The notification of a double click on a row of the lists.
constexpr int DOUBLE_CLICKED = 37;

constexpr const char* ITEM = "ControlItem";
constexpr const char* LOAD_LIST = "ListboxLoad";
constexpr const char* SAVE_LIST = "ListboxSave";
constexpr const char* NAME_BOX = "EditboxSaveName";

// The commands of a mode: cancel, load of a strategic save (a tactical one is one higher), save.
struct ModeCommands
{
    int cancel;
    int load;
    int save;   // -1: the mode does not save
};

// Indexed by mode. Modes 1 and 2 share one row and modes 3 and 4 another, since each pair belongs
// to one system menu; mode 4 loads a strategic save with 110 and a tactical one with 111.
constexpr ModeCommands MODE_COMMANDS[] = {{92, 93, -1}, {102, 104, 103}, {102, 104, 103}, {108, 110, 109}, {108, 110, 109}};

// Null for a mode outside 0 to 4; Cancel, Load and Save then post nothing and leave the window as
// it is.
const ModeCommands* FindMode(int mode)
{
    return mode >= 0 && mode < 5 ? &MODE_COMMANDS[mode] : nullptr;
}

} // namespace

CLoadSaveWnd::CLoadSaveWnd(GUIScreen* desktop)
    : CLoadSaveScreen(desktop)
{
    Hide();
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadSaveWnd::Cancel, CLICKED, "ButtonCancel"));
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadSaveWnd::Load, CLICKED, "ButtonLoad"));
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadSaveWnd::Save, CLICKED, "ButtonSave"));
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadSaveWnd::Delete, CLICKED, "ButtonDelete"));
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadSaveWnd::DoubleClick, DOUBLE_CLICKED, ""));
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadSaveWnd::Sort, VALUE_CHANGED, "RadiobuttonSort"));
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadSaveWnd::LoadSelectionChanged, VALUE_CHANGED, LOAD_LIST));
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadSaveWnd::SaveSelectionChanged, VALUE_CHANGED, SAVE_LIST));
    // Confirming the text in the name box runs the same handler as "ButtonSave".
    m_bindings.push_back(new CGUICmdBinding(this, &CLoadSaveWnd::Save, EDIT_CONFIRMED, NAME_BOX));
}

CLoadSaveWnd::~CLoadSaveWnd()
{
    FreeNamedEntries(m_bindings);
}

const char* CLoadSaveWnd::GetClassName() const
{
    return "CLoadSaveWnd";
}

bool CLoadSaveWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CLoadSaveWnd") == 0;
}

bool CLoadSaveWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGUIWnd::IsDerivedFrom(name);
}

int CLoadSaveWnd::ReadDefinition(Loader& loader)
{
    const int result = CLoadSaveScreen::ReadDefinition(loader);
    SetTextColorState(1);
    return result;
}

// The mode is stored before it is checked, so an unknown one leaves the page as it was but makes
// FindMode return null from then on.
void CLoadSaveWnd::SetMode(int mode)
{
    m_mode = mode;
    const bool load = mode == 0 || mode == 2 || mode == 4;
    if (!load && !IsSaveMode())
        return;
    if (auto* sheets = dynamic_cast<CGUITabSheet*>(FindChild("TabSheetLoadSave")))
        sheets->SelectSheetByName(load ? "SheetLoad" : "SheetSave");
    // These two boxes also mark the current page for OnKeyDown, which reads their visibility and
    // not m_mode. Exactly one of them may be shown.
    ShowChild("CheckboxSave", !load);
    ShowChild("CheckboxLoad", load);
}

// The rows are built from the index as it stands, so loading and sorting must come before
// FillLists. The emptied name box makes OnUpdate disable "ButtonSave" until there is a name again.
void CLoadSaveWnd::Open()
{
    shell_access::LoadIndex(m_saves);
    shell_access::SortSaves(m_saves);
    FillLists();
    if (CGUIEdit* name = GetNameBox())
        name->SetCaption(olk::CLocString(), false);
}

void CLoadSaveWnd::SaveIndex()
{
    shell_access::SaveIndex(m_saves);
}

bool CLoadSaveWnd::Show()
{
    const bool shown = CLoadSaveScreen::Show();
    SetDefaultCursor();
    return shown;
}

bool CLoadSaveWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// Sets all three buttons, so whatever UpdateButtons chose lasts no longer than until the next
// call. Without a list, or with the selected index below 0, Load and Delete are unusable.
void CLoadSaveWnd::OnUpdate()
{
    CLoadSaveScreen::OnUpdate();
    CGUIListBox* list = GetModeList();
    const bool selected = list && list->GetSelectedIndex() >= 0;
    SetPageUsable("ButtonLoad", selected);
    SetPageUsable("ButtonDelete", selected);
    const CGUIEdit* name = GetNameBox();
    SetPageUsable("ButtonSave", name && !name->GetEditText().IsEmpty());
}

// Esc is handled before the page is looked up, so it works even while neither page is marked as
// shown. A known key is consumed even if its button is unusable and nothing happens.
int CLoadSaveWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    key &= 0xFFFF;
    if (key == VK_ESCAPE) {
        if (IsUsable("ButtonCancel"))
            Cancel();
        return 0;
    }
    // With neither box shown there is no page to act on, and the key is passed on as not handled.
    bool load = false;
    if (IsShownChild("CheckboxLoad"))
        load = true;
    else if (!IsShownChild("CheckboxSave"))
        return 1;
    switch (key) {
    case VK_RETURN:
        if (IsUsable(load ? "ButtonLoad" : "ButtonSave")) {
            if (load)
                Load();
            else
                Save();
        }
        return 0;
    case VK_UP:
    case VK_DOWN:
        StepSelection(dynamic_cast<CGUIListBox*>(FindChild(load ? LOAD_LIST : SAVE_LIST)), key == VK_UP);
        return 0;
    case VK_DELETE:
        if (IsUsable("ButtonDelete"))
            Delete();
        return 0;
    default:
        return 1;
    }
}

// Fills both lists whatever the mode, so a later SetMode can change pages without a refill. Rows
// must keep the order of the index: anything that reorders or removes saves has to call this again
// before a row number is used.
void CLoadSaveWnd::FillLists()
{
    using namespace shell_access;
    CGUIListBox* lists[] = {dynamic_cast<CGUIListBox*>(FindChild(SAVE_LIST)),
                            dynamic_cast<CGUIListBox*>(FindChild(LOAD_LIST))};
    for (CGUIListBox* list : lists)
        if (list)
            list->Clear();
    const int count = SaveCount(m_saves);
    for (int index = 0; index < count; ++index) {
        const SSaveInfo* save = GetSave(m_saves, index);
        if (!save)
            break;
        for (CGUIListBox* list : lists) {
            CGUIControl* item = list ? list->AddItem(ITEM, ITEM, olk::CLocString(), false, false, -1) : nullptr;
            if (!item)
                continue;
            SetRowText(item, "Name", save->name);
            // The same test of the save type as in Load: nonzero is a tactical save, zero a
            // strategic one.
            SetRowText(item, "ST", Untranslated(save->saveType != 0 ? "T" : "S"));
            SetRowText(item, "SysTime", FormatLocalTime(save->realTime));
            SetRowText(item, "GameTime", FormatGameDate(save->gameTime));
        }
    }
    for (CGUIListBox* list : lists)
        if (list)
            FinishRows(list);
}

// Goes by the number of saves and not by the selection, which makes it a first setting after a
// deletion until OnUpdate refines it.
void CLoadSaveWnd::UpdateButtons()
{
    const bool any = shell_access::SaveCount(m_saves) > 0;
    if (IsSaveMode()) {
        SetPageUsable("ButtonSave", true);
        SetPageUsable("ButtonLoad", false);
    } else {
        SetPageUsable("ButtonSave", false);
        SetPageUsable("ButtonLoad", any);
    }
    SetPageUsable("ButtonDelete", any);
}

void CLoadSaveWnd::Cancel(CGUIHierarchyObject*)
{
    if (const ModeCommands* commands = FindMode(m_mode))
        Post(commands->cancel);
}

// The save is selected in the manager first, because SelectedSaveType reads that selection. In
// mode 2 a strategic save posts 104 and a tactical one 104 + 1 = 105.
void CLoadSaveWnd::Load(CGUIHierarchyObject*)
{
    const ModeCommands* commands = FindMode(m_mode);
    if (!commands)
        return;
    CGUIListBox* list = GetModeList();
    shell_access::SelectSave(m_saves, list ? list->GetSelectedIndex() : -1);
    const int saveType = shell_access::SelectedSaveType(m_saves);
    Post(commands->load + (saveType != 0 ? 1 : 0));
}

// Mode 0 has the save command -1 and returns here early. If writing fails, nothing is posted and
// the window stays open with the name still in its box.
void CLoadSaveWnd::Save(CGUIHierarchyObject*)
{
    const ModeCommands* commands = FindMode(m_mode);
    if (!commands || commands->save < 0)
        return;
    const CGUIEdit* box = GetNameBox();
    olk::CLocString name;
    if (box)
        name.SetText(box->GetEditText());
    GUIWndManager* manager = GetManager();
    if (manager)
        manager->SetBusyCursor();
    // Of the saving modes, 1 gives type 0 (strategic) and 3 gives type 1 (tactical).
    const int saveType = m_mode <= 2 ? 0 : 1;
    const bool written = shell_access::SaveGame(m_saves, name, this, saveType, false, "");
    // The cursor is reset before the result is looked at, so a failed save does not leave the busy
    // cursor behind.
    if (manager)
        manager->SetDefaultCursor();
    if (written)
        Post(commands->save);
}

void CLoadSaveWnd::Delete(CGUIHierarchyObject*)
{
    CGUIListBox* list = GetModeList();
    const int index = list ? list->GetSelectedIndex() : -1;
    const SSaveInfo* save = shell_access::GetSave(m_saves, index);
    // With no save selected (the key may have found the other page's button) nothing is deleted.
    if (!save)
        return;
    const int answer = shell_message::Run(this, shell_message::BUTTONS_OK_CANCEL, save->name,
                                          olk::CLocString("ID_BODY_TEXT_DELETE_SAVE"));
    if (answer == shell_message::ANSWER_OK)
        shell_access::DeleteSave(m_saves, index);
    // Runs after a refusal too; the rows are then rebuilt from an unchanged index.
    FillLists();
    UpdateButtons();
}

// On the save page the name comes from the name box, which SaveSelectionChanged fills from the
// selected row, so a double click saves under that row's name.
void CLoadSaveWnd::DoubleClick(CGUIHierarchyObject* sender)
{
    if (!IsRow(sender, ITEM))
        return;
    if (m_mode == 0 || m_mode == 2 || m_mode == 4)
        Load();
    else if (IsSaveMode())
        Save();
}

// The position of the checked radio button is the sort kind. The rows are rebuilt so that their
// numbers match the save indexes again.
void CLoadSaveWnd::Sort(CGUIHierarchyObject*)
{
    shell_access::SetSaveSortKind(m_saves, CheckedIndex(this, "RadiobuttonSort"));
    FillLists();
}

// Copies the selected row's name into the name box, ready for an overwriting save. Without a
// selected row, typed text is left alone.
void CLoadSaveWnd::SaveSelectionChanged(CGUIHierarchyObject*)
{
    auto* list = dynamic_cast<CGUIListBox*>(FindChild(SAVE_LIST));
    CGUIControl* item = list ? list->GetSelectedItem() : nullptr;
    CGUIEdit* box = GetNameBox();
    if (!item || !box)
        return;
    if (const CGUIWnd* name = AsWnd(item->FindChild("Name"))) {
        box->SetCaption(name->GetCaption(), false);
        box->PropagateToRoot(true);
    }
}

CGUIListBox* CLoadSaveWnd::GetModeList() const
{
    return dynamic_cast<CGUIListBox*>(FindChild(IsSaveMode() ? SAVE_LIST : LOAD_LIST));
}

CGUIEdit* CLoadSaveWnd::GetNameBox() const
{
    return CGUIEdit::AsEdit(FindChild(NAME_BOX));
}

// Hides the window even when there is no desktop to take the command.
void CLoadSaveWnd::Post(int command)
{
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(command, this);
}

// The search starts at the mode's page because both pages can hold a control of the same name,
// such as "ButtonDelete"; a search from the window could find the other page's.
CGUIWnd* CLoadSaveWnd::PageControl(const char* name) const
{
    const CGUIHierarchyObject* page = FindChild(IsSaveMode() ? "SheetSave" : "SheetLoad");
    return page ? AsWnd(page->FindChild(name)) : nullptr;
}

void CLoadSaveWnd::SetPageUsable(const char* name, bool usable)
{
    SetUsableIf(PageControl(name), usable);
}

bool CLoadSaveWnd::IsUsable(const char* name) const
{
    return shell_controls::IsUsable(AsWnd(FindChild(name)));
}

// A control that the definition lacks counts as not shown.
bool CLoadSaveWnd::IsShownChild(const char* name) const
{
    const CGUIWnd* control = AsWnd(FindChild(name));
    return control && !control->IsHidden();
}

void CLoadSaveWnd::ShowChild(const char* name, bool show)
{
    ShowIf(AsWnd(FindChild(name)), show);
}
