// Keyword files, structured streams and configuration files on a real working-directory file
// system: form detection, reads across the loader's read-ahead blocks, saving and loading.

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A fresh folder as the working directory for one test.
class KeywordFileTest : public testing::Test
{
protected:
    void SetUp() override { m_fs = std::make_unique<olk::CVirtualFileSystem>(); }
    void TearDown() override
    {
        // The global pointer is cleared before the archive it points to is destroyed, so no later
        // code can reach a dead archive through it.
        olk::g_vfs = nullptr;
        m_archive.reset();
        m_fs.reset();
    }

    // Built before SetUp and destroyed after TearDown, so both file systems live entirely within
    // the folder's lifetime.
    ScratchFolder m_folder;

    // A new archive as the program's global file system.
    olk::CFatVirtualFileSystem& MakeGlobalArchive()
    {
        // m_archive owns the archive and g_vfs only borrows it, which is why TearDown has to clear
        // the pointer itself.
        m_archive = std::make_unique<olk::CFatVirtualFileSystem>("global.vfs", 7);
        olk::g_vfs = m_archive.get();
        return *m_archive;
    }

    std::unique_ptr<olk::CVirtualFileSystem> m_fs;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_archive;
};

// Works for ASCII only: after the byte order mark FF FE, each character becomes a little-endian
// unit by gaining a zero high byte. "KEY" gives FF FE 4B 00 45 00 59 00.
std::string Utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

enum { kwKey = 1, kwEndOfKey };

KeywordTable& Keys()
{
    // Built on first use and kept until the program ends, so it outlives the loaders and writers
    // it is handed to.
    static KeywordTable table{{kwKey, "KEY"}, {kwEndOfKey, "END_OF_KEY"}};
    return table;
}

// The tokens of a loader read with the reads its form needs; keywords as "#id".
std::vector<std::string> ReadAll(Loader& loader)
{
    loader.SetKeywordTable(Keys());
    std::vector<std::string> tokens;
    // Only the keyword read depends on the form. ReadWord returns narrow text for a UTF-16 file
    // too, so one list of expected tokens serves all three files.
    int keyword = loader.IsUnicode() ? loader.ReadKeywordW() : loader.ReadKeyword();
    tokens.push_back("#" + std::to_string(keyword));
    // The limit keeps a loader that never reports its end from hanging the test; the files here
    // hold four words after the keyword.
    for (int guard = 0; guard < 100; ++guard) {
        // A quoted "" comes back as an empty word that is not null, so only null may end the loop.
        const char* word = loader.ReadWord();
        if (!word)
            break;
        tokens.push_back(word);
    }
    return tokens;
}

}   // namespace

TEST_F(KeywordFileTest, AllThreeFormsYieldTheSameTokens)
{
    WriteHostFile("plain.txt", "#!TXT#X#\r\nKEY \"a b\" 12 ;comment\r\n\"\" END_OF_KEY\r\n");
    WriteHostFile("wide.txt", Utf16("#!TXT#X#\r\nKEY \"a b\" 12 ;comment\r\n\"\" END_OF_KEY\r\n"));
    // The zero before 12 is written with three octal digits, because \012 would be read as one
    // escape, a line feed. Of the two zeros after 12, the first ends that token and the second
    // stands for the empty one. The sizeof below takes in the literal's own final zero, which ends
    // END_OF_KEY.
    static const char binary[] = "#!BIN#X#\0KEY\0a b\00012\0\0END_OF_KEY";
    WriteHostFile("data.bin", std::string(binary, sizeof binary));
    // The first entry is the id of KEY. END_OF_KEY is read with ReadWord, not as a keyword, so it
    // appears as its text and not as "#2".
    const std::vector<std::string> expected = {"#1", "a b", "12", "", "END_OF_KEY"};
    for (const char* name : {"plain.txt", "wide.txt", "data.bin"}) {
        std::unique_ptr<Loader> loader(OpenLoader(m_fs.get(), name));
        ASSERT_NE(loader, nullptr) << name;
        EXPECT_STREQ(loader->FileName(), name);
        EXPECT_EQ(ReadAll(*loader), expected) << name;
        EXPECT_TRUE(loader->Eof()) << name;
    }
    std::unique_ptr<Loader> wide(OpenLoader(m_fs.get(), "wide.txt"));
    EXPECT_TRUE(wide->IsUnicode());
}

TEST_F(KeywordFileTest, OpenLoaderPicksTheFormFromTheFirstBytes)
{
    // firstWord shows how much was taken as a header. "#!a b" loses its first word because of the
    // leading #!, while "KEY 1" has no header and keeps it. Null stands for a file with no word at
    // all.
    struct Case { const char* name; std::string bytes; const char* firstWord; };
    // Bytes that contain zeros need an explicit length: "#!BIN#x#" is 8, its zero 1, KEY 3 and the
    // last zero 1, which makes 13. The literal is split after \xFE because the a that follows is a
    // hex digit and would become part of the escape.
    const Case cases[] = {
        {"short.txt", "ab\n", "ab"},
        {"noheader.txt", "KEY 1", "KEY"},
        {"hashonly.txt", "#!a b", "b"},
        {"shortwide.txt", std::string("\xFF\xFE" "a\0", 4), "a"},
        {"widenohead.txt", Utf16("word next"), "word"},
        {"binary.bin", std::string("#!BIN#x#\0KEY\0", 13), "KEY"},
        {"empty.txt", "", nullptr},
    };
    for (const Case& c : cases) {
        WriteHostFile(c.name, c.bytes);
        std::unique_ptr<Loader> loader(OpenLoader(m_fs.get(), c.name));
        ASSERT_NE(loader, nullptr) << c.name;
        const char* word = loader->ReadWord();
        if (c.firstWord) {
            ASSERT_NE(word, nullptr) << c.name;
            EXPECT_STREQ(word, c.firstWord) << c.name;
        } else {
            EXPECT_EQ(word, nullptr) << c.name;
        }
    }
    EXPECT_EQ(OpenLoader(m_fs.get(), "missing.txt"), nullptr);
    EXPECT_EQ(OpenLoader(nullptr, "short.txt"), nullptr);   // no global archive yet
    WriteVfsFile(MakeGlobalArchive(), "short.txt", "ab\n");
    // With no file system given, the name is looked up in olk::g_vfs, and "Short.TXT" finds
    // "short.txt", so case does not matter on this path.
    std::unique_ptr<Loader> global(OpenLoaderByString(nullptr, olk::CAString("Short.TXT")));
    ASSERT_NE(global, nullptr);
    EXPECT_STREQ(global->ReadToken(), "ab");
}

TEST_F(KeywordFileTest, FileReadsMatchMemoryReadsAcrossBlocks)
{
    // Tokens of every kind, long enough that many straddle the loader's read-ahead blocks.
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        switch (i % 6) {
        case 0: text += "word" + std::to_string(i) + " "; break;
        case 1: text += "\"quoted " + std::to_string(i) + "\" "; break;
        case 2: text += "C:\\path\\" + std::to_string(i) + "\r\n"; break;
        case 3: text += ";comment " + std::to_string(i) + "\r\n"; break;
        case 4: text += "a\\\\b\\\"" + std::to_string(i) + "\t"; break;
        case 5: text += std::string(size_t(i % 700), 'x') + " "; break;
        }
    }
    WriteHostFile("big.txt", text);
    std::unique_ptr<Loader> fromFile(OpenLoader(m_fs.get(), "big.txt"));
    ASSERT_NE(fromFile, nullptr);
    // This reader has the whole text in memory and serves as the reference, so a difference points
    // to the way the file reader joins its blocks.
    TextLoader fromMemory(text.data(), text.size());
    // Remaining counts the whole file from the start, not just the part read ahead so far.
    EXPECT_EQ(fromFile->Remaining(), int(text.size()));
    size_t count = 0;
    for (;;) {
        const char* expected = fromMemory.ReadToken();
        const char* actual = fromFile->ReadToken();
        // Both readers must end in the same round. Checking this before the text makes a reader
        // that stops early fail here, with the number of tokens read until then.
        ASSERT_EQ(expected == nullptr, actual == nullptr) << count;
        if (!expected)
            break;
        ASSERT_STREQ(actual, expected) << count;
        ++count;
    }
    // The comments of case 3 give no token, so 6667 of the 40000 rounds add nothing and 33333
    // tokens remain. The bound catches both readers stopping early together, which the comparison
    // alone would miss.
    EXPECT_GT(count, 30000u);
    EXPECT_TRUE(fromFile->Eof());
    EXPECT_EQ(fromFile->Remaining(), 0);

    // The same for a binary file of words and numbers.
    MDSOutStream* writer = CreateMDSOutStream(m_fs.get(), "big.bin", true, false);
    ASSERT_NE(writer, nullptr);
    writer->WriteHeader("BIG");
    for (int i = 0; i < 30000; ++i) {
        writer->WriteString(("w" + std::to_string(i)).c_str());
        writer->WriteInt(i * 7);
        // Dividing by 8 changes only the exponent and i stays far below 2^24, so each value is
        // exact as a float and can be compared for equality after reading.
        writer->WriteFloat(float(i) / 8.0f);
    }
    // The writer goes before the file is opened again, so the reader does not meet a half-written
    // file.
    delete writer;
    std::unique_ptr<Loader> binary(OpenLoader(m_fs.get(), "big.bin"));
    ASSERT_NE(binary, nullptr);
    for (int i = 0; i < 30000; ++i) {
        ASSERT_STREQ(binary->ReadToken(), ("w" + std::to_string(i)).c_str());
        ASSERT_EQ(binary->ReadInt(), i * 7);
        ASSERT_EQ(binary->ReadFloat(), float(i) / 8.0f);
    }
    EXPECT_EQ(binary->ReadToken(), nullptr);
}

TEST_F(KeywordFileTest, BlanksCommentsAndZeroBytesLongerThanABlock)
{
    // Runs longer than a read-ahead block: blanks, a comment, a token; a zero byte ends a token.
    std::string text = std::string(70000, ' ') + "first\r\n;" + std::string(70000, 'c') + "\r"
                       + std::string(70000, '\t') + std::string(70000, 't') + " last";
    // Added as a char, since appending the literal "\0" would add nothing. The zero ends "last" as
    // a blank would, and reading goes on behind it.
    text += '\0';
    text += " after";
    WriteHostFile("long.txt", text);
    std::unique_ptr<Loader> loader(OpenLoader(m_fs.get(), "long.txt"));
    ASSERT_NE(loader, nullptr);
    EXPECT_STREQ(loader->ReadToken(), "first");
    // TOKEN_SIZE leaves room for the terminator, so one character less is kept. The rest of the
    // 70000 is dropped and not returned as a further token, as the next read already gives "last".
    EXPECT_STREQ(loader->ReadToken(), std::string(Loader::TOKEN_SIZE - 1, 't').c_str());   // cut
    EXPECT_STREQ(loader->ReadToken(), "last");
    EXPECT_STREQ(loader->ReadToken(), "after");
    EXPECT_EQ(loader->ReadToken(), nullptr);
    EXPECT_TRUE(loader->Eof());
}

TEST_F(KeywordFileTest, EveryKindOfRunIsCutByTheBlockEnd)
{
    // The end of the first read-ahead block, and of the larger second one, falls at every byte of
    // these tokens in turn.
    const std::string tail = "plain_token_of_some_length \"quoted text with blanks\" ;a comment\r\n"
                             "ctl\x01\x1f" "byte a\\\\b\\\"c C:\\raw\\path \"q\" \"\" \"ab\"cd"
                             "                    last";
    // Control bytes do not separate tokens, and a closing quote does not end one, so "ab"cd gives
    // abcd. A backslash is dropped only before another backslash or a quote, so C:\raw\path keeps
    // both of its own.
    const std::vector<std::string> expected = {"first", "plain_token_of_some_length", "quoted text with blanks",
                                               "ctl\x01\x1f" "byte", "a\\b\"c", "C:\\raw\\path", "q", "",
                                               "abcd", "last"};
    for (size_t blockEnd : {size_t(LoaderInput::FIRST_BLOCK),
                            size_t(LoaderInput::FIRST_BLOCK) + LoaderInput::NEXT_BLOCK}) {
        // The tail starts at 5 + blockEnd + 15 - offset, which is blockEnd + 20 - offset. At
        // offset 20 it starts right at the block end, and at the last offset, tail.size() + 19,
        // only its final byte lies beyond. The first block must stay at least a few bytes longer
        // than the tail, or the unsigned count of blanks would wrap around.
        for (size_t offset = 0; offset < tail.size() + 20; ++offset) {
            SCOPED_TRACE(testing::Message() << blockEnd << " " << offset);
            // The tail starts 20 bytes after the block end, then ever earlier.
            const std::string text = "first" + std::string(blockEnd + 15 - offset, ' ') + tail;
            WriteHostFile("cut.txt", text);
            std::unique_ptr<Loader> loader(OpenLoader(m_fs.get(), "cut.txt"));
            ASSERT_NE(loader, nullptr);
            std::vector<std::string> tokens;
            while (const char* token = loader->ReadToken())
                tokens.push_back(token);
            EXPECT_EQ(tokens, expected);
        }
    }
}

TEST_F(KeywordFileTest, BinaryLoaderOpensByName)
{
    // Four bytes hold the integer 5, low byte first, then come four letters and their zero: 9
    // bytes.
    WriteHostFile("raw.bin", std::string("\x05\x00\x00\x00tail\0", 9));
    BinLoader loader(m_fs.get(), "raw.bin");
    EXPECT_EQ(loader.ReadInt(), 5);   // no header is skipped
    EXPECT_STREQ(loader.ReadToken(), "tail");
    // A constructor cannot return null as OpenLoader does, so a missing file leaves a loader that
    // is at its end from the start.
    BinLoader missing(m_fs.get(), "none.bin");
    EXPECT_EQ(missing.ReadToken(), nullptr);
    EXPECT_TRUE(missing.Eof());
}

TEST_F(KeywordFileTest, WritersCreateFilesThatReadBack)
{
    for (bool binary : {false, true}) {
        const char* name = binary ? "out.bin" : "out.txt";
        std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(m_fs.get(), name, binary, false));
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out->Name(), name);
        out->SetKeywordTable(Keys());
        out->WriteHeader("TEST");
        out->WriteKeyword(kwKey);
        out->WriteString("a b");
        out->WriteInt(-3);
        // A line break must leave no token in the binary form, because the same four reads below
        // take back both files.
        out->NewLine();
        out->WriteKeywordLine(kwEndOfKey);
        out.reset();
        std::unique_ptr<Loader> in(OpenLoader(m_fs.get(), name));
        ASSERT_NE(in, nullptr);
        in->SetKeywordTable(Keys());
        EXPECT_EQ(in->ReadKeyword(), kwKey);
        EXPECT_STREQ(in->ReadToken(), "a b");
        EXPECT_EQ(in->ReadInt(), -3);
        EXPECT_EQ(in->ReadKeyword(), kwEndOfKey);
    }
    EXPECT_EQ(ReadHostFile("out.txt"), "#!TXT#TEST#\r\nKEY \"a b\" -3\r\nEND_OF_KEY\r\n");
    // A writer replaces what was there.
    std::unique_ptr<MDSOutStream> again(CreateMDSOutStream(m_fs.get(), "out.txt", false, false));
    // Creating the writer is enough to empty the old file, and no header appears unless
    // WriteHeader is called.
    again.reset();
    EXPECT_EQ(ReadHostFile("out.txt"), "");
    // A file that cannot be created gives no writer.
    EXPECT_EQ(CreateMDSOutStream(m_fs.get(), "no/such/folder/x.txt", false, false), nullptr);
}

TEST_F(KeywordFileTest, WideTextWritesAUtf16File)
{
    static KeywordTable table{{7, "NAME"}};
    {
        MDSTextOutStream out("wide.txt", m_fs.get());
        out.SetKeywordTable(table);
        // Set before the mark and the header, so that the file is UTF-16 from its first bytes on.
        // The narrow header name is widened as well.
        out.SetWide(true);
        out.WriteByteOrderMark();
        out.WriteHeader("x");
        // The indent shows up as nine blanks before NAME; the header line, already written, has
        // none.
        out.AddIndent(9);
        out.WriteKeywordW(7);
        out.WriteWString(u"a\"b");
        out.NewLineW();
    }
    std::string text = ReadHostFile("wide.txt");
    std::u16string expected = u"#!TXT#x#\r\n         NAME \"a\\\"b\"\r\n";
    // Two bytes for the mark and two for each unit. This check is fatal because the loop below
    // indexes text by the length of expected.
    ASSERT_EQ(text.size(), 2 + 2 * expected.size());
    EXPECT_EQ(text.substr(0, 2), "\xFF\xFE");
    for (size_t i = 0; i < expected.size(); ++i) {
        // Unit i has its low byte at 2 + 2 * i and its high byte right after it. For i = 0 the
        // character # is stored as 23 00.
        EXPECT_EQ(uint8_t(text[2 + 2 * i]), expected[i] & 0xFF) << i;
        EXPECT_EQ(uint8_t(text[3 + 2 * i]), expected[i] >> 8) << i;
    }

    // What the writer made, the UTF-16 reader takes back.
    std::unique_ptr<Loader> loader(OpenLoader(m_fs.get(), "wide.txt"));
    ASSERT_NE(loader, nullptr);
    loader->SetKeywordTable(table);
    EXPECT_EQ(loader->ReadKeywordW(), 7);
    EXPECT_EQ(std::u16string(loader->ReadTokenW()), u"a\"b");
}

TEST_F(KeywordFileTest, RecordStreamSavesAndLoadsAFile)
{
    {
        // The last argument picks the direction: true gives the stream a Writer, and false, used
        // for loading below, a Reader.
        CMDSStream stream(m_fs.get(), olk::CAString("save.txt"), true);
        ASSERT_NE(stream.Writer(), nullptr);
        // A null name still gives a header line, with nothing between its last two # signs.
        stream.Writer()->WriteHeader(nullptr);
        int level = 7;
        olk::CAString name("Ann \"the\" Bold");
        // Saving and loading go through the same functions, and the mode decides whether level and
        // name are written out or filled in. Loading repeats the calls in the order of the save.
        ASSERT_EQ(BeginRecord(MDS_SAVE, &stream, "Unit", olk::CAString()), 0);
        SerializeIntField(MDS_SAVE, &stream, "level", &level);
        SerializeStringField(MDS_SAVE, &stream, "name", &name);
        ASSERT_EQ(EndRecord(MDS_SAVE, &stream, "Unit"), 0);
    }
    EXPECT_EQ(ReadHostFile("save.txt"),
              "#!TXT##\r\nUnit RECORD\r\n  level INT 7\r\n  name STR \"Ann \\\"the\\\" Bold\"\r\n"
              "END_OF_Unit\r\n");
    CMDSStream stream(m_fs.get(), olk::CAString("save.txt"), false);
    ASSERT_NE(stream.Reader(), nullptr);
    // These start out different from the saved values, so the checks at the end pass only if the
    // load filled them in.
    int level = 0;
    olk::CAString name;
    EXPECT_EQ(BeginRecord(MDS_LOAD, &stream, "Unit", olk::CAString()), 0);
    EXPECT_EQ(SerializeIntField(MDS_LOAD, &stream, "level", &level), 0);
    EXPECT_EQ(SerializeStringField(MDS_LOAD, &stream, "name", &name), 0);
    EXPECT_EQ(EndRecord(MDS_LOAD, &stream, "Unit"), 0);
    EXPECT_EQ(level, 7);
    EXPECT_STREQ(name.c_str(), "Ann \"the\" Bold");

    CMDSStream missing(m_fs.get(), olk::CAString("missing.txt"), false);
    EXPECT_EQ(missing.Reader(), nullptr);
    EXPECT_EQ(BeginRecord(MDS_LOAD, &missing, "Unit", olk::CAString()), -1);
}

// ---- configuration files -------------------------------------------------------------------

namespace {

// Saving must reproduce this text byte for byte, including CRLF line ends, four blanks per level
// and the GKEY number, because ConfigLoadsAndSavesItsFile compares the saved copy with it.
const char* const CONFIG =
    "#!TXT#CFG_FILE#\r\n"
    "STRUCT \"root\"\r\n"
    "    KEY \"language\" STRING \"english\"\r\n"
    "    STRUCT \"system\"\r\n"
    "        GKEY 4 \"video_mode\" INT 3\r\n"
    "    END_OF_STRUCT \"system\"\r\n"
    "END_OF_STRUCT \"root\"\r\n";

}   // namespace

TEST_F(KeywordFileTest, ConfigLoadsAndSavesItsFile)
{
    WriteHostFile("config.cfg", CONFIG);
    {
        ConfigFile config;
        ASSERT_EQ(config.Load(m_fs.get(), "config.cfg", 0, false), 0);
        EXPECT_STREQ(config.GetFileName(), "config.cfg");
        EXPECT_FALSE(config.IsAutoSave());
        EXPECT_EQ(config.GetInt("system/video_mode"), 3);
        // Save takes its target from the stored name, so changing the name after loading sends the
        // tree to a new file.
        config.SetFileName("copy.cfg");
        EXPECT_EQ(config.Save(m_fs.get()), 0);
    }
    EXPECT_EQ(ReadHostFile("copy.cfg"), CONFIG);

    ConfigFile other;
    // Load accepts only a file whose root struct has the config's own name. The file says "root",
    // so "options" is refused and the file name is not taken over.
    other.SetName("options");
    EXPECT_EQ(other.Load(m_fs.get(), "config.cfg", 0, false), -1);   // another root name
    EXPECT_STREQ(other.GetFileName(), "");
    ConfigFile missing;
    EXPECT_EQ(missing.Load(m_fs.get(), "missing.cfg", 0, false), -1);  // reported; no facility
    EXPECT_TRUE(missing.IsAutoSave());                                  // flags unchanged

    ConfigFile unnamed;
    // With no file name set there is nowhere to write, and Save reports -1.
    EXPECT_EQ(unnamed.Save(m_fs.get()), -1);
}

TEST_F(KeywordFileTest, LoadAnyRootTakesTheFilesRootName)
{
    // This file has no header and sits on one line, since blanks separate tokens as well as line
    // ends do.
    WriteHostFile("other.cfg", "STRUCT \"options\" KEY \"a\" INT 1 END_OF_STRUCT \"options\"");
    ConfigFile config;
    EXPECT_EQ(config.LoadAnyRoot(m_fs.get(), "other.cfg", 0), 0);
    EXPECT_STREQ(config.GetName(), "options");
    // Unlike Load, LoadAnyRoot does not remember the file it read, so a later Save needs
    // SetFileName first.
    EXPECT_STREQ(config.GetFileName(), "");
    EXPECT_FALSE(config.IsAutoSave());
    EXPECT_EQ(config.GetInt("a"), 1);

    ConfigFile missing;
    // The folder is new for each test, so the config.cfg written by another test is not here. A
    // failed LoadAnyRoot still turns autosave off, while a failed Load leaves the flags alone.
    EXPECT_EQ(missing.LoadAnyRoot(m_fs.get(), "config.cfg", 0), -1);
    EXPECT_FALSE(missing.IsAutoSave());
    WriteHostFile("bad.cfg", "KEY a INT 1");
    // The file opens, but it starts with KEY and not with STRUCT, so there is no root name to
    // take.
    EXPECT_EQ(missing.LoadAnyRoot(m_fs.get(), "bad.cfg", 0), -1);
}

TEST_F(KeywordFileTest, SubStructWithItsOwnFileIsSavedThere)
{
    olk::CFatVirtualFileSystem& archive = MakeGlobalArchive();
    ConfigFile config;
    config.SetNoAutoSave(true);
    config.SetInt("keys/jump", 32);
    config.SetInt("video/depth", 32);
    config.GetStruct("keys", false)->SetFileName("keys.cfg");
    config.GetStruct("keys", false)->SetNoAutoSave(true);
    config.SetFileName("main.cfg");
    // Although m_fs is passed in, only main.cfg goes there. The keys struct has a file name of its
    // own, so it is left out of main.cfg and written to the global archive, where keys.cfg is read
    // back below.
    EXPECT_EQ(config.Save(m_fs.get()), 0);
    std::string main = ReadHostFile("main.cfg");
    EXPECT_EQ(main.find("jump"), std::string::npos);
    EXPECT_NE(main.find("depth"), std::string::npos);
    EXPECT_EQ(ReadVfsFile(archive, "keys.cfg", false, "<missing>"),
              "#!TXT#CFG_FILE#\r\nSTRUCT \"keys\"\r\n    KEY \"jump\" INT 32\r\n"
              "END_OF_STRUCT \"keys\"\r\n");
    // Inline writing overrides the separate file name, so the same Save now puts jump into
    // main.cfg.
    config.SetWriteInline(true, false);
    EXPECT_EQ(config.Save(m_fs.get()), 0);
    EXPECT_NE(ReadHostFile("main.cfg").find("jump"), std::string::npos);
}

TEST_F(KeywordFileTest, ConfigFileOptionLoadsAndAutoSaves)
{
    olk::CFatVirtualFileSystem& archive = MakeGlobalArchive();
    WriteVfsFile(archive, "my.cfg", CONFIG);
    {
        ConfigFile config;
        // The first word stands for the program's name, as in argv. The file is named before
        // --option, and the tree ends up with both the loaded video_mode and the added extra.
        const char* words[] = {"tessarine", "--config-file", "my.cfg", "--option", "system/extra=1"};
        EXPECT_EQ(config.ParseCommandLine(5, words), 1);
        EXPECT_TRUE(config.IsSaved());
        EXPECT_STREQ(config.GetFileName(), "my.cfg");
        EXPECT_EQ(config.GetInt("system/video_mode"), 3);
        EXPECT_EQ(config.GetInt("system/extra"), 1);
    }
    // The tree went back to its file when it was destroyed.
    EXPECT_NE(ReadVfsFile(archive, "my.cfg", false, "<missing>").find("KEY \"extra\" INT 1"),
              std::string::npos);
}

TEST_F(KeywordFileTest, MissingConfigFileFromTheCommandLineDoesNotEndTheGame)
{
    MakeGlobalArchive();
    // Static, so that the lambda can reach it without a capture. It also outlives a run of the
    // test, so it has to be emptied first in case the test is repeated in one process.
    static std::vector<std::string> records;
    records.clear();
    auto callback = [](uint32_t, const char* text, void*) {
        records.push_back(text);
        return 0;
    };
    // The config is never handed this facility; creating it is enough for reports to reach the
    // callback.
    olk::LogFacility facility(nullptr, callback, "test");
    {
        ConfigFile config;
        config.SetNoAutoSave(true);
        // The missing file is reported once and parsing goes on, so the option after it still sets
        // a to 2.
        EXPECT_EQ(config.ParseCommandString("--config-file nothere.cfg --options a=2"), 1);
        EXPECT_EQ(config.GetInt("a"), 2);
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("\"nothere.cfg\": can't open config file"), std::string::npos);
}

TEST_F(KeywordFileTest, MissingConfigFileOfTheProgramIsFatal)
{
    // The block runs in a child process, so its exit with code 66 does not end the test program.
    // The facility makes the difference here: with none, the same failed Load only returns -1, as
    // ConfigLoadsAndSavesItsFile shows.
    EXPECT_EXIT(
        {
            olk::LogFacility facility(nullptr, [](uint32_t, const char*, void*) { return 0; },
                                      "test");
            ConfigFile config;
            config.Load(m_fs.get(), "nothere.cfg", 0, false);
        },
        testing::ExitedWithCode(66), "");
}
