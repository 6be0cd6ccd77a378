// The running game's strategic windows made by their own classes, which read their definitions'
// custom blocks, in place of the tests' plain windows (tests/support/PlainGameWindows.cpp).
#pragma once

#include "game/equipgui/CEquipWnd.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/base/CMaterialDialogs.h"
#include "game/stratgui/geosphere/CMyrmecolWnd.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/zunopedia/CZunopediaWnd.h"

// True registers the window classes for the windows the game makes from then on; false puts the
// stand-ins back.
inline void UseStrategicWindowClasses(bool own)
{
    SetGameWindowMaker(GW_MANAGEMENT, own ? &CBaseManagementWnd::Make : nullptr);
    SetGameWindowMaker(GW_ZUNOPEDIA, own ? &CZunopediaWnd::Make : nullptr);
    SetGameWindowMaker(GW_SPACESHIP_CONSTRUCTION, own ? &CSpaceshipConstructionWnd::Make : nullptr);
    SetGameWindowMaker(GW_ASK_MATERIAL, own ? &CAskForMaterialWnd::Make : nullptr);
    SetGameWindowMaker(GW_SEND_MATERIAL, own ? &CSendMaterialWnd::Make : nullptr);
    SetGameWindowMaker(GW_ASK_PEOPLE, own ? &CAskForPeopleWnd::Make : nullptr);
    SetGameWindowMaker(GW_MYRMECOL, own ? &CMyrmecolWnd::Make : nullptr);
    SetGameWindowMaker(GW_TEAM_MANAGEMENT, own ? &CEquipWnd::Make : nullptr);
}
