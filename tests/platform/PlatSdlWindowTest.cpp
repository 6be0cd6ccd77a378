// Real windows of the SDL backend; scripts/test runs these under a virtual X display with Mesa.

#include "platform/PlatDisplay.h"
#include "platform/PlatGL.h"
#include "platform/PlatInput.h"
#include "platform/PlatKeys.h"
#include "platform/PlatSdlNative.h"
#include "platform/PlatTime.h"
#include "platform/PlatThread.h"
#include "platform/PlatWindow.h"

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Answers 0 to everything, which also accepts WM_CREATE. The tests here read messages from the
// queue, so the procedure has nothing to record.
plat::LResult IgnoringProc(plat::WindowHandle, uint32_t, plat::WParam, plat::LParam) { return 0; }

// OpenGL functions, taken by name as the engine takes them.
struct GL
{
    // decltype takes each pointer type from the GL header without using the function itself, so
    // these members need no linked OpenGL symbol.
    decltype(&glGetString) GetString = nullptr;
    decltype(&glGetIntegerv) GetIntegerv = nullptr;
    decltype(&glClearColor) ClearColor = nullptr;
    decltype(&glClear) Clear = nullptr;
    decltype(&glReadPixels) ReadPixels = nullptr;
    decltype(&glGenTextures) GenTextures = nullptr;
    decltype(&glBindTexture) BindTexture = nullptr;
    decltype(&glIsTexture) IsTexture = nullptr;

    // F is deduced from the member passed in, so the cast fits its type. A name that is not found
    // leaves the member null.
    template <typename F>
    static void Load(F& f, const char* name) { f = reinterpret_cast<F>(plat::GetGLProcAddress(name)); }

    // Build one only after a context exists, as the tests here do: looking up OpenGL functions can
    // depend on the current context.
    GL()
    {
        Load(GetString, "glGetString");
        Load(GetIntegerv, "glGetIntegerv");
        Load(ClearColor, "glClearColor");
        Load(Clear, "glClear");
        Load(ReadPixels, "glReadPixels");
        Load(GenTextures, "glGenTextures");
        Load(BindTexture, "glBindTexture");
        Load(IsTexture, "glIsTexture");
    }
};

class PlatSdlWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without a display the tests are skipped, not failed. TearDown runs even then, so
        // Shutdown is also called after a failed Startup.
        if (!plat::Startup(plat::Backend::Sdl))
            GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
    }
    void TearDown() override { plat::Shutdown(); }

    // Only a window made with openGL set can be given a context. A failure is reported here, but
    // null still goes back, so callers check the handle before using it.
    plat::WindowHandle MakeWindow(bool openGL, int width = 64, int height = 48)
    {
        plat::WindowDesc desc;
        desc.title = "platform test";
        desc.width = width;
        desc.height = height;
        desc.openGL = openGL;
        desc.proc = IgnoringProc;
        plat::WindowHandle window = plat::CreateWindow(desc);
        EXPECT_NE(window, nullptr) << plat::GetLastErrorText();
        return window;
    }

    // Empties the queue without dispatching, so no procedure acts on the messages and a second
    // call shows only what came later. Pushed SDL events come out of it already translated.
    std::vector<plat::Message> Drain()
    {
        std::vector<plat::Message> out;
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE))
            out.push_back(msg);
        return out;
    }

    // The messages of one kind among everything the window system also sends.
    static std::vector<plat::Message> Only(const std::vector<plat::Message>& all, uint32_t message)
    {
        std::vector<plat::Message> out;
        for (const plat::Message& msg : all)
            if (msg.message == message)
                out.push_back(msg);
        return out;
    }

    // Takes a copy because SDL_PushEvent wants a non-const pointer. It returns 1 when the event
    // was queued, 0 when a filter dropped it and a negative value on error. A failed ASSERT leaves
    // only this helper, and the test goes on.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
};

TEST_F(PlatSdlWindow, GLWindowClearsToAColourAndReadsItBack)
{
    plat::WindowHandle window = MakeWindow(true);
    ASSERT_NE(window, nullptr);
    plat::ShowWindow(window, plat::SW_SHOW);
    plat::GLContext context = plat::CreateGLContext(window);
    ASSERT_NE(context, nullptr) << plat::GetLastErrorText();
    // Creating a context also makes it current, so no MakeCurrent is needed before drawing.
    EXPECT_EQ(plat::GetCurrentGLContext(), context);

    GL gl;
    // The constructor does not check its lookups, so the pointers used below are checked here.
    ASSERT_TRUE(gl.GetString && gl.ClearColor && gl.Clear && gl.ReadPixels && gl.GetIntegerv);
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    GLint profile = 0;
    gl.GetIntegerv(0x9126 /* context profile mask */, &profile);
    EXPECT_EQ(profile & 0x2, 0x2) << "not a compatibility context: " << version;

    gl.ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // The back buffer is read before the swap: after it, the virtual display's buffer reads black.
    gl.ReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Colours are stored in 8 bits: 0.25 * 255 = 63.75 gives 64, 0.5 * 255 = 127.5 may become 127
    // or 128, and 0.75 * 255 = 191.25 gives 191. The tolerance of 1 covers the rounding.
    EXPECT_NEAR(pixel[0], 64, 1);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 191, 1);
    EXPECT_EQ(pixel[3], 255);
    EXPECT_TRUE(plat::SwapBuffers(window));

    plat::DeleteGLContext(context);
    // Deleting the current context leaves none current.
    EXPECT_EQ(plat::GetCurrentGLContext(), nullptr);
}

TEST_F(PlatSdlWindow, SharedContextSeesTheObjectsOfTheFirst)
{
    plat::WindowHandle window = MakeWindow(true);
    ASSERT_NE(window, nullptr);
    plat::GLContext first = plat::CreateGLContext(window);
    ASSERT_NE(first, nullptr);
    GL gl;
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    // A generated name counts as a texture only once it has been bound; without this line
    // IsTexture would be false in each context.
    gl.BindTexture(GL_TEXTURE_2D, texture);

    // The second argument names the context to share objects with; the next context is made
    // without one, as the counterexample.
    plat::GLContext shared = plat::CreateGLContext(window, first);
    plat::GLContext alone = plat::CreateGLContext(window);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(alone, nullptr);
    // Needed because creating the last context made that one current.
    ASSERT_TRUE(plat::MakeCurrent(window, shared));
    EXPECT_TRUE(gl.IsTexture(texture));
    ASSERT_TRUE(plat::MakeCurrent(window, alone));
    // The same number means nothing in a context that shares no objects, which shows that the
    // result above came from sharing.
    EXPECT_FALSE(gl.IsTexture(texture));
}

TEST_F(PlatSdlWindow, NonGLWindowGetsNoContext)
{
    plat::WindowHandle window = MakeWindow(false);
    ASSERT_NE(window, nullptr);
    // Refused with null and an error text.
    EXPECT_EQ(plat::CreateGLContext(window), nullptr);
    EXPECT_FALSE(plat::GetLastErrorText().empty());
}

TEST_F(PlatSdlWindow, SyntheticLeftShiftArrivesAsKeyDown16)
{
    plat::WindowHandle window = MakeWindow(false);
    ASSERT_NE(window, nullptr);
    // Zeroed, so the event names no window; it is still expected to reach the only one there is.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    event.key.keysym.sym = SDLK_LSHIFT;
    event.key.keysym.mod = KMOD_LSHIFT;
    Push(event);
    std::vector<plat::Message> downs = Only(Drain(), plat::WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].window, window);
    // The message carries the general shift code 16, not a code for the left key.
    EXPECT_EQ(downs[0].wParam, 16u);
    // SDL's own key state does not follow pushed events; ours does.
    EXPECT_LT(plat::GetKeyState(plat::VK_SHIFT), 0);
    // The side is kept in the key state, although the message does not tell it.
    EXPECT_LT(plat::GetKeyState(plat::VK_LSHIFT), 0);

    // The rest of the event is reused, so the release names the same key as the press.
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    Push(event);
    std::vector<plat::Message> ups = Only(Drain(), plat::WM_KEYUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].wParam, 16u);
    // Only the sign says whether a key is down, so the test compares no exact value.
    EXPECT_GE(plat::GetKeyState(plat::VK_SHIFT), 0);
}

TEST_F(PlatSdlWindow, KeysFollowTheLayoutForLettersAndThePositionOtherwise)
{
    plat::WindowHandle window = MakeWindow(false);
    ASSERT_NE(window, nullptr);
    struct Case { SDL_Scancode scan; SDL_Keycode sym; int virtualKey; };
    // The first row tells the two rules apart: position Q with the symbol 'a' must give 'A', where
    // going by position would give 'Q'. The right control key arrives as the general VK_CONTROL,
    // as the left shift does as VK_SHIFT.
    const Case cases[] = {
        {SDL_SCANCODE_Q, SDLK_a, 'A'},                 // a French keyboard's A
        {SDL_SCANCODE_1, SDLK_1, '1'},
        {SDL_SCANCODE_F5, SDLK_F5, plat::VK_F1 + 4},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, plat::VK_NUMPAD0 + 7},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, plat::VK_OEM_1},
        {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, plat::VK_PRINT},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, plat::VK_CONTROL},
        {SDL_SCANCODE_UP, SDLK_UP, plat::VK_UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = c.scan;
        event.key.keysym.sym = c.sym;
        Push(event);
        // Releasing the key keeps it from staying down into the next case.
        event.type = SDL_KEYUP;
        Push(event);
        // Drained once for both events: a second Drain would find the key-up message already
        // taken.
        std::vector<plat::Message> all = Drain();
        std::vector<plat::Message> downs = Only(all, plat::WM_KEYDOWN);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].wParam, plat::WParam(c.virtualKey));
        EXPECT_EQ(Only(all, plat::WM_KEYUP).size(), 1u);
    }
}

TEST_F(PlatSdlWindow, WheelStepOfMinus120IsMinusOneNotch)
{
    plat::WindowHandle window = MakeWindow(false);
    ASSERT_NE(window, nullptr);
    struct Case { int y; Uint32 direction; int notches; };
    // SDL turns the sign round for a flipped wheel, so y = 1 means one notch back. Two notches
    // arrive as one message with twice the delta.
    const Case cases[] = {{-1, SDL_MOUSEWHEEL_NORMAL, -1}, {2, SDL_MOUSEWHEEL_NORMAL, 2},
                          {1, SDL_MOUSEWHEEL_FLIPPED, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = c.y;
        event.wheel.direction = c.direction;
        Push(event);
        std::vector<plat::Message> wheels = Only(Drain(), plat::WM_MOUSEWHEEL);
        ASSERT_EQ(wheels.size(), 1u);
        EXPECT_EQ(plat::SignedHiWord(wheels[0].wParam), c.notches * plat::WHEEL_DELTA);
        // Dividing works only on the signed word: one notch back is stored as 0xFF88, which read
        // as unsigned 65416 would give 545 notches instead of -1.
        EXPECT_EQ(plat::SignedHiWord(wheels[0].wParam) / plat::WHEEL_DELTA, c.notches);
    }
}

TEST_F(PlatSdlWindow, TextAndMouseBecomeCharactersAndClientPositions)
{
    plat::WindowHandle window = MakeWindow(false);
    ASSERT_NE(window, nullptr);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Two UTF-8 bytes for one character: the low 5 bits of C3 and the low 6 bits of A9 join to
    // 0xE9, so one WM_CHAR is expected and not two.
    std::strcpy(text.text.text, "\xC3\xA9");
    Push(text);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = 10;
    press.button.y = 20;
    Push(press);
    // The event states no pressed button, yet its message must carry MK_LBUTTON: the layer has to
    // remember the press before it.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 12;
    motion.motion.y = 21;
    Push(motion);

    std::vector<plat::Message> all = Drain();
    std::vector<plat::Message> chars = Only(all, plat::WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, 0xE9u);
    std::vector<plat::Message> downs = Only(all, plat::WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, plat::MK_LBUTTON);
    EXPECT_EQ(downs[0].lParam, plat::MakeLParam(10, 20));
    std::vector<plat::Message> moves = Only(all, plat::WM_MOUSEMOVE);
    // The window system may add moves of its own, so only the last one, pushed at the end, is
    // compared.
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().lParam, plat::MakeLParam(12, 21));
    EXPECT_EQ(moves.back().wParam, plat::MK_LBUTTON);
}

TEST_F(PlatSdlWindow, WindowEventsBecomeWindowMessages)
{
    plat::WindowHandle window = MakeWindow(false);
    ASSERT_NE(window, nullptr);
    // Drops what creating the window queued, since the list below is compared message by message.
    Drain();
    const Uint32 id = 0;   // an event without a known window goes to the only one
    // Queues one window event; data1 and data2 are the width and height for a size change and stay
    // 0 for the others.
    auto push = [&](Uint8 kind, int data1 = 0, int data2 = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        Push(event);
    };
    push(SDL_WINDOWEVENT_FOCUS_GAINED);
    push(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200);
    push(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200);   // no change: no message
    push(SDL_WINDOWEVENT_MINIMIZED);
    push(SDL_WINDOWEVENT_RESTORED);
    push(SDL_WINDOWEVENT_CLOSE);

    // Six events give six messages, but not one each: gaining focus makes two and the repeated
    // size none. The restore event carries no size, so its message repeats the last known 320 x
    // 200.
    std::vector<plat::Message> expected = {
        {window, plat::WM_ACTIVATEAPP, 1, 0},
        {window, plat::WM_SETFOCUS, 0, 0},
        {window, plat::WM_SIZE, plat::SIZE_RESTORED, plat::MakeLParam(320, 200)},
        {window, plat::WM_SIZE, plat::SIZE_MINIMIZED, 0},
        {window, plat::WM_SIZE, plat::SIZE_RESTORED, plat::MakeLParam(320, 200)},
        {window, plat::WM_CLOSE, 0, 0},
    };
    std::vector<plat::Message> got = Drain();
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].window, expected[i].window);
        EXPECT_EQ(got[i].message, expected[i].message);
        EXPECT_EQ(got[i].wParam, expected[i].wParam);
        EXPECT_EQ(got[i].lParam, expected[i].lParam);
    }
    int width = 0;
    int height = 0;
    // The window still exists, because WM_CLOSE was only queued and not dispatched. The width is
    // the one from the event, not the 64 it was created with.
    plat::GetClientSize(window, width, height);
    EXPECT_EQ(width, 320);
}

TEST_F(PlatSdlWindow, QuitRequestClosesTheVisibleWindows)
{
    plat::WindowHandle shown = MakeWindow(false);
    plat::WindowHandle hidden = MakeWindow(false);
    ASSERT_TRUE(shown && hidden);
    // Windows start hidden, so only this one is visible when the quit request comes.
    plat::ShowWindow(shown, plat::SW_SHOW);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    std::vector<plat::Message> closes = Only(Drain(), plat::WM_CLOSE);
    // The hidden window gets no WM_CLOSE: a quit request is passed on only to windows the user can
    // see.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].window, shown);
}

TEST_F(PlatSdlWindow, ShowTitleAndSizeChangeTheRealWindow)
{
    plat::WindowHandle window = MakeWindow(true, 200, 100);
    ASSERT_NE(window, nullptr);
    // False is the earlier visibility, not a failure; hiding the window below returns true for the
    // same reason.
    EXPECT_FALSE(plat::ShowWindow(window, plat::SW_SHOW));
    EXPECT_TRUE(plat::IsWindowVisible(window));
    EXPECT_TRUE(plat::SetWindowText(window, "ZUN: Tessarine"));
    EXPECT_EQ(plat::GetWindowText(window), "ZUN: Tessarine");
    // Differs from the 200 x 100 at creation in both directions, so a call without effect would
    // show.
    EXPECT_TRUE(plat::SetWindowSize(window, 300, 150));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(plat::GetClientSize(window, width, height));
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 150);
    EXPECT_TRUE(plat::ShowWindow(window, plat::SW_HIDE));
    EXPECT_FALSE(plat::IsWindowVisible(window));
    // Events the window system sends about these changes repeat nothing already reported.
    for (const plat::Message& msg : Only(Drain(), plat::WM_SHOWWINDOW))
        ADD_FAILURE() << "repeated WM_SHOWWINDOW " << msg.wParam;
}

TEST_F(PlatSdlWindow, PostFromAnotherThreadWakesTheWaitingEventThread)
{
    plat::WindowHandle window = MakeWindow(false);
    ASSERT_NE(window, nullptr);
    Drain();
    plat::Thread poster;
    // The handle is captured by value, so the thread needs nothing from this function's stack.
    ASSERT_TRUE(poster.Start([window](plat::Thread&) { plat::PostMessage(window, plat::WM_APP_EXIT, 3, 0); }));
    plat::Message msg;
    // Messages from the window system may come first, so the loop passes over them. GetMessage
    // waits for the post if it has not happened yet; a result other than 1 ends the test instead
    // of looping on.
    do {
        ASSERT_EQ(plat::GetMessage(msg, nullptr, 0, 0), 1);
    } while (msg.message != plat::WM_APP_EXIT);
    EXPECT_EQ(msg.window, window);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_TRUE(poster.Join());
}

} // namespace

namespace {

TEST_F(PlatSdlWindow, VirtualScreenListsItsModeAndGammaFailsQuietly)
{
    plat::DisplayMode mode;
    ASSERT_TRUE(plat::EnumDisplaySettings(plat::ENUM_CURRENT_SETTINGS, mode));
    EXPECT_GT(mode.width, 0);
    EXPECT_GE(mode.bitsPerPixel, 24);
    // CDS_TEST only asks whether the mode would work; choosing the current mode makes success
    // certain to be expected.
    EXPECT_EQ(plat::ChangeDisplaySettings(&mode, plat::CDS_TEST), plat::DISP_CHANGE_SUCCESSFUL);
    // A size no display is expected to list, so the request must be refused before anything
    // changes.
    plat::DisplayMode odd{123, 45, 32, 0};
    EXPECT_EQ(plat::ChangeDisplaySettings(&odd, plat::CDS_FULLSCREEN), plat::DISP_CHANGE_BADMODE);

    plat::WindowHandle window = MakeWindow(true);
    ASSERT_NE(window, nullptr);
    // A virtual display may have no gamma ramp: then both calls say so, and nothing else happens.
    std::vector<uint16_t> ramp(768);
    // 768 entries are 256 for each of red, green and blue. Writing back the ramp just read leaves
    // the picture as it was.
    if (plat::GetDeviceGammaRamp(window, ramp.data())) {
        EXPECT_TRUE(plat::SetDeviceGammaRamp(window, ramp.data()));
    }
}

TEST_F(PlatSdlWindow, PbufferRendersIntoATextureOfTheSharingContext)
{
    plat::WindowHandle window = MakeWindow(true);
    ASSERT_NE(window, nullptr);
    plat::GLContext main = plat::CreateGLContext(window);
    ASSERT_NE(main, nullptr);

    plat::WindowDesc desc;
    desc.width = 32;
    desc.height = 16;
    desc.openGL = true;
    desc.pbuffer = true;
    desc.proc = IgnoringProc;
    plat::WindowHandle pbuffer = plat::CreateWindow(desc);
    ASSERT_NE(pbuffer, nullptr) << plat::GetLastErrorText();
    EXPECT_TRUE(plat::IsPbuffer(pbuffer));
    // Shares objects with the main context and becomes current, so the drawing below goes to the
    // pbuffer and not to the window.
    plat::GLContext offscreen = plat::CreateGLContext(pbuffer, main);
    ASSERT_NE(offscreen, nullptr) << plat::GetLastErrorText();

    GL gl;
    // Looked up here because the GL struct does not hold this function.
    auto getTexImage = reinterpret_cast<decltype(&glGetTexImage)>(plat::GetGLProcAddress("glGetTexImage"));
    gl.ClearColor(1.0f, 0.0f, 0.5f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // (31, 15) is the last pixel of the 32 x 16 surface, so the clear must have covered its full
    // size.
    gl.ReadPixels(31, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[2], 128, 1);
    plat::PixelFormat format;
    ASSERT_TRUE(plat::GetCurrentPixelFormat(format));
    // Asks about the current context: the pbuffer has a single buffer, so there is nothing to swap
    // before its image is used.
    EXPECT_FALSE(format.doubleBuffer);

    // Back to the main context first, so that the texture is made and bound where the image is to
    // be read.
    ASSERT_TRUE(plat::MakeCurrent(window, main));
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Fills the texture bound in the current context with what was drawn in the pbuffer.
    ASSERT_TRUE(plat::BindPbufferImage(pbuffer));
    // 32 * 16 pixels of 4 bytes make 2048 bytes, the whole image glGetTexImage writes.
    std::vector<unsigned char> image(32 * 16 * 4);
    getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    EXPECT_EQ(image[0], 255);
    EXPECT_EQ(image[1], 0);
    EXPECT_NEAR(image[2], 128, 1);
    EXPECT_FALSE(plat::BindPbufferImage(window));   // not a pbuffer

    // Gone with its context and window: the main context and its texture stay.
    plat::DeleteGLContext(offscreen);
    EXPECT_TRUE(plat::DestroyWindow(pbuffer));
    EXPECT_EQ(plat::GetCurrentGLContext(), main);
    EXPECT_TRUE(gl.IsTexture(texture));
    // Green differs from the earlier colour, so reading it back proves that the main context still
    // draws after the pbuffer is gone.
    gl.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.ReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
}

TEST_F(PlatSdlWindow, OversizedPbufferIsRefusedUnlessTheLargestWillDo)
{
    plat::WindowHandle window = MakeWindow(true);
    plat::GLContext main = plat::CreateGLContext(window);
    ASSERT_NE(main, nullptr);
    for (bool largest : {false, true}) {
        SCOPED_TRACE(largest);
        plat::WindowDesc desc;
        // 1048576 pixels wide, more than a pbuffer is expected to offer.
        desc.width = 1 << 20;
        desc.height = 8;
        desc.openGL = true;
        desc.pbuffer = true;
        desc.largest = largest;
        desc.proc = IgnoringProc;
        plat::WindowHandle pbuffer = plat::CreateWindow(desc);
        // The window is created in both passes; the size is put to the test only when its context
        // is made.
        ASSERT_NE(pbuffer, nullptr);
        plat::GLContext context = plat::CreateGLContext(pbuffer, main);
        EXPECT_EQ(context != nullptr, largest);
        int width = 0;
        int height = 0;
        plat::GetClientSize(pbuffer, width, height);
        // With largest set the width is cut down to what can be had, while the height of 8, which
        // fits, is kept.
        if (largest) {
            EXPECT_LT(width, 1 << 20);
            EXPECT_EQ(height, 8);
        }
        plat::DeleteGLContext(context);
        plat::DestroyWindow(pbuffer);
    }
}

} // namespace

namespace {

// Another X client destroys the window (as "xdotool windowclose" does): the program is not ended by
// Xlib's default error handler, and the destruction arrives as a close message for the window.
TEST_F(PlatSdlWindow, WindowDestroyedByAnotherClientBecomesACloseMessage)
{
    plat::WindowHandle window = MakeWindow(true);
    ASSERT_NE(window, nullptr);
    plat::ShowWindow(window, plat::SW_SHOW);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads this version to learn the layout of the struct, so it must be
    // filled in before the call.
    SDL_VERSION(&info.version);
    SDL_Window* sdlWindow = plat::detail::SdlWindowOf(window);
    if (!sdlWindow || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        GTEST_SKIP() << "not an X11 window";
    Drain();
    // A second connection makes the test a different client to the X server; window ids are valid
    // across connections.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, info.info.x11.window);
    // Waits until the server has carried out the destruction, so that the swap below really meets
    // a lost window.
    XSync(other, False);
    XCloseDisplay(other);
    // Drawing into the lost window fails on the server; the program goes on.
    plat::SwapBuffers(window);
    bool closed = false;
    // The notice comes in its own time, so the test polls: 200 rounds of 5 ms, about one second at
    // most.
    for (int i = 0; i < 200 && !closed; ++i) {
        for (const plat::Message& msg : Drain())
            closed = closed || (msg.message == plat::WM_CLOSE && msg.window == window);
        if (!closed)
            plat::Sleep(5);
    }
    EXPECT_TRUE(closed);
    // The close message does not end the window in the layer: its handle stays valid until it is
    // destroyed here.
    EXPECT_TRUE(plat::DestroyWindow(window));
}

} // namespace

namespace {

// The icon that the desktop shows for the window: SDL hands it to the window manager as the X11
// property _NET_WM_ICON (width, height, then one ARGB value a pixel, rows from the top).
TEST_F(PlatSdlWindow, WindowIconReachesTheDesktop)
{
    plat::WindowHandle window = MakeWindow(true);
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* sdlWindow = plat::detail::SdlWindowOf(window);
    if (!sdlWindow || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        GTEST_SKIP() << "not an X11 window";
    // 3 x 2 pixels, each a different colour, so that a swapped channel or a flipped row shows.
    const uint8_t rgba[] = {
        255, 0, 0, 255,   0, 255, 0, 255,   0, 0, 255, 255,
        10, 20, 30, 255,  40, 50, 60, 128,  70, 80, 90, 255,
    };
    ASSERT_TRUE(plat::SetWindowIcon(window, 3, 2, rgba)) << plat::GetLastErrorText();
    Display* display = info.info.x11.display;
    // Waits until the server has handled the requests sent on SDL's own connection, the icon among
    // them.
    XSync(display, False);
    Atom iconAtom = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads from the start up to 1024 units of 32 bits, far more than the 2 + 6 values expected.
    // The type is left open and returned with the data.
    ASSERT_EQ(XGetWindowProperty(display, info.info.x11.window, iconAtom, 0, 1024, False, AnyPropertyType, &type,
                                 &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    // Xlib hands 32-bit properties out as longs.
    const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
    ASSERT_EQ(format, 32);
    // Counted in 32-bit values: width, height and one for each of the 6 pixels.
    ASSERT_EQ(count, 2u + 6u);
    EXPECT_EQ(values[0], 3u);
    EXPECT_EQ(values[1], 2u);
    // The bytes R, G, B, A become one value with alpha on top: 40, 50, 60, 128 is 28, 32, 3C, 80
    // in hex and gives 0x8028323C.
    const unsigned long expected[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                      0xFF0A141Eu, 0x8028323Cu, 0xFF46505Au};
    // A long may have 64 bits, so the mask keeps only the 32 that belong to the property.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values[2 + i] & 0xFFFFFFFFu, expected[i]) << "pixel " << i;
    // Xlib allocated the data, so it must be freed with XFree.
    XFree(data);
    plat::DestroyWindow(window);
}

TEST_F(PlatSdlWindow, WindowIconRefusesBadArguments)
{
    plat::WindowHandle window = MakeWindow(false);
    ASSERT_NE(window, nullptr);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    // Each refused call has one bad argument and is otherwise like the good call at the end, so
    // the refusal can come only from that argument.
    EXPECT_FALSE(plat::SetWindowIcon(nullptr, 1, 1, pixel));
    EXPECT_FALSE(plat::SetWindowIcon(window, 1, 1, nullptr));
    EXPECT_FALSE(plat::SetWindowIcon(window, 0, 1, pixel));
    EXPECT_FALSE(plat::SetWindowIcon(window, 1, -1, pixel));
    // The array holds a single pixel, so the size must be refused before any pixel is read.
    EXPECT_FALSE(plat::SetWindowIcon(window, plat::MAX_ICON_SIDE + 1, 1, pixel));
    EXPECT_TRUE(plat::SetWindowIcon(window, 1, 1, pixel));
    plat::DestroyWindow(window);
}

} // namespace
