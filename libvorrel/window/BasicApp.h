#pragma once

#include "libvorrel/core/AppServices.h"
#include "libvorrel/window/BasicWnd.h"
#include "platform/PlatMessage.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class ConfigFile;
class DesktopWnd;
class MemoryUsageReport;
class NullLogSink;
class Timer;
namespace olk {
class LogFacility;
}

// The engine application: the one object that owns the two timers, the log facility and the registry
// of windows, runs the message loop and drives every frame. The program creates it first (GetApp
// returns it from then on), calls Init, creates and registers its windows, runs Run and deletes it at
// the end. While it lives it is the AppServices that code below the window layer asks. Everything
// runs on the main thread.
//
// The loop ends only on the private message 0x8002 (WM_APP_EXIT) posted to a window: Run returns its
// wParam. While a window is visible the loop runs a frame whenever no message waits (real time);
// with every window hidden or minimised it sleeps in GetMessage.

struct WindowEntry
{
    plat::WindowHandle window = nullptr;
    std::unique_ptr<BasicWnd> wnd;     // owned by the registry
};

class BasicApp : public AppServices
{
public:
    static constexpr uint32_t FPS_PERIOD_MS = 1000;

    BasicApp(void* instance, const char* commandLine);
    virtual ~BasicApp();
    BasicApp(const BasicApp&) = delete;
    BasicApp& operator=(const BasicApp&) = delete;

    // Log mode, log configuration, channel count and table and log flags are for a log sink that
    // writes; this application's sink discards everything, so they change nothing. Creates the
    // configuration tree from "config.cfg" in the working directory (none is no error), then the
    // command line; a bad file there is reported and skipped, never the end of the program. Returns 0.
    virtual int Init(int logMode, const void* logConfig, int channelCount, const void* channels,
                     uint32_t logFlags, const char* title, const char* userName);
    virtual int Run();
    virtual int Idle();
    virtual bool AcceptTextureFile(const char* fileName);
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report);

    int AddWindow(BasicWnd* window);
    BasicWnd* FindWindow(plat::WindowHandle window) const;
    int RemoveWindow(BasicWnd* window);   // -1 when not registered
    int GetWindowCount() const { return static_cast<int>(m_windowCount); }
    void UpdateRealTime();
    void SetRealTime(bool realTime) { m_realTime = realTime; }
    bool IsRealTime() const { return m_realTime; }
    int SetActiveWnd(DesktopWnd* window);   // -1 for null
    DesktopWnd* GetActiveWnd() const { return m_activeWnd; }
    int SetMainWnd(BasicWnd* window);       // -1 when not registered
    BasicWnd* GetMainWnd() const;
    const char* GetVersionText() const;
    // Appends a copy of the word to the assertion filter list (a null word adds nothing).
    void AddAssertFilter(const char* word);
    const std::vector<std::string>& GetAssertFilters() const { return m_assertFilters; }
    uint32_t UpdateFrameTime() override;
    uint32_t GetFrameCounter() const { return m_frameCounter; }
    uint32_t GetAppTime() const override { return m_appTime; }
    Timer* GetGuiTimer() const override { return m_guiTimer.get(); }
    Timer* GetAppTimer() const { return m_appTimer.get(); }
    void* GetInstance() const { return m_instance; }
    const char* GetCommandLine() const { return m_commandLine; }

    // The remote-data address [user[:password]@]host[:port][/project] with its defaults: the login
    // name for an empty user, the setting REMOTE_PASSWORD_KEY ("plomb" without it) for an empty
    // password, port 4444 without one.
    struct RemoteAddress
    {
        std::string user;
        std::string password;
        std::string host;
        int port = 4444;
        std::string project;
    };
    static RemoteAddress SplitRemoteAddress(const char* text);
    // Splits the address; its parts become the defaults of the configuration struct "RemoteDataAddr"
    // ("User", "Passwd", "Ip", "Port", "Project"), whose keys already present win. The struct is
    // never saved by itself and the password key has the storage mode that no save writes.
    void ParseRemoteAddress(const char* text);

    void PumpMessage() override;
    void TranslateInput(const plat::Message& msg);

    // The root configuration tree; null before Init.
    ConfigFile* GetConfig() const { return m_config.get(); }
    // Settings of the configuration tree; a missing key is created with the default (before Init
    // there is no tree and the default is returned).
    int ReadIntOption(const char* key, int defaultValue) override;
    bool ReadBoolOption(const char* key, bool defaultValue) override;
    float ReadFloatOption(const char* key, float defaultValue) override;
    const char* ReadStringOption(const char* key) override;

    static int AssertTypeToLogLevel(uint32_t assertType, const char* message, void* context);

private:
    using WindowList = std::list<WindowEntry>;

    static void ReportFps(uint32_t index, void* self);
    // Closes the window, destroys its platform window, then deletes it and its entry.
    void DestroyEntry(WindowList::iterator entry);

    std::unique_ptr<Timer> m_guiTimer;
    std::unique_ptr<Timer> m_appTimer;
    std::unique_ptr<NullLogSink> m_logSink;
    std::unique_ptr<ConfigFile> m_config;
    WindowList m_windows;               // in the order they were added
    uint32_t m_windowCount = 0;
    void* m_instance = nullptr;
    bool m_realTime = false;
    const char* m_commandLine = nullptr;
    WindowEntry* m_mainEntry = nullptr;
    DesktopWnd* m_activeWnd = nullptr;
    uint32_t m_fpsTimerId = 0;
    uint32_t m_frameCounter = 0;
    uint32_t m_lastFpsFrame = 0;
    uint32_t m_appTime = 0;
    uint32_t m_appStopwatch = 0;
    std::unique_ptr<olk::LogFacility> m_logFacility;
    std::vector<std::string> m_assertFilters;
};

BasicApp* GetApp();   // null before the application is constructed and after it is destroyed

// An off-screen window that draws into a pbuffer sharing the managers of the active window; used by
// render-to-texture. The active window stays active.
DesktopWnd* CreateOffscreenWnd(int width, int height, int redBits, int greenBits, int blueBits, int alphaBits,
                               int depthBits, int stencilBits, bool floatColor);
void DestroyOffscreenWnd(DesktopWnd* window);
