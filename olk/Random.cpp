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
    s_state = s_state * 214013u + 2531011u;
    return static_cast<int>((s_state >> 16) & 0x7fff);
}

} // namespace olk
