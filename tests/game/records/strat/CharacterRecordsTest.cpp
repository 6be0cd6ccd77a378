/*
 * Saves a character to text, edits that text or leaves it alone, and loads it into a second
 * character to compare. A load reads the stored fields and then derives some values, so several
 * tests plant wrong values in the text and check that the derived ones replace them. Save, Load
 * and ReplaceLine form this path, with flag 14 for writing and 13 for reading. The fixture builds
 * the global configuration database before each of its tests and destroys it afterwards. The last
 * test reads a stored file and does without that fixture.
 */
#include "game/strat/people/CCharacter.h"

#include "game/configdb/core/GameConfigDB.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/Random.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace rectest;

namespace {

// A configuration database with the sub-races and skills the characters below use: skill j
// weighs attribute j % 6 by 1, so the hit-point skill (6) follows strength.
class CharacterRecords : public testing::Test
{
protected:
    void SetUp() override
    {
        CGameConfigDB::Create();
        // No row is added for sub-race 17, which BodyValuesAreDerivedAfterTheLoad loads as well:
        // it expects size 100 there, while the 1.5 of these rows comes out as 150 for 12 and 40.
        for (int kind : {1, 5, 12, 40}) {
            CSubRaceRecord row;
            row.subraceClass = kind;
            row.baseHp = 400;
            row.size = 1.5f;
            row.height = 1.8f;
            g_GameConfigDB->subRaceTable.Records().push_back(row);
        }
        for (int j = 0; j < SKILL_COUNT; ++j) {
            CSkillRecord row;
            row.id = j;
            // The array lets j % 6 pick a field by number, so j = 8 gives 2, dexterity. It is
            // built anew on each pass because the pointers aim into that pass's row.
            float* weights[6] = {&row.strength, &row.agility, &row.dexterity, &row.willpower,
                                 &row.intelligence, &row.perception};
            *weights[j % 6] = 1.0f;
            g_GameConfigDB->skillTable.Records().push_back(row);
        }
        services.texts["TeamManagementWnd/ID_LEVEL_SUPER_HEROIC"] = "super heroic";
        services.texts["TactGameWnd/ID_TOOLTIP_HEALTHBAR"] = "%d of %d (%d %d %d)";
        olk::SRand(5);
    }
    void TearDown() override { CGameConfigDB::Destroy(); }

    static std::string Save(CCharacter& character)
    {
        return WriteText([&](CMDSStream* s) { character.LoadSave(14, s, "character", lsmState); });
    }
    static int Load(CCharacter& character, const std::string& text)
    {
        Reading reading(text, true);
        return character.LoadSave(13, &reading.stream, "character", lsmState);
    }
    // The text with the first occurrence of a line's start replaced by another whole line.
    static std::string ReplaceLine(std::string text, const std::string& start, const std::string& line)
    {
        // This is a plain, case-sensitive text search: "hitPoints INT" does not match inside
        // "maxHitPoints INT". Indentation before the match stays.
        const size_t at = text.find(start);
        // A fatal ASSERT cannot be used in a function that returns a string, so the check is
        // followed by an early return; replace() would throw on npos.
        EXPECT_NE(at, std::string::npos) << start;
        if (at == std::string::npos)
            return text;
        // The old line break is kept, so the replacement must not bring its own.
        const size_t end = text.find('\r', at);
        return text.replace(at, end - at, line);
    }

    TestServices services;
};

}   // namespace

TEST_F(CharacterRecords, SaveLoadSaveIsByteIdentical)
{
    CCharacter character(1, 5, 2);
    character.health.AddDamage(40, 70, 12);
    // Building the tooltip fills health.info, whose text is part of the record. Without this call
    // the comparison of the two info texts below could pass on two empty strings.
    character.health.GetTooltip();
    character.stats.AddHits(7);
    character.stats.AddMisses(2);
    character.stats.timestampUnitInServiceBegin = 1234;
    character.trainings.trainings[3].StartImproving();
    character.trainings.trainings[3].Advance(5);
    character.trainings.trainings[6].level = 2;
    // The level of training 6 was written straight into the array, so the counters have to be
    // recounted before the save; levelReached1 is expected to be 1.
    character.trainings.RecountLevels();
    character.AddSkillBonus(2, 3);
    character.AddAttributeBonus(4, 1);
    character.RecomputeSkills();
    character.AddExperience(12345);
    character.pointToDistributeCount = 2;
    character.hitPoints = 777;
    const std::string first = Save(character);

    CCharacter loaded;
    ASSERT_EQ(Load(loaded, first), 0);
    // A field that is saved but not read back shows up here only if its value differs from that of
    // a fresh character. A new field therefore needs a value of its own in the setup above.
    EXPECT_EQ(Save(loaded), first);

    EXPECT_EQ(loaded.originSide, 2);
    EXPECT_EQ(loaded.subRace, 5);
    EXPECT_EQ(loaded.hitPoints, 777);
    EXPECT_EQ(loaded.stats.hitCount, 7);
    EXPECT_EQ(loaded.stats.timestampUnitInServiceBegin, 1234);
    EXPECT_EQ(loaded.health.GetDamage(1), 40);
    EXPECT_EQ(loaded.health.GetDamage(2), 70);
    EXPECT_EQ(loaded.health.GetMaxHitPoints(), character.health.GetMaxHitPoints());
    EXPECT_EQ(Narrow(loaded.health.info.GetText()), Narrow(character.health.info.GetText()));
    EXPECT_EQ(loaded.trainings.trainings[3].timeToImprove, 19);
    // The owner is a pointer, so it must lead to the character that was loaded, not to the one
    // that was saved.
    EXPECT_EQ(loaded.trainings.trainings[3].owner, &loaded);
    EXPECT_EQ(loaded.trainings.levelReached1, 1);
    EXPECT_EQ(loaded.skills[2].GetBonus(), 3);
    EXPECT_EQ(loaded.experience, 112345);
    EXPECT_EQ(loaded.pointToDistributeCount, 2);
    for (int i = 0; i < ATTRIBUTE_COUNT; ++i)
        EXPECT_EQ(loaded.attributes[size_t(i)].GetLevel(), character.attributes[size_t(i)].GetLevel());
}

TEST_F(CharacterRecords, BodyValuesAreDerivedAfterTheLoad)
{
    struct Case { int subRace; float step; float size; };
    // Each case gives a sub-race with the step length and size expected after the load. The values
    // planted in the text, 999 and 3, match none of them, so a value merely read from the text
    // fails the test.
    const Case cases[] = {{12, 30.0f, 150.0f}, {40, 75.0f, 150.0f}, {17, 45.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subRace);
        CCharacter character;
        std::string text = Save(character);
        text = ReplaceLine(text, "subRace INT", "subRace INT " + std::to_string(c.subRace));
        text = ReplaceLine(text, "normalStepLength FLT", "normalStepLength FLT 999");
        text = ReplaceLine(text, "size FLT", "size FLT 3");
        CCharacter loaded;
        ASSERT_EQ(Load(loaded, text), 0);
        EXPECT_FLOAT_EQ(loaded.normalStepLength, c.step);
        EXPECT_FLOAT_EQ(loaded.size, c.size);
    }
}

TEST_F(CharacterRecords, SkillLevelsFollowValueAndBonus)
{
    struct Case { const char* value; const char* bonus; int level; };
    // Value and bonus are added and the level is a whole number: 2.5 + 1 = 3.5 gives 4, and -3 + 1
    // = -2 gives 0. Near the upper end 19990 + 1 gives 19991, but a sum of 20000 is expected to
    // give 7.
    const Case cases[] = {{"2.5", "1", 4}, {"-3", "1", 0}, {"19999", "1", 7}, {"19990", "1", 19991}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CCharacter character;
        std::string text = Save(character);
        text = ReplaceLine(text, "value FLT", std::string("value FLT ") + c.value);
        text = ReplaceLine(text, "level INT", "level INT 99");   // the first skill's saved level
        // Searching from the start of the skills list makes the next two replacements hit its
        // first element, not an earlier line with the same key. The planted 99 must not survive as
        // the skill's level.
        const size_t skills = text.find("skills ARRAY");
        ASSERT_NE(skills, std::string::npos);
        text = text.substr(0, skills) +
               ReplaceLine(ReplaceLine(text.substr(skills), "level INT", "level INT 99"), "bonus INT",
                           std::string("bonus INT ") + c.bonus);
        CCharacter loaded;
        ASSERT_EQ(Load(loaded, text), 0);
        EXPECT_EQ(loaded.GetSkillLevel(0), c.level);
    }
}

TEST_F(CharacterRecords, AttributeTextIsCappedAfterTheLoad)
{
    CCharacter character;
    // Together these make 20010, past the cap, so the text after the load ends in 19992.
    character.attributes[0].distLevel = 19990;
    character.attributes[0].bonus = 20;
    CCharacter loaded;
    ASSERT_EQ(Load(loaded, Save(character)), 0);
    EXPECT_EQ(Narrow(loaded.attributes[0].GetText().GetText()), "super heroic + 19992");
}

TEST_F(CharacterRecords, SecondKeyOfASharedValueWins)
{
    CCharacter character;
    std::string text = Save(character);
    // The keys hitPoints and maxHitPoints fill one member, and so do levelReached2 and
    // levelReached3. The later line overwrites the earlier one, which is why 25 and 6 are expected
    // and not 10 and 4.
    text = ReplaceLine(text, "hitPoints INT", "hitPoints INT 10");
    text = ReplaceLine(text, "maxHitPoints INT", "maxHitPoints INT 25");
    text = ReplaceLine(text, "levelReached2 INT", "levelReached2 INT 4");
    text = ReplaceLine(text, "levelReached3 INT", "levelReached3 INT 6");
    CCharacter loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    EXPECT_EQ(loaded.hitPoints, 25);
    EXPECT_EQ(loaded.trainings.levelReached2, 6);

    // Both keys must be there.
    const size_t at = text.find("  maxHitPoints INT");
    std::string missing = text;
    // Takes out the whole line, from its two leading spaces through the line feed. The reader then
    // meets the following key where it expects maxHitPoints, hence the name mismatch.
    missing.erase(at, text.find('\n', at) + 1 - at);
    CCharacter other;
    EXPECT_EQ(Load(other, missing), MDS_NAME_MISMATCH);
}

TEST_F(CharacterRecords, PsionicTrainingStartsAtLevelOneAfterTheLoad)
{
    CCharacter psionic(3, 1, 0);
    // For race 3 the load has to raise this saved 0 to 1.
    psionic.trainings.trainings[11].level = 0;
    CCharacter loaded;
    ASSERT_EQ(Load(loaded, Save(psionic)), 0);
    EXPECT_EQ(loaded.race, 3);
    EXPECT_EQ(loaded.trainings.trainings[11].level, 1);
}

TEST_F(CharacterRecords, EmptyTooltipSavesNoOlderText)
{
    CCharacter character;
    character.health.GetTooltip();
    ASSERT_EQ(Save(character).find("infoSaveLoad STR \"\""), std::string::npos);
    // The tooltip text was set and saved just before, so a save that kept an older copy of it
    // would not write the empty string here.
    character.health.info.SetText(olk::CWString());
    const std::string text = Save(character);
    EXPECT_NE(text.find("infoSaveLoad STR \"\""), std::string::npos);
    CCharacter loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    EXPECT_TRUE(loaded.health.info.GetText().IsEmpty());
}

TEST_F(CharacterRecords, CraftedRecordsFailWithoutDerivingValues)
{
    CCharacter character(1, 12, 0);
    // The saved step length 12.5 differs from the 30 derived for sub-race 12, so the checks below
    // can tell a value from the text from a derived one.
    const std::string good = ReplaceLine(Save(character), "normalStepLength FLT", "normalStepLength FLT 12.5");
    struct Case { const char* start; const char* line; int code; };
    // A bad element count or a bad element inside a list is reported as MDS_ELEMENT_FAILED, while
    // a wrong list keyword, type or key gives its own code.
    const Case cases[] = {
        {"trainings ARRAY", "trainings ARRAY 99999999", MDS_ELEMENT_FAILED},
        {"skills ARRAY", "skills ARRAY -4", MDS_ELEMENT_FAILED},
        {"attributes ARRAY", "attributes PARRAY 6", MDS_NO_ARRAY},
        {"healthVec ARRAY", "healthVec ARRAY 2147483647", MDS_ELEMENT_FAILED},
        {"experience INT", "experience FLT 3", MDS_TYPE_MISMATCH},
        {"currentLevel INT", "currentLevel INT 12abc", MDS_TYPE_MISMATCH},
        {"pointToDistributeCountTotal INT", "pointsTotal INT 1", MDS_NAME_MISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CCharacter loaded;
        // A load that fails before it reaches this field leaves the constructor's value; one that
        // fails later leaves 12.5. Both are accepted.
        const float stepBefore = loaded.normalStepLength;
        const int code = Load(loaded, ReplaceLine(good, c.start, c.line));
        EXPECT_EQ(code, c.code);
        // No post-load step ran: the body values are the stream's or the old ones, never derived.
        EXPECT_TRUE(loaded.normalStepLength == 12.5f || loaded.normalStepLength == stepBefore);
        EXPECT_NE(loaded.normalStepLength, 30.0f);
    }
    // A skill whose value is no number fails in its element.
    const size_t skills = good.find("skills ARRAY");
    const std::string badSkill =
        good.substr(0, skills) + ReplaceLine(good.substr(skills), "value FLT", "value FLT abc");
    CCharacter loaded;
    EXPECT_EQ(Load(loaded, badSkill), MDS_ELEMENT_FAILED);
}

TEST_F(CharacterRecords, ShortSavedListsAreSafeToUse)
{
    CCharacter character;
    std::string text = Save(character);
    // Two health layers and no skills or attributes at all.
    const size_t vec = text.find("healthVec ARRAY");
    const size_t vecEnd = text.find("\"END_OF_healthVec\"");
    // The count must match the entries that follow, and the list's closing line stays in place
    // after them.
    text.replace(vec, vecEnd - vec, "healthVec ARRAY 2\r\n    INT 50\r\n    INT 10\r\n    ");
    for (const char* list : {"attributes", "skills"}) {
        const size_t from = text.find(std::string(list) + " ARRAY");
        const std::string closer = std::string("END_OF_") + list;
        const size_t to = text.find(closer, from);
        text.replace(from, to - from, std::string(list) + " ARRAY 0\r\n  ");
    }
    CCharacter loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    EXPECT_TRUE(loaded.skills.empty());
    EXPECT_EQ(loaded.health.GetMaxHitPoints(), 1);   // fewer than seven skills
    // The two saved layers are filled up to five by the load, so the Heal call on layer 3 below
    // has an entry to work on.
    EXPECT_EQ(loaded.health.healthVec.size(), 5u);
    // With an empty list the lookup does not index it but answers 20000; a missing attribute
    // answers level 0 and cannot be raised.
    EXPECT_EQ(loaded.GetSkillLevel(6), 20000);
    loaded.RecomputeSkills();
    EXPECT_EQ(loaded.GetAttribute(3).GetLevel(), 0);
    EXPECT_FALSE(loaded.RaiseAttribute(0));
    loaded.health.Heal(3, 1.0f);
    EXPECT_EQ(Narrow(loaded.GetAccuracyText().GetText()), "-");
}

TEST(CharacterRecordFile, SavedCharacterLoadsAndSavesBack)
{
    TestServices services;
    const std::string file = Fixture("character.txt");
    ASSERT_FALSE(file.empty());
    CCharacter character;
    {
        Reading reading(file, true);
        ASSERT_EQ(character.LoadSave(13, &reading.stream, "", lsmState), 0);
    }
    EXPECT_EQ(character.race, 3);
    EXPECT_EQ(character.subRace, 12);
    EXPECT_FLOAT_EQ(character.normalStepLength, 30.0f);
    EXPECT_EQ(character.trainings.trainings[11].level, 1);
    EXPECT_TRUE(character.trainings.trainings[2].IsImproving());
    EXPECT_EQ(character.skills[3].GetBonus(), 2);
    // Since the output must equal the file, the file has to hold values that the steps after a
    // load leave unchanged, such as level 1 for training 11 with race 3.
    EXPECT_EQ(WriteText([&](CMDSStream* s) { character.LoadSave(14, s, "", lsmState); }), file);
}
