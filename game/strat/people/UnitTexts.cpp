/*
 * Builds time texts by splitting hours into days and remaining hours and printing them through a
 * translated format. FormatTranslated fetches the translation and lets FormatConversionsMatch
 * compare it with the expected argument types before the variable arguments are read. A
 * translation that does not match is replaced by the caller's fallback.
 */
#include "game/strat/people/UnitTexts.h"

#include "game/items/ItemServices.h"

#include <cstdarg>

bool FormatConversionsMatch(const char16_t* format, const char* expected)
{
    if (!format || !expected)
        return false;
    const char* next = expected;
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%')
            continue;
        ++p;
        if (*p == u'%')
            continue;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            ++p;
        while (*p >= u'0' && *p <= u'9')
            ++p;
        if (*p == u'.') {
            ++p;
            while (*p >= u'0' && *p <= u'9')
                ++p;
        }
        char16_t conversion = *p;
        if (conversion == u'i')
            conversion = u'd';
        // A format that ends right after a percent sign gets here with 0, since none of the loops
        // above pass the terminator. Returning now keeps the outer loop from stepping beyond the
        // end.
        if (conversion == 0 || *next == 0 || conversion != char16_t(*next))
            return false;
        ++next;
    }
    // Too few conversions fail as well: "%dd" against "dd" leaves one letter over.
    return *next == 0;
}

void FormatTranslated(olk::CLocString& text, const char* package, const char* expected,
                      const char16_t* fallback, ...)
{
    itemsvc::Translate(text, package);
    // The translation is copied: the result is written into the same text.
    const olk::CWString translated = text.GetText();
    const char16_t* format = translated.GetBuffer();
    // The fallback itself is not checked, so the caller must keep it in line with expected and
    // with the arguments passed.
    if (!FormatConversionsMatch(format, expected))
        format = fallback;
    olk::CWString result;
    va_list args;
    va_start(args, fallback);
    result.FormatV(format, args);
    va_end(args);
    text.SetText(result);
}

namespace {

olk::CLocString FormatDaysAndHours(const char* key, int hours)
{
    olk::CLocString text(key);
    // 50 hours give 2 and 2, shown as "2d 2h" by the built-in format.
    FormatTranslated(text, "TeamManagementWnd", "dd", u"%dd %dh", hours / 24, hours % 24);
    return text;
}

}   // namespace

olk::CLocString FormatDisabilityTime(int hours)
{
    return FormatDaysAndHours("ID_DISABILITY_TIME", hours);
}

olk::CLocString FormatShortTime(int hours)
{
    return FormatDaysAndHours("ID_TIME_SHORT", hours);
}
