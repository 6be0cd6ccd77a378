/*
 * Builds small archives in a scratch folder, opens GameData.vfs as the main file system and mounts
 * the others over it with InitPatchManager. Reading a path then shows by its text which archive
 * served it, and GetDescription shows how many paths each patch still provides. The archives have
 * to be written before the mount, which finds them by a file mask.
 */
#include "olk/VFSPatchManager.h"

#include "olk/CFatVirtualFileSystem.h"
#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using olk::CFatVirtualFileSystem;
using olk::CVirtualFileSystem;

namespace {

// Creates an archive in the current folder from pairs of path and text. The file system is a
// local, so it is destroyed on return, before a test opens the same archive for reading.
void MakeArchive(const char* name, std::initializer_list<std::pair<const char*, const char*>> files)
{
    CFatVirtualFileSystem fs(name, MODE_CREATE);
    for (const auto& [path, text] : files) {
        char dir[256];
        olk::SplitPath(path, dir, nullptr, nullptr, sizeof(dir), 0, 0);
        // A root file such as "top.txt" has an empty folder part and needs no ForceDir.
        if (dir[0])
            fs.ForceDir(dir);
        int handle = fs.Open(path, MODE_NEW_FILE);
        // The length leaves out the terminating zero, so the stored file holds the bare text.
        fs.Write(handle, text, int(std::strlen(text)));
        fs.Close(handle);
    }
}

} // namespace

TEST(VFSPatchManager, LaterPatchesWinAndArchivesStayReadOnly)
{
    ScratchFolder folder;
    MakeArchive("GameData.vfs", {{"share/configs/a.txt", "main"}, {"share/configs/b.txt", "main b"},
                                 {"top.txt", "main top"}, {"share/readme", "main readme"}});
    MakeArchive("mod1.vfs", {{"Share/Configs/a.txt", "one"}, {"share/only.txt", "patch only"}});
    CFatVirtualFileSystem fs("GameData.vfs", MODE_READ_UNCHECKED);
    ASSERT_TRUE(fs.IsValid());
    EXPECT_FALSE(fs.HasPatches());
    EXPECT_EQ(fs.InitPatchManager("mod*.vfs", false), 0);
    EXPECT_TRUE(fs.HasPatches());
    // The patch spells this path "Share/Configs/a.txt", so it replaces the main file only if paths
    // are matched without regard to case.
    EXPECT_EQ(ReadVfsFile(fs, "share/configs/a.txt"), "one");
    EXPECT_EQ(ReadVfsFile(fs, "SHARE\\configs\\A.TXT"), "one");
    EXPECT_EQ(ReadVfsFile(fs, "share/configs/b.txt"), "main b");
    EXPECT_EQ(ReadVfsFile(fs, "share/only.txt"), "patch only");
    EXPECT_EQ(fs.FileExists("share/only.txt"), 1);
    // Reading the same path works, but a request for write access is refused with -1.
    EXPECT_EQ(fs.Open("share/configs/a.txt", MODE_READ_WRITE), -1);
    // Listings show the main archive's own entries.
    CVirtualFileSystem::SDirectory dir;
    ASSERT_TRUE(fs.OpenDir("share", "*", dir));
    std::vector<std::string> names;
    while (CVirtualFileSystem::SFileInfo* info = fs.ReadDir(dir))
        names.push_back(info->name);
    fs.CloseDir(dir);
    // share/only.txt can be opened but is not listed, since it exists only in the patch.
    EXPECT_EQ(names, (std::vector<std::string>{"configs", "readme"}));
    EXPECT_NE(std::string(fs.GetDescription()).find("VFS patches:\nmod1.vfs (2)\n"), std::string::npos);
}

TEST(VFSPatchManager, MountsInNameOrderAndDropsPatchesThatProvideNothing)
{
    ScratchFolder folder;
    MakeArchive("GameData.vfs", {{"share/configs/a.txt", "main"}, {"top.txt", "main top"}, {"share/readme", "main"}});
    // Written in reverse so that the order of creation cannot decide.
    MakeArchive("mod2.vfs", {{"share/configs/a.txt", "two"}, {"top.txt", "patched top"}});
    MakeArchive("mod1.vfs", {{"Share/Configs/a.txt", "one"}});
    MakeArchive("amod.vfs", {{"share/readme", "no dot"}, {"share/x.txt", "amod"}});
    MakeArchive("Mod9.vfs", {{"share/configs/a.txt", "mixed case"}});
    CFatVirtualFileSystem fs("GameData.vfs", MODE_READ_UNCHECKED);
    // amod.vfs is mounted by this mask too: share/x.txt, read below, exists nowhere else. mod2.vfs
    // comes after mod1.vfs and takes over share/configs/a.txt.
    EXPECT_EQ(fs.InitPatchManager("mod*.vfs", false), 0);
    EXPECT_EQ(ReadVfsFile(fs, "share/configs/a.txt"), "two");
    EXPECT_EQ(ReadVfsFile(fs, "share/x.txt"), "amod");
    EXPECT_EQ(ReadVfsFile(fs, "share/readme"), "main");   // a name without a dot is not registered
    EXPECT_EQ(ReadVfsFile(fs, "top.txt"), "patched top");  // a root file of a patch replaces the main one
    std::string description = fs.GetDescription();
    // amod.vfs holds two files but counts 1, because share/readme has no dot and is not
    // registered.
    EXPECT_NE(description.find("amod.vfs (1)\n"), std::string::npos);
    EXPECT_NE(description.find("mod2.vfs (2)\n"), std::string::npos);
    EXPECT_EQ(description.find("mod1.vfs"), std::string::npos);   // all its paths were taken over
    EXPECT_EQ(description.find("Mod9.vfs"), std::string::npos);
}

TEST(VFSPatchManager, BrokenPatchesAreSkipped)
{
    ScratchFolder folder;
    MakeArchive("GameData.vfs", {{"share/a.txt", "main"}});
    WriteHostFile("mod0.vfs", "not an archive");
    MakeArchive("mod1.vfs", {{"share/a.txt", "one"}});
    ReportCatcher reports;
    CFatVirtualFileSystem fs("GameData.vfs", MODE_READ_UNCHECKED);
    // The result is -1 because mod0.vfs can't be opened, yet the mount goes on: mod1.vfs still
    // replaces share/a.txt.
    EXPECT_EQ(fs.InitPatchManager("mod*.vfs", false), -1);
    EXPECT_TRUE(reports.Saw("\"mod0.vfs\": can't open patch filesystem"));
    EXPECT_EQ(ReadVfsFile(fs, "share/a.txt"), "one");
    EXPECT_EQ(fs.InitPatchManager(nullptr, false), -1);
    EXPECT_TRUE(reports.Saw("null patch mask (InitPatchManager)"));
}
