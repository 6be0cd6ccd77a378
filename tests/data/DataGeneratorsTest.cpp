// The data generators of tools/ run as the build and the developers run them: the generators of
// committed data, run over a copy of the committed data tree, change no byte of it, the first run
// as the second; the generators of build-time data make the same files twice, and those are the
// files the build made; and the game data pack, made twice from the committed tree and the made
// data, is the same bytes as the pack of the build; and so is the pack of only the files that git
// tracks under data/, which is what a clean clone holds. So the data of a clean clone is the data of
// this tree.
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below the folder by its path relative to it, with its bytes.
std::map<std::string, std::string> ReadTree(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = ReadBytes(entry.path());
    return files;
}

// Empty when the trees hold the same files with the same bytes; else the first path that differs
// and how.
std::string TreeDifference(const std::map<std::string, std::string>& expected,
                           const std::map<std::string, std::string>& actual)
{
    for (const auto& [path, bytes] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end())
            return path + " is missing";
        if (found->second != bytes)
            return path + " differs";
    }
    for (const auto& entry : actual)
        if (!expected.count(entry.first))
            return entry.first + " is new";
    return "";
}

// Runs the tool with its arguments; its exit code.
int RunTool(const std::string& tool, const std::string& arguments)
{
    const std::string output = RunCommand("'" + tool + "' " + arguments + " >/dev/null 2>&1; echo $?");
    return output.empty() ? -1 : std::stoi(output);
}

struct Generator
{
    const char* name;
    const char* tool;
    const char* folder;   // the folder below the data tree the tool is given
};

// The generators whose output is committed under data/.
const Generator COMMITTED[] = {
    {"worldgen", TESSARINE_WORLDGEN, ""},
    {"mapgen", TESSARINE_MAPGEN, ""},
    {"modelgen", TESSARINE_MODELGEN, ""},
    {"cursorgen", TESSARINE_CURSORGEN, "Share/Configs/Cursors"},
    {"keymapgen", TESSARINE_KEYMAPGEN, ""},
    {"screengen", TESSARINE_SCREENGEN, ""},
    {"loadinggen", TESSARINE_LOADINGGEN, ""},
    {"animgen", TESSARINE_ANIMGEN, ""},
    {"squadgen", TESSARINE_SQUADGEN, ""},
    // Last: it reads the tables the others may write.
    {"soundgen", TESSARINE_SOUNDGEN, ""},
};

TEST(DataGenerators, RunTwiceOverTheCommittedDataTheyChangeNoByte)
{
    ScratchFolder folder;
    const fs::path committed = fs::path(TESSARINE_SOURCE_DIR) / "data";
    const std::map<std::string, std::string> source = ReadTree(committed);
    ASSERT_FALSE(source.empty());
    fs::copy(committed, "data", fs::copy_options::recursive);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (const Generator& generator : COMMITTED) {
            SCOPED_TRACE(generator.name);
            ASSERT_EQ(RunTool(generator.tool, "'" + (fs::path("data") / generator.folder).string() + "'"), 0);
        }
        EXPECT_EQ(TreeDifference(source, ReadTree("data")), "");
    }
}

// The build-time data: each run into an empty folder makes the same files, and each is the file the
// build made.
TEST(DataGenerators, BuildTimeDataIsTheSameEveryRun)
{
    ScratchFolder folder;
    for (const char* tool : {TESSARINE_CINEGEN, TESSARINE_MUSICGEN})
        for (const char* out : {"first", "second"}) {
            SCOPED_TRACE(std::string(tool) + " " + out);
            ASSERT_EQ(RunTool(tool, out), 0);
        }
    const std::map<std::string, std::string> first = ReadTree("first");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(TreeDifference(first, ReadTree("second")), "");
    for (const auto& [path, bytes] : first)
        EXPECT_TRUE(ReadBytes(fs::path(TESSARINE_MADE_DATA_DIR) / path) == bytes) << path;
}

// The packs made twice from the committed tree and the build's made data: the same bytes, and the
// bytes of the packs the build put into its run folder.
TEST(DataGenerators, PacksOfTheCommittedTreeAreTheBuildsPacks)
{
    ScratchFolder folder;
    const std::string data = std::string(TESSARINE_SOURCE_DIR) + "/data";
    const std::string made = TESSARINE_MADE_DATA_DIR;
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(RunTool(TESSARINE_VFSPACK,
                          "--overlay '" + made + "' '" + data + "' " + name + ".vfs Share Strategic Tactical"), 0);
        ASSERT_EQ(RunTool(TESSARINE_VFSPACK, "'" + data + "/Localization' " + name + "-loc.vfs ."), 0);
    }
    const std::string pack = ReadBytes("a.vfs");
    ASSERT_FALSE(pack.empty());
    EXPECT_TRUE(pack == ReadBytes("b.vfs"));
    EXPECT_TRUE(pack == ReadBytes(std::string(TESSARINE_RUN_DIR) + "/GameData.vfs"));
    const std::string localization = ReadBytes("a-loc.vfs");
    ASSERT_FALSE(localization.empty());
    EXPECT_TRUE(localization == ReadBytes("b-loc.vfs"));
    EXPECT_TRUE(localization == ReadBytes(std::string(TESSARINE_RUN_DIR) + "/Localization/LocalizationPack.vfs"));
}

// A clean clone holds the files git tracks under data/ and no other: a file the generators or a
// developer left there untracked (or ignored) would be packed by this build and missing from a
// clone's. The tracked files, copied alone (with this tree's bytes, so that work not yet committed
// is compared as it stands), pack to the build's two packs; and no file under data/ is untracked, nor
// is a tracked one missing.
TEST(DataGenerators, PacksOfTheTrackedFilesAloneAreTheBuildsPacks)
{
    const std::string source = TESSARINE_SOURCE_DIR;
    const std::string listed = RunCommand("git -C '" + source + "' ls-files -z -- data 2>/dev/null");
    if (listed.empty())
        GTEST_SKIP() << "the source tree is no git checkout";
    std::set<std::string> tracked;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line, '\0');)
        if (!line.empty())
            tracked.insert(line);

    // Every file on disk under data/ is tracked, and every tracked one is on disk.
    std::set<std::string> onDisk;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(source) / "data"))
        if (entry.is_regular_file())
            onDisk.insert(fs::relative(entry.path(), source).generic_string());
    std::string untracked, missing;
    for (const std::string& path : onDisk)
        if (!tracked.count(path))
            untracked += " " + path;
    for (const std::string& path : tracked)
        if (!onDisk.count(path))
            missing += " " + path;
    EXPECT_EQ(untracked, "") << "files under data/ that a clean clone lacks";
    EXPECT_EQ(missing, "") << "tracked files that this tree lacks";

    ScratchFolder folder;
    for (const std::string& path : tracked) {
        if (!onDisk.count(path))
            continue;
        fs::create_directories(fs::path("clone") / fs::path(path).parent_path());
        fs::copy_file(fs::path(source) / path, fs::path("clone") / path);
    }
    ASSERT_EQ(RunTool(TESSARINE_VFSPACK, "--overlay '" + std::string(TESSARINE_MADE_DATA_DIR) +
                                             "' clone/data clone.vfs Share Strategic Tactical"), 0);
    ASSERT_EQ(RunTool(TESSARINE_VFSPACK, "clone/data/Localization clone-loc.vfs ."), 0);
    EXPECT_TRUE(ReadBytes("clone.vfs") == ReadBytes(std::string(TESSARINE_RUN_DIR) + "/GameData.vfs"));
    EXPECT_TRUE(ReadBytes("clone-loc.vfs") ==
                ReadBytes(std::string(TESSARINE_RUN_DIR) + "/Localization/LocalizationPack.vfs"));
}

} // namespace
