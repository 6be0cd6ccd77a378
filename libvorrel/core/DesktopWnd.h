#pragma once

#include "libvorrel/core/BasicOglWnd.h"

class GUIWndManager;

// The OpenGL window that carries the GUI: it owns the GUI window manager, turns window input into GUI
// events, delivers the posted application commands and runs one GUI frame per frame tick.
// MainDesktopWnd is the program's main window.
class DesktopWnd : public BasicOglWnd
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

    virtual int CreatePbuffer(DesktopWnd* shareWindow, bool shareManagers, int redBits, int greenBits, int blueBits,
                              int alphaBits, int depthBits, int stencilBits, bool floatColor);
    // Reads "system/antialiasing" (the samples, 1) and "stencil", then creates the window and context.
    virtual int CreateWindowed(float unitScale, int colorBits, int alphaBits, int depthBits, int stencilBits,
                               bool noCursor, bool borderless, bool caption, bool resizable);
    using BasicOglWnd::CreatePbuffer;
    using BasicOglWnd::CreateWindowed;

    int PostCommand(int code, void* sender);
    void OnQuit();   // the quit event for the GUI
    GUIWndManager* GetGUIWndManager() const { return m_manager; }
    DesktopWnd* GetShareWindow() const { return m_shareWindow; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

protected:
    void InitGUI();
    void SendEvent(int type, intptr_t first, intptr_t second, intptr_t third);

    const char* m_name = "DesktopWnd";
    GUIWndManager* m_manager = nullptr;
    DesktopWnd* m_shareWindow = nullptr;
};

class MainDesktopWnd : public DesktopWnd
{
public:
    using DesktopWnd::DesktopWnd;
};
