/*
 * Checks construction work as a counter that grows by constructionSpeed on each Advance while the
 * work runs, and stops once it reaches totalCost. Start, Hold and Restart move the work between
 * running and held, and only Restart clears the progress. CopyFrom can itself complete the copy,
 * through the virtual Complete.
 */
#include "game/globe/bases/CConstructable.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CConstructable, AdvanceCrossesTheTotalOnceAndStops)
{
    CConstructable work;
    work.totalCost = 100;
    work.constructionSpeed = 30;
    work.Start();
    std::vector<int> seen;
    for (int k = 0; k < 5; ++k) {
        work.Advance();
        seen.push_back(work.progress);
    }
    // The step that crosses 100 keeps its overshoot of 20, and the fifth Advance adds nothing
    // because the work has stopped.
    EXPECT_EQ(seen, (std::vector<int>{30, 60, 90, 120, 120}));
    EXPECT_FALSE(work.inConstruction);
    EXPECT_FALSE(work.onHold);
    EXPECT_EQ(work.GetPercent(), 120);
}

TEST(CConstructable, HeldAndIdleWorkDoesNotAdvance)
{
    CConstructable idle;
    idle.Advance();
    EXPECT_EQ(idle.progress, 0);

    CConstructable held;
    held.Start();
    held.Advance();
    held.Hold();
    held.Advance();
    // One step at the default speed; the Advance after Hold added nothing.
    EXPECT_EQ(held.progress, 12096000);
    EXPECT_TRUE(held.onHold);
    EXPECT_FALSE(held.inConstruction);
    held.Start();
    EXPECT_EQ(held.progress, 12096000);   // Start keeps the progress
    held.Restart();
    EXPECT_EQ(held.progress, 0);
    EXPECT_TRUE(held.inConstruction);
}

TEST(CConstructable, PercentIsWideAndTruncated)
{
    struct Case { int progress; int total; int percent; };
    const Case cases[] = {
        {700000000, 725760000, 96},   // x 100 does not fit in 32 bits
        {0, 0, -1},
        {150, 100, 150},
        {99, 100, 99},
        {-50, 100, -50},
        {725760000, 725760000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        CConstructable work;
        work.progress = c.progress;
        work.totalCost = c.total;
        EXPECT_EQ(work.GetPercent(), c.percent);
    }
}

TEST(CConstructable, AdvanceNearTheIntegerLimitDoesNotWrap)
{
    CConstructable work;
    work.totalCost = 2147483647;
    work.constructionSpeed = 2000000000;
    work.progress = 2000000000;
    work.Start();
    // The sum would be 4000000000, so progress is held at the integer limit, which equals the
    // total and completes the work.
    work.Advance();
    EXPECT_EQ(work.progress, 2147483647);
    EXPECT_FALSE(work.inConstruction);
}

// A derived class's completion runs through CopyFrom of a complete source.
class CountingConstructable : public CConstructable
{
public:
    void Complete() override
    {
        ++completions;
        CConstructable::Complete();
    }
    int completions = 0;
};

TEST(CConstructable, CopyFromACompleteLargerSourceCompletesAtTheOldTotal)
{
    CConstructable source;
    source.totalCost = 500;
    source.progress = 500;
    source.constructionSpeed = 7;
    CountingConstructable copy;
    copy.totalCost = 200;
    // The source is complete at 500 of 500, so the copy completes while its own total is still
    // 200, and only then takes over 500. Swapping these steps would change the resulting progress.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.completions, 1);
    EXPECT_EQ(copy.progress, 200);   // the copy's total before it took the source's
    EXPECT_EQ(copy.totalCost, 500);
    EXPECT_EQ(copy.constructionSpeed, 7);
    EXPECT_EQ(copy.inConstruction, source.inConstruction);
    EXPECT_FALSE(copy.onHold);

    CConstructable held;
    held.totalCost = 100;
    held.progress = 40;
    held.Hold();
    CountingConstructable second;
    // At 40 of 100 nothing completes, and the held state is copied along.
    second.CopyFrom(held);
    EXPECT_EQ(second.completions, 0);
    EXPECT_EQ(second.progress, 40);
    EXPECT_TRUE(second.onHold);
    EXPECT_FALSE(second.inConstruction);
}
