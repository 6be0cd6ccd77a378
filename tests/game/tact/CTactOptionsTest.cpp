// The situation options under "tactical/event" and the difficulty damage factors.

#include "game/configdb/tables/StrategicRecords.h"
#include "game/tact/core/CDifficultyDamage.h"
#include "game/tact/story/CTactEventOptions.h"
#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/ConfigFile.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The order counts as well as the names: the first test compares a group's key k with entry k, so
// reading the flags in another order fails there even when all four are present.
const char* const KEYS[4] = {"move_camera", "pause", "log", "excl_own"};

TEST(TactEventOptions, AnEmptyTreeGainsTheSituationKeysInOrderAllTrue)
{
    ConfigFile options;
    CTactEventOptions flags;
    flags.Read(options);
    ConfigFile* events = options.GetStruct("tactical/event", false);
    ASSERT_NE(events, nullptr);
    // The groups' structs in the order of the groups, with the four keys in the reading order.
    std::string order;
    // The paths are nested, as in plan_failure/no_ammo, so the eight groups show up here as just
    // three structs, followed by the single confirmation value.
    for (int k = 0; k < events->GetKeyCount(); ++k)
        order += std::string(events->GetKey(k)->name) + " ";
    EXPECT_EQ(order, "new_situation plan_failure no_plan confirmation ");
    for (const char* path : CTactEventOptions::GROUP_PATHS) {
        ConfigFile* group = events->GetStruct(path, false);
        ASSERT_NE(group, nullptr) << path;
        ASSERT_EQ(group->GetKeyCount(), 4) << path;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(std::string(group->GetKey(k)->name), KEYS[k]) << path;
            EXPECT_TRUE(group->GetBool(KEYS[k])) << path;
        }
    }
    EXPECT_TRUE(events->GetBool("confirmation"));
    // Groups 0 to 7 have all four flags. Group 8, the confirmations, has one key in the tree,
    // which is why its log and pause flags read false below.
    for (int group = 0; group < 8; ++group)
        for (auto flag : {CTactEventOptions::LOG, CTactEventOptions::PAUSE, CTactEventOptions::MOVE_CAMERA,
                          CTactEventOptions::EXCLAIM})
            EXPECT_TRUE(flags.Get(group, flag));
    // The confirmations keep only their exclamation flag.
    EXPECT_FALSE(flags.Get(8, CTactEventOptions::LOG));
    EXPECT_FALSE(flags.Get(8, CTactEventOptions::PAUSE));
    EXPECT_TRUE(flags.Get(8, CTactEventOptions::EXCLAIM));
    EXPECT_TRUE(flags.AreShadowsOn());
    EXPECT_TRUE(options.GetBool("system/shadows"));
}

TEST(TactEventOptions, NoAmmoSilencesItsThreeExclamationsOnly)
{
    ConfigFile options;
    CTactEventOptions flags;
    flags.Read(options);
    ConfigFile* noAmmo = options.GetStruct("tactical/event/plan_failure/no_ammo", false);
    ASSERT_NE(noAmmo, nullptr);
    // This changes the tree alone. The flags object answers from what it last read, so the second
    // Read is needed before the change shows.
    noAmmo->UpdateBool("excl_own", false);
    flags.Read(options);
    // The range runs past both ends of the valid codes 1 to 37, since a code outside them is
    // refused whatever the options say.
    for (int code = -1; code <= 39; ++code) {
        const bool silenced = code == 10 || code == 11 || code == 18;
        const bool never = code < 1 || code > 37;
        EXPECT_EQ(flags.IsExclamationAllowed(code), !silenced && !never) << code;
    }
}

TEST(TactEventOptions, ExclamationGroupsAndTheOnesAlwaysSpoken)
{
    ConfigFile options;
    // Asking for a missing key stores the default given, so this plants false in each group before
    // Read comes with its own default of true. Read then finds the keys and leaves them false.
    for (const char* path : CTactEventOptions::GROUP_PATHS)
        options.GetBool((std::string("tactical/event/") + path).c_str(), "excl_own", false);
    options.GetBool("tactical/event", "confirmation", false);
    CTactEventOptions flags;
    flags.Read(options);
    for (int code = 1; code <= 37; ++code)
        EXPECT_EQ(flags.IsExclamationAllowed(code), code >= 34 && code <= 36) << code;
    // The codes lie mostly at the ends of each group's ranges. Group -1 marks the exclamations
    // that no option silences, 34 to 36, and -2 a code that is no exclamation, such as 0 or 38.
    const struct
    {
        int code;
        int group;
    } table[] = {{1, 8}, {4, 8}, {5, 7}, {16, 7}, {6, 6}, {21, 6}, {10, 3}, {18, 3}, {13, 4}, {15, 4},
                 {22, 0}, {26, 0}, {28, 1}, {37, 1}, {30, 2}, {33, 2}, {34, -1}, {36, -1}, {7, 5},
                 {27, 5}, {0, -2}, {38, -2}};
    for (const auto& c : table)
        EXPECT_EQ(CTactEventOptions::GroupOfExclamation(c.code), c.group) << c.code;
}

TEST(TactEventOptions, TheGameReadsThemOnResumeAndOnCommand141)
{
    strattest::TestServices services;
    ConfigFile options;
    services.config = &options;
    CTactGame game;
    game.OnResume();
    EXPECT_NE(options.GetStruct("tactical/event/no_plan/no_plan", false), nullptr);
    // Exclamation 13 belongs to group 4, which this struct controls. The game keeps the flags read
    // on resume, so it still allows the exclamation until command 141 makes it read the tree
    // again.
    options.GetStruct("tactical/event/no_plan/no_plan", false)->UpdateBool("excl_own", false);
    EXPECT_TRUE(game.GetEventOptions().IsExclamationAllowed(13));
    game.ExecuteCommand(141, 0, 0, 0, 0);
    EXPECT_FALSE(game.GetEventOptions().IsExclamationAllowed(13));
}

TEST(DifficultyDamage, DefaultsConstantsAndLevelsOutsideTheTable)
{
    CDifficultyDamage damage;
    const float enemy[] = {1.4f, 1.2f, 1.0f, 0.8f};
    const float friendly[] = {0.3f, 0.5f, 1.0f, 1.5f};
    for (int level = 0; level < 4; ++level) {
        EXPECT_FLOAT_EQ(damage.GetEnemyFactor(level), enemy[level]);
        EXPECT_FLOAT_EQ(damage.GetFriendFactor(level), friendly[level]);
    }
    for (int level : {-1, 4, 7}) {
        EXPECT_FLOAT_EQ(damage.GetEnemyFactor(level), 1.0f);
        EXPECT_FLOAT_EQ(damage.GetFriendFactor(level), 0.3f);
    }
    // A table without "Superhero Friend Dmg": every missing name reads 1.0.
    CConstantTable constants;
    for (const char* name : CDifficultyDamage::ENEMY_NAMES) {
        CConstantRecord row;
        row.name = name;
        row.value = 2.0f;
        constants.Records().push_back(row);
    }
    CConstantRecord newbie;
    newbie.name = "Newbie Friend Dmg";
    newbie.value = 0.25f;
    constants.Records().push_back(newbie);
    damage.Load(constants);
    // Loading replaces every default, also where the table has no row: friend level 1 goes from
    // 0.5 to 1.0 and level 3 from 1.5 to 1.0.
    EXPECT_FLOAT_EQ(damage.GetEnemyFactor(3), 2.0f);
    EXPECT_FLOAT_EQ(damage.GetFriendFactor(0), 0.25f);
    EXPECT_FLOAT_EQ(damage.GetFriendFactor(3), 1.0f);
    EXPECT_FLOAT_EQ(damage.GetFriendFactor(1), 1.0f);

    // The current difficulty is the profile's.
    strattest::TestServices services;
    // Level 7 still gives 0.3 for friends although level 0 now holds the loaded 0.25, so the
    // fallback is a fixed value and not the entry of the lowest level.
    services.difficulty = 7;
    EXPECT_FLOAT_EQ(damage.GetEnemyFactor(), 1.0f);
    EXPECT_FLOAT_EQ(damage.GetFriendFactor(), 0.3f);
    services.difficulty = 0;
    EXPECT_FLOAT_EQ(damage.GetFriendFactor(), 0.25f);
}

}   // namespace
