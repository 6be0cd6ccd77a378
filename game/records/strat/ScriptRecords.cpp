// Records of the event and ambient scripts: "Script", "Thread" and "Action" of a script file, and
// the lists "EventScript" (with "SubEventScript" and the saved "LoadSaveEventScript") and
// "AmbientScript" (with "SubAmbientScript").

#include "game/records/strat/RecordKeys.h"
#include "game/strat/scripts/CAmbientScriptManager.h"
#include "game/strat/scripts/CEventScript.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "olk/LogFacility.h"

using namespace reckey;

// The mask parameter has no name because an action reads and writes the same keys in every pass.
int CScriptAction::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int)
{
    // The action holds the stream while its keys are handled and lets go of it before the closing
    // key, so the pointer is not there for use after a completed record.
    recordContext = stream;
    RECORD_KEY(Open(flags, stream, "Action", fieldName));
    RECORD_KEY(Str(flags, stream, "Keyword", Keyword));
    RECORD_KEY(StrArray(flags, stream, "Params", Params));
    if (flags & lsLoad) {
        // The type is derived from the keyword at each load and is not stored. An unknown keyword
        // does not fail the load: it is reported, and the action stays in the thread as
        // SCRIPT_UNKNOWN, so the actions after it keep their positions. The report prints at most
        // 64 characters, so a keyword of 100 is cut to its first 64.
        type = TypeOfKeyword(Keyword.c_str());
        if (type == SCRIPT_UNKNOWN)
            OLK_REPORT("Event script: unknown keyword \"%.64s\"; the action is passed over\n", Keyword.c_str());
    }
    recordContext = nullptr;
    return Close(flags, stream, "Action");
}

int CScriptThread::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    recordContext = stream;
    RECORD_KEY(Open(flags, stream, "Thread", fieldName));
    // A load empties the list first, so reading a thread again replaces its actions. Their order
    // in the file is their order in the list.
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfAction", ListOfAction, mask, true));
    recordContext = nullptr;
    return Close(flags, stream, "Thread");
}

int CEventScript::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    recordContext = stream;
    RECORD_KEY(Open(flags, stream, "Script", fieldName));
    RECORD_KEY(Str(flags, stream, "Name", Name));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfThreads", ListOfThreads, mask, true));
    // Binding waits until the name and all threads are read. The record has no key for the game,
    // so that member must already hold its value when the load reaches this line.
    if (flags & lsLoad)
        Bind(game);
    recordContext = nullptr;
    return Close(flags, stream, "Script");
}

// An entry names its script in a string and does not contain the script's threads. Those are in
// the separate "Script" record.
int SubEventScript::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "SubEventScript", fieldName));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(Str(flags, stream, "_event_name", _event_name));
    RECORD_KEY(Str(flags, stream, "script", script));
    return Close(flags, stream, "SubEventScript");
}

// An element of the saved run queue. It identifies the script and the event by string ids, and
// holds none of the script's actions.
int LoadSaveEventScript::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "LoadSaveEventScript", fieldName));
    RECORD_KEY(Str(flags, stream, "stringId", stringId));
    RECORD_KEY(Str(flags, stream, "eventStringId", eventStringId));
    RECORD_KEY(Int(flags, stream, "missionId", missionId));
    return Close(flags, stream, "LoadSaveEventScript");
}

int CEventScriptManager::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    const bool loading = (flags & lsLoad) != 0;
    // Comes before the frame opens, so that what it prepares is in place when "runQueue" is
    // written. With both direction flags set the call counts as a load and this is skipped.
    if (!loading && (flags & lsSave))
        BeforeSave(mask);
    m_recordContext = stream;
    RECORD_KEY(Open(flags, stream, "EventScript", fieldName));
    if (mask & lsmTemplate)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfEventScript", m_entries, mask, true));
    // The saved queue has a key and a container of its own, so it can be emptied before a load
    // without touching the configured entries. This differs from the research lists, where both
    // passes share one array.
    if (mask & lsmState)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "runQueue", m_savedQueue, mask, true));
    RECORD_KEY(Close(flags, stream, "EventScript"));
    m_recordContext = nullptr;
    // Placed after the closing key, so it runs just when the whole record was read, and the stream
    // member is already null by then. Work that needs the stream cannot go here.
    if (loading)
        AfterLoad(mask);
    return 0;
}

int SubAmbientScript::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "SubAmbientScript", fieldName));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(Str(flags, stream, "script", script));
    // Not a key of the record: a loaded entry starts as not ready, whatever the object held
    // before.
    if (flags & lsLoad)
        ready = false;
    return Close(flags, stream, "SubAmbientScript");
}

// Has no state content, yet keeps its frame under any mask, so a state-only save writes an empty
// "AmbientScript" record that the load must find again. AfterLoad() runs for such a load as well
// and can tell by the mask.
int CAmbientScriptManager::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    const bool loading = (flags & lsLoad) != 0;
    m_recordContext = stream;
    RECORD_KEY(Open(flags, stream, "AmbientScript", fieldName));
    if (mask & lsmTemplate)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfAmbientScript", m_entries, mask, true));
    RECORD_KEY(Close(flags, stream, "AmbientScript"));
    m_recordContext = nullptr;
    if (loading)
        AfterLoad(mask);
    return 0;
}
