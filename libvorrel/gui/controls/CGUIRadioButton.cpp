/*
 * Makes a group of check-box children behave as one choice. A click reaches HandleEvent as an
 * event of the child, which moves m_selected, silently unchecks the others and notifies the
 * parent. RefreshLook picks up a selection from children that are already checked, without
 * notifying. The silent calls matter throughout, because an unchecking that notifies would come
 * back to HandleEvent.
 */
#include "libvorrel/gui/controls/CGUIRadioButton.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"

#include <cstring>

namespace {

// The id of RADIOBUTTON among the child keywords of a CONTROLS section.
constexpr int CHILD_RADIOBUTTON = 14;

}

CGUIRadioButton::CGUIRadioButton(CGUIWnd* parent) : CGUIControl(parent) {}

// m_selected is not taken over, because it points to a child of the source.
CGUIRadioButton::CGUIRadioButton(const CGUIRadioButton& source) : CGUIControl(source) {}

CGUIRadioButton::~CGUIRadioButton() = default;

const char* CGUIRadioButton::GetClassName() const
{
    return "CGUIRadioButton";
}

bool CGUIRadioButton::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIRadioButton") == 0;
}

bool CGUIRadioButton::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUICheckBox* CGUIRadioButton::GetCheckBox(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return CGUICheckBox::AsCheckBox(GetChild(index));
}

int CGUIRadioButton::GetSelectedIndex() const
{
    if (!m_selected)
        return -1;
    // The pointer is compared and not dereferenced, so a selection that has left the group simply
    // gives -1.
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i) == m_selected)
            return i;
    return -1;
}

void CGUIRadioButton::SetItemChecked(int index, bool notify)
{
    if (CGUICheckBox* box = GetCheckBox(index))
        box->Check(notify);
}

void CGUIRadioButton::UncheckAll()
{
    // Unchecking with notification would make HandleEvent check the selected box again.
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUICheckBox* box = GetCheckBox(i))
            box->Uncheck(false);
}

bool CGUIRadioButton::HandleEvent(const char* /*senderName*/, int type, CGUIHierarchyObject* sender)
{
    if (type == CGUICheckBox::CE_CHECKED) {
        int senderIndex = -1;
        for (int i = 0; i < GetChildCount(); ++i)
            if (GetChild(i) == sender)
                senderIndex = i;
        if (senderIndex < 0 || !GetCheckBox(senderIndex))
            return true;   // only the group's own check boxes choose
        // Stored before the notification, so that a receiver asking for the selection gets the new
        // one.
        m_selected = sender;
        for (int i = 0; i < GetChildCount(); ++i) {
            CGUICheckBox* box = GetCheckBox(i);
            if (box && box != sender && box->IsChecked())
                box->Uncheck(false);
        }
        Notify(RE_SELECTION_CHANGED);
    } else if (type == CGUICheckBox::CE_UNCHECKED && sender && sender == m_selected) {
        // Clicking the chosen option leaves it chosen.
        if (CGUICheckBox* box = GetCheckBox(GetSelectedIndex()))
            box->Check(false);
    }
    // True also for event types and senders that the group ignores.
    return true;
}

void CGUIRadioButton::RefreshLook()
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUICheckBox* box = GetCheckBox(i);
        if (!box)
            continue;
        // If no child is checked, an earlier selection stays as it was.
        if (box->IsChecked())
            m_selected = box;
        box->SetRadioMark(true);
    }
    CGUIControl::RefreshLook();
}

void CGUIRadioButton::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_RADIOBUTTON);
}

void CGUIRadioButton::MemoryReport(MemoryUsageReport& report)
{
    MemoryUsageReport parts;
    CGUIControl::MemoryReport(parts);
    report.Merge(parts);
    // m_selected is the one field this class adds to the base.
    report.Add(static_cast<uint32_t>(sizeof(m_selected)), "GUIRadioButton");
}

CGUIControl* CGUIRadioButton::Clone()
{
    return new CGUIRadioButton(*this);
}
