/*
 * Waits for one key or mouse button and writes its key text into a target control. SetExtra
 * supplies that control before input arrives. Key presses, key releases and mouse presses all end
 * in AcceptKey, which formats the code with the modifiers held at that moment, stores 1 as the
 * result and ends the modal run. Unassign takes the same path with an empty text, while Cancel
 * stores 0 and leaves the target alone.
 */
#include "game/shell/dialogs/CKeycodeScanDlgWnd.h"

#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/windows/GUIHotkeys.h"
#include "olk/CWString.h"

#include <cstring>

namespace {

constexpr int MOUSE_LEFT = 1;
constexpr int MOUSE_RIGHT = 2;
constexpr int MOUSE_MIDDLE = 4;

bool IsModifierOrWindowsKey(int key)
{
    // Covers the side-neutral Shift, Ctrl and Alt (16 to 18), the Windows and Application keys (91
    // to 93) and the side-specific modifiers (160 to 165). Holding one must not end the scan: for
    // Ctrl+A, code 17 passes on and code 65 is then caught with Ctrl held.
    return key == 16 || key == 17 || key == 18 || key == 91 || key == 92 || key == 93 || (key >= 160 && key <= 165);
}

bool IsReleaseKey(int key)
{
    // The neutral codes 16 to 18 are left out, so a lone modifier is caught only under a code that
    // tells left from right.
    return key == 91 || key == 92 || key == 93 || (key >= 160 && key <= 165);
}

} // namespace

CKeycodeScanDlgWnd::CKeycodeScanDlgWnd(const char* definitionFile, GUIScreen* desktop)
    : CGUIDialogWnd(definitionFile, desktop)
{
    m_bindings.push_back(new CGUICmdBinding(this, &CKeycodeScanDlgWnd::Cancel, BUTTON_CLICKED, "ButtonCancel"));
    m_bindings.push_back(new CGUICmdBinding(this, &CKeycodeScanDlgWnd::Unassign, BUTTON_CLICKED, "ButtonUnassign"));
}

CKeycodeScanDlgWnd::~CKeycodeScanDlgWnd()
{
    FreeNamedEntries(m_bindings);
}

const char* CKeycodeScanDlgWnd::GetClassName() const
{
    return "CKeycodeScanDlgWnd";
}

bool CKeycodeScanDlgWnd::IsClass(const char* name) const
{
    return name && (std::strcmp(name, "CKeycodeScanDlgWnd") == 0 || std::strcmp(name, "CGUIDialogWnd") == 0);
}

bool CKeycodeScanDlgWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

int CKeycodeScanDlgWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    key &= 0xFFFF;
    if (IsModifierOrWindowsKey(key))
        return 1;
    AcceptKey(key);
    return 0;
}

int CKeycodeScanDlgWnd::OnKeyUp(int key)
{
    key &= 0xFFFF;
    if (!IsReleaseKey(key))
        return 1;
    AcceptKey(key);
    return 0;
}

void CKeycodeScanDlgWnd::OnLeftDownHook(int, int)
{
    AcceptKey(MOUSE_LEFT);
}

void CKeycodeScanDlgWnd::OnMiddleDownHook(int, int)
{
    AcceptKey(MOUSE_MIDDLE);
}

void CKeycodeScanDlgWnd::OnRightDownHook(int, int)
{
    AcceptKey(MOUSE_RIGHT);
}

void CKeycodeScanDlgWnd::SetExtra(void* extra)
{
    // The cast is unchecked: the pointer must have been a CGUIDrawable pointer when it became
    // void*. Null is allowed and makes the run end as a cancel.
    m_target = static_cast<CGUIDrawable*>(extra);
}

void CKeycodeScanDlgWnd::SetTargetText(const olk::CAString& text)
{
    // The key names are ASCII: each byte becomes one character, nothing is translated.
    olk::CWString wide;
    // The step through unsigned char prevents sign extension where char is signed: byte 0xE9
    // becomes 0x00E9, not 0xFFE9.
    for (const char* c = text.c_str(); *c; ++c)
        wide.AppendChar(char16_t(static_cast<unsigned char>(*c)));
    olk::CLocString caption;
    caption.SetText(wide);
    m_target->SetCaption(caption, false);
}

void CKeycodeScanDlgWnd::AcceptKey(int key)
{
    // A run without a target has nowhere to write: it ends as a cancel would.
    if (!m_target) {
        Cancel(nullptr);
        return;
    }
    olk::CAString text;
    KeyText(key, GetModifierFlags(), text);
    SetTargetText(text);
    // The result is set before EndModal, so it is already in place when the run ends.
    m_result = 1;
    EndModal();
}

void CKeycodeScanDlgWnd::Unassign(CGUIHierarchyObject*)
{
    if (!m_target) {
        Cancel(nullptr);
        return;
    }
    SetTargetText(olk::CAString());
    m_result = 1;
    EndModal();
}

void CKeycodeScanDlgWnd::Cancel(CGUIHierarchyObject*)
{
    m_result = 0;
    EndModal();
}
