// The SDL backend: real windows, and SDL's events turned into the messages of the windows' queues.

#include "platform/PlatInput.h"
#include "platform/PlatKeys.h"
#include "platform/PlatSdlNative.h"
#include "platform/PlatSdlX11.h"

#include <map>
#include <set>

namespace plat::detail {

namespace {

class SdlBackend;
// Set at the end of a successful Start and cleared by that object's destructor; SdlWindowOf
// answers null in between.
SdlBackend* s_sdl = nullptr;   // the started SDL backend, event thread only

// The window field inside each message is ignored, since PostMessage fills in the handle given
// here. If the window is gone, the messages are dropped.
void PostAll(WindowHandle window, const std::vector<Message>& messages)
{
    for (const Message& msg : messages)
        PostMessage(window, msg.message, msg.wParam, msg.lParam);
}

// Owns the SDL window behind each window record. Pump drains SDL's event queue through Convert,
// which finds the target window by SDL id and either posts messages or hands input to the Inject
// functions. Changes to a window's place, size and state are first written into its record, and
// only real differences become messages.
class SdlBackend final : public BackendImpl
{
public:
    // Can run once per backend object; the statics carry SDL's state from one object to the next.
    // If SDL_Init fails, s_videoUp stays false and a later start tries again. A missing GL library
    // does not fail the start: CreateNative then refuses only OpenGL windows.
    bool Start()
    {
        // SDL's video stays up from the first start to the end of the process: starting it again
        // reconnects to the display and reloads the GL library, which is slow and, on a virtual
        // display, now and then refused.
        static bool s_videoUp = false;
        static bool s_glLoaded = false;
        static Uint32 s_wakeType = 0;
        if (!s_videoUp) {
            // Closing the last window is the program's business, not a quit request; SDL_QUIT then
            // only comes from the outside (a signal, the session ending).
            SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
            if (SDL_Init(SDL_INIT_VIDEO) != 0) {
                SetLastErrorText(std::string("SDL video: ") + SDL_GetError());
                return false;
            }
            s_videoUp = true;
            s_glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
            // One private event type is reserved for the whole process; Wake pushes events of it.
            s_wakeType = SDL_RegisterEvents(1);
        }
        m_glLoaded = s_glLoaded;
        m_wakeType = s_wakeType;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);   // nothing of an earlier start
        // SDL delivers SDL_TEXTINPUT, the source of character input in Convert, only while text
        // input is on.
        SDL_StartTextInput();
        s_sdl = this;
        return true;
    }

    // Only the backend that is currently started undoes the input state. One whose Start failed
    // never set s_sdl, so its destruction leaves SDL alone. The video subsystem stays up on
    // purpose.
    ~SdlBackend() override
    {
        if (s_sdl == this) {
            s_sdl = nullptr;
            SDL_StopTextInput();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
    }

    Backend Kind() const override { return Backend::Sdl; }

    // Creates the window hidden; ShowNative makes it visible later. On failure record.native is
    // left as it was and the error text is set.
    bool CreateNative(WindowRecord& record) override
    {
        WindowDesc& desc = record.desc;
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (desc.openGL) {
            if (!m_glLoaded) {
                SetLastErrorText("no OpenGL library");
                return false;
            }
            flags |= SDL_WINDOW_OPENGL;
            // SDL reads the GL attributes when it creates the window, so they must be set before
            // either SDL_CreateWindow below.
            ApplyPixelFormat(desc.pixelFormat);
        }
        if (desc.pbuffer) {
            // The carrier of the pbuffer's contexts: a hidden window that is never shown.
            if (!desc.openGL) {
                SetLastErrorText("a pbuffer is an OpenGL surface");
                return false;
            }
            SDL_Window* carrier = SDL_CreateWindow("pbuffer", 0, 0, 1, 1, flags | SDL_WINDOW_BORDERLESS);
            if (!carrier) {
                SetLastErrorText(std::string("SDL window: ") + SDL_GetError());
                return false;
            }
            desc.x = 0;
            desc.y = 0;
            desc.fullScreen = false;
            // The carrier's id goes into m_carriers and not m_byId, which is how
            // ConvertWindowEvent knows to discard its events.
            record.native = new NativeWindow{carrier, SDL_GetWindowID(carrier)};
            m_carriers.insert(record.native->id);
            return true;
        }
        // On a screen with an 800x600 mode, a full-screen 800x600 window takes that mode; on one
        // without, it becomes a frameless 800x600 window. A windowed one is frameless only when it
        // asks for no border.
        if (desc.fullScreen && ScreenHasModeOfSize(desc.width, desc.height))
            flags |= SDL_WINDOW_FULLSCREEN;
        else if (desc.fullScreen || !desc.border)
            flags |= SDL_WINDOW_BORDERLESS;
        if (desc.resizable && !desc.fullScreen)
            flags |= SDL_WINDOW_RESIZABLE;
        // Each axis is translated by itself, so a window can be centred across and still have a
        // fixed y.
        int x = desc.x == WINDOW_POS_CENTERED ? int(SDL_WINDOWPOS_CENTERED) : desc.x;
        int y = desc.y == WINDOW_POS_CENTERED ? int(SDL_WINDOWPOS_CENTERED) : desc.y;
        SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), x, y, desc.width, desc.height, flags);
        if (!window) {
            SetLastErrorText(std::string("SDL window: ") + SDL_GetError());
            return false;
        }
        auto native = new NativeWindow{window, SDL_GetWindowID(window)};
        // What SDL really gave replaces what was asked for, including the centring markers. Later
        // events that report these same values then count as no change in ConvertWindowEvent.
        SDL_GetWindowPosition(window, &desc.x, &desc.y);
        SDL_GetWindowSize(window, &desc.width, &desc.height);
        record.native = native;
        m_byId[native->id] = record.handle;
        WatchX11Window(window);
        return true;
    }

    // Serves windows and carriers alike, because erasing an id that is not in a map does nothing.
    // The null check and the reset at the end make a second call harmless.
    void DestroyNative(WindowRecord& record) override
    {
        if (!record.native)
            return;
        m_byId.erase(record.native->id);
        m_carriers.erase(record.native->id);
        SDL_DestroyWindow(record.native->window);
        delete record.native;
        record.native = nullptr;
    }

    // Reads record.visible but does not set it, so the caller has to update it before the call for
    // m_lastShown to follow.
    void ShowNative(WindowRecord& record, int command) override
    {
        if (record.desc.pbuffer)
            return;
        SDL_Window* window = record.native->window;
        switch (command) {
        case SW_HIDE: SDL_HideWindow(window); break;
        // The window may still be hidden, as it is after creation, so it is shown before its state
        // is changed.
        case SW_MINIMIZE: SDL_ShowWindow(window); SDL_MinimizeWindow(window); break;
        case SW_RESTORE: SDL_ShowWindow(window); SDL_RestoreWindow(window); break;
        default: SDL_ShowWindow(window); break;
        }
        if (record.visible)
            m_lastShown = record.handle;
    }

    void SetTitleNative(WindowRecord& record) override
    {
        SDL_SetWindowTitle(record.native->window, record.desc.title.c_str());
    }

    // Expects rows of width * 4 bytes without padding, each pixel as R, G, B, A in memory: a 16x16
    // icon has 64-byte rows and 1024 bytes. The const_cast is needed only because SDL's parameter
    // is not const.
    bool SetIconNative(WindowRecord& record, int width, int height, const uint8_t* rgba) override
    {
        if (record.desc.pbuffer)
            return false;
        // The surface only borrows the pixels: SDL copies them into the window's icon.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                                  width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) {
            SetLastErrorText(SDL_GetError());
            return false;
        }
        SDL_SetWindowIcon(record.native->window, surface);
        // Frees the surface alone; the caller keeps ownership of the pixels.
        SDL_FreeSurface(surface);
        return true;
    }

    void SetSizeNative(WindowRecord& record) override
    {
        if (record.desc.pbuffer)
            return;
        SDL_SetWindowSize(record.native->window, record.desc.width, record.desc.height);
    }

    void SetPosNative(WindowRecord& record) override
    {
        SDL_SetWindowPosition(record.native->window, record.desc.x, record.desc.y);
    }

    void Pump() override
    {
        SDL_Event event;
        // Runs until SDL's queue is empty, so one call may post many messages.
        while (SDL_PollEvent(&event))
            Convert(event);
    }

    // With a null event SDL leaves the arriving event in its queue, where the next Pump finds it.
    void WaitForEvent(int timeoutMs) override { SDL_WaitEventTimeout(nullptr, timeoutMs); }

    // The pushed event has no content; its arrival ends WaitForEvent early, and Convert ignores
    // it. SDL_PushEvent may be called from other threads.
    void Wake() override
    {
        SDL_Event event{};
        event.type = m_wakeType;
        SDL_PushEvent(&event);
    }

    bool EnumMode(int modeNumber, DisplayMode& mode) override
    {
        SDL_DisplayMode native{};
        // Both branches ask the first display (index 0). A mode number past the end makes SDL
        // fail, and the false result tells a caller counting upwards to stop.
        int result = modeNumber == ENUM_CURRENT_SETTINGS ? SDL_GetCurrentDisplayMode(0, &native)
                                                         : SDL_GetDisplayMode(0, modeNumber, &native);
        if (result != 0 || native.w <= 0 || native.h <= 0)
            return false;
        mode.width = native.w;
        mode.height = native.h;
        // 8 bits per channel in 4 bytes is what other systems call 32 bits.
        mode.bitsPerPixel = SDL_BYTESPERPIXEL(native.format) >= 3 ? 8 * SDL_BYTESPERPIXEL(native.format)
                                                                  : int(SDL_BITSPERPIXEL(native.format));
        mode.refreshRate = native.refresh_rate;
        return true;
    }

    // A null mode means going back to the desktop's mode. If SDL finds no mode to use, nothing is
    // changed.
    void ApplyFullScreenMode(const DisplayMode* mode) override
    {
        SDL_DisplayMode native{};
        if (mode) {
            SDL_DisplayMode wanted{};
            wanted.w = mode->width;
            wanted.h = mode->height;
            wanted.refresh_rate = mode->refreshRate;
            // SDL may answer with a larger mode than the one wanted. If 800x600 yields 1024x768,
            // the size test below skips the 800x600 windows.
            if (!SDL_GetClosestDisplayMode(0, &wanted, &native))
                return;
        } else if (SDL_GetDesktopDisplayMode(0, &native) != 0) {
            return;
        }
        // A mode of another size than a window's would resize that window: it keeps its own size and
        // the mode it has.
        for (WindowHandle window : AllWindows())
            WithRecord(window, [&](WindowRecord& record) {
                if (record.native && record.desc.fullScreen && native.w == record.desc.width &&
                    native.h == record.desc.height)
                    SDL_SetWindowDisplayMode(record.native->window, &native);
            });
    }

    // The ramp is 768 values in a row: 256 for red, then 256 for green, then 256 for blue.
    // SetGamma reads the same layout.
    bool GetGamma(WindowRecord& record, uint16_t* ramp) override
    {
        return record.native &&
               SDL_GetWindowGammaRamp(record.native->window, ramp, ramp + 256, ramp + 512) == 0;
    }

    bool SetGamma(WindowRecord& record, const uint16_t* ramp) override
    {
        return record.native &&
               SDL_SetWindowGammaRamp(record.native->window, ramp, ramp + 256, ramp + 512) == 0;
    }

    // Takes screen coordinates, unlike the window-relative positions of the mouse events in
    // Convert.
    bool WarpCursor(int x, int y) override { return SDL_WarpMouseGlobal(x, y) == 0; }

    void ShowCursorNative(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

private:
    // A full-screen window covers the screen in a display mode of its own size. A screen without
    // such a mode keeps its desktop mode, and the window is a frameless one of its own size at the
    // screen's corner: SDL would otherwise stretch it to the nearest larger mode, and its client
    // area, read-back and viewport would disagree with the size the program asked for.
    static bool ScreenHasModeOfSize(int width, int height)
    {
        // SDL returns a negative count on error; the loop then does not run and the answer is
        // false. Colour depth and refresh rate play no part in the comparison.
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height)
                return true;
        }
        return false;
    }

    // The window of an event: by SDL's id; an event without a known window (pushed by a program)
    // goes to the window with the keyboard focus, else the window shown last, else the first one.
    WindowHandle Target(Uint32 sdlId)
    {
        if (auto it = m_byId.find(sdlId); it != m_byId.end())
            return it->second;
        if (SDL_Window* focus = SDL_GetKeyboardFocus()) {
            // The focused window is looked up too, since it may be one that m_byId does not hold.
            if (auto it = m_byId.find(SDL_GetWindowID(focus)); it != m_byId.end())
                return it->second;
        }
        // m_lastShown is not cleared when its window is destroyed, so it has to be checked before
        // use.
        if (IsWindow(m_lastShown))
            return m_lastShown;
        std::vector<WindowHandle> all = AllWindows();
        return all.empty() ? nullptr : all.front();
    }

    void Convert(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_SYSWMEVENT:
            // A window destroyed from outside is closed as if the player had closed it.
            for (const auto& [id, window] : m_byId)
                if (IsX11DestroyOf(event, SDL_GetWindowFromID(id)))
                    PostMessage(window, WM_CLOSE, 0, 0);
            break;
        // Every visible window is asked to close, and its procedure decides what follows; no
        // WM_QUIT is posted from here.
        case SDL_QUIT:
            for (WindowHandle window : AllWindows())
                if (IsWindowVisible(window))
                    PostMessage(window, WM_CLOSE, 0, 0);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int side = 0;
            bool extended = false;
            // Also fills side and extended, which InjectKey needs to tell left keys from right
            // ones and to mark the extended block. A result of 0 means the key has no virtual
            // code, and the event is dropped.
            int virtualKey = VirtualKeyOf(event.key.keysym, side, extended);
            if (virtualKey)
                InjectKey(Target(event.key.windowID), virtualKey, event.type == SDL_KEYDOWN,
                          event.key.repeat != 0, side, event.key.keysym.scancode, extended);
            break;
        }
        // Text arrives as an event of its own beside the key events, which is why TranslateMessage
        // has nothing to do.
        case SDL_TEXTINPUT:
            InjectText(Target(event.text.windowID), event.text.text);
            break;
        case SDL_MOUSEMOTION:
            InjectMouseMove(Target(event.motion.windowID), event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Further buttons, such as the side buttons of a mouse, map to 0 and are ignored.
            int button = event.button.button == SDL_BUTTON_LEFT ? VK_LBUTTON
                       : event.button.button == SDL_BUTTON_RIGHT ? VK_RBUTTON
                       : event.button.button == SDL_BUTTON_MIDDLE ? VK_MBUTTON : 0;
            if (button)
                InjectMouseButton(Target(event.button.windowID), button,
                                  event.type == SDL_MOUSEBUTTONDOWN, event.button.x, event.button.y);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int notches = event.wheel.y;
            // SDL marks a wheel whose direction the system has reversed; negating it restores the
            // usual sense, so a flipped 1 becomes -1.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            InjectWheel(Target(event.wheel.windowID), notches);
            break;
        }
        case SDL_WINDOWEVENT:
            ConvertWindowEvent(event.window);
            break;
        default:
            break;   // among them our own wake-ups
        }
    }

    // Works in two steps: inside WithRecord it updates the record and collects messages, and after
    // that it posts them and reports focus and mouse-leave. PostMessage looks up the record
    // itself, so posting afterwards keeps one lookup from nesting in another.
    void ConvertWindowEvent(const SDL_WindowEvent& event)
    {
        if (m_carriers.count(event.windowID))
            return;   // a pbuffer's hidden carrier: nothing happens to a pbuffer
        WindowHandle window = Target(event.windowID);
        if (!window)
            return;
        std::vector<Message> out;
        auto add = [&out](uint32_t message, WParam wParam, LParam lParam) {
            // The window is left null here because PostAll supplies it.
            out.push_back(Message{nullptr, message, wParam, lParam});
        };
        WithRecord(window, [&](WindowRecord& record) {
            WindowDesc& desc = record.desc;
            switch (event.event) {
            // Visibility changes only through ShowWindow, which reports them itself; SDL's shown
            // and hidden events would repeat them late.
            case SDL_WINDOWEVENT_EXPOSED:
                add(WM_PAINT, 0, 0);
                break;
            case SDL_WINDOWEVENT_MOVED:
                // SetPosNative moves the window to the position already in desc, so the event
                // echoing that move finds equal values and posts nothing. Only a move from
                // elsewhere gets through.
                if (desc.x != event.data1 || desc.y != event.data2) {
                    desc.x = event.data1;
                    desc.y = event.data2;
                    add(WM_MOVE, 0, MakeLParam(desc.x, desc.y));
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // A record of 800x600 and an event of 1024x768 store the new size and post WM_SIZE
                // with lParam 0x03000400: height 0x0300 in the high word, width 0x0400 in the low
                // one.
                if (desc.width != event.data1 || desc.height != event.data2) {
                    desc.width = event.data1;
                    desc.height = event.data2;
                    add(WM_SIZE, record.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                        MakeLParam(desc.width, desc.height));
                }
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // The size in desc is left alone although the message carries 0, so that a later
                // restore can report the real width and height.
                if (!record.minimized) {
                    record.minimized = true;
                    add(WM_SIZE, SIZE_MINIMIZED, 0);
                }
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                // Maximized and minimized are exclusive from here on: a minimized window that
                // becomes maximized is no longer minimized.
                if (!record.maximized) {
                    record.maximized = true;
                    record.minimized = false;
                    add(WM_SIZE, SIZE_MAXIMIZED, MakeLParam(desc.width, desc.height));
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
                // One SDL event covers leaving either state, so both flags are cleared. With
                // neither set there was nothing to leave, and no message is posted.
                if (record.minimized || record.maximized) {
                    record.minimized = false;
                    record.maximized = false;
                    add(WM_SIZE, SIZE_RESTORED, MakeLParam(desc.width, desc.height));
                }
                break;
            case SDL_WINDOWEVENT_CLOSE:
                add(WM_CLOSE, 0, 0);
                break;
            default:
                break;
            }
        });
        PostAll(window, out);
        switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: InjectFocus(window, true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: InjectFocus(window, false); break;
        case SDL_WINDOWEVENT_LEAVE: InjectMouseLeave(window); break;
        default: break;
        }
    }

    bool m_glLoaded = false;
    Uint32 m_wakeType = 0;
    // SDL window id to handle, for ordinary windows only. CreateNative adds an entry and
    // DestroyNative removes it.
    std::map<Uint32, WindowHandle> m_byId;
    // Ids of the hidden windows behind pbuffers.
    std::set<Uint32> m_carriers;
    // May name a window that no longer exists; Target checks it with IsWindow.
    WindowHandle m_lastShown = nullptr;
};

} // namespace

// Null when the window has no record or no native part, or when no SDL backend is started. The
// pointer is borrowed: DestroyNative ends its life.
SDL_Window* SdlWindowOf(WindowHandle window)
{
    SDL_Window* result = nullptr;
    WithRecord(window, [&](WindowRecord& record) {
        if (record.native)
            result = record.native->window;
    });
    return s_sdl ? result : nullptr;
}

// SDL keeps these attributes globally until they are set again, so each one is written every time
// and nothing carries over from the previous window.
void ApplyPixelFormat(const PixelFormat& format)
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, format.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
    // Multisampling starts at two samples: 4 sets one buffer with 4 samples, while 0 and 1 both
    // set 0 and 0, which turns it off.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, format.samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, format.samples > 1 ? format.samples : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

std::unique_ptr<BackendImpl> MakeSdlBackend()
{
    auto backend = std::make_unique<SdlBackend>();
    // On failure the unfinished object is destroyed on return; the error text that Start set
    // remains for the caller.
    if (!backend->Start())
        return nullptr;
    return backend;
}

} // namespace plat::detail
