#pragma once

// The scroll dialog (dialog kind 3): a long notice whose body scrolls in the list box "ListboxText"
// (the body control "text" inside its "_ScrollPanel"), with jump buttons that name where the player
// wants to go. The run's flags choose the buttons, icons and the "do not show again" box; the answer
// names the button pressed (Confirm 0x400, CenterAndPause 0x800, Equipment 0x1000, Manufacture
// 0x2000, Research 0x4000, Glossary 0x8000, BaseManagement 0x10000, the ticked box 0x200). Enter and
// Esc press Confirm. Main thread only.

#include "game/shell/dialogs/CZUNDialogWnd.h"

class CScrollDlgWnd : public CResizableDlgWnd
{
public:
    enum Answer
    {
        ANSWER_CONFIRM = 0x400, ANSWER_CENTER_AND_PAUSE = 0x800, ANSWER_EQUIPMENT = 0x1000,
        ANSWER_MANUFACTURE = 0x2000, ANSWER_RESEARCH = 0x4000, ANSWER_GLOSSARY = 0x8000,
        ANSWER_BASE_MANAGEMENT = 0x10000,
    };
    enum IconFlag { ICON_ALERT = 0x20000, ICON_BAN = 0x40000, ICON_EVENT = 0x80000 };
    static constexpr int MAX_HEIGHT = 400;   // the list box scrolls the rest

    CScrollDlgWnd(const char* definitionFile, GUIScreen* desktop);
    ~CScrollDlgWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Enter and Esc press Confirm when it is shown and are consumed; other keys pass on.
    int OnKeyDown(int key, int repeat, int flags) override;
    void SetButtons(int bits) override;
    void Confirm(CGUIHierarchyObject* sender = nullptr) override;   // 0x400

    CGUIWnd* GetListBox() const { return m_listBox; }

private:
    CGUICmdBindingTable m_bindings;   // owned entries
};
