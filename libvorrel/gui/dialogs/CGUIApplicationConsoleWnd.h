#pragma once

#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "olk/CLocString.h"

#include <cstdint>
#include <vector>

class CGUIListBox;
class CGUITerminal;

// The application console: a floating, resizable window read from a definition file, holding a tab
// sheet "_TabSheet" whose pages carry the terminal "Terminal" (console commands), the list box
// "_ConsoleLog" (coloured lines) and the log viewer "TreeLog". It starts hidden; the window manager
// shows and hides it, prints into it and runs the line entered last, which the terminal announces
// by posting command 0. Lines queued with AddPendingLine wait until the console-log tab is selected
// and its list is at its end (or shows all its lines). Both logs clip their lines to their panels. The window lives on the manager's stack, which owns it. Main thread only.
class CGUIApplicationConsoleWnd : public CGUIWnd, public IGUIConsole
{
public:
    // Colour bits of a pending line's attributes; other bits are ignored.
    enum LineAttribute : uint16_t { ATTR_BLUE = 0x10, ATTR_GREEN = 0x20, ATTR_RED = 0x40, ATTR_BRIGHT = 0x80 };

    struct PendingLine
    {
        olk::CLocString text;
        uint16_t attributes = 0;
    };

    // Loads the definition file and opens the window on the desktop's window manager.
    CGUIApplicationConsoleWnd(const char* fileName, GUIScreen* desktop);
    ~CGUIApplicationConsoleWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    bool Show() override;   // the input line becomes active first
    void OnUpdate() override;

    // Operations added by the console, in slot order.
    virtual void RegisterHandlers();
    virtual void FreeHandlers();

    // The console as the window manager sees it.
    CGUIWnd* GetConsoleWindow() override { return this; }
    void Print(const olk::CWString& text, bool hypertext) override;
    olk::CWString GetLastLine() override;

    void OnTabChanged(CGUIHierarchyObject* sender = nullptr);
    void PrintLine(const olk::CLocString& text, bool hypertext);   // the terminal's AddLine
    void AddPendingLine(const olk::CLocString& text, uint16_t attributes);
    // Moves every pending line into the console log in its colour.
    void FlushPending();
    // Each of r, g, b: 255 with the bright bit, 128 without, 0 when its own bit is clear.
    static void AttributeColour(uint16_t attributes, int& r, int& g, int& b);

    CGUITerminal* GetTerminal() const { return m_terminal; }
    CGUIListBox* GetConsoleLog() const { return m_consoleLog; }
    const std::vector<PendingLine>& GetPendingLines() const { return m_pending; }

private:
    void OnLineEntered(CGUIHierarchyObject* sender);

    CGUICmdBindingTable m_bindings;        // owned entries
    CGUITerminal* m_terminal = nullptr;    // not owned: a descendant
    CGUIListBox* m_consoleLog = nullptr;   // not owned: a descendant
    std::vector<PendingLine> m_pending;
};
