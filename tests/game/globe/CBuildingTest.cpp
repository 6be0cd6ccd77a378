/*
 * Exercises a single building slot: its empty and occupied states, the minute-by-minute
 * construction count, the hourly militia training and the status it reports. While a slot is under
 * construction the status comes from its own progress; once complete it comes from the building
 * type passed in, whose queue head supplies percent and days. Progress fields are often written
 * directly, so a test can start partway through a job.
 */
#include "game/globe/bases/CBuilding.h"

#include "game/globe/bases/CBuildingType.h"
#include "game/items/Equipment.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(CBuilding, NewAndResetSlotsAreEmptyAndHeld)
{
    CBuilding b;
    EXPECT_EQ(b.buildingDataId, -1);
    EXPECT_EQ(b.state, BUILDING_EMPTY);
    EXPECT_TRUE(b.onHold);
    EXPECT_FALSE(b.inConstruction);
    EXPECT_TRUE(b.refresh);
    EXPECT_FALSE(b.IsOccupied());

    b.buildingDataId = 4;
    b.state = BUILDING_UNDER_CONSTRUCTION;
    b.Start();
    EXPECT_TRUE(b.IsOccupied());
    EXPECT_TRUE(b.IsUnderConstruction());
    b.MarkComplete();
    EXPECT_TRUE(b.IsOccupied());
    EXPECT_FALSE(b.IsUnderConstruction());
    b.state = 7;   // a state from nowhere occupies nothing
    EXPECT_FALSE(b.IsOccupied());
    b.Reset();
    EXPECT_EQ(b.buildingDataId, -1);
    EXPECT_EQ(b.state, BUILDING_EMPTY);
    EXPECT_TRUE(b.onHold);
    EXPECT_FALSE(b.inConstruction);
}

TEST(CBuilding, BuildDaysSetTheWork)
{
    CBuilding b;
    b.SetBuildDays(2.5f);
    // 2.5 days are 3,600 minutes, and 3,600 times the speed of 504 is 1,814,400.
    EXPECT_EQ(b.totalCost, 1814400);
    EXPECT_EQ(b.constructionSpeed, 504);
    EXPECT_FLOAT_EQ(b.buildDays, 2.5f);
    // 2.5 days of minutes finish it.
    b.Restart();
    // After 3,599 steps the progress is still 504 short of the total, so exactly one more step
    // must complete it.
    for (int minute = 0; minute < 3599; ++minute)
        b.Advance();
    EXPECT_FALSE(b.IsComplete());
    b.Advance();
    EXPECT_TRUE(b.IsComplete());

    // 40 % of 10 days leaves 6 days.
    b.SetBuildDays(10.0f);
    b.progress = b.totalCost / 100 * 40;
    EXPECT_EQ(b.GetPercent(), 40);
    // The total is 7,257,600 and the progress 2,903,040; the remaining 4,354,560 at 504 a minute
    // takes 8,640 minutes, which is 6 days.
    EXPECT_FLOAT_EQ(b.GetRemainingBuildDays(), 6.0f);

    // Days past what the total holds stop at its end.
    b.SetBuildDays(1.0e9f);
    EXPECT_EQ(b.totalCost, INT32_MAX);
    b.SetBuildDays(-1.0e9f);
    EXPECT_EQ(b.totalCost, INT32_MIN);
}

TEST(CBuilding, MilitiaTrainsUpToTheMaximumAndIsTaken)
{
    CBuilding b;
    b.unitMax = 2;
    b.unitTime = 1;   // a unit a day
    int hours = 0;
    // The limit of 1,000 hours ends the loop even if training stalls. Two units at 24 hours each
    // take 48.
    while (b.currentUnitsCount < 2 && hours < 1000) {
        b.ProduceMilitia();
        ++hours;
    }
    EXPECT_EQ(hours, 48);
    EXPECT_EQ(b.unitProdTicksCount, 0);
    b.ProduceMilitia();   // full: no training
    EXPECT_EQ(b.unitProdTicksCount, 0);
    EXPECT_EQ(b.currentUnitsCount, 2);

    // The count is set above unitMax, which limits training but not what can be taken.
    b.currentUnitsCount = 3;
    EXPECT_EQ(b.TakeUnits(2), 2);
    EXPECT_EQ(b.currentUnitsCount, 1);
    EXPECT_EQ(b.TakeUnits(5), 1);   // never more than present
    EXPECT_EQ(b.currentUnitsCount, 0);

    // A unit time from a file too large for the hour count trains nothing, without overflow.
    b.unitTime = INT32_MAX;
    // One hour below the integer limit: the first call reaches it and the second must stay there
    // instead of wrapping.
    b.unitProdTicksCount = INT32_MAX - 1;
    b.ProduceMilitia();
    b.ProduceMilitia();
    EXPECT_EQ(b.currentUnitsCount, 0);
    EXPECT_EQ(b.unitProdTicksCount, INT32_MAX);
}

TEST(CBuilding, StatusOfConstructionIdleAndWork)
{
    CBuilding b;
    b.buildingDataId = 0;
    b.state = BUILDING_UNDER_CONSTRUCTION;
    b.SetBuildDays(10.0f);
    b.progress = b.totalCost / 100 * 40;
    int state = 0, percent = 0;
    float days = 0.0f;
    // No type is needed during construction.
    b.GetStatus(nullptr, true, state, percent, days);
    EXPECT_EQ(state, BUILDING_WORK_UNDER_CONSTRUCTION);
    EXPECT_EQ(percent, 40);
    EXPECT_FLOAT_EQ(days, 6.0f);

    // Complete: idle without work, the type's head item with it.
    CBuildingType factory;
    factory.kind = BUILDING_KIND_FACTORY;
    b.MarkComplete();
    b.GetStatus(&factory, true, state, percent, days);
    EXPECT_EQ(state, BUILDING_WORK_IDLE);
    EXPECT_EQ(percent, 0);
    EXPECT_EQ(days, 0.0f);
    // With nothing queued the type itself answers -1, while GetStatus reports 0 days.
    EXPECT_EQ(factory.GetCurrentEta(), -1.0f);

    Equipment item;
    item.SetTime(2.0f);
    factory.Activate();
    factory.EnqueueManufacture(&item);
    item.progress = item.totalCost / 4;
    // Progress was written directly, so the remaining time has to be derived again before it is
    // read: three quarters of 2 days is 1.5.
    item.RecomputeRemaining();
    b.GetStatus(&factory, true, state, percent, days);
    EXPECT_EQ(state, BUILDING_WORK_WORKING);
    EXPECT_EQ(percent, 25);
    EXPECT_NEAR(days, 1.5f, 0.001f);
    b.GetStatus(&factory, false, state, percent, days);
    EXPECT_EQ(state, BUILDING_WORK_CUT_OFF);

    CBuildingType knowledge;
    knowledge.kind = BUILDING_KIND_KNOWLEDGE;
    EXPECT_EQ(knowledge.GetCurrentPercent(), -1);
    EXPECT_EQ(knowledge.GetCurrentEta(), -1.0f);
    // The same false flag gives idle here, because being cut off is reported only when there is
    // work to interrupt.
    b.GetStatus(&knowledge, false, state, percent, days);
    EXPECT_EQ(state, BUILDING_WORK_IDLE);
}
