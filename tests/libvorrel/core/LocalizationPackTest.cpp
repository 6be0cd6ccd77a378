/*
 * Builds small archives on disk, opens them through LocalizationPack and checks the language
 * index, key lookup, grammar errors and the memory report. String data passes from Block through
 * StringFile to Utf16File, and WriteArchive stores the bytes beside a LanguageIndex.txt that names
 * the files. A pack must be constructed only after its archive is written, because it is opened by
 * path. Two tests fill LocalizationPackage and LocalizationLanguage by hand to check their lookups
 * without an archive, and the last test reads the pack under TESSARINE_RUN_DIR.
 */
#include "libvorrel/core/LocalizationPack.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CLocString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The bytes of a UTF-16 keyword file: the byte-order mark, then the text as UTF-16LE.
std::string Utf16File(const std::u16string& text)
{
    // The literal holds no zero byte, so both bytes of the mark survive the conversion from a C
    // string.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        // The low byte goes first: U+00FC becomes FC 00. The zero bytes stay in the string because
        // they are appended one at a time, and WriteArchive passes on the size instead of looking
        // for a terminator.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// One STR_RES block; english may be null.
std::u16string Block(const char16_t* id, const char16_t* locale, const char16_t* english = nullptr)
{
    std::u16string block = u"STR_RES\r\n ID \"" + std::u16string(id) + u"\"\r\n";
    // ENGLISH has to stand before LOCALE; StringFileGrammar shows that the opposite order makes
    // the load return -1.
    if (english != nullptr)
        block += u" ENGLISH \"" + std::u16string(english) + u"\"\r\n";
    return block + u" LOCALE \"" + std::u16string(locale) + u"\"\r\nEND_OF_STR_RES\r\n";
}

// Wraps blocks into a whole string file. The semicolon line ahead of LIST_OF_STR_RES is in every
// file built here, so each successful load also shows that the reader gets past it.
std::string StringFile(const std::u16string& blocks)
{
    return Utf16File(u"; strings\r\nLIST_OF_STR_RES\r\n" + blocks + u"END_OF_LIST_OF_STR_RES\r\n");
}

// The index is plain 8-bit text, unlike the UTF-16 string files. English lists two files and
// Deutsch one, which leaves Deutsch without the App package.
const char* const TWO_LANGUAGES =
    "LOCALIZATION_PACK\r\n"
    "LANGUAGE English FILE gui_en.str FILE app_en.str END_OF_LANGUAGE\r\n"
    "LANGUAGE Deutsch FILE gui_de.str END_OF_LANGUAGE\r\n"
    "END_OF_LOCALIZATION_PACK\r\n";

// An archive in the test's folder, named after the test so that parallel tests never share one.
class LocalizationPackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test StringFileGrammar, for example, works on StringFileGrammar.vfs in the current
        // folder.
        m_archive = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".vfs";
        // An archive left by a run that was cut short must not mix with the new one.
        std::remove(m_archive.c_str());
    }
    void TearDown() override { std::remove(m_archive.c_str()); }

    void WriteArchive(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // The file system is local so that it is destroyed when the function returns, before a
        // test opens the same path through a pack.
        olk::CFatVirtualFileSystem fs(m_archive.c_str(), 7);
        // A failed ASSERT leaves only this function; the calling test goes on and then fails on
        // its own checks.
        ASSERT_TRUE(fs.IsValid());
        for (const auto& file : files) {
            int handle = fs.Open(file.first.c_str(), 23);
            ASSERT_GE(handle, 0) << file.first;
            ASSERT_EQ(fs.Write(handle, file.second.data(), int(file.second.size())), int(file.second.size()));
            ASSERT_EQ(fs.Close(handle), 0);
        }
    }

    // ID_OK and the App title are left out of the German file on purpose, so that switching
    // language also shows what a missing key gives.
    void WriteTwoLanguages()
    {
        WriteArchive({{"LanguageIndex.txt", TWO_LANGUAGES},
                      {"gui_en.str", StringFile(Block(u"gui/ID_OK", u"OK") + Block(u"gui/ID_BACK", u"Back"))},
                      {"app_en.str", StringFile(Block(u"App/ID_TITLE", u"Title", u"Title"))},
                      {"gui_de.str", StringFile(Block(u"gui/ID_BACK", u"Zur\u00FCck", u"Back"))}});
    }

    // Returns the translated text and passes the result of Translate out through found. On a miss
    // the text is the key itself, so a caller needs found to tell a missing key from a translation
    // that equals it.
    static std::u16string Text(const LocalizationPack& pack, const char* package, const char* key, bool& found)
    {
        olk::CWString out;
        found = pack.Translate(package, key, out);
        return out.c_str();
    }

    std::string m_archive;
    ConfigFile m_config;
};

TEST_F(LocalizationPackTest, EmptyPathTranslatesToTheKey)
{
    LocalizationPack pack("", &m_config);
    EXPECT_EQ(pack.GetLanguageCount(), 0);
    // Starts as true so that the false expected below can only come from Translate.
    bool found = true;
    EXPECT_EQ(Text(pack, "gui", "ID_OK", found), u"ID_OK");
    EXPECT_FALSE(found);
    EXPECT_EQ(pack.LoadLocal(), -1);
    // Reading the error switch creates it with false.
    EXPECT_TRUE(m_config.HasBool("supresslocalizationerrors"));
    EXPECT_FALSE(m_config.GetBool("supresslocalizationerrors"));
}

TEST_F(LocalizationPackTest, LooksUpTheChosenLanguage)
{
    WriteTwoLanguages();
    LocalizationPack pack(m_archive.c_str(), &m_config);
    ASSERT_EQ(pack.GetLanguageCount(), 2);
    EXPECT_EQ(pack.GetCurrentLanguageName(), "English");
    EXPECT_EQ(pack.GetLanguage(0).fileNames.size(), 2u);

    // The found column holds for English only; the German pass compares texts alone.
    struct Case { const char* package; const char* key; const char16_t* english; const char16_t* german; bool found; };
    const Case cases[] = {
        {"gui", "ID_OK", u"OK", u"ID_OK", true},
        {"gui", "ID_BACK", u"Back", u"Zur\u00FCck", true},
        {"App", "ID_TITLE", u"Title", u"ID_TITLE", true},
        {"gui", "ID_NONE", u"ID_NONE", u"ID_NONE", false},
        {"GUI", "ID_OK", u"ID_OK", u"ID_OK", false},   // names compare with case
        {"nopackage", "ID_\xE9", u"ID_\u00E9", u"ID_\u00E9", false},   // bytes widen unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        bool found = false;
        EXPECT_EQ(Text(pack, c.package, c.key, found), c.english);
        EXPECT_EQ(found, c.found);
    }

    // The result is 1 only when the language really changes. Choosing the current one again, or an
    // index outside 0 to 1, gives 0 and leaves the selection as it was.
    EXPECT_EQ(pack.SelectLanguage(1), 1);
    EXPECT_EQ(pack.SelectLanguage(1), 0);
    EXPECT_EQ(pack.SelectLanguage(2), 0);
    EXPECT_EQ(pack.SelectLanguage(-1), 0);
    EXPECT_EQ(pack.GetCurrentLanguageName(), "Deutsch");
    // There is no fallback to English: gui/ID_OK exists there, but with Deutsch selected the key
    // comes back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        bool found = false;
        EXPECT_EQ(Text(pack, c.package, c.key, found), c.german);
    }

    // The localisable string asks the pack for its key.
    olk::CLocString back("ID_BACK");
    // Deutsch is still selected here, so the string takes the German text. After a miss, text
    // holds the key and the result is false.
    EXPECT_TRUE(back.Translate("gui", pack));
    EXPECT_EQ(std::u16string(back.text.c_str()), u"Zur\u00FCck");
    olk::CLocString missing("ID_MISSING");
    EXPECT_FALSE(missing.Translate("gui", pack));
    EXPECT_EQ(std::u16string(missing.text.c_str()), u"ID_MISSING");
}

TEST_F(LocalizationPackTest, FirstOfEqualKeysWins)
{
    WriteArchive({{"LanguageIndex.txt", "LOCALIZATION_PACK LANGUAGE L FILE a.str END_OF_LANGUAGE END_OF_LOCALIZATION_PACK"},
                  {"a.str", StringFile(Block(u"gui/ID_OK", u"A") + Block(u"gui/ID_OK", u"B"))}});
    LocalizationPack pack(m_archive.c_str(), &m_config);
    bool found = false;
    EXPECT_EQ(Text(pack, "gui", "ID_OK", found), u"A");
    // The second entry is kept in the package, although lookup does not reach it.
    EXPECT_EQ(pack.GetLanguage(0).packages[0]->entries.size(), 2u);
}

// Entries added after a lookup are found (the vector grows and moves), the first of equal keys
// stays the one found, and a null key finds the empty key.
TEST(LocalizationPackage, FindsEntriesAddedAfterALookup)
{
    LocalizationPackage package;
    // Looking up before anything is added makes the later calls prove that an earlier lookup does
    // not fix the result.
    EXPECT_EQ(package.Find("ID_A"), nullptr);
    package.entries.push_back({olk::CAString("ID_A"), olk::CWString(u"a")});
    ASSERT_NE(package.Find("ID_A"), nullptr);
    for (int i = 0; i < 100; ++i)
        package.entries.push_back({olk::CAString(("ID_" + std::to_string(i)).c_str()), olk::CWString(u"n")});
    package.entries.push_back({olk::CAString("ID_A"), olk::CWString(u"second")});
    package.entries.push_back({olk::CAString(""), olk::CWString(u"empty")});
    // The pointer leads into the entries vector, so it is fetched after the last push_back; a
    // growing vector would leave an earlier one dangling.
    const LocalizationString* a = package.Find("ID_A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, &package.entries[0]);
    ASSERT_NE(package.Find("ID_99"), nullptr);
    // ID_A sits at index 0 and ID_0 at 1, so ID_99 is at 100.
    EXPECT_EQ(package.Find("ID_99"), &package.entries[100]);
    EXPECT_EQ(package.Find("ID_100"), nullptr);
    // The whole key must match: the trailing space keeps this from finding ID_9.
    EXPECT_EQ(package.Find("ID_9 "), nullptr);
    EXPECT_EQ(package.Find(nullptr), &package.entries.back());
    EXPECT_EQ(package.Find(""), &package.entries.back());

    // A copy must answer with pointers into its own entries and not into those of the package it
    // was copied from.
    const LocalizationPackage copy = package;
    EXPECT_EQ(copy.Find("ID_A"), &copy.entries[0]);
}

// Packages added after a lookup are found, and the last of equal names is the one found.
TEST(LocalizationLanguage, FindsTheLastPackageOfANameAddedAfterALookup)
{
    LocalizationLanguage language;
    // Returns a plain pointer to the new package. It stays valid while the vector grows, because
    // only the owning unique_ptr moves.
    const auto add = [&language](const char* name) {
        language.packages.push_back(std::make_unique<LocalizationPackage>());
        language.packages.back()->name = name;
        return language.packages.back().get();
    };
    EXPECT_EQ(language.FindPackage("gui"), nullptr);
    const LocalizationPackage* first = add("gui");
    EXPECT_EQ(language.FindPackage("gui"), first);
    for (int i = 0; i < 50; ++i)
        add(("p" + std::to_string(i)).c_str());
    const LocalizationPackage* last = add("gui");
    EXPECT_EQ(language.FindPackage("gui"), last);
    // The first gui is at index 0 and p0 at 1, so p49 is at 50.
    EXPECT_EQ(language.FindPackage("p49"), language.packages[50].get());
    EXPECT_EQ(language.FindPackage("p50"), nullptr);
    // A null name finds nothing, whereas a null key in a package finds the empty key.
    EXPECT_EQ(language.FindPackage(nullptr), nullptr);
}

TEST_F(LocalizationPackTest, StringFileGrammar)
{
    // result is what LoadLocal returns, and pairsKept counts the entries that ended up in packages
    // named p.
    struct Case { const char* name; std::u16string blocks; int result; size_t pairsKept; };
    // An error keeps the pairs read up to that point. With "id without slash" p/a stays, the bad
    // block ends the file and p/b is not read, which leaves one pair. With "block not closed" the
    // second pair already has its LOCALE and is kept too, which makes two.
    const Case cases[] = {
        {"english before locale", Block(u"p/k", u"x", u"e"), 0, 1},
        {"empty locale", Block(u"p/k", u""), 0, 1},
        {"locale before english",
         u"STR_RES ID \"p/k\" LOCALE \"x\" ENGLISH \"e\" END_OF_STR_RES\r\n", -1, 1},
        {"id without slash", Block(u"p/a", u"1") + Block(u"noslash", u"2") + Block(u"p/b", u"3"), -1, 1},
        {"missing locale", u"STR_RES ID \"p/k\" END_OF_STR_RES\r\n", -1, 0},
        {"block not closed", Block(u"p/a", u"1") + u"STR_RES ID \"p/k\" LOCALE \"x\" STR_RES\r\n", -1, 2},
        {"block without id", u"STR_RES LOCALE \"x\" END_OF_STR_RES\r\n", -1, 0},
        {"key after the first slash", Block(u"p/a/b", u"1"), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteArchive({{"LanguageIndex.txt", "LOCALIZATION_PACK LANGUAGE L FILE a.str FILE b.str END_OF_LANGUAGE "
                                            "END_OF_LOCALIZATION_PACK"},
                      {"a.str", StringFile(c.blocks)},
                      {"b.str", StringFile(Block(u"q/k", u"other file"))}});
        LocalizationPack loaded(m_archive.c_str(), &m_config);
        // Other tests see languages without calling LoadLocal, so this may repeat a load; the
        // single language and the exact pair counts show that nothing is doubled.
        EXPECT_EQ(loaded.LoadLocal(), c.result);
        ASSERT_EQ(loaded.GetLanguageCount(), 1);
        const LocalizationLanguage& language = loaded.GetLanguage(0);
        // Sums over all packages of that name, since a language can hold several with equal names.
        size_t pairs = 0;
        for (const auto& package : language.packages)
            if (package->name == "p")
                pairs += package->entries.size();
        EXPECT_EQ(pairs, c.pairsKept);
        // The language's other file is read even after a broken one.
        bool found = false;
        loaded.SelectLanguage(0);
        EXPECT_EQ(Text(loaded, "q", "k", found), u"other file");
        // The next case writes the same path and must start from an empty archive.
        std::remove(m_archive.c_str());
    }
    WriteArchive({{"LanguageIndex.txt", "LOCALIZATION_PACK LANGUAGE L FILE a.str END_OF_LANGUAGE END_OF_LOCALIZATION_PACK"},
                  {"a.str", StringFile(Block(u"p/a/b", u"1"))}});
    // The ID p/a/b splits at its first slash into package p and key a/b.
    LocalizationPack pack(m_archive.c_str(), &m_config);
    bool found = false;
    EXPECT_EQ(Text(pack, "p", "a/b", found), u"1");
}

TEST_F(LocalizationPackTest, IndexAndArchiveFailures)
{
    struct Case { const char* name; std::vector<std::pair<std::string, std::string>> files; int languages; };
    // Every case makes LoadLocal return -1, but languages closed before the error remain. In "bad
    // word in a block" A is complete and B is not, so one is left. A missing string file does not
    // remove its language.
    const Case cases[] = {
        {"no index", {{"other.txt", "x"}}, 0},
        {"bad first word", {{"LanguageIndex.txt", "PACK LANGUAGE L END_OF_LANGUAGE END_OF_LOCALIZATION_PACK"}}, 0},
        {"bad word between blocks",
         {{"LanguageIndex.txt", "LOCALIZATION_PACK LANGUAGE A END_OF_LANGUAGE FILE x END_OF_LOCALIZATION_PACK"}}, 1},
        {"bad word in a block",
         {{"LanguageIndex.txt", "LOCALIZATION_PACK LANGUAGE A END_OF_LANGUAGE LANGUAGE B KEY END_OF_LOCALIZATION_PACK"}}, 1},
        {"missing string file",
         {{"LanguageIndex.txt", "LOCALIZATION_PACK LANGUAGE A FILE none.str END_OF_LANGUAGE END_OF_LOCALIZATION_PACK"}}, 1},
        {"index ends early", {{"LanguageIndex.txt", "LOCALIZATION_PACK LANGUAGE A"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteArchive(c.files);
        LocalizationPack pack(m_archive.c_str(), &m_config);
        EXPECT_EQ(pack.LoadLocal(), -1);
        EXPECT_EQ(pack.GetLanguageCount(), c.languages);
        std::remove(m_archive.c_str());
    }
    LocalizationPack missing("no-such-pack.vfs", &m_config);
    EXPECT_EQ(missing.LoadLocal(), -1);
    EXPECT_EQ(missing.GetLanguageCount(), 0);
    EXPECT_TRUE(missing.GetCurrentLanguageName().IsEmpty());
}

TEST_F(LocalizationPackTest, ReportsItsMemory)
{
    WriteArchive({{"LanguageIndex.txt", "LOCALIZATION_PACK LANGUAGE L FILE a.str END_OF_LANGUAGE END_OF_LOCALIZATION_PACK"},
                  {"a.str", StringFile(Block(u"gui/OK", u"Yes") + Block(u"gui/E", u""))}});
    LocalizationPack pack(m_archive.c_str(), &m_config);
    MemoryUsageReport report;
    pack.ReportMemory(report);
    const MemoryUsageReport::Entry* entry = report.Find("LocalizationPack");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->count, 1u);
    // Narrow strings count one byte per character plus a terminator, wide ones two per unit. Thus
    // "gui" adds 4, the key OK 3, the text Yes 2 * 4 = 8 and the key E 2, while an empty text adds
    // nothing.
    size_t expected = sizeof(LocalizationPack) + sizeof(LocalizationLanguage) + (m_archive.size() + 1) + 2   // "L"
                      + sizeof(void*) + 2 + 6                                                                 // "a.str"
                      + sizeof(LocalizationPackage) + 2 * sizeof(LocalizationString) + 4                      // "gui"
                      + 3 + 2 * 4                                                                             // OK, Yes
                      + 2;                                                                                    // E, no text
    EXPECT_EQ(entry->bytes, expected);
}

} // namespace

namespace {

// The pack the build makes from data/Localization.
TEST(ShippedLocalizationPack, HasTheTitleInEveryLanguage)
{
    // This test needs the built pack in the run folder, so it does not use the fixture that
    // deletes its archive.
    std::string path = std::string(TESSARINE_RUN_DIR) + "/Localization/LocalizationPack.vfs";
    ConfigFile config;
    LocalizationPack pack(path.c_str(), &config);
    ASSERT_EQ(pack.LoadLocal(), 0) << path;
    ASSERT_EQ(pack.GetLanguageCount(), 2);
    EXPECT_EQ(pack.GetLanguage(0).name, "English");
    EXPECT_EQ(pack.GetLanguage(1).name, "Deutsch");
    pack.SelectLanguage(0);
    const char* const keys[] = {"ID_OK", "ID_CANCEL", "ID_YES", "ID_NO", "ID_BACK", "ID_QUIT"};
    // The title must be the same text in both languages, while the gui keys only have to be found.
    for (int language = 0; language < 2; ++language) {
        SCOPED_TRACE(language);
        pack.SelectLanguage(language);
        olk::CWString text;
        EXPECT_TRUE(pack.Translate("App", "ID_TITLE", text));
        EXPECT_EQ(std::u16string(text.c_str()), u"ZUN: Tessarine v1.3");
        for (const char* key : keys)
            EXPECT_TRUE(pack.Translate("gui", key, text)) << key;
    }
    // The loop ends with language 1 selected, so this reads the German text.
    olk::CWString back;
    EXPECT_TRUE(pack.Translate("gui", "ID_BACK", back));
    EXPECT_EQ(std::u16string(back.c_str()), u"Zur\u00FCck");
}

} // namespace
