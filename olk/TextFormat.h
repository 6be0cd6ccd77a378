#pragma once

#include "olk/CAString.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"
#include "olk/happystring"

#include <cstdarg>
#include <vector>

// Formatting into a happystring, number texts and splitting of 8-bit texts.
namespace olk {

// As CAString::Format into target (emptied first); S and Q take a happystring pointer, and M is no
// conversion letter here. Returns 0 or -1.
int FormatText(happystring& target, const char* format, ...);
int FormatTextV(happystring& target, const char* format, va_list args);

CWString IntToWideText(int value);   // decimal
// Key: x with the given number of decimals (0..9; others are clamped), text: the key widened.
CLocString FloatToLocText(float x, int decimals);
// A text with that key, translated in the package of the game's current localisation pack
// (CLocString::Translate). Defined with the localisation pack in the engine core, which knows the
// current pack.
CLocString MakeTranslatedText(const CAString& key, const CAString& package);

// Appends the pieces of text between occurrences of separator: leading and doubled separators give
// empty pieces, a trailing one none; an empty text appends nothing; an empty separator, or one
// longer than the text, appends the text whole.
void SplitText(const CAString& text, const CAString& separator, std::vector<CAString>& out);

} // namespace olk
