#pragma once

// The mission's named tactical events. The story and tutorial triggers fire an event by its name;
// each event remembers whether it has been passed, and only that flag travels in a save game, by
// position. The list is read once, when the mission object is made, from
// "Tactical/Configs/Event/TactEvent.txt"; the event scripts that such events start are the cutscene
// performer's (CCutscenePerformer.h).
//
// Every reader here takes outside data (a patch archive can replace the files, a save game carries
// the flags): counts are checked against the input before anything is allocated, a bad element
// ends its list with -5 keeping the elements read before it, and saved flags beyond the events
// are dropped and logged. Results are 0 or the record codes of MDSRecords.h. Main thread.

#include "olk/CAString.h"

#include <cstdint>
#include <vector>

class CMDSStream;
namespace olk { class CVirtualFileSystem; }

// One tactical event: record "SubTactEvent".
struct SubTactEvent
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* stream = nullptr;
    int32_t id = -1;
    int32_t configEventId = -1;     // resolved from the name after loading; not in the record
    bool isPassed = false;
    olk::CAString _event_name;
    olk::CAString extra;            // not in the record
};

// The event list: record "TactEvent" with "ListOfTactEvent" (the file's definitions) and
// "tactEventList" (the saved flags, reloaded by position).
class TactEvent
{
public:
    static constexpr const char* FILE_NAME = "Tactical/Configs/Event/TactEvent.txt";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // The definitions of the file, read with the content mask 1 (fs null: the archive).
    int LoadFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName);

    // The first event of the name (exact comparison); -1 when none.
    int FindByName(const char* name) const;
    // Marks the first event of the name passed. Its index, or -1 when there is none; wasPassed
    // tells whether it had been passed before.
    int Pass(const char* name, bool* wasPassed = nullptr);
    // Every event's index in the configuration's event table by its name; -1 without one.
    void ResolveConfigIds();

    CMDSStream* stream = nullptr;
    std::vector<SubTactEvent> events;
};

