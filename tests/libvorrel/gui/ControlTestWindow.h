#pragma once

// A desktop window that is never created (its window manager's timers measured by the test's engine
// timer) and a root window that logs the notifications reaching it as "sender:type", for the tests
// of the controls. Time moves only when the test calls Advance.

#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/DesktopWnd.h"

#include <string>
#include <vector>

class ControlTestDesktop : public MainDesktopWnd
{
public:
    ControlTestDesktop() : MainDesktopWnd(nullptr, "", nullptr, 0, 0, 1024, 768)
    {
        GetGUIWndManager()->GetTimers().SetEngineTimer(&engine);
    }
    ~ControlTestDesktop() override { m_manager.reset(); }

    // Frames of stepMs until ms have passed; the log's clock follows.
    void Advance(uint32_t ms, uint32_t stepMs = 1)
    {
        for (uint32_t done = 0; done < ms; done += stepMs) {
            now += stepMs;
            engine.Update(stepMs);
        }
    }

    Timer engine;
    uint32_t now = 0;
};

class ControlTestWindow : public CGUIWnd
{
public:
    explicit ControlTestWindow(ControlTestDesktop* desktop = nullptr) : CGUIWnd(desktop), m_clock(desktop)
    {
        SetName("Window");
        SetParent(this);
        SetRect(0, 0, 400, 300);
    }
    // Children are owned by the window, so the tests hand them over with AddChild.
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        lastSender = sender;
        std::string entry = std::string(senderName ? senderName : "") + ":" + std::to_string(type);
        if (withTime && m_clock)
            entry += "@" + std::to_string(m_clock->now);
        events.push_back(entry);
        return true;
    }
    // The log without the generic button notifications that every object sends (26, 27, 35, 36).
    std::vector<std::string> ControlEvents() const
    {
        std::vector<std::string> result;
        for (const std::string& entry : events) {
            const std::string type = entry.substr(entry.find(':') + 1, entry.find('@') - entry.find(':') - 1);
            if (type != "26" && type != "27" && type != "35" && type != "36")
                result.push_back(entry);
        }
        return result;
    }

    std::vector<std::string> events;
    CGUIHierarchyObject* lastSender = nullptr;
    bool withTime = false;

private:
    ControlTestDesktop* m_clock;
};
