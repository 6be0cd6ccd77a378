/*
 * Converts between a 32-bit count of game seconds and the shown calendar, and writes a clock as
 * text. SetDate takes the 80 years off and GetCalendar puts them back, filling the clock's cache.
 * The formatters read that cache, a bare seconds value being wrapped in a temporary clock first.
 */
#include "game/strat/core/CGameTime.h"

#include "game/strat/core/StratServices.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The stored calendar runs 80 years behind the shown one.
constexpr int SHOWN_YEAR_OFFSET = 80;

// A missing translation gives an empty list, which callers catch by checking the size before
// indexing.
std::vector<olk::CLocString> SplitNames(const char* key)
{
    std::vector<olk::CLocString> pieces;
    olk::CWString text;
    if (!IStratServices::Get().Translate("GeosphereWnd", key, text))
        return pieces;
    olk::CLocString names(key);
    names.SetText(text);
    names.Split(olk::CWString(u"<BR>"), pieces);
    return pieces;
}

}   // namespace

void CGameTime::SetDate(int hour, int minute, int second, int day, int month, int year)
{
    std::tm date{};
    date.tm_sec = second;
    date.tm_min = minute;
    date.tm_hour = hour;
    date.tm_mday = day;
    date.tm_mon = month - 1;
    // For 2050 this gives 70, which is 1970 to the C library, so midnight on 1 January 2050
    // becomes time 0.
    date.tm_year = year - 1900 - SHOWN_YEAR_OFFSET;
    date.tm_isdst = 0;
    // timegm carries out-of-range fields over, so 32 January becomes 1 February. The 32-bit result
    // reaches stored January 2038, shown as 2118.
    time = int32_t(timegm(&date));
}

const SGameCalendar& CGameTime::GetCalendar()
{
    const time_t seconds = time;
    std::tm date{};
    gmtime_r(&seconds, &date);
    m_calendar.second = date.tm_sec;
    m_calendar.minute = date.tm_min;
    m_calendar.hour = date.tm_hour;
    m_calendar.day = date.tm_mday;
    m_calendar.month = date.tm_mon + 1;
    m_calendar.year = date.tm_year + 1900 + SHOWN_YEAR_OFFSET;
    // 1 January 1970 was a Thursday, 1 January 2050 a Saturday: the shown weekday is two later.
    m_calendar.dayOfWeek = (date.tm_wday + 2) % 7;
    m_calendar.dayOfYear = date.tm_yday;
    m_calendar.daylight = date.tm_isdst;
    return m_calendar;
}

void FormatGameDateTime(CGameTime& clock, olk::CWString& out)
{
    const SGameCalendar& date = clock.GetCalendar();
    std::u16string text;
    const std::vector<olk::CLocString> days = SplitNames("ID_DAY_OF_WEEK");
    // The calendar counts from Sunday and the list from Monday: Sunday 0 maps to piece 6, Monday 1
    // to piece 0.
    if (days.size() > 6)
        text += days[size_t((date.dayOfWeek + 6) % 7)].GetText().c_str();
    else
        text += u"Day";
    text += u' ';
    const std::vector<olk::CLocString> months = SplitNames("ID_MONTH_OF_YEAR");
    if (months.size() > 11 && date.month >= 1 && date.month <= 12)
        text += months[size_t(date.month - 1)].GetText().c_str();
    else
        text += u"Month";
    text += u' ';
    char digits[64];
    std::snprintf(digits, sizeof digits, "%02d %02d:%02d:%02d %04d", date.day, date.hour, date.minute, date.second,
                  date.year);
    for (const char* c = digits; *c; ++c)
        text += char16_t(*c);
    out = olk::CWString(text.c_str());
}

void FormatGameSeconds(int gameTime, olk::CLocString& out)
{
    CGameTime clock;
    clock.time = gameTime;
    olk::CWString text;
    FormatGameDateTime(clock, text);
    out.SetText(text);
}
