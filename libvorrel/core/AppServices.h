#pragma once

#include <cstdint>

class Timer;

// What code below the window layer asks of the running application: the GUI timer, the frame time,
// the application's time, one pass of its message loop and the settings of the configuration tree.
// The application (window/BasicApp) implements it and registers itself for its lifetime; Get answers
// null before and after, and callers then take their defaults. Main thread only.
class AppServices
{
public:
    static AppServices* Get() { return s_current; }

    // Null before the application made it.
    virtual Timer* GetGuiTimer() const = 0;
    // Takes the application's time now, so that a long piece of work is not counted as game time.
    virtual uint32_t UpdateFrameTime() = 0;
    // The application's time of the current frame in milliseconds.
    virtual uint32_t GetAppTime() const = 0;
    // One pass of the message loop: handles one message, or runs an idle frame when none waits in
    // real time (a modal loop pumps through it).
    virtual void PumpMessage() = 0;
    // A missing key is created with the default; without a configuration tree the default is returned.
    virtual int ReadIntOption(const char* key, int defaultValue) = 0;
    virtual bool ReadBoolOption(const char* key, bool defaultValue) = 0;
    virtual float ReadFloatOption(const char* key, float defaultValue) = 0;
    // Null when the key is missing (nothing is created).
    virtual const char* ReadStringOption(const char* key) { (void)key; return nullptr; }

    // The setting, or the default when no application runs.
    static int ReadInt(const char* key, int defaultValue)
    {
        return s_current ? s_current->ReadIntOption(key, defaultValue) : defaultValue;
    }
    static bool ReadBool(const char* key, bool defaultValue)
    {
        return s_current ? s_current->ReadBoolOption(key, defaultValue) : defaultValue;
    }
    static float ReadFloat(const char* key, float defaultValue)
    {
        return s_current ? s_current->ReadFloatOption(key, defaultValue) : defaultValue;
    }
    static const char* ReadString(const char* key) { return s_current ? s_current->ReadStringOption(key) : nullptr; }

protected:
    AppServices() = default;
    ~AppServices() = default;
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    static void SetCurrent(AppServices* app) { s_current = app; }

private:
    inline static AppServices* s_current = nullptr;
};
