// The application's stage of the event scripts on OpenAL Soft's null device: a line's subtitle
// and length from the EventWav table and its sound, the voice played and stopped on the sound
// engine, and the music volume lowered and restored through the music engine.

#include "game/strat/scripts/ScriptStage.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/scripts/CEventScript.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CWString.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/game/strat/ScriptTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"

#include <gtest/gtest.h>

namespace {

// The application's stage with stand-in actors, so that SAY runs without a globe scene.
class ActorStage : public CScriptStage
{
public:
    int CreateActor(const char*) override { return 1; }
};

class ScriptVoices : public testing::Test
{
protected:
    void SetUp() override
    {
        archive.Write("voice.wav", MakeSineWav(1, 22050, 440.0, 1.5));
        engine.SetWatcherThread(false);
        ASSERT_TRUE(engine.Init(nullptr));
        engine.CreateEmitter(false);   // the engine's emitter 0 reads as none
        items.engine = &engine;
        strat.texts["EventWav/012::TEXT"] = u"Welcome aboard";
        CGameConfigDB::Create();
        CEventWavRecord row;
        row.id = 12;
        row.name = "Greeting";
        row.file = "voice.wav";
        row.OnLoaded(1);
        g_GameConfigDB->eventWavTable.Records().push_back(row);
        CEventWavRecord silent;
        silent.id = 3;
        silent.name = "Silent";
        g_GameConfigDB->eventWavTable.Records().push_back(silent);
    }
    void TearDown() override
    {
        CGameConfigDB::Destroy();   // the table releases its sounds while the engine runs
        items.engine = nullptr;
        engine.Shutdown();
    }

    SoundArchive archive;
    NewSoundEngine engine;
    itemtest::ItemServicesTable items;
    strattest::TestServices strat;
};

}   // namespace

TEST_F(ScriptVoices, LineHasItsTranslatedTextAndItsSoundsLength)
{
    CScriptStage stage;
    olk::CWString text;
    int sound = 0;
    ASSERT_TRUE(stage.LookUpLine("Greeting", text, sound));
    EXPECT_TRUE(text == u"Welcome aboard");
    ASSERT_NE(sound, 0);
    EXPECT_EQ(stage.GetSoundLength(sound), 1500);

    ASSERT_TRUE(stage.LookUpLine("Silent", text, sound));
    EXPECT_EQ(sound, 0);
    EXPECT_TRUE(text == u"003::TEXT");   // no translation: the key

    EXPECT_FALSE(stage.LookUpLine("Nobody", text, sound));
    EXPECT_EQ(sound, 0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(ScriptVoices, SayPlaysTheVoiceForTheSoundsLengthAndASkipStopsIt)
{
    ActorStage stage;
    CEventScript script = scripttest::MakeScript({{{"ACTOR", {"Warden"}}, {"SAY", {"Greeting"}}, {"SLEEP", {"60"}}}});
    script.SetStage(&stage);
    strat.guiTime = 1000;
    script.Start();
    script.Step();
    script.Step();
    const CScriptAction& say = script.ListOfThreads[0].ListOfAction[1];
    EXPECT_EQ(say.duration, 1500u);
    ASSERT_NE(say.voice, 0);
    EXPECT_TRUE(engine.IsSoundPlaying(say.voice));
    strat.guiTime = 1200;
    script.skip = true;
    script.Step();
    EXPECT_FALSE(engine.IsSoundPlaying(say.voice));
    EXPECT_EQ(script.ListOfThreads[0].currentAction, 2);
    script.Stop(true);
}

TEST_F(ScriptVoices, DialogueLowersTheMusicEnginesVolume)
{
    MusicEngine music;
    music.SetVolume(0.5f);
    CScriptStage stage;
    stage.SetMusicEngine(&music);
    CEventScript script = scripttest::MakeScript({{{"SAY", {"Greeting"}}}});
    script.SetStage(&stage);
    script.Start();
    EXPECT_FLOAT_EQ(music.GetVolume(), 0.15f);
    script.Stop(true);
    EXPECT_FLOAT_EQ(music.GetVolume(), 0.5f);
}
