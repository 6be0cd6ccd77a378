#pragma once

// Cursor files made in the tests: device-independent bitmaps, ".cur" files and ".ani" files, little-
// endian field by field.

#include <cstdint>
#include <string>
#include <vector>

namespace cursorfiles {

inline void PutU16(std::string& out, uint32_t v)
{
    out += char(v & 0xFF), out += char((v >> 8) & 0xFF);
}

inline void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// A 32-bit image of width x height whose pixel (x, y) (top row first) is colour(x, y); the mask
// marks the pixels where transparent(x, y).
template <typename Colour, typename Transparent>
std::string Dib32(int width, int height, Colour colour, Transparent transparent)
{
    std::string out;
    PutU32(out, 40);
    PutU32(out, uint32_t(width));
    PutU32(out, uint32_t(height * 2));
    PutU16(out, 1);
    PutU16(out, 32);
    for (int i = 0; i < 6; ++i)
        PutU32(out, 0);
    for (int y = height - 1; y >= 0; --y)   // bottom-up
        for (int x = 0; x < width; ++x)
            PutU32(out, colour(x, y));
    const int maskRow = ((width + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::string row(size_t(maskRow), '\0');
        for (int x = 0; x < width; ++x)
            if (transparent(x, y))
                row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

// A plain image of one opaque colour (alpha in the colour value).
inline std::string SolidDib(int width, int height, uint32_t argb)
{
    return Dib32(width, height, [argb](int, int) { return argb; }, [](int, int) { return false; });
}

// The 22-byte icon header (directory and one entry) of a cursor with its hot spot, then the image.
inline std::string IconWithHeader(const std::string& image, int hotX, int hotY, int width, int height)
{
    std::string out;
    PutU16(out, 0);
    PutU16(out, 2);   // cursor
    PutU16(out, 1);
    out += char(width & 0xFF), out += char(height & 0xFF), out += '\0', out += '\0';
    PutU32(out, uint32_t(hotX) | (uint32_t(hotY) << 16));
    PutU32(out, uint32_t(image.size()));
    PutU32(out, 22);
    return out + image;
}

inline std::string CurFile(int width, int height, int hotX, int hotY, uint32_t argb)
{
    return IconWithHeader(SolidDib(width, height, argb), hotX, hotY, width, height);
}

struct AniOptions
{
    std::vector<uint32_t> colours{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};   // one frame each
    uint32_t displayRate = 5;
    std::vector<uint32_t> rates;
    std::vector<uint32_t> sequence;
    bool headerFirst = true;
    int size = 4;
};

inline std::string Chunk(const char* id, const std::string& body)
{
    std::string out(id, 4);
    PutU32(out, uint32_t(body.size()));
    return out + body;
}

inline std::string AniFile(const AniOptions& o)
{
    std::string header;
    const uint32_t values[9] = {36, uint32_t(o.colours.size()), uint32_t(o.colours.size()), 0, 0, 0, 0,
                                o.displayRate, 1};
    for (uint32_t v : values)
        PutU32(header, v);
    std::string frames = "fram";
    for (uint32_t colour : o.colours)
        frames += Chunk("icon", IconWithHeader(SolidDib(o.size, o.size, colour), 1, 2, o.size, o.size));
    std::string body = "ACON";
    const std::string anih = Chunk("anih", header), list = Chunk("LIST", frames);
    body += o.headerFirst ? anih + list : list + anih;
    auto values32 = [](const std::vector<uint32_t>& v) {
        std::string out;
        for (uint32_t x : v)
            PutU32(out, x);
        return out;
    };
    if (!o.rates.empty())
        body += Chunk("rate", values32(o.rates));
    if (!o.sequence.empty())
        body += Chunk("seq ", values32(o.sequence));
    return Chunk("RIFF", body);
}

} // namespace cursorfiles
