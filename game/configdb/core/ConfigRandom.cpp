/*
 * Draws from one shared generator, or answers 0 while none exists.
 */
#include "game/configdb/core/ConfigRandom.h"

CRandomGenerator* g_ConfigRandomState = nullptr;

int ConfigRandom(int n)
{
    if (!g_ConfigRandomState)
        return 0;
    return g_ConfigRandomState->GetRandom(n);
}
