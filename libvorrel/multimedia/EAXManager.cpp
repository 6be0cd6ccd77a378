/*
 * Routing answers true whatever its arguments; releasing and shutting down, also from the
 * destructor, change nothing.
 */
#include "libvorrel/multimedia/EAXManager.h"

EAXManager::EAXManager() = default;

EAXManager::~EAXManager()
{
    Shutdown();
}

bool EAXManager::RouteSource(int, int, int, bool, bool)
{
    return true;   // disabled: nothing to route
}

void EAXManager::ReleaseSlotRefs(int, int)
{
}

void EAXManager::Shutdown()
{
}
