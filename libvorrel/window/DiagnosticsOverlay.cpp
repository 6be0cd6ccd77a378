/*
 * Setters and toggles touch no pixels: they store a value or raise a flag, and Render does the
 * rest. For each part it wipes the area of the last drawing, then either stops there, when the
 * part was hidden, or draws the new text and remembers its place for the next wipe. Only then is
 * the shared texture updated and drawn over the band. The constructor takes the fonts once, so the
 * window's text printer has to exist before the overlay is made.
 */
#include "libvorrel/window/DiagnosticsOverlay.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int DEFAULT_FONT = 0;
constexpr int ALIGN_LEFT = 0;
constexpr int ALIGN_CENTRE = 1;
constexpr int ALIGN_RIGHT = 2;

// False without an application or configuration. Asked only while a title is being drawn, so a
// later change shows with the next title redraw.
bool IsPatchedData()
{
    BasicApp* app = GetApp();
    ConfigFile* config = app ? app->GetConfig() : nullptr;
    // Only a key that is there counts: reading it must not add it to the configuration.
    return config && config->HasBool("ispatch") && config->GetBool("ispatch");
}

std::u16string Widen(const char* text)
{
    std::u16string wide;
    // The cast prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (; *text; ++text)
        wide.push_back(static_cast<unsigned char>(*text));
    return wide;
}

} // namespace

DiagnosticsOverlay::DiagnosticsOverlay(DesktopWnd* window) : m_window(window)
{
    if (!window)
        return;
    if (TextPrinter* printer = window->GetTextPrinter())
        m_fonts = &printer->GetFontManager();
    if (TextureManager* textures = window->GetTextureManager()) {
        TextureCreateDesc desc;
        desc.name = "diag msgs";
        desc.width = TEXTURE_WIDTH;
        desc.height = TEXTURE_HEIGHT;
        desc.internalFormat = GL_ALPHA8;
        desc.keepMode = 0;   // the texts are written into the image again and again
        m_texture = textures->CreateTexture(desc);
    }
}

DiagnosticsOverlay::~DiagnosticsOverlay()
{
    // The texture goes back through the window, so the window must outlive the overlay.
    TextureManager* textures = m_window ? m_window->GetTextureManager() : nullptr;
    if (textures && m_texture >= 0)
        textures->ReleaseTexture(m_texture, true);
}

void DiagnosticsOverlay::SetTitle(const char16_t* text)
{
    m_title = text ? text : u"";
    m_titleDirty = true;
}

void DiagnosticsOverlay::SetSecondText(const char16_t* text)
{
    m_second = text ? text : u"";
    m_secondDirty = true;
}

void DiagnosticsOverlay::ToggleFrameRate()
{
    if (m_showFrameRate)
        m_clearFrameRate = 1;
    m_showFrameRate = !m_showFrameRate;
}

bool DiagnosticsOverlay::ToggleTitle()
{
    const bool was = m_showTitle;
    // Only hiding asks for a wipe. A title hidden and shown again before the next Render is wiped
    // there and drawn one Render later.
    if (was)
        m_clearTitle = 1;
    m_showTitle = !was;
    return was;
}

void DiagnosticsOverlay::ToggleSecond()
{
    if (m_showSecond)
        m_clearSecond = 1;
    m_showSecond = !m_showSecond;
}

void DiagnosticsOverlay::ClearArea(int x, int width)
{
    TextureManager* textures = m_window ? m_window->GetTextureManager() : nullptr;
    RawImageBase* image = textures ? textures->GetTextureImage(m_texture) : nullptr;
    if (!image || !image->GetPixels() || image->GetBitsPerPixel() != 8 || !m_fonts)
        return;
    // Both ends are clamped to the texture: x = 1000 with width 50 clears 1000 to 1023, and a
    // negative width clears nothing.
    const int from = std::clamp(x, 0, TEXTURE_WIDTH);
    const int to = std::clamp(x + std::max(width, 0), 0, TEXTURE_WIDTH);
    const int rows = std::min({m_fonts->GetFontHeight(DEFAULT_FONT), image->GetHeight(), TEXTURE_HEIGHT});
    const int64_t rowBytes = image->GetRowSize();
    if (to <= from || rowBytes < TEXTURE_WIDTH || rowBytes * rows > image->GetPixelBytes())
        return;
    for (int y = 0; y < rows; ++y)
        std::memset(image->GetPixels() + y * rowBytes + from, 0, size_t(to - from));
    textures->Invalidate(m_texture);
}

int DiagnosticsOverlay::DrawText(const std::u16string& text, int alignment, int& inkX)
{
    inkX = 0;
    if (!m_fonts || m_texture < 0)
        return 0;
    const int width = m_fonts->RenderTextToTexture(DEFAULT_FONT, text.c_str(), m_texture, alignment, MARGIN);
    const int measured = width - 1;   // the pen's start, as the font places it
    const int penX = alignment == ALIGN_CENTRE ? TEXTURE_WIDTH / 2 - measured / 2
                   : alignment == ALIGN_RIGHT  ? TEXTURE_WIDTH - measured - MARGIN
                                               : MARGIN;
    const int bearing = text.empty() ? 0 : m_fonts->GetCharLeft(DEFAULT_FONT, text[0]);
    // A centred text of width 101 has measured = 100 and its pen at 512 - 50 = 462; a first glyph
    // with bearing -2 moves the ink to 460. A positive bearing is ignored.
    inkX = std::max(0, penX + std::min(0, bearing));
    return width;
}

void DiagnosticsOverlay::Render()
{
    if (!m_window)
        return;
    TextureManager* textures = m_window->GetTextureManager();

    if ((m_showTitle && !m_title.empty() && m_titleDirty) || m_clearTitle) {
        // Uses the last drawing's geometry, so it must run before DrawText replaces it: x 10,
        // width 101 and ink at 8 clear 103 texels, 8 to 110. Before the first drawing all three
        // are zero and nothing is cleared.
        ClearArea(m_titleInkX, m_titleX + m_titleWidth - m_titleInkX);
        if (m_clearTitle) {
            m_clearTitle = 0;
            m_titleDirty = true;   // drawn again once shown again
        } else {
            // The suffixes go into a local copy, so m_title stays plain and repeated redraws do
            // not pile them up.
            std::u16string text = IsPatchedData() ? m_title + u" (with data patch)" : m_title;
            text += TAG;
            m_titleWidth = DrawText(text, ALIGN_LEFT, m_titleInkX);
            m_titleX = MARGIN;
            m_titleDirty = false;
        }
        if (textures)
            textures->Invalidate(m_texture);
    }

    if ((m_showSecond && !m_second.empty() && m_secondDirty) || m_clearSecond) {
        ClearArea(m_secondInkX, m_secondX + m_secondWidth - m_secondInkX);
        if (m_clearSecond) {
            m_clearSecond = 0;
            m_secondDirty = true;
        } else {
            m_secondWidth = DrawText(m_second, ALIGN_CENTRE, m_secondInkX);
            m_secondX = TEXTURE_WIDTH / 2 - m_secondWidth / 2;
            m_secondDirty = false;
        }
        if (textures)
            textures->Invalidate(m_texture);
    }

    if ((m_showFrameRate && m_frameRate != m_drawnFrameRate) || m_clearFrameRate) {
        ClearArea(m_frameRateInkX, m_frameRateX + m_frameRateWidth - m_frameRateInkX);
        if (m_clearFrameRate) {
            m_clearFrameRate = 0;
            // Makes any rate other than zero count as changed, so the number is drawn again once
            // shown.
            m_drawnFrameRate = 0.0f;
        } else {
            char text[32];
            // The cast drops the fraction, 59.9 giving "FPS: 59", while the redraw test above
            // compares the full floats.
            std::snprintf(text, sizeof text, "FPS: %i", static_cast<int>(m_frameRate));
            m_frameRateWidth = DrawText(Widen(text), ALIGN_RIGHT, m_frameRateInkX);
            m_frameRateX = TEXTURE_WIDTH - m_frameRateWidth - MARGIN;
            m_drawnFrameRate = m_frameRate;
        }
        if (textures)
            textures->Invalidate(m_texture);
    }

    // Checked after the wipes, so hiding the last visible part still clears its texels in this
    // Render.
    if (!m_showTitle && !m_showSecond && !m_showFrameRate)
        return;
    if (!textures || m_texture < 0)
        return;
    textures->UpdateTexture(m_texture);
    // Lighting and blending are put back as found. Depth testing is switched on at the end
    // whatever it was before, and texturing stays on.
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    const float width = static_cast<float>(m_window->GetWidth());

    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 0.8f);
    glBegin(GL_QUADS);
    // Counter-clockwise on the screen with y down, so that culled back faces leave it alone.
    glVertex2f(0.0f, 6.0f);
    glVertex2f(0.0f, 24.0f);
    glVertex2f(width, 24.0f);
    glVertex2f(width, 6.0f);
    glEnd();

    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The texture's width is stretched over the window while its height stays one texel per pixel:
    // at 1,920 pixels wide, texts widen by 1.875.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 10.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, 10.0f + TEXTURE_HEIGHT);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(width, 10.0f + TEXTURE_HEIGHT);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(width, 10.0f);
    glEnd();

    if (!blending)
        glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    if (lighting)
        glEnable(GL_LIGHTING);
}
