/*
 * Computes every frame of a clip pixel by pixel and compresses it in memory into a complete Ogg
 * Theora file. EncodeClip drives the work: it asks Pixel for RGB, converts through ToYuv, averages
 * the chroma, and hands three planes to the encoder. Packets from the encoder go into one Ogg
 * stream, and AppendPage copies the finished pages to the output. The header packets must be
 * drained before the first frame goes in.
 */
#include "tools/cinegen/CineClips.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>

namespace cinegen {

namespace {

constexpr long OGG_SERIAL = 0x7E55A;

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    // The page only points into buffers owned by the Ogg stream, so both parts are copied before
    // the next call on that stream.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

struct Yuv
{
    int y, u, v;
};

// Full-range RGB to the video range of the decoder (BT.601), in integers.
Yuv ToYuv(int r, int g, int b)
{
    // Luma runs from 16 for black to 235 for white. The chroma weights of each row sum to zero, so
    // greys give exactly 128, and all results fit a byte.
    return {16 + (66 * r + 129 * g + 25 * b + 128) / 256, 128 + (-38 * r - 74 * g + 112 * b + 128) / 256,
            128 + (112 * r - 94 * g - 18 * b + 128) / 256};
}

int Mix(int a, int b, int weight, int total)
{
    // Weight 0 gives a and weight total gives b; total must not be zero.
    return a + (b - a) * weight / total;
}

// The RGB colour of one pixel of a frame: a diagonal blend of the two ends, two bands that sweep down
// and a ring whose centre travels from left to right over the clip.
void Pixel(const Clip& clip, int frame, int x, int y, int& r, int& g, int& b)
{
    // The largest value is 2 * 255 + 127 = 637 of 640, so the second colour is approached but not
    // quite reached.
    const int along = x * 2 + y;   // 0 .. 2W + H
    const int span = 2 * FRAME_WIDTH + FRAME_HEIGHT;
    r = Mix(clip.hue[0][0], clip.hue[1][0], along, span);
    g = Mix(clip.hue[0][1], clip.hue[1][1], along, span);
    b = Mix(clip.hue[0][2], clip.hue[1][2], along, span);
    // Bands are 6 rows high, 48 rows apart and shift 4 rows a frame, so the pattern repeats every
    // 12 frames.
    const int band = (y + frame * 4) % 48;
    if (band < 6) {
        r = (r * 3 + 255) / 4;
        g = (g * 3 + 255) / 4;
        b = (b * 3 + 255) / 4;
    }
    // The centre goes from 24 to 232; the max keeps a one-frame clip from dividing by zero.
    const int cx = 24 + (FRAME_WIDTH - 48) * frame / std::max(clip.frames - 1, 1);
    const int cy = FRAME_HEIGHT / 2;
    const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    // Comparing squared distances avoids a square root. The ring comes last and so covers the
    // bands.
    if (d2 >= 18 * 18 && d2 <= 26 * 26) {
        r = clip.ring[0];
        g = clip.ring[1];
        b = clip.ring[2];
    }
}

} // namespace

const std::vector<Clip>& Clips()
{
    static const std::vector<Clip> clips = {
        {"DalmirLogo", 24, {{8, 12, 40}, {40, 90, 160}}, {250, 220, 120}},
        {"Intro", 36, {{10, 30, 20}, {60, 140, 90}}, {230, 240, 250}},
        {"Outro", 36, {{40, 20, 10}, {190, 120, 60}}, {250, 250, 200}},
        {"Credits", 36, {{20, 20, 24}, {90, 90, 110}}, {200, 230, 255}},
        {"MyrmecolAssault", 24, {{50, 5, 5}, {160, 40, 20}}, {255, 200, 60}},
        {"MyrmecolDestruction", 24, {{30, 10, 40}, {120, 40, 140}}, {255, 120, 60}},
        {"MyrmecolVideo_small", 18, {{5, 40, 40}, {30, 150, 140}}, {240, 250, 120}},
        {"MyrmecolVideo_small_2", 18, {{40, 40, 5}, {150, 140, 30}}, {120, 250, 240}},
    };
    return clips;
}

std::string ClipPath(const Clip& clip)
{
    return std::string(CLIP_FOLDER) + clip.name + ".ogv";
}

std::vector<uint8_t> EncodeClip(const Clip& clip)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = FRAME_WIDTH;
    info.frame_height = FRAME_HEIGHT;
    info.pic_width = FRAME_WIDTH;
    info.pic_height = FRAME_HEIGHT;
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    // A zero bitrate makes the encoder work by the quality value instead.
    info.target_bitrate = 0;
    info.quality = 40;
    info.fps_numerator = FRAMES_PER_SECOND;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    std::vector<uint8_t> out;
    if (!encoder)
        return out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, OGG_SERIAL);
    ogg_page page;
    ogg_packet packet;
    th_comment comment;
    th_comment_init(&comment);
    // The first header alone on the beginning-of-stream page, the others on pages of their own.
    bool first = true;
    // Errors set this flag instead of returning, so the encoder and stream are still released
    // below.
    bool failed = false;
    for (int got; (got = th_encode_flushheader(encoder, &comment, &packet)) != 0;) {
        if (got < 0) {
            failed = true;
            break;
        }
        ogg_stream_packetin(&stream, &packet);
        if (first)
            while (ogg_stream_flush(&stream, &page))
                AppendPage(out, page);
        first = false;
    }
    // Flushing here makes the video data start on a fresh page.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);
    th_comment_clear(&comment);

    std::vector<uint8_t> y(size_t(FRAME_WIDTH * FRAME_HEIGHT));
    std::vector<uint8_t> u(size_t(FRAME_WIDTH * FRAME_HEIGHT / 4)), v(u.size());
    for (int frame = 0; frame < clip.frames && !failed; ++frame) {
        // Steps of two visit each 2x2 block once, as 4:2:0 stores one chroma sample per block;
        // this needs even frame dimensions.
        for (int row = 0; row < FRAME_HEIGHT; row += 2)
            for (int column = 0; column < FRAME_WIDTH; column += 2) {
                int uSum = 0, vSum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        int r, g, b;
                        Pixel(clip, frame, column + dx, row + dy, r, g, b);
                        const Yuv c = ToYuv(r, g, b);
                        y[size_t((row + dy) * FRAME_WIDTH + column + dx)] = uint8_t(c.y);
                        uSum += c.u;
                        vSum += c.v;
                    }
                // Row 2, column 4 gives 1 * 256 / 2 + 2 = 130, the third sample of the second
                // chroma row.
                const size_t chroma = size_t(row / 2 * FRAME_WIDTH / 2 + column / 2);
                // Adding 2 rounds to nearest: a sum of 514 gives 129, not 128.
                u[chroma] = uint8_t((uSum + 2) / 4);
                v[chroma] = uint8_t((vSum + 2) / 4);
            }
        th_ycbcr_buffer planes;
        planes[0] = {FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH, y.data()};
        planes[1] = {FRAME_WIDTH / 2, FRAME_HEIGHT / 2, FRAME_WIDTH / 2, u.data()};
        planes[2] = {FRAME_WIDTH / 2, FRAME_HEIGHT / 2, FRAME_WIDTH / 2, v.data()};
        if (th_encode_ycbcr_in(encoder, planes) != 0) {
            failed = true;
            break;
        }
        // The flag on the last frame marks its final packet as the end of the stream.
        while (th_encode_packetout(encoder, frame == clip.frames - 1, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        // Only pages that are already full come out here; the flush after the loop writes the
        // remainder.
        while (ogg_stream_pageout(&stream, &page))
            AppendPage(out, page);
    }
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    if (failed)
        out.clear();
    return out;
}

} // namespace cinegen
