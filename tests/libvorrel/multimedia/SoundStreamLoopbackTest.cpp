// Sound streams mixed on OpenAL Soft's loopback device: the test renders the mix itself, 100 ms at
// a time, and runs a refill pass after each piece, so time advances only by hand and the rendered
// samples can be inspected.

#include "libvorrel/multimedia/SoundStream.h"

#include "libvorrel/multimedia/MusicFile.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "SoundFixtures.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int PIECE = RATE / 10;   // frames rendered between refill passes

// The power of one frequency in a block of samples (Goertzel).
double PowerAt(const std::vector<double>& samples, size_t from, size_t count, double hz)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / RATE);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = from; i < from + count; ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

class SoundStreamLoopback : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            GTEST_SKIP() << "OpenAL without ALC_SOFT_loopback";
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        ASSERT_NE(openLoopback, nullptr);
        ASSERT_NE(m_render, nullptr);
        m_device = openLoopback(nullptr);
        ASSERT_NE(m_device, nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                     ALC_FREQUENCY, RATE, 0};
        m_engine.SetWatcherThread(false);
        ASSERT_TRUE(m_engine.InitOnDevice(m_device, attributes));
        m_streams.SetRefillThread(false);
        m_streams.Start(&m_engine, false);
        m_emitter = m_engine.CreateEmitter(true);
    }
    void TearDown() override
    {
        m_streams.Stop(true);
        m_engine.ReleaseEmitter(m_emitter);
        m_engine.Shutdown();
        // The engine leaves the caller's device open: closing it is ours, and it succeeds once.
        if (m_device) {
            EXPECT_TRUE(alcCloseDevice(m_device));
        }
    }

    // Renders seconds of the mix in pieces with a refill pass after each; the left channel as
    // doubles, and whether the stream's source played through every piece.
    std::vector<double> Render(double seconds, bool* playedThrough = nullptr)
    {
        std::vector<double> left;
        std::vector<ALshort> piece(size_t(PIECE) * 2);
        const int pieces = int(std::lround(seconds * 10));
        for (int p = 0; p < pieces; ++p) {
            m_render(m_device, piece.data(), PIECE);
            for (int i = 0; i < PIECE; ++i)
                left.push_back(piece[size_t(i) * 2]);
            if (playedThrough && !m_engine.IsEmitterPlaying(m_emitter))
                *playedThrough = false;
            m_streams.RefillPass();
        }
        return left;
    }

    SoundLog m_log;
    SoundArchive m_archive;
    ALCdevice* m_device = nullptr;
    LPALCRENDERSAMPLESSOFT m_render = nullptr;
    NewSoundEngine m_engine;
    SoundStreamManager m_streams;
    int m_emitter = -1;
};

const double OTHER_TONES[] = {220, 330, 550, 660, 880, 1320};

} // namespace

TEST_F(SoundStreamLoopback, EngineRunsOnTheCallersDevice)
{
    EXPECT_TRUE(m_engine.IsStarted());
    EXPECT_EQ(alcGetContextsDevice(alcGetCurrentContext()), m_device);
    ALCint frequency = 0;
    alcGetIntegerv(m_device, ALC_FREQUENCY, 1, &frequency);
    EXPECT_EQ(frequency, RATE);
    EXPECT_FALSE(m_engine.InitOnDevice(m_device, nullptr));   // already started
    NewSoundEngine other;
    EXPECT_FALSE(other.InitOnDevice(nullptr, nullptr));
}

TEST_F(SoundStreamLoopback, StereoOggPeaksAt440HzForTheFilesSpanThenFallsSilent)
{
    m_archive.Write("tone.ogg", MakeSineOgg(2, RATE, 440, 2.0));
    const int id = m_streams.OpenStream("tone.ogg");
    ASSERT_GT(id, 0);
    m_streams.PlayStream(id, m_emitter);
    ASSERT_TRUE(m_streams.IsStreamPlaying(id));
    const SoundStream* stream = m_streams.GetStream(id);
    ASSERT_NE(stream->decoder, nullptr);
    EXPECT_EQ(stream->decoder->GetFormat(), AL_FORMAT_STEREO16);
    EXPECT_EQ(stream->decoder->GetFrequency(), RATE);
    ALint frequency = 0, channels = 0, bits = 0;
    alGetBufferi(stream->ring[0], AL_FREQUENCY, &frequency);
    alGetBufferi(stream->ring[0], AL_CHANNELS, &channels);
    alGetBufferi(stream->ring[0], AL_BITS, &bits);
    EXPECT_EQ(frequency, RATE);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, 16);

    const std::vector<double> mix = Render(2.5);
    // Every 100 ms inside the file's two seconds is a loud 440 Hz tone and nothing else.
    for (size_t from = PIECE; from + PIECE <= size_t(RATE) * 19 / 10; from += PIECE) {
        SCOPED_TRACE(from);
        const double tone = PowerAt(mix, from, PIECE, 440);
        for (double other : OTHER_TONES)
            EXPECT_GT(tone, 1000.0 * PowerAt(mix, from, PIECE, other)) << other;
        const double peak = *std::max_element(mix.begin() + long(from), mix.begin() + long(from + PIECE));
        EXPECT_GT(peak, 4000.0);
    }
    // After it, the source has run dry.
    for (size_t i = size_t(RATE) * 21 / 10; i < mix.size(); ++i)
        ASSERT_LT(std::abs(mix[i]), 8.0) << i;
}

TEST_F(SoundStreamLoopback, ShortLoopPlaysWithoutAGap)
{
    // A quarter second is 110 whole periods: the loop joins the sine without a jump.
    m_archive.Write("loop.ogg", MakeSineOgg(2, RATE, 440, 0.25));
    const int id = m_streams.OpenStream("loop.ogg");
    m_streams.SetStreamLooping(id, true);
    m_streams.PlayStream(id, m_emitter);

    bool playedThrough = true;
    const std::vector<double> mix = Render(4.0);   // the ring holds 2.5 s: refills carry the rest
    EXPECT_TRUE(playedThrough);
    EXPECT_TRUE(m_streams.IsStreamPlaying(id));

    // A gap shows as a run of quiet samples longer than a sine's zero crossing lasts.
    const double amplitude = *std::max_element(mix.begin(), mix.end());
    ASSERT_GT(amplitude, 4000.0);
    int quietRun = 0;
    int longestQuietRun = 0;
    for (size_t i = size_t(RATE) / 50; i < mix.size(); ++i) {
        quietRun = std::abs(mix[i]) < amplitude * 0.05 ? quietRun + 1 : 0;
        longestQuietRun = std::max(longestQuietRun, quietRun);
    }
    EXPECT_LE(longestQuietRun, 3);
    for (size_t from = PIECE; from + PIECE <= mix.size(); from += PIECE) {
        SCOPED_TRACE(from);
        const double tone = PowerAt(mix, from, PIECE, 440);
        for (double other : OTHER_TONES)
            EXPECT_GT(tone, 1000.0 * PowerAt(mix, from, PIECE, other)) << other;
    }
}
