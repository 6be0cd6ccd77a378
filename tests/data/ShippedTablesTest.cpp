// The configuration tables of the packed game data, each read by the reader the game uses for it,
// with no report; the names by which the tables refer to one another resolve, and a reference that
// breaks is told by its name; the sounds the tables name are those the sound generator makes; the
// texts the rows look up are there in both languages.
#include "tools/datacheck/ShippedTables.h"

#include "game/configdb/tables/NameTables.h"
#include "game/shell/screens/CGUIMapList.h"
#include "game/shell/screens/COptionList.h"
#include "tools/keymapgen/KeyMapTable.h"
#include "tools/soundgen/SoundArt.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/LocalizationPack.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/data/ShippedPackTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* s_reports = nullptr;

int CollectReport(uint32_t, const char* text, void*)
{
    if (s_reports)
        s_reports->push_back(text ? text : "");
    return 0;
}

// The packed data, read inside a returning report scope with every report kept.
class ShippedTables : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!olk::LogFacility::GetCurrent())
            facility = std::make_unique<olk::LogFacility>(nullptr, CollectReport, "test");
        s_reports = &reports;
        archive = std::make_unique<olk::CFatVirtualFileSystem>((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(),
                                                               olk::VFS_READ);
        ASSERT_TRUE(archive->IsValid());
        failed = datacheck::LoadShippedTables(archive.get(), tables);
    }
    void TearDown() override
    {
        s_reports = nullptr;
        facility.reset();
    }

    std::unique_ptr<olk::LogFacility> facility;
    olk::CAssertReturnScope scope;
    std::vector<std::string> reports;
    std::unique_ptr<olk::CFatVirtualFileSystem> archive;
    datacheck::ShippedTables tables;
    std::vector<std::string> failed;
};

template <class Rows>
std::vector<std::string> Names(const Rows& rows)
{
    std::vector<std::string> names;
    for (const auto& row : rows)
        names.push_back(row.name.c_str() ? row.name.c_str() : "");
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(ShippedTables, EveryTableReadsWithNoReport)
{
    EXPECT_TRUE(failed.empty()) << testing::PrintToString(failed);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
    EXPECT_EQ(datacheck::TableFiles().size(), 52u);
    for (const std::string& path : datacheck::TableFiles())
        EXPECT_EQ(archive->FileExists(path.c_str()), 1) << path;
}

// The world the tables describe: what the game's fixed name tables and callers rely on.
// The squads that fight in a mission (the enemy squads of every origin and territory) hold only units
// whose race gets animation folders: humans, Wargots, none of the Laputans (race kind 9).
TEST_F(ShippedTables, EveryEnemySquadHoldsUnitsThatCanBeAnimated)
{
    const auto row = [](const auto& rows, const olk::CAString& name) -> decltype(&rows[0]) {
        for (const auto& r : rows)
            if (r.name == name)
                return &r;
        return nullptr;
    };
    int squads = 0;
    for (const COtrsRecord& otrs : tables.otrs.Records())
        for (const olk::CAString* squad : {&otrs.foe1SquadName, &otrs.foe2SquadName})
            for (const CSquadUnitRecord& member : tables.squadUnit.Records()) {
                if (!(member.squadName == *squad))
                    continue;
                ++squads;
                SCOPED_TRACE(std::string(otrs.originName.c_str()) + ": " + squad->c_str() + ": " +
                             member.unitName.c_str());
                const auto* unit = row(tables.unit.Records(), member.unitName);
                ASSERT_NE(unit, nullptr);
                const auto* subRace = row(tables.subRace.Records(), unit->subraceName);
                ASSERT_NE(subRace, nullptr);
                const int kind = GetRaceCode(subRace->raceName);
                EXPECT_TRUE(kind >= 1 && kind <= 10 && kind != 9)
                    << "race " << subRace->raceName.c_str() << " kind " << kind;
            }
    EXPECT_GT(squads, 0);
}

TEST_F(ShippedTables, TheWorldHoldsWhatTheGameLooksFor)
{
    // The peoples of the world, and a race for each owner of an area that a mission names (the
    // humans, cyborgs, psionics, cultists and mutants, and none for the story's own places), and
    // the Starghosts, whose obelisk warden a Kill mission sends the squad after, and the drones the
    // player assembles in the equipment screen.
    std::set<int> raceCodes;
    for (const CRaceRecord& race : tables.race.Records())
        raceCodes.insert(race.raceCode);
    EXPECT_EQ(raceCodes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 11}));
    EXPECT_EQ(raceCodes.size(), size_t(tables.race.Count()));
    EXPECT_TRUE(Contains(Names(tables.subRace.Records()), "Kelvor"));
    EXPECT_TRUE(Contains(Names(tables.squad.Records()), "No squad"));
    EXPECT_GE(tables.equipment.Count(), 12);
    // Every fire-mode word has its Mode row.
    for (const char* word : {"none", "single", "burst", "throw", "place", "heal", "stab", "activate", "scan", "cloak",
                             "auto", "underbarrel", "fling", "alien_distant", "alien_close"})
        EXPECT_TRUE(Contains(Names(tables.mode.Records()), word)) << word;
    // The tutorial topics stand in the order of their numbers, the index being the topic number.
    const std::vector<std::string> topics = {
        "Strat Main Welcome", "Strat Main Resources", "Strat Main Tracks", "Strat Main Initiating missions",
        "Strat Equip Team management", "Strat Equip Level-up", "Strat Equip Composing items", "Strat Equip Implants",
        "Strat Equip Psi equipment", "Strat Equip Drones", "Strat Produce Introduction", "Tact Deploy Basics",
        "Tact Main Orders", "Tact Main Combat", "Tact Main Face panel", "Tact Main Health", "Tact Main Spotting",
        "Tact Main Aura", "Tact Main Advanced orders", "Tact Main Viewing modes", "Tact Main Mines",
        "Tact Map Overview", "Tact Main Teleport", "Tact Main Protect", "Tact Main Rescue", "Tact Main Capture"};
    EXPECT_EQ(Names(tables.tutorial.Topics()), topics);
    for (int k = 0; k < tables.tutorial.Count(); ++k)
        EXPECT_EQ(tables.tutorial.GetTopic(k).topicNumber, k) << topics[size_t(k)];
    // The strategic game asks the inventory templates for kind 0.
    ASSERT_GT(tables.inventory.Count(), 0);
    EXPECT_NE(tables.inventory.FindById(0), nullptr);
    EXPECT_FALSE(datacheck::ExclamationFiles(tables).empty());
}

TEST_F(ShippedTables, NoReferenceDangles)
{
    ASSERT_TRUE(failed.empty());
    const std::vector<std::string> dangling = datacheck::DanglingReferences(tables, archive.get());
    EXPECT_TRUE(dangling.empty()) << testing::PrintToString(dangling);
}

// One broken reference of each kind: the check names it, and only it.
TEST_F(ShippedTables, ABrokenReferenceIsToldByItsName)
{
    ASSERT_TRUE(failed.empty());
    struct Case
    {
        const char* what;
        void (*breakIt)(datacheck::ShippedTables&);
        const char* expected;
    };
    const Case cases[] = {
        {"sub-race race", [](datacheck::ShippedTables& t) { t.subRace.Records()[0].raceName = "Nobody"; },
         "_race_name \"Nobody\" names no Race"},
        {"sub-race head",   // the one head of the Grunt body, which no actor wears
         [](datacheck::ShippedTables& t) {
             auto& heads = t.head.Records();
             heads.erase(std::remove_if(heads.begin(), heads.end(),
                                        [](const CHeadRecord& head) { return head.subraceName == "Grunt"; }),
                         heads.end());
         },
         "SubRace \"Grunt\": head 1 but no Head names it"},
        {"sub-race arm", [](datacheck::ShippedTables& t) { t.subRace.Records()[0].arm = 1; },
         "SubRace \"Male\": arm 1 but no Arm names it"},
        {"sub-race leg", [](datacheck::ShippedTables& t) { t.subRace.Records()[1].leg = 1; },
         "SubRace \"Female\": leg 1 but no Leg names it"},
        {"squad unit's squad", [](datacheck::ShippedTables& t) { t.squadUnit.Records()[0].squadName = "Lost band"; },
         "_squad_name \"Lost band\" names no Squad"},
        {"squad unit's unit", [](datacheck::ShippedTables& t) { t.squadUnit.Records()[0].unitName = "Lost soul"; },
         "_unit_name \"Lost soul\" names no Unit"},
        {"armour sound material",
         [](datacheck::ShippedTables& t) {
             for (Equipment& item : t.equipment.Records())
                 if (item.armour) {
                     // Parts are shared between copies of a definition: break a copy of its own.
                     item.armour = std::make_shared<Armours>(*item.armour);
                     item.armour->soundMaterialName = "Felt";
                     return;
                 }
         },
         "sound_material \"Felt\" names no soundmaterial"},
        {"exclamation wav", [](datacheck::ShippedTables& t) { t.soldierVoice.Records()[0].sign = "zz"; },
         "exclamation sound \"Share/Sound/Wavs/Exclamation/zz_"},
        {"enemy exclamation wav", [](datacheck::ShippedTables& t) { t.subRace.Records()[2].exclamId = 97; },
         "exclamation sound \"Share/Sound/Wavs/ExclamEnemy/E97_"},
        {"unit definition file",
         [](datacheck::ShippedTables& t) { t.unitPhase.Records()[0].equipcfg = "Share/Configs/Units/Definitions/lost.txt"; },
         "equipcfg \"Share/Configs/Units/Definitions/lost.txt\": the file is not in the data"},
        {"unit definition of another body",   // the raider's first row given the farmers' file
         [](datacheck::ShippedTables& t) {
             t.unitPhase.Records()[0].equipcfg = "Share/Configs/Units/Definitions/farmer_plain.txt";
         },
         "Unit_Phase \"Kelvor raider/intro\": equipcfg \"Share/Configs/Units/Definitions/farmer_plain.txt\": "
         "soldier 1 is of race 1 and sub-race class 1, not a \"Kelvor\""},
        {"unit definition missing",
         [](datacheck::ShippedTables& t) { t.unitPhase.Records()[0].equipcfg = ""; },
         "Unit_Phase \"Kelvor raider/intro\": equipcfg names no unit definition"},
        {"fighting squad without units",
         [](datacheck::ShippedTables& t) {
             auto& members = t.squadUnit.Records();
             members.erase(std::remove_if(members.begin(), members.end(),
                                          [](const CSquadUnitRecord& row) { return row.squadName == "Cinder road gang"; }),
                           members.end());
         },
         "Squad \"Cinder road gang\": an Otrs row names it but no Squad_Unit row fills it"},
        {"fighting unit without a phase",
         [](datacheck::ShippedTables& t) {
             auto& rows = t.unitPhase.Records();
             rows.erase(std::remove_if(rows.begin(), rows.end(),
                                       [](const CUnitPhaseRecord& row) {
                                           return row.unitName == "Kelvor chieftain" && row.phaseName == "Outro";
                                       }),
                        rows.end());
         },
         "Unit \"Kelvor chieftain\": no Unit_Phase row gives it a definition in phase \"Outro\""},
        {"Otrs squad", [](datacheck::ShippedTables& t) { t.otrs.Records()[7].foe2SquadName = "Lost band"; },
         "_foe2_squad_name \"Lost band\" names no Squad"},
        {"fighting unit of a race without animations",
         [](datacheck::ShippedTables& t) { t.squadUnit.Records()[0].unitName = "Grove seer"; },
         "Squad \"Kelvor raiding party\": unit \"Grove seer\" is of race 9, which has no animations in a mission"},
        {"phase the game builds in",   // the cult's phase gone with every row that names it
         [](datacheck::ShippedTables& t) {
             auto& phases = t.phase.Records();
             phases.erase(std::remove_if(phases.begin(), phases.end(),
                                         [](const CPhaseRecord& row) { return row.name == "Cultist"; }),
                          phases.end());
             auto& rows = t.unitPhase.Records();
             rows.erase(std::remove_if(rows.begin(), rows.end(),
                                       [](const CUnitPhaseRecord& row) { return row.phaseName == "Cultist"; }),
                        rows.end());
         },
         "Phase: no row of phase 4 (\"Cultist\"), in which the game builds units"},
        {"phase of no campaign",   // the last phase renamed, and the rows that name it with it
         [](datacheck::ShippedTables& t) {
             for (CPhaseRecord& row : t.phase.Records())
                 if (row.name == "Outro") {
                     row.name = "Finale";
                     row.OnLoaded(1);
                 }
             for (CUnitPhaseRecord& row : t.unitPhase.Records())
                 if (row.phaseName == "Outro")
                     row.phaseName = "Finale";
         },
         "Phase \"Finale\": the name is no phase of the campaign"},
        {"stand-in unit",
         [](datacheck::ShippedTables& t) {
             auto& units = t.unit.Records();
             units.erase(std::remove_if(units.begin(), units.end(),
                                        [](const CUnitRecord& row) { return row.name == "Fanatic_assault"; }),
                         units.end());
             auto& rows = t.unitPhase.Records();
             rows.erase(std::remove_if(rows.begin(), rows.end(),
                                       [](const CUnitPhaseRecord& row) { return row.unitName == "Fanatic_assault"; }),
                        rows.end());
         },
         "Unit: no row \"Fanatic_assault\", the unit the game builds for a squad member that cannot be built"},
        {"stand-in unit without its phase",
         [](datacheck::ShippedTables& t) {
             auto& rows = t.unitPhase.Records();
             rows.erase(std::remove_if(rows.begin(), rows.end(),
                                       [](const CUnitPhaseRecord& row) {
                                           return row.unitName == "Fanatic_assault" && row.phaseName == "Cultist";
                                       }),
                        rows.end());
         },
         "Unit \"Fanatic_assault\": no Unit_Phase row gives it a definition in phase \"Cultist\""},
        {"Kill target's race",   // the Starghosts' name no longer gives their race code
         [](datacheck::ShippedTables& t) {
             for (CRaceRecord& race : t.race.Records())
                 if (race.raceCode == 6)
                     race.raceCode = 0;
         },
         "of race 6, the"},
        {"Kill target's body",   // the warden made a Digger
         [](datacheck::ShippedTables& t) {
             for (CSubRaceRecord& row : t.subRace.Records())
                 if (row.subraceClass == 16)
                     row.subraceClass = 24;
         },
         "SubRace: no row of class 16 of race 6, the target a Kill phase makes"},
        {"spaceship slot",   // the ship's template without its second engine's slot
         [](datacheck::ShippedTables& t) {
             for (CInventory& inventory : t.inventory.Records())
                 if (inventory.kind == 11)
                     inventory.slots.erase(inventory.slots.begin() + inventory.FindSlot(34));
         },
         "Inventory \"Spaceship\": no slot \"Engine1\""},
        {"spaceship module",   // the engines made a backpack
         [](datacheck::ShippedTables& t) {
             for (Equipment& item : t.equipment.Records())
                 if (item.slotClass == 18)
                     item.slotClass = 15;
         },
         "Equipment: no module of the slot class \"NMSEngine\""},
        {"item shape past the table",   // the rifle's shape counted from 1
         [](datacheck::ShippedTables& t) {
             for (Equipment& item : t.equipment.Records())
                 if (item.name == "Vessel rifle")
                     item.shape = int(t.shape.Records().size());
         },
         "Equipment \"Vessel rifle\": shape 8 is no row of the Shape table (8 rows, counted from 0)"},
        {"shape in whole squares",   // the first shape's size in squares, which the items halve to nothing
         [](datacheck::ShippedTables& t) { t.shape.Records()[0].xSize = t.shape.Records()[0].ySize = 1; },
         "shape \"1x1\" of 1x1 half squares covers no whole square"},
        {"shape too wide",   // the vests three squares wide: the armour's grid is two
         [](datacheck::ShippedTables& t) {
             for (CShapeRecord& shape : t.shape.Records())
                 if (shape.name == "2x3")
                     shape.xSize = 6;
         },
         "its shape \"2x3\" fits the grid of no slot that takes it"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A fresh load for each case: the tables hold the tutorial list, which is not copied.
        datacheck::ShippedTables broken;
        ASSERT_TRUE(datacheck::LoadShippedTables(archive.get(), broken).empty());
        test.breakIt(broken);
        const std::vector<std::string> dangling = datacheck::DanglingReferences(broken, archive.get());
        ASSERT_FALSE(dangling.empty());
        for (const std::string& line : dangling)
            EXPECT_NE(line.find(test.expected), std::string::npos) << line;
    }
}

std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shipped sound folders hold exactly what the generator makes from the shipped tables
// (regenerate with "soundgen data" after changing the tables).
TEST_F(ShippedTables, SoundFoldersEqualTheGeneratorsOutput)
{
    ASSERT_TRUE(failed.empty());
    const std::string data = std::string(TESSARINE_SOURCE_DIR) + "/data/";
    std::set<std::string> made;
    for (const soundgen::SoundFile& file :
         soundgen::MakeSoundFiles(tables, soundgen::SubtitleLengths(data + "Localization"))) {
        SCOPED_TRACE(file.path);
        made.insert(file.path);
        EXPECT_TRUE(ReadHostFile(data + file.path) == std::string(file.bytes.begin(), file.bytes.end()))
            << "differs from the generator's output";
    }
    for (const std::string& folder : soundgen::SoundFolders())
        for (const auto& entry : std::filesystem::directory_iterator(data + folder)) {
            const std::string path = folder + "/" + entry.path().filename().string();
            EXPECT_EQ(made.count(path), 1u) << path << " is not made by the generator";
        }
    // The same name gives the same bytes; another name other bytes.
    EXPECT_EQ(soundgen::MakeWav("a_b_0.wav"), soundgen::MakeWav("a_b_0.wav"));
    EXPECT_NE(soundgen::MakeWav("a_b_0.wav"), soundgen::MakeWav("a_b_1.wav"));
}

// A story line's subtitle shows while its sound plays: every sound the EventWav table names plays at
// least as long as its subtitle takes to read in each language, at the 55 ms a character the game
// gives a line that has no sound (and for as long as the shortest line, two seconds, at least).
TEST_F(ShippedTables, EverySpokenLinePlaysAsLongAsItsSubtitleTakesToRead)
{
    ASSERT_TRUE(failed.empty());
    const std::string data = std::string(TESSARINE_SOURCE_DIR) + "/data/";
    const std::map<int, size_t> subtitles = soundgen::SubtitleLengths(data + "Localization");
    ASSERT_FALSE(tables.eventWav.Records().empty());
    for (const CEventWavRecord& row : tables.eventWav.Records()) {
        SCOPED_TRACE(row.name.c_str());
        const auto subtitle = subtitles.find(row.id);
        ASSERT_NE(subtitle, subtitles.end()) << "the line has no subtitle";
        const std::string wav = ReadHostFile(data + row.file.c_str());
        ASSERT_GE(wav.size(), 44u);
        const auto word = [&wav](size_t at) {
            return uint32_t(uint8_t(wav[at])) | uint32_t(uint8_t(wav[at + 1])) << 8 |
                   uint32_t(uint8_t(wav[at + 2])) << 16 | uint32_t(uint8_t(wav[at + 3])) << 24;
        };
        const uint32_t bytesPerSecond = word(28);
        const uint32_t dataBytes = word(40);
        ASSERT_GT(bytesPerSecond, 0u);
        const uint64_t playMs = uint64_t(dataBytes) * 1000 / bytesPerSecond;
        EXPECT_GE(playMs, 55 * subtitle->second) << subtitle->second << " characters";
        EXPECT_GE(playMs, 2000u);
    }
}

} // namespace

namespace {

bool HasText(const LocalizationLanguage& language, const datacheck::TextKey& key)
{
    for (const auto& package : language.packages)
        if (package->name == key.section.c_str())
            for (const LocalizationString& entry : package->entries)
                if (entry.key == key.key.c_str())
                    return !entry.text.IsEmpty();
    return false;
}

} // namespace

// Every text a table row looks up is there, not empty, in English and in German.
TEST_F(ShippedTables, EveryKeyTheTablesUseHasItsTextInBothLanguages)
{
    ASSERT_TRUE(failed.empty());
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(),
                                    olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_TRUE(languages[0]->name == "English");
    EXPECT_TRUE(languages[1]->name == "Deutsch");
    const std::vector<datacheck::TextKey> keys = datacheck::LocalisedKeys(tables);
    EXPECT_GT(keys.size(), 100u);
    for (const auto& language : languages)
        for (const datacheck::TextKey& key : keys)
            EXPECT_TRUE(HasText(*language, key)) << language->name.c_str() << ": " << key.section << "/" << key.key;
    // The 26 tutorial topics have pages: each text holds the page break.
    for (const auto& language : languages)
        for (const auto& package : language->packages)
            if (package->name == "Tutorial") {
                EXPECT_EQ(package->entries.size(), 26u);
                for (const LocalizationString& entry : package->entries)
                    EXPECT_NE(std::u16string(entry.text.c_str()).find(u"<BR><next/><BR>"), std::u16string::npos)
                        << entry.key.c_str();
            }
}

// The option list declares every option the shell reads by name, each with a known type.
TEST_F(ShippedTables, OptionListDeclaresTheOptionsTheShellReads)
{
    COptionList options;
    ASSERT_EQ(options.LoadFile(archive.get(), "share/configs/option.txt", 1), 0);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
    std::vector<std::string> names;
    for (const SubOption& option : options.Records()) {
        names.push_back(option.name.c_str());
        const std::string type = option.type.c_str();
        EXPECT_TRUE(type == "float" || type == "bool" || type == "int") << option.name.c_str();
        EXPECT_FALSE(option.guiName.IsEmpty()) << option.name.c_str();
        if (type == "float") {
            // Hundredths: a volume of 0 .. 1.
            EXPECT_GE(option.defaultValue, 0);
            EXPECT_LE(option.defaultValue, 100);
        }
    }
    for (const char* key : {"system/video_mode", "system/antialiasing", "system/true_color", "system/old_va_mode",
                            "system/use_shaders", "system/smart_gamma", "system/scale_texs", "system/shaders",
                            "system/sound", "system/tutorial", "options/multimedia/music_volume",
                            "options/multimedia/fx_volume", "options/multimedia/speech_volume",
                            "options/multimedia/iface_volume"})
        EXPECT_TRUE(Contains(names, key)) << key;
    // The options window finds its two select boxes by these names.
    for (const SubOption& option : options.Records()) {
        if (option.name == "system/video_mode") {
            EXPECT_TRUE(option.guiName == "sbVideoMode");
        }
        if (option.name == "system/antialiasing") {
            EXPECT_TRUE(option.guiName == "sbAntialiasing");
        }
    }
}

// The key-map list names every command of the 143 positions once, with the default keys of its
// position; the shipped file is the generator's output (regenerate with "keymapgen data").
TEST_F(ShippedTables, KeyMapListIsTheGeneratorsOutput)
{
    const std::vector<std::string> positions = keymapgen::PositionNames();
    ASSERT_EQ(positions.size(), size_t(keymapgen::POSITION_COUNT));
    const std::pair<int, const char*> spots[] = {
        {0, "ID_SYSTEM_QUICK_LOAD"},        {26, "ID_GEOSPHERE_SET_GAME_SPEED_1"}, {35, "ID_TACTICAL_SET_LEVEL_0"},
        {40, "ID_TACTICAL_SAVE_SELECT_GROUP1"}, {80, "ID_TACTICAL_MOVE_TO_PREV_ALIEN_7"},
        {81, "ID_TACTICAL_OPEN_EQUIPMENT"}, {88, "ID_TACTICAL_DRAG_SELECTION"}, {89, "ID_TACTICAL_DRAG_SELECTION"},
        {110, "ID_TACTICAL_SET_DEFAULT_ACTION"}, {127, "ID_MINIMAP_SHOW"}, {131, "ID_MINIMAP_LOCKCAMERA_ONOFF"},
        {132, "ID_MINIMAP_LOCKCAMERA_ONOFF"}, {138, "ID_VIEW_MODE_NIGHT"}, {139, "ID_SET_DEPLOYMENT_POS"},
        {142, "ID_SET_DEPLOYMENT_POS"}};
    for (const auto& [position, name] : spots)
        EXPECT_EQ(positions[size_t(position)], name) << position;

    CGUIMapList keyMap;
    ASSERT_EQ(keyMap.LoadFile(archive.get(), "share/configs/guimap.txt", 1), 0);
    const std::vector<SubGUIMap>& rows = keyMap.Records();
    const std::vector<keymapgen::KeyMapEntry> entries = keymapgen::KeyMapEntries();
    ASSERT_EQ(rows.size(), entries.size());
    EXPECT_EQ(rows.size(), std::set<std::string>(positions.begin(), positions.end()).size());
    std::set<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_TRUE(names.insert(rows[i].name.c_str()).second) << "named twice";
        EXPECT_TRUE(rows[i].name == entries[i].name.c_str());
        EXPECT_TRUE(rows[i].defaultPrimary == entries[i].primary.c_str());
        EXPECT_TRUE(rows[i].defaultSecondary == entries[i].secondary.c_str());
        EXPECT_FALSE(rows[i].guiNamePrimary == rows[i].guiNameSecondary);
    }
    auto keysOf = [&](const char* name) {
        for (const SubGUIMap& row : rows)
            if (row.name == name)
                return std::string(row.defaultPrimary.c_str()) + "|" + row.defaultSecondary.c_str();
        return std::string("missing");
    };
    EXPECT_EQ(keysOf("ID_SYSTEM_QUICK_LOAD"), "F8|Ctrl+L");
    EXPECT_EQ(keysOf("ID_TACTICAL_LEVEL_UP"), "Page Up|Num +");
    EXPECT_EQ(keysOf("ID_TACTICAL_SAVE_SELECT_GROUP3"), "Ctrl+0|");
    EXPECT_EQ(keysOf("ID_TACTICAL_SET_LEVEL_3"), "F4|");
    EXPECT_EQ(keysOf("ID_TACTICAL_MOVE_TO_PREV_ALIEN_7"), "Shift+Alt+7|");
    EXPECT_EQ(keysOf("ID_TACTICAL_SET_DEFAULT_ACTION"), "Esc|Right Mouse Button");
    EXPECT_EQ(keysOf("ID_MINIMAP_LOCKCAMERA_ONOFF"), "|");

    const std::string shipped = ReadHostFile(std::string(TESSARINE_SOURCE_DIR) + "/data/" + keymapgen::KEY_MAP_FILE);
    std::string withoutCr = shipped;
    withoutCr.erase(std::remove(withoutCr.begin(), withoutCr.end(), '\r'), withoutCr.end());
    std::string made = keymapgen::KeyMapFile();
    made.erase(std::remove(made.begin(), made.end(), '\r'), made.end());
    EXPECT_EQ(withoutCr, made);
    EXPECT_EQ(keymapgen::KeyMapFile(), keymapgen::KeyMapFile());
}

// The key-map sheet names each command by its description, the command's name translated in
// "OptionsWnd": every command of the key-map list has it in both languages.
TEST_F(ShippedTables, EveryKeyMapCommandHasItsDescriptionInBothLanguages)
{
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(),
                                    olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    ASSERT_EQ(languages.size(), 2u);
    CGUIMapList keyMap;
    ASSERT_EQ(keyMap.LoadFile(archive.get(), "share/configs/guimap.txt", 1), 0);
    const std::vector<SubGUIMap>& rows = keyMap.Records();
    ASSERT_FALSE(rows.empty());
    for (const auto& language : languages)
        for (const SubGUIMap& row : rows)
            EXPECT_TRUE(HasText(*language, {"OptionsWnd", row.name.c_str()}))
                << language->name.c_str() << ": OptionsWnd/" << row.name.c_str();
}

namespace {

// The text keys of a window definition: every TEXT, TOOLTIP and LONG_TOOLTIP value that is not
// empty, in the section named after the window (the first name of the file).
std::vector<datacheck::TextKey> WindowTextKeys(olk::CVirtualFileSystem& fs, const std::string& path)
{
    std::vector<datacheck::TextKey> keys;
    std::unique_ptr<Loader> loader(OpenLoader(&fs, path.c_str()));
    if (!loader)
        return keys;
    std::vector<std::string> tokens;
    while (const char* token = loader->ReadToken())
        tokens.emplace_back(token);
    if (tokens.size() < 2 || tokens[0] != "WINDOW")
        return keys;
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if ((tokens[i] == "TEXT" || tokens[i] == "TOOLTIP" || tokens[i] == "LONG_TOOLTIP") && !tokens[i + 1].empty())
            keys.push_back({tokens[1], tokens[i + 1]});
    return keys;
}

} // namespace

// Every text a window definition shows, and every key the shell's windows and dialogs look up by
// name, is there, not empty, in English and in German.
TEST_F(ShippedTables, EveryKeyTheWindowsUseHasItsTextInBothLanguages)
{
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(),
                                    olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    ASSERT_EQ(languages.size(), 2u);
    std::vector<datacheck::TextKey> keys;
    int windows = 0;
    for (const char* folder : {"share/configs/interface", "share/configs/interface/system", "strategic/configs/interface",
                               "strategic/configs/interface/geosphere", "tactical/configs/interface"}) {
        std::vector<std::string> files;
        olk::CVirtualFileSystem::SDirectory dir;
        if (archive->OpenDir(folder, "*.txt", dir)) {
            while (olk::CVirtualFileSystem::SFileInfo* info = archive->ReadDir(dir))
                if (archive->IsEntryFile(info))
                    files.emplace_back(archive->GetEntryName(info));
            archive->CloseDir(dir);
        }
        for (const std::string& file : files) {
            const std::vector<datacheck::TextKey> found = WindowTextKeys(*archive, std::string(folder) + "/" + file);
            windows += found.empty() ? 0 : 1;
            keys.insert(keys.end(), found.begin(), found.end());
        }
    }
    EXPECT_GE(windows, 10);
    // The keys the code of the shell's windows and dialogs translates by name.
    const datacheck::TextKey named[] = {
        {"CinematicsWnd", "_DEBUG_CAPTION_LOGO"}, {"CinematicsWnd", "_DEBUG_CAPTION_INTRO"},
        {"CinematicsWnd", "_DEBUG_CAPTION_OUTRO"}, {"CinematicsWnd", "_DEBUG_CAPTION_CREDITS"},
        {"EventWav", "132::TEXT"}, {"EventWav", "133::TEXT"}, {"EventWav", "134::TEXT"},
        {"SystemMenuWnd", "_DEBUG_CAPTION_STRATEGIC"}, {"SystemMenuWnd", "_DEBUG_CAPTION_TACTICAL"},
        {"LoadSaveWnd", "ID_AUTOSAVE"}, {"LoadSaveWnd", "ID_QUICKSAVE"},
        {"KeycodeScanDlgWnd", "ID_CAPTION"}, {"KeycodeScanDlgWnd", "ID_CAPTION_NOT_BOUND"},
        {"ZUNDialogWnd", "ID_CAPTION_EMPTY_PROFILE_NAME"}, {"ZUNDialogWnd", "ID_BODY_TEXT_EMPTY_PROFILE_NAME"},
        {"ZUNDialogWnd", "ID_BODY_TEXT_DELETE_PROFILE"}, {"ZUNDialogWnd", "ID_CAPTION_PROF_EXIST_SAVE"},
        {"ZUNDialogWnd", "ID_BODY_TEXT_PROF_EXIST_SAVE"}, {"ZUNDialogWnd", "ID_CAPTION_QUIT_GAME"},
        {"ZUNDialogWnd", "ID_BODY_TEXT_QUIT_GAME"}, {"ZUNDialogWnd", "ID_BODY_TEXT_DELETE_SAVE"},
        {"ZUNDialogWnd", "ID_CAPTION_OVERWRITE_SAVE"}, {"ZUNDialogWnd", "ID_BODY_TEXT_OVERWRITE_SAVE"},
        {"ZUNDialogWnd", "ID_CAPTION_TEXT_RESTART_NEEDED"}, {"ZUNDialogWnd", "ID_BODY_TEXT_RESTART_NEEDED"},
        {"ZUNDialogWnd", "ID_CAPTION_KEYBINDING_CONFLICT"}, {"ZUNDialogWnd", "ID_BODY_TEXT_KEYBINDING_CONFLICT"},
    };
    keys.insert(keys.end(), std::begin(named), std::end(named));
    for (const auto& language : languages)
        for (const datacheck::TextKey& key : keys)
            EXPECT_TRUE(HasText(*language, key)) << language->name.c_str() << ": " << key.section << "/" << key.key;
}
