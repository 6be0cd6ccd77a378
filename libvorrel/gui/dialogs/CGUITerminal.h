#pragma once

#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstdint>
#include <vector>

class CGUIEdit;
class CGUIListBox;

// A text console: an input line (the edit "_EditLine") under a message log (the list box
// "_MessageLog"). An entered line is echoed into the log, kept in a history that the up and down keys
// walk, and reported to the parent as event 12; the exact line "clear log" empties the log instead.
// Both parts are children read with the TERMINAL block. Main thread only.
class CGUITerminal : public CGUIControl
{
public:
    enum TerminalEvent { TE_LINE_ENTERED = 12 };

    explicit CGUITerminal(CGUIWnd* parent);
    // Finds the copied "_EditLine" and "_MessageLog"; the clone starts with an empty history.
    CGUITerminal(const CGUITerminal& source);
    ~CGUITerminal() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // With both parts: empties the log and the input line and forbids ` and ~ in it.
    void RefreshLook() override;
    int ReadChild(Loader& loader) override;   // EDIT, LISTBOX; anything else goes to the window
    void WriteHeader(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    // The input line moves down and widens, the log grows; the log's applied change comes back.
    void OnParentResized(int dx, int dy, int& dw, int& dh, bool restart) override;
    void SetAutoResize(bool on, bool withLog) override;
    CGUIControl* Clone() override;

    // Operations added by the terminal, in slot order.
    virtual void RegisterHandlers();
    virtual void FreeHandlers();
    virtual void AddLine(const olk::CLocString& text, bool hypertext);
    virtual void OnEnter(CGUIHierarchyObject* sender = nullptr);
    virtual void HistoryBack(CGUIHierarchyObject* sender = nullptr);
    virtual void HistoryForward(CGUIHierarchyObject* sender = nullptr);
    virtual void OnEscape(CGUIHierarchyObject* sender = nullptr);

    void ShowHistoryEntry();
    // Makes the input line active along its whole path and shows the terminal.
    void ShowAndFocus();
    const olk::CAString& GetLastLine() const { return m_lastLine; }

    CGUIEdit* GetEditLine() const { return m_editLine; }
    CGUIListBox* GetMessageLog() const { return m_messageLog; }
    const std::vector<olk::CAString>& GetHistory() const { return m_history; }
    int GetHistoryIndex() const { return m_historyIndex; }

private:
    CGUICmdBindingTable m_bindings;        // owned entries
    olk::CAString m_lastLine;
    CGUIEdit* m_editLine = nullptr;        // not owned: a child
    CGUIListBox* m_messageLog = nullptr;   // not owned: a child
    std::vector<olk::CAString> m_history;  // oldest first
    int m_historyIndex = -1;
};

// The base of the text command interpreters. Lines come in through ExecuteLine; answers go to the
// attached terminal or, without one, to the application console through the owner window's manager.
// Besides the line output it offers a printf-style output split into lines, a tokeniser with quoting
// and a typed argument parser. Main thread only (the output and token buffers are shared).
class CmdTermBase : public CGUIConsoleInterpreter
{
public:
    enum ArgType { ARG_INT = 1, ARG_BOOL = 2, ARG_FLOAT = 3, ARG_STRING = 4 };
    static constexpr int OUTPUT_BUFFER_SIZE = 4096;
    static constexpr int TOKEN_BUFFER_SIZE = 1024;

    // One typed argument of ParseArgs. A string value is an owned copy of its token; assigning
    // another frees the previous copy (null stays null).
    class Arg
    {
    public:
        Arg() = default;
        explicit Arg(int32_t argType) : type(argType) {}
        Arg(const Arg&) = delete;
        Arg& operator=(const Arg&) = delete;
        ~Arg() { delete[] m_string; }

        void SetString(const char* text);
        const char* GetString() const { return m_string; }

        int32_t type = 0;
        int32_t intValue = 0;
        bool boolValue = false;
        float floatValue = 0.0f;

    private:
        char* m_string = nullptr;
    };

    CmdTermBase() = default;
    ~CmdTermBase() override = default;

    // 0 when handled; the base knows no command.
    int ExecuteLine(const olk::CWString& line) override;
    virtual int UnknownCommand(const olk::CWString& line);   // prints "???", -1
    virtual void OnHook(int value);
    // No terminal: nothing; a hidden terminal is shown and focused, a shown one hidden.
    virtual void ToggleTerminal();
    virtual void OnFirstHook();
    virtual void OnSecondHook();

    void SetTerminal(CGUITerminal* terminal) { m_terminal = terminal; }
    CGUITerminal* GetTerminal() const { return m_terminal; }
    // The window that uses this interpreter: its manager's console takes the output without a terminal.
    void SetOwnerWindow(CGUIWnd* window) { m_owner = window; }

    void Output(const olk::CLocString& text, bool hypertext);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Each line keeps its line feed; a last part without one is one more line; an empty text none.
    void OutputLines(const char* text, bool hypertext);

    // The next token of text into out (emptied first; at most size - 1 bytes, the rest of a longer
    // token is dropped): the rest of the text, or null when nothing follows.
    static const char* Tokenize(const char* text, char* out, int size);
    static const char* Tokenize(const char* text, olk::CAString& out);
    // count - 1 typed arguments, then the following word as a string into values[count - 1]:
    // 0, or -1 at the first missing or unreadable argument.
    static int ParseArgs(const char* text, int count, Arg* values);
    static bool IsPrefixOf(const olk::CAString& text, const olk::CAString& prefix);
    static void CopyWithoutFirstChar(const olk::CAString& source, olk::CAString& destination);

private:
    CGUITerminal* m_terminal = nullptr;   // not owned
    CGUIWnd* m_owner = nullptr;           // not owned
};
