// The data check of the skeletons that sub-races and heads name: the game takes the skeleton type's
// name from what follows "tactical/anims/", so a path elsewhere, too short, or naming no type of the
// data is refused with the row's name; no skeleton at all (empty, or the "no skeleton" file) passes.
#include "tools/datacheck/DataCheck.h"

#include "tests/support/ScratchFolder.h"
#include "tools/vfspack/VfsPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Carriage returns are dropped first, so that text which already has CR LF does not get a second
// CR: "a\r\nb" becomes "a\nb" and then "a\r\nb" again.
std::string CrLf(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The fixture table with the first row's skeleton replaced.
std::string TableWith(const std::string& fixture, const std::string& skeleton)
{
    std::string table = CrLf(ReadHostFile(std::string(TESSARINE_SOURCE_DIR) + "/tests/game/configdb/fixtures/" + fixture));
    const size_t field = table.find("skeleton STR \"");
    EXPECT_NE(field, std::string::npos);
    // The searched text is 14 characters long, so start is the first character behind the opening
    // quote, and the next quote ends the value. If the fixture's value is empty, the length is 0
    // and replace inserts the new one.
    const size_t start = field + 14;
    table.replace(start, table.find('"', start) - start, skeleton);
    return table;
}

// The comparison is exact, so a path has to be spelt as the report spells it, which is lower case
// for the two tables below. The pointer leads into the report and holds only as long as the report
// does; null means that the report has no such file.
const datacheck::FileResult* Find(const datacheck::Report& report, const std::string& path)
{
    for (const datacheck::FileResult& file : report.files)
        if (file.path == path)
            return &file;
    return nullptr;
}

}   // namespace

TEST(SkeletonPathCheck, SubRacesAndHeadsNameShippedSkeletonTypesBelowTheAnimationFolder)
{
    struct Case
    {
        const char* subRace;
        const char* head;
        const char* subRaceReason;   // null: checked
        const char* headReason;
    };
    // Letter case does not matter (second case). The folder with nothing behind it counts as not
    // below it, and a file other than computed.txt is refused even in the folder of a type that
    // exists (Duzaza/Body.txt). Where just one reason is null, a finding in one table must leave
    // the other one checked.
    const Case cases[] = {
        {"tactical/anims/Duzaza/computed.txt", "tactical/anims/HeadMan/computed.txt", nullptr, nullptr},
        {"TACTICAL/Anims/Duzaza/computed.txt", "", nullptr, nullptr},
        {"Tactical/Models/Duzaza/computed.txt", "tactical/anims/no_skel.txt", "does not lie below", nullptr},
        {"tactical/anims/Nobody/computed.txt", "anims/HeadMan/computed.txt", "names no skeleton type",
         "does not lie below"},
        {"tactical/anims/", "tactical/anims/HeadMan/Skeleton.vrl", "does not lie below", "names no skeleton type"},
        {"tactical/anims/Duzaza/Body.txt", "tactical/anims/HeadMan/computed.txt", "names no skeleton type", nullptr},
    };
    namespace fs = std::filesystem;
    const fs::path anims = fs::path(TESSARINE_SOURCE_DIR) / "data/Tactical/Anims";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subRace) + " / " + c.head);
        ScratchFolder folder;
        fs::create_directories("data/Tactical/Anims");
        fs::copy_file(anims / "AnimParams.txt", "data/Tactical/Anims/AnimParams.txt");
        // Just these two types go into the archive, so "Nobody" lies below the right folder and
        // still matches no type.
        for (const char* type : {"Duzaza", "HeadMan"})
            fs::copy(anims / type, fs::path("data/Tactical/Anims") / type, fs::copy_options::recursive);
        WriteHostFile("data/Share/Configs/Units/SubRace.txt", TableWith("SubRace.txt", c.subRace));
        WriteHostFile("data/Share/Configs/Units/Head.txt", TableWith("Head.txt", c.head));
        vfspack::PackResult packed = vfspack::Pack("data", "units.vfs", {"Share", "Tactical"});
        ASSERT_TRUE(packed.ok) << packed.error;

        datacheck::DataChecker checker;
        const datacheck::Report report = checker.CheckArchive("units.vfs", datacheck::ArchiveKind::GAME_DATA);
        // The rows named here are the first rows of the two fixtures, the ones whose skeleton
        // TableWith replaces.
        const struct
        {
            const char* path;
            const char* reason;
            const char* row;
        } tables[] = {{"share/configs/units/subrace.txt", c.subRaceReason, "row \"Soldier\""},
                      {"share/configs/units/head.txt", c.headReason, "row \"HeadA\""}};
        for (const auto& table : tables) {
            const datacheck::FileResult* result = Find(report, table.path);
            ASSERT_NE(result, nullptr) << table.path;
            if (!table.reason) {
                EXPECT_EQ(result->status, datacheck::Status::CHECKED) << table.path << ": " << result->reason;
                continue;
            }
            EXPECT_EQ(result->status, datacheck::Status::FAILED) << table.path;
            EXPECT_NE(result->reason.find(table.reason), std::string::npos) << result->reason;
            // The table has further rows with the fixture's own skeleton, so the reason must also
            // say which row was refused.
            EXPECT_NE(result->reason.find(table.row), std::string::npos) << result->reason;
        }
        // The animation data itself has no finding.
        for (const datacheck::FileResult* file : report.Findings())
            EXPECT_NE(file->path.rfind("tactical/anims/", 0), 0u) << file->path << ": " << file->reason;
    }
}
