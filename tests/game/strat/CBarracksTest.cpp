// The barracks: the unit list and its ids, the squad and the crew, token squads, healing, drones,
// the built-in squads of the shipped data and the record "Barracks".
#include "game/strat/people/CBarracks.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/economy/CTokenInventory.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture over the real GameData.vfs. It puts that archive into the global file system pointer for
// the length of a test, loads the config database from it and undoes both at the end, so tests
// must not keep soldiers beyond TearDown.
class ShippedBarracks : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.IsValid()) << dataPath;
        // The old pointer is remembered before it is replaced, because other tests in the same
        // process use the global file system too.
        previous = olk::g_vfs;
        olk::g_vfs = &data;
        // The created tags belong to the CItem class and not to an object, so they would carry
        // over from one test to the next if they were not reset.
        CItem::ResetCreatedTags();
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        barracks.SetConfigDB(g_GameConfigDB);
    }
    void TearDown() override
    {
        // Soldiers are deleted while the database and the archive they were made from are still in
        // place.
        barracks.DeleteAllUnits();
        CGameConfigDB::Destroy();
        olk::g_vfs = previous;
    }

    strattest::TestServices services;
    // This must stay above the archive: members are initialized in the order of their declaration,
    // and the archive's constructor reads the path.
    const std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    olk::CFatVirtualFileSystem data{dataPath.c_str(), 65};
    olk::CFatVirtualFileSystem* previous = nullptr;
    CBarracks barracks;
};

}   // namespace

namespace {

// Mode 14 writes and 13 reads, through the same LoadSave call. The record comes back as text, so
// that tests can compare two saves byte for byte or edit one before loading it.
std::string Save(CBarracks& barracks, int mask = lsmState)
{
    return mdstest::WriteText([&](CMDSStream* s) { barracks.LoadSave(14, s, "barracks", mask); });
}

// Returns the code of LoadSave: 0 for a complete load and a negative number for a failed one. The
// name "barracks" must match the one Save wrote, or the record is refused.
int Load(CBarracks& barracks, const std::string& text, int mask = lsmState)
{
    mdstest::Reading reading(text, true);
    return barracks.LoadSave(13, &reading.stream, "barracks", mask);
}

// An empty slot becomes -1 and the result is as long as the slot list, so one comparison checks
// the members, their places and the number of slots.
std::vector<int> SquadIds(const CBarracks& barracks)
{
    std::vector<int> ids;
    for (const CStratUnit* unit : barracks.squad.slots)
        ids.push_back(unit ? unit->id : -1);
    return ids;
}

// A null soldier gives an empty name instead of a crash, and the order is that of the list passed
// in.
std::vector<std::string> Names(const std::vector<CStratUnit*>& units)
{
    std::vector<std::string> names;
    for (const CStratUnit* unit : units)
        names.push_back(unit ? unit->name.c_str() : "");
    return names;
}

// Keeps the order in which the names were taken and repeats a name that is entered twice, which
// the tests on double bearers depend on.
std::vector<std::string> UsedNames(const CBarracks& barracks)
{
    std::vector<std::string> names;
    for (const olk::CAString& name : barracks.usedTroopNames)
        names.push_back(name.c_str());
    return names;
}

// Moves each soldier from the crew into the squad slot of his position, as a new game does.
void LineUp(CBarracks& barracks, const std::vector<CStratUnit*>& units)
{
    // Each soldier is taken out of the crew before he is added to the squad, so he does not stand
    // in both lists. ASSERT ends only this helper on a failure, so the caller checks the resulting
    // slots itself.
    for (size_t i = 0; i < units.size(); ++i) {
        barracks.RemoveUnitFromSquad(units[i]->id, false);
        ASSERT_TRUE(barracks.AddUnitToSquad(units[i]->id, int(i), true, false));
    }
}

}   // namespace

TEST_F(ShippedBarracks, TheInitialSquadIsFourNamedSoldiersWithIdsFromZero)
{
    std::vector<CStratUnit*> out;
    barracks.LoadInitialSquad(out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"Mara Quell", "Tobin Ashby", "Ilse Varga", "Corin Hale"}));
    EXPECT_EQ(UsedNames(barracks), Names(out));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(out[size_t(i)], nullptr);
        EXPECT_EQ(out[size_t(i)]->id, i);
        EXPECT_EQ(barracks.GetUnit(i), out[size_t(i)]);
        // Loading creates and registers the soldiers but does not line them up; that takes a
        // separate step such as LineUp.
        EXPECT_FALSE(out[size_t(i)]->isInActiveSquad);
        ASSERT_NE(out[size_t(i)]->GetRightHandItem(), nullptr);
        // The current token squad remembers his equipment, the others his items too.
        const CTokenInventory* token = barracks.tokenSquads.squads[0].tokenInventories.Find(i);
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(token->CountItems(SLOT_RIGHT_HAND), 1);
        ASSERT_NE(barracks.tokenSquads.squads[3].tokenInventories.Find(i), nullptr);
    }
    // The names are the troop-name table's: each soldier shows his own.
    EXPECT_NE(out[1]->name.GetKey(), out[3]->name.GetKey());

    // A second initial squad replaces the first: the same ids and names again.
    std::vector<CStratUnit*> again;
    // The first four are replaced, so the pointers in out must not be used after this call. The
    // names are therefore compared with those of the new soldiers.
    barracks.LoadInitialSquad(again);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[0]->id, 0);
    EXPECT_EQ(again[3]->id, 3);
    EXPECT_EQ(barracks.GetUnitCount(), 4);
    EXPECT_EQ(UsedNames(barracks), Names(again));
}

TEST_F(ShippedBarracks, TheTutorialSquadIsThreeNamedSoldiersAfterThoseThere)
{
    // One soldier is already there with id 0. The tutorial squad does not replace him, unlike the
    // initial squad, so its three soldiers get the ids 1 to 3 and the count becomes 4.
    barracks.CreateUnit(1, 1, 0);
    std::vector<CStratUnit*> out;
    barracks.LoadTutorialSquad(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"Jonah Pell", "Wren Adair", "Anselm Roth"}));
    EXPECT_EQ(out[0]->id, 1);
    EXPECT_EQ(out[2]->id, 3);
    EXPECT_EQ(barracks.GetUnitCount(), 4);
}

TEST_F(ShippedBarracks, ASquadFileReadIntoASquadThatOwnsNoSoldiersFails)
{
    CSquad squad;
    // A squad file holds whole soldiers, so the reader needs a squad that owns its units. Without
    // that flag it gives up with -4 and leaves the squad empty.
    EXPECT_EQ(squad.LoadFromFile(CBarracks::INITIAL_SQUAD_FILE, lsmState), -4);
    EXPECT_TRUE(squad.IsEmpty());
    CSquad owning;
    owning.ownUnits = true;
    ASSERT_EQ(owning.LoadFromFile(CBarracks::INITIAL_SQUAD_FILE, lsmState), 0);
    EXPECT_EQ(owning.FirstFreeSlot(), 4);   // four soldiers, three empty slots
    EXPECT_NE(owning.GetUnit(3), nullptr);
    // A missing file is a failed load, not the end of the game.
    CSquad missing;
    missing.ownUnits = true;
    EXPECT_EQ(missing.LoadFromFile("share/configs/units/no_such_squad.txt", lsmState), -1);
    // The list starts with one null entry to show that a failed load empties what the caller
    // passed in, and does not merely add nothing.
    std::vector<CStratUnit*> out{nullptr};
    barracks.LoadNamedSquad(out, 2, CBarracks::TUTORIAL_SQUAD_NAMES, "share/configs/units/no_such_squad.txt");
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(barracks.GetUnitCount(), 0);
}

TEST_F(ShippedBarracks, ADismissalBeforeTheSaveKeepsEverySquadsMembers)
{
    std::vector<CStratUnit*> out;
    barracks.LoadInitialSquad(out);
    LineUp(barracks, out);
    ASSERT_EQ(SquadIds(barracks), (std::vector<int>{0, 1, 2, 3, -1, -1, -1}));
    barracks.SelectTokenSquad(0);
    // The slot of the dismissed soldier stays open and the others keep their places, in the squad
    // as in the token squad. The ids give {0, -1, 2, 3}, not {0, 2, 3}.
    barracks.DeleteUnit(1);
    EXPECT_EQ(SquadIds(barracks), (std::vector<int>{0, -1, 2, 3, -1, -1, -1}));
    EXPECT_EQ(barracks.tokenSquads.squads[0].squadMembers, (std::vector<int>{0, -1, 2, 3, -1, -1, -1}));
    const std::string text = Save(barracks);

    CBarracks loaded;
    loaded.SetConfigDB(g_GameConfigDB);
    ASSERT_EQ(Load(loaded, text), 0);
    // The count includes the empty entry of the dismissed soldier. An id is a position in the
    // list, so dropping the gap on saving would let the ids 2 and 3 point to the wrong soldiers.
    ASSERT_EQ(loaded.GetUnitCount(), 4);
    EXPECT_EQ(loaded.GetUnit(1), nullptr);
    EXPECT_EQ(SquadIds(loaded), (std::vector<int>{0, -1, 2, 3, -1, -1, -1}));
    EXPECT_EQ(std::string(loaded.GetSquadUnit(2)->name.c_str()), "Ilse Varga");
    EXPECT_TRUE(loaded.GetSquadUnit(3)->isInActiveSquad);
    EXPECT_EQ(loaded.tokenSquads.squads[0].squadMembers, (std::vector<int>{0, -1, 2, 3, -1, -1, -1}));
    EXPECT_TRUE(Save(loaded) == text);
}

// A soldier of the initial squad who dies gives his name back; the others keep theirs.
TEST_F(ShippedBarracks, ADeadSoldiersNameIsFreeAgain)
{
    std::vector<CStratUnit*> out;
    barracks.LoadInitialSquad(out);
    ASSERT_EQ(out.size(), 4u);
    // The name is copied into a string first, since the soldier who holds it is deleted on the
    // next line.
    const std::string gone = out[1]->name.c_str();
    barracks.DeleteUnit(1);
    EXPECT_EQ(UsedNames(barracks), (std::vector<std::string>{"Mara Quell", "Ilse Varga", "Corin Hale"}));
    // Names are given by their row in the troop name table, so the row is looked up and checked
    // before it is used below.
    const int row = g_GameConfigDB->troopNameTable.FindByName(gone.c_str());
    ASSERT_GE(row, 0);
    // The name can be given again.
    CStratUnit* recruit = barracks.CreateUnit(1, 1, 0);
    ASSERT_NE(recruit, nullptr);
    // The name is entered at the end of the used names, after those of the three soldiers who
    // stayed, which is why back() finds it.
    barracks.AssignTroopName(*recruit, row);
    EXPECT_EQ(std::string(recruit->name.c_str()), gone);
    EXPECT_EQ(UsedNames(barracks).back(), gone);
}

TEST_F(ShippedBarracks, LoadingMakesTheOldSoldiersNamesFreeAgain)
{
    std::vector<CStratUnit*> out;
    barracks.LoadInitialSquad(out);
    CBarracks empty;
    // A record without soldiers serves as the save to load. Loading it over a full barracks must
    // first remove the four soldiers and their names, and the active id becomes the stored -1.
    const std::string nothing = Save(empty);
    ASSERT_EQ(UsedNames(barracks).size(), 4u);
    ASSERT_EQ(Load(barracks, nothing), 0);
    EXPECT_TRUE(barracks.usedTroopNames.empty());
    EXPECT_EQ(barracks.GetUnitCount(), 0);
    EXPECT_EQ(barracks.activeUnitId, -1);
}

// --- on the soldier fixture's tables ------------------------------------------------------------

namespace {

// Fixture for the tests that need small, fixed tables instead of the shipped data. The tables come
// from Soldiers, and a test may add rows to them before it uses the barracks.
class Barracks : public soldiertest::Soldiers
{
protected:
    void SetUp() override
    {
        Soldiers::SetUp();
        barracks.SetConfigDB(g_GameConfigDB);
    }
    void TearDown() override
    {
        barracks.DeleteAllUnits();
        // Candidates are held apart from the unit list, so deleting the units does not reach them.
        // Both must be gone before the base fixture takes its tables away.
        barracks.ClearCandidates();
        Soldiers::TearDown();
    }

    // n side-0 soldiers in the crew: ids 0..n-1.
    void Hire(int n)
    {
        // The first call also makes soldier 0 the active one, so tests that need another active
        // soldier set the id afterwards.
        for (int i = 0; i < n; ++i)
            barracks.AddUnit(1, 1, 0);
    }

    CBarracks barracks;
};

}   // namespace

TEST_F(Barracks, NewSoldiersTakeTheNextIdAndTheFirstBecomesActive)
{
    EXPECT_EQ(barracks.GetActiveUnit(), nullptr);
    EXPECT_EQ(barracks.AddUnit(1, 1, 0), 0);
    EXPECT_EQ(barracks.activeUnitId, 0);
    EXPECT_EQ(barracks.AddUnit(1, 1, 1), 1);
    EXPECT_EQ(barracks.AddUnit(1, 1, 2), 2);
    // Sides 0 to 2 are accepted. Side 3 returns -1 and uses up no id, as the count of 3 and the
    // next id further down show.
    EXPECT_EQ(barracks.AddUnit(1, 1, 3), -1);
    EXPECT_EQ(barracks.GetUnitCount(), 3);
    EXPECT_EQ(barracks.crew, std::vector<int>{0});   // the other sides' units are not the player's
    EXPECT_EQ(barracks.activeUnitId, 0);
    EXPECT_EQ(barracks.CreateUnit(1, 1, 5), nullptr);
    ASSERT_NE(barracks.GetUnit(1), nullptr);
    EXPECT_EQ(barracks.GetUnit(1)->GetCharacter()->originSide, 1);
    EXPECT_NE(barracks.GetUnit(0)->GetInventory(), nullptr);   // equipped with his kind's slots

    // The clock runs in seconds and service time is kept in whole hours: 7 * 3600 + 5 is 25205,
    // and the odd 5 seconds are dropped, which leaves 7.
    barracks.clock = 7 * 3600 + 5;
    CStratUnit* actor = barracks.CreateUnitFromActor(0);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->id, 3);
    EXPECT_EQ(actor->actorIndex, 0);
    EXPECT_EQ(actor->GetCharacter()->stats.timestampUnitInServiceBegin, 7);
}

TEST_F(Barracks, TheActiveSoldierIsNullForNoneOrADeletedOne)
{
    Hire(3);
    barracks.activeUnitId = -1;
    EXPECT_EQ(barracks.GetActiveUnit(), nullptr);
    barracks.activeUnitId = 1;
    EXPECT_EQ(barracks.GetActiveUnit(), barracks.GetUnit(1));
    barracks.DeleteUnit(1);
    // The id is set again after the deletion because deleting the active soldier picks another.
    // Now it names an entry that is in the list but empty, which differs from the ids 99 and -1
    // that lie outside it.
    barracks.activeUnitId = 1;
    EXPECT_EQ(barracks.GetActiveUnit(), nullptr);
    EXPECT_EQ(barracks.GetUnit(99), nullptr);
    EXPECT_EQ(barracks.GetUnit(-1), nullptr);
}

TEST_F(Barracks, DeletingKeepsTheOtherIdsAndSelectsTheFirstCrewMember)
{
    Hire(4);
    barracks.SelectTokenSquad(0);
    barracks.RemoveUnitFromSquad(3, false);
    ASSERT_TRUE(barracks.AddUnitToSquad(3, 0, true, false));
    barracks.activeUnitId = 0;
    // An empty squad: the first filtered crew member takes over.
    barracks.RemoveUnitFromSquad(3, false);
    // Place 5 lies past the end of a crew of three, so the soldier is appended. Unlike a squad
    // slot, a crew place that is too high is not refused.
    barracks.AddUnitToSquad(3, 5, false, false);
    barracks.GetUnit(1)->isShipped = true;   // hidden by filter 1
    // Soldier 0 was active and the squad is empty, so the choice falls to the crew. Soldier 1
    // stands first there but is shipped and out of view, which leaves 2.
    barracks.DeleteUnit(0);
    EXPECT_EQ(barracks.activeUnitId, 2);
    EXPECT_EQ(barracks.crew, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(barracks.GetUnit(3)->id, 3);
    EXPECT_EQ(barracks.GetUnitCount(), 4);   // the entry stays, empty
    EXPECT_EQ(barracks.unitList[0], nullptr);
    for (const CTokenSquad& token : barracks.tokenSquads.squads)
        EXPECT_EQ(token.tokenInventories.Find(0), nullptr);

    // A soldier the filter hides leaves the crew too.
    barracks.DeleteUnit(1);
    EXPECT_EQ(barracks.crew, (std::vector<int>{2, 3}));
    barracks.DeleteUnit(7);   // unknown: nothing
    EXPECT_EQ(barracks.GetUnitCount(), 4);
}

TEST_F(Barracks, SquadMovesKeepTheCrewOrderAndTheTokenSquad)
{
    Hire(4);
    EXPECT_EQ(barracks.crew, (std::vector<int>{0, 1, 2, 3}));
    barracks.RemoveUnitFromSquad(2, false);
    ASSERT_TRUE(barracks.AddUnitToSquad(2, 1, true, false));
    EXPECT_EQ(barracks.crew, (std::vector<int>{0, 1, 3}));
    EXPECT_TRUE(barracks.IsInSquad(2));
    EXPECT_FALSE(barracks.GetUnit(2)->isDrifted);
    EXPECT_EQ(barracks.GetCurrentTokenSquad()->squadMembers[1], 2);
    EXPECT_TRUE(barracks.IsInSquadOrTokenSquad(2));
    EXPECT_FALSE(barracks.IsInSquadOrTokenSquad(3));

    // A place outside the squad's slots refuses the soldier and remembers nothing.
    barracks.squad.SetSlotCount(5);
    barracks.RemoveUnitFromSquad(3, false);
    EXPECT_FALSE(barracks.AddUnitToSquad(3, 5, true, false));
    EXPECT_EQ(barracks.GetCurrentTokenSquad()->squadMembers[5], -1);
    // The refused soldier stood in neither list after his removal, so he has to be put back by
    // hand. With false the place counts in the crew: 0 puts him in front of 0 and 1.
    EXPECT_TRUE(barracks.AddUnitToSquad(3, 0, false, false));   // back to the crew's front
    EXPECT_EQ(barracks.crew, (std::vector<int>{3, 0, 1}));

    // Soldier 2 is also entered in a token squad that is not the current one, so that the move
    // below has to clear him from there as well.
    barracks.tokenSquads.squads[1].StoreUnitInventory(*barracks.GetUnit(2));
    barracks.tokenSquads.squads[1].SetMember(2, 4);
    // The soldier joins the end of the crew, whatever his place was before he went into the squad:
    // {3, 0, 1} becomes {3, 0, 1, 2}.
    barracks.MoveToCrew(2);
    EXPECT_EQ(barracks.crew, (std::vector<int>{3, 0, 1, 2}));
    EXPECT_FALSE(barracks.IsInSquad(2));
    EXPECT_FALSE(barracks.GetUnit(2)->isInActiveSquad);
    EXPECT_FALSE(barracks.IsInSquadOrTokenSquad(2));
    // The token squads forget him but keep what he carried.
    EXPECT_NE(barracks.tokenSquads.squads[1].tokenInventories.Find(2), nullptr);
    barracks.MoveToCrew(2);   // already in the crew: stays once
    EXPECT_EQ(barracks.crew, (std::vector<int>{3, 0, 1, 2}));
}

TEST_F(Barracks, TheCrewFilterPicksTheShippedOrTheOthers)
{
    Hire(4);
    barracks.GetUnit(1)->isShipped = true;
    barracks.GetUnit(3)->isShipped = true;
    struct Case { int filter; int count; int first; bool member1; };
    // Soldiers 1 and 3 are shipped. Filter 1 picks those who are not (0 and 2), filter 2 the
    // shipped ones, 3 both groups and 0 nobody.
    const Case cases[] = {{1, 2, 0, false}, {2, 2, 1, true}, {3, 4, 0, true}, {0, 0, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        barracks.viewFilter = c.filter;
        EXPECT_EQ(barracks.GetCrewCount(), c.count);
        CStratUnit* first = barracks.GetCrewMember(0);
        EXPECT_EQ(first ? first->id : -1, c.first);
        // The index counts within the filtered crew, so the count itself is the first index
        // without a soldier.
        EXPECT_EQ(barracks.GetCrewMember(c.count), nullptr);
        EXPECT_EQ(barracks.IsCrewMember(1), c.member1);
    }
    // The filter is still 0 from the last case, which hides everyone. All four are shipped and
    // counted all the same, so these functions do not go through the view.
    barracks.SetAllShipped(true);
    EXPECT_EQ(barracks.CountShipped(), 4);
    barracks.GetUnit(2)->GetCharacter()->health.Kill();
    // The dead soldier is left out of the healthy count, 3 of 4, but what he carries still counts
    // in the weight, since the expected sum runs over all four.
    EXPECT_EQ(barracks.CountShippedHealthy(), 3);
    float expected = 0.0f;
    for (int id = 0; id < 4; ++id)
        expected += barracks.GetUnit(id)->GetInventoryWeight();
    EXPECT_FLOAT_EQ(barracks.GetShippedWeight(), expected);
    barracks.SetAllShipped(false);
    EXPECT_EQ(barracks.CountShipped(), 0);
}

TEST_F(Barracks, ApplyingATokenSquadLeavesADeadMembersSlotEmpty)
{
    Hire(5);
    for (int id : {0, 1})
        barracks.RemoveUnitFromSquad(id, true), barracks.AddUnitToSquad(id, id, true, true);
    ASSERT_EQ(SquadIds(barracks), (std::vector<int>{0, 1, -1, -1, -1, -1, -1}));
    CTokenSquad& token = barracks.tokenSquads.squads[2];
    // The members are written straight into the token squad, so nothing moves until it is
    // selected. Soldier 4 is killed first and must then be passed over without soldier 2 sliding
    // into his place.
    token.squadMembers = {3, 4, 2, -1, -1, -1, -1};
    barracks.GetUnit(4)->GetCharacter()->health.Kill();
    barracks.SelectTokenSquad(2);
    EXPECT_EQ(barracks.currentTokenSquadId, 2);
    EXPECT_EQ(SquadIds(barracks), (std::vector<int>{3, -1, 2, -1, -1, -1, -1}));
    // The crew starts as {2, 3, 4}. The old squad is sent to its end, giving {2, 3, 4, 0, 1}, and
    // then 3 and 2 leave for their slots, which leaves {4, 0, 1}.
    EXPECT_EQ(barracks.crew, (std::vector<int>{4, 0, 1}));
    EXPECT_FALSE(barracks.GetUnit(3)->isDrifted);
    EXPECT_EQ(token.squadMembers, (std::vector<int>{3, 4, 2, -1, -1, -1, -1}));   // untouched
    barracks.SelectTokenSquad(5);   // outside: nothing
    EXPECT_EQ(barracks.currentTokenSquadId, 2);

    // In the Myrmecol view only shipped soldiers are lined up.
    barracks.viewFilter = 2;
    // Soldier 2 is now the only shipped one. Selecting the same token squad again therefore drops
    // 3 from slot 0, while 2 keeps slot 2.
    barracks.GetUnit(2)->isShipped = true;
    barracks.SelectTokenSquad(2);
    EXPECT_EQ(SquadIds(barracks), (std::vector<int>{-1, -1, 2, -1, -1, -1, -1}));
}

TEST_F(Barracks, AFieldMedicInTheCrewHealsEveryoneThreeTimesAsFast)
{
    Hire(3);
    // One soldier stands in the squad, so that the test covers healing in both the squad and the
    // crew.
    barracks.RemoveUnitFromSquad(2, false);
    barracks.AddUnitToSquad(2, 0, true, false);
    for (int id = 0; id < 3; ++id) {
        CUnitHealth& health = barracks.GetUnit(id)->GetCharacter()->health;
        health.SetMaxHitPoints(1000);
        health.HealAll();
    }
    barracks.GetUnit(0)->GetCharacter()->health.AddDamage(100, 0, 0);
    barracks.GetUnit(2)->GetCharacter()->health.AddDamage(24, 0, 0);
    // What an hour heals alone and with a medic's help, on a twin of the wounded soldier.
    CCharacter twinCharacter(RACE_HUMAN, 1, 0);
    CUnitHealth& twin = twinCharacter.health;
    twin.SetMaxHitPoints(1000);
    twin.HealAll();
    twin.AddDamage(100, 0, 0);
    // The twin is healed for one hour at each rate, one after the other, because the barracks does
    // the same to soldier 0 below. The second value therefore includes the first hour.
    twin.Heal(1, 1.0f);
    const int alone = twin.GetDamageLayer(1);
    twin.Heal(1, 3.0f);
    const int helped = twin.GetDamageLayer(1);
    ASSERT_LT(alone, 100);
    ASSERT_LT(100 - alone, alone - helped);   // three times the rate heals more

    // The list starts with a stray 99 to show that HealAll clears it. After the first hour it is
    // empty, because it names soldiers who became fully healed and not those who merely improved.
    std::vector<int> healed{99};
    EXPECT_FLOAT_EQ(barracks.GetHealingFactor(), 1.0f);
    barracks.HealAll(1, healed);
    EXPECT_EQ(barracks.GetUnit(0)->GetCharacter()->health.GetDamageLayer(1), alone);
    EXPECT_TRUE(healed.empty());

    // The ability needs two things: a table row that grants ability 10 at level 1 of training 4,
    // and a soldier who has reached that level. The assertion after the loop makes sure that both
    // took effect.
    CTrainAbilRecord grant;
    grant.trainingKind = 4;
    grant.level = 1;
    grant.abilityKind = 10;
    db().trainAbilTable.Records().push_back(grant);
    CUnitTrainings& medic = barracks.GetUnit(1)->GetCharacter()->trainings;
    for (CUnitTraining& training : medic.trainings)
        if (training.type == 4)
            training.level = 1;
    ASSERT_TRUE(medic.HasAbility(10));
    EXPECT_FLOAT_EQ(barracks.GetHealingFactor(), 3.0f);
    barracks.HealAll(1, healed);
    EXPECT_EQ(barracks.GetUnit(0)->GetCharacter()->health.GetDamageLayer(1), helped);
    EXPECT_EQ(barracks.GetUnit(2)->GetCharacter()->health.GetDamageLayer(1), 0);
    // Soldier 2 had 24 damage, which outlasted the first hour and is gone after the second.
    // Soldier 0 still has some left and is not listed.
    EXPECT_EQ(healed, std::vector<int>{2});   // crew first, then the squad; only the healed ones
    EXPECT_TRUE(barracks.AnyUnitHasAbility(10));

    // Out of view the medic helps nobody.
    barracks.GetUnit(1)->isShipped = true;
    EXPECT_FLOAT_EQ(barracks.GetHealingFactor(), 1.0f);
}

TEST_F(Barracks, AfterAMissionTheUnfitLeaveTheSquad)
{
    Hire(2);
    for (int id : {0, 1})
        barracks.RemoveUnitFromSquad(id, false), barracks.AddUnitToSquad(id, id, true, false);
    for (int id : {0, 1}) {
        CUnitHealth& health = barracks.GetUnit(id)->GetCharacter()->health;
        health.SetMaxHitPoints(100);
        health.HealAll();
        // Both soldiers get 10 and 5 in layers 2 and 3, and soldier 1 also 50 of his 100 in layer
        // 1. That damage is what makes him unfit; the mission's end clears the other two layers
        // for the fit soldier.
        health.AddDamage(id == 1 ? 50 : 0, 10, 5);
    }
    barracks.AfterMission(true);
    EXPECT_EQ(SquadIds(barracks), (std::vector<int>{0, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(barracks.crew, std::vector<int>{1});
    const CUnitHealth& fit = barracks.GetUnit(0)->GetCharacter()->health;
    EXPECT_EQ(fit.GetDamageLayer(2), 0);
    EXPECT_EQ(fit.GetDamageLayer(3), 0);
    EXPECT_EQ(barracks.GetUnit(1)->GetCharacter()->health.GetDamageLayer(1), 50);
}

TEST_F(Barracks, TheChassisNameGivesTheDronesKind)
{
    struct Case { const char* name; int kind; };
    // Some names contain two key words, and the order of the tests decides: "Jet tracked chassis"
    // and "Hovering jet" both give 27, so jet comes before tracked and hover. A capital first
    // letter is accepted, but "JET" in full capitals matches nothing.
    const Case cases[] = {{"Jet tracked chassis", 27}, {"hover pad", 28}, {"Walking legs", 29}, {"wheeled", 30},
                          {"Tracked", 31}, {"Hovering jet", 27}, {"Plain chassis", -1}, {"JET", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CBarracks::DroneKindOfChassis(c.name), c.kind) << c.name;

    // The kind found from the chassis is used as the drone's sub-race, so a row for 27 must exist
    // before the drone is made.
    AddSubRace(27, 27, RACE_DRONE, "Dron");
    std::unique_ptr<CItem> body = table.Make("Scout drone");
    std::unique_ptr<CItem> chassis = table.Make("Jet chassis");
    // The kind is read from the definition name of the item on attachment place 1. Changing that
    // text is enough to make another chassis of it, as the plain one below shows.
    chassis->definitionName = "Jet and tracked chassis";
    ASSERT_EQ(body->attachments.ReplaceAt(1, std::move(chassis)), nullptr);
    Hire(1);
    // The item is passed by reference to its owning pointer. It is taken, and the pointer left
    // null, only when a drone was made; on a failure the caller keeps it and can still use it.
    EXPECT_EQ(barracks.AddDrone(body), 1);
    EXPECT_EQ(body, nullptr);
    CStratUnit* drone = barracks.GetUnit(1);
    ASSERT_NE(drone, nullptr);
    EXPECT_EQ(drone->GetCharacter()->race, RACE_DRONE);
    EXPECT_EQ(drone->GetCharacter()->subRace, 27);

    // No chassis, an unknown chassis or no drone body: nothing made, the item stays the caller's.
    std::unique_ptr<CItem> bare = table.Make("Scout drone");
    EXPECT_EQ(barracks.AddDrone(bare), -1);
    EXPECT_NE(bare, nullptr);
    chassis = table.Make("Jet chassis");
    chassis->definitionName = "Plain chassis";
    bare->attachments.ReplaceAt(1, std::move(chassis));
    EXPECT_EQ(barracks.AddDrone(bare), -1);
    EXPECT_NE(bare, nullptr);
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    EXPECT_EQ(barracks.AddDrone(rifle), -1);
    // The three failed attempts have added no entry: one hired soldier and one drone remain.
    EXPECT_EQ(barracks.GetUnitCount(), 2);
}

TEST_F(Barracks, RegisteringRemembersTheItemsInTheOtherTokenSquads)
{
    // Token squad 1 is made the current one, so that the squad left out is not simply the first.
    barracks.currentTokenSquadId = 1;
    auto unit = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
    unit->EquipDefault(false);
    unit->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND);
    // The id must be set before registering and equal the next position in the list, since GetUnit
    // later finds the soldier by it.
    unit->SetId(barracks.GetUnitCount());
    barracks.RegisterUnit(std::move(unit));
    for (int t = 0; t < CBarracks::TOKEN_SQUAD_COUNT; ++t) {
        SCOPED_TRACE(t);
        const CTokenInventory* token = barracks.tokenSquads.squads[size_t(t)].tokenInventories.Find(0);
        // Registering passes over the current token squad, so it has no inventory for the soldier
        // yet, while the others already hold his rifle.
        if (t == 1) {
            EXPECT_EQ(token, nullptr);
            continue;
        }
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(token->CountItems(SLOT_RIGHT_HAND), 1);
    }
    // Without a soldier and without an active one nothing is remembered.
    barracks.activeUnitId = -1;
    barracks.ForEachOtherTokenSquad(SLOT_BELT, table.Make("Medikit").get(), nullptr);
    EXPECT_EQ(barracks.tokenSquads.squads[0].tokenInventories.Find(0)->CountItems(SLOT_BELT), 0);
}

TEST_F(Barracks, AdoptingASquadFileRegistersItsSoldiers)
{
    auto a = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
    a->EquipDefault(false);
    a->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND);
    a->SetTroopName(0, false);   // "TroopHawk"; b has no troop name
    auto b = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
    b->EquipDefault(false);
    CSquad file;
    file.SetUnit(a.get(), 1);
    file.SetUnit(b.get(), 3);
    // With this flag the squad writes its soldiers in full; otherwise the file would hold nothing
    // to build them from.
    file.ownUnits = true;
    const std::string text = mdstest::WriteText([&](CMDSStream* s) { file.LoadSave(14, s, "", lsmState); });
    configtest::ConfigPack pack;
    pack.files["Share/Configs/Units/mission_squad.txt"] = text;
    pack.Open();
    // The spelling differs from that of the packed file in upper and lower case, and the load
    // still succeeds, so the path is looked up without regard to case.
    const std::string path = "share/configs/units/mission_squad.txt";
    Hire(1);
    // Hiring and then deleting shows that DeleteAllUnits empties the list itself: the adopted
    // soldiers get the ids 0 and 1 and not 1 and 2.
    barracks.DeleteAllUnits();
    ASSERT_EQ(barracks.LoadSquadFromFile(path.c_str()), 0);
    EXPECT_FALSE(barracks.squad.ownUnits);
    barracks.currentTokenSquadId = 3;
    // Loading leaves the soldiers in the squad's own store. This second step moves them into the
    // unit list and gives out ids in slot order, so slot 1 becomes soldier 0 and slot 3 soldier 1.
    // It also returns from token squad 3 to 0 and enters them there.
    barracks.AdoptSquadUnits();
    EXPECT_EQ(barracks.GetUnitCount(), 2);
    EXPECT_EQ(SquadIds(barracks), (std::vector<int>{-1, 0, -1, 1, -1, -1, -1}));
    // The soldier who came with a troop name holds it, so that no recruit is given it too.
    EXPECT_STREQ(barracks.GetUnit(0)->name.c_str(), "TroopHawk");
    EXPECT_EQ(UsedNames(barracks), std::vector<std::string>{"TroopHawk"});
    EXPECT_TRUE(barracks.squad.ownedUnits.empty());
    EXPECT_EQ(barracks.currentTokenSquadId, 0);
    EXPECT_EQ(barracks.tokenSquads.squads[0].squadMembers, (std::vector<int>{-1, 0, -1, 1, -1, -1, -1}));
    EXPECT_EQ(barracks.activeUnitId, -1);   // the first slot is empty

    // Written back out, the squad owns its soldiers only for the write.
    ScratchFolder folder;
    const std::string back = folder.Path() + "/back.txt";
    EXPECT_EQ(barracks.SaveSquadToFile(back.c_str()), 0);
    EXPECT_FALSE(barracks.squad.ownUnits);
    // PARRAY marks slots that hold whole soldiers. The barracks record writes ARRAY for the same
    // seven slots, with ids alone.
    EXPECT_NE(soldiertest::ReadFileText(back.c_str()).find("units PARRAY 7"), std::string::npos);
}

TEST_F(Barracks, TroopNamesAreGivenOnceAndFreedByName)
{
    Hire(1);
    CStratUnit& unit = *barracks.GetUnit(0);
    barracks.AssignTroopName(unit, db().troopNameTable.FindByName("TroopHawk"));
    EXPECT_EQ(UsedNames(barracks), std::vector<std::string>{"TroopHawk"});
    EXPECT_STREQ(unit.name.c_str(), "TroopHawk");
    // Releasing a name that is not in use changes nothing. The next line frees the real one by its
    // text, without needing the soldier who bears it.
    barracks.ReleaseName(olk::CAString("TroopNone"));
    barracks.ReleaseName(olk::CAString("TroopHawk"));
    EXPECT_TRUE(barracks.usedTroopNames.empty());
    barracks.AssignTroopName(unit, 99);   // no such row: nothing
    EXPECT_TRUE(barracks.usedTroopNames.empty());
}

// One troop name of the soldiers' kind: the first soldier takes it, the second finds none until
// the first is deleted, however he leaves the list.
TEST_F(Barracks, ADeletedSoldiersTroopNameIsFreeForTheNext)
{
    // Only this row fits the soldiers' kind, so there is a single name to give out and the second
    // request has to fail while it is taken.
    db().troopNameTable.Records()[0].subraceClass = 1;   // "TroopHawk"
    Hire(3);
    CStratUnit& second = *barracks.GetUnit(1);
    // Row -1 asks for a free name that fits the soldier, where a row number asks for that very
    // name.
    barracks.AssignTroopName(*barracks.GetUnit(0), -1);
    EXPECT_STREQ(barracks.GetUnit(0)->name.c_str(), "TroopHawk");
    barracks.AssignTroopName(second, -1);
    EXPECT_FALSE(second.name == "TroopHawk");
    EXPECT_EQ(UsedNames(barracks), std::vector<std::string>{"TroopHawk"});

    // A soldier without a troop name leaves the used names as they are.
    barracks.DeleteUnit(2);
    EXPECT_EQ(UsedNames(barracks), std::vector<std::string>{"TroopHawk"});
    barracks.DeleteUnit(0);
    EXPECT_TRUE(barracks.usedTroopNames.empty());
    barracks.DeleteUnit(0);   // gone already: nothing
    barracks.AssignTroopName(second, -1);
    EXPECT_STREQ(second.name.c_str(), "TroopHawk");
    EXPECT_EQ(UsedNames(barracks), std::vector<std::string>{"TroopHawk"});

    // A soldier who is neither in the squad nor in the crew goes with the unassigned ones.
    barracks.RemoveFromCrew(1);
    barracks.DeleteUnassignedUnits();
    EXPECT_EQ(barracks.GetUnit(1), nullptr);
    EXPECT_TRUE(barracks.usedTroopNames.empty());
}

// The used names rebuilt from who bears a troop name: the candidates and the living soldiers, one
// entry each, however often it runs; names that are not troop names are not entered.
TEST_F(Barracks, RetakingTheNamesCountsEveryBearerOnce)
{
    Hire(3);
    barracks.AssignTroopName(*barracks.GetUnit(0), 0);
    // The name is written straight into the soldier, past AssignTroopName, so the used names do
    // not know of it until they are rebuilt.
    barracks.GetUnit(1)->name = "TroopHawk";   // a second bearer, as an old save may hold
    barracks.GetUnit(2)->name = "Somebody";
    barracks.usedTroopNames.clear();
    // A name without a bearer is planted here. It must vanish, which shows that the list is built
    // from nothing and not merely added to.
    barracks.usedTroopNames.push_back(olk::CAString("Stale"));
    barracks.RetakeTroopNames();
    // The name is entered twice because two soldiers bear it. With a single entry, the first
    // deletion would free the name while the second soldier still uses it.
    EXPECT_EQ(UsedNames(barracks), (std::vector<std::string>{"TroopHawk", "TroopHawk"}));
    barracks.RetakeTroopNames();
    EXPECT_EQ(UsedNames(barracks), (std::vector<std::string>{"TroopHawk", "TroopHawk"}));
    // Each bearer who goes gives back one.
    barracks.DeleteUnit(0);
    EXPECT_EQ(UsedNames(barracks), std::vector<std::string>{"TroopHawk"});
    barracks.DeleteUnit(1);
    EXPECT_TRUE(barracks.usedTroopNames.empty());
}

TEST_F(Barracks, TheRecordWritesTheSquadsIdsAndLinksThemByIdAfterTheLoad)
{
    Hire(10);
    for (int id : {4, 9})
        barracks.RemoveUnitFromSquad(id, false);
    barracks.AddUnitToSquad(4, 0, true, false);
    barracks.AddUnitToSquad(9, 2, true, false);
    barracks.activeUnitId = 9;
    const std::string text = Save(barracks);
    const std::string units = "units ARRAY 7\r\n";
    const size_t at = text.find(units);
    ASSERT_NE(at, std::string::npos) << text;
    std::string values;
    // Takes the text between "INT " and the line end seven times, moving on behind each number,
    // and joins the numbers with spaces. Slots 0 and 2 hold 4 and 9, so the result is "4 -1 9 -1
    // -1 -1 -1 ".
    for (size_t from = at + units.size(), n = 0; n < 7; ++n) {
        const size_t tag = text.find("INT ", from);
        const size_t end = text.find("\r\n", tag);
        values += text.substr(tag + 4, end - tag - 4) + " ";
        from = end;
    }
    EXPECT_EQ(values, "4 -1 9 -1 -1 -1 -1 ");

    CBarracks loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    EXPECT_EQ(loaded.GetUnitCount(), 10);
    // The record holds ids, not soldiers, for the slots. Finding 4 and 9 here means that the ids
    // were turned back into soldiers from the loaded unit list.
    EXPECT_EQ(SquadIds(loaded), (std::vector<int>{4, -1, 9, -1, -1, -1, -1}));
    EXPECT_EQ(loaded.crew, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(loaded.activeUnitId, 9);
    // Soldiers without a troop name come back without one: the record reads and writes the
    // same bytes from the first save on.
    const std::string once = Save(loaded);
    EXPECT_TRUE(once == text);
    CBarracks again;
    ASSERT_EQ(Load(again, once), 0);
    EXPECT_TRUE(Save(again) == once);

    // Without the state bit nothing is written or read.
    EXPECT_EQ(Save(barracks, lsmTemplate), "");
}

TEST_F(Barracks, ASquadIdNamingNoSoldierLeavesTheSlotEmpty)
{
    Hire(4);
    std::string text = Save(barracks);
    // The squad names the soldier 3 and the number 4, one past the list.
    const std::string ids = "units ARRAY 7\r\n";
    const size_t at = text.find(ids);
    ASSERT_NE(at, std::string::npos);
    // Nobody is in the squad, so all seven slots read -1. The first one found is slot 0. Once it
    // says 3, the next search from the same position finds slot 1.
    size_t first = text.find("INT -1", at);
    text.replace(first, 6, "INT 3");
    size_t second = text.find("INT -1", first);
    text.replace(second, 6, "INT 4");
    CBarracks loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    // The list has the ids 0 to 3. Slot 0 is linked to soldier 3, while 4 is out of range and
    // leaves slot 1 empty without failing the load.
    EXPECT_EQ(SquadIds(loaded), (std::vector<int>{3, -1, -1, -1, -1, -1, -1}));
    EXPECT_TRUE(loaded.GetUnit(3)->isInActiveSquad);

    // An empty list loads an empty barracks with the stored active soldier.
    CBarracks empty;
    // The id 5 names nobody, yet it is stored and read back as it is, so callers have to go
    // through GetActiveUnit, which gives null for it.
    empty.activeUnitId = 5;
    CBarracks fromEmpty;
    ASSERT_EQ(Load(fromEmpty, Save(empty)), 0);
    EXPECT_EQ(fromEmpty.GetUnitCount(), 0);
    EXPECT_EQ(fromEmpty.activeUnitId, 5);
    EXPECT_EQ(SquadIds(fromEmpty), std::vector<int>(7, -1));
}

TEST_F(Barracks, DamagedRecordsFailWithTheirCodesAndLinkNoSlot)
{
    Hire(3);
    barracks.RemoveUnitFromSquad(1, false);
    // One of the three soldiers stands in the squad, so the crew holds two. The "crew ARRAY 2"
    // case below depends on that number.
    barracks.AddUnitToSquad(1, 0, true, false);
    const std::string text = Save(barracks);
    struct Case
    {
        const char* what;
        std::string from, to;
        int code;
    };
    // A wrong name, key or closing word gives -2, the wrong form of an array -4 and a bad value or
    // count inside a part -5.
    const Case cases[] = {
        {"type name", "barracks Barracks", "barracks Barrack", -2},
        {"field name", "barracks Barracks", "quarters Barracks", -2},
        {"key", "activeUnitId INT", "activeUnit INT", -2},
        {"squad form", "units ARRAY 7", "units PARRAY 7", -4},
        {"unit list tag", "unitList PARRAY", "unitList ARRAY", -4},
        {"soldier", "isShipped BOOL", "isShipped INT", -5},
        {"crew count", "crew ARRAY 2", "crew ARRAY -2", -5},
        {"token squads", "tokenSquadList TokenInventorySlot", "tokenSquadList TokenSquads", -2},
        {"closer", "END_OF_Barracks", "END_OF_Barrack", -2},
    };
    for (const Case& c : cases) {
        std::string damaged = text;
        const size_t at = damaged.find(c.from);
        // If the text to damage were not found, an intact record would be loaded and the case
        // would test nothing, so this stops the test.
        ASSERT_NE(at, std::string::npos) << c.what;
        damaged.replace(at, c.from.size(), c.to);
        CBarracks loaded;
        EXPECT_EQ(Load(loaded, damaged), c.code) << c.what;
        // This also holds for the damaged closer, which comes after the squad's ids. The slots are
        // therefore linked once the whole record has been read, not while it is being read.
        EXPECT_EQ(SquadIds(loaded), std::vector<int>(7, -1)) << c.what;
    }
    CBarracks cut;
    EXPECT_NE(Load(cut, text.substr(0, text.size() / 2)), 0);
    EXPECT_EQ(SquadIds(cut), std::vector<int>(7, -1));
}

TEST_F(Barracks, MissionUnitsByKind)
{
    Hire(2);
    SMissionUnitDesc existing;
    // Kind 1 refers to a soldier who already exists and returns him by id, so nothing is created.
    existing.kind = 1;
    existing.id = 1;
    EXPECT_EQ(barracks.CreateMissionUnit(existing), barracks.GetUnit(1));
    SMissionUnitDesc made;
    // Kind 4 makes a new unit from race and sub-race. It goes to side 2, gets the next id and
    // stays out of the player's crew.
    made.kind = 4;
    made.race = 1;
    made.subRace = 1;
    CStratUnit* unit = barracks.CreateMissionUnit(made);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->id, 2);
    EXPECT_EQ(unit->GetCharacter()->originSide, 2);
    EXPECT_EQ(barracks.crew, (std::vector<int>{0, 1}));
    SMissionUnitDesc other;
    other.kind = 2;
    EXPECT_EQ(barracks.CreateMissionUnit(other), nullptr);
    // A unit without a Unit row or definition is none.
    SMissionUnitDesc unknown;
    unknown.unitName = "Nobody";
    EXPECT_EQ(barracks.CreateMissionUnit(unknown), nullptr);
    // Two hired and one made give 3; the requests that returned null have left no entry behind.
    EXPECT_EQ(barracks.GetUnitCount(), 3);
}

TEST_F(Barracks, RecruitsComeFromTheirDefinitionFilesWithACostAndAName)
{
    // Two soldiers in the recruits' definition file; one of them is drawn for each candidate.
    auto a = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
    a->EquipDefault(false);
    a->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND);
    auto b = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
    b->EquipDefault(false);
    // Both soldiers carry the same rifle, so the check of the candidate's right hand holds
    // whichever of them is drawn.
    b->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND);
    CSquad file;
    file.SetUnit(a.get(), 0);
    file.SetUnit(b.get(), 1);
    file.ownUnits = true;
    configtest::ConfigPack pack;
    pack.files["Share/Configs/Units/recruit.txt"] =
        mdstest::WriteText([&](CMDSStream* s) { file.LoadSave(14, s, "", lsmState); });
    pack.Open();

    CUnitRecord recruit;
    recruit.name = "Recruit";
    recruit.raceCode = 1;
    recruit.aiType = 14;
    recruit.diplomacycoef = 5;
    recruit.strength = 40;
    db().unitTable.Records().push_back(recruit);
    // push_back copied the row, so the same variable can be changed for the next one. The rows 0,
    // 1 and 2 become Recruit, Veteran and Missing.
    recruit.name = "Veteran";
    recruit.diplomacycoef = 50;   // needs better relations
    db().unitTable.Records().push_back(recruit);
    recruit.name = "Missing";
    recruit.diplomacycoef = 0;    // no definition for the phase
    db().unitTable.Records().push_back(recruit);
    // Only rows 0 and 1 get a definition for phase 2. Missing would meet the relations, but
    // without a definition it cannot become a candidate.
    for (int unit : {0, 1}) {
        CUnitPhaseRecord phase;
        phase.unitIndex = unit;
        phase.phaseCode = 2;
        phase.equipcfg = "share/configs/units/recruit.txt";
        db().unitPhaseTable.Records().push_back(phase);
    }
    CPhaseRecord phase;
    phase.phaseCode = 2;
    phase.unitcostcoef = 3;
    db().phaseTable.Records().push_back(phase);
    db().troopNameTable.Records()[0].subraceClass = 1;

    // With relations of 10, the Recruit's 5 is met and the Veteran's 50 is not, which leaves a
    // single candidate. The later call with 60 meets both.
    barracks.GenerateCandidates(1, 10, 2);
    ASSERT_NE(barracks.GetCandidate(0), nullptr);
    EXPECT_EQ(barracks.GetCandidate(1), nullptr);
    CStratUnit* candidate = barracks.GetCandidate(0);
    int human = 0, cyborg = 0, psionic = 0;
    candidate->GetCosts(human, cyborg, psionic);
    // The cost is the row's strength times the phase's coefficient: 40 * 3 = 120.
    EXPECT_EQ(human, 120);
    EXPECT_EQ(candidate->id, 0);
    EXPECT_FALSE(candidate->isInActiveSquad);
    EXPECT_STREQ(candidate->name.c_str(), "TroopHawk");
    EXPECT_EQ(UsedNames(barracks), std::vector<std::string>{"TroopHawk"});
    ASSERT_NE(candidate->GetRightHandItem(), nullptr);

    // Hired, the candidate joins the crew with the next id and the only soldier is the active one.
    EXPECT_EQ(barracks.HireCandidate(3), -1);
    // Hiring moves the candidate out of the candidates into the unit list, so his place there
    // becomes empty and clearing the candidates later does not touch him or his name.
    EXPECT_EQ(barracks.HireCandidate(0), 0);
    EXPECT_EQ(barracks.GetCandidate(0), nullptr);
    EXPECT_EQ(barracks.crew, std::vector<int>{0});
    EXPECT_EQ(barracks.activeUnitId, 0);
    EXPECT_NE(barracks.GetCurrentTokenSquad()->tokenInventories.Find(0), nullptr);
    EXPECT_EQ(UsedNames(barracks), std::vector<std::string>{"TroopHawk"});   // his name stays taken

    // New candidates free the old ones' names; better relations bring the veteran too.
    barracks.GenerateCandidates(1, 60, 2);
    EXPECT_NE(barracks.GetCandidate(1), nullptr);
    barracks.ClearCandidates();
    EXPECT_EQ(UsedNames(barracks), std::vector<std::string>{"TroopHawk"});

    // A unit built from its definition for a mission is registered at once.
    CStratUnit* made = barracks.CreateUnitFromDefinition("Recruit", 2, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->id, 1);
    EXPECT_EQ(barracks.GetUnit(1), made);
    // Each of these lacks one thing: there is no row for phase 3, Missing has no phase row and
    // Nobody has no unit row. None of them adds an entry, so the count stays 2.
    EXPECT_EQ(barracks.CreateUnitFromDefinition("Recruit", 3, false), nullptr);
    EXPECT_EQ(barracks.CreateUnitFromDefinition("Missing", 2, false), nullptr);
    EXPECT_EQ(barracks.CreateUnitFromDefinition("Nobody", 2, false), nullptr);
    EXPECT_EQ(barracks.GetUnitCount(), 2);
}

TEST_F(Barracks, ASaveNamingOneSoldierInTwoSlotsLinksHimOnce)
{
    Hire(3);
    barracks.RemoveUnitFromSquad(1, false);
    barracks.AddUnitToSquad(1, 0, true, false);
    std::string text = Save(barracks);
    const size_t at = text.find("units ARRAY 7\r\n");
    ASSERT_NE(at, std::string::npos);
    // Slot 0 reads "INT 1", so the first -1 after the heading is slot 1. Changing it to 1 makes
    // both slots name the same soldier.
    const size_t second = text.find("INT -1", at);
    text.replace(second, 6, "INT 1");
    CBarracks loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    // The first slot that names the soldier keeps him and the second stays empty. With two links,
    // deleting him would have to clear both slots.
    EXPECT_EQ(SquadIds(loaded), (std::vector<int>{1, -1, -1, -1, -1, -1, -1}));
    // Dismissed, he leaves no slot behind that still names him.
    loaded.DeleteUnit(1);
    EXPECT_EQ(SquadIds(loaded), std::vector<int>(7, -1));
    // A deleted soldier's id is refused, although slot 2 is free.
    EXPECT_FALSE(loaded.AddUnitToSquad(1, 2, true, false));
}

TEST_F(Barracks, ATrainingSetsASoldierAsideAndADismissalDeletesHimEverywhere)
{
    Hire(4);
    barracks.SelectTokenSquad(0);
    barracks.RemoveUnitFromSquad(2, false);
    ASSERT_TRUE(barracks.AddUnitToSquad(2, 1, true, false));
    // Soldier 2 is also entered in a token squad that is not the current one, so taking him out
    // has to go through the others as well.
    barracks.GetTokenSquad(3)->squadMembers[0] = 2;
    ASSERT_TRUE(barracks.IsInSquadOrTokenSquad(2));

    barracks.TakeOutForTraining(2);
    EXPECT_FALSE(barracks.IsInSquadOrTokenSquad(2));
    EXPECT_TRUE(barracks.GetUnit(2)->isDrifted);
    // FindSetAside returns the position in the list of those set aside, not an id, and -1 for a
    // soldier who is not there. Soldier 2 is the first entry, hence 0.
    EXPECT_EQ(barracks.FindSetAside(2), 0);
    barracks.TakeOutForTraining(2);   // remembered once
    barracks.TakeOutForTraining(1);
    EXPECT_EQ(barracks.setAside, (std::vector<int>{2, 1}));
    EXPECT_EQ(barracks.FindSetAside(3), -1);
    barracks.TakeOutForTraining(42);   // unknown: nothing
    EXPECT_EQ(barracks.setAside.size(), 2u);

    barracks.activeUnitId = 2;
    barracks.DismissUnit(2);
    EXPECT_EQ(barracks.GetUnit(2), nullptr);
    EXPECT_EQ(barracks.FindSetAside(2), -1);
    // Dismissing soldier 2 removed him from the front of the list, so soldier 1 moves up from
    // position 1 to 0.
    EXPECT_EQ(barracks.FindSetAside(1), 0);
    EXPECT_NE(barracks.activeUnitId, 2);
    // The dismissed soldier was the active one, so another living soldier has to take over; an id
    // that names nobody would give null here.
    EXPECT_NE(barracks.GetActiveUnit(), nullptr);
    barracks.DismissUnit(2);   // already gone: nothing
    // As with DeleteUnit, the entry of the dismissed soldier stays in the list as an empty one, so
    // the ids of the others still fit.
    EXPECT_EQ(barracks.GetUnitCount(), 4);
}
