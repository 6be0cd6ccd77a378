/*
 * Fills a manager's pointer block from the game and reports the block's size.
 */
#include "game/tact/core/CTactMngBase.h"

#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/MemoryUsageReport.h"

void CTactMngBase::Bind(CTactGame* game)
{
    m_game = game;
    m_mainScene = game ? game->GetOwnMainScene() : nullptr;
    for (int slot = 0; slot < TMS_COUNT; ++slot)
        m_managers[slot] = game ? game->GetManager(slot) : nullptr;
}

MemoryUsageReport& CTactMngBase::ReportMemory(MemoryUsageReport& report) const
{
    // Counts the base block alone; fields a derived manager adds are not included.
    report.Add(uint32_t(sizeof(CTactMngBase)), "Managers");
    return report;
}
