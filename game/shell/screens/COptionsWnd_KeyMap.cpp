/*
 * Lets the player rebind keys on the key sheet of the options window. FillKeySheet writes the
 * stored keys onto the buttons and takes a snapshot, which RestoreKeySheet brings back. A click
 * goes through OnKeyButtonClicked, which runs the key scan dialog and hands the button's caption
 * to AssignKey. AssignKey looks for other users of the key, asks about conflicts, changes the map
 * and redraws the entries it touched. The bindings live in the profile manager's map; the captions
 * only show them.
 */
#include "game/shell/screens/COptionsWnd.h"

#include "game/shell/saves/CProfileManager.h"
#include "game/shell/dialogs/ShellMessageDialog.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"

#include <vector>

namespace {

constexpr int KEYCODE_SCAN_DIALOG = 2;
// The mask is 0x1000 + 0x800 + 0x1, so its two upper bits are the same values as the two answers
// below.
constexpr int CONFLICT_BUTTONS = 0x1801;   // Cancel, change anyway, unassign the old
constexpr int ANSWER_CHANGE_ANYWAYS = 0x800;
constexpr int ANSWER_UNASSIGN_OLD = 0x1000;
constexpr int DIALOG_OFFSET_X = 162;
constexpr int DIALOG_OFFSET_Y = 59;

olk::CLocString Untranslated(const char* text)
{
    olk::CLocString caption(text);
    caption.SetTextFromKey();
    return caption;
}

// The text of the key in the table; the key itself when there is no pack or no such entry.
olk::CWString Translated(const GUIScreen* desktop, const char* table, const char* key)
{
    olk::CLocString text(key);
    if (!desktop || !desktop->GetLocalizationPack() || !text.Translate(table, *desktop->GetLocalizationPack()))
        text.SetTextFromKey();
    return text.GetText();
}

olk::CAString KeyTextOf(const CGUIDrawable* button)
{
    olk::CAString text;
    button->GetCaption().GetTextAnsi(text);
    return text;
}

} // namespace

// Replaces the first "%s" only; a text without one comes back unchanged and the value is dropped.
// With "Key %s!" and "A" the match is at i = 4 and the result is "Key " + "A" + "!".
olk::CWString COptionsWnd::InsertIntoText(const olk::CWString& text, const olk::CWString& value)
{
    const char16_t* units = text.c_str();
    const int length = text.GetLength();
    // Stopping one unit early keeps units[i + 1] inside the text; an empty text skips the loop.
    for (int i = 0; i + 1 < length; ++i) {
        if (units[i] == u'%' && units[i + 1] == u's') {
            olk::CWString result;
            result.Append(units, i);
            result.Append(value);
            result.Append(units + i + 2);
            return result;
        }
    }
    return text;
}

void COptionsWnd::FillKeySheet()
{
    if (!m_profiles)
        return;
    CGUIMapList& keyMaps = m_profiles->GetGUIMapList();
    for (int entry = 0; entry < keyMaps.Count(); ++entry)
        RefreshKeyEntry(entry);
    // Filling the sheet again moves the baseline: RestoreKeySheet then goes back to the bindings
    // of that later moment.
    keyMaps.TakeSnapshot();
    // The rows come from the definition: the list sizes its scroll bar to them.
    if (auto* list = dynamic_cast<CGUIListBox*>(FindChild("LisboxGUIMap")))
        list->UpdateLayout();
}

void COptionsWnd::RefreshKeyEntry(int entry)
{
    if (!m_profiles || entry < 0 || entry >= m_profiles->GetGUIMapList().Count())
        return;
    const SubGUIMap& keyMap = m_profiles->GetGUIMapList().GetEntry(entry);
    if (CGUIWnd* button = AsWnd(FindChild(keyMap.guiNamePrimary.c_str())))
        button->SetCaption(Untranslated(keyMap.GetPrimaryKey()), false);
    if (CGUIWnd* button = AsWnd(FindChild(keyMap.guiNameSecondary.c_str())))
        button->SetCaption(Untranslated(keyMap.GetSecondaryKey()), false);
}

void COptionsWnd::RestoreKeySheet()
{
    if (m_profiles)
        m_profiles->GetGUIMapList().RestoreSnapshot();
}

void COptionsWnd::OnKeyButtonClicked(CGUIHierarchyObject* sender)
{
    CGUIWnd* button = AsWnd(sender);
    if (!button || button->GetName() == "_Slider" || !m_profiles)
        return;
    // Only the key buttons take a key: any other control keeps its text.
    if (m_profiles->GetGUIMapList().FindByControlName(button->GetNameText()) < 0)
        return;
    GUIScreen* desktop = GetDesktop();
    GUIWndManager* manager = desktop ? desktop->GetGUIWndManager() : nullptr;
    if (!manager)
        return;
    const olk::CWString current = button->GetCaption().GetText();
    const olk::CWString caption =
        current.IsEmpty() ? Translated(desktop, "KeycodeScanDlgWnd", "ID_CAPTION_NOT_BOUND")
                          : InsertIntoText(Translated(desktop, "KeycodeScanDlgWnd", "ID_CAPTION"), current);
    // The dialog is given the button too, and the new key is read back from the button's caption,
    // not from the answer. With the mouse at (500, 300) the dialog opens at (338, 241).
    const int answer = manager->RunDialog(0, KEYCODE_SCAN_DIALOG, GetMouseX() - DIALOG_OFFSET_X,
                                          GetMouseY() - DIALOG_OFFSET_Y, caption.c_str(), u"", this,
                                          static_cast<CGUIDrawable*>(button));
    if (answer != 0)
        AssignKey(button->GetNameText(), KeyTextOf(button).c_str());
}

// The caller must have checked m_profiles and the index, as AssignKey does; neither is tested
// here.
olk::CWString COptionsWnd::Describe(int entry) const
{
    const SubGUIMap& keyMap = m_profiles->GetGUIMapList().GetEntry(entry);
    return Translated(GetDesktop(), "OptionsWnd", keyMap.displayName.GetKey().c_str());
}

int COptionsWnd::RunConflictDialog(const olk::CWString& conflicts)
{
    const GUIScreen* desktop = GetDesktop();
    olk::CLocString body;
    body.SetText(InsertIntoText(Translated(desktop, "ZUNDialogWnd", "ID_BODY_TEXT_KEYBINDING_CONFLICT"), conflicts));
    return shell_message::RunAt(this, CONFLICT_BUTTONS, GetMouseX() - DIALOG_OFFSET_X, GetMouseY() - DIALOG_OFFSET_Y,
                                olk::CLocString("ID_CAPTION_KEYBINDING_CONFLICT"), body);
}

void COptionsWnd::AssignKey(const char* controlName, const char* keyText)
{
    if (!m_profiles || !controlName)
        return;
    CGUIMapList& keyMaps = m_profiles->GetGUIMapList();
    const int entry = keyMaps.FindByControlName(controlName);
    if (entry < 0)
        return;
    const char* key = keyText ? keyText : "";
    SubGUIMap& keyMap = keyMaps.GetEntry(entry);
    // The entry was found by this control name, so a name that is not the primary button's is
    // taken as the secondary slot.
    const bool primary = keyMap.guiNamePrimary == controlName;
    std::vector<int> users;
    // An empty key clears the slot, so it has no other users to look for and raises no question.
    if (key[0] != 0)
        keyMaps.FindEntriesUsingKey(key, users);
    olk::CWString conflicts;
    // The entry itself still counts as a conflict when its other slot holds the key: with "F" as
    // the secondary key, assigning "F" to the primary slot asks first.
    for (int user : users) {
        // The slot that already has the key is no conflict.
        if (user == entry && (primary ? keyMap.IsPrimaryKey(key) && !keyMap.IsSecondaryKey(key)
                                      : keyMap.IsSecondaryKey(key) && !keyMap.IsPrimaryKey(key)))
            continue;
        if (!conflicts.IsEmpty())
            conflicts.Append(u", ");
        conflicts.Append(Describe(user));
    }
    bool assign = conflicts.IsEmpty();
    if (!assign) {
        const int answer = RunConflictDialog(conflicts);
        if (answer == ANSWER_UNASSIGN_OLD) {
            // The old users lose the key before the new slot gets it. The other way round, this
            // loop would wipe the new binding whenever the entry itself is among the users.
            for (int user : users) {
                SubGUIMap& other = keyMaps.GetEntry(user);
                if (other.IsPrimaryKey(key))
                    other.SetPrimaryKey("");
                if (other.IsSecondaryKey(key))
                    other.SetSecondaryKey("");
                RefreshKeyEntry(user);
            }
            assign = true;
        } else if (answer == ANSWER_CHANGE_ANYWAYS) {
            assign = true;
        }
    }
    if (assign) {
        if (primary)
            keyMap.SetPrimaryKey(key);
        else
            keyMap.SetSecondaryKey(key);
    }
    // This also runs after a refused conflict, because the button may already show the scanned
    // key; the stored one is put back on it.
    RefreshKeyEntry(entry);
}
