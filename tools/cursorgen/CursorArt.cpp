/*
 * Paints simple shapes into a grid of palette indices and encodes the grids in memory as cursor,
 * animation and texture files. MakeCursorFiles drives the work: a shape function returns a raw
 * Picture, Finished adds the plus badge if asked and then the black edge, and CurFile, AniFile or
 * TgaFile turns the result into bytes. A later paint call overwrites an earlier one, so the order
 * of calls inside a shape decides what shows. The two text lists are built from CursorEntries
 * alone, so the file names there and in MakeCursorFiles must be kept the same by hand.
 */
#include "tools/cursorgen/CursorArt.h"

#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/cursors/GUICursorList.h"
#include "olk/ByteIO.h"

#include <array>
#include <cmath>
#include <functional>

namespace cursorgen {

namespace {

// The encoders count on this width: 32 pixels give 16 bytes of colour and 4 bytes of mask per row,
// both multiples of four, so the bitmap rows need no padding. The shapes use literal coordinates
// and do not scale with it.
constexpr int SIZE = 32;

// The values index PALETTE, so both must keep the same order, and they must stay below 16 because
// CursorImage packs two of them into a byte. CLEAR has to be 0, since a new Picture starts
// zero-filled.
enum Colour : uint8_t
{
    CLEAR = 0, BLACK, WHITE, RED, GREEN, YELLOW, BLUE, ORANGE, GREY, BROWN, GLASS, SAND
};

// 0x00RRGGBB of each palette index; index 0 is never seen (its pixels are masked out).
constexpr std::array<uint32_t, 16> PALETTE = {0x000000, 0x000000, 0xFFFFFF, 0xE02020, 0x20C040, 0xF0E020,
                                              0x3070F0, 0xF09020, 0x909090, 0x8A5A2A, 0xA0E8F8, 0xE8C070};

// A position on the grid in pixel units, y growing downwards. Whole numbers are pixel corners:
// pixel (3, 5) has its centre at (3.5, 5.5).
struct Point
{
    float x;
    float y;
};

// A 32 x 32 picture of palette indices, top row first, and the pointer's hot spot.
struct Picture
{
    std::array<uint8_t, SIZE * SIZE> pixels{};
    // The hot spot is the middle of the grid unless a shape moves it, as Arrow does.
    int hotX = 16;
    int hotY = 16;

    // There is no range check, so both coordinates must lie in 0 to 31.
    uint8_t At(int x, int y) const { return pixels[size_t(y * SIZE + x)]; }

    // Paints every pixel whose centre passes the test.
    void Paint(Colour colour, const std::function<bool(float, float)>& inside)
    {
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
                if (inside(float(x) + 0.5f, float(y) + 0.5f))
                    pixels[size_t(y * SIZE + x)] = colour;
    }
    void Rect(int x0, int y0, int x1, int y1, Colour colour)   // inclusive corners
    {
        // The upper bound is one past the last pixel, so the corner pixel itself counts: x from 22
        // to 30 accepts the centres 22.5 to 30.5, nine columns.
        Paint(colour, [=](float x, float y) { return x >= float(x0) && x < float(x1 + 1) && y >= float(y0) && y < float(y1 + 1); });
    }
    // Paints the pixels whose centre lies between the two radii, limits included. An inner radius
    // of 0 gives a filled disc. A centre of (16, 16) is the corner where the four middle pixels
    // meet, which keeps the ring symmetric on the even grid.
    void Ring(float cx, float cy, float inner, float outer, Colour colour)
    {
        Paint(colour, [=](float x, float y) {
            const float d = std::hypot(x - cx, y - cy);
            return d >= inner && d <= outer;
        });
    }
    // The corners may run in either direction, and the last one is joined to the first. The list
    // is captured by reference, which holds because Paint uses the test only during this call.
    void Polygon(const std::vector<Point>& corners, Colour colour)
    {
        Paint(colour, [&corners](float x, float y) {
            bool in = false;   // even-odd rule
            for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                const Point& a = corners[i];
                const Point& b = corners[j];
                // Counts the edges that cross the pixel's row to the right of its centre; an odd
                // count means inside. The first half of the condition also passes over horizontal
                // edges, so the division by b.y - a.y never meets zero.
                if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                    in = !in;
            }
            return in;
        });
    }
    // Paints a thick line with round ends. The two end points must differ, because the projection
    // divides by the squared length.
    void Segment(Point a, Point b, float halfWidth, Colour colour)
    {
        Paint(colour, [=](float x, float y) {
            const float dx = b.x - a.x, dy = b.y - a.y;
            // Gives the place of the nearest point along the line, 0 at a and 1 at b. For (9, 9)
            // to (23, 23) the pixel centre (16.5, 16.5) gives 210 / 392, about 0.54. The clamp on
            // the next line makes pixels beyond an end measure their distance to that end.
            float t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            return std::hypot(x - a.x - t * dx, y - a.y - t * dy) <= halfWidth;
        });
    }
    // A black edge around everything painted, so that the pointer shows on light and dark ground.
    void Outline()
    {
        const std::array<uint8_t, SIZE * SIZE> before = pixels;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                // Only unpainted pixels can turn black, so the edge grows outwards and never eats
                // into the shape.
                if (before[size_t(y * SIZE + x)] != CLEAR)
                    continue;
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        // Neighbours outside the grid are skipped, so a shape that touches the
                        // border has no edge on that side. This is why the shapes stay at least
                        // one pixel away from it.
                        if (nx >= 0 && ny >= 0 && nx < SIZE && ny < SIZE) {
                            const uint8_t n = before[size_t(ny * SIZE + nx)];
                            // Black neighbours do not count. The edge therefore stays one pixel
                            // wide, and a second call would add nothing.
                            edge = edge || (n != CLEAR && n != BLACK);
                        }
                    }
                if (edge)
                    pixels[size_t(y * SIZE + x)] = BLACK;
            }
    }
};

// ---- the shapes ----------------------------------------------------------------------------------

Picture Arrow()
{
    Picture p;
    // The tip pixel (1, 1) is painted: at y 1.5 the slanted closing edge lies at x 1.516, just
    // right of the centre 1.5, while the left edge at x 1 is not to its right. Row 0 and column 0
    // stay free for the outline.
    p.Polygon({{1, 1}, {1, 24}, {6.5f, 18.5f}, {10.5f, 27}, {14, 25.5f}, {10, 17}, {17.5f, 17}}, WHITE);
    // The hot spot is the tip pixel, not the middle of the grid.
    p.hotX = 1;
    p.hotY = 1;
    return p;
}

// The bars fill the lower right corner up to column and row 30, which leaves 31 for the outline.
// The badge must be painted before Outline runs, or it would have no black edge.
void PlusBadge(Picture& p)
{
    p.Rect(22, 25, 30, 27, GREEN);
    p.Rect(25, 22, 27, 30, GREEN);
}

void MinusBadge(Picture& p)
{
    p.Rect(22, 25, 30, 27, RED);
}

// Two crossed shafts, four pixels thick, with an arrowhead on each end. The heads meet the shafts
// at 8 and 24, and the tips stop at 1 and 31.
Picture FourWayMove()
{
    Picture p;
    p.Rect(14, 8, 17, 23, GLASS);
    p.Rect(8, 14, 23, 17, GLASS);
    p.Polygon({{16, 1}, {9, 8}, {23, 8}}, GLASS);
    p.Polygon({{16, 31}, {9, 24}, {23, 24}}, GLASS);
    p.Polygon({{1, 16}, {8, 9}, {8, 23}}, GLASS);
    p.Polygon({{31, 16}, {24, 9}, {24, 23}}, GLASS);
    return p;
}

// An hourglass whose sand runs down in three frames: full top, half and half, full bottom.
Picture Hourglass(int frame)
{
    Picture p;
    const std::vector<Point> top = {{7, 4}, {25, 4}, {16, 16}};
    const std::vector<Point> bottom = {{16, 16}, {7, 28}, {25, 28}};
    p.Polygon(top, GLASS);
    p.Polygon(bottom, GLASS);
    // First sand row of each frame in the upper and lower bulb, so frame must be 0, 1 or 2. The
    // value 16 leaves the upper bulb empty because its rows end before 16, and 28 leaves the lower
    // one empty because the glass ends there.
    const float topSand[3] = {6, 10, 16};
    const float bottomSand[3] = {28, 23, 19};
    // A scratch picture with both bulbs filled serves as a stencil, so the row limits below cannot
    // put sand outside the glass. In frame 1 the sand covers the upper bulb from row 10 and the
    // lower one from row 23.
    Picture sand;
    sand.Polygon(top, SAND);
    sand.Polygon(bottom, SAND);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
            if (sand.At(x, y) == SAND && ((y < 16 && float(y) >= topSand[frame]) || (y >= 16 && float(y) >= bottomSand[frame])))
                p.pixels[size_t(y * SIZE + x)] = SAND;
    p.Rect(5, 2, 26, 3, BROWN);
    p.Rect(5, 28, 26, 29, BROWN);
    return p;
}

// A ring of four quarters, one of them lit.
Picture Spinner(int frame)
{
    Picture p;
    p.Ring(16, 16, 7, 12, GREY);
    const float pi = 3.14159265f;
    p.Paint(YELLOW, [=](float x, float y) {
        const float d = std::hypot(x - 16, y - 16);
        float angle = std::atan2(y - 16, x - 16) + pi;   // 0 .. 2 pi
        // Quarter 0 is the upper left, followed by upper right, lower right and lower left, which
        // is clockwise because y grows downwards. The remainder folds an angle of exactly 2 pi
        // back to quarter 0.
        const int quarter = int(angle / (pi / 2)) % 4;
        return d >= 7 && d <= 12 && quarter == frame;
    });
    return p;
}

// A destination ring with a dot, in the colour of the way of moving.
Picture Target(Colour colour)
{
    Picture p;
    p.Ring(16, 16, 9, 12, colour);
    // The dot covers the middle of the grid, where the default hot spot lies.
    p.Ring(16, 16, 0, 3, colour);
    return p;
}

// The four bars are two pixels thick and stop at 11 and 20, so the middle eight rows and columns
// stay open over the thing aimed at.
Picture CrossHair(Colour colour)
{
    Picture p;
    p.Ring(16, 16, 8, 10.5f, colour);
    p.Rect(15, 2, 16, 11, colour);
    p.Rect(15, 20, 16, 29, colour);
    p.Rect(2, 15, 11, 16, colour);
    p.Rect(20, 15, 29, 16, colour);
    return p;
}

Picture Turn()
{
    Picture p;
    const float pi = 3.14159265f;
    p.Paint(WHITE, [=](float x, float y) {
        const float d = std::hypot(x - 16, y - 16);
        const float angle = std::atan2(y - 16, x - 16);   // the gap lies up and to the right
        return d >= 8 && d <= 11 && !(angle < 0 && angle > -pi / 3);
    });
    // The arrowhead points up and sits in the gap left in the ring.
    p.Polygon({{20, 13}, {30, 13}, {25, 7}}, WHITE);
    return p;
}

Picture MoveThenAttack()
{
    Picture p = Target(GREEN);
    // Painting with CLEAR erases the dot that Target drew; the same centre and radii hit exactly
    // the same pixels. The red bars then go on top of the green ring.
    p.Ring(16, 16, 0, 3, CLEAR);
    p.Rect(15, 7, 16, 13, RED);
    p.Rect(15, 19, 16, 25, RED);
    p.Rect(7, 15, 13, 16, RED);
    p.Rect(19, 15, 25, 16, RED);
    return p;
}

Picture Ladder()
{
    Picture p;
    p.Rect(9, 2, 11, 29, BROWN);
    p.Rect(20, 2, 22, 29, BROWN);
    // The rungs are two rows thick and fill the columns 12 to 19 between the rails.
    for (int y : {5, 11, 17, 23})
        p.Rect(12, y, 19, y + 1, SAND);
    return p;
}

Picture Heal()
{
    Picture p;
    p.Rect(12, 4, 19, 27, GREEN);
    p.Rect(4, 12, 27, 19, GREEN);
    // The white cross goes on after both green bars. Painted between them, its upright would be
    // cut by the second green bar.
    p.Rect(14, 7, 17, 24, WHITE);
    p.Rect(7, 14, 24, 17, WHITE);
    return p;
}

Picture Impassable()
{
    Picture p;
    p.Ring(16, 16, 9, 13, RED);
    // The ends lie 9.9 from the middle, inside the ring's band of 9 to 13, so the stroke joins the
    // ring on both sides.
    p.Segment({9, 9}, {23, 23}, 2, RED);
    return p;
}

Picture Door()
{
    Picture p;
    p.Rect(8, 3, 23, 29, BROWN);
    p.Rect(11, 6, 20, 26, SAND);
    // The handle is painted last, or the sand-coloured leaf would cover it.
    p.Rect(17, 16, 18, 17, YELLOW);
    return p;
}

Picture PlaceItem()
{
    Picture p;
    p.Rect(8, 15, 23, 28, ORANGE);
    // The brown lid replaces the top two rows of the orange box.
    p.Rect(8, 15, 23, 16, BROWN);
    p.Rect(15, 2, 16, 8, WHITE);
    // The arrow's last painted row is 12 and the box starts at row 15, which leaves room for the
    // black edges between them.
    p.Polygon({{10.5f, 8}, {21.5f, 8}, {16, 13.5f}}, WHITE);
    return p;
}

// Fast attacks carry one yellow mark, slow ones three blue marks.
void SpeedMarks(Picture& p, bool fast)
{
    if (fast) {
        p.Rect(3, 3, 6, 6, YELLOW);
        return;
    }
    // Each mark is three pixels wide with one column between, such as 2 to 4 and 6 to 8. Outline
    // turns the free column black, so the marks stay apart.
    for (int x : {2, 6, 10})
        p.Rect(x, 2, x + 2, 4, BLUE);
}

// Red aims at a unit; orange with a brown bar below aims at the ground. The marks go in the upper
// left corner, where they do not touch the ring or the bars.
Picture Attack(bool ground, int speed)   // speed 0 normal, 1 fast, 2 slowly
{
    Picture p = CrossHair(ground ? ORANGE : RED);
    if (ground)
        p.Rect(6, 27, 25, 28, BROWN);
    if (speed != 0)
        SpeedMarks(p, speed == 1);
    return p;
}

// Takes its own copy, so one raw picture can be finished both with and without the badge. The
// badge comes first so that the outline goes round it too.
Picture Finished(Picture p, bool plus)
{
    if (plus)
        PlusBadge(p);
    p.Outline();
    return p;
}

// ---- the file formats ----------------------------------------------------------------------------

// The image of one cursor: a bitmap header, the 16-colour palette, the 4-bit colour rows and the
// 1-bit mask rows (set: transparent), both bottom row first; the height counts both images.
std::vector<uint8_t> CursorImage(const Picture& p)
{
    std::vector<uint8_t> out;
    olk::ByteWriter w(out);
    const uint32_t colourRow = SIZE / 2, maskRow = SIZE / 8;
    w.WriteU32(40);
    w.WriteI32(SIZE);
    // Twice the height, because the header counts the colour rows and the mask rows together.
    w.WriteI32(SIZE * 2);
    w.WriteU16(1);
    w.WriteU16(4);
    w.WriteU32(0);
    // (16 + 4) * 32 = 640 bytes for both images. With the 40-byte header and the 64-byte palette
    // the whole image has 744 bytes.
    w.WriteU32((colourRow + maskRow) * SIZE);
    w.WriteU32(0);
    w.WriteU32(0);
    w.WriteU32(16);
    w.WriteU32(0);
    for (uint32_t rgb : PALETTE)
        w.WriteU32(rgb);   // blue, green, red, 0 in byte order
    // The left pixel goes into the high four bits: WHITE followed by BLACK gives 0x21. Clear
    // pixels are stored as index 0, which must stay black in PALETTE, because a masked pixel of
    // another colour would change the screen behind it.
    for (int y = SIZE - 1; y >= 0; --y)
        for (int x = 0; x < SIZE; x += 2)
            w.WriteU8(uint8_t(p.At(x, y) << 4 | p.At(x + 1, y)));
    for (int y = SIZE - 1; y >= 0; --y)
        for (int x = 0; x < SIZE; x += 8) {
            uint8_t bits = 0;
            // The leftmost pixel is the highest bit: three clear pixels followed by five painted
            // ones give 0xE0.
            for (int i = 0; i < 8; ++i)
                if (p.At(x + i, y) == CLEAR)
                    bits |= uint8_t(0x80 >> i);
            w.WriteU8(bits);
        }
    return out;
}

// A whole ".cur" file: the icon directory of one entry with the hot spot, then the image.
std::vector<uint8_t> CurFile(const Picture& p)
{
    const std::vector<uint8_t> image = CursorImage(p);
    std::vector<uint8_t> out;
    olk::ByteWriter w(out);
    w.WriteU16(0);
    w.WriteU16(2);   // a cursor
    w.WriteU16(1);
    w.WriteU8(SIZE);
    w.WriteU8(SIZE);
    w.WriteU8(16);
    w.WriteU8(0);
    // In a cursor's directory entry these two fields hold the hot spot; an icon has planes and bit
    // count in their place.
    w.WriteU16(uint16_t(p.hotX));
    w.WriteU16(uint16_t(p.hotY));
    w.WriteU32(uint32_t(image.size()));
    // The image starts after the 6-byte directory and its one 16-byte entry. The finished file has
    // 22 + 744 = 766 bytes.
    w.WriteU32(22);
    w.WriteBytes(image.data(), image.size());
    return out;
}

// Writes one RIFF chunk of 32-bit values. The id must have four characters, hence the blank in
// "seq ", and the size leaves out the eight bytes of id and size. Its multiple of four needs no
// padding byte.
void Chunk(olk::ByteWriter& w, const char* id, const std::vector<uint32_t>& values)
{
    w.WriteBytes(id, 4);
    w.WriteU32(uint32_t(values.size() * 4));
    for (uint32_t value : values)
        w.WriteU32(value);
}

// An ".ani" file: the RIFF "ACON" form with its header, optional "rate" and "seq " chunks, and the
// frames as whole cursor files in a "fram" list.
std::vector<uint8_t> AniFile(const std::vector<Picture>& frames, uint32_t rate, const std::vector<uint32_t>& rates,
                             const std::vector<uint32_t>& sequence)
{
    std::vector<uint8_t> out;
    olk::ByteWriter w(out);
    w.WriteBytes("RIFF", 4);
    w.WriteU32(0);   // patched at the end
    w.WriteBytes("ACON", 4);
    // The header gives this number as both frames and steps, so rates and sequence must each be
    // empty or have one entry per frame.
    const uint32_t count = uint32_t(frames.size());
    // Header size, frames, steps, width, height, bits, planes (0: the frames are icons), rate,
    // flags (1: icon frames; 2: a sequence chunk follows).
    Chunk(w, "anih", {36, count, count, 0, 0, 0, 0, rate, sequence.empty() ? 1u : 3u});
    if (!rates.empty())
        Chunk(w, "rate", rates);
    if (!sequence.empty())
        Chunk(w, "seq ", sequence);
    w.WriteBytes("LIST", 4);
    // The size is known only after the frames are written, so its place is remembered and filled
    // in later.
    const size_t listSizeAt = w.Size();
    w.WriteU32(0);
    w.WriteBytes("fram", 4);
    for (const Picture& frame : frames) {
        const std::vector<uint8_t> icon = CurFile(frame);
        w.WriteBytes("icon", 4);
        // A cursor file has 766 bytes, an even number, so the frame chunk needs no padding byte.
        w.WriteU32(uint32_t(icon.size()));
        w.WriteBytes(icon.data(), icon.size());
    }
    // Each size counts what follows its own field. Three frames give a list of 4 + 3 * (8 + 766) =
    // 2326 bytes, with "fram" included.
    w.PatchU32(listSizeAt, uint32_t(w.Size() - listSizeAt - 4));
    w.PatchU32(4, uint32_t(w.Size() - 8));
    return out;
}

// A 32-bit true-colour TGA with alpha, bottom row first.
std::vector<uint8_t> TgaFile(const Picture& p)
{
    std::vector<uint8_t> out;
    olk::ByteWriter w(out);
    w.WriteU8(0);
    w.WriteU8(0);
    w.WriteU8(2);   // uncompressed true colour
    // The five zero bytes are the colour map description, unused in a true-colour image. The
    // format has no place for the hot spot here, so it is not written.
    for (int i = 0; i < 5; ++i)
        w.WriteU8(0);
    w.WriteU16(0);
    w.WriteU16(0);
    w.WriteU16(SIZE);
    w.WriteU16(SIZE);
    w.WriteU8(32);
    w.WriteU8(8);   // eight alpha bits, origin at the bottom left
    for (int y = SIZE - 1; y >= 0; --y)
        for (int x = 0; x < SIZE; ++x) {
            const uint8_t index = p.At(x, y);
            const uint32_t rgb = PALETTE[index];
            // The bytes go out as blue, green, red and alpha. Alpha is either 0 or 255, so the
            // edges are hard.
            w.WriteU8(uint8_t(rgb));
            w.WriteU8(uint8_t(rgb >> 8));
            w.WriteU8(uint8_t(rgb >> 16));
            w.WriteU8(index == CLEAR ? 0 : 255);
        }
    return out;
}

// Puts a carriage return before each line feed that lacks one: "a\nb" gets one, while "a\r\nb"
// stays as it is.
std::vector<uint8_t> CrLf(const std::string& text)
{
    std::vector<uint8_t> out;
    for (char c : text) {
        if (c == '\n' && (out.empty() || out.back() != '\r'))
            out.push_back('\r');
        out.push_back(uint8_t(c));
    }
    return out;
}

// A cursor list in the record text format, entries numbered from 1.
std::vector<uint8_t> ListFile(bool textures)
{
    std::vector<SubCursor> list;
    for (const CursorEntry& entry : CursorEntries()) {
        SubCursor sub;
        // The number is the entry's place in the table, so an entry put in the middle shifts the
        // numbers of those after it. Both lists number a cursor alike.
        sub.id = int(list.size()) + 1;
        sub.name = entry.name;
        sub.context = entry.context;
        sub.file = (std::string(CURSOR_FOLDER) + (textures ? entry.texture : entry.file)).c_str();
        list.push_back(sub);
    }
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    SerializeCursorList(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, list);
    // A null text becomes an empty file, because a std::string cannot be made from a null pointer.
    return CrLf(out.MemoryText() ? out.MemoryText() : "");
}

} // namespace

// The table is built on the first call and then shared. Several entries may name one image: the
// plus entries use the texture of their plain partner, so the texture set shows no badge.
const std::vector<CursorEntry>& CursorEntries()
{
    static const std::vector<CursorEntry> entries = {
        {"Strateg Default", "Strategic", "arrow.cur", "soft_arrow.tga"},
        {"Strateg Busy", "Strategic", "hourglass.ani", "soft_hourglass.tga"},
        {"Build track", "Strategic", "build.cur", "soft_build.tga"},
        {"Debuild track", "Strategic", "debuild.cur", "soft_debuild.tga"},
        {"Move Laputa", "Strategic", "move.cur", "soft_move.tga"},
        {"Tact Default", "Tactical", "arrow.cur", "soft_arrow.tga"},
        {"Tact Busy", "Tactical", "spinner.ani", "soft_hourglass.tga"},
        {"Impassable", "Tactical", "impassable.cur", "soft_impassable.tga"},
        {"Run", "Tactical", "run.cur", "soft_target.tga"},
        {"Run +", "Tactical", "run_plus.cur", "soft_target.tga"},
        {"Combat walk", "Tactical", "combatwalk.cur", "soft_target.tga"},
        {"Combat walk +", "Tactical", "combatwalk_plus.cur", "soft_target.tga"},
        {"Crawl", "Tactical", "crawl.cur", "soft_target.tga"},
        {"Crawl +", "Tactical", "crawl_plus.cur", "soft_target.tga"},
        {"Walk", "Tactical", "walk.cur", "soft_target.tga"},
        {"Walk +", "Tactical", "walk_plus.cur", "soft_target.tga"},
        {"Turn", "Tactical", "turn.cur", "soft_turn.tga"},
        {"Turn +", "Tactical", "turn_plus.cur", "soft_turn.tga"},
        {"Move-then-attack", "Tactical", "movethenattack.cur", "soft_attack.tga"},
        {"Move-then-attack +", "Tactical", "movethenattack_plus.cur", "soft_attack.tga"},
        {"Move on ladder", "Tactical", "ladder.cur", "soft_ladder.tga"},
        {"Move on ladder +", "Tactical", "ladder_plus.cur", "soft_ladder.tga"},
        {"Attack unit", "Tactical", "attackunit.cur", "soft_attack.tga"},
        {"Attack unit +", "Tactical", "attackunit_plus.cur", "soft_attack.tga"},
        {"Attack ground", "Tactical", "attackground.cur", "soft_attack.tga"},
        {"Attack ground +", "Tactical", "attackground_plus.cur", "soft_attack.tga"},
        {"Attack unit fast", "Tactical", "attackunitfast.cur", "soft_attack.tga"},
        {"Attack unit fast +", "Tactical", "attackunitfast_plus.cur", "soft_attack.tga"},
        {"Attack unit slowly", "Tactical", "attackunitslow.cur", "soft_attack.tga"},
        {"Attack unit slowly +", "Tactical", "attackunitslow_plus.cur", "soft_attack.tga"},
        {"Attack ground fast", "Tactical", "attackgroundfast.cur", "soft_attack.tga"},
        {"Attack ground fast +", "Tactical", "attackgroundfast_plus.cur", "soft_attack.tga"},
        {"Attack ground slowly", "Tactical", "attackgroundslow.cur", "soft_attack.tga"},
        {"Attack ground slowly +", "Tactical", "attackgroundslow_plus.cur", "soft_attack.tga"},
        {"Heal", "Tactical", "heal.cur", "soft_heal.tga"},
        {"Heal +", "Tactical", "heal_plus.cur", "soft_heal.tga"},
        {"Open-close door", "Tactical", "door.cur", "soft_door.tga"},
        {"Open-close door +", "Tactical", "door_plus.cur", "soft_door.tga"},
        {"Place item", "Tactical", "placeitem.cur", "soft_placeitem.tga"},
        {"Place item +", "Tactical", "placeitem_plus.cur", "soft_placeitem.tga"},
    };
    return entries;
}

std::vector<CursorFile> MakeCursorFiles()
{
    std::vector<CursorFile> files;
    // The picture comes in by value, so finishing it leaves the caller's copy raw. That lets build
    // and debuild serve again for the textures below.
    auto cur = [&files](const char* name, Picture picture, bool plus) {
        files.push_back({name, CurFile(Finished(std::move(picture), plus))});
    };
    auto tga = [&files](const char* name, Picture picture) { files.push_back({name, TgaFile(Finished(std::move(picture), false))}); };

    Picture build = Arrow();
    PlusBadge(build);
    Picture debuild = Arrow();
    MinusBadge(debuild);
    cur("arrow.cur", Arrow(), false);
    cur("build.cur", build, false);
    cur("debuild.cur", debuild, false);
    cur("move.cur", FourWayMove(), false);
    cur("impassable.cur", Impassable(), false);
    struct Pair { const char* plain; const char* plus; Picture picture; };
    const Pair pairs[] = {
        {"run.cur", "run_plus.cur", Target(YELLOW)},
        {"combatwalk.cur", "combatwalk_plus.cur", Target(ORANGE)},
        {"crawl.cur", "crawl_plus.cur", Target(BLUE)},
        {"walk.cur", "walk_plus.cur", Target(GREEN)},
        {"turn.cur", "turn_plus.cur", Turn()},
        {"movethenattack.cur", "movethenattack_plus.cur", MoveThenAttack()},
        {"ladder.cur", "ladder_plus.cur", Ladder()},
        {"attackunit.cur", "attackunit_plus.cur", Attack(false, 0)},
        {"attackground.cur", "attackground_plus.cur", Attack(true, 0)},
        {"attackunitfast.cur", "attackunitfast_plus.cur", Attack(false, 1)},
        {"attackunitslow.cur", "attackunitslow_plus.cur", Attack(false, 2)},
        {"attackgroundfast.cur", "attackgroundfast_plus.cur", Attack(true, 1)},
        {"attackgroundslow.cur", "attackgroundslow_plus.cur", Attack(true, 2)},
        {"heal.cur", "heal_plus.cur", Heal()},
        {"door.cur", "door_plus.cur", Door()},
        {"placeitem.cur", "placeitem_plus.cur", PlaceItem()},
    };
    // Both files of a pair start from the same picture without an outline, and only the second
    // gets the badge.
    for (const Pair& pair : pairs) {
        cur(pair.plain, pair.picture, false);
        cur(pair.plus, pair.picture, true);
    }

    // The hourglass runs its sand for 4, 4 and 7 steps of the animation; the spinner's frames are
    // drawn turning one way and shown in the other by its sequence.
    std::vector<Picture> sand, spin;
    // Hourglass has three frames and Spinner four quarters; these bounds must match them.
    for (int i = 0; i < 3; ++i)
        sand.push_back(Finished(Hourglass(i), false));
    for (int i = 0; i < 4; ++i)
        spin.push_back(Finished(Spinner(i), false));
    files.push_back({"hourglass.ani", AniFile(sand, 5, {3, 3, 6}, {})});
    files.push_back({"spinner.ani", AniFile(spin, 4, {}, {0, 3, 2, 1})});

    tga("soft_arrow.tga", Arrow());
    // The texture cursor is a still image, so it takes the first frame with the upper bulb full.
    tga("soft_hourglass.tga", Hourglass(0));
    tga("soft_build.tga", build);
    tga("soft_debuild.tga", debuild);
    tga("soft_move.tga", FourWayMove());
    tga("soft_impassable.tga", Impassable());
    // One green target stands for all eight walking, running and crawling entries, whose system
    // cursors differ in colour.
    tga("soft_target.tga", Target(GREEN));
    tga("soft_turn.tga", Turn());
    tga("soft_ladder.tga", Ladder());
    tga("soft_attack.tga", Attack(false, 0));
    tga("soft_heal.tga", Heal());
    tga("soft_door.tga", Door());
    tga("soft_placeitem.tga", PlaceItem());

    files.push_back({"Cursor.txt", ListFile(false)});
    files.push_back({"Soft_cursor.txt", ListFile(true)});
    return files;
}

} // namespace cursorgen
