#include "tools/vfspack/VfsPack.h"

#include "olk/CFatVirtualFileSystem.h"
#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(VfsPack, PacksFoldersWithLowerCasePathsAndSkipsHiddenFiles)
{
    ScratchFolder folder;
    WriteHostFile("data/Share/Configs/Option.txt", "option\r\n");
    WriteHostFile("data/Share/.keep", "");
    WriteHostFile("data/Strategic/Globe/areas.txt", PatternBytes(300000));
    WriteHostFile("data/Localization/x.txt", "not packed");
    std::filesystem::create_directories("data/Tactical");
    vfspack::PackResult result = vfspack::Pack("data", "run/GameData.vfs", {"Share", "Strategic", "Tactical", "Missing"});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.files, 2);
    EXPECT_FALSE(std::filesystem::exists("run/GameData.vfs.part"));

    olk::CFatVirtualFileSystem fs("run/GameData.vfs", 1);
    ASSERT_TRUE(fs.IsValid());
    EXPECT_EQ(ReadVfsFile(fs, "share/configs/option.txt"), "option\r\n");
    EXPECT_EQ(ReadVfsFile(fs, "Strategic/Globe/Areas.txt"), PatternBytes(300000));
    EXPECT_EQ(fs.IsCompressed("share/configs/option.txt"), 8);
    EXPECT_EQ(fs.FileExists("share/.keep"), 0);
    EXPECT_EQ(fs.FileExists("tactical"), 2);
    EXPECT_EQ(fs.FileExists("missing"), 2);
    EXPECT_EQ(fs.FileExists("localization"), 0);
}

TEST(VfsPack, TheSameTreeGivesTheSameBytes)
{
    ScratchFolder folder;
    WriteHostFile("data/b.txt", "bee");
    WriteHostFile("data/A/c.txt", "sea");
    ASSERT_TRUE(vfspack::Pack("data", "one.vfs", {"."}).ok);
    ASSERT_TRUE(vfspack::Pack("data", "two.vfs", {"."}).ok);
    EXPECT_EQ(ReadHostFile("one.vfs"), ReadHostFile("two.vfs"));
    olk::CFatVirtualFileSystem fs("one.vfs", 1);
    EXPECT_EQ(ReadVfsFile(fs, "b.txt"), "bee");
    EXPECT_EQ(ReadVfsFile(fs, "a/c.txt"), "sea");
}

TEST(VfsPack, AFailedPackLeavesNoArchive)
{
    ScratchFolder folder;
    WriteHostFile("data/Share/" + std::string(70, 'n') + ".txt", "too long a name");
    vfspack::PackResult result = vfspack::Pack("data", "out.vfs", {"Share"});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(std::filesystem::exists("out.vfs"));
    EXPECT_FALSE(std::filesystem::exists("out.vfs.part"));
}
