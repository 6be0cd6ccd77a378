#include "libvorrel/gui/windows/GUIWndManager.h"

#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/window/DiagnosticsOverlay.h"
#include "platform/PlatKeys.h"
#include "tests/libvorrel/gui/GUITestTarget.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/window/ShownDesktopWindow.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

class GUIWndManagerFrameTest : public ShownDesktopWindow
{
protected:
    void SetUp() override
    {
        // The window starts the platform layer itself: the GL context of the tests that ran before
        // gives it up (and is made again by the next test that draws).
        gltest::ReleasePlatform();
        ShownDesktopWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main->Show();
        m_manager = m_main->GetGUIWndManager();
        ASSERT_NE(m_manager, nullptr);
        m_overlay = m_main->GetDiagnosticsOverlay();
        ASSERT_NE(m_overlay, nullptr);
    }

    GUIWndManager* m_manager = nullptr;
    DiagnosticsOverlay* m_overlay = nullptr;
};

} // namespace

TEST_F(GUIWndManagerFrameTest, AnEmptyStackClearsToTheDesktopColour)
{
    m_main->SetClearColor(0.0f, 1.0f, 0.0f);
    m_main->Update();
    // The back buffer keeps the frame after the swap on this rasteriser.
    uint8_t pixel[4] = {};
    glReadPixels(WIDTH / 2, HEIGHT / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
}

TEST_F(GUIWndManagerFrameTest, FrameRateReachesTheOverlayDrawnInEveryFrame)
{
    m_manager->SetFps(42.0f);
    EXPECT_EQ(m_overlay->GetFrameRate(), 42.0f);
    m_overlay->ToggleFrameRate();
    m_main->SetClearColor(0.5f, 0.5f, 0.5f);
    m_main->Update();
    EXPECT_EQ(m_overlay->GetDrawnFrameRate(), 42.0f);
    EXPECT_GT(m_overlay->GetFrameRateWidth(), 0);
    EXPECT_EQ(m_overlay->GetFrameRateX(), DiagnosticsOverlay::TEXTURE_WIDTH - m_overlay->GetFrameRateWidth() -
                                              DiagnosticsOverlay::MARGIN);
    // The band darkens the top of the frame; below it the clear colour stays.
    uint8_t band[4] = {};
    uint8_t below[4] = {};
    glReadPixels(WIDTH / 2, HEIGHT - 1 - 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, band);
    glReadPixels(WIDTH / 2, HEIGHT - 1 - 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, below);
    EXPECT_LT(band[0] + band[1] + band[2], below[0] + below[1] + below[2]);
}

namespace {

// Presses the modifiers and the key through the manager and releases them again.
void PressWith(GUIWndManager& manager, std::initializer_list<int> modifiers, int key)
{
    for (int modifier : modifiers)
        manager.HandleEvent(GUIWndManager::EV_KEY_DOWN, modifier, 0, 0, false, true);
    manager.HandleEvent(GUIWndManager::EV_KEY_DOWN, key, 0, 0, false, true);
    manager.HandleEvent(GUIWndManager::EV_KEY_UP, key, 0, 0, false, true);
    for (int modifier : modifiers)
        manager.HandleEvent(GUIWndManager::EV_KEY_UP, modifier, 0, 0, false, true);
}

} // namespace

TEST_F(GUIWndManagerFrameTest, CtrlAltFTogglesTheFrameRateAndIsConsumed)
{
    bool fired = false;
    static bool* s_fired = nullptr;
    s_fired = &fired;
    GUITestTarget target("target");
    const int id = m_manager->RegisterHotkey('F', HOTKEY_CTRL | HOTKEY_ALT, &target,
                                             [](CGUICmdTarget*) { *s_fired = true; }, false);
    EXPECT_FALSE(m_overlay->IsFrameRateShown());
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, plat::VK_CONTROL, 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, plat::VK_MENU, 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_DOWN, 'F', 0, 0, false, true);
    EXPECT_TRUE(m_overlay->IsFrameRateShown());
    EXPECT_FALSE(m_manager->IsKeyDown('F'));   // the preview took it: the table is untouched
    EXPECT_FALSE(fired);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, 'F', 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, plat::VK_MENU, 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_KEY_UP, plat::VK_CONTROL, 0, 0, false, true);
    PressWith(*m_manager, {plat::VK_CONTROL}, 'F');   // Ctrl alone: an ordinary key
    EXPECT_TRUE(m_overlay->IsFrameRateShown());
    // Without "enable_system_console" Ctrl+Alt+I is an ordinary key.
    PressWith(*m_manager, {plat::VK_CONTROL, plat::VK_MENU}, 'I');
    EXPECT_FALSE(m_overlay->IsTitleShown());
    m_manager->UnregisterHotkey(id);
}

TEST_F(GUIWndManagerFrameTest, ScreenshotKeysWriteJpegAndTga)
{
    ScratchFolder folder;
    m_main->SetClearColor(0.2f, 0.4f, 0.6f);
    m_main->Update();
    PressWith(*m_manager, {plat::VK_CONTROL, plat::VK_MENU}, 'T');
    PressWith(*m_manager, {plat::VK_CONTROL, plat::VK_MENU}, 'P');
    PressWith(*m_manager, {}, plat::VK_PRINT);
    std::vector<std::filesystem::path> tga;
    std::vector<std::filesystem::path> jpg;
    for (const auto& entry : std::filesystem::directory_iterator("screenshots"))
        (entry.path().extension() == ".tga" ? tga : jpg).push_back(entry.path());
    ASSERT_EQ(tga.size(), 2u);
    ASSERT_EQ(jpg.size(), 1u);
    EXPECT_EQ(jpg[0].extension(), ".jpg");
    for (const auto& path : tga)
        EXPECT_EQ(std::filesystem::file_size(path), 18u + 1024u * 768u * 3u) << path;
    // Ctrl+Alt+P without Alt is an ordinary key: nothing more is written.
    PressWith(*m_manager, {plat::VK_CONTROL}, 'P');
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("screenshots"))
        count += entry.is_regular_file();
    EXPECT_EQ(count, 3u);
}

namespace {

// A filled window that counts the frames of its own content.
class ContentWnd : public CGUIWnd
{
public:
    explicit ContentWnd(GUIScreen* desktop) : CGUIWnd(desktop) {}
    void OnCustomDraw() override { ++contentFrames; }
    int contentFrames = 0;
};

} // namespace

// With the interface switch off the manager still draws the window's own content but not its look:
// the frame shows the desktop colour where the window was; switched on again, the window is back.
TEST_F(GUIWndManagerFrameTest, TheInterfaceSwitchLeavesOnlyTheWindowsContent)
{
    auto* window = new ContentWnd(m_main);
    window->SetRect(100, 100, 200, 150);
    window->SetDummyStyle(CGUIDrawable::DS_FULL_BORDER_CAPTION);
    m_manager->OpenWindow(window);
    window->Show();
    m_main->SetClearColor(0.0f, 1.0f, 0.0f);
    auto centre = [this]() {
        m_main->Update();
        uint8_t pixel[4] = {};
        glReadPixels(200, HEIGHT - 1 - 175, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return std::vector<int>{pixel[0], pixel[1], pixel[2]};
    };
    const std::vector<int> background{0, 255, 0};
    const std::vector<int> drawn = centre();
    EXPECT_NE(drawn, background);
    const int framesBefore = window->contentFrames;
    EXPECT_GT(framesBefore, 0);

    EXPECT_FALSE(window->ToggleDrawInterface());
    EXPECT_EQ(centre(), background);
    EXPECT_GT(window->contentFrames, framesBefore);

    EXPECT_TRUE(window->ToggleDrawInterface());
    EXPECT_EQ(centre(), drawn);
    delete m_manager->RemoveWindow(window);
}

namespace {

// A dark window with a volume bar: a red knob 48 pixels long on a 240-pixel track at (300, 200)
// inside a panel, as the options window defines its volume bars.
constexpr const char* KNOB_WINDOW = R"(WINDOW "KnobWnd"
  PROPERTIES
    POSX 100 POSY 100 WIDTH 600 HEIGHT 400
    DUMMY_STYLE 4
    CLEAR_COLOR 0.0 0.0 0.25
  END_OF_PROPERTIES
  CONTROLS
    CONTROL "Page"
      PROPERTIES
        POSX 20 POSY 50 WIDTH 560 HEIGHT 300
        DUMMY_STYLE 8
      END_OF_PROPERTIES
      CONTROLS
        SCROLLBAR "sbVolume"
          PROPERTIES
            POSX 180 POSY 50 WIDTH 240 HEIGHT 20
            LEFT_RIGHT_ORIENTATION
            SCROLL_AREA_LENGTH 240
            DUMMY_STYLE 4
            COLOR_BTNFACE 0 0 0
          END_OF_PROPERTIES
          CONTROLS
            SLIDER "Knob"
              PROPERTIES
                POSX 0 POSY 0 WIDTH 48 HEIGHT 20
                DUMMY_STYLE 4
                COLOR_BTNFACE 255 0 0
              END_OF_PROPERTIES
            END_OF_GUI_COMPONENT "Knob"
          END_OF_CONTROLS
        END_OF_GUI_COMPONENT "sbVolume"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "Page"
  END_OF_CONTROLS
END_OF_GUI_COMPONENT "KnobWnd"
)";

} // namespace

// Held down and dragged, the knob of a scroll bar is lifted into its window for the drag: it stays
// on the screen, under the pointer, every frame of the drag, and lies on its track after the drop.
TEST_F(GUIWndManagerFrameTest, ADraggedKnobStaysVisibleAndFollowsThePointer)
{
    auto* window = new CGUIWnd(m_main);
    ASSERT_EQ(window->LoadDefinitionFromString(KNOB_WINDOW), 0);
    m_manager->OpenWindow(window);
    window->Show();
    m_manager->HandleEvent(GUIWndManager::EV_FOCUS, 0, 0, 0, false, true);
    m_manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true);
    auto* bar = dynamic_cast<CGUIScrollBar*>(window->FindChild("sbVolume"));
    ASSERT_NE(bar, nullptr);
    bar->SetSliderLength(0.2f);
    bar->SetPosition(0.0f);
    bar->SetDragAnchor(0.0f);
    ASSERT_EQ(bar->GetSliderLength(), 48);
    CGUISlider* knob = bar->GetSlider();
    ASSERT_NE(knob, nullptr);
    // The track runs along y = 210 from x = 300 to x = 540 on the screen. The knob's face leaves
    // two pixels of its rectangle free at either end, and once the knob has the focus its outline
    // covers one more: the face's middle and its width tell where the knob is.
    const int y = 210;
    auto expectKnobAt = [this, y](int left) {
        m_main->Update();
        std::vector<uint8_t> row(size_t(WIDTH) * 4);
        glReadPixels(0, HEIGHT - 1 - y, WIDTH, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        int first = -1, last = -1;
        for (int x = 0; x < WIDTH; ++x)
            if (row[size_t(x) * 4] > 200 && row[size_t(x) * 4 + 1] < 50 && row[size_t(x) * 4 + 2] < 50) {
                first = first < 0 ? x : first;
                last = x;
            }
        ASSERT_GE(first, 0) << "the knob is not on the screen";
        EXPECT_NEAR((first + last) / 2.0, left + 23.5, 0.5);
        EXPECT_GE(last - first + 1, 40);
        EXPECT_LE(last - first + 1, 44);
    };
    expectKnobAt(300);

    auto move = [this](int x, int y, int buttons) {
        const int cx = m_manager->GetInputState().x, cy = m_manager->GetInputState().y;
        m_manager->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, x - cx, y - cy, buttons, false, true);
    };
    move(320, y, 0);
    m_manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, 320, y, 0, false, true);
    for (int x = 321; x <= 380; ++x) {
        move(x, y, 1);
        if (x % 20 != 0)
            continue;
        SCOPED_TRACE(x);
        ASSERT_TRUE(knob->IsDragging());
        ASSERT_EQ(knob->GetParent(), window);   // lifted into the window for the drag
        expectKnobAt(300 + x - 320);
    }
    m_manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, 380, y, 0, false, true);
    EXPECT_FALSE(knob->IsDragging());
    EXPECT_EQ(knob->GetParent(), bar);
    EXPECT_EQ(bar->GetSliderOffset(), 60);
    expectKnobAt(360);
    delete m_manager->RemoveWindow(window);
}
