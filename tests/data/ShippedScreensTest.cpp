// The strategic screens' window definitions: the generator's files are the committed ones; each file,
// read by its window's class or by a stand-in that reads its window's custom blocks, holds every
// control its window finds by name with the class the window expects; a file that lacks one is
// named; custom blocks a window does not read are refused; every text key of a definition and every
// key the windows ask for exists in English and German.
#include "tests/data/ShippedPackTest.h"
#include "tools/datacheck/ScreenReaders.h"
#include "tools/screengen/ScreenLayouts.h"

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/render/text/FontManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace {

using screengen::RequiredControl;
using screengen::ScreenFile;

// The hand-written definitions of the windows whose classes exist, with the controls they find.
struct HandWritten
{
    int window;
    const char* name;
    std::vector<RequiredControl> required;
};

const HandWritten HAND_WRITTEN[] = {
    {GW_GEOSPHERE,
     "GeosphereWnd",
     {{"StrategicGameTimer", "CGUITimerComponent"}, {"ControlView", "CBaseViewPanel"}, {"ConsoleBox", "CLogConsole"},
      {"ControlMoveSpeed", "CDraggingControl"},     {"ControlMovePanning", "CDraggingControl"},
      {"ControlMoveAction", "CDraggingControl"},    {"ControlMoveConsole", "CDraggingControl"},
      {"ControlMoveSystemMenu", "CDraggingControl"}, {"ControlMoveInfo", "CDraggingControl"},
      {"ControlMoveView", "CDraggingControl"},      {"ControlMoveResources", "CDraggingControl"},
      {"ButtonBases", "CGUIButton"},                {"ButtonBaseManagement", "CGUIButton"},
      {"ButtonManufacture", "CGUIButton"},          {"ButtonResearch", "CGUIButton"},
      {"ButtonDiplomacy", "CGUIButton"},            {"ButtonSquadManagement", "CGUIButton"},
      {"ButtonLaunchMission", "CGUIButton"},        {"LabelTime", "CGUIControl"},
      {"lTitles", "CGUIControl"},                   {"BaseInfo", "CGUIControl"},
      {"Unexplored", "CGUIControl"},                {"CheckboxInduceMission", "CGUICheckBox"},
      {"CheckboxMoveLaputa", "CGUICheckBox"}}},
    {GW_BRIEFING,
     "BriefingWnd",
     {{"ButtonLaunch", "CGUIButton"}, {"ButtonEquipSquad", "CGUIButton"}, {"ButtonMoveLaputa", "CGUIButton"},
      {"CheckboxVictory", "CGUICheckBox"}, {"ContainerDebugResolve", "CGUIControl"}, {"ButtonCancel", "CGUIButton"},
      {"ButtonResolve", "CGUIButton"}, {"ButtonRefuse", "CGUIButton"}, {"ButtonAutoresolve", "CGUIButton"}}},
    // The diplomacy page: its race list with one template per race, and what each race's row shows.
    {GW_MANAGEMENT,
     "ManagementWnd",
     {{"SheetDiplomacy", "CGUIControl"}, {"ListboxDiplomacy", "CGUIListBox"}, {"ButtonAskMat", "CGUIButton"},
      {"ButtonSendMat", "CGUIButton"}, {"ButtonAskPeople", "CGUIButton"}, {"ControlHumanFaction", "CGUIControl"},
      {"ControlCyborgFaction", "CGUIControl"}, {"ControlPsionicFaction", "CGUIControl"},
      {"ControlCultistFaction", "CGUIControl"}, {"ControlReticulanFaction", "CGUIControl"},
      {"ScrollBarRelation", "CGUIScrollBar"}, {"ControlViewGraph", "CGUIControl"}, {"Progress9", "CGUIProgressBar"},
      {"ListboxKonzole", "CGUIListBox"}}},
};

// What a window would miss of its table: "name" when no control has it, "name (class)" when the
// control found is of another class.
std::vector<std::string> Missing(CGUIWnd& window, const std::vector<RequiredControl>& required)
{
    std::vector<std::string> missing;
    for (const RequiredControl& control : required) {
        CGUIHierarchyObject* found = window.FindChild(control.name);
        if (!found)
            missing.push_back(control.name);
        else if (!found->IsClass(control.className) && !found->IsDerivedFrom(control.className))
            missing.push_back(std::string(control.name) + " (" + found->GetClassName() + ", not " + control.className + ")");
    }
    return missing;
}

std::string ReadSource(const std::string& path)
{
    std::ifstream in(std::string(TESSARINE_SOURCE_DIR) + "/data/" + path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The texts of a language by "section/key"; the first of equal keys, as the game finds them.
std::map<std::string, const olk::CWString*> TextsByKey(const LocalizationLanguage& language)
{
    std::map<std::string, const olk::CWString*> texts;
    for (const auto& package : language.packages)
        for (const LocalizationString& entry : package->entries)
            texts.emplace(std::string(package->name.c_str() ? package->name.c_str() : "") + "/" +
                              (entry.key.c_str() ? entry.key.c_str() : ""),
                          &entry.text);
    return texts;
}

class ShippedScreens : public ShippedPackTest
{
};

TEST_F(ShippedScreens, CommittedDefinitionsAreTheGeneratorsOutput)
{
    for (const ScreenFile& file : screengen::ScreenFiles()) {
        SCOPED_TRACE(file.path);
        EXPECT_TRUE(ReadSource(file.path) == screengen::WindowText(file, false)) << "run \"screengen data\"";
        EXPECT_EQ(screengen::WindowText(file, true), screengen::WindowText(file, true));
    }
    for (const screengen::SkinFile& skin : screengen::SkinFiles()) {
        SCOPED_TRACE(skin.path);
        EXPECT_TRUE(ReadSource(skin.path) == skin.bytes) << "run \"screengen data\"";
    }
}

// The complete form of each generated file, custom blocks included, read by its stand-in reader;
// the shipped form read from the pack the same way.
TEST_F(ShippedScreens, GeneratedDefinitionsHoldEveryControlTheirWindowFinds)
{
    for (const ScreenFile& file : screengen::ScreenFiles()) {
        SCOPED_TRACE(file.path);
        std::unique_ptr<CGUIWnd> complete = datacheck::MakeScreenReader(file.path);
        ASSERT_EQ(complete->LoadDefinitionFromString(screengen::WindowText(file, true).c_str()), 0)
            << testing::PrintToString(reports);
        EXPECT_STREQ(complete->GetNameText(), file.window);
        EXPECT_EQ(Missing(*complete, file.required), std::vector<std::string>{});

        std::unique_ptr<CGUIWnd> shipped = datacheck::MakeScreenReader(file.path);
        ASSERT_EQ(shipped->LoadDefinition(file.path), 0);
        for (const RequiredControl& control : file.required)
            EXPECT_NE(shipped->FindChild(control.name), nullptr) << control.name;
    }
    EXPECT_EQ(reports, std::vector<std::string>{});
}

TEST_F(ShippedScreens, HandWrittenDefinitionsHoldEveryControlTheirWindowFinds)
{
    for (const HandWritten& file : HAND_WRITTEN) {
        SCOPED_TRACE(file.name);
        std::unique_ptr<CGUIWnd> window = datacheck::MakeScreenReader(GetGameWindowFile(file.window));
        ASSERT_EQ(window->LoadDefinition(GetGameWindowFile(file.window)), 0);
        EXPECT_STREQ(window->GetNameText(), file.name);
        EXPECT_EQ(Missing(*window, file.required), std::vector<std::string>{});
    }
    EXPECT_EQ(reports, std::vector<std::string>{});
}

// A definition with one control renamed misses exactly that control, by its name.
TEST_F(ShippedScreens, ADefinitionWithoutANameIsToldByThatName)
{
    for (const ScreenFile& file : screengen::ScreenFiles()) {
        const RequiredControl& first = file.required.front();
        SCOPED_TRACE(std::string(file.path) + " " + first.name);
        std::string text = screengen::WindowText(file, true);
        const std::string quoted = std::string("\"") + first.name + "\"";
        for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1))
            text.replace(at, quoted.size(), std::string("\"") + first.name + "Gone\"");
        std::unique_ptr<CGUIWnd> window = datacheck::MakeScreenReader(file.path);
        ASSERT_EQ(window->LoadDefinitionFromString(text.c_str()), 0);
        const std::vector<std::string> missing = Missing(*window, file.required);
        EXPECT_EQ(missing, std::vector<std::string>{first.name});
    }
}

// A custom block in a window that does not read it, an unknown one and one cut short are refused
// with a report; the reason names the blocks the window reads.
TEST_F(ShippedScreens, CustomBlocksTheWindowDoesNotReadAreRefused)
{
    const std::string panel = "EQUIP_PANEL \"Stray\"\r\n  PROPERTIES\r\n    POSX 0 POSY 0 WIDTH 10 HEIGHT 10\r\n  "
                              "END_OF_PROPERTIES\r\nEND_OF_GUI_COMPONENT \"Stray\"\r\n";
    auto withBlock = [](std::string text, const std::string& block) {
        const size_t controls = text.find("CONTROLS\r\n");
        return text.insert(controls + 10, block);
    };
    struct Case
    {
        const char* window;
        std::string text;
    };
    const ScreenFile* ask = nullptr;
    const ScreenFile* zunopedia = nullptr;
    for (const ScreenFile& file : screengen::ScreenFiles()) {
        if (std::string(file.window) == "AskMaterialWnd")
            ask = &file;
        if (std::string(file.window) == "ZunopediaWnd")
            zunopedia = &file;
    }
    ASSERT_NE(ask, nullptr);
    ASSERT_NE(zunopedia, nullptr);
    const std::string complete = screengen::WindowText(*zunopedia, true);
    const size_t cut = complete.find("EQUIP_PANEL \"Weapons\"");
    ASSERT_NE(cut, std::string::npos);
    std::string unknown = panel;
    unknown.replace(0, 11, "SHIP_PANEL");
    const Case cases[] = {
        {ask->path, withBlock(screengen::WindowText(*ask, true), panel)},   // in the wrong window
        {zunopedia->path, withBlock(complete, unknown)},                   // unknown
        {zunopedia->path, complete.substr(0, cut + 60)},                   // cut short
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.window);
        reports.clear();
        std::unique_ptr<CGUIWnd> window = datacheck::MakeScreenReader(test.window);
        EXPECT_NE(window->LoadDefinitionFromString(test.text.c_str()), 0);
        EXPECT_FALSE(reports.empty());
    }
    // The same text is read where it belongs.
    std::unique_ptr<CGUIWnd> window = datacheck::MakeScreenReader(zunopedia->path);
    EXPECT_EQ(window->LoadDefinitionFromString(withBlock(complete, panel).c_str()), 0);
    EXPECT_NE(window->FindChild("Stray"), nullptr);
    EXPECT_EQ(datacheck::CustomBlocksOf(ask->path), "");
    EXPECT_EQ(datacheck::CustomBlocksOf(zunopedia->path), "EQUIP_PANEL DUMMY_ITEM_PANEL");
}

// Every key a generated definition shows and every key the strategic windows ask for by name, in
// both languages.
TEST_F(ShippedScreens, EveryTextKeyIsThereInBothLanguages)
{
    struct Asked
    {
        const char* section;
        std::vector<const char*> keys;
    };
    const Asked asked[] = {
        {"ZunopediaWnd",
         {"ID_RESEARCH", "ID_HANDLING", "ID_MANUFACTURING", "ID_FLOORPLANS", "ID_FACTORY", "ID_LABORATORY",
          "ID_KNOWLEDGE", "ID_DEFENSE", "ID_TRANSPORT", "ID_FIREARM", "ID_ENERGY", "ID_EXPLOSIVE", "ID_OTHER",
          "ID_AMMO", "ID_EQUIP_WEAPON", "ID_EQUIP_MISSILE", "ID_EQUIP_MINE", "ID_DRUGS", "ID_DETECTION",
          "ID_CAMOUFLAGE", "ID_DRON", "ID_EQUIP_DRON", "ID_HUMAN_DRESS", "ID_IMPLANT", "ID_PSIDRESS",
          "ID_EQUIP_ARMOUR", "ID_EQUIP_IMPLANT", "ID_CULTIST", "ID_MECH", "ID_NMS", "ID_NONE", "ID_RETICULAN",
          "ID_WARGOT", "ID_TRAINING", "ID_ABILITY", "ID_EVENT", "ID_STRENGTH", "ID_AGILITY", "ID_DEXTERITY",
          "ID_WILLPOWER", "ID_INTELLIGENCE", "ID_PERCEPTION", "ID_CAPTION_LEVEL_1", "ID_CAPTION_LEVEL_2",
          "ID_CAPTION_LEVEL_3"}},
        {"MyrmecolWnd", {"ID_TOOLTIP_NOT_READY"}},
        {"ZUNDialogWnd", {"ID_CAPTION_TEXT_MATERIAL_RETRIEVED", "ID_BODY_TEXT_MATERIAL_RETRIEVED"}},
        {"LoadSaveWnd", {"ID_QUICKSAVE"}},
        {"BriefingWnd", {"ID_TOOLTIP_OUT_OF_LAPUTA_RANGE", "ID_TOOLTIP_EMPTY_SQUAD", "ID_TOOLTIP_SQUAD_FULL"}},
    };
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(), olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    ASSERT_EQ(languages.size(), 2u);
    for (const auto& language : languages) {
        std::map<std::string, std::set<std::string>> keys = TextKeys(*language);
        const std::string name = language->name.c_str();
        for (const ScreenFile& file : screengen::ScreenFiles())
            for (const std::string& key : screengen::TextKeys(file))
                EXPECT_EQ(keys[file.window].count(key), 1u) << name << " " << file.window << "/" << key;
        for (const Asked& section : asked)
            for (const char* key : section.keys)
                EXPECT_EQ(keys[section.section].count(key), 1u) << name << " " << section.section << "/" << key;
    }
}

// Every strategic window definition the generator does not write, by its window's name (the section
// its texts are translated in) with its text, in the order of their paths; those that carry no
// caption are left out.
std::vector<std::pair<std::string, std::string>> HandWrittenDefinitions()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(TESSARINE_SOURCE_DIR) / "data";
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "Strategic/Configs/Interface"))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            paths.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(paths.begin(), paths.end());
    std::vector<std::pair<std::string, std::string>> definitions;
    for (const std::string& path : paths) {
        const auto& generated = screengen::ScreenFiles();
        if (std::any_of(generated.begin(), generated.end(), [&](const ScreenFile& file) { return path == file.path; }))
            continue;
        const std::string text = ReadSource(path);
        const size_t window = text.find("WINDOW \"");
        if (window == std::string::npos || screengen::CaptionsOf(text).empty())
            continue;
        const size_t start = window + 8;
        definitions.push_back({text.substr(start, text.find('"', start) - start), text});
    }
    return definitions;
}

// Every caption of a strategic window's definition, generated or written by hand, in both
// languages, at its font, fits the room its control gives it; the hand-written windows that carry
// text are all among them.
TEST_F(ShippedScreens, EveryCaptionFitsItsControlInBothLanguages)
{
    FontManager fonts;
    ASSERT_TRUE(fonts.Init("Share/Configs/Fonts/fonttable.txt"));
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(), olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    ASSERT_EQ(languages.size(), 2u);
    int widest = 0;
    for (const auto& language : languages) {
        const std::map<std::string, const olk::CWString*> texts = TextsByKey(*language);
        std::vector<std::pair<std::string, std::vector<screengen::Caption>>> windows;
        for (const ScreenFile& file : screengen::ScreenFiles())
            windows.push_back({file.window, screengen::Captions(file)});
        for (const auto& [window, definition] : HandWrittenDefinitions())
            windows.push_back({window, screengen::CaptionsOf(definition)});
        for (const auto& [window, captions] : windows) {
            // The radial unit info shows only values (a unit's name, chances, icons), no captions.
            if (window != "RadiaInfoWnd")
                EXPECT_FALSE(captions.empty()) << window;
            for (const screengen::Caption& caption : captions) {
                const std::string key = window + "/" + caption.key;
                const auto text = texts.find(key);
                if (text == texts.end())
                    continue;   // told by the test of the keys
                const int font = fonts.FindFont(caption.font.c_str());
                ASSERT_NE(font, 0) << caption.font;
                const int width = fonts.MeasureTextRange(font, text->second->GetBuffer(), 0, -1);
                EXPECT_LE(width, caption.room) << language->name.c_str() << " " << key;
                widest = std::max(widest, width);
            }
        }
    }
    EXPECT_GT(widest, 100);   // the texts were measured
    std::set<std::string> handWritten;
    for (const auto& definition : HandWrittenDefinitions())
        handWritten.insert(definition.first);
    for (const char* window : {"GeosphereWnd", "BriefingWnd", "ManagementWnd", "LoadItemsWnd"})
        EXPECT_EQ(handWritten.count(window), 1u) << window;
}

// The rows of a table file as (id, name) pairs, in file order, from its "id INT" and "name STR" lines.
std::vector<std::pair<int, std::string>> IdsAndNames(const std::string& text)
{
    std::vector<std::pair<int, std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos)
            continue;
        if (line.compare(at, 7, "id INT ") == 0)
            rows.push_back({std::stoi(line.substr(at + 7)), ""});
        else if (line.compare(at, 10, "name STR \"") == 0 && !rows.empty())
            rows.back().second = line.substr(at + 10, line.find('"', at + 10) - at - 10);
    }
    return rows;
}

std::vector<std::string> Values(const std::string& text, const std::string& key)
{
    std::vector<std::string> values;
    const std::string field = key + " STR \"";
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + 1)) {
        const size_t start = at + field.size();
        values.push_back(text.substr(start, text.find('"', start) - start));
    }
    return values;
}

// The briefing's texts: each mission origin's two briefings hold a paragraph for every option the
// strategic model draws (0, 1 or 2), every origin and objective pair has its objective paragraph
// in both variants, and every objective its text; in both languages, with ids of three digits.
TEST_F(ShippedScreens, EveryBriefingHasAParagraphForEachOptionInBothLanguages)
{
    constexpr int BRIEFING_OPTIONS = 3;
    const auto origins = IdsAndNames(ReadSource("Share/Configs/Missions/MissionOrigin.txt"));
    const auto objectives = IdsAndNames(ReadSource("Share/Configs/Missions/Objective.txt"));
    const std::string pairs = ReadSource("Share/Configs/Missions/Orig_Object.txt");
    const std::vector<std::string> pairOrigins = Values(pairs, "_origin_name");
    const std::vector<std::string> pairObjectives = Values(pairs, "_objective_name");
    ASSERT_FALSE(origins.empty());
    ASSERT_FALSE(objectives.empty());
    ASSERT_EQ(pairOrigins.size(), pairObjectives.size());
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(), olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    ASSERT_EQ(languages.size(), 2u);
    auto idOf = [](const std::vector<std::pair<int, std::string>>& rows, const std::string& name) {
        for (const auto& row : rows)
            if (row.second == name)
                return row.first;
        return -1;
    };
    char key[32];
    for (const auto& language : languages) {
        SCOPED_TRACE(language->name.c_str());
        const std::map<std::string, const olk::CWString*> texts = TextsByKey(*language);
        for (const auto& [id, name] : origins) {
            EXPECT_TRUE(id >= 0 && id < 1000) << name;
            for (const char* part : {"BRIEFING1", "BRIEFING2"}) {
                std::snprintf(key, sizeof key, "MissionOrigin/%03d::%s", id, part);
                const auto text = texts.find(key);
                ASSERT_NE(text, texts.end()) << key;
                std::vector<olk::CLocString> paragraphs;
                olk::CLocString whole;
                whole.SetText(*text->second);
                whole.Split(olk::CWString(u"<BR>"), paragraphs);
                EXPECT_GE(int(paragraphs.size()), BRIEFING_OPTIONS) << key;
            }
        }
        for (const auto& [id, name] : objectives) {
            EXPECT_TRUE(id >= 0 && id < 1000) << name;
            std::snprintf(key, sizeof key, "Objective/%03d::TEXT", id);
            EXPECT_EQ(texts.count(key), 1u) << key;
        }
        for (size_t i = 0; i < pairOrigins.size(); ++i) {
            const int origin = idOf(origins, pairOrigins[i]), objective = idOf(objectives, pairObjectives[i]);
            ASSERT_GE(origin, 0) << pairOrigins[i];
            ASSERT_GE(objective, 0) << pairObjectives[i];
            for (int variant : {0, 50}) {
                const int number = origin * 100 + objective + variant;
                EXPECT_LT(number, 1000) << pairOrigins[i] << " " << pairObjectives[i];
                std::snprintf(key, sizeof key, "Briefing/%03d::BRIEFING", number);
                EXPECT_EQ(texts.count(key), 1u) << key;
            }
        }
    }
}

// The squares of each slot of the inventory template "Spaceship", by slot name, as (column, row)
// pairs of its valid squares, read from the template's text.
std::map<std::string, std::vector<std::pair<int, int>>> ShipSlots(const std::string& text)
{
    std::map<std::string, std::vector<std::pair<int, int>>> slots;
    std::istringstream lines(text);
    std::string line, slot;
    bool ship = false;
    int row = -1, column = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos)
            continue;
        const std::string word = line.substr(at);
        if (at == 6 && word.rfind("name STR ", 0) == 0)
            ship = word == "name STR \"Spaceship\"";
        if (!ship)
            continue;
        if (at == 10 && word.rfind("name STR \"", 0) == 0) {
            slot = word.substr(10, word.size() - 11);
            slots[slot];
            row = -1;
        } else if (word == "row RECORD") {
            ++row;
            column = 0;
        } else if (word == "valid BOOL TRUE") {
            slots[slot].push_back({column++, row});
        } else if (word == "valid BOOL FALSE") {
            ++column;
        }
    }
    return slots;
}

// The ship's fitting grid on the construction screen has a container for each slot of the ship's
// inventory template, engines and control modules included, and a cell for each of its valid
// squares; each module of the equipment table goes into one of those slots.
TEST_F(ShippedScreens, TheShipsGridHasACellForEverySquareOfTheShipsInventory)
{
    const auto slots = ShipSlots(ReadSource("Strategic/Configs/StratGame/Equipment/Inventory.txt"));
    const std::vector<std::string> kinds = {"Engine0", "Engine1", "Control0", "Control1", "Cells0", "Cells1"};
    std::vector<std::string> names;
    for (const auto& slot : slots)
        names.push_back(slot.first);
    std::vector<std::string> sorted = kinds;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(names, sorted);
    const ScreenFile* ship = nullptr;
    for (const ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == "SpaceshipConstructionWnd")
            ship = &file;
    ASSERT_NE(ship, nullptr);
    std::unique_ptr<CGUIWnd> window = datacheck::MakeScreenReader(ship->path);
    ASSERT_EQ(window->LoadDefinitionFromString(screengen::WindowText(*ship, false).c_str()), 0);
    CGUIHierarchyObject* panel = window->FindChild("InventoryPanel");
    ASSERT_NE(panel, nullptr);
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        CGUIHierarchyObject* grid = panel->FindChild(kind.c_str());
        ASSERT_NE(grid, nullptr);
        EXPECT_FALSE(slots.at(kind).empty());
        for (const auto& [column, row] : slots.at(kind)) {
            const std::string square = "Square" + std::to_string(column) + std::to_string(row);
            EXPECT_NE(grid->FindChild(square.c_str()), nullptr) << square;
        }
        // And no cell beyond them: a cell the inventory has no square for would take no module.
        int cells = 0;
        for (int i = 0; i < grid->GetChildCount(); ++i)
            cells += std::string(grid->GetChild(i)->GetNameText()).rfind("Square", 0) == 0 ? 1 : 0;
        EXPECT_EQ(size_t(cells), slots.at(kind).size());
    }
    // The modules by the slot class that leads them into the ship.
    const std::string equipment = ReadSource("Strategic/Configs/StratGame/Equipment/Equipment.txt");
    for (const char* slotClass : {"NMSEngine", "NMSControl", "NMSLiving", "NMSStore"})
        EXPECT_NE(equipment.find(std::string("equipslot STR \"") + slotClass + "\""), std::string::npos) << slotClass;
    for (const std::string& module : screengen::PictureNames(screengen::PictureKind::Module)) {
        const size_t row = equipment.find("name STR \"" + module + "\"");
        ASSERT_NE(row, std::string::npos) << module;
        // A module fills one cell of the ship's grid: its shape is the first, "1x1".
        const size_t shape = equipment.find("shape INT ", row);
        ASSERT_NE(shape, std::string::npos) << module;
        EXPECT_EQ(std::atoi(equipment.c_str() + shape + 10), 0) << module;
    }
}

// The values of a string field, from the lines that begin with it (a field whose name ends in the
// key is another field).
std::vector<std::string> LineValues(const std::string& text, const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream lines(text);
    std::string line;
    const std::string field = key + " STR \"";
    while (std::getline(lines, line)) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line.compare(at, field.size(), field) != 0)
            continue;
        const size_t start = at + field.size();
        values.push_back(line.substr(start, line.find('"', start) - start));
    }
    return values;
}

// The encyclopaedia lists a building type once the research its row names is available and a
// sub-race once the technology its row names is done: every building type it can list (not a
// transport, not intrinsic) and every sub-race names one that exists, else it never shows.
TEST_F(ShippedScreens, EveryBuildingAndSubRaceNamesTheResearchThatMakesItKnown)
{
    const std::vector<std::string> templates = LineValues(ReadSource("Strategic/Configs/StratGame/Research/Research.txt"), "name");
    const std::vector<std::string> technologies =
        LineValues(ReadSource("Strategic/Configs/StratGame/Research/Technology.txt"), "_research_name");
    ASSERT_FALSE(templates.empty());
    ASSERT_FALSE(technologies.empty());
    const auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const std::string buildings = ReadSource("Strategic/Configs/StratGame/Building.txt");
    const std::vector<std::string> names = LineValues(buildings, "name"), types = LineValues(buildings, "type"),
                                   research = LineValues(buildings, "_technology_name");
    std::vector<int> intrinsic;
    for (size_t at = buildings.find("intrinsic INT "); at != std::string::npos; at = buildings.find("intrinsic INT ", at + 1))
        intrinsic.push_back(std::stoi(buildings.substr(at + 14)));
    ASSERT_EQ(names.size(), types.size());
    ASSERT_EQ(names.size(), research.size());
    ASSERT_EQ(names.size(), intrinsic.size());
    int listed = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (types[i] == "Transport" || intrinsic[i] == 1)
            continue;
        ++listed;
        EXPECT_TRUE(has(templates, research[i])) << names[i] << " names \"" << research[i] << "\"";
    }
    EXPECT_GT(listed, 0);
    const std::string subRaces = ReadSource("Share/Configs/Units/SubRace.txt");
    const std::vector<std::string> subRaceNames = LineValues(subRaces, "name"),
                                   subRaceResearch = LineValues(subRaces, "_technology_name");
    ASSERT_EQ(subRaceNames.size(), subRaceResearch.size());
    ASSERT_FALSE(subRaceNames.empty());
    for (size_t i = 0; i < subRaceNames.size(); ++i)
        EXPECT_TRUE(has(technologies, subRaceResearch[i])) << subRaceNames[i] << " names \"" << subRaceResearch[i] << "\"";
}

} // namespace
