#pragma once

// Number texts of the keyword files, always in the "C" locale whatever the user's locale is:
// the loaders read numbers with these and the text streams write them.

namespace textnum {

// Optional leading whitespace and sign, then decimal digits; anything after them is ignored, no
// digits give 0, values beyond the 32-bit range saturate.
int TextToInt(const char* text);

// As TextToInt, but with the base taken from the text: "0x" hexadecimal, a leading 0 octal.
int TextToIntAutoBase(const char* text);

// Optional leading whitespace, then a decimal number with optional sign, fraction and exponent
// (also "inf" and "nan"); no number gives 0; overflow gives an infinity, underflow 0.
double TextToDouble(const char* text);

// Writers: the text and its length; buffer must hold FLOAT_TEXT_SIZE / INT_TEXT_SIZE bytes.
constexpr int FLOAT_TEXT_SIZE = 32;
constexpr int INT_TEXT_SIZE = 16;
int FloatToText(char* buffer, float value);   // "%.7g"
int IntToText(char* buffer, int value);       // decimal with '-'

}   // namespace textnum
