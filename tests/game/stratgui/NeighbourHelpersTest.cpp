// The helpers of the neighbouring subsystems kept with the strategic screens: the place of a script
// subtitle in the list sorted by key.

#include "game/strat/CEventScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int Position(const std::vector<int>& keys, int key)
{
    auto at = ScriptSubtitleInsertPoint(keys.begin(), keys.end(), key, [](int entry) { return entry; });
    return int(at - keys.begin());
}

TEST(ScriptSubtitles, ANewLineGoesBehindEveryLineOfItsKey)
{
    struct Case
    {
        std::vector<int> keys;
        int key;
        int position;
    };
    const Case cases[] = {
        {{1, 5, 5, 9}, 5, 3}, {{1, 5, 5, 9}, 0, 0}, {{1, 5, 5, 9}, 10, 4}, {{1, 5, 5, 9}, 1, 1},
        {{1, 5, 5, 9}, 6, 3}, {{}, 5, 0},          {{7}, 3, 0},           {{7}, 7, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Position(c.keys, c.key), c.position) << c.key;
}

TEST(ScriptSubtitles, InsertingKeepsTheListSortedAndEqualKeysInArrivalOrder)
{
    struct Line
    {
        int key;
        int arrival;
    };
    std::vector<Line> lines;
    const int keys[] = {5, 1, 9, 5, 0, 5, 10};
    for (int arrival = 0; arrival < int(std::size(keys)); ++arrival) {
        const Line line{keys[arrival], arrival};
        lines.insert(ScriptSubtitleInsertPoint(lines.begin(), lines.end(), line.key, [](const Line& l) { return l.key; }),
                     line);
    }
    std::vector<int> order;
    for (const Line& line : lines)
        order.push_back(line.arrival);
    EXPECT_EQ(order, (std::vector<int>{4, 1, 0, 3, 5, 2, 6}));
}

} // namespace
