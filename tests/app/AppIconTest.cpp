// The program's icon from its own data, on a real window of the display.

#include "app/StartOptions.h"

#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatSdlNative.h"
#include "platform/PlatWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

plat::LResult IgnoringProc(plat::WindowHandle, uint32_t, plat::WParam, plat::LParam) { return 0; }

class AppIcon : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
        m_data = std::make_unique<olk::CFatVirtualFileSystem>(dataPath.c_str(), 65);
        ASSERT_TRUE(m_data->IsValid()) << dataPath;
        olk::g_vfs = m_data.get();
        if (!plat::Startup(plat::Backend::Sdl))
            GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
        m_started = true;
        plat::WindowDesc desc;
        desc.title = "icon test";
        desc.width = 64;
        desc.height = 48;
        desc.proc = IgnoringProc;
        m_window = plat::CreateWindow(desc);
        ASSERT_NE(m_window, nullptr) << plat::GetLastErrorText();
    }
    void TearDown() override
    {
        if (m_window)
            plat::DestroyWindow(m_window);
        if (m_started)
            plat::Shutdown();
        olk::g_vfs = nullptr;
    }

    // The window's _NET_WM_ICON: width, height, then ARGB values, rows from the top. Empty when the
    // window has none.
    std::vector<unsigned long> ReadIconProperty()
    {
        std::vector<unsigned long> values;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_Window* sdlWindow = plat::detail::SdlWindowOf(m_window);
        if (!sdlWindow || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11)
            return values;
        Display* display = info.info.x11.display;
        XSync(display, False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), 0,
                               1 << 16, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success
            && data && format == 32) {
            const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        if (data)
            XFree(data);
        return values;
    }

    std::unique_ptr<olk::CFatVirtualFileSystem> m_data;
    bool m_started = false;
    plat::WindowHandle m_window = nullptr;
};

// The shipped icon is a 32 x 32 disc: transparent corners, a gold ring, a dark blue field and a
// white "T" whose bar lies in the upper half. A flipped image or swapped red and blue would show.
TEST_F(AppIcon, ShippedIconReachesTheWindow)
{
    ASSERT_TRUE(SetApplicationIcon(m_window)) << plat::GetLastErrorText();
    std::vector<unsigned long> icon = ReadIconProperty();
    if (icon.empty())
        GTEST_SKIP() << "not an X11 window";
    ASSERT_EQ(icon.size(), 2u + 32u * 32u);
    ASSERT_EQ(icon[0], 32u);
    ASSERT_EQ(icon[1], 32u);
    auto pixel = [&](int x, int y) { return icon[2 + size_t(y) * 32 + size_t(x)] & 0xFFFFFFFFu; };
    struct Case { int x; int y; unsigned long argb; };
    const Case cases[] = {
        {0, 0, 0x00000000u},    // corner, outside the disc
        {31, 31, 0x00000000u},
        {16, 1, 0xFFC8AA3Cu},   // ring, top
        {16, 30, 0xFFC8AA3Cu},  // ring, bottom
        {10, 20, 0xFF1E3C6Eu},  // field
        {10, 8, 0xFFEBEBF0u},   // bar of the T, upper half
        {10, 24, 0xFF1E3C6Eu},  // the same column in the lower half is field
        {16, 20, 0xFFEBEBF0u},  // stem of the T
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(pixel(c.x, c.y), c.argb);
    }
}

TEST_F(AppIcon, MissingImageLeavesTheWindowWithoutIcon)
{
    EXPECT_FALSE(SetApplicationIcon(m_window, "Share/Textures/Interface/NoSuchIcon.tga"));
    EXPECT_TRUE(ReadIconProperty().empty());
}

} // namespace
