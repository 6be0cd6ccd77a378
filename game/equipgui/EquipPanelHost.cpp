/*
 * Each answer goes through the virtual GetStratGame, so a host that overrides only that gets all
 * three, with neutral values before a game exists.
 */
#include "game/equipgui/EquipPanelHost.h"

#include "game/strat/core/CStratGame.h"

CDiplomacy* IEquipPanelHost::GetDiplomacy()
{
    CStratGame* game = GetStratGame();
    return game ? &game->diplomacy : nullptr;
}

bool IEquipPanelHost::IsMyrmecolPhase()
{
    CStratGame* game = GetStratGame();
    return game && game->myrmecolPhase;
}

int IEquipPanelHost::GetClockSeconds()
{
    CStratGame* game = GetStratGame();
    return game ? game->GetClockTime() : 0;
}
