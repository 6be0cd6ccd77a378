#pragma once

#include "olk/CStringBase.h"

#include <cstdarg>

// 8-bit heap string: keys, file names, keywords. A missing buffer reads as the empty text.
namespace olk {

class CAString : public CStringBase<char>
{
public:
    using CStringBase<char>::CStringBase;
    using CStringBase<char>::Append;
    CAString() = default;
    CAString(const CAString& other) = default;
    CAString& operator=(const CAString& other) = default;
    CAString(CAString&& other) noexcept = default;
    CAString& operator=(CAString&& other) noexcept = default;
    CAString& operator=(const char* text)
    {
        CStringBase<char>::operator=(text);
        return *this;
    }

    void Append(char c) { AppendChar(c); }

    // Replaces the text with the formatted output (the base library's own formatter: d, f, g, s, S,
    // q, Q, m, M). Returns 0, or -1 for a null or malformed format (the text then holds what was
    // produced up to the fault).
    int Format(const char* format, ...);
    int FormatV(const char* format, va_list args);

    void MakeLower();   // A-Z only, in place

    // Comparisons read a missing buffer, and a null argument, as the empty text.
    bool operator==(const char* text) const;
    bool operator==(const CAString& other) const { return *this == other.GetBuffer(); }
    bool IsEqual(const char* text) const { return *this == text; }
    bool IsNotEqual(const char* text) const { return !(*this == text); }
    int Compare(const char* text) const;   // by signed bytes: -1, 0 or 1
    bool StringEqualsNoCase(const CAString& other) const;   // A-Z folded, lengths equal
};

bool StringEqualsNoCase(const CAString& a, const CAString& b);

} // namespace olk
