// The shared display helpers: durations, progress bars with their tooltip, and the order of the
// research and manufacture list rows.

#include "game/stratgui/WndDisplayHelpers.h"

#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each call starts from a fresh text, so no case can see the result of the one before. The copy
// into std::u16string lets gtest compare the characters rather than the pointers.
std::u16string Duration(float days, bool done)
{
    olk::CLocString text;
    FormatDuration(days, text, done);
    return text.GetText().c_str();
}

TEST(WndDisplayHelpers, FormatDuration)
{
    strattest::TestServices services;
    // The word for a finished job is looked up by key, so the test supplies it. The case of
    // exactly zero days with done set is the one that expects it.
    services.texts["ManagementWnd/ID_TEXT_DONE"] = u"Done";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float days; bool done; std::u16string text; };
    // The hours are not carried into the days: 0.999 days is 23.976 hours, shown as "0d 24h".
    // Negative, NaN, infinite and too large values such as 3.0e9 give an empty text, whatever done
    // says.
    const Case cases[] = {
        {2.5f, false, u"2d 12h"},  {0.999f, false, u"0d 24h"}, {1.99f, false, u"1d 24h"}, {-1.0f, false, u""},
        {-1.0f, true, u""},        {0.0f, true, u"Done"},      {0.0f, false, u"0d 0h"},   {nan, false, u""},
        {inf, false, u""},         {-inf, true, u""},          {3.0e9f, false, u""},      {10.0f, true, u"10d 0h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.days << " " << c.done);
        EXPECT_EQ(Duration(c.days, c.done), c.text);
    }
}

TEST(WndDisplayHelpers, ProgressWithDurationHidesAtZero)
{
    CGUIProgressBar bar(nullptr);
    bar.Show();
    SetProgressWithDuration(0, &bar, 3.0f);
    EXPECT_TRUE(bar.IsHidden());
    EXPECT_EQ(bar.GetPercent(), 0);
    SetProgressWithDuration(40, &bar, 2.5f);
    EXPECT_FALSE(bar.IsHidden());
    EXPECT_EQ(bar.GetPercent(), 40);
    EXPECT_EQ(std::u16string(bar.GetTooltip().GetText().c_str()), u"2d 12h");
    // The tooltip of the call before must not stay. A zero duration empties it here, though
    // FormatDuration alone would write "0d 0h".
    SetProgressWithDuration(40, &bar, 0.0f);
    EXPECT_TRUE(bar.GetTooltip().GetText().IsEmpty());
}

// The sort kind and direction are kept in each row, so rows that are compared with each other must
// carry the same pair.
SSheetListRow Row(const char16_t* name, int number, float time, int busy, int kind, bool ascending)
{
    SSheetListRow row;
    row.name.SetText(olk::CWString(name));
    row.number = number;
    row.time = time;
    row.busy = uint8_t(busy);
    row.sortKind = kind;
    row.ascending = ascending;
    return row;
}

// Every kind in both directions sorts a list with equal rows without reading out of range (the
// sanitizers watch), and orders it as the key says.
TEST(WndDisplayHelpers, SheetRowsSortStrictlyInBothDirections)
{
    for (int kind = 0; kind <= 3; ++kind)
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(testing::Message() << kind << " " << ascending);
            std::vector<SSheetListRow> rows;
            // The remainders repeat, so the list holds true duplicates: rows 0 and 12 are both
            // Alpha, -1, time 0 and not busy.
            for (int i = 0; i < 40; ++i)
                rows.push_back(Row(i % 3 ? u"Beta" : u"Alpha", i % 4 == 0 ? -1 : i % 5, float(i % 3), i % 2, kind,
                                   ascending));
            // A row must not precede itself. std::sort needs a strict order and may run past the
            // ends of the range without one.
            for (const SSheetListRow& row : rows)
                EXPECT_FALSE(row.Precedes(row));
            std::sort(rows.begin(), rows.end(),
                      [](const SSheetListRow& a, const SSheetListRow& b) { return a.Precedes(b); });
            for (size_t i = 1; i < rows.size(); ++i)
                EXPECT_FALSE(rows[i].Precedes(rows[i - 1]));
        }
    // The number compares unsigned: -1 is the largest.
    EXPECT_TRUE(Row(u"A", 5, 0, 0, 3, true).Precedes(Row(u"A", -1, 0, 0, 3, true)));
    // Equal keys fall back to the name, reversed when descending.
    EXPECT_TRUE(Row(u"A", 1, 0, 1, 1, true).Precedes(Row(u"B", 1, 0, 1, 1, true)));
    EXPECT_TRUE(Row(u"B", 1, 0, 1, 1, false).Precedes(Row(u"A", 1, 0, 1, 1, false)));
    // Kind 7 is outside the sorted kinds 0 to 3 and gives no order, not even by the name.
    EXPECT_FALSE(Row(u"A", 1, 0, 0, 7, true).Precedes(Row(u"B", 2, 0, 0, 7, true)));
    EXPECT_TRUE(Row(u"A", 1, 2, 0, 2, true).PrecedesOrEqual(Row(u"A", 1, 2, 0, 2, true)));
}

} // namespace
