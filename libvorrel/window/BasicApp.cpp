/*
 * Runs the application's message loop, draws a frame when the queue is empty, and owns the
 * registered windows. Run looks at the queue and calls PumpMessage, which handles one message
 * through TranslateInput or, in real-time mode with nothing waiting, calls Idle for the frame. The
 * active window supplies the GUI manager that decides between a normal frame and a replay step.
 * Init must come before Run, because the stopwatch, log sink and configuration tree are created
 * there. Remote addresses are split here into configuration defaults, and two free functions
 * create and destroy off-screen windows without registering them.
 */
#include "libvorrel/window/BasicApp.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/LogOutput.h"
#include "libvorrel/core/NullLogSink.h"
#include "libvorrel/core/RemoteData.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "platform/PlatDisplay.h"
#include "platform/PlatSystem.h"
#include "platform/PlatWindow.h"

#include <FreeImage.h>

#include <cstdlib>
#include <initializer_list>

namespace {

// Set by the constructor; the destructor clears it only if it still points at the object being
// destroyed, so a later application keeps its own registration.
BasicApp* s_app = nullptr;

constexpr const char* CONFIG_FILE = "config.cfg";
constexpr const char* REMOTE_STRUCT = "RemoteDataAddr";

// Installed by Init as FreeImage's message handler, so image problems show up only in the results
// of the FreeImage calls themselves.
void IgnoreImageMessage(FREE_IMAGE_FORMAT, const char*) {}

} // namespace

BasicApp* GetApp()
{
    return s_app;
}

// Only the pointer to the command line is kept, so the text must stay valid until Init has parsed
// it and for as long as GetCommandLine is used.
BasicApp::BasicApp(void* instance, const char* commandLine)
    : m_guiTimer(std::make_unique<Timer>()),
      m_appTimer(std::make_unique<Timer>()),
      m_instance(instance),
      m_commandLine(commandLine)
{
    s_app = this;
    SetCurrent(this);
    m_fpsTimerId = m_appTimer->AddCallback(FPS_PERIOD_MS, false, ReportFps, this);
}

// Windows go first, while the timers, log and configuration still exist and this object is still
// the current AppServices, so their closing code can use them. The log facility was given the raw
// sink pointer and is therefore released before the sink.
BasicApp::~BasicApp()
{
    m_appTimer->RemoveTimer(m_fpsTimerId);
    m_appTimer->DeleteStopwatch(m_appStopwatch);
    while (!m_windows.empty())
        DestroyEntry(m_windows.begin());
    m_mainEntry = nullptr;
    m_activeWnd = nullptr;
    m_guiTimer.reset();
    m_appTimer.reset();
    m_logFacility.reset();
    if (GetLogOutput() == m_logSink.get())
        SetLogOutput(nullptr);
    m_logSink.reset();
    m_config.reset();   // saves itself only when a "--config-file" gave it a file to write back
    if (s_app == this)
        s_app = nullptr;
    if (AppServices::Get() == this)
        SetCurrent(nullptr);
}

// The active and main pointers do not own anything, so they are cleared here before they can
// dangle. The active window is compared while the entry still holds its pointer, which is why the
// reset comes after that test.
void BasicApp::DestroyEntry(WindowList::iterator entry)
{
    entry->wnd->Close();
    plat::DestroyWindow(entry->window);
    if (m_activeWnd && static_cast<BasicWnd*>(m_activeWnd) == entry->wnd.get())
        m_activeWnd = nullptr;
    entry->wnd.reset();
    if (m_mainEntry == &*entry)
        m_mainEntry = nullptr;
    m_windows.erase(entry);
    --m_windowCount;
}

// The sink is created first because both the global log output and the log facility receive its
// raw pointer. The configuration file is loaded before the command line is parsed, and a null
// command line is parsed as empty text.
int BasicApp::Init(int, const void*, int, const void*, uint32_t, const char* title, const char*)
{
    m_appStopwatch = m_appTimer->CreateStopwatch(false);
    m_logSink = std::make_unique<NullLogSink>();
    SetLogOutput(m_logSink.get());
    m_logFacility = std::make_unique<olk::LogFacility>(m_logSink.get(), AssertTypeToLogLevel, title);
    m_config = std::make_unique<ConfigFile>();
    {
        // config.cfg and the command line come from outside: a report about them returns.
        olk::CAssertReturnScope scope;
        olk::CVirtualFileSystem workingDirectory;
        m_config->LoadAnyRoot(&workingDirectory, CONFIG_FILE, 0);
        m_config->ParseCommandString(m_commandLine ? m_commandLine : "");
    }
    FreeImage_SetOutputMessage(IgnoreImageMessage);
    return 0;
}

// Types 0 to 4 index the level table and anything higher is printed at level 7 with its number.
// Type 3 prints at level 12; type 9 prints at level 7 as "unknown assert type:9". The context must
// be a NullLogSink or null, and null prints nothing.
int BasicApp::AssertTypeToLogLevel(uint32_t assertType, const char* message, void* context)
{
    static const int LEVELS[] = {11, 10, 9, 12, 7};
    auto* sink = static_cast<NullLogSink*>(context);
    if (!sink)
        return 0;
    if (assertType < 5)
        sink->Print(LEVELS[assertType], 0, "%s", message);
    else
        sink->Print(7, 0, "unknown assert type:%i with msg:%s\n", int(assertType), message);
    return 0;
}

int BasicApp::Run()
{
    plat::Message msg;
    // This peek and the later ones leave the message in the queue: msg is only a preview that lets
    // the loop spot exit and quit, while PumpMessage does the actual taking.
    plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE);
    for (;;) {
        if (msg.message == plat::WM_APP_EXIT) {
            plat::Message taken;
            plat::PeekMessage(taken, msg.window, plat::WM_APP_EXIT, plat::WM_APP_EXIT, plat::PM_REMOVE);
            return static_cast<int>(msg.wParam);
        }
        PumpMessage();
        // A peek that finds nothing leaves the last message in msg.
        plat::Message next;
        if (plat::PeekMessage(next, nullptr, 0, 0, plat::PM_NOREMOVE))
            msg = next;
        // WM_QUIT does not end this loop; it is handed to the active window's OnQuit. Since msg
        // may be left from an earlier pass, the second peek must really remove a WM_QUIT before
        // OnQuit is called. Afterwards msg is replaced or emptied so the old quit is not looked at
        // again.
        if (msg.message == plat::WM_QUIT && plat::PeekMessage(next, nullptr, plat::WM_QUIT, plat::WM_QUIT, plat::PM_REMOVE)) {
            if (m_activeWnd)
                m_activeWnd->OnQuit();
            if (plat::PeekMessage(next, nullptr, 0, 0, plat::PM_NOREMOVE))
                msg = next;
            else
                msg = plat::Message{};
        }
    }
}

void BasicApp::PumpMessage()
{
    // A replay feeds the recorded input of the last frame's tick as the messages it was: one a pass,
    // so that a handler that ends a dialog's loop is back in the loop that ran the dialog before the
    // next event, as when the run was recorded.
    if (GUIWndManager* manager = m_activeWnd ? m_activeWnd->GetGUIWndManager() : nullptr;
        manager && manager->IsReplaying() && !manager->IsReplayStepPending() && manager->PlayNextReplayEvent())
        return;
    plat::Message msg;
    // A real-time pass runs a frame only when the queue is empty, so waiting input is handled
    // before the next frame. Otherwise GetMessage blocks until something arrives and no frame
    // runs.
    if (m_realTime) {
        if (!plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
            Idle();
            return;
        }
    } else if (plat::GetMessage(msg, nullptr, 0, 0) == -1) {
        return;
    }
    BasicWnd* window = FindWindow(msg.window);
    // A message taken by the accelerator table never reaches TranslateInput, so the window
    // refreshes its modifier state here instead.
    if (window && window->GetAccelerators() && plat::TranslateAccelerator(msg.window, window->GetAccelerators(), msg)) {
        window->RefreshModifiers();
        return;
    }
    TranslateInput(msg);
}

void BasicApp::TranslateInput(const plat::Message& msg)
{
    // For a key-down this posts the resulting character messages to the queue, which is where the
    // code below picks them up; it has to run before they are looked for.
    plat::TranslateMessage(msg);
    plat::WindowHandle active = m_activeWnd ? m_activeWnd->GetWindowHandle() : nullptr;
    // The characters of a key arrive as messages of their own right after its key-down. Only those
    // belong to it: a character still waiting behind a key release or a mouse message is the next
    // key's, and folding it there would turn the release into a key-down (a Shift released while
    // the next letter waits would stay down for good).
    const bool keyDown = msg.message == plat::WM_KEYDOWN || msg.message == plat::WM_SYSKEYDOWN;
    if (active && msg.window == active && keyDown) {
        // The message of the active window that waits next, if it is of one of the kinds.
        auto takeNext = [active](plat::Message& taken, std::initializer_list<uint32_t> kinds) {
            plat::Message next;
            // The peek has no kind filter, so it shows the message that is really next. Filtering
            // by kind straight away would pull a character out from behind a key release or mouse
            // message.
            if (!plat::PeekMessage(next, active, 0, 0, plat::PM_NOREMOVE))
                return false;
            for (uint32_t kind : kinds)
                if (next.message == kind)
                    return plat::PeekMessage(taken, active, kind, kind, plat::PM_REMOVE);
            return false;
        };
        // A dead key produces nothing by itself: its character comes with the next key.
        bool dead = false;
        plat::Message waiting;
        while (takeNext(waiting, {plat::WM_DEADCHAR, plat::WM_SYSDEADCHAR}))
            dead = true;
        if (dead)
            return;
        // The key's characters are folded into one WM_APP key-down carrying the key and the character.
        bool sent = false;
        // One key can yield several characters, and each is sent separately with the character in
        // the high word and the key in the low word. Key 0x41 with character 0x61 gives wParam
        // 0x00610041. An IME composition is sent with wParam 0 and bit 29 of lParam set.
        while (takeNext(waiting, {plat::WM_CHAR, plat::WM_SYSCHAR, plat::WM_IME_COMPOSITION})) {
            if (waiting.message == plat::WM_IME_COMPOSITION)
                plat::SendMessage(active, plat::WM_APP, 0, msg.lParam | (plat::LParam(1) << 29));
            else
                plat::SendMessage(active, plat::WM_APP,
                                  (plat::WParam(plat::LoWord(waiting.wParam)) << 16) | plat::LoWord(msg.wParam),
                                  msg.lParam);
            sent = true;
        }
        // The key-down has already been delivered in its folded form, so dispatching it too would
        // report the key twice. A key without characters, such as an arrow, falls through to the
        // normal dispatch.
        if (sent)
            return;
    }
    plat::DispatchMessage(msg);
}

int BasicApp::Idle()
{
    // Counted before the test for an active window, so the frame rate includes idle passes that
    // draw nothing.
    ++m_frameCounter;
    if (!m_activeWnd)
        return 0;
    GUIWndManager* manager = m_activeWnd->GetGUIWndManager();
    // While a replay step is pending, neither the GUI tick nor the application timer advances here
    // and m_appTime keeps its value; visible windows get ReplayStep in place of Update and Render.
    if (manager && manager->IsReplayStepPending()) {
        for (auto entry = m_windows.begin(); entry != m_windows.end();) {
            // The successor is fetched before the step because erasing a list entry invalidates
            // only iterators to that entry, so a window may remove itself during its own step.
            auto next = std::next(entry);
            if (entry->wnd->IsVisible())
                entry->wnd->ReplayStep();
            entry = next;
        }
    } else {
        if (manager)
            manager->FrameTick(*m_guiTimer);
        m_appTimer->Update(m_appTimer->ElapsedMs());
        int64_t elapsed = 0;
        // Zero means the stopwatch was read; on any other result the previous time stays. Reading
        // it once before the loop gives the windows of a frame the same time, unless
        // UpdateFrameTime is called in between.
        if (m_appTimer->PeekStopwatch(m_appStopwatch, elapsed) == 0)
            m_appTime = static_cast<uint32_t>(elapsed);
        for (auto entry = m_windows.begin(); entry != m_windows.end();) {
            auto next = std::next(entry);
            if (entry->wnd->IsVisible()) {
                entry->wnd->Update();
                entry->wnd->Render();
            }
            entry = next;
        }
    }
    return 0;
}

void BasicApp::ReportFps(uint32_t, void* self)
{
    auto* app = static_cast<BasicApp*>(self);
    // The timer period is 1000 ms, so the difference serves as frames per second. Unsigned
    // subtraction also holds across a counter wrap: from 4294967290 to 5 gives 11.
    uint32_t frames = app->m_frameCounter - app->m_lastFpsFrame;
    if (app->m_logSink)
        app->m_logSink->Print(0, 0, "Fps:%i  \n", int(frames));
    if (app->m_activeWnd && app->m_activeWnd->GetGUIWndManager())
        app->m_activeWnd->GetGUIWndManager()->SetFps(static_cast<float>(frames));
    app->m_lastFpsFrame = app->m_frameCounter;
}

bool BasicApp::AcceptTextureFile(const char*)
{
    return true;
}

MemoryUsageReport& BasicApp::ReportMemory(MemoryUsageReport& report)
{
    MemoryUsageReport timers;
    m_guiTimer->ReportMemory(timers);
    m_appTimer->ReportMemory(timers);
    report.Merge(timers);
    if (m_logSink)
        report.Add(sizeof(NullLogSink), "Console");
    if (m_config)
        m_config->ReportMemory(report);
    for (const WindowEntry& entry : m_windows) {
        MemoryUsageReport windowReport;
        entry.wnd->ReportMemory(windowReport);
        report.Merge(windowReport);
    }
    report.Add(static_cast<uint32_t>(sizeof(BasicApp) + sizeof(WindowEntry) * m_windowCount), "BasicApp");
    return report;
}

// Takes ownership of the window, so it must be added only once and not deleted by the caller. The
// handle is copied now and FindWindow compares that copy, so the platform window has to exist
// already.
int BasicApp::AddWindow(BasicWnd* window)
{
    m_windows.push_back(WindowEntry{window->GetWindowHandle(), std::unique_ptr<BasicWnd>(window)});
    ++m_windowCount;
    return 0;
}

BasicWnd* BasicApp::FindWindow(plat::WindowHandle window) const
{
    // Messages posted to the thread carry no window, and PumpMessage passes that null handle
    // straight in.
    if (!window)
        return nullptr;
    for (const WindowEntry& entry : m_windows)
        if (entry.window == window)
            return entry.wnd.get();
    return nullptr;
}

// On success the window has been deleted, so the caller's pointer is no longer usable.
int BasicApp::RemoveWindow(BasicWnd* window)
{
    if (!window)
        return -1;
    auto entry = m_windows.begin();
    while (entry != m_windows.end() && entry->wnd.get() != window)
        ++entry;
    if (entry == m_windows.end())
        return -1;
    DestroyEntry(entry);
    return 0;
}

// The answer is stored, not recomputed by the loop, so a change of visibility affects PumpMessage
// only after this call or SetRealTime. With no windows the result is false.
void BasicApp::UpdateRealTime()
{
    bool realTime = false;
    for (const WindowEntry& entry : m_windows)
        realTime = realTime || entry.wnd->IsVisible();
    m_realTime = realTime;
}

// The window is not owned through this pointer and need not be registered; CreateOffscreenWnd
// passes one that is not. Null is refused and leaves the current window active.
int BasicApp::SetActiveWnd(DesktopWnd* window)
{
    if (!window)
        return -1;
    m_activeWnd = window;
    window->MakeCurrent();
    return 0;
}

int BasicApp::SetMainWnd(BasicWnd* window)
{
    for (WindowEntry& entry : m_windows) {
        if (entry.wnd.get() == window) {
            // The address of an entry stays valid because a std::list does not move its elements;
            // DestroyEntry clears it when the entry goes. If the window is not found, the former
            // main window stays.
            m_mainEntry = &entry;
            return 0;
        }
    }
    return -1;
}

BasicWnd* BasicApp::GetMainWnd() const
{
    return m_mainEntry ? m_mainEntry->wnd.get() : nullptr;
}

// Gives an empty string rather than null when Init has not run or the facility has no version.
const char* BasicApp::GetVersionText() const
{
    if (!m_logFacility || !m_logFacility->GetVersion())
        return "";
    return m_logFacility->GetVersion();
}

void BasicApp::AddAssertFilter(const char* word)
{
    if (word)
        m_assertFilters.emplace_back(word);
}

// Refreshes the time in the middle of a frame without counting a new one; if the stopwatch cannot
// be read, the last time is returned.
uint32_t BasicApp::UpdateFrameTime()
{
    int64_t elapsed = 0;
    if (m_appTimer->PeekStopwatch(m_appStopwatch, elapsed) == 0)
        m_appTime = static_cast<uint32_t>(elapsed);
    return m_appTime;
}

// Cuts the text in steps: the first '@' ends the login, the first ':' in the login ends the user,
// and the first ':' or '/' after it ends the host. "user:pw@box:5000/demo" gives user, pw, box,
// 5000 and demo. In "box/a:b" the slash comes first, so the project is "a:b" and the port stays
// 4444.
BasicApp::RemoteAddress BasicApp::SplitRemoteAddress(const char* text)
{
    std::string address = text ? text : "";
    RemoteAddress result;
    std::string hostPart = address;
    if (size_t at = address.find('@'); at != std::string::npos) {
        std::string login = address.substr(0, at);
        hostPart = address.substr(at + 1);
        size_t colon = login.find(':');
        result.user = login.substr(0, colon);
        if (colon != std::string::npos)
            result.password = login.substr(colon + 1);
    }
    size_t hostEnd = hostPart.find_first_of(":/");
    result.host = hostPart.substr(0, hostEnd);
    std::string portText;
    if (hostEnd != std::string::npos && hostPart[hostEnd] == ':') {
        size_t slash = hostPart.find('/', hostEnd + 1);
        portText = hostPart.substr(hostEnd + 1, slash == std::string::npos ? std::string::npos : slash - hostEnd - 1);
        // Moves the end mark from the colon to the slash, or to npos without one, so the project
        // test below works the same with or without a port.
        hostEnd = slash;
    }
    if (hostEnd != std::string::npos && hostEnd < hostPart.size() && hostPart[hostEnd] == '/')
        result.project = hostPart.substr(hostEnd + 1);
    if (result.user.empty())
        result.user = plat::GetUserName();
    if (result.password.empty()) {
        // The password of an address without one is a setting, so that it lives in no binary.
        const char* setting = AppServices::ReadString(remotedata::REMOTE_PASSWORD_KEY);
        result.password = setting && setting[0] ? setting : remotedata::DEFAULT_PASSWORD;
    }
    // "box:/demo" leaves the port text empty and so also gets 4444.
    result.port = portText.empty() ? 4444 : std::atoi(portText.c_str());
    return result;
}

void BasicApp::ParseRemoteAddress(const char* text)
{
    if (!m_config)
        return;
    // The default password setting exists from here on, never written to a file.
    m_config->GetString(remotedata::REMOTE_PASSWORD_KEY, remotedata::DEFAULT_PASSWORD);
    m_config->SetStorageMode(remotedata::REMOTE_PASSWORD_KEY, ConfigFile::TYPE_STRING, 0);
    // The split comes after the setting is created, because an address without a password reads
    // that setting.
    RemoteAddress address = SplitRemoteAddress(text);
    ConfigFile* remote = m_config->GetStruct(REMOTE_STRUCT, true);
    remote->SetNoAutoSave(true);
    // The returned values are ignored: these reads are made because a missing key is created with
    // the given default.
    remote->GetString("User", address.user.c_str());
    remote->GetString("Passwd", address.password.c_str());
    // The password is never written to a file, whatever mask a save uses.
    remote->SetStorageMode("Passwd", ConfigFile::TYPE_STRING, 0);
    remote->GetString("Ip", address.host.c_str());
    remote->GetInt("Port", address.port);
    remote->GetString("Project", address.project.c_str());
}

int BasicApp::ReadIntOption(const char* key, int defaultValue)
{
    return m_config ? m_config->GetInt(key, defaultValue) : defaultValue;
}

bool BasicApp::ReadBoolOption(const char* key, bool defaultValue)
{
    return m_config ? m_config->GetBool(key, defaultValue) : defaultValue;
}

float BasicApp::ReadFloatOption(const char* key, float defaultValue)
{
    return m_config ? m_config->GetFloat(key, defaultValue) : defaultValue;
}

// Takes no default and returns null without a tree, so callers have to test the result, as
// SplitRemoteAddress does.
const char* BasicApp::ReadStringOption(const char* key)
{
    return m_config ? m_config->GetString(key) : nullptr;
}

DesktopWnd* CreateOffscreenWnd(int width, int height, int redBits, int greenBits, int blueBits, int alphaBits,
                               int depthBits, int stencilBits, bool floatColor)
{
    BasicApp* app = GetApp();
    DesktopWnd* previous = app ? app->GetActiveWnd() : nullptr;
    auto window = new DesktopWnd(app ? app->GetInstance() : nullptr, width, height);
    window->CreatePbuffer(previous, true, redBits, greenBits, blueBits, alphaBits, depthBits, stencilBits, floatColor);
    // The new window is active only while it is made current and shown; the previous one, if there
    // was any, is put back below. The result is not in the registry, so the caller must release it
    // with DestroyOffscreenWnd.
    if (app)
        app->SetActiveWnd(window);
    window->MakeCurrent();
    window->Show();
    if (app && previous)
        app->SetActiveWnd(previous);
    else if (previous)
        previous->MakeCurrent();
    return window;
}

void DestroyOffscreenWnd(DesktopWnd* window)
{
    if (!window)
        return;
    BasicApp* app = GetApp();
    DesktopWnd* previous = app ? app->GetActiveWnd() : nullptr;
    // OnClose runs while the previous window is still active. The window is then made active and
    // current so that Close works in its own context before the object is deleted.
    window->OnClose();
    if (app)
        app->SetActiveWnd(window);
    window->MakeCurrent();
    window->Close();
    delete window;
    if (app && previous && previous != window)
        app->SetActiveWnd(previous);
}
