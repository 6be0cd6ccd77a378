#pragma once

#include "olk/CWString.h"

class CGUIWnd;

// What the window manager asks of the classes that fill its dialog slots, its console and its
// cursor set. Each is implemented beside a window (or cursor) class of its own and handed to the
// manager; the manager never learns the concrete class.

// A standard dialog that the manager runs modally (the message and input dialogs).
class IGUIModalDialog
{
public:
    virtual ~IGUIModalDialog() = default;
    // The dialog's window: it lives on the manager's window stack, which owns it.
    virtual CGUIWnd* GetDialogWindow() = 0;
    // Shows the dialog at (x, y) with the buttons of kind, runs it until a button ends it and hides
    // it again; the result bits of the buttons pressed. extra is the caller's data for the dialog (the
    // input dialog's string), null for none.
    virtual int DoModal(int kind, int x, int y, const char16_t* caption, const char16_t* text, void* extra) = 0;
};

// The application console: a window that prints lines and hands out the line last entered.
class IGUIConsole
{
public:
    virtual ~IGUIConsole() = default;
    virtual CGUIWnd* GetConsoleWindow() = 0;
    virtual void Print(const olk::CWString& text, bool hypertext) = 0;
    virtual olk::CWString GetLastLine() = 0;
};

// A set of named cursors, one of which is shown.
class IGUICursorSet
{
public:
    virtual ~IGUICursorSet() = default;
    // False when the set has no cursor of that name.
    virtual bool Select(const char* name) = 0;
    // Once per frame on the main thread: hands what the set chose meanwhile to the system.
    virtual void ApplyFrame() {}
};
