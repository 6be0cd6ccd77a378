#pragma once

#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstdint>
#include <functional>

class AppServices;

// The modal message box: a caption ("_Caption"), a text and up to seven standard buttons, run by
// DoModal, which returns the pressed buttons as result bits. The kind of a run is a set of the same
// bits: 1..64 show the buttons, 128 makes a press outside the dialog end it with 128. While the
// dialog runs the whole program keeps running: its loop pumps the application's messages (or runs
// the pump a test installs) until a button ends it or the program is asked to quit. The window
// manager delivers input only to its modal window. Main thread only.
class CGUIDialogWnd : public CGUIWnd, public IGUIModalDialog
{
public:
    enum Result
    {
        DR_CANCEL = 1, DR_CONFIRM = 2, DR_YES = 4, DR_NO = 8, DR_ABORT = 16, DR_RETRY = 32, DR_FAIL = 64,
        DR_OUTSIDE = 128,
    };
    static constexpr int BUTTON_CLICKED = 5;   // a button's click notification

    // loadBuiltIn: read the built-in definition "_VRL_DefaultDlgWnd".
    CGUIDialogWnd(GUIScreen* desktop, bool loadBuiltIn);
    // The game's dialogs: the named definition file instead of the built-in text.
    CGUIDialogWnd(const char* definitionFile, GUIScreen* desktop);
    ~CGUIDialogWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void OnPressOutside() override;
    int OnKeyDown(int key, int repeat, int flags) override;   // 0 when the key pressed a button
    void MemoryReport(MemoryUsageReport& report) override;

    // Operations added by the dialog, in slot order.
    virtual void RegisterButtonBindings();
    virtual void ClearBindings();
    virtual void Confirm(CGUIHierarchyObject* sender = nullptr);
    virtual void Cancel(CGUIHierarchyObject* sender = nullptr);
    virtual void Yes(CGUIHierarchyObject* sender = nullptr);
    virtual void No(CGUIHierarchyObject* sender = nullptr);
    virtual void Abort(CGUIHierarchyObject* sender = nullptr);
    virtual void Retry(CGUIHierarchyObject* sender = nullptr);
    virtual void Fail(CGUIHierarchyObject* sender = nullptr);
    virtual void SetExtra(void* extra) { (void)extra; }
    virtual void EndModal();
    virtual void SetButtons(int bits);
    virtual void SetContent(int x, int y, const olk::CLocString& caption, const olk::CLocString& text);

    // The modal run: the OR of the result bits of the buttons pressed (0 when the quit message ended it).
    int DoModal(int kind, int x, int y, const olk::CLocString& caption, const olk::CLocString& text, void* extra);

    // The window manager's side: the dialog is its own window; texts given as UTF-16 are shown as
    // they stand (no key, nothing to translate).
    CGUIWnd* GetDialogWindow() override { return this; }
    int DoModal(int kind, int x, int y, const char16_t* caption, const char16_t* text, void* extra) override;

    // What the modal loop pumps: the application's messages, or (tests) a function run once per pass.
    // Without either the loop cannot wait and DoModal returns at once.
    void SetApp(AppServices* app) { m_app = app; }
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }

    bool IsRunning() const { return m_running; }
    bool ClosesOnOutsideClick() const { return m_closeOnOutsideClick; }
    int GetResult() const { return m_result; }
    CGUIWnd* GetSavedModalWindow() const { return m_savedModalWindow; }
    void SetSavedModalWindow(CGUIWnd* window) { m_savedModalWindow = window; }

    static const char* const DEFAULT_DEFINITION;   // "_VRL_DefaultDlgWnd"
    static const char* const INPUT_DEFINITION;     // "_VRL_InputDlgWnd"

protected:
    struct NoBuiltIn {};
    CGUIDialogWnd(GUIScreen* desktop, NoBuiltIn);   // the set-up without any definition
    void Press(int bit);
    CGUIWnd* VisibleButton(const char* name) const;   // null when missing or hidden
    void RunModalLoop();

    CGUICmdBindingTable m_buttonBindings;   // owned entries
    bool m_running = false;
    bool m_closeOnOutsideClick = false;
    int32_t m_result = 0;
    CGUIWnd* m_savedModalWindow = nullptr;   // not owned

private:
    void SetUp();
    AppServices* m_app = nullptr;              // not owned
    std::function<void()> m_pump;
};
