/*
 * Converts between C strings and numbers without consulting the locale. The integer readers share
 * one path: blanks and one sign are skipped, digits of the chosen base are gathered into a 64-bit
 * magnitude, and that is clamped into int with its sign. The double reader and both writers rest
 * on from_chars and to_chars, which skip no blanks, accept no plus sign and write no terminator,
 * so that work is done here.
 */
#include "libvorrel/core/TextNumbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace textnum {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than every base used here, so the terminating zero and punctuation end the digit loop
    // as well.
    return 99;
}

int Saturate(bool negative, uint64_t magnitude)
{
    // INT_MIN is returned directly because its magnitude, 2147483648, does not fit an int that
    // could then be negated.
    if (negative)
        return magnitude >= uint64_t(INT_MAX) + 1 ? INT_MIN : -int(magnitude);
    return magnitude > uint64_t(INT_MAX) ? INT_MAX : int(magnitude);
}

int ParseDigits(const char* p, int base, bool negative)
{
    uint64_t magnitude = 0;
    for (; DigitValue(*p) < base; ++p) {
        magnitude = magnitude * unsigned(base) + unsigned(DigitValue(*p));
        // Clamping at each digit keeps the 64-bit product from overflowing however long the text
        // is.
        if (magnitude > uint64_t(INT_MAX) + 1)
            magnitude = uint64_t(INT_MAX) + 2;   // stays saturated
    }
    return Saturate(negative, magnitude);
}

const char* SkipSign(const char* p, bool& negative)
{
    while (IsSpace(*p))
        ++p;
    negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    return p;
}

}   // namespace

int TextToInt(const char* text)
{
    if (!text)
        return 0;
    bool negative;
    const char* p = SkipSign(text, negative);
    return ParseDigits(p, 10, negative);
}

int TextToIntAutoBase(const char* text)
{
    if (!text)
        return 0;
    bool negative;
    const char* p = SkipSign(text, negative);
    // Without a hexadecimal digit after the x, the text falls to the octal case: "0xg" reads the
    // 0, stops at x and gives 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16)
        return ParseDigits(p + 2, 16, negative);
    if (p[0] == '0')
        return ParseDigits(p, 8, negative);
    return ParseDigits(p, 10, negative);
}

double TextToDouble(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    // from_chars takes a minus itself, so without this test "--5" would come out as 5.
    if (*p == '+' || *p == '-')   // a second sign is no number
        return 0.0;
    const char* end = p;
    while (*end)
        ++end;
    double value = 0.0;
    std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::general);
    // On a range error from_chars leaves value unchanged but sets ptr past the number, which
    // bounds the scan below: "1e-999" gives 0 and "1e999" infinity.
    if (result.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the exponent's sign.
        bool tiny = false;
        for (const char* q = p; q < result.ptr; ++q)
            if ((*q == 'e' || *q == 'E') && q[1] == '-')
                tiny = true;
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int FloatToText(char* buffer, float value)
{
    // One byte is held back for the terminator, which to_chars does not write.
    std::to_chars_result result = std::to_chars(buffer, buffer + FLOAT_TEXT_SIZE - 1, double(value),
                                                std::chars_format::general, 7);
    *result.ptr = 0;
    return int(result.ptr - buffer);
}

int IntToText(char* buffer, int value)
{
    std::to_chars_result result = std::to_chars(buffer, buffer + INT_TEXT_SIZE - 1, value);
    *result.ptr = 0;
    return int(result.ptr - buffer);
}

}   // namespace textnum
