/*
 * Checks the tutorial topic list: reaching a topic marks it and queues it, the queue is searched
 * by screen group, and a topic's name yields its number and group. One case starts an application,
 * because the enabled flag is tied to a configuration option; the others work on bare objects. A
 * group exists only after AfterLoad has run with lsmTemplate, so topics built by hand need that
 * call before a search can find them. ProcessQueue gives access to the queue itself, so some cases
 * fill it directly instead of going through Trigger.
 */
#include "game/configdb/tables/TutorialList.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/shell/ShellTestApp.h"
#include "tests/support/MDSTextStreams.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A list of topics whose screen groups are given; names make the groups as a configuration load
// derives them.
void SetTopics(CTutorialList& list, const std::vector<int>& groups)
{
    // The position of a name is the group it derives, so groups must be 0 to 6; "Other" matches no
    // known prefix and gives 6, the group for none. A larger number would read past the array.
    const char* const groupNames[] = {"Strat Main x", "Strat Equip x", "Strat Produce x", "Tact Deploy x",
                                      "Tact Main x",  "Tact Map x",    "Other"};
    list.Topics().clear();
    for (size_t k = 0; k < groups.size(); ++k) {
        SubTutorial topic;
        topic.id = int(k);
        topic.name = groupNames[groups[k]];
        // Must come before push_back, which stores a copy: deriving afterwards would leave the
        // stored topic without its group.
        topic.AfterLoad(lsmTemplate);
        list.Topics().push_back(topic);
    }
}

TEST(CTutorialList, WithoutTopicsNoIndexIsValid)
{
    CTutorialList list;
    EXPECT_FALSE(list.IsValidIndex(0));
    EXPECT_FALSE(list.IsProcessed(0));
    // Switched on so that the empty queue below comes from the missing topic and not from the
    // switch.
    list.SetEnabled(true);
    list.Trigger(0);
    EXPECT_TRUE(list.ProcessQueue().empty());
    SetTopics(list, {0, 0});
    EXPECT_TRUE(list.IsValidIndex(1));
    EXPECT_FALSE(list.IsValidIndex(2));
    EXPECT_FALSE(list.IsValidIndex(-1));   // taken as unsigned
    EXPECT_FALSE(list.IsProcessed(-1));
    // Both sides of the valid range 0 to 1, with tutorials still on: neither call may add an
    // entry.
    list.Trigger(-1);
    list.Trigger(2);
    EXPECT_TRUE(list.ProcessQueue().empty());
}

TEST(CTutorialList, ATopicIsQueuedOnceAndOnlyWhileTutorialsAreOn)
{
    CTutorialList list;
    // Seven topics make 3 and 5 valid indices.
    SetTopics(list, {0, 0, 0, 0, 0, 0, 0});
    list.SetEnabled(true);
    list.Trigger(5);
    // The first call marked topic 5 as processed, so the second adds nothing.
    list.Trigger(5);
    EXPECT_EQ(list.ProcessQueue(), std::vector<int>{5});
    EXPECT_TRUE(list.IsProcessed(5));

    list.SetEnabled(false);
    list.Trigger(3);
    EXPECT_TRUE(list.IsProcessed(3));
    list.SetEnabled(true);
    list.Trigger(3);   // reached while off: never queued later
    // The 5 is still there from the first part, since nothing has removed it.
    EXPECT_EQ(list.ProcessQueue(), std::vector<int>{5});
}

TEST(CTutorialList, TheLowestQueuedTopicOfTheGroupWins)
{
    CTutorialList list;
    //                 0  1  2  3  4  5  6  7
    SetTopics(list, {6, 6, 6, 4, 6, 0, 6, 4});
    // 7 stands before 3 on purpose: both are in group 4, so a search returning the first match
    // would give 7 instead of 3.
    list.ProcessQueue() = {7, 3, 5};
    EXPECT_EQ(list.FindQueuedTopic(4), 3);
    EXPECT_EQ(list.FindQueuedTopic(0), 5);
    EXPECT_EQ(list.FindQueuedTopic(2), -1);
    // Entries that are no topic are skipped.
    list.ProcessQueue() = {-1, 99, 7};
    // With eight topics, -1 and 99 lie outside 0 to 7, which leaves 7 as the only candidate.
    EXPECT_EQ(list.FindQueuedTopic(4), 7);
}

TEST(CTutorialList, RemovingTakesTheFirstEntryOfTheIndex)
{
    CTutorialList list;
    // The list has no topics here: removal compares the queued numbers only and does not ask
    // whether they are valid indices.
    list.ProcessQueue() = {3, 7, 3};
    list.RemoveFromQueue(3);
    EXPECT_EQ(list.ProcessQueue(), (std::vector<int>{7, 3}));
    // An index that is not queued leaves the queue as it was.
    list.RemoveFromQueue(5);
    EXPECT_EQ(list.ProcessQueue(), (std::vector<int>{7, 3}));
}

TEST(CTutorialList, NamesGiveTopicNumbersAndScreenGroups)
{
    // Number 0 belongs to "Strat Main Welcome" and also to unknown names, so only the group tells
    // them apart: 0 against 6. The last row shows that matching is case-sensitive.
    struct Case { const char* name; int number; int group; };
    const Case cases[] = {
        {"Strat Main Welcome", 0, 0},          {"Strat Equip Level-up", 5, 1},
        {"Strat Produce Introduction", 10, 2}, {"Tact Deploy Basics", 11, 3},
        {"Tact Main Orders", 12, 4},           {"Tact Map Overview", 21, 5},
        {"Tact Main Capture", 25, 4},          {"Unknown", 0, 6},
        {"", 0, 6},                            {"strat main welcome", 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubTutorial topic;
        topic.name = c.name;
        topic.AfterLoad(lsmState);   // only the configuration pass derives them
        EXPECT_EQ(topic.screenGroup, SubTutorial::SCREEN_GROUP_NONE);
        topic.AfterLoad(lsmTemplate);
        EXPECT_EQ(topic.topicNumber, c.number);
        EXPECT_EQ(topic.screenGroup, c.group);
    }
}

// The option "system/tutorial" follows the switch only when it exists; reading it creates it. The
// shipped option list would create it at the start with its default: a patch empties the list.
TEST(CTutorialList, TheEnabledFlagAndItsOption)
{
    ShellTestApp shell;
    {
        // The inner block destroys the archive object before the application starts.
        olk::CFatVirtualFileSystem patch("modoptions.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 4096,
                                         64, 16);
        ASSERT_TRUE(patch.IsValid());
        ASSERT_EQ(patch.ForceDir("share/configs"), 0);
        WriteVfsFile(patch, "share/configs/option.txt",
                     "Option RECORD\r\n  ListOfOption ARRAY 0\r\n  END_OF_ListOfOption\r\nEND_OF_Option\r\n");
    }
    ASSERT_TRUE(shell.Start(nullptr)) << shell.Failure();
    ConfigFile& config = *shell.App().GetConfig();
    // The premise of the case: with the option already present, SetEnabled would write to it and
    // the next steps would prove nothing.
    ASSERT_FALSE(config.HasBool("system/tutorial"));
    CTutorialList list;
    list.SetEnabled(true);
    EXPECT_TRUE(list.IsEnabled());
    EXPECT_FALSE(config.HasBool("system/tutorial"));
    // The option is created as false and the flag takes that value, so the true set above is lost.
    list.ReadEnabledOption();
    EXPECT_FALSE(list.IsEnabled());
    EXPECT_TRUE(config.HasBool("system/tutorial"));
    // Now that the option exists, the same call also writes it.
    list.SetEnabled(true);
    EXPECT_TRUE(config.GetBool("system/tutorial"));
    list.ReadEnabledOption();
    EXPECT_TRUE(list.IsEnabled());
}

// The configuration pass reads the topics and derives their groups; the state pass reloads the
// topics' state in place and appends topics the configuration lacks.
TEST(CTutorialList, ConfigurationAndStatePasses)
{
    const std::string table = "Tutorial RECORD\r\n"
                              "  ListOfTutorial ARRAY 2\r\n"
                              "    SubTutorial RECORD\r\n"
                              "      id INT 1\r\n"
                              "      name STR \"Strat Main Welcome\"\r\n"
                              "      situation STR \"start\"\r\n"
                              "    END_OF_SubTutorial\r\n"
                              "    SubTutorial RECORD\r\n"
                              "      id INT 2\r\n"
                              "      name STR \"Tact Map Overview\"\r\n"
                              "      situation STR \"map\"\r\n"
                              "    END_OF_SubTutorial\r\n"
                              "  END_OF_ListOfTutorial\r\n"
                              "END_OF_Tutorial\r\n";
    CTutorialList list;
    mdstest::Reading config(table);
    ASSERT_EQ(list.LoadSave(lsLoad | lsOpen | lsClose, &config.stream, "", lsmTemplate), 0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetTopic(1).situation, "map");
    // Neither value is in the table: "Tact Map Overview" gives group 5 and number 21.
    EXPECT_EQ(list.GetTopic(1).screenGroup, 5);
    EXPECT_EQ(list.GetTopic(1).topicNumber, 21);

    // These records carry no id or name, so they are matched to the topics by position; the third
    // has no counterpart and is appended.
    const std::string state = "Tutorial RECORD\r\n"
                              "  ListOfTutorial ARRAY 3\r\n"
                              "    SubTutorial RECORD processed BOOL TRUE currentPage INT 2 END_OF_SubTutorial\r\n"
                              "    SubTutorial RECORD processed BOOL FALSE currentPage INT -1 END_OF_SubTutorial\r\n"
                              "    SubTutorial RECORD processed BOOL TRUE currentPage INT 0 END_OF_SubTutorial\r\n"
                              "  END_OF_ListOfTutorial\r\n"
                              "  processQueue ARRAY 1\r\n"
                              "  INT 0\r\n"
                              "  \"END_OF_processQueue\"\r\n"
                              "  tutorialEnabled BOOL TRUE\r\n"
                              "  canShowTutorial BOOL TRUE\r\n"
                              "END_OF_Tutorial\r\n";
    mdstest::Reading saved(state, true);
    // Needs the same list that took the configuration pass, since names and groups come from there
    // alone.
    ASSERT_EQ(list.LoadSave(lsLoad | lsOpen | lsClose, &saved.stream, "", lsmState), 0);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetTopic(0).name, "Strat Main Welcome");   // configuration kept
    EXPECT_TRUE(list.GetTopic(0).processed);
    EXPECT_EQ(list.GetTopic(0).currentPage, 2);
    EXPECT_EQ(list.GetTopic(1).screenGroup, 5);
    EXPECT_TRUE(list.GetTopic(2).processed);
    EXPECT_EQ(list.ProcessQueue(), std::vector<int>{0});
    EXPECT_TRUE(list.CanShowTutorial());
    EXPECT_FALSE(list.IsEnabled());   // no application: the option reads as off
}

} // namespace
