/*
 * Converts numbers to text and provides small routines for zero-terminated 8-bit texts. The number
 * calls fill a per-thread buffer and return a pointer into it, so a result must be used or copied
 * before the same function runs again on that thread. The text routines take no buffer sizes
 * except in StrNCpy and MemCpy; the caller provides the room. Case folding covers ASCII alone, so
 * results do not change with the locale.
 */
#include "olk/TextUtils.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace olk {

namespace {

constexpr int NUMBER_BUFFER_SIZE = 1024;
const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Each function has its own buffer: one IntToText and one UIntToText result can be used in the
// same expression, two IntToText results cannot.
thread_local char t_intText[NUMBER_BUFFER_SIZE];
thread_local char t_uintText[NUMBER_BUFFER_SIZE];
thread_local char t_floatText[NUMBER_BUFFER_SIZE];

int CheckedRadix(int radix)
{
    return (radix < 2 || radix > 36) ? 10 : radix;
}

// Writes the digits of magnitude from the end of buffer towards its start; returns the first.
char* WriteDigits(char* buffer, unsigned magnitude, int radix, bool negative)
{
    char* p = buffer + NUMBER_BUFFER_SIZE - 1;
    *p = '\0';
    // The body runs once even for 0, which gives "0". Digits come out lowest first, hence the
    // backward writing: -255 in radix 16 stores F, F and then '-', giving "-FF".
    do {
        if (p == buffer)
            return p;
        *--p = DIGITS[magnitude % unsigned(radix)];
        magnitude /= unsigned(radix);
    } while (magnitude != 0);
    if (negative && p != buffer)
        *--p = '-';
    return p;
}

} // namespace

const char* IntToText(int value, int radix)
{
    radix = CheckedRadix(radix);
    // Works on the unsigned magnitude so that the most negative value needs no special case.
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    return WriteDigits(t_intText, magnitude, radix, value < 0);
}

const char* UIntToText(unsigned value, int radix)
{
    return WriteDigits(t_uintText, value, CheckedRadix(radix), false);
}

const char* FloatToText(double x, int precision)
{
    // A negative precision counts as none given, which means six significant digits.
    int length = std::snprintf(t_floatText, NUMBER_BUFFER_SIZE, "%.*g", precision, x);
    if (length < 0)
        length = 0;
    if (length >= NUMBER_BUFFER_SIZE)
        length = NUMBER_BUFFER_SIZE - 1;
    FixDecimalPoint(t_floatText, length);
    return t_floatText;
}

int FixDecimalPoint(char* text, int length)
{
    const char* point = std::localeconv()->decimal_point;
    if (!point || (point[0] == '.' && point[1] == '\0') || point[0] == '\0')
        return length;
    // The search relies on the terminator; length serves only to compute the result. A two-byte
    // point in a text of 5 bytes leaves 4. The tail moves with its terminator, and memmove is
    // needed because the two ranges overlap.
    size_t pointLength = std::strlen(point);
    char* found = std::strstr(text, point);
    if (!found)
        return length;
    *found = '.';
    std::memmove(found + 1, found + pointLength, std::strlen(found + pointLength) + 1);
    return length - int(pointLength - 1);
}

size_t StrLen(const char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

const char* StrChr(const char* text, char c)
{
    for (;; ++text) {
        // Compared before the end test, so that searching for 0 finds the terminator.
        if (*text == c)
            return text;
        if (*text == '\0')
            return nullptr;
    }
}

char* StrChr(char* text, char c)
{
    // The cast selects the const overload; without it this function would call itself.
    return const_cast<char*>(StrChr(static_cast<const char*>(text), c));
}

const char* StrRChr(const char* text, char c)
{
    const char* found = nullptr;
    for (;; ++text) {
        if (*text == c)
            found = text;
        if (*text == '\0')
            return found;
    }
}

char* StrRChr(char* text, char c)
{
    return const_cast<char*>(StrRChr(static_cast<const char*>(text), c));
}

char* StrCat(char* dest, const char* src)
{
    // Appending "cd" to "ab" returns dest + 5, so the result minus dest is the size used,
    // terminator included.
    char* p = dest + StrLen(dest);
    while ((*p++ = *src++) != '\0') {
    }
    return p;
}

char* StrCpy(char* dest, const char* src)
{
    char* p = dest;
    while ((*p++ = *src++) != '\0') {
    }
    return dest;
}

char* StrNCpy(char* dest, const char* src, size_t n)
{
    size_t i = 0;
    // When src has n or more characters no terminator is written: "abcd" with n = 3 stores just a,
    // b and c.
    for (; i < n && src[i] != '\0'; ++i)
        dest[i] = src[i];
    for (; i < n; ++i)
        dest[i] = '\0';
    return dest;
}

void ToLower(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        *text = AsciiToLower(*text);
}

void ToLower(std::string& text)
{
    for (char& c : text)
        c = AsciiToLower(c);
}

namespace {

template <typename Fold>
int CompareFolded(const char* a, const char* b, Fold fold)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    // Testing *pa is enough: if b ends first, its 0 differs from the character in a and stops the
    // loop.
    while (*pa && fold(*pa) == fold(*pb)) {
        ++pa;
        ++pb;
    }
    const int ca = fold(*pa), cb = fold(*pb);
    if (ca == cb)
        return 0;
    return ca < cb ? -1 : 1;
}

} // namespace

int StrCmp(const char* a, const char* b)
{
    return CompareFolded(a, b, [](int c) { return c; });
}

int StrICmp(const char* a, const char* b)
{
    // Folding can change the order: 'Z' (90) sorts before '_' (95) in StrCmp, but as 'z' (122) it
    // sorts after it here.
    return CompareFolded(a, b, [](int c) { return AsciiToLower(c); });
}

void* MemCpy(void* dest, const void* src, size_t n)
{
    // With n = 0 the pointers may be null, which std::memcpy itself does not permit.
    if (n)
        std::memcpy(dest, src, n);
    return dest;
}

} // namespace olk
