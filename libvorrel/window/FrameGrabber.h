#pragma once

class DesktopWnd;

// The per-window frame grabber that the GUI frame ticks after every buffer swap. Nothing in the
// program starts it, so it never captures a frame; replays write their grab files themselves.
class FrameGrabber
{
public:
    explicit FrameGrabber(DesktopWnd* window) : m_window(window) {}

    void Tick() {}   // inactive: nothing to capture
    bool IsActive() const { return m_active; }
    DesktopWnd* GetWindow() const { return m_window; }

private:
    DesktopWnd* m_window = nullptr;   // not owned
    bool m_active = false;
};
