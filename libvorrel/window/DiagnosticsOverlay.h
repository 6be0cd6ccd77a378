#pragma once

#include "libvorrel/gui/windows/GUIScreen.h"

#include <cstdint>
#include <string>

class DesktopWnd;
class FontManager;

// The diagnostics line across the top of a desktop window: a title on the left, a second text in the
// middle and the frame rate on the right, rendered with the window's default font into one 8-bit
// texture ("diag msgs", 1,024 x 64 texels) and drawn over a dark band. Each part is shown or hidden
// on its own and redrawn into the texture only when its text or value changed. Without a font
// manager or texture (a window not shown yet) it draws nothing. Main thread, the window's GL context.
class DiagnosticsOverlay final : public GUIDiagnostics
{
public:
    static constexpr int TEXTURE_WIDTH = 1024;
    static constexpr int TEXTURE_HEIGHT = 64;
    static constexpr int MARGIN = 10;   // texels between a text and its edge of the texture

    explicit DiagnosticsOverlay(DesktopWnd* window);
    ~DiagnosticsOverlay();   // releases the texture
    DiagnosticsOverlay(const DiagnosticsOverlay&) = delete;
    DiagnosticsOverlay& operator=(const DiagnosticsOverlay&) = delete;

    void SetTitle(const char16_t* text);        // null: empty
    void SetSecondText(const char16_t* text) override;   // null: empty
    void SetFrameRate(float framesPerSecond) override { m_frameRate = framesPerSecond; }
    // Each toggle flips its part; a part that was shown is cleared from the texture at the next Render.
    void ToggleFrameRate() override;
    bool ToggleTitle() override;   // the previous state
    void ToggleSecond() override;
    // Updates the texture and draws the band and the texture in the current 2D projection (pixels,
    // y down); before the buffer swap.
    void Render() override;

    int GetTexture() const { return m_texture; }   // -1 when it could not be made
    bool IsFrameRateShown() const { return m_showFrameRate; }
    bool IsTitleShown() const { return m_showTitle; }
    bool IsSecondShown() const { return m_showSecond; }
    const std::u16string& GetSecondText() const { return m_second; }
    float GetFrameRate() const { return m_frameRate; }
    float GetDrawnFrameRate() const { return m_drawnFrameRate; }
    // Width and x in the texture of what each part drew last.
    int GetTitleWidth() const { return m_titleWidth; }
    int GetTitleX() const { return m_titleX; }
    int GetSecondWidth() const { return m_secondWidth; }
    int GetSecondX() const { return m_secondX; }
    int GetFrameRateWidth() const { return m_frameRateWidth; }
    int GetFrameRateX() const { return m_frameRateX; }

    // Appended to every drawn title.
    static constexpr char16_t TAG[7] = u" (dbg)";

private:
    void ClearArea(int x, int width);
    // Draws the text and answers the width drawn; inkX receives where its first glyph starts, which a
    // negative bearing puts left of the text's x.
    int DrawText(const std::u16string& text, int alignment, int& inkX);

    DesktopWnd* m_window = nullptr;     // not owned
    FontManager* m_fonts = nullptr;     // the window's text printer's
    int m_texture = -1;
    std::u16string m_title;
    std::u16string m_second;
    bool m_titleDirty = false;
    bool m_secondDirty = false;
    float m_frameRate = 0.0f;
    float m_drawnFrameRate = 0.0f;
    bool m_showFrameRate = false;
    bool m_showTitle = false;
    bool m_showSecond = false;
    uint8_t m_clearTitle = 0;
    uint8_t m_clearSecond = 0;
    uint8_t m_clearFrameRate = 0;
    int32_t m_titleWidth = 0;
    int32_t m_titleX = 0;
    int32_t m_secondWidth = 0;
    int32_t m_secondX = 0;
    int32_t m_frameRateWidth = 0;
    int32_t m_frameRateX = 0;
    // Where each part's ink begins: its clearing starts there.
    int32_t m_titleInkX = 0;
    int32_t m_secondInkX = 0;
    int32_t m_frameRateInkX = 0;
};
