// The end of a mission and the game's memory figures: releasing the managers in their order, a
// next phase that keeps the units' side and the scenes, the memory estimate and dump over the
// managers that exist, and the questions the game answers through the cutscene performer and the
// door manager.

#include "game/tact/core/CTactGame.h"

#include "game/configdb/tables/MissionRecords.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A manager with a memory estimate that notes its deletion in the seam's call list.
class EstimatedManager : public CTactMngBase
{
public:
    EstimatedManager(tacttest::RecordingSeam& seam, std::string name, int bytes)
        : m_seam(seam), m_name(std::move(name)), m_bytes(bytes)
    {
    }
    // The note goes through m_seam, so the seam must still be alive whenever a manager is deleted.
    ~EstimatedManager() override { m_seam.Note("delete " + m_name); }
    int GetMemorySize() const override { return m_bytes; }
    std::string GetMemoryText(int indent) const override
    {
        return std::string(size_t(indent), ' ') + m_name + ": " + std::to_string(m_bytes) + "\n";
    }

private:
    // Held by reference, so that the deletions of all these managers land in one list in the order
    // they happen.
    tacttest::RecordingSeam& m_seam;
    std::string m_name;
    int m_bytes;
};

// Indexed by slot, so the order must follow the TMS_ values. The release tests compare these words
// inside the "delete ..." notes, and the dump test finds them at the start of the dump's lines.
const char* const SLOT_NAMES[TMS_COUNT] = {"platforms", "units",  "ground",  "doors",  "projectiles",
                                           "paths",     "cursor", "cameras", "areas",  "nodes",
                                           "squads",    "tree",   "effects", "cutscenes"};

// Fills every slot with an EstimatedManager whose figure is 1000 times its slot number plus one:
// slot 0 reports 1000, slot 5 reports 6000. The different figures let a sum show which slots took
// part. The game deletes the managers it is given, so the tests keep only borrowed pointers.
class TactRelease : public testing::Test
{
protected:
    void SetUp() override
    {
        game.SetManagerSeam(&seam);
        for (int slot = 0; slot < TMS_COUNT; ++slot)
            game.SetManager(slot, new EstimatedManager(seam, SLOT_NAMES[slot], 1000 * (slot + 1)));
        game.BindManagers();
        game.SetMainScene(std::make_unique<CTactScene>());
        game.SetMinimapScene(std::make_unique<CTactScene>());
        game.SetSceneReady(true);
        // Gives the logger something to lose, since an empty list could not tell a cleared logger
        // from an untouched one.
        game.GetLogger().events.push_back(std::make_unique<CLogEvent>());
        // Drops whatever the setup noted, because the first test compares the whole list and not
        // just a part of it.
        seam.calls.clear();
    }

    strattest::TestServices services;
    // Declared before the game and so destroyed after it: managers deleted along with the game can
    // still write their notes here.
    tacttest::RecordingSeam seam;
    CTactGame game;
};

}   // namespace

TEST_F(TactRelease, TheEndOfAMissionDeletesEveryManagerButTheCutscenesInOrder)
{
    const size_t events = game.GetLogger().events.size();
    ASSERT_GT(events, 0u);
    game.OnSuspend();
    // The whole sequence is fixed, so an extra, missing or moved call fails the test. The map's
    // managers go first, while units, cameras and squads are deleted only after the maps are
    // cleared. The cutscene performer is finished instead of deleted, which is why no "delete
    // cutscenes" appears.
    const std::vector<std::string> expected = {
        "clear influence", "clear unit mission", "delete ground", "delete doors", "delete projectiles",
        "delete paths",    "delete platforms",   "delete areas",  "delete nodes", "delete tree",
        "delete effects",  "finish cutscenes",   "clear maps",    "delete cursor", "delete units",
        "delete cameras",  "delete squads"};
    EXPECT_EQ(seam.calls, expected);
    // Compares two truth values, so a slot fails both when a manager wrongly stays and when the
    // performer wrongly goes.
    for (int slot = 0; slot < TMS_COUNT; ++slot)
        EXPECT_EQ(game.GetManager(slot) != nullptr, slot == TMS_CUTSCENE) << SLOT_NAMES[slot];
    EXPECT_EQ(game.GetOwnMainScene(), nullptr);
    EXPECT_EQ(game.GetMinimapScene(), nullptr);
    EXPECT_FALSE(game.IsSceneReady());
    EXPECT_TRUE(game.GetLogger().events.empty());
    // The performer that stays sees no deleted manager.
    EXPECT_EQ(game.GetManager(TMS_CUTSCENE)->GetManager(TMS_UNIT), nullptr);
    EXPECT_EQ(game.GetManager(TMS_CUTSCENE)->GetMainScene(), nullptr);

    // Releasing again finds nothing more to delete.
    seam.calls.clear();
    game.ReleaseManagers();
    EXPECT_EQ(seam.Count("delete units"), 0);
}

TEST_F(TactRelease, ANextPhaseKeepsUnitsSquadsCamerasCursorAndScenes)
{
    // The addresses are kept because the test asks for the same scenes afterwards, not merely for
    // some scene.
    CTactScene* main = game.GetOwnMainScene();
    CTactScene* minimap = game.GetMinimapScene();
    const size_t events = game.GetLogger().events.size();
    // A marker of the phase that ends: its node goes (the leak checker sees it otherwise).
    game.GetObjectives().markers.push_back(new SceneNode);
    // Must be set before the release: this flag is what makes ReleaseManagers spare the unit side,
    // both scenes and the logger's events.
    game.SetNextMissionPhase(true);
    game.ReleaseManagers();
    for (int slot : {TMS_UNIT, TMS_SCENE_INTERFACE, TMS_CAMERA, TMS_SQUAD, TMS_CUTSCENE})
        EXPECT_NE(game.GetManager(slot), nullptr) << SLOT_NAMES[slot];
    // These nine and the five above make up all fourteen slots, so a new slot has to be added to
    // one of the two lists.
    for (int slot : {TMS_PLATFORM, TMS_GROUND, TMS_DOOR, TMS_PROJECTILE, TMS_PATH, TMS_AREA, TMS_NODES_INFO,
                     TMS_NODE_INFO_TREE, TMS_AFTER_SHOT_EFFECT})
        EXPECT_EQ(game.GetManager(slot), nullptr) << SLOT_NAMES[slot];
    EXPECT_EQ(game.GetOwnMainScene(), main);
    EXPECT_EQ(game.GetMinimapScene(), minimap);
    EXPECT_EQ(game.GetLogger().events.size(), events);
    EXPECT_EQ(seam.Count("delete units"), 0);
    EXPECT_TRUE(game.GetObjectives().GetMarkers().empty());
    // The kept unit manager no longer sees the deleted platform manager, and still sees the scene.
    EXPECT_EQ(game.GetManager(TMS_UNIT)->GetManager(TMS_PLATFORM), nullptr);
    // Binding is renewed in both directions: the pointer to a deleted manager is cleared while the
    // one to the kept scene survives.
    EXPECT_EQ(game.GetManager(TMS_UNIT)->GetMainScene(), main);
}

TEST_F(TactRelease, TheMemoryEstimateAndDumpCoverTheSixMapAndUnitManagers)
{
    // platforms 1000, units 2000, ground 3000, doors 4000, projectiles 5000, paths 6000.
    EXPECT_EQ(game.EstimateMemory(), int(sizeof(CTactGame)) + 21000);
    const std::string own = "TactGame: " + std::to_string(sizeof(CTactGame) + 21000) + "\n";
    // The game's own line carries the total, and each manager's line is indented one space deeper
    // than it.
    EXPECT_EQ(game.DumpMemory(0), own + " platforms: 1000\n units: 2000\n ground: 3000\n doors: 4000\n"
                                        " projectiles: 5000\n paths: 6000\n");
    // Two spaces of indent and the ten characters of "TactGame: " make the twelve compared here;
    // the total after them is left out.
    EXPECT_EQ(game.DumpMemory(2).substr(0, 12), "  TactGame: ");
    EXPECT_NE(game.DumpMemory(2).find("\n   platforms: 1000\n"), std::string::npos);

    // Missing managers are skipped.
    game.SetManager(TMS_UNIT, nullptr);
    game.SetManager(TMS_PATH, nullptr);
    // Without units (2000) and paths (6000), 21000 falls to 13000.
    EXPECT_EQ(game.EstimateMemory(), int(sizeof(CTactGame)) + 13000);
    EXPECT_EQ(game.DumpMemory(0).find("units"), std::string::npos);
    game.ReleaseManagers();
    // A performer that outlives the release would not show here, as the cutscene slot is not among
    // the six that are counted.
    EXPECT_EQ(game.EstimateMemory(), int(sizeof(CTactGame)));
    EXPECT_EQ(game.DumpMemory(1), " TactGame: " + std::to_string(sizeof(CTactGame)) + "\n");
}

TEST_F(TactRelease, ScriptedUnitsNeedACutscenePerformer)
{
    seam.scriptedUnit = 7;
    EXPECT_TRUE(game.IsUnitScripted(7));
    EXPECT_FALSE(game.IsUnitScripted(8));
    // The seam still names unit 7, so the false below comes from the empty slot alone.
    game.SetManager(TMS_CUTSCENE, nullptr);
    EXPECT_FALSE(game.IsUnitScripted(7));
}

TEST_F(TactRelease, AFootprintIsOnDoorsOnlyWhenEveryFieldHoldsOne)
{
    seam.doors = {SFieldId{0, 2, 2}};
    // Size 0 asks only about the field itself. Size 1 also takes in (3, 2), and one field without
    // a door is enough for a false.
    EXPECT_TRUE(game.IsFootprintOnDoors(SFieldId{0, 2, 2}, 0));
    EXPECT_FALSE(game.IsFootprintOnDoors(SFieldId{0, 2, 2}, 1));   // (3, 2) holds none
    seam.doors.push_back(SFieldId{0, 3, 2});
    EXPECT_TRUE(game.IsFootprintOnDoors(SFieldId{0, 2, 2}, 1));
    EXPECT_FALSE(game.IsFootprintOnDoors(SFieldId{0, 4, 4}, 0));
    // An invalid field covers nothing and so stands on no door.
    EXPECT_FALSE(game.IsFootprintOnDoors(SFieldId{}, 0));
    // The door at (2, 2) is still in the seam's list, but with no seam to ask the answer is false.
    game.SetManagerSeam(nullptr);
    EXPECT_FALSE(game.IsFootprintOnDoors(SFieldId{0, 2, 2}, 0));
}

namespace {

// Factories of plain managers for every slot, put back as they were at the end.
class PlainFactories
{
public:
    PlainFactories()
    {
        for (int slot = 0; slot < TMS_COUNT; ++slot) {
            // Has to be read before the next line overwrites it, or the destructor would put the
            // plain factory back.
            m_saved[slot] = CTactGame::ManagerFactoryOf(slot);
            CTactGame::SetManagerFactory(slot, [](CTactGame&) -> CTactMngBase* { return new CTactMngBase; });
        }
    }
    // The factories belong to the class and not to one game, so without this later tests in the
    // same program would get plain managers too.
    ~PlainFactories()
    {
        for (int slot = 0; slot < TMS_COUNT; ++slot)
            CTactGame::SetManagerFactory(slot, m_saved[slot]);
    }

private:
    CTactGame::ManagerFactory m_saved[TMS_COUNT] = {};
};

}   // namespace

TEST(TactLoading, ANewMissionStartsPausedWithEveryManagerAndANextPhaseKeepsTheUnitSide)
{
    strattest::TestServices services;
    // Must stand before CreateManagers, which builds the managers through these factories.
    PlainFactories factories;
    CTactGame game;
    game.SetManager(TMS_CAMERA, new CTactMngBase);
    game.CreateManagers(5000);
    EXPECT_EQ(game.GetGameSpeed(), 0);
    // Paused means speed 0 with the speed to return to kept aside, here 2.
    EXPECT_EQ(game.GetGameSpeedBeforePause(), 2);
    EXPECT_FALSE(game.IsClockRunning());
    EXPECT_EQ(game.GetGameTick(), 0);
    EXPECT_STREQ(game.GetDebugText(0).c_str(), "0");
    // The time passed to CreateManagers becomes the last frame's time, so the first Update at 5034
    // sees a frame of 34 ms and not one of five seconds.
    EXPECT_EQ(game.GetLastFrameTime(), 5000u);
    for (int slot = 0; slot < TMS_COUNT; ++slot)
        ASSERT_NE(game.GetManager(slot), nullptr) << slot;
    EXPECT_EQ(game.GetManager(TMS_UNIT)->GetManager(TMS_PLATFORM), game.GetManager(TMS_PLATFORM));

    // The next phase of the same mission: the unit side and the clock stay, the map's managers are new.
    game.ResumeGame();
    game.SetSceneReady(true);
    game.Update(5034);
    game.Update(5068);
    const int32_t tick = game.GetGameTick();
    // A restarted clock also reads 0, so the later comparison proves nothing unless the tick has
    // moved.
    ASSERT_GT(tick, 0);
    CTactMngBase* units = game.GetManager(TMS_UNIT);
    CTactMngBase* squads = game.GetManager(TMS_SQUAD);
    game.SetNextMissionPhase(true);
    game.ReleaseManagers();
    EXPECT_EQ(game.GetManager(TMS_PLATFORM), nullptr);
    // Slots that are still filled keep their manager and the empty ones get a new one. The much
    // later time of 9000 must not move the tick.
    game.CreateManagers(9000);
    EXPECT_EQ(game.GetManager(TMS_UNIT), units);
    EXPECT_EQ(game.GetManager(TMS_SQUAD), squads);
    EXPECT_NE(game.GetManager(TMS_PLATFORM), nullptr);
    // The kept unit manager lost its platform manager in the release and has to be bound to the
    // new one.
    EXPECT_EQ(units->GetManager(TMS_PLATFORM), game.GetManager(TMS_PLATFORM));
    EXPECT_EQ(game.GetGameTick(), tick);   // not restarted
    // New managers do not make the scene ready; FinalizeScene does that, and it also ends the
    // next-phase state.
    EXPECT_FALSE(game.IsSceneReady());
    game.FinalizeScene(nullptr);   // no generator: its steps are skipped
    EXPECT_TRUE(game.IsSceneReady());
    EXPECT_FALSE(game.IsNextMissionPhase());
}

TEST(TactLoading, CapsuleEntriesOnlyForADeploymentAndCancellingKeepsTheChosenPoint)
{
    strattest::TestServices services;
    CTactGame game;
    CMission mission;
    CMissionTemplateRecord row;
    row.phases = 1;
    mission.SetTemplate(&row);
    // 7 and 8 stand for an earlier choice, so the test can tell whether cancelling leaves the
    // mission's point alone or writes over it.
    mission.deploymentAreaId = 7;
    mission.deploymentPointIndex = 8;
    game.SetMission(&mission);
    game.SetMinimapScene(std::make_unique<CTactScene>());

    // Without a deployment: no capsule entries, and cancelling only deletes the minimap scene.
    game.SetupCapsuleModels();
    EXPECT_TRUE(game.GetCapsuleModel(1).topModel.IsEmpty());
    game.CancelDeployment();
    EXPECT_EQ(game.GetMinimapScene(), nullptr);
    EXPECT_FALSE(game.IsMinimapShown());
    EXPECT_EQ(mission.deploymentAreaId, 7);

    // The mission reads the row it was given, so changing the row here is enough to give it a
    // deployment.
    row.phaseList[0].deploy = 1;
    ASSERT_TRUE(mission.HasDeployment());
    game.SetupCapsuleModels();
    EXPECT_STREQ(game.GetCapsuleModel(0).bottomModel.c_str(),
                 "Tactical/Models/environments/reticul/laputa/kapsle-spodek_minimap.txt");
    EXPECT_STREQ(game.GetCapsuleModel(2).topModel.c_str(),
                 "Tactical/Models/environments/reticul/laputa/kapsle-vrsek_unplace.txt");
    // -1 marks an entry with no area chosen yet.
    EXPECT_EQ(game.GetCapsuleModel(1).areaId, -1);
    game.CapsuleModel(1).areaId = 2;
    game.CapsuleModel(1).pointIndex = 3;
    // With a deployment, cancelling copies the area and point of the placed entry into the
    // mission: 2 and 3 replace 7 and 8.
    game.CancelDeployment();
    EXPECT_EQ(mission.deploymentAreaId, 2);
    EXPECT_EQ(mission.deploymentPointIndex, 3);
}

TEST(TactLoading, ThePlatformManagersOwnEstimateCountsInTheGames)
{
    strattest::TestServices services;
    CTactGame game;
    auto* platforms = new CPlatformMng();
    game.SetManager(TMS_PLATFORM, platforms);
    // No other slot is filled, so the total is the game's own size plus this one manager's figure.
    EXPECT_EQ(game.EstimateMemory(), int(sizeof(CTactGame)) + platforms->GetMemorySize());
    EXPECT_NE(game.DumpMemory(0).find("\n PlatMng: " + std::to_string(platforms->GetMemorySize())), std::string::npos);
}
