#pragma once

// A screen of the tests' GL context with a desktop window that is never created or shown but lends
// its GUI objects what drawing needs: the render managers (the vertex-array manager made current),
// a text printer whose font 0 is a 12-pixel face of the printable ASCII characters, and the GUI's
// projection (x right, y down from the top-left corner, z from -4096 to 4096).

#include "tests/libvorrel/render/FontTestSource.h"
#include "tests/libvorrel/render/GLTestScreen.h"

#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/text/Font.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/window/RenderManagers.h"

#include <memory>

class DrawableDesktop : public MainDesktopWnd
{
public:
    DrawableDesktop(int width, int height) : MainDesktopWnd(nullptr, "", nullptr, 0, 0, width, height)
    {
        CreateManagers(false, false, 1, 1.0f);
        GetVertexArrayManager()->SetModeFromExtensionString(
            reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), false);
        VertexArrayManager::SetCurrent(GetVertexArrayManager());
        GetTextureManager()->Init(nullptr, 0);
        m_printer = std::make_unique<TextPrinter>(GetMaterialManager());
        m_textPrinter = m_printer.get();
        FontManager& fonts = m_printer->GetFontManager();
        if (fonts.AddFontSource("default", "test.ttf", TestFontSource()) != 0)
            return;
        Font* font = fonts.GetFont(0);
        font->SetCharSize(12, 12, false);
        font->AddCharRange(32, 126, false);
        m_fontReady = font->BuildAtlas(1);
        font->CloseFace();
    }
    ~DrawableDesktop() override
    {
        m_textPrinter = nullptr;
        m_printer.reset();
        m_manager.reset();
        ReleaseManagers();
        VertexArrayManager::SetCurrent(nullptr);
    }
    bool IsFontReady() const { return m_fontReady; }
    void SetMouse(int x, int y) { m_mouseX = static_cast<int16_t>(x), m_mouseY = static_cast<int16_t>(y); }

private:
    std::unique_ptr<TextPrinter> m_printer;
    bool m_fontReady = false;
};

class DrawableScene
{
public:
    explicit DrawableScene(int width = 128, int height = 96) : screen(width, height)
    {
        if (!screen.IsReady())
            return;
        desktop = std::make_unique<DrawableDesktop>(width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -4096, 4096);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    bool IsReady() const { return desktop && desktop->IsFontReady(); }

    GLTestScreen screen;                       // the context: made first, gone last
    std::unique_ptr<DrawableDesktop> desktop;
};
