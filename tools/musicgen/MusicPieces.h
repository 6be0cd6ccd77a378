#pragma once

// The game's music: short Ogg Vorbis pieces made from a note table (a melody over a held bass, each
// piece in its own key, tempo and timbre) and encoded with libvorbis. The Ogg stream has a fixed
// serial number and the encoder a fixed quality, so the same piece always gives the same bytes on one
// build. The build runs musicgen to make them; "Share/Configs/Music/configZUN.txt" names them.

#include <cstdint>
#include <string>
#include <vector>

namespace musicgen {

constexpr int SAMPLE_RATE = 22050;

// Where the pieces go inside the data archive.
constexpr const char* MUSIC_FOLDER = "Share/Music/";

struct Piece
{
    const char* name;      // the file is MUSIC_FOLDER + name + ".ogg"
    int beats;             // length in beats
    int beatsPerMinute;
    int root;              // MIDI note of the key's root
    const char* melody;    // one scale step a beat: '0'..'7' a degree of the scale, '-' holds, '.' rests
    bool minor;
    int brightness;        // 0..3: how many overtones the voice has
};

const std::vector<Piece>& Pieces();

std::string PiecePath(const Piece& piece);

// The mono samples of a piece, -1 .. 1.
std::vector<float> Render(const Piece& piece);

// The Ogg Vorbis file of a piece; empty when the encoder refused.
std::vector<uint8_t> EncodePiece(const Piece& piece);

} // namespace musicgen
