#include "olk/Random.h"

#include <gtest/gtest.h>

TEST(Random, FollowsTheOriginalSequence)
{
    // First values after seeding with 1 and with 0: 41, 18467, 6334 and 38, 7719, 21238.
    olk::SRand(1);
    EXPECT_EQ(olk::Rand(), 41);
    EXPECT_EQ(olk::Rand(), 18467);
    EXPECT_EQ(olk::Rand(), 6334);
    olk::SRand(0);
    EXPECT_EQ(olk::Rand(), 38);
    EXPECT_EQ(olk::Rand(), 7719);
    EXPECT_EQ(olk::Rand(), 21238);
}
