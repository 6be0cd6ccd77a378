// Quick save and quick load of the globe window on a player profile of the running game
// application: the save is the strategic "quicksave", and quick load posts the loading command of
// the save's type, nothing without a save.

#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/saves/QuickSave.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "tests/game/shell/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

class QuickSave : public profiletest::ProfileFixture
{
protected:
    void SetUp() override
    {
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
        Start();
        ASSERT_TRUE(profiles->CreateProfile(profiletest::Name(u"Ann"), 1, nullptr));
        Shell().game->CreateGameRoot();
        saves = profiles->GetSaveManager();
        ASSERT_NE(saves, nullptr);
        window = new CGeosphereWnd(Shell().window);
        Shell().game->OpenWindow(window);
        window->SetGame(Shell().game->GetStratGame(), saves);
        folder = saves->GetSavesFolder().c_str();
    }
    void TearDown() override { CGameRoot::SetStratGameFactory(nullptr); }
    // What the application's queue got: the window's quick load commands are taken from it.
    bool Queued() { return Shell().game->HasQueuedCommands(); }

    CSaveManager* saves = nullptr;
    CGeosphereWnd* window = nullptr;   // owned by the window manager
    std::string folder;
};

TEST_F(QuickSave, TheQuickSaveIsTheStrategicSaveOfThatName)
{
    EXPECT_FALSE(window->QuickLoad());   // no save: nothing is posted
    EXPECT_FALSE(Queued());
    window->QuickSave();
    EXPECT_TRUE(std::filesystem::exists(folder + "quicksave.vfs"));
    ASSERT_TRUE(saves->QuickSaveExists());
    EXPECT_EQ(saves->GetQuickSave().saveType, 0);
    // A second quick save replaces the first without asking.
    window->QuickSave();
    EXPECT_FALSE(std::filesystem::exists(folder + "quicksave#1.vfs"));
    window->Show();
    EXPECT_TRUE(window->QuickLoad());
    EXPECT_TRUE(window->IsHidden());
    EXPECT_TRUE(Queued());
}

} // namespace

namespace {

// A key bound to both quick load and quick save: the load is posted and the walk ends there, so
// the save being loaded is not overwritten first.
TEST_F(QuickSave, AKeyBoundToQuickLoadAndQuickSaveOnlyLoads)
{
    CKeyBindings bindings;
    ASSERT_TRUE(bindings.SetBinding("ID_SYSTEM_QUICK_LOAD", "K", nullptr));
    ASSERT_TRUE(bindings.SetBinding("ID_SYSTEM_QUICK_SAVE", "K", nullptr));
    window->SetKeyBindings(&bindings);
    window->QuickSave();
    const std::string file = folder + "quicksave.vfs";
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto written = std::filesystem::last_write_time(file);
    const auto size = std::filesystem::file_size(file);
    std::filesystem::last_write_time(file, written - std::chrono::hours(1));
    window->Show();
    window->OnKeyDown(bindings.GetBinding(0).primaryCode, 0, 0);
    EXPECT_TRUE(window->IsHidden());
    EXPECT_TRUE(Queued());
    EXPECT_EQ(std::filesystem::last_write_time(file), written - std::chrono::hours(1));
    EXPECT_EQ(std::filesystem::file_size(file), size);
}

} // namespace

namespace {

class Difficulty : public profiletest::ProfileFixture
{
};

// The profile's difficulty is the level; without a current profile, the profile default 1.
TEST_F(Difficulty, TheLevelIsTheCurrentProfilesAndOneWithoutOne)
{
    Start();
    EXPECT_EQ(GetDifficultyLevel(nullptr), 1);
    ASSERT_FALSE(profiles->HasCurrentProfile());
    EXPECT_EQ(GetDifficultyLevel(profiles), 1);
    ASSERT_TRUE(profiles->CreateProfile(profiletest::Name(u"Ann"), 3, nullptr));
    ASSERT_TRUE(profiles->HasCurrentProfile());
    EXPECT_EQ(GetDifficultyLevel(profiles), 3);
    ASSERT_TRUE(profiles->CreateProfile(profiletest::Name(u"Bo"), 0, nullptr));
    EXPECT_EQ(GetDifficultyLevel(profiles), 0);
}

// The shell's quick load for the tactical window: nothing without a save, and the window stays.
TEST_F(QuickSave, AQuickLoadWithoutASaveLeavesTheWindowShown)
{
    window->Show();
    EXPECT_FALSE(::QuickLoad(window, saves));
    EXPECT_FALSE(window->IsHidden());
    EXPECT_FALSE(Queued());
    EXPECT_FALSE(::QuickLoad(window, nullptr));
    ASSERT_TRUE(::QuickSave(window, saves));
    EXPECT_FALSE(::QuickSave(window, nullptr));
    EXPECT_TRUE(::QuickLoad(window, saves));
    EXPECT_TRUE(window->IsHidden());
    EXPECT_TRUE(Queued());
}

} // namespace
