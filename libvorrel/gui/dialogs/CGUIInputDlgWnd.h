#pragma once

#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"

class CGUIEdit;

// The input box: the message box with a one-line edit ("EditBox") whose text, converted to 8 bits,
// goes back into the caller's string (the extra of DoModal, a CAString) at the end of every run,
// Cancel included: the caller decides by the result. Enter in the edit presses OK, Escape Cancel.
class CGUIInputDlgWnd : public CGUIDialogWnd
{
public:
    explicit CGUIInputDlgWnd(GUIScreen* desktop);
    ~CGUIInputDlgWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    bool Show() override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void RegisterButtonBindings() override;
    void SetExtra(void* extra) override;   // the caller's olk::CAString
    void EndModal() override;
    void SetButtons(int bits) override;    // always OK and Cancel
    void MemoryReport(MemoryUsageReport& report) override;

    virtual void SetContentText(int x, int y, const char* caption, const char* text);

    CGUIEdit* GetEditBox() const { return m_editBox; }

private:
    CGUICmdBindingTable m_inputBindings;   // owned entries
    olk::CAString* m_output = nullptr;     // not owned: the caller's string during a run
    CGUIEdit* m_editBox = nullptr;         // a child
};
