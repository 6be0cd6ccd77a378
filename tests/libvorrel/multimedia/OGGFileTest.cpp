// Ogg Vorbis files made with libvorbisenc, decoded through the global archive.

#include "libvorrel/multimedia/OGGFile.h"

#include "SoundFixtures.h"
#include "olk/CFatVirtualFileSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(OGGFile, FormatFollowsTheChannels)
{
    SoundArchive archive;
    archive.Write("stereo.ogg", MakeSineOgg(2, 44100, 440, 1.0));
    archive.Write("mono.ogg", MakeSineOgg(1, 22050, 440, 2.5));
    struct Case { const char* name; int format; int rate; int seconds; };
    // Lengths are in whole seconds, rounded down: 2.5 s of mono gives 2.
    for (const Case& c : {Case{"stereo.ogg", SOUND_FORMAT_STEREO16, 44100, 1},
                          Case{"mono.ogg", SOUND_FORMAT_MONO16, 22050, 2}}) {
        SCOPED_TRACE(c.name);
        OGGFile file(olk::g_vfs, c.name);
        ASSERT_TRUE(file.Open(true));
        EXPECT_EQ(file.GetFormat(), c.format);
        EXPECT_EQ(file.GetFrequency(), c.rate);
        EXPECT_EQ(file.GetLengthSeconds(), c.seconds);
        // An Ogg file refuses to be loaded whole, and the refusal must not use up any of the
        // stream, as the remaining time shows.
        EXPECT_FALSE(file.LoadWhole());
        EXPECT_EQ(file.GetRemainingSeconds(), c.seconds);
    }
}

TEST(OGGFile, ReadsWholeBuffersToTheEndAndRewinds)
{
    SoundArchive archive;
    // That is 2 s * 44100 frames * 2 channels * 2 bytes. Reads of 131072 bytes therefore come out
    // as two full ones and a last one of 90656, then 0.
    archive.Write("s.ogg", MakeSineOgg(2, 44100, 440, 2.0));   // 352,800 decoded bytes
    OGGFile file(olk::g_vfs, "s.ogg");
    ASSERT_TRUE(file.Open(true));
    std::vector<uint8_t> first(131072), buffer(131072);
    EXPECT_EQ(file.Read(first.data(), 131072), 131072u);
    EXPECT_EQ(file.Read(buffer.data(), 131072), 131072u);
    const unsigned last = file.Read(buffer.data(), 131072);
    EXPECT_EQ(last, 352800u - 2 * 131072u);
    EXPECT_EQ(file.Read(buffer.data(), 131072), 0u);
    // Rewinding also has to undo the end reached above; comparing with the first buffer shows that
    // decoding starts from the beginning again.
    file.Rewind();
    EXPECT_EQ(file.Read(buffer.data(), 131072), 131072u);
    EXPECT_EQ(buffer, first);
    file.Close();
    file.Close();
    EXPECT_EQ(file.Read(buffer.data(), 131072), 0u);
}

TEST(OGGFile, CraftedFilesFailOrEndEarly)
{
    SoundArchive archive;
    SoundLog log;
    const std::string good = MakeSineOgg(1, 8000, 440, 3.0);
    archive.Write("junk.ogg", std::string(5000, 'x'));
    // 60 bytes cut the file off inside its headers, whereas half the file keeps them and loses
    // sound.
    archive.Write("head.ogg", good.substr(0, 60));
    archive.Write("cut.ogg", good.substr(0, good.size() / 2));
    std::string holed = good;
    for (size_t i = holed.size() / 3; i < holed.size() / 3 + 300; ++i)
        holed[i] = char(i);
    archive.Write("holed.ogg", holed);

    for (const char* name : {"junk.ogg", "head.ogg"}) {
        OGGFile file(olk::g_vfs, name);
        // Open(false) leaves the header unread, so even junk opens; ParseHeader is the step that
        // looks at the contents.
        ASSERT_TRUE(file.Open(false));
        EXPECT_FALSE(file.ParseHeader()) << name;
        std::vector<uint8_t> buffer(4096);
        EXPECT_EQ(file.Read(buffer.data(), 4096), 0u);
    }
    EXPECT_TRUE(log.Contains("junk.ogg\": not an ogg vorbis file"));
    for (const char* name : {"cut.ogg", "holed.ogg"}) {
        OGGFile file(olk::g_vfs, name);
        ASSERT_TRUE(file.Open(true)) << name;
        std::vector<uint8_t> buffer(131072);
        unsigned total = 0;
        // 3 s * 8000 * 2 bytes is 48,000, less than one buffer, so a read of 0 should come early;
        // the limit of 100 stops a decoder that keeps returning data.
        for (int i = 0; i < 100; ++i) {
            const unsigned got = file.Read(buffer.data(), 131072);
            if (got == 0)
                break;
            total += got;
        }
        EXPECT_LE(total, 48000u) << name;   // never more than the whole stream
    }
    // ParseHeader must fail when no Open came before it.
    OGGFile unopened(olk::g_vfs, "junk.ogg");
    EXPECT_FALSE(unopened.ParseHeader());
}

} // namespace
