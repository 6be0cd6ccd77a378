/*
 * Encodes a tiny Theora clip at run time, stores it in a test archive and plays it through a video
 * texture, checking which frame is uploaded when and what colours come out. In most cases decoder
 * threads are off and the wall clock is a variable, so a case calls DecodePass until a frame waits
 * and then moves the clock until Advance uploads it. The fixture holds the archive, the managers
 * and the clock hook; the clip definitions are short texts rewritten for each video. Further cases
 * cover the real decoder thread, damaged streams, and audio tied to the life of the sound engine.
 */
#include "libvorrel/render/texanim/TexAnimVideoOgg.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/render/ImageFixtures.h"
#include "tests/libvorrel/render/LogCapture.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace fixtures;

namespace {

// Must stay a multiple of 4, because each chroma plane is half as wide and the quadrant edge has
// to fall between chroma samples. At 64 the edge lies at luma 32 and chroma 16, so no sample mixes
// two colours.
constexpr int SIZE = 64;

struct Yuv
{
    uint8_t y, u, v;
};

// The four quadrants of every frame, top-left, top-right, bottom-left, bottom-right of the picture.
constexpr Yuv QUADRANTS[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}};

// The colour the conversion makes of a YUV triple: the same rounding as the decoder's tables.
uint32_t ExpectedRgb(const Yuv& c)
{
    // Each product is cut to an integer before the sum, so the order of the casts matters. For
    // {81, 90, 240} luma is int(75.66) = 75, red is 75 + 178 = 253, green is 75 + 14 - 91 = -2 and
    // blue is 75 - 76 = -1; both negatives clamp to 0, giving FD0000FF.
    const int luma = int(1.164 * (c.y - 16));
    const int r = std::clamp(luma + int(1.596 * (c.v - 128)), 0, 255);
    const int g = std::clamp(luma + int(-0.391 * (c.u - 128)) + int(-0.813 * (c.v - 128)), 0, 255);
    const int b = std::clamp(luma + int(2.018 * (c.u - 128)), 0, 255);
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFF;
}

// Compares red, green and blue separately and passes only if none differs by more than the
// tolerance. The shift starts at 8, so the alpha in the lowest byte plays no part.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 8; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// An ogg_page only points into buffers owned by its stream, and later calls on that stream may
// reuse them. Header and body are therefore copied out at once, in the order they stand in a file.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// A 64 x 64 Theora stream of solid quadrants, encoded here with libtheora's encoder: the first header
// alone on the beginning-of-stream page, the other headers on a page of their own, then the frames.
std::vector<uint8_t> EncodeQuadrants(int frames, int fps)
{
    // The picture fills the whole frame with no offset, so the decoder has no border to crop. A
    // zero target bitrate makes the encoder follow the quality setting, and 63 is the highest,
    // which keeps the solid colours close to their source values.
    th_info info;
    th_info_init(&info);
    info.frame_width = SIZE;
    info.frame_height = SIZE;
    info.pic_width = SIZE;
    info.pic_height = SIZE;
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = 63;
    info.fps_numerator = uint32_t(fps);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    // The encoder keeps its own copy of the settings, so the info can be cleared before the null
    // check and is released on both paths.
    th_info_clear(&info);
    std::vector<uint8_t> out;
    // Without an encoder the result is an empty vector, so callers see a clip of zero bytes.
    if (!encoder)
        return out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7EA);
    ogg_page page;
    ogg_packet packet;
    th_comment comment;
    th_comment_init(&comment);
    bool first = true;
    // Each call hands out one header packet until none is left. Flushing right after the first
    // forces a page that holds it alone, as Theora in Ogg requires; pageout would wait for more
    // data.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first)
            while (ogg_stream_flush(&stream, &page))
                AppendPage(out, page);
        first = false;
    }
    // Closes the page with the remaining headers, so that the first frame begins on a fresh page.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);
    th_comment_clear(&comment);

    std::vector<uint8_t> y(SIZE * SIZE), u(SIZE * SIZE / 4), v(SIZE * SIZE / 4);
    for (int row = 0; row < SIZE; ++row)
        for (int column = 0; column < SIZE; ++column) {
            // The row adds 2 and the column adds 1, matching the order of QUADRANTS. Row 34,
            // column 40 gives 2 + 1 = 3, the bottom-right colour.
            const Yuv& c = QUADRANTS[(row >= SIZE / 2 ? 2 : 0) + (column >= SIZE / 2 ? 1 : 0)];
            y[size_t(row * SIZE + column)] = c.y;
            // 4:2:0 keeps one chroma sample for each 2 x 2 block, taken here at its even corner.
            // The index works from left to right: row 34, column 40 gives 34 / 2 * 64 / 2 + 20 =
            // 564, which is row 17, column 20 of a plane 32 wide.
            if (row % 2 == 0 && column % 2 == 0) {
                u[size_t(row / 2 * SIZE / 2 + column / 2)] = c.u;
                v[size_t(row / 2 * SIZE / 2 + column / 2)] = c.v;
            }
        }
    th_ycbcr_buffer planes;
    planes[0] = {SIZE, SIZE, SIZE, y.data()};
    planes[1] = {SIZE / 2, SIZE / 2, SIZE / 2, u.data()};
    planes[2] = {SIZE / 2, SIZE / 2, SIZE / 2, v.data()};
    for (int frame = 0; frame < frames; ++frame) {
        th_encode_ycbcr_in(encoder, planes);
        // The flag is true only for the last frame, which lets the encoder mark its final packet
        // as the end of the stream. Packets are copied by packetin, so the loop can reuse the same
        // variable.
        while (th_encode_packetout(encoder, frame == frames - 1, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page))
            AppendPage(out, page);
    }
    // pageout gives a page only once enough data has gathered; for a short clip the rest is still
    // in the stream and has to be forced out here.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}

// The wall clock in milliseconds as the video sees it. It moves only when a test adds to it, which
// makes the moment of each upload repeatable.
uint64_t s_now = 0;
uint64_t Now()
{
    return s_now;
}

// Registers itself as the global sound host for as long as it lives and hands out the engine it
// was given. It doesn't own the engine, so it must be declared after it and thus be destroyed
// first.
class NullSoundHost : public ISoundHost
{
public:
    explicit NullSoundHost(NewSoundEngine* engine) : m_engine(engine) { SetSoundHost(this); }
    ~NullSoundHost() override { SetSoundHost(nullptr); }
    void RecordSoundEvent(const char*) override {}
    uint32_t NewRandomSeed() override { return 0; }
    NewSoundEngine* GetSoundEngine() override { return m_engine; }

private:
    NewSoundEngine* m_engine;
};

// Gives every test a fresh archive with the clip, its own managers and a clock reset to the same
// start. Tests reach a video through Make and step it with NextFrame.
class VideoTest : public testing::Test
{
protected:
    static constexpr int FRAMES = 6;
    static constexpr int FPS = 10;

    void SetUp() override
    {
        ASSERT_TRUE(m_glAvailable);
        m_dir = TempDir();
        m_archive = std::make_unique<TestArchive>(m_dir);
        m_textures.Init(&gltest::Extensions(), 0);
        // With threads off, nothing decodes unless the test calls DecodePass, so frames become
        // ready at known points. Both this and the clock are static settings and have to be in
        // place before a video is made.
        TexAnimVideoOgg::SetDecoderThreads(false);
        s_now = 5000000;
        TexAnimVideoOgg::SetWallClock(&Now);
        m_archive->Put("clip.ogg", EncodeQuadrants(FRAMES, FPS));
    }

    void TearDown() override
    {
        // The settings belong to the class rather than to one video, so they would carry over into
        // later tests if they were not put back.
        TexAnimVideoOgg::SetDecoderThreads(true);
        TexAnimVideoOgg::SetWallClock(nullptr);
    }

    void PutText(const std::string& name, const std::string& text)
    {
        m_archive->Put(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Wraps the body in a complete definition. The body goes between LOOP and the end word, so it
    // may hold an option block, an audio line or a word that is meant to be refused.
    static std::string Definition(const std::string& body, const std::string& ogg = "clip.ogg")
    {
        return "VIDEO_ANIMATION \"clip\"\r\nOGG_FILE \"" + ogg + "\"\r\nLOOP 1\r\n" + body + "END_OF_VIDEO_ANIMATION\r\n";
    }

    static std::string Options(int width, int height, const char* format)
    {
        return "TEXTURE_OPTIONS\r\nWIDTH " + std::to_string(width) + "\r\nHEIGHT " + std::to_string(height) +
               "\r\nFORMAT " + format + "\r\nEND_OF_TEXTURE_OPTIONS\r\n";
    }

    // Overwrites the same clip.video on every call and loads it as an unshared animation. The
    // result is null when the definition is refused; a definition that reads well but names a bad
    // Ogg file still gives a video, only a stopped one.
    TexAnimVideoOgg* Make(const std::string& definition)
    {
        PutText("clip.video", definition);
        TextureDesc desc(&m_textures);
        desc.fileName = "clip.video";
        return static_cast<TexAnimVideoOgg*>(m_anims.GetTexAnim(desc, false));
    }

    // Decodes until a frame waits (a bounded number of passes), then moves the wall clock on in steps
    // of 10 ms until Advance uploads it.
    static bool NextFrame(TexAnimVideoOgg* video)
    {
        for (int pass = 0; pass < 100 && !video->IsFrameReady() && !video->HasEnded(); ++pass)
            video->DecodePass();
        if (!video->IsFrameReady())
            return false;
        // Advance is tried before the clock moves, so on success the clock still stands at the
        // moment of the upload. That lets a caller count exact milliseconds to the next frame. The
        // loop gives up after 200 steps, two seconds of video time.
        const int before = video->GetUploadedFrames();
        for (int step = 0; step < 200; ++step) {
            video->Advance(0.0f);
            if (video->GetUploadedFrames() == before + 1)
                return true;
            s_now += 10;
        }
        return false;
    }

    // A frame's time is when its display ends: frame k is shown until (k + 1) / FPS.
    static double FrameEnd(int frame) { return double(frame + 1) / FPS; }

    // UpdateTexture comes before the GL name is used, so that the drawing shows the frame Advance
    // has just written.
    std::vector<uint8_t> DrawnTexels(TexAnimVideoOgg* video)
    {
        m_textures.UpdateTexture(video->GetTextureIndex());
        return gltest::DrawTexels(m_textures.GetGLName(video->GetTextureIndex()), SIZE, SIZE);
    }

    // The centre of each quadrant; picture rows go to texture rows as they are, so the picture's top
    // is the texture's first row.
    void ExpectQuadrants(const std::vector<uint8_t>& texels, int tolerance)
    {
        // Pairs of x and y in the order of QUADRANTS. Each point lies 16 texels from the nearest
        // quadrant edge, out of reach of blur that compression leaves along the edges.
        const int at[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
        for (int q = 0; q < 4; ++q) {
            // Setting alpha to FF changes nothing in the comparison, but makes both values print
            // alike in a failure message.
            const uint32_t got = gltest::PixelAt(texels, at[q][0], at[q][1]) | 0xFF;
            const uint32_t want = ExpectedRgb(QUADRANTS[q]);
            EXPECT_TRUE(Near(got, want, tolerance)) << "quadrant " << q << ": " << Hex(got) << " for " << Hex(want);
        }
    }

    const bool m_glAvailable = gltest::Available();   // before the managers
    std::string m_dir;
    std::unique_ptr<TestArchive> m_archive;
    // Members are built in this order and destroyed in reverse. The animation manager takes
    // pointers to the textures and the timer, so it has to stay below both and go before them.
    TextureManager m_textures{false, false, 1};
    Timer m_timer;
    TexAnimManager m_anims{&m_textures, &m_timer};
};

} // namespace

TEST_F(VideoTest, PlaysTheQuadrantsIntoAnRgb8Texture)
{
    TexAnimVideoOgg* video = Make(Definition(Options(64, 64, "RGB8")));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetKind(), TexAnimBasic::KIND_VIDEO);
    EXPECT_TRUE(video->IsPlaying());
    EXPECT_TRUE(video->IsFileOpen());
    EXPECT_TRUE(video->GetLoop());
    EXPECT_FALSE(video->HasDecoderThread());
    EXPECT_FLOAT_EQ(video->GetLength(), 40.0f);
    const TextureEntry* entry = m_textures.GetEntry(video->GetTextureIndex());
    ASSERT_NE(entry, nullptr);
    RawImageBase* image = m_textures.GetTextureImage(video->GetTextureIndex());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetHeight(), 64);
    EXPECT_EQ(image->GetInternalFormat(), GL_RGB8);

    ASSERT_TRUE(NextFrame(video));
    EXPECT_NEAR(video->GetUploadedFrameTime(), FrameEnd(0), 1e-9);
    ExpectQuadrants(DrawnTexels(video), 12);
    EXPECT_EQ(gltest::GLErrorCode(), unsigned(GL_NO_ERROR));

    // The next frame waits until the clock reaches its time.
    for (int pass = 0; pass < 100 && !video->IsFrameReady(); ++pass)
        video->DecodePass();
    ASSERT_TRUE(video->IsFrameReady());
    EXPECT_NEAR(video->GetFrameTime(), FrameEnd(1), 1e-9);
    // Frame 0 was uploaded at its own time and frame 1 is due 100 ms later at 10 frames a second.
    // At 99 ms it must still wait, and the one millisecond after that must release it.
    s_now += 99;
    video->Advance(0.0f);
    EXPECT_EQ(video->GetUploadedFrames(), 1);
    s_now += 1;
    video->Advance(0.0f);
    EXPECT_EQ(video->GetUploadedFrames(), 2);
    TexAnimBasic* anim = video;
    m_anims.ReleaseTexAnim(anim);
}

TEST_F(VideoTest, WritesEachPixelInTheTexturesFormat)
{
    struct Case
    {
        const char* format;
        int internalFormat;
        int bytes;
        int tolerance;
    };
    // RGB5_A1 keeps five bits for each colour, which leaves steps of about 8 levels, so it gets a
    // wider tolerance than the 8-bit formats.
    for (const Case& c : {Case{"RGB8", GL_RGB8, 3, 12}, Case{"RGBA8", GL_RGBA8, 4, 12}, Case{"RGB5_A1", GL_RGB5_A1, 2, 16}}) {
        SCOPED_TRACE(c.format);
        TexAnimVideoOgg* video = Make(Definition(Options(64, 64, c.format)));
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->GetInternalFormat(), c.internalFormat);
        EXPECT_EQ(video->GetBytesPerPixel(), c.bytes);
        ASSERT_TRUE(NextFrame(video));
        const RawImageBase* image = m_textures.GetTextureImage(video->GetTextureIndex());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetPixelBytes(), int64_t(64) * 64 * c.bytes);
        // The byte offset of the last pixel: for RGB8 that is 4095 * 3 = 12285 in an image of
        // 12288 bytes.
        const uint8_t* last = image->GetPixels() + (int64_t(64) * 64 - 1) * c.bytes;   // bottom-right: white
        if (c.bytes == 4) {
            EXPECT_EQ(last[3], 255);
        }
        if (c.bytes == 2) {
            // In a packed 5-5-5-1 pixel alpha is the lowest bit, which a little-endian machine
            // stores in the first byte.
            EXPECT_EQ(last[0] & 1, 1) << "opaque";
        }
        ExpectQuadrants(DrawnTexels(video), c.tolerance);
        TexAnimBasic* anim = video;
        m_anims.ReleaseTexAnim(anim);
    }
}

TEST_F(VideoTest, DefinitionOptions)
{
    // With no option block the texture falls back to 16 x 16 in RGB8, whatever the size of the
    // picture.
    TexAnimVideoOgg* plain = Make(Definition(""));
    ASSERT_NE(plain, nullptr);
    const RawImageBase* image = m_textures.GetTextureImage(plain->GetTextureIndex());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 16);
    EXPECT_EQ(image->GetHeight(), 16);
    EXPECT_EQ(image->GetInternalFormat(), GL_RGB8);
    // The larger picture is cut to what fits.
    ASSERT_TRUE(NextFrame(plain));
    // The comma expression runs UpdateTexture first and passes on only the GL name.
    const std::vector<uint8_t> texels = gltest::DrawTexels((m_textures.UpdateTexture(plain->GetTextureIndex()),
                                                            m_textures.GetGLName(plain->GetTextureIndex())), 16, 16);
    ASSERT_EQ(texels.size(), size_t(16 * 16 * 4));
    // Texel (8, 8) tells cutting from scaling. Cut, it is picture pixel (8, 8) in the first
    // quadrant; shrunk by four it would come from pixel (32, 32), which is white.
    const uint8_t* p = &texels[(8 * 16 + 8) * 4];
    EXPECT_TRUE(Near(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | 0xFF, ExpectedRgb(QUADRANTS[0]), 12));

    // Only the width is given, so the height keeps its default of 16. The shared name becomes the
    // name of the texture itself.
    TexAnimVideoOgg* shared = Make(Definition(
        "TEXTURE_OPTIONS\r\nSHARED_TEXTURE \"videoscreen\"\r\nWIDTH 32\r\nEND_OF_TEXTURE_OPTIONS\r\n"));
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(m_textures.GetTextureName(shared->GetTextureIndex()), nullptr);
    EXPECT_STREQ(m_textures.GetTextureName(shared->GetTextureIndex()), "videoscreen");
    EXPECT_EQ(shared->GetTextureWidth(), 32);
    EXPECT_EQ(shared->GetTextureHeight(), 16);

    LogCapture log;
    // One word that is not accepted, whether at the top level, inside the options or as a format,
    // makes the whole definition fail rather than being skipped.
    for (const char* bad : {"PRELOAD\r\n", "TEXTURE_OPTIONS\r\nDEPTH 3\r\nEND_OF_TEXTURE_OPTIONS\r\n",
                            "TEXTURE_OPTIONS\r\nFORMAT DXT1\r\nEND_OF_TEXTURE_OPTIONS\r\n", "UNKNOWN_WORD\r\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Make(Definition(bad)), nullptr);
    }
    PutText("clip.video", "OGG_FILE \"clip.ogg\"\r\nEND_OF_VIDEO_ANIMATION\r\n");
    TextureDesc desc(&m_textures);
    desc.fileName = "clip.video";
    EXPECT_EQ(m_anims.GetTexAnim(desc, false), nullptr) << "VIDEO_ANIMATION must come first";
    desc.fileName = "absent.video";
    EXPECT_EQ(m_anims.GetTexAnim(desc, false), nullptr);
    // The two videos made above were never released; the refused definitions must not have left an
    // entry behind.
    EXPECT_EQ(m_anims.GetUnshared().size(), 2u);
}

TEST_F(VideoTest, TenIdlePassesAfterTheLastFrameEndIt)
{
    TexAnimVideoOgg* video = Make(Definition(Options(64, 64, "RGB8")));
    ASSERT_NE(video, nullptr);
    for (int frame = 0; frame < FRAMES; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(NextFrame(video));
        EXPECT_NEAR(video->GetUploadedFrameTime(), FrameEnd(frame), 1e-9);
    }
    // The whole file was read with the headers: every pass from here on is idle.
    for (int pass = 1; pass <= TexAnimVideoOgg::IDLE_PASSES_TO_END; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(video->DecodePass(), pass == TexAnimVideoOgg::IDLE_PASSES_TO_END);
        EXPECT_EQ(video->HasEnded(), pass == TexAnimVideoOgg::IDLE_PASSES_TO_END);
    }
    // The decoding side only raises the flag. The video goes on counting as playing until Advance
    // sees it, closes the file and resets the stream state.
    EXPECT_TRUE(video->IsPlaying());
    video->Advance(0.0f);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_FALSE(video->IsFileOpen());
    EXPECT_FALSE(video->HasEnded());
    EXPECT_EQ(video->GetFrameGranule(), -1);
    EXPECT_EQ(video->GetUploadedFrames(), FRAMES);

    // Play starts over from the first frame.
    video->Play();
    EXPECT_TRUE(video->IsPlaying());
    EXPECT_TRUE(video->IsFileOpen());
    ASSERT_TRUE(NextFrame(video));
    EXPECT_NEAR(video->GetUploadedFrameTime(), FrameEnd(0), 1e-9);
    TexAnimBasic* anim = video;
    m_anims.ReleaseTexAnim(anim);
}

TEST_F(VideoTest, AThreeSecondPauseSkipsNoFrames)
{
    TexAnimVideoOgg* video = Make(Definition(Options(64, 64, "RGB8")));
    ASSERT_NE(video, nullptr);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(NextFrame(video));
    // The clock stands just past 0.3 s and frame 3 waits for 0.4 s; the game stalls for three seconds.
    for (int pass = 0; pass < 100 && !video->IsFrameReady(); ++pass)
        video->DecodePass();
    ASSERT_TRUE(video->IsFrameReady());
    // Frame 3 is due 100 ms after frame 2. Were the stall counted, the video clock would jump from
    // 0.3 s to about 3.3 s and the frame would go up at once; even 80 ms later it still has to
    // wait.
    s_now += 3000;
    video->Advance(0.0f);
    EXPECT_EQ(video->GetUploadedFrames(), 3) << "the stall is not played through";
    s_now += 80;
    video->Advance(0.0f);
    EXPECT_EQ(video->GetUploadedFrames(), 3);
    ASSERT_TRUE(NextFrame(video));
    EXPECT_EQ(video->GetUploadedFrames(), 4);
    EXPECT_NEAR(video->GetUploadedFrameTime(), FrameEnd(3), 1e-9);

    // A paused video keeps its frame; the decoder does nothing until Play.
    video->Pause();
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_TRUE(video->DecodePass());
    EXPECT_FALSE(video->IsFrameReady());
    // Unlike Play after the end, this goes on where the pause left off, so frame 4 comes next and
    // not frame 0.
    video->Play();
    EXPECT_TRUE(video->IsPlaying());
    ASSERT_TRUE(NextFrame(video));
    EXPECT_NEAR(video->GetUploadedFrameTime(), FrameEnd(4), 1e-9);
    TexAnimBasic* anim = video;
    m_anims.ReleaseTexAnim(anim);
}

TEST_F(VideoTest, DecoderThreadPlaysToTheEndAndIsJoined)
{
    TexAnimVideoOgg::SetDecoderThreads(true);
    TexAnimVideoOgg* video = Make(Definition(Options(64, 64, "RGB8")));
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->HasDecoderThread());
    std::vector<double> times;
    // Real time guards the loop, because the video's clock runs as fast as the loop turns and says
    // nothing about a decoder that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (video->IsPlaying() && std::chrono::steady_clock::now() < deadline) {
        const int before = video->GetUploadedFrames();
        video->Advance(0.0f);
        if (video->GetUploadedFrames() != before)
            times.push_back(video->GetUploadedFrameTime());
        // Video time advances 10 ms a turn whether or not the thread has a frame ready. All six
        // frames must still arrive, in order and none skipped.
        s_now += 10;
        std::this_thread::yield();
    }
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_FALSE(video->HasDecoderThread());
    ASSERT_EQ(times.size(), size_t(FRAMES));
    for (int frame = 0; frame < FRAMES; ++frame)
        EXPECT_NEAR(times[size_t(frame)], FrameEnd(frame), 1e-9);

    // Stopped in the middle, the thread is joined too.
    video->Play();
    EXPECT_TRUE(video->HasDecoderThread());
    video->Stop();
    EXPECT_FALSE(video->HasDecoderThread());
    EXPECT_FALSE(video->IsFileOpen());
    video->Play();
    TexAnimBasic* anim = video;
    m_anims.ReleaseTexAnim(anim);   // the destructor ends the running thread
}

TEST_F(VideoTest, UnreadableOggFilesAreReportedAndLeaveItStopped)
{
    std::vector<uint8_t> good = EncodeQuadrants(2, FPS);
    // The slices below reach up to byte 200, so a shorter clip would be read past its end.
    ASSERT_GT(good.size(), 200u);
    std::vector<uint8_t> garbage(3000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 131 + 7);
    // A hundred bytes hold the first page whole, 28 bytes of page header and a 42-byte packet, but
    // only the start of the second, so the remaining headers never arrive.
    std::vector<uint8_t> cutHeaders(good.begin(), good.begin() + 100);
    std::vector<uint8_t> flipped = good;
    for (size_t i = 60; i < 200; ++i)   // the header packets, past the first page header
        flipped[i] ^= 0x5A;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.ogg", {}, "end of file while searching for codec headers."},
        {"garbage.ogg", garbage, "end of file while searching for codec headers."},
        {"cut.ogg", cutHeaders, "end of file while searching for codec headers."},
        {"flipped.ogg", flipped, "\"flipped.ogg\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_archive->Put(c.name, c.bytes);
        LogCapture log;
        TexAnimVideoOgg* video = Make(Definition(Options(64, 64, "RGB8"), c.name));
        ASSERT_NE(video, nullptr) << "the definition itself is fine";
        EXPECT_FALSE(video->IsPlaying());
        EXPECT_FALSE(video->IsFileOpen());
        EXPECT_TRUE(log.Contains(c.reason));
        video->Advance(0.0f);
        // Advance and DecodePass must both be harmless on a video that never opened, and no frame
        // may appear.
        EXPECT_FALSE(video->DecodePass() && video->IsFrameReady());
        TexAnimBasic* anim = video;
        m_anims.ReleaseTexAnim(anim);
    }
    LogCapture log;
    TexAnimVideoOgg* missing = Make(Definition("", "nothere.ogg"));
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsPlaying());
    EXPECT_TRUE(log.Contains("\"nothere.ogg\": can't open ogg video file"));
    TexAnimBasic* anim = missing;
    m_anims.ReleaseTexAnim(anim);
}

TEST_F(VideoTest, AudioRunsOnTheSoundEngineAndItsShutdownStopsIt)
{
    {
        // No sound host is registered at this point, so the audio line is accepted but has no
        // effect, and no shutdown callback is taken.
        TexAnimVideoOgg* silent = Make(Definition("AUDIO_FILE \"track.ogg\"\r\n"));
        ASSERT_NE(silent, nullptr);
        EXPECT_FALSE(silent->IsAudioOn()) << "no sound engine";
        EXPECT_EQ(silent->GetShutdownCallbackIndex(), -1);
        TexAnimBasic* anim = silent;
        m_anims.ReleaseTexAnim(anim);
    }
    NewSoundEngine engine;
    engine.SetWatcherThread(false);
    // A machine without an audio device skips the rest; the silent part above has been checked by
    // then.
    if (!engine.Init(nullptr))
        GTEST_SKIP() << "no OpenAL device";
    NullSoundHost host(&engine);
    LogCapture log;
    // The track is not in the archive. That is logged, yet the audio side stays on and the picture
    // must play as usual.
    TexAnimVideoOgg* video = Make(Definition("AUDIO_FILE \"track.ogg\"\r\n" + Options(64, 64, "RGB8")));
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->IsAudioOn());
    EXPECT_EQ(video->GetAudioFileName(), "track.ogg");
    EXPECT_GE(video->GetShutdownCallbackIndex(), 0);
    EXPECT_TRUE(log.Contains("track.ogg: stream file doesn't exist")) << "the video plays without sound";
    ASSERT_TRUE(NextFrame(video));
    EXPECT_TRUE(video->IsAudioStarted());

    // Stop on a video that is not running leaves even the audio alone.
    video->Pause();
    // After Pause the video no longer counts as playing, so Stop returns without giving up the
    // shutdown callback.
    video->Stop();
    EXPECT_GE(video->GetShutdownCallbackIndex(), 0);

    // The engine calls back into the video while shutting down; the video then drops its audio and
    // its callback slot, so it keeps no tie to an engine that is gone.
    engine.Shutdown();
    EXPECT_EQ(video->GetShutdownCallbackIndex(), -1);
    EXPECT_FALSE(video->IsAudioStarted());

    // Stopped and played again, the audio starts anew; the video's own stop ends it.
    video->Play();
    EXPECT_TRUE(video->IsPlaying());
    video->Stop();
    EXPECT_EQ(video->GetShutdownCallbackIndex(), -1);
    TexAnimBasic* anim = video;
    m_anims.ReleaseTexAnim(anim);
}
