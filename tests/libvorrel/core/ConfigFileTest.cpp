/*
 * Tests ConfigFile as a tree of named structs with typed keys: reading and writing its text form,
 * access by path, group modes and masks, and assignments from the command line. Most tests pass
 * text straight through memory with ReadText and WriteText, so no file on disk is needed, and
 * ParseWords plays the part of a program's argument list. Several rules recur throughout. A key is
 * found by name and type together, so keys of one name may stand side by side, and mode -1 means
 * that a key has no group.
 */
#include "libvorrel/core/ConfigFile.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Laid out exactly as Write produces it, because the round-trip test compares it byte for byte:
// CRLF line ends, quoted names, four columns per level, and a tab for the first eight columns of
// the third level. The device string stands in the file as C:\\dev \"null\" and is read as C:\dev
// "null".
const char* const CONFIG_TEXT =
    "#!TXT#CFG_FILE#\r\n"
    "STRUCT \"root\"\r\n"
    "    KEY \"language\" STRING \"english\"\r\n"
    "    GKEY 1 \"fullscreen\" BOOL TRUE\r\n"
    "    STRUCT \"system\"\r\n"
    "        GKEY 4 \"video_mode\" INT 3\r\n"
    "        KEY \"gamma\" FLOAT 1.25\r\n"
    "        KEY \"sizes\" AINT 3 640 800 1024\r\n"
    "        KEY \"weights\" AFLOAT 2 0.5 -1.5\r\n"
    "        STRUCT \"sound\"\r\n"
    "\t    GKEY 12 \"device\" STRING \"C:\\\\dev \\\"null\\\"\"\r\n"
    "        END_OF_STRUCT \"sound\"\r\n"
    "    END_OF_STRUCT \"system\"\r\n"
    "END_OF_STRUCT \"root\"\r\n";

// What ConfigFile::Load does after opening: the header word, the STRUCT line, then Read.
int ReadText(ConfigFile& config, const std::string& text, int mask)
{
    TextLoader loader(text.data(), text.size());
    // The header word is optional here, so that the short texts of the later tests can begin with
    // STRUCT.
    if (text.compare(0, 2, "#!") == 0)
        loader.ReadWord();
    const char* first = loader.ReadToken();
    if (!first || std::strcmp(first, "STRUCT") != 0)
        return -1;
    const char* name = loader.ReadToken();
    // The outermost struct must bear the name of the object it is read into, which is "root" for a
    // new ConfigFile.
    if (!name || std::strcmp(name, config.GetName()) != 0)
        return -1;
    // The STRUCT line is already consumed, so Read begins with the contents of the root. Its
    // failure value is the same -1 as above.
    return config.Read(loader, mask);
}

std::string WriteText(ConfigFile& config)
{
    MDSTextOutStream out(false);
    config.Write(out);
    // Copied with its length, since the memory belongs to the stream and ends with it.
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

int ParseWords(ConfigFile& config, std::vector<const char*> words)
{
    // Takes the place of the program name, argument 0, so the words under test start at argument
    // 1.
    words.insert(words.begin(), "tessarine");
    return config.ParseCommandLine(int(words.size()), words.data());
}

}   // namespace

TEST(ConfigFile, ReadsNestedStructsAndTypedKeys)
{
    ConfigFile config;
    ASSERT_EQ(ReadText(config, CONFIG_TEXT, 0), 0);
    EXPECT_EQ(config.GetInt("system/video_mode"), 3);
    // The number after GKEY is the key's storage mode. A plain KEY line has none and reads back as
    // -1.
    EXPECT_EQ(config.GetStorageMode("system/video_mode", ConfigFile::TYPE_INT), 4);
    EXPECT_EQ(config.GetStorageMode("language", ConfigFile::TYPE_STRING), -1);
    EXPECT_STREQ(config.GetString("language"), "english");
    EXPECT_TRUE(config.GetBool("fullscreen"));
    EXPECT_FLOAT_EQ(config.GetFloat("system/gamma"), 1.25f);
    EXPECT_STREQ(config.GetString("system/sound/device"), "C:\\dev \"null\"");
    // The same key as above, with the struct path and the key name given separately.
    EXPECT_STREQ(config.GetStringIn("system/sound", "device"), "C:\\dev \"null\"");
    EXPECT_EQ(config.GetStorageMode("system/sound/device", ConfigFile::TYPE_STRING), 12);
    ConfigFile* system = config.GetStruct("system", false);
    ASSERT_NE(system, nullptr);
    EXPECT_STREQ(system->GetName(), "system");
    EXPECT_EQ(system->GetParent(), &config);
    // Keys are numbered in file order within their own struct: video_mode is 0, gamma 1, sizes 2.
    const ConfigKey* sizes = system->GetKey(2);
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->type, ConfigFile::TYPE_AINT);
    EXPECT_EQ(sizes->ints, (std::vector<int>{640, 800, 1024}));
    EXPECT_EQ(sizes->count, 3);
}

TEST(ConfigFile, WritesTheTreeBackLineForLine)
{
    ConfigFile config;
    ASSERT_EQ(ReadText(config, CONFIG_TEXT, 0), 0);
    std::string written = WriteText(config);
    EXPECT_EQ(written, CONFIG_TEXT);

    // Reading the output again and writing it once more must change nothing, so the written form
    // is stable.
    ConfigFile again;
    ASSERT_EQ(ReadText(again, written, 0), 0);
    EXPECT_EQ(WriteText(again), written);
}

TEST(ConfigFile, GetterWithDefaultCreatesTheMissingKey)
{
    ConfigFile config;
    // Set on the root alone, and before "system" exists; the two mode checks below depend on that
    // order.
    config.SetDefaultMode(1);
    EXPECT_EQ(config.GetInt("system/depth"), 0);
    EXPECT_EQ(config.GetStruct("system", false), nullptr);   // probes create nothing
    EXPECT_EQ(config.GetInt("system/depth", 32), 32);
    EXPECT_EQ(config.GetInt("system/depth", 16), 32);       // the first default stays
    EXPECT_TRUE(config.HasInt("system/depth"));
    EXPECT_EQ(config.HasKey("system/depth", 0), ConfigFile::TYPE_INT);
    EXPECT_EQ(config.FindKeyType("system/depth", ConfigFile::TYPE_BOOL), 0);
    // The key takes its struct's default mode: "system" was created later, with -1.
    EXPECT_EQ(config.GetStorageMode("system/depth", ConfigFile::TYPE_INT), -1);
    // The struct itself was created in the root and so took the root's mode 1, unlike the key
    // inside it.
    EXPECT_EQ(config.GetStorageMode("system", ConfigFile::TYPE_STRUCT), 1);
    EXPECT_TRUE(config.GetBool("vsync", true));
    EXPECT_EQ(config.GetStorageMode("vsync", ConfigFile::TYPE_BOOL), 1);
    EXPECT_STREQ(config.GetString("name", "player"), "player");
    EXPECT_FLOAT_EQ(config.GetFloat("scale", 0.75f), 0.75f);
    // The pair "a/b" and "c" names the same key as the path "a/b/c", as the read without default
    // below confirms.
    EXPECT_EQ(config.GetInt("a/b", "c", 5), 5);
    EXPECT_FALSE(config.GetBool("a/b", "d", false));
    EXPECT_EQ(config.GetInt("a/b/c"), 5);
    // A key of the same name but another type does not count.
    EXPECT_FALSE(config.GetBool("system/depth", false));
    // The INT key "depth" and the BOOL key of the same name that the line before has just created.
    EXPECT_EQ(config.GetStruct("system", false)->GetKeyCount(), 2);
}

TEST(ConfigFile, UpdatersNeverCreate)
{
    ConfigFile config;
    // A missing key gives the text "#undef" or a zero value, while GetString gives null; none of
    // these calls may leave a key or struct behind, hence the count of 0.
    EXPECT_STREQ(config.UpdateString("missing", "x"), "#undef");
    EXPECT_STREQ(config.UpdateString("no/such", "key", "x"), "#undef");
    EXPECT_EQ(config.UpdateInt("i", 4), 0);
    EXPECT_FALSE(config.UpdateBool("b", true));
    EXPECT_EQ(config.UpdateFloat("f", 2.0f), 0.0f);
    EXPECT_EQ(config.SetStorageMode("i", ConfigFile::TYPE_INT, 3), -1);
    EXPECT_EQ(config.GetString("missing"), nullptr);
    EXPECT_EQ(config.GetKeyCount(), 0);

    config.SetInt("i", 1);
    config.SetString("s/t", "old");
    EXPECT_EQ(config.UpdateInt("i", 4), 4);
    EXPECT_STREQ(config.UpdateString("s", "t", "new"), "new");
    // The previous mode -1 looks just like the failure value seen above, so only the read on the
    // next line proves that the change took effect.
    EXPECT_EQ(config.SetStorageMode("i", ConfigFile::TYPE_INT, 3), -1);   // previous: no group
    EXPECT_EQ(config.GetStorageMode("i", ConfigFile::TYPE_INT), 3);
    config.SetString("empty", "");
    // An empty string is a value of its own and must not be mistaken for a missing key, which
    // gives null.
    EXPECT_STREQ(config.GetString("empty"), "");
}

TEST(ConfigFile, SettersReplaceValuesAndModes)
{
    ConfigFile config;
    const char* text = "value";
    // This compares pointers, not texts: creating a key returns the very argument, whereas
    // replacing a value returns the stored text.
    EXPECT_EQ(config.SetString("s", text), text);        // a new key: the caller's pointer
    EXPECT_STREQ(config.SetString("s", "other"), "other");
    EXPECT_EQ(config.SetInt("i", 7, 4), 7);
    EXPECT_EQ(config.SetInt("i", 8), 8);
    EXPECT_EQ(config.GetStorageMode("i", ConfigFile::TYPE_INT), 4);   // -1 keeps the mode
    config.SetInt("x/y", "z", 3, 2);
    EXPECT_EQ(config.GetInt("x/y/z"), 3);
    EXPECT_EQ(config.GetStorageMode("x/y/z", ConfigFile::TYPE_INT), 2);
    EXPECT_TRUE(config.SetBool("b", true));
    EXPECT_FLOAT_EQ(config.SetFloat("f", 2.5f), 2.5f);

    const int three[3] = {1, 2, 3};
    const int five[5] = {5, 6, 7, 8, 9};
    EXPECT_EQ(config.SetIntArray("a", three, 3), three);
    const int* stored = config.SetIntArray("a", five, 5);
    // A replaced array returns the stored copy, not the caller's array. All five values must fit
    // although the old array had three.
    EXPECT_NE(stored, five);
    EXPECT_EQ(stored[4], 9);
    const float halves[2] = {0.5f, 1.5f};
    config.SetFloatArray("fa", halves, 2, 1);
    config.SetFloatArray("fa", nullptr, 7);   // no data: an empty array, not a crash
    // The array was the last key created, so it has the highest index.
    EXPECT_EQ(config.GetKey(config.GetKeyCount() - 1)->count, 0);
}

TEST(ConfigFile, ArrayLinesReplaceTheWholeArray)
{
    ConfigFile config;
    const int three[3] = {1, 2, 3};
    config.SetIntArray("sizes", three, 3);
    // The array first grows from three to five values and then shrinks to two. No old value may
    // remain at the end, and count has to follow the vector. Names also work without quotes.
    ASSERT_EQ(ReadText(config, "STRUCT root KEY sizes AINT 5 10 20 30 40 50 END_OF_STRUCT root", 0),
              0);
    EXPECT_EQ(WriteText(config),
              "#!TXT#CFG_FILE#\r\nSTRUCT \"root\"\r\n    KEY \"sizes\" AINT 5 10 20 30 40 50\r\n"
              "END_OF_STRUCT \"root\"\r\n");
    ASSERT_EQ(ReadText(config, "STRUCT root KEY sizes AINT 2 7 8 END_OF_STRUCT root", 0), 0);
    EXPECT_EQ(config.GetKey(0)->ints, (std::vector<int>{7, 8}));
    EXPECT_EQ(config.GetKey(0)->count, 2);
}

TEST(ConfigFile, GroupMaskDecidesWhichLinesApply)
{
    struct Case
    {
        const char* name;
        bool keepFileGroups;
        bool existing;          // an INT key "k" of mode existingMode exists
        int existingMode;
        int mask;
        const char* line;
        int expectedValue;      // value of "k" afterwards, -99 when there is no key
        int expectedMode;
    };
    // Without kept groups, a new grouped key is dropped under mask 2 unless LOAD_ANYWAY precedes
    // it, while a plain KEY line updates a key and leaves its mode alone. With kept groups the
    // modes are compared: a key of mode 1 and value 0 that meets "KEY k INT 5" takes over mode -1
    // but keeps its 0, whereas a key already at -1 takes the 5.
    const Case cases[] = {
        {"GKEY with mask, no key: dropped", false, false, 0, 2, "GKEY 2 k INT 5", -99, 0},
        {"GKEY with mask, LOAD_ANYWAY", false, false, 0, 2, "LOAD_ANYWAY GKEY 2 k INT 5", 5, 2},
        {"KEY with mask 0 creates mode -1", false, false, 0, 0, "KEY k INT 5", 5, -1},
        {"KEY updates, keeps mode", false, true, 1, 2, "KEY k INT 5", 5, 1},
        {"GKEY of other group dropped", false, true, 1, 2, "GKEY 1 k INT 5", 0, 1},
        {"keep groups: mode differs", true, true, 1, 2, "KEY k INT 5", 0, -1},
        {"keep groups: mode equal", true, true, -1, 2, "KEY k INT 5", 5, -1},
        {"keep groups: new key", true, false, 0, 0, "GKEY 3 k INT 5", 5, 3},
        {"keep groups: new key no group", true, false, 0, 0, "KEY k INT 5", 5, -1},
    };
    for (const Case& c : cases) {
        ConfigFile config;
        // Differs from the -1 expected of new plain keys, which shows that reading a KEY line does
        // not apply the default mode.
        config.SetDefaultMode(1);
        config.m_keepFileGroups = c.keepFileGroups;
        if (c.existing) {
            // Starts at 0 while every line carries 5, so the value tells whether the line was
            // applied.
            config.SetInt("k", 0);
            config.SetStorageMode("k", ConfigFile::TYPE_INT, c.existingMode);
        }
        std::string text = std::string("STRUCT root ") + c.line + " END_OF_STRUCT root";
        // A line dropped because of the mask is no error, so reading succeeds in each case.
        EXPECT_EQ(ReadText(config, text, c.mask), 0) << c.name;
        if (c.expectedValue == -99) {
            EXPECT_FALSE(config.HasInt("k")) << c.name;
        } else {
            EXPECT_EQ(config.GetInt("k"), c.expectedValue) << c.name;
            EXPECT_EQ(config.GetStorageMode("k", ConfigFile::TYPE_INT), c.expectedMode) << c.name;
        }
    }
}

TEST(ConfigFile, LoadAnywayIsWrittenBack)
{
    ConfigFile config;
    // Mask 2 with no existing key would drop this line, as the table above shows; the word
    // LOAD_ANYWAY lets it through and stays set as a flag of the struct.
    ASSERT_EQ(ReadText(config, "STRUCT root LOAD_ANYWAY GKEY 2 \"k\" BOOL FALSE END_OF_STRUCT root",
                       2),
              0);
    EXPECT_TRUE(config.IsLoadAnyway());
    EXPECT_EQ(WriteText(config),
              "#!TXT#CFG_FILE#\r\nSTRUCT \"root\"\r\n    LOAD_ANYWAY\r\n"
              "    GKEY 2 \"k\" BOOL FALSE\r\nEND_OF_STRUCT \"root\"\r\n");
}

TEST(ConfigFile, SaveMaskSelectsKeysAndStructs)
{
    ConfigFile config;
    // The outcome fits a bit test of mode against mask 2: mode 1 and mode 0 share no bit with it
    // and are left out, 3 does and is written, and -1 has all bits set. The struct "empty" has
    // nothing to write and vanishes, and "hidden" is held back by its flag although its key would
    // pass.
    config.SetInt("app", 1, 1);
    config.SetInt("never", 0, 0);
    config.SetInt("pers", 3, 3);
    config.SetInt("free", -1);
    config.SetInt("sub/pers", 3, 3);
    config.GetStruct("empty", true);
    config.SetInt("hidden/x", 1);
    config.GetStruct("hidden", false)->SetNoSave(true);
    // The result is the previous mask, -1 for a new object.
    EXPECT_EQ(config.SetSaveMask(2, true), -1);
    EXPECT_EQ(WriteText(config),
              "#!TXT#CFG_FILE#\r\n"
              "STRUCT \"root\"\r\n"
              "    GKEY 3 \"pers\" INT 3\r\n"
              "    KEY \"free\" INT -1\r\n"
              "    STRUCT \"sub\"\r\n"
              "        GKEY 3 \"pers\" INT 3\r\n"
              "    END_OF_STRUCT \"sub\"\r\n"
              "END_OF_STRUCT \"root\"\r\n");
    // A struct that is not saved writes none of its sub-structs either.
    config.SetNoSave(true);
    EXPECT_EQ(WriteText(config).find("sub"), std::string::npos);
}

TEST(ConfigFile, ForeignEndOfStructStopsOnlyTheSubStruct)
{
    ConfigFile config;
    // The end line names "other" and not "system", but it still closes "system". That is why b
    // belongs to the root, and the last line ends the root in the usual way.
    const char* text =
        "STRUCT root STRUCT system KEY a INT 1 END_OF_STRUCT other KEY b INT 2 "
        "END_OF_STRUCT root";
    EXPECT_EQ(ReadText(config, text, 0), 0);
    EXPECT_EQ(config.GetInt("system/a"), 1);
    EXPECT_EQ(config.GetInt("b"), 2);
    EXPECT_FALSE(config.HasInt("system/b"));
}

TEST(ConfigFile, MalformedFilesFailWithoutHarm)
{
    struct Case { const char* name; std::string text; int expected; };
    std::string deep = "STRUCT root ";
    // With 20,000 open structs, a reader that called itself once per level without a limit could
    // run out of stack.
    for (int i = 0; i < 20000; ++i)
        deep += "STRUCT s ";
    // A struct name made of 5,000 slashes and one letter tests the path handling with empty parts
    // and far more length than usual.
    std::string longPath = "STRUCT root STRUCT " + std::string(5000, '/') + "x KEY k INT 1";
    // The results follow one line: a text that merely stops too early is accepted with 0, even
    // inside a string or struct, while an unknown word, a wrong name or an impossible array count
    // gives -1. The count of 2,000,000,000 must be refused before memory is reserved for it.
    const Case cases[] = {
        {"unknown keyword", "STRUCT root VALUE 1", -1},
        {"foreign end at top", "STRUCT root END_OF_STRUCT other", -1},
        {"absurd array count", "STRUCT root KEY a AINT 2000000000 1 2", -1},
        {"negative array count", "STRUCT root KEY a AFLOAT -3 1 2", -1},
        {"unknown type word", "STRUCT root KEY a WORD 5 KEY b INT 1 END_OF_STRUCT root", -1},
        {"truncated key line", "STRUCT root KEY", 0},
        {"unterminated struct", "STRUCT root STRUCT sub KEY a INT 1", 0},
        {"unterminated string", "STRUCT root KEY a STRING \"abc", 0},
        {"deep nesting", deep, 0},
        {"long struct path", longPath, 0},
        {"wrong root name", "STRUCT other KEY a INT 1", -1},
    };
    for (const Case& c : cases) {
        ConfigFile config;
        EXPECT_EQ(ReadText(config, c.text, 0), c.expected) << c.name;
    }
    ConfigFile config;
    ReadText(config, "STRUCT root KEY a STRING \"abc", 0);
    // The characters read before the text ran out are kept as the value.
    EXPECT_STREQ(config.GetString("a"), "abc");
}

TEST(ConfigFile, DefaultModeReachesKeysWithoutGroup)
{
    ConfigFile config;
    config.SetInt("a", 1);
    config.SetInt("b", 1, 4);
    config.SetInt("sub/c", 1);
    // Reaches back to existing keys, also in sub-structs, but only to those still at -1: a and
    // sub/c become 1, b keeps its 4.
    config.SetDefaultMode(1);
    EXPECT_EQ(config.GetStorageMode("a", ConfigFile::TYPE_INT), 1);
    EXPECT_EQ(config.GetStorageMode("b", ConfigFile::TYPE_INT), 4);
    EXPECT_EQ(config.GetStorageMode("sub/c", ConfigFile::TYPE_INT), 1);
    // "sub" existed when the default was set and hands it on to new keys. "later" is created
    // afterwards and starts with -1 of its own.
    config.SetInt("sub/d", 1);
    config.SetInt("later/e", 1);
    EXPECT_EQ(config.GetStorageMode("sub/d", ConfigFile::TYPE_INT), 1);
    EXPECT_EQ(config.GetStorageMode("later/e", ConfigFile::TYPE_INT), -1);
}

TEST(ConfigFile, FlagsAndClear)
{
    ConfigFile config;
    EXPECT_TRUE(config.IsSaved());
    EXPECT_TRUE(config.IsAutoSave());
    // The setter returns the previous state, so the first call gives false and the second true.
    EXPECT_FALSE(config.SetNoSave(true));
    EXPECT_TRUE(config.SetNoSave(false));
    config.SetNoAutoSave(true);
    EXPECT_FALSE(config.IsAutoSave());
    config.SetInt("sub/x", 1);
    config.SetWriteInline(true, true);
    config.SetName("renamed");
    // Clear empties the tree but keeps the name.
    config.Clear();
    EXPECT_EQ(config.GetKeyCount(), 0);
    EXPECT_STREQ(config.GetName(), "renamed");
    // An empty path stands for the object itself.
    EXPECT_EQ(config.GetStruct("", false), &config);
    ConfigFile* created = config.GetStruct("a/b/", true);   // a trailing '/' is ignored
    EXPECT_EQ(config.GetStruct("a/b", false), created);
    EXPECT_STREQ(created->GetName(), "b");
}

TEST(ConfigFile, ReportsItsMemory)
{
    ConfigFile config;
    config.SetInt("a", 1);
    config.SetInt("b", 2);
    config.SetFileName("x.cfg");
    MemoryUsageReport report;
    config.ReportMemory(report);
    const MemoryUsageReport::Entry* entry = report.Find("ConfigFile");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->count, 1u);
    // The two last numbers are the name "root" and the file name "x.cfg", each with its
    // terminating zero: 4 + 1 and 5 + 1.
    EXPECT_EQ(entry->bytes, sizeof(ConfigFile) + 2 * sizeof(ConfigKey) + 5 + 6);
}

// ---- command line --------------------------------------------------------------------------

TEST(ConfigFile, ClassifiesAssignedValues)
{
    // The field number holds the expected value of INT, FLOAT and BOOL cases alike, and text only
    // that of strings.
    struct Case { const char* value; int type; const char* text; float number; };
    // A leading zero means octal, so 010 is 8 and 09 stops at the 9 and gives 0. Hexadecimal is
    // not recognised and stays text. An empty value is a true flag, and any beginning of "true" or
    // "false" counts regardless of case, but "trues" is too long. Quotes are removed only when the
    // closing one is there.
    const Case cases[] = {
        {"1", ConfigFile::TYPE_INT, "", 1},
        {"010", ConfigFile::TYPE_INT, "", 8},
        {"0x1F", ConfigFile::TYPE_STRING, "0x1F", 0},
        {"-5", ConfigFile::TYPE_INT, "", -5},
        {"09", ConfigFile::TYPE_INT, "", 0},
        {"2.5", ConfigFile::TYPE_FLOAT, "", 2.5f},
        {"1.5x", ConfigFile::TYPE_FLOAT, "", 1.5f},
        {"-.5", ConfigFile::TYPE_FLOAT, "", -0.5f},
        {"1.2.3", ConfigFile::TYPE_STRING, "1.2.3", 0},
        {"5-1", ConfigFile::TYPE_STRING, "5-1", 0},
        {"", ConfigFile::TYPE_BOOL, "", 1},
        {"f", ConfigFile::TYPE_BOOL, "", 0},
        {"F", ConfigFile::TYPE_BOOL, "", 0},
        {"false", ConfigFile::TYPE_BOOL, "", 0},
        {"tR", ConfigFile::TYPE_BOOL, "", 1},
        {"trues", ConfigFile::TYPE_STRING, "trues", 0},
        {"\"x y\"", ConfigFile::TYPE_STRING, "x y", 0},
        {"\"open", ConfigFile::TYPE_STRING, "\"open", 0},
        {"yes", ConfigFile::TYPE_STRING, "yes", 0},
    };
    for (const Case& c : cases) {
        ConfigFile::Value value = ConfigFile::ClassifyValue(c.value);
        EXPECT_EQ(value.type, c.type) << c.value;
        // Only the field that belongs to the type is compared, as the others carry no result.
        switch (value.type) {
        case ConfigFile::TYPE_INT: EXPECT_EQ(value.intValue, int(c.number)) << c.value; break;
        case ConfigFile::TYPE_FLOAT: EXPECT_FLOAT_EQ(value.floatValue, c.number) << c.value; break;
        case ConfigFile::TYPE_BOOL: EXPECT_EQ(value.boolValue, c.number != 0) << c.value; break;
        default: EXPECT_EQ(value.text, c.text) << c.value; break;
        }
    }
}

TEST(ConfigFile, OptionsAssignTypedValues)
{
    ConfigFile config;
    // After --options each following word is an assignment. The quotes keep "x y" together as one
    // word, and a slash in the name creates the struct on the way.
    EXPECT_EQ(config.ParseCommandString("--options a=1 b=2.5 c=\"x y\" d=010 system/video_mode=3"),
              0);
    EXPECT_EQ(config.GetInt("a"), 1);
    EXPECT_FLOAT_EQ(config.GetFloat("b"), 2.5f);
    EXPECT_STREQ(config.GetString("c"), "x y");
    EXPECT_EQ(config.GetInt("d"), 8);
    EXPECT_EQ(config.GetInt("system/video_mode"), 3);
    EXPECT_EQ(config.GetStorageMode("system/video_mode", ConfigFile::TYPE_INT), -1);
    EXPECT_FALSE(config.IsSaved());   // no configuration file was given
}

TEST(ConfigFile, AssignmentsKeepTheirType)
{
    ConfigFile config;
    config.SetBool("fullscreen", true);
    EXPECT_EQ(ParseWords(config, {"--option", "fullscreen=1"}), 0);
    // The number makes an INT key of the same name beside the BOOL key and does not convert it.
    EXPECT_TRUE(config.HasInt("fullscreen"));
    EXPECT_TRUE(config.GetBool("fullscreen", true));
    for (const char* word : {"fullscreen=false", "fullscreen=F", "fullscreen=f"}) {
        // Set back to true every time, so the false below can only come from the word under test.
        config.SetBool("fullscreen", true);
        ParseWords(config, {"--option", word});
        EXPECT_FALSE(config.GetBool("fullscreen")) << word;
    }
}

TEST(ConfigFile, NumberGivenForAFlagSetsTheFlag)
{
    struct Case
    {
        const char* word;       // the "--option" assignment
        bool fileFlag;          // whether "config.cfg" already holds the BOOL key
        bool fileValue;         // its value there
        bool fallback;          // the getter's default
        bool expected;
    };
    // A 0 or 1 from the command line wins over the BOOL key that was there before: with the file
    // at true, "=0" gives false. For -1 the file's value decides, even against the opposite
    // default.
    const Case cases[] = {
        {"enable_system_console=1", false, false, false, true},
        {"enable_system_console=0", false, false, true, false},
        {"enable_system_console=01", false, false, false, true},
        // Other numbers are no flag: the file's value or the default stays.
        {"enable_system_console=2", false, false, false, false},
        {"enable_system_console=2", false, false, true, true},
        {"enable_system_console=-1", true, true, false, true},
        {"enable_system_console=-1", true, false, true, false},
        {"enable_system_console=0", true, true, true, false},
        {"enable_system_console=1", true, false, false, true},
        {"enable_system_console=true", false, false, false, true},
        {"enable_system_console=f", true, true, true, false},
    };
    for (const Case& c : cases) {
        ConfigFile config;
        // Stands in for the configuration file and must come before the parsing, because the
        // command line is meant to meet a key that already exists.
        if (c.fileFlag)
            config.SetBool("enable_system_console", c.fileValue);
        ParseWords(config, {"--option", c.word});
        EXPECT_EQ(config.GetBool("enable_system_console", c.fallback), c.expected) << c.word;
        // The getter with default leaves a BOOL key that later readers and the options see.
        EXPECT_TRUE(config.HasBool("enable_system_console")) << c.word;
        // Asked again without a default, so the answer has to come from the key that the first
        // call left behind.
        EXPECT_EQ(config.GetBool("enable_system_console"), c.expected) << c.word;
    }
}

TEST(ConfigFile, NumberFlagsReachEveryBoolGetter)
{
    ConfigFile config;
    ASSERT_EQ(config.ParseCommandString("--options nosound=1 system/sound=1 system/tutorial=0 a=1 depth=32"), 0);
    // 32 is neither 0 nor 1 and so no flag: without a default the answer is false, with one the
    // default is returned.
    EXPECT_FALSE(config.GetBool("depth"));
    EXPECT_TRUE(config.GetBool("depth", true));
    // Without default nothing is created.
    EXPECT_TRUE(config.GetBool("nosound"));
    EXPECT_FALSE(config.HasBool("nosound"));
    EXPECT_TRUE(config.GetBool("system/sound"));
    EXPECT_FALSE(config.GetBool("system/tutorial"));
    EXPECT_FALSE(config.GetBool("missing"));
    EXPECT_FALSE(config.HasBool("missing"));
    // The struct form with default.
    EXPECT_TRUE(config.GetBool("system", "sound", false));
    EXPECT_FALSE(config.GetBool("system", "tutorial", true));
    EXPECT_TRUE(config.GetBool("nothing/here", "x", true));
    // The INT keys stay what they were for readers of numbers.
    EXPECT_EQ(config.GetInt("a"), 1);
    // The getter with default above has added a BOOL key of the same name, and the INT key must
    // still answer with its number.
    EXPECT_EQ(config.GetInt("system/sound"), 1);
    EXPECT_EQ(config.GetInt("a", 5), 1);
    // A flag key that exists is not overridden by an INT key of the file.
    ConfigFile file;
    // In a file an INT 1 serves as a flag only where no BOOL key exists: "nosound" becomes true,
    // but "hints" stays false because its BOOL 0 counts before the INT 1. This is unlike the
    // command line, where the number wins. The values 1 and 0 are also accepted in place of TRUE
    // and FALSE.
    ASSERT_EQ(ReadText(file,
                       "STRUCT root KEY \"nosound\" INT 1 KEY \"intro\" BOOL 1 KEY \"hints\" BOOL 0 "
                       "KEY \"hints\" INT 1 END_OF_STRUCT root",
                       0),
              0);
    EXPECT_TRUE(file.GetBool("nosound", false));
    EXPECT_TRUE(file.GetBool("intro", false));
    EXPECT_FALSE(file.GetBool("hints", true));
}

TEST(ConfigFile, IgnoresWhatIsNoAssignment)
{
    ConfigFile config;
    // Only y=2 takes effect: x=1 comes before any option word, "noequals" has no equals sign, and
    // the last --option has nothing after it. None of this is an error.
    EXPECT_EQ(ParseWords(config, {"x=1", "--options", "noequals", "y=2", "--option"}), 0);
    EXPECT_FALSE(config.HasInt("x"));
    EXPECT_EQ(config.GetInt("y"), 2);
    EXPECT_EQ(config.GetKeyCount(), 1);
    EXPECT_EQ(config.ParseAssignment("noequals"), -1);
    // The option without a file name after it is passed over as well.
    EXPECT_EQ(ParseWords(config, {"--config-file"}), 0);

    ConfigFile empty;
    // A missing argument list is refused even though the count says 1, and the object is marked as
    // not to be saved.
    EXPECT_EQ(empty.ParseCommandLine(1, nullptr), -1);
    EXPECT_FALSE(empty.IsSaved());
    ConfigFile blank;
    EXPECT_EQ(blank.ParseCommandString(""), 0);   // one empty argument
    EXPECT_EQ(blank.GetKeyCount(), 0);
}

TEST(ConfigFile, CommandStringSplitsAtUnquotedSpaces)
{
    ConfigFile config;
    // Two blanks between words separate just as one does, while the two blanks inside the quotes
    // are part of the value. The pair of quotes after q= gives an empty string, not the true flag
    // that a bare q= would give.
    config.ParseCommandString("--options  p=\"a  b\" q=\"\" r=2");
    EXPECT_STREQ(config.GetString("p"), "a  b");
    EXPECT_STREQ(config.GetString("q"), "");
    EXPECT_EQ(config.GetInt("r"), 2);
}

TEST(ConfigFile, CommandLineBuffersAreBounded)
{
    std::string many = "--options";
    // More assignments than the argument list can take; the surplus is dropped without an error.
    for (int i = 0; i < 150; ++i)
        many += " k" + std::to_string(i) + "=" + std::to_string(i);
    ConfigFile config;
    config.ParseCommandString(many.c_str());
    EXPECT_EQ(config.GetInt("k97"), 97);   // 99 arguments: the option word and 98 assignments
    EXPECT_FALSE(config.HasInt("k98"));

    std::string longValue = "--options v=" + std::string(5000, 'x') + " w=1";
    config.ParseCommandString(longValue.c_str());
    ASSERT_NE(config.GetString("v"), nullptr);
    // The stored value is limited to 255 characters, separately from the limit on the whole
    // command string that removes w=1.
    EXPECT_EQ(std::strlen(config.GetString("v")), 255u);
    EXPECT_FALSE(config.HasInt("w"));       // cut away with the text beyond 4,095 characters

    std::string longPath = std::string(3000, 'p') + "/" + std::string(300, 'n') + "=1";
    EXPECT_EQ(config.ParseAssignment(longPath.c_str()), 0);
    // Struct and key name are each cut to 255 characters, so the value is found under the
    // shortened path: 3,000 letters become 255 and 300 become 255.
    std::string cutPath = std::string(255, 'p') + "/" + std::string(255, 'n');
    EXPECT_EQ(config.GetInt(cutPath.c_str()), 1);
}

TEST(ConfigFile, ConfigFileNamesMayNotLeaveTheDataFolder)
{
    // Covers a step up at the start and in the middle, an absolute path, a drive letter and a
    // leading backslash.
    for (const char* name : {"../outside.cfg", "/etc/passwd", "a/../../b.cfg", "C:\\x.cfg", "\\x"}) {
        ConfigFile config;
        // A refused name does not make the parsing fail. The only sign of it is the file name,
        // which stays empty.
        EXPECT_EQ(ParseWords(config, {"--config-file", name}), 0) << name;
        EXPECT_STREQ(config.GetFileName(), "") << name;
    }
}
