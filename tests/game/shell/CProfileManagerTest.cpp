// The profile manager's part at the program's start: the default option and key-map lists of the
// packed data, their defaults in the configuration, the key maps in the key bindings and the sound
// options applied by the game application's initialisation.

#include "game/shell/CProfileManager.h"

#include "game/shell/CGameApp.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

namespace {

TEST(CProfileManager, StartReadsTheShippedListsAndAppliesThem)
{
    ShellTestApp shell;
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
    ASSERT_GE(quickLoad, 0);
    EXPECT_STREQ(maps.GetEntry(quickLoad).GetPrimaryKey(), "F8");
    CKeyBindings& bindings = game.GetKeyBindings();
    EXPECT_TRUE(bindings.MatchKey(0, 119, 0));
    maps.GetEntry(quickLoad).SetPrimaryKey("Shift+F9");
    EXPECT_TRUE(bindings.MatchKey(0, 119, 0));   // edits wait for the next copy
    profiles->ApplyKeyMaps();
    EXPECT_TRUE(bindings.MatchKey(0, 120, 4));
    EXPECT_FALSE(bindings.MatchKey(0, 119, 0));
    EXPECT_TRUE(bindings.MatchKey(0, 76, 2));    // the secondary key from the key maps
}

} // namespace
