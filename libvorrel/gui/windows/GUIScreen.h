#pragma once

#include "platform/PlatMessage.h"

class GUIWndManager;
class LocalizationPack;
class MaterialManager;
class ModelManager;
class SimpleMaterialList;
class TextPrinter;
class TextureManager;

// The diagnostics overlay of a screen as the GUI drives it: the frame rate, the title and the second
// line that the diagnostic keys show and hide, drawn over everything at the end of a GUI frame. The
// desktop window's overlay (window/DiagnosticsOverlay) implements it.
class GUIDiagnostics
{
public:
    virtual void SetSecondText(const char16_t* text) = 0;   // null: empty
    virtual void SetFrameRate(float framesPerSecond) = 0;
    virtual void ToggleFrameRate() = 0;
    virtual bool ToggleTitle() = 0;   // the previous state
    virtual void ToggleSecond() = 0;
    // Draws in screen pixels, y down, with the projection already set over the whole client area.
    virtual void Render() = 0;

protected:
    GUIDiagnostics() = default;
    ~GUIDiagnostics() = default;
    GUIDiagnostics(const GUIDiagnostics&) = default;
    GUIDiagnostics& operator=(const GUIDiagnostics&) = default;
};

// The screen that GUI objects live on: the OpenGL window that carries the GUI window manager, its
// size and pointer, the text printer and localisation pack the GUI prints with, the resource
// managers its drawables use, posted commands, screenshots and the GL context the GUI frame swaps.
// The desktop window (window/DesktopWnd) implements it; GUI objects keep a plain pointer and never
// own the screen. Main thread only.
class GUIScreen
{
public:
    virtual GUIWndManager* GetGUIWndManager() const = 0;
    virtual LocalizationPack* GetLocalizationPack() const = 0;
    virtual TextPrinter* GetTextPrinter() const = 0;   // null until shown

    // The size the screen was made with, and its client area now.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetClientWidth() const = 0;
    virtual int GetClientHeight() const = 0;
    virtual int GetMouseX() const = 0;
    virtual int GetMouseY() const = 0;
    // The window whose GL context the GUI draws with and swaps.
    virtual plat::WindowHandle GetWindowHandle() const = 0;
    virtual void GetClearColor(float& red, float& green, float& blue) const = 0;

    virtual TextureManager* GetTextureManager() const = 0;
    virtual MaterialManager* GetMaterialManager() const = 0;
    virtual SimpleMaterialList* GetSimpleMaterialList() const = 0;
    virtual ModelManager* GetModelManager() const = 0;

    // Queues an application command for the screen's message loop.
    virtual int PostCommand(int code, void* sender) = 0;
    virtual void OnQuit() = 0;   // the quit event for the GUI
    // Kind 1 a TGA, any other kind a JPEG, named after the local time; 0, or -1 when not written.
    virtual int TakeScreenshot(int kind) = 0;
    virtual int SaveScreenshot(const char* fileName) = 0;   // 0, or -1 when not written

    virtual GUIDiagnostics* GetDiagnosticsOverlay() const = 0;   // null until shown
    virtual void TickFrameGrabber() = 0;                         // after every buffer swap

protected:
    GUIScreen() = default;
    ~GUIScreen() = default;
    GUIScreen(const GUIScreen&) = default;
    GUIScreen& operator=(const GUIScreen&) = default;
};
