/*
 * Checks how paths written without regard to case, or with backslashes, are matched to the real
 * names on disk, and in which order a folder is listed. Each test builds its own tree in a
 * ScratchFolder, and relative paths are resolved from there. The tree has names that differ only
 * in case, so the tests need a host file system that keeps them apart.
 */
#include "platform/PlatFile.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(PlatFile, ResolvesPathsGivenInAnotherCaseOrWithBackslashes)
{
    ScratchFolder folder;
    WriteHostFile("Share/Configs/Main.TXT", "main");
    WriteHostFile("Data/Readme", "");
    WriteHostFile("Data/README", "");
    const std::string absolute = folder.Path() + "\\SHARE\\configs";
    struct Case { const char* given; std::string resolved; };
    // For "data/readme" both Data/README and Data/Readme match; 'E' (0x45) comes before 'e'
    // (0x65), so README is taken.
    const Case cases[] = {
        {"Share/Configs/Main.TXT", "Share/Configs/Main.TXT"},     // as on disk
        {"share\\configs\\main.txt", "Share/Configs/Main.TXT"},
        {"SHARE//configs/", "Share/Configs/"},                    // doubled separators fold, the last stays
        {"SHARE/configs/new.txt", "Share/Configs/new.txt"},       // a new name keeps its case
        {"missing/Share/x", "missing/Share/x"},                   // nothing is searched below a missing folder
        {"./share/../SHARE/Configs", "./Share/../Share/Configs"},
        {"data/readme", "Data/README"},                           // of two matches the first in name order
        {absolute.c_str(), folder.Path() + "/Share/Configs"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(null)");
        EXPECT_EQ(plat::file::ResolvePath(c.given), c.resolved);
    }
}

TEST(PlatFile, ListsDotsFirstThenNamesWithoutRegardToCase)
{
    ScratchFolder folder;
    WriteHostFile("dir/b.txt", "bb");
    WriteHostFile("dir/A.txt", "a");
    WriteHostFile("dir/a.txt", "");
    // create_directory makes only the last level, so the files above must have created dir first.
    std::filesystem::create_directory("dir/C");
    std::vector<plat::file::ListEntry> entries;
    ASSERT_TRUE(plat::file::ListFolder("DIR", entries));
    std::vector<std::string> names;
    // Packs name, kind and size into one text, so that b.txt with two bytes becomes "b.txt2" and
    // the folder C becomes "C/0".
    for (const plat::file::ListEntry& entry : entries)
        names.push_back(entry.name + (entry.isDirectory ? "/" : "") + std::to_string(entry.size));
    // Plain byte order would put C before a.txt. A.txt and a.txt are equal without case, and the
    // capital comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"./0", "../0", "A.txt1", "a.txt0", "b.txt2", "C/0"}));
    EXPECT_FALSE(plat::file::ListFolder("nowhere", entries));
    // The entries of the earlier listing must not survive a failed one.
    EXPECT_TRUE(entries.empty());
}

} // namespace
