/*
 * Formats, edits and compares UTF-16 text on top of the buffer kept by the base class. Editing
 * clamps positions instead of failing.
 */
#include "olk/CWString.h"

#include "olk/Alloc.h"
#include "olk/TextFormatter.h"

#include <cstring>
#include <string>

namespace olk {

namespace {
const char16_t* CWStringText(const void* object)
{
    return static_cast<const CWString*>(object)->GetBuffer();
}
}

int CWString::Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatV(format, args);
    va_end(args);
    return result;
}

int CWString::FormatV(const char16_t* format, va_list args)
{
    // The text is built in a separate string, so arguments that point into this string stay
    // readable until Assign replaces it.
    std::u16string out;
    int result = detail::FormatInto<char16_t>(out, format, args, &CWStringText, true);
    Assign(out.data(), int(out.size()));
    return result;
}

void CWString::InsertChar(char16_t c, int position)
{
    int length = GetLength();
    // Without this exit, clamping to length - 1 would give position -1.
    if (length == 0) {
        AppendChar(c);
        return;
    }
    if (position < 0)
        position = 0;
    if (position > length - 1)
        position = length - 1;
    // Room for the old units, the new one and the terminator. "ab" with 'x' at position 9 clamps
    // to 1 and gives "axb". A failed allocation leaves the string unchanged.
    auto* buffer = static_cast<char16_t*>(AllocateArray(sizeof(char16_t) * size_t(length + 2)));
    if (!buffer)
        return;
    std::memcpy(buffer, m_buffer, sizeof(char16_t) * size_t(position));
    buffer[position] = c;
    std::memcpy(buffer + position + 1, m_buffer + position, sizeof(char16_t) * size_t(length - position));
    buffer[length + 1] = 0;
    Adopt(buffer);
}

void CWString::EraseChar(int position)
{
    int length = GetLength();
    if (length == 0)
        return;
    if (position < 0)
        position = 0;
    if (position > length - 1)
        position = length - 1;
    Erase(position, 1);
}

int CWString::Compare(const char16_t* text) const
{
    const char16_t* a = c_str();
    const char16_t* b = text ? text : u"";
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // Equal here means both ended. "ab" against "abc" stops at 0 against 'c' and gives -1.
    if (*a == *b)
        return 0;
    return *a < *b ? -1 : 1;
}

} // namespace olk
