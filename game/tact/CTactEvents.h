#pragma once

// The mission's named tactical events and event scripts. The story and tutorial triggers fire an
// event by its name; each event remembers whether it has been passed, and only that flag travels in
// a save game, by position. An event script names the event that starts it and a cutscene script
// file, which is read at once into plain records (script, threads, actions) for the cutscene
// performer to run. Both lists are read once, when the mission object is made, from
// "Tactical/Configs/Event/TactEvent.txt" and "Tactical/Configs/Event/TactEventScript.txt".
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

// The kinds of a cutscene action by its keyword (compared exactly, upper case).
enum TactScriptActionType : int
{
    TSA_UNKNOWN = 0,   // never completes
    TSA_ACTOR,
    TSA_PLACE,
    TSA_WALK,
    TSA_RUN,
    TSA_SAY,
    TSA_LOOKAT,
    TSA_LEAVE,
    TSA_RAISE,
    TSA_SYNC,
    TSA_OUT_FADE,
    TSA_IN_FADE,
    TSA_END
};

int TactScriptActionTypeOf(const char* keyword);

// One action of a cutscene thread: record "Action".
struct STactScriptAction
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* stream = nullptr;   // while the record is read or written
    olk::CAString Keyword;
    int32_t type = TSA_UNKNOWN;     // from the keyword, after each read
    std::vector<olk::CAString> Params;
};

// One thread of a cutscene: record "Thread".
struct STactScriptThread
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* stream = nullptr;
    std::vector<STactScriptAction> ListOfAction;
};

// A cutscene script file: record "Script".
struct STactScript
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* stream = nullptr;
    olk::CAString Name;
    std::vector<STactScriptThread> ListOfThreads;
};

// Reads a cutscene script file (archive paths with '\' or '/'); a file that fails leaves the
// script empty, with the reason logged. 0 or the failing code (-1 when the file cannot be opened).
int ReadTactScriptFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName, STactScript& script);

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

    CMDSStream* stream = nullptr;
    std::vector<SubTactEvent> events;
};

// One event script: record "SubTactEventScript" with the script file read into `parsed`.
struct SubTactEventScript
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* stream = nullptr;
    int32_t id = -1;
    int32_t value = -1;             // not in the record
    olk::CAString _event_name;
    olk::CAString script;           // the script file
    STactScript parsed;
};

// The event-script list: record "TactEventScript" with "ListOfTactEventScript". After the
// definitions have been read, every entry's script file is read through the same file system.
class TactEventScript
{
public:
    static constexpr const char* FILE_NAME = "Tactical/Configs/Event/TactEventScript.txt";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    int LoadFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName);

    // The entries whose event is the name, in list order (exact comparison).
    std::vector<int> FindByEventName(const char* name) const;

    CMDSStream* stream = nullptr;
    std::vector<SubTactEventScript> entries;
    olk::CVirtualFileSystem* scriptFiles = nullptr;   // where the script files are read (null: archive)
};
