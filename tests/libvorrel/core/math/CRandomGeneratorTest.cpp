#include "libvorrel/core/math/CRandomGenerator.h"
#include "olk/Random.h"

#include <gtest/gtest.h>

namespace {

// The state that steps to the given one (214013 is odd, so the step can be undone).
int32_t StateBefore(uint32_t next)
{
    uint32_t inverse = 214013u;   // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    return static_cast<int32_t>((next - 2531011u) * inverse);
}

} // namespace

TEST(CRandomGenerator, SequenceFromStateZero)
{
    CRandomGenerator gen(0);
    EXPECT_EQ(gen.GetRandom(100), 38);
    EXPECT_EQ(gen.GetState(), 2531011);
    EXPECT_EQ(gen.GetRandom(100), 19);   // 7719 mod 100
    int32_t state = 0;
    EXPECT_EQ(CRandomGenerator::GetRandom(state, 100), 38);
    EXPECT_EQ(CRandomGenerator::GetRandom(state, 100), 19);
}

TEST(CRandomGenerator, FollowsThePlatformGenerator)
{
    olk::SRand(1);
    EXPECT_EQ(olk::Rand(), 41);
    EXPECT_EQ(olk::Rand(), 18467);
    EXPECT_EQ(olk::Rand(), 6334);

    olk::SRand(12345);
    CRandomGenerator gen(12345);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(gen.GetRandom(8191), olk::Rand() % 8191);
}

TEST(CRandomGenerator, LimitsOfTheRange)
{
    CRandomGenerator gen(7);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(gen.GetRandom(1), 0);
        int v = gen.GetRandom(8191);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 8191);
    }
    // Above 8191 the value is scaled, and reaches n itself when the drawn value is 32767.
    gen.SetState(StateBefore(0x7fff0000u));
    EXPECT_EQ(gen.GetRandom(10000), 10000);
    gen.SetState(StateBefore(0x00010000u));
    EXPECT_EQ(gen.GetRandom(10000), 0);   // 10000 / 32767 * 1, truncated
    gen.SetState(StateBefore(0x40000000u));
    EXPECT_EQ(gen.GetRandom(32767), 16384);
    // The sign bit of the state is not part of the value.
    gen.SetState(StateBefore(0xffff0000u));
    EXPECT_EQ(gen.GetRandom(8191), 32767 % 8191);
    EXPECT_EQ(gen.GetState(), static_cast<int32_t>(0xffff0000u));
}

TEST(CRandomGenerator, NonPositiveBoundGivesZero)
{
    CRandomGenerator gen(0);
    EXPECT_EQ(gen.GetRandom(0), 0);
    EXPECT_EQ(gen.GetState(), 2531011);   // the draw still happens
    EXPECT_EQ(gen.GetRandom(-5), 0);
}
