// Ogg Theora files of video textures: the headers are read, every frame is decoded and converted into
// the texture's pixels while a made-up wall clock runs on, until the video ends or a step limit.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/texanim/TexAnimVideoOgg.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <vector>

// Plays each input as the Ogg file behind one fixed video animation. The animation manager is
// built once and kept for the whole run; every input replaces "clip.ogg" in the archive, then the
// animation is requested, stepped and released. Decoding and advancing run against a clock that
// only the step loop moves. The seeds come from a small Theora encoder that collects Ogg pages in
// a string, so that mutation starts from streams with complete headers.
FUZZ_HARNESS_START()

namespace {

// The texture size equals the picture of the "gradient.ogg" seed, 40 by 24, while "wide.ogg" is 70
// by 10 and so differs from it.
const char* const DEFINITION =
    "VIDEO_ANIMATION \"clip\"\r\nOGG_FILE \"clip.ogg\"\r\n"
    "TEXTURE_OPTIONS\r\nWIDTH 40\r\nHEIGHT 24\r\nFORMAT RGBA8\r\nEND_OF_TEXTURE_OPTIONS\r\n"
    "END_OF_VIDEO_ANIMATION\r\n";

// Not reset between inputs: the managers outlive an input, and time must not step back for them.
uint64_t s_now = 1000000;
uint64_t Now()
{
    return s_now;
}

TexAnimManager& Anims()
{
    // Built on the first call and not deleted. The definition goes into the archive here once,
    // since it is the same for every input.
    static TexAnimManager* anims = [] {
        auto* textures = new TextureManager(false, false, 1);
        textures->Init(nullptr, 0);
        TexAnimVideoOgg::SetDecoderThreads(false);
        TexAnimVideoOgg::SetWallClock(&Now);
        fuzzsupport::PutArchiveFile("clip.video", std::string(DEFINITION));
        return new TexAnimManager(textures, nullptr);
    }();
    return *anims;
}

void Append(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

// A small clip of gradients, width and height not multiples of the chroma groups.
std::string EncodeSeed(int width, int height, int frames)
{
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16-pixel blocks, so the frame is rounded up and the picture keeps its
    // true size: 40 by 24 gives a frame of 48 by 32, 70 by 10 one of 80 by 16.
    info.frame_width = uint32_t((width + 15) & ~15);
    info.frame_height = uint32_t((height + 15) & ~15);
    info.pic_width = uint32_t(width);
    info.pic_height = uint32_t(height);
    info.pixel_fmt = TH_PF_420;
    info.quality = 40;
    info.fps_numerator = 10;
    info.fps_denominator = 1;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    std::string out;
    if (!encoder)
        return out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    ogg_packet packet;
    th_comment comment;
    th_comment_init(&comment);
    for (bool first = true; th_encode_flushheader(encoder, &comment, &packet) > 0; first = false) {
        ogg_stream_packetin(&stream, &packet);
        // The first header packet must stand alone on the first page, so it is flushed at once;
        // the later headers gather until the flush below, which makes the video data start on a
        // fresh page.
        while (first && ogg_stream_flush(&stream, &page))
            Append(out, page);
    }
    while (ogg_stream_flush(&stream, &page))
        Append(out, page);
    th_comment_clear(&comment);
    const int fw = int(info.frame_width), fh = int(info.frame_height);
    // With 4:2:0 sampling each chroma plane has a quarter of the luma samples: 48 by 32 gives 1536
    // for y and 384 each for u and v.
    std::vector<uint8_t> y(size_t(fw * fh)), u(size_t(fw * fh / 4)), v(size_t(fw * fh / 4));
    th_ycbcr_buffer planes = {{fw, fh, fw, y.data()}, {fw / 2, fh / 2, fw / 2, u.data()}, {fw / 2, fh / 2, fw / 2, v.data()}};
    for (int frame = 0; frame < frames; ++frame) {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(i * 3 + size_t(frame) * 40);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(i * 5);
            v[i] = uint8_t(255 - i * 7);
        }
        th_encode_ycbcr_in(encoder, planes);
        // The flag on the last frame marks the end of the stream in its final packet.
        while (th_encode_packetout(encoder, frame == frames - 1, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        // Gives out full pages only; what is left after the last frame is flushed below the loop.
        while (ogg_stream_pageout(&stream, &page))
            Append(out, page);
    }
    while (ogg_stream_flush(&stream, &page))
        Append(out, page);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

} // namespace

FUZZ_HARNESS_PREPARE([] { Anims(); })

static void WriteSeeds()
{
    fuzzsupport::WriteFile("gradient.ogg", EncodeSeed(40, 24, 3));
    fuzzsupport::WriteFile("wide.ogg", EncodeSeed(70, 10, 2));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TexAnimManager& anims = Anims();
    fuzzsupport::PutArchiveFile("clip.ogg", data, size);
    TextureDesc desc(anims.GetTextureManager());
    desc.fileName = "clip.video";
    TexAnimBasic* anim = anims.GetTexAnim(desc, false);
    if (auto* video = static_cast<TexAnimVideoOgg*>(anim)) {
        // A stream that keeps playing stops after 400 steps, when the clock has moved by 40000.
        for (int step = 0; step < 400 && video->IsPlaying(); ++step) {
            video->DecodePass();
            video->Advance(0.0f);
            s_now += 100;
        }
    }
    anims.ReleaseTexAnim(anim);
    anims.GetTextureManager()->PurgeUnused();
    return 0;
}
