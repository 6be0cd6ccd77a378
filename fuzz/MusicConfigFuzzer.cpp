// The music configuration as the game loads it: a keyword file of the global archive read by a
// started music engine on OpenAL's null device, whose tracks and effects open streams on the sound
// files the archive holds; the watcher is then stepped by hand and each main style selected.
#include "fuzz/FuzzSupport.h"
#include "fuzz/SoundSeeds.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/NewSoundEngine.h"

#include <cstdlib>

FUZZ_HARNESS_START()

namespace {

const char* const CONFIG = "MUSIC_CONFIG\r\n"
                           "MAINSTYLE GLOBE\r\n"
                           "  STYLE CALM\r\n"
                           "    MAIN a a.wav\r\n"
                           "    MAIN b b.ogg\r\n"
                           "    EFFECTSGAP 10 20\r\n"
                           "    EFFECT NOTRANDOM horn e.wav\r\n"
                           "    EFFECT RANDOM bird e.wav\r\n"
                           "  END_OF_STYLE CALM\r\n"
                           "  STYLE ALONE\r\n"
                           "    FADE\r\n"
                           "    MAIN solo a.wav\r\n"
                           "    EFFECTSGAP 5 1\r\n"
                           "  END_OF_STYLE ALONE\r\n"
                           "END_OF_MAINSTYLE GLOBE\r\n"
                           "MAINSTYLE BATTLE STYLE LOUD MAIN x missing.wav END_OF_STYLE LOUD END_OF_MAINSTYLE BATTLE\r\n"
                           "END_OF_MUSIC_CONFIG\r\n";

// One sound engine and music engine for the whole run, started as the game starts them, with the
// sound files that the seeds name in the archive.
MusicEngine& Music()
{
    static MusicEngine* music = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        fuzzsupport::PutArchiveFile("a.wav", soundseeds::Wav(1, 1, 8000, 16, 1600));
        fuzzsupport::PutArchiveFile("e.wav", soundseeds::Wav(1, 1, 8000, 8, 400));
        fuzzsupport::PutArchiveFile("b.ogg", soundseeds::Ogg(1, 8000, 440, 0.2));
        auto* sound = new NewSoundEngine;
        sound->SetWatcherThread(false);
        sound->Init(nullptr);
        auto* made = new MusicEngine;
        made->SetWatcherThread(false);
        made->Start(sound);
        return made;
    }();
    return *music;
}

} // namespace

FUZZ_HARNESS_PREPARE([] { Music(); })

static void WriteSeeds()
{
    fuzzsupport::WriteFile("config", std::string(CONFIG));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MusicEngine& music = Music();
    fuzzsupport::PutArchiveFile("music.txt", data, size);
    if (!music.LoadConfig("music.txt"))
        return 0;
    for (int i = 0; i < music.GetMainStyleCount() && i < 16; ++i) {
        const MusicMainStyle* main = music.GetMainStyle(i);
        if (!main || !music.SelectMainStyle(main->name))
            continue;
        for (size_t s = 0; s < main->styles.size() && s < 4; ++s) {
            music.SelectStyle(int(s), s % 2 == 0);
            music.WatcherTick();
        }
    }
    music.Stop(false);
    return 0;
}
