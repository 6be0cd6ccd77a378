// Keyword files of every size around the boundaries of the archive and of the loader (clusters of
// the archive, compression windows, the loader's read-ahead blocks), packed as the build packs the
// data and read back through the archive, stored and compressed.
#include "libvorrel/core/Loader.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"
#include "tools/vfspack/VfsPack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A keyword file of exactly size bytes (at least 40): "TABLE", entries of varied words and
// numbers, a comment filling up to the size, "END_OF_TABLE". CR LF line ends, as the data keeps.
// entries tells how many ENTRY lines it holds.
std::string KeywordFile(int size, int& entries)
{
    const std::string head = "TABLE\r\n";
    const std::string tail = "END_OF_TABLE\r\n";
    std::string body;
    entries = 0;
    uint32_t state = uint32_t(size) * 2654435761u;
    for (;;) {
        state = state * 214013u + 2531011u;
        std::string line = "    ENTRY \"name_" + std::to_string(entries) + "\" " + std::to_string(state >> 16) + " "
                           + std::to_string(int(state % 1000)) + ".25\r\n";
        if (head.size() + body.size() + line.size() + tail.size() + 3 > size_t(size))
            break;
        body += line;
        ++entries;
    }
    // The rest is one comment line; a filler of at least ";\r\n".
    const size_t filler = size_t(size) - head.size() - body.size() - tail.size();
    std::string comment = ";" + std::string(filler - 3, 'c') + "\r\n";
    return head + body + comment + tail;
}

// The sizes to read: a few bytes either side of each boundary, and the range the font table grew
// through.
std::vector<int> BoundarySizes()
{
    std::vector<int> sizes;
    for (int boundary : {1024, 2048, 3072, 4096, 8192, 50000, 65536, 100000, 65536 + 262144})
        for (int d = -3; d <= 3; ++d)
            sizes.push_back(boundary + d);
    for (int size = 1960; size <= 2100; ++size)
        sizes.push_back(size);
    return sizes;
}

// Reads the file through a keyword loader to its end: the ENTRY lines seen, -1 when the file does
// not open or its tokens are not the ones written.
int ReadEntries(olk::CVirtualFileSystem& fs, const std::string& path)
{
    std::unique_ptr<Loader> loader(OpenLoader(&fs, path.c_str()));
    if (!loader)
        return -1;
    KeywordTable table({{1, "TABLE"}, {2, "ENTRY"}, {3, "END_OF_TABLE"}});
    loader->SetKeywordTable(table);
    if (loader->ReadKeyword() != 1)
        return -1;
    int entries = 0;
    for (;;) {
        int keyword = loader->ReadKeyword();
        if (keyword == 3)
            return loader->ReadToken() == nullptr ? entries : -1;
        if (keyword != 2)
            return -1;
        const char* name = loader->ReadToken();
        if (name == nullptr || std::string(name) != "name_" + std::to_string(entries))
            return -1;
        loader->ReadInt();
        loader->ReadFloat();
        ++entries;
    }
}

// Keyword text of exactly size bytes made of every kind of token the loader reads: plain words,
// numbers, quoted strings with escapes, tokens longer than the loader's short runs, comments and
// blank runs, chosen by a fixed generator so that token ends fall on every byte position.
std::string MixedText(int size, uint32_t seed)
{
    static const char* const PIECES[] = {"FONT ", "\"name with spaces\" ", "-12 ", "0.25 ", "; a comment\r\n",
                                         "\"quote \\\" inside\" ", "share\\fonts\\a.ttf ", "\r\n    ",
                                         "A_VERY_LONG_KEYWORD_THAT_RUNS_PAST_THIRTY_TWO_BYTES ", "\"\" ", "\t\t",
                                         "\"a quoted token of more than thirty-two bytes, with, commas\" "};
    std::string text;
    uint32_t state = seed;
    while (int(text.size()) < size) {
        state = state * 214013u + 2531011u;
        text += PIECES[(state >> 16) % (sizeof(PIECES) / sizeof(PIECES[0]))];
    }
    text.resize(size_t(size));
    return text;
}

// Every token of a loader, in order, with the end marked.
std::vector<std::string> AllTokens(Loader& loader)
{
    std::vector<std::string> tokens;
    while (const char* token = loader.ReadToken())
        tokens.emplace_back(token);
    tokens.emplace_back("<end>");
    return tokens;
}

class ArchiveKeywordRead : public testing::TestWithParam<bool>
{
};

TEST_P(ArchiveKeywordRead, EverySizeAroundABoundaryReadsToItsEnd)
{
    const bool compress = GetParam();
    ScratchFolder folder;
    std::vector<int> sizes = BoundarySizes();
    std::vector<int> entries(sizes.size());
    std::vector<std::string> texts(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        texts[i] = KeywordFile(sizes[i], entries[i]);
        ASSERT_EQ(texts[i].size(), size_t(sizes[i]));
        WriteHostFile("data/Share/Configs/file_" + std::to_string(i) + ".txt", texts[i]);
    }
    vfspack::PackResult packed = vfspack::Pack("data", "GameData.vfs", {"Share"}, compress);
    ASSERT_TRUE(packed.ok) << packed.error;

    olk::CFatVirtualFileSystem archive("GameData.vfs", olk::VFS_READ | olk::VFS_NO_CHECK);
    ASSERT_TRUE(archive.IsValid());
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        const std::string path = "share/configs/file_" + std::to_string(i) + ".txt";
        EXPECT_EQ(ReadVfsFile(archive, path.c_str()), texts[i]);
        EXPECT_EQ(ReadEntries(archive, path), entries[i]);
    }
}

// The tokens read through the archive are the tokens read from the same bytes in memory.
TEST_P(ArchiveKeywordRead, TokensAreThoseOfTheBytesInMemory)
{
    const bool compress = GetParam();
    ScratchFolder folder;
    std::vector<int> sizes = BoundarySizes();
    std::vector<std::string> texts(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        texts[i] = MixedText(sizes[i], uint32_t(i) + 1);
        WriteHostFile("data/Share/file_" + std::to_string(i) + ".txt", texts[i]);
    }
    vfspack::PackResult packed = vfspack::Pack("data", "GameData.vfs", {"Share"}, compress);
    ASSERT_TRUE(packed.ok) << packed.error;
    olk::CFatVirtualFileSystem archive("GameData.vfs", olk::VFS_READ | olk::VFS_NO_CHECK);
    ASSERT_TRUE(archive.IsValid());
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        const std::string path = "share/file_" + std::to_string(i) + ".txt";
        std::unique_ptr<Loader> fromArchive(OpenLoader(&archive, path.c_str()));
        ASSERT_NE(fromArchive, nullptr);
        TextLoader fromMemory(texts[i].data(), texts[i].size());
        EXPECT_EQ(AllTokens(*fromArchive), AllTokens(fromMemory));
    }
}

// The same files read from the working directory, whose file system buffers 2,048 bytes a file.
TEST(WorkingDirectoryKeywordRead, TokensAreThoseOfTheBytesInMemory)
{
    ScratchFolder folder;
    olk::CVirtualFileSystem workingDirectory;
    std::vector<int> sizes = BoundarySizes();
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        const std::string text = MixedText(sizes[i], uint32_t(i) + 1);
        const std::string path = "file_" + std::to_string(i) + ".txt";
        WriteHostFile(path, text);
        std::unique_ptr<Loader> fromFile(OpenLoader(&workingDirectory, path.c_str()));
        ASSERT_NE(fromFile, nullptr);
        TextLoader fromMemory(text.data(), text.size());
        EXPECT_EQ(AllTokens(*fromFile), AllTokens(fromMemory));
    }
}

INSTANTIATE_TEST_SUITE_P(Packing, ArchiveKeywordRead, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Compressed" : "Stored"; });

} // namespace
