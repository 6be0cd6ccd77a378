/*
 * Injects keys, text, mouse and wheel input into a headless window and checks the messages that
 * reach the queue and the key state left behind. Each test starts the backend afresh, injects its
 * input, then takes the queue with Drain and compares messages in order. Injection changes the key
 * state at once, so GetKeyState is checked without taking any messages. The state is also what
 * decides later messages, such as system keys under Alt or the button flags of the mouse.
 */
#include "platform/PlatInput.h"
#include "platform/PlatKeys.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

plat::LResult IgnoringProc(plat::WindowHandle, uint32_t, plat::WParam, plat::LParam) { return 0; }

// A held key has the sign bit of its state set, which makes the value negative; the lowest bit is
// the toggle and does not matter here.
bool Down(int virtualKey) { return plat::GetKeyState(virtualKey) < 0; }

class PlatInput : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
        plat::WindowDesc desc;
        // A window away from the screen's origin makes client and screen positions differ, so a
        // mix-up of the two shows in the tests.
        desc.x = 100;
        desc.y = 50;
        desc.proc = IgnoringProc;
        m_window = plat::CreateWindow(desc);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override { plat::Shutdown(); }

    // Takes all waiting messages, oldest first; the null window and the zero range set no filter.
    // The queue is empty afterwards, so the next call sees only what was injected in between.
    std::vector<plat::Message> Drain()
    {
        std::vector<plat::Message> out;
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE))
            out.push_back(msg);
        return out;
    }

    plat::WindowHandle m_window = nullptr;
};

TEST_F(PlatInput, LeftShiftGoesDownAsVirtualKey16AndComesUpAgain)
{
    plat::InjectKey(m_window, plat::VK_SHIFT, true, false, plat::VK_LSHIFT, 42);
    EXPECT_TRUE(Down(plat::VK_SHIFT));
    EXPECT_TRUE(Down(plat::VK_LSHIFT));
    EXPECT_FALSE(Down(plat::VK_RSHIFT));
    EXPECT_NE(plat::GetKeyState(plat::VK_SHIFT) & 0xFE, 0);   // how the engine tests a key
    // A repeat of the held key. It sends another WM_KEYDOWN but must not flip the toggle, which
    // would bring it back to 0 and fail the check below.
    plat::InjectKey(m_window, plat::VK_SHIFT, true, true, plat::VK_LSHIFT, 42);
    plat::InjectKey(m_window, plat::VK_SHIFT, false, false, plat::VK_LSHIFT, 42);
    EXPECT_FALSE(Down(plat::VK_SHIFT));
    EXPECT_FALSE(Down(plat::VK_LSHIFT));
    EXPECT_EQ(plat::GetKeyState(plat::VK_SHIFT) & 0xFE, 0);
    EXPECT_EQ(plat::GetKeyState(plat::VK_SHIFT) & 1, 1);      // toggled by the press

    std::vector<plat::Message> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    const plat::LParam scan = plat::LParam(42) << plat::KEY_SCAN_CODE_SHIFT;
    EXPECT_EQ(got[0].message, plat::WM_KEYDOWN);
    EXPECT_EQ(got[0].wParam, 16u);
    // The low part of lParam is the repeat count, 1 for each message, also for the repeated press.
    EXPECT_EQ(got[0].lParam, 1 | scan);
    EXPECT_EQ(got[1].lParam, 1 | scan | plat::KEY_WAS_DOWN);
    EXPECT_EQ(got[2].message, plat::WM_KEYUP);
    EXPECT_EQ(got[2].lParam, 1 | scan | plat::KEY_WAS_DOWN | plat::KEY_RELEASED);
}

TEST_F(PlatInput, GenericModifierStaysDownWhileEitherSideIsDown)
{
    // The generic key is down while at least one side is: releasing the left side alone leaves
    // VK_CONTROL down, and releasing the right side ends it.
    plat::InjectKey(m_window, plat::VK_CONTROL, true, false, plat::VK_LCONTROL);
    plat::InjectKey(m_window, plat::VK_CONTROL, true, false, plat::VK_RCONTROL);
    plat::InjectKey(m_window, plat::VK_CONTROL, false, false, plat::VK_LCONTROL);
    EXPECT_TRUE(Down(plat::VK_CONTROL));
    EXPECT_TRUE(Down(plat::VK_RCONTROL));
    EXPECT_FALSE(Down(plat::VK_LCONTROL));
    plat::InjectKey(m_window, plat::VK_CONTROL, false, false, plat::VK_RCONTROL);
    EXPECT_FALSE(Down(plat::VK_CONTROL));
    // A side that does not belong to the key is ignored.
    plat::InjectKey(m_window, plat::VK_SHIFT, true, false, plat::VK_LMENU);
    EXPECT_TRUE(Down(plat::VK_SHIFT));
    EXPECT_FALSE(Down(plat::VK_LMENU));
}

TEST_F(PlatInput, AltMakesSystemKeysUnlessCtrlIsHeld)
{
    struct Step { int key; int side; bool down; uint32_t message; bool altBit; };
    // The message is chosen by the state after the key's own change. Releasing Ctrl while Alt is
    // held therefore gives WM_SYSKEYUP, as Ctrl no longer counts. Releasing Alt still gives
    // WM_SYSKEYUP, but with the Alt bit clear. VK_F1 + 9 is F10, which is a system key even
    // without Alt.
    const Step steps[] = {
        {plat::VK_MENU, plat::VK_LMENU, true, plat::WM_SYSKEYDOWN, true},
        {'X', 0, true, plat::WM_SYSKEYDOWN, true},
        {'X', 0, false, plat::WM_SYSKEYUP, true},
        {plat::VK_CONTROL, plat::VK_LCONTROL, true, plat::WM_KEYDOWN, true},
        {'Y', 0, true, plat::WM_KEYDOWN, true},
        {plat::VK_CONTROL, plat::VK_LCONTROL, false, plat::WM_SYSKEYUP, true},
        {plat::VK_MENU, plat::VK_LMENU, false, plat::WM_SYSKEYUP, false},
        {plat::VK_F1 + 9, 0, true, plat::WM_SYSKEYDOWN, false},
        {'Z', 0, true, plat::WM_KEYDOWN, false},
    };
    for (const Step& step : steps)
        plat::InjectKey(m_window, step.key, step.down, false, step.side);
    std::vector<plat::Message> got = Drain();
    // One message for each step: none of these keys adds a WM_CHAR.
    ASSERT_EQ(got.size(), std::size(steps));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, steps[i].message);
        EXPECT_EQ(got[i].wParam, plat::WParam(steps[i].key));
        EXPECT_EQ((got[i].lParam & plat::KEY_ALT_DOWN) != 0, steps[i].altBit);
    }
}

TEST_F(PlatInput, ControlCharacterKeysAddTheirCharacter)
{
    struct Case { int key; bool character; };
    // The first four keys have codes that are also control characters, 8, 9, 13 and 27, so the
    // code itself is sent as WM_CHAR between press and release. 'A' sends none here; letters
    // arrive through InjectText.
    const Case cases[] = {{plat::VK_BACK, true}, {plat::VK_TAB, true}, {plat::VK_RETURN, true},
                          {plat::VK_ESCAPE, true}, {'A', false}, {plat::VK_F1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        plat::InjectKey(m_window, c.key, true);
        plat::InjectKey(m_window, c.key, false);
        std::vector<plat::Message> got = Drain();
        ASSERT_EQ(got.size(), c.character ? 3u : 2u);
        EXPECT_EQ(got[0].message, plat::WM_KEYDOWN);
        if (c.character) {
            EXPECT_EQ(got[1].message, plat::WM_CHAR);
            EXPECT_EQ(got[1].wParam, plat::WParam(c.key));
        }
    }
}

TEST_F(PlatInput, TextBecomesUtf16Characters)
{
    struct Case { const char* utf8; std::vector<plat::WParam> units; };
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten bits
    // 0x200 give 0xDE00. Bad bytes are dropped here, without a replacement character. The split
    // literals keep "b" and "d" from being read as hex digits.
    const Case cases[] = {
        {"a", {'a'}},
        {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xFF" "b\x80", {'b'}},          // stray bytes are skipped
        {"c\xE2\x82", {'c'}},             // a sequence cut at the end is dropped
        {"\xED\xA0\x80" "d", {'d'}},      // an encoded surrogate is no character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        plat::InjectText(m_window, c.utf8);
        std::vector<plat::WParam> units;
        for (const plat::Message& msg : Drain()) {
            EXPECT_EQ(msg.message, plat::WM_CHAR);
            units.push_back(msg.wParam);
        }
        EXPECT_EQ(units, c.units);
    }
}

TEST_F(PlatInput, MouseMessagesCarryClientPositionAndButtonFlags)
{
    // Shift stays held for the whole test, so each mouse message below has to carry MK_SHIFT.
    plat::InjectKey(m_window, plat::VK_SHIFT, true, false, plat::VK_LSHIFT);
    plat::InjectMouseButton(m_window, plat::VK_LBUTTON, true, 10, 20);
    plat::InjectMouseMove(m_window, -5, 30);
    plat::InjectMouseButton(m_window, plat::VK_RBUTTON, true, -5, 30);
    plat::InjectMouseButton(m_window, plat::VK_LBUTTON, false, -5, 31);
    plat::InjectMouseButton(m_window, plat::VK_MBUTTON, true, 0, 0);
    plat::InjectMouseButton(m_window, 7, true, 0, 0);   // not a button: nothing
    std::vector<plat::Message> got = Drain();
    // The Shift key and five mouse messages; button 7 adds none.
    ASSERT_EQ(got.size(), 6u);
    got.erase(got.begin());   // the Shift key

    struct Expected { uint32_t message; plat::WParam flags; int x; int y; };
    // The flags show the state after the event: a press includes its own button and a release no
    // longer does. The right button is never released, so it is still set in the last message.
    const Expected expected[] = {
        {plat::WM_LBUTTONDOWN, plat::MK_LBUTTON | plat::MK_SHIFT, 10, 20},
        {plat::WM_MOUSEMOVE, plat::MK_LBUTTON | plat::MK_SHIFT, -5, 30},
        {plat::WM_RBUTTONDOWN, plat::MK_LBUTTON | plat::MK_RBUTTON | plat::MK_SHIFT, -5, 30},
        {plat::WM_LBUTTONUP, plat::MK_RBUTTON | plat::MK_SHIFT, -5, 31},
        {plat::WM_MBUTTONDOWN, plat::MK_RBUTTON | plat::MK_MBUTTON | plat::MK_SHIFT, 0, 0},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, expected[i].message);
        EXPECT_EQ(got[i].wParam, expected[i].flags);
        // The position is packed in two 16-bit halves. -5 is stored as 0xFFFB and would read as
        // 65531 without the sign.
        EXPECT_EQ(plat::SignedLoWord(static_cast<uintptr_t>(got[i].lParam)), expected[i].x);
        EXPECT_EQ(plat::SignedHiWord(static_cast<uintptr_t>(got[i].lParam)), expected[i].y);
    }
    EXPECT_TRUE(Down(plat::VK_RBUTTON));
    EXPECT_FALSE(Down(plat::VK_LBUTTON));
}

TEST_F(PlatInput, WheelStepsAreMultiplesOf120AtTheScreenPosition)
{
    // Sets the position that the wheel messages report. Its own message is drained so that each
    // case finds exactly one.
    plat::InjectMouseMove(m_window, 7, 8);
    Drain();
    struct Case { int notches; int delta; };
    // The delta has to fit in a signed 16-bit half: -300 * 120 is -36000, which is held at -32768.
    const Case cases[] = {{-1, -120}, {1, 120}, {2, 240}, {-300, -32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notches);
        plat::InjectWheel(m_window, c.notches);
        std::vector<plat::Message> got = Drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, plat::WM_MOUSEWHEEL);
        EXPECT_EQ(plat::SignedHiWord(got[0].wParam), c.delta);
        // Unlike the other mouse messages, the wheel carries screen coordinates: 100 + 7 and 50 +
        // 8.
        EXPECT_EQ(plat::SignedLoWord(static_cast<uintptr_t>(got[0].lParam)), 107);
        EXPECT_EQ(plat::SignedHiWord(static_cast<uintptr_t>(got[0].lParam)), 58);
    }
    // No movement sends no message, rather than one with a delta of 0.
    plat::InjectWheel(m_window, 0);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(PlatInput, KeysOutsideTheTableAreIgnored)
{
    // Both sides of the valid key codes: 256 is the first value past one byte, and 0 is no key.
    const int keys[] = {0, -1, 256, 1000};
    for (int key : keys) {
        plat::InjectKey(m_window, key, true);
        EXPECT_EQ(plat::GetKeyState(key), 0);
    }
    EXPECT_TRUE(Drain().empty());
}

TEST_F(PlatInput, InputWithoutWindowOnlyChangesTheKeyState)
{
    // With no window there is nowhere to send a message, but the key must still count as held.
    plat::InjectKey(nullptr, 'Q', true);
    EXPECT_TRUE(Down('Q'));
    EXPECT_TRUE(Drain().empty());
    plat::Shutdown();
    ASSERT_TRUE(plat::Startup(plat::Backend::Headless));   // a new start: every key up
    EXPECT_EQ(plat::GetKeyState('Q'), 0);
}

} // namespace
