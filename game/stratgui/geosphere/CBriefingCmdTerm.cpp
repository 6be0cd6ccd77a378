/*
 * Binds the console command to a handler that passes the flip on to the owning window;
 * construction registers the command, destruction deletes it, and without an owner the handler
 * does nothing.
 */
#include "game/stratgui/geosphere/CBriefingCmdTerm.h"

#include "game/stratgui/geosphere/CBriefingWnd.h"

CBriefingCmdTerm::CBriefingCmdTerm(CBriefingWnd* owner) : m_owner(owner)
{
    RegisterCommands();
}

CBriefingCmdTerm::~CBriefingCmdTerm()
{
    DeleteCommands();
}

void CBriefingCmdTerm::RegisterCommands()
{
    AddCommand("show_debug_resolve_controls", "", "Flips visibility of debug resolve controls",
               &CBriefingCmdTerm::OnShowDebugResolveControls);
}

int CBriefingCmdTerm::OnShowDebugResolveControls(int /*count*/, Arg* /*values*/)
{
    if (m_owner)
        m_owner->ToggleDebugResolveControls();
    return 0;
}
