/*
 * Tests CVirtualFileSystem on real files in a scratch folder: small integer handles with buffered
 * reading and writing, path lookup that ignores case, listings, and operations on whole files and
 * folders. Host helpers such as WriteHostFile and ReadHostFile prepare and check the files
 * independently of the class under test. Most contents are compared after Close or after
 * destruction of the file system, because written bytes may still sit in a buffer until then. The
 * free path functions are tested here too.
 */
#include "olk/CVirtualFileSystem.h"

#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using olk::CVirtualFileSystem;

TEST(CVirtualFileSystem, RefusesModesWithoutAccessAndMissingFiles)
{
    ScratchFolder folder;
    WriteHostFile("a.bin", "x");
    CVirtualFileSystem fs;
    // The file exists, so modes 0 and 32 are refused for the mode alone.
    EXPECT_EQ(fs.Open("a.bin", 0), -1);
    EXPECT_EQ(fs.Open("a.bin", 32), -1);
    EXPECT_EQ(fs.Open("missing.bin", 1), -1);
    EXPECT_EQ(fs.Open("", 1), -1);
    EXPECT_EQ(fs.Open(nullptr, 1), -1);
    std::filesystem::create_directory("dir");
    EXPECT_EQ(fs.Open("dir", 1), -1);   // folders are not files
}

TEST(CVirtualFileSystem, HandlesStopAtNinetyNineAndReuseTheLowest)
{
    ScratchFolder folder;
    WriteHostFile("a.bin", "x");
    CVirtualFileSystem fs;
    std::vector<int> handles;
    for (int i = 0; i < 99; ++i) {
        int handle = fs.Open("a.bin", 1);
        // Numbering starts at 1, so 0 is not handed out and -1 can signal failure.
        ASSERT_EQ(handle, i + 1);
        handles.push_back(handle);
    }
    EXPECT_EQ(fs.Open("a.bin", 1), -1);
    EXPECT_EQ(fs.Close(7), 0);
    // Slot 7 is the one free slot, so the new file gets its number. The loop below can therefore
    // close all 99 stored handles, 7 included.
    EXPECT_EQ(fs.Open("a.bin", 1), 7);
    for (int handle : handles)
        EXPECT_EQ(fs.Close(handle), 0);
    // A handle that is already closed fails in the same way as a number outside the range.
    EXPECT_EQ(fs.Close(3), -1);
    EXPECT_EQ(fs.Close(100), -1);
    EXPECT_EQ(fs.Close(-1), -1);
}

TEST(CVirtualFileSystem, AppendStartsAtTheEnd)
{
    ScratchFolder folder;
    WriteHostFile("ten.bin", "0123456789");
    CVirtualFileSystem fs;
    int handle = fs.Open("ten.bin", 10);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(fs.Tell(handle), 10);
    EXPECT_EQ(fs.Length(handle), 10);
    EXPECT_EQ(fs.Write(handle, "abcde", 5), 5);
    // Length includes the five new bytes before the file is closed.
    EXPECT_EQ(fs.Length(handle), 15);
    EXPECT_EQ(fs.Eof(handle), 1);
    // Even a request for zero bytes fails, so access is checked before the count.
    EXPECT_EQ(fs.Read(handle, nullptr, 0), -1);   // not opened for reading
    EXPECT_EQ(fs.Close(handle), 0);
    EXPECT_EQ(ReadHostFile("ten.bin"), "0123456789abcde");
}

TEST(CVirtualFileSystem, ReadsAndWritesAcrossTheBufferInOddPieces)
{
    ScratchFolder folder;
    CVirtualFileSystem fs;
    const std::string data = PatternBytes(10000);
    int handle = fs.Open("data.bin", 23);
    ASSERT_GT(handle, 0);
    // The sizes lie just below, at and just above 2048, so that pieces end on both sides of a
    // buffer boundary. One round adds up to 11148, so the last piece is cut to the 3852 bytes that
    // remain.
    const int pieces[] = {1, 2047, 2048, 2049, 3, 5000};
    size_t at = 0;
    for (int i = 0; at < data.size(); ++i) {
        int n = int(std::min<size_t>(size_t(pieces[i % 6]), data.size() - at));
        ASSERT_EQ(fs.Write(handle, data.data() + at, n), n);
        at += size_t(n);
    }
    EXPECT_EQ(fs.Length(handle), 10000);
    // Writing left the cursor at the end; without this seek the reads would find nothing.
    EXPECT_EQ(fs.Seek(handle, 0, 0), 0);
    std::string back(data.size(), '\0');
    at = 0;
    for (int i = 0; at < back.size(); ++i) {
        // Starting three entries later makes the reads break at other offsets than the writes,
        // first at 2049 instead of 1.
        int n = int(std::min<size_t>(size_t(pieces[(i + 3) % 6]), back.size() - at));
        ASSERT_EQ(fs.Read(handle, back.data() + at, n), n);
        at += size_t(n);
    }
    EXPECT_EQ(back, data);
    EXPECT_EQ(fs.Eof(handle), 1);
    char extra;
    // At the end of the file Read returns 0; -1 is kept for errors.
    EXPECT_EQ(fs.Read(handle, &extra, 1), 0);
    // Seeks from the current position and from the end.
    EXPECT_EQ(fs.Seek(handle, -100, 1), 9900);
    EXPECT_EQ(fs.Seek(handle, -10, 2), 9990);
    // The cast is needed because Getc returns 0 to 255, while a plain char may be negative.
    EXPECT_EQ(fs.Getc(handle), (unsigned char)data[9990]);
    // A refused seek leaves the cursor where it was: 9990 plus the byte just read.
    EXPECT_EQ(fs.Seek(handle, -1, 0), -1);
    EXPECT_EQ(fs.Tell(handle), 9991);
    EXPECT_EQ(fs.Close(handle), 0);
    EXPECT_EQ(ReadHostFile("data.bin"), data);
}

TEST(CVirtualFileSystem, WritingAfterReadingOverwritesAtTheCursor)
{
    ScratchFolder folder;
    WriteHostFile("f.bin", "abcdefgh");
    CVirtualFileSystem fs;
    int handle = fs.Open("f.bin", 3);
    char two[2];
    ASSERT_EQ(fs.Read(handle, two, 2), 2);
    // The write must land at offset 2, where the caller stopped reading, however far the buffer
    // has read ahead. It replaces cd, and the next read goes on with ef.
    EXPECT_EQ(fs.Write(handle, "XY", 2), 2);
    EXPECT_EQ(fs.Read(handle, two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "ef");
    EXPECT_EQ(fs.Close(handle), 0);
    EXPECT_EQ(ReadHostFile("f.bin"), "abXYefgh");
}

TEST(CVirtualFileSystem, ByteOperations)
{
    ScratchFolder folder;
    // The literal is split after \xff because the hex escape would otherwise take in the letters a
    // and b as further digits.
    WriteHostFile("b.bin", std::string("\xff" "ab\ncd", 6));
    CVirtualFileSystem fs;
    int handle = fs.Open("b.bin", 1);
    // Byte 0xFF must come back as 255, since -1 would look like the end of the file.
    EXPECT_EQ(fs.Peek(handle), 255);
    EXPECT_EQ(fs.Getc(handle), 255);
    // Ungetc takes no character: it steps back one byte and returns what is there, or -1 at the
    // start.
    EXPECT_EQ(fs.Ungetc(handle), 255);
    EXPECT_EQ(fs.Tell(handle), 0);
    EXPECT_EQ(fs.Ungetc(handle), -1);
    EXPECT_EQ(fs.Getc(handle), 255);
    char line[8];
    // The size of 4 includes the closing zero, so three characters fit. The newline is kept in the
    // line and counted.
    EXPECT_EQ(fs.Gets(line, 4, handle), 3);
    EXPECT_STREQ(line, "ab\n");
    EXPECT_EQ(fs.Gets(line, 4, handle), 2);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(fs.Getc(handle), -1);
    EXPECT_EQ(fs.Peek(handle), -1);
    // After a seek the byte before the position is no longer buffered.
    EXPECT_EQ(fs.Seek(handle, 3, 0), 3);
    // Offset 3 is the newline, so stepping back has to fetch the b at offset 2 from the file
    // again.
    EXPECT_EQ(fs.Ungetc(handle), 'b');
    EXPECT_EQ(fs.Getc(handle), 'b');
    EXPECT_EQ(fs.Close(handle), 0);

    int out = fs.Open("p.txt", 22);
    EXPECT_EQ(fs.Putc('z', out), 'z');
    // Puts returns the number of characters and adds no newline, as the final zyx shows.
    EXPECT_EQ(fs.Puts("yx", out), 2);
    EXPECT_EQ(fs.Close(out), 0);
    EXPECT_EQ(ReadHostFile("p.txt"), "zyx");
}

TEST(CVirtualFileSystem, FindsPathsInAnotherCaseAndWithBackslashes)
{
    ScratchFolder folder;
    WriteHostFile("Share/Configs/Main.TXT", "main");
    CVirtualFileSystem fs;
    int handle = fs.Open("share\\configs\\main.txt", 1);
    ASSERT_GT(handle, 0);
    char text[4];
    EXPECT_EQ(fs.Read(handle, text, 4), 4);
    EXPECT_EQ(std::string(text, 4), "main");
    fs.Close(handle);
    EXPECT_EQ(fs.FileExists("SHARE/configs/MAIN.txt"), 1);
    EXPECT_TRUE(fs.DirectoryExists("share/CONFIGS"));
    // A new file in a folder given in another case lands in the existing folder.
    handle = fs.Open("SHARE/configs/new.txt", 22);
    ASSERT_GT(handle, 0);
    fs.Close(handle);
    // Checked with the exact spelling, so a second folder named SHARE on a case-sensitive host
    // would make this fail.
    EXPECT_TRUE(std::filesystem::exists("Share/Configs/new.txt"));
}

TEST(CVirtualFileSystem, ListingsFilterFilesByMaskInEitherCase)
{
    ScratchFolder folder;
    WriteHostFile("dir/a.TXT", "");
    WriteHostFile("dir/b.txt", "");
    WriteHostFile("dir/C.Txt", "");
    WriteHostFile("dir/d.dat", "");
    std::filesystem::create_directory("dir/Sub");
    CVirtualFileSystem fs;
    // The mask matches an extension in all lower or all upper case, so a.TXT is listed but the
    // mixed C.Txt is not. Folders pass whatever the mask is, and they come after the files.
    EXPECT_EQ(ListVfsFolder(fs, "dir", "*.txt"), (std::vector<std::string>{"./", "../", "a.TXT", "b.txt", "Sub/"}));
    EXPECT_EQ(ListVfsFolder(fs, "dir/", nullptr),
              (std::vector<std::string>{"./", "../", "a.TXT", "b.txt", "C.Txt", "d.dat", "Sub/"}));
    // The pattern is anchored at the end only.
    WriteHostFile("amod1.vfs", "");
    WriteHostFile("mod2.vfs", "");
    WriteHostFile("Mod3.vfs", "");
    WriteHostFile("mod4.vfsx", "");
    std::vector<std::string> mods;
    // Folder entries end in a slash and are dropped here, because the mask does not filter them.
    for (const std::string& name : ListVfsFolder(fs, ".", "mod*.vfs"))
        if (name.back() != '/')
            mods.push_back(name);
    // amod1.vfs matches although it has a letter in front of mod. Mod3.vfs fails for its mixed
    // case and mod4.vfsx for its longer ending.
    EXPECT_EQ(mods, (std::vector<std::string>{"amod1.vfs", "mod2.vfs"}));
    EXPECT_EQ(ListVfsFolder(fs, "missing", "*"), (std::vector<std::string>{"<none>"}));
}

TEST(CVirtualFileSystem, SplitsAndNormalisesPaths)
{
    struct Case { const char* path; const char* dir; const char* name; const char* ext; };
    // The extension starts at the last dot behind the last separator, so the dot in d.x/file
    // belongs to the folder. A name that starts with its sole dot is all extension, and the
    // separator between folder and name goes to neither part.
    const Case cases[] = {
        {"a/b.c.d", "a", "b.c", "d"}, {"/x.y", "", "x", "y"},   {".hidden", "", "", "hidden"},
        {"noext", "", "noext", ""},  {"a\\b\\c", "a\\b", "c", ""}, {"d.x/file", "d.x", "file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char dir[64], name[64], ext[64];
        olk::SplitPath(c.path, dir, name, ext, 64, 64, 64);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(ext, c.ext);
    }
    char out[260];
    // Runs of separators shrink to one, but the trailing one stays; NormalizePath below removes
    // that as well.
    olk::NormalizeSeparators("a\\\\b//c/", out, '/', sizeof(out));
    EXPECT_STREQ(out, "a/b/c/");
    olk::NormalizePath("a\\\\b//c/", out, sizeof(out));
    EXPECT_STREQ(out, "a/b/c");
    olk::ReplaceFileName("a\\b\\c.txt", "d.txt", out);
    EXPECT_STREQ(out, "a/b/d.txt");
    // The prefix is compared without regard to case, with or without its own trailing slash, and
    // the separator behind it goes too.
    EXPECT_TRUE(olk::StripPrefix("Data/Share/x", "data", out, sizeof(out)));
    EXPECT_STREQ(out, "Share/x");
    EXPECT_TRUE(olk::StripPrefix("data/x", "DATA/", out, sizeof(out)));
    EXPECT_STREQ(out, "x");
    EXPECT_TRUE(olk::StripPrefix("data", "data", out, sizeof(out)));
    EXPECT_STREQ(out, "");
    // Without a match the output still receives the whole path, so callers can use it either way.
    EXPECT_FALSE(olk::StripPrefix("other/x", "data", out, sizeof(out)));
    EXPECT_STREQ(out, "other/x");
    char small[4];
    // Parts that are not wanted are passed as null with size 0. The name is cut to three
    // characters to leave room for the closing zero.
    olk::SplitPath("abcdefgh", nullptr, small, nullptr, 0, sizeof(small), 0);
    EXPECT_STREQ(small, "abc");
}

TEST(CVirtualFileSystem, ForceDirMakesEveryComponent)
{
    ScratchFolder folder;
    CVirtualFileSystem fs;
    EXPECT_EQ(fs.ForceDir("ab/cd/ef/"), 0);
    EXPECT_TRUE(std::filesystem::is_directory("ab/cd/ef"));
    // Folders that already exist count as success, so the call can be repeated.
    EXPECT_EQ(fs.ForceDir("ab\\cd\\ef"), 0);
    EXPECT_EQ(fs.ForceDir("x/y/z"), 0);   // a one-letter first component is no network path here
    EXPECT_TRUE(std::filesystem::is_directory("x/y/z"));
    // A lone slash names no folder to make.
    EXPECT_EQ(fs.ForceDir("/"), -1);
    // The second argument decides whether an existing folder is accepted or reported as failure.
    EXPECT_EQ(fs.MakeDir("ab", true), 0);
    EXPECT_EQ(fs.MakeDir("ab", false), -1);
    WriteHostFile("file", "");
    EXPECT_EQ(fs.ForceDir("file/sub"), -1);
}

TEST(CVirtualFileSystem, RemovesRenamesMovesAndCopies)
{
    ScratchFolder folder;
    CVirtualFileSystem fs;
    WriteHostFile("a/one.txt", "one");
    WriteHostFile("a/two.txt", "two");
    std::filesystem::create_directory("a/keep");
    EXPECT_EQ(fs.Remove("missing.txt"), -1);
    // The second argument is a bare name in the same folder, not a path; RenameDir works likewise.
    EXPECT_TRUE(fs.RenameFile("a/one.txt", "uno.txt"));
    EXPECT_FALSE(fs.RenameFile("a/uno.txt", "two.txt"));   // the target exists
    EXPECT_EQ(ReadHostFile("a/uno.txt"), "one");
    EXPECT_TRUE(fs.Move("a/uno.txt", "b/c/uno.txt"));       // the folders are made
    EXPECT_EQ(ReadHostFile("b/c/uno.txt"), "one");
    // Move does not replace an existing target, and the source must survive the refusal, as it is
    // copied further down.
    EXPECT_FALSE(fs.Move("a/two.txt", "b/c/uno.txt"));
    EXPECT_TRUE(fs.RenameDir("b/c", "d"));
    EXPECT_TRUE(std::filesystem::exists("b/d/uno.txt"));
    // Copying over a longer file leaves no stale tail.
    WriteHostFile("long.txt", "a much longer text");
    // Copy does replace an existing target, unlike Move and RenameFile.
    EXPECT_TRUE(fs.Copy("a/two.txt", "long.txt"));
    EXPECT_EQ(ReadHostFile("long.txt"), "two");
    EXPECT_FALSE(fs.Copy("nothing.txt", "x.txt"));
    EXPECT_EQ(fs.Remove("long.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists("long.txt"));
    // The call is not all or nothing: it deletes the files directly inside the folder and then
    // fails on the subfolder. The tree has to be removed from the inside out, as the calls below
    // do.
    EXPECT_EQ(fs.RemoveDir("a"), -1);   // a still holds the folder keep
    EXPECT_FALSE(std::filesystem::exists("a/two.txt"));
    EXPECT_EQ(fs.RemoveDir("a/keep"), 0);
    EXPECT_EQ(fs.RemoveDir("a"), 0);
    EXPECT_EQ(fs.RemoveDir(nullptr), -1);
}

TEST(CVirtualFileSystem, SizesCountFilesBelowAFolder)
{
    ScratchFolder folder;
    WriteHostFile("s/a.bin", std::string(10, 'a'));
    WriteHostFile("s/t/b.bin", std::string(20, 'b'));
    WriteHostFile("s/t/u/c", std::string(5, 'c'));
    CVirtualFileSystem fs;
    int count = 0;
    // The sum is 10 + 20 + 5 over three levels; folders add neither size nor count.
    EXPECT_EQ(fs.GetSize("s", &count), 35);
    EXPECT_EQ(count, 3);
    count = 0;
    EXPECT_EQ(fs.GetSize("s/a.bin", &count), 10);
    EXPECT_EQ(count, 1);
    // A missing path gives 0, so the result alone does not tell it from an empty folder.
    EXPECT_EQ(fs.GetSize("nothing", &count), 0);
}

TEST(CVirtualFileSystem, StatusAndDescription)
{
    ScratchFolder folder;
    WriteHostFile("f.bin", "12345");
    CVirtualFileSystem fs;
    olk::SFileStat stat;
    ASSERT_TRUE(fs.GetPathInfo("F.BIN", stat));
    EXPECT_TRUE(stat.isRegularFile);
    EXPECT_EQ(stat.size, 5);
    int handle = fs.Open("f.bin", 3);
    fs.Seek(handle, 0, 2);
    fs.Write(handle, "678", 3);
    ASSERT_TRUE(fs.GetHandleInfo(handle, stat));
    // The size is 5 + 3 although the handle is still open, so bytes just written are included.
    EXPECT_EQ(stat.size, 8);
    fs.Close(handle);
    EXPECT_FALSE(fs.GetHandleInfo(handle, stat));
    EXPECT_STREQ(fs.GetDescription(), "Virtual file system\n");
    EXPECT_STREQ(fs.GetName(), "");
    // This is a handle of the system, separate from the numbered ones, and has to be closed with
    // CloseWinHandle.
    olk::WinHandle os = fs.OpenWinHandle("f.bin", true);
    ASSERT_NE(os, olk::NO_WIN_HANDLE);
    EXPECT_EQ(fs.CloseWinHandle(os), 0);
}

TEST(CVirtualFileSystem, DestroyingWritesOutFilesLeftOpen)
{
    ScratchFolder folder;
    {
        CVirtualFileSystem fs;
        int handle = fs.Open("left.txt", 22);
        // The handle is left open on purpose, so the destructor has to write out the eight bytes
        // before the host file is read.
        fs.Write(handle, "buffered", 8);
    }
    EXPECT_EQ(ReadHostFile("left.txt"), "buffered");
}

TEST(CVirtualFileSystem, ClassRecords)
{
    CVirtualFileSystem fs;
    EXPECT_STREQ(fs.GetClassName(), "CVirtualFileSystem");
    EXPECT_EQ(fs.GetClassInfo()->parent, &olk::CObject::classInfo);
    std::unique_ptr<olk::CObject> made(CVirtualFileSystem::classInfo.create());
    // The create function returns a CObject pointer, so the cast is what proves that the right
    // type was built.
    ASSERT_NE(dynamic_cast<CVirtualFileSystem*>(made.get()), nullptr);
}
