/*
 * Shows the player profiles in a list and lets the player pick, create, delete or sort them. The
 * mode steers most handlers: it decides which container is visible, what a selected row does and
 * which command ends the window. Events enter through HandleEvent and reach the handlers by the
 * binding table the constructor fills; OnKeyDown calls some of the same handlers directly. Row
 * numbers double as profile indices, so the list has to keep the manager's order. Set the mode and
 * the manager before Refresh, which reads both. Leaving runs through Post, which hides the window
 * and sends a command to the desktop.
 */
#include "game/shell/screens/CProfilesWnd.h"
#include "game/shell/dialogs/ShellControls.h"

#include "game/shell/dialogs/ShellMessageDialog.h"
#include "game/shell/saves/ShellProfileAccess.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/lists/CGUIListBox.h"

#include <cstring>

using namespace shell_controls;

namespace {

constexpr int DOUBLE_CLICKED = 28;

constexpr const char* LIST = "ListboxProfiles";
constexpr const char* ITEM = "ControlItem";
constexpr const char* EDITBOX = "Editbox";
constexpr const char* TUTORIAL = "CheckboxRunTutorial";

} // namespace

CProfilesWnd::CProfilesWnd(GUIScreen* desktop)
    : CProfilesScreen(desktop)
{
    Hide();
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::NewProfile, CLICKED, "ButtonNewGame"));
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::SelectGame, CLICKED, "ButtonSelectGame"));
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::Delete, CLICKED, "ButtonDeleteGame"));
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::Back, CLICKED, "ButtonBack"));
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::Create, CLICKED, "ButtonOK"));
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::Cancel, CLICKED, "ButtonCancel"));
    // Confirming the name in the edit box takes the same path as the OK button.
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::Create, EDIT_CONFIRMED, EDITBOX));
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::DoubleClick, DOUBLE_CLICKED, ""));
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::Sort, VALUE_CHANGED, "RadiobuttonSort"));
    m_bindings.push_back(new CGUICmdBinding(this, &CProfilesWnd::SelectionChanged, VALUE_CHANGED, LIST));
}

CProfilesWnd::~CProfilesWnd()
{
    FreeNamedEntries(m_bindings);
}

const char* CProfilesWnd::GetClassName() const
{
    return "CProfilesWnd";
}

bool CProfilesWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CProfilesWnd") == 0;
}

bool CProfilesWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGUIWnd::IsDerivedFrom(name);
}

int CProfilesWnd::ReadDefinition(Loader& loader)
{
    // The base class has to read the definition first: the check box looked up below is found
    // among the window's children.
    const int result = CProfilesScreen::ReadDefinition(loader);
    SetTextColorState(1);
    if (CGUICheckBox* tutorial = CGUICheckBox::AsCheckBox(FindChild(TUTORIAL)))
        tutorial->SetChecked(true, false);
    return result;
}

// A value outside the three modes is stored but leaves the containers as they are. The list and
// the name box are not refilled here; that is left to Refresh.
void CProfilesWnd::SetMode(int mode)
{
    m_mode = mode;
    if (mode == MODE_SELECT) {
        ShowContainers(true);
    } else if (mode == MODE_NEW_PROFILE || mode == MODE_NEW_GAME) {
        ShowContainers(false);
        FocusEditbox();
    }
}

// The order counts: FillList empties the list, SelectCurrent then sets the selection, and
// ShowDifficulty reads that selection.
void CProfilesWnd::Refresh()
{
    FillList();
    SelectCurrent();
    FillEditbox();
    ShowDifficulty();
}

bool CProfilesWnd::Show()
{
    const bool shown = CProfilesScreen::Show();
    SetDefaultCursor();
    return shown;
}

bool CProfilesWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CProfilesWnd::OnUpdate()
{
    CProfilesScreen::OnUpdate();
    // A missing list counts as no selection, so the buttons are switched off.
    CGUIListBox* list = GetList();
    const bool selected = list && list->GetSelectedIndex() >= 0;
    SetUsable("ButtonNewGame", selected);
    SetUsable("ButtonDeleteGame", selected);
    SetUsable("ButtonSelectGame", selected);
}

int CProfilesWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    // Only the low 16 bits name the key: 0x1000D & 0xFFFF is 0x0D, which is VK_RETURN.
    switch (key & 0xFFFF) {
    case VK_RETURN:
        // The key obeys the same usable state as the button it stands for. In MODE_NEW_PROFILE
        // Enter does nothing here, yet it still counts as handled.
        if (m_mode == MODE_SELECT && IsUsable("ButtonSelectGame"))
            Post(10);
        else if (m_mode == MODE_NEW_GAME && IsUsable("ButtonOK"))
            Create();
        return 0;
    case VK_ESCAPE:
        if (m_mode == MODE_SELECT)
            Back();
        else
            Cancel();
        return 0;
    case VK_UP:
    case VK_DOWN:
        StepSelection(GetList(), (key & 0xFFFF) == VK_UP);
        return 0;
    case VK_INSERT:
        if (IsUsable("ButtonNewGame"))
            NewProfile();
        return 0;
    case VK_DELETE:
        if (IsUsable("ButtonDeleteGame"))
            Delete();
        return 0;
    default:
        return 1;
    }
}

void CProfilesWnd::FillList()
{
    using namespace shell_access;
    CGUIListBox* list = GetList();
    if (!list)
        return;
    // The rows are rebuilt from scratch; without the clearing, each refill would append the
    // profiles again.
    list->Clear();
    const int count = ProfileCount(m_profiles);
    for (int index = 0; index < count; ++index) {
        ProfileView profile;
        if (!GetProfileView(m_profiles, index, profile))
            continue;
        CGUIControl* item = list->AddItem(ITEM, ITEM, olk::CLocString(), false, false, -1);
        if (!item)
            break;
        SetRowText(item, "LabelDiff", Untranslated(DifficultyText(profile.difficulty)));
        SetRowText(item, "LabelName", profile.name);
        SetRowText(item, "LabelSystemTime", FormatLocalTime(profile.creationTime));
        SetRowText(item, "LabelGameTime", FormatLocalTime(profile.lastModified));
    }
    FinishRows(list);
}

void CProfilesWnd::SelectCurrent()
{
    CGUIListBox* list = GetList();
    if (!list)
        return;
    const int current = shell_access::CurrentProfile(m_profiles);
    // The creating modes start with no row selected, even when there is a current profile; -1
    // stands for none.
    list->SelectItem(m_mode == MODE_SELECT && current >= 0 ? current : -1, false);
}

void CProfilesWnd::FillEditbox()
{
    CGUIEdit* edit = GetEditbox();
    if (!edit)
        return;
    using namespace shell_access;
    const int current = CurrentProfile(m_profiles);
    ProfileView profile;
    // The index is tested first, so no view is requested for a missing current profile. With no
    // readable current profile the box offers "Default" in every mode; otherwise MODE_SELECT shows
    // its name and the creating modes start with an empty box.
    if (current < 0 || !GetProfileView(m_profiles, current, profile))
        edit->SetCaption(Untranslated("Default"), false);
    else if (m_mode == MODE_SELECT)
        edit->SetCaption(profile.name, false);
    else
        edit->SetCaption(olk::CLocString(), false);
    // A name box that already has the focus takes it again, which selects the whole new text: the
    // player's first key replaces "Default" instead of writing before it.
    if (m_mode != MODE_SELECT && edit->IsActive())
        edit->Activate(false);
}

void CProfilesWnd::ShowDifficulty()
{
    CGUIListBox* list = GetList();
    auto* difficulty = dynamic_cast<CGUIRadioButton*>(FindChild("RadiobuttonDifficulty"));
    shell_access::ProfileView profile;
    // The radio button follows the selected row, not the current profile, and keeps its old
    // setting when no view can be read for that row.
    if (list && difficulty && shell_access::GetProfileView(m_profiles, list->GetSelectedIndex(), profile))
        difficulty->SetItemChecked(profile.difficulty, true);
}

// Does the same steps as SetMode(MODE_NEW_PROFILE), so a change to one has to be made in the
// other.
void CProfilesWnd::NewProfile(CGUIHierarchyObject*)
{
    m_mode = MODE_NEW_PROFILE;
    ShowContainers(false);
    FocusEditbox();
}

void CProfilesWnd::SelectGame(CGUIHierarchyObject*)
{
    // Nothing is selected here, because SelectionChanged has already made the chosen row the
    // current profile.
    Post(10);
}

void CProfilesWnd::Delete(CGUIHierarchyObject*)
{
    using namespace shell_access;
    CGUIListBox* list = GetList();
    // The index is taken before the question is asked, and the same index is used for the deletion
    // after it.
    const int index = list ? list->GetSelectedIndex() : -1;
    ProfileView profile;
    // Without a selected profile there is nothing to ask about.
    if (!GetProfileView(m_profiles, index, profile))
        return;
    const int answer = shell_message::Run(this, shell_message::BUTTONS_OK_CANCEL, profile.name,
                                          olk::CLocString("ID_BODY_TEXT_DELETE_PROFILE"));
    if (answer == shell_message::ANSWER_OK)
        DeleteProfile(m_profiles, index);
    // The refill also follows a cancelled question, where it just rebuilds the list.
    FillList();
    // The list and the name box show the profile that is current now: after deleting the current
    // profile that is none ("Default"), never the name of the profile just deleted.
    SelectCurrent();
    FillEditbox();
    // This sets the buttons at once; the next OnUpdate decides again by the selection, so with
    // profiles left but none selected they go off.
    const bool remaining = ProfileCount(m_profiles) > 0;
    SetUsable("ButtonDeleteGame", remaining);
    SetUsable("ButtonSelectGame", remaining);
}

// In MODE_NEW_PROFILE nothing is posted and the window stays; Cancel is the way back from there.
void CProfilesWnd::Back(CGUIHierarchyObject*)
{
    if (m_mode == MODE_SELECT)
        Post(10);
    else if (m_mode == MODE_NEW_GAME)
        Post(12);
}

void CProfilesWnd::Create(CGUIHierarchyObject*)
{
    CGUIEdit* edit = GetEditbox();
    // A missing edit box gives an empty text and so ends in the same message as an empty name.
    const olk::CWString text = edit ? edit->GetEditText() : olk::CWString();
    if (text.IsEmpty()) {
        shell_message::Run(this, shell_message::BUTTON_CONFIRM, olk::CLocString("ID_CAPTION_EMPTY_PROFILE_NAME"),
                           olk::CLocString("ID_BODY_TEXT_EMPTY_PROFILE_NAME"));
        FocusEditbox();
        return;
    }
    olk::CLocString name;
    name.SetText(text);
    // When the creation fails the window stays open in its mode with the typed name, so the player
    // can try again.
    if (!shell_access::CreateProfile(m_profiles, name, CheckedIndex("RadiobuttonDifficulty"), this))
        return;
    // The command depends on both mode and tutorial box: a new profile posts 23 with the tutorial
    // and 18 without, a new game 22 with it and 17 without.
    if (m_mode == MODE_NEW_PROFILE)
        Post(IsTutorialChecked() ? 23 : 18);
    else if (m_mode == MODE_NEW_GAME)
        Post(IsTutorialChecked() ? 22 : 17);
}

void CProfilesWnd::Cancel(CGUIHierarchyObject*)
{
    if (m_mode == MODE_SELECT) {
        Post(10);
    } else if (m_mode == MODE_NEW_PROFILE) {
        // A cancelled new profile does not leave the window: it goes back to the select part,
        // while the other two modes post a command.
        m_mode = MODE_SELECT;
        ShowContainers(true);
    } else if (m_mode == MODE_NEW_GAME) {
        Post(12);
    }
}

void CProfilesWnd::DoubleClick(CGUIHierarchyObject* sender)
{
    if (!IsRow(sender, ITEM))
        return;
    if (m_mode == MODE_SELECT)
        Post(10);
    else if (m_mode == MODE_NEW_GAME)
        Create();
}

void CProfilesWnd::Sort(CGUIHierarchyObject*)
{
    // The sort kind is set before the refill, since FillList takes the profiles in the order their
    // indices give.
    shell_access::SetProfileSortKind(m_profiles, CheckedIndex("RadiobuttonSort"));
    FillList();
}

void CProfilesWnd::SelectionChanged(CGUIHierarchyObject*)
{
    CGUIListBox* list = GetList();
    if (!list)
        return;
    const int index = list->GetSelectedIndex();
    shell_access::ProfileView profile;
    const bool found = shell_access::GetProfileView(m_profiles, index, profile);
    CGUIEdit* edit = GetEditbox();
    if (m_mode == MODE_SELECT) {
        if (!found)
            return;
        if (edit)
            edit->SetCaption(profile.name, false);
        shell_access::SelectProfile(m_profiles, index);
        ShowDifficulty();
    } else if (m_mode == MODE_NEW_PROFILE) {
        // No row may stay selected while a new profile is named. The test also stops a loop: if
        // clearing the selection raises this event again, the index is -1 and nothing more
        // happens.
        if (index >= 0)
            list->SelectItem(-1, true);
    } else if (m_mode == MODE_NEW_GAME) {
        if (!found)
            return;
        if (edit)
            edit->SetCaption(profile.name, false);
        FocusEditbox();
    }
}

CGUIListBox* CProfilesWnd::GetList() const
{
    // Null when the child is missing or of another type, so callers test the result.
    return dynamic_cast<CGUIListBox*>(FindChild(LIST));
}

CGUIEdit* CProfilesWnd::GetEditbox() const
{
    return CGUIEdit::AsEdit(FindChild(EDITBOX));
}

void CProfilesWnd::Post(int command)
{
    // The window is hidden even when there is no desktop to take the command.
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(command, this);
}

void CProfilesWnd::ShowContainers(bool select)
{
    CGUIWnd* selectPart = AsWnd(FindChild("ContainerSelect"));
    CGUIWnd* newPart = AsWnd(FindChild("ContainerNew"));
    if (select) {
        if (newPart)
            newPart->Hide();
        if (selectPart)
            selectPart->Show();
    } else {
        if (newPart)
            newPart->Show();
        if (selectPart)
            selectPart->Hide();
    }
}

void CProfilesWnd::FocusEditbox()
{
    if (CGUIEdit* edit = GetEditbox())
        edit->PropagateToRoot(true);
}

bool CProfilesWnd::IsUsable(const char* name) const
{
    // The qualifier is needed: inside the class the plain name finds this member, which takes a
    // name and not a window. CheckedIndex below needs it for the same reason.
    return shell_controls::IsUsable(AsWnd(FindChild(name)));
}

void CProfilesWnd::SetUsable(const char* name, bool usable)
{
    SetUsableIf(AsWnd(FindChild(name)), usable);
}

bool CProfilesWnd::IsTutorialChecked() const
{
    const CGUICheckBox* tutorial = CGUICheckBox::AsCheckBox(FindChild(TUTORIAL));
    // A missing check box counts as unticked, so Create then posts the command without the
    // tutorial.
    return tutorial && tutorial->IsChecked();
}

int CProfilesWnd::CheckedIndex(const char* group) const
{
    return shell_controls::CheckedIndex(this, group);
}
