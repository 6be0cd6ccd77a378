#pragma once

// The strategic clock: game seconds since 1 January 1970, 00:00:00 of a calendar that is shown 80
// years later (the stored 1970 is the shown 2050). Conversions use the C library's UTC functions
// only, so the same time gives the same date under any time zone. Main thread.

#include <cstdint>

class CMDSStream;
namespace olk { class CLocString; class CWString; }

// The broken-down date of a clock, in the shown calendar.
struct SGameCalendar
{
    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 0;         // day of month, 1..31
    int month = 0;       // 1..12
    int year = 0;        // the shown year, e.g. 2050
    int dayOfWeek = 0;   // 0 Sunday
    int dayOfYear = 0;   // 0-based
    int daylight = 0;
};

class CGameTime
{
public:
    void Clear() { time = 0; }
    // time from a date of the shown calendar (month 1..12).
    void SetDate(int hour, int minute, int second, int day, int month, int year);
    // Fills and returns the calendar cache.
    const SGameCalendar& GetCalendar();

    // Record "TimeAndDate" with the field "time".
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t time = 0;

private:
    SGameCalendar m_calendar;   // a cache, never saved
};

// "Monday April 04 12:00:00 2050": day and month names from the keys "ID_DAY_OF_WEEK" and
// "ID_MONTH_OF_YEAR" of the text package "GeosphereWnd" ("<BR>"-separated, Monday first); "Day"
// and "Month" when a list is short or untranslated. Texts through the strategic services.
void FormatGameDateTime(CGameTime& clock, olk::CWString& out);

// The same text for a clock value in game seconds, as a save game records it; what the strategic
// game registers as the shell's date formatter.
void FormatGameSeconds(int gameTime, olk::CLocString& out);
