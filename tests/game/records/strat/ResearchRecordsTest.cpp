/*
 * Sends research trees, technologies, prerequisites and technology descriptions through LoadSave
 * and checks both the text written and the objects read back. Direction 14 writes and 13 reads;
 * the last argument picks the content: 1 for configuration, 2 for state, 3 for both. The fixture
 * fills the tree from configuration first, because a state save holds no ids and its elements are
 * matched by position. Tests then change the tree or the text and load state over it. A successful
 * state load also derives values from the flags, such as the squad capacity handed to the owner.
 */
#include "game/strat/economy/CResearch.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/game/records/strat/RecordTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace rectest;
using olk::CAString;

namespace {

// Keeps the last squad capacity the tree reports. The start value -1 differs from both results the
// tests expect, 5 and 7, so it shows that no report came.
struct Owner : IResearchOwner
{
    void SetActiveSquadCapacity(int value) override { capacity = value; }
    int capacity = -1;
};

// A research tree read from the two configuration fixtures as the strategic game reads them.
class ResearchRecords : public testing::Test
{
protected:
    // Both files must be written before they are loaded, and both loads use content 1. A failed
    // ASSERT here keeps the test body from running, so the tests can count on a loaded tree. The
    // texts are registered under a section such as "Item/", which is not part of a display name's
    // key.
    void SetUp() override
    {
        services.texts["Item/005::NAME"] = "Larger capsule";
        services.texts["Building/012::NAME"] = "Capsule yard";
        WriteFile("Research.txt", Fixture("Research.txt"));
        WriteFile("Technology.txt", Fixture("Technology.txt"));
        research.owner = &owner;
        ASSERT_EQ(LoadRecordFile(&fs, CAString("Research.txt"), research.researchTemplates, 1), 0);
        ASSERT_EQ(LoadRecordFile(&fs, CAString("Technology.txt"), research.technologies, 1), 0);
    }

    // Writes state content under the key "research", which the tests must pass again when they
    // read the text back. The result of LoadSave is dropped, so callers judge a save by its text.
    std::string SaveState()
    {
        return WriteText([&](CMDSStream* s) { research.LoadSave(14, s, "research", 2); });
    }

    ScratchFolder folder;
    olk::CVirtualFileSystem fs;
    TestServices services;
    // The tree holds a plain pointer to this object. Members are destroyed in reverse order, so
    // declaring the owner first keeps it alive until the tree is gone.
    Owner owner;
    CResearch research;
};

TEST_F(ResearchRecords, ConfigurationGivesKindsNamesAndAvailability)
{
    const CResearchList& list = research.researchTemplates;
    ASSERT_EQ(list.size(), 3u);
    // A technology shows its plain name; an item its translated "%03d::NAME".
    EXPECT_EQ(list[0].kind, 1);
    EXPECT_EQ(Narrow(list[0].displayName.GetText()), "Basic weapons");
    EXPECT_TRUE(list[0].isAvailable);   // id 0
    EXPECT_FALSE(list[0].listed);
    EXPECT_EQ(list[1].kind, 3);
    // The number 5 padded to three digits gives "005", so the key is "005::NAME" and its text is
    // the one registered as "Item/005::NAME".
    EXPECT_STREQ(list[1].displayName.GetKey().c_str(), "005::NAME");
    EXPECT_EQ(Narrow(list[1].displayName.GetText()), "Larger capsule");
    EXPECT_FALSE(list[1].isAvailable);
    EXPECT_EQ(Narrow(list[2].displayName.GetText()), "Plasma rifle");   // invisible item

    const CTechnologyList& techs = research.technologies;
    ASSERT_EQ(techs.size(), 2u);
    EXPECT_STREQ(techs[0].buildingText.GetKey().c_str(), "012::NAME");   // from its building
    EXPECT_EQ(Narrow(techs[0].buildingText.GetText()), "Capsule yard");
    EXPECT_EQ(techs[0].purposeKind, 2);
    EXPECT_EQ(techs[1].purposeKind, 4);   // "magic" leaves it
    EXPECT_EQ(techs[0].researchTime, 48.0f);
    // Comes from the hook that follows a configuration load, not from the file: a constructable
    // part has no fields in content 1. A load with both content bits leaves the flag false.
    EXPECT_TRUE(techs[0].onHold);
    EXPECT_FALSE(techs[0].inConstruction);
    EXPECT_STREQ(techs[1].researchName.c_str(), "Plasma rifle");
}

// The expected strings include the indentation, so they check nesting as well as values. Each
// change below is made in memory after the configuration load, and has to appear in the state
// text.
TEST_F(ResearchRecords, StateSaveHoldsOnlyStateKeysByPosition)
{
    research.researchTemplates[1].isAvailable = true;
    research.technologies[1].progress = 99;
    research.technologies[1].timeDivider = 2.5f;
    std::string text = SaveState();
    // The first element is TRUE because configuration made id 0 available; the flag set above
    // belongs to the second. The closing line follows directly, so isAvailable is the whole state
    // of a template.
    EXPECT_NE(text.find("research SubTechnology RECORD\r\n"
                        "  researchTemplateList Research RECORD\r\n"
                        "    ListOfResearch ARRAY 3\r\n"
                        "      SubResearch RECORD\r\n"
                        "        isAvailable BOOL TRUE\r\n"
                        "      END_OF_SubResearch\r\n"),
              std::string::npos)
        << text;
    // The field sits at column ten, written as one tab and two spaces, while the line above it at
    // column eight keeps its spaces. The speed is the default, as nothing here sets it.
    EXPECT_NE(text.find("      SubTechnology RECORD\r\n"
                        "        constructable Constructable RECORD\r\n"
                        "\t  constructionSpeed INT 12096000\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("progress INT 99\r\n"), std::string::npos);
    EXPECT_NE(text.find("timeDivider FLT 2.5\r\n"
                        "        researchTemplateStringId STR \"Plasma rifle\"\r\n"),
              std::string::npos)
        << text;
    // Neither form of an id key may appear. Without ids a reader can pair saved elements with
    // templates by position alone, so the order of the configuration lists matters to old saves.
    EXPECT_EQ(text.find("\"id\""), std::string::npos);
    EXPECT_EQ(text.find(" id INT"), std::string::npos);
}

// Runs once for each value of the flag. The receiving tree starts with the opposite value and its
// own owner at -1, so both the flag and the capacity checked afterwards must come from the load.
TEST_F(ResearchRecords, StateLoadSetsSquadCapacityFromBiggerCapsula)
{
    for (bool available : {true, false}) {
        SCOPED_TRACE(available);
        research.researchTemplates[1].isAvailable = available;
        std::string text = SaveState();
        CResearch fresh;
        Owner freshOwner;
        fresh.owner = &freshOwner;
        // Names and ids are not in the state text, so the receiving tree needs the configuration
        // lists before it can load state.
        fresh.researchTemplates = research.researchTemplates;
        fresh.technologies = research.technologies;
        fresh.researchTemplates[1].isAvailable = !available;
        Reading in(text, true);
        ASSERT_EQ(fresh.LoadSave(13, &in.stream, "research", 2), 0);
        EXPECT_EQ(fresh.researchTemplates[1].isAvailable, available);
        // The capacity is derived after reading: 7 when the second template is available, 5 when
        // it is not.
        EXPECT_EQ(freshOwner.capacity, available ? 7 : 5);
        // The template's name came from the configuration, not the save.
        EXPECT_STREQ(fresh.researchTemplates[1].name.c_str(), "Bigger capsula");
    }
}

// The flag is cleared in memory and the save is read back into the same tree, so a true value
// afterwards can only have been set by the load itself.
TEST_F(ResearchRecords, IdZeroIsAvailableWhateverTheSaveSays)
{
    research.researchTemplates[0].isAvailable = false;
    std::string text = SaveState();
    ASSERT_NE(text.find("isAvailable BOOL FALSE"), std::string::npos);
    Reading in(text, true);
    ASSERT_EQ(research.LoadSave(13, &in.stream, "research", 2), 0);
    EXPECT_TRUE(research.researchTemplates[0].isAvailable);
}

// Covers a save whose lists differ in length from the tree's: three technologies against two, and
// two templates against three. Surplus saved elements are appended, and tree elements past the end
// of the saved list are left as they are.
TEST_F(ResearchRecords, StateLoadAppendsExtraElementsAndKeepsMissingOnes)
{
    CResearch bigger = research;
    // The copy shares the owner pointer. Clearing it keeps the copy from reporting to the
    // fixture's owner, whose capacity is checked at the end.
    bigger.owner = nullptr;
    bigger.technologies.emplace_back();
    bigger.technologies.back().progress = 7;
    bigger.researchTemplates.resize(2);   // fewer templates in the save
    bigger.researchTemplates[1].isAvailable = true;
    std::string text =
        WriteText([&](CMDSStream* s) { bigger.LoadSave(14, s, "research", 2); });
    // Set after the save was written, and on the template that the save lacks, so the value can
    // survive only if the load leaves that element alone.
    research.researchTemplates[2].isAvailable = true;
    Reading in(text, true);
    ASSERT_EQ(research.LoadSave(13, &in.stream, "research", 2), 0);
    ASSERT_EQ(research.technologies.size(), 3u);
    EXPECT_EQ(research.technologies[2].progress, 7);
    EXPECT_EQ(research.technologies[2].id, 0);   // state keys only
    EXPECT_TRUE(research.researchTemplates[2].isAvailable);   // kept
    // The second template was unavailable in this tree and available in the save, so 7 shows that
    // the capacity follows the loaded flag.
    EXPECT_EQ(owner.capacity, 7);
}

// With the second template available, the first technology's requirement is met and the second's
// is not. The load announces the first, and must leave the second announced although its condition
// fails.
TEST_F(ResearchRecords, AnnouncedIsSetNeverCleared)
{
    research.technologies[0].prerequisites.resize(1);
    research.technologies[0].prerequisites[0].kind = PREREQUISITE_REQUIRED;   // needs "Bigger capsula"
    // An index into researchTemplates, not an id; 1 is "Bigger capsula".
    research.technologies[0].prerequisites[0].researchIndex = 1;
    research.technologies[1].prerequisites.resize(1);
    research.technologies[1].prerequisites[0].kind = PREREQUISITE_NEGATIVE;   // needs it not available
    research.technologies[1].prerequisites[0].researchIndex = 1;
    research.researchTemplates[1].isAvailable = true;
    std::string text = SaveState();
    // Done after the save, so the text cannot be the source of this flag.
    research.technologies[1].announced = true;
    Reading in(text, true);
    ASSERT_EQ(research.LoadSave(13, &in.stream, "research", 2), 0);
    EXPECT_TRUE(research.technologies[0].announced);
    EXPECT_TRUE(research.technologies[1].announced);   // not cleared
    // A technology with no prerequisites counts as having its requirements met.
    CTechnology plain;
    EXPECT_TRUE(plain.RequiredMet());
}

// Content 3 puts configuration fields such as id and state fields such as progress in one record.
// The building number 12 would give the key "012::NAME" after a configuration load, but here the
// key stays empty.
TEST_F(ResearchRecords, TechnologyWithBothBitsReadsBothAndSkipsItsHook)
{
    CTechnology technology;
    technology.id = 9;
    technology.building = 12;
    technology.progress = 5;
    std::string text = WriteText([&](CMDSStream* s) { technology.LoadSave(14, s, "", 3); });
    CTechnology back;
    Reading in(text);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "", 3), 0);
    EXPECT_EQ(back.id, 9);
    EXPECT_EQ(back.progress, 5);
    EXPECT_FALSE(back.onHold);                       // no hook with both bits
    EXPECT_EQ(back.buildingText.GetKey().GetLength(), 0);
}

// Content 1 succeeds with no output, so a caller may save a part without checking the mask first.
// Content 2 writes five fields in a fixed order, defaults included.
TEST(ConstructableRecord, WritesNothingWithoutTheStateBit)
{
    CConstructable part;
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(part.LoadSave(14, s, "c", 1), 0); }), "");
    part.progress = 3;
    part.onHold = true;
    std::string text = WriteText([&](CMDSStream* s) { part.LoadSave(14, s, "c", 2); });
    EXPECT_EQ(text,
              "c Constructable RECORD\r\n  constructionSpeed INT 12096000\r\n"
              "  totalCost INT 725760000\r\n  progress INT 3\r\n  onHold BOOL TRUE\r\n"
              "  inConstruction BOOL FALSE\r\nEND_OF_Constructable\r\n");
    CConstructable back;
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "c", 2), 0);
    EXPECT_EQ(back.progress, 3);
    EXPECT_TRUE(back.onHold);
}

// Spoils the last isAvailable key with one of equal length. The list answers with
// MDS_ELEMENT_FAILED in place of the element's own code, and the owner hears nothing because the
// capacity is derived only after a complete read.
TEST_F(ResearchRecords, FailingElementEndsTheListAndSkipsTheTreeHook)
{
    std::string text = SaveState();
    text.replace(text.rfind("isAvailable"), 11, "isAvailablx");
    owner.capacity = -1;
    Reading in(text, true);
    EXPECT_EQ(research.LoadSave(13, &in.stream, "research", 2), MDS_ELEMENT_FAILED);
    EXPECT_EQ(owner.capacity, -1);
}

// The kind is never set on the rows written, so the kinds checked later are derived from the type
// text on reading. Offsetting prerequisite by 10 keeps it distinct from technology in every row.
TEST(PrerequisiteRecords, RoundTripWithKindsAndByteIdenticalSave)
{
    CPrerequisiteList list;
    const char* const types[] = {"Req", "Vis", "Neg", "Hlp", "req", ""};
    for (int k = 0; k < 6; ++k) {
        CPrerequisite row;
        row.technology = k;
        row.prerequisite = 10 + k;
        row.type = types[k];
        row._technology_name = "Lasers";
        row._prerequisite_name = "Optics";
        list.push_back(row);
    }
    std::string text = WriteText([&](CMDSStream* s) { EXPECT_EQ(list.LoadSave(14, s, "", 1), 0); });
    EXPECT_NE(text.find("Preq RECORD\r\n  ListOfPreq ARRAY 6\r\n    SubPreq RECORD\r\n      technology INT 0\r\n"
                        "      prerequisite INT 10\r\n      type STR \"Req\"\r\n"
                        "      _technology_name STR \"Lasers\"\r\n      _prerequisite_name STR \"Optics\"\r\n"),
              std::string::npos)
        << text;
    CPrerequisiteList back;
    back.resize(9);   // the list is cleared before it is read
    Reading in(text);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "", 1), 0);
    ASSERT_EQ(back.size(), 6u);
    // "Req", "Vis", "Neg" and "Hlp" give 1 to 4. The match is case-sensitive, so "req" gives 0, as
    // does an empty type.
    const int kinds[] = {1, 2, 3, 4, 0, 0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(back[size_t(k)].kind, kinds[k]) << k;
        EXPECT_EQ(back[size_t(k)].prerequisite, 10 + k);
    }
    // The type text itself is kept, so even rows of kind 0 are written back unchanged.
    EXPECT_EQ(WriteText([&](CMDSStream* s) { back.LoadSave(14, s, "", 1); }), text);
}

// An empty list is still written, with a count of 0, and reads back as empty.
TEST(PrerequisiteRecords, EmptyListsRoundTripAndStateContentHoldsNothing)
{
    CPrerequisiteList preqs;
    CTechDescList descriptions;
    std::string preqText = WriteText([&](CMDSStream* s) { preqs.LoadSave(14, s, "", 1); });
    std::string descText = WriteText([&](CMDSStream* s) { descriptions.LoadSave(14, s, "", 1); });
    EXPECT_NE(preqText.find("ListOfPreq ARRAY 0"), std::string::npos) << preqText;
    Reading preqIn(preqText);
    ASSERT_EQ(preqs.LoadSave(13, &preqIn.stream, "", 1), 0);
    EXPECT_TRUE(preqs.empty());
    Reading descIn(descText);
    ASSERT_EQ(descriptions.LoadSave(13, &descIn.stream, "", 1), 0);
    EXPECT_TRUE(descriptions.empty());
    // The lists are filled first, so the empty output below is due to the state mask and not to a
    // lack of rows.
    preqs.resize(2);
    descriptions.resize(2);
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(preqs.LoadSave(14, s, "p", 2), 0); }), "");
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(descriptions.LoadSave(14, s, "d", 2), 0); }), "");
}

// The flag is not a field of the record: it is derived on reading by comparing _cond_tech_name
// with one fixed phrase.
TEST(TechDescRecords, RoundTripDerivesTheUnresearchableFlag)
{
    CTechDescList list;
    const char* const conditions[] = {"Unresearchable technology", "Optics", "unresearchable technology"};
    for (int k = 0; k < 3; ++k) {
        CTechDescription row;
        row.id = 20 + k;
        row._technology_name = "Lasers";
        row._cond_tech_name = conditions[k];
        row._head_name = "Weapons";
        list.push_back(row);
    }
    std::string text = WriteText([&](CMDSStream* s) { list.LoadSave(14, s, "", 1); });
    EXPECT_NE(text.find("    SubTechDesc RECORD\r\n      id INT 20\r\n"
                        "      _technology_name STR \"Lasers\"\r\n"
                        "      _cond_tech_name STR \"Unresearchable technology\"\r\n"
                        "      _head_name STR \"Weapons\"\r\n"),
              std::string::npos)
        << text;
    CTechDescList back;
    Reading in(text);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "", 1), 0);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(back[0].unresearchable);
    EXPECT_FALSE(back[1].unresearchable);
    EXPECT_FALSE(back[2].unresearchable);   // exact, case-sensitive
    EXPECT_STREQ(back[0]._head_name.c_str(), "Weapons");
    EXPECT_EQ(WriteText([&](CMDSStream* s) { back.LoadSave(14, s, "", 1); }), text);
}

// Fields are read in the order they are written. Here _technology_name stands where id is due, and
// the read must report failure; no particular code is required.
TEST(TechDescRecords, AFieldOutOfOrderEndsTheRead)
{
    const std::string text = "TechDesc RECORD\r\n ListOfTechDesc ARRAY 1\r\n  SubTechDesc RECORD\r\n"
                             "   _technology_name STR \"Lasers\"\r\n   id INT 3\r\n";
    CTechDescList back;
    Reading in(text);
    EXPECT_NE(back.LoadSave(13, &in.stream, "", 1), 0);
}

}   // namespace
