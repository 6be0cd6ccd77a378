#include "libvorrel/core/Options.h"

#include "libvorrel/core/ConfigFile.h"

#include <gtest/gtest.h>

TEST(Options, StorageModesAreGroupBits)
{
    EXPECT_EQ(ommNoSave, 0);
    EXPECT_EQ(ommApp, 1);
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

TEST(LogTypes, HoldsTheRootAndBothSwitchesOn)
{
    EXPECT_EQ(LogTypes::Instance(), nullptr);
    {
        ConfigFile config;
        LogTypes logTypes;
        EXPECT_EQ(LogTypes::Instance(), &logTypes);
        EXPECT_EQ(logTypes.Root().name, "ROOT");
        EXPECT_EQ(logTypes.CurrentNode(), &logTypes.Root());
        for (uint8_t on : logTypes.Root().switches)
            EXPECT_EQ(on, 1);
        EXPECT_TRUE(logTypes.IsLogEnabled());
        EXPECT_TRUE(logTypes.IsSyslogEnabled());
        const Options& switches = logTypes.Switches();
        EXPECT_EQ(switches.GetConfig(), nullptr);
        EXPECT_EQ(switches.GetMode(), ommNoSave);
        ASSERT_EQ(switches.GetCount(), 2);
        EXPECT_EQ(switches.GetRecord(0)->name, "logEnabled");
        EXPECT_EQ(switches.GetRecord(1)->name, "syslogEnabled");
        EXPECT_EQ(switches.GetRecord(0)->mode, ommAppPers);
        EXPECT_TRUE(*switches.GetRecord(1)->defaultBool);
        EXPECT_FALSE(config.HasBool("logEnabled"));
        EXPECT_FALSE(config.HasBool("syslogEnabled"));
    }
    EXPECT_EQ(LogTypes::Instance(), nullptr);
}
