// The manager pointer block: binding copies the game's master block, a later binding fills what
// was missing, null clears everything, and the game deletes its managers after the units are
// released.

#include "game/tact/core/CTactMngBase.h"

#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A manager that notes its deletion in the seam's call list.
class NotedManager : public CTactMngBase
{
public:
    NotedManager(tacttest::RecordingSeam& seam, std::string name) : m_seam(seam), m_name(std::move(name)) {}
    ~NotedManager() override { m_seam.Note("delete " + m_name); }

private:
    tacttest::RecordingSeam& m_seam;
    std::string m_name;
};

}   // namespace

TEST(TactMngBase, BindingCopiesTheGamesBlockAndNullClearsIt)
{
    strattest::TestServices services;
    tacttest::RecordingSeam seam;
    CTactGame game;
    game.SetManagerSeam(&seam);
    auto* units = new NotedManager(seam, "units");
    game.SetManager(TMS_UNIT, units);
    game.BindManagers();
    EXPECT_EQ(units->GetGame(), &game);
    EXPECT_EQ(units->GetManager(TMS_UNIT), units);
    EXPECT_EQ(units->GetManager(TMS_PLATFORM), nullptr);   // not made: null in the copy
    EXPECT_EQ(units->GetMainScene(), nullptr);

    // A manager made later shows in the first one's copy only after the next binding.
    auto* platforms = new NotedManager(seam, "platforms");
    game.SetManager(TMS_PLATFORM, platforms);
    EXPECT_EQ(units->GetManager(TMS_PLATFORM), nullptr);
    game.BindManagers();
    EXPECT_EQ(units->GetManager(TMS_PLATFORM), platforms);
    EXPECT_EQ(platforms->GetManager(TMS_UNIT), units);
    EXPECT_EQ(game.GetGame(), &game);

    // Null clears all sixteen pointers.
    units->Bind(nullptr);
    EXPECT_EQ(units->GetGame(), nullptr);
    EXPECT_EQ(units->GetMainScene(), nullptr);
    for (int slot = 0; slot < TMS_COUNT; ++slot)
        EXPECT_EQ(units->GetManager(slot), nullptr) << slot;
    EXPECT_EQ(units->GetManager(-1), nullptr);
    EXPECT_EQ(units->GetManager(TMS_COUNT), nullptr);

    MemoryUsageReport report;
    units->ReportMemory(report);
    ASSERT_EQ(report.GetEntries().size(), 1u);
    ASSERT_NE(report.Find("Managers"), nullptr);
    EXPECT_EQ(report.Find("Managers")->bytes, uint32_t(sizeof(CTactMngBase)));
}

TEST(TactMngBase, TheGameReleasesTheUnitsThenDeletesItsManagersInMemberOrder)
{
    strattest::TestServices services;
    tacttest::RecordingSeam seam;
    {
        CTactGame game;
        EXPECT_EQ(CTactGame::GetCurrent(), &game);
        game.SetManagerSeam(&seam);
        game.SetManager(TMS_CUTSCENE, new NotedManager(seam, "cutscenes"));
        game.SetManager(TMS_PLATFORM, new NotedManager(seam, "platforms"));
        game.SetManager(TMS_SQUAD, new NotedManager(seam, "squads"));
    }
    const std::vector<std::string> expected = {"release units", "delete platforms", "delete squads",
                                               "delete cutscenes"};
    EXPECT_EQ(seam.calls, expected);
    EXPECT_EQ(CTactGame::GetCurrent(), nullptr);
}

TEST(TactMngBase, RecreatingMakesOnlyTheMissingManagersAndBindsThem)
{
    strattest::TestServices services;
    static tacttest::RecordingSeam* noted = nullptr;
    tacttest::RecordingSeam seam;
    noted = &seam;
    CTactGame::SetManagerFactory(TMS_UNIT, [](CTactGame&) -> CTactMngBase* {
        noted->Note("make units");
        return new NotedManager(*noted, "units");
    });
    CTactGame::SetManagerFactory(TMS_GROUND, [](CTactGame&) -> CTactMngBase* {
        noted->Note("make ground");
        return new NotedManager(*noted, "ground");
    });
    {
        CTactGame game;
        game.SetManager(TMS_GROUND, new NotedManager(seam, "kept ground"));
        EXPECT_TRUE(game.RecreateManagers());
        ASSERT_NE(game.GetManager(TMS_UNIT), nullptr);
        EXPECT_EQ(game.GetManager(TMS_UNIT)->GetGame(), &game);
        EXPECT_EQ(game.GetManager(TMS_UNIT)->GetManager(TMS_GROUND), game.GetManager(TMS_GROUND));
        EXPECT_EQ(seam.Count("make units"), 1);
        EXPECT_EQ(seam.Count("make ground"), 0);   // there was one
        EXPECT_TRUE(game.RecreateManagers());
        EXPECT_EQ(seam.Count("make units"), 1);
    }
    CTactGame::SetManagerFactory(TMS_UNIT, nullptr);
    CTactGame::SetManagerFactory(TMS_GROUND, nullptr);
    EXPECT_EQ(seam.Count("delete units"), 1);
    EXPECT_EQ(seam.Count("delete kept ground"), 1);
}

TEST(TactMngBase, WithoutAnySceneNoSceneIsActive)
{
    strattest::TestServices services;
    CTactGame game;
    EXPECT_EQ(game.FindActiveScene(), nullptr);
    // Without a log facility the report returns: the caller sees null.
    EXPECT_EQ(game.GetActiveScene(), nullptr);
    game.Update(100);       // every frame of the window runs without a scene
    game.UpdateFrame();
}
