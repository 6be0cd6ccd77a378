/*
 * Keeps at most one animation system alive, tracked by one static pointer.
 */
#include "game/shell/CBasicAnimSystem.h"

void CBasicAnimSystem::Create(int mode)
{
    Destroy();
    s_instance = new CBasicAnimSystem(mode);
}

void CBasicAnimSystem::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}
