// WAV files on the global archive: header parse from the open file and from memory, lengths, info
// text, reading and rewinding, and crafted files that must fail without reading past their end.

#include "libvorrel/multimedia/WAVFile.h"

#include "SoundFixtures.h"
#include "olk/ByteIO.h"
#include "olk/CFatVirtualFileSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Both parses of one file image: streamed header and whole load.
struct Parsed
{
    bool header = false;
    bool whole = false;
    int format = 0;
    unsigned dataSize = 0;
};

// Runs the same bytes through both ways of loading. Format and size are copied even when the
// header parse fails, so a caller can check what a rejected file leaves behind; the two parses are
// compared only when the whole load succeeds.
Parsed ParseBoth(SoundArchive& archive, const std::string& bytes)
{
    archive.Write("t.wav", bytes);
    Parsed result;
    WAVFile streamed(olk::g_vfs, "t.wav");
    if (streamed.Open(false))
        result.header = streamed.ParseHeader();
    result.format = streamed.GetFormat();
    result.dataSize = streamed.GetDataSize();
    WAVFile whole(olk::g_vfs, "t.wav");
    result.whole = whole.LoadWhole();
    if (result.whole) {
        EXPECT_EQ(whole.GetFormat(), result.format);
        EXPECT_EQ(whole.GetDataSize(), result.dataSize);
    }
    return result;
}

TEST(WAVFile, OneSecondOfStereo16)
{
    SoundArchive archive;
    archive.Write("one.wav", MakeWav({}));
    WAVFile file(olk::g_vfs, "one.wav");
    ASSERT_TRUE(file.Exists());
    ASSERT_TRUE(file.Open(true));
    EXPECT_EQ(file.GetFormat(), SOUND_FORMAT_STEREO16);
    EXPECT_EQ(file.GetFrequency(), 44100);
    EXPECT_EQ(file.GetDataSize(), 176400u);
    EXPECT_EQ(file.GetLengthSeconds(), 1);
    EXPECT_EQ(file.GetLengthMs(), 1000);
    EXPECT_EQ(file.GetRemainingSeconds(), 1);
    EXPECT_TRUE(file.IsStereo());
    EXPECT_TRUE(file.Is16Bit());
    EXPECT_FALSE(file.IsMono());
    olk::CAString info;
    file.GetInfo(info);
    EXPECT_STREQ(info.GetBuffer(), "file name: one.wav\ndata size: 176400 B\nfrequency: 44100 Hz\ntime: 0:1\n");
}

TEST(WAVFile, InfoOfLongFileHasUnpaddedMinutesAndSeconds)
{
    SoundArchive archive;
    WavFormat format;
    format.channels = 1;
    format.bits = 8;
    format.rate = 8000;
    // One byte a frame at 8,000 Hz makes 1,000,000 bytes last 125 s, which is 2 minutes and 5
    // seconds, printed as 2:5.
    format.dataBytes = 8000 * 125;
    archive.Write("long.wav", MakeWav(format));
    WAVFile file(olk::g_vfs, "long.wav");
    ASSERT_TRUE(file.Open(true));
    EXPECT_EQ(file.GetFormat(), SOUND_FORMAT_MONO8);
    EXPECT_EQ(file.GetLengthSeconds(), 125);
    olk::CAString info;
    file.GetInfo(info);
    EXPECT_NE(std::string(info.GetBuffer()).find("time: 2:5\n"), std::string::npos);
}

TEST(WAVFile, FormatsFromTheFormatChunk)
{
    struct Case { uint16_t tag, channels, bits; int format; bool ok; };
    // Of these, only tag 1 with one or two channels of 8 or 16 bits is accepted; a rejected format
    // must also read back as 0.
    const Case cases[] = {
        {1, 1, 8, SOUND_FORMAT_MONO8, true},     {1, 1, 16, SOUND_FORMAT_MONO16, true},
        {1, 2, 8, SOUND_FORMAT_STEREO8, true},   {1, 2, 16, SOUND_FORMAT_STEREO16, true},
        {1, 2, 24, 0, false},                    {1, 3, 16, 0, false},
        {3, 2, 32, 0, false},                    {0xFFFE, 2, 16, 0, false},
    };
    SoundArchive archive;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << "/" << c.channels << "/" << c.bits);
        WavFormat format;
        format.tag = c.tag;
        format.channels = c.channels;
        format.bits = c.bits;
        // 600 bytes are a whole number of frames in every case, from 600 of 1 byte to 75 of 8
        // bytes, so a refusal can't come from a partial frame.
        format.dataBytes = 600;
        const Parsed parsed = ParseBoth(archive, MakeWav(format));
        EXPECT_EQ(parsed.format, c.format);
        EXPECT_EQ(parsed.header, c.ok);
        EXPECT_EQ(parsed.whole, c.ok);
    }
}

TEST(WAVFile, ExtensibleFourBitFollowsTheLibrary)
{
    // Without a known IMA4 format name the file is not playable; with one it is IMA4.
    SoundArchive archive;
    WavFormat format;
    format.tag = 0xFFFE;
    format.channels = 1;
    format.bits = 4;
    format.dataBytes = 512;
    const Parsed parsed = ParseBoth(archive, MakeWav(format));
    // Either result passes, but the format has to agree with it, so the test doesn't depend on
    // which formats the installed OpenAL library knows.
    if (parsed.header)
        EXPECT_EQ(parsed.format, SOUND_FORMAT_MONO_IMA4);
    else
        EXPECT_EQ(parsed.format, 0);
}

TEST(WAVFile, OddChunkBeforeDataIsSkippedWithItsPad)
{
    SoundArchive archive;
    WavFormat format;
    format.dataBytes = 400;
    // Three bytes are an odd length, so a pad byte follows them; a parser that ignored it would
    // look for the next chunk one byte too early.
    format.chunkBeforeData = "odd";
    format.loops = 2;
    archive.Write("odd.wav", MakeWav(format));
    WAVFile file(olk::g_vfs, "odd.wav");
    ASSERT_TRUE(file.Open(true));
    EXPECT_EQ(file.GetDataSize(), 400u);
    EXPECT_TRUE(file.IsLooped());
    std::vector<uint8_t> bytes(400);
    ASSERT_EQ(file.Read(bytes.data(), 400), 400u);
    // The data pattern is i * 7 cut to a byte, so byte 37 is 259 - 256 = 3, and a read that starts
    // one byte off fails at once.
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], uint8_t(i * 7)) << i;

    WAVFile whole(olk::g_vfs, "odd.wav");
    ASSERT_TRUE(whole.LoadWhole());
    ASSERT_NE(whole.GetData(), nullptr);
    EXPECT_EQ(whole.GetData()[399], uint8_t(399 * 7));
}

TEST(WAVFile, ReadStopsAtTheEndUntilRewind)
{
    SoundArchive archive;
    WavFormat format;
    format.dataBytes = 1000;
    archive.Write("r.wav", MakeWav(format));
    WAVFile file(olk::g_vfs, "r.wav");
    ASSERT_TRUE(file.Open(true));
    std::vector<uint8_t> buffer(700);
    EXPECT_EQ(file.Read(buffer.data(), 700), 700u);
    // Only 1,000 - 700 = 300 bytes are left, and the read after that gets none.
    EXPECT_EQ(file.Read(buffer.data(), 700), 300u);
    EXPECT_EQ(file.Read(buffer.data(), 700), 0u);
    file.Rewind();
    EXPECT_EQ(file.Read(buffer.data(), 700), 700u);
    // 7 is the second data byte, so Rewind went back to the start of the samples and not of the
    // file. It can't be left over from before, when this place held 701 * 7 cut to a byte, 43.
    EXPECT_EQ(buffer[1], 7);
    file.Close();
    EXPECT_EQ(file.Read(buffer.data(), 700), 0u);
}

TEST(WAVFile, CraftedFilesFail)
{
    const std::string good = MakeWav({});
    std::string bigData = good;
    // With no extra chunks the RIFF size is at offset 4, the fmt size at 16, the data tag at 36
    // and its size at 40; the patches and cuts below depend on that layout.
    olk::StoreU32LE(reinterpret_cast<uint8_t*>(bigData.data()) + 40, 0xFFFFFFF0u);   // data size
    std::string hugeRiff = good;
    olk::StoreU32LE(reinterpret_cast<uint8_t*>(hugeRiff.data()) + 4, 0xFFFFFFFFu);
    std::string shortFmt = good;
    olk::StoreU32LE(reinterpret_cast<uint8_t*>(shortFmt.data()) + 16, 4);
    struct Case { const char* name; std::string bytes; };
    // Cutting at 1,000 loses most of the declared 176,400 data bytes, a RIFF size of 4 covers just
    // the WAVE tag, and joining at 36 puts data straight after the header. The explicit length 4
    // keeps the zero bytes of the size field, which would otherwise end the string.
    const Case cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 12)},
        {"truncated data", good.substr(0, 1000)},
        {"data size past end", bigData},
        {"riff size 4", good.substr(0, 4) + std::string("\x04\0\0\0", 4) + good.substr(8)},
        {"short fmt", shortFmt},
        {"no fmt", good.substr(0, 12) + good.substr(36)},
    };
    SoundArchive archive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = ParseBoth(archive, c.bytes);
        EXPECT_FALSE(parsed.header);
        EXPECT_FALSE(parsed.whole);
    }
    // A RIFF size larger than the file is bounded by the bytes present: the chunks still read.
    const Parsed parsed = ParseBoth(archive, hugeRiff);
    EXPECT_TRUE(parsed.header);
    EXPECT_TRUE(parsed.whole);
}

TEST(WAVFile, MissingFileFailsToOpen)
{
    SoundArchive archive;
    WAVFile file(olk::g_vfs, "none.wav");
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.Open(true));
    EXPECT_FALSE(file.LoadWhole());
    EXPECT_FALSE(file.ParseHeader());
    // Even an empty range at a null pointer has to come back as a plain failure.
    EXPECT_FALSE(file.ParseMemory(nullptr, 0, true));
}

} // namespace
