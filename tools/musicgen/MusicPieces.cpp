/*
 * Turns a fixed table of short tunes into Ogg Vorbis files held in memory. Each melody string is
 * synthesised into mono float samples, notes and bass added into one buffer, and that buffer is
 * fed to libvorbis in chunks. The packets that come out are gathered into Ogg pages, whose bytes
 * form the result. Pieces are independent of each other, and the piece table is the only data kept
 * between calls.
 */
#include "tools/musicgen/MusicPieces.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace musicgen {

namespace {

constexpr int OGG_SERIAL = 0x5EA71;
constexpr float QUALITY = 0.0f;

// The page only points into memory owned by the Ogg stream, so its bytes must be copied before the
// stream is used again.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

double Frequency(int midiNote)
{
    // Note 69 is 440 Hz and twelve semitones double it, so note 57 gives 220 Hz.
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// The MIDI note of a scale degree 0..7 above the root.
int Degree(const Piece& piece, int degree)
{
    static const int MAJOR[8] = {0, 2, 4, 5, 7, 9, 11, 12};
    static const int MINOR[8] = {0, 2, 3, 5, 7, 8, 10, 12};
    return piece.root + (piece.minor ? MINOR : MAJOR)[degree & 7];
}

// One voice: a sine with a few overtones under a decaying envelope.
void AddNote(std::vector<float>& samples, size_t start, size_t length, double frequency, float level, int overtones)
{
    const double step = 2.0 * 3.14159265358979323846 * frequency / SAMPLE_RATE;
    for (size_t i = 0; i < length && start + i < samples.size(); ++i) {
        const double t = double(i) / double(length);
        // The level rises over the first 200 samples, about 9 ms, to avoid a click, then falls to
        // zero at the note's end.
        const double envelope = std::min(1.0, double(i) / 200.0) * (1.0 - t) * (1.0 - t * 0.5);
        double value = std::sin(step * double(i));
        for (int h = 1; h <= overtones; ++h)
            value += std::sin(step * double(i) * (h + 1)) / double(2 * (h + 1));
        // Adding rather than assigning lets the bass sound under the melody.
        samples[start + i] += float(value * envelope * level);
    }
}

} // namespace

const std::vector<Piece>& Pieces()
{
    // Each melody has as many characters as the piece has beats; a note starting beyond the last
    // beat would be dropped by AddNote.
    static const std::vector<Piece> pieces = {
        {"geosphere_a", 16, 96, 57, "0-2-4-2-3-1-2---", false, 1},
        {"geosphere_b", 16, 88, 55, "4-3-2-0-1-2-0---", false, 2},
        {"strategic_menu", 16, 80, 50, "0-4-5-4-2---0---", true, 1},
        {"zunopedia", 16, 72, 60, "0.2.4.7.4.2.0---", false, 0},
        {"loading", 16, 110, 52, "0-0-3-0-4-3-2---", true, 2},
        {"lose", 12, 64, 48, "4-3-2-1-0---", true, 0},
        {"credits", 24, 100, 62, "0-2-4-5-4-2-4-5-7-5-4---", false, 3},
        {"factory", 16, 120, 45, "0.0.3.0.5.3.0.-.", true, 3},
        {"chime", 4, 120, 76, "4207", false, 0},
        {"drum", 4, 120, 36, "0.0.", true, 3},
    };
    return pieces;
}

std::string PiecePath(const Piece& piece)
{
    return std::string(MUSIC_FOLDER) + piece.name + ".ogg";
}

std::vector<float> Render(const Piece& piece)
{
    // Whole samples per beat, rounded down: 96 beats a minute gives 1323000 / 96 = 13781.
    const size_t beat = size_t(SAMPLE_RATE) * 60 / size_t(piece.beatsPerMinute);
    std::vector<float> samples(beat * size_t(piece.beats), 0.0f);
    const size_t count = std::strlen(piece.melody);
    for (size_t i = 0; i < count; ++i) {
        const char c = piece.melody[i];
        if (c < '0' || c > '7')
            continue;
        // Each following '-' lengthens the note by a beat, so "2---" lasts four; a '-' after a
        // rest stays silent.
        size_t length = 1;
        while (i + length < count && piece.melody[i + length] == '-')
            ++length;
        AddNote(samples, i * beat, length * beat, Frequency(Degree(piece, c - '0')), 0.35f, piece.brightness);
    }
    // A held bass on the root, one note every four beats.
    for (size_t bar = 0; bar * 4 < size_t(piece.beats); ++bar)
        AddNote(samples, bar * 4 * beat, 4 * beat, Frequency(piece.root - 12), 0.2f, 0);
    // With up to three overtones the sum stays under 0.35 * 1.55 + 0.2, about 0.75, so this
    // matters only if levels are raised.
    for (float& sample : samples)
        sample = std::max(-1.0f, std::min(1.0f, sample));
    return samples;
}

std::vector<uint8_t> EncodePiece(const Piece& piece)
{
    const std::vector<float> samples = Render(piece);
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, SAMPLE_RATE, QUALITY) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, OGG_SERIAL);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing ends the header pages here, since Vorbis requires audio to begin on a fresh page.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);

    constexpr size_t CHUNK = 1024;
    ogg_packet packet;
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    AppendPage(out, page);
            }
        }
    };
    for (size_t at = 0; at < samples.size(); at += CHUNK) {
        const size_t n = std::min(CHUNK, samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&dsp, int(n));
        std::memcpy(buffer[0], samples.data() + at, n * sizeof(float));
        vorbis_analysis_wrote(&dsp, int(n));
        drain();
    }
    // Writing zero samples marks the end of the input, so the next drain yields the remaining
    // blocks and the last packet closes the stream.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);
    // The block goes before the dsp state it was made from, and the info last because the dsp
    // state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace musicgen
