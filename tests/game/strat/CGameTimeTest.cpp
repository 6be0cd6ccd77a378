/*
 * Checks that CGameTime turns a date into the same stored time, calendar fields and text whatever
 * the local time zone is. The tests set a date with SetDate, then read it through GetCalendar or
 * FormatGameDateTime, which takes day and month names from the text rows of the test services.
 * ZoneScope changes the zone of the whole process for as long as it lives.
 */
#include "game/strat/core/CGameTime.h"

#include "olk/CWString.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Cuts each character to one byte, which is right for the plain ASCII dates compared here but not
// for other text.
std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c; ++c)
        out += char(*c);
    return out;
}

// Sets TZ for the test and restores the zone after it.
class ZoneScope
{
public:
    explicit ZoneScope(const char* zone)
    {
        // Copied into a string, because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ"))
            m_old = old, m_had = true;
        setenv("TZ", zone, 1);
        // The C library takes up the changed variable here.
        tzset();
    }
    ~ZoneScope()
    {
        // An unset TZ is not the same as an empty one, so it is removed again and not set to an
        // empty value.
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

void GiveNames(strattest::TestServices& services)
{
    services.texts["GeosphereWnd/ID_DAY_OF_WEEK"] = u"Monday<BR>Tuesday<BR>Wednesday<BR>Thursday<BR>Friday<BR>"
                                                    u"Saturday<BR>Sunday";
    services.texts["GeosphereWnd/ID_MONTH_OF_YEAR"] = u"January<BR>February<BR>March<BR>April<BR>May<BR>June<BR>"
                                                      u"July<BR>August<BR>September<BR>October<BR>November<BR>"
                                                      u"December";
}

}   // namespace

TEST(CGameTime, StartDateIsTheSameUnderEveryZone)
{
    strattest::TestServices services;
    GiveNames(services);
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York"}) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        CGameTime clock;
        clock.SetDate(12, 0, 0, 4, 4, 2050);
        // The stored time runs as if the year were 1970, 80 before the shown one: 93 days * 86400
        // + 12 hours * 3600 = 8078400.
        EXPECT_EQ(clock.time, 8078400);
        olk::CWString text;
        FormatGameDateTime(clock, text);
        EXPECT_EQ(Narrow(text), "Monday April 04 12:00:00 2050");
    }
}

// The weekday follows the shown year, not the stored one: 1 January 2050 is a Saturday, while in
// 1970 it was a Thursday.
TEST(CGameTime, CalendarOfShownDates)
{
    struct Case { int day; int month; int year; int hour; int dayOfWeek; int dayOfYear; };
    const Case cases[] = {
        {4, 4, 2050, 12, 1, 93},    // Monday
        {1, 1, 2050, 0, 6, 0},      // Saturday
        {31, 12, 2050, 23, 6, 364},
        {29, 2, 2052, 6, 4, 59},    // the stored 1972 is a leap year as 2052 is
    };
    // Nine hours from UTC, so a local time conversion would move the cases at hours 0 and 23 to
    // another day.
    ZoneScope scope("Asia/Tokyo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day * 100 + c.month);
        CGameTime clock;
        clock.SetDate(c.hour, 30, 15, c.day, c.month, c.year);
        const SGameCalendar& date = clock.GetCalendar();
        EXPECT_EQ(date.day, c.day);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.hour, c.hour);
        EXPECT_EQ(date.minute, 30);
        EXPECT_EQ(date.second, 15);
        EXPECT_EQ(date.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(date.dayOfYear, c.dayOfYear);
    }
}

// Thursday lies beyond the two day names given and there is no month list, so both fall back to
// plain words. The numbers are still padded to two digits.
TEST(CGameTime, ShortOrMissingNameListsGiveDayAndMonth)
{
    strattest::TestServices services;
    services.texts["GeosphereWnd/ID_DAY_OF_WEEK"] = u"Mo<BR>Tu";
    CGameTime clock;
    clock.SetDate(9, 5, 7, 2, 3, 2051);
    olk::CWString text;
    FormatGameDateTime(clock, text);
    EXPECT_EQ(Narrow(text), "Day Month 02 09:05:07 2051");
}
