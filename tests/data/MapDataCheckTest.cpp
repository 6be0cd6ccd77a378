// The data checker on the tactical map data: the shipped maps with their templates and the tactical
// particles pass, and crafted copies (a tree child naming no tree, a platform list holding fewer
// blocks than it declares or an edge side past the four, a companion that is not there, a phase
// file with an unknown first word, a saved scene naming a missing file, a saved platform list or
// area set that its reader refuses, a particle group with an unknown word) fail, each naming its
// file with the reason.
#include "tools/datacheck/DataCheck.h"
#include "tools/datacheck/MapRules.h"

#include "tests/support/ScratchFolder.h"
#include "tools/vfspack/VfsPack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Tests that use the map data run on a private copy: CopyMaps lays out a data/ tree below the
// working directory, Replace changes one text in it, Check packs the tree and runs the checker
// over the pack, and Findings turns the report into a map. The paths are relative, so a
// ScratchFolder has to exist before CopyMaps is called.
const char* const MAP_FOLDERS[] = {"Tactical/Maps", "Tactical/Configs/Generator", "Tactical/Models/environments",
                                   "Tactical/Scenes", "Tactical/Particles", "Tactical/Configs/Particles"};
// Lies outside the Tactical folders but is needed with them: a phase file with a wrong first word
// is reported under this table's path, not its own.
const char* const TEMPLATES = "Strategic/Configs/StratGame/MissionTemplate.txt";

// The shipped map data and the template table, copied below data/.
void CopyMaps()
{
    const fs::path source = fs::path(TESSARINE_SOURCE_DIR) / "data";
    for (const char* folder : MAP_FOLDERS) {
        // The recursive copy makes only the last folder of its target, so the parents, such as
        // data/Tactical, have to be there first.
        fs::create_directories(fs::path("data") / folder);
        fs::copy(source / folder, fs::path("data") / folder, fs::copy_options::recursive);
    }
    WriteHostFile(std::string("data/") + TEMPLATES, ReadHostFile((source / TEMPLATES).string()));
}

// Changes only the first occurrence. A text that is not found fails the test and leaves the file
// unwritten, so a case cannot pass unnoticed once the shipped data no longer holds its text.
void Replace(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = ReadHostFile("data/" + path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << path << ": " << from;
    text.replace(at, from.size(), to);
    WriteHostFile("data/" + path, text);
}

// A failed pack is noted with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the checker then still runs on whatever maps.vfs there is.
datacheck::Report Check()
{
    vfspack::PackResult packed = vfspack::Pack("data", "maps.vfs", {"Strategic", "Tactical"});
    EXPECT_TRUE(packed.ok) << packed.error;
    datacheck::DataChecker checker;
    return checker.CheckArchive("maps.vfs", datacheck::ArchiveKind::GAME_DATA);
}

// The map holds its own strings, so it stays valid after the report is gone, as when a caller
// passes the result of Check() directly. Of two findings for one path, the later one remains.
std::map<std::string, std::string> Findings(const datacheck::Report& report)
{
    std::map<std::string, std::string> found;
    for (const datacheck::FileResult* file : report.Findings())
        found[file->path] = file->reason;
    return found;
}

TEST(MapDataCheck, TheShippedMapsPass)
{
    ScratchFolder folder;
    CopyMaps();
    const datacheck::Report report = Check();
    EXPECT_TRUE(report.Findings().empty()) << report.Describe();
    // No findings would also be the result if a kind of file were never looked at, so the kinds
    // that were really checked are gathered and each expected one must be among them.
    std::set<std::string> kinds;
    for (const datacheck::FileResult& file : report.files)
        if (file.status == datacheck::Status::CHECKED)
            kinds.insert(file.kind);
    for (const char* kind : {"components configuration", "collision and platform file", "model", "light records",
                             "mission template table", "particle system", "particle group", "scene configuration",
                             "saved scene", "saved platform list", "saved node information", "saved area set",
                             "camera limits and area models", "scene collision tree", "scene material list"})
        EXPECT_TRUE(kinds.count(kind)) << kind;
}

TEST(MapDataCheck, CraftedCopiesFailWithTheirReason)
{
    const std::string phase = "Tactical/Maps/hollow_a/phase2.txt";
    const std::string room = "Tactical/Models/environments/saltmarsh/ground_a_pltbsp.txt";
    const std::string crate = "Tactical/Models/environments/hamlet/ground_b_pltbsp.txt";
    struct Case
    {
        const char* what;
        std::string file, from, to;
        // Can differ from the changed file, because a fault may surface in the file that refers to
        // it.
        std::string finding;   // the file that fails, lower-case
        const char* reason;
    };
    const Case cases[] = {
        {"a tree child naming no tree", phase, "TREE \"keep_tower\"", "TREE \"keep_spire\"",
         "tactical/maps/hollow_a/phase2.txt", "TREE child names no tree"},
        {"more platforms declared than held", room, "LIST_OF_PLATFORMS 1", "LIST_OF_PLATFORMS 3",
         "tactical/models/environments/saltmarsh/ground_a_pltbsp.txt", "3 were declared"},
        {"an edge side past the four", crate, "END_OF_PLATFORM", "EDGES 7\r\n  END_OF_PLATFORM",
         "tactical/models/environments/hamlet/ground_b_pltbsp.txt", "EDGES side 7"},
        {"a companion that is not there", "Tactical/Configs/Generator/Environments/keep/Keep.txt",
         "crate_minimap.txt", "crate_minimap_gone.txt", "tactical/configs/generator/environments/keep/keep.txt",
         "crate_minimap_gone.txt\" is not in the data"},
        {"an unknown first word", "Tactical/Maps/grove_a/phase1.txt", "CONFIG_VERSION 15", "VERSION 15",
         "strategic/configs/stratgame/missiontemplate.txt", "starts with \"VERSION\""},
        {"a saved scene naming a file that is not there", "Tactical/Maps/grove_a/phase2.txt", "phase2/nodeinfo.txt",
         "phase2/nodeinfo_gone.txt", "tactical/maps/grove_a/phase2.txt", "nodeinfo_gone.txt\" is not in the data"},
        {"a saved platform list holding fewer blocks than it declares", "Tactical/Maps/grove_a/phase2/platforms.txt",
         "LIST_OF_PLATFORMS 24", "LIST_OF_PLATFORMS 26", "tactical/maps/grove_a/phase2/platforms.txt", "was refused"},
        {"a saved area set with a wrong key", "Tactical/Maps/grove_a/phase2/areas.txt", "areaUseName", "areaName",
         "tactical/maps/grove_a/phase2/areas.txt", "was refused"},
        {"a particle group with an unknown word", "Tactical/Particles/na-use.pgrp", "START_TIME 200", "START_AT 200",
         "tactical/particles/na-use.pgrp", "the particle reader refused it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder and a new copy for each case, so that one case's change is not still there
        // in the next.
        ScratchFolder folder;
        CopyMaps();
        Replace(c.file, c.from, c.to);
        const std::map<std::string, std::string> found = Findings(Check());
        // Stops the test before at() would throw on a path without a finding. Findings for other
        // files do not fail the case.
        ASSERT_EQ(found.count(c.finding), 1u) << c.finding;
        EXPECT_NE(found.at(c.finding).find(c.reason), std::string::npos) << "[" << found.at(c.finding) << "]";
    }
}

// The recount on its own: each fault of a platform list with the words that name it.
TEST(MapDataCheck, PlatformRecountNamesEachFault)
{
    // Platform 0 has 2 x 1 fields, and its side 1 links to platform 1, field 0. Platform 1 is 1 x
    // 1, so field 0 is its only field.
    const std::string good =
        "LIST_OF_PLATFORMS 2 PLATFORM WIDTH 2 HEIGHT 1 EDGES 1 1 0 TRUE END_OF_PLATFORM "
        "PLATFORM WIDTH 1 HEIGHT 1 START 0 0 0 END_OF_PLATFORM END_OF_LIST_OF_PLATFORMS";
    struct Case
    {
        const char* what;
        std::string from, to;
        const char* reason;   // empty: passes
    };
    // Each row breaks one rule of the good list. With EDGES 1 1 1 the link asks for field 1 of
    // platform 1, which has only field 0; with HEIGHTMAP put right before START there are 0 values
    // where 1 x 1 needs 1.
    const Case cases[] = {
        {"the good list", "", "", ""},
        {"a link to a field past the target", "EDGES 1 1 0 TRUE", "EDGES 1 1 1 TRUE", "links to field 1 of platform 1"},
        {"a link to a platform past the list", "EDGES 1 1 0 TRUE", "EDGES 1 2 0 TRUE", "of platform 2"},
        {"fewer blocks than declared", "LIST_OF_PLATFORMS 2", "LIST_OF_PLATFORMS 5", "declares 5 platforms and holds 2"},
        {"a height map before the size", "WIDTH 2 HEIGHT 1 EDGES", "HEIGHTMAP 0 0 WIDTH 2 HEIGHT 1 EDGES",
         "before WIDTH and HEIGHT"},
        {"a short height map", "START 0 0 0", "HEIGHTMAP START 0 0 0", "HEIGHTMAP holds 0 values, not 1"},
        {"an axis of 3", "START 0 0 0", "PROJECT_INTO_AXIS 3", "PROJECT_INTO_AXIS 3"},
        {"an unknown word", "START 0 0 0", "BEGIN 0 0 0", "unknown word \"BEGIN\""},
        {"no closing word", " END_OF_LIST_OF_PLATFORMS", "", "END_OF_LIST_OF_PLATFORMS expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        if (!c.from.empty())
            text.replace(text.find(c.from), c.from.size(), c.to);
        std::vector<std::string> tokens;
        for (size_t at = 0; at < text.size();) {
            // After the last word find gives npos; without the min, end + 1 would wrap to 0 and
            // the loop would begin again at the start of the text.
            const size_t end = std::min(text.find(' ', at), text.size());
            if (end > at)
                tokens.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        std::string why;
        const bool ok = maprules::RecountPlatformList(tokens, 0, why);
        EXPECT_EQ(ok, std::string(c.reason).empty()) << why;
        // An empty reason is found in any text, so for the good list only the result above
        // decides.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

} // namespace
