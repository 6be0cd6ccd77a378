// The source and buffer pools on OpenAL Soft's null device: limits, stealing by priority, reuse,
// sharing by file name and least-recently-used eviction.

#include "libvorrel/multimedia/HWBuffersManager.h"
#include "libvorrel/multimedia/HWSourcesManager.h"

#include "SoundFixtures.h"
#include "olk/CFatVirtualFileSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

namespace {

// A current OpenAL context on the default (null) device.
class ALContext
{
public:
    ALContext()
    {
        m_device = alcOpenDevice(nullptr);
        m_context = m_device ? alcCreateContext(m_device, nullptr) : nullptr;
        if (m_context)
            alcMakeContextCurrent(m_context);
    }
    ~ALContext()
    {
        alcMakeContextCurrent(nullptr);
        if (m_context)
            alcDestroyContext(m_context);
        if (m_device)
            alcCloseDevice(m_device);
    }
    bool Ok() const { return m_context != nullptr; }

private:
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
};

TEST(HWSourcesManager, SixtyFifthSoundGetsNoneAndAnOwnSourceStealsTheFirst)
{
    ALContext al;
    ASSERT_TRUE(al.Ok());
    HWSourcesManager pool;
    pool.Init();
    for (int i = 1; i <= 64; ++i)
        ASSERT_EQ(pool.Acquire(2), i);
    EXPECT_EQ(pool.GetInUseCount(), 64);
    EXPECT_EQ(pool.Acquire(2), -1);
    const unsigned firstName = pool.GetALSource(1);
    EXPECT_EQ(pool.Acquire(4), 1);
    EXPECT_EQ(pool.GetALSource(1), firstName);
    EXPECT_EQ(pool.GetSource(1)->priority, 2);   // keeps the priority it was generated with
    // The taken source keeps priority 2, so the next request of priority 4 takes it again.
    EXPECT_EQ(pool.Acquire(4), 1);
    EXPECT_EQ(pool.GetInUseCount(), 64);
}

TEST(HWSourcesManager, FreedSourceIsReusedWithoutANewOne)
{
    ALContext al;
    ASSERT_TRUE(al.Ok());
    HWSourcesManager pool;
    pool.Init();
    const int a = pool.Acquire(2);
    const int b = pool.Acquire(2);
    const unsigned nameA = pool.GetALSource(a);
    pool.Release(a);
    EXPECT_EQ(pool.GetInUseCount(), 1);
    EXPECT_EQ(pool.Acquire(2), a);
    EXPECT_EQ(pool.GetALSource(a), nameA);
    EXPECT_EQ(pool.GetSourceCount(), 3);
    ASSERT_TRUE(pool.Play(b));
    pool.StopAndKeep(b);
    EXPECT_TRUE(pool.GetSource(b)->inUse);
    EXPECT_EQ(pool.GetInUseCount(), 2);
    EXPECT_FALSE(pool.IsPlaying(b));
    EXPECT_EQ(pool.GetProcessedBuffers(b), 0);
    EXPECT_FALSE(pool.SetGain(99, 1.0f));
    EXPECT_TRUE(pool.Play(0));   // the stub is no source: nothing to do
}

TEST(HWBuffersManager, SharesByNameAndEvictsLeastRecentlyUnused)
{
    ALContext al;
    ASSERT_TRUE(al.Ok());
    SoundArchive archive;
    WavFormat format;
    format.channels = 1;
    format.bits = 8;
    format.rate = 22050;
    format.dataBytes = 4000000;
    const std::string big = MakeWav(format);
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
        archive.Write(name, big);

    HWBuffersManager pool;
    EXPECT_TRUE(pool.IsValid(0));
    EXPECT_EQ(pool.GetALBuffer(0), 0u);
    const int a = pool.Load("a.wav");
    ASSERT_EQ(a, 1);
    EXPECT_EQ(pool.Load("a.wav"), a);
    EXPECT_EQ(pool.GetBuffers().size(), 1u);
    const int b = pool.Load("b.wav");
    pool.Use(a);   // a to the front, in use
    const int c = pool.Load("c.wav");   // over budget: b, at the back and unused, goes
    EXPECT_FALSE(pool.IsValid(b));
    EXPECT_TRUE(pool.IsValid(a));
    EXPECT_TRUE(pool.IsValid(c));
    pool.Use(c);
    pool.Unuse(c);
    pool.Use(a);
    const int d = pool.Load("d.wav");   // c is at the back again after a was used
    EXPECT_FALSE(pool.IsValid(c));
    pool.Use(d);
    const int e = pool.Load("e.wav");   // the back is in use: nothing goes, e comes anyway
    EXPECT_TRUE(pool.IsValid(a));
    EXPECT_TRUE(pool.IsValid(d));
    EXPECT_TRUE(pool.IsValid(e));
    EXPECT_EQ(pool.GetTotalSize(), 12000000);
    pool.Delete(e);
    EXPECT_FALSE(pool.IsValid(e));
    EXPECT_EQ(pool.GetTotalSize(), 8000000);
}

TEST(HWBuffersManager, UnreadableFileGivesZero)
{
    ALContext al;
    ASSERT_TRUE(al.Ok());
    SoundArchive archive;
    archive.Write("bad.wav", "RIFF\x10\0\0\0WAVEjunkjunk");
    HWBuffersManager pool;
    EXPECT_EQ(pool.Load("bad.wav"), 0);
    EXPECT_EQ(pool.Load("missing.wav"), 0);
    EXPECT_TRUE(pool.GetBuffers().empty());
}

} // namespace
