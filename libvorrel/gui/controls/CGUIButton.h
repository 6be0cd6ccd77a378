#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"

#include <cstdint>

// The push button: pressed with the left mouse button, it tells its parent of the press (4), the
// click (5, also at every auto-repeat step) and of the held pointer leaving it (6). It plays a press
// sound and a click sound through the window manager's sound engine, and without a skin draws a
// bevelled face. The repeat timers belong to the window manager and are listed among the button's
// timer ids; the button owns its two sound handles. Main thread only: timer callbacks run inside
// the frame tick.
class CGUIButton : public CGUIControl
{
public:
    // Notifications sent to the parent.
    enum ButtonEvent { BE_PRESSED = 4, BE_CLICKED = 5, BE_RELEASED_OUTSIDE = 6 };

    // The delays that AUTO_REPEAT sets, in milliseconds.
    static constexpr uint32_t AUTO_REPEAT_FIRST_MS = 500;
    static constexpr uint32_t AUTO_REPEAT_NEXT_MS = 200;

    explicit CGUIButton(CGUIWnd* parent);
    // Copies the flags, the delays and the sound names; the copy creates its own sound handles and
    // starts without running timers.
    CGUIButton(const CGUIButton& source);
    ~CGUIButton() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void OnLeftDownHook(int x, int y) override;
    void OnLeftUpHook(int x, int y) override;
    void OnLeftDrag(int x, int y, bool inside) override;
    void RefreshState() override;
    // Clears pressed without a repaint and stops the repeat timers: a hidden button gets no release.
    void OnHide() override;
    void DrawDummy() override;
    int ReadProperty(Loader& loader) override;   // FLAT, AUTO_REPEAT, SOUND_CLICK, SOUND_PRESS
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void MemoryReport(MemoryUsageReport& report) override;
    CGUIControl* Clone() override;

    // Operations added by the button, in slot order.
    // Starts the auto-repeat, sets pressed, plays the press sound.
    virtual void Press();
    // Stops the auto-repeat and clears pressed; no event and no sound.
    virtual void Release();
    // Event 5 to the parent with the given sender.
    virtual void Click(CGUIHierarchyObject* sender);

    // Delays in milliseconds, 0 for none; they take effect at the next press.
    void SetAutoRepeat(uint32_t firstMs, uint32_t nextMs);
    uint32_t GetFirstRepeatDelay() const { return m_firstRepeatDelay; }
    uint32_t GetNextRepeatDelay() const { return m_nextRepeatDelay; }
    int GetFirstRepeatTimer() const { return m_firstRepeatTimer; }   // -1 when none was started
    int GetNextRepeatTimer() const { return m_nextRepeatTimer; }

    // Sound file names; the handles belong to the window manager's sound engine (0 without one).
    void SetClickSound(const char* fileName);
    void SetPressSound(const char* fileName);
    const CGUISoundHandle& GetClickSound() const { return m_clickSound; }
    const CGUISoundHandle& GetPressSound() const { return m_pressSound; }

    bool IsPressed() const { return m_pressed; }
    void SetFlat(bool flat) { m_flat = flat; }
    bool IsFlat() const { return m_flat; }
    bool GetFrameWhenPressed() const { return m_frameWhenPressed; }
    void SetNotifyPressOnReenter(bool on) { m_notifyPressOnReenter = on; }
    bool GetNotifyPressOnReenter() const { return m_notifyPressOnReenter; }
    void SetNotifyReleaseOnLeave(bool on) { m_notifyReleaseOnLeave = on; }
    bool GetNotifyReleaseOnLeave() const { return m_notifyReleaseOnLeave; }

protected:
    void PlaySound(const CGUISoundHandle& sound) const;
    void StartRepeatTimers();
    void StopRepeatTimers();
    bool IsRepeatTimerRunning() const;
    static void SetSound(CGUISoundHandle& sound, NewSoundEngine* engine, const char* fileName);
    // Reads the sound file name of a SOUND_CLICK (click true) or SOUND_PRESS line: 1, or -1 with a
    // report when the name is missing.
    int ReadSoundLine(Loader& loader, bool click);

    bool m_pressed = false;
    bool m_flat = false;
    bool m_frameWhenPressed = true;
    bool m_notifyPressOnReenter = false;
    bool m_notifyReleaseOnLeave = true;
    uint32_t m_firstRepeatDelay = 0;
    uint32_t m_nextRepeatDelay = 0;
    int32_t m_firstRepeatTimer = -1;
    int32_t m_nextRepeatTimer = -1;
    CGUISoundHandle m_clickSound;
    CGUISoundHandle m_pressSound;

private:
    static void OnFirstRepeatTimer(CGUICmdTarget* owner, uint32_t periods);
    static void OnNextRepeatTimer(CGUICmdTarget* owner, uint32_t periods);
    void StartNextRepeatTimer();
};
