/*
 * Checks a table that maps hashed path names to file values, first alone and then inside an
 * archive file system. WriteSideFile builds the ".ht" file that Load reads for the archive of the
 * same base name. The table is a shortcut and not the authority: a record that does not match the
 * directory must not make a file appear or hide a real one. The archive test therefore closes the
 * file system, writes a side file and opens the archive again, twice.
 */
#include "olk/FatNameHash.h"

#include "olk/CFatVirtualFileSystem.h"
#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using olk::CFatVirtualFileSystem;
using olk::FatNameHash;

namespace {

struct Record
{
    std::string key;
    FatNameHash::Values values;
    // Written as the last byte of the record; the default lets a test list just the key and the
    // values.
    bool valid = true;
};

// Writes a side file with the records sorted by the hash of their keys.
void WriteSideFile(const std::string& name, std::vector<Record> records)
{
    // Load refuses records whose hashes are out of order, and the order of the hashes differs from
    // that of the keys.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return FatNameHash::Hash(a.key.c_str()) < FatNameHash::Hash(b.key.c_str());
    });
    std::string bytes = LittleEndian(int32_t(records.size()));
    for (const Record& r : records) {
        // Each record takes 21 bytes: four for the hash, sixteen for the four values and one for
        // the valid flag. The key itself is not stored, so two paths with one hash cannot be told
        // apart here.
        bytes += LittleEndian(int32_t(FatNameHash::Hash(r.key.c_str())));
        bytes += LittleEndian(r.values.flags) + LittleEndian(r.values.storedLength)
                 + LittleEndian(r.values.uncompressedLength) + LittleEndian(r.values.firstCluster);
        bytes += char(r.valid ? 1 : 0);
    }
    WriteHostFile(name, bytes);
}

} // namespace

TEST(FatNameHash, HashesKeysAsSignedBytes)
{
    EXPECT_EQ(FatNameHash::Hash("a"), 97u);
    // The value is 97 * 65599 + 98, built from the codes of a and b. A leading slash does not
    // change it.
    EXPECT_EQ(FatNameHash::Hash("ab"), 6363201u);
    EXPECT_EQ(FatNameHash::Hash("/ab"), 6363201u);
    // The byte counts as -1, which gives all bits set in the unsigned result.
    EXPECT_EQ(FatNameHash::Hash("\xff"), 0xFFFFFFFFu);
    EXPECT_EQ(FatNameHash::MakeKey("/share/x", "a.txt"), "share/x/a.txt");
    EXPECT_EQ(FatNameHash::SideFileName("Localization/LocalizationPack.vfs"), "LocalizationPack.ht");
    EXPECT_EQ(FatNameHash::SideFileName("GameData.vfs"), "GameData.ht");
}

TEST(FatNameHash, LoadsSortedSideFilesOnly)
{
    ScratchFolder folder;
    FatNameHash hash;
    EXPECT_FALSE(hash.Load("none.vfs"));
    WriteHostFile("zero.ht", LittleEndian(0));
    // A count of zero is a valid, empty table, unlike a missing file.
    EXPECT_TRUE(hash.Load("zero.vfs"));
    EXPECT_TRUE(hash.IsLoaded());
    EXPECT_EQ(hash.GetCount(), 0);
    WriteSideFile("two.ht", {{"d/a", {1, 2, 0, 3}}, {"d/b", {1, 4, 0, 5}}});
    EXPECT_TRUE(hash.Load("two.vfs"));
    EXPECT_EQ(hash.GetCount(), 2);
    // A count that the file cannot hold, and records out of order, leave the hash unloaded.
    WriteHostFile("short.ht", LittleEndian(3) + std::string(21, '\0'));
    // The count of 3 needs 63 bytes of records and the file holds 21. The failed load also drops
    // the table that "two.vfs" had loaded.
    EXPECT_FALSE(hash.Load("short.vfs"));
    EXPECT_FALSE(hash.IsLoaded());
    // Hash 5 stands before hash 4, with 17 filler bytes completing each record.
    std::string a = LittleEndian(5) + std::string(17, '\1');
    std::string b = LittleEndian(4) + std::string(17, '\1');
    WriteHostFile("order.ht", LittleEndian(2) + a + b);
    EXPECT_FALSE(hash.Load("order.vfs"));
    WriteHostFile("negative.ht", LittleEndian(-1));
    EXPECT_FALSE(hash.Load("negative.vfs"));
}

TEST(FatNameHash, UpdatesInsertOnceAndInvalidateAfterwards)
{
    FatNameHash hash;
    hash.Update("d", "a", {1, 10, 0, 4});
    int index = hash.Lookup("d", "a");
    ASSERT_GE(index, 0);
    EXPECT_EQ(hash.GetEntry(index)->values.storedLength, 10);
    EXPECT_EQ(hash.Lookup("d", "b"), -1);
    // A second update of the same key does not store the new values; it makes the entry invalid,
    // so Lookup no longer finds it.
    hash.Update("d", "a", {1, 20, 0, 4});
    EXPECT_EQ(hash.Lookup("d", "a"), -1);
    hash.Update("x/y", "c", {1, 1, 0, 9});
    // The prefix is matched against the whole key, here "x/y/c".
    hash.InvalidatePrefix("x/");
    EXPECT_EQ(hash.Lookup("x/y", "c"), -1);
    ReportCatcher reports;
    EXPECT_EQ(hash.GetEntry(99), nullptr);
    EXPECT_TRUE(reports.Saw("99: invalid index into filesystem hash table"));
}

TEST(FatNameHash, ArchiveLookupsGoThroughConfirmedRecordsOnly)
{
    ScratchFolder folder;
    FatNameHash::Values values;
    {
        CFatVirtualFileSystem fs("Data.vfs", MODE_CREATE);
        fs.ForceDir("d/e");
        int handle = fs.Open("d/e/f.txt", MODE_NEW_FILE);
        fs.Write(handle, "first", 5);
        fs.Close(handle);
        // The true values are read from the archive, so that the record written below agrees with
        // the directory.
        values = {1, 5, 0, fs.GetFirstCluster("d/e/f.txt")};
    }
    // One true record, and one whose hash names another path with the values of the first.
    WriteSideFile("Data.ht", {{"d/e/f.txt", values}, {"d/e/ghost.txt", values}});
    {
        CFatVirtualFileSystem fs("Data.vfs", MODE_READ_WRITE);
        ASSERT_TRUE(fs.IsValid());
        EXPECT_EQ(ReadVfsFile(fs, "d/e/f.txt"), "first");
        EXPECT_EQ(fs.FileExists("d/e/ghost.txt"), 0);
        EXPECT_EQ(fs.Open("d/e/ghost.txt", MODE_READ, true), -1);
        // Written twice: the hash entry is no longer valid and the directory answers.
        for (const char* text : {"second", "third!"}) {
            int handle = fs.Open("d/e/f.txt", olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
            fs.Write(handle, text, 6);
            fs.Close(handle);
        }
        EXPECT_EQ(ReadVfsFile(fs, "d/e/f.txt"), "third!");
        // The new name carries no folder; the file stays in "d/e".
        EXPECT_TRUE(fs.RenameFile("d/e/f.txt", "g.txt"));
        EXPECT_EQ(fs.FileExists("d/e/f.txt"), 0);
        EXPECT_EQ(ReadVfsFile(fs, "d/e/g.txt"), "third!");
    }
    WriteSideFile("Data.ht", {{"d/e/g.txt", {1, 6, 0, 0}}});   // values that no entry has
    {
        CFatVirtualFileSystem fs("Data.vfs", MODE_READ_WRITE);
        EXPECT_EQ(ReadVfsFile(fs, "d/e/g.txt"), "third!");
        EXPECT_TRUE(fs.Move("d/e/g.txt", "h.txt"));
        EXPECT_EQ(fs.FileExists("d/e/g.txt"), 0);
        // Moving a folder changes the paths beneath it, so the old ones must no longer be found.
        EXPECT_TRUE(fs.Move("d", "w"));
        EXPECT_EQ(fs.FileExists("d/e"), 0);
    }
}
