/*
 * Exercises the relation value of each race, kept between -100 and 100. Events change it by
 * constants of the Diplomacy table, may raise the other factions too, and append a text key to a
 * race's log. The CDiplomacyState tests use a bare CDiplomacy, while the Diplomacy fixture loads a
 * config pack and builds a whole CStratGame whose geosphere is a plain holder of three stocks, so
 * that trades and hiring can be read from it. In the comments D(n) is the table's value for
 * constant number n. The values the fixture sets up are the source of the numbers expected in its
 * tests.
 */
#include "game/strat/missions/CDiplomacy.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/GeosphereSeam.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The Diplomacy table's names in the order of their constant numbers, from 1.
const char* const DIPLOMACY_NAMES[] = {
    "HR Accept Success",      "HR Accept Failure",        "HR Expire Success",
    "HR Expire Failure",      "Assault Capitol",          "Assault Resource",
    "Assault Other no propa", "Assault Other with propa", "Mat given own",
    "Mat given other",        "Mat taken own",            "Mat taken other",
    "Faction in combat",      "Faction dying",            "Other up no propa",
    "Other up with propa",    "Tech discovered",          "Building completed",
    "Spontaneous offer",      "Soldier dismissed"};

// A Diplomacy table with the values of the constant numbers given; others are absent.
std::string DiplomacyFile(const std::map<int, const char*>& values)
{
    std::string text = "Diplomacy RECORD\n  ListOfDiplomacy ARRAY " + std::to_string(values.size()) + "\n";
    // Values are passed as text, so they reach the file exactly as a test writes them. Codes start
    // at 1, hence the index code - 1.
    for (const auto& [code, value] : values)
        text += "    SubDiplomacy RECORD\n      id INT " + std::to_string(code) + "\n      name STR \"" +
                DIPLOMACY_NAMES[code - 1] + "\"\n      value FLT " + value + "\n    END_OF_SubDiplomacy\n";
    return strattest::CrLf(text + "  END_OF_ListOfDiplomacy\nEND_OF_Diplomacy\n");
}

// Takes the place of the geosphere and keeps only the three stocks, each starting at 1000. The
// kind is used as an index without a check, so it must be 0 to 2.
class StockGlobe : public CGeosphereSeam
{
public:
    int32_t GetStock(int kind) const override { return stock[size_t(kind)]; }
    void SetStock(int kind, int32_t amount) override { stock[size_t(kind)] = amount; }
    std::array<int32_t, 3> stock{1000, 1000, 1000};
};

using strattest::Load;
using strattest::Save;

class Diplomacy : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = strattest::LogEventTypesFile();
        // The tests below count with these values. Constant 19 is absent.
        m_pack.files["Strategic/Configs/StratGame/Diplomacy.txt"] =
            DiplomacyFile({{1, "6"}, {2, "3"}, {5, "-20"}, {6, "-10"}, {7, "-4"}, {8, "-1"}, {9, "0.5"},
                           {10, "0.25"}, {11, "-2"}, {12, "-4"}, {13, "1.5"}, {14, "-2"}, {15, "1"},
                           {16, "3"}, {17, "2"}, {18, "1"}, {20, "-3"}});
        // The pack is opened only after its files are filled in, and the database loads from it
        // afterwards.
        m_pack.Open();
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        m_services.config = &m_config;
        // The factory must be in place before the game is built, or the game would not get this
        // globe. Ownership leaves with the returned pointer; m_globe only borrows it and is valid
        // no longer than the globe itself.
        CStratGame::SetGeosphereFactory([this](CStratGame&) {
            auto globe = std::make_unique<StockGlobe>();
            m_globe = globe.get();
            return globe;
        });
        game = std::make_unique<CStratGame>(nullptr);
        // A new diplomacy has a relation with race 1 alone. Race 5 gets one as well, without being
        // one of the three factions, which the spill-over test relies on.
        for (int race : {2, 3, 5})
            diplomacy().SetRelation(race, true);
    }
    void TearDown() override
    {
        // The game goes first, while the configuration it was built on still exists. The factory
        // captures this fixture, so it must be removed before the fixture dies.
        game.reset();
        CStratGame::SetGeosphereFactory(nullptr);
        CGameConfigDB::Destroy();
    }
    CDiplomacy& diplomacy() { return game->diplomacy; }
    // The research of "Reconcillation" is known.
    void KnowReconciliation()
    {
        // Two entries are needed: a template marked available and a technology that refers to it
        // by the same name.
        CResearchTemplate reconciliation;
        reconciliation.name = "Reconcillation";
        reconciliation.isAvailable = true;
        game->research->researchTemplates.push_back(reconciliation);
        CTechnology technology;
        technology.researchName = "Reconcillation";
        game->research->technologies.push_back(technology);
        // This checks the setup itself. A failing ASSERT leaves only this helper; the calling test
        // would carry on.
        ASSERT_TRUE(game->research->IsEffectResearched(CResearch::EFFECT_RECONCILLATION));
    }
    void ResetValues()
    {
        // Writes the values directly, so the logs and the accumulated relationChanges stay as they
        // are.
        for (int race = 1; race <= 3; ++race)
            diplomacy().racesRelation[size_t(race)].relationValue = 0;
    }
    // The leading 0 fills the place of race 0, so that a position in the array is the race number.
    std::array<int, 4> Values() { return {0, V(1), V(2), V(3)}; }
    int V(int race) { return diplomacy().GetRelationValue(race); }

    configtest::ConfigPack m_pack;
    strattest::TestServices m_services;
    ConfigFile m_config;
    StockGlobe* m_globe = nullptr;
    std::unique_ptr<CStratGame> game;
};

}   // namespace

TEST(CDiplomacyState, ANewDiplomacyKnowsOnlyTheHumansWithTenZeroSamples)
{
    CDiplomacy fresh;
    ASSERT_EQ(fresh.racesRelation.size(), 12u);
    // The index in the list is the race number, and a state repeats it in raceType.
    for (int race = 0; race < 12; ++race) {
        SCOPED_TRACE(race);
        const CDiplomacyState& state = fresh.racesRelation[size_t(race)];
        EXPECT_EQ(state.isRelation, race == 1);
        EXPECT_EQ(state.raceType, race);
        EXPECT_EQ(state.relationHistory, std::vector<int32_t>(10, 0));
        EXPECT_TRUE(state.relationLog.empty());
    }
    // Outside the list the value reads as 0, which is also a valid relation. The null from
    // GetState is what tells the two apart.
    EXPECT_EQ(fresh.GetRelationValue(-1), 0);
    EXPECT_EQ(fresh.GetRelationValue(12), 0);
    EXPECT_EQ(fresh.GetState(12), nullptr);
    EXPECT_EQ(fresh.GetRelationHistory(-1), nullptr);
}

TEST(CDiplomacyState, ChangesAreTruncatedClampedAndRecorded)
{
    CDiplomacy diplomacy;
    diplomacy.racesRelation[1].relationValue = 95;
    // 7.9 is truncated to 7, and 95 + 7 = 102 is cut to 100. The recorded change is the 5 that
    // took effect, not the 7 asked for.
    EXPECT_TRUE(diplomacy.ChangeRelation(1, 7.9f));
    EXPECT_EQ(diplomacy.GetRelationValue(1), 100);
    EXPECT_FLOAT_EQ(diplomacy.relationChanges[1], 5.0f);
    // -0.9 truncates to 0: the call still succeeds, but nothing moves.
    EXPECT_TRUE(diplomacy.ChangeRelation(1, -0.9f));
    EXPECT_EQ(diplomacy.GetRelationValue(1), 100);
    EXPECT_FLOAT_EQ(diplomacy.relationChanges[1], 5.0f);
    // 100 - 250 = -150 is cut to the lower bound.
    EXPECT_TRUE(diplomacy.ChangeRelation(1, -250.0f));
    EXPECT_EQ(diplomacy.GetRelationValue(1), -100);
    // Without relation, or outside the list: refused, the value kept.
    diplomacy.racesRelation[4].relationValue = 7;
    EXPECT_FALSE(diplomacy.ChangeRelation(4, 10.0f));
    EXPECT_EQ(diplomacy.GetRelationValue(4), 7);
    EXPECT_FALSE(diplomacy.ChangeRelation(12, 10.0f));
    EXPECT_FALSE(diplomacy.ChangeRelation(-1, 10.0f));
}

TEST(CDiplomacyState, TrendsFollowTheChangeSinceTheLastReset)
{
    struct Case { float change; int trend; };
    // The codes are not in order of strength: 2 is a gain of 15 or more, 0 a smaller gain, 1 a
    // loss of less than 15, 3 a loss of 15 or more, and 4 no change.
    const Case cases[] = {{15.0f, 2}, {14.0f, 0}, {1.0f, 0}, {-1.0f, 1}, {-14.0f, 1}, {-15.0f, 3}, {-40.0f, 3},
                          {0.0f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        CDiplomacy diplomacy;
        diplomacy.ChangeRelation(1, c.change);
        EXPECT_EQ(diplomacy.GetTrend(1), c.trend);
        diplomacy.ResetTrends();
        EXPECT_EQ(diplomacy.GetTrend(1), 4);
    }
    CDiplomacy diplomacy;
    // A race outside the list reads as unchanged.
    EXPECT_EQ(diplomacy.GetTrend(12), 4);
    EXPECT_EQ(diplomacy.GetTrend(-1), 4);
}

TEST(CDiplomacyState, TwentyFourHoursMakeOneDailySample)
{
    CDiplomacy diplomacy;
    diplomacy.ChangeRelation(1, 42.0f);
    // After 23 hours there is still no sample; the 24th call appends the current value, drops the
    // oldest one and sets the hour count back to 0.
    for (int hour = 0; hour < 23; ++hour)
        diplomacy.HourlyUpdate();
    EXPECT_EQ(diplomacy.racesRelation[1].relationHistory.back(), 0);
    diplomacy.HourlyUpdate();
    const std::vector<int32_t>& history = *diplomacy.GetRelationHistory(1);
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.back(), 42);
    EXPECT_EQ(history.front(), 0);
    EXPECT_EQ(diplomacy.hourCount, 0);
    // A loaded empty history grows to ten samples and no further.
    diplomacy.racesRelation[1].relationHistory.clear();
    // Twelve days would give twelve samples, so this also shows that the oldest are dropped once
    // ten are held.
    for (int day = 0; day < 12; ++day)
        for (int hour = 0; hour < 24; ++hour)
            diplomacy.HourlyUpdate();
    EXPECT_EQ(diplomacy.racesRelation[1].relationHistory, std::vector<int32_t>(10, 42));
}

TEST_F(Diplomacy, PositiveChangesSpillOverToTheOtherFactionsNegativeOnesDoNot)
{
    // The loss stays with race 2. The gain that follows brings it back to 0 and gives races 1 and
    // 3 one point each.
    diplomacy().ChangeWithSpillOver(2, -5.0f);
    EXPECT_EQ(Values(), (std::array<int, 4>{0, 0, -5, 0}));
    diplomacy().ChangeWithSpillOver(2, 5.0f);
    EXPECT_EQ(Values(), (std::array<int, 4>{0, 1, 0, 1}));   // D(15) = 1
    diplomacy().ChangeWithSpillOver(5, 5.0f);                // not a faction
    EXPECT_EQ(V(5), 0);
    // Once "Reconcillation" is known the spill-over is D(16).
    KnowReconciliation();
    // Race 3 goes from 1 to 1 + 5 = 6, and the others gain D(16) = 3: race 1 from 1 to 4, race 2
    // from 0 to 3.
    diplomacy().ChangeWithSpillOver(3, 5.0f);
    EXPECT_EQ(Values(), (std::array<int, 4>{0, 4, 3, 6}));
}

// An assault costs the assaulted faction D(5) (D(6) without the flag) and the two others D(7), or
// D(8) once "Reconcillation" is known.
TEST_F(Diplomacy, OnceReconciledAnAssaultCostsTheOtherFactionsLess)
{
    diplomacy().LogAssault(2, false);
    // D(6) = -10 for race 2 and D(7) = -4 for the others. With the flag and the research, the
    // second call uses D(5) = -20 and D(8) = -1.
    EXPECT_EQ(Values(), (std::array<int, 4>{0, -4, -10, -4}));
    ResetValues();
    KnowReconciliation();
    diplomacy().LogAssault(2, true);
    EXPECT_EQ(Values(), (std::array<int, 4>{0, -1, -20, -1}));
}

TEST_F(Diplomacy, LogEntriesChangeTheRelationAndAppendTheirKey)
{
    struct Case
    {
        const char* what;
        std::function<void(CDiplomacy&)> call;
        std::array<int, 4> values;
        const char* key;
    };
    // Gains reach the other two factions by D(15) = 1, while dismissals and deaths touch one race
    // only. Help is D(1) = 6 with the flag and D(2) = 3 without. Being in combat is D(13) = 1.5,
    // truncated to 1, and four deaths are 4 x D(14) = -8.
    const Case cases[] = {
        {"help with flag", [](CDiplomacy& d) { d.LogHelp(1, true); }, {0, 6, 1, 1}, "ID_DIPLO_LOG_HELP"},
        {"help without", [](CDiplomacy& d) { d.LogHelp(1, false); }, {0, 3, 1, 1}, "ID_DIPLO_LOG_HELP"},
        {"assault", [](CDiplomacy& d) { d.LogAssault(2, true); }, {0, -4, -20, -4}, "ID_DIPLO_LOG_ASSAULT"},
        {"in combat", [](CDiplomacy& d) { d.LogInCombat(3); }, {0, 1, 1, 1}, "ID_DIPLO_IN_COMBAT"},
        {"deaths", [](CDiplomacy& d) { d.LogDeathInCombat(3, 4); }, {0, 0, 0, -8}, "ID_DIPLO_LOG_DEATH_IN_COMBAT"},
        {"technology", [](CDiplomacy& d) { d.LogTechDiscovered(2); }, {0, 1, 2, 1}, "ID_DIPLO_LOG_TECH_DISCOVERED"},
        {"building", [](CDiplomacy& d) { d.LogBuildingCompleted(1); }, {0, 1, 1, 1}, "ID_DIPLO_LOG_BUILDING_COMPLETED"},
        {"dismissal", [](CDiplomacy& d) { d.LogSoldierDismiss(1); }, {0, -3, 0, 0}, "ID_DIPLO_LOG_SOLDIER_DISMISS"},
        {"recorded dismissal", [](CDiplomacy& d) { d.RecordDismissal(1); }, {0, -3, 0, 0},
         "ID_DIPLO_LOG_SOLDIER_DISMISS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one game, so values and logs are cleared to let each start from zero.
        ResetValues();
        for (int race = 1; race <= 3; ++race)
            diplomacy().racesRelation[size_t(race)].relationLog.clear();
        c.call(diplomacy());
        EXPECT_EQ(Values(), c.values);
        int logged = 0;
        for (int race = 1; race <= 3; ++race)
            for (const olk::CAString& key : diplomacy().racesRelation[size_t(race)].relationLog) {
                EXPECT_EQ(std::string(key.c_str()), c.key);
                ++logged;
            }
        // Up to three values may change, yet the event is logged once. The count runs over all
        // three factions, so a second entry in another faction's log would fail here.
        EXPECT_EQ(logged, 1);
    }
    // A race without relation keeps its value, yet its log hears of it; a race outside the list
    // is ignored.
    diplomacy().LogHelp(4, true);
    EXPECT_EQ(V(4), 0);
    EXPECT_EQ(diplomacy().racesRelation[4].relationLog.size(), 1u);
    // Nothing is expected of these two calls except that they return, for an index past either end
    // of the list.
    diplomacy().LogHelp(12, true);
    diplomacy().LogHelp(-3, true);
}

TEST_F(Diplomacy, AskingForMaterialTurnsGoodwillIntoOneResource)
{
    diplomacy().racesRelation[2].relationValue = 40;
    // Two kinds, none, or a race outside the list: refused, nothing changes.
    EXPECT_FALSE(diplomacy().AskForMaterial(2, true, true, false));
    EXPECT_FALSE(diplomacy().AskForMaterial(2, false, false, false));
    EXPECT_FALSE(diplomacy().AskForMaterial(12, true, false, false));
    EXPECT_EQ(V(2), 40);
    EXPECT_EQ(m_globe->stock, (std::array<int32_t, 3>{1000, 1000, 1000}));
    EXPECT_TRUE(diplomacy().racesRelation[2].relationLog.empty());

    // The faction's own kind: 40 / D(11) = 40 / -2.
    EXPECT_TRUE(diplomacy().AskForMaterial(2, false, true, false));
    EXPECT_EQ(m_globe->stock, (std::array<int32_t, 3>{1000, 1020, 1000}));
    EXPECT_EQ(V(2), 0);
    // Spending goodwill is not recorded as a change, so it does not show up as a trend.
    EXPECT_FLOAT_EQ(diplomacy().relationChanges[2], 0.0f);
    EXPECT_EQ(V(1), 0);   // no spill-over
    ASSERT_EQ(diplomacy().racesRelation[2].relationLog.size(), 1u);
    EXPECT_EQ(std::string(diplomacy().racesRelation[2].relationLog[0].c_str()), "ID_DIPLO_LOG_ASK_FOR_MATERIAL");
    // Another kind: 30 / D(12) = 30 / -4, truncated.
    diplomacy().racesRelation[2].relationValue = 30;
    EXPECT_TRUE(diplomacy().AskForMaterial(2, true, false, false));
    // 30 / -4 is -7.5, and 7 units arrive.
    EXPECT_EQ(m_globe->stock[0], 1007);
}

TEST_F(Diplomacy, AskingForMaterialWithoutItsConstantIsRefused)
{
    m_pack.files["Strategic/Configs/StratGame/Diplomacy.txt"] = DiplomacyFile({{1, "6"}});
    // The changed file counts only after the pack is opened again and the database is built anew;
    // the game from SetUp stays in use.
    m_pack.Open();
    CGameConfigDB::Destroy();
    CGameConfigDB::Create();
    g_GameConfigDB->LoadAll();
    diplomacy().racesRelation[1].relationValue = 50;
    // Only D(1) is left, so there is no rate to turn goodwill into material. The request must be
    // refused before the value or the stock is touched.
    EXPECT_FALSE(diplomacy().AskForMaterial(1, true, false, false));
    EXPECT_EQ(V(1), 50);
    EXPECT_EQ(m_globe->stock[0], 1000);
}

TEST_F(Diplomacy, SendingMaterialTakesTheStocksAndRaisesTheRelation)
{
    // The amounts are given in the order of the stocks. The third kind is race 3's own, so the 20
    // count at the higher rate D(9) = 0.5 and the other 12 at D(10) = 0.25.
    diplomacy().SendMaterial(3, 8, 4, 20);
    EXPECT_EQ(m_globe->stock, (std::array<int32_t, 3>{992, 996, 980}));
    // D(9) x 20 + D(10) x (8 + 4) = 10 + 3; the others by D(15).
    EXPECT_EQ(Values(), (std::array<int, 4>{0, 1, 1, 13}));
    EXPECT_EQ(diplomacy().racesRelation[3].relationLog.size(), 1u);
}

namespace {
// A candidate list held in memory that notes the order of hiring. Like a real list it shrinks:
// each hire moves the later candidates down by one index.
class Candidates : public IHireCandidates
{
public:
    bool GetCandidateCosts(int index, int32_t costs[3]) const override
    {
        // False means that there is no such candidate. HireCandidate makes no such check, so it
        // must only be called with an index that passed here.
        if (index < 0 || size_t(index) >= list.size())
            return false;
        for (int kind = 0; kind < 3; ++kind)
            costs[kind] = list[size_t(index)].costs[size_t(kind)];
        return true;
    }
    Hired HireCandidate(int index) override
    {
        hired.push_back(index);
        // The result is built before the erase, because afterwards this index belongs to the next
        // candidate or to none.
        const Hired result{100 + index, list[size_t(index)].race};
        list.erase(list.begin() + index);
        return result;
    }
    struct Candidate
    {
        std::array<int32_t, 3> costs;
        int race;
    };
    std::vector<Candidate> list;
    std::vector<int> hired;
};
}   // namespace

TEST_F(Diplomacy, HiringTakesTheCostsLastIndexFirstAndRefusesWhatCannotBePaid)
{
    CResearchTemplate psionic;
    psionic.name = "Psionic equipment";
    game->research->researchTemplates.push_back(psionic);
    CResearchTemplate psi;
    psi.name = "Psi item";
    game->research->researchTemplates.push_back(psi);
    Candidates candidates;
    candidates.list = {{{100, 0, 0}, 1}, {{0, 2000, 0}, 2}, {{0, 0, 300}, 3}, {{50, 50, 50}, 1}};
    // The indices come in ascending order but are handled from the last. Hiring 0 first would move
    // candidate 2 to index 1, and the remaining indices would point at the wrong people. Candidate
    // 2 takes 300 of the third stock, candidate 1 would need 2000 of 1000, and candidate 0 takes
    // 100 of the first.
    diplomacy().HireCandidates({0, 1, 2, 7}, candidates);
    EXPECT_EQ(candidates.hired, (std::vector<int>{2, 0}));   // 7 is none, 1 costs too much
    EXPECT_EQ(m_globe->stock, (std::array<int32_t, 3>{900, 1000, 700}));
    // The psionic recruit made both psionic templates available.
    for (const CResearchTemplate& entry : game->research->researchTemplates)
        if (entry.name == "Psionic equipment" || entry.name == "Psi item") {
            EXPECT_TRUE(entry.isAvailable) << entry.name.c_str();
        }
}

TEST(CDiplomacyState, TheRecordRoundTripsAndAFailedLoadChangesNothing)
{
    CDiplomacy diplomacy;
    diplomacy.ChangeRelation(1, 33.0f);
    // An empty history has to be written and read back as an empty list, not refilled with ten
    // zeros.
    diplomacy.racesRelation[2].relationHistory.clear();
    diplomacy.racesRelation[1].relationLog = {olk::CAString("ID_DIPLO_LOG_HELP"), olk::CAString("ID_DIPLO_IN_COMBAT")};
    const std::string saved = Save(diplomacy);
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // beginning of the text.
    EXPECT_EQ(saved.rfind("Diplomacy RECORD", 0), 0u) << saved;
    EXPECT_NE(saved.find("racesRelation ARRAY 12"), std::string::npos);
    EXPECT_NE(saved.find("relationHistory ARRAY 0"), std::string::npos);   // empty: a count of 0

    CDiplomacy loaded;
    // Starting from the wrong size shows that loading takes the count from the record, not from
    // the object.
    loaded.racesRelation.resize(3);
    ASSERT_EQ(Load(loaded, saved), 0);
    ASSERT_EQ(loaded.racesRelation.size(), 12u);
    EXPECT_EQ(loaded.GetRelationValue(1), 33);
    EXPECT_TRUE(loaded.racesRelation[2].relationHistory.empty());
    EXPECT_EQ(loaded.racesRelation[1].relationLog.size(), 2u);
    // Saving the loaded object must give the same text, which covers the fields not compared one
    // by one above.
    EXPECT_EQ(Save(loaded), saved);

    // Cut short anywhere: a code, and the relations as they were.
    olk::CAssertReturnScope scope;
    // The last cut removes only 20 characters, so nearly the whole record is read before the
    // failure. Loading may therefore change the object only after everything has been read.
    for (size_t cut : {saved.size() / 3, saved.size() / 2, saved.size() - 20}) {
        SCOPED_TRACE(cut);
        CDiplomacy target;
        // A value that differs from the saved 33, so a partly applied load would show.
        target.ChangeRelation(1, -9.0f);
        EXPECT_NE(Load(target, saved.substr(0, cut)), 0);
        EXPECT_EQ(target.GetRelationValue(1), -9);
        EXPECT_EQ(target.racesRelation.size(), 12u);
    }
}
