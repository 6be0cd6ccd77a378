#pragma once

#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/window/BasicOglWnd.h"
#include "libvorrel/window/DiagnosticsOverlay.h"

#include <memory>
#include <vector>

class FrameGrabber;
class GUIWndManager;
class LocalizationPack;
class TextPrinter;

// The OpenGL window that carries the GUI: it owns the GUI window manager, the localisation pack and
// the text printer (a pbuffer sharing its managers uses its share window's printer), turns window
// input into GUI events, delivers the posted application commands and runs one GUI frame per frame
// tick, and takes screenshots of its client area. The diagnostics overlay and the frame grabber are
// made when the window is attached to its GUI window manager (Show) and go with the manager (Close).
// The GUI reaches the window through GUIScreen. MainDesktopWnd is the program's main window.
class DesktopWnd : public BasicOglWnd, public GUIScreen
{
public:
    DesktopWnd(void* instance, int width, int height);   // off-screen: a pbuffer, no GUI
    DesktopWnd(GUIWndManager* manager, const char* localizationPath, void* instance, int width, int height);
    DesktopWnd(GUIWndManager* manager, const char* localizationPath, void* instance, int x, int y, int width,
               int height);
    ~DesktopWnd() override;

    bool Close() override;
    int ShowWithAccelerators(const char* tableName) override;
    int Show() override;
    void Update() override;
    void Render() override {}
    void ReplayStep() override;
    void OnMouseMove(int dx, int dy, plat::WParam keyFlags) override;
    void OnLButtonUp(plat::WParam keyFlags) override;
    void OnLButtonDown(plat::WParam keyFlags) override;
    void OnMButtonUp(plat::WParam keyFlags) override;
    void OnMButtonDown(plat::WParam keyFlags) override;
    void OnRButtonUp(plat::WParam keyFlags) override;
    void OnRButtonDown(plat::WParam keyFlags) override;
    void OnMouseWheel(int notches, int keyFlags) override;
    void OnKeyDown(uint32_t key, plat::LParam lParam, int flags) override;
    void OnMessage8001() override;
    void OnKeyUp(uint32_t key) override;
    void OnChar(uint32_t character, plat::LParam lParam) override;
    void OnSize(int width, int height, int sizeType) override;
    void OnSetFocus() override;

    void ReportMemory(MemoryUsageReport& report) const override;

    virtual int CreatePbuffer(DesktopWnd* shareWindow, bool shareManagers, int redBits, int greenBits, int blueBits,
                              int alphaBits, int depthBits, int stencilBits, bool floatColor);
    // Both read the window's options from the configuration, create the context with the managers
    // and set up the GL state.
    virtual int CreateOnWindow(float unitScale, plat::WindowHandle window, void* deviceContext, int colorBits,
                               int alphaBits, int depthBits, int stencilBits);
    virtual int CreateWindowed(float unitScale, int colorBits, int alphaBits, int depthBits, int stencilBits,
                               bool noCursor, bool borderless, bool caption, bool resizable);
    using BasicOglWnd::Create;
    using BasicOglWnd::CreateOnWindow;
    using BasicOglWnd::CreatePbuffer;
    using BasicOglWnd::CreateWindowed;

    // The screen of the GUI (GUIScreen); the pointer, size, context and managers are the window's.
    int GetClientWidth() const override { return BasicOglWnd::GetClientWidth(); }
    int GetClientHeight() const override { return BasicOglWnd::GetClientHeight(); }
    plat::WindowHandle GetWindowHandle() const override { return BasicOglWnd::GetWindowHandle(); }
    int GetMouseX() const override { return BasicOglWnd::GetMouseX(); }
    int GetMouseY() const override { return BasicOglWnd::GetMouseY(); }
    void GetClearColor(float& red, float& green, float& blue) const override
    {
        BasicOglWnd::GetClearColor(red, green, blue);
    }
    TextureManager* GetTextureManager() const override { return BasicOglWnd::GetTextureManager(); }
    MaterialManager* GetMaterialManager() const override { return BasicOglWnd::GetMaterialManager(); }
    SimpleMaterialList* GetSimpleMaterialList() const override { return BasicOglWnd::GetSimpleMaterialList(); }
    ModelManager* GetModelManager() const override { return BasicOglWnd::GetModelManager(); }
    void TickFrameGrabber() override;

    int PostCommand(int code, void* sender) override;
    // Kind 1 writes a TGA, any other kind a JPEG, named after the local time under "screenshots/";
    // a name already taken gets "_1", "_2" ... before its extension. 0, or -1 (logged) when the
    // file could not be written.
    int TakeScreenshot(int kind) override;
    // The whole client area: a JPEG when the name ends in "jpg" in any case, else a 24-bit TGA.
    // 0, or -1 (logged) when the pixels cannot be read or the file cannot be written.
    int SaveScreenshot(const char* fileName) override;
    void SetDiagnosticsTitle(const char16_t* title);   // nothing before the overlay exists
    DiagnosticsOverlay* GetDiagnosticsOverlay() const override { return m_overlay.get(); }   // null until shown
    FrameGrabber* GetFrameGrabber() const { return m_frameGrabber.get(); }        // null until shown
    void OnQuit() override;   // the quit event for the GUI
    GUIWndManager* GetGUIWndManager() const override { return m_manager.get(); }
    DesktopWnd* GetShareWindow() const { return m_shareWindow; }
    LocalizationPack* GetLocalizationPack() const override { return m_localizationPack.get(); }
    TextPrinter* GetTextPrinter() const override { return m_textPrinter; }   // null until shown
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetTextureUnits() const { return m_textureUnits; }
    int GetLightCount() const { return m_lightCount; }          // -1 until the GL set-up
    int GetMaxTextureSize() const { return m_maxTextureSize; }
    int GetMaxAnisotropy() const { return m_maxAnisotropy; }

protected:
    int Create(bool attach, float unitScale, int colorBits, int alphaBits, int depthBits, int stencilBits,
               bool noCursor, bool borderless, bool caption, bool resizable, plat::WindowHandle window,
               void* deviceContext);
    void InitGL();
    void InitGUI();
    void SendEvent(int type, intptr_t first, intptr_t second, intptr_t third);

    const char* m_name = "DesktopWnd";
    TextPrinter* m_textPrinter = nullptr;       // the managers' printer (a sharing pbuffer: its share window's)
    std::unique_ptr<GUIWndManager> m_manager;   // deleted by Close
    std::unique_ptr<FrameGrabber> m_frameGrabber;       // made at attaching, deleted with the manager
    std::unique_ptr<DiagnosticsOverlay> m_overlay;      // made at attaching, deleted with the manager
    std::vector<uint8_t> m_lightFlags;          // one byte per GL light
    int m_lightCount = -1;
    int m_maxTextureSize = 0;
    int m_textureUnits = 0;
    int m_maxAnisotropy = 0;
    std::unique_ptr<LocalizationPack> m_localizationPack;   // freed by the destructor
    DesktopWnd* m_shareWindow = nullptr;
};

// The program's main window: a desktop window whose managers are its own making.
class MainDesktopWnd : public DesktopWnd
{
public:
    using DesktopWnd::DesktopWnd;
    void CreateManagers(bool completeTextureUpdate, bool forceMutable, int textureScale, float unitScale) override;
};
