/*
 * Puts a GUI on top of an OpenGL window. Creating the window reads the settings, picks the colour
 * depth, lets BasicOglWnd do the platform work and ends in InitGL, which fills the device limits
 * and configures the managers. Showing it runs InitGUI, so creation has to come first: the text
 * printer needs the managers. From then on input handlers let the base class act and pass the
 * event to the GUI manager, while Update runs the GUI frame. Close takes the GUI apart before the
 * base closes. Screenshots read the picture back from the GL and save it as JPEG or TGA.
 */
#include "libvorrel/window/DesktopWnd.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/TgaImage.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DiagnosticsOverlay.h"
#include "libvorrel/window/FrameGrabber.h"
#include "libvorrel/window/RenderManagers.h"
#include "olk/LogFacility.h"
#include "platform/PlatFile.h"
#include "platform/PlatGL.h"
#include "platform/PlatKeys.h"
#include "platform/PlatWindow.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr float DEFAULT_GAMMA = 0.5f;
constexpr GLenum MAX_TEXTURE_UNITS = 0x84E2;        // GL_MAX_TEXTURE_UNITS_ARB
constexpr GLenum MAX_ANISOTROPY = 0x84FF;           // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
constexpr GLenum MULTISAMPLE = 0x809D;              // GL_MULTISAMPLE_ARB
constexpr GLenum POINT_SPRITE = 0x8861;             // GL_POINT_SPRITE_ARB
constexpr GLenum COORD_REPLACE = 0x8862;            // GL_COORD_REPLACE_ARB

// The extensions whose entry points the window loads, in the order they are asked for.
const char* const WANTED_EXTENSIONS[] = {
    "WGL_ARB_pbuffer", "WGL_ARB_pixel_format", "WGL_ARB_render_texture", "GL_EXT_compiled_vertex_array",
    "GL_ARB_multitexture", "GL_ARB_texture_env_combine", "GL_EXT_bgra", "GL_ARB_texture_env_dot3",
    "GL_ARB_texture_compression", "GL_EXT_texture_compression_s3tc", "GL_ATI_vertex_array_object",
    "GL_ATI_element_array", "GL_NV_vertex_array_range", "GL_NV_vertex_array_range2", "GL_NV_fence",
    "GL_ARB_vertex_program", "GL_ARB_texture_cube_map", "GL_ARB_fragment_program", "GL_ARB_vertex_buffer_object",
    "GL_EXT_multi_draw_arrays", "GL_EXT_stencil_wrap", "GL_EXT_stencil_two_side", "GL_EXT_blend_color",
    "GL_EXT_blend_func_separate", "GL_EXT_blend_minmax", "GL_EXT_blend_subtract",
    "GL_EXT_texture_filter_anisotropic", "GL_ARB_depth_texture", "GL_ARB_shadow", "WGL_NV_render_depth_texture",
    "GL_ARB_texture_non_power_of_two", "GL_ARB_shader_objects", "GL_ARB_vertex_shader", "GL_ARB_fragment_shader",
    "GL_ARB_shading_language_100", "GL_ARB_occlusion_query", "GL_EXT_texture3D", "GL_ARB_point_sprite",
    "WGL_ATI_pixel_format_float", "GL_ATI_texture_float", "GL_ARB_multisample"};

// Null when there is no application yet; the constructors pass that null on to the
// LocalizationPack.
ConfigFile* Config()
{
    BasicApp* app = GetApp();
    return app ? app->GetConfig() : nullptr;
}

} // namespace

DesktopWnd::DesktopWnd(void* instance, int width, int height) : BasicOglWnd(instance, width, height) {}

// The window takes over the manager it is given and destroys it in Close, so the caller must not
// delete it. A null manager gets replaced by a plain GUIWndManager.
DesktopWnd::DesktopWnd(GUIWndManager* manager, const char* localizationPath, void* instance, int width, int height)
    : BasicOglWnd(instance, width, height),
      m_manager(manager ? manager : new GUIWndManager()),
      m_localizationPack(std::make_unique<LocalizationPack>(localizationPath, Config()))
{
}

// The windowed counterpart, with a position; the manager changes hands in the same way.
DesktopWnd::DesktopWnd(GUIWndManager* manager, const char* localizationPath, void* instance, int x, int y, int width,
                       int height)
    : BasicOglWnd(instance, x, y, width, height),
      m_manager(manager ? manager : new GUIWndManager()),
      m_localizationPack(std::make_unique<LocalizationPack>(localizationPath, Config()))
{
}

// Defaulted here, where the included headers make the types behind the unique_ptr members
// complete; deleting them needs that.
DesktopWnd::~DesktopWnd() = default;

// The order matters: users of the managers are destroyed first, and the base class, which closes
// the OpenGL side, comes last.
bool DesktopWnd::Close()
{
    // Undoes what Create did to the gamma. A setting of 0.7 leads to a reset to 1, 1, 1; at 0.5
    // the display was not touched. A pbuffer skips this because CreatePbuffer sets no gamma.
    if (!m_pbuffer && AppServices::ReadFloat("system/gamma", DEFAULT_GAMMA) != DEFAULT_GAMMA)
        SetGamma(1.0f, 1.0f, 1.0f);
    // The overlay's texture goes back to the managers, which are still there.
    m_overlay.reset();
    // The grabber and the GUI manager were both given a pointer to this window, so they go while
    // it is still whole.
    m_frameGrabber.reset();
    m_manager.reset();
    // The printer's fonts free their atlases and buffers through the managers: it goes first.
    if (m_ownedManagers)
        m_ownedManagers->textPrinter.reset();
    // This pointer owns nothing: it refers to the printer freed above or to the share window's.
    // Clearing it also lets a later InitGUI build a new printer, which happens only when the
    // pointer is null.
    m_textPrinter = nullptr;
    m_lightFlags.clear();
    // clear() alone keeps the vector's memory; this asks for it to be given back.
    m_lightFlags.shrink_to_fit();
    return BasicOglWnd::Close();
}

void MainDesktopWnd::CreateManagers(bool completeTextureUpdate, bool forceMutable, int textureScale, float unitScale)
{
    BasicOglWnd::CreateManagers(completeTextureUpdate, forceMutable, textureScale, unitScale);
}

// InitGUI runs after the base class has shown the window. The result of the base call is not
// passed on: the return value is 0 either way.
int DesktopWnd::ShowWithAccelerators(const char* tableName)
{
    BasicWnd::ShowWithAccelerators(tableName);
    InitGUI();
    return 0;
}

int DesktopWnd::Show()
{
    BasicWnd::Show();
    InitGUI();
    return 0;
}

// Runs on each Show. An existing text printer is kept, but the frame grabber and the overlay are
// replaced and the manager's Init and InitWindows run again, so both must cope with a repeated
// call.
void DesktopWnd::InitGUI()
{
    if (m_sharedManagers) {
        // The printer is borrowed, not copied: the share window must have run its own InitGUI
        // before, or a null pointer is taken over, and it must stay open as long as this window
        // draws text.
        if (m_shareWindow)
            m_textPrinter = m_shareWindow->m_textPrinter;
    } else if (!m_textPrinter && m_ownedManagers) {
        // The managers own the printer, since its fonts give their resources back through them;
        // m_textPrinter is just a shortcut to it.
        m_ownedManagers->textPrinter = std::make_unique<TextPrinter>(m_ownedManagers->materials.get());
        m_textPrinter = m_ownedManagers->textPrinter.get();
        m_textPrinter->Init();
    }
    if (!m_manager)
        return;
    // Needs a GUI manager: without one the window has no grabber and no overlay, which is why
    // their users test for null.
    m_frameGrabber = std::make_unique<FrameGrabber>(this);
    m_overlay = std::make_unique<DiagnosticsOverlay>(this);
    // Init hands the manager this window and has to precede InitWindows. OnSetFocus relies on the
    // manager having no window until then.
    m_manager->Init(this);
    m_manager->InitWindows();
}

int DesktopWnd::CreatePbuffer(DesktopWnd* shareWindow, bool shareManagers, int redBits, int greenBits, int blueBits,
                              int alphaBits, int depthBits, int stencilBits, bool floatColor)
{
    AppServices::ReadBool("complete_texture_update", false);
    BasicOglWnd::CreatePbuffer(shareWindow, shareManagers, redBits, greenBits, blueBits, alphaBits, depthBits,
                               stencilBits, floatColor);
    // Remembered for InitGUI, which fetches the text printer from there. With managers of its own
    // the pbuffer makes its own printer.
    if (shareManagers)
        m_shareWindow = shareWindow;
    // The constructor without a position stands for full screen, but a pbuffer is not on the
    // screen and must not take part in display mode changes.
    m_fullScreen = false;
    InitGL();
    return 0;
}

// Attaches to a window somebody else made, so the cursor, border, caption and resize options are
// passed as false; the attach branch of Create does not use them.
int DesktopWnd::CreateOnWindow(float unitScale, plat::WindowHandle window, void* deviceContext, int colorBits,
                               int alphaBits, int depthBits, int stencilBits)
{
    return Create(true, unitScale, colorBits, alphaBits, depthBits, stencilBits, false, false, false, false, window,
                  deviceContext);
}

int DesktopWnd::CreateWindowed(float unitScale, int colorBits, int alphaBits, int depthBits, int stencilBits,
                               bool noCursor, bool borderless, bool caption, bool resizable)
{
    return Create(false, unitScale, colorBits, alphaBits, depthBits, stencilBits, noCursor, borderless, caption,
                  resizable, nullptr, nullptr);
}

// The common path of CreateOnWindow and CreateWindowed. Settings can override the caller's colour,
// alpha and stencil bits. The steps depend on each other: samples and bit depths must be settled
// before the base class creates the context, and InitGL needs that context.
int DesktopWnd::Create(bool attach, float unitScale, int colorBits, int alphaBits, int depthBits, int stencilBits,
                       bool noCursor, bool borderless, bool caption, bool resizable, plat::WindowHandle window,
                       void* deviceContext)
{
    AppServices::ReadBool("use_safe_refresh", false);   // asked for, without effect
    const bool completeUpdate = AppServices::ReadBool("complete_texture_update", false);
    const bool forceMutable = AppServices::ReadBool("force_texs_mutable", false);
    const int scalePower = AppServices::ReadInt("system/scale_texs", 0);
    // The setting is a power of two: 2 gives a scale of 4, 15 gives 32768. Zero, negative values
    // and values from 16 up fall back to 1, which also keeps the shift within the range of int.
    const int textureScale = scalePower > 0 && scalePower < 16 ? 1 << scalePower : 1;
    // Must come before the window is created, because the pixel format of a window can be set only
    // once. InitGL looks at the sample count again to switch multisampling on.
    SetSamples(AppServices::ReadInt("system/antialiasing", 1));
    // The setting can only add a stencil buffer: when it is off, the caller's stencilBits stand.
    if (AppServices::ReadBool("stencil", false))
        stencilBits = 8;

    plat::EnumDisplaySettings(plat::ENUM_CURRENT_SETTINGS, m_desktopMode);
    // Full screen brings its own display mode, so the setting decides: 32 bits with 8 alpha, or 16
    // without alpha. A windowed window has to follow the desktop instead. At another desktop
    // depth, such as 24, the caller's values are kept.
    if (m_fullScreen) {
        const bool trueColor = AppServices::ReadBool("system/true_color", true);
        colorBits = trueColor ? 32 : 16;
        alphaBits = trueColor ? 8 : 0;
    } else if (m_desktopMode.bitsPerPixel == 16) {
        colorBits = 16;
        alphaBits = 0;
    } else if (m_desktopMode.bitsPerPixel == 32) {
        colorBits = 32;
        alphaBits = 8;
    }

    if (attach)
        BasicOglWnd::CreateOnWindow(unitScale, completeUpdate, forceMutable, textureScale, window, deviceContext,
                                    colorBits, alphaBits, depthBits, stencilBits);
    else
        BasicOglWnd::CreateWindowed(unitScale, completeUpdate, forceMutable, textureScale, false, colorBits,
                                    alphaBits, depthBits, stencilBits, noCursor, borderless, caption, resizable);

    const float gamma = AppServices::ReadFloat("system/gamma", DEFAULT_GAMMA);
    if (gamma != DEFAULT_GAMMA)
        SetGammaFromSetting(gamma);
    InitGL();
    return 0;
}

// Needs the context to be current. The order is: load extensions, query limits, set the default
// state, then configure the managers, which depend on the extensions and the limits.
void DesktopWnd::InitGL()
{
    // The answers are dropped; the calls are made for loading the entry points, before the Has
    // tests below and before the managers receive m_extensions.
    if (m_extensions)
        for (const char* name : WANTED_EXTENSIONS)
            m_extensions->HasExtension(name);
    // Contexts of the headless platform have no GL library behind them: nothing is set up there.
    const bool hasGL = m_context && plat::HasGLLibrary();
    if (hasGL) {
        // Makes the GL generate texture coordinates across each point sprite. This is state of a
        // texture unit, so it holds for the unit active now and not for the others.
        if (m_extensions && m_extensions->Has(GLExtensions::ARB_point_sprite))
            glTexEnvi(POINT_SPRITE, COORD_REPLACE, GL_TRUE);
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        m_maxTextureSize = value;
        value = 0;
        glGetIntegerv(GL_MAX_LIGHTS, &value);
        m_lightCount = value;
        // A query the driver does not know writes nothing. Without the zero, m_textureUnits would
        // then take over the light count from the query before; with it the field becomes 0.
        value = 0;
        glGetIntegerv(MAX_TEXTURE_UNITS, &value);
        m_textureUnits = value;
        // Stays 0 without the extension, which makes m_maxAnisotropy 0 and in turn the level
        // passed to the texture manager.
        GLfloat anisotropy = 0.0f;
        if (m_extensions && m_extensions->Has(GLExtensions::EXT_texture_filter_anisotropic))
            glGetFloatv(MAX_ANISOTROPY, &anisotropy);
        m_maxAnisotropy = static_cast<int>(anisotropy);
        glGetError();   // a query the driver lacks leaves its field as it was
        if (m_samples > 1 && m_extensions && m_extensions->Has(GLExtensions::ARB_multisample))
            glEnable(MULTISAMPLE);
    }
    // One flag for each light. The test keeps a negative count from turning into a huge size_t. On
    // the headless platform m_lightCount was not queried and keeps its earlier value.
    m_lightFlags.assign(m_lightCount > 0 ? static_cast<size_t>(m_lightCount) : 0, 0);
    if (hasGL) {
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glMaterialfv(GL_FRONT, GL_AMBIENT, white);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
        // Lighting expects normals of unit length, and a scaled model matrix would change that;
        // the GL renormalizes them.
        glEnable(GL_NORMALIZE);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Together with the culling enabled below, this makes clockwise faces invisible: meshes
        // need counter-clockwise front faces.
        glFrontFace(GL_CCW);
        glEnable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
        // Sets just the test and the blend factors. GL_ALPHA_TEST and GL_BLEND are off in a new
        // context, so drawing code has to enable them where it wants them.
        glAlphaFunc(GL_GREATER, 0.5f);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    const float anisotropicFilter = AppServices::ReadFloat("system/anisotropic_filter", 0.0f);
    // Shared managers belong to another window; setting them up again from here would change them
    // under its feet.
    if (m_sharedManagers)
        return;
    // The setting is a fraction of the device's maximum, with the result cut to a whole number:
    // 0.5 of 16 gives 8, 0.3 of 16 gives 4.8 and so 4.
    if (TextureManager* textures = GetTextureManager())
        textures->Init(m_extensions.get(), static_cast<int>(anisotropicFilter * float(m_maxAnisotropy)));
    const bool oldMode = AppServices::ReadBool("system/old_va_mode", false);
    if (GetVertexArrayManager() && m_extensions)
        GetVertexArrayManager()->SetMode(m_extensions->Has(GLExtensions::ARB_vertex_buffer_object),
                                      m_extensions->Has(GLExtensions::ATI_vertex_array_object), oldMode);
    bool vertexPrograms = false;
    bool fragmentPrograms = false;
    bool vertexShaders = false;
    bool fragmentShaders = false;
    // The master switch: when it is off, the four single settings are not even read and every kind
    // stays disabled.
    if (AppServices::ReadBool("system/use_shaders", true)) {
        fragmentShaders = AppServices::ReadBool("fragm_shaders", true);
        vertexShaders = AppServices::ReadBool("vert_shaders", true);
        fragmentPrograms = AppServices::ReadBool("fragm_progs", true);
        vertexPrograms = AppServices::ReadBool("vert_progs", true);
    }
    if (ProgramManager* programs = GetProgramManager())
        programs->SetEnabledKinds(m_extensions.get(), vertexPrograms, fragmentPrograms, vertexShaders,
                                          fragmentShaders);
}

// One GUI frame: queued commands, updates, drawing, then the work after drawing.
void DesktopWnd::Update()
{
    if (!m_manager)
        return;
    // Loops until the queue is empty, so a command queued while another is being handled still
    // gets its turn in this frame, before the windows update.
    while (m_manager->HasQueuedCommands())
        m_manager->HandleEvent(GUIWndManager::EV_COMMAND, 0, 0, 0, true, false);
    m_manager->UpdateWindows();
    m_manager->LateUpdateWindows();
    // Only RenderFrame runs between the two calls; the update steps around it must not count on
    // having GL access.
    BeginGLAccess(true);
    m_manager->RenderFrame();
    EndGLAccess(true);
    m_manager->PostUpdateWindows();
}

void DesktopWnd::ReplayStep()
{
    if (m_manager)
        m_manager->PausedFrame();
}

// The way of input into the GUI; without a manager the event is dropped. The last two arguments
// match those of OnMessage8001, which count as live input. Update passes true, false for queued
// commands, and OnQuit passes true, true.
void DesktopWnd::SendEvent(int type, intptr_t first, intptr_t second, intptr_t third)
{
    if (m_manager)
        m_manager->HandleEvent(type, first, second, third, false, true);
}

// Sends the movement, whereas the button events send the position. The third value combines the
// held buttons: left and right together give MK_LBUTTON | MK_RBUTTON, that is 1 | 2 = 3.
void DesktopWnd::OnMouseMove(int dx, int dy, plat::WParam keyFlags)
{
    BasicWnd::OnMouseMove(dx, dy, keyFlags);
    SendEvent(GUIWndManager::EV_MOUSE_MOVE, dx, dy, GetButtons());
}

// As in the other button handlers, the base class runs first, so the position and buttons sent to
// the GUI are those it leaves behind.
void DesktopWnd::OnLButtonUp(plat::WParam keyFlags)
{
    BasicWnd::OnLButtonUp(keyFlags);
    SendEvent(GUIWndManager::EV_LBUTTON_UP, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnLButtonDown(plat::WParam keyFlags)
{
    BasicWnd::OnLButtonDown(keyFlags);
    SendEvent(GUIWndManager::EV_LBUTTON_DOWN, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnMButtonUp(plat::WParam keyFlags)
{
    BasicWnd::OnMButtonUp(keyFlags);
    SendEvent(GUIWndManager::EV_MBUTTON_UP, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnMButtonDown(plat::WParam keyFlags)
{
    BasicWnd::OnMButtonDown(keyFlags);
    SendEvent(GUIWndManager::EV_MBUTTON_DOWN, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnRButtonUp(plat::WParam keyFlags)
{
    BasicWnd::OnRButtonUp(keyFlags);
    SendEvent(GUIWndManager::EV_RBUTTON_UP, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnRButtonDown(plat::WParam keyFlags)
{
    BasicWnd::OnRButtonDown(keyFlags);
    SendEvent(GUIWndManager::EV_RBUTTON_DOWN, m_mouseX, m_mouseY, GetButtons());
}

void DesktopWnd::OnMouseWheel(int notches, int keyFlags)
{
    BasicWnd::OnMouseWheel(notches, keyFlags);
    // The cast keeps the sign, and with it the direction: -3 notches arrive as -3. The key flags
    // are not sent.
    SendEvent(GUIWndManager::EV_WHEEL, static_cast<int16_t>(notches), 0, 0);
}

// Sends the key itself and, for Shift, Alt and Ctrl, a further event for each side held down. Keys
// the GUI learns about here are released in OnKeyUp.
void DesktopWnd::OnKeyDown(uint32_t key, plat::LParam lParam, int flags)
{
    BasicWnd::OnKeyDown(key, lParam, flags);
    // The low word of a key message's lParam is its repeat count.
    intptr_t repeat = plat::LoWord(static_cast<uintptr_t>(lParam));
    SendEvent(GUIWndManager::EV_KEY_DOWN, key, repeat, flags & 0xFF);
    // The sides of Shift, Alt and Ctrl get events of their own.
    int first = 0;
    // Only the low word is the virtual key; a folded character in the high word would make the
    // comparison fail.
    switch (key & 0xFFFF) {
    case plat::VK_SHIFT: first = plat::VK_LSHIFT; break;
    case plat::VK_MENU: first = plat::VK_LMENU; break;
    case plat::VK_CONTROL: first = plat::VK_LCONTROL; break;
    default: return;
    }
    // The right key's code follows the left one's, so first and first + 1 cover both sides. With
    // just the right Shift held, VK_LSHIFT fails the test and VK_RSHIFT gets the event. The mask
    // drops bit 0, the toggle state, which says nothing about the key being held.
    for (int side = first; side <= first + 1; ++side)
        if ((plat::GetKeyState(side) & 0xFE) != 0)
            SendEvent(GUIWndManager::EV_KEY_DOWN, side, repeat, flags & 0xFF);
}

void DesktopWnd::OnKeyUp(uint32_t key)
{
    BasicWnd::OnKeyUp(key);
    SendEvent(GUIWndManager::EV_KEY_UP, key, 0, 0);
    int first = 0;
    switch (key & 0xFFFF) {
    case plat::VK_SHIFT: first = plat::VK_LSHIFT; break;
    case plat::VK_MENU: first = plat::VK_LMENU; break;
    case plat::VK_CONTROL: first = plat::VK_LCONTROL; break;
    default: return;
    }
    // Asks the GUI manager rather than the platform: a side gets its key-up only if the GUI has it
    // as down, which keeps the events paired with those of OnKeyDown.
    for (int side = first; side <= first + 1; ++side)
        if (m_manager && m_manager->IsKeyDown(side))
            SendEvent(GUIWndManager::EV_KEY_UP, side, 0, 0);
}

void DesktopWnd::OnChar(uint32_t character, plat::LParam lParam)
{
    BasicWnd::OnChar(character, lParam);
    // The cast passes one 16-bit unit, so a character outside that range would have to come as two
    // events. The second value is the repeat count.
    SendEvent(GUIWndManager::EV_CHAR, static_cast<uint16_t>(character), plat::LoWord(static_cast<uintptr_t>(lParam)), 0);
}

void DesktopWnd::OnMessage8001()
{
    // Live like the input it follows: a replay clears the barrier with the recorded message, at the
    // point of the recorded input where it arrived, not whenever the live one comes round.
    if (m_manager)
        m_manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, false, true);
}

void DesktopWnd::OnSize(int width, int height, int sizeType)
{
    BasicWnd::OnSize(width, height, sizeType);
    SendEvent(GUIWndManager::EV_SIZE, width, height, sizeType);
}

void DesktopWnd::OnSetFocus()
{
    // Showing the window can bring the focus before InitGUI has run, so the manager must already
    // have its window. Unlike the other handlers, this one tells the GUI before the base class.
    if (m_manager && m_manager->GetWindow())
        m_manager->HandleEvent(GUIWndManager::EV_FOCUS, 0, 0, 0, false, true);
    BasicWnd::OnSetFocus();
}

// Returns -1 without a manager, otherwise the manager's own result. Commands waiting in the queue
// are handled at the start of Update.
int DesktopWnd::PostCommand(int code, void* sender)
{
    if (!m_manager)
        return -1;
    return m_manager->PostCommand(code, sender, 0);
}

void DesktopWnd::ReportMemory(MemoryUsageReport& report) const
{
    MemoryUsageReport parts;
    BasicOglWnd::ReportMemory(parts);
    if (m_localizationPack)
        m_localizationPack->ReportMemory(parts);
    report.Merge(parts);
    // Counts only what this class adds: the base class has reported its own part, hence the
    // subtraction. The 1 is for the terminating zero of the name.
    const size_t bytes = sizeof(DesktopWnd) - sizeof(BasicOglWnd) + std::strlen(m_name) + 1 + m_lightFlags.size();
    report.Add(static_cast<uint32_t>(bytes), "DesktopWnd");
}

void DesktopWnd::TickFrameGrabber()
{
    if (m_frameGrabber)
        m_frameGrabber->Tick();
}

void DesktopWnd::OnQuit()
{
    if (m_manager)
        m_manager->HandleEvent(GUIWndManager::EV_QUIT, 0, 0, 0, true, true);
}

void DesktopWnd::SetDiagnosticsTitle(const char16_t* title)
{
    // The overlay exists from InitGUI to Close; a title set outside that time is dropped.
    if (m_overlay)
        m_overlay->SetTitle(title);
}

namespace {

// Compares the last three characters without regard to case and does not ask for a dot: "a.JPG"
// matches, "a.jpeg" does not and is saved as TGA.
bool EndsInJpg(const std::string& name)
{
    if (name.size() < 3)
        return false;
    const char* tail = name.c_str() + name.size() - 3;
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the casts.
    return std::tolower(static_cast<unsigned char>(tail[0])) == 'j' &&
           std::tolower(static_cast<unsigned char>(tail[1])) == 'p' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'g';
}

bool PathExists(const std::string& path)
{
    plat::file::FileStatus status;
    return plat::file::StatPath(path.c_str(), status);
}

// Writes the whole buffer to a new file; false when it cannot be created or written completely.
bool WriteWholeFile(const char* fileName, const uint8_t* bytes, int64_t count)
{
    const std::string path = plat::file::ResolvePath(fileName);
    const int fd = plat::file::OpenFile(path.c_str(), false, true, true, true, false);
    if (fd < 0)
        return false;
    // The result is stored first so that the file is closed even after a failed write. A failing
    // close counts as a failure too, since data may be lost there.
    const bool written = plat::file::WriteAll(fd, bytes, count) == count;
    return plat::file::CloseFile(fd) == 0 && written;
}

// Encodes in memory and leaves the writing to WriteWholeFile. Returns 0, or -1 when a step fails.
int SaveJpeg(const char* fileName, int width, int height)
{
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24, 0xFF, 0xFF00, 0xFF0000);
    if (!bitmap)
        return -1;
    // FreeImage rows run bottom-up with the blue byte first and start on 4-byte boundaries, which is
    // what the GL hands back for GL_BGR with its default pack alignment.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Both sides pad alike: at a width of 101 a row has 303 bytes of pixels and takes 304.
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, FreeImage_GetBits(bitmap));
    int result = -1;
    if (glGetError() == GL_NO_ERROR) {
        FIMEMORY* memory = FreeImage_OpenMemory();
        BYTE* data = nullptr;
        DWORD size = 0;
        // The steps depend on each other from left to right. FreeImage_AcquireMemory returns a
        // pointer into the stream, not a copy, so the file must be written before the stream is
        // closed below.
        if (memory && FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, JPEG_QUALITYGOOD) &&
            FreeImage_AcquireMemory(memory, &data, &size) && WriteWholeFile(fileName, data, size))
            result = 0;
        if (memory)
            FreeImage_CloseMemory(memory);
    }
    FreeImage_Unload(bitmap);
    return result;
}

int SaveTga(const char* fileName, int width, int height)
{
    TgaImage image(width, height, 24, 0, 0, 0);
    // No data means there is no buffer for glReadPixels to fill.
    if (image.GetDataSize() == 0)
        return -1;
    // With an alignment of 4, a width of 101 would put 304 bytes into rows of 303, skewing the
    // picture and writing past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);   // the image's rows are not padded
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, image.GetData());
    // The pack alignment stays in the context, so the GL's default is restored for later reads,
    // before the error check can return.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (glGetError() != GL_NO_ERROR)
        return -1;
    return image.WriteFile(fileName) == 0 ? 0 : -1;
}

} // namespace

// Returns 0 on success and -1 otherwise. The ending of the name picks the format. The pixels come
// from the current context, so this window's must be current.
int DesktopWnd::SaveScreenshot(const char* fileName)
{
    // A screenshot that cannot be written must not end the game: the report is logged and returns.
    olk::CAssertReturnScope scope;
    if (fileName == nullptr || !m_context || !plat::HasGLLibrary()) {
        OLK_REPORT("screenshot %s: no picture to take", fileName ? fileName : "(null)");
        return -1;
    }
    int width = m_width;
    int height = m_height;
    plat::GetClientSize(GetWindowHandle(), width, height);
    // A minimized window has an empty client area, and neither image can be made with a size of 0.
    if (width <= 0 || height <= 0) {
        OLK_REPORT("screenshot %s: empty client area", fileName);
        return -1;
    }
    glGetError();   // an earlier fault must not be taken for one of the read
    const int result = EndsInJpg(fileName) ? SaveJpeg(fileName, width, height) : SaveTga(fileName, width, height);
    if (result != 0)
        OLK_REPORT("screenshot %s: cannot be written", fileName);
    return result;
}

// Kind 1 saves a TGA, other values a JPEG; the choice reaches SaveScreenshot through the file
// name's ending.
int DesktopWnd::TakeScreenshot(int kind)
{
    const char* extension = kind == 1 ? "tga" : "jpg";
    plat::file::MakeFolder("screenshots");   // an existing folder is no error
    const std::time_t now = std::time(nullptr);
    const std::tm* clock = std::localtime(&now);   // main thread only: the shared result is safe here
    // If the time cannot be converted, the zeroed fields still give a usable name, with the year
    // 1900, month 01 and day 00.
    std::tm local = clock ? *clock : std::tm{};
    char stem[96];
    // tm_year counts from 1900 and tm_mon from 0, so January, stored as 0, is written as 01. The
    // padded fields make the names sort by time.
    std::snprintf(stem, sizeof stem, "screenshots/sshot_%i-%02i-%02i_%02i-%02i-%02i", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // Two shots in one second keep both: the later one is numbered.
    std::string name = std::string(stem) + "." + extension;
    // A second JPEG in the same second gets "_1" before its extension, a third "_2". The extension
    // is part of the test, so a TGA and a JPEG can share a stem.
    for (int number = 1; PathExists(name); ++number)
        name = std::string(stem) + "_" + std::to_string(number) + "." + extension;
    return SaveScreenshot(name.c_str());
}
