#pragma once

// Texts of a soldier's values that are built from translated formats: the time texts of healing
// and training. A translation is used as a format only when its conversions are exactly the ones
// the caller passes; any other translation (a missing one, a pack with "%s" where numbers go, a
// stray "%n") gives the built-in format instead, so that a language pack can never make the
// formatter read arguments that are not there. Main thread.

#include "olk/CLocString.h"
#include "olk/CWString.h"

// True when the format's conversions, in order, are exactly those of expected (one letter each,
// "d" for an int, "S" for a CWString pointer); "%%" is no conversion. Flags, a width and a
// precision written as digits are allowed; '*', length modifiers and any other letter are not.
bool FormatConversionsMatch(const char16_t* format, const char* expected);

// The text's key translated in the package; the translation becomes the format when its
// conversions match expected, else fallback. text keeps the key; its wide text is the result.
void FormatTranslated(olk::CLocString& text, const char* package, const char* expected,
                      const char16_t* fallback, ...);

// "ID_DISABILITY_TIME" ("TeamManagementWnd") with the days and the remaining hours.
olk::CLocString FormatDisabilityTime(int hours);
// "ID_TIME_SHORT" ("TeamManagementWnd") with the days and the remaining hours.
olk::CLocString FormatShortTime(int hours);
