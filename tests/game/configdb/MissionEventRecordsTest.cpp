// The mission tables (phases of a template, origin and objective codes, objective texts, the
// squads of a mission) and the event and phase tables (event kinds, event sounds from the sound
// engine, phase codes).
#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/tables/MissionRecords.h"

#include "libvorrel/multimedia/NewSoundEngine.h"
#include "tests/game/configdb/ConfigTestSupport.h"
#include "tests/game/configdb/TableServices.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace configtest;

namespace {

// Only the first occurrence is exchanged, and a text without the searched words comes back
// unchanged and without an error. A test that relies on a replaced fixture value therefore has to
// check the value it put in.
std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    // std::string::replace throws out_of_range for a position past the end, so npos must not reach
    // it.
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// Collects one flag per entry of phaseList, in order, so that a comparison with a literal vector
// checks the length of the list as well as the flags.
std::vector<bool> Active(const CMissionTemplateRecord& row)
{
    std::vector<bool> active;
    for (const CMissionPhase& phase : row.phaseList)
        active.push_back(phase.active);
    return active;
}

// Derivation switches on the first entries of phaseList, as many as the row's phases says, but
// stops at the three the list holds: 0 gives none, 2 gives entries 0 and 1, 5 gives all three.
TEST(CMissionTemplateRecord, ActivatesTheFirstPhasesAndNeverMoreThanThree)
{
    CMissionTemplateTable table;
    ASSERT_EQ(LoadText(table, Fixture("MissionTemplate.txt")), 0);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(Active(table.Records()[0]), (std::vector<bool>{false, false, false}));   // phases 0
    EXPECT_EQ(Active(table.Records()[1]), (std::vector<bool>{true, true, false}));     // phases 2
    EXPECT_EQ(Active(table.Records()[2]), (std::vector<bool>{true, true, true}));      // phases 5
    EXPECT_EQ(table.Records()[2].phaseList.size(), 3u);
    // A new record starts with use at 1, as shown below, so this 0 was read from the file.
    EXPECT_EQ(table.Records()[2].use, 0);
    // "deploy_1" .. "template_phase3" fill entries 0 to 2.
    const CMissionTemplateRecord& second = table.Records()[1];
    EXPECT_EQ(second.phaseList[0].deploy, 21);
    // Entry 2 is inactive in this row, whose phases is 2, yet its deploy code is read all the
    // same: activation does not decide which fields are filled.
    EXPECT_EQ(second.phaseList[2].deploy, 23);
    EXPECT_STREQ(second.phaseList[0].templatePhase.c_str(), "maps/ruins_b/p1.txt");
    EXPECT_STREQ(second.phaseList[1].templatePhase.c_str(), "maps/ruins_b/p2.txt");
    EXPECT_STREQ(second.phaseList[2].templatePhase.c_str(), "");

    CMissionTemplateRecord fresh;
    EXPECT_EQ(fresh.use, 1);
    EXPECT_EQ(fresh.phaseList.size(), 3u);
    // A count far beyond the list must be cut to its length, otherwise the activation would write
    // past the third entry.
    fresh.phases = 1000000;
    fresh.ActivatePhases(1);
    EXPECT_EQ(Active(fresh), (std::vector<bool>{true, true, true}));
    CMissionTemplateRecord unparsed;
    unparsed.phases = 2;
    // The argument is the pass mask: 1 above activates the phases, 3 leaves the flags as they were
    // although phases is 2.
    unparsed.ActivatePhases(3);
    EXPECT_EQ(Active(unparsed), (std::vector<bool>{false, false, false}));
}

// The spelling with the capital gives 22, the lower-case one 32. The load with pass mask 3 at the
// end shows that 32 is also the code a record has before any derivation.
TEST(CMissionOriginRecord, NamesAreComparedExactly)
{
    CMissionOriginTable table;
    ASSERT_EQ(LoadText(table, Fixture("MissionOrigin.txt")), 0);
    ASSERT_EQ(table.Count(), 4);
    EXPECT_EQ(table.Records()[0].originCode, 22);   // "Tutorial"
    EXPECT_EQ(table.Records()[1].originCode, 32);   // "tutorial"
    EXPECT_EQ(table.Records()[2].originCode, 0);
    EXPECT_EQ(table.Records()[3].originCode, 31);
    CMissionOriginTable unparsed;
    ASSERT_EQ(LoadText(unparsed, Fixture("MissionOrigin.txt"), 3), 0);
    EXPECT_EQ(unparsed.Records()[0].originCode, 32);
}

// "Conquer" is not a word with a code: the 13 in the table is the value a new record starts with,
// which the second half proves by starting from 4 instead.
TEST(CObjectiveRecord, CodesOfTheNamesAndAnUnknownNameKeepsItsCode)
{
    CObjectiveTable table;
    ASSERT_EQ(LoadText(table, Fixture("Objective.txt")), 0);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Records()[0].objectiveCode, 10);   // "Base"
    EXPECT_EQ(table.Records()[1].objectiveCode, 8);    // "Aid"
    EXPECT_EQ(table.Records()[2].objectiveCode, 13);   // "Conquer"

    // Read again into a row that has a code: an unknown name keeps it.
    CObjectiveRecord row;
    row.objectiveCode = 4;
    ASSERT_EQ(LoadText(row, CrLf("SubObjective RECORD\n  id INT 3\n  name STR \"Conquer\"\nEND_OF_SubObjective\n")), 0);
    // Shows that the row really was read, so the unchanged code below is not the result of a load
    // that did nothing.
    EXPECT_EQ(row.id, 3);
    EXPECT_EQ(row.objectiveCode, 4);
}

// The test services note each lookup as table and key, which makes a cached text visible: asking
// for it again adds no entry to the list.
TEST(CObjectiveRecord, TextsAreLookedUpOnceUntilTheNextLoadAndTheBriefingEveryTime)
{
    TableServices services;
    services.texts["Objective/001::TEXT"] = "Hold the base";
    services.texts["Briefing/301::BRIEFING"] = "Brief";
    services.texts["Briefing/351::BRIEFING"] = "Brief 2";
    CObjectiveTable table;
    ASSERT_EQ(LoadText(table, Fixture("Objective.txt")), 0);
    CObjectiveRecord& base = table.Records()[0];
    EXPECT_EQ(Narrow(base.GetObjectiveText().GetText()), "Hold the base");
    EXPECT_EQ(Narrow(base.GetObjectiveText().GetText()), "Hold the base");
    // No text is registered for this key, so the key itself remains as the text. It still counts
    // as looked up.
    EXPECT_EQ(Narrow(base.GetFailText().GetText()), "001::FAIL");
    EXPECT_EQ(services.lookups, (std::vector<std::string>{"Objective/001::TEXT", "Objective/001::FAIL"}));

    // The key is put together from the arguments: 3 and 1 ask for "301::BRIEFING", 3 and 2 for
    // "351::BRIEFING", which is 50 higher.
    EXPECT_EQ(Narrow(base.GetBriefingText(3, 1).GetText()), "Brief");
    EXPECT_EQ(Narrow(base.GetBriefingText(3, 2).GetText()), "Brief 2");
    EXPECT_EQ(Narrow(base.GetBriefingText(3, 1).GetText()), "Brief");
    // Two lookups for the objective and fail texts plus three for the briefings. The third
    // briefing repeats the first key and is looked up again all the same.
    EXPECT_EQ(services.lookups.size(), 5u);

    // Any load, even one without derivation, empties the two texts.
    ASSERT_EQ(LoadText(table, Fixture("Objective.txt"), 3), 0);
    EXPECT_TRUE(table.Records()[0].objectiveText.GetKey().IsEmpty());
    EXPECT_TRUE(table.Records()[0].objectiveText.GetText().GetLength() == 0);
    // The row is fetched from the table again, not through base, because the load in between may
    // have replaced the elements base referred to.
    table.Records()[0].GetObjectiveText();
    EXPECT_EQ(services.lookups.back(), "Objective/001::TEXT");
    EXPECT_EQ(services.lookups.size(), 6u);
}

// The exchange depends on the exact spelling: "Wargot defense" with an s is renamed, "Wargot
// defence" with a c in row 1 stays. Names of other squads are left alone.
TEST(COtrsRecord, TheWargotDefenceBecomesTheMyrmecolOneOnlyWithDerivation)
{
    // Puts the word to be renamed into the first row, where the fixture has another squad.
    const std::string file = Replace(Fixture("Otrs.txt"), "\"Cultist guard\"", "\"Wargot defense\"");
    COtrsTable table;
    ASSERT_EQ(LoadText(table, file), 0);
    EXPECT_STREQ(table.Records()[0].foe1SquadName.c_str(), "Wargot Myrmecol defense");
    EXPECT_STREQ(table.Records()[1].foe1SquadName.c_str(), "Wargot defence");
    EXPECT_STREQ(table.Records()[0].friendSquadName.c_str(), "No squad");
    EXPECT_EQ(table.Records()[0].originCode, 32);
    EXPECT_EQ(table.Records()[0].envirType, 9);
    // Loading this table alone does not turn the squad's name into an index, so it is still -1.
    EXPECT_EQ(table.Records()[0].foe1SquadIndex, -1);
    COtrsTable unparsed;
    ASSERT_EQ(LoadText(unparsed, file, 3), 0);
    EXPECT_STREQ(unparsed.Records()[0].foe1SquadName.c_str(), "Wargot defense");
}

TEST(CMissionEnvirRecord, KeepsItsNamesAndStartsUnlinked)
{
    CMissionEnvirTable table;
    ASSERT_EQ(LoadText(table, Fixture("MissionEnvir.txt")), 0);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_STREQ(table.Records()[1].typeName.c_str(), "Swamp");
    EXPECT_STREQ(table.Records()[1].resourceName.c_str(), "Crystals");
    // 9 is also what GetEnvirType answers for a word outside its table, and "Swamp" is none of the
    // words it is tested with.
    EXPECT_EQ(table.Records()[1].envirType, 9);
    COrigObjectTable links;
    ASSERT_EQ(LoadText(links, Fixture("Orig_Object.txt")), 0);
    EXPECT_STREQ(links.Records()[1].objectiveName.c_str(), "Aid");
}

// "FMV" in capitals has a kind, "fmv" has none. With pass mask 3 even the row with the right
// spelling stays at EVENT_KIND_NONE, because the kind is derived and not read.
TEST(CEventRecord, KindsAreComparedExactly)
{
    CEventTable table;
    ASSERT_EQ(LoadText(table, Fixture("Event.txt")), 0);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Records()[0].eventKind, EVENT_KIND_FMV);
    EXPECT_EQ(table.Records()[1].eventKind, EVENT_KIND_NONE);   // "fmv"
    EXPECT_EQ(table.Records()[2].eventKind, EVENT_KIND_PHASE);
    EXPECT_EQ(table.Records()[1].isTutorial, 1);
    EXPECT_EQ(table.Records()[1].phase, -1);
    CEventTable unparsed;
    ASSERT_EQ(LoadText(unparsed, Fixture("Event.txt"), 3), 0);
    EXPECT_EQ(unparsed.Records()[0].eventKind, EVENT_KIND_NONE);
}

// Unlike the objective codes, which survive an unknown name, a phase code is set back to
// PHASE_NONE, so a table can be loaded again without keeping codes of earlier names.
TEST(CPhaseRecord, CodesOfTheNamesAndZeroForAnyOther)
{
    CPhaseTable table;
    ASSERT_EQ(LoadText(table, Fixture("Phase.txt")), 0);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Records()[0].phaseCode, PHASE_INTRO);   // "intro"
    EXPECT_EQ(table.Records()[1].phaseCode, PHASE_NONE);    // "Intro"
    EXPECT_EQ(table.Records()[2].phaseCode, PHASE_INTERMEZZO);
    EXPECT_FLOAT_EQ(table.Records()[1].expcoeff, 1.25f);
    // A row that had a code and now names no phase gets 0.
    table.Records()[1].phaseCode = 7;
    ASSERT_EQ(LoadText(table, Fixture("Phase.txt")), 0);
    EXPECT_EQ(table.Records()[1].phaseCode, PHASE_NONE);
    CPhaseTable unparsed;
    ASSERT_EQ(LoadText(unparsed, Fixture("Phase.txt"), 3), 0);
    EXPECT_EQ(unparsed.Records()[0].phaseCode, PHASE_NONE);
}

// Event sounds from the sound engine on OpenAL Soft's null device.
class CEventWavRecordTest : public testing::Test
{
protected:
    // The sound file has to be in the archive and the engine initialised before a test loads its
    // table, since the sounds are requested while the rows are read. A failed Init ends the set-up
    // here, and googletest then skips the test body.
    void SetUp() override
    {
        WavFormat format;
        format.dataBytes = 4410;
        m_archive.Write("opening.wav", MakeWav(format));
        m_engine.SetWatcherThread(false);
        ASSERT_TRUE(m_engine.Init(nullptr));
        m_services.engine = &m_engine;
    }
    // Runs after the test body, so the tables declared there have already released their sounds
    // while the engine was still up.
    void TearDown() override { m_engine.Shutdown(); }

    // Members are destroyed in reverse order: the services, which point to the engine, go first,
    // then the engine, then the archive with its files.
    SoundArchive m_archive;
    NewSoundEngine m_engine;
    TableServices m_services;
};

// The inner block ends the table's life before the releases are counted. Of the two rows only the
// one with a sound is released, so the count is 1.
TEST_F(CEventWavRecordTest, MakesTheSoundOfItsFileAndReleasesItWithTheTable)
{
    {
        CEventWavTable table;
        ASSERT_EQ(LoadText(table, Fixture("EventWav.txt")), 0);
        ASSERT_EQ(table.Count(), 2);
        const int sound = table.Records()[0].GetSound();
        EXPECT_NE(sound, 0);
        EXPECT_TRUE(m_engine.IsValidSound(sound));
        EXPECT_EQ(table.Records()[1].GetSound(), 0);   // no file
        // The row without a file does not even ask the services for a sound.
        EXPECT_EQ(m_services.sounds, (std::vector<std::string>{"opening.wav"}));
        EXPECT_EQ(table.Records()[0].eventIndex, -1);
        EXPECT_EQ(table.Records()[0].speakerIndex, -1);
    }
    EXPECT_EQ(m_services.releasedSounds, 1);
}

TEST_F(CEventWavRecordTest, PassMaskThreeMakesNoSound)
{
    CEventWavTable table;
    ASSERT_EQ(LoadText(table, Fixture("EventWav.txt"), 3), 0);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Records()[0].GetSound(), 0);
    // GetSound does not make up for the skipped derivation: it returns 0 without a request to the
    // services.
    EXPECT_TRUE(m_services.sounds.empty());
}

TEST_F(CEventWavRecordTest, AFileTheEngineCannotLoadLeavesTheEnginesAnswer)
{
    CEventWavTable table;
    const std::string file = Replace(Fixture("EventWav.txt"), "opening.wav", "missing.wav");
    // A sound that cannot be made is no load error: the load still returns 0 and the row keeps the
    // 0 it got for a handle.
    ASSERT_EQ(LoadText(table, file), 0);
    EXPECT_EQ(table.Records()[0].GetSound(), 0);
    // The request was made, which tells this 0 apart from that of a row without a file.
    EXPECT_EQ(m_services.sounds.size(), 1u);
}

}   // namespace
