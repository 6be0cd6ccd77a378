/*
 * Decodes static and animated cursor files from memory into ARGB frames with hot spots and rates.
 * Both file decoders walk their container with a bounds-checked reader and hand each embedded
 * bitmap to DecodeCursorImage; the hot spot is not part of the bitmap, so they fill it in from the
 * icon entry. Results are built in locals and moved to the output at the end, so a failure leaves
 * the caller's data as it was. The functions keep no state between calls.
 */
#include "libvorrel/gui/cursors/GUICursorFile.h"

#include "olk/ByteIO.h"
#include "olk/LogFacility.h"

#include <cstring>

namespace {

constexpr uint32_t BITMAP_HEADER_SIZE = 40;
constexpr size_t ICON_HEADER_SIZE = 22;   // icon directory (6) and its one entry (16)

// Returns -1 so that a caller can report and leave in one statement. The offset is relative to the
// data the caller was given, so for an image it counts from the bitmap header, not from the start
// of the file.
int Fail(const char* name, size_t offset, const char* reason)
{
    OLK_REPORT("cursor \"%s\" at offset %zu: %s\n", name ? name : "", offset, reason);
    return -1;
}

bool SameId(const uint8_t* id, const char* text)
{
    return std::memcmp(id, text, 4) == 0;
}

// Bytes of one bitmap row of the given bits per pixel, padded to four bytes.
uint32_t RowBytes(uint32_t width, uint32_t bits)
{
    // The bit count is rounded up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 +
    // 31) / 32 = 8 words, so 32 bytes of which 30 hold pixels.
    return ((width * bits + 31) / 32) * 4;
}

} // namespace

// Reads in file order: header, palette for depths up to 8 bits, colour rows, mask rows. The hot
// spot fields of out are not touched.
int DecodeCursorImage(const uint8_t* data, size_t size, const char* name, CursorImage& out)
{
    olk::ByteReader in(data, size);
    uint32_t headerSize = 0, compression = 0, coloursUsed = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bits = 0;
    in.ReadU32(headerSize);
    in.ReadI32(width);
    in.ReadI32(height);
    in.ReadU16(planes);
    in.ReadU16(bits);
    in.ReadU32(compression);
    in.Skip(12);   // image size and resolution
    in.ReadU32(coloursUsed);
    in.Skip(4);    // important colours
    if (in.Failed())
        return Fail(name, 0, "image shorter than its bitmap header");
    // A longer header is accepted: its extra fields are skipped by placing the reader at
    // headerSize, where the palette or the colour bits begin.
    if (headerSize < BITMAP_HEADER_SIZE || !in.Seek(headerSize))
        return Fail(name, 0, "bitmap header size out of range");
    // The height counts the colour image and the mask together.
    if (width <= 0 || width > MAX_CURSOR_SIZE || height <= 0 || height % 2 != 0 || height / 2 > MAX_CURSOR_SIZE)
        return Fail(name, 4, "image size out of range");
    if (compression != 0)
        return Fail(name, 16, "compressed images are not cursors here");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return Fail(name, 14, "bits per pixel not 1, 4, 8, 24 or 32");
    // The range checks above keep these casts and the products below small. A stored height of 64
    // gives an image of 32 rows; the other 32 are the mask's.
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height / 2);
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        const uint32_t maxColours = 1u << bits;
        const uint32_t colours = coloursUsed == 0 ? maxColours : coloursUsed;
        if (colours > maxColours)
            return Fail(name, 32, "palette larger than the bit depth allows");
        if (!in.Fits(colours, 4))
            return Fail(name, in.Offset(), "palette beyond the image data");
        palette.resize(colours);
        for (uint32_t& entry : palette) {
            uint32_t bgrx = 0;
            in.ReadU32(bgrx);
            entry = bgrx & 0x00FFFFFFu;
        }
    }
    const uint32_t colourRow = RowBytes(w, bits), maskRow = RowBytes(w, 1);
    const uint8_t* colour = in.Take(size_t(colourRow) * h);
    if (!colour)
        return Fail(name, in.Offset(), "colour bits beyond the image data");
    const uint8_t* mask = in.Take(size_t(maskRow) * h);
    if (!mask)
        return Fail(name, in.Offset(), "mask beyond the image data");

    std::vector<uint32_t> pixels(size_t(w) * h);
    bool anyAlpha = false;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = colour + size_t(h - 1 - y) * colourRow;   // rows are stored bottom-up
        const uint8_t* maskBits = mask + size_t(h - 1 - y) * maskRow;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t rgb = 0, alpha = 0xFF;
            if (bits == 32) {
                rgb = olk::LoadU32LE(row + 4 * x);
                alpha = rgb >> 24;
                rgb &= 0x00FFFFFFu;
                anyAlpha = anyAlpha || alpha != 0;
            } else if (bits == 24) {
                const uint8_t* p = row + 3 * x;
                rgb = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
            } else {
                const uint32_t bitIndex = x * bits;
                // Pixels are packed from the high bits down. With 4 bits and x = 3, bitIndex is
                // 12, so byte 1 is shifted right by 8 - 4 - 4 = 0 and its low four bits are the
                // index; x = 2 shifts by 4 and takes the high four.
                const uint32_t index = (row[bitIndex / 8] >> (8 - bits - bitIndex % 8)) & ((1u << bits) - 1);
                if (index >= palette.size())
                    return Fail(name, in.Offset(), "colour index beyond the palette");
                rgb = palette[index];
            }
            if (bits != 32 && ((maskBits[x / 8] >> (7 - x % 8)) & 1))
                alpha = 0;   // the mask's set bits are transparent
            pixels[size_t(y) * w + x] = (alpha << 24) | rgb;
        }
    }
    // With no alpha found, each pixel's top byte is still zero, so ORing in 0xFF makes it opaque
    // and ORing in 0 leaves it transparent. One nonzero alpha is enough for the mask to be
    // ignored.
    if (bits == 32 && !anyAlpha) {
        // A 32-bit image without alpha values takes its transparency from the mask.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* maskBits = mask + size_t(h - 1 - y) * maskRow;
                uint32_t& pixel = pixels[size_t(y) * w + x];
                pixel |= ((maskBits[x / 8] >> (7 - x % 8)) & 1) ? 0u : 0xFF000000u;
            }
    }
    out.width = width;
    out.height = height / 2;
    out.argb.swap(pixels);
    return 0;
}

int DecodeStaticCursor(const uint8_t* data, size_t size, int defaultRate, const char* name, CursorFileData& out)
{
    olk::ByteReader in(data, size);
    uint32_t hotspot = 0, imageSize = 0;
    in.Skip(10);   // the icon directory and the start of its entry
    in.ReadU32(hotspot);
    in.ReadU32(imageSize);
    in.Skip(4);    // the image offset: the image follows the header directly
    if (in.Failed())
        return Fail(name, 0, "shorter than the cursor header");
    // The reader stands at byte 22 here, just past the directory and its one entry, so the next
    // imageSize bytes are the bitmap.
    const uint8_t* image = in.Take(imageSize);
    if (!image)
        return Fail(name, 14, "image size beyond the end of the file");
    CursorFrameData frame;
    if (DecodeCursorImage(image, imageSize, name, frame.image) != 0)
        return -1;
    // The low half is x and the high half y: 0x00050003 gives the hot spot (3, 5).
    frame.image.hotspotX = int(hotspot & 0xFFFF);
    frame.image.hotspotY = int(hotspot >> 16);
    frame.rate = defaultRate;
    CursorFileData result;
    result.animated = false;
    result.defaultRate = defaultRate;
    result.frames.push_back(std::move(frame));
    out = std::move(result);
    return 0;
}

// Walks the chunks once, collecting frames, rates and sequence, and combines them after the loop,
// so rate and sequence chunks may stand before or after the frame list. The header must precede
// the frame list, and a second one of either is refused.
int DecodeAnimatedCursor(const uint8_t* data, size_t size, const char* name, CursorFileData& out)
{
    olk::ByteReader in(data, size);
    if (!in.Skip(12))   // "RIFF", the size and "ACON": not compared
        return Fail(name, 0, "shorter than the RIFF header");
    bool headerRead = false;
    uint32_t stepCount = 0;
    uint32_t defaultRate = 0;
    std::vector<CursorFrameData> frames;
    std::vector<uint32_t> rates, sequence;
    bool framesRead = false;
    // At least four bytes are left whenever the body starts, so taking the identifier cannot run
    // out of data. A tail of one to three bytes ends the loop quietly.
    while (in.BytesLeft() >= 4) {
        const size_t chunkOffset = in.Offset();
        const uint8_t* id = in.Take(4);
        if (SameId(id, "anih")) {
            uint32_t values[10] = {};
            for (uint32_t& value : values)
                in.ReadU32(value);
            if (in.Failed())
                return Fail(name, chunkOffset, "animation header cut short");
            if (headerRead)
                return Fail(name, chunkOffset, "second animation header");
            // values: chunk size, header size, frames, steps, width, height, bits, planes, rate, flags
            stepCount = values[2];
            defaultRate = values[8];
            if (stepCount == 0 || stepCount > MAX_CURSOR_STEPS)
                return Fail(name, chunkOffset, "frame count out of range");
            if (defaultRate > 0x7FFFFFFF)
                return Fail(name, chunkOffset, "display rate out of range");
            headerRead = true;
        } else if (SameId(id, "LIST")) {
            uint32_t listSize = 0;
            in.ReadU32(listSize);
            const uint8_t* type = in.Take(4);
            if (!type)
                return Fail(name, chunkOffset, "list header cut short");
            if (SameId(type, "fram")) {
                // The frames need the header's count, so the header must come before them.
                if (!headerRead)
                    return Fail(name, chunkOffset, "frame list before the animation header");
                if (framesRead)
                    return Fail(name, chunkOffset, "second frame list");
                // The icons are read one after another by the header's count; listSize is not used
                // here. Each has 8 bytes of identifier and size, then 22 bytes of icon header (10
                // + 4 + 8), then the image, so an iconSize of 766 leaves 744 bytes of bitmap.
                for (uint32_t i = 0; i < stepCount; ++i) {
                    const size_t iconOffset = in.Offset();
                    uint32_t iconSize = 0, hotspot = 0;
                    in.Skip(4);   // "icon"
                    in.ReadU32(iconSize);
                    in.Skip(10);
                    in.ReadU32(hotspot);
                    in.Skip(8);
                    if (in.Failed())
                        return Fail(name, iconOffset, "icon chunk header cut short");
                    if (iconSize < ICON_HEADER_SIZE)
                        return Fail(name, iconOffset, "icon chunk smaller than its header");
                    const uint8_t* image = in.Take(iconSize - ICON_HEADER_SIZE);
                    if (!image)
                        return Fail(name, iconOffset, "icon chunk beyond the end of the file");
                    CursorFrameData frame;
                    if (DecodeCursorImage(image, iconSize - ICON_HEADER_SIZE, name, frame.image) != 0)
                        return -1;
                    frame.image.hotspotX = int(hotspot & 0xFFFF);
                    frame.image.hotspotY = int(hotspot >> 16);
                    frame.rate = int(defaultRate);
                    frames.push_back(std::move(frame));
                }
                framesRead = true;
            } else if (listSize < 4 || !in.Skip(listSize - 4)) {
                // listSize includes the four type bytes already taken; without the lower bound,
                // listSize - 4 would wrap round to a huge number.
                return Fail(name, chunkOffset, "list size out of range");
            }
        } else if (SameId(id, "seq ") || SameId(id, "rate")) {
            std::vector<uint32_t>& values = SameId(id, "rate") ? rates : sequence;
            uint32_t chunkSize = 0;
            in.ReadU32(chunkSize);
            if (in.Failed() || !in.Fits(chunkSize) || chunkSize % 4 != 0 || chunkSize / 4 > MAX_CURSOR_STEPS)
                return Fail(name, chunkOffset, "rate or sequence chunk size out of range");
            // The size was checked before this allocation. An empty chunk leaves the vector empty,
            // which later counts as no chunk; a repeated chunk replaces the earlier values.
            values.resize(chunkSize / 4);
            for (uint32_t& value : values)
                in.ReadU32(value);
        }
        // Any other identifier: the next four bytes are taken as the next identifier.
    }
    if (!framesRead)
        return Fail(name, in.Offset(), "no frame list");
    if (!rates.empty()) {
        if (rates.size() < stepCount)
            return Fail(name, in.Offset(), "fewer rates than frames");
        for (uint32_t i = 0; i < stepCount; ++i) {
            if (rates[i] > 0x7FFFFFFF)
                return Fail(name, in.Offset(), "rate out of range");
            frames[i].rate = int(rates[i]);
        }
    }
    if (!sequence.empty()) {
        if (sequence.size() < stepCount)
            return Fail(name, in.Offset(), "sequence shorter than the frame count");
        // Rates were given to the frames before the sequence reorders them.
        std::vector<CursorFrameData> ordered;
        ordered.reserve(stepCount);
        for (uint32_t i = 0; i < stepCount; ++i) {
            if (sequence[i] >= stepCount)
                return Fail(name, in.Offset(), "sequence names a frame that does not exist");
            // Copied, not moved, because a sequence may name a frame more than once: with three
            // frames, 0, 1, 1 shows frame 1 twice.
            ordered.push_back(frames[sequence[i]]);
        }
        frames.swap(ordered);
    }
    CursorFileData result;
    result.animated = true;
    result.defaultRate = int(defaultRate);
    result.frames = std::move(frames);
    out = std::move(result);
    return 0;
}
