/*
 * Turns values into text and cuts 8-bit texts apart. The happystring calls run the shared
 * FormatInto with a callback that supplies the characters of S and Q arguments, while the number
 * helpers use the Format of their own result class. SplitText stands alone and compares raw bytes.
 */
#include "olk/TextFormat.h"

#include "olk/TextFormatter.h"

#include <cstring>
#include <string>

namespace olk {

namespace {
const char* HappyStringText(const void* object)
{
    return static_cast<const happystring*>(object)->c_str();
}
}

int FormatText(happystring& target, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatTextV(target, format, args);
    va_end(args);
    return result;
}

int FormatTextV(happystring& target, const char* format, va_list args)
{
    std::string out;
    int result = detail::FormatInto<char>(out, format, args, &HappyStringText, false);
    // Assigned last, so an argument may point into target itself; a failed format still leaves its
    // partial text there.
    target.assign(out);
    return result;
}

CWString IntToWideText(int value)
{
    CWString text;
    text.Format(u"%d", value);
    return text;
}

CLocString FloatToLocText(float x, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 9)
        decimals = 9;
    char format[] = "%.1f";
    // Overwrites the 1 of the pattern, so decimals 3 gives "%.3f"; the clamp above keeps this a
    // single digit.
    format[2] = char('0' + decimals);
    CLocString result;
    result.Format(format, double(x));
    result.SetTextFromKey();
    return result;
}

void SplitText(const CAString& text, const CAString& separator, std::vector<CAString>& out)
{
    int n = text.GetLength();
    int k = separator.GetLength();
    if (n == 0)
        return;
    if (k == 0 || k > n) {
        out.push_back(text);
        return;
    }
    const char* bytes = text.GetBuffer();
    const char* sep = separator.GetBuffer();
    // e is the start of the current piece and h the next separator: "a,,b," split at "," gives
    // "a", "" and "b", then e reaches the length 5 and the loop ends.
    int e = 0;
    for (;;) {
        int h = -1;
        for (int i = e; i + k <= n; ++i)
            if (std::memcmp(bytes + i, sep, size_t(k)) == 0) {
                h = i;
                break;
            }
        CAString piece;
        if (h < 0) {
            if (e < n) {
                piece.Assign(bytes + e, n - e);
                out.push_back(piece);
            }
            return;
        }
        piece.Assign(bytes + e, h - e);
        out.push_back(piece);
        e = h + k;
        if (e >= n)
            return;
    }
}

} // namespace olk
