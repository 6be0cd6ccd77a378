// A laboratory type's research queue: the active laboratories set the speed of every queued
// technology, only the head runs, and the queue order decides which one that is.

#include "game/globe/bases/CBuilding.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/strat/economy/CResearch.h"

#include <gtest/gtest.h>

namespace {
struct Laboratory
{
    CBuildingType type;
    CTechnology techs[3];

    Laboratory()
    {
        type.type = "Laboratory";
        type.kind = BUILDING_KIND_LABORATORY;
        for (CTechnology& t : techs) {
            t.SetResearchTime(10.0f);
            t.Hold();
        }
    }
    bool Running(int i) const { return techs[i].inConstruction && !techs[i].onHold; }
};
}   // namespace

TEST(CBuildingTypeResearch, ActiveLaboratoriesSetTheHeadSpeed)
{
    Laboratory lab;
    EXPECT_FALSE(lab.type.HasWork());
    EXPECT_EQ(lab.type.GetWorkState(), 2);

    // No laboratory yet: the technology waits in the queue, held, at the speed of one.
    ASSERT_TRUE(lab.type.EnqueueResearch(&lab.techs[0]));
    EXPECT_TRUE(lab.techs[0].queued);
    EXPECT_FALSE(lab.Running(0));
    EXPECT_EQ(lab.techs[0].constructionSpeed, 504);
    EXPECT_FLOAT_EQ(lab.techs[0].timeDivider, 1.0f);
    EXPECT_TRUE(lab.type.HasWork());
    EXPECT_EQ(lab.type.GetWorkState(), 3);
    EXPECT_FALSE(lab.type.EnqueueResearch(&lab.techs[0]));   // already queued
    EXPECT_FALSE(lab.type.EnqueueResearch(nullptr));
    EXPECT_EQ(lab.type.researchQueue.size(), 1u);

    // The first laboratory completes: the head starts at 504.
    lab.type.Activate();
    EXPECT_TRUE(lab.Running(0));
    EXPECT_EQ(lab.techs[0].constructionSpeed, 504);

    // Two laboratories: 1,008 and factor 2 for every queued technology; only the head runs.
    lab.type.Activate();
    ASSERT_TRUE(lab.type.EnqueueResearch(&lab.techs[1]));
    EXPECT_FALSE(lab.Running(1));
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lab.techs[i].constructionSpeed, 1008);
        EXPECT_FLOAT_EQ(lab.techs[i].timeDivider, 2.0f);
    }
    // A game minute of research advances the head by the speed of both laboratories.
    ASSERT_FALSE(lab.techs[0].AdvanceResearch());
    EXPECT_EQ(lab.techs[0].progress, 1008);

    // One demolished: 504 and 1.0; the last demolished holds the head.
    lab.type.Deactivate();
    EXPECT_EQ(lab.techs[0].constructionSpeed, 504);
    EXPECT_FLOAT_EQ(lab.techs[0].timeDivider, 1.0f);
    EXPECT_TRUE(lab.Running(0));
    lab.type.Deactivate();
    EXPECT_FALSE(lab.Running(0));
    EXPECT_EQ(lab.techs[0].constructionSpeed, 0);
    EXPECT_EQ(lab.techs[0].progress, 1008);   // the work done is kept
    lab.type.Deactivate();
    EXPECT_EQ(lab.type.activeBuildingsCount, 0);
}

TEST(CBuildingTypeResearch, MovingEntriesStartsAndHoldsTheHead)
{
    Laboratory lab;
    lab.type.Activate();
    for (CTechnology& t : lab.techs)
        lab.type.EnqueueResearch(&t);
    EXPECT_TRUE(lab.Running(0));
    EXPECT_FALSE(lab.Running(1));
    EXPECT_FALSE(lab.Running(2));

    EXPECT_EQ(lab.type.MoveResearchUp(1), 0);
    EXPECT_EQ(lab.type.GetResearchAt(0), &lab.techs[1]);
    EXPECT_EQ(lab.type.GetResearchAt(1), &lab.techs[0]);
    EXPECT_TRUE(lab.Running(1));
    EXPECT_FALSE(lab.Running(0));

    EXPECT_EQ(lab.type.MoveResearchDown(0), 1);
    EXPECT_EQ(lab.type.GetResearchAt(0), &lab.techs[0]);
    EXPECT_TRUE(lab.Running(0));
    EXPECT_FALSE(lab.Running(1));

    // Behind the head, moves reorder without starting anything.
    EXPECT_EQ(lab.type.MoveResearchDown(1), 2);
    EXPECT_EQ(lab.type.GetResearchAt(2), &lab.techs[1]);
    EXPECT_EQ(lab.type.MoveResearchUp(2), 1);
    EXPECT_FALSE(lab.Running(1));
    EXPECT_FALSE(lab.Running(2));

    // Indices outside the queue and the ends come back unchanged.
    struct Case { int index; bool up; int result; };
    const Case cases[] = {{0, true, 0}, {-1, true, -1}, {3, true, 3}, {2, false, 2}, {-1, false, -1}, {9, false, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.up ? lab.type.MoveResearchUp(c.index) : lab.type.MoveResearchDown(c.index), c.result);
    }
    EXPECT_EQ(lab.type.GetResearchAt(0), &lab.techs[0]);
    EXPECT_EQ(lab.type.GetResearchAt(1), &lab.techs[1]);
    EXPECT_EQ(lab.type.GetResearchAt(2), &lab.techs[2]);
    EXPECT_EQ(lab.type.GetResearchAt(3), nullptr);
    EXPECT_EQ(lab.type.GetResearchAt(-1), nullptr);
}

TEST(CBuildingTypeResearch, RemovalHoldsAndStartsTheNextHead)
{
    Laboratory lab;
    lab.type.Activate();
    for (CTechnology& t : lab.techs)
        lab.type.EnqueueResearch(&t);

    // Kept: returned as it was, still marked queued.
    EXPECT_EQ(lab.type.RemoveResearchAt(2, true), &lab.techs[2]);
    EXPECT_TRUE(lab.techs[2].queued);
    EXPECT_EQ(lab.type.FindResearch(&lab.techs[2]), -1);
    EXPECT_EQ(lab.type.RemoveResearchAt(2, false), nullptr);
    EXPECT_EQ(lab.type.RemoveResearchAt(-1, false), nullptr);
    lab.techs[2].queued = false;

    // The head taken out: held, unmarked, and the next one runs.
    lab.type.RemoveResearch(&lab.techs[0]);
    EXPECT_FALSE(lab.techs[0].queued);
    EXPECT_FALSE(lab.Running(0));
    EXPECT_TRUE(lab.Running(1));
    EXPECT_EQ(lab.type.FindResearch(&lab.techs[1]), 0);
    EXPECT_TRUE(lab.type.IsResearchQueued(&lab.techs[1]));
    EXPECT_FALSE(lab.type.IsResearchQueued(&lab.techs[0]));
    lab.type.RemoveResearch(&lab.techs[0]);   // not queued: nothing happens
    lab.type.RemoveResearch(nullptr);
    EXPECT_EQ(lab.type.researchQueue.size(), 1u);

    // A removed technology can be queued again, behind the head.
    ASSERT_TRUE(lab.type.EnqueueResearch(&lab.techs[0]));
    EXPECT_FALSE(lab.Running(0));

    // Unlike the factory queue, a new research head starts even with no active laboratory.
    lab.type.Deactivate();
    EXPECT_FALSE(lab.Running(1));
    EXPECT_EQ(lab.type.RemoveResearchAt(0, false), &lab.techs[1]);
    EXPECT_TRUE(lab.Running(0));
}

TEST(CBuildingTypeResearch, ClearingAndCompletingEmptyTheQueue)
{
    Laboratory lab;
    lab.type.Activate();
    for (CTechnology& t : lab.techs)
        lab.type.EnqueueResearch(&t);
    lab.type.ClearResearch();
    EXPECT_TRUE(lab.type.researchQueue.empty());
    EXPECT_FALSE(lab.type.HasWork());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(lab.techs[i].queued);
        EXPECT_FALSE(lab.Running(i));
        EXPECT_FALSE(lab.techs[i].IsResearched());
    }

    lab.type.EnqueueResearch(&lab.techs[0]);
    lab.type.EnqueueResearch(&lab.techs[2]);
    lab.type.CompleteAllResearch();
    EXPECT_TRUE(lab.type.researchQueue.empty());
    EXPECT_TRUE(lab.techs[0].IsResearched());
    EXPECT_TRUE(lab.techs[2].IsResearched());
    EXPECT_FALSE(lab.techs[1].IsResearched());   // never queued
    EXPECT_FALSE(lab.techs[0].queued);
    EXPECT_FALSE(lab.techs[2].queued);

    // Before a saved game fills the queues they are emptied with their entries left alone.
    lab.type.EnqueueResearch(&lab.techs[1]);
    lab.type.EmptyQueues();
    EXPECT_TRUE(lab.type.researchQueue.empty());
    EXPECT_TRUE(lab.techs[1].queued);
    EXPECT_TRUE(lab.Running(1));
}

TEST(CBuildingTypeResearch, HeadTechnologyGivesUpkeepPercentAndStatus)
{
    Laboratory lab;
    lab.type.prod_hum = 3;
    lab.type.prod_cyb = 2;
    lab.type.prod_psi = 1;
    int upkeep[3] = {9, 9, 9};
    lab.type.Activate();
    lab.type.Activate();
    lab.type.GetUpkeep(upkeep);
    EXPECT_EQ(upkeep[0], 0);   // no work, no upkeep
    EXPECT_EQ(lab.type.GetCurrentPercent(), 0);
    EXPECT_EQ(lab.type.GetCurrentEta(), -1.0f);

    lab.type.EnqueueResearch(&lab.techs[0]);
    lab.type.EnqueueResearch(&lab.techs[1]);
    lab.type.GetUpkeep(upkeep);
    EXPECT_EQ(upkeep[0], 6);
    EXPECT_EQ(upkeep[1], 4);
    EXPECT_EQ(upkeep[2], 2);

    // 40 % of a 10-day technology at two laboratories: 6 days of work, 3 days to go.
    lab.techs[0].progress = lab.techs[0].totalCost / 100 * 40;
    lab.techs[0].SetSpeedFactor(2.0f);
    EXPECT_EQ(lab.type.GetCurrentPercent(), 40);
    EXPECT_NEAR(lab.type.GetCurrentEta(), 3.0f, 0.001f);

    CBuilding building;
    building.buildingDataId = 0;
    building.MarkComplete();
    int state = 0, percent = 0;
    float days = 0.0f;
    building.GetStatus(&lab.type, true, state, percent, days);
    EXPECT_EQ(state, BUILDING_WORK_WORKING);
    EXPECT_EQ(percent, 40);
    EXPECT_NEAR(days, 3.0f, 0.001f);
    building.GetStatus(&lab.type, false, state, percent, days);
    EXPECT_EQ(state, BUILDING_WORK_CUT_OFF);

    lab.type.ClearResearch();
    building.GetStatus(&lab.type, true, state, percent, days);
    EXPECT_EQ(state, BUILDING_WORK_IDLE);
    EXPECT_EQ(percent, 0);
}
