// Colour cursors on both backends: made from pixels, set, and freed.

#include "platform/PlatCursor.h"
#include "platform/PlatDisplay.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs each test once for each backend, started afresh for the test and shut down after it.
class PlatCursor : public testing::TestWithParam<plat::Backend>
{
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but googletest still calls TearDown, so Shutdown
        // also runs after a failed Startup.
        if (!plat::Startup(GetParam()))
            GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
    }
    void TearDown() override { plat::Shutdown(); }
};

TEST_P(PlatCursor, MadeSetAndFreed)
{
    std::vector<uint32_t> pixels(16 * 16, 0xFF00FF00u);
    plat::CursorHandle cursor = plat::CreateColorCursor(pixels.data(), 16, 16, 3, 4);
    ASSERT_NE(cursor, nullptr);
    int width = 0, height = 0;
    EXPECT_TRUE(plat::GetCursorSize(cursor, width, height));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    plat::SetCursor(cursor);
    EXPECT_EQ(plat::GetCursor(), cursor);
    plat::DestroyCursor(cursor);   // the set cursor goes back to the arrow first
    // Null stands for the arrow, so no handle to the freed cursor is left behind.
    EXPECT_EQ(plat::GetCursor(), nullptr);
}

TEST_P(PlatCursor, BadArgumentsGiveNull)
{
    std::vector<uint32_t> pixels(4 * 4, 0);
    struct Case { const uint32_t* argb; int w, h, x, y; };
    // In order: no pixels, zero width, negative height, x one past the last column of 0 to 3, and
    // a negative y.
    const Case cases[] = {
        {nullptr, 4, 4, 0, 0}, {pixels.data(), 0, 4, 0, 0}, {pixels.data(), 4, -1, 0, 0},
        {pixels.data(), 4, 4, 4, 0}, {pixels.data(), 4, 4, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::CreateColorCursor(c.argb, c.w, c.h, c.x, c.y), nullptr);
    int width = 0, height = 0;
    EXPECT_FALSE(plat::GetCursorSize(nullptr, width, height));
}

INSTANTIATE_TEST_SUITE_P(Backends, PlatCursor, testing::Values(plat::Backend::Headless, plat::Backend::Sdl),
                         [](const testing::TestParamInfo<plat::Backend>& info) {
                             // The text becomes the end of the test's name, as in
                             // Backends/PlatCursor.MadeSetAndFreed/Sdl.
                             return info.param == plat::Backend::Sdl ? "Sdl" : "Headless";
                         });

TEST(PlatCursorCount, ShowCountIsEmulated)
{
    // The pointer is visible while the count is 0 or more.
    const int start = plat::ShowCursor(true) - 1;
    // With a count of 0 before the test, the call above raises it to 1 and these give 0, -1 and 0,
    // which leaves the count as it was found.
    EXPECT_EQ(plat::ShowCursor(false), start);
    EXPECT_EQ(plat::ShowCursor(false), start - 1);
    EXPECT_EQ(plat::ShowCursor(true), start);
}

} // namespace
