#pragma once

#include "olk/CStringBase.h"

#include <cstdarg>

// UTF-16 heap string (char16_t units, no byte-order mark): everything shown to the player.
// Same buffer rules as CAString.
namespace olk {

class CWString : public CStringBase<char16_t>
{
public:
    using CStringBase<char16_t>::CStringBase;
    CWString() = default;
    CWString(const CWString& other) = default;
    CWString& operator=(const CWString& other) = default;
    CWString(CWString&& other) noexcept = default;
    CWString& operator=(CWString&& other) noexcept = default;
    CWString& operator=(const char16_t* text)
    {
        CStringBase<char16_t>::operator=(text);
        return *this;
    }

    void Append(char16_t c) { AppendChar(c); }
    using CStringBase<char16_t>::Append;

    // As CAString::Format with a UTF-16 format; s takes a UTF-16 text, S a CWString pointer.
    int Format(const char16_t* format, ...);
    int FormatV(const char16_t* format, va_list args);

    // Inserts c before the unit at position, clamped to 0 .. length - 1; on the empty string the
    // result is c alone.
    void InsertChar(char16_t c, int position);
    // Removes one unit; position is clamped to 0 .. length - 1; the empty string is unchanged.
    void EraseChar(int position);

    // By unsigned units; a proper prefix is smaller; a null text reads as empty. -1, 0 or 1.
    int Compare(const char16_t* text) const;
    bool operator==(const char16_t* text) const { return Compare(text) == 0; }
    bool operator==(const CWString& other) const { return Compare(other.GetBuffer()) == 0; }
    bool operator<(const CWString& other) const { return Compare(other.GetBuffer()) == -1; }
};

} // namespace olk
