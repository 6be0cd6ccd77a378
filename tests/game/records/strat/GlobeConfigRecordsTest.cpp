/*
 * Loads the globe's configuration tables (countries, cameras, neighbours, environments and areas)
 * from fixture texts, checks values and lookups, and writes them back for comparison with the same
 * texts. The tables are read with context 1, and a pass with 2 leaves the country table alone,
 * while areas also have a saved state under 2 that is laid over the configured list by position.
 * Area configuration therefore has to be loaded before its state. Edited texts then fix the error
 * codes: -2 from a record whose key does not match, and -5 from the list that holds such a record.
 */
#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/world/GeoGameStructItems.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "tests/game/records/strat/RecordTestSupport.h"
#include "tests/game/globe/GlobeArchive.h"

#include <gtest/gtest.h>

#include <string>

using namespace rectest;

namespace {
template <class Table>
int Load(Table& table, const std::string& text, int context = 1)
{
    Reading in(text);
    return table.LoadSave(13, &in.stream, "", context);
}

template <class Table>
std::string Save(Table& table)
{
    return WriteText([&](CMDSStream* s) { table.LoadSave(14, s, "", 1); });
}

// Changes the first occurrence only. A missing pattern is recorded as a test failure and the text
// comes back unchanged; EXPECT is used because gtest's ASSERT macros cannot return from a function
// that yields a value.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
}   // namespace

TEST(GlobeConfigRecords, CountriesLoadWithTheirDisplayKeys)
{
    TestServices services;
    // The text is registered under the table's prefix and the key together, whereas GetKey further
    // down gives the key without the prefix.
    services.texts["Country/007::NAME"] = "Norland Union";
    CCountryTable countries;
    ASSERT_EQ(Load(countries, Fixture("Country.txt")), 0);
    ASSERT_EQ(countries.size(), 3);
    const SubCountry& nor = countries.GetAt(0);
    EXPECT_EQ(nor.id, 7);
    EXPECT_STREQ(nor.name.c_str(), "Norland");
    EXPECT_STREQ(nor.capitol.c_str(), "NOR_01");
    EXPECT_EQ(nor.base_type, 1);
    EXPECT_EQ(nor.environ, 0);
    EXPECT_STREQ(nor._base_type_name.c_str(), "Northern base");
    EXPECT_STREQ(nor._environ_name.c_str(), "Taiga");
    EXPECT_STREQ(nor.map.c_str(), "Gui/Maps/norland.gui");
    // The key is the id padded with zeros to three characters, so 7 gives 007 and 12 gives 012. A
    // minus sign takes one of the three places, which turns -1 into -01.
    EXPECT_STREQ(nor.localized_name.GetKey().c_str(), "007::NAME");
    EXPECT_EQ(Narrow(nor.localized_name.GetText()), "Norland Union");
    EXPECT_STREQ(countries.GetAt(1).localized_name.GetKey().c_str(), "012::NAME");
    EXPECT_STREQ(countries.GetAt(2).localized_name.GetKey().c_str(), "-01::NAME");
    EXPECT_EQ(countries.GetAt(0).stream, nullptr);   // the transient reference is cleared
    EXPECT_EQ(countries.stream, nullptr);
}

TEST(GlobeConfigRecords, NameLookupsAreExactAndGiveTheFirstMatch)
{
    CCountryTable countries;
    ASSERT_EQ(Load(countries, Fixture("Country.txt")), 0);
    EXPECT_EQ(countries.FindByName("Norland"), 0);   // the first of two
    EXPECT_EQ(countries.FindByName("Sudmark"), 1);
    // The search is case-sensitive, and an empty or null name finds nothing instead of matching
    // some record.
    EXPECT_EQ(countries.FindByName("sudmark"), -1);
    EXPECT_EQ(countries.FindByName(""), -1);
    EXPECT_EQ(countries.FindByName(nullptr), -1);
    countries.AddArea(1, 4);
    countries.AddArea(1, 6);
    // The first argument is a position in the table, not a country id. With three countries 3 is
    // just past the end, and like -1 it is ignored.
    countries.AddArea(3, 9);    // no such country: nothing
    countries.AddArea(-1, 9);
    // Areas are kept in the order they were added, and only at the country they were added to.
    EXPECT_EQ(countries.GetAt(1).areas, (std::vector<int>{4, 6}));
    EXPECT_TRUE(countries.GetAt(0).areas.empty());

    CGeoEnvironTable environs;
    ASSERT_EQ(Load(environs, Fixture("Environ.txt")), 0);
    EXPECT_EQ(environs.FindByName("Desert"), 1);
    EXPECT_STREQ(environs.GetAt(1)._build_slot_name.c_str(), "Sand");
    EXPECT_EQ(environs.GetAt(1).build_slot, 1);
    EXPECT_EQ(environs.FindByName("Tundra"), -1);

    CTerNeighborTable neighbours;
    ASSERT_EQ(Load(neighbours, Fixture("TerNeighbor.txt")), 0);
    ASSERT_EQ(neighbours.size(), 2);
    EXPECT_STREQ(neighbours.GetAt(1).ter2.c_str(), "ATLANTIS");
    // Loading the names does not fill in the positions: for this row both stay at -1.
    EXPECT_EQ(neighbours.GetAt(1).ter1_index, -1);
    EXPECT_EQ(neighbours.GetAt(1).ter2_index, -1);
}

TEST(GlobeConfigRecords, OnlyTheExactNameMakesTheDefaultEventCamera)
{
    CCameraTable cameras;
    ASSERT_EQ(Load(cameras, Fixture("Camera.txt")), 0);
    ASSERT_EQ(cameras.size(), 3);
    EXPECT_FALSE(cameras.GetAt(0).is_default_event);   // "eventdefault"
    EXPECT_TRUE(cameras.GetAt(1).is_default_event);
    // FindDefaultEvent gives a position in the table, and the lower-case entry in front of it is
    // passed over.
    EXPECT_EQ(cameras.FindDefaultEvent(), 1);
    EXPECT_EQ(cameras.FindByName("Orbit"), 2);
    EXPECT_EQ(cameras.GetAt(1).dynamic, 1);
    EXPECT_EQ(cameras.GetAt(1).scene_camera_id, -1);
    EXPECT_STREQ(cameras.GetAt(2).path.c_str(), "Strategic/Cameras/orbit.cam");

    // Without the exact name there is no default.
    CCameraTable lower;
    // The quotes are part of the pattern, so a whole name is replaced. Only its case changes,
    // which is enough to lose the default.
    ASSERT_EQ(Load(lower, Replace(Fixture("Camera.txt"), "\"EventDefault\"", "\"EVENTDEFAULT\"")), 0);
    EXPECT_EQ(lower.FindDefaultEvent(), -1);
    // Read with a context other than the configuration's 1, the flag is not set either.
    CCameraTable other;
    // 3 combines the bits of 1 and 2, so the records still load. The flag is the only thing
    // withheld, since it depends on the context being exactly 1.
    ASSERT_EQ(Load(other, Fixture("Camera.txt"), 3), 0);
    EXPECT_EQ(other.size(), 3);
    EXPECT_EQ(other.FindDefaultEvent(), -1);
}

TEST(GlobeConfigRecords, TablesWrittenBackReproduceTheirFiles)
{
    // The written text has to equal the file character for character, so a change in key order,
    // indentation or number format shows up here even if values still load correctly.
    for (const char* name : {"Country.txt", "Camera.txt", "TerNeighbor.txt", "Environ.txt"}) {
        SCOPED_TRACE(name);
        std::string written;
        const std::string file = Fixture(name);
        // Each table is a type of its own, so the name selects the branch. Converting it to
        // std::string compares the characters; comparing the two pointers would not.
        if (std::string(name) == "Country.txt") {
            CCountryTable t;
            ASSERT_EQ(Load(t, file), 0);
            written = Save(t);
        } else if (std::string(name) == "Camera.txt") {
            CCameraTable t;
            ASSERT_EQ(Load(t, file), 0);
            written = Save(t);
        } else if (std::string(name) == "TerNeighbor.txt") {
            CTerNeighborTable t;
            ASSERT_EQ(Load(t, file), 0);
            written = Save(t);
        } else {
            CGeoEnvironTable t;
            ASSERT_EQ(Load(t, file), 0);
            written = Save(t);
        }
        EXPECT_EQ(written, file);
    }
}

TEST(GlobeConfigRecords, EmptyAndRepeatedLoads)
{
    CCountryTable countries;
    // A count of 0 is valid and differs from a missing count, which is refused in the crafted
    // cases below.
    EXPECT_EQ(Load(countries, "Country RECORD\r\n  ListOfCountry ARRAY 0\r\n  END_OF_ListOfCountry\r\n"
                              "END_OF_Country\r\n"),
              0);
    EXPECT_EQ(countries.size(), 0);
    ASSERT_EQ(Load(countries, Fixture("Country.txt")), 0);
    ASSERT_EQ(Load(countries, Fixture("Country.txt")), 0);
    EXPECT_EQ(countries.size(), 3);   // the second load replaces the first
    // A state-only pass reads nothing.
    EXPECT_EQ(Load(countries, "garbage", 2), 0);
    EXPECT_EQ(countries.size(), 3);
}

TEST(GlobeConfigRecords, KeyOutOfOrderEndsTheTableKeepingEarlierRecords)
{
    // The second country gives "environ" before "base_type".
    const std::string file = Fixture("Country.txt");
    // Cutting the file at the second country's id keeps the replacement away from the first
    // country, which has to stay readable. The position is also valid in the swapped text, as
    // everything before it is unchanged.
    const size_t second = file.find("id INT 12");
    std::string swapped = file.substr(0, second) +
                          Replace(file.substr(second), "base_type INT 2\r\n      environ INT 1",
                                  "environ INT 1\r\n      base_type INT 2");
    CCountryTable countries;
    EXPECT_EQ(Load(countries, swapped), -5);   // the array's element failure
    // The country completed before the failure stays in the table, so after an error the caller
    // can find it partly filled.
    ASSERT_EQ(countries.size(), 1);
    EXPECT_EQ(countries.GetAt(0).id, 7);

    // The element itself fails with the key's mismatch code.
    SubCountry one;
    // The second country's header line takes 23 characters with its line end, and the id's
    // indentation 6 more, so the header begins 29 characters before the id. Searching from 40
    // before finds this header and not the first country's.
    const size_t start = swapped.find("    SubCountry RECORD", second - 40);
    EXPECT_EQ(Load(one, swapped.substr(start)), -2);

    // The misspelt keys are the format: a corrected spelling is a mismatch.
    CCountryTable corrected;
    // The altered key belongs to the first country, so no record is completed and the table ends
    // up empty, unlike the one record kept above.
    EXPECT_EQ(Load(corrected, Replace(file, "capitol STR \"NOR_01\"", "capital STR \"NOR_01\"")), -5);
    EXPECT_EQ(corrected.size(), 0);
}

TEST(GlobeConfigRecords, CraftedTablesFailWithoutHarm)
{
    // A name of 1048576 characters, used below in a record that also breaks off right after it.
    const std::string longName(1 << 20, 'x');
    // The cases cover a negative count, a huge count with a single record begun, an overlong
    // string, a missing count, a wrong list key, another table's type and an empty text.
    const std::string cases[] = {
        "Country RECORD\r\n  ListOfCountry ARRAY -3\r\n",
        "Country RECORD\r\n  ListOfCountry ARRAY 2000000000\r\n    SubCountry RECORD\r\n",
        "Country RECORD\r\n  ListOfCountry ARRAY 1\r\n    SubCountry RECORD\r\n      id INT 1\r\n"
        "      name STR \"" + longName + "\"\r\n",
        "Country RECORD\r\n  ListOfCountry\r\n",
        "Country RECORD\r\n  ListOfCountries ARRAY 1\r\n",
        "Camera RECORD\r\n",
        "",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        CCountryTable countries;
        // Only the sign is checked, as the cases fail at different levels of the record.
        EXPECT_LT(Load(countries, text), 0);
        // A large count must not leave default records behind: the size follows what was really
        // read, not what the text announced.
        EXPECT_EQ(countries.size(), 0);
    }
}

TEST(GlobeConfigRecords, StoreLoadsTablesFromTheArchive)
{
    GlobeArchive archive;
    archive.Write("Strategic/Configs/Geosphere/Country.txt", Fixture("Country.txt"));
    archive.Write("Strategic/Configs/Geosphere/TerNeighbor.txt", Fixture("TerNeighbor.txt"));
    archive.Write("Strategic/Configs/StratGame/Environ.txt", Fixture("Environ.txt"));
    archive.Write("Strategic/Configs/StratGame/Camera.txt", Fixture("Camera.txt"));
    GeoGameStructItems store;
    EXPECT_TRUE(store.LoadAllModels());   // no application: the default
    EXPECT_EQ(store.LoadCountries("Strategic/Configs/Geosphere/Country.txt"), 0);
    // The file was written to the archive with forward slashes, so this also checks that a path
    // with backslashes reaches the same entry.
    EXPECT_EQ(store.LoadTerNeighbors("Strategic\\Configs\\Geosphere\\TerNeighbor.txt"), 0);
    EXPECT_EQ(store.LoadEnvirons("Strategic/Configs/StratGame/Environ.txt"), 0);
    EXPECT_EQ(store.LoadCameras("Strategic/Configs/StratGame/Camera.txt"), 0);
    EXPECT_EQ(store.countries.size(), 3);
    EXPECT_EQ(store.terNeighbors.size(), 2);
    EXPECT_EQ(store.environs.size(), 2);
    EXPECT_EQ(store.cameras.FindDefaultEvent(), 1);
    // A file that is not there is reported (no facility: the report returns) and fails.
    EXPECT_EQ(store.LoadCountries("Strategic/Configs/Geosphere/Nothing.txt"), -1);
    // The earlier countries survive because a file that cannot be opened fails before the table is
    // replaced.
    EXPECT_EQ(store.countries.size(), 3);
}

namespace {
std::string SaveAreas(CGeoAreas& areas, int mask)
{
    return WriteText([&](CMDSStream* s) { areas.LoadSave(14, s, "geoAreasList", mask); });
}

int LoadAreas(CGeoAreas& areas, const std::string& text, int mask)
{
    // The flag is set for saved state and left off for configuration, the same choice the other
    // helpers make for their texts.
    Reading in(text, mask == 2);
    return areas.LoadSave(13, &in.stream, "geoAreasList", mask);
}
}   // namespace

TEST(GlobeAreaRecords, ConfigurationGivesTheFileKeysAndNameKeys)
{
    TestServices services;
    services.texts["Territory/012::NAME"] = "Sud Coast";
    CGeoAreas areas;
    Reading in(Fixture("Territory.txt"));
    ASSERT_EQ(areas.LoadSave(13, &in.stream, "", 1), 0);
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[2].id, 12);
    EXPECT_STREQ(areas[2].text_id.c_str(), "SUD_02");
    // The owner read here is separate from areaeOwner, which belongs to the saved state and is not
    // touched by a configuration pass.
    EXPECT_EQ(areas[2].country, 12);
    EXPECT_EQ(areas[2].owner, 4);
    EXPECT_STREQ(areas[2].climate.c_str(), "Hot");
    EXPECT_STREQ(areas[2]._country_name.c_str(), "Sudmark");
    EXPECT_STREQ(areas[2]._owner_name.c_str(), "Cultists");
    EXPECT_STREQ(areas[2].name.GetKey().c_str(), "012::NAME");
    EXPECT_EQ(Narrow(areas[2].name.GetText()), "Sud Coast");
    EXPECT_STREQ(areas[0].name.GetKey().c_str(), "000::NAME");
    EXPECT_EQ(areas[1].areaeOwner, AREA_MUTANTS);   // state keeps its defaults
    EXPECT_EQ(areas.FindByTextId("NOR_02"), 1);
    EXPECT_EQ(areas.FindByTextId("nor_02"), -1);
    // With three areas the last position is 2, and a position past the end gives null.
    EXPECT_EQ(areas.GetArea(3), nullptr);
    // The configuration writes back as it was read.
    EXPECT_EQ(WriteText([&](CMDSStream* s) { areas.LoadSave(14, s, "", 1); }), Fixture("Territory.txt"));

    SubTerritory unnamed;
    std::string record = Fixture("Territory.txt");
    // The text runs from the first area's header to the end of the file. The single record stops
    // at its own end, so the areas that follow do not disturb it.
    record = record.substr(record.find("    SubTerritory"));
    record = Replace(record, "id INT 0", "id INT -1");
    Reading none(record);
    ASSERT_EQ(unnamed.LoadSave(13, &none.stream, "", 1), 0);
    EXPECT_STREQ(unnamed.name.GetKey().c_str(), "-01::NAME");
}

TEST(GlobeAreaRecords, StateRoundTripsByPositionAndDropsMutantInfluence)
{
    CGeoAreas areas;
    areas.resize(2);
    areas[0].areaeOwner = AREA_PLAYER;
    areas[0].conectivityMark = true;
    areas[0].mutantThreat = 2.5f;
    // A value other than 0, so that the load below can be seen to clear it.
    areas[0].mutantInfluence = 250;
    areas[0].pmd = 3;
    areas[0].missionSlots = {4, -1, -1, 9};
    areas[0].SetResource(SubTerritory::TEMPORARY, 2, 40);
    areas[1].networkDamage = 0.25f;
    const std::string text = SaveAreas(areas, 2);
    EXPECT_NE(text.find("conectivityMark BOOL"), std::string::npos);
    EXPECT_NE(text.find("areaeOwner INT 9"), std::string::npos);
    EXPECT_EQ(text.find("text_id"), std::string::npos);   // no configuration in a save

    // The configured list: three areas; the save refreshes the first two.
    CGeoAreas loaded;
    Reading config(Fixture("Territory.txt"));
    ASSERT_EQ(loaded.LoadSave(13, &config.stream, "", 1), 0);
    // This area has no counterpart in the two-area save, so the mark shows whether the load leaves
    // it alone.
    loaded[2].pmd = 5;
    ASSERT_EQ(LoadAreas(loaded, text, 2), 0);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_STREQ(loaded[0].text_id.c_str(), "NOR_01");   // configuration kept
    EXPECT_EQ(loaded[0].areaeOwner, AREA_PLAYER);
    EXPECT_TRUE(loaded[0].conectivityMark);
    EXPECT_EQ(loaded[0].mutantThreat, 2.5f);
    EXPECT_EQ(loaded[0].mutantInfluence, 0);
    EXPECT_EQ(loaded[0].missionSlots, (std::vector<int>{4, -1, -1, 9}));
    EXPECT_EQ(loaded[0].GetResourceQuantity(SubTerritory::TEMPORARY), 40);
    EXPECT_EQ(loaded[1].networkDamage, 0.25f);
    EXPECT_EQ(loaded[2].pmd, 5);   // beyond the file's count: kept
    // The load cleared the influence, so the source has to be brought to the same value before the
    // two texts can match.
    areas[0].mutantInfluence = 0;
    CGeoAreas firstTwo;
    // The loaded list has three areas and would write three records. Only the first two came from
    // the save.
    firstTwo.assign(loaded.begin(), loaded.begin() + 2);
    EXPECT_EQ(SaveAreas(firstTwo, 2), SaveAreas(areas, 2));
}

TEST(GlobeAreaRecords, SavedKeysKeepTheirSpellingAndSlotsMayBeEmpty)
{
    CGeoAreas areas;
    areas.resize(1);
    const std::string text = SaveAreas(areas, 2);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"conectivityMark", "connectivityMark"},
                                   {"areaeOwner", "areaOwner"}}) {
        SCOPED_TRACE(to);
        CGeoAreas wrong;
        wrong.resize(1);
        // A successful load would reset this to 0, so a remaining 7 shows how far the failed one
        // got.
        wrong[0].mutantInfluence = 7;
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        // The same wrong key gives -5 through the list and -2 when the area's record is read
        // directly just below.
        EXPECT_EQ(LoadAreas(wrong, changed, 2), -5);
        SubTerritory alone;
        const size_t start = changed.find("    SubTerritory");
        Reading in(changed.substr(start), true);
        EXPECT_EQ(alone.LoadSave(13, &in.stream, "", 2), -2);
        EXPECT_EQ(wrong[0].mutantInfluence, 7);   // the failing area's hook did not run
    }

    std::string noSlots = text;
    const size_t slots = noSlots.find("missionSlots ARRAY 4");
    ASSERT_NE(slots, std::string::npos) << text;
    const size_t closer = noSlots.find("\"END_OF_missionSlots\"", slots);   // a quoted closer
    // Replaces everything from the array's header up to its closing mark, so the four entries
    // vanish along with the old count. The added line end and spaces put the closing mark back on
    // its own line.
    noSlots.replace(slots, closer - slots, "missionSlots ARRAY 0\r\n      ");
    CGeoAreas empty;
    empty.resize(1);
    ASSERT_EQ(LoadAreas(empty, noSlots, 2), 0) << noSlots;
    EXPECT_TRUE(empty[0].missionSlots.empty());
    // Asking about a slot that does not exist answers false, so callers need not check the array's
    // size first.
    EXPECT_FALSE(empty[0].IsMissionSlotOccupied(0));
}

TEST(GlobeAreaRecords, StoreLoadsAreasFromTheArchive)
{
    GlobeArchive archive;
    archive.Write("Strategic/Configs/Geosphere/Territory.txt", Fixture("Territory.txt"));
    GeoGameStructItems store;
    EXPECT_EQ(store.LoadAreas("Strategic/Configs/Geosphere/Territory.txt"), 0);
    EXPECT_EQ(store.geoAreasList.FindByTextId("SUD_02"), 2);
}
