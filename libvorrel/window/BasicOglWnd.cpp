/*
 * Puts an OpenGL context and a set of resource managers on top of BasicWnd. CreateWindowed makes
 * the native window as well, CreateOnWindow draws on a handle it is given, and CreatePbuffer makes
 * an offscreen surface that can share another window's context and managers. The order is the same
 * on each path: surface, current context, extension record, managers. The getters read m_managers,
 * while m_ownedManagers is filled only when this window must delete them. Close takes these down
 * again, managers first.
 */
#include "libvorrel/window/BasicOglWnd.h"

#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/window/RenderManagers.h"
#include "olk/LogFacility.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Splits the total depth into equal channels: 32 bits with 8 of alpha give (32 - 8) / 3 = 8 each,
// 16 with none give 5. If nothing is left per channel, 8 is used. A single sample is written as 0.
plat::PixelFormat FormatFromBits(int colorBits, int alphaBits, int depthBits, int stencilBits, int samples)
{
    plat::PixelFormat format;
    int channel = (colorBits - alphaBits) / 3;
    format.redBits = format.greenBits = format.blueBits = channel > 0 ? channel : 8;
    format.alphaBits = alphaBits;
    format.depthBits = depthBits;
    format.stencilBits = stencilBits;
    format.samples = samples > 1 ? samples : 0;
    return format;
}

// The multisample probes' windows are never destroyed: destroying a window while none is registered
// would end the message loop.
std::vector<plat::WindowHandle>& ProbeWindows()
{
    static std::vector<plat::WindowHandle>* windows = new std::vector<plat::WindowHandle>;
    return *windows;
}

// The entry points that vertex arrays and meshes call, loaded by the record for the context just
// made: the desktop window's GL set-up asks for the rest, other windows draw with these.
void LoadVertexArrayEntryPoints(GLExtensions& extensions)
{
    // HasExtension is called for its side effect of loading the entry points; its answers are
    // dropped.
    for (GLExtensions::Extension extension :
         {GLExtensions::ARB_multitexture, GLExtensions::ARB_vertex_buffer_object, GLExtensions::ARB_vertex_program,
          GLExtensions::ARB_shader_objects, GLExtensions::ATI_vertex_array_object})
        extensions.HasExtension(GLExtensions::NAMES[extension]);
}

} // namespace

// Defaulted here because deleting m_extensions needs the complete GLExtensions type. The context
// is deleted by Close, not here.
BasicOglWnd::~BasicOglWnd() = default;

void BasicOglWnd::ManagersDeleter::operator()(RenderManagers* managers) const
{
    delete managers;
}

// BasicWnd::Create calls this just before it makes the native window, so CreateWindowed has to set
// m_format before calling Create.
void BasicOglWnd::DescribeWindow(plat::WindowDesc& desc) const
{
    desc.openGL = true;
    desc.pixelFormat = m_format;
}

// Settles the sample count with a throwaway context, then makes the real window. The result is 0
// on every path; whether it worked shows in GetContext.
int BasicOglWnd::CreateWindowed(float unitScale, bool completeTextureUpdate, bool forceMutable, int textureScale,
                                bool, int colorBits, int alphaBits, int depthBits, int stencilBits, bool noCursor,
                                bool borderless, bool caption, bool resizable)
{
    // The pixel format belongs to the window from its creation on this platform: it is chosen first.
    if (m_samples > 1) {
        plat::WindowDesc probe;
        probe.width = m_width;
        probe.height = m_height;
        probe.border = false;
        probe.openGL = true;
        probe.pixelFormat = FormatFromBits(colorBits, alphaBits, depthBits, stencilBits, 0);
        probe.proc = BasicWnd::WindowProc;
        plat::WindowHandle window = plat::CreateWindow(probe);
        bool multisample = false;
        if (window) {
            ProbeWindows().push_back(window);
            if (plat::GLContext context = plat::CreateGLContext(window)) {
                GLExtensions extensions;
                extensions.Init();
                multisample = extensions.HasExtension("WGL_ARB_pixel_format") &&
                              extensions.HasExtension("GL_ARB_multisample");
                plat::DeleteGLContext(context);
            }
        }
        // Also taken when the probe window or its context could not be made: the real window then
        // goes without multisampling.
        if (!multisample)
            m_samples = 1;
    }
    m_format = FormatFromBits(colorBits, alphaBits, depthBits, stencilBits, m_samples);
    BasicWnd::Create(noCursor, borderless, caption, resizable);
    if (!m_window && m_samples > 1) {
        OLK_REPORT("no suitable pixel format found!\n");
        return 0;
    }
    m_device = m_window;
    return CreateContext(unitScale, completeTextureUpdate, forceMutable, textureScale, colorBits, alphaBits,
                         depthBits, stencilBits, true);
}

// Draws on a window made elsewhere and leaves its pixel format alone: CreateContext ignores the
// bit counts. The size stays the constructor's, as Attach reads only the position.
int BasicOglWnd::CreateOnWindow(float unitScale, bool completeTextureUpdate, bool forceMutable, int textureScale,
                                plat::WindowHandle window, void*, int colorBits, int alphaBits, int depthBits,
                                int stencilBits)
{
    Attach(window);
    m_device = window;
    return CreateContext(unitScale, completeTextureUpdate, forceMutable, textureScale, colorBits, alphaBits,
                         depthBits, stencilBits, true);
}

int BasicOglWnd::CreateContext(float unitScale, bool completeTextureUpdate, bool forceMutable, int textureScale,
                               int, int, int, int, bool createManagers)
{
    m_context = plat::CreateGLContext(m_device);
    if (!m_context) {
        OLK_REPORT("Can't create rendering context: %s", plat::GetLastErrorText().c_str());
        return 0;
    }
    m_pixelFormat = 1;
    // The extension record is made for the current context, so this must come first.
    plat::MakeCurrent(m_device, m_context);
    CreateExtensions();
    if (createManagers)
        CreateManagers(completeTextureUpdate, forceMutable, textureScale, unitScale);
    else
        m_sharedManagers = true;
    // The ramp found now is the base of every later SetGamma. Both arrays hold 256 entries per
    // channel, channel after channel, so one memcpy fits. Without it SetGamma returns false.
    uint16_t ramp[3 * 256];
    if (plat::GetDeviceGammaRamp(m_device, ramp)) {
        std::memcpy(m_desktopGamma, ramp, sizeof(ramp));
        m_gammaAvailable = true;
    }
    return 0;
}

void BasicOglWnd::CreateManagers(bool completeTextureUpdate, bool forceMutable, int textureScale, float unitScale)
{
    m_ownedManagers.reset(new RenderManagers(
        RenderManagerSettings{completeTextureUpdate, forceMutable, textureScale, unitScale}));
    m_managers = m_ownedManagers.get();
    m_sharedManagers = false;
}

// Sharing copies only the raw pointer, so the share window must keep its managers as long as this
// window uses them. Otherwise new managers are made with the share window's settings, or with
// default ones if it has none.
void BasicOglWnd::TakeManagersFrom(BasicOglWnd* shareWindow, bool shareManagers)
{
    m_sharedManagers = shareManagers;
    if (shareManagers) {
        if (shareWindow)
            m_managers = shareWindow->m_managers;
        return;
    }
    RenderManagerSettings settings;
    if (shareWindow && shareWindow->m_managers)
        settings = shareWindow->m_managers->settings;
    CreateManagers(settings.completeTextureUpdate, settings.forceMutableTextures, settings.textureScale,
                   settings.unitScale);
}

void BasicOglWnd::ReleaseManagers()
{
    // Cleared first, so the getters already return null while the owned managers are being
    // destroyed.
    m_managers = nullptr;
    m_ownedManagers.reset();
}

void BasicOglWnd::PurgeUnused()
{
    if (m_managers)
        m_managers->PurgeUnused();
}

TextureManager* BasicOglWnd::GetTextureManager() const
{
    return m_managers ? m_managers->textures.get() : nullptr;
}

TexAnimManager* BasicOglWnd::GetTexAnimManager() const
{
    return m_managers ? m_managers->texAnims.get() : nullptr;
}

MaterialManager* BasicOglWnd::GetMaterialManager() const
{
    return m_managers ? m_managers->materials.get() : nullptr;
}

SimpleMaterialList* BasicOglWnd::GetSimpleMaterialList() const
{
    return m_managers ? m_managers->simpleMaterials.get() : nullptr;
}

ParticleManager* BasicOglWnd::GetParticleManager() const
{
    return m_managers ? m_managers->particles.get() : nullptr;
}

VertexArrayManager* BasicOglWnd::GetVertexArrayManager() const
{
    return m_managers ? m_managers->vertexArrays.get() : nullptr;
}

MeshManager* BasicOglWnd::GetMeshManager() const
{
    return m_managers ? m_managers->meshes.get() : nullptr;
}

ModelManager* BasicOglWnd::GetModelManager() const
{
    return m_managers ? m_managers->models.get() : nullptr;
}

SkeletonManager* BasicOglWnd::GetSkeletonManager() const
{
    return m_managers ? m_managers->skeletons.get() : nullptr;
}

ProgramManager* BasicOglWnd::GetProgramManager() const
{
    return m_managers ? m_managers->programs.get() : nullptr;
}

void BasicOglWnd::CreateExtensions()
{
    m_extensions = std::make_unique<GLExtensions>();
    m_extensions->Init();
    LoadVertexArrayEntryPoints(*m_extensions);
}

// Tries the exact size first, then once more after freeing video memory. The window must have no
// context yet, because the loop runs only while m_context is null. On success the pbuffer's
// context stays current, so the caller has to switch back before drawing elsewhere.
int BasicOglWnd::CreatePbuffer(BasicOglWnd* shareWindow, bool shareManagers, int redBits, int greenBits,
                               int blueBits, int alphaBits, int depthBits, int stencilBits, bool floatColor)
{
    plat::WindowDesc desc;
    desc.title = "pbuffer";
    desc.width = m_width;
    desc.height = m_height;
    desc.openGL = true;
    desc.pbuffer = true;
    desc.floatColor = floatColor;
    desc.pixelFormat.redBits = redBits;
    desc.pixelFormat.greenBits = greenBits;
    desc.pixelFormat.blueBits = blueBits;
    desc.pixelFormat.alphaBits = alphaBits;
    desc.pixelFormat.depthBits = depthBits;
    desc.pixelFormat.stencilBits = stencilBits;
    desc.pixelFormat.doubleBuffer = false;
    desc.proc = BasicWnd::WindowProc;
    plat::GLContext share = shareWindow ? shareWindow->m_context : nullptr;
    plat::GLContext previous = plat::GetCurrentGLContext();
    for (int attempt = 0; attempt < 2 && !m_context; ++attempt) {
        if (attempt == 1) {
            // Make room first, then take the largest pbuffer there is: textures that can be
            // rebuilt and mesh buffers go from video memory.
            if (shareWindow && shareWindow->m_managers) {
                shareWindow->m_managers->textures->RecreateAll();
                shareWindow->m_managers->meshes->ReleaseAllGLBuffers();
            }
            desc.largest = true;
        }
        m_window = plat::CreateWindow(desc);
        if (!m_window)
            continue;
        m_context = plat::CreateGLContext(m_window, share);
        if (!m_context) {
            plat::DestroyWindow(m_window);
            m_window = nullptr;
        }
    }
    if (!m_context) {
        // The attempts may have changed the current context; the share window gets it back if it
        // had it.
        if (shareWindow && previous == share)
            shareWindow->MakeCurrent();
        OLK_REPORT("wglCreatePbufferARB:%s\n", plat::GetLastErrorText().c_str());
        return 0;
    }
    int width = 0;
    int height = 0;
    // Read back because the second attempt may yield another size than the one asked for.
    plat::GetClientSize(m_window, width, height);
    m_width = static_cast<int16_t>(width);
    m_height = static_cast<int16_t>(height);
    m_device = m_window;
    m_pbuffer = true;
    m_pixelFormat = 1;
    plat::MakeCurrent(m_device, m_context);
    CreateExtensions();
    TakeManagersFrom(shareWindow, shareManagers);
    return 0;
}

// Managers and extension record go while the context still exists. Only a pbuffer's native window
// is destroyed here. The cleared pointers make a second call skip these steps.
bool BasicOglWnd::Close()
{
    ReleaseManagers();   // shared ones belong to the share window
    m_sharedManagers = true;
    m_extensions.reset();
    if (m_context) {
        plat::DeleteGLContext(m_context);
        m_context = nullptr;
    }
    if (m_pbuffer && m_window) {
        plat::DestroyWindow(m_window);
        m_window = nullptr;
        m_device = nullptr;
    }
    return BasicWnd::Close();
}

void BasicOglWnd::MakeCurrent()
{
    plat::MakeCurrent(m_device, m_context);   // a failure is ignored
    // Compared because the switch can fail: attaching then would alter the framebuffer of
    // whichever context is current.
    if (m_colorTexturePending && plat::GetCurrentGLContext() == m_context)
        ApplyColorTexture();
}

void BasicOglWnd::SetClearColor(float red, float green, float blue)
{
    m_clearRed = red;
    m_clearGreen = green;
    m_clearBlue = blue;
}

void BasicOglWnd::GetClearColor(float& red, float& green, float& blue) const
{
    red = m_clearRed;
    green = m_clearGreen;
    blue = m_clearBlue;
}

// With gamma 2 an entry of 32768 gives 65536 * 0.5^2 = 16384; gamma 1 changes nothing. Gamma 0
// gives 65536, which uint16_t cannot hold, hence the cap.
uint16_t BasicOglWnd::GammaEntry(uint16_t desktopEntry, float gamma)
{
    double value = 65536.0 * std::pow(desktopEntry / 65536.0, double(gamma));
    return value >= 65535.0 ? 65535 : static_cast<uint16_t>(value);
}

// Computes from the saved desktop ramp, not from the one in force, so repeated calls do not add
// up. The values are stored only after the device took the ramp, so a failed call can be repeated.
bool BasicOglWnd::SetGamma(float red, float green, float blue)
{
    if (!m_gammaAvailable)
        return false;
    if (red == m_gammaRed && green == m_gammaGreen && blue == m_gammaBlue)
        return true;
    uint16_t ramp[3 * 256];
    const float gamma[3] = {red, green, blue};
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            ramp[channel * 256 + i] = GammaEntry(m_desktopGamma[channel][i], gamma[channel]);
    if (!plat::SetDeviceGammaRamp(m_device, ramp))
        return false;
    m_gammaRed = red;
    m_gammaGreen = green;
    m_gammaBlue = blue;
    return true;
}

// Higher settings brighten: 0 gives gamma 1.75, 0.5 gives about 1, the desktop's own ramp, and 1
// gives about 0.25.
bool BasicOglWnd::SetGammaFromSetting(float value)
{
    float gamma = (1.1666666f - value) * 1.5f;
    return SetGamma(gamma, gamma, gamma);
}

// Counts down until a window and its context can be made: for 4 it tries 4, 3, 2. Returns 1 if
// none works. The trial windows are destroyed, so some window must be registered meanwhile, or
// their WM_DESTROY posts a quit message.
int BasicOglWnd::FindMultisampleFormat(int samples)
{
    plat::PixelFormat current;
    if (!plat::GetCurrentPixelFormat(current))
        current = m_format;
    plat::GLContext previous = plat::GetCurrentGLContext();
    int found = 1;
    for (int n = samples; n > 1 && found == 1; --n) {
        plat::WindowDesc desc;
        desc.width = 16;
        desc.height = 16;
        desc.openGL = true;
        desc.pixelFormat = current;
        desc.pixelFormat.samples = n;
        desc.proc = BasicWnd::WindowProc;
        plat::WindowHandle window = plat::CreateWindow(desc);
        if (!window)
            continue;
        if (plat::GLContext context = plat::CreateGLContext(window)) {
            plat::PixelFormat got;
            // The platform may grant another count than n; n is returned when it names none above
            // 1.
            found = plat::GetCurrentPixelFormat(got) && got.samples > 1 ? got.samples : n;
            plat::DeleteGLContext(context);
        }
        plat::DestroyWindow(window);
    }
    if (previous == m_context)
        MakeCurrent();
    return found;
}

void BasicOglWnd::ReportMemory(MemoryUsageReport& report) const
{
    BasicWnd::ReportMemory(report);
    if (m_managers)
        m_managers->ReportMemory(report);
    // The base class has reported its own part already, so only the size added here counts.
    size_t bytes = sizeof(BasicOglWnd) - sizeof(BasicWnd);
    if (m_extensions)
        bytes += sizeof(GLExtensions);
    report.Add(static_cast<uint32_t>(bytes), "BasicOglWnd");
}
