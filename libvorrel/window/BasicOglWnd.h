#pragma once

#include "libvorrel/render/RenderSurface.h"
#include "libvorrel/window/BasicWnd.h"
#include "platform/PlatGL.h"

#include <memory>

class GLExtensions;
class MaterialManager;
class MeshManager;
class ModelManager;
class ParticleManager;
class ProgramManager;
class RenderManagers;
class SimpleMaterialList;
class SkeletonManager;
class TexAnimManager;
class TextureManager;
class VertexArrayManager;

// The engine window with an OpenGL context: pixel format (with multisampling), contexts shared with
// pbuffers, the device gamma ramp, the extension record and the resource managers (RenderManagers)
// through which every renderer reaches textures, programs, materials, vertex arrays, meshes, models,
// particles and skeletons. The window owns its managers unless they are shared (a pbuffer using its
// share window's, or a window made without them); Close deletes owned ones. Creation failures of the
// context are assertion reports (the program's orderly stop). Render textures read the window through
// RenderSurface. Main thread only; nothing here is locked.
class BasicOglWnd : public BasicWnd, public RenderSurface
{
public:
    using BasicWnd::BasicWnd;
    ~BasicOglWnd() override;

    int GetClientWidth() const override { return BasicWnd::GetClientWidth(); }
    int GetClientHeight() const override { return BasicWnd::GetClientHeight(); }
    plat::WindowHandle GetWindowHandle() const override { return BasicWnd::GetWindowHandle(); }
    // A pbuffer only (BasicOglWnd_Target.cpp): attached at once when the window's context is current,
    // else when MakeCurrent next makes it current.
    bool AttachColorTexture(unsigned texture) override;
    unsigned GetColorTexture() const { return m_colorTexture; }   // 0: the pbuffer's own image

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
    // Deletes what nothing references: models, meshes, materials, textures, in this order.
    virtual void PurgeUnused();
    // Creates the managers, each given the earlier ones it works with; the window owns them.
    virtual void CreateManagers(bool completeTextureUpdate, bool forceMutable, int textureScale, float unitScale);

    // Null before the managers exist (and always for a window made without them).
    RenderManagers* GetManagers() const { return m_managers; }
    TextureManager* GetTextureManager() const;
    TexAnimManager* GetTexAnimManager() const;
    MaterialManager* GetMaterialManager() const;
    SimpleMaterialList* GetSimpleMaterialList() const;
    ParticleManager* GetParticleManager() const;
    VertexArrayManager* GetVertexArrayManager() const;
    MeshManager* GetMeshManager() const;
    ModelManager* GetModelManager() const;
    SkeletonManager* GetSkeletonManager() const;
    ProgramManager* GetProgramManager() const;

    void MakeCurrent() override;
    void SetClearColor(float red, float green, float blue);
    void GetClearColor(float& red, float& green, float& blue) const;
    bool SetGamma(float red, float green, float blue);
    bool SetGammaFromSetting(float value);
    int FindMultisampleFormat(int samples);
    int BeginGLAccess(bool) { return 0; }   // GL work runs on the main thread with the context current
    int EndGLAccess(bool) { return 0; }

    GLExtensions* GetExtensions() const { return m_extensions.get(); }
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
    // Makes the managers of a pbuffer: the share window's ones, or new ones with its settings.
    void TakeManagersFrom(BasicOglWnd* shareWindow, bool shareManagers);
    // Deletes the managers the window owns and forgets shared ones.
    void ReleaseManagers();
    // Makes the window's extension record for its context, which is current.
    void CreateExtensions();
    // Attaches the texture given to AttachColorTexture to the framebuffer bound with the context.
    void ApplyColorTexture();

    std::unique_ptr<GLExtensions> m_extensions;
    plat::WindowHandle m_device = nullptr;     // the surface the context draws on
    plat::GLContext m_context = nullptr;
    bool m_pbuffer = false;
    unsigned m_colorTexture = 0;           // not owned: a texture of the texture manager
    bool m_colorTexturePending = false;    // still to be attached in the pbuffer's context
    float m_clearRed = 0.0f;
    float m_clearGreen = 0.0f;
    float m_clearBlue = 0.0f;
    // The managers the window draws with: m_ownedManagers, or its share window's when
    // m_sharedManagers is set.
    // Deletes through RenderManagers.cpp, so that this header needs no manager headers.
    struct ManagersDeleter
    {
        void operator()(RenderManagers* managers) const;
    };
    std::unique_ptr<RenderManagers, ManagersDeleter> m_ownedManagers;
    RenderManagers* m_managers = nullptr;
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
