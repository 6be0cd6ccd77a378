// The mission's statistics over a stand-in world of units: events recorded once where they must be,
// the experience of a mission by its rule, the debriefing's texts, the equipment gained, and the
// saved record read back as it was written.

#include "game/tact/story/TactStats.h"

#include "game/configdb/core/GameConfigDB.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The facts of one unit, set directly by the tests. The fields are independent: nothing here
// derives the death of a unit from its state or hit points, so a test that changes one must change
// the others to match.
struct StatsUnit
{
    bool squad = false;         // a player squad member
    bool player = false;        // player-controlled
    bool hostile = false;       // hostile to the player
    bool dead = false;
    // 0 is fit, 1 wounded and 3 dead in these tests.
    int state = 0;
    int level = 1;
    int hitPoints = 10, maxHitPoints = 10;
    // Kept apart from the hit points, because the injuries are reckoned from this value and the
    // most wounded soldier from the hit points.
    int damage = 0;
    bool placed = true;
    std::string name;
    std::vector<std::pair<std::string, int>> equipment;
};

// Questions are answered from the map of units, and what the statistics report back is gathered in
// the other containers for the tests to inspect. An id that is not in the map is answered as a
// dead, unplaced unit of level 0 on nobody's side.
class StatsWorld : public CTactStatsWorld
{
public:
    // The map keeps its keys sorted, so units come in rising order of id. Tests that depend on who
    // is first in the squad rely on this.
    std::vector<int> GetUnits() const override
    {
        std::vector<int> ids;
        for (const auto& [id, unit] : units)
            ids.push_back(id);
        return ids;
    }
    bool UnitExists(int id) const override { return units.count(id) != 0; }
    // Throws for an unknown id, which is why the other questions ask UnitExists first.
    const StatsUnit& U(int id) const { return units.at(id); }
    bool IsDead(int id) const override { return !UnitExists(id) || U(id).dead; }
    int GetHealthState(int id) const override { return UnitExists(id) ? U(id).state : 3; }
    bool IsPlaced(int id) const override { return UnitExists(id) && U(id).placed; }
    bool IsPlayerSquadMember(int id) const override { return UnitExists(id) && U(id).squad; }
    bool IsPlayerControlled(int id) const override { return UnitExists(id) && U(id).player; }
    bool IsHostileToPlayer(int id) const override { return UnitExists(id) && U(id).hostile; }
    // Two units are enemies when exactly one of them is hostile to the player, so two hostile
    // units are not enemies of each other.
    bool AreHostile(int a, int b) const override { return IsHostileToPlayer(a) != IsHostileToPlayer(b); }
    int GetLevel(int id) const override { return UnitExists(id) ? U(id).level : 0; }
    olk::CAString GetName(int id) const override { return olk::CAString(UnitExists(id) ? U(id).name.c_str() : ""); }
    int GetHitPoints(int id) const override { return UnitExists(id) ? U(id).hitPoints : 0; }
    int GetMaxHitPoints(int id) const override { return UnitExists(id) ? U(id).maxHitPoints : 0; }
    int GetDamage(int id) const override { return UnitExists(id) ? U(id).damage : 0; }
    void AddInjuries(int id, int amount) override { injuries[id] += amount; }
    void AddExperience(int id, int amount) override { experience[id] += amount; }
    void CountCareer(int id, int counter) override { careers[id].push_back(counter); }
    // Counts are added to entries already in the list, including those of units collected before,
    // so one list passed for several units holds the sum. Unlike the other questions, this one
    // needs an existing unit.
    void CollectEquipment(int id, std::vector<SItemTemplateAndCount>& out) const override
    {
        for (const auto& [name, count] : U(id).equipment) {
            SItemTemplateAndCount* found = nullptr;
            for (auto& entry : out)
                if (name == entry.itemTemplate.c_str())
                    found = &entry;
            if (found) {
                found->count += count;
            } else {
                SItemTemplateAndCount entry;
                entry.itemTemplate = name.c_str();
                entry.count = count;
                out.push_back(entry);
            }
        }
    }
    void CollectGroundItems(std::vector<SItemTemplateAndCount>& out) const override
    {
        for (const auto& [name, count] : ground) {
            SItemTemplateAndCount entry;
            entry.itemTemplate = name.c_str();
            entry.count = count;
            out.push_back(entry);
        }
    }
    void AddCollectedItem(const char* name, int count) override { collected.emplace_back(name, count); }
    int GetDifficulty() const override { return difficulty; }
    // A clip holds 30 pieces; 0 says that the item is not counted in packs.
    int GetPackSize(const char* name) const override { return std::string(name) == "Clip" ? 30 : 0; }

    std::map<int, StatsUnit> units;
    std::map<int, int> injuries, experience;
    std::map<int, std::vector<int>> careers;
    std::vector<std::pair<std::string, int>> ground;
    std::vector<std::pair<std::string, int>> collected;
    int difficulty = 1;
};

class Stats : public testing::Test
{
protected:
    void SetUp() override
    {
        stats.SetWorld(&world);
        stats.SetConfig(&config);
        // The tests' sums rest on these rows: 10 for each level of a dead enemy (row 2), 4 for
        // each level of a spotted one (row 3), and 100 for each mission survived, scaled by its
        // phase (row 1).
        for (int id : {1, 2, 3}) {
            CExperienceRecord row;
            row.id = id;
            row.experience = id == 2 ? 10 : id == 3 ? 4 : 100;
            config.experienceTable.Records().push_back(row);
        }
    }
    // Calling this again for the same id changes the name, state and flags but keeps the hit
    // points, damage and equipment set earlier.
    void Soldier(int id, const char* name, int state = 0)
    {
        StatsUnit& unit = world.units[id];
        unit.squad = unit.player = true;
        unit.state = state;
        unit.dead = state == 3;
        unit.name = name;
    }
    void Enemy(int id, int level, bool dead)
    {
        StatsUnit& unit = world.units[id];
        unit.hostile = true;
        unit.level = level;
        unit.dead = dead;
        unit.state = dead ? 3 : 0;
    }

    // The statistics hold on to the world and the tables, so both are declared before them and are
    // destroyed after them.
    CGameConfigDB config;
    StatsWorld world;
    TactStats stats;
};

}   // namespace

TEST_F(Stats, AUnitIncapacitatedTwiceIsListedOnceWithTheFirstSource)
{
    stats.RegisterIncapacitation(1, 9);
    stats.RegisterIncapacitation(2, 9);
    // The source differs but unit 9 is already down, so this adds nothing. Only the unit hit
    // decides about a duplicate.
    stats.RegisterIncapacitation(2, 8);
    ASSERT_EQ(stats.unitIncapUnitList.size(), 2u);
    EXPECT_EQ(stats.unitIncapUnitList[0].sourceId, 1);
    EXPECT_EQ(stats.unitIncapUnitList[0].destId, 9);
    stats.RegisterSpotted(1, 9);
    stats.RegisterSpotted(1, 9);
    // Sightings, unlike incapacitations, are listed as often as they are reported.
    EXPECT_EQ(stats.unitSpottedUnitList.size(), 2u);
    // The last argument says whether the shot missed, so the calls below give one hit and two
    // misses.
    stats.RegisterShot(1, 9, false);
    stats.RegisterShot(1, 9, true);
    stats.RegisterShot(2, 9, true);
    EXPECT_EQ(stats.unitShootHitList.size(), 1u);
    EXPECT_EQ(stats.unitShootMissList.size(), 2u);
}

TEST_F(Stats, ExperienceAfterADefeatCountsTheDeadEnemiesPerFitSoldier)
{
    Soldier(1, "Ann");
    Soldier(2, "Bob");
    Enemy(10, 3, true);
    Enemy(11, 5, false);   // alive: no experience
    stats.Evaluate(false);
    EXPECT_EQ(stats.totalExperience, 15);   // 3 x 10 / 2
    EXPECT_EQ(world.experience[1], 15);
    EXPECT_EQ(world.experience[2], 15);
    // The text shows 0 after this defeat although each soldier has just been given 15; text and
    // total must not be taken for the same thing.
    EXPECT_STREQ(stats.GetExperienceText().c_str(), "0");

    // The difficulty's constant scales it.
    CConstantRecord veteran;
    // The constant is found by a name that contains the difficulty's name, and difficulty 2 leads
    // to this one. While the table was empty the factor was 1.
    veteran.name = "Veteran Experience";
    veteran.value = 2.0f;
    config.constantTable.Records().push_back(veteran);
    world.difficulty = 2;
    EXPECT_EQ(stats.ComputeExperience(false), 30);
    world.difficulty = 7;   // no such level: factor 1
    EXPECT_EQ(stats.ComputeExperience(false), 15);
}

TEST_F(Stats, SpottedEnemiesAndSurvivorsOfAVictoryAddToTheExperience)
{
    Soldier(1, "Ann");
    Soldier(2, "Bob", 1);   // wounded: counted after a victory only
    Enemy(10, 2, false);
    stats.RegisterSpotted(1, 10);   // 2 x 4
    stats.RegisterSpotted(1, 99);   // gone: level 1 x 4
    stats.RegisterSpotted(10, 1);   // the enemy's: nothing
    // Ann alone shares the 8 + 4 points here. After a victory the wounded Bob shares too, which
    // leaves 6 for each.
    EXPECT_EQ(stats.ComputeExperience(false), 12);    // one counted soldier
    EXPECT_EQ(stats.ComputeExperience(true), 6);      // two
    CPhaseRecord phase;
    phase.phaseCode = 3;
    phase.expcoeff = 0.5f;
    config.phaseTable.Records().push_back(phase);
    MissionSurvived survived;
    survived.gamePhase = 3;
    stats.missionSurvivedList = {survived, survived};
    // A survived mission of phase 3 is worth 100 x 0.5 = 50. The two equal entries both count, so
    // the sum is 112 and each of the two soldiers gets 56.
    EXPECT_EQ(stats.ComputeExperience(true), (12 + 50 + 50) / 2);
    EXPECT_EQ(stats.ComputeExperience(false), 12);   // survivors count only for a victory
}

TEST_F(Stats, WithoutSurvivorsTheExperienceIsZeroAndTheShotPercentageADash)
{
    Soldier(1, "Ann", 3);
    Enemy(10, 3, true);
    stats.RegisterShot(1, 10, false);
    stats.Evaluate(false);
    // With nobody left to share the points there is nothing to divide by, so the result is 0 and
    // no unit is given experience.
    EXPECT_EQ(stats.totalExperience, 0);
    EXPECT_TRUE(world.experience.empty());
    // Ann's hit is on the list, but she is dead and her shots are left out, so there is no
    // percentage to show.
    EXPECT_STREQ(stats.GetShotPercentageText().c_str(), "-");
    EXPECT_STREQ(stats.GetLossesText().c_str(), "1");
    EXPECT_STREQ(stats.GetEnemiesOutText().c_str(), "1");
    EXPECT_STREQ(stats.GetMostWoundedText().c_str(), "-");
}

TEST_F(Stats, ShotPercentageBestShotAndMostWounded)
{
    Soldier(1, "Ann");
    Soldier(2, "Bob");
    Soldier(3, "Cid");
    Enemy(10, 1, false);
    // Out of 10 hit points Bob has lost 6 and Cid 4, so Bob is the most wounded until he dies.
    world.units[2].hitPoints = 4;
    world.units[3].hitPoints = 6;
    stats.Evaluate(true);
    EXPECT_STREQ(stats.GetShotPercentageText().c_str(), "-");   // no shots
    stats.RegisterShot(1, 10, false);
    stats.RegisterShot(1, 10, false);
    stats.RegisterShot(2, 10, false);
    stats.RegisterShot(10, 1, true);   // the enemy's shots are not the squad's
    // The texts about shots follow the lists as they stand: these shots were registered after the
    // evaluation and are counted all the same.
    EXPECT_STREQ(stats.GetShotPercentageText().c_str(), "100%");
    EXPECT_STREQ(stats.GetShotsText().c_str(), "3");
    // Without misses the last such shooter is the best.
    EXPECT_STREQ(stats.GetBestShotText().c_str(), "Bob");
    stats.RegisterShot(2, 10, true);
    stats.RegisterShot(1, 10, true);
    stats.RegisterShot(1, 10, true);
    stats.RegisterShot(1, 10, true);
    // Ann 2 of 5, Bob 1 of 2: the squad hit 3 of 7.
    EXPECT_STREQ(stats.GetShotPercentageText().c_str(), "42%");
    // Ann has more hits, but Bob's share is higher, 50 against 40 percent.
    EXPECT_STREQ(stats.GetBestShotText().c_str(), "Bob");
    EXPECT_STREQ(stats.GetMostWoundedText().c_str(), "Bob");
    world.units[2].state = 3;
    world.units[2].dead = true;
    stats.Evaluate(true);
    EXPECT_STREQ(stats.GetMostWoundedText().c_str(), "Cid");
}

TEST_F(Stats, EquipmentGainedIsWhatTheSurvivorsCarryBeyondTheirStart)
{
    Soldier(1, "Ann");
    Soldier(2, "Bob");
    world.units[1].equipment = {{"Rifle", 1}, {"Clip", 60}};
    world.units[2].equipment = {{"Knife", 1}};
    // The reset comes before the start equipment is stored, and what is stored here is later
    // subtracted from what the survivors carry.
    stats.ResetMission();
    stats.StoreStartEquipment();
    ASSERT_EQ(stats.squadEquipOnMissionBegin[0].size(), 2u);
    // Ann dropped a clip's worth and picked up a pistol; Bob died with his knife and a grenade.
    world.units[1].equipment = {{"Rifle", 1}, {"Clip", 30}, {"Pistol", 1}};
    world.units[2].equipment = {{"Knife", 1}, {"Grenade", 1}};
    world.units[2].dead = true;
    world.units[2].state = 3;
    world.ground = {{"Helmet", 1}};
    stats.EndMission(false);
    std::map<std::string, int> gained;
    for (const SItemTemplateAndCount& entry : stats.newEquip)
        gained[entry.itemTemplate.c_str()] += entry.count;
    // The differences are 1 - 1, 30 - 60 and 1 - 0. Losses stay in the list as negative counts and
    // unchanged items as 0, while the dead Bob adds nothing.
    EXPECT_EQ(gained, (std::map<std::string, int>{{"Rifle", 0}, {"Clip", -30}, {"Pistol", 1}}));
    // The helmet from the ground goes to the world as a collected item and is missing from the
    // gain above.
    EXPECT_EQ(world.collected, (std::vector<std::pair<std::string, int>>{{"Helmet", 1}}));

    // An abort keeps everything, the dead's gear and the ground's too, as a won mission would.
    stats.newEquip.clear();
    stats.EndMission(true);
    gained.clear();
    for (const SItemTemplateAndCount& entry : stats.newEquip)
        gained[entry.itemTemplate.c_str()] += entry.count;
    EXPECT_EQ(gained["Grenade"], 1);
    EXPECT_EQ(gained["Knife"], 1);   // a dead soldier does not take his start gear off the gain
    EXPECT_EQ(gained["Helmet"], 1);
    // The evaluation joins entries of the same item, so the loop below counts entries and not
    // pistols.
    stats.Evaluate(true);
    int pistols = 0;
    for (const SItemTemplateAndCount& entry : stats.newEquip)
        pistols += entry.itemTemplate == "Pistol";
    EXPECT_EQ(pistols, 1);   // merged
}

TEST_F(Stats, NewEquipmentCountsInPacksWhereThereIsAPackSize)
{
    SItemTemplateAndCount clips, knives;
    clips.itemTemplate = "Clip";
    clips.count = 61;
    knives.itemTemplate = "Knife";
    knives.count = 2;
    stats.newEquip = {clips, knives};
    // 61 pieces in packs of 30 make two full packs and one begun, and a begun pack counts as a
    // whole one.
    EXPECT_STREQ(stats.GetNewEquipCountText(0).c_str(), "3");
    EXPECT_STREQ(stats.GetNewEquipCountText(1).c_str(), "2");
    // An index past the end of the list gives an empty text.
    EXPECT_STREQ(stats.GetNewEquipCountText(2).c_str(), "");
}

TEST_F(Stats, OnlyTheFirstSevenSquadMembersAreFollowed)
{
    for (int id = 1; id <= 9; ++id) {
        Soldier(id, "S");
        world.units[id].damage = id;
    }
    stats.ResetMission();
    // The reset notes the damage each followed member already has, here 7 for the seventh, so that
    // old wounds are not counted again.
    EXPECT_EQ(stats.hpSquadLost[6], 7);
    for (int id = 1; id <= 9; ++id)
        world.units[id].damage = id + 2;
    stats.Evaluate(true);
    EXPECT_EQ(world.injuries.size(), 7u);
    EXPECT_EQ(world.injuries.count(8), 0u);
    // Each of the seven took 2 more points of damage since the reset, which makes 14. Soldiers 8
    // and 9 took as much and are left out.
    EXPECT_STREQ(stats.GetInjuriesText().c_str(), "14");
}

TEST_F(Stats, TheRecordReadsBackAsItWasWrittenAndOnlyWithState)
{
    stats.RegisterIncapacitation(1, 9);
    stats.RegisterSpotted(2, 9);
    stats.RegisterShot(1, 9, true);
    MissionSurvived survived;
    survived.unitId = 4;
    survived.gamePhase = 2;
    stats.missionSurvivedList = {survived};
    stats.totalExperience = 250;
    SItemTemplateAndCount rifle;
    rifle.itemTemplate = "Rifle";
    rifle.count = 2;
    stats.newEquip = {rifle};
    // Values go into later slots of the arrays, so a load that filled only the first slots or
    // shifted them would be caught.
    stats.squadEquipOnMissionBegin[3] = {rifle};
    stats.hpSquadLost[6] = 12;

    MDSTextOutStream writer(false);
    CMDSStream out(&writer);
    ASSERT_EQ(stats.LoadSave(lsSave | lsOpen | lsClose, &out, "", lsmState), 0);
    const std::string text(writer.MemoryText(), writer.MemoryTextLength());
    // The key holds the word "loop" literally, so the elements of the array share one name and
    // their order in the record tells them apart.
    EXPECT_NE(text.find("squadEquipOnMissionBegin[loop] ARRAY 1"), std::string::npos);
    EXPECT_NE(text.find("hpSquadLost[loop] INT 12"), std::string::npos);

    // No world or tables are given to this object, so reading and writing the record must work
    // without them.
    TactStats read;
    {
        olk::CAssertReturnScope returning;
        TextLoader reader(text.data(), text.size());
        CMDSStream in(&reader);
        in.SetStrictReading(true);
        ASSERT_EQ(read.LoadSave(lsLoad | lsOpen | lsClose, &in, "", lsmState), 0);
    }
    MDSTextOutStream again(false);
    CMDSStream out2(&again);
    ASSERT_EQ(read.LoadSave(lsSave | lsOpen | lsClose, &out2, "", lsmState), 0);
    // Comparing the two texts covers every written field at once; the checks that follow look at
    // two of the values directly.
    EXPECT_EQ(std::string(again.MemoryText(), again.MemoryTextLength()), text);
    EXPECT_EQ(read.hpSquadLost[6], 12);
    EXPECT_EQ(read.totalExperience, 250);

    // The definitions pass writes nothing.
    MDSTextOutStream none(false);
    CMDSStream out3(&none);
    EXPECT_EQ(stats.LoadSave(lsSave | lsOpen | lsClose, &out3, "", lsmTemplate), 0);
    EXPECT_EQ(none.MemoryTextLength(), 0u);
}
