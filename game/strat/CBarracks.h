#pragma once

// The soldiers of the strategic game with their squads. For now: the active squad's number of
// mission slots, the view filter (1 what stays on Earth, 2 what is shipped) and the barracks' copy
// of the clock. Embedded in the strategic game. Main thread.

#include "game/strat/CSquad.h"

#include <cstdint>

class CGameConfigDB;

class CBarracks
{
public:
    void SetConfigDB(CGameConfigDB* database) { m_database = database; }
    CSquad& GetActiveSquad() { return m_activeSquad; }
    // Every soldier and the floor signs leave the scene.
    void ReleaseAllModels() {}
    // Shipped soldiers fit for duty.
    int CountShippedHealthy() const { return 0; }

    int viewFilter = 1;
    int32_t clock = 0;
    CGameConfigDB* GetConfigDB() const { return m_database; }

private:
    CGameConfigDB* m_database = nullptr;   // not owned
    CSquad m_activeSquad;
};
