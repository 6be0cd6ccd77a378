#pragma once

// The cinematics window's eight videos: short Ogg Theora clips of generated pictures (colour fields,
// a travelling ring and sweeping bands, each clip in its own colours), encoded with libtheora's
// encoder. Every input is computed with integer arithmetic and the Ogg stream has a fixed serial
// number, so the same clip always gives the same bytes. The build runs cinegen to make them; the
// models and video definitions that show them are text files in data/.

#include <cstdint>
#include <string>
#include <vector>

namespace cinegen {

constexpr int FRAME_WIDTH = 256;
constexpr int FRAME_HEIGHT = 128;
constexpr int FRAMES_PER_SECOND = 12;

// The folder of the videos inside the data archive.
constexpr const char* CLIP_FOLDER = "Share/Models/Interface/Cinematics/";

struct Clip
{
    const char* name;   // the video's name: its model is CLIP_FOLDER + name + ".txt"
    int frames;
    uint8_t hue[2][3];   // RGB of the background's two ends
    uint8_t ring[3];     // RGB of the travelling ring
};

// The eight clips, in the order of the cinematics window's video kinds.
const std::vector<Clip>& Clips();

// The path of a clip's Ogg file inside the data archive.
std::string ClipPath(const Clip& clip);

// The Ogg Theora file of a clip; empty when the encoder refused.
std::vector<uint8_t> EncodeClip(const Clip& clip);

} // namespace cinegen
