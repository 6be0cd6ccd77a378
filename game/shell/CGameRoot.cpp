#include "game/shell/CGameRoot.h"

#include "game/shell/GameLayerSeams.h"

CGameRoot::CGameRoot()
    : m_stratGame(std::make_unique<CStratGameSeam>()), m_tactGame(std::make_unique<CTactGameSeam>())
{
}

// The tactical game goes first: it may still refer to the strategic one.
CGameRoot::~CGameRoot()
{
    m_tactGame.reset();
    m_stratGame.reset();
}

void CGameRoot::SuspendStratGame()
{
    if (m_stratGame)
        m_stratGame->OnSuspend();
}

void CGameRoot::SuspendTactGame()
{
    if (m_tactGame)
        m_tactGame->OnSuspend();
}
