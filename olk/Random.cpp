#include "olk/Random.h"

namespace olk {

namespace {
uint32_t s_state = 1;   // as if srand(1) had been called
}

void SRand(uint32_t seed)
{
    s_state = seed;
}

int Rand()
{
    return NextRand(s_state);
}

} // namespace olk
