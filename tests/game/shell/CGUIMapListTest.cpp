/*
 * Tests the key-map list from its text format through to the key bindings built from it. Records
 * are generated as text and read into the list. The defaults then go into the application's
 * configuration, which is where the entries' key getters and setters are checked, and a profile's
 * own file is laid over them. Order matters throughout: ApplyDefaults comes before any key is
 * compared, and a profile load comes before a save to that profile. The tests share the
 * three-entry list of ThreeMaps and refer to its entries by index.
 */
#include "game/shell/screens/CGUIMapList.h"

#include "game/shell/app/CKeyBindings.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/game/shell/ShellListSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace shelltest;

// Derives the two control names from the record name by prefix, so "ID_B" gives "p_ID_B" and
// "s_ID_B", which is what the FindByControlName checks rely on.
std::string MapRecord(const char* name, const char* primary, const char* secondary)
{
    const std::string n = name;
    return "    SubGUIMap RECORD\n      name STR \"" + n + "\"\n      guiMapGroup1 STR \"Tactical\"\n" +
           "      guiMapGroup2 STR \"Camera\"\n      guiNamePrimary STR \"p_" + n + "\"\n      defaultPrimary STR \"" +
           primary + "\"\n      guiNameSecondary STR \"s_" + n + "\"\n      defaultSecondary STR \"" + secondary +
           "\"\n    END_OF_SubGUIMap\n";
}

// The count is written as given and is not derived from the records, so a caller has to keep the
// two in step.
std::string MapFile(int count, const std::string& records)
{
    return CrLf("GUIMap RECORD\n  ListOfGUIMap ARRAY " + std::to_string(count) + "\n" + records +
                "  END_OF_ListOfGUIMap\nEND_OF_GUIMap\n");
}

// The tests depend on this order and these keys: entry 1 has the same key twice, and entry 2 has
// an empty secondary key and a primary key that itself ends in a plus sign.
std::string ThreeMaps()
{
    return MapFile(3, MapRecord("ID_SYSTEM_QUICK_LOAD", "F8", "Ctrl+L") + MapRecord("ID_RESET_CAMERA", "R", "R") +
                          MapRecord("ID_MINIMAP_LOCKCAMERA_ONOFF", "Ctrl+Num +", ""));
}

TEST(CGUIMapList, ReadsEntriesAndResolvesTheirPaths)
{
    CGUIMapList list;
    ASSERT_EQ(LoadText(list, ThreeMaps()), 0);
    ASSERT_EQ(list.Count(), 3);
    const SubGUIMap& entry = list.GetEntry(0);
    EXPECT_STREQ(entry.name.c_str(), "ID_SYSTEM_QUICK_LOAD");
    EXPECT_STREQ(entry.guiMapGroup1.c_str(), "Tactical");
    EXPECT_STREQ(entry.guiMapGroup2.c_str(), "Camera");
    EXPECT_STREQ(entry.guiNamePrimary.c_str(), "p_ID_SYSTEM_QUICK_LOAD");
    EXPECT_STREQ(entry.defaultPrimary.c_str(), "F8");
    EXPECT_STREQ(entry.defaultSecondary.c_str(), "Ctrl+L");
    EXPECT_STREQ(entry.configPath.c_str(), "GUIMaps/ID_SYSTEM_QUICK_LOAD");
    EXPECT_STREQ(entry.displayName.c_str(), "ID_SYSTEM_QUICK_LOAD");
    EXPECT_STREQ(entry.currentPrimary.c_str(), "");
    EXPECT_EQ(entry.operation, nullptr);
    // Either control name leads to the index of its entry; the match is case-sensitive, so the
    // capital P below finds nothing.
    EXPECT_EQ(list.FindByControlName("s_ID_RESET_CAMERA"), 1);
    EXPECT_EQ(list.FindByControlName("p_ID_MINIMAP_LOCKCAMERA_ONOFF"), 2);
    EXPECT_EQ(list.FindByControlName("P_ID_RESET_CAMERA"), -1);

    // The second save is compared with the first, not with the hand-built input, so a difference
    // in layout from ThreeMaps does not matter.
    const std::string written = SaveText(list);
    CGUIMapList again;
    ASSERT_EQ(LoadText(again, written), 0) << written;
    EXPECT_EQ(SaveText(again), written);
    ASSERT_EQ(LoadText(again, ThreeMaps()), 0);
    EXPECT_EQ(again.Count(), 3);   // cleared before the second read
}

TEST(CGUIMapList, ARecordWithoutDefaultSecondaryFails)
{
    std::string record = MapRecord("ID_B", "B", "C");
    // Cuts only the last field and leaves the closing line, so the record is still well formed
    // apart from the missing field.
    record.erase(record.find("      defaultSecondary"), record.find("    END_OF_SubGUIMap") - record.find("      defaultSecondary"));
    CGUIMapList list;
    // The announced count matches the two records, so the error comes from the missing field
    // alone. The entry completed before it stays in the list and the faulty one is not added.
    EXPECT_EQ(LoadText(list, MapFile(2, MapRecord("ID_A", "A", "") + record)), -5);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_STREQ(list.GetEntry(0).name.c_str(), "ID_A");
}

TEST(CGUIMapList, DefaultsSnapshotAndSearchByKey)
{
    AppScope app;
    CGUIMapList list;
    ASSERT_EQ(LoadText(list, ThreeMaps()), 0);
    list.ApplyDefaults();
    ConfigFile& config = app.Config();
    // The group name appears twice because the entry's configPath already begins with it; the
    // profile files nest two structures in the same way.
    EXPECT_STREQ(config.GetString("GUIMaps/GUIMaps/ID_SYSTEM_QUICK_LOAD/primary"), "F8");
    EXPECT_STREQ(config.GetString("GUIMaps/GUIMaps/ID_SYSTEM_QUICK_LOAD/secondary"), "Ctrl+L");
    EXPECT_STREQ(list.GetEntry(2).GetSecondaryKey(), "");
    EXPECT_TRUE(list.GetEntry(1).IsPrimaryKey("R"));
    EXPECT_FALSE(list.GetEntry(1).IsPrimaryKey("r"));
    std::vector<int> users;
    list.FindEntriesUsingKey("R", users);   // both keys of one entry: listed once
    EXPECT_EQ(users, std::vector<int>{1});

    list.TakeSnapshot();
    EXPECT_STREQ(list.GetEntry(0).currentSecondary.c_str(), "Ctrl+L");
    list.GetEntry(0).SetPrimaryKey("F9");
    list.GetEntry(1).SetSecondaryKey("F9");
    // Emptied so that the 1 found for "R" cannot be mistaken for a result of the next search.
    users.clear();
    list.FindEntriesUsingKey("F9", users);
    EXPECT_EQ(users, (std::vector<int>{0, 1}));
    list.RestoreSnapshot();   // Cancel
    EXPECT_STREQ(list.GetEntry(0).GetPrimaryKey(), "F8");
    EXPECT_STREQ(list.GetEntry(1).GetSecondaryKey(), "R");
}

TEST(CGUIMapList, ProfileKeyMapsAreSavedReadBackAndReachTheBindings)
{
    AppScope app;
    CGUIMapList list;
    ASSERT_EQ(LoadText(list, ThreeMaps()), 0);
    list.ApplyDefaults();
    EXPECT_FALSE(list.SaveToProfile());   // no profile: no file
    std::filesystem::create_directories("Profiles/Ann");
    list.LoadProfileKeyMaps("Profiles/Ann/");   // no file yet: the defaults stay
    EXPECT_STREQ(list.GetEntry(0).GetPrimaryKey(), "F8");
    list.GetEntry(0).SetPrimaryKey("Shift+Alt+1");
    list.GetEntry(2).SetPrimaryKey("Bogus Key");   // kept as text, matches nothing
    // Succeeds now because the load above set the profile's file as the target, even though that
    // file did not exist yet.
    ASSERT_TRUE(list.SaveToProfile());
    const std::string file = HostFile("Profiles/Ann/GUIMaps.txt");
    EXPECT_NE(file.find("Shift+Alt+1"), std::string::npos) << file;
    EXPECT_NE(file.find("Bogus Key"), std::string::npos) << file;

    // The main configuration file leaves the key maps out.
    app.Config().SetFileName("main.cfg");
    olk::CVirtualFileSystem workingDirectory;
    ASSERT_EQ(app.Config().Save(&workingDirectory), 0);
    EXPECT_EQ(HostFile("main.cfg").find("ID_SYSTEM_QUICK_LOAD"), std::string::npos) << HostFile("main.cfg");

    // Another start: defaults, then the profile's file over them; a command the file lacks keeps
    // the configured value.
    list.ApplyDefaults();
    std::string trimmed = file;
    // The closing line contains this text too, but the opening one comes first and is the one
    // found.
    const size_t cut = trimmed.find("STRUCT \"ID_RESET_CAMERA\"");
    ASSERT_NE(cut, std::string::npos) << file;
    const size_t end = trimmed.find("END_OF_STRUCT \"ID_RESET_CAMERA\"");
    trimmed.erase(cut, trimmed.find('\n', end) + 1 - cut);
    WriteHost("Profiles/Ann/GUIMaps.txt", trimmed);
    // "T" is neither the default nor in the file, so finding it after the load shows that the
    // entry was left alone.
    list.GetEntry(1).SetPrimaryKey("T");
    list.LoadProfileKeyMaps("Profiles/Ann/");
    EXPECT_STREQ(list.GetEntry(0).GetPrimaryKey(), "Shift+Alt+1");
    EXPECT_STREQ(list.GetEntry(1).GetPrimaryKey(), "T");

    CKeyBindings bindings;
    for (int i = 0; i < list.Count(); ++i)
        bindings.SetBinding(list.GetEntry(i).name.c_str(), list.GetEntry(i).GetPrimaryKey(),
                            list.GetEntry(i).GetSecondaryKey());
    EXPECT_TRUE(bindings.MatchKey(0, 49, 5));
    EXPECT_FALSE(bindings.MatchKey(0, 119, 0));
    // Text that names no key gives the code -1, while the text itself is kept.
    EXPECT_EQ(bindings.GetBinding(131).primaryCode, -1);
    EXPECT_STREQ(bindings.GetBinding(131).primaryText.c_str(), "Bogus Key");
}

TEST(CGUIMapList, ABrokenProfileFileKeepsTheKeysReadBeforeTheFault)
{
    AppScope app;
    CGUIMapList list;
    ASSERT_EQ(LoadText(list, ThreeMaps()), 0);
    list.ApplyDefaults();
    std::filesystem::create_directories("Profiles/Bob");
    // The primary key precedes the unreadable line and is taken; the secondary key on that line is
    // not, so its default remains.
    WriteHost("Profiles/Bob/GUIMaps.txt", "STRUCT \"GUIMaps\"\r\n  STRUCT \"GUIMaps\"\r\n"
                                          "    STRUCT \"ID_SYSTEM_QUICK_LOAD\"\r\n      KEY \"primary\" STRING \"F2\"\r\n"
                                          "      NONSENSE \"secondary\"\r\n");
    list.LoadProfileKeyMaps("Profiles/Bob/");
    EXPECT_STREQ(list.GetEntry(0).GetPrimaryKey(), "F2");
    EXPECT_STREQ(list.GetEntry(0).GetSecondaryKey(), "Ctrl+L");
    EXPECT_STREQ(list.GetEntry(1).GetPrimaryKey(), "R");
    // The file name stays set even though the read broke off.
    EXPECT_STREQ(CGUIMapList::GetConfig()->GetFileName(), "Profiles/Bob/GUIMaps.txt");
    // A file that is not a key-map file at all changes nothing.
    WriteHost("Profiles/Bob/GUIMaps.txt", "STRUCT \"root\"\r\n  KEY \"primary\" STRING \"F3\"\r\nEND_OF_STRUCT \"root\"\r\n");
    // This file is well formed but has a different outer structure, so its "F3" is ignored and the
    // "F2" of the previous load remains.
    list.LoadProfileKeyMaps("Profiles/Bob/");
    EXPECT_STREQ(list.GetEntry(0).GetPrimaryKey(), "F2");
}

} // namespace
