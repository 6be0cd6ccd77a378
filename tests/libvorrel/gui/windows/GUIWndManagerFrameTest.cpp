#include "libvorrel/gui/windows/GUIWndManager.h"

#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/window/DiagnosticsOverlay.h"
#include "platform/PlatKeys.h"
#include "tests/libvorrel/gui/GUITestTarget.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/window/ShownDesktopWindow.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <initializer_list>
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
