#pragma once

// The modal dialog that waits for the key or mouse button to bind to a command. It writes the key
// text of what it catches ("Ctrl+Shift+A", "Left Shift", "Right Mouse Button") into its target
// control's text, or empties that text for "ButtonUnassign", and answers 1 when it changed the text,
// 0 for "ButtonCancel". Keys reach it as virtual-key codes; the modifiers held at the time come
// first, in the order Ctrl, Alt, Shift. A run without a target changes nothing and answers 0. Main
// thread only.

#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"

class CGUIDrawable;

class CKeycodeScanDlgWnd : public CGUIDialogWnd
{
public:
    CKeycodeScanDlgWnd(const char* definitionFile, GUIScreen* desktop);
    ~CKeycodeScanDlgWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;

    // Modifier and Windows keys pass on while held (1); every other key is caught (0).
    int OnKeyDown(int key, int repeat, int flags) override;
    // Windows, Application and the side-specific Shift, Ctrl and Alt keys are caught when released,
    // so that a modifier alone can be bound.
    int OnKeyUp(int key) override;
    void OnLeftDownHook(int x, int y) override;
    void OnMiddleDownHook(int x, int y) override;
    void OnRightDownHook(int x, int y) override;

    // The run's extra object: the control (a CGUIDrawable) whose text takes the key.
    void SetExtra(void* extra) override;
    void SetButtons(int bits) override { (void)bits; }   // the buttons are the definition's
    void Cancel(CGUIHierarchyObject* sender = nullptr) override;
    void Unassign(CGUIHierarchyObject* sender = nullptr);
    // Writes the key text of the code with the modifiers held now into the target; answer 1, end.
    void AcceptKey(int key);

    CGUIDrawable* GetTarget() const { return m_target; }

private:
    void SetTargetText(const olk::CAString& text);

    CGUICmdBindingTable m_bindings;      // owned entries
    CGUIDrawable* m_target = nullptr;    // not owned; kept after the run
};
