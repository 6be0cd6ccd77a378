// What the units report for the mission's statistics reaches the live game's: once a mission's
// services are connected, a shot, a unit put out of action and a sighting go into its TactStats
// (an incapacitation once per target), and a game that goes takes its receiver with it.

#include "game/tact/core/CTactGame.h"
#include "game/units/unit/CTactUnit.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitStatistics, TheUnitsReportsGoIntoTheLiveGamesStatistics)
{
    strattest::TestServices services;
    {
        CTactGame game;
        EXPECT_EQ(CTactUnit::GetStatistics(), nullptr);
        game.ConnectItemServices();
        IUnitStatistics* statistics = CTactUnit::GetStatistics();
        ASSERT_NE(statistics, nullptr);
        statistics->Shot(1, 4, false);
        statistics->Shot(1, 4, true);
        statistics->Shot(2, 4, true);
        statistics->Incapacitated(1, 4);
        statistics->Incapacitated(2, 4);
        statistics->Spotted(2, 5);
        const TactStats& stats = game.GetObjectives().tactStats;
        EXPECT_EQ(stats.unitShootHitList.size(), 1u);
        EXPECT_EQ(stats.unitShootMissList.size(), 2u);
        ASSERT_EQ(stats.unitIncapUnitList.size(), 1u) << "a unit is put out of action once";
        EXPECT_EQ(stats.unitIncapUnitList[0].sourceId, 1);
        ASSERT_EQ(stats.unitSpottedUnitList.size(), 1u);
        EXPECT_EQ(stats.unitSpottedUnitList[0].destId, 5);
    }
    EXPECT_EQ(CTactUnit::GetStatistics(), nullptr) << "the game that went took its receiver";
}

}   // namespace
