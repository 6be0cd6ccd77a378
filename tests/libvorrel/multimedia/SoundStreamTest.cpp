// Sound streams on OpenAL Soft's null device with the refill pass stepped by hand, and one run of
// the real refill thread.

#include "libvorrel/multimedia/SoundStream.h"

#include "libvorrel/multimedia/NewSoundEngine.h"
#include "SoundFixtures.h"
#include "olk/CFatVirtualFileSystem.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class SoundStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both worker threads are switched off before Init and Start, so a refill pass runs only
        // where a test calls RefillPass.
        m_engine.SetWatcherThread(false);
        ASSERT_TRUE(m_engine.Init(nullptr));
        m_streams.SetRefillThread(false);
        m_streams.Start(&m_engine, false);
        m_emitter = m_engine.CreateEmitter(true);
    }
    // googletest runs this even when SetUp stopped at a failed assertion, and then ReleaseEmitter
    // is handed the initial -1. The streams stop first because they play through the emitter.
    void TearDown() override
    {
        m_streams.Stop(true);
        m_engine.ReleaseEmitter(m_emitter);
    }

    int Queued()
    {
        // AL_BUFFERS_QUEUED counts every buffer attached to the source, including those already
        // played but not yet unqueued.
        ALint queued = 0;
        alGetSourcei(m_engine.GetEmitterALSource(m_emitter), AL_BUFFERS_QUEUED, &queued);
        return queued;
    }

    SoundLog m_log;
    SoundArchive m_archive;
    NewSoundEngine m_engine;
    SoundStreamManager m_streams;
    int m_emitter = -1;
};

TEST_F(SoundStreamTest, MissingFileGivesZeroAndIsReported)
{
    EXPECT_EQ(m_streams.OpenStream("x.ogg"), 0);
    EXPECT_TRUE(m_log.Contains("x.ogg: stream file doesn't exist"));
    // Zero is what the failed open returned, so playing it must do nothing.
    m_streams.PlayStream(0, m_emitter);
    EXPECT_FALSE(m_streams.IsStreamPlaying(0));
}

TEST_F(SoundStreamTest, ShortFileQueuesOnlyBuffersWithData)
{
    m_archive.Write("short.ogg", MakeSineOgg(2, 44100, 440, 1.0));   // 176,400 bytes: two buffers
    const int id = m_streams.OpenStream("short.ogg");
    EXPECT_EQ(id, 1);
    m_streams.PlayStream(id, m_emitter);
    EXPECT_TRUE(m_streams.IsStreamPlaying(id));
    EXPECT_EQ(Queued(), 2);
    EXPECT_FALSE(m_streams.GetStream(id)->decoder == nullptr);
    // Playing again while playing changes nothing.
    m_streams.PlayStream(id, m_emitter);
    EXPECT_EQ(Queued(), 2);

    // Stopping must take the buffers off the source and drop the decoder, not merely pause: the
    // queue reads 0 and the pointer is null again.
    m_streams.StopStream(id);
    EXPECT_FALSE(m_streams.IsStreamPlaying(id));
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(m_streams.GetStream(id)->decoder, nullptr);
}

TEST_F(SoundStreamTest, LoopingShortFileFillsTheWholeRing)
{
    m_archive.Write("loop.wav", MakeSineWav(2, 44100, 440, 0.5));
    const int id = m_streams.OpenStream("loop.wav");
    m_streams.SetStreamLooping(id, true);
    m_streams.PlayStream(id, m_emitter);
    // Half a second is 22,050 frames of 4 bytes, 88,200 in all, half of what gave two buffers in
    // the test above; ten are reached only because decoding starts over at the end of the file.
    EXPECT_EQ(Queued(), 10);
}

TEST_F(SoundStreamTest, StopAndStartKeepIdsWithAFreshRing)
{
    m_archive.Write("a.wav", MakeSineWav(1, 22050, 440, 0.2));
    const int id = m_streams.OpenStream("a.wav");
    // Passing false keeps the stream entry, so GetStream still finds it, while its ring is gone
    // until Start makes a new one.
    m_streams.Stop(false);
    EXPECT_FALSE(m_streams.GetStream(id)->ringMade);
    m_streams.Start(&m_engine, true);
    EXPECT_TRUE(m_streams.GetStream(id)->ringMade);
    m_streams.PlayStream(id, m_emitter);
    EXPECT_TRUE(m_streams.IsStreamPlaying(id));
    m_streams.CloseStream(id);
    EXPECT_EQ(m_streams.GetStream(id), nullptr);
    // The closed id isn't handed out again, even for the same file: if it was 1, the next is 2.
    EXPECT_EQ(m_streams.OpenStream("a.wav"), id + 1);
}

TEST_F(SoundStreamTest, UndecodableFileDoesNotPlay)
{
    m_archive.Write("bad.ogg", std::string(3000, 'z'));
    m_archive.Write("tune.mp3", "ID3");
    const int bad = m_streams.OpenStream("bad.ogg");
    const int other = m_streams.OpenStream("tune.mp3");
    m_streams.PlayStream(bad, m_emitter);
    m_streams.PlayStream(other, m_emitter);
    m_streams.RefillPass();
    EXPECT_FALSE(m_streams.IsStreamPlaying(bad));
    EXPECT_FALSE(m_streams.IsStreamPlaying(other));
}

TEST(SoundStreamManager, RefillThreadEndsAShortStreamAndStopsPromptly)
{
    SoundArchive archive;
    NewSoundEngine engine;
    ASSERT_TRUE(engine.Init(nullptr));
    archive.Write("blip.wav", MakeSineWav(1, 44100, 440, 0.05));
    SoundStreamManager streams;
    streams.Start(&engine, false);
    const int emitter = engine.CreateEmitter(true);
    const int id = streams.OpenStream("blip.wav");
    streams.PlayStream(id, emitter);
    // Waits at most 100 * 20 ms = 2 s for a 50 ms sound, and leaves as soon as the refill thread
    // has ended the stream.
    for (int i = 0; i < 100 && streams.IsStreamPlaying(id); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(streams.IsStreamPlaying(id));
    const auto before = std::chrono::steady_clock::now();
    streams.Stop(true);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    engine.ReleaseEmitter(emitter);
}

} // namespace
