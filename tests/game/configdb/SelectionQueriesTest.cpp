// The random choices of the configuration tables: which rows are candidates, which one the shared
// random state picks, and how many values each choice draws from it.
#include "game/configdb/core/ConfigRandom.h"

#include "game/configdb/tables/ExclamationRecords.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/configdb/tables/UnitRecords.h"
#include "olk/CAString.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <vector>

namespace {

// Both generators of the fixture start from this seed. They stay equal only while a test repeats
// on `expected` each draw that the tables make.
constexpr int32_t SEED = 12345;

// Installs a shared random state with a known seed; `expected` replays the same sequence so that a
// test can say which value each draw gives and check that no draw was skipped or added.
class SelectionQueries : public testing::Test
{
protected:
    // The global only points at the fixture's member and does not own it.
    void SetUp() override { g_ConfigRandomState = &m_state; }
    // The pointer must be cleared before m_state dies with the fixture. The last test also relies
    // on finding no state installed.
    void TearDown() override { g_ConfigRandomState = nullptr; }

    // Compares the states and not the values drawn, so an extra draw shows up even when the
    // results happen to agree.
    bool SameDraws() const { return m_state.GetState() == expected.GetState(); }

    CRandomGenerator expected{SEED};

private:
    CRandomGenerator m_state{SEED};
};

// Appends a default row and returns it for filling. Fill it before adding the next one, since
// growing the container may move the rows.
template <class Table>
typename Table::RowType& Add(Table& table)
{
    table.Records().emplace_back();
    return table.Records().back();
}

// The draw is a position among the matching rows, not a row index. Class 1 sits in rows 0, 2, 3
// and 5, so a draw of 2 gives row 3.
TEST_F(SelectionQueries, UniformPicksTakeTheCandidateAtTheDrawnPosition)
{
    CArmTable arms;
    for (int subraceClass : {1, 2, 1, 1, 3, 1})
        Add(arms).subraceClass = subraceClass;
    const std::vector<int> candidates = {0, 2, 3, 5};
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(arms.PickArm(1), candidates[size_t(expected.GetRandom(4))]);
    EXPECT_TRUE(SameDraws());
    EXPECT_EQ(arms.PickArm(4), -1);
    EXPECT_TRUE(SameDraws());   // no candidate, no draw

    CLegTable legs;
    Add(legs).subraceClass = 2;
    Add(legs).subraceClass = 7;
    // A single candidate still costs a draw, so `expected` has to make one over 1 to keep in step.
    // CArmourSrTable::PickVariant differs here.
    EXPECT_EQ(legs.PickLeg(7), 1);
    expected.GetRandom(1);
    EXPECT_TRUE(SameDraws());

    CSoldierVoiceTable voices;
    for (int subrace : {0, 1, 0})
        Add(voices).subraceIndex = subrace;
    // Rows 0 and 2 match, so a draw of 0 gives row 0 and a draw of 1 gives row 2.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(voices.PickVoice(0), expected.GetRandom(2) == 0 ? 0 : 2);
    EXPECT_EQ(voices.PickVoice(2), -1);
    EXPECT_TRUE(SameDraws());
}

// Any nonzero actor counts: row 1 has actor 2 and is the only choice when an actor is asked for.
// Rows 0 and 3 make up the choice without one.
TEST_F(SelectionQueries, HeadsWithAndWithoutAnActor)
{
    CHeadTable heads;
    auto add = [&](int subraceClass, int actor) {
        CHeadRecord& row = Add(heads);
        row.subraceClass = subraceClass;
        row.actor = actor;
    };
    add(1, 0);
    add(1, 2);
    add(2, 1);
    add(1, 0);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(heads.PickHead(1, false), expected.GetRandom(2) == 0 ? 0 : 3);
        EXPECT_EQ(heads.PickHead(1, true), 1);
        // Repeats the draw of the single-candidate pick above. Without it the next round would
        // compare against the wrong value.
        expected.GetRandom(1);
    }
    EXPECT_EQ(heads.PickHead(3, true), -1);
    EXPECT_TRUE(SameDraws());
}

TEST_F(SelectionQueries, UnusedTroopNamesRunOut)
{
    CTroopNameTable names;
    auto add = [&](const char* name, int subraceClass) {
        CTroopNameRecord& row = Add(names);
        row.name = name;
        row.subraceClass = subraceClass;
    };
    add("Ada", 1);
    add("Bo", 1);
    add("Cy", 2);
    // With "Ada" taken, only row 1 is left in class 1. One candidate still takes one draw.
    std::vector<olk::CAString> used = {olk::CAString("Ada")};
    EXPECT_EQ(names.PickUnusedName(1, used), 1);
    expected.GetRandom(1);
    used.push_back(olk::CAString("Bo"));
    // Once every name of the class is used the answer is -1, and the random state does not move.
    EXPECT_EQ(names.PickUnusedName(1, used), -1);
    EXPECT_TRUE(SameDraws());
    // Names compare exactly: "ada" does not use up "Ada".
    used = {olk::CAString("ada"), olk::CAString("Cy")};
    // Both names of class 1 are free in each of the ten rounds, so a pick does not mark its name
    // as used; the caller has to add it to the list. The candidates are rows 0 and 1, so the draw
    // equals the row index.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(names.PickUnusedName(1, used), expected.GetRandom(2));
    EXPECT_TRUE(SameDraws());
}

// The result is the variant number stored in the row, not the row's index. The armour, the
// sub-race and the actor choice must all match.
TEST_F(SelectionQueries, ArmourVariantWithOneCandidateDrawsNothing)
{
    CArmourSrTable looks;
    auto add = [&](int armour, int subrace, int variant, int actor) {
        CArmourSrRecord& row = Add(looks);
        row.armourIndex = armour;
        row.subraceIndex = subrace;
        row.variant = variant;
        row.actor = actor;
    };
    add(4, 1, 7, 0);
    add(4, 1, 8, 1);
    add(4, 1, 9, 2);
    add(5, 1, 3, 0);
    // Here "with actor" means actor exactly 1. Of the three rows for armour 4 only the one with
    // variant 8 qualifies, so nothing is drawn.
    EXPECT_EQ(looks.PickVariant(4, 1, true), 8);
    EXPECT_EQ(looks.PickVariant(5, 1, false), 3);
    EXPECT_TRUE(SameDraws());
    EXPECT_EQ(looks.PickVariant(5, 1, true), -1);
    EXPECT_EQ(looks.PickVariant(6, 1, false), -1);
    EXPECT_TRUE(SameDraws());
    // Two rows whose actor is not 1: 7 (actor 0) and 9 (actor 2).
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(looks.PickVariant(4, 1, false), expected.GetRandom(2) == 0 ? 7 : 9);
    EXPECT_TRUE(SameDraws());
}

// The row is found by its two indices, and its count is the limit of the draw: a count of 3 gives
// 0, 1 or 2. A count of zero or less gives -1 without a draw, as does a missing row.
TEST_F(SelectionQueries, SpokenVariantsDrawBelowTheCount)
{
    CSituationVoiceTable voices;
    CSituationVoiceRecord& selection = Add(voices);
    selection.situationIndex = 0;
    selection.voiceTypeIndex = 1;
    selection.count = 3;
    CSituationVoiceRecord& silent = Add(voices);
    silent.situationIndex = 1;
    silent.voiceTypeIndex = 1;
    silent.count = 0;
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(voices.PickVariant(0, 1), expected.GetRandom(3));
    EXPECT_EQ(voices.PickVariant(1, 1), -1);
    EXPECT_EQ(voices.PickVariant(2, 1), -1);
    EXPECT_TRUE(SameDraws());

    CEnSitSRaceTable enemyVoices;
    CEnSitSRaceRecord& spot = Add(enemyVoices);
    spot.enemySituationIndex = 0;
    spot.subraceIndex = 4;
    spot.count = 2;
    CEnSitSRaceRecord& negative = Add(enemyVoices);
    negative.enemySituationIndex = 1;
    negative.subraceIndex = 4;
    negative.count = -3;
    EXPECT_EQ(enemyVoices.PickVariant(0, 4), expected.GetRandom(2));
    EXPECT_EQ(enemyVoices.PickVariant(1, 4), -1);
    EXPECT_TRUE(SameDraws());
}

// Both limits are included: 2 to 5 is a range of 5 - 2 + 1 = 4 values, added to the minimum.
TEST_F(SelectionQueries, MemberCountLiesBetweenMinAndMax)
{
    CSquadRecord squad;
    squad.memberMin = 2;
    squad.memberMax = 5;
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(squad.RandomMemberCount(), 2 + expected.GetRandom(4));
    EXPECT_TRUE(SameDraws());
    // A range of none gives the minimum; the draw still happens.
    squad.memberMax = 1;
    EXPECT_EQ(squad.RandomMemberCount(), 2);
    // The range is 1 - 2 + 1 = 0. The draw over 0 is repeated because it still moves the state on.
    expected.GetRandom(0);
    EXPECT_TRUE(SameDraws());
    // Limits whose difference overflows an int stay within them.
    squad.memberMin = INT32_MIN;
    squad.memberMax = INT32_MAX;
    for (int k = 0; k < 20; ++k) {
        const int count = squad.RandomMemberCount();
        EXPECT_EQ(count, INT32_MIN + expected.GetRandom(INT32_MAX));
    }
    // Reversed limits at the far ends: the difference does not fit an int either, and the result
    // is again the minimum with one draw.
    squad.memberMin = INT32_MAX;
    squad.memberMax = INT32_MIN;
    EXPECT_EQ(squad.RandomMemberCount(), INT32_MAX);
    expected.GetRandom(0);
    EXPECT_TRUE(SameDraws());
}

// In the first case the range is INT32_MAX, so 1 plus a draw of the range itself would overflow.
// In the second, 0 to 9999 is 10000 values, and a draw of 10000 is cut to 9999.
TEST(CSquadRecord, AWideRangeThatDrawsItsLastValueStopsAtTheMaximum)
{
    // The state whose next value is 32767: over more than 8191 values the draw then gives the
    // range itself, one past the last count.
    CRandomGenerator state(int32_t(0xf01bf641u));
    // This test does not use the fixture, so it installs its local state by hand and must clear
    // the pointer before that state goes out of scope.
    g_ConfigRandomState = &state;
    CSquadRecord squad;
    squad.memberMin = 1;
    squad.memberMax = INT32_MAX;
    EXPECT_EQ(squad.RandomMemberCount(), INT32_MAX);
    squad.memberMin = 0;
    squad.memberMax = 9999;
    // The first call moved the state on. Setting it again makes the next value 32767 once more.
    state.SetState(int32_t(0xf01bf641u));
    EXPECT_EQ(squad.RandomMemberCount(), 9999);
    g_ConfigRandomState = nullptr;
}

// `min` is the number of units that the squad gets without a draw; `prob` is the row's odds when
// the rest is drawn.
CSquadUnitRecord& AddSquadUnit(CSquadUnitTable& table, int squad, int unit, int min, int prob)
{
    CSquadUnitRecord& row = Add(table);
    row.squadIndex = squad;
    row.unitIndex = unit;
    row.min = min;
    row.prob = prob;
    return row;
}

// Unit A comes twice from its minimum, and the two open places are drawn. The highest odds within
// squad 0 are 5; the 9 belongs to squad 1 and must not count. A has odds 0 and cannot reach any
// threshold, so both draws give B.
TEST_F(SelectionQueries, ComposeSquadTakesTheMinimumsThenDrawsTheRest)
{
    constexpr int A = 10, B = 11;
    CSquadUnitTable rows;
    AddSquadUnit(rows, 0, A, 2, 0);
    AddSquadUnit(rows, 1, 99, 1, 9);   // another squad
    AddSquadUnit(rows, 0, B, 0, 5);
    std::vector<int> out;
    rows.ComposeSquad(0, 4, out);
    EXPECT_EQ(out, (std::vector<int>{A, A, B, B}));
    // Each drawn unit takes two values: the threshold over maxProb, then the pick among the rows
    // that reach it.
    for (int k = 0; k < 2; ++k) {
        expected.GetRandom(5);
        expected.GetRandom(1);
    }
    EXPECT_TRUE(SameDraws());

    // Entries already in the list count toward the wanted number.
    out = {1, 2, 3};
    rows.ComposeSquad(0, 4, out);
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3, A, A}));
    EXPECT_TRUE(SameDraws());
}

// A patched table cannot make a squad without end: neither a huge minimum nor a huge wanted count
// grows the list past its limit, and what stood in the list before counts toward it.
TEST_F(SelectionQueries, ComposeSquadStopsAtItsLimit)
{
    constexpr int A = 30, B = 31;
    const size_t limit = CSquadUnitTable::MAX_COMPOSED_UNITS;
    CSquadUnitTable huge;
    AddSquadUnit(huge, 0, A, 5000000, 0);
    // The minimum of this row is never added, because the row before it has already filled the
    // list.
    AddSquadUnit(huge, 0, B, 3, 4);
    std::vector<int> out;
    huge.ComposeSquad(0, 4, out);
    ASSERT_EQ(out.size(), limit);
    // std::count returns a signed difference, so the limit is converted to the same type for the
    // comparison.
    EXPECT_EQ(std::count(out.begin(), out.end(), A), std::ptrdiff_t(limit));

    CSquadUnitTable drawn;
    AddSquadUnit(drawn, 0, B, 1, 4);
    // The two entries already there leave limit - 2 places. The first of them goes to the minimum
    // of B at position 2, the others to draws.
    out = {1, 2};
    drawn.ComposeSquad(0, 5000000, out);
    ASSERT_EQ(out.size(), limit);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], B);
    EXPECT_EQ(std::count(out.begin(), out.end(), B), std::ptrdiff_t(limit - 2));
}

// A row is eligible if its odds reach the drawn threshold, and all eligible rows are then equally
// likely. With odds 2 and 6, A can come up for two of six thresholds and then shares with B, so it
// gets about one place in six.
TEST_F(SelectionQueries, ComposeSquadRowsAreEligibleByTheirOdds)
{
    constexpr int A = 20, B = 21;
    CSquadUnitTable rows;
    AddSquadUnit(rows, 3, A, 0, 2);
    AddSquadUnit(rows, 3, B, 0, 6);
    std::vector<int> out;
    rows.ComposeSquad(3, 30, out);
    ASSERT_EQ(out.size(), 30u);
    for (int unit : out) {
        // The threshold is r + 1, from 1 to 6. For r = 0 or 1 both rows reach it and the second
        // draw decides between them.
        const int r = expected.GetRandom(6);
        // In the other branch only B is left. The draw over 1 is multiplied by 0 because it is
        // made just to keep `expected` in step.
        if (r + 1 <= 2)
            EXPECT_EQ(unit, expected.GetRandom(2) == 0 ? A : B);
        else
            EXPECT_EQ(unit, B + 0 * expected.GetRandom(1));
    }
    EXPECT_TRUE(SameDraws());
}

// With no odds above 0 there is nothing to draw from. The squad ends at 1 + 2 = 3 units although
// 10 were wanted, instead of looping for more.
TEST_F(SelectionQueries, ComposeSquadWithoutOddsEndsWithTheMinimums)
{
    CSquadUnitTable rows;
    AddSquadUnit(rows, 0, 5, 1, 0);
    AddSquadUnit(rows, 0, 6, 2, 0);
    std::vector<int> out;
    rows.ComposeSquad(0, 10, out);
    EXPECT_EQ(out, (std::vector<int>{5, 6, 6}));
    out.clear();
    rows.ComposeSquad(7, 10, out);   // a squad without rows
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(SameDraws());
}

// A template with `use` 0 is passed over by the picks and lists, and `phases` is the number shown
// in brackets by ListForEnvir.
CMissionTemplateRecord& AddTemplate(CMissionTemplateTable& table, const char* name, const char* envir,
                                    const char* climate, int use, int phases)
{
    CMissionTemplateRecord& row = Add(table);
    row.name = name;
    row.missionEnvirName = envir;
    row.climate = climate;
    row.use = use;
    row.phases = phases;
    return row;
}

// With the climate check on, a template qualifies if its climate is the one asked for or "Indoor".
// "Freighter" is refused in each kind of pick, even when its climate fits.
TEST_F(SelectionQueries, MissionTemplatesByEnvironmentAndClimate)
{
    CMissionTemplateTable templates;
    AddTemplate(templates, "Farm day", "Farm", "Temperate", 1, 2);   // 0
    AddTemplate(templates, "Farm off", "Farm", "Temperate", 0, 1);   // 1: not in use
    AddTemplate(templates, "Barn", "Farm", "Indoor", 1, 1);          // 2
    AddTemplate(templates, "Farm snow", "Farm", "Arctic", 1, 3);     // 3
    AddTemplate(templates, "Cargo", "Freighter", "Indoor", 1, 1);    // 4: never picked

    // Arctic asked: the arctic template and the indoor one.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(templates.PickRandom("Farm", "Arctic", true), expected.GetRandom(2) == 0 ? 2 : 3);
    // Desert asked: only the indoor one qualifies.
    EXPECT_EQ(templates.PickRandom("Farm", "Desert", true), 2);
    expected.GetRandom(1);
    // No climate check: every usable template of the environment.
    const int all[] = {0, 2, 3};
    EXPECT_EQ(templates.PickRandom("Farm", "Desert", false), all[expected.GetRandom(3)]);
    EXPECT_EQ(templates.PickRandom("Freighter", "Indoor", false), -1);
    EXPECT_EQ(templates.PickRandom("Swamp", "Indoor", false), -1);
    EXPECT_TRUE(SameDraws());

    // With the last argument true, the text is the name of a template: it is found directly,
    // without a draw, and must still be in use. With false it is an environment, and the choice
    // goes by a random pick.
    EXPECT_EQ(templates.Choose("Barn", nullptr, false, true), &templates.Records()[2]);
    EXPECT_EQ(templates.Choose("Farm off", nullptr, false, true), nullptr);
    EXPECT_EQ(templates.Choose("Farm", "Desert", true, false), &templates.Records()[2]);
    expected.GetRandom(1);
    EXPECT_EQ(templates.Choose("Freighter", "Indoor", true, false), nullptr);
    EXPECT_TRUE(SameDraws());

    // The old text shows that the list is replaced and not extended, even when no template
    // matches.
    olk::CAString list("old text");
    templates.ListForEnvir("Farm", list);
    EXPECT_STREQ(list.c_str(), "Farm day(2), Barn(1), Farm snow(3)");
    templates.ListForEnvir("Swamp", list);
    EXPECT_STREQ(list.c_str(), "");
}

// ListNames puts plain commas between the names and includes "Freighter". The two collecting
// methods leave that row out, although its type and resource match.
TEST_F(SelectionQueries, EnvironmentListsAndCollections)
{
    CMissionEnvirTable envirs;
    auto add = [&](const char* name, int type, int resource, int race) {
        CMissionEnvirRecord& row = Add(envirs);
        row.name = name;
        row.envirType = type;
        row.resourceKind = resource;
        row.raceCode = race;
    };
    add("Farm", 4, 1, 1);
    add("Freighter", 4, 1, 1);
    add("Mine", 1, 2, 2);
    add("Village", 4, 1, 2);
    olk::CAString names("old");
    envirs.ListNames(names);
    EXPECT_STREQ(names.c_str(), "Farm,Freighter,Mine,Village");
    CMissionEnvirTable().ListNames(names);
    EXPECT_STREQ(names.c_str(), "");

    std::vector<int> out = {42};
    // Collecting appends: the 42 stays in front, and rows 0 and 3 follow in table order.
    envirs.CollectByTypeAndResource(4, 1, out);
    EXPECT_EQ(out, (std::vector<int>{42, 0, 3}));
    out.clear();
    envirs.CollectByTypeResourceAndRace(4, 1, 2, out);
    EXPECT_EQ(out, (std::vector<int>{3}));
    // The mine has type 1 and resource 2 but race 2, so asking for race 1 adds nothing and the
    // earlier result remains.
    envirs.CollectByTypeResourceAndRace(1, 2, 1, out);
    EXPECT_EQ(out, (std::vector<int>{3}));
}

// Without a state the picks still work but always take the first candidate, here row 0 of three.
TEST(ConfigRandom, WithoutAStateEveryDrawIsZero)
{
    // Holds only if each earlier test in the same run has cleared the shared pointer.
    ASSERT_EQ(g_ConfigRandomState, nullptr);
    EXPECT_EQ(ConfigRandom(5), 0);
    CArmTable arms;
    for (int k = 0; k < 3; ++k)
        Add(arms).subraceClass = 1;
    EXPECT_EQ(arms.PickArm(1), 0);
}

}   // namespace
