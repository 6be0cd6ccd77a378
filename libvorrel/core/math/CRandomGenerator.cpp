#include "libvorrel/core/math/CRandomGenerator.h"

namespace {

constexpr int RANDOM_MAX = 32767;
constexpr int SMALL_LIMIT = RANDOM_MAX / 4;   // 8191: up to here the value is taken modulo n

} // namespace

int CRandomGenerator::GetRandom(int32_t& state, int n)
{
    // The step wraps at 32 bits: computed unsigned, stored back as the signed state.
    uint32_t next = static_cast<uint32_t>(state) * 214013u + 2531011u;
    state = static_cast<int32_t>(next);
    int v = static_cast<int>((next >> 16) & 0x7fff);
    if (n <= 0)
        return 0;
    if (n <= SMALL_LIMIT)
        return v % n;
    return static_cast<int>((n / static_cast<double>(RANDOM_MAX)) * v);
}

int CRandomGenerator::GetRandom(int n)
{
    return GetRandom(m_state, n);
}
