// The race and body-part rows: each field lands in its member, rows read and write in their fixed
// order, and the record-level codes.
#include "game/configdb/tables/RaceRecords.h"

#include "tests/game/configdb/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace configtest;

namespace {

// Loads the fixture into a fresh table and returns it. A failed load is reported with EXPECT,
// since ASSERT expands to a plain return, which does not compile in a function that returns a
// value. The table therefore comes back even after a failure, and callers check Count() with
// ASSERT before they index into it.
template <class Table>
Table LoadFixture(const char* file)
{
    Table table;
    EXPECT_EQ(LoadText(table, Fixture(file)), 0) << file;
    return table;
}

// Checks the second row, so the reader must also have consumed the whole first row and started a
// new one.
TEST(CSubRaceRecord, ReadsEveryFieldIntoItsMember)
{
    const CSubRaceTable table = LoadFixture<CSubRaceTable>("SubRace.txt");
    ASSERT_EQ(table.Count(), 2);
    const CSubRaceRecord& drone = table.Records()[1];
    EXPECT_EQ(drone.id, 2);
    EXPECT_STREQ(drone.name.c_str(), "Drone");
    EXPECT_EQ(drone.baseHp, 60);
    EXPECT_EQ(drone.stunRec, 5);
    EXPECT_STREQ(drone.raceName.c_str(), "Cyborgs");
    EXPECT_STREQ(drone.detection.c_str(), "dwarf");
    EXPECT_EQ(drone.head, 1);
    EXPECT_EQ(drone.arm, 0);
    EXPECT_EQ(drone.leg, 1);
    EXPECT_STREQ(drone.baseArmourName.c_str(), "Skin");
    EXPECT_STREQ(drone.equipName.c_str(), "drone_equip");
    EXPECT_FLOAT_EQ(drone.visible, 1.0f);
    EXPECT_FLOAT_EQ(drone.infra, 0.75f);
    EXPECT_FLOAT_EQ(drone.noiseStill, 0.1f);
    EXPECT_FLOAT_EQ(drone.noiseMove, 0.333f);
    EXPECT_FLOAT_EQ(drone.psi, 0.25f);
    EXPECT_FLOAT_EQ(drone.hearbeat, 1.5f);
    EXPECT_EQ(drone.poisonSensitive, 1);
    EXPECT_FLOAT_EQ(drone.baseSpeed, 2.25f);
    EXPECT_EQ(drone.carryingCapacity, 40);
    EXPECT_STREQ(drone.skeleton.c_str(), "TACTICAL/ANIMS/NO_SKEL.TXT");
    EXPECT_FLOAT_EQ(drone.size, 1.0f);
    EXPECT_FLOAT_EQ(drone.height, 1.8f);
    EXPECT_STREQ(drone.soundStep.c_str(), "wheeled");
    EXPECT_STREQ(drone.soundBody.c_str(), "body_soft");
    EXPECT_EQ(drone.exclamId, 2);
    // An empty quoted string is a valid value. The fields after it still land in their own
    // members, as the gloss model below shows.
    EXPECT_STREQ(drone.technologyName.c_str(), "");
    EXPECT_STREQ(drone.glossModel.c_str(), "share/models/gloss/drone.mdl");
}

// No file is read here: these are the values a row holds before LoadSave touches it.
TEST(CSubRaceRecord, StartsFromItsDefaultsWithUnsetMembersAtZero)
{
    const CSubRaceRecord row;
    EXPECT_EQ(row.id, -1);
    EXPECT_FLOAT_EQ(row.size, 1.0f);
    EXPECT_FLOAT_EQ(row.height, 2.0f);
    // Members the file alone fills start at zero, not at whatever the memory held.
    EXPECT_EQ(row.targetBodyParts, 0);
    EXPECT_EQ(row.kneeling, 0);
    EXPECT_EQ(row.humanoid, 0);
    EXPECT_FLOAT_EQ(row.psi, 0.0f);
    EXPECT_FLOAT_EQ(row.hearbeat, 0.0f);
    EXPECT_EQ(row.signmutant, 0);
    EXPECT_EQ(row.exclamId, 0);
    // 14 is also what the completion test finds for an unknown sound name, so an unread row has no
    // step sound.
    EXPECT_EQ(row.stepSoundType, 14);
    // -1 means that no row is linked yet. Zero could not say so, being the index of the first row.
    EXPECT_EQ(row.baseArmourIndex, -1);
    EXPECT_EQ(CHeadRecord().actor, 0);
    EXPECT_EQ(CArmourSrRecord().variant, -1);
    EXPECT_EQ(CTroopNameRecord().subrace, -1);
}

// Fields are read by position, so swapping two of the same type in a row's LoadSave raises no
// error code. Only values that differ from field to field, as here, reveal it.
TEST(RaceRecords, EachTableReadsItsFieldsInOrder)
{
    const CHeadTable heads = LoadFixture<CHeadTable>("Head.txt");
    ASSERT_EQ(heads.Count(), 2);
    EXPECT_EQ(heads.Records()[1].actor, 1);
    EXPECT_STREQ(heads.Records()[1].subraceName.c_str(), "Soldier");
    EXPECT_STREQ(heads.Records()[1].inGame.c_str(), "tactical/models/heads/b.mdl");
    EXPECT_STREQ(heads.Records()[1].interface.c_str(), "share/models/heads/b.mdl");
    // The skeleton is checked on row 0 because row 1 of this fixture leaves it empty.
    EXPECT_STREQ(heads.Records()[0].skeleton.c_str(), "tactical/anims/no_skel.txt");

    const CArmTable arms = LoadFixture<CArmTable>("Arm.txt");
    ASSERT_EQ(arms.Count(), 2);
    EXPECT_STREQ(arms.Records()[1].subraceName.c_str(), "Drone");
    EXPECT_STREQ(arms.Records()[1].inGame.c_str(), "tactical/models/arms/b.mdl");

    const CLegTable legs = LoadFixture<CLegTable>("Leg.txt");
    ASSERT_EQ(legs.Count(), 2);
    EXPECT_STREQ(legs.Records()[0].name.c_str(), "LegA");

    const CActorTable actors = LoadFixture<CActorTable>("Actor.txt");
    ASSERT_EQ(actors.Count(), 2);
    const CActorRecord& guard = actors.Records()[0];
    EXPECT_EQ(guard.variant, 0);
    EXPECT_STREQ(guard.arms.c_str(), "ArmA");
    EXPECT_STREQ(guard.legs.c_str(), "LegA");
    EXPECT_STREQ(guard.subraceName.c_str(), "Soldier");
    EXPECT_STREQ(guard.headName.c_str(), "HeadB");
    EXPECT_STREQ(guard.bodyName.c_str(), "Vest");
    EXPECT_STREQ(guard.rightHandName.c_str(), "Rifle");
    // Reading an actor stores the head's name only. The index stays at -1, although the head table
    // was loaded above.
    EXPECT_EQ(guard.headIndex, -1);

    const CArmourSrTable looks = LoadFixture<CArmourSrTable>("Armour_sr.txt");
    ASSERT_EQ(looks.Count(), 2);
    const CArmourSrRecord& plate = looks.Records()[1];
    EXPECT_STREQ(plate.armourName.c_str(), "Plate");
    EXPECT_STREQ(plate.subraceName.c_str(), "Drone");
    EXPECT_EQ(plate.variant, 1);
    EXPECT_EQ(plate.actor, 1);
    EXPECT_EQ(plate.head, 0);
    EXPECT_STREQ(plate.inGame.c_str(), "tactical/models/plate.mdl");
    EXPECT_STREQ(plate.particle.c_str(), "tactical/particles/PowerShield.pgrp");

    const CTroopNameTable troops = LoadFixture<CTroopNameTable>("TroopName.txt");
    ASSERT_EQ(troops.Count(), 2);
    // The inner quotes belong to the name. They come back without the backslashes that protect
    // them in the file.
    EXPECT_STREQ(troops.Records()[1].name.c_str(), "Iron \"Bolt\"");
    EXPECT_EQ(troops.Records()[1].subrace, 2);
    EXPECT_STREQ(troops.Records()[1].subraceName.c_str(), "Drone");
}

// One valid row that the tests below alter by text search. Its spacing and line ends must match
// their search strings; CrLf converts the line ends only after the change.
const char* HUMANS = "SubRace RECORD\n"
                     "  id INT 1\n"
                     "  name STR \"Humans\"\n"
                     "  intelligent INT 1\n"
                     "  icon STR \"humans.mdl\"\n"
                     "END_OF_SubRace\n";

// A word other than the expected key, keyword or closer gives -2. A matching word followed by the
// wrong tag gives -3: "name INT 3" passes the keyword and fails on INT.
TEST(CRaceRecord, RecordLevelCodes)
{
    struct Case
    {
        const char* what;
        std::string from;
        std::string to;
        int code;
    };
    const Case cases[] = {
        {"as written", "", "", 0},
        {"keywords in another order", "  id INT 1\n  name STR \"Humans\"\n", "  name STR \"Humans\"\n  id INT 1\n", -2},
        {"name with the tag INT", "name STR \"Humans\"", "name INT 3", -3},
        {"record key", "SubRace RECORD", "SubRaces RECORD", -2},
        {"RECORD", "SubRace RECORD", "SubRace RECORDS", -3},
        {"closer", "END_OF_SubRace", "END_OF_Race", -2},
        {"keyword case", "intelligent INT", "Intelligent INT", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = HUMANS;
        // A search string that is not in HUMANS makes replace throw std::out_of_range, so a
        // mistyped case fails instead of loading unchanged text.
        if (!c.from.empty())
            text.replace(text.find(c.from), c.from.size(), c.to);
        CRaceRecord row;
        EXPECT_EQ(LoadText(row, CrLf(text)), c.code);
    }
}

// Loading is not all or nothing: on an error the caller holds a partly filled row, and only the
// code tells.
TEST(CRaceRecord, AFailedFieldKeepsWhatWasReadBeforeIt)
{
    std::string text = HUMANS;
    // 8 is the length of "icon STR". The replacement is just as long, so the quoted value after it
    // stays in place.
    text.replace(text.find("icon STR"), 8, "icon INT");
    CRaceRecord row;
    EXPECT_EQ(LoadText(row, CrLf(text)), -3);
    EXPECT_EQ(row.id, 1);
    EXPECT_STREQ(row.name.c_str(), "Humans");
    EXPECT_EQ(row.intelligent, 1);
    EXPECT_STREQ(row.icon.c_str(), "");
}

TEST(CRaceRecord, PassMaskZeroLeavesRowAndStreamUntouched)
{
    const std::string text = CrLf(HUMANS);
    TextLoader reader(text.data(), text.size());
    CMDSStream stream(&reader);
    CRaceRecord row;
    // Even with the open and close flags set, a pass mask of 0 returns success before anything is
    // consumed. The next token is therefore still the record key.
    EXPECT_EQ(row.LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, &stream, "", 0), 0);
    EXPECT_EQ(row.id, -1);
    EXPECT_STREQ(reader.ReadToken(), "SubRace");
    EXPECT_EQ(SaveText(row, 0), "");
}

// The writer puts a backslash before each quote and each backslash, so one backslash in the name
// becomes two in the file.
TEST(CRaceRecord, WritesOneLinePerFieldWithQuotedStrings)
{
    CRaceRecord row;
    row.id = 7;
    row.name = "A \"quoted\" \\ name";
    // An empty string still gets its line, because the reader expects every keyword in its fixed
    // place.
    row.icon = "";
    EXPECT_EQ(SaveText(row), CrLf("SubRace RECORD\n"
                                  "  id INT 7\n"
                                  "  name STR \"A \\\"quoted\\\" \\\\ name\"\n"
                                  "  intelligent INT 0\n"
                                  "  icon STR \"\"\n"
                                  "END_OF_SubRace\n"));
    // Reading the saved text back shows that the escapes written above are undone exactly.
    CRaceRecord again;
    ASSERT_EQ(LoadText(again, SaveText(row)), 0);
    EXPECT_STREQ(again.name.c_str(), "A \"quoted\" \\ name");
    EXPECT_STREQ(again.icon.c_str(), "");
}

}   // namespace
