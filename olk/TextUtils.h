#pragma once

#include <cstddef>
#include <string>

// Helpers for zero-terminated 8-bit texts and number texts, as the text streams use them.
namespace olk {

// 'A'..'Z' become 'a'..'z'; every other value is unchanged (no locale is consulted).
inline char AsciiToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
inline int AsciiToLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
// The same for every character of a text, in place (a null text is left alone).
void ToLower(char* text);
void ToLower(std::string& text);

// Digits in the radix (2..36, letters A-Z above 9; another radix counts as 10), '-' for negatives.
// The text lives in a per-thread buffer of 1,024 bytes that the next call of the same function
// overwrites.
const char* IntToText(int value, int radix);
const char* UIntToText(unsigned value, int radix);
// "%.*g" of x with that precision, '.' as the decimal point; same buffer rule.
const char* FloatToText(double x, int precision);

size_t StrLen(const char* text);
const char* StrChr(const char* text, char c);    // finds the terminator when c is 0; else nullptr
char* StrChr(char* text, char c);
const char* StrRChr(const char* text, char c);   // last occurrence
char* StrRChr(char* text, char c);
char* StrCat(char* dest, const char* src);       // returns the position just after the terminator
char* StrCpy(char* dest, const char* src);       // returns dest
char* StrNCpy(char* dest, const char* src, size_t n);   // pads the n bytes with zeros; returns dest
int StrCmp(const char* a, const char* b);        // unsigned bytes; -1, 0 or 1
int StrICmp(const char* a, const char* b);       // the same with 'A'..'Z' taken as 'a'..'z'
void* MemCpy(void* dest, const void* src, size_t n);    // returns dest

// Turns the C library's decimal point of the current locale back into '.'; returns the new length.
int FixDecimalPoint(char* text, int length);

} // namespace olk
