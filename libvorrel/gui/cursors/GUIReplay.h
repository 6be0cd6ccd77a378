#pragma once

// The input record of the window manager: the ticks of a recorded run (one a frame, with its time
// step, pointer position, GUI events and started sounds), the master seed and the input state at the
// start, and the keyword text file they are kept in. The manager owns one; Load reads a file that
// comes from the command line and so must be read inside olk::CAssertReturnScope: a broken file is
// reported and Load returns -1 with what it read so far. Main thread only.

#include "libvorrel/gui/windows/GUIWndManager.h"
#include "olk/happystring"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Loader;

struct GUIRecordedEvent
{
    int32_t type = 0;
    int32_t p1 = 0;
    int32_t p2 = 0;
    int32_t p3 = 0;
    uint8_t played = 0;
    std::unique_ptr<GUIWndManager::InputState> state;   // the input state of a focus event, or null

    GUIRecordedEvent() = default;
    GUIRecordedEvent(const GUIRecordedEvent& other);
    GUIRecordedEvent& operator=(const GUIRecordedEvent& other);
    GUIRecordedEvent(GUIRecordedEvent&&) = default;
    GUIRecordedEvent& operator=(GUIRecordedEvent&&) = default;
};

struct GUIRecordedTick
{
    int32_t x = 0;         // pointer position at the start of the frame
    int32_t y = 0;
    int32_t elapsed = 0;   // the frame's milliseconds
    int32_t index = 0;     // position in the record
    std::vector<GUIRecordedEvent> events;
    std::vector<olk::CAString> sounds;
};

class GUIInputRecord
{
public:
    // Reads the keyword text of a record. Pointer positions must lie inside width x height; events of
    // a type the player cannot feed, key codes outside the key table and pointer moves larger than
    // the desktop are skipped with a report. 0 on success; -1 on a wrong head (nothing kept), a
    // truncated block or a missing end (the ticks read so far are kept).
    int Load(Loader& loader, int width, int height);
    // The keyword text of the record, which Load reads back to the same record.
    std::string Write() const;
    void Clear();

    bool headRead = false;   // set once the head and the seed were read
    int32_t randomSeed = 0;
    GUIWndManager::InputState startState;
    std::vector<GUIRecordedTick> ticks;
};
