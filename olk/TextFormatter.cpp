/*
 * Expands a printf-like format in one pass, for 8-bit and 16-bit texts alike. FormatInto carries
 * its state from character to character: whether a conversion is open, whether its dot was seen,
 * and whether a backslash still waits for its partner. Numbers are printed by the C library into a
 * small char buffer, get '.' as their point and are then widened; plain and quoted texts are
 * appended directly, and string objects go through the caller's callback. Arguments are taken in
 * format order, so their types must match the letters.
 */
#include "olk/TextFormatter.h"

#include "olk/CBase64.h"
#include "olk/TextUtils.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace olk::detail {

namespace {

constexpr int NUMBER_TEXT_SIZE = 64;
// Widths and precisions above this give the same 63 characters as any larger value.
constexpr int MAX_FIELD = 9999;

template <class Ch>
void AppendAscii(std::basic_string<Ch>& out, const char* text, int length)
{
    // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9 in a 16-bit text; a signed
    // char would widen to 0xFFE9.
    for (int i = 0; i < length; ++i)
        out.push_back(Ch(static_cast<unsigned char>(text[i])));
}

// The platform formatter's text for one number, at most 63 characters, '.' as the decimal point.
template <class Ch, class Value>
void AppendNumber(std::basic_string<Ch>& out, const char* numberFormat, Value value)
{
    char text[NUMBER_TEXT_SIZE];
    int length = std::snprintf(text, sizeof(text), numberFormat, value);
    // snprintf returns the length it wanted, not the length it stored: "%200d" of 7 returns 200
    // while text holds 63 blanks, and those 63 are what gets appended.
    if (length < 0 || length > NUMBER_TEXT_SIZE - 1)
        length = int(strnlen(text, NUMBER_TEXT_SIZE - 1));
    text[length] = '\0';
    length = FixDecimalPoint(text, length);
    AppendAscii(out, text, length);
}

template <class Ch>
void AppendQuoted(std::basic_string<Ch>& out, const Ch* text)
{
    // A null or empty text adds nothing, not even the quotes.
    if (!text || !text[0])
        return;
    out.push_back(Ch('"'));
    for (; *text; ++text) {
        Ch c = *text;
        // The backslash goes before the character itself, so a line feed stays a raw line feed
        // behind it; a"b comes out as "a\"b".
        if (c == Ch('\n') || c == Ch('\r') || c == Ch('"') || c == Ch('\\'))
            out.push_back(Ch('\\'));
        out.push_back(c);
    }
    out.push_back(Ch('"'));
}

template <class Ch>
void AppendText(std::basic_string<Ch>& out, const Ch* text)
{
    if (text)
        out.append(text);
}

bool IsConversionLetter(int c, bool allowM)
{
    switch (c) {
    case 'Q': case 'S': case 'd': case 'f': case 'g': case 'm': case 'q': case 's':
        return true;
    case 'M':
        return allowM;
    default:
        return false;
    }
}

} // namespace

template <class Ch>
int FormatInto(std::basic_string<Ch>& out, const Ch* format, va_list args, ObjectTextFn<Ch> objectText,
               bool allowM)
{
    out.clear();
    if (!format)
        return -1;

    bool inConversion = false;
    bool afterDot = false;
    bool escape = false;
    char fill = ' ';
    int width = 0;
    int precision = -1;

    for (const Ch* p = format; *p; ++p) {
        // A byte of 128 or more in a signed char becomes a huge value here and so fails the test
        // below 128 that guards the letter lookup.
        const unsigned unit = unsigned(*p);
        const Ch c = *p;
        bool ordinary = false;   // an ordinary character: refused after an unpaired backslash

        if (c == Ch('%')) {
            if (!inConversion) {
                width = 0;
                precision = -1;
                afterDot = false;
                inConversion = true;
            } else {
                // A second '%' closes the conversion and is then written at the end of the loop,
                // so "%%" yields one '%'.
                inConversion = false;
            }
        } else if (c == Ch('.')) {
            afterDot = inConversion;
        } else if (c == Ch('0')) {
            if (inConversion) {
                if (afterDot)
                    precision = 0;
                else
                    fill = '0';
            }
        } else if (c == Ch(' ')) {
            if (inConversion && !afterDot)
                fill = ' ';
        } else if (unit < 128 && IsConversionLetter(int(unit), allowM)) {
            if (inConversion) {
                char numberFormat[32];
                switch (char(unit)) {
                case 'd': {
                    int value = va_arg(args, int);
                    // Without a width the fill is left out too: "% 0d" would put a blank before
                    // 42. With both, "%05d" of 42 is rebuilt as "%05d" and gives 00042.
                    if (width <= 0)
                        std::snprintf(numberFormat, sizeof(numberFormat), "%%%c", 'd');
                    else
                        std::snprintf(numberFormat, sizeof(numberFormat), "%%%c%i%c", fill, width, 'd');
                    AppendNumber(out, numberFormat, value);
                    break;
                }
                case 'f':
                case 'g': {
                    double value = va_arg(args, double);
                    if (precision < 0)
                        std::snprintf(numberFormat, sizeof(numberFormat), "%%%i%c", width, char(unit));
                    else
                        std::snprintf(numberFormat, sizeof(numberFormat), "%%%i.%i%c", width, precision,
                                      char(unit));
                    AppendNumber(out, numberFormat, value);
                    break;
                }
                case 's':
                    AppendText(out, va_arg(args, const Ch*));
                    break;
                case 'S': {
                    const void* object = va_arg(args, const void*);
                    // A null object adds nothing, and the callback is not called for it.
                    AppendText(out, object ? objectText(object) : nullptr);
                    break;
                }
                case 'q':
                    AppendQuoted(out, va_arg(args, const Ch*));
                    break;
                case 'Q': {
                    const void* object = va_arg(args, const void*);
                    AppendQuoted(out, object ? objectText(object) : nullptr);
                    break;
                }
                case 'm': {
                    // This letter takes two arguments, the bytes and their count. Both are read
                    // before the test, so that the arguments after them stay in step even when
                    // nothing is encoded.
                    const unsigned char* bytes = va_arg(args, const unsigned char*);
                    int count = va_arg(args, int);
                    if (bytes && count > 0) {
                        // Base64 needs four characters for each started group of three bytes: 4
                        // bytes need 8, and 4 / 3 * 4 + 4 gives 8.
                        std::vector<char> encoded(size_t(count) / 3 * 4 + 4);
                        int written = CBase64().Encode(bytes, encoded.data(), count, int(encoded.size()));
                        AppendAscii(out, encoded.data(), written);
                    }
                    break;
                }
                default:   // M: nothing
                    break;
                }
                inConversion = false;
                afterDot = false;
                // Skips the write at the end of the loop, which would otherwise copy the
                // conversion letter into the text.
                continue;
            }
            afterDot = false;
        } else if (c == Ch('\\')) {
            escape = !escape;
        } else if (c >= Ch('1') && c <= Ch('9') && inConversion) {
            // The whole digit run is read here, so the 0 in "%10d" counts as part of the width and
            // not as a fill. The limit is tested before each multiplication, which keeps number
            // below 100,000: 12345 is cut to 9999 after the loop, and a longer run cannot
            // overflow.
            int number = 0;
            for (; *p >= Ch('0') && *p <= Ch('9'); ++p)
                number = number >= MAX_FIELD ? MAX_FIELD : number * 10 + int(*p - Ch('0'));
            if (number > MAX_FIELD)
                number = MAX_FIELD;
            if (afterDot)
                precision = number;
            else
                width = number;
            // The inner loop stopped on the first character after the digits; stepping back lets
            // the outer ++p land on it.
            --p;
            continue;
        } else if (inConversion) {
            // Flags and length letters of the C library end up here: "%-5d" and "%ld" both fail.
            return -1;
        } else {
            ordinary = true;
        }

        if (ordinary && escape)
            return -1;
        // The first backslash of a pair sets escape and is held back; the second clears it and is
        // written, so a pair yields one backslash.
        if (!escape && !inConversion && !afterDot)
            out.push_back(c);
    }
    return 0;
}

// The template body is visible only in this source, so another character type needs an
// instantiation here and its extern declaration in the header.
template int FormatInto<char>(std::string&, const char*, va_list, ObjectTextFn<char>, bool);
template int FormatInto<char16_t>(std::u16string&, const char16_t*, va_list, ObjectTextFn<char16_t>,
                                  bool);

} // namespace olk::detail
