/*
 * Moves an index through the Phase table, translates it to a phase number and saves it.
 */
#include "game/strat/core/CGamePhaseManager.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/records/strat/RecordKeys.h"

int CGamePhaseManager::AdvanceGamePhase()
{
    const int rows = g_GameConfigDB ? g_GameConfigDB->phaseTable.Count() : 0;
    // With 12 rows, index 10 becomes 11 and then stays there; the result is the row count, not the
    // new index.
    if (currentGamePhase + 1 < rows)
        ++currentGamePhase;
    return rows;
}

int CGamePhaseManager::GetPhaseNumber() const
{
    if (!g_GameConfigDB)
        return 0;
    const CPhaseRecord* row = g_GameConfigDB->phaseTable.GetAt(currentGamePhase);
    return row ? row->phaseCode : 0;
}

bool CGamePhaseManager::IsStoryPhase() const
{
    // Number 9 is not a story phase, and neither is the 0 that stands for no row.
    switch (GetPhaseNumber()) {
    case 4: case 5: case 6: case 7: case 8: case 10:
        return true;
    default:
        return false;
    }
}

int CGamePhaseManager::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // Without the state bit the stream is left untouched.
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(reckey::Open(flags, stream, "GamePhaseManager", fieldName));
    RECORD_KEY(reckey::Int(flags, stream, "currentGamePhase", currentGamePhase));
    return reckey::Close(flags, stream, "GamePhaseManager");
}
