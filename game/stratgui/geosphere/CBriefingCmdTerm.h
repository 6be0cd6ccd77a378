#pragma once

// The briefing window's console: one command, "show_debug_resolve_controls", that shows or hides
// the window's debug controls with which a tester ends a mission at once with a chosen result. Lines
// reach it from the application console while the briefing is shown and enabled; its output goes to
// that console. Made by the briefing window (only while "enable_system_console" is set) and owned
// by it as its console interpreter. Main thread only.

#include "libvorrel/gui/dialogs/CmdTerminal.h"

class CBriefingWnd;

class CBriefingCmdTerm : public CmdTerminal<CBriefingCmdTerm>
{
public:
    explicit CBriefingCmdTerm(CBriefingWnd* owner);
    ~CBriefingCmdTerm() override;

    void RegisterCommands() override;
    CBriefingWnd* GetOwner() const { return m_owner; }

    // Flips the owner's debug-resolve controls; 0.
    int OnShowDebugResolveControls(int count, Arg* values);

private:
    CBriefingWnd* m_owner;   // not owned
};
