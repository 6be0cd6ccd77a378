// The saved form of a running mission: the record "TactGame" with its key order, what it restores
// (holes, clock, seed, title, event flags, objectives), what a load refuses (a manager the mission
// lacks, a broken nested record) and what it repairs (a speed the clock does not have); and the
// record "Objectives" with its soldier ids.

#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/grids/CGroundMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/Alloc.h"
#include "olk/LogFacility.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The mask selects the pass, and 2 is the one that carries the mission's state. A result other
// than 0 marks the test as failed, yet the text gathered so far is still returned to the caller.
std::string Save(CTactGame& game, int mask = 2)
{
    MDSTextOutStream out(true);
    CMDSStream stream(&out);
    EXPECT_EQ(game.LoadSave(lsSave | lsOpen | lsClose, &stream, "", mask), 0);
    // A pass that writes nothing may leave no buffer, and a string must not be built from a null
    // pointer, so an empty literal takes its place. The text is copied here because the buffer is
    // released on the next line.
    const std::string text(out.MemoryText() ? out.MemoryText() : "", out.MemoryTextLength());
    olk::Release(out.MemoryText());
    return text;
}

// The result goes back unjudged, since some callers expect a refusal and compare the code itself,
// such as -5 or -2.
int Load(CTactGame& game, const std::string& text)
{
    olk::CAssertReturnScope returning;
    TextLoader loader(text.c_str());
    CMDSStream stream(&loader);
    stream.SetStrictReading(true);
    return game.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", 2);
}

// A game with the managers of a 12 x 12 floor, as the loading of a mission leaves it.
void GiveManagers(CTactGame& game)
{
    auto creator = std::make_unique<PlatformCreator>();
    SPlatformDef floor;
    floor.width = floor.height = 12;
    floor.axis = 2;
    floor.passable = 1;
    floor.ceiling = 6;
    creator->platforms.push_back(floor);
    game.SetManager(TMS_PLATFORM, new CPlatformMng(&game, std::move(creator)));
    game.SetManager(TMS_UNIT, new CUnitMng(&game));
    game.SetManager(TMS_GROUND, new CGroundMng(&game));
    game.SetManager(TMS_DOOR, new CDoorMng(&game));
    game.SetManager(TMS_PROJECTILE, new CProjectileMng(&game));
    game.SetManager(TMS_PATH, new CPathMng(&game));
    game.SetManager(TMS_AREA, new CAreaMng(&game));
    game.SetManager(TMS_NODES_INFO, new CNodesInfoMng(&game));
    game.SetManager(TMS_SQUAD, new CSquadMng(&game));
    // Binding comes after the last SetManager, when the slots are filled. The camera manager is
    // left out on purpose: the key order test expects its slot to be written empty.
    game.BindManagers();
}

// The keys of the record's own level (two spaces in), in their order.
std::vector<std::string> TopKeys(const std::string& text)
{
    // Works line by line on the text alone. "  gameTick INT 915" yields "gameTick", while a nested
    // line such as "    INT 4" is passed over because its third character is a space too.
    std::vector<std::string> keys;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A last line without a line break moves the position to the end of the text, which ends
        // the loop; otherwise the position steps over the break.
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The length is tested first so that the third character exists. For a line of one word
        // the search for a space finds nothing, and the huge count that results makes substr take
        // the rest of the line.
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ')
            keys.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return keys;
}

class TactGameRecord : public testing::Test
{
protected:
    strattest::TestServices services;
};

TEST_F(TactGameRecord, WritesItsKeysInOrderAndNothingOutsideTheStatePass)
{
    CTactGame game;
    GiveManagers(game);
    // Mask 1 must leave the text wholly empty, without even the header of the record.
    EXPECT_EQ(Save(game, 1), "");
    const std::string text = Save(game);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    ASSERT_EQ(text.rfind("TactGame RECORD", 0), 0u) << text.substr(0, 40);
    const std::vector<std::string> keys = TopKeys(text);
    // The names are compared literally, and the closing marks do not follow one pattern:
    // "ProjectileMng" ends with "END_OF_CProjectileMng", but "UnitMng" with "END_OF_UnitMng". The
    // two "PTR" in a row are the empty camera slot followed by the area manager's.
    const std::vector<std::string> expected = {
        "PTR", "GroundMng", "END_OF_GroundMng", "PTR", "UnitMng", "END_OF_UnitMng", "PTR", "ProjectileMng",
        "END_OF_CProjectileMng", "PTR", "PathMng", "END_OF_CPathMng", "PTR", "PlatformMng", "END_OF_PlatformMng",
        "PTR", "PTR", "AreaMng", "END_OF_AreaMng", "PTR", "SquadMng", "END_OF_CSquadMng", "PTR", "NodesInfoMng",
        "END_OF_NodesInfoMng", "PTR", "DoorMng", "END_OF_DoorMng", "tactEventList", "END_OF_TactEvent",
        "CScannerWaves::instance", "END_OF_CScannerWaves", "makedHoles", "END_OF_makedHoles", "randSeed",
        "logger", "END_OF_Logger", "gameTick", "gameSpeedBeforePause", "currentGameSpeed", "tickRatio",
        "nextMissionPhase", "missionObjectives", "END_OF_Objectives", "endOfMission", "influenceAreaSolver",
        "END_OF_CInfluenceAreaSolver", "viewManager", "END_OF_CViewManager", "placedItemManager",
        "END_OF_CPlacedItemManager", "eventTitles", "showTitles", "playerEntryAreaId", "missionStartEventChecked"};
    EXPECT_EQ(keys, expected);
    // No camera manager in this game: its slot is written empty ("PTR 0").
    EXPECT_NE(text.find("  PTR 0\r\n  PTR 1\r\n  AreaMng"), std::string::npos);
}

TEST_F(TactGameRecord, ALoadRestoresTheMissionsOwnState)
{
    CTactGame game;
    GiveManagers(game);
    game.StartClock();
    // A paused clock at tick 915: the current speed is 0 and the speed to return to is 3. The two
    // differ, so a load that mixed them up would show.
    game.RestoreClock(915, 3, 0, 0.25f, 0);
    SHoleRecord hole;
    hole.shape = 2;
    hole.nodeId = 14;
    hole.x = 1.5f;
    hole.y = -2.0f;
    hole.z = 30.0f;
    hole.timeMs = 400;
    // Given a value other than -1 so that the check after the load can tell that it was dropped.
    hole.unitId = 3;
    game.SetHoles({hole});
    game.SetTitle(u"Ein \u00dcberfall");
    game.SetMissionStartEventChecked(true);
    game.GetObjectives().missionObjective = 12;
    game.GetObjectives().winCounter = 2;
    game.GetObjectives().playerUnitsIds = {0, 1};
    game.GetObjectives().tactStats.RegisterShot(0, 5, false);
    game.GetTactEventList().events.resize(2);
    game.GetTactEventList().events[1].isPassed = true;
    const std::string text = Save(game);
    // Drawn from the running game after its save, these four numbers are what the loaded game must
    // draw as well. Drawing them before the save would move the sequence on and compare different
    // stretches of it.
    std::vector<int> afterSave;
    for (int i = 0; i < 4; ++i)
        afterSave.push_back(game.DrawMissionRandom(1000));

    CTactGame loaded;
    GiveManagers(loaded);
    // One event more than the two that were saved, so the load also meets an event without a saved
    // flag.
    loaded.GetTactEventList().events.resize(3);
    ASSERT_EQ(Load(loaded, text), 0);
    EXPECT_EQ(loaded.GetGameTick(), 915);
    EXPECT_EQ(loaded.GetGameSpeedBeforePause(), 3);
    EXPECT_EQ(loaded.GetGameSpeed(), 0);
    EXPECT_FLOAT_EQ(loaded.GetTickRatio(), 0.25f);
    ASSERT_EQ(loaded.GetHoles().size(), 1u);
    EXPECT_EQ(loaded.GetHoles()[0].shape, 2);
    EXPECT_EQ(loaded.GetHoles()[0].nodeId, 14);
    EXPECT_FLOAT_EQ(loaded.GetHoles()[0].z, 30.0f);
    EXPECT_EQ(loaded.GetHoles()[0].unitId, -1) << "the maker is not kept";
    EXPECT_TRUE(loaded.IsMissionStartEventChecked());
    EXPECT_EQ(loaded.GetObjectives().missionObjective, 12);
    EXPECT_EQ(loaded.GetObjectives().winCounter, 2);
    EXPECT_EQ(loaded.GetObjectives().playerUnitsIds, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(loaded.GetObjectives().tactStats.unitShootHitList.size(), 1u);
    // The event flags go back by position; an event the save does not name keeps its flag.
    EXPECT_FALSE(loaded.GetTactEventList().events[0].isPassed);
    EXPECT_TRUE(loaded.GetTactEventList().events[1].isPassed);
    // The mission's random sequence goes on from where the save left it.
    std::vector<int> afterLoad;
    for (int i = 0; i < 4; ++i)
        afterLoad.push_back(loaded.DrawMissionRandom(1000));
    EXPECT_EQ(afterLoad, afterSave);
    // The title came back whole: saved again, it is the same text.
    const std::string again = Save(loaded);
    // The title is written as UTF-8, where U+00DC becomes the bytes C3 9C. The literal is split in
    // two because "b" and "e" are hexadecimal digits and would otherwise be read as part of the
    // escape.
    EXPECT_NE(again.find("eventTitles ERROR_SIMPLE_TYPE \"Ein \xc3\x9c" "berfall\""), std::string::npos);
}

// Nothing happens in the game between the two saves, so a difference in the seed can come only
// from the saving itself.
TEST_F(TactGameRecord, TwoSavesDrawTwoSeeds)
{
    CTactGame game;
    GiveManagers(game);
    const std::string first = Save(game), second = Save(game);
    const size_t a = first.find("randSeed INT "), b = second.find("randSeed INT ");
    // Both positions must be valid before the comparison, as substr throws when it starts beyond
    // the end of a string.
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    // Only the seed's own line is compared, from its key up to the line break.
    EXPECT_NE(first.substr(a, first.find('\n', a) - a), second.substr(b, second.find('\n', b) - b));
}

TEST_F(TactGameRecord, ASaveThatDoesNotFitTheMissionFailsAndBadClockValuesAreRepaired)
{
    CTactGame source;
    GiveManagers(source);
    const std::string text = Save(source);

    // An empty replacement means that the text is cut off where the searched words begin. The
    // first case leaves the text alone and changes the game instead.
    struct Case { const char* what; std::string from, to; int result; };
    const Case cases[] = {
        {"a manager the mission lacks", "", "", -5},
        {"a broken objectives record", "missionObjectives Objectives RECORD", "missionObjectives Other RECORD", -2},
        {"a truncated record", "gameTick INT", "", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTactGame target;
        std::string input = text;
        // The expected result also picks the preparation: for -5 the target gets its managers and
        // then loses the door manager, although the saved text holds one.
        if (c.result == -5) {
            GiveManagers(target);
            target.SetManager(TMS_DOOR, nullptr);
        } else {
            GiveManagers(target);
            const size_t at = input.find(c.from);
            ASSERT_NE(at, std::string::npos);
            // For the truncated case everything from "gameTick INT" onwards goes, so the record
            // breaks off after its logger part.
            input = c.to.empty() ? input.substr(0, at) : input.replace(at, c.from.size(), c.to);
        }
        EXPECT_EQ(Load(target, input), c.result);
        EXPECT_FALSE(target.IsSceneReady());
    }

    // Speeds the clock does not have: normal speed is remembered, the game is paused.
    CTactGame repaired;
    GiveManagers(repaired);
    repaired.ResetClock(0);   // as the mission's loading left it
    std::string input = text;
    // Each key is searched afresh in the edited text, because a new value may differ in length
    // from the old one and shift what follows. The carriage return marks the end of the value.
    for (auto [key, value] : {std::pair{"gameSpeedBeforePause INT ", "9"}, std::pair{"currentGameSpeed INT ", "-4"},
                              std::pair{"tickRatio FLT ", "7.5"}}) {
        const size_t at = input.find(key) + std::string(key).size();
        input.replace(at, input.find('\r', at) - at, value);
    }
    ASSERT_EQ(Load(repaired, input), 0);
    EXPECT_EQ(repaired.GetGameSpeedBeforePause(), 2);
    EXPECT_EQ(repaired.GetGameSpeed(), 0);
    EXPECT_FLOAT_EQ(repaired.GetTickRatio(), 0.0f);
    repaired.ResumeGame();
    // Resuming takes up the remembered speed, so the repaired 2 is shown to be usable: it gives a
    // step of 34 ms. The 9 from the text has left no trace.
    EXPECT_EQ(repaired.GetStepMs(), 34);
}

// The objectives' units are written as their soldiers' ids and the running game keeps its own.
class SoldierWorld : public CObjectivesWorld
{
public:
    // Units 0 to 2 stand for soldiers 100 to 102, and anything else gives -1. The next method is
    // the exact inverse within that range.
    int GetStratId(int unitId) const override { return unitId >= 0 && unitId < 3 ? 100 + unitId : -1; }
    int FindUnitByStratId(int stratId) const override { return stratId >= 100 && stratId < 103 ? stratId - 100 : -1; }
};

TEST_F(TactGameRecord, TheObjectivesWriteSoldierIdsAndKeepTheirUnits)
{
    SoldierWorld world;
    Objectives objectives;
    objectives.SetWorld(&world);
    // Unit 7 has no soldier in this world, so its place in the list must be written as -1 and not
    // left out.
    objectives.objUnitsIds = {2, 7};
    objectives.leaderUnit = 1;
    // This list holds soldier ids from the start. As 104 lies outside the range this world knows,
    // a mistaken conversion would turn it into -1 and be noticed.
    objectives.playersOutStratUnitIds = {104};
    MDSTextOutStream out(true);
    CMDSStream stream(&out);
    ASSERT_EQ(objectives.LoadSave(lsSave | lsOpen | lsClose, &stream, "missionObjectives", 2), 0);
    const std::string text(out.MemoryText(), out.MemoryTextLength());
    olk::Release(out.MemoryText());
    EXPECT_NE(text.find("objUnitsIds ARRAY 2\r\n  INT 102\r\n  INT -1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("leaderUnit INT 101"), std::string::npos);
    // The second search starts 30 characters on, beyond the 22 of the name, or it would find the
    // first place again.
    size_t first = text.find("playersOutStratUnitIds"), second = text.find("playersOutStratUnitIds", first + 30);
    EXPECT_NE(second, std::string::npos) << "the list stands twice";
    EXPECT_EQ(objectives.objUnitsIds, (std::vector<int32_t>{2, 7})) << "the running game keeps its units";
    EXPECT_EQ(objectives.leaderUnit, 1);

    Objectives loaded;
    loaded.SetWorld(&world);
    TextLoader loader(text.c_str());
    CMDSStream in(&loader);
    in.SetStrictReading(true);
    ASSERT_EQ(loaded.LoadSave(lsLoad | lsOpen | lsClose, &in, "missionObjectives", 2), 0);
    // Still soldier ids: the game's step after the whole save turns them into units.
    EXPECT_EQ(loaded.objUnitsIds, (std::vector<int32_t>{102, -1}));
    EXPECT_EQ(loaded.leaderUnit, 101);
    EXPECT_EQ(loaded.playersOutStratUnitIds, (std::vector<int32_t>{104}));
    // A minimum above the maximum is what marks the box as empty, so the two must not be put in
    // order.
    EXPECT_GT(loaded.detectBBoxMinX, loaded.detectBBoxMaxX) << "the empty box stays empty";
}

}   // namespace
