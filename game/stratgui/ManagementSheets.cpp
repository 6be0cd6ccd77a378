/*
 * Looks up how often an operation was counted; unknown names give 0.
 */
#include "game/stratgui/ManagementSheets.h"

int CManagementSheetBase::Calls(const char* operation) const
{
    const auto found = m_calls.find(operation ? operation : "");
    return found == m_calls.end() ? 0 : found->second;
}
