// The profile manager's part at the program's start: the default option and key-map lists of the
// packed data, their defaults in the configuration, the key maps in the key bindings and the sound
// options applied by the game application's initialisation.

#include "game/shell/saves/CProfileManager.h"

#include "game/shell/app/CGameApp.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

namespace {

// These tests drive the profile manager from program start to the deletion of profiles. The first
// runs the whole shell application and follows option and key-map values from the manager's lists
// into the configuration, the music engine and the key bindings. The folder tests share state on
// disk: a list in Profiles/profilesnfo.txt and a profilenfo.txt in the folder of a profile. They
// call Start() for a first manager, change profiles or rewrite those files, and often call
// Restart() for a second manager that must rebuild its state from them. The last test needs no
// application and checks ordering, labels and folder names on plain values.
TEST(CProfileManager, StartReadsTheShippedListsAndAppliesThem)
{
    ShellTestApp shell;
    // The callback fills in the configuration before the shell applies it. The 0.6 set here has to
    // survive the filling in of the list's defaults and turn up in the music engine at the end of
    // the option checks.
    ASSERT_TRUE(shell.Start([](ConfigFile& config) {
        config.SetBool("nointro", true);
        config.SetFloat("options/multimedia/music_volume", 0.6f);   // the player's, not the default
    })) << shell.Failure();
    CGameApp& game = *shell.game;
    CProfileManager* profiles = game.GetProfileManager();
    ASSERT_NE(profiles, nullptr);
    COptionList& options = profiles->GetOptionList();
    ASSERT_GT(options.Count(), 0);
    ConfigFile& config = *shell.App().GetConfig();
    // Every option of the list has its key, of its type, in the configuration.
    for (int i = 0; i < options.Count(); ++i) {
        const SubOption& option = options.GetEntry(i);
        SCOPED_TRACE(option.name.c_str());
        ASSERT_NE(option.typeCode, SubOption::TYPE_NONE);
        // A type code other than float or bool is looked up as an integer, so a further option
        // type would need its own branch here or HasKey would be asked for the wrong type.
        const int type = option.typeCode == SubOption::TYPE_FLOAT  ? ConfigFile::TYPE_FLOAT
                         : option.typeCode == SubOption::TYPE_BOOL ? ConfigFile::TYPE_BOOL
                                                                   : ConfigFile::TYPE_INT;
        EXPECT_NE(config.HasKey(option.name.c_str(), type), 0);
    }
    // The keys that the rest of the shell reads by name are among them.
    for (const char* key : {"system/video_mode", "system/antialiasing", "system/true_color", "system/old_va_mode",
                            "system/use_shaders", "system/smart_gamma", "system/scale_texs", "system/shaders",
                            "system/sound", "system/tutorial", "options/multimedia/music_volume",
                            "options/multimedia/fx_volume", "options/multimedia/speech_volume",
                            "options/multimedia/iface_volume"}) {
        bool listed = false;
        for (int i = 0; i < options.Count(); ++i)
            listed = listed || options.GetEntry(i).name == key;
        EXPECT_TRUE(listed) << key;
    }
    // The application's initialisation applied the player's music volume.
    ASSERT_NE(game.GetMusicEngine(), nullptr);
    EXPECT_FLOAT_EQ(game.GetMusicEngine()->GetVolume(), 0.6f);

    // The key maps hold the list's defaults and reach the bindings by name.
    CGUIMapList& maps = profiles->GetGUIMapList();
    ASSERT_GT(maps.Count(), 0);
    const int quickLoad = maps.FindByControlName("ID_SYSTEM_QUICK_LOAD_Primary");
    // A missing control gives a negative index, and the index goes straight into GetEntry below,
    // so the test has to stop here rather than carry on.
    ASSERT_GE(quickLoad, 0);
    EXPECT_STREQ(maps.GetEntry(quickLoad).GetPrimaryKey(), "F8");
    CKeyBindings& bindings = game.GetKeyBindings();
    // The entry's text "F8" has become key code 119 with modifiers 0. Further down "Shift+F9"
    // becomes code 120 with modifier 4, so the last argument has to match as well as the key.
    EXPECT_TRUE(bindings.MatchKey(0, 119, 0));
    maps.GetEntry(quickLoad).SetPrimaryKey("Shift+F9");
    EXPECT_TRUE(bindings.MatchKey(0, 119, 0));   // edits wait for the next copy
    profiles->ApplyKeyMaps();
    EXPECT_TRUE(bindings.MatchKey(0, 120, 4));
    // Applying the maps replaces the old primary key instead of adding to it: once Shift+F9
    // matches, F8 must not.
    EXPECT_FALSE(bindings.MatchKey(0, 119, 0));
    EXPECT_TRUE(bindings.MatchKey(0, 76, 2));    // the secondary key from the key maps
}

} // namespace

// ---- Profiles and their folders ----

#include "game/shell/saves/CSaveManager.h"
#include "tests/game/shell/ProfileTestSupport.h"

namespace {

using profiletest::Lines;
using profiletest::Name;
using profiletest::ProfileBlock;
using profiletest::ReadFile;
using profiletest::WriteFile;

// The empty subclass gives the tests below their suite name; the manager pointer and the helpers
// Start, Restart and Config come from the base fixture.
class ProfileFolders : public profiletest::ProfileFixture
{
};

TEST_F(ProfileFolders, FirstStartWritesAnEmptyList)
{
    Start();
    EXPECT_EQ(profiles->GetProfileCount(), 0);
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), -1);
    EXPECT_TRUE(std::filesystem::is_directory("Profiles"));
    // The whole file is compared, so the header line, the CRLF line ends and the order of the
    // keywords are all part of the format. An index of -1 stands for no current profile.
    EXPECT_EQ(ReadFile("Profiles/profilesnfo.txt"),
              "#!TXT##\r\nCURRENT_PROFILE -1\r\nPROFILE_INFOS 0\r\nEND_OF_PROFILE_INFOS\r\n");
}

// The strategic and tactical rules ask the services for the difficulty: the current profile's level,
// 1 while no profile is selected.
TEST_F(ProfileFolders, TheRulesReadTheCurrentProfilesDifficulty)
{
    Start();
    EXPECT_EQ(IStratServices::Get().GetDifficulty(), 1);
    // Levels 3 and 0 both differ from 1, the answer without a profile, so a service that ignored
    // the selection could not pass by accident.
    ASSERT_TRUE(profiles->CreateProfile(Name(u"Ann"), 3, nullptr));
    ASSERT_TRUE(profiles->CreateProfile(Name(u"Bob"), 0, nullptr));
    for (const auto& [name, level] : {std::pair{"Ann", 3}, std::pair{"Bob", 0}}) {
        SCOPED_TRACE(name);
        profiles->SelectProfileByName(name);
        EXPECT_EQ(IStratServices::Get().GetDifficulty(), level);
    }
}

TEST_F(ProfileFolders, NamesGiveFoldersAndTheirEncodings)
{
    Start();
    // The space in "Ann Lee" becomes '_', so this name and the next both want the folder Ann_Lee.
    // The first gets number 0, which adds no suffix, and the second gets number 1 and the folder
    // Ann_Lee#1. Their base64 names still differ, which is how the two are told apart after a
    // restart.
    ASSERT_TRUE(profiles->CreateProfile(Name(u"Ann Lee"), 2, nullptr));
    ASSERT_TRUE(profiles->CreateProfile(Name(u"Ann_Lee"), 1, nullptr));
    ASSERT_TRUE(profiles->CreateProfile(Name(u"Zo\u00eb"), 0, nullptr));
    ASSERT_EQ(profiles->GetProfileCount(), 3);
    // Creating a profile also selects it, so the third one, at index 2, is current and its folder
    // is the one reported below.
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), 2);
    EXPECT_STREQ(profiles->GetProfileFolder().c_str(), "Profiles/Zo_/");
    EXPECT_STREQ(profiles->GetSavesFolder().c_str(), "Profiles/Zo_/Saves/");

    struct Case { const char* folder; const char* base64; int number; };
    const Case cases[] = {{"Ann_Lee", "QQBuAG4AIABMAGUAZQA=", 0}, {"Ann_Lee#1", "QQBuAG4AXwBMAGUAZQA=", 1}, {"Zo_", "WgBvAOsA", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = std::string("Profiles/") + c.folder;
        EXPECT_TRUE(std::filesystem::is_directory(folder + "/Saves"));
        const std::string info = ReadFile(folder + "/profilenfo.txt");
        EXPECT_NE(info.find(std::string("  NAME \"") + c.base64 + "\"\r\n"), std::string::npos) << info;
        // Cutting to seven characters turns "Ann_Lee#1" into "Ann_Lee" and leaves "Zo_" whole: the
        // file stores the bare folder name, and the number goes in its own DIR_NAME_NUMBER line.
        EXPECT_NE(info.find("  DIR_NAME \"" + std::string(c.folder).substr(0, 7) + "\"\r\n"), std::string::npos) << info;
        EXPECT_NE(info.find("  DIR_NAME_NUMBER " + std::to_string(c.number) + "\r\n"), std::string::npos) << info;
        // rfind with start position 0 can only match at the very beginning, so this checks that
        // the file starts with the keyword.
        EXPECT_EQ(info.rfind("PROFILE_INFO\r\n", 0), 0u) << info;
    }
    EXPECT_STREQ(profiles->GetProfile(1)->folderName.c_str(), "Ann_Lee");
    EXPECT_EQ(profiles->GetProfile(1)->folderNumber, 1);

    // The next start reads the names back from their base64 and keeps the current profile.
    std::unique_ptr<CProfileManager> next = Restart();
    ASSERT_EQ(next->GetProfileCount(), 3);
    std::vector<std::u16string> names;
    // The names are collected and searched, not compared by index, so the check does not depend on
    // the order after the restart.
    for (int i = 0; i < next->GetProfileCount(); ++i)
        names.emplace_back(next->GetProfile(i)->name.GetText().c_str());
    EXPECT_NE(std::find(names.begin(), names.end(), u"Zo\u00eb"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), u"Ann Lee"), names.end());
    ASSERT_TRUE(next->HasCurrentProfile());
    EXPECT_EQ(std::u16string(next->GetCurrentProfile()->name.GetText().c_str()), u"Zo\u00eb");
}

TEST_F(ProfileFolders, NamesAreCaseSensitive)
{
    Start();
    ASSERT_TRUE(profiles->CreateProfile(Name(u"Ann"), 1, nullptr));
    ASSERT_TRUE(profiles->CreateProfile(Name(u"ANN"), 1, nullptr));
    EXPECT_TRUE(std::filesystem::is_directory("Profiles/Ann"));
    EXPECT_TRUE(std::filesystem::is_directory("Profiles/ANN"));
    // "ANN" counts neither as an existing name nor as a clash of folders; a clash would have given
    // it number 1, as with Ann_Lee#1 above.
    EXPECT_EQ(profiles->GetProfile(1)->folderNumber, 0);
    std::unique_ptr<CProfileManager> next = Restart();
    EXPECT_EQ(next->GetProfileCount(), 2);
}

TEST_F(ProfileFolders, AnExistingNameWithoutAWindowChangesNothing)
{
    Start();
    ASSERT_TRUE(profiles->CreateProfile(Name(u"Ann"), 1, nullptr));
    const std::string list = ReadFile("Profiles/profilesnfo.txt");
    // Difficulty 3 differs from the stored 1, so an overwritten profile would show in the checks
    // below. The null last argument leaves no window to ask the user with, and the call then
    // refuses. An empty name is refused too.
    EXPECT_FALSE(profiles->CreateProfile(Name(u"Ann"), 3, nullptr));
    EXPECT_FALSE(profiles->CreateProfile(Name(u""), 3, nullptr));
    EXPECT_EQ(profiles->GetProfileCount(), 1);
    EXPECT_EQ(profiles->GetProfile(0)->difficulty, 1);
    EXPECT_EQ(ReadFile("Profiles/profilesnfo.txt"), list);
}

TEST_F(ProfileFolders, StrayFoldersJoinAndVanishedOnesGo)
{
    // The list names index 1, Zo_, as current, and record 0 points to a folder that does not
    // exist. Dropping record 0 moves Zo_ to a lower index, so keeping the bare number 1 would
    // select the wrong profile.
    WriteFile("Profiles/profilesnfo.txt",
              Lines({"#!TXT##", "CURRENT_PROFILE 1", "PROFILE_INFOS 2"}) + ProfileBlock("QQBuAG4A", "Gone", 0) +
                  ProfileBlock("WgBvAOsA", "Zo_", 0) + "END_OF_PROFILE_INFOS\r\n");
    WriteFile("Profiles/Zo_/profilenfo.txt", ProfileBlock("WgBvAOsA", "Zo_", 0, ""));
    // The folder and the file inside disagree on purpose: the folder says Stray with number 2, the
    // file says Other with number 0. The folder has to win, or later paths would lead to a place
    // that does not exist.
    WriteFile("Profiles/Stray#2/profilenfo.txt", ProfileBlock("UwB0AHIAYQB5AA==", "Other", 0, ""));
    WriteFile("Profiles/NoInfo/options.txt", "");
    Start();
    ASSERT_EQ(profiles->GetProfileCount(), 2);
    // The current profile follows its record when the one before it is dropped.
    ASSERT_TRUE(profiles->HasCurrentProfile());
    EXPECT_STREQ(profiles->GetCurrentProfile()->folderName.c_str(), "Zo_");
    int stray = -1;
    for (int i = 0; i < profiles->GetProfileCount(); ++i)
        if (profiles->GetProfile(i)->name.GetText().Compare(u"Stray") == 0)
            stray = i;
    ASSERT_GE(stray, 0);
    // A stray profile is the folder it was found in, whatever its file says.
    EXPECT_STREQ(profiles->GetProfile(stray)->folderName.c_str(), "Stray");
    EXPECT_EQ(profiles->GetProfile(stray)->folderNumber, 2);
    const std::string list = ReadFile("Profiles/profilesnfo.txt");
    EXPECT_EQ(list.find("Gone"), std::string::npos);
    EXPECT_NE(list.find("DIR_NAME \"Stray\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("Profiles/NoInfo/options.txt"));   // ignored, left alone
}

TEST_F(ProfileFolders, BadListsAreRebuiltFromTheFolders)
{
    const std::string good = ProfileBlock("TwBrAA==", "Ok", 0);
    struct Case { const char* what; std::string list; };
    // Each row is a list that must be rejected as a whole, even where it holds a valid record, as
    // in "count past the input" and "no end". The binary row passes its length because the text
    // begins with a zero byte and would otherwise end up empty; the 10 covers nine written bytes
    // and the terminator.
    const Case cases[] = {
        {"parent folder", Lines({"CURRENT_PROFILE 0", "PROFILE_INFOS 1"}) + ProfileBlock("eAA=", "../x", 0)},
        {"absolute path", Lines({"CURRENT_PROFILE 0", "PROFILE_INFOS 1"}) + ProfileBlock("eAA=", "/tmp/x", 0)},
        {"separator", Lines({"PROFILE_INFOS 1"}) + ProfileBlock("eAA=", "a/b", 0)},
        {"empty name", Lines({"PROFILE_INFOS 1"}) + ProfileBlock("eAA=", "", 0)},
        {"65 bytes", Lines({"PROFILE_INFOS 1"}) + ProfileBlock("eAA=", std::string(65, 'a').c_str(), 0)},
        {"negative number", Lines({"PROFILE_INFOS 1"}) + ProfileBlock("eAA=", "Ok", -1)},
        {"negative count", Lines({"PROFILE_INFOS -1", "END_OF_PROFILE_INFOS"})},
        {"count past the input", Lines({"PROFILE_INFOS 1000000000"}) + good},
        {"unknown keyword", Lines({"CURRENT_PROFILE 0", "PROFILES 1"})},
        {"no end", Lines({"CURRENT_PROFILE 0", "PROFILE_INFOS 1"}) + good + "\r\n"},
        {"binary", std::string("\x00\xff\x01#!BIN#", 10)},
    };
    // This folder is the one source the list can be rebuilt from, which is why every row below
    // expects exactly one profile, Ok.
    WriteFile("Profiles/Ok/profilenfo.txt", ProfileBlock("TwBrAA==", "Ok", 0, ""));
    // These two folders are where "../x" would lead from inside Profiles and where its last part
    // alone would lead. The second has no profilenfo.txt, so it must neither join the list nor be
    // deleted.
    WriteFile("x/keep.txt", "outside");
    WriteFile("Profiles/x/keep.txt", "a folder without info");
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The closing line is appended to every row but "no end", whose fault is that it is
        // missing.
        const bool ended = std::string(c.what) != "no end";
        WriteFile("Profiles/profilesnfo.txt", c.list + (ended ? "END_OF_PROFILE_INFOS\r\n" : ""));
        std::unique_ptr<CProfileManager> next = Restart();
        ASSERT_EQ(next->GetProfileCount(), 1);
        EXPECT_STREQ(next->GetProfile(0)->folderName.c_str(), "Ok");
        // Some rows say CURRENT_PROFILE 0, yet nothing from a rejected list is kept, so no profile
        // is current after the rebuild.
        EXPECT_EQ(next->GetCurrentProfileIndex(), -1);
        // The rebuilt list was written back.
        EXPECT_NE(ReadFile("Profiles/profilesnfo.txt").find("DIR_NAME \"Ok\""), std::string::npos);
    }
    // Nothing outside "Profiles" was touched, not even by deleting every profile.
    std::unique_ptr<CProfileManager> last = Restart();
    // Deleting index 0 moves the rest down, so the loop empties the list without counting.
    while (last->GetProfileCount() > 0)
        last->DeleteProfile(0);
    EXPECT_EQ(ReadFile("x/keep.txt"), "outside");
    EXPECT_EQ(ReadFile("Profiles/x/keep.txt"), "a folder without info");
    EXPECT_FALSE(std::filesystem::exists("Profiles/Ok"));
}

TEST_F(ProfileFolders, UseGameChoosesOnlyWhenTheListNamesACurrentProfile)
{
    // The list makes Ann, index 0, current in the first pass and nobody in the second, while
    // "usegame" asks for Bob in both. Bob therefore replaces an existing choice in the first pass
    // but must not create one in the second.
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed);
        std::filesystem::remove_all("Profiles");
        WriteFile("Profiles/profilesnfo.txt",
                  Lines({"#!TXT##", listed ? "CURRENT_PROFILE 0" : "CURRENT_PROFILE -1", "PROFILE_INFOS 2"}) +
                      ProfileBlock("QQBuAG4A", "Ann", 0) + ProfileBlock("QgBvAGIA", "Bob", 0) +
                      "END_OF_PROFILE_INFOS\r\n");
        WriteFile("Profiles/Ann/profilenfo.txt", ProfileBlock("QQBuAG4A", "Ann", 0, ""));
        WriteFile("Profiles/Bob/profilenfo.txt", ProfileBlock("QgBvAGIA", "Bob", 0, ""));
        // The application starts once, in the first pass; its "usegame" setting stays in force for
        // the second, where only the files are new and Restart() reads them.
        if (!profiles)
            Start([](ConfigFile& config) { config.SetString("usegame", "Bob"); });
        std::unique_ptr<CProfileManager> next = Restart();
        if (listed) {
            ASSERT_TRUE(next->HasCurrentProfile());
            EXPECT_STREQ(next->GetCurrentProfile()->folderName.c_str(), "Bob");
        } else {
            EXPECT_FALSE(next->HasCurrentProfile());
        }
    }
}

TEST_F(ProfileFolders, DeletingKeepsTheOtherCurrentProfileOrClearsTheFiles)
{
    Start();
    for (const char16_t* name : {u"One", u"Two", u"Three"})
        ASSERT_TRUE(profiles->CreateProfile(Name(name), 1, nullptr));
    ASSERT_EQ(profiles->GetCurrentProfileIndex(), 2);
    // Removing an entry before the current one shifts the current index from 2 to 1, so that it
    // still means Three.
    profiles->DeleteProfile(0);
    ASSERT_EQ(profiles->GetCurrentProfileIndex(), 1);
    EXPECT_STREQ(profiles->GetCurrentProfile()->folderName.c_str(), "Three");
    EXPECT_FALSE(std::filesystem::exists("Profiles/One"));
    EXPECT_STREQ(Config().GetFileName(), "Profiles/Three/options.txt");

    profiles->DeleteProfile(1);
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), -1);
    EXPECT_FALSE(std::filesystem::exists("Profiles/Three"));
    // The option files went with the folder: nothing writes them back into it.
    EXPECT_STREQ(Config().GetFileName(), "");
    // With no file name left in the configuration, saving has nowhere to write. A stale name would
    // bring the deleted folder back with an options file in it.
    profiles->SaveOptions();
    EXPECT_FALSE(std::filesystem::exists("Profiles/Three"));
    EXPECT_NE(ReadFile("Profiles/profilesnfo.txt").find("CURRENT_PROFILE -1"), std::string::npos);
    profiles->DeleteProfile(5);   // outside the list: nothing
    EXPECT_EQ(profiles->GetProfileCount(), 1);
}

TEST_F(ProfileFolders, SelectingPastTheEndTakesTheFirst)
{
    Start();
    ASSERT_TRUE(profiles->CreateProfile(Name(u"One"), 1, nullptr));
    ASSERT_TRUE(profiles->CreateProfile(Name(u"Two"), 1, nullptr));
    // The two ways of selecting treat a miss differently: an index past the end falls back to the
    // first profile, an unknown name leaves the selection as it was.
    profiles->SelectProfile(7);
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), 0);
    profiles->SelectProfileByName("Two");
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), 1);
    profiles->SelectProfileByName("Nobody");
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), 1);
    // Sorting by name moves the current profile, which stays current.
    ASSERT_TRUE(profiles->CreateProfile(Name(u"Ann"), 1, nullptr));
    // Sort kind 1 orders by name, giving Ann, One, Two. Ann was created last and was current at
    // index 2, so the current index has to become 0 along with the move.
    profiles->SetSortKind(1);
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), 0);
    EXPECT_STREQ(profiles->GetCurrentProfile()->folderName.c_str(), "Ann");
    EXPECT_STREQ(profiles->GetProfile(2)->folderName.c_str(), "Two");
}

TEST(SProfileInfo, SortKindsAndLabels)
{
    auto make = [](const char16_t* name, int difficulty, int created, int modified) {
        SProfileInfo info;
        info.name.SetText(olk::CWString(name));
        info.difficulty = difficulty;
        info.creationTime = created;
        info.lastModified = modified;
        return info;
    };
    // The values create ties on purpose. Kind 0 puts the lower difficulty first, and b and c, both
    // 1, fall back to name order. Kind 1 is by name. Kind 2 puts the latest change first, so c
    // with 60 precedes a with 50, while a and b tie at 50 and go by name. Kind 3 puts the latest
    // creation first, 30 before 20. The unknown kind 7 finds neither of two profiles less.
    const SProfileInfo a = make(u"Ann", 2, 10, 50), b = make(u"Anna", 1, 30, 50), c = make(u"\u00c9va", 1, 20, 60);
    struct Case { int kind; const SProfileInfo* first; const SProfileInfo* second; bool less; };
    const Case cases[] = {{0, &b, &a, true}, {0, &b, &c, true}, {1, &a, &b, true}, {1, &b, &c, true},
                          {2, &c, &a, true}, {2, &a, &b, true}, {3, &b, &c, true}, {3, &a, &c, false},
                          {7, &a, &b, false}, {7, &b, &a, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.kind);
        // The left side is copied because the samples are const; its sort kind alone is set, so it
        // is the left operand that decides the comparison.
        SProfileInfo first = *test.first;
        first.sortKind = test.kind;
        EXPECT_EQ(first.IsLess(*test.second), test.less);
    }
    const char* const labels[] = {"I.", "II.", "III.", "IV."};
    for (int difficulty = 0; difficulty < 4; ++difficulty)
        EXPECT_STREQ(GetDifficultyLabel(difficulty), labels[difficulty]);
    // Levels outside 0 to 3 give a null pointer, not an empty text, so callers have to check
    // before using the label.
    EXPECT_EQ(GetDifficultyLabel(4), nullptr);
    EXPECT_EQ(GetDifficultyLabel(-1), nullptr);

    olk::CAString folder;
    // Seventy characters are more than a stored name may hold, so the result is cut to exactly the
    // limit.
    MakeFileNameFromText(olk::CWString(std::u16string(70, u'\u00eb').c_str()), folder);
    EXPECT_EQ(folder.GetLength(), MAX_STORED_NAME_LENGTH);
    SProfileInfo numbered;
    numbered.folderName = "Ann_Lee";
    // A number other than 0 is appended after '#', and the path ends in a slash so that file names
    // can be added directly.
    numbered.folderNumber = 1;
    numbered.GetFolder(folder);
    EXPECT_STREQ(folder.c_str(), "Profiles/Ann_Lee#1/");
}

} // namespace
