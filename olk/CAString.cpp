#include "olk/CAString.h"

#include "olk/TextFormatter.h"
#include "olk/TextUtils.h"

#include <string>

namespace olk {

namespace {
const char* CAStringText(const void* object)
{
    return static_cast<const CAString*>(object)->GetBuffer();
}
}

int CAString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatV(format, args);
    va_end(args);
    return result;
}

int CAString::FormatV(const char* format, va_list args)
{
    std::string out;
    int result = detail::FormatInto<char>(out, format, args, &CAStringText, true);
    Assign(out.data(), int(out.size()));
    return result;
}

void CAString::MakeLower()
{
    if (!m_buffer)
        return;
    ToLower(m_buffer);
}

bool CAString::operator==(const char* text) const
{
    const char* mine = c_str();
    if (!text)
        text = "";
    while (*mine && *mine == *text) {
        ++mine;
        ++text;
    }
    return *mine == *text;
}

int CAString::Compare(const char* text) const
{
    const signed char* a = reinterpret_cast<const signed char*>(c_str());
    const signed char* b = reinterpret_cast<const signed char*>(text ? text : "");
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    if (*a == *b)
        return 0;
    return *a < *b ? -1 : 1;
}

bool CAString::StringEqualsNoCase(const CAString& other) const
{
    const char* a = c_str();
    const char* b = other.c_str();
    if (GetLength() != other.GetLength())
        return false;
    for (; *a; ++a, ++b)
        if (AsciiToLower(*a) != AsciiToLower(*b))
            return false;
    return true;
}

bool StringEqualsNoCase(const CAString& a, const CAString& b)
{
    return a.StringEqualsNoCase(b);
}

} // namespace olk
