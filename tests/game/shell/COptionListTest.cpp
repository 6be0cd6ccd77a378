/*
 * Checks COptionList from its text form through to its effect on the configuration store, the
 * profile's file and the sound engines. LoadText parses a list, InitDefaults puts missing keys
 * into the store, ReadCurrentValues takes a snapshot and RestoreValues writes it back. Floats are
 * whole hundredths in the list and fractions in the store, so 75 becomes 0.75. The list methods
 * take no store argument, so a test that needs the store builds its AppScope before calling them.
 * The sound tests share a fixture that opens a device, starts the music on it and creates one
 * emitter for each of four groups.
 */
#include "game/shell/screens/COptionList.h"

#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "tests/game/shell/ShellListSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using namespace shelltest;

// Four options: one of each type, and one whose type word is capitalised.
std::string FourOptions()
{
    return OptionFile(4, OptionRecord("options/multimedia/music_volume", "float", "sliderMusic", 75) +
                             OptionRecord("system/use_shaders", "bool", "checkShaders", 1) +
                             OptionRecord("system/shaders", "int", "comboShaders", 2) +
                             OptionRecord("system/gamma", "Float", "sliderGamma", 40));
}

TEST(COptionList, ReadsEveryOptionWithItsTypeAndDefault)
{
    COptionList list;
    ASSERT_EQ(LoadText(list, FourOptions()), 0);
    ASSERT_EQ(list.Count(), 4);
    struct Case { const char* name; const char* gui; int code; int value; };
    // The type word is matched by case: "Float" loads without an error but gets TYPE_NONE, which
    // is why the store methods pass that option over.
    const Case cases[] = {
        {"options/multimedia/music_volume", "sliderMusic", SubOption::TYPE_FLOAT, 75},
        {"system/use_shaders", "checkShaders", SubOption::TYPE_BOOL, 1},
        {"system/shaders", "comboShaders", SubOption::TYPE_INT, 2},
        {"system/gamma", "sliderGamma", SubOption::TYPE_NONE, 40},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const SubOption& option = list.GetEntry(i);
        EXPECT_STREQ(option.name.c_str(), cases[i].name);
        EXPECT_STREQ(option.guiName.c_str(), cases[i].gui);
        EXPECT_EQ(option.typeCode, cases[i].code);
        EXPECT_EQ(option.defaultValue, cases[i].value);
        // Loading alone sets current to the default, so a list has a usable snapshot before
        // ReadCurrentValues has run.
        EXPECT_EQ(option.current, cases[i].value);
        EXPECT_EQ(option.operation, nullptr);
        EXPECT_EQ(list.FindByGuiName(cases[i].gui), i);   // the capitalised one is found too
    }
    EXPECT_EQ(list.FindByGuiName("slidermusic"), -1);
    EXPECT_EQ(list.StreamInProgress(), nullptr);
}

TEST(COptionList, MalformedFilesGiveTheirCodesAndKeepTheOptionsBefore)
{
    // The fields are complete but type stands before name. The reader expects a fixed order, so
    // this record is refused with -5 although nothing is missing from it.
    const std::string swapped = "    SubOption RECORD\n      type STR \"int\"\n      name STR \"b\"\n"
                                "      guiName STR \"g\"\n      default INT 1\n    END_OF_SubOption\n";
    struct Case { const char* what; std::string bytes; int code; int count; };
    // In the second row the list announces two options and the second is bad: the count stays at
    // 1, what was really read, not the announced 2.
    const Case cases[] = {
        {"empty list", OptionFile(0, ""), 0, 0},
        {"type before name", OptionFile(2, OptionRecord("a", "int", "ga", 1) + swapped), -5, 1},
        {"no ARRAY", CrLf("Option RECORD\n  ListOfOption LIST 0\n  END_OF_ListOfOption\nEND_OF_Option\n"), -4, 0},
        {"other record", CrLf("Options RECORD\n"), -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COptionList list;
        EXPECT_EQ(LoadText(list, c.bytes), c.code);
        EXPECT_EQ(list.Count(), c.count);
        if (c.count > 0) {
            EXPECT_STREQ(list.GetEntry(0).name.c_str(), "a");
        }
    }
}

TEST(COptionList, ReadingTwiceKeepsOneCopyAndWritingGivesTheSameText)
{
    COptionList list;
    ASSERT_EQ(LoadText(list, FourOptions()), 0);
    // The second load replaces the first; appending would give a count of 8.
    ASSERT_EQ(LoadText(list, FourOptions()), 0);
    EXPECT_EQ(list.Count(), 4);
    const std::string written = SaveText(list);
    COptionList again;
    ASSERT_EQ(LoadText(again, written), 0) << written;
    // The comparison is between two written texts, not with the input, so the writer may lay out
    // its lines differently from FourOptions as long as its output is stable.
    EXPECT_EQ(SaveText(again), written);
    ASSERT_EQ(again.Count(), 4);
    // The type word itself is kept and written back as it was read, even when it has no type code.
    EXPECT_STREQ(again.GetEntry(3).type.c_str(), "Float");
    EXPECT_EQ(again.GetEntry(0).defaultValue, 75);
    // Nothing but the four file fields is written.
    EXPECT_EQ(written.find("current"), std::string::npos);
}

TEST(COptionList, StartUpSeedsTheMissingKeysWithModeTwo)
{
    AppScope app;
    ConfigFile& config = app.Config();
    config.SetInt("system/use_shaders", 7);       // another type: the option's BOOL comes beside it
    config.SetInt("system/shaders", 3);           // present: keeps its value
    COptionList list;
    ASSERT_EQ(LoadText(list, FourOptions()), 0);
    list.InitDefaults();
    EXPECT_FLOAT_EQ(config.GetFloat("options/multimedia/music_volume"), 0.75f);
    // Mode 2 is what later puts a key into the profile's file, since LoadProfileOptions sets the
    // save mask to 2.
    EXPECT_EQ(config.GetStorageMode("options/multimedia/music_volume", ConfigFile::TYPE_FLOAT), 2);
    EXPECT_TRUE(config.HasBool("system/use_shaders"));
    EXPECT_TRUE(config.GetBool("system/use_shaders"));
    EXPECT_EQ(config.GetStorageMode("system/use_shaders", ConfigFile::TYPE_BOOL), 2);
    EXPECT_EQ(config.GetInt("system/use_shaders"), 7);
    EXPECT_EQ(config.GetInt("system/shaders"), 3);
    EXPECT_FALSE(config.HasKey("system/gamma", 0));   // the "Float" option is never written
    // Seeding leaves the store marked as saved, even though keys were set and added just before.
    EXPECT_TRUE(config.IsSaved());
}

TEST(COptionList, SnapshotAndWriteBack)
{
    AppScope app;
    ConfigFile& config = app.Config();
    COptionList list;
    ASSERT_EQ(LoadText(list, OptionFile(3, OptionRecord("a/f", "float", "f", 29) + OptionRecord("a/b", "bool", "b", 0) +
                                               OptionRecord("a/i", "int", "i", -4))),
              0);
    list.InitDefaults();
    // A default written by the store is snapshot as its own hundredth (0.29 is held as 0.28999...).
    list.ReadCurrentValues();
    EXPECT_EQ(list.GetEntry(0).current, 29);
    config.SetFloat("a/f", 0.555f);
    config.SetBool("a/b", true);
    config.SetInt("a/i", 12);
    list.ReadCurrentValues();
    // The snapshot cuts to whole hundredths: 0.555 gives 55.5 and then 55, while the 0.29 above
    // must still give 29 and not 28.
    EXPECT_EQ(list.GetEntry(0).current, 55);
    EXPECT_EQ(list.GetEntry(1).current, 1);
    EXPECT_EQ(list.GetEntry(2).current, 12);
    // Unlike InitDefaults, which leaves a present key alone, ApplyDefaults overwrites it.
    list.ApplyDefaults();
    EXPECT_FLOAT_EQ(config.GetFloat("a/f"), 0.29f);
    EXPECT_FALSE(config.GetBool("a/b"));
    EXPECT_EQ(config.GetInt("a/i"), -4);
    list.RestoreValues();   // Cancel: the snapshot
    // Restoring returns the hundredths of the snapshot, so 0.555 comes back as 0.55.
    EXPECT_FLOAT_EQ(config.GetFloat("a/f"), 0.55f);
    EXPECT_TRUE(config.GetBool("a/b"));
    EXPECT_EQ(config.GetInt("a/i"), 12);
    EXPECT_EQ(config.GetStorageMode("a/i", ConfigFile::TYPE_INT), 2);
}

TEST(COptionList, ProfileOptionsFileIsWrittenAndReadBack)
{
    AppScope app;
    ConfigFile& config = app.Config();
    COptionList list;
    ASSERT_EQ(LoadText(list, OptionFile(2, OptionRecord("system/shaders", "int", "s", 2) +
                                               OptionRecord("options/multimedia/fx_volume", "float", "v", 80))),
              0);
    list.InitDefaults();
    // Saving before a profile was loaded leaves no file behind.
    EXPECT_FALSE(list.SaveToProfile());
    // This needs a working directory that was empty when the test began.
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));

    std::filesystem::create_directories("Profiles/Ann");
    list.LoadProfileOptions("Profiles/Ann/");   // no file yet: the keys stay and become persistent
    EXPECT_STREQ(config.GetFileName(), "Profiles/Ann/options.txt");
    EXPECT_EQ(config.GetSaveMask(), 2);
    EXPECT_FALSE(config.IsAutoSave());
    config.SetInt("system/shaders", 1);
    config.SetFloat("options/multimedia/fx_volume", 0.25f);
    config.SetString("language", "system");   // an application key without mode 2 is not the profile's
    // Mode 1 does not match the save mask 2, so the key must stay out of the profile's file.
    config.SetStorageMode("language", ConfigFile::TYPE_STRING, 1);
    ASSERT_TRUE(list.SaveToProfile());
    const std::string file = HostFile("Profiles/Ann/options.txt");
    // The search uses the last part of the key's path because the file nests keys in STRUCT blocks
    // and need not hold "system/shaders" as one string.
    EXPECT_NE(file.find("shaders"), std::string::npos) << file;
    EXPECT_EQ(file.find("language"), std::string::npos) << file;

    // Another run: defaults first, then the profile's file over them.
    list.ApplyDefaults();
    // The 2 here shows that the stored 1 is gone, so the 1 read after the next load can have come
    // only from the file.
    EXPECT_EQ(config.GetInt("system/shaders"), 2);
    list.LoadProfileOptions("Profiles/Ann/");
    EXPECT_EQ(config.GetInt("system/shaders"), 1);
    EXPECT_FLOAT_EQ(config.GetFloat("options/multimedia/fx_volume"), 0.25f);
}

TEST(COptionList, ABrokenProfileFileIsReportedAndTheStoreGoesOn)
{
    AppScope app;
    ConfigFile& config = app.Config();
    COptionList list;
    ASSERT_EQ(LoadText(list, OptionFile(1, OptionRecord("system/shaders", "int", "s", 2))), 0);
    list.InitDefaults();
    std::filesystem::create_directories("Profiles/Bob");
    // The text stops after the key's type, with no value and no end of the STRUCT.
    WriteHost("Profiles/Bob/options.txt", "STRUCT \"root\"\r\n  GKEY 2 \"shaders\" INT");
    list.LoadProfileOptions("Profiles/Bob/");
    EXPECT_EQ(config.GetInt("system/shaders"), 2);
    // The file name is set even though reading failed, so the store still points at this profile.
    EXPECT_STREQ(config.GetFileName(), "Profiles/Bob/options.txt");
}

// The sound options on a real OpenAL Soft device (the null driver of the tests).
class COptionListSound : public testing::Test
{
protected:
    void SetUp() override
    {
        // The watcher threads are switched off before a device opens, so that no background thread
        // works on the engines while a test reads them.
        m_sound.SetWatcherThread(false);
        m_music.SetWatcherThread(false);
        // googletest calls TearDown even after a skip here, so both Shutdown calls must accept
        // engines that did not get going.
        if (!m_sound.UseHardwareDevice())
            GTEST_SKIP() << "no sound device";
        m_music.Start(&m_sound);
        ASSERT_EQ(LoadText(m_list, OptionFile(5, OptionRecord("system/sound", "bool", "a", 0) +
                                                     OptionRecord("options/multimedia/music_volume", "float", "b", 50) +
                                                     OptionRecord("options/multimedia/fx_volume", "float", "c", 80) +
                                                     OptionRecord("options/multimedia/speech_volume", "float", "d", 60) +
                                                     OptionRecord("options/multimedia/iface_volume", "float", "e", 40))),
                  0);
        m_list.InitDefaults();
        // The order fixes the index for Volume: 0 is group 8 (fx), 1 is group 4 (speech), 2 is
        // group 2 (interface) and 3 is group 1, which no volume option reaches.
        for (int group : {8, 4, 2, 1}) {
            const int emitter = m_sound.CreateEmitter(false);
            m_sound.SetEmitterGroup(emitter, group);
            m_emitters.push_back(emitter);
        }
    }
    void TearDown() override
    {
        // The music goes first because it was started with a pointer to the sound engine.
        m_music.Shutdown(true);
        m_sound.Shutdown();
    }
    float Volume(int index) { return m_sound.GetEmitter(m_emitters[size_t(index)])->volume; }

    // Members are destroyed in reverse order, so the AppScope declared first outlives the list and
    // the engines.
    AppScope m_app;
    NewSoundEngine m_sound;
    MusicEngine m_music;
    COptionList m_list;
    std::vector<int> m_emitters;
};

TEST_F(COptionListSound, VolumesGoToTheirGroupsAndTheMusic)
{
    ASSERT_EQ(m_sound.GetDeviceMode(), 2);
    m_list.ApplyMultimedia(&m_sound, &m_music);
    EXPECT_EQ(m_sound.GetDeviceMode(), 2);   // hardware asked, hardware open: nothing switched
    EXPECT_FLOAT_EQ(m_music.GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(Volume(0), 0.8f);
    EXPECT_FLOAT_EQ(Volume(1), 0.6f);
    EXPECT_FLOAT_EQ(Volume(2), 0.4f);
    EXPECT_FLOAT_EQ(Volume(3), 1.0f);   // group 1 is none of the three
}

TEST_F(COptionListSound, AskingForTheOtherDeviceSwitchesAndRestartsTheMusic)
{
    // The option's default is 0, which asks for mode 2; true asks for mode 1.
    m_app.Config().SetBool("system/sound", true);
    m_list.ApplyMultimedia(&m_sound, &m_music);
    EXPECT_EQ(m_sound.GetDeviceMode(), 1);
    EXPECT_TRUE(m_sound.IsStarted());
    EXPECT_TRUE(m_music.IsStarted());
    EXPECT_FLOAT_EQ(Volume(0), 0.8f);   // the emitters live on over the switch
    m_app.Config().SetBool("system/sound", false);
    m_list.ApplyMultimedia(&m_sound, &m_music);
    EXPECT_EQ(m_sound.GetDeviceMode(), 2);
    EXPECT_TRUE(m_music.IsStarted());
}

TEST_F(COptionListSound, NoSoundSwitchesNothingButAppliesTheVolumes)
{
    // Without "nosound" the next line would switch to mode 1, as in the test before. The fx volume
    // of 0.1 differs from the seeded 0.8, so the last check proves that volumes are still applied.
    m_app.Config().SetBool("nosound", true);
    m_app.Config().SetBool("system/sound", true);
    m_app.Config().SetFloat("options/multimedia/fx_volume", 0.1f);
    m_list.ApplyMultimedia(&m_sound, &m_music);
    EXPECT_EQ(m_sound.GetDeviceMode(), 2);
    EXPECT_FLOAT_EQ(Volume(0), 0.1f);
}

} // namespace
