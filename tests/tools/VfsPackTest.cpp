/*
 * Packs small folder trees, made on the spot, with vfspack::Pack and checks the archives that come
 * out. The contents are read back in two ways: through olk::CFatVirtualFileSystem, and through
 * RawArchive, which walks the archive's bytes itself and so shows entry flags and lengths that the
 * file system does not have to be trusted for. Each test enters a ScratchFolder before it writes
 * anything, so relative names such as data and out.vfs lie in that folder and go away with it.
 * Packs that must fail are checked for leaving no archive behind.
 */
#include "tools/vfspack/VfsPack.h"

#include "olk/CFatVirtualFileSystem.h"
#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

TEST(VfsPack, PacksFoldersWithLowerCasePathsAndSkipsHiddenFiles)
{
    ScratchFolder folder;
    WriteHostFile("data/Share/Configs/Option.txt", "option\r\n");
    WriteHostFile("data/Share/.keep", "");
    WriteHostFile("data/Strategic/Globe/areas.txt", PatternBytes(300000));
    WriteHostFile("data/Localization/x.txt", "not packed");
    std::filesystem::create_directories("data/Tactical");
    // The four names cover different cases: Share and Strategic hold files, Tactical exists but is
    // empty, and Missing is not on the disk at all. Localization exists but is not listed.
    vfspack::PackResult result = vfspack::Pack("data", "run/GameData.vfs", {"Share", "Strategic", "Tactical", "Missing"});
    ASSERT_TRUE(result.ok) << result.error;
    // Option.txt and areas.txt are counted; .keep is left out for its leading dot, and folders do
    // not count.
    EXPECT_EQ(result.files, 2);
    EXPECT_FALSE(std::filesystem::exists("run/GameData.vfs.part"));

    olk::CFatVirtualFileSystem fs("run/GameData.vfs", olk::VFS_READ);
    ASSERT_TRUE(fs.IsValid());
    EXPECT_EQ(ReadVfsFile(fs, "share/configs/option.txt"), "option\r\n");
    // Asked for in mixed case on purpose: the lookup must find an entry whatever the case of the
    // path.
    EXPECT_EQ(ReadVfsFile(fs, "Strategic/Globe/Areas.txt"), PatternBytes(300000));
    // 8 is the compression bit of the entry flags, the same bit that makes them 9 instead of 1 in
    // the raw reading below.
    EXPECT_EQ(fs.IsCompressed("share/configs/option.txt"), 8);
    EXPECT_EQ(fs.FileExists("share/.keep"), 0);
    // 2 means a folder and 0 means nothing there. A listed folder gets its entry even when it is
    // empty or absent from the disk.
    EXPECT_EQ(fs.FileExists("tactical"), 2);
    EXPECT_EQ(fs.FileExists("missing"), 2);
    EXPECT_EQ(fs.FileExists("localization"), 0);
}

TEST(VfsPack, TheSameTreeGivesTheSameBytes)
{
    ScratchFolder folder;
    WriteHostFile("data/b.txt", "bee");
    WriteHostFile("data/A/c.txt", "sea");
    // The folder "." puts the contents of data straight into the archive's root, so b.txt is found
    // without a folder before it. The two packs differ only in the archive's name, so whatever
    // else varied between runs would show as a difference.
    ASSERT_TRUE(vfspack::Pack("data", "one.vfs", {"."}).ok);
    ASSERT_TRUE(vfspack::Pack("data", "two.vfs", {"."}).ok);
    EXPECT_EQ(ReadHostFile("one.vfs"), ReadHostFile("two.vfs"));
    olk::CFatVirtualFileSystem fs("one.vfs", olk::VFS_READ);
    EXPECT_EQ(ReadVfsFile(fs, "b.txt"), "bee");
    EXPECT_EQ(ReadVfsFile(fs, "a/c.txt"), "sea");
}

TEST(VfsPack, AFailedPackLeavesNoArchive)
{
    ScratchFolder folder;
    // The name is 70 + 4 = 74 characters long, more than the 64 bytes a directory entry has for
    // it.
    WriteHostFile("data/Share/" + std::string(70, 'n') + ".txt", "too long a name");
    vfspack::PackResult result = vfspack::Pack("data", "out.vfs", {"Share"});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(std::filesystem::exists("out.vfs"));
    EXPECT_FALSE(std::filesystem::exists("out.vfs.part"));
}

namespace {

// An archive read straight from its bytes by the published layout, without the archive classes:
// every file with its entry flags, stored length, uncompressed length and the bytes of its chain.
struct RawFile
{
    // Bits: 1 a file, 2 a folder, 8 compressed.
    int32_t flags = 0;
    int32_t storedLength = 0;
    int32_t uncompressedLength = 0;
    std::string content;
};

// The constructor does all the reading: it works out the offsets from the header, then visits the
// root entries, which fills the map. Afterwards the object is only asked for results.
class RawArchive
{
public:
    explicit RawArchive(std::string bytes) : m_bytes(std::move(bytes))
    {
        // The id has a variable length and moves all that follows it. With an id of 10 bytes, the
        // count of clusters in use stands at 58 and the cluster table starts at 62.
        const int32_t idLength = I32(44);
        m_clusterSize = I32(4);
        m_clusterCount = I32(8);
        m_rootEntries = I32(12);
        m_table = 52 + size_t(idLength);
        m_root = m_table + 8 * size_t(m_clusterCount);
        m_data = m_root + 88 * size_t(m_rootEntries);
        m_clustersInUse = I32(48 + size_t(idLength));
        // The file must end right after the last cluster in use; clusters that the table has room
        // for but nobody uses take no space.
        m_sizeMatches = m_bytes.size() == m_data + size_t(m_clustersInUse) * size_t(m_clusterSize);
        for (int i = 0; i < m_rootEntries; ++i)
            Visit("", m_bytes.substr(m_root + 88 * size_t(i), 88));
    }

    bool SizeMatches() const { return m_sizeMatches; }
    const std::map<std::string, RawFile>& Files() const { return m_files; }

private:
    int32_t I32(size_t at) const { return ReadLittleEndian(m_bytes, at); }

    // Follows the table from cluster to cluster and joins their bytes. Clusters count from 1,
    // hence the - 1, and a next number of 0 or less ends the chain. The last cluster is cut to the
    // length: 10000 bytes in clusters of 4096 come as 4096, 4096 and 1808. The step limit ends a
    // chain that runs in a circle.
    std::string Chain(int32_t cluster, int32_t length) const
    {
        std::string content;
        for (int steps = 0; cluster > 0 && int32_t(content.size()) < length && steps <= m_clusterCount; ++steps) {
            const size_t at = m_data + size_t(cluster - 1) * size_t(m_clusterSize);
            content += m_bytes.substr(at, std::min<size_t>(size_t(m_clusterSize), size_t(length) - content.size()));
            cluster = I32(m_table + 8 * size_t(cluster - 1) + 4);
        }
        return content;
    }

    // One 88-byte directory entry: a file is kept, a subfolder's chain is a list of such entries.
    void Visit(const std::string& folder, const std::string& entry)
    {
        // A name that fills all 64 bytes has no terminator, so the length is capped. An empty name
        // marks an unused slot.
        const std::string name(entry.c_str(), strnlen(entry.c_str(), 64));
        if (name.empty())
            return;
        RawFile file;
        file.flags = ReadLittleEndian(entry, 68);
        file.storedLength = ReadLittleEndian(entry, 80);
        file.uncompressedLength = ReadLittleEndian(entry, 84);
        // The stored length is the one that measures the chain; for a compressed file the content
        // is therefore its compressed form.
        file.content = Chain(ReadLittleEndian(entry, 76), file.storedLength);
        const std::string path = folder.empty() ? name : folder + "/" + name;
        // Only files enter the map, so an empty folder leaves no trace in Files().
        if (!(file.flags & 2)) {
            m_files[path] = file;
            return;
        }
        for (size_t at = 0; at + 88 <= file.content.size(); at += 88)
            Visit(path, file.content.substr(at, 88));
    }

    std::string m_bytes;
    int32_t m_clusterSize = 0, m_clusterCount = 0, m_rootEntries = 0, m_clustersInUse = 0;
    size_t m_table = 0, m_root = 0, m_data = 0;
    bool m_sizeMatches = false;
    std::map<std::string, RawFile> m_files;
};

} // namespace

TEST(VfsPack, StoredFilesAreKeptUncompressedAndByteEqual)
{
    ScratchFolder folder;
    const std::string big = PatternBytes(70000, 3);
    WriteHostFile("data/Share/Music/Theme.ogg", big);
    WriteHostFile("data/Share/empty.bin", "");
    WriteHostFile("data/top.txt", "top\r\n");
    ASSERT_TRUE(vfspack::Pack("data", "stored.vfs", {"."}, false).ok);
    ASSERT_TRUE(vfspack::Pack("data", "packed.vfs", {"."}).ok);

    const RawArchive stored(ReadHostFile("stored.vfs"));
    EXPECT_TRUE(stored.SizeMatches());
    const std::map<std::string, std::string> expected = {
        {"share/music/theme.ogg", big}, {"share/empty.bin", ""}, {"top.txt", "top\r\n"}};
    // Equal sizes, together with the lookups below, rule out extra files.
    ASSERT_EQ(stored.Files().size(), expected.size());
    for (const auto& [path, bytes] : expected) {
        SCOPED_TRACE(path);
        ASSERT_EQ(stored.Files().count(path), 1u);
        const RawFile& file = stored.Files().at(path);
        EXPECT_EQ(file.flags, 1);   // a file, and nothing else: not compressed
        EXPECT_EQ(file.storedLength, int32_t(bytes.size()));
        EXPECT_EQ(file.uncompressedLength, 0);
        EXPECT_EQ(file.content, bytes);
    }
    // The default keeps every file compressed: the same reading sees blocks, not the bytes.
    const RawArchive packed(ReadHostFile("packed.vfs"));
    ASSERT_EQ(packed.Files().count("share/music/theme.ogg"), 1u);
    const RawFile& zipped = packed.Files().at("share/music/theme.ogg");
    EXPECT_EQ(zipped.flags, 9);
    // The original length, which is filled in only for a compressed file; the uncompressed ones
    // above have 0.
    EXPECT_EQ(zipped.uncompressedLength, 70000);
    EXPECT_NE(zipped.content, big);
}

TEST(VfsPack, TheRootDirectoryTakesAtMost128Entries)
{
    struct Case
    {
        int files;
        int folders;
        bool ok;
    };
    // Files and folders share the 128 places: 120 + 8 just fits, 120 + 9 is one too many.
    const Case cases[] = {{128, 0, true}, {129, 0, false}, {200, 0, false}, {120, 8, true}, {120, 9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files, " + std::to_string(c.folders) + " folders");
        // A new folder for each case, removed at the end of the round, so that files of an earlier
        // case are not counted again.
        ScratchFolder folder;
        for (int i = 0; i < c.files; ++i)
            WriteHostFile("data/f" + std::to_string(i) + ".txt", "x");
        for (int i = 0; i < c.folders; ++i)
            WriteHostFile("data/d" + std::to_string(i) + "/inner.txt", "y");
        // If this were counted, the cases with exactly 128 entries would fail.
        WriteHostFile("data/.hidden", "not counted");
        const vfspack::PackResult result = vfspack::Pack("data", "out.vfs", {"."});
        EXPECT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(std::filesystem::exists("out.vfs"), c.ok);
        EXPECT_FALSE(std::filesystem::exists("out.vfs.part"));
        if (!c.ok) {
            const std::string count = std::to_string(c.files + c.folders);
            EXPECT_EQ(result.error, "the folder data put " + count
                                        + " entries into the archive's root directory, which holds at most 128 (move "
                                          "some of them into a subfolder)");
        }
    }
    // Folders named on the command line are root entries too.
    ScratchFolder folder;
    std::vector<std::string> folders;
    // None of these folders exists on the disk, yet each takes a root entry.
    for (int i = 0; i < 130; ++i)
        folders.push_back("Part" + std::to_string(i));
    const vfspack::PackResult result = vfspack::Pack("data", "out.vfs", folders);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("the folders listed for data put 130 entries"), std::string::npos) << result.error;
}

// An overlay adds the made files of another tree to the same folders; a file that both trees hold is
// refused and leaves no archive.
TEST(VfsPack, AnOverlayAddsItsFilesAndNeverHidesADataFile)
{
    ScratchFolder folder;
    WriteHostFile("data/Share/Models/clip.txt", "model");
    // Differs from the data file only in its extension, which is enough for both to be kept.
    WriteHostFile("made/Share/Models/clip.ogv", "video");
    WriteHostFile("made/Share/Music/piece.ogg", "music");
    WriteHostFile("made/Other/skip.txt", "not a listed folder");
    vfspack::PackResult result = vfspack::Pack("data", "out.vfs", {"Share"}, true, {"made"});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.files, 3);
    {
        olk::CFatVirtualFileSystem fs("out.vfs", olk::VFS_READ);
        ASSERT_TRUE(fs.IsValid());
        EXPECT_EQ(ReadVfsFile(fs, "share/models/clip.txt"), "model");
        EXPECT_EQ(ReadVfsFile(fs, "share/models/clip.ogv"), "video");
        EXPECT_EQ(ReadVfsFile(fs, "share/music/piece.ogg"), "music");
        EXPECT_EQ(fs.FileExists("other"), 0);
    }
    ASSERT_TRUE(vfspack::Pack("data", "again.vfs", {"Share"}, true, {"made"}).ok);
    EXPECT_EQ(ReadHostFile("out.vfs"), ReadHostFile("again.vfs"));

    // Now both trees hold Share/Models/clip.txt, and the same call that succeeded above must fail
    // and name the file.
    WriteHostFile("made/Share/Models/clip.txt", "a second model");
    result = vfspack::Pack("data", "clash.vfs", {"Share"}, true, {"made"});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("clip.txt"), std::string::npos) << result.error;
    EXPECT_FALSE(std::filesystem::exists("clash.vfs"));
}
