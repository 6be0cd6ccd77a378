/*
 * Checks the display functions on the headless backend, whose screen has a single mode of 1024 by
 * 768 at 32 bits. The fixture starts the backend for each test and shuts it down afterwards, so
 * windows and gamma ramps belong to one test. Cursor positions are in screen coordinates, while
 * injected mouse input is relative to a window. The priority test needs no backend and stands
 * outside the fixture.
 */
#include "platform/PlatDisplay.h"
#include "platform/PlatInput.h"
#include "platform/PlatThread.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives the test windows a procedure that answers 0 to every message.
plat::LResult IgnoringProc(plat::WindowHandle, uint32_t, plat::WParam, plat::LParam) { return 0; }

class PlatDisplay : public testing::Test
{
protected:
    // A failed assertion here is fatal, so googletest does not run the test body without a
    // backend.
    void SetUp() override { ASSERT_TRUE(plat::Startup(plat::Backend::Headless)); }
    void TearDown() override { plat::Shutdown(); }
};

TEST_F(PlatDisplay, HeadlessScreenHasOneModeThatChangesSucceedFor)
{
    plat::DisplayMode current;
    ASSERT_TRUE(plat::EnumDisplaySettings(plat::ENUM_CURRENT_SETTINGS, current));
    EXPECT_EQ(current.width, 1024);
    EXPECT_EQ(current.height, 768);
    EXPECT_EQ(current.bitsPerPixel, 32);
    plat::DisplayMode first;
    ASSERT_TRUE(plat::EnumDisplaySettings(0, first));
    EXPECT_EQ(first.width, 1024);
    plat::DisplayMode none;
    // Index 0 is the only mode, so 1 is already past the end of the list.
    EXPECT_FALSE(plat::EnumDisplaySettings(1, none));
    EXPECT_FALSE(plat::EnumDisplaySettings(-2, none));

    struct Case { plat::DisplayMode mode; int result; };
    // A last field of 0 or 60 is accepted alike, but another colour depth or size is a bad mode.
    const Case cases[] = {
        {{1024, 768, 32, 0}, plat::DISP_CHANGE_SUCCESSFUL},
        {{1024, 768, 32, 60}, plat::DISP_CHANGE_SUCCESSFUL},
        {{1024, 768, 16, 0}, plat::DISP_CHANGE_BADMODE},
        {{800, 600, 32, 0}, plat::DISP_CHANGE_BADMODE},
    };
    for (const Case& c : cases) {
        // In Win32 terms CDS_TEST only asks whether the mode would work; the answer has to agree
        // with the real change that follows.
        EXPECT_EQ(plat::ChangeDisplaySettings(&c.mode, plat::CDS_TEST), c.result);
        EXPECT_EQ(plat::ChangeDisplaySettings(&c.mode, plat::CDS_FULLSCREEN), c.result);
    }
    EXPECT_EQ(plat::ChangeDisplaySettings(nullptr, 0), plat::DISP_CHANGE_SUCCESSFUL);
}

TEST_F(PlatDisplay, GammaRampIsStoredPerWindow)
{
    plat::WindowDesc desc;
    desc.proc = IgnoringProc;
    plat::WindowHandle window = plat::CreateWindow(desc);
    ASSERT_NE(window, nullptr);
    // Three channels of 256 entries each, one after the other.
    std::vector<uint16_t> ramp(768);
    ASSERT_TRUE(plat::GetDeviceGammaRamp(window, ramp.data()));
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[255], 65535);
    // The initial ramp is linear, entry i holding i * 257, so 255 gives 65535. This is entry 128
    // of the second channel, 32896.
    EXPECT_EQ(ramp[256 + 128], 128 * 257);
    ramp[3] = 7;
    ASSERT_TRUE(plat::SetDeviceGammaRamp(window, ramp.data()));
    std::vector<uint16_t> back(768);
    ASSERT_TRUE(plat::GetDeviceGammaRamp(window, back.data()));
    EXPECT_EQ(back, ramp);
    EXPECT_FALSE(plat::GetDeviceGammaRamp(nullptr, back.data()));
    EXPECT_FALSE(plat::SetDeviceGammaRamp(window, nullptr));
}

TEST_F(PlatDisplay, CursorFollowsInputAndMovesOnRequest)
{
    plat::WindowDesc desc;
    desc.x = 100;
    desc.y = 50;
    desc.proc = IgnoringProc;
    plat::WindowHandle window = plat::CreateWindow(desc);
    // The client position (5, 6) in a window placed at (100, 50) gives (105, 56) on the screen.
    plat::InjectMouseMove(window, 5, 6);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(plat::GetCursorPos(x, y));
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 56);
    ASSERT_TRUE(plat::SetCursorPos(300, 200));
    plat::GetCursorPos(x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);

    // Each call returns the count after its change, so the checks are relative to this first
    // result and don't depend on the count at the start.
    int base = plat::ShowCursor(true);
    EXPECT_EQ(plat::ShowCursor(false), base - 1);
    EXPECT_EQ(plat::ShowCursor(false), base - 2);
    EXPECT_EQ(plat::ShowCursor(true), base - 1);
    plat::ShowCursor(false);
}

TEST_F(PlatDisplay, AcceleratorsDoNotExist)
{
    EXPECT_EQ(plat::LoadAccelerators("MAIN"), nullptr);
    EXPECT_FALSE(plat::TranslateAccelerator(nullptr, nullptr, plat::Message{}));
}

TEST(PlatProcess, PriorityClassesAreHints)
{
    // A value that is no priority class is refused.
    EXPECT_FALSE(plat::SetPriorityClass(0x1234));
    EXPECT_TRUE(plat::SetPriorityClass(plat::NORMAL_PRIORITY_CLASS));
}

} // namespace
