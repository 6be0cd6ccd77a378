/*
 * Checks the tree of log types held by LogTypes, the options of its nodes and its two on/off
 * switches. A LogTypes object is reachable through Instance only while it lives, so each test
 * makes its own on the stack and leaves none behind. Nodes are added through their parent, and a
 * node whose mode is MODE_PARENT takes its answer from the node above.
 */
#include "libvorrel/core/LogTypes.h"

#include "libvorrel/core/ConfigFile.h"

#include <gtest/gtest.h>

TEST(LogTypes, HoldsTheRootAndBothSwitchesOn)
{
    EXPECT_EQ(LogTypes::Instance(), nullptr);
    {
        // This configuration exists to show that the switches do not write to it: they have no
        // config of their own, and neither key appears here.
        ConfigFile config;
        LogTypes logTypes;
        EXPECT_EQ(LogTypes::Instance(), &logTypes);
        EXPECT_EQ(logTypes.Root().GetName(), "ROOT");
        EXPECT_EQ(logTypes.Root().GetParent(), nullptr);
        EXPECT_EQ(logTypes.Root().GetChildCount(), 0);
        EXPECT_EQ(logTypes.CurrentNode(), &logTypes.Root());
        const LogTypeOptions& options = logTypes.Root().options;
        EXPECT_EQ(options.logMode, LogTypeOptions::MODE_YES);
        EXPECT_EQ(options.showMode, LogTypeOptions::MODE_YES);
        EXPECT_EQ(options.expandMode, LogTypeOptions::MODE_YES);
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

TEST(LogTypes, ChildrenKeepTheirOrderAndParent)
{
    LogTypes logTypes;
    LogType& root = logTypes.Root();
    LogType* net = root.AddChild("Net");
    LogType* sound = root.AddChild("Sound");
    LogType* packets = net->AddChild("Packets");
    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetChild(0), net);
    EXPECT_EQ(root.GetChild(1), sound);
    // An index past either end gives null.
    EXPECT_EQ(root.GetChild(2), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);
    EXPECT_EQ(packets->GetParent(), net);
    EXPECT_EQ(net->GetParent(), &root);
    EXPECT_EQ(packets->GetName(), "Packets");
    // A fresh type: no colours, priority 0, no force.
    EXPECT_LT(packets->options.textColour[0], 0.0f);
    EXPECT_LT(packets->options.backColour[0], 0.0f);
    EXPECT_EQ(packets->options.priority, 0);
    EXPECT_FALSE(packets->options.force);
}

TEST(LogTypes, ShownFollowsParentModesUpToTheRoot)
{
    constexpr uint8_t NO = LogTypeOptions::MODE_NO, YES = LogTypeOptions::MODE_YES,
                      PARENT = LogTypeOptions::MODE_PARENT;
    // The first mode that is not PARENT decides, going upwards from the leaf. With root NO, middle
    // YES and leaf PARENT the search stops at the middle, so the leaf is shown despite the root. A
    // PARENT at the root counts as shown.
    struct Case { uint8_t root, middle, leaf; bool shown; };
    const Case cases[] = {
        {YES, YES, YES, true},       {YES, YES, NO, false},       {NO, NO, YES, true},
        {YES, PARENT, PARENT, true}, {NO, PARENT, PARENT, false}, {YES, NO, PARENT, false},
        {NO, YES, PARENT, true},     {PARENT, PARENT, PARENT, true},   // the root has no parent to ask
    };
    for (const Case& c : cases) {
        // The casts print the modes as numbers; a uint8_t would come out as a character.
        SCOPED_TRACE(testing::Message() << int(c.root) << int(c.middle) << int(c.leaf));
        LogTypes logTypes;
        LogType* middle = logTypes.Root().AddChild("Middle");
        LogType* leaf = middle->AddChild("Leaf");
        logTypes.Root().options.showMode = c.root;
        middle->options.showMode = c.middle;
        leaf->options.showMode = c.leaf;
        EXPECT_EQ(leaf->IsShown(), c.shown);
    }
}

TEST(LogTypes, TheViewerSetsAndClearsItsBackReference)
{
    LogTypes logTypes;
    EXPECT_EQ(logTypes.TreeControl(), nullptr);
    int viewer = 0;
    // The same address must come back unchanged, and setting null clears it.
    logTypes.SetTreeControl(&viewer);
    EXPECT_EQ(logTypes.TreeControl(), &viewer);
    logTypes.SetTreeControl(nullptr);
    EXPECT_EQ(logTypes.TreeControl(), nullptr);
}
