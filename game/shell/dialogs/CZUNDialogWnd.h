#pragma once

// The game's own modal dialogs. CResizableDlgWnd is the base of the dialogs with a body text: the
// dialog keeps the place its definition gives it, shows the caption in "_Caption" and the body in
// its body control, and selects the default cursor when shown. CZUNDialogWnd is the message and
// question dialog (dialog kind 4): the run's flags choose its buttons, icons and "do not show again"
// box, and its answer is a bit set naming the button pressed (Cancel 0x1, OK 0x2, Yes 0x4, No 0x8,
// close request 0x80, the ticked box 0x200, Confirm 0x400, ChangeAnyways 0x800, UnassignOld 0x1000).
// Enter, Esc, Y and N press the buttons as a player would. Main thread only.

#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"

#include <cstdint>

class CGUIDrawable;

class CResizableDlgWnd : public CGUIDialogWnd
{
public:
    CResizableDlgWnd(const char* definitionFile, GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    // The position is not used. An empty caption or body is translated from its key in the string
    // table named after the dialog; both are then shown as they stand. The body control takes the
    // height of its text (plus its text margin above and below) and the dialog grows or shrinks by as
    // much, between its designed height and its maximum; an empty body brings back the designed
    // height. The controls anchored to the bottom move with it.
    void SetContent(int x, int y, const olk::CLocString& caption, const olk::CLocString& text) override;
    bool Show() override;   // and the default cursor

    // Adds 0x200 while the "do not show again" box is ticked, then ends the run.
    void EndModal() override;

    int GetDesignedBodyHeight() const { return m_designedBodyHeight; }
    CGUIDrawable* GetBodyControl() const { return m_body; }

    static constexpr int ANSWER_DO_NOT_SHOW_AGAIN = 0x200;

    // A control that a flag of the run shows.
    struct FlagControl
    {
        int flag;
        const char* name;
    };

protected:
    // The layout set-up: the designed size is the minimum, the designed width and maxHeight the
    // maximum; the direct children other than the named ones keep their distance from the bottom
    // edge, and stretch is the one that grows with the height instead (null: none).
    void InitLayout(int maxHeight, const char* const* fixedChildren, int fixedCount, const char* stretch);
    // The set-up shared by the dialogs: the answer starts at 0; with the check-box flag the box shows,
    // unticked, else it hides; each flagged button shows and the others hide; each flagged icon under
    // "LabelIcon" shows and the others hide.
    void SetUpControls(int bits, const FlagControl* buttons, int buttonCount, const FlagControl* icons);

    int32_t m_designedBodyHeight = 0;
    CGUIDrawable* m_body = nullptr;    // not owned: a child
    CGUIWnd* m_listBox = nullptr;      // not owned: a child; null without one
};

class CZUNDialogWnd : public CResizableDlgWnd
{
public:
    enum Answer
    {
        ANSWER_CANCEL = 0x1, ANSWER_OK = 0x2, ANSWER_YES = 0x4, ANSWER_NO = 0x8, ANSWER_CLOSE = 0x80,
        ANSWER_CONFIRM = 0x400, ANSWER_CHANGE_ANYWAYS = 0x800,
        ANSWER_UNASSIGN_OLD = 0x1000,
    };
    // Flags of a run beside the answers' buttons: the icons shown under "LabelIcon".
    enum IconFlag { ICON_ALERT = 0x2000, ICON_BAN = 0x4000, ICON_EVENT = 0x8000 };
    static constexpr int MAX_HEIGHT = 300;   // a taller body is cut off

    CZUNDialogWnd(const char* definitionFile, GUIScreen* desktop);
    ~CZUNDialogWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Every key is consumed.
    int OnKeyDown(int key, int repeat, int flags) override;

    // The run's flags: the answer starts at 0; each flagged button, icon and the check box (shown
    // unticked) appear, the others hide; 0x80 lets a close request end the run (kept for later runs).
    void SetButtons(int bits) override;
    void Confirm(CGUIHierarchyObject* sender = nullptr) override;   // 0x400
    void OK(CGUIHierarchyObject* sender = nullptr);                 // 0x2
    void ChangeAnyways(CGUIHierarchyObject* sender = nullptr);      // 0x800
    void UnassignOld(CGUIHierarchyObject* sender = nullptr);        // 0x1000

private:
    bool IsUsable(const char* name) const;

    CGUICmdBindingTable m_bindings;   // owned entries
};
