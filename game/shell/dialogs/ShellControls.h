#pragma once

#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "olk/CLocString.h"
#include "platform/PlatKeys.h"

#include <cstring>

// Shows or hides a control of a shell window; a control the definition lacks (null) is left alone.
inline void ShowIf(CGUIWnd* control, bool show)
{
    if (!control)
        return;
    if (show)
        control->Show();
    else
        control->Hide();
}

// What the load/save and profiles windows share of their controls: the event codes and keys they
// answer (each window chooses its own double-click notification), their buttons' use, and their
// lists of rows.
namespace shell_controls {

constexpr int VALUE_CHANGED = 3;
constexpr int CLICKED = 5;
constexpr int EDIT_CONFIRMED = 12;

// The keys the windows answer, by their virtual-key codes.
using plat::VK_DELETE;
using plat::VK_DOWN;
using plat::VK_ESCAPE;
using plat::VK_INSERT;
using plat::VK_RETURN;
using plat::VK_UP;

// Enables or disables a control; a control the definition lacks (null) is left alone, and one
// already in that state is not touched.
inline void SetUsableIf(CGUIWnd* control, bool usable)
{
    if (!control || control->IsDisabled() != usable)
        return;
    if (usable)
        control->Enable();
    else
        control->Disable();
}

// A control the definition has and that is enabled.
inline bool IsUsable(const CGUIWnd* control)
{
    return control && !control->IsDisabled();
}

// The caption of a named child of a list row; a row without that child is left alone.
inline void SetRowText(CGUIHierarchyObject* row, const char* child, const olk::CLocString& text)
{
    if (CGUIWnd* control = CGUIWnd::AsWnd(row->FindChild(child)))
        control->SetCaption(text, false);
}

// The arrow keys move the selection of a list that has the focus (up: the row before).
inline void StepSelection(CGUIListBox* list, bool up)
{
    if (!list || !list->IsActive())
        return;
    if (up)
        list->SelectPrevious(true);
    else
        list->SelectNext(true);
}

// A list's scroll bar and layout follow the rows just filled in.
inline void FinishRows(CGUIListBox* list)
{
    list->UpdateScroll();
    list->UpdateLayout();
}

// A double click counts only on a row of the list, whose controls are named after the row template.
inline bool IsRow(const CGUIHierarchyObject* sender, const char* rowName)
{
    return sender && std::strcmp(sender->GetNameText(), rowName) == 0;
}

// The checked index of a radio group of the window; -1 without the group.
inline int CheckedIndex(const CGUIHierarchyObject* window, const char* group)
{
    const auto* radio = dynamic_cast<const CGUIRadioButton*>(window->FindChild(group));
    return radio ? radio->GetSelectedIndex() : -1;
}

}   // namespace shell_controls
