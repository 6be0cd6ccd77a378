#include "game/tact/scene/CAnimationLink.h"

#include "game/shell/app/CBasicAnimSystem.h"
#include "game/tact/core/CTactGame.h"
#include "olk/LogFacility.h"

float msPerTick = 100.0f;

uint32_t TicksToAnimMs(float ticks)
{
    const float ms = ticks * msPerTick;
    if (!(ms >= 0.0f))
        return 0;
    if (ms >= 4294967295.0f)
        return 0xffffffffu;
    return static_cast<uint32_t>(ms);
}

uint32_t AnimNowMs(int32_t gameTick, float tickRatio)
{
    return TicksToAnimMs(static_cast<float>(gameTick) + tickRatio);
}

CAnimationLink::CAnimationLink(CTactGame* game) : m_game(game)
{
    if (!CBasicAnimSystem::Instance) {
        // Normally the game root made the system already. Made here, a missing parameter file is
        // logged and the mission runs without animation data instead of ending the program.
        olk::CAssertReturnScope returning;
        CBasicAnimSystem::Create(true);
        m_startedHere = true;
        m_made = CBasicAnimSystem::Instance;
    }
    msPerTick = 100.0f;
}

CAnimationLink::~CAnimationLink()
{
    if (m_startedHere && CBasicAnimSystem::Instance && CBasicAnimSystem::Instance == m_made)
        CBasicAnimSystem::Destroy();
}

void CAnimationLink::SetScene(PhysicsScene* scene)
{
    m_scene = scene;
    if (CBasicAnimSystem* system = CBasicAnimSystem::Instance)
        system->SetCollisionScene(scene);
}

void CAnimationLink::SetTickRate()
{
    const float rate = m_game ? m_game->GetDefaultTickRate() : 0.0f;
    if (rate > 0.0f)
        msPerTick = 1000.0f / rate;
}
