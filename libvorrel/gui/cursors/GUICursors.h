#pragma once

#include "libvorrel/gui/cursors/GUICursorFile.h"
#include "libvorrel/gui/cursors/GUICursorList.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "platform/PlatCursor.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IndependentTimer;
class TextureManager;
namespace olk { class CVirtualFileSystem; }

// Named pointer images. A cursor set is loaded from a cursor list file (GUICursorList.h) and selects
// a cursor by name. CCursorSet holds texture cursors, drawn by the application at a position while a
// replay runs (the real pointer does not move then); CWinCursorSet turns ".cur" and ".ani" files into
// system colour cursors and animates them in steps of 17 ms on a timer thread of its own. That thread
// only advances the steps and chooses the frame; the main thread hands the chosen frame to the
// system in ApplyCursor, once per frame. Everything else: main thread.
class CCursorSet : public IGUICursorSet
{
public:
    explicit CCursorSet(TextureManager* textures = nullptr);   // not owned; null loads no textures
    virtual ~CCursorSet();
    CCursorSet(const CCursorSet&) = delete;
    CCursorSet& operator=(const CCursorSet&) = delete;

    // The new cursor's index, or -1 when it cannot be made.
    virtual int AddCursor(const char* file, const char* name);
    // The index selected before (-1 for none on this set).
    virtual int SelectCursorByName(const char* name);
    virtual void HideCursor();
    // Exact, case-sensitive; a null name finds the first cursor with a non-empty name. -1 when none.
    virtual int FindCursor(const char* name) const;
    // The window manager's side: selects a cursor the set has; false (nothing changes) otherwise.
    bool Select(const char* name) override;

    // Reads the list (null file system: the global archive) and adds every entry in file order.
    // 0, or -1 when the list cannot be read (reported; nothing changes). Entries whose cursor cannot
    // be made are skipped.
    int LoadCursorList(const char* fileName, olk::CVirtualFileSystem* fs = nullptr);
    // Draws the selected texture cursor with its top-left corner at (x, y), depth -20; nothing when
    // none is selected. The caller sets up the desktop's orthographic projection.
    void DrawCursor(int x, int y);

    const std::vector<SubCursor>& GetEntries() const { return m_entries; }
    int GetCurrent() const { return m_current; }
    int GetTextureCursorCount() const { return static_cast<int>(m_textureCursors.size()); }

protected:
    struct TextureCursor
    {
        olk::CAString file;
        int texture = -1;
        olk::CAString name;
    };

    std::vector<SubCursor> m_entries;
    int m_current = -1;
    std::vector<TextureCursor> m_textureCursors;
    TextureManager* m_textures = nullptr;
};

class CWinCursorSet : public CCursorSet
{
public:
    static constexpr int SLOTS = 256;
    static constexpr uint32_t STEP_MS = 17;

    // animate false: no timer thread; the owner (a test) calls AnimationStep itself.
    explicit CWinCursorSet(bool animate = true);
    ~CWinCursorSet() override;

    int AddCursor(const char* file, const char* name) override;   // -1: missing, not .cur/.ani, bad, full
    int SelectCursorByName(const char* name) override;           // -1 for an unknown name: no change
    void HideCursor() override;
    int FindCursor(const char* name) const override;

    // Added: draws the frame the animation chose with its hot spot at the desktop position (x, y),
    // when the pointer test passes, for a picture that has to show the pointer (a screenshot). The
    // caller sets up the desktop's orthographic projection; the window's context is current.
    virtual void DrawCursorIcon(int x, int y);

    // -1 outside 0..255; else the index of the record selected before (0 when none was).
    int SelectCursor(int index);
    // One animation step (the timer thread's callback).
    void AnimationStep();
    // Main thread: sets the system cursor to the frame the animation chose, when the pointer test
    // passes (pointer inside the desktop window, which is the active window).
    void ApplyCursor();
    void ApplyFrame() override { ApplyCursor(); }
    void SetPointerTest(std::function<bool()> test) { m_pointerTest = std::move(test); }

    // Inspection.
    int GetCurrentIndex() const;            // -1 when none is selected
    int GetCurrentStep() const;             // the step of the selected record, -1 when none
    int GetStepCount(int index) const;      // -1 for an empty slot
    int GetFrameRate(int index, int step) const;   // -1 outside
    bool IsAnimated(int index) const;
    int GetDefaultRate() const { return m_defaultRate; }
    plat::CursorHandle GetChosenFrame() const;   // what the last step chose
    bool IsSystemCursorHidden() const { return m_systemCursorHidden; }

private:
    struct Frame
    {
        Frame() = default;
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
        ~Frame() { plat::DestroyCursor(cursor); }
        plat::CursorHandle cursor = nullptr;   // owned
        int rate = 0;
        int counter = 0;
        CursorImage image;                     // kept for DrawCursorIcon
    };
    struct Record
    {
        int index = -1;
        olk::CAString name;
        int stepCount = 0;
        int step = 0;
        int hotspotX = 0;
        int hotspotY = 0;
        bool animated = false;
        olk::CAString file;
        std::vector<std::unique_ptr<Frame>> frames;
    };

    static void OnStep(uint32_t index, void* userData);

    std::unique_ptr<IndependentTimer> m_animationTimer;
    int m_animationSlot = -1;
    Record* m_currentCursor = nullptr;   // one of m_cursors
    std::array<std::unique_ptr<Record>, SLOTS> m_cursors;
    bool m_systemCursorHidden = false;
    int m_defaultRate = 0;
    // Guards the selection, the steps and the chosen frame between the main thread and the timer's.
    mutable std::mutex m_lock;
    plat::CursorHandle m_chosen = nullptr;
    const Frame* m_chosenFrame = nullptr;
    plat::CursorHandle m_applied = nullptr;
    std::function<bool()> m_pointerTest;
};
