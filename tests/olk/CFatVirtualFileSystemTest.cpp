/*
 * Exercises the FAT-style archive end to end: each test builds an archive in a scratch folder
 * through the file system interface, then compares what comes back with known byte patterns, with
 * the raw archive bytes on disk, or with zlib's own answer. Put and Get carry most of the traffic,
 * and the offset helpers let tests patch single header, table or root fields. Archives are often
 * scoped in inner braces because the header, table and digest reach the file when the object is
 * destroyed, so the raw bytes may be read or patched only afterwards. The scratch folder is
 * declared first so that it is destroyed last, after the archives that use relative names inside
 * it.
 */
#include "olk/CFatVirtualFileSystem.h"

#include "olk/Cmd5sum.h"
#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using olk::CFatVirtualFileSystem;
using olk::CVirtualFileSystem;

namespace {

// Writes bytes as a new file of the archive, plain or compressed; true when all were written.
bool Put(CVirtualFileSystem& fs, const char* path, const std::string& bytes, bool compressed = false)
{
    // The mode decides whether new content is stored plain or deflated, but only for a file that
    // is new: an existing entry keeps the kind it was created with, which the rewriting test
    // checks with p.txt.
    int handle = fs.Open(path, compressed ? MODE_NEW_COMPRESSED : MODE_NEW_FILE, true);
    if (handle < 0)
        return false;
    // Empty content skips Write, yet the open and close still happen, so Put with "" creates an
    // empty file or cuts an existing one to nothing. Several tests use that to give clusters back.
    bool ok = bytes.empty() || fs.Write(handle, bytes.data(), int(bytes.size())) == int(bytes.size());
    // Close stands on the left of && so that it runs even after a failed write; swapping the
    // operands would leak the handle in that case. Its result counts too, because closing is when
    // the entry is recorded.
    return fs.Close(handle) == 0 && ok;
}

// The whole file, read in pieces of the given size; "<none>" when it cannot be opened.
std::string Get(CVirtualFileSystem& fs, const char* path, int piece = 4096)
{
    // The marker returned on failure differs from the empty string, so a test can tell a file that
    // cannot be opened from one that has no content.
    int handle = fs.Open(path, MODE_READ, true);
    if (handle < 0)
        return "<none>";
    std::string bytes;
    std::vector<char> buffer(static_cast<size_t>(piece));
    for (;;) {
        // Zero at the end and a negative error both end the loop, so a file that fails halfway
        // returns the part read before the failure. Callers that need to notice damage have to
        // compare the content or the size.
        int got = fs.Read(handle, buffer.data(), piece);
        if (got <= 0)
            break;
        bytes.append(buffer.data(), size_t(got));
    }
    fs.Close(handle);
    return bytes;
}

// Returns the 16 raw digest bytes rather than hex text, so the result compares directly with the
// field at offset 28 of an archive. The explicit length in the constructor keeps zero bytes inside
// the digest.
std::string Md5Of(const std::string& bytes)
{
    olk::Cmd5sum md5;
    md5.Init();
    md5.Update(bytes.data(), unsigned(bytes.size()));
    uint8_t digest[16];
    md5.Final(digest);
    return std::string(reinterpret_cast<char*>(digest), 16);
}

// Offsets of a default-id archive with N clusters.
long TableOffset(int cluster) { return 52 + 256 + 8L * (cluster - 1); }
// The 308 bytes before the table are 48 bytes of fixed fields, the 256-byte id area and the 4-byte
// count of clusters in use at offset 304. Cluster numbers start at 1, so cluster 1 has its table
// entry at 308 and cluster 2 at 316. With 16 clusters the root starts at 308 + 128 = 436 and its
// entries follow every 88 bytes.
long RootOffset(int clusterCount, int index) { return 52 + 256 + 8L * clusterCount + 88L * index; }

} // namespace

// Pins the on-disk format byte for byte, so a change of field order, defaults or byte order fails
// here even if the archive class still reads its own files.
TEST(CFatVirtualFileSystem, NewArchiveHasTheDefaultLayoutAndDigest)
{
    ScratchFolder folder;
    {
        CFatVirtualFileSystem fs("new.vfs", MODE_CREATE);
        ASSERT_TRUE(fs.IsValid());
        EXPECT_EQ(fs.GetClustersInUse(), 0);
    }
    std::string bytes = ReadHostFile("new.vfs");
    // 308 bytes before the table, 1024 table entries of 8 bytes (8192) and 128 root entries of 88
    // bytes (11264) add up to 19764. No cluster is in use, and the file holds no space for unused
    // ones.
    ASSERT_EQ(bytes.size(), 19764u);
    // The version is stored as a little-endian float, and these four bytes are 1.0. The length
    // argument is needed because the literal begins with zero bytes.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x80\x3f", 4));
    EXPECT_EQ(bytes.substr(4, 4), LittleEndian(1024));
    EXPECT_EQ(bytes.substr(8, 4), LittleEndian(1024));
    EXPECT_EQ(bytes.substr(12, 4), LittleEndian(128));
    EXPECT_EQ(bytes.substr(20, 4), LittleEndian(64));
    // The bytes 50 c3 00 00 are 50000 in little-endian order, the window size that compressed
    // files are cut into.
    EXPECT_EQ(bytes.substr(24, 4), std::string("\x50\xc3\x00\x00", 4));
    EXPECT_EQ(bytes.substr(44, 4), std::string("\x00\x01\x00\x00", 4));
    // The digest occupies offsets 28 to 43 and covers everything from offset 44 to the end of the
    // file. It therefore never includes itself, nor the version and geometry fields in front of
    // it.
    EXPECT_EQ(bytes.substr(28, 16), Md5Of(bytes.substr(44)));
    // It opens with the digest check, and the check of a reopened writable archive still holds.
    {
        CFatVirtualFileSystem fs("new.vfs", MODE_READ_WRITE);
        EXPECT_TRUE(fs.IsValid());
    }
    // Opening for writing and closing again writes the metadata back, so the size must not grow
    // and the stored digest must match the bytes as they are now.
    std::string again = ReadHostFile("new.vfs");
    EXPECT_EQ(again.size(), 19764u);
    EXPECT_EQ(again.substr(28, 16), Md5Of(again.substr(44)));
    CFatVirtualFileSystem reader("new.vfs", MODE_READ);
    EXPECT_TRUE(reader.IsValid());
}

// The constructor takes the cluster count, the cluster size and the root capacity in that order:
// 10, 4096 and 64. The test checks that this geometry is read back from the header rather than
// taken from defaults.
TEST(CFatVirtualFileSystem, IdStringAndGeometryOfTheFiveArgumentConstructor)
{
    ScratchFolder folder;
    // A file with the archive's base name and the extension .ht must disappear when the archive is
    // created anew, so one is planted here first.
    WriteHostFile("save.ht", "stale");
    {
        CFatVirtualFileSystem fs("save.vfs", MODE_CREATE, 10, 4096, 64);
        ASSERT_TRUE(fs.IsValid());
        EXPECT_EQ(fs.AddIdString("save game"), 0);
        EXPECT_TRUE(Put(fs, "a.bin", PatternBytes(5000)));
    }
    EXPECT_FALSE(std::filesystem::exists("save.ht"));
    std::string bytes = ReadHostFile("save.vfs");
    // 52 + 256 + 80 + 5632 = 6020, the offset of cluster 1. The file a.bin is the first one
    // written, so its content must start exactly there, which the last check confirms.
    long dataStart = 52 + 256 + 8 * 10 + 88 * 64;
    // 5000 bytes need two clusters of 4096, and only those two are present in the file although
    // the table has room for ten.
    EXPECT_EQ(bytes.size(), size_t(dataStart + 2 * 4096));
    // The id text starts at offset 48, right after the length of its area. The length 10 takes in
    // the terminating zero behind the nine characters.
    EXPECT_EQ(bytes.substr(48, 10), std::string("save game\0", 10));
    CFatVirtualFileSystem fs("save.vfs", MODE_READ);
    ASSERT_TRUE(fs.IsValid());
    EXPECT_EQ(fs.GetClusterSize(), 4096);
    EXPECT_EQ(fs.GetRootCapacity(), 64);
    EXPECT_EQ(Get(fs, "A.BIN"), PatternBytes(5000));
    EXPECT_EQ(fs.GetFilePosInVFS("a.bin"), dataStart);
}

// A constructor cannot return an error, so an archive that fails to open stays as an object whose
// IsValid is false. Its calls must then answer with their normal failure values instead of
// touching a file that is not there.
TEST(CFatVirtualFileSystem, OpeningFailuresLeaveARefusingArchive)
{
    ScratchFolder folder;
    ReportCatcher reports;
    {
        CFatVirtualFileSystem missing("missing.vfs", MODE_READ);
        EXPECT_FALSE(missing.IsValid());
        EXPECT_TRUE(reports.Saw("\"missing.vfs\": can't open file"));
        EXPECT_EQ(missing.Open("a", MODE_READ), -1);
        EXPECT_EQ(missing.FileExists("a"), 0);
        EXPECT_EQ(missing.ForceDir("a/b"), -1);
        CVirtualFileSystem::SDirectory dir;
        EXPECT_FALSE(missing.OpenDir("/", "*", dir));
    }
    WriteHostFile("empty.vfs", "");
    {
        CFatVirtualFileSystem empty("empty.vfs", MODE_READ);
        EXPECT_FALSE(empty.IsValid());
        EXPECT_TRUE(reports.Saw("\"empty.vfs\": non existing filesystem opened for read-only"));
    }
    { CFatVirtualFileSystem fs("v2.vfs", MODE_CREATE); }
    // 0x40000000 is the bit pattern of the float 2.0. The field lies in front of the range the
    // digest covers, and the archive is opened unchecked anyway, so the version test alone must
    // refuse it.
    PatchHostFile("v2.vfs", 0, LittleEndian(0x40000000));   // 2.0
    {
        CFatVirtualFileSystem fs("v2.vfs", MODE_READ_UNCHECKED);
        EXPECT_FALSE(fs.IsValid());
        EXPECT_TRUE(reports.Saw("Bad version (2.000000) of filesystem. Should be 1.000000."));
    }
    CFatVirtualFileSystem nullName(nullptr, MODE_READ);
    EXPECT_FALSE(nullName.IsValid());
    EXPECT_TRUE(reports.Saw("null filesystem file name"));
}

// Damage to file content is visible only through the digest: a checked open refuses the archive,
// while an unchecked one accepts it silently and delivers the altered bytes at their full length.
TEST(CFatVirtualFileSystem, AFlippedClusterByteFailsTheDigestCheckOnly)
{
    ScratchFolder folder;
    {
        CFatVirtualFileSystem fs("data.vfs", MODE_CREATE);
        ASSERT_TRUE(Put(fs, "file.txt", PatternBytes(3000)));
    }
    std::string bytes = ReadHostFile("data.vfs");
    // 19764 is where cluster 1 begins in an archive of default geometry, so this byte is number
    // 100 of file.txt, well clear of all metadata.
    long cluster = 19764 + 100;
    // Exclusive or with a nonzero value changes the byte whatever it was; writing a fixed byte
    // could happen to match the original and leave the archive intact.
    PatchHostFile("data.vfs", cluster, std::string(1, char(bytes[size_t(cluster)] ^ 0x5a)));
    ReportCatcher reports;
    {
        CFatVirtualFileSystem checked("data.vfs", MODE_READ);
        EXPECT_FALSE(checked.IsValid());
        EXPECT_TRUE(reports.Saw("\"data.vfs\": bad CRC"));
    }
    reports.Clear();
    CFatVirtualFileSystem unchecked("data.vfs", MODE_READ_UNCHECKED);
    EXPECT_TRUE(unchecked.IsValid());
    EXPECT_TRUE(reports.Texts().empty());
    std::string back = Get(unchecked, "file.txt");
    ASSERT_EQ(back.size(), 3000u);
    EXPECT_NE(back, PatternBytes(3000));
}

// The length of the id area is a field of the file, so what follows it moves when it is longer
// than 256 bytes. Reading has to skip the surplus; writing is refused, since the metadata would go
// back at other offsets than it came from.
TEST(CFatVirtualFileSystem, AnIdAreaLongerThan256BytesIsReadAndDropped)
{
    ScratchFolder folder;
    { CFatVirtualFileSystem fs("id.vfs", MODE_CREATE, 4, 64, 2); }
    std::string bytes = ReadHostFile("id.vfs");
    // Builds the longer area by hand: the first 44 bytes stay, the length becomes 300, the old 256
    // bytes from offset 48 are kept and 44 filler bytes follow. Everything from offset 304 on,
    // beginning with the clusters-in-use count, moves back by 44. The digest is not recomputed, so
    // both opens below skip its check.
    std::string longer = bytes.substr(0, 44) + LittleEndian(300) + bytes.substr(48, 256) + std::string(44, 'x')
                         + bytes.substr(304);
    WriteHostFile("id.vfs", longer);
    CFatVirtualFileSystem reader("id.vfs", MODE_READ_UNCHECKED);
    EXPECT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.GetClusterCount(), 4);
    ReportCatcher reports;
    // An id area of that length cannot be written back in place.
    CFatVirtualFileSystem writer("id.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_NO_CHECK);
    EXPECT_FALSE(writer.IsValid());
}

// Covers the plain read and write path over a chain of three clusters, and the seek rules:
// positions outside 0 to the length are refused, and an offset from the end counts backwards from
// it.
TEST(CFatVirtualFileSystem, PlainFilesSpanClustersAndSeek)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("plain.vfs", MODE_CREATE);
    const std::string data = PatternBytes(2500);
    int handle = fs.Open("dir.x/../Data.BIN", MODE_NEW_FILE);
    EXPECT_EQ(handle, -1);   // no folder of that name
    handle = fs.Open("data.bin", MODE_NEW_FILE);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(fs.Write(handle, data.data(), 2500), 2500);
    EXPECT_EQ(fs.Length(handle), 2500);
    EXPECT_EQ(fs.Close(handle), 0);
    // 2500 bytes take two full clusters of 1024 and 452 bytes of a third.
    EXPECT_EQ(fs.GetClustersInUse(), 3);
    EXPECT_EQ(Get(fs, "data.bin", 2500), data);
    handle = fs.Open("DATA.bin", MODE_READ);
    char ten[10];
    EXPECT_EQ(fs.Seek(handle, 1024, 0), 0);
    EXPECT_EQ(fs.Read(handle, ten, 10), 10);
    EXPECT_EQ(std::string(ten, 10), data.substr(1024, 10));
    // After the ten bytes read from 1024 the position is 1034, so a step of -10 returns to 1024.
    EXPECT_EQ(fs.Seek(handle, -10, 1), 0);
    EXPECT_EQ(fs.Tell(handle), 1024);
    // With origin 2 the offset is subtracted from the length: 2500 - 10 = 2490. That is why -1
    // from the end fails below, as it would mean position 2501.
    EXPECT_EQ(fs.Seek(handle, 10, 2), 0);
    EXPECT_EQ(fs.Tell(handle), 2490);
    EXPECT_EQ(fs.Seek(handle, -1, 2), -1);
    EXPECT_EQ(fs.Seek(handle, 2501, 0), -1);
    EXPECT_EQ(fs.Seek(handle, 0, 3), -1);
    EXPECT_EQ(fs.Seek(handle, 5, 0), 0);
    EXPECT_EQ(fs.Seek(handle, -10, 1), -1);
    // The position equal to the length is allowed and counts as the end of the file; from there
    // Getc answers -1 while Read answers 0.
    EXPECT_EQ(fs.Seek(handle, 2500, 0), 0);
    EXPECT_EQ(fs.Eof(handle), 1);
    EXPECT_EQ(fs.Getc(handle), -1);
    EXPECT_EQ(fs.Read(handle, ten, 10), 0);
    EXPECT_EQ(fs.Write(handle, ten, 1), -1);   // opened for reading
    EXPECT_EQ(fs.Close(handle), 0);
    // A handle that has been closed is no longer accepted: a second Close and a later Read both
    // answer -1.
    EXPECT_EQ(fs.Close(handle), -1);
    EXPECT_EQ(fs.Read(handle, ten, 1), -1);
}

// A write that covers part of a cluster must leave the other bytes of that cluster as they were.
// The starting length of 2048 is exactly two clusters, so the append at the end also has to add a
// new one to the chain.
TEST(CFatVirtualFileSystem, OverwritingInsideAFileKeepsTheRestOfItsCluster)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("over.vfs", MODE_CREATE);
    std::string data = PatternBytes(2048);
    ASSERT_TRUE(Put(fs, "f.bin", data));
    int handle = fs.Open("f.bin", MODE_READ_WRITE);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(fs.Seek(handle, 5, 0), 0);
    EXPECT_EQ(fs.Putc('!', handle), 1);
    // A write that crosses into the second cluster, then appending past the end.
    EXPECT_EQ(fs.Seek(handle, 1020, 0), 0);
    // Four of the eight bytes fill the first cluster up to 1024 and the other four land at the
    // start of the second.
    EXPECT_EQ(fs.Write(handle, "abcdefgh", 8), 8);
    EXPECT_EQ(fs.Seek(handle, 0, 2), 0);
    EXPECT_EQ(fs.Write(handle, "tail", 4), 4);
    EXPECT_EQ(fs.Length(handle), 2052);
    EXPECT_EQ(fs.Close(handle), 0);
    // The same edits are applied to the string in memory, which then serves as the expected
    // content. Reading it back in pieces of 333 bytes makes reads straddle the cluster borders.
    data[5] = '!';
    data.replace(1020, 8, "abcdefgh");
    data += "tail";
    EXPECT_EQ(Get(fs, "f.bin", 333), data);
    EXPECT_EQ(fs.GetClustersInUse(), 3);
}

// Mixes writes just below, at and just above the cluster size with much larger ones, so that both
// the partial and the whole-cluster paths are taken in changing order and alignment.
TEST(CFatVirtualFileSystem, WholeClusterWritesAndReadsInOddPieces)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("big.vfs", MODE_CREATE, 400, 1024, 16);
    const std::string data = PatternBytes(300000, 7);
    int handle = fs.Open("big.bin", MODE_NEW_FILE);
    const int pieces[] = {1, 1023, 1024, 1025, 4096, 77777, 3};
    size_t at = 0;
    for (int i = 0; at < data.size(); ++i) {
        // The last piece is cut to what is left, so the loop ends exactly at 300000 bytes and
        // never reads behind the string.
        int n = int(std::min<size_t>(size_t(pieces[i % 7]), data.size() - at));
        ASSERT_EQ(fs.Write(handle, data.data() + at, n), n);
        at += size_t(n);
    }
    EXPECT_EQ(fs.Close(handle), 0);
    for (int piece : {7, 1024, 5000, 300000}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Get(fs, "big.bin", piece), data);
    }
    EXPECT_EQ(fs.IsFragmented("big.bin"), 0);
}

// Fixes the stored form of compressed files: each block is a 4-byte length followed by a complete
// zlib stream of at most 50000 bytes of data. Since a block depends on nothing before it, a reader
// can skip ahead block by block. The second half of the test covers reads and seeks over these
// blocks.
TEST(CFatVirtualFileSystem, CompressedFilesAreIndependentZlibBlocks)
{
    ScratchFolder folder;
    const std::string data = PatternBytes(60000, 3) + std::string(60000, 'z');
    {
        CFatVirtualFileSystem fs("z.vfs", MODE_CREATE, 1024, 1024, 16);
        int handle = fs.Open("z.bin", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_COMPRESSED);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(fs.Write(handle, data.data(), 120000), 120000);
        EXPECT_EQ(fs.Length(handle), 120000);
        EXPECT_EQ(fs.Close(handle), 0);
        int empty = fs.Open("hundred.bin", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_COMPRESSED);
        std::string hundred = PatternBytes(100000, 9);
        EXPECT_EQ(fs.Write(empty, hundred.data(), 100000), 100000);
        EXPECT_EQ(fs.Close(empty), 0);
        EXPECT_EQ(fs.IsCompressed("z.bin"), 8);
    }
    CFatVirtualFileSystem fs("z.vfs", MODE_READ);
    ASSERT_TRUE(fs.IsValid());
    // The stored blocks, read from the archive file itself: zlib's own uncompress accepts each.
    std::string archive = ReadHostFile("z.vfs");
    // Walks the blocks in the raw archive from the file's first byte and returns what each one
    // inflates to. Stepping straight from block to block ignores the cluster chain, so it works
    // only for a file whose clusters lie next to each other.
    auto blocksOf = [&](const char* path) {
        std::vector<size_t> sizes;
        size_t at = size_t(fs.GetFilePosInVFS(path));
        for (int i = 0; i < 3; ++i) {
            int32_t k = ReadLittleEndian(archive, at);
            EXPECT_LE(k, 100012);
            std::vector<unsigned char> out(50000);
            // For uncompress this variable is input and output: it goes in as the room in the
            // buffer and comes back as the number of bytes produced.
            uLongf produced = out.size();
            EXPECT_EQ(uncompress(out.data(), &produced, reinterpret_cast<const Bytef*>(archive.data() + at + 4), uLong(k)),
                      Z_OK);
            sizes.push_back(produced);
            // The length field does not count its own four bytes, so the next block begins 4 + k
            // further on.
            at += 4 + size_t(k);
        }
        return sizes;
    };
    // 120000 bytes are two full windows and a rest of 20000.
    EXPECT_EQ(blocksOf("z.bin"), (std::vector<size_t>{50000, 50000, 20000}));
    // 100000 bytes fill two windows exactly, and closing still adds a block, which then inflates
    // to nothing. A reader has to accept such an empty last block.
    EXPECT_EQ(blocksOf("hundred.bin"), (std::vector<size_t>{50000, 50000, 0}));
    EXPECT_EQ(fs.IsFragmented("hundred.bin"), 0);

    // Pieces below, at and above a window, and reads that stop inside a block and go on.
    for (int piece : {7, 49999, 50000, 50001, 100000, 120000}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Get(fs, "z.bin", piece), data);
    }
    EXPECT_EQ(Get(fs, "hundred.bin", 4999), PatternBytes(100000, 9));
    int handle = fs.Open("z.bin", MODE_READ);
    std::vector<char> buffer(60000);
    EXPECT_EQ(fs.Read(handle, buffer.data(), 60000), 60000);
    EXPECT_EQ(fs.Tell(handle), 60000);
    // Position 60000 plus 1000 gives 61000, which lies in the second window, so the forward step
    // has to discard data and not just move an offset.
    EXPECT_EQ(fs.Seek(handle, 1000, 1), 0);
    EXPECT_EQ(fs.Read(handle, buffer.data(), 5), 5);
    EXPECT_EQ(std::string(buffer.data(), 5), data.substr(61000, 5));
    EXPECT_EQ(fs.Seek(handle, 49999, 0), 0);
    // Takes the last byte of the first window and the first two of the second, so one small read
    // has to load a new block midway.
    EXPECT_EQ(fs.Read(handle, buffer.data(), 3), 3);
    EXPECT_EQ(std::string(buffer.data(), 3), data.substr(49999, 3));
    // Compressed files go backwards only through an absolute seek, like the one to 49999 above. A
    // negative relative step and any seek from the end are refused.
    EXPECT_EQ(fs.Seek(handle, -1, 1), -1);
    EXPECT_EQ(fs.Seek(handle, 0, 2), -1);
    EXPECT_EQ(fs.Seek(handle, 200000, 0), 0);   // past the end: the whole file is read
    EXPECT_EQ(fs.Eof(handle), 1);
    EXPECT_EQ(fs.Read(handle, buffer.data(), 10), 0);
    EXPECT_EQ(fs.Seek(handle, 10, 1), -1);
    fs.Close(handle);
}

// The stored length of a compressed block changes with its content, so an existing compressed file
// can be written only after truncating it. The flag that marks it as compressed belongs to the
// entry and survives the truncation, even when the new mode does not ask for compression.
TEST(CFatVirtualFileSystem, CompressedFilesCannotBeRewrittenInPlace)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("c.vfs", MODE_CREATE);
    ASSERT_TRUE(Put(fs, "c.txt", "compressed text", true));
    EXPECT_EQ(fs.Open("c.txt", MODE_READ_WRITE), -1);
    EXPECT_EQ(fs.Open("c.txt", olk::VFS_WRITE | olk::VFS_COMPRESSED), -1);
    int handle = fs.Open("c.txt", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_TRUNCATE);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(fs.Length(handle), 0);
    EXPECT_EQ(fs.Seek(handle, 0, 0), -1);   // no rewind while writing
    EXPECT_EQ(fs.Write(handle, "new", 3), 3);
    EXPECT_EQ(fs.Close(handle), 0);
    EXPECT_EQ(Get(fs, "c.txt"), "new");
    EXPECT_EQ(fs.IsCompressed("c.txt"), 8);
    // A plain file opened with the compressed bit and truncate stays plain.
    ASSERT_TRUE(Put(fs, "p.txt", "plain"));
    ASSERT_TRUE(Put(fs, "p.txt", "again", true));
    EXPECT_EQ(fs.IsCompressed("p.txt"), 0);
    EXPECT_EQ(Get(fs, "p.txt"), "again");
}

// Collects the refusals of Open and the limits behind them: names of 64 characters, 99 handles
// open at once and, with the default geometry, 128 entries in the root. The failed opens at the
// start must not leave entries behind, or the count of root entries further down would not come
// out.
TEST(CFatVirtualFileSystem, ModesAndLimitsOfOpen)
{
    ScratchFolder folder;
    ReportCatcher reports;
    {
        CFatVirtualFileSystem fs("m.vfs", MODE_CREATE);
        EXPECT_EQ(fs.Open("absent.txt", MODE_READ), -1);
        EXPECT_EQ(fs.Open("absent.txt", MODE_READ_WRITE), -1);   // no create
        EXPECT_EQ(fs.Open("new.txt", olk::VFS_READ | olk::VFS_CREATE), -1);      // create without write
        EXPECT_EQ(fs.Open("dir/", MODE_CREATE), -1);
        EXPECT_EQ(fs.Open("", MODE_CREATE), -1);
        EXPECT_EQ(fs.Open(nullptr, MODE_CREATE), -1);
        EXPECT_TRUE(reports.Saw("null file name (Open)"));
        EXPECT_EQ(fs.Open(std::string(65, 'n').c_str(), MODE_CREATE), -1);
        // A name of 64 characters is the longest accepted. This file stays in the archive and
        // takes one of the 128 root entries, which the loop further down relies on.
        EXPECT_TRUE(Put(fs, std::string(64, 'n').c_str(), "64"));
        EXPECT_EQ(Get(fs, std::string(64, 'N').c_str()), "64");
        std::vector<int> handles;
        for (int i = 0; i < 99; ++i)
            handles.push_back(fs.Open(std::string(64, 'n').c_str(), MODE_READ));
        // Handles count up from 1, so the 99th open returns 99 and the next one finds no free
        // slot.
        EXPECT_EQ(handles.back(), 99);
        EXPECT_EQ(fs.Open(std::string(64, 'n').c_str(), MODE_READ), -1);
        for (int handle : handles)
            fs.Close(handle);
        // 127 more files join the one with the long name and fill all 128 root entries, so f128 is
        // the first that no longer fits.
        for (int i = 1; i < 128; ++i)
            ASSERT_TRUE(Put(fs, ("f" + std::to_string(i)).c_str(), "x")) << i;
        EXPECT_EQ(fs.Open("f128", MODE_CREATE), -1);
        EXPECT_TRUE(reports.Saw("\"m.vfs\": root directory full"));
        EXPECT_EQ(fs.Peek(1), -1);   // an empty slot
        int handle = fs.Open("f1", MODE_READ);
        reports.Clear();
        EXPECT_EQ(fs.Peek(handle), 0);
        EXPECT_EQ(fs.Ungetc(handle), 0);
        EXPECT_TRUE(reports.Saw("unexpected behavior in Peek function"));
        EXPECT_TRUE(reports.Saw("unexpected behavior in Ungetc function"));
        EXPECT_EQ(fs.Read(handle, nullptr, 1), -1);
        EXPECT_TRUE(reports.Saw("null buffer (Read)"));
        char text[4] = {};
        EXPECT_EQ(fs.Gets(text, 4, handle), 1);
        EXPECT_EQ(fs.Close(handle), 0);
    }
    CFatVirtualFileSystem reader("m.vfs", MODE_READ);
    EXPECT_EQ(reader.Open("f1", MODE_READ_WRITE), -1);   // the archive is read-only
    EXPECT_EQ(reader.Open("f1", olk::VFS_APPEND), -1);
    EXPECT_EQ(reader.Open("g", MODE_CREATE), -1);
    EXPECT_EQ(Get(reader, "F127"), "x");
}

// Paths are compared without regard to case, a backslash separates folders like a slash, and
// stored names come back in lower case. FileExists tells four results apart: 2 for a folder, 1 for
// a file, 0 for nothing there and -1 for an empty path.
TEST(CFatVirtualFileSystem, DirectoriesAreListedCreatedAndTested)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("d.vfs", MODE_CREATE);
    EXPECT_EQ(fs.ForceDir("a/b"), 0);
    EXPECT_EQ(fs.ForceDir("a/b"), 0);
    EXPECT_EQ(fs.ForceDir("/"), -1);
    EXPECT_EQ(fs.CreateDir("a"), -1);
    // The second argument of MakeDir says whether a folder that is already there counts as
    // success; CreateDir on the same name fails.
    EXPECT_EQ(fs.MakeDir("a", true), 0);
    EXPECT_EQ(fs.MakeDir("a", false), -1);
    ASSERT_TRUE(Put(fs, "a/x.txt", "x"));
    ASSERT_TRUE(Put(fs, "A\\B\\Y.Dat", "y"));
    ASSERT_TRUE(Put(fs, "top.txt", "t"));
    // Opening a file for creation does not create the folders on its path; ForceDir has to come
    // first.
    EXPECT_FALSE(Put(fs, "nofolder/z.txt", "z"));
    EXPECT_EQ(fs.FileExists("a"), 2);
    EXPECT_EQ(fs.FileExists("a/x.txt"), 1);
    EXPECT_EQ(fs.FileExists("A/B/y.dat"), 1);
    EXPECT_EQ(fs.FileExists("a/none"), 0);
    EXPECT_EQ(fs.FileExists(""), -1);
    EXPECT_TRUE(fs.DirectoryExists("a/b"));
    EXPECT_FALSE(fs.DirectoryExists("a/x.txt"));
    EXPECT_EQ(fs.Open("a", MODE_READ), -1);   // a directory is no file
    EXPECT_EQ(ListVfsFolder(fs, ""), (std::vector<std::string>{"a/", "top.txt"}));
    EXPECT_EQ(ListVfsFolder(fs, "!/"), (std::vector<std::string>{"a/", "top.txt"}));
    EXPECT_EQ(ListVfsFolder(fs, "a"), (std::vector<std::string>{"b/", "x.txt"}));
    // The pattern filters files only. The subfolder b is listed although its name does not match
    // *.dat.
    EXPECT_EQ(ListVfsFolder(fs, "a/", "*.dat"), (std::vector<std::string>{"b/"}));
    EXPECT_EQ(ListVfsFolder(fs, "a/b", "*.DAT"), (std::vector<std::string>{"y.dat"}));
    EXPECT_EQ(ListVfsFolder(fs, "missing"), (std::vector<std::string>{"<none>"}));
    int count = 0;
    // Size and count go down through subfolders: x.txt and b/y.dat hold one byte each. Folders
    // themselves add neither bytes nor to the count, as the 3 for the root shows.
    EXPECT_EQ(fs.GetSize("a", &count), 2);
    EXPECT_EQ(count, 2);
    count = 0;
    EXPECT_EQ(fs.GetSize("/", &count), 3);
    EXPECT_EQ(count, 3);
}

// The second argument of RenameFile is a bare name within the same folder, not a path. A name that
// is too long, already taken or contains a path is refused, and the file keeps its old name, since
// the following steps still find it as y.txt.
TEST(CFatVirtualFileSystem, RenamingKeepsContentAndLowerCasesNames)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("r.vfs", MODE_CREATE);
    ASSERT_EQ(fs.ForceDir("a"), 0);
    ASSERT_TRUE(Put(fs, "a/x.txt", "content"));
    ASSERT_TRUE(Put(fs, "a/z.txt", "zzz"));
    EXPECT_TRUE(fs.RenameFile("a/x.txt", "Y.TXT"));
    EXPECT_EQ(ListVfsFolder(fs, "a"), (std::vector<std::string>{"y.txt", "z.txt"}));
    EXPECT_EQ(fs.FileExists("a/Y.TXT"), 1);
    EXPECT_EQ(fs.FileExists("a/x.txt"), 0);
    EXPECT_EQ(Get(fs, "a/y.txt"), "content");
    EXPECT_FALSE(fs.RenameFile("a/y.txt", std::string(65, 'q').c_str()));
    EXPECT_FALSE(fs.RenameFile("a/y.txt", "z.txt"));
    EXPECT_FALSE(fs.RenameFile("a/y.txt", "../up.txt"));
    EXPECT_TRUE(fs.RenameDir("a", "B"));
    EXPECT_EQ(Get(fs, "b/y.txt"), "content");
    EXPECT_FALSE(fs.RenameDir("b/y.txt", "c"));
}

// A move hands the existing cluster chain to a new entry, so the first cluster number must be the
// same before and after. Folders missing on the target path are created on the way.
TEST(CFatVirtualFileSystem, MovingTakesOverTheChainWithoutCopying)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("mv.vfs", MODE_CREATE);
    const std::string data = PatternBytes(3000);
    ASSERT_EQ(fs.ForceDir("from"), 0);
    ASSERT_TRUE(Put(fs, "from/f.bin", data));
    int used = fs.GetClustersInUse();
    int first = fs.GetFirstCluster("from/f.bin");
    EXPECT_TRUE(fs.Move("from/f.bin", "to/deeper/g.bin"));
    EXPECT_EQ(fs.FileExists("from/f.bin"), 0);
    EXPECT_EQ(Get(fs, "to/deeper/g.bin"), data);
    EXPECT_EQ(fs.GetFirstCluster("to/deeper/g.bin"), first);
    EXPECT_LE(fs.GetClustersInUse(), used + 2);   // at most the new folders' entries
    EXPECT_FALSE(fs.Move("from/f.bin", "x.bin"));
    ASSERT_TRUE(Put(fs, "root.bin", "r"));
    EXPECT_TRUE(fs.Move("root.bin", "from/root.bin"));
    EXPECT_EQ(Get(fs, "from/root.bin"), "r");
    // A folder moves with everything in it, but never below itself.
    EXPECT_FALSE(fs.Move("to", "to/inner"));
    EXPECT_TRUE(fs.Move("to", "moved/to"));
    EXPECT_EQ(Get(fs, "moved/to/deeper/g.bin"), data);
    EXPECT_EQ(fs.FileExists("to"), 0);
    // Erased root entries do not end the root listing.
    EXPECT_EQ(ListVfsFolder(fs, "/"), (std::vector<std::string>{"from/", "moved/"}));
}

// A link is a second entry on the same chain, and each cluster counts the entries that use it.
// Writing in place through one name would change the other file as well, so only a truncating open
// is allowed; it lets go of the shared clusters and starts afresh.
TEST(CFatVirtualFileSystem, LinkedFilesShareTheirClusters)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("l.vfs", MODE_CREATE);
    const std::string data = PatternBytes(3000);
    ASSERT_TRUE(Put(fs, "a.bin", data));
    EXPECT_EQ(fs.Link("a.bin", "b.bin"), 0);
    EXPECT_EQ(fs.Link("a.bin", "b.bin"), -1);
    int first = fs.GetFirstCluster("a.bin");
    EXPECT_EQ(fs.GetFirstCluster("b.bin"), first);
    // 3000 bytes make a chain of three clusters, ended by -1. The step limit keeps the test finite
    // even if the links were to form a loop.
    for (int k = first, steps = 0; k != -1 && steps < 3; ++steps) {
        int count, next;
        ASSERT_TRUE(fs.GetClusterLinks(k, count, next));
        EXPECT_EQ(count, 2);
        k = next;
    }
    EXPECT_EQ(fs.Open("b.bin", MODE_READ_WRITE), -1);
    EXPECT_EQ(Get(fs, "b.bin"), data);
    int handle = fs.Open("b.bin", olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(fs.Length(handle), 0);
    EXPECT_EQ(fs.Close(handle), 0);
    int count, next;
    // Truncating b.bin takes one user away from the chain and leaves the clusters in place for
    // a.bin, whose content is compared next.
    ASSERT_TRUE(fs.GetClusterLinks(first, count, next));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Get(fs, "a.bin"), data);
    EXPECT_EQ(Get(fs, "b.bin"), "");
    ASSERT_TRUE(Put(fs, "empty.bin", ""));
    // A file without content has no clusters to share, so linking it fails.
    EXPECT_EQ(fs.Link("empty.bin", "c.bin"), -1);
}

// Large reads may join neighbouring clusters into one transfer, so this test needs a chain with a
// known break in it. The piece sizes end reads before, at and behind cluster borders and the
// break.
TEST(CFatVirtualFileSystem, ReadsFollowTheChainAcrossRunsOfNeighbouringClusters)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("runs.vfs", MODE_CREATE);
    ASSERT_TRUE(Put(fs, "a", std::string(3000, 'a')));
    ASSERT_TRUE(Put(fs, "b", std::string(2000, 'b')));
    ASSERT_TRUE(Put(fs, "c", std::string(3000, 'c')));
    ASSERT_TRUE(Put(fs, "d", std::string(2000, 'd')));
    // The files so far occupy clusters 1-3, 4-5, 6-8 and 9-10. Emptying b and d frees 4-5 and
    // 9-10, and new content takes the lowest free clusters first.
    ASSERT_TRUE(Put(fs, "b", ""));
    ASSERT_TRUE(Put(fs, "d", ""));
    // Clusters 4-5, then 9 onwards: two runs of neighbours.
    const std::string data = PatternBytes(5600, 5);
    // 5600 bytes need six clusters, which become 4, 5, 9, 10, 11 and 12. The break therefore lies
    // at file offset 2048, between clusters 5 and 9.
    ASSERT_TRUE(Put(fs, "e", data));
    ASSERT_EQ(fs.GetFirstCluster("e"), 4);
    EXPECT_EQ(fs.IsFragmented("e"), 1);
    for (int piece : {1, 1000, 1024, 1500, 2048, 2065, 3073, 5600, 9000}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Get(fs, "e", piece), data);
    }
    // A large read after a seek into the middle of a cluster, and one that starts on a boundary.
    int handle = fs.Open("e", MODE_READ);
    std::vector<char> buffer(6000);
    ASSERT_EQ(fs.Seek(handle, 700, 0), 0);
    // Runs from 700 to 4700: the rest of cluster 4, all of 5, then across the break to 9, 10 and
    // part of 11.
    ASSERT_EQ(fs.Read(handle, buffer.data(), 4000), 4000);
    EXPECT_EQ(std::string(buffer.data(), 4000), data.substr(700, 4000));
    ASSERT_EQ(fs.Seek(handle, 2048, 0), 0);
    // Starts exactly at the second run and asks for more than there is, so the answer is the
    // remaining 5600 - 2048 = 3552 bytes.
    ASSERT_EQ(fs.Read(handle, buffer.data(), 6000), 3552);
    EXPECT_EQ(std::string(buffer.data(), 3552), data.substr(2048));
    fs.Close(handle);
}

// A handle of the operating system reads the archive file straight on, without knowing the cluster
// chain. It can therefore be given out only for a plain file whose clusters are adjacent;
// fragmented and compressed files get NO_WIN_HANDLE.
TEST(CFatVirtualFileSystem, FragmentationAndDirectHandles)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("frag.vfs", MODE_CREATE);
    // Three files of one cluster each, then the middle one freed and a two-cluster file written.
    ASSERT_TRUE(Put(fs, "one", std::string(1000, '1')));
    ASSERT_TRUE(Put(fs, "two", std::string(1000, '2')));
    ASSERT_TRUE(Put(fs, "three", std::string(1000, '3')));
    ASSERT_TRUE(Put(fs, "two", ""));
    const std::string data = PatternBytes(2000);
    // Cluster 2 is free again and 4 is the next one after it, so the two clusters of this file are
    // 2 and 4 and do not touch.
    ASSERT_TRUE(Put(fs, "split", data));
    EXPECT_EQ(fs.IsFragmented("split"), 1);
    EXPECT_EQ(fs.IsFragmented("one"), 0);
    // A file without clusters answers -1, just like a missing one, so the result must not be used
    // as a plain true or false.
    EXPECT_EQ(fs.IsFragmented("two"), -1);
    EXPECT_EQ(fs.IsFragmented("none"), -1);
    EXPECT_EQ(fs.OpenWinHandle("split", true), olk::NO_WIN_HANDLE);
    ASSERT_TRUE(Put(fs, "z", "zip me", true));
    EXPECT_EQ(fs.OpenWinHandle("z", true), olk::NO_WIN_HANDLE);
    olk::WinHandle os = fs.OpenWinHandle("three", true);
    ASSERT_NE(os, olk::NO_WIN_HANDLE);
    char bytes[4] = {};
    // The first read has to deliver the file's own content, so the handle must already be
    // positioned at its first cluster and not at the start of the archive.
    ASSERT_EQ(read(os, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "3333");
    EXPECT_EQ(fs.CloseWinHandle(os), 0);
    EXPECT_EQ(Get(fs, "split", 999), data);
}

// The target is longer than the source on purpose: a copy that only overwrote the beginning would
// leave most of the 5000 old bytes behind "abc".
TEST(CFatVirtualFileSystem, CopyReplacesTheWholeTarget)
{
    ScratchFolder folder;
    CFatVirtualFileSystem fs("cp.vfs", MODE_CREATE);
    ASSERT_TRUE(Put(fs, "short", "abc"));
    ASSERT_TRUE(Put(fs, "long", PatternBytes(5000)));
    EXPECT_TRUE(fs.Copy("short", "long"));
    EXPECT_EQ(Get(fs, "long"), "abc");
    EXPECT_TRUE(fs.Copy("long", "fresh"));
    EXPECT_EQ(Get(fs, "fresh"), "abc");
}

// Adding and extracting are checked in both directions, including names that turn to lower case,
// the compression choice and the overwrite flag. The two directions treat an existing target
// differently: adding without overwrite skips it and reports success, while extracting without
// overwrite fails.
TEST(CFatVirtualFileSystem, TransfersToAndFromTheWorkingDirectory)
{
    ScratchFolder folder;
    WriteHostFile("src/Share/Configs/A.txt", "alpha");
    WriteHostFile("src/Share/b.bin", PatternBytes(150000));
    WriteHostFile("src/Tactical/c.txt", "gamma");
    {
        CFatVirtualFileSystem fs("t.vfs", MODE_CREATE, 2048, 1024, 32);
        EXPECT_EQ(fs.AddDirectory("src", true, "Share", false), 0);
        EXPECT_EQ(fs.AddDirectory("src", false, "Tactical", false), 0);
        EXPECT_EQ(Get(fs, "share/configs/a.txt"), "alpha");
        EXPECT_EQ(fs.IsCompressed("share/b.bin"), 8);
        EXPECT_EQ(fs.IsCompressed("tactical/c.txt"), 0);
        // An existing target is skipped without overwrite, replaced with it.
        WriteHostFile("src/Tactical/c.txt", "changed");
        EXPECT_EQ(fs.AddFile("src", "c.txt", false, "Tactical", false), 0);
        EXPECT_EQ(Get(fs, "tactical/c.txt"), "gamma");
        // Compression is requested here, but the entry exists as a plain file and stays plain when
        // its content is replaced.
        EXPECT_EQ(fs.AddFile("src", "c.txt", true, "Tactical", true), 0);
        EXPECT_EQ(Get(fs, "tactical/c.txt"), "changed");
        EXPECT_EQ(fs.IsCompressed("tactical/c.txt"), 0);
        EXPECT_EQ(fs.AddFile("src", "absent.txt", false, nullptr, false), -1);
        EXPECT_EQ(fs.Add("src/Share/Configs/A.txt", false, false, false), 0);
        EXPECT_EQ(Get(fs, "src/share/configs/a.txt"), "alpha");
        // With the third argument true the host folders are dropped and c.txt lands in the root;
        // the call before it, with false, kept the whole path src/share/configs.
        EXPECT_EQ(fs.Add("src/Tactical", false, true, false), 0);
        EXPECT_EQ(Get(fs, "c.txt"), "changed");
    }
    CFatVirtualFileSystem fs("t.vfs", MODE_READ);
    ASSERT_TRUE(fs.IsValid());
    EXPECT_EQ(fs.GetDirectory("share", "out", false), 0);
    EXPECT_EQ(ReadHostFile("out/share/configs/a.txt"), "alpha");
    EXPECT_EQ(ReadHostFile("out/share/b.bin"), PatternBytes(150000));
    EXPECT_EQ(fs.GetDirectory("share", "out", false), -1);
    // The edited host file is longer than the archived one, so extraction with overwrite must also
    // shorten it to give back just "alpha".
    WriteHostFile("out/share/configs/a.txt", "edited and longer");
    EXPECT_EQ(fs.GetDirectory("share", "out", true), 0);
    EXPECT_EQ(ReadHostFile("out/share/configs/a.txt"), "alpha");
    EXPECT_EQ(fs.Get("tactical/c.txt", "single", false), 0);
    EXPECT_EQ(ReadHostFile("single/tactical/c.txt"), "changed");
    EXPECT_EQ(fs.Get("tactical/c.txt", "single", false), -1);
    EXPECT_EQ(fs.Get("nothing", "single", false), -1);
    // A null name stands for the whole archive.
    EXPECT_EQ(fs.Get(nullptr, "all", false), 0);
    EXPECT_EQ(ReadHostFile("all/src/share/configs/a.txt"), "alpha");
    EXPECT_EQ(ReadHostFile("all/c.txt"), "changed");
    CVirtualFileSystem wd;
    int handle = wd.Open("piece.bin", olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
    // Here the target is a handle already open in another file system, which is why that file
    // system has to be passed along with it. The caller still owns the handle and closes it.
    EXPECT_EQ(fs.GetFile("share/b.bin", handle, &wd, false), 0);
    wd.Close(handle);
    EXPECT_EQ(ReadHostFile("piece.bin"), PatternBytes(150000));
    ReportCatcher reports;
    EXPECT_EQ(fs.GetFile("share/b.bin", 1, nullptr, false), -1);
    EXPECT_TRUE(reports.Saw("null file system(GetFile)"));
}

// An archive opened for reading must leave its file untouched to the last byte. One opened for
// writing with VFS_NO_CHECK records its new entries but keeps the old digest, so from then on it
// has to be opened unchecked.
TEST(CFatVirtualFileSystem, MetadataIsWrittenBackOnlyForWritableArchives)
{
    ScratchFolder folder;
    { CFatVirtualFileSystem fs("w.vfs", MODE_CREATE); Put(fs, "a", "a"); }
    std::string before = ReadHostFile("w.vfs");
    { CFatVirtualFileSystem fs("w.vfs", MODE_READ); }
    EXPECT_EQ(ReadHostFile("w.vfs"), before);
    { CFatVirtualFileSystem fs("w.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_NO_CHECK); Put(fs, "b", "b"); }
    std::string after = ReadHostFile("w.vfs");
    EXPECT_EQ(after.substr(28, 16), before.substr(28, 16));   // no digest update with 64
    CFatVirtualFileSystem fs("w.vfs", MODE_READ_UNCHECKED);
    EXPECT_EQ(Get(fs, "b"), "b");
}

namespace {

// A small archive (16 clusters of 64 bytes, 4 root entries) with a plain root file, a compressed
// root file and a file in a folder; the damage cases below change single fields of it.
struct Sample
{
    std::string bytes;
    // Read from the archive rather than assumed, so the offsets of the damage cases follow the
    // actual allocation.
    int rootFirst = 0;   // first cluster of r.bin (100 bytes: two clusters)
    int zipFirst = 0;
};

constexpr int SAMPLE_CLUSTERS = 16;

// Writes into the current folder, so a scratch folder must exist before the call. The cluster
// numbers are taken while the archive is open, the bytes only after its scope has ended and the
// metadata is in the file.
Sample MakeSample()
{
    Sample sample;
    {
        CFatVirtualFileSystem fs("sample.vfs", MODE_CREATE, SAMPLE_CLUSTERS, 64, 4);
        Put(fs, "r.bin", PatternBytes(100));
        Put(fs, "z.bin", std::string(300, 'z'), true);
        fs.ForceDir("a");
        Put(fs, "a/f.bin", PatternBytes(150, 5));
        sample.rootFirst = fs.GetFirstCluster("r.bin");
        sample.zipFirst = fs.GetFirstCluster("z.bin");
    }
    sample.bytes = ReadHostFile("sample.vfs");
    return sample;
}

// Opens the damaged copy and uses it every way; the result must be a refusal, never a crash.
void Exercise(const char* name)
{
    CFatVirtualFileSystem fs(name, MODE_READ_UNCHECKED);
    if (!fs.IsValid())
        return;
    for (const char* path : {"r.bin", "z.bin", "a/f.bin", "a"}) {
        Get(fs, path, 7);
        fs.FileExists(path);
        fs.IsFragmented(path);
        int handle = fs.Open(path, MODE_READ);
        if (handle >= 0) {
            fs.Seek(handle, 60, 0);
            fs.Seek(handle, 0, 2);
            fs.Close(handle);
        }
    }
    ListVfsFolder(fs, "/");
    ListVfsFolder(fs, "a");
    int count = 0;
    fs.GetSize("/", &count);
    // Overwriting is switched on because the cases run one after another in the same folder and
    // would otherwise meet the files extracted by the previous one.
    fs.Get(nullptr, "extracted", true);
}

} // namespace

// Each case changes one field of an intact archive. Opening is unchecked throughout, since the
// digest would refuse nearly all of them and hide the structural checks that are meant to be
// tested.
TEST(CFatVirtualFileSystem, DamagedArchivesAreRefusedWithoutReadingOutOfBounds)
{
    ScratchFolder folder;
    const Sample sample = MakeSample();
    const long table = TableOffset(1);
    const long root = RootOffset(SAMPLE_CLUSTERS, 0);
    struct Case
    {
        const char* what;
        long offset;
        std::string bytes;
        // Separates damage that must already refuse the archive, such as impossible geometry or
        // links out of range, from damage confined to one file, which shows only when that file is
        // used.
        bool archiveRefused;
    };
    // The offsets follow the layout: a table entry has its link at +4, a root entry its first
    // cluster at +76 and its length at +80. Entry 8 * rootFirst behind the table start belongs to
    // the second cluster of r.bin, so linking it to rootFirst closes a loop. Clusters start at 308
    // + 128 + 352 = 788, where z.bin begins with its block length; six bytes on, behind the length
    // and the two-byte zlib header, lies the deflate data.
    const Case cases[] = {
        {"a cycle in a chain", table + 8L * sample.rootFirst + 4, LittleEndian(sample.rootFirst), false},
        {"a link past the clusters in use", table + 8L * sample.rootFirst + 4, LittleEndian(999), true},
        {"a negative link", table + 4, LittleEndian(-7), true},
        {"a first cluster out of range", root + 76, LittleEndian(40), false},
        {"a first cluster of zero", root + 76, LittleEndian(0), false},
        {"a length longer than the chain", root + 80, LittleEndian(5000), false},
        {"a negative length", root + 80, LittleEndian(-5), false},
        {"a name without terminator", root, std::string(64, 'x') + "abcd", true},
        {"an oversized compressed block", 788 + 64L * (sample.zipFirst - 1), LittleEndian(200000), false},
        {"a block longer than the file", 788 + 64L * (sample.zipFirst - 1), LittleEndian(90), false},
        {"a corrupt zlib stream", 788 + 64L * (sample.zipFirst - 1) + 6, std::string(8, '\x55'), false},
        {"a cluster count beyond the file", 8, LittleEndian(0x10000000), true},
        {"a huge root directory", 12, LittleEndian(0x7fffffff), true},
        {"a negative root directory", 12, LittleEndian(-1), true},
        {"a cluster size of zero", 4, LittleEndian(0), true},
        {"a huge cluster size", 4, LittleEndian(0x40000000), true},
        {"a short id area", 44, LittleEndian(100), true},
        {"a huge id area", 44, LittleEndian(0x7fffff00), true},
        {"more clusters in use than exist", 304, LittleEndian(17), true},
        {"clusters in use beyond the file", 304, LittleEndian(16), true},
        {"a wrong name length", 20, LittleEndian(63), true},
        {"a wrong window", 24, LittleEndian(40000), true},
    };
    ReportCatcher reports;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = sample.bytes;
        // Replaces as many bytes as it inserts, so the rest of the archive keeps its offsets and
        // the file its size.
        damaged.replace(size_t(c.offset), c.bytes.size(), c.bytes);
        WriteHostFile("damaged.vfs", damaged);
        {
            CFatVirtualFileSystem fs("damaged.vfs", MODE_READ_UNCHECKED);
            EXPECT_EQ(fs.IsValid(), !c.archiveRefused);
        }
        Exercise("damaged.vfs");
    }
    // Truncated at every interesting place: in the header, the table, the root and the clusters.
    for (size_t length : {size_t(0), size_t(3), size_t(30), size_t(47), size_t(300), size_t(400), size_t(700),
                          size_t(800), sample.bytes.size() - 1}) {
        SCOPED_TRACE(length);
        WriteHostFile("damaged.vfs", sample.bytes.substr(0, length));
        CFatVirtualFileSystem fs("damaged.vfs", MODE_READ_UNCHECKED);
        EXPECT_FALSE(fs.IsValid());
        Exercise("damaged.vfs");
    }
}

// Damage to one entry must cost only that file. The two clusters of r.bin hold 128 bytes, so a
// length of 5000 cannot be true and the open is refused, while a/f.bin still reads in full.
TEST(CFatVirtualFileSystem, DamagedEntriesAreNotOpened)
{
    ScratchFolder folder;
    const Sample sample = MakeSample();
    const long root = RootOffset(SAMPLE_CLUSTERS, 0);
    std::string damaged = sample.bytes;
    damaged.replace(size_t(root + 80), 4, LittleEndian(5000));
    WriteHostFile("damaged.vfs", damaged);
    ReportCatcher reports;
    CFatVirtualFileSystem fs("damaged.vfs", MODE_READ_UNCHECKED);
    ASSERT_TRUE(fs.IsValid());
    EXPECT_EQ(fs.Open("r.bin", MODE_READ), -1);
    EXPECT_EQ(Get(fs, "a/f.bin"), PatternBytes(150, 5));   // the rest of the archive still reads
}

// Entry names come from the archive file and may hold anything, so extraction has to judge them
// before using them as host paths. The bad entry makes the whole call return -1, yet the others
// are still extracted.
TEST(CFatVirtualFileSystem, ExtractionNeverLeavesTheTargetFolder)
{
    ScratchFolder folder;
    {
        CFatVirtualFileSystem fs("evil.vfs", MODE_CREATE, 16, 64, 4);
        // The name has two characters so that ".." fits over it without moving anything, and it is
        // stored first so that it sits in root entry 0.
        Put(fs, "xx", "escape");
        Put(fs, "ok.txt", "fine");
    }
    // Rename the root entry to "..", which no path of ours can create.
    std::string bytes = ReadHostFile("evil.vfs");
    bytes.replace(size_t(RootOffset(16, 0)), 2, "..");
    WriteHostFile("evil.vfs", bytes);
    std::filesystem::create_directory("target");
    ReportCatcher reports;
    CFatVirtualFileSystem fs("evil.vfs", MODE_READ_UNCHECKED);
    EXPECT_EQ(fs.Get(nullptr, "target", true), -1);
    EXPECT_EQ(ReadHostFile("target/ok.txt"), "fine");
    EXPECT_FALSE(std::filesystem::exists("escape"));
    EXPECT_EQ(fs.Get("../x", "target", true), -1);
}

namespace {

int DiscardRecord(uint32_t, const char*, void*)
{
    return 0;
}

} // namespace

// Without a log facility a bad digest only leaves the archive invalid, as an earlier test shows;
// with one, the program ends with exit code 66. EXPECT_EXIT runs the block in a child process, so
// neither the exit nor the facility reaches the other tests, and it looks for "bad CRC" in what
// the child writes to standard error.
TEST(CFatVirtualFileSystem, ABadDigestEndsTheProgramOnceTheLogFacilityExists)
{
    ScratchFolder folder;
    {
        CFatVirtualFileSystem fs("data.vfs", MODE_CREATE);
        ASSERT_TRUE(Put(fs, "file.txt", "text"));
    }
    PatchHostFile("data.vfs", 19764, "X");
    EXPECT_EXIT(
        {
            olk::LogFacility facility(nullptr, &DiscardRecord, "test");
            CFatVirtualFileSystem fs("data.vfs", MODE_READ);
        },
        testing::ExitedWithCode(66), "bad CRC");
}

namespace {

// Reads with calls of the given size until one comes back short: the bytes a reader gets before the
// end of the file or the first block that cannot be read.
std::string ReadUntilShort(CVirtualFileSystem& fs, const char* path, int piece)
{
    int handle = fs.Open(path, olk::VFS_READ, true);
    if (handle < 0)
        return "<none>";
    std::string bytes;
    std::vector<char> buffer(static_cast<size_t>(piece));
    for (;;) {
        int got = fs.Read(handle, buffer.data(), piece);
        // Bytes of a short read are kept before the loop ends. Stopping at the first short read,
        // and not at the first zero as Get does, means a broken block is tried once only, so the
        // caller can expect exactly one report.
        if (got > 0)
            bytes.append(buffer.data(), size_t(got));
        if (got < piece)
            break;
    }
    fs.Close(handle);
    return bytes;
}

// What zlib's uncompress makes of the blocks of a compressed file whose stored content starts at
// offset `at` of the archive bytes and holds `stored` bytes: the data up to the first block that
// fails, and the report that failure makes (empty when none).
struct ZlibReading
{
    std::string data;
    std::string report;
};

// Serves as the reference for the archive's own reader: it walks the same blocks with zlib's
// uncompress and words each failure as the reader is expected to, down to the position. That
// position is the number of bytes produced so far, so a failure in the second block after a full
// first one reads "pos: 50000".
ZlibReading ReadBlocksWithZlib(const std::string& archive, size_t at, size_t stored, const std::string& archiveName,
                               const std::string& fileName)
{
    ZlibReading reading;
    const size_t end = at + stored;
    while (at < end) {
        const int32_t k = ReadLittleEndian(archive, at);
        // The length is checked before it is used, first for its sign and the block buffer, then
        // against the bytes left behind the 4-byte field. Without this, uncompress would be handed
        // memory behind the archive string.
        if (k < 0 || k > CFatVirtualFileSystem::BLOCK_BUFFER_SIZE || size_t(k) > end - at - 4) {
            reading.report = "\"" + archiveName + "\", can't read compressed block\n";
            break;
        }
        std::vector<unsigned char> window(CFatVirtualFileSystem::WINDOW_SIZE);
        uLongf produced = window.size();
        const int result =
            uncompress(window.data(), &produced, reinterpret_cast<const Bytef*>(archive.data() + at + 4), uLong(k));
        // zlib gives this result when the output buffer is full and the stream has not ended. That
        // includes a stream cut inside its check sum after a full window, which is therefore
        // reported as too much data.
        if (result == Z_BUF_ERROR) {
            reading.report = "\"" + archiveName + "\": uncompressed data > window\n";
            break;
        }
        if (result != Z_OK) {
            reading.report = "\"" + archiveName + "\": uncompress error (" + std::to_string(result) + ") in file "
                             + fileName + " (pos: " + std::to_string(reading.data.size()) + ")\n";
            break;
        }
        reading.data.append(reinterpret_cast<const char*>(window.data()), produced);
        at += 4 + size_t(k);
    }
    return reading;
}

std::string Deflated(const std::string& bytes)
{
    // compressBound is zlib's upper limit for the deflated size, so compress cannot run out of
    // room here.
    std::vector<unsigned char> out(compressBound(uLong(bytes.size())));
    uLongf length = out.size();
    compress(out.data(), &length, reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// Text-like bytes that deflate well, so that crafted blocks fit where the written ones were.
std::string WordBytes(size_t count, uint32_t seed)
{
    static const char* words[] = {"unit ", "base ", "12 ", "KEY ", "texture\r\n", "x ", "armour ", "0.5 "};
    std::string bytes;
    while (bytes.size() < count) {
        // A linear congruential step on unsigned arithmetic, which wraps by definition, so the
        // same seed gives the same text on every platform. Bits 16 to 18 pick one of the eight
        // words.
        seed = seed * 1103515245u + 12345u;
        bytes += words[(seed >> 16) & 7];
    }
    // The loop stops after the word that reaches the count, which may overshoot, so the surplus is
    // cut off.
    bytes.resize(count);
    return bytes;
}

} // namespace

// Checks that the sizes used for writing leave no trace in what is read, whatever the piece size,
// and that seeks landing on or next to a block border continue with the right byte.
TEST(CFatVirtualFileSystem, CompressedFilesReadBackInOddPiecesAndAfterSeeksAcrossBlocks)
{
    ScratchFolder folder;
    // Writes of odd sizes make blocks of many sizes: whole windows, a byte, an empty block, remnants.
    const std::string data = WordBytes(260000, 11) + PatternBytes(40001, 12);
    const int writes[] = {1, 49999, 50000, 0, 50001, 77777, 3, 72220};
    {
        CFatVirtualFileSystem fs("odd.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
        int handle = fs.Open("odd.bin", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_COMPRESSED);
        ASSERT_GT(handle, 0);
        size_t at = 0;
        for (int n : writes) {
            ASSERT_EQ(fs.Write(handle, data.data() + at, n), n);
            at += size_t(n);
        }
        // The writes add up to 300001 bytes, the same as 260000 + 40001. If the list is changed,
        // this check shows that part of the data would go unwritten.
        ASSERT_EQ(at, data.size());
        EXPECT_EQ(fs.Close(handle), 0);
    }
    CFatVirtualFileSystem fs("odd.vfs", olk::VFS_READ);
    ASSERT_TRUE(fs.IsValid());
    for (int piece : {1, 3, 4999, 49999, 50000, 50001, 65537, 300001, 400000}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Get(fs, "odd.bin", piece), data);
    }
    // Block boundaries lie at 1, 50000, 100000, 150000, 200001, 250001, 277778 and 277781.
    const int boundaries[] = {0, 1, 2, 49999, 50000, 50001, 100000, 150000, 200000, 200001, 250001, 277778, 277781,
                              299990};
    int handle = fs.Open("odd.bin", olk::VFS_READ);
    ASSERT_GT(handle, 0);
    char bytes[60000];
    for (int position : boundaries) {
        for (int before : {0, 1, 7}) {
            // Approaches each position from 0, 1 and 7 bytes before it, first by an absolute and
            // then by a relative seek. Near the start the value is held at 0, so position 2 with 7
            // before it starts from 0.
            const int from = std::max(0, position - before);
            SCOPED_TRACE(std::to_string(from) + " then " + std::to_string(position));
            ASSERT_EQ(fs.Seek(handle, from, 0), 0);
            ASSERT_EQ(fs.Seek(handle, position - from, 1), 0);   // forward from inside the window
            EXPECT_EQ(fs.Tell(handle), position);
            // Limits the expected count to what the file still has. At the last position, 299990,
            // eleven bytes remain, so a full ten are expected there too.
            const int want = std::min(10, int(data.size()) - position);
            ASSERT_EQ(fs.Read(handle, bytes, 10), want);
            EXPECT_EQ(std::string(bytes, size_t(want)), data.substr(size_t(position), size_t(want)));
        }
    }
    // A read of more than a window from inside a block, straight into the caller's memory.
    ASSERT_EQ(fs.Seek(handle, 49990, 0), 0);
    // From 49990 to 109990 the read takes the last ten bytes before 50000, the whole stretch up to
    // 100000 and the start of what follows.
    ASSERT_EQ(fs.Read(handle, bytes, 60000), 60000);
    EXPECT_EQ(std::string(bytes, 60000), data.substr(49990, 60000));
    fs.Close(handle);
}

// Requires the archive's reader to agree with zlib on every kind of block damage: the same bytes
// before the failure, and the same single report. Each case also states the expected report
// itself, so that a wrong reference cannot go unnoticed.
TEST(CFatVirtualFileSystem, DamagedCompressedBlocksFailAsZlibFailsThem)
{
    ScratchFolder folder;
    // 120000 bytes give three blocks, with text that deflates well in the first and last. Those
    // two are where crafted streams are put in, and the middle one has to deflate to more than
    // 25000 bytes for the flip at that offset to stay inside it.
    const std::string data = WordBytes(50000, 21) + PatternBytes(50000, 22) + WordBytes(20000, 23);
    {
        CFatVirtualFileSystem fs("zz.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
        ASSERT_TRUE(Put(fs, "z.bin", data, true));
    }
    const std::string archive = ReadHostFile("zz.vfs");
    size_t start = 0, stored = 0;
    {
        CFatVirtualFileSystem fs("zz.vfs", olk::VFS_READ);
        ASSERT_EQ(fs.IsFragmented("z.bin"), 0);   // the stored content is one run of the archive file
        start = size_t(fs.GetFilePosInVFS("z.bin"));
    }
    std::vector<size_t> blocks;   // offsets of the three length fields
    // The step reads the length field just recorded and goes to the next one, so the loop ends
    // with the offsets of all three blocks.
    for (size_t at = start; blocks.size() < 3; at += 4 + size_t(ReadLittleEndian(archive, at)))
        blocks.push_back(at);
    // The end of the third block less the start of the first gives the stored size, with the three
    // length fields included.
    stored = blocks[2] + 4 + size_t(ReadLittleEndian(archive, blocks[2])) - start;
    const int32_t k0 = ReadLittleEndian(archive, blocks[0]);
    const int32_t k2 = ReadLittleEndian(archive, blocks[2]);

    // A crafted stream put in place of the first or the last block: alone, with its length field set
    // to match (the blocks after it are then out of step, so it must be where reading stops), or
    // followed by zero bytes up to the written block's length.
    auto padded = [&](size_t block, int32_t room, const std::string& stream) {
        std::string bytes = archive;
        EXPECT_LE(stream.size(), size_t(room));
        bytes.replace(block + 4, size_t(room), stream + std::string(size_t(room) - stream.size(), '\0'));
        return bytes;
    };
    auto replaced = [&](size_t block, int32_t room, const std::string& stream) {
        std::string bytes = archive;
        EXPECT_LE(stream.size(), size_t(room));
        bytes.replace(block, 4, LittleEndian(int32_t(stream.size())));
        bytes.replace(block + 4, stream.size(), stream);
        return bytes;
    };
    auto flipped = [&](size_t offset) {
        std::string bytes = archive;
        // Inverts all eight bits, so the byte differs from the original for certain.
        bytes[offset] = char(bytes[offset] ^ 0xff);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* expectedReport;   // a part of it; "" when the file reads whole
    };
    // Two cases differ only in where the stream is cut. Cut in half, it leaves room in the window,
    // and zlib calls that a data error (-3). Cut two bytes before its end, it has already filled
    // all 50000 bytes and lacks only its check sum, so zlib reports a full buffer instead. Padded
    // cases read whole because inflating stops at the end of the stream and ignores what follows
    // within the block.
    const Case cases[] = {
        {"intact", archive, ""},
        {"a flipped byte in the middle of a block", flipped(blocks[1] + 4 + 25000), "uncompress error (-3)"},
        {"a flipped byte in the first block's header", flipped(blocks[0] + 4), "uncompress error (-3)"},
        {"a wrong check sum", flipped(blocks[0] + 4 + size_t(k0) - 1), "uncompress error (-3)"},
        {"a stream cut short", replaced(blocks[0], k0, Deflated(data.substr(0, 50000)).substr(0, size_t(k0) / 2)),
         "uncompress error (-3)"},
        {"a stream cut inside its check sum",
         replaced(blocks[0], k0, Deflated(data.substr(0, 50000)).substr(0, size_t(k0) - 2)),
         "uncompressed data > window"},
        {"a stream that inflates to more than a window", replaced(blocks[0], k0, Deflated(std::string(60000, 'a'))),
         "uncompressed data > window"},
        {"a last block that inflates to less than the file's length", padded(blocks[2], k2, Deflated("short")), ""},
        {"an empty block in place of the first", padded(blocks[0], k0, Deflated("")), ""},
        {"a stream followed by bytes it does not use", padded(blocks[0], k0, Deflated(data.substr(0, 100)) + "tail"),
         ""},
        {"a preset dictionary asked for", flipped(blocks[0] + 5), "uncompress error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostFile("damaged.vfs", c.bytes);
        const ZlibReading expected = ReadBlocksWithZlib(c.bytes, start, stored, "damaged.vfs", "z.bin");
        if (c.expectedReport[0])
            EXPECT_NE(expected.report.find(c.expectedReport), std::string::npos) << expected.report;
        else
            EXPECT_EQ(expected.report, "");
        ReportCatcher reports;
        CFatVirtualFileSystem fs("damaged.vfs", olk::VFS_READ | olk::VFS_NO_CHECK);
        ASSERT_TRUE(fs.IsValid());
        // The sizes cover a read far smaller than a window, one exactly as large and one larger
        // than the whole file, and the failure must look the same through each.
        for (int piece : {7, 50000, 200000}) {
            SCOPED_TRACE(piece);
            reports.Clear();
            EXPECT_EQ(ReadUntilShort(fs, "z.bin", piece), expected.data);
            if (expected.report.empty()) {
                EXPECT_TRUE(reports.Texts().empty());
            } else {
                // Exactly one report is wanted: a second would mean the reader tried the broken
                // block again or reported it at two levels.
                ASSERT_EQ(reports.Texts().size(), 1u);
                EXPECT_TRUE(reports.Saw(expected.report)) << reports.Texts()[0];
            }
        }
    }
}

// Recording a change inside a folder needs a free slot in the open-file table, because the folder
// itself is opened for it. The test takes the slots away before each operation and expects an
// honest failure, with the old names still valid.
TEST(CFatVirtualFileSystem, AFolderThatCannotBeReopenedFailsCloseRenameAndMove)
{
    ScratchFolder folder;
    const int write = olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE;
    CFatVirtualFileSystem fs("full.vfs", write);
    ASSERT_EQ(fs.ForceDir("d/e"), 0);
    ASSERT_TRUE(Put(fs, "root.txt", "r"));
    ASSERT_TRUE(Put(fs, "d/e/old.txt", "old"));
    // Keeps the open-file table filled up to `free` slots with handles of a root file.
    std::vector<int> held;
    auto holdAllBut = [&](int free) {
        for (int handle : held)
            fs.Close(handle);
        held.clear();
        // Opens until the table refuses, so the number of slots does not have to be known here and
        // handles held elsewhere in the test are allowed for.
        for (int handle; (handle = fs.Open("root.txt", olk::VFS_READ)) >= 0;)
            held.push_back(handle);
        for (int i = 0; i < free; ++i) {
            fs.Close(held.back());
            held.pop_back();
        }
    };

    // Closing a written file rewrites its entry in its folder, which must be opened for that.
    int handle = fs.Open("d/e/new.txt", write);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(fs.Write(handle, "content that is never recorded", 30), 30);
    holdAllBut(0);
    // The 30 bytes were written, but the entry that would record their length cannot be updated,
    // so Close has to report the loss.
    EXPECT_EQ(fs.Close(handle), -1);
    holdAllBut(1);
    EXPECT_FALSE(fs.RenameFile("d/e/old.txt", "renamed.txt"));
    holdAllBut(2);
    EXPECT_FALSE(fs.Move("d/e/old.txt", "d/moved.txt"));
    // The argument is taken before the lambda empties the list. If n handles can be opened, n - 2
    // are held at this point, so n - 1 are closed again and a single one stays open, which leaves
    // ample room. A larger number would take handles from an empty list.
    holdAllBut(int(held.size()) + 1);
    // Nothing was recorded as done: the names are where they were and the new file is empty. (The
    // failed move leaves the empty target it made before taking over the chain.)
    EXPECT_EQ(Get(fs, "d/e/old.txt"), "old");
    EXPECT_EQ(fs.FileExists("d/e/renamed.txt"), 0);
    EXPECT_EQ(Get(fs, "d/e/new.txt"), "");
    EXPECT_EQ(Get(fs, "d/moved.txt"), "");
    // With room in the table the same operations succeed.
    EXPECT_TRUE(fs.RenameFile("d/e/old.txt", "renamed.txt"));
    EXPECT_TRUE(fs.Move("d/e/renamed.txt", "d/taken.txt"));
    EXPECT_EQ(Get(fs, "d/taken.txt"), "old");
}
