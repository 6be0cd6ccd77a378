#pragma once

#include "libvorrel/core/BasicWnd.h"
#include "platform/PlatGL.h"

class GLExtensions;

// The engine window with an OpenGL context: pixel format (with multisampling), contexts shared with
// pbuffers, the device gamma ramp and the extension record. Creation failures of the context are
// assertion reports (the program's orderly stop). Main thread only; nothing here is locked.
class BasicOglWnd : public BasicWnd
{
public:
    using BasicWnd::BasicWnd;
    ~BasicOglWnd() override;

    bool Close() override;
    void Update() override {}
    void Render() override {}
    plat::LResult OnPaint(plat::WindowHandle, uint32_t, plat::WParam, plat::LParam) override { return 0; }
    void ReportMemory(MemoryUsageReport& report) const override;

    virtual int CreatePbuffer(BasicOglWnd* shareWindow, bool shareManagers, int redBits, int greenBits, int blueBits,
                              int alphaBits, int depthBits, int stencilBits, bool floatColor);
    virtual int CreateOnWindow(float unitScale, bool completeTextureUpdate, bool forceMutable, int textureScale,
                               plat::WindowHandle window, void* deviceContext, int colorBits, int alphaBits,
                               int depthBits, int stencilBits);
    virtual int CreateWindowed(float unitScale, bool completeTextureUpdate, bool forceMutable, int textureScale,
                               bool unused, int colorBits, int alphaBits, int depthBits, int stencilBits,
                               bool noCursor, bool borderless, bool caption, bool resizable);
    // The resource managers of the window arrive with the resource layer; until then there are none
    // to purge or create.
    virtual void PurgeUnused() {}
    virtual void CreateManagers(bool completeTextureUpdate, bool forceMutable, int textureScale, float unitScale);

    void MakeCurrent();
    void SetClearColor(float red, float green, float blue);
    void GetClearColor(float& red, float& green, float& blue) const;
    bool SetGamma(float red, float green, float blue);
    bool SetGammaFromSetting(float value);
    int FindMultisampleFormat(int samples);
    int BeginGLAccess(bool) { return 0; }   // GL work runs on the main thread with the context current
    int EndGLAccess(bool) { return 0; }

    GLExtensions* GetExtensions() const { return m_extensions; }
    plat::GLContext GetContext() const { return m_context; }
    bool IsPbuffer() const { return m_pbuffer; }
    bool AreManagersShared() const { return m_sharedManagers; }
    bool IsGammaAvailable() const { return m_gammaAvailable; }
    int GetSamples() const { return m_samples; }
    void SetSamples(int samples) { m_samples = samples < 1 ? 1 : samples; }

    // The ramp entry for a desktop entry and a gamma: trunc(65536 * (entry / 65536) ^ gamma).
    static uint16_t GammaEntry(uint16_t desktopEntry, float gamma);

protected:
    void DescribeWindow(plat::WindowDesc& desc) const override;
    int CreateContext(float unitScale, bool completeTextureUpdate, bool forceMutable, int textureScale, int colorBits,
                      int alphaBits, int depthBits, int stencilBits, bool createManagers);

    GLExtensions* m_extensions = nullptr;
    plat::WindowHandle m_device = nullptr;     // the surface the context draws on
    plat::GLContext m_context = nullptr;
    bool m_pbuffer = false;
    float m_clearRed = 0.0f;
    float m_clearGreen = 0.0f;
    float m_clearBlue = 0.0f;
    uint16_t m_desktopGamma[3][256] = {};
    bool m_gammaAvailable = false;
    float m_gammaRed = 1.0f;
    float m_gammaGreen = 1.0f;
    float m_gammaBlue = 1.0f;
    bool m_sharedManagers = true;              // never created yet
    int m_samples = 1;
    int m_pixelFormat = -1;
    plat::PixelFormat m_format;                // asked for by CreateWindowed
};
