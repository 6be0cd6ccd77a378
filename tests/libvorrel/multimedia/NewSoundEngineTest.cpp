// The sound engine on OpenAL Soft's null device, with the watcher stepped by hand where timing
// matters: ids, sharing of samples, playing and stopping, fades, priorities, listener, shut-down.

#include "libvorrel/multimedia/NewSoundEngine.h"

#include "libvorrel/multimedia/EAXManager.h"
#include "libvorrel/multimedia/HWSourcesManager.h"
#include "SoundFixtures.h"
#include "olk/CFatVirtualFileSystem.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Runs the engine with no watcher thread, so finished sounds are retired and fades move on when a
// test calls WatcherTick. The archive is declared first and so outlives the engine that reads from
// it.
class NewSoundEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WavFormat format;
        format.dataBytes = 17640;   // 0.1 s
        m_archive.Write("click.wav", MakeWav(format));
        m_archive.Write("other.wav", MakeWav(format));
        m_engine.SetWatcherThread(false);
        ASSERT_TRUE(m_engine.Init(nullptr));
    }

    SoundArchive m_archive;
    NewSoundEngine m_engine;
};

TEST_F(NewSoundEngineTest, IdsStartAtOneAndOneNameSharesASample)
{
    EXPECT_TRUE(m_engine.IsStarted());
    EXPECT_STREQ(m_engine.GetDeviceName().GetBuffer(), "default");
    // The second argument asks for preloading: the handle made with true is the one that gives the
    // shared sample its buffer, checked below.
    const int first = m_engine.CreateSound("click.wav", false);
    EXPECT_EQ(first, 1);
    const int second = m_engine.CreateSound("click.wav", true);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(m_engine.GetSampleCount(), 1);
    EXPECT_EQ(m_engine.GetSample(0)->useCount, 2);
    EXPECT_GT(m_engine.GetSample(0)->bufferId, 0);   // preloaded
    EXPECT_EQ(m_engine.CreateSound("missing.wav", false), 0);
    EXPECT_EQ(m_engine.GetSampleCount(), 1);
    const int copy = m_engine.DuplicateSound(first);
    EXPECT_EQ(copy, 3);
    EXPECT_EQ(m_engine.GetSample(0)->useCount, 3);
    EXPECT_EQ(m_engine.GetSoundLength(first), 100);

    // Releasing the last handle frees the sample; the name then makes a new sample.
    for (int id : {first, second, copy})
        m_engine.ReleaseSound(id);
    EXPECT_EQ(m_engine.GetSampleCount(), 0);
    EXPECT_FALSE(m_engine.IsValidSound(first));
    EXPECT_EQ(m_engine.CreateSound("click.wav", false), 4);
    // GetSampleCount counts the living samples, but a sample's number is not used again: the freed
    // one was 0, so the new one is found at 1.
    EXPECT_EQ(m_engine.GetSample(1)->id, 1);
}

TEST_F(NewSoundEngineTest, PlaysStopsAndRecords)
{
    TestSoundHost host;
    const int emitter = m_engine.CreateEmitter(false);
    const int sound = m_engine.CreateSound("click.wav", false);
    // 0 is what CreateSound returns on failure. Playing it counts as success with nothing to do,
    // so a caller can pass it on unchecked.
    EXPECT_TRUE(m_engine.PlaySound(emitter, 0));
    EXPECT_TRUE(m_engine.PlaySound(emitter, sound));
    EXPECT_TRUE(m_engine.IsSoundPlaying(sound));
    EXPECT_TRUE(m_engine.IsEmitterPlaying(emitter));
    EXPECT_FALSE(m_engine.PlaySound(emitter, sound));   // already playing
    EXPECT_FALSE(m_engine.PlaySound(emitter, 77));
    // Uses a duplicate so that the refusal comes from the unknown emitter 99; the first handle
    // would be refused for already playing.
    EXPECT_FALSE(m_engine.PlaySound(99, m_engine.DuplicateSound(sound)));
    // The host has the one play that started: neither sound 0 nor the three refused calls are
    // recorded.
    EXPECT_EQ(host.recorded, std::vector<std::string>{"click.wav"});
    EXPECT_TRUE(m_engine.StopSound(sound));
    EXPECT_FALSE(m_engine.IsSoundPlaying(sound));
    EXPECT_EQ(m_engine.GetPlayingCount(), 0);
    EXPECT_EQ(m_engine.GetSourcePool()->GetInUseCount(), 0);
    // Stopping a valid sound that is not playing still succeeds; an id that was never given out
    // fails.
    EXPECT_TRUE(m_engine.StopSound(sound));
    EXPECT_FALSE(m_engine.StopSound(123));
    EXPECT_TRUE(m_engine.GetEffectsManager()->RouteSource(1, -1, -1, true, false));
}

TEST_F(NewSoundEngineTest, UnloadableSampleTakesNoSource)
{
    const int emitter = m_engine.CreateEmitter(false);
    m_archive.Write("broken.wav", "RIFF\x04\0\0\0WAVE");
    // Without preloading, a handle is given out although the contents are unusable; the failure
    // shows when PlaySound has to load the sample.
    const int sound = m_engine.CreateSound("broken.wav", false);
    ASSERT_NE(sound, 0);
    EXPECT_FALSE(m_engine.PlaySound(emitter, sound));
    // A failed play must leave the pool as it was, or repeated attempts would use up its sources.
    EXPECT_EQ(m_engine.GetSourcePool()->GetInUseCount(), 0);
    EXPECT_EQ(m_engine.GetPlayingCount(), 0);
    EXPECT_EQ(m_engine.GetSoundLength(sound), -1);
}

TEST_F(NewSoundEngineTest, WatcherRetiresFinishedSounds)
{
    const int emitter = m_engine.CreateEmitter(false);
    const int sound = m_engine.CreateSound("click.wav", false);
    ASSERT_TRUE(m_engine.PlaySound(emitter, sound));
    const unsigned source = m_engine.GetSourcePool()->GetALSource(1);
    // Stopped directly in OpenAL, behind the engine's back: the engine's own entry remains until a
    // watcher tick looks at the source's state.
    alSourceStop(source);   // as if it had played to its end
    m_engine.WatcherTick();
    EXPECT_FALSE(m_engine.IsSoundPlaying(sound));
    EXPECT_TRUE(m_engine.GetEmitter(emitter)->sources.empty());
}

TEST_F(NewSoundEngineTest, FadeOfOneSecondTakesSixteenTicks)
{
    const int emitter = m_engine.CreateEmitter(false);
    m_engine.FadeEmitter(emitter, 0.0f, 1000);
    // A fade of 1000 ms from 1 to 0 is cut into 16 equal steps. 1/16 is exact in binary, so
    // fifteen steps leave 0.0625 and the sixteenth lands on 0 without rounding.
    EXPECT_FLOAT_EQ(m_engine.GetEmitter(emitter)->fadeStep, -1.0f / 16);
    for (int tick = 1; tick <= 15; ++tick) {
        m_engine.WatcherTick();
        EXPECT_FALSE(m_engine.IsEmitterFadeGainAt(emitter, 0.0f)) << tick;
    }
    m_engine.WatcherTick();
    EXPECT_TRUE(m_engine.IsEmitterFadeGainAt(emitter, 0.0f));
    EXPECT_EQ(m_engine.GetEmitter(emitter)->fadeStep, 0.0f);

    // Short fades apply at once; a volume change ends a running fade where it is.
    m_engine.FadeEmitter(emitter, 0.7f, 30);
    EXPECT_TRUE(m_engine.IsEmitterFadeGainAt(emitter, 0.7f));
    // The step is (0.1 - 0.7) / 16 = -0.0375, so one tick brings the gain to 0.6625.
    // SetEmitterVolume then clears the step and leaves the gain there.
    m_engine.FadeEmitter(emitter, 0.1f, 1000);
    m_engine.WatcherTick();
    m_engine.SetEmitterVolume(emitter, 0.5f);
    EXPECT_EQ(m_engine.GetEmitter(emitter)->fadeStep, 0.0f);
    EXPECT_NEAR(m_engine.GetEmitter(emitter)->fadeGain, 0.7f - 0.6f / 16, 1e-6);
}

TEST_F(NewSoundEngineTest, ReleasingAnEmitterStopsAllItsSounds)
{
    const int emitter = m_engine.CreateEmitter(false);
    // The clips last 0.1 s; looping keeps them from ending on their own, so it is the release that
    // stops them.
    m_engine.SetEmitterLooping(emitter, true);
    const int a = m_engine.CreateSound("click.wav", false);
    const int b = m_engine.CreateSound("other.wav", false);
    ASSERT_TRUE(m_engine.PlaySound(emitter, a));
    ASSERT_TRUE(m_engine.PlaySound(emitter, b));
    // Adds a second reference, so the first release only lowers the count and the second one
    // destroys the emitter with its sounds.
    EXPECT_EQ(m_engine.AddEmitterRef(emitter), emitter);
    m_engine.ReleaseEmitter(emitter);
    EXPECT_TRUE(m_engine.IsValidEmitter(emitter));
    m_engine.ReleaseEmitter(emitter);
    EXPECT_FALSE(m_engine.IsValidEmitter(emitter));
    EXPECT_FALSE(m_engine.IsSoundPlaying(a));
    EXPECT_FALSE(m_engine.IsSoundPlaying(b));
    EXPECT_EQ(m_engine.GetSourcePool()->GetInUseCount(), 0);
    EXPECT_EQ(m_engine.AddEmitterRef(emitter), 0);
    EXPECT_NE(m_engine.CreateEmitter(false), emitter);   // ids are never reused
}

TEST_F(NewSoundEngineTest, OwnSourceEmitterTakesTheFirstSoundSource)
{
    const int emitter = m_engine.CreateEmitter(false);
    m_engine.SetEmitterLooping(emitter, true);
    std::vector<int> sounds;
    // A handle can play only once at a time, so filling the pool takes one handle for each source.
    // The one beyond 64 shows what happens when none is free.
    for (int i = 0; i < 65; ++i)
        sounds.push_back(m_engine.CreateSound("click.wav", false));
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(m_engine.PlaySound(emitter, sounds[size_t(i)])) << i;
    EXPECT_FALSE(m_engine.PlaySound(emitter, sounds[64]));
    // An emitter with a source of its own gets one even from a full pool: it takes source 1, which
    // sounds[0] was using.
    const int own = m_engine.CreateEmitter(true);
    EXPECT_EQ(m_engine.GetEmitter(own)->sources, std::vector<int>{1});
    m_engine.WatcherTick();   // the stolen sound's entry is retired
    EXPECT_FALSE(m_engine.IsSoundPlaying(sounds[0]));
    EXPECT_TRUE(m_engine.IsSoundPlaying(sounds[1]));
    m_engine.StopAllSounds(true);
    EXPECT_EQ(m_engine.GetPlayingCount(), 0);
    // Passing true also drops the loaded data: the sample remains, as its handles do, but has no
    // buffer.
    EXPECT_EQ(m_engine.GetSample(0)->bufferId, -1);
    m_engine.ReleaseEmitter(own);
}

TEST_F(NewSoundEngineTest, GroupVolumeAndListener)
{
    const int fx = m_engine.CreateEmitter(false);
    const int ui = m_engine.CreateEmitter(false);
    m_engine.SetEmitterGroup(fx, SOUND_GROUP_EFFECTS);
    m_engine.SetEmitterGroup(ui, SOUND_GROUP_INTERFACE);
    // The groups are bits joined into a mask, so one call reaches effects and speech and passes
    // over the interface emitter.
    m_engine.SetGroupVolume(SOUND_GROUP_EFFECTS | SOUND_GROUP_SPEECH, 0.25f);
    EXPECT_EQ(m_engine.GetEmitter(fx)->volume, 0.25f);
    EXPECT_EQ(m_engine.GetEmitter(ui)->volume, 1.0f);

    const float position[3] = {1, 2, 3};
    m_engine.SetListenerPosition(position);
    EXPECT_TRUE(m_engine.ApplyListener());
    float got[3] = {};
    alGetListenerfv(AL_POSITION, got);
    EXPECT_EQ(got[2], 3.0f);
    EXPECT_TRUE(m_engine.ResetListener());
    alGetListenerfv(AL_POSITION, got);
    EXPECT_EQ(got[2], 0.0f);
}

// The argument is the address of an int that must live for as long as the callback can still be
// called.
void CountCall(void* argument)
{
    ++*static_cast<int*>(argument);
}

TEST_F(NewSoundEngineTest, ShutdownCallsCallbacksAndKeepsIds)
{
    int calls = 0, removedCalls = 0;
    m_engine.AddShutdownCallback(CountCall, &calls);
    const int removed = m_engine.AddShutdownCallback(CountCall, &removedCalls);
    m_engine.RemoveShutdownCallback(removed);
    m_engine.RemoveShutdownCallback(42);
    const int emitter = m_engine.CreateEmitter(false);
    const int sound = m_engine.CreateSound("click.wav", false);
    ASSERT_TRUE(m_engine.PlaySound(emitter, sound));
    m_engine.Shutdown();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(removedCalls, 0);
    EXPECT_FALSE(m_engine.IsStarted());
    EXPECT_FALSE(m_engine.IsSoundPlaying(sound));
    EXPECT_TRUE(m_engine.PlaySound(emitter, sound));   // not started: nothing to do
    // A second shutdown finds the engine already stopped and calls nobody, so calls stays at 1.
    m_engine.Shutdown();
    EXPECT_EQ(calls, 1);

    // Choosing a device also starts the engine again, which is why Init is refused at the end. The
    // handles made before the shutdown play on the new device under their old ids.
    EXPECT_TRUE(m_engine.UseSoftwareDevice());   // no such device here: the default serves
    EXPECT_EQ(m_engine.GetDeviceMode(), 1);
    EXPECT_TRUE(m_engine.IsValidSound(sound));
    EXPECT_TRUE(m_engine.PlaySound(emitter, sound));
    EXPECT_FALSE(m_engine.Init(nullptr));   // already started
}

TEST(NewSoundEngine, WatcherThreadEndsWithinAPeriod)
{
    SoundArchive archive;
    NewSoundEngine engine;
    // The watcher switch is left alone here, so Init starts the real thread and nobody ticks by
    // hand.
    ASSERT_TRUE(engine.Init(nullptr));
    const int emitter = engine.CreateEmitter(false);
    engine.FadeEmitter(emitter, 0.0f, 120);
    // Polls for at most 100 * 20 ms = 2 s, far beyond the 120 ms fade, so a slow machine passes
    // and a dead thread still ends the wait.
    for (int i = 0; i < 100 && !engine.IsEmitterFadeGainAt(emitter, 0.0f); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(engine.IsEmitterFadeGainAt(emitter, 0.0f));
    const auto before = std::chrono::steady_clock::now();
    engine.Shutdown();
    // Stopping wakes the watcher at once, so shutting down takes about one period at most; the
    // bound leaves room for the device to close on a loaded machine (81 ms seen with eight busy
    // cores). A watcher that missed its stop would keep the caller waiting for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - before,
              std::chrono::milliseconds(4 * NewSoundEngine::WATCHER_PERIOD_MS));
}

// Without any device: Init fails with a logged reason and every call is a harmless no-op. Runs in a
// fresh process so that OpenAL reads the missing driver before anything else opens a device.
TEST(NewSoundEngineDeathTest, WithoutADeviceEverythingIsSilent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child gathers its checks in ok and reports them through its exit code, since an EXPECT
    // failing there would not reach the parent. Without a device, creating a sound gives 0, while
    // playing and applying count as done.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            SoundLog log;
            SoundArchive archive;
            NewSoundEngine engine;
            bool ok = !engine.Init(nullptr) && !engine.IsStarted() && log.Contains("Unable to open sound device");
            ok = ok && std::string(engine.GetDeviceName().GetBuffer()) == "none";
            const int emitter = engine.CreateEmitter(true);
            ok = ok && engine.CreateSound("x.wav", false) == 0 && engine.PlaySound(emitter, 1);
            ok = ok && engine.ApplyListener() && engine.ResetListener() && engine.ApplyEmitter(emitter);
            ok = ok && !engine.UseHardwareDevice() && engine.GetDeviceMode() == 0;
            engine.StopAllSounds(true);
            engine.Shutdown();
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
