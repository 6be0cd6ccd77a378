#pragma once

#include <cstdarg>
#include <string>

// The base library's printf-like formatter, one template for its three targets (CWString,
// CAString, happystring). Used by those classes' Format calls; not meant for other callers.
namespace olk::detail {

// Text of the string object that a %S or %Q argument points to.
template <class Ch>
using ObjectTextFn = const Ch* (*)(const void* object);

// Formats into out (cleared first). Returns 0, or -1 for a null format, an unexpected character
// inside a conversion, or an ordinary character after an unpaired backslash; out then holds what
// was produced so far. allowM: whether M is a conversion letter.
template <class Ch>
int FormatInto(std::basic_string<Ch>& out, const Ch* format, va_list args, ObjectTextFn<Ch> objectText,
               bool allowM);

extern template int FormatInto<char>(std::string&, const char*, va_list, ObjectTextFn<char>, bool);
extern template int FormatInto<char16_t>(std::u16string&, const char16_t*, va_list,
                                         ObjectTextFn<char16_t>, bool);

} // namespace olk::detail
