/*
 * Checks the bit values of the storage modes and what registering a bool option does to the bound
 * variable, the returned record and the config tree.
 */
#include "libvorrel/core/Options.h"

#include "libvorrel/core/ConfigFile.h"

#include <gtest/gtest.h>

TEST(Options, StorageModesAreGroupBits)
{
    EXPECT_EQ(ommNoSave, 0);
    EXPECT_EQ(ommApp, 1);
    // Each Pers mode is its base plus the next higher bit: 1 + 2 = 3 and 4 + 8 = 12.
    EXPECT_EQ(ommAppPers, 3);
    EXPECT_EQ(ommSystem, 4);
    EXPECT_EQ(ommSystemPers, 12);
    EXPECT_NE(ommAppPers & 2, 0);      // the player's options file is saved with mask 2
    EXPECT_EQ(ommApp & 2, 0);
}

TEST(Options, BoolOptionSetsItsVariableToTheDefault)
{
    ConfigFile config;
    Options options(&config, ommApp);
    // Starts opposite to the default, so the change to false must come from AddBoolOption.
    bool variable = true;
    const OptionRecord* record = options.AddBoolOption(nullptr, ommSystem, "shadows", false,
                                                       &variable, "video", true, false, false);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(variable);
    EXPECT_EQ(record->type, OptionRecord::TYPE_BOOL);
    EXPECT_EQ(record->mode, ommSystem);
    EXPECT_EQ(record->name, "shadows");
    EXPECT_EQ(record->structPath, "video");
    EXPECT_FALSE(*record->defaultBool);
    EXPECT_FALSE(*record->lastBool);
    EXPECT_TRUE(record->load);
    EXPECT_FALSE(record->save);
    EXPECT_EQ(options.GetCount(), 1);
    EXPECT_EQ(options.GetRecord(1), nullptr);
    EXPECT_EQ(config.GetKeyCount(), 0);   // nothing is written to the tree
}
