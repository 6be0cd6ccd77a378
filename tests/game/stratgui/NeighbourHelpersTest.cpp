// The helpers of the neighbouring subsystems kept with the strategic screens: the place of a script
// subtitle in the list sorted by key, and the drawing operations of the tactical window.

#include "game/shell/app/GameLayerSeams.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/scripts/CEventScript.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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
    // In {1, 5, 5, 9} key 5 goes to 3, behind both fives, and key 6 also to 3, ahead of the 9.
    // Keys outside the range go to either end, and an empty list gives 0.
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
    // The numbers are arrivals, not keys: the three fives arrived as 0, 3 and 5 and stay in that
    // order between key 1 (arrival 1) and key 9 (arrival 2).
    EXPECT_EQ(order, (std::vector<int>{4, 1, 0, 3, 5, 2, 6}));
}

} // namespace

// ---- the tactical window's operations --------------------------------------------------------------

namespace {

class SelectingGame : public CTactGameSeam
{
public:
    // The corners are written even when the result is false, so a caller has to go by the result
    // and not by the values.
    bool GetSelectionRect(int& x1, int& y1, int& x2, int& y2) const override
    {
        x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
        return selecting;
    }
    void Render() override { ++renders; }
    int rect[4] = {10, 20, 110, 220};
    bool selecting = false;
    int renders = 0;
};

TEST(TacticalWindow, NoRectangleWhileTheGameShowsNone)
{
    SelectingGame game;
    float loop[12];
    // The filler of -1 shows that a refused call leaves the array untouched.
    std::fill(std::begin(loop), std::end(loop), -1.0f);
    EXPECT_FALSE(CTactGameScreen::SelectionLoop(&game, 768, loop));
    EXPECT_FALSE(CTactGameScreen::SelectionLoop(nullptr, 768, loop));
    for (float value : loop)
        EXPECT_EQ(value, -1.0f);

    game.selecting = true;
    ASSERT_TRUE(CTactGameScreen::SelectionLoop(&game, 768, loop));
    // Four corners of x, y and z, with y counted from the bottom of the 768 high window: 768 - 20
    // = 748 and 768 - 220 = 548.
    const float expected[12] = {10, 748, 0, 110, 748, 0, 110, 548, 0, 10, 548, 0};
    for (int k = 0; k < 12; ++k)
        EXPECT_FLOAT_EQ(loop[k], expected[k]) << k;
}

TEST(TacticalWindow, ContentsAreTheGamesAndShowingDropsThePendingPick)
{
    ControlTestDesktop desktop;
    CTactGameScreen window(&desktop);
    window.OnCustomDraw();   // no game: nothing
    SelectingGame game;
    window.SetGame(&game);
    window.OnCustomDraw();
    // One render for two draws, as the first came before the game was set.
    EXPECT_EQ(game.renders, 1);
    int pick = 0;
    window.SetPendingPick(&pick);
    window.Hide();
    window.Show();
    EXPECT_EQ(window.GetPendingPick(), nullptr);
    window.SetSceneViewports();   // a game without scenes: nothing to place
}

} // namespace
