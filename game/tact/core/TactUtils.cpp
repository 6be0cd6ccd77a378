/*
 * Maths, debug-drawing and text helpers that keep no state of their own between calls. An index
 * from AngleToDirection8 is one DirectionToVector8 accepts, GetSpanEndTick rests on the saturating
 * AddTicks, and DrawDebugCylinder takes its ring from MakeCirclePoints. Numbers too large for the
 * integer result are clamped before the cast. Only the cylinder touches OpenGL state.
 */
#include "game/tact/core/TactUtils.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr float DIAGONAL = 0.70710677f;
constexpr float DIRECTION_VECTORS[8][2] = {{0, 1},  {DIAGONAL, DIAGONAL},   {1, 0},  {DIAGONAL, -DIAGONAL},
                                           {0, -1}, {-DIAGONAL, -DIAGONAL}, {-1, 0}, {-DIAGONAL, DIAGONAL}};

}   // namespace

Vector3& DirectionToVector8(Vector3& out, int index)
{
    if (index >= 0 && index < 8)
        out.Set(DIRECTION_VECTORS[index][0], DIRECTION_VECTORS[index][1], 0.0f);
    else
        out.Set(0.0f, 0.0f, 0.0f);
    return out;
}

int AngleToDirection8(float angle)
{
    if (!std::isfinite(angle))
        return 0;
    // Wrapped fully (not by one turn only), so that every angle names a direction; on
    // [-360, 720) this is the single turn the mapping was made for.
    float wrapped = std::fmod(angle, 360.0f);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360.0f, which would break the [0,
    // 360) range.
    if (wrapped >= 360.0f)
        wrapped -= 360.0f;
    // The extra 22.5 in 202.5 puts multiples of 45 degrees mid-sector: 90 gives 112.5, then 2.5,
    // so direction 2; 270 gives -67.5, wrapped to 292.5, so 6.
    float d = 202.5f - wrapped;
    if (d < 0.0f)
        d += 360.0f;
    int index = int(d * 0.022222223f);
    return index > 7 ? 7 : index;
}

int32_t AddTicks(int32_t a, int32_t b)
{
    if (a == TICK_INFINITE || b == TICK_INFINITE)
        return TICK_INFINITE;
    // Summed in 64 bits so that two large values cannot overflow; 200000000 + 100000000 passes
    // TICK_INFINITE (268435455) and is held there, while very negative sums stop at INT32_MIN.
    const int64_t sum = int64_t(a) + int64_t(b);
    return sum >= TICK_INFINITE ? TICK_INFINITE : sum <= INT32_MIN ? INT32_MIN : int32_t(sum);
}

int32_t GetSpanEndTick(const STickSpan& span)
{
    return AddTicks(span.start, span.length);
}

int32_t PixelDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const double dx = double(int64_t(x1) - int64_t(x0));
    const double dy = double(int64_t(y1) - int64_t(y0));
    const double d = std::sqrt(dx * dx + dy * dy);
    // Far corners can lie further apart than INT32_MAX, and casting such a double to int32_t would
    // be undefined.
    return d >= double(INT32_MAX) ? INT32_MAX : int32_t(d);
}

uint8_t& SetSingleBitMask(uint8_t& mask, int index)
{
    if (index >= 0 && index < 8)
        mask = uint8_t(1u << index);
    else if (index == -1)
        mask = 0;
    return mask;
}

Vector3& HueRampColor(Vector3& out, float min, float max, float value)
{
    // An empty range has no steps: the colour of the ramp's start.
    float t = max == min ? 0.0f : 3.0f / (max - min) * value;
    if (!std::isfinite(t))
        t = 0.0f;
    // Floor, unlike truncation, also brings a negative t into the 0 to 3 cycle, so the ramp
    // repeats every max - min: range 6 and value 3 give t 1.5, colour (0, 0.5, 0.5).
    t -= 3.0f * std::floor(t * 0.33333334f);
    if (t < 1.0f)
        out.Set(1.0f - t, t, 0.0f);
    else if (t < 2.0f)
        out.Set(0.0f, 2.0f - t, t - 1.0f);
    else
        out.Set(t - 2.0f, 0.0f, 3.0f - t);
    return out;
}

// Points start at +x and run towards +y; the first is not repeated, so a closed outline must
// return to it.
void MakeCirclePoints(const Vector3& centre, float radius, std::vector<Vector3>& points, int count)
{
    points.clear();
    if (count <= 0)
        return;
    const double step = 6.283185307179586 / double(count);
    points.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        points.emplace_back(centre.x + radius * float(std::cos(double(i) * step)),
                            centre.y + radius * float(std::sin(double(i) * step)), centre.z);
}

// Expects face culling enabled with GL_BACK on entry, since only the culled side is switched here;
// leaves GL_BACK, texturing on and the halved colour set.
void DrawDebugCylinder(const Vector3& base, float radius, float height, const float colour[3], int count, bool caps)
{
    if (count < 3)
        return;
    std::vector<Vector3> ring;
    MakeCirclePoints(base, radius, ring, count);
    glDisable(GL_TEXTURE_2D);
    for (int pass = 0; pass < 2; ++pass) {
        const float scale = pass == 0 ? 1.0f : 0.5f;
        if (pass == 1)
            glCullFace(GL_FRONT);
        glColor3f(colour[0] * scale, colour[1] * scale, colour[2] * scale);
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i <= count; ++i) {
            const Vector3& p = ring[size_t(i % count)];
            glVertex3f(p.x, p.y, p.z);
            glVertex3f(p.x, p.y, p.z + height);
        }
        glEnd();
        if (caps) {
            glBegin(GL_TRIANGLE_FAN);
            glVertex3f(base.x, base.y, base.z);
            for (int i = 0; i <= count; ++i) {
                const Vector3& p = ring[size_t(i % count)];
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
    }
    glCullFace(GL_BACK);
    glEnable(GL_TEXTURE_2D);
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra ++i skips the low
            // half.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;   // a lone surrogate
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Stops at the first zero byte, so text with an embedded U+0000, which Utf16ToUtf8 keeps, comes
// back cut.
std::u16string Utf8ToUtf16(const char* text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        uint32_t c = *p++;
        int more = 0;
        if (c >= 0xF0 && c < 0xF8) {
            c &= 0x07;
            more = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            more = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            more = 1;
        } else if (c >= 0x80) {
            c = 0xFFFD;   // a stray continuation byte
        }
        for (; more > 0; --more) {
            // The failing byte is not consumed but decoded next: E2 41 gives U+FFFD, then 'A'. The
            // terminating zero fails this test too, so a truncated sequence never reads past the
            // end.
            if ((*p & 0xC0) != 0x80) {
                c = 0xFFFD;
                break;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        // Four-byte leads can carry up to 0x1FFFFF, more than a surrogate pair can hold.
        if (c > 0x10FFFF)
            c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}
