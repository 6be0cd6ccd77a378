/*
 * Checks the state record of the strategic AI: its own flags, counters and bookmarks, followed by
 * the player, cultist and starghost records nested inside it. FilledAI supplies one set of values
 * and Save turns it into text, which the tests compare, search or damage before reading it back.
 * Loading replaces lists instead of adding to them, and a fault in a nested record makes the whole
 * load fail.
 */
#include "game/strat/missions/StrategicAI.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace rectest;

namespace {

// Gives the player's area lists different lengths and contents, so that lists read in the wrong
// order would show. Fields not set here, such as cultistsOn, check that defaults survive too.
StrategicAI FilledAI()
{
    StrategicAI ai;
    ai.mainAreaId = 17;
    ai.wargotsOn = true;
    ai.starghostsAttacking = true;
    ai.globalMutantInfluence = 12;
    ai.mutantAreasCount = 3;
    ai.lastMissionTimeBookmark = 2;
    ai.lastCultistMissionTimeBookmark = 1;
    ai.lastWargotMissionTimeBookmark = 0;
    ai.bookmarkShift = 4;
    ai.isReckonMission = true;
    // Both numbers are exact in binary, so they can be compared with plain equality after passing
    // through text.
    ai.timeBookmarks = {0.5f, 12.25f};
    ai.wasTutorialMission = true;
    ai.player.mainBaseId = 2;
    ai.player.mainAreaId = 17;
    ai.player.controlledAreas = {17, 20};
    ai.player.unexploredAreas = {3};
    ai.player.exploredAreas = {4, 5, 6};
    // The values are the area, whether it is a mission, and the elapsed time: area 8 is a mission
    // with 120 elapsed.
    ai.player.scouting = {{8, true, 120}, {9, false, 0}};
    ai.cultists.controlledAreas = {30};
    ai.starghosts.scoutTime = 900;
    return ai;
}

// Takes a non-const object because LoadSave serves both directions. The result is checked inside
// the callback, so every test using this helper also checks that saving succeeds.
std::string Save(StrategicAI& ai)
{
    return WriteText([&](CMDSStream* s) { EXPECT_EQ(ai.LoadSave(14, s, "strategicAI", lsmState), 0); });
}

// The lists start with other contents: three areas against the two saved, and one bookmark against
// two. The last comparison covers the fields not checked one by one.
TEST(StrategicAIRecord, SaveLoadSaveIsByteIdentical)
{
    StrategicAI ai = FilledAI();
    const std::string text = Save(ai);
    StrategicAI back;
    back.player.controlledAreas = {99, 98, 97};   // cleared before reading
    back.timeBookmarks = {7.0f};
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "strategicAI", lsmState), 0);
    EXPECT_EQ(back.mainAreaId, 17);
    EXPECT_TRUE(back.wargotsOn);
    EXPECT_FALSE(back.cultistsOn);
    EXPECT_TRUE(back.starghostsAttacking);
    EXPECT_EQ(back.bookmarkShift, 4);
    EXPECT_EQ(back.timeBookmarks, (std::vector<float>{0.5f, 12.25f}));
    EXPECT_EQ(back.player.controlledAreas, (std::vector<int32_t>{17, 20}));
    ASSERT_EQ(back.player.scouting.size(), 2u);
    EXPECT_EQ(back.player.scouting[0].areaId, 8);
    EXPECT_TRUE(back.player.scouting[0].isMission);
    EXPECT_EQ(back.player.scouting[0].elapsedTime, 120);
    EXPECT_EQ(back.cultists.controlledAreas, (std::vector<int32_t>{30}));
    EXPECT_EQ(back.starghosts.scoutTime, 900);
    EXPECT_EQ(Save(back), text);
}

// Each search starts where the previous key was found, so a key that has moved ahead of its
// predecessor is not found. This fixes the order that the reader depends on.
TEST(StrategicAIRecord, FieldOrderAndNesting)
{
    StrategicAI ai = FilledAI();
    const std::string text = Save(ai);
    const char* const keys[] = {"mainAreaId", "wargotsOn", "cultistsOn", "starghostsOn", "starghostsAttacking",
                                "globalMutantInfluence", "mutantAreasCount", "lastMissionTimeBookmark",
                                "lastCultistMissionTimeBookmark", "lastWargotMissionTimeBookmark",
                                "lastStarghostMissionTimeBookmark", "bookmarkShift", "isReckonMission",
                                "timeBookmarks", "wasTutorialMission", "player Player RECORD",
                                "cultists Cultists RECORD", "starghosts Starghosts RECORD"};
    size_t at = 0;
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
    // Cultists and starghosts each wrap a Player record of their own and close right after it. The
    // base id of -1 is the default, as FilledAI sets one only for the player.
    EXPECT_NE(text.find("  cultists Cultists RECORD\r\n    player Player RECORD\r\n      mainBaseId INT -1\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    END_OF_Player\r\n  END_OF_Cultists\r\n  starghosts Starghosts RECORD\r\n"
                        "    player Player RECORD\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    END_OF_Player\r\n  END_OF_Starghosts\r\nEND_OF_StrategicAI\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("scouting ARRAY 2\r\n"), std::string::npos) << text;
}

// An empty list is written as a count of 0. Read into a filled AI, it must empty the list there,
// including the cultists' single area.
TEST(StrategicAIRecord, EmptyListsRoundTrip)
{
    StrategicAI ai;
    const std::string text = Save(ai);
    EXPECT_NE(text.find("controlledAreas ARRAY 0"), std::string::npos) << text;
    EXPECT_NE(text.find("scouting ARRAY 0"), std::string::npos) << text;
    StrategicAI back = FilledAI();
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "strategicAI", lsmState), 0);
    EXPECT_TRUE(back.player.controlledAreas.empty());
    EXPECT_TRUE(back.player.exploredAreas.empty());
    EXPECT_TRUE(back.player.scouting.empty());
    EXPECT_TRUE(back.timeBookmarks.empty());
    EXPECT_TRUE(back.cultists.controlledAreas.empty());
    EXPECT_EQ(Save(back), text);
}

// The template mask is accepted by the AI and by each of its four record types, with result 0 and
// no output. On reading, the input is not parsed, so mainAreaId keeps its default of -1.
TEST(StrategicAIRecord, TemplateContentReadsAndWritesNothing)
{
    StrategicAI ai = FilledAI();
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(ai.LoadSave(14, s, "strategicAI", lsmTemplate), 0); }), "");
    Player player;
    Cultists cultists;
    Starghosts starghosts;
    Scouting scouting;
    EXPECT_EQ(WriteText([&](CMDSStream* s) {
                  EXPECT_EQ(player.LoadSave(14, s, "p", lsmTemplate), 0);
                  EXPECT_EQ(cultists.LoadSave(14, s, "c", lsmTemplate), 0);
                  EXPECT_EQ(starghosts.LoadSave(14, s, "s", lsmTemplate), 0);
                  EXPECT_EQ(scouting.LoadSave(14, s, "x", lsmTemplate), 0);
              }),
              "");
    Reading in("garbage", false);
    StrategicAI back;
    EXPECT_EQ(back.LoadSave(13, &in.stream, "strategicAI", lsmTemplate), 0);
    EXPECT_EQ(back.mainAreaId, -1);
}

TEST(StrategicAIRecord, ACultistsRecordMustHoldThePlayerKey)
{
    StrategicAI ai = FilledAI();
    std::string text = Save(ai);
    // The player key occurs three times in the text, so the search includes the cultists line to
    // reach the right one.
    const std::string inner = "  cultists Cultists RECORD\r\n    player Player RECORD";
    const size_t at = text.find(inner);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, inner.size(), "  cultists Cultists RECORD\r\n    power Player RECORD");
    StrategicAI back;
    Reading in(text, true);
    // A nested record passes its own error code up unchanged, unlike the lists of records, which
    // answer with MDS_ELEMENT_FAILED.
    EXPECT_EQ(back.LoadSave(13, &in.stream, "strategicAI", lsmState), MDS_NAME_MISMATCH);

    Cultists cultists;
    // Direction 0 is neither reading nor writing, and is refused before anything is written.
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(cultists.LoadSave(0, s, "c", lsmState), MDS_NO_DIRECTION); }),
              "");
}

// A count is not proof that the elements exist. Each case claims two billion elements where two
// follow, and the load must return an error.
TEST(StrategicAIRecord, CountsBeyondTheInputFail)
{
    StrategicAI ai = FilledAI();
    std::string text = Save(ai);
    for (const char* array : {"controlledAreas ARRAY 2", "scouting ARRAY 2", "timeBookmarks ARRAY 2"}) {
        SCOPED_TRACE(array);
        std::string crafted = text;
        const size_t at = crafted.find(array);
        ASSERT_NE(at, std::string::npos);
        std::string key = array;
        // Drops the final "2" and appends the new count, so "scouting ARRAY 2" becomes "scouting
        // ARRAY 2000000000". That still fits a 32-bit int, so the number itself is readable.
        crafted.replace(at, key.size(), key.substr(0, key.size() - 1) + "2000000000");
        StrategicAI back;
        Reading in(crafted, true);
        EXPECT_NE(back.LoadSave(13, &in.stream, "strategicAI", lsmState), 0);
    }
}

}   // namespace
