// A mission saved while it is played and loaded again in the running game application: the
// tutorial's opening mission runs a while, the game is saved, the mission runs on and changes (its
// first soldier leaves the map), and loading the save from the mission brings back its units where they
// stood, their plans, the objectives, the clock and the random sequence; the loaded mission then
// plays on. The loaded frame is kept as build/sanitize/pictures/saved-mission-loaded.png.
// A save whose mission names a map that cannot be built (its template name changed in the saved
// record) ends on the main menu with the load failure's message, kept as
// build/sanitize/pictures/saved-mission-broken-map.png. The glass grove's second phase, a saved
// scene with doors and a destructible piece, is saved and loaded with a door open and the piece half
// broken.

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/items/CItem.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/grids/CGroundMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "game/strat/core/StratServices.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/CSlowProjectile.h"
#include "game/units/combat/CTactEquipment.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatKeys.h"
#include "tests/game/shell/ProfileTestSupport.h"
#include "tests/game/tact/RunningMissionFixture.h"
#include "tests/game/tact/SavedRecordLayouts.h"
#include "tests/game/stratgui/RunningReportLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct UnitSnapshot
{
    int id = -1;
    int stratId = -1;
    bool placed = false;
    int pId = -1, x = -1, y = -1;
    bool operator==(const UnitSnapshot& o) const
    {
        return std::tie(id, stratId, placed, pId, x, y) == std::tie(o.id, o.stratId, o.placed, o.pId, o.x, o.y);
    }
};

std::vector<UnitSnapshot> Snapshot(CTactGame& game)
{
    std::vector<UnitSnapshot> out;
    auto* units = dynamic_cast<CUnitMng*>(game.GetManager(TMS_UNIT));
    if (!units)
        return out;
    for (int i = 0; i < units->GetUnitCount(); ++i) {
        const CTactUnit* unit = units->GetUnit(i);
        if (!unit)
            continue;
        UnitSnapshot s;
        s.id = unit->id;
        s.stratId = unit->stratId;
        s.placed = unit->IsPlaced();
        const SFieldId field = unit->GetLastPlannedField();
        s.pId = field.pId;
        s.x = field.x;
        s.y = field.y;
        out.push_back(s);
    }
    return out;
}

// One part of a save's archive as it stands on disk ("strat_game", "tact_game").
std::string ArchivePart(CSaveManager& saves, int index, const char* part)
{
    olk::CAString name;
    saves.GetArchiveName(*saves.GetSave(index), name);
    olk::CFatVirtualFileSystem archive(name.c_str(), olk::VFS_READ);
    if (!archive.IsValid())
        return {};
    const int handle = archive.Open(part, olk::VFS_READ);
    if (handle < 0)
        return {};
    std::string text(size_t(std::max(archive.Length(handle), 0)), '\0');
    if (archive.Read(handle, text.data(), int(text.size())) != int(text.size()))
        text.clear();
    archive.Close(handle);
    return text;
}

class SavedMission : public tacttest::RunningMissionFixture
{
protected:
    // The reports of the run are kept: a test that fails shows them (why a load was refused).
    void SetUp() override
    {
        ASSERT_TRUE(RunningReportLog::Open()) << "another log facility is current";
        RunningReportLog::Start([this] { tacttest::RunningMissionFixture::SetUp(); });
    }
    void TearDown() override
    {
        tacttest::RunningMissionFixture::TearDown();
        const std::vector<std::string> reports = RunningReportLog::Take();
        if (HasFailure())
            std::fprintf(stderr, "%zu reports:\n%s", reports.size(), RunningReportLog::Text(reports).c_str());
    }
    static void TearDownTestSuite() { RunningReportLog::Close(); }
    // A profile to save into, made in the profiles window, then the tutorial up to its running mission.
    void StartTutorialMission()
    {
        EnterTutorialWithProfile(u"Saver");
        if (HasFatalFailure())
            return;
        ASSERT_NE(shell.game->GetSaveManager(), nullptr);
    }
    // The clock runs at normal speed for the ticks (whole steps of the game's own loop).
    void PlayTicks(CTactGame& game, int ticks)
    {
        game.ResumeGame();
        const int target = game.GetGameTick() + ticks;
        uint32_t now = game.GetLastFrameTime();
        for (int frame = 0; frame < ticks * 4 && game.GetGameTick() < target; ++frame) {
            now += 34;
            game.Update(now);
        }
        game.SetGameSpeed(0);
    }
    // The tutorial's mission played busy: its soldier walks with a grenade in his hand and burning
    // for 300 ticks, then throws the grenade at the field he left; the clock stops while it flies,
    // with a unit panicking (another of the mission's units, else the thrower once it has left his
    // hand).
    void PlayBusyMission(CTactGame& game, CUnitMng& units)
    {
        CTactUnit* walker = units.GetSlotUnit(FirstPlacedSlot(units));
        ASSERT_NE(walker, nullptr);
        ASSERT_NE(walker->GetStratUnit(), nullptr);
        const SFieldId start = walker->currentData->field;
        // The squad comes to the tutorial unarmed.
        ASSERT_TRUE(walker->GetStratUnit()->PlaceItem(CItem::CreateItemByName("Shard grenade"), SLOT_RIGHT_HAND));
        units.MoveForTime(walker->id, 600);
        walker->GetAuras().burning.Add(1, 0.0f, 0.0f, 0.0f, false, 2000);
        PlayTicks(game, 300);
        ASSERT_EQ(units.AttackField(walker->id, start, false, true), 0);
        CProjectileMng* projectiles = units.GetProjectileMng();
        ASSERT_NE(projectiles, nullptr);
        for (int tick = 0; tick < 600 && projectiles->GetLaunched().empty(); ++tick)
            PlayTicks(game, 1);
        ASSERT_FALSE(projectiles->GetLaunched().empty()) << "the grenade never left his hand";
        CTactUnit* panicking = walker;
        for (int id = 0; id < units.GetUnitCount(); ++id)
            if (CTactUnit* other = units.GetUnit(id); other && other != walker && other->IsPlaced() && other->IsAlive()) {
                panicking = other;
                break;
            }
        panicking->GetAuras().panicked.Start(100.0f, true, 0);
    }
    int SaveIndexOf(const char16_t* name)
    {
        CSaveManager* saves = shell.game->GetSaveManager();
        for (int i = 0; i < saves->GetSaveCount(); ++i)
            if (saves->GetSave(i)->name.GetText().Compare(name) == 0)
                return i;
        return -1;
    }
    // The tactical and strategic parts of the save of this name, as they stand on disk.
    struct SavedParts
    {
        std::string tact, strat;
    };
    SavedParts PartsOf(const char16_t* name)
    {
        CSaveManager& saves = *shell.game->GetSaveManager();
        return {ArchivePart(saves, SaveIndexOf(name), "tact_game"), ArchivePart(saves, SaveIndexOf(name), "strat_game")};
    }
    // The game saved under the name; parts receives what the save wrote.
    void SaveAs(const char16_t* name, SavedParts& parts)
    {
        ASSERT_TRUE(shell.game->GetSaveManager()->SaveGame(profiletest::Name(name), nullptr, 1, false, ""));
        parts = PartsOf(name);
    }
    // The running mission saved twice (first, then second): first is the one loaded later, second's
    // parts are what a save of the loaded game must write again.
    void SaveTwice(const char16_t* first, const char16_t* second, SavedParts& parts)
    {
        ASSERT_TRUE(shell.game->GetSaveManager()->SaveGame(profiletest::Name(first), nullptr, 1, false, ""));
        ASSERT_NO_FATAL_FAILURE(SaveAs(second, parts));
        ASSERT_FALSE(parts.tact.empty());
        ASSERT_FALSE(parts.strat.empty());
    }
    // The save of this name chosen and loaded by the command (111 from the mission's system menu, 95
    // from the main menu); the load runs in the frames after the command, up to its running mission.
    void LoadSave(const char16_t* name, int command, CTactGame*& loaded)
    {
        loaded = nullptr;
        CSaveManager* saves = shell.game->GetSaveManager();
        saves->SelectSave(SaveIndexOf(name));
        ASSERT_GE(saves->GetSelectedSave(), 0);
        shell.game->DispatchCommand(command, nullptr, 0);
        ASSERT_NE(shell.game->GetState(), CGameApp::asTacticalGame);
        ASSERT_NO_FATAL_FAILURE(AwaitTacticalGame());
        ASSERT_FALSE(shell.game->HasLoadFailed());
        loaded = CTactGame::GetCurrent();
        ASSERT_NE(loaded, nullptr);
    }
};

TEST_F(SavedMission, AMissionSavedMidPlayLoadsAgainAndPlaysOn)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    // A load that fails shows its message: answered at once, the test ends on its expectations.
    AnswerDialogs(false);
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    CTactUnit* soldier = units->GetSlotUnit(0);
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(soldier->IsPlaced());

    PlayTicks(*game, 40);
    const std::vector<UnitSnapshot> atSave = Snapshot(*game);
    ASSERT_FALSE(atSave.empty());
    const int tickAtSave = game->GetGameTick();
    const int objectiveAtSave = game->GetObjectives().missionObjective;
    const std::vector<int32_t> playersAtSave = game->GetObjectives().playerUnitsIds;
    const int winCounterAtSave = game->GetObjectives().winCounter;
    const bool boxAtSave = game->GetObjectives().detectBBoxMinX <= game->GetObjectives().detectBBoxMaxX;

    CSaveManager* saves = shell.game->GetSaveManager();
    ASSERT_TRUE(saves->SaveGame(profiletest::Name(u"Midway"), nullptr, 1, false, ""));
    // The random numbers the mission draws after the save.
    std::vector<int> drawnAfterSave;
    for (int i = 0; i < 5; ++i)
        drawnAfterSave.push_back(game->DrawMissionRandom(1000));

    // The mission goes on and changes: the clock runs, the first soldier is taken off the map.
    PlayTicks(*game, 60);
    EXPECT_GT(game->GetGameTick(), tickAtSave);
    soldier->Unplace();
    ASSERT_FALSE(soldier->IsPlaced());

    CTactGame* loaded = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadSave(u"Midway", 111, loaded));
    EXPECT_TRUE(loaded->IsSceneReady());
    auto* mission = dynamic_cast<CMission*>(loaded->GetMission());
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(mission->GetTemplate(), nullptr);
    EXPECT_EQ(std::string(mission->GetTemplate()->name.c_str()), "Tutorial1");

    // Units, objectives and clock as they were at the save.
    EXPECT_EQ(Snapshot(*loaded), atSave);
    EXPECT_EQ(loaded->GetGameTick(), tickAtSave);
    EXPECT_EQ(loaded->GetObjectives().missionObjective, objectiveAtSave);
    EXPECT_EQ(loaded->GetObjectives().playerUnitsIds, playersAtSave);
    EXPECT_EQ(loaded->GetObjectives().winCounter, winCounterAtSave);
    EXPECT_EQ(loaded->GetObjectives().detectBBoxMinX <= loaded->GetObjectives().detectBBoxMaxX, boxAtSave);
    EXPECT_FALSE(loaded->GetObjectives().missionEnd);
    std::vector<int> drawnAfterLoad;
    for (int i = 0; i < 5; ++i)
        drawnAfterLoad.push_back(loaded->DrawMissionRandom(1000));
    EXPECT_EQ(drawnAfterLoad, drawnAfterSave);

    // The loaded mission plays on: its clock runs and its first soldier stands on the map.
    auto* loadedUnits = dynamic_cast<CUnitMng*>(loaded->GetManager(TMS_UNIT));
    ASSERT_NE(loadedUnits, nullptr);
    ASSERT_NE(loadedUnits->GetSlotUnit(0), nullptr);
    EXPECT_TRUE(loadedUnits->GetSlotUnit(0)->IsPlaced());
    Frames(3);
    Picture("saved-mission-loaded", "saved-mission.tga");
    PlayTicks(*loaded, 30);
    EXPECT_GE(loaded->GetGameTick(), tickAtSave + 30);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
}

// The kinds of a node tree, depth first: the shape of the map a mission was laid out with.
void CollectKinds(const CNodeInfo* node, std::vector<int>& out)
{
    if (!node)
        return;
    out.push_back(node->kind);
    for (const auto& child : node->children)
        CollectKinds(child.get(), out);
}

std::vector<int> TreeKinds(CTactGame& game)
{
    std::vector<int> kinds;
    if (auto* nodes = dynamic_cast<CNodesInfoMng*>(game.GetManager(TMS_NODES_INFO)))
        CollectKinds(nodes->GetRoot(), kinds);
    return kinds;
}

// Every seed handed out while installed is one value: the draws of a load no longer depend on what
// the process drew before.
class FixedSeeds : public IStratServices
{
public:
    explicit FixedSeeds(int32_t seed) : m_seed(seed) { IStratServices::Install(this); }
    ~FixedSeeds() override { IStratServices::Install(nullptr); }
    int32_t NewRandomSeed() override { return m_seed; }

private:
    int32_t m_seed;
};

// A layout the tutorial's map draws from a seed: the map's configuration read by a generator of its
// own, its shared random state set to the seed.
std::string LayoutOfSeed(const CMission& mission, int32_t seed)
{
    CSceneGenerator probe;
    const CMissionPhase& phase = mission.GetPhaseInfo(mission.missionPhase);
    if (!probe.LoadConfig(phase.templatePhase.c_str(), mission.dayTime))
        return {};
    CSceneGenerator::RandomState() = seed;
    return probe.MakeVariantString().c_str();
}

// A mission laid out by the draws of its start keeps that layout when a save of it is loaded, also
// when the process has since handed out other seeds (other loads, windows, missions): the tutorial's
// map has parts that are drawn (a prop or a crate in two places). The load is run with every seed
// fixed to one that draws another layout; the loaded mission has the saved layout and node tree,
// and its units stand where they stood.
TEST_F(SavedMission, ALoadRebuildsTheSavedLayoutWhateverTheProcessDrewSince)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    AnswerDialogs(false);
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* mission = dynamic_cast<CMission*>(game->GetMission());
    ASSERT_NE(mission, nullptr);
    ASSERT_LT(size_t(mission->missionPhase), mission->variants.size());
    const std::string layout = mission->variants[size_t(mission->missionPhase)].variant.c_str();
    ASSERT_FALSE(layout.empty());
    ASSERT_NE(layout, "*");
    const std::vector<int> kinds = TreeKinds(*game);
    ASSERT_FALSE(kinds.empty());

    // A seed under which the map draws another layout than the running mission's.
    int32_t other = 0;
    for (int32_t seed = 1; seed < 200 && other == 0; ++seed)
        if (const std::string drawn = LayoutOfSeed(*mission, seed); !drawn.empty() && drawn != layout)
            other = seed;
    ASSERT_NE(other, 0) << "every seed draws the layout " << layout;

    PlayTicks(*game, 40);
    const std::vector<UnitSnapshot> atSave = Snapshot(*game);
    CSaveManager* saves = shell.game->GetSaveManager();
    ASSERT_TRUE(saves->SaveGame(profiletest::Name(u"Layout"), nullptr, 1, false, ""));
    saves->SelectSave(SaveIndexOf(u"Layout"));
    ASSERT_GE(saves->GetSelectedSave(), 0);
    {
        FixedSeeds seeds(other);
        shell.game->DispatchCommand(111, nullptr, 0);
        for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asTacticalGame &&
                            !shell.game->HasLoadFailed();
             ++frame)
            shell.Frame();
    }
    ASSERT_FALSE(shell.game->HasLoadFailed());
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    CTactGame* loaded = CTactGame::GetCurrent();
    ASSERT_NE(loaded, nullptr);
    auto* loadedMission = dynamic_cast<CMission*>(loaded->GetMission());
    ASSERT_NE(loadedMission, nullptr);
    EXPECT_EQ(std::string(loadedMission->variants[size_t(loadedMission->missionPhase)].variant.c_str()), layout);
    EXPECT_EQ(TreeKinds(*loaded), kinds);
    EXPECT_EQ(Snapshot(*loaded), atSave);
}

// The mission window's quick save key (F5) saves the mission with its tactical part; after the
// mission went on and changed, its quick load key (F8) ends it and brings back the saved one.
TEST_F(SavedMission, TheMissionWindowsQuickKeysSaveAndBringBackTheMission)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    CTactUnit* soldier = units->GetSlotUnit(FirstPlacedSlot(*units));
    ASSERT_NE(soldier, nullptr);
    const int soldierId = soldier->id;
    PlayTicks(*game, 40);
    const std::vector<UnitSnapshot> atSave = Snapshot(*game);
    const int tickAtSave = game->GetGameTick();
    auto* window = dynamic_cast<CTactGameWnd*>(shell.game->GetTactGameWnd());
    ASSERT_NE(window, nullptr);
    const auto press = [&](int key) {
        window->OnInput(key, 0, true);
        window->OnInput(key, 0, false);
    };
    CSaveManager* saves = shell.game->GetSaveManager();
    press(plat::VK_F1 + 4);
    ASSERT_TRUE(saves->QuickSaveExists());
    EXPECT_EQ(saves->GetQuickSave().saveType, 1);

    PlayTicks(*game, 30);
    soldier->Unplace();
    press(plat::VK_F1 + 7);
    for (int frame = 0; frame < 60 && CTactGame::GetCurrent() == game; ++frame)
        shell.Frame();
    ASSERT_NO_FATAL_FAILURE(AwaitTacticalGame());
    CTactGame* loaded = CTactGame::GetCurrent();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetGameTick(), tickAtSave);
    EXPECT_EQ(Snapshot(*loaded), atSave);
    // The loaded node tree knows where the soldier stands: the level of the node under him.
    auto* nodes = dynamic_cast<CNodesInfoMng*>(loaded->GetManager(TMS_NODES_INFO));
    ASSERT_NE(nodes, nullptr);
    EXPECT_GE(nodes->UpdateForUnit(soldierId, false), 0);
}

// A story actor brought into the mission (the harbour warden, as a scene brings him) keeps his
// name, the one shown over his head, through a quick save and a quick load.
TEST_F(SavedMission, AStoryActorKeepsHisNameThroughAQuickSaveAndLoad)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(g_GameConfigDB, nullptr);
    CTactUnit* warden = game->SpawnEventUnit(g_GameConfigDB->actorTable.FindByName("Harbour warden"));
    ASSERT_NE(warden, nullptr);
    ASSERT_EQ(warden->GetName(), u"Harbour warden");
    const int wardenId = warden->id;
    auto* window = dynamic_cast<CTactGameWnd*>(shell.game->GetTactGameWnd());
    ASSERT_NE(window, nullptr);
    const auto press = [&](int key) {
        window->OnInput(key, 0, true);
        window->OnInput(key, 0, false);
    };
    press(plat::VK_F1 + 4);
    ASSERT_TRUE(shell.game->GetSaveManager()->QuickSaveExists());

    press(plat::VK_F1 + 7);
    for (int frame = 0; frame < 60 && CTactGame::GetCurrent() == game; ++frame)
        shell.Frame();
    ASSERT_NO_FATAL_FAILURE(AwaitTacticalGame());
    CTactGame* loaded = CTactGame::GetCurrent();
    ASSERT_NE(loaded, nullptr);
    auto* units = dynamic_cast<CUnitMng*>(loaded->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    const CTactUnit* back = units->GetUnit(wardenId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), u"Harbour warden");
}

// Changes the saved mission's record in the save's strategic part: `edit` gets the part's text and
// the position of the mission's "templateName" field.
void EditSavedPart(const olk::CAString& archiveName, const char* part, const std::function<void(std::string&)>& edit)
{
    olk::CFatVirtualFileSystem archive(archiveName.c_str(), olk::VFS_READ | olk::VFS_WRITE);
    ASSERT_TRUE(archive.IsValid());
    int handle = archive.Open(part, olk::VFS_READ);
    ASSERT_GE(handle, 0);
    std::string text(size_t(std::max(archive.Length(handle), 0)), '\0');
    ASSERT_EQ(archive.Read(handle, text.data(), int(text.size())), int(text.size()));
    archive.Close(handle);
    edit(text);
    handle = archive.Open(part, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(archive.Write(handle, text.data(), int(text.size())), int(text.size()));
    archive.Close(handle);
}

std::string FileBytes(const olk::CAString& name)
{
    std::ifstream in(name.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void EditSavedMission(const olk::CAString& archiveName, const std::function<void(std::string&, size_t)>& edit)
{
    olk::CFatVirtualFileSystem archive(archiveName.c_str(), olk::VFS_READ | olk::VFS_WRITE);
    ASSERT_TRUE(archive.IsValid());
    int handle = archive.Open("strat_game", olk::VFS_READ);
    ASSERT_GE(handle, 0);
    std::string strat(size_t(std::max(archive.Length(handle), 0)), '\0');
    ASSERT_EQ(archive.Read(handle, strat.data(), int(strat.size())), int(strat.size()));
    archive.Close(handle);
    const size_t key = strat.find("templateName STR \"Tutorial1\"");
    ASSERT_NE(key, std::string::npos);
    edit(strat, key);
    handle = archive.Open("strat_game", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(archive.Write(handle, strat.data(), int(strat.size())), int(strat.size()));
    archive.Close(handle);
}

// Saves whose mission names a map that cannot be built, made from real saves by hand: one whose
// template the tables do not have (loaded from the running mission), one whose phase lies beyond
// its template's (loaded from the main menu the first one ends on). Each ends on the main menu
// with the load failure's message, and the game goes on.
TEST_F(SavedMission, ASaveWhoseMapCannotBeBuiltEndsOnTheMainMenuWithItsMessage)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    PlayTicks(*game, 10);
    CSaveManager* saves = shell.game->GetSaveManager();
    struct Case
    {
        const char* what;
        const char16_t* save;
        int code;
        std::function<void(std::string&, size_t)> edit;
    };
    const Case cases[] = {
        {"an unknown template, from the mission", u"Lost map", 111,
         [](std::string& text, size_t key) { text.replace(text.find("Tutorial1", key), 9, "Tutorial0"); }},
        {"a phase beyond the template's, from the menu", u"Lost area", 95,
         [](std::string& text, size_t key) {
             const size_t field = text.find("missionPhase", key);
             ASSERT_NE(field, std::string::npos);
             const size_t digits = text.find_first_of("0123456789", field);
             const size_t end = text.find_first_not_of("0123456789", digits);
             text.replace(digits, end - digits, "7");
         }},
    };
    std::vector<olk::CAString> archives;
    for (const Case& c : cases) {
        ASSERT_TRUE(saves->SaveGame(profiletest::Name(c.save), nullptr, 1, false, ""));
        const int index = SaveIndexOf(c.save);
        ASSERT_GE(index, 0);
        saves->GetArchiveName(*saves->GetSave(index), archives.emplace_back());
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        EditSavedMission(archives[i], cases[i].edit);
        if (HasFatalFailure())
            return;
    }

    std::u16string body;
    int dialogRuns = 0;
    auto* dialog = dynamic_cast<CZUNDialogWnd*>(shell.game->GetDialogWnd(4));
    ASSERT_NE(dialog, nullptr);
    dialog->SetApp(nullptr);
    dialog->SetPump([&] {
        ++dialogRuns;
        body = dialog->GetBodyControl() ? dialog->GetBodyControl()->GetCaption().GetText().c_str() : u"";
        // The menu with the message over it, drawn once before the player's answer.
        shell.App().Idle();
        if (dialogRuns == 1)
            Picture("saved-mission-broken-map", "saved-mission-broken-map.tga");
        dialog->EndModal();
    });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = dialogRuns;
        body.clear();
        saves->SelectSave(SaveIndexOf(c.save));
        ASSERT_GE(saves->GetSelectedSave(), 0);
        shell.game->DispatchCommand(c.code, nullptr, 0);
        for (int frame = 0; frame < 60 && dialogRuns == before; ++frame)
            shell.Frame();
        Frames(2);
        EXPECT_EQ(shell.game->GetState(), CGameApp::asMainMenu);
        EXPECT_EQ(shell.game->GetGameRoot(), nullptr);
        EXPECT_EQ(CTactGame::GetCurrent(), nullptr);
        EXPECT_FALSE(shell.game->HasLoadFailed());
        EXPECT_EQ(dialogRuns, before + 1);
        EXPECT_EQ(body, u"The saved game could not be loaded.");
    }
}

// Damaged tactical parts made from real saves by hand: each load, the first from the running
// mission and the others from the main menu it ends on, ends on the main menu with the load
// failure's message; the archive is left as it was and stays listed.
TEST_F(SavedMission, ADamagedTacticalPartEndsOnTheMainMenuAndLeavesTheSave)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    PlayTicks(*game, 20);
    CSaveManager* saves = shell.game->GetSaveManager();
    // The line before the first line holding the text; npos when there is none.
    const auto lineBefore = [](const std::string& text, const char* what) {
        const size_t at = text.find(what);
        if (at == std::string::npos)
            return std::string::npos;
        const size_t end = text.rfind("\r\n", at);
        return end == std::string::npos ? std::string::npos : text.rfind("\r\n", end - 1) + 2;
    };
    struct Case
    {
        const char16_t* save;
        std::function<void(std::string&)> edit;
    };
    const Case cases[] = {
        {u"Cut after units",
         [](std::string& text) {
             const size_t end = text.find("END_OF_UnitMng\r\n");
             ASSERT_NE(end, std::string::npos);
             text.resize(end + 16);
         }},
        {u"Squads without PTR",
         [&](std::string& text) {
             const size_t line = lineBefore(text, "SquadMng CSquadMng RECORD");
             ASSERT_NE(line, std::string::npos);
             text.erase(line, text.find("\r\n", line) + 2 - line);
         }},
        {u"Unit without plan",
         [&](std::string& text) {
             const size_t line = lineBefore(text, "plan TactUnit RECORD");
             ASSERT_NE(line, std::string::npos);
             text.replace(text.find("PTR 1", line), 5, "PTR 0");
         }},
        {u"Misspelt status key",
         [](std::string& text) {
             const size_t record = text.find("CAuraManager RECORD\r\n");
             ASSERT_NE(record, std::string::npos);
             const size_t key = text.find_first_not_of(' ', record + 21);
             text[key] = 'Q';
         }},
        // A squad's visits of the map's nodes, saved on a map with another count of nodes.
        {u"Nodes of another map",
         [](std::string& text) {
             // The first "NodeInfos <count> ARRAY" line: the squad AI's list.
             for (size_t key = text.find("NodeInfos "); key != std::string::npos;
                  key = text.find("NodeInfos ", key + 1)) {
                 const size_t count = key + 10;
                 const size_t end = text.find_first_not_of("0123456789", count);
                 if (end == count || end == std::string::npos || text.compare(end, 7, " ARRAY ") != 0)
                     continue;
                 text.replace(count, end - count, text.compare(count, end - count, "3") == 0 ? "4" : "3");
                 return;
             }
             FAIL() << "no squad AI's node list in the save";
         }},
    };
    std::vector<olk::CAString> archives;
    std::vector<std::string> bytes;
    for (const Case& c : cases) {
        ASSERT_TRUE(saves->SaveGame(profiletest::Name(c.save), nullptr, 1, false, ""));
        const int index = SaveIndexOf(c.save);
        ASSERT_GE(index, 0);
        saves->GetArchiveName(*saves->GetSave(index), archives.emplace_back());
        EditSavedPart(archives.back(), "tact_game", c.edit);
        if (HasFatalFailure())
            return;
        bytes.push_back(FileBytes(archives.back()));
    }

    std::u16string body;
    int dialogRuns = 0;
    auto* dialog = dynamic_cast<CZUNDialogWnd*>(shell.game->GetDialogWnd(4));
    ASSERT_NE(dialog, nullptr);
    dialog->SetApp(nullptr);
    dialog->SetPump([&] {
        ++dialogRuns;
        body = dialog->GetBodyControl() ? dialog->GetBodyControl()->GetCaption().GetText().c_str() : u"";
        dialog->EndModal();
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.save, c.save + std::char_traits<char16_t>::length(c.save)));
        const int before = dialogRuns;
        body.clear();
        saves->SelectSave(SaveIndexOf(c.save));
        ASSERT_GE(saves->GetSelectedSave(), 0);
        RunningReportLog::Take();
        shell.game->DispatchCommand(i == 0 ? 111 : 95, nullptr, 0);
        for (int frame = 0; frame < 60 && dialogRuns == before; ++frame)
            shell.Frame();
        Frames(2);
        // The log names the part and the code its record failed with.
        const std::string reports = RunningReportLog::Text(RunningReportLog::Take());
        EXPECT_NE(reports.find("tact_game: the record did not load (code "), std::string::npos) << reports;
        EXPECT_EQ(shell.game->GetState(), CGameApp::asMainMenu);
        EXPECT_EQ(CTactGame::GetCurrent(), nullptr);
        EXPECT_EQ(dialogRuns, before + 1);
        EXPECT_EQ(body, u"The saved game could not be loaded.");
        EXPECT_GE(SaveIndexOf(c.save), 0);
        EXPECT_TRUE(FileBytes(archives[i]) == bytes[i]);
    }
}

// Every record of a saved mission's tactical part holds its keys in the order and forms of its
// layout: the tutorial played busy (PlayBusyMission: a soldier walking and burning, a grenade in
// flight, a unit panicking) and saved from the running game. Every
// record of the walk has a layout but for the records other parts of the save own (inventories,
// items, events, the logger); the carry keys and "lying" that the game keeps beyond the layouts are
// passed over.
TEST_F(SavedMission, EveryRecordOfASavedMissionHoldsItsKeysInOrder)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    ASSERT_NO_FATAL_FAILURE(PlayBusyMission(*game, *units));
    CSaveManager* saves = shell.game->GetSaveManager();
    ASSERT_TRUE(saves->SaveGame(profiletest::Name(u"Walked"), nullptr, 1, false, ""));
    const std::string text = ArchivePart(*saves, SaveIndexOf(u"Walked"), "tact_game");
    ASSERT_FALSE(text.empty());
    if (const char* keep = std::getenv("SAVED_MISSION_KEEP"))
        std::ofstream(std::string(keep) + "-walked-tact.txt", std::ios::binary) << text;

    std::vector<recordwalk::Record> records;
    std::string error;
    ASSERT_TRUE(recordwalk::Walker(text).Walk(records, error)) << error;
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().type, "TactGame");
    const std::vector<std::string> extra = {"carriedBy", "carrying", "linkParam", "lying"};
    std::map<std::string, int> compared;
    std::set<std::string> unknown;
    std::string faults;
    for (const recordwalk::Record& record : records) {
        std::string first;
        bool known = false, agrees = false;
        for (const recordwalk::Layout& layout : recordwalk::SavedLayouts()) {
            if (record.type != layout.type)
                continue;
            known = true;
            const std::string why = recordwalk::Compare(record, layout, extra);
            agrees = agrees || why.empty();
            if (first.empty())
                first = why;
        }
        if (known)
            ++compared[record.type];
        else
            unknown.insert(record.type);
        if (known && !agrees && faults.find("\n" + record.type + ":") == std::string::npos)
            faults += "\n" + record.type + ": " + first + " (at byte " + std::to_string(record.offset) + ")";
    }
    EXPECT_EQ(faults, "");
    // The records without a layout here are those of other parts of the save: inventories and
    // items, the soldiers' attributes and skills, the mission's events and its logger.
    const std::set<std::string> others = {"Inventory", "Item", "ItemAmmo", "ItemFirearm", "ItemModes", "ItemReceptacle",
                                          "CUnitAttribute", "CUnitSkill", "TactEvent", "SubTactEvent", "Logger",
                                          "LogEvent", "paramValue"};
    std::string unlisted;
    for (const std::string& type : unknown)
        if (!others.count(type))
            unlisted += " " + type;
    EXPECT_EQ(unlisted, "") << "record types walked without a layout";
    // The walk met the records of the managers, the units and their parts, the flying grenade with
    // its registration, and the burning and panicking soldiers' effects.
    for (const char* type : {"TactGame", "UnitMng", "TactUnit", "CSquadMng", "CTactSquad", "CameraMng", "GameCamera",
                             "Objectives", "TactStats", "CVisibilityManager", "UnitPredictData", "SStance",
                             "CProjectileMng", "CAttackReg", "TSlowProjKeyVal", "CSlowProjectile", "CAttackParam", "CActionParam",
                             "CAuraManager", "CAuraManagerGeneric", "Burning", "CAuraManagerPanicked", "Panicked",
                             "TactHumanoidAnimPlanner", "FootStep", "CAtomicPlan", "SquadAI", "CTactCharacter"})
        EXPECT_GT(compared[type], 0) << type;
}

// What a load does not bring back as it was saved, passed over by the comparison below: the model
// parts and voice of a soldier saved without them (the tutorial's keeper of the first soldier's
// equipment); the soldier's load chooses them, as it does for every soldier saved so.
bool PassedOver(const std::string& key, const std::string& value)
{
    return (key == "headName" || key == "soldierVoiceName" || key == "baseArmourSubraceVariant") &&
           (value == "STR \"\"" || value == "INT -1");
}

// Keys passed over when a loaded grove mission's save is compared with the save it was loaded from:
// values a drawn frame derives again, not state the load brings back. "posz" is the depth of a
// unit's label as the camera projects it, taken over the body's bounds; the head's rest angles are
// measured on the pose whenever the body is posed, and a loaded body is posed when it is set into
// the scene, while the saved game's last pose of a unit out of sight may be older.
bool DerivedByTheFrame(const std::string& key, const std::string&)
{
    return key == "posz" || key == "REL_ACT_LOOK_ELEVATION" || key == "REL_ACT_LOOK_DIRECTION";
}

// Where two saved parts differ, record by record: for every differing line the path of records
// that holds it and both lines; the line counts when they differ. Empty when they are equal.
std::string RecordDiff(const std::string& before, const std::string& after, size_t most = 12,
                       bool (*passedOver)(const std::string&, const std::string&) = PassedOver)
{
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(at, end - at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            at = end + 1;
            out.push_back(line);
        }
        return out;
    };
    const std::vector<std::string> a = lines(before), b = lines(after);
    std::vector<std::string> path;
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()) && shown < most; ++i) {
        const std::string& line = a[i];
        const size_t first = line.find_first_not_of(" \t");
        const std::string trimmed = first == std::string::npos ? std::string() : line.substr(first);
        if (trimmed.rfind("END_OF_", 0) == 0 && !path.empty())
            path.pop_back();
        else if (trimmed.size() > 7 && trimmed.compare(trimmed.size() - 7, 7, " RECORD") == 0)
            path.push_back(trimmed.substr(0, trimmed.size() - 7));
        if (a[i] == b[i])
            continue;
        const size_t space = trimmed.find(' ');
        if (space != std::string::npos && passedOver(trimmed.substr(0, space), trimmed.substr(space + 1)))
            continue;
        ++shown;
        std::string where;
        for (size_t step = path.size() > 3 ? path.size() - 3 : 0; step < path.size(); ++step)
            where += (where.empty() ? "" : " / ") + path[step];
        out += "\nline " + std::to_string(i + 1) + " in " + where + ":\n  first:  " + a[i] + "\n  second: " + b[i];
    }
    if (a.size() != b.size())
        out += "\n" + std::to_string(a.size()) + " lines against " + std::to_string(b.size());
    return out;
}

// A mission saved, loaded and saved again writes what it wrote: the tutorial played busy
// (PlayBusyMission: a soldier walking and burning, a grenade in flight, a unit panicking) and drawn
// is saved twice in a row (A, then A2: each save draws the next random seed); A is loaded through the
// mission's own Load and saved again at once (B). B's mission and strategic parts equal A2's, record
// by record, but for what PassedOver names.
TEST_F(SavedMission, AMissionSavedLoadedAndSavedAgainWritesTheSameRecords)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    AnswerDialogs(false);
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    ASSERT_NO_FATAL_FAILURE(PlayBusyMission(*game, *units));
    // The paused mission is drawn as the loaded one will be: the bodies take their poses.
    Frames(2);

    SavedParts a2, b;
    ASSERT_NO_FATAL_FAILURE(SaveTwice(u"First", u"Second", a2));

    RunningReportLog::Take();   // what the load and the save of the loaded game report is looked at
    CTactGame* loaded = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadSave(u"First", 111, loaded));
    // The loaded mission is drawn too: its bodies take the poses they were saved in.
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(SaveAs(u"Again", b));
    if (const char* keep = std::getenv("SAVED_MISSION_KEEP")) {
        std::ofstream(std::string(keep) + "-a2-tact.txt", std::ios::binary) << a2.tact;
        std::ofstream(std::string(keep) + "-b-tact.txt", std::ios::binary) << b.tact;
        std::ofstream(std::string(keep) + "-a2-strat.txt", std::ios::binary) << a2.strat;
        std::ofstream(std::string(keep) + "-b-strat.txt", std::ios::binary) << b.strat;
    }
    EXPECT_EQ(RecordDiff(a2.tact, b.tact), "");
    EXPECT_EQ(RecordDiff(a2.strat, b.strat), "");
    // B holds the record of every manager, and the load repaired nothing of the mission's own record.
    for (const char* manager : {"GroundMng", "UnitMng", "ProjectileMng", "PathMng", "PlatformMng", "CameraMng",
                                "AreaMng", "SquadMng", "NodesInfoMng", "DoorMng"})
        EXPECT_NE(b.tact.find(std::string("\n  ") + manager + " "), std::string::npos) << manager;
    const std::vector<std::string> reports = RunningReportLog::Take();
    for (const std::string& report : reports)
        EXPECT_EQ(report.find("TactGame:"), std::string::npos) << report;
}

// The equip entries in the unit's plan: what an order given on the equipment screen queued.
int EquipEntries(const CTactUnit& unit)
{
    int count = 0;
    const CAtomicPlanQueue& plan = unit.GetPlan();
    for (int i = plan.Begin(); i <= plan.Last(); ++i)
        count += plan.At(i)->action == PA_EQUIP;
    return count;
}

// Passed over when a game saved with an equipment order pending is compared with its loaded copy's
// save: besides PassedOver, the last queue index an animation planner's replanning check saw. The
// paused game has not run the check since OK queued the order; the loaded one runs it as its bodies
// are set up. The next check of either sets it to the same index.
bool PassedOverWithAnOrderPending(const std::string& key, const std::string& value)
{
    return PassedOver(key, value) || key == "lastPN";
}

// An order given on the mission's equipment screen and saved at once, before the soldier has begun
// it: a knife taken from his hand (the squad comes unarmed) and put on the ground, OK, then the game
// is saved twice (A, A2), A is loaded and saved again (B). B writes A2's records (but for what
// PassedOverWithAnOrderPending names), the order is pending in the loaded game as it was, and the
// loaded soldier then carries it out: the real ground holds the knife and his hand lacks it.
TEST_F(SavedMission, AnEquipmentOrderPendingAtTheSaveIsSavedLoadedAndCarriedOut)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    AnswerDialogs(false);
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    const int slot = FirstPlacedSlot(*units);
    CTactUnit* soldier = units->GetSlotUnit(slot);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->GetStratUnit(), nullptr);
    std::unique_ptr<CItem> knife = CItem::CreateItemByName("Tallow knife");
    ASSERT_NE(knife, nullptr);
    const int knifeId = knife->tagId;
    ASSERT_TRUE(soldier->GetStratUnit()->PlaceItem(std::move(knife), SLOT_RIGHT_HAND));

    CTactEquipment& equipment = units->GetEquipment();
    units->SelectSlot(slot, false);
    equipment.BeginEditing();
    ASSERT_EQ(equipment.PickUp(knifeId, SLOT_RIGHT_HAND), knifeId);
    ASSERT_TRUE(equipment.DropMouseToGround());
    equipment.Commit();
    ASSERT_GT(EquipEntries(*soldier), 0) << "OK queues the order";
    ASSERT_NE(soldier->GetStratUnit()->GetInventory()->EntryById(knifeId, SLOT_RIGHT_HAND), nullptr)
        << "nothing real moves before the order runs";
    Frames(2);

    SavedParts a2, b;
    ASSERT_NO_FATAL_FAILURE(SaveTwice(u"First", u"Second", a2));
    CTactGame* loaded = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadSave(u"First", 111, loaded));
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(SaveAs(u"Again", b));
    EXPECT_EQ(RecordDiff(a2.tact, b.tact, 12, PassedOverWithAnOrderPending), "");
    EXPECT_EQ(RecordDiff(a2.strat, b.strat), "");

    auto* loadedUnits = dynamic_cast<CUnitMng*>(loaded->GetManager(TMS_UNIT));
    ASSERT_NE(loadedUnits, nullptr);
    CTactUnit* again = loadedUnits->GetSlotUnit(slot);
    ASSERT_NE(again, nullptr);
    EXPECT_GT(EquipEntries(*again), 0) << "the order is pending in the loaded game";
    PlayTicks(*loaded, 300);
    auto* ground = dynamic_cast<CGroundMng*>(loaded->GetManager(TMS_GROUND));
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->GetInventory(), nullptr);
    EXPECT_NE(ground->GetInventory()->FindItem(knifeId), nullptr);
    EXPECT_EQ(again->GetStratUnit()->GetInventory()->EntryById(knifeId, SLOT_RIGHT_HAND), nullptr);
}

// The second phase of the glass grove (a saved scene with two doors and a destructible piece),
// laid out as a mission places its squad: after play with a soldier walking, a door opened and the
// destructible piece at half its hit points, the mission is saved and loaded from inside it; the
// loaded mission has its doors, the opened one open, and the piece at the hit points it was saved
// with. A save of the loaded game writes the tactical and strategic parts that a second save of the
// original wrote (the enemies' bodies, planners and queues as they were), but for what
// DerivedByTheFrame names. The tactical parts of both are kept when SAVED_MISSION_KEEP names a path
// prefix (the tactical record harness is seeded from them).
TEST_F(SavedMission, TheGrovesSecondPhaseKeepsItsOpenDoorAndItsHalfBrokenPieceThroughALoad)
{
    ASSERT_TRUE(shell.game->GetProfileManager()->CreateProfile(profiletest::Name(u"Grove"), 1, nullptr));
    ASSERT_NO_FATAL_FAILURE(LaunchFirstMission(0, [](CMission& mission) {
        const CMissionTemplateRecord* grove = g_GameConfigDB->missionTemplateTable.GetUsable("grove_a");
        ASSERT_NE(grove, nullptr);
        mission.SetTemplate(grove);
        mission.missionPhase = 1;
    }));
    AnswerDialogs(false);
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    ASSERT_STREQ(first->GetPhaseFileName(), "Tactical/Maps/grove_a/phase2.txt");
    auto* doors = dynamic_cast<CDoorMng*>(game->GetManager(TMS_DOOR));
    auto* nodes = dynamic_cast<CNodesInfoMng*>(game->GetManager(TMS_NODES_INFO));
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(doors, nullptr);
    ASSERT_NE(nodes, nullptr);
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(doors->GetDoorCount(), 2);
    std::vector<CNodeInfo*> pieces;
    nodes->CollectByKind(NIK_DESTRUCT, pieces);
    ASSERT_FALSE(pieces.empty());
    auto* piece = dynamic_cast<CNodeInfoDestruct*>(pieces.front());
    ASSERT_NE(piece, nullptr);
    ASSERT_GT(piece->hpMax, 1);

    if (const int slot = FirstPlacedSlot(*units); slot >= 0)
        units->MoveForTime(units->GetSlotUnit(slot)->id, 600);
    PlayTicks(*game, 150);
    ASSERT_TRUE(doors->Open(0));
    piece->TakeDamage(piece->hpMax / 2);
    const int halfHp = piece->hp;
    ASSERT_GT(halfHp, 0);
    ASSERT_LT(halfHp, piece->hpMax);
    PlayTicks(*game, 150);
    Frames(2);

    const bool openAtSave[2] = {doors->IsOpen(0), doors->IsOpen(1)};
    ASSERT_NE(shell.game->GetSaveManager(), nullptr);
    SavedParts a2, b;
    ASSERT_NO_FATAL_FAILURE(SaveTwice(u"Grove A", u"Grove A2", a2));
    CTactGame* loaded = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadSave(u"Grove A", 111, loaded));
    auto* loadedDoors = dynamic_cast<CDoorMng*>(loaded->GetManager(TMS_DOOR));
    auto* loadedNodes = dynamic_cast<CNodesInfoMng*>(loaded->GetManager(TMS_NODES_INFO));
    ASSERT_NE(loadedDoors, nullptr);
    ASSERT_NE(loadedNodes, nullptr);
    ASSERT_EQ(loadedDoors->GetDoorCount(), 2);
    EXPECT_EQ(loadedDoors->IsOpen(0), openAtSave[0]);
    EXPECT_EQ(loadedDoors->IsOpen(1), openAtSave[1]);
    std::vector<CNodeInfo*> loadedPieces;
    loadedNodes->CollectByKind(NIK_DESTRUCT, loadedPieces);
    ASSERT_EQ(loadedPieces.size(), pieces.size());
    auto* loadedPiece = dynamic_cast<CNodeInfoDestruct*>(loadedPieces.front());
    ASSERT_NE(loadedPiece, nullptr);
    EXPECT_EQ(loadedPiece->hp, halfHp);
    ASSERT_NO_FATAL_FAILURE(SaveAs(u"Grove B", b));
    if (const char* keep = std::getenv("SAVED_MISSION_KEEP")) {
        std::ofstream(std::string(keep) + "-grove-a2-tact.txt", std::ios::binary) << a2.tact;
        std::ofstream(std::string(keep) + "-grove-b-tact.txt", std::ios::binary) << b.tact;
    }
    EXPECT_EQ(RecordDiff(a2.tact, b.tact, 12, DerivedByTheFrame), "");
    EXPECT_EQ(RecordDiff(a2.strat, b.strat), "");
}

// Saves that cannot be loaded into a mission are refused before the mission is left: one without
// the mission's part and one written with other configuration tables, each chosen for a mission
// load from the running mission. The player is told, the mission stays under its system menu, its
// units untouched, and its clock runs on.
TEST_F(SavedMission, ASaveThatCannotBeLoadedIsRefusedAndTheMissionGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    PlayTicks(*game, 20);
    CSaveManager* saves = shell.game->GetSaveManager();
    ASSERT_TRUE(saves->SaveGame(profiletest::Name(u"No mission"), nullptr, 0, false, ""));
    ASSERT_TRUE(saves->SaveGame(profiletest::Name(u"Other tables"), nullptr, 1, false, ""));
    olk::CAString foreign;
    saves->GetArchiveName(*saves->GetSave(SaveIndexOf(u"Other tables")), foreign);
    const std::string fingerprint = CSaveManager::CurrentTablesFingerprint().c_str();
    ASSERT_FALSE(fingerprint.empty());
    EditSavedPart(foreign, "info", [&](std::string& text) {
        const size_t at = text.find(fingerprint);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, fingerprint.size(), fingerprint == "0123456789abcdef0123456789abcdef"
                                                 ? "fedcba9876543210fedcba9876543210"
                                                 : "0123456789abcdef0123456789abcdef");
    });
    if (HasFatalFailure())
        return;

    std::u16string body;
    int dialogRuns = 0;
    auto* dialog = dynamic_cast<CZUNDialogWnd*>(shell.game->GetDialogWnd(4));
    ASSERT_NE(dialog, nullptr);
    dialog->SetApp(nullptr);
    dialog->SetPump([&] {
        ++dialogRuns;
        body = dialog->GetBodyControl() ? dialog->GetBodyControl()->GetCaption().GetText().c_str() : u"";
        dialog->EndModal();
    });
    const std::vector<UnitSnapshot> before = Snapshot(*game);
    for (const char16_t* name : {u"No mission", u"Other tables"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        const int runs = dialogRuns;
        saves->SelectSave(SaveIndexOf(name));
        ASSERT_GE(saves->GetSelectedSave(), 0);
        shell.game->DispatchCommand(111, nullptr, 0);
        Frames(2);
        EXPECT_EQ(CTactGame::GetCurrent(), game);
        EXPECT_EQ(shell.game->GetState(), CGameApp::asTacticalSystemMenu);
        EXPECT_EQ(dialogRuns, runs + 1);
        EXPECT_FALSE(body.empty());
        // The player reads the message's text, not its key.
        EXPECT_NE(body.rfind(u"ID_", 0), 0u);
        if (std::u16string(name) == u"No mission")
            EXPECT_EQ(body, u"The saved game could not be loaded.");
    }
    EXPECT_EQ(saves->WasRefusedForTables(), true);
    ASSERT_EQ(CTactGame::GetCurrent(), game);
    EXPECT_EQ(Snapshot(*game), before);
    const int tick = game->GetGameTick();
    PlayTicks(*game, 10);
    EXPECT_GT(game->GetGameTick(), tick);
}

// A quick save in the mission into a Saves folder that takes no new file (read-only; for a process
// that may write anywhere, a directory stands where the save's temporary file would be made) fails
// with its message in the player's words; the earlier quick save and the index stay byte for byte,
// and the mission goes on.
TEST_F(SavedMission, AQuickSaveIntoAReadOnlySavesFolderFailsAndKeepsTheEarlierSave)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* window = dynamic_cast<CTactGameWnd*>(shell.game->GetTactGameWnd());
    ASSERT_NE(window, nullptr);
    const auto press = [&](int key) {
        window->OnInput(key, 0, true);
        window->OnInput(key, 0, false);
    };
    CSaveManager* saves = shell.game->GetSaveManager();
    press(plat::VK_F1 + 4);
    ASSERT_TRUE(saves->QuickSaveExists());
    olk::CAString archive;
    saves->GetArchiveName(saves->GetQuickSave(), archive);
    const std::filesystem::path folder = std::filesystem::path(archive.c_str()).parent_path();
    const std::string before = FileBytes(archive);
    const std::string index = FileBytes(olk::CAString((folder / "savenfo.txt").string().c_str()));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(index.empty());
    PlayTicks(*game, 20);

    std::u16string body;
    int dialogRuns = 0;
    auto* dialog = dynamic_cast<CZUNDialogWnd*>(shell.game->GetDialogWnd(4));
    ASSERT_NE(dialog, nullptr);
    dialog->SetApp(nullptr);
    dialog->SetPump([&] {
        ++dialogRuns;
        body = dialog->GetBodyControl() ? dialog->GetBodyControl()->GetCaption().GetText().c_str() : u"";
        dialog->EndModal();
    });
    const std::string blocker = std::string(archive.c_str()) + ".tmp";
    ASSERT_TRUE(std::filesystem::create_directory(blocker));
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    press(plat::VK_F1 + 4);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::filesystem::remove(blocker);

    EXPECT_EQ(dialogRuns, 1);
    EXPECT_EQ(body, u"The game could not be saved. The earlier save of this name is unchanged.");
    EXPECT_TRUE(FileBytes(archive) == before);
    EXPECT_TRUE(FileBytes(olk::CAString((folder / "savenfo.txt").string().c_str())) == index);
    EXPECT_TRUE(saves->QuickSaveExists());
    ASSERT_EQ(CTactGame::GetCurrent(), game);
    const int tick = game->GetGameTick();
    PlayTicks(*game, 10);
    EXPECT_GT(game->GetGameTick(), tick);
}

// A mission saved (A, then A2) and left for the main menu comes back from the main menu's load as it
// was saved: the tactical window at the saved tick, paused as it was, the same selection and camera;
// a save of the loaded game writes A2's tactical and strategic parts.
TEST_F(SavedMission, AMissionSavedAndLeftComesBackFromTheMainMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    AnswerDialogs(true);
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    ASSERT_NO_FATAL_FAILURE(PlayBusyMission(*game, *units));
    Frames(2);
    const int tick = game->GetGameTick();
    const int speed = game->GetGameSpeed();
    const int selected = units->GetSelectedUnit();
    ASSERT_GE(selected, 0);
    ASSERT_NE(game->GetCameraMng(), nullptr);
    const int camera = game->GetCameraMng()->GetMode();
    SavedParts a2, b;
    ASSERT_NO_FATAL_FAILURE(SaveTwice(u"Left A", u"Left A2", a2));

    shell.game->DispatchCommand(72, nullptr, 0);
    for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asMainMenu; ++frame)
        shell.Frame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asMainMenu);
    ASSERT_EQ(CTactGame::GetCurrent(), nullptr);

    CTactGame* loaded = nullptr;
    ASSERT_NO_FATAL_FAILURE(LoadSave(u"Left A", 95, loaded));
    auto* loadedUnits = dynamic_cast<CUnitMng*>(loaded->GetManager(TMS_UNIT));
    ASSERT_NE(loadedUnits, nullptr);
    EXPECT_EQ(loaded->GetGameTick(), tick);
    EXPECT_EQ(loaded->GetGameSpeed(), speed);
    EXPECT_EQ(loadedUnits->GetSelectedUnit(), selected);
    ASSERT_NE(loaded->GetCameraMng(), nullptr);
    EXPECT_EQ(loaded->GetCameraMng()->GetMode(), camera);
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(SaveAs(u"Left B", b));
    EXPECT_EQ(RecordDiff(a2.tact, b.tact), "");
    EXPECT_EQ(RecordDiff(a2.strat, b.strat), "");
}

}   // namespace
