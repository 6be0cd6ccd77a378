/*
 * Checks the strategic game's clock, speed steps, upkeep, phases, missions, research, store and
 * load hooks, mostly against a stub globe that counts calls and hands back figures the test sets.
 * The fixture loads a small configuration and installs a globe factory before it makes the game,
 * since constructing the game is what fills m_globe. Tests then drive the game by ticks or direct
 * hook calls and read the effects from the globe, the recorded dialogs and the game's fields.
 * Tests that bring their own game root or data also set and clear the global factories, database
 * and file system themselves.
 */
#include "game/strat/core/CStratGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/core/GeosphereSeam.h"
#include "libvorrel/core/ConfigFile.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

namespace {

// A globe with stocks, upkeep and income the test sets; it counts what the game asked of it.
class StubGlobe : public CGeosphereSeam
{
public:
    void SetCurrentTime(int32_t now) override { currentTime = now; }
    int MinuteUpdate() override { ++minutes; return 0; }
    void HourlyUpdate() override { ++hours; }
    void PrepareMyrmecolPhase() override { ++myrmecolPreparations; }
    void RecomputeUpkeep() override { ++upkeepChecks; }
    // The kind indexes the three-element array directly, here and in the other stock, upkeep and
    // income calls, so callers must pass 0 to 2.
    int32_t GetStock(int kind) const override { return stock[size_t(kind)]; }
    void SetStock(int kind, int32_t amount) override { stock[size_t(kind)] = amount; }
    int32_t GetUpkeep(int kind) const override { return upkeep[size_t(kind)]; }
    int32_t GetIncome(int kind) const override { return income[size_t(kind)]; }
    void SetUpkeepFailure(bool on) override { failure = on; }
    bool IsUpkeepFailure() const override { return failure; }
    CBuildingTypes* GetBuildingTypes() override { return buildingTypes; }
    // Notes the id and result and leaves the mission as it was, so a missionDone flag that a test
    // finds set was set by the game's own code.
    void OnMissionFinished(CMission& mission, int result) override
    {
        finishedMissions.push_back(mission.id);
        finishResults.push_back(result);
    }

    int32_t currentTime = 0;
    // Not owned. A test that points it at a local list must set it back to null before the list
    // goes, because the game and its globe live on until TearDown.
    CBuildingTypes* buildingTypes = nullptr;
    std::vector<int> finishedMissions;
    std::vector<int> finishResults;
    int minutes = 0;
    int hours = 0;
    int myrmecolPreparations = 0;
    int upkeepChecks = 0;
    // The stub never adds income to the stocks; they change only through SetStock or a direct
    // write by a test.
    std::array<int32_t, 3> stock{100, 100, 100};
    std::array<int32_t, 3> upkeep{0, 0, 0};
    std::array<int32_t, 3> income{0, 0, 0};
    bool failure = false;
};

// Builds the phase table as text. The count after ARRAY has to match the number of names. The ids
// run from 1 while the phase manager counts rows from 0, so "Moon" has id 5 but is row 4.
std::string PhaseFile()
{
    const char* const names[] = {"intro", "Cultist", "Spaceship", "Myrmecol", "Moon"};
    std::string text = "Phase RECORD\n  ListOfPhase ARRAY 5\n";
    for (int k = 0; k < 5; ++k)
        text += "    SubPhase RECORD\n      id INT " + std::to_string(k + 1) + "\n      name STR \"" + names[k] +
                "\"\n      expcoeff FLT 1\n      unitcostcoef INT 1\n    END_OF_SubPhase\n";
    return strattest::CrLf(text + "  END_OF_ListOfPhase\nEND_OF_Phase\n");
}

// The four factors stand in order of difficulty: 0 picks 0.5 and 3 picks 2. The tests of
// production times and of the load hooks calculate with these numbers.
std::string ConstantFile()
{
    const char* const names[] = {"Newbie Production", "Soldier Production", "Veteran Production",
                                 "Superhero Production"};
    const char* const values[] = {"0.5", "1", "1.5", "2"};
    std::string text = "Constant RECORD\n  ListOfConstant ARRAY 4\n";
    for (int k = 0; k < 4; ++k)
        text += "    SubConstant RECORD\n      id INT " + std::to_string(k + 1) + "\n      name STR \"" + names[k] +
                "\"\n      value FLT " + values[k] + "\n    END_OF_SubConstant\n";
    return strattest::CrLf(text + "  END_OF_ListOfConstant\nEND_OF_Constant\n");
}

// Gives each test a new game over a newly loaded configuration. The game owns its globe; m_globe
// is a borrowed pointer to the globe of the game made last and dangles once that game is
// destroyed.
class StratGame : public testing::Test
{
protected:
    void SetUp() override
    {
        // The files have to be in the pack before it is opened and LoadAll reads the tables from
        // it.
        m_pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = strattest::LogEventTypesFile();
        m_pack.files["Strategic/Configs/StratGame/Phase.txt"] = PhaseFile();
        m_pack.files["Share/Configs/Constant.txt"] = ConstantFile();
        m_pack.Open();
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        m_services.config = &m_config;
        // Runs for each game made while it is installed, so a second game moves m_globe to its own
        // globe. The raw pointer is taken before ownership passes to the game with the returned
        // unique_ptr.
        CStratGame::SetGeosphereFactory([this](CStratGame&) {
            auto globe = std::make_unique<StubGlobe>();
            m_globe = globe.get();
            return globe;
        });
        game = std::make_unique<CStratGame>(nullptr);
    }
    void TearDown() override
    {
        // The game goes while the configuration it works on still exists. Resetting an already
        // empty pointer does nothing, so tests may drop the game early. The factory is cleared
        // because it captures this fixture.
        game.reset();
        CStratGame::SetGeosphereFactory(nullptr);
        CGameConfigDB::Destroy();
    }

    configtest::ConfigPack m_pack;
    strattest::TestServices m_services;
    ConfigFile m_config;
    StubGlobe* m_globe = nullptr;
    std::unique_ptr<CStratGame> game;
};

// Casts each UTF-16 unit to one char, which keeps the text intact only for ASCII such as the
// strings expected here.
std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c; ++c)
        out += char(*c);
    return out;
}

}   // namespace

// The clock counts seconds from the start of 2050: 8078400 / 86400 is 93.5 days, and January to
// March take 90 of them, which leaves noon on the fourth day of April.
TEST_F(StratGame, NewGameStartsPausedOnTheFourthOfApril2050)
{
    // Day and month names are picked by their position in one text, so the order matters: Monday
    // and January come first.
    m_services.texts["GeosphereWnd/ID_DAY_OF_WEEK"] = u"Monday<BR>Tuesday<BR>Wednesday<BR>Thursday<BR>Friday<BR>"
                                                      u"Saturday<BR>Sunday";
    m_services.texts["GeosphereWnd/ID_MONTH_OF_YEAR"] = u"January<BR>February<BR>March<BR>April<BR>May<BR>June<BR>"
                                                        u"July<BR>August<BR>September<BR>October<BR>November<BR>"
                                                        u"December";
    game->NewGameInit();
    EXPECT_EQ(game->time.time, 8078400);
    EXPECT_EQ(m_globe->currentTime, 8078400);
    // what a save records as its game time
    EXPECT_EQ(static_cast<const CStratGameSeam&>(*game).GetClockTime(), 8078400);
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_EQ(game->rememberedSpeedStep, 2);
    ASSERT_NE(game->GetLogger()->GetRootType(), nullptr);
    // The game clock belongs to no time zone, so the text must not follow the machine's. A
    // conversion to local time would turn noon into 21:00 in Tokyo. The tzset call makes the C
    // library take up the changed variable.
    for (const char* zone : {"UTC", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        olk::CLocString text;
        game->FormatDate(text);
        EXPECT_EQ(Narrow(text.GetText()), "Monday April 04 12:00:00 2050");
    }
    unsetenv("TZ");
    tzset();
    // A new game already remembers step 2, so resuming works before the player has chosen a speed.
    EXPECT_EQ(game->ResumeGame(), 2);
}

// At step 0 ticks move nothing. At step 1 a tick is worth 0.6 seconds, so five give 3 seconds and
// leave no milliseconds in msCarry. At step 3 a tick is worth 36 seconds, so five give 180
// seconds, which are three minute updates.
TEST_F(StratGame, TicksAdvanceByTheSpeedStep)
{
    game->RunTicks(5);
    EXPECT_EQ(game->time.time, 8078400);   // paused

    game->SetGameSpeed(1);
    game->RunTicks(5);
    EXPECT_EQ(game->time.time, 8078403);
    EXPECT_EQ(game->msCarry, 0);
    ASSERT_FALSE(game->GetLogger()->events.empty());
    CLogEvent& change = *game->GetLogger()->events.back();
    EXPECT_EQ(Narrow(change.text.GetText()), "<COLOR #FFFFFF>Speed <COLOR #FF0000>1</COLOR></COLOR>");

    // Making this game runs the globe factory again, so from here m_globe is the fast game's globe
    // and the minutes counted below are its own.
    CStratGame fast(nullptr);
    fast.SetGameSpeed(3);
    fast.RunTicks(5);
    EXPECT_EQ(fast.time.time, 8078400 + 180);
    EXPECT_EQ(m_globe->minutes, 3);
}

TEST_F(StratGame, PauseAndResumeReturnToTheRememberedStep)
{
    game->SetGameSpeed(3);
    EXPECT_EQ(game->PauseGameStep(), 3);
    EXPECT_EQ(game->ResumeGame(), 3);
    game->SetGameSpeed(0);
    EXPECT_EQ(game->gameSpeedStep, 0);
    // Pausing a paused game must not overwrite the remembered step with 0, or the resume below
    // would leave the clock standing.
    game->SetGameSpeed(0);
    EXPECT_EQ(game->rememberedSpeedStep, 3);
    EXPECT_EQ(game->ResumeGame(), 3);
    // Stashing stops the clock and returns the step it had; RestoreGameSpeed brings that step
    // back.
    EXPECT_EQ(game->StashGameSpeed(), 3);
    EXPECT_EQ(game->gameSpeedStep, 0);
    game->RestoreGameSpeed();
    EXPECT_EQ(game->gameSpeedStep, 3);
    EXPECT_EQ(std::string(game->GetLogger()->events.back()->type->name.c_str()), "GAME_PAUSE");
}

TEST_F(StratGame, HourlyUpkeepReportsFailuresAndSkipsFiveHours)
{
    m_globe->upkeep = {100, 100, 100};
    m_globe->income = {100, 100, 100};
    game->SetGameSpeed(3);
    // 100 ticks of 36 seconds. An upkeep equal to the stock is still paid in full: 100 - 100
    // leaves 0 without a failure, and the income of 100 covers the next 100, so there is no
    // warning either.
    game->RunTicks(100);   // one hour: stocks exactly equal to the upkeep
    EXPECT_EQ(m_globe->hours, 1);
    EXPECT_TRUE(m_services.dialogs.empty());
    EXPECT_EQ(m_globe->stock[0], 0);

    // 150 ticks would be an hour and a half, but the failure at the full hour sets the speed to 0
    // and RunTicks ends there, so the clock reads exactly two hours.
    game->RunTicks(150);   // the second hour: stocks 0 below the upkeep; the pause ends the call
    EXPECT_EQ(game->time.time, 8078400 + 2 * 3600);
    ASSERT_EQ(m_services.dialogs.size(), 1u);
    EXPECT_EQ(m_services.dialogs[0].flags, 0x400);
    EXPECT_EQ(m_services.dialogs[0].kind, 4);
    EXPECT_EQ(m_services.dialogs[0].caption, u"ID_CAPTION_ALERT");
    EXPECT_EQ(m_services.dialogs[0].body, u"ID_BODY_UPKEEP_FAILURE");
    EXPECT_TRUE(m_globe->failure);
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_EQ(game->upkeepFailureCountdown, 5);

    // Each hour uses up one of the countdown's 5, so five calls stay silent. The next one checks
    // again and fails again, as the stub has gained no stock meanwhile.
    for (int hour = 0; hour < 5; ++hour)
        game->OnHourTick();
    EXPECT_EQ(m_services.dialogs.size(), 1u);
    game->OnHourTick();   // the sixth runs again
    EXPECT_EQ(m_services.dialogs.size(), 2u);
}

// The upkeep of 60 is paid from 100 and leaves 40. With the income of 10 that makes 50 for the
// next hour, short of 60, so the player is warned, but nothing has failed yet. The other two kinds
// keep 90 and raise no alarm.
TEST_F(StratGame, UpkeepWarningWhenIncomeCannotCoverTheNextHour)
{
    m_globe->upkeep = {60, 10, 10};
    m_globe->income = {10, 10, 10};
    game->CheckBodyUpkeep();
    ASSERT_EQ(m_services.dialogs.size(), 1u);
    EXPECT_EQ(m_services.dialogs[0].body, u"ID_BODY_UPKEEP_WARNING");
    EXPECT_EQ(m_services.dialogs[0].caption, u"ID_CAPTION_WARNING");
    EXPECT_FALSE(m_globe->failure);
    EXPECT_EQ(m_globe->stock[0], 40);
}

TEST_F(StratGame, PhasesApplyOnceAndStopAtTheLastRow)
{
    // Forcing a phase also applies it, so the explicit ApplyGamePhase after it finds nothing left
    // to do and the globe is prepared once, not twice.
    game->ForceGamePhase("Myrmecol");
    game->ApplyGamePhase();
    EXPECT_EQ(m_globe->myrmecolPreparations, 1);
    EXPECT_TRUE(game->myrmecolPhase);
    // Forcing may also go back to an earlier row, here from row 3 to row 2.
    game->ForceGamePhase("Spaceship");
    EXPECT_TRUE(game->spaceshipConstructionWndEnabled);
    // An unknown name is ignored and leaves the flags of the phase before it.
    game->ForceGamePhase("No such phase");
    EXPECT_TRUE(game->spaceshipConstructionWndEnabled);
    game->ForceGamePhase("Moon");
    EXPECT_TRUE(game->moonMissionEnabled);
    EXPECT_FALSE(game->spaceshipConstructionWndEnabled);
    // "Moon" is row 4, the last of five. Advancing from there returns 5, but the current row stays
    // at 4, so it keeps pointing at an existing phase.
    EXPECT_EQ(game->gamePhaseManager.AdvanceGamePhase(), 5);
    EXPECT_EQ(game->gamePhaseManager.currentGamePhase, 4);
}

// The current time is the row's base time multiplied by the factor for the difficulty: 2 * 0.5 = 1
// day at 0 and 2 * 2 = 4 days at 3. Difficulties 4 and -1 have no factor and give the plain 2
// days. Each call starts from the base time, so repeated calls don't multiply up.
TEST_F(StratGame, ProductionTimesFollowTheDifficulty)
{
    Equipment& row = g_GameConfigDB->equipmentTable.Records()[0];
    row.time = 2.0f;
    struct Case { int difficulty; float days; };
    const Case cases[] = {{0, 1.0f}, {3, 4.0f}, {4, 2.0f}, {-1, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        m_services.difficulty = c.difficulty;
        game->ApplyProductionLevel();
        EXPECT_FLOAT_EQ(row.currentTime, c.days);
    }
}

// 1209600 seconds are 14 * 86400. The game clock stands at 8078400 and is not subtracted, so the
// field holds the time left and not a moment on the clock. The countdown is appended to the text
// already there.
TEST_F(StratGame, CountdownShowsWholeDaysLeft)
{
    game->myrmecolArrivalTime = 1209600;
    olk::CLocString text("Left ");
    game->FormatMyrmecolCountdown(text);
    EXPECT_EQ(Narrow(text.GetText()), "Left 14 00:00");
}

TEST_F(StratGame, TheGameRootMakesTheRegisteredGame)
{
    // The root sets up its own configuration database, so the fixture's game and then its database
    // have to go first.
    game.reset();
    CGameConfigDB::Destroy();
    CGameRoot::SetStratGameFactory(&CStratGame::Create);
    CStratGame::SetGeosphereFactory(&MakeGeosphere);
    {
        CGameRoot root;
        EXPECT_NE(dynamic_cast<CStratGame*>(root.GetStratGame()), nullptr);
    }
    CGameRoot::SetStratGameFactory(nullptr);
    // TearDown destroys the database, so one is put back for it; nothing reads its tables, so they
    // are not loaded.
    CGameConfigDB::Create();
}

// An empty list gives -1, which callers have to tell apart from an area.
TEST_F(StratGame, ScoutingPicksEveryEntryOfTheList)
{
    EXPECT_EQ(CStratGame::PickScoutingArea({}), -1);
    EXPECT_EQ(CStratGame::PickScoutingArea({42}), 42);
    std::set<int> picked;
    // The pick is random, so it is repeated. If the three entries are equally likely, 60 picks
    // miss one of them with a chance of about 3 * (2/3)^60, less than one in a billion.
    for (int k = 0; k < 60; ++k)
        picked.insert(CStratGame::PickScoutingArea({7, 9, 11}));
    EXPECT_EQ(picked, (std::set<int>{7, 9, 11}));   // the last entry too
}

// The item's name leads to its research row, whose index leads to the template. Index 2 fits the
// list of three and unlocks its last entry; index 40 and the unknown name must do nothing, not
// even touch a neighbouring entry.
TEST_F(StratGame, UnlockingAnItemMakesItsResearchAvailable)
{
    CResearchList& templates = game->GetResearch()->researchTemplates;
    templates.resize(3);
    auto& items = g_GameConfigDB->researchItemTable.Records();
    ASSERT_EQ(items.size(), 2u);
    items[0].researchIndex = 2;    // "Laser Rifle"
    items[1].researchIndex = 40;   // "Plate", an index past the list
    game->UnlockResearchFor("Laser Rifle");
    game->UnlockResearchFor("Plate");
    game->UnlockResearchFor("Nothing");
    EXPECT_FALSE(templates[0].isAvailable);
    EXPECT_FALSE(templates[1].isAvailable);
    EXPECT_TRUE(templates[2].isAvailable);
}

TEST_F(StratGame, SuspendAndResumeReachTheGlobeTheLogOptionsAndTheFirstTutorial)
{
    EXPECT_EQ(game->GetSquad().slotCount, 5);
    game->Suspend();
    EXPECT_TRUE(m_globe->IsSuspended());
    // The option changes between Suspend and Resume, so the hidden MISSION type shows that Resume
    // reads the options again and doesn't keep the earlier state.
    ConfigFile* strategic = m_config.GetStruct("options/strategic", false);
    ASSERT_NE(strategic, nullptr);
    strategic->UpdateBool("log", false);
    game->Resume();
    EXPECT_FALSE(m_globe->IsSuspended());
    EXPECT_FALSE(game->GetLogger()->GetRootType()->FindType("MISSION")->shown);
    EXPECT_TRUE(game->GetLogger()->needsRedraw);
    CTutorialList& tutorials = g_GameConfigDB->tutorialList;
    ASSERT_TRUE(tutorials.IsValidIndex(0));
    EXPECT_TRUE(tutorials.IsProcessed(0));
}

// The game root of the program on the shipped data, on the program's globe model: a new game runs
// its first game hours.
TEST(StratGameOnShippedData, NewGameRunsItsFirstHours)
{
    strattest::TestServices services;
    ConfigFile options;
    services.config = &options;
    const std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    olk::CFatVirtualFileSystem data(dataPath.c_str(), 65);
    ASSERT_TRUE(data.IsValid()) << dataPath;
    // The file system must be in place before the root is made, because the root loads the
    // configuration. The inner block destroys the root before the pointer is cleared and the data
    // goes.
    olk::g_vfs = &data;
    CGameRoot::SetStratGameFactory(&CStratGame::Create);
    {
        CGameRoot root;
        auto* game = dynamic_cast<CStratGame*>(root.GetStratGame());
        ASSERT_NE(game, nullptr);
        root.InitNewGame();
        root.ResumeStratGame();
        EXPECT_EQ(game->time.time, 8078400);
        // The first events' messages stop the clock; the player starts it again each time.
        const int32_t end = 8078400 + 300 * 36;
        int stops = 0;
        // The limit of 20 stops keeps the test from running forever if the clock no longer moves;
        // reaching it fails the check after the loop.
        for (; stops < 20 && game->time.time < end; ++stops) {
            game->SetGameSpeed(3);
            // A tick at step 3 is 36 seconds, so the first round asks for 10800 / 36 = 300 ticks.
            // When a message pauses the game, RunTicks returns early and the next round asks only
            // for the rest.
            game->RunTicks((end - game->time.time) / 36);
        }
        EXPECT_LT(stops, 20);
        EXPECT_EQ(game->time.time, end);
        EXPECT_EQ(game->lastGameSimTick, 8078400 + 3 * 3600);
        root.SuspendStratGame();
    }
    CStratGame::SetGeosphereFactory(nullptr);
    CGameRoot::SetStratGameFactory(nullptr);
    olk::g_vfs = nullptr;
}

// Ending the game shows its dialog with the same kind as the upkeep alert, but with one more flag
// bit: 0x8400 against 0x400.
TEST_F(StratGame, GameOverPausesAndAsksOnce)
{
    game->SetGameSpeed(2);
    game->GameOver();
    EXPECT_TRUE(game->gameOver);
    EXPECT_EQ(game->gameSpeedStep, 0);
    ASSERT_EQ(m_services.dialogs.size(), 1u);
    EXPECT_EQ(m_services.dialogs[0].flags, 0x8400);
    EXPECT_EQ(m_services.dialogs[0].kind, 4);
    EXPECT_EQ(m_services.dialogs[0].body, u"ID_BODY_TEXT_GAME_OVER");
    EXPECT_EQ(m_services.dialogs[0].caption, u"ID_CAPTION_TEXT_GAME_OVER");
}

// A load has two hooks: PrepareLoad clears old state before it, and FinishLoad rebuilds what
// follows from the loaded values. Both take the kind of load, and 2 is a saved game.
TEST_F(StratGame, LoadHooksResetProductionAndRestoreTheViews)
{
    Equipment& row = g_GameConfigDB->equipmentTable.Records()[0];
    row.time = 2.0f;
    row.queued = true;
    // Puts the row in the middle of production, so that the reset has something to undo. The
    // progress is set after Start so that it is known to be 50.
    row.Start();
    row.progress = 50;
    game->PrepareLoad(1);
    EXPECT_EQ(row.progress, 50);   // a configuration load keeps the game state
    game->PrepareLoad(2);
    EXPECT_EQ(row.progress, 0);
    EXPECT_FALSE(row.queued);
    EXPECT_TRUE(row.onHold);

    // The countdown must fall back to 0, while the clock set here has to reach the barracks, which
    // keep a copy of it.
    game->upkeepFailureCountdown = 4;
    game->myrmecolPhase = true;
    game->time.time = 9000000;
    m_services.difficulty = 0;
    game->FinishLoad(2);
    EXPECT_EQ(game->storeViewFilter, 2);
    EXPECT_EQ(game->store.countKind, 2);
    EXPECT_EQ(game->barracks.viewFilter, 2);
    EXPECT_EQ(game->barracks.clock, 9000000);
    EXPECT_EQ(game->upkeepFailureCountdown, 0);
    // The difficulty is applied again after the load: 2 days * 0.5.
    EXPECT_FLOAT_EQ(row.currentTime, 1.0f);
}

TEST_F(StratGame, TheStoreTakesNewGameItemsAndItemsGivenBack)
{
    game->NewGameInit();
    EXPECT_EQ(game->store.countKind, 1);
    Equipment& row = g_GameConfigDB->equipmentTable.Records()[0];
    row.wasStored = false;
    // A count of 0 still makes an entry in the store, but doesn't mark the row as having been
    // stored.
    game->AddItemToStore(row, 0);
    ASSERT_EQ(game->store.items.size(), 1u);
    EXPECT_EQ(game->store.items[0]->GetRecord(), &row);
    EXPECT_EQ(game->store.items[0]->count, 0);
    EXPECT_FALSE(row.wasStored);

    // A slot gives an item up through the game's item services: it lands in this store.
    std::unique_ptr<CItem> item = CItem::CreateItem(&row);
    // The returned item joins the entry made above, so the list keeps one entry and its count goes
    // from 0 to 1. On success the call takes the item over and empties the caller's pointer.
    ASSERT_TRUE(itemsvc::ReturnToStore(item));
    EXPECT_FALSE(item);
    EXPECT_EQ(game->store.items.size(), 1u);
    EXPECT_EQ(game->store.items[0]->count, 1);
    EXPECT_TRUE(row.wasStored);

    // A game made before the old one goes keeps its store.
    auto next = std::make_unique<CStratGame>(nullptr);
    // The newer game has registered its store by now. If the old game's destruction cleared that
    // registration, the return below would find no store.
    game.reset();
    item = CItem::CreateItem(&row);
    ASSERT_TRUE(itemsvc::ReturnToStore(item));
    EXPECT_EQ(next->store.items.size(), 1u);

    // Without a game there is no store: the caller keeps the item.
    next.reset();
    item = CItem::CreateItem(&row);
    EXPECT_FALSE(itemsvc::ReturnToStore(item));
    EXPECT_TRUE(item);
}

// Both searches return the position in their list, or -1 when nothing matches. Names must match
// exactly, upper and lower case included.
TEST_F(StratGame, EquipmentLinksToResearchByName)
{
    CResearch& research = *game->GetResearch();
    research.researchTemplates.resize(2);
    research.researchTemplates[1].name = "Lasers";
    research.technologies.resize(3);
    research.technologies[2].researchName = "Laser use";
    EXPECT_EQ(game->FindResearchTemplate("Lasers"), 1);
    EXPECT_EQ(game->FindResearchTemplate("lasers"), -1);
    EXPECT_EQ(game->FindTechnology("Laser use"), 2);
    EXPECT_EQ(game->FindTechnology("Unknown"), -1);
}

namespace {

// A strategic game whose research model knows two templates and two technologies.
std::unique_ptr<CStratGameSeam> MakeGameWithResearch(CGameRoot& root)
{
    auto game = std::make_unique<CStratGame>(&root);
    CResearch& research = *game->GetResearch();
    research.researchTemplates.resize(2);
    // The names searched for stand at index 1, behind another entry, so a correct link can't be
    // mistaken for an index left at 0.
    research.researchTemplates[0].name = "Basics";
    research.researchTemplates[1].name = "Lasers";
    research.technologies.resize(2);
    research.technologies[0].researchName = "Basics";
    research.technologies[1].researchName = "Laser use";
    return game;
}

}   // namespace

TEST(StratGameRoot, TheRootLinksEquipmentToTheGamesResearch)
{
    strattest::TestServices services;
    ConfigFile options;
    services.config = &options;
    CEquipmentTable table;
    const char* const mfg[] = {"Lasers", "Nothing"};
    const char* const use[] = {"Laser use", ""};
    for (int k = 0; k < 2; ++k) {
        Equipment row;
        row.id = k + 1;
        row.name = k ? "Knife" : "Laser Rifle";
        row.mfgTech = mfg[k];
        row.useTech = use[k];
        table.Records().push_back(row);
    }
    configtest::ConfigPack pack;
    // The rows are written out as a table file, so the root has to load them itself before it
    // links them to the research of the game it makes.
    pack.files["Strategic/Configs/StratGame/Equipment/Equipment.txt"] = configtest::TableFile(table);
    pack.Open();
    CGameRoot::SetStratGameFactory(&MakeGameWithResearch);
    {
        CGameRoot root;
        ASSERT_NE(g_GameConfigDB, nullptr);
        const auto& rows = g_GameConfigDB->equipmentTable.Records();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].mfgTechIndex, 1);
        EXPECT_EQ(rows[0].useTechIndex, 1);
        // A name that no research entry carries links to -1, so code using the index has to check
        // it first.
        EXPECT_EQ(rows[1].mfgTechIndex, -1);
        EXPECT_EQ(rows[1].useTechIndex, -1);
    }
    CGameRoot::SetStratGameFactory(nullptr);
}

// A mission expires on the minute that finds its life time already at 0, not on the one that
// brings it there. A life time of 1 therefore ends on the second tick and one of 2 on the third.
TEST_F(StratGame, EveryMinuteAgesTheMissionsAndExpiredOnesReachTheGlobe)
{
    auto mission = std::make_unique<CMission>();
    mission->SetMissionOrigin(2);
    mission->lifeTime = 2;
    game->missionManager.AddMission(std::move(mission));
    // The manager owns the mission after the move, so the test goes on with the manager's pointer.
    // Ids follow the order of adding: 0, then 1.
    CMission* shown = game->missionManager.GetMission(0);
    shown->shown = true;
    auto other = std::make_unique<CMission>();
    other->SetMissionOrigin(0);
    other->lifeTime = 1;
    game->missionManager.AddMission(std::move(other));
    CMission* unseen = game->missionManager.GetMission(1);

    game->OnMinuteTick();
    EXPECT_EQ(shown->lifeTime, 1);
    EXPECT_EQ(unseen->lifeTime, 0);
    EXPECT_TRUE(m_globe->finishedMissions.empty());
    game->OnMinuteTick();
    // The mission nobody saw is closed before the globe hears of it; both end with result 0.
    EXPECT_EQ(m_globe->finishedMissions, (std::vector<int>{1}));
    EXPECT_TRUE(unseen->missionDone);
    game->OnMinuteTick();
    EXPECT_EQ(m_globe->finishedMissions, (std::vector<int>{1, 0}));
    EXPECT_EQ(m_globe->finishResults, (std::vector<int>{0, 0}));
    // A mission the player has seen is left to the globe to close, and the stub only records the
    // call. Expired missions also stay in the manager, so they can still be found.
    EXPECT_FALSE(shown->missionDone);
    EXPECT_EQ(game->missionManager.FindMission(1), unseen);
    EXPECT_EQ(game->FindMission(7), nullptr);
}

// A saved mission knows its template only by name. FinishLoad looks the name up in the
// configuration and sets the pointer, but only for a load of kind 2.
TEST_F(StratGame, ASaveGamesFinishLinksTheMissionsToTheirTemplates)
{
    CMissionTemplateRecord raid;
    raid.name = "Raid";
    raid.phases = 2;
    g_GameConfigDB->missionTemplateTable.Records().push_back(raid);
    auto mission = std::make_unique<CMission>();
    mission->templateName = "Raid";
    game->missionManager.AddMission(std::move(mission));
    CMission* loaded = game->missionManager.GetMission(0);

    game->FinishLoad(1);   // not a save game
    EXPECT_EQ(loaded->GetTemplate(), nullptr);
    game->FinishLoad(2);
    ASSERT_NE(loaded->GetTemplate(), nullptr);
    EXPECT_STREQ(loaded->GetTemplate()->name.c_str(), "Raid");
    EXPECT_EQ(loaded->GetPhaseCount(), 2);
    // Linking also sizes the variants to the template's two phases.
    EXPECT_EQ(loaded->variants.size(), 2u);
}

TEST_F(StratGame, ResearchAdvancesEveryMinuteUnlessUpkeepFails)
{
    CResearch& research = *game->GetResearch();
    EXPECT_TRUE(research.technologies.empty());   // the pack holds no research files
    CResearchTemplate capsule;
    capsule.name = "Bigger capsula";
    research.researchTemplates.push_back(capsule);
    CTechnology technology;
    technology.researchName = "Bigger capsula";
    technology.time = 1.0f;
    technology.AfterConfigLoad(1);
    research.technologies.push_back(technology);
    // Ties the technology to the template of the same name, which is how finishing the one makes
    // the other available. Both must be in their lists before this call.
    research.LinkConfiguration();
    // The list holds a copy of the technology, so the test has to start and watch that copy and
    // not the local one.
    CTechnology& bigger = research.technologies[0];
    bigger.Start();
    EXPECT_EQ(game->GetSquad().slotCount, 5);

    m_globe->failure = true;
    game->OnMinuteTick();
    EXPECT_EQ(bigger.progress, 0);
    m_globe->failure = false;
    game->OnMinuteTick();
    EXPECT_EQ(bigger.progress, 504);
    // One point short of the total, so the next minute's progress is sure to finish it.
    bigger.progress = bigger.totalCost - 1;
    game->OnMinuteTick();
    EXPECT_TRUE(research.researchTemplates[0].isAvailable);
    EXPECT_EQ(game->GetSquad().slotCount, 7);   // in the same minute
}

// A laboratory type works on the front of its queue. Taking the finished technology out must clear
// its queued mark and start the next one, or the laboratory would stand idle with work waiting.
TEST_F(StratGame, AFinishedTechnologyLeavesItsLaboratorysQueueAndTheNextOneStarts)
{
    CBuildingTypes types;
    types.emplace_back();
    types[0].type = "Laboratory";
    types[0].kind = BUILDING_KIND_LABORATORY;
    m_globe->buildingTypes = &types;
    CTechnology first;
    CTechnology second;
    for (CTechnology* t : {&first, &second}) {
        t->SetResearchTime(10.0f);
        t->Hold();
    }
    // The type is activated before anything is queued, so the first entry can start while the
    // second waits behind it.
    types[0].Activate();
    ASSERT_TRUE(types[0].EnqueueResearch(&first));
    ASSERT_TRUE(types[0].EnqueueResearch(&second));
    EXPECT_FALSE(second.inConstruction && !second.onHold);

    game->RemoveFromResearchQueue(0, first);
    ASSERT_EQ(types[0].researchQueue.size(), 1u);
    EXPECT_EQ(types[0].researchQueue[0], &second);
    EXPECT_FALSE(first.queued);
    EXPECT_TRUE(second.inConstruction && !second.onHold);

    // A technology of no known laboratory type is only held and unmarked.
    CTechnology stray;
    stray.SetResearchTime(10.0f);
    stray.queued = true;
    // Type 5 is past the one-entry list, so no queue is touched; the mark is still cleared.
    game->RemoveFromResearchQueue(5, stray);
    EXPECT_FALSE(stray.queued);
    EXPECT_EQ(types[0].researchQueue.size(), 1u);
    // The list is a local and goes at the end of this test, before TearDown destroys the game that
    // could still reach it.
    m_globe->buildingTypes = nullptr;
}

// The manager borrows pointers to the game's own members, so equipment moves change this game's
// store and not a copy.
TEST_F(StratGame, TheEquipmentManagerWorksOnThisGamesStoreBarracksAndSpaceship)
{
    EXPECT_EQ(game->equipment.store, &game->store);
    EXPECT_EQ(game->equipment.barracks, &game->barracks);
    EXPECT_EQ(game->equipment.spaceShip, &game->spaceShip);
    EXPECT_EQ(game->spaceShip.game, game.get());
    EXPECT_EQ(game->spaceShip.GetInventory(), nullptr);   // the configuration has no ship template
    ASSERT_NE(game->equipment.GetMouse(), nullptr);
    EXPECT_EQ(game->equipment.GetMouseItem(), nullptr);
}

TEST(StratGameOnShippedData, TheSpaceshipGetsItsModuleSlotsFromTheData)
{
    strattest::TestServices services;
    ConfigFile options;
    services.config = &options;
    const std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    olk::CFatVirtualFileSystem data(dataPath.c_str(), 65);
    ASSERT_TRUE(data.IsValid()) << dataPath;
    olk::g_vfs = &data;
    // No game root is made here, so the test creates and loads the database itself, and does so
    // before the game, which builds the ship's slots from it.
    CGameConfigDB::Create();
    g_GameConfigDB->LoadAll();
    {
        CStratGame game(nullptr);
        CInventory* ship = game.spaceShip.GetInventory();
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->kind, SpaceShip::INVENTORY_KIND);
        EXPECT_NE(ship->SlotOfKind(SpaceShip::SLOT_CELLS0), nullptr);
        EXPECT_EQ(game.equipment.spaceShip, &game.spaceShip);
    }
    CGameConfigDB::Destroy();
    olk::g_vfs = nullptr;
}
