#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The decoder of cursor files: a static cursor (".cur": a one-image icon directory) or an animated
// cursor (".ani": a RIFF "ACON" form with an "anih" header, a "fram" list of icon chunks and optional
// "rate" and "seq " chunks). Images are device-independent bitmaps of 1, 4, 8, 24 or 32 bits with an
// AND mask, turned into 32-bit ARGB pixels, top row first. Every size, count and index is checked
// against the bytes there are; a file that fails any check is reported with its reason and offset
// and gives -1. Any thread.

struct CursorImage
{
    int width = 0;
    int height = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    std::vector<uint32_t> argb;   // width * height pixels, 0xAARRGGBB, top row first
};

struct CursorFrameData
{
    CursorImage image;
    int rate = 0;   // animation ticks this frame stays beyond its first
};

struct CursorFileData
{
    bool animated = false;
    int defaultRate = 0;   // the display rate of the animated header; the caller's value for ".cur"
    std::vector<CursorFrameData> frames;   // one per step, in display order
};

constexpr int MAX_CURSOR_SIZE = 256;    // pixels per side
constexpr int MAX_CURSOR_STEPS = 256;   // frames of an animated cursor

// name: for the reports. defaultRate: the rate a static cursor's frame gets. 0, or -1 (out as it was).
int DecodeStaticCursor(const uint8_t* data, size_t size, int defaultRate, const char* name, CursorFileData& out);
int DecodeAnimatedCursor(const uint8_t* data, size_t size, const char* name, CursorFileData& out);
// The image bytes of one icon entry (bitmap header, palette, colour bits, mask). 0 or -1.
int DecodeCursorImage(const uint8_t* data, size_t size, const char* name, CursorImage& out);
