/*
 * Reads the mission's event list, its event scripts and the cutscene files they name, and finds
 * entries by event name. One LoadSave per record serves both reading and writing: flags give the
 * direction, and mask picks the content, definitions or passed flags. Lists call the LoadSave of
 * their elements, down from script to thread to action. Definitions have to be loaded before a
 * save's state, because saved flags carry no names.
 */
#include "game/tact/CTactEvents.h"

#include "game/records/strat/RecordKeys.h"
#include "olk/LogFacility.h"

#include <cstring>
#include <iterator>

using namespace reckey;

int TactScriptActionTypeOf(const char* keyword)
{
    // The order must follow TactScriptActionType from TSA_ACTOR on, since the index is added to
    // it: WALK at index 2 gives 1 + 2 = 3, TSA_WALK. A keyword inserted in only one of the two
    // lists shifts the types after it.
    static constexpr const char* KEYWORDS[] = {"ACTOR",  "PLACE", "WALK", "RUN",      "SAY",     "LOOKAT",
                                               "LEAVE",  "RAISE", "SYNC", "OUT_FADE", "IN_FADE", "END"};
    if (!keyword)
        return TSA_UNKNOWN;
    for (int i = 0; i < int(std::size(KEYWORDS)); ++i)
        if (std::strcmp(keyword, KEYWORDS[i]) == 0)
            return TSA_ACTOR + i;
    return TSA_UNKNOWN;
}

// --- cutscene script records ---------------------------------------------------------------------

int STactScriptAction::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "Action", fieldName));
    RECORD_KEY(Str(flags, stream, "Keyword", Keyword));
    RECORD_KEY(StrArray(flags, stream, "Params", Params));
    // The type is not stored in the record, so it is derived from the keyword just read and has to
    // follow that read.
    if (flags & lsLoad)
        type = TactScriptActionTypeOf(Keyword.c_str());
    return Close(flags, stream, "Action");
}

int STactScriptThread::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "Thread", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfAction", ListOfAction, mask, false));
    return Close(flags, stream, "Thread");
}

int STactScript::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "Script", fieldName));
    RECORD_KEY(Str(flags, stream, "Name", Name));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfThreads", ListOfThreads, mask, false));
    return Close(flags, stream, "Script");
}

int ReadTactScriptFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName, STactScript& script)
{
    // Script files may come from a patch archive: a broken one is logged and leaves the script
    // empty instead of ending the game.
    olk::CAssertReturnScope returning;
    // The read fills a local, so a failure part way leaves no half-built script with the caller;
    // what script held before is replaced in either case.
    STactScript loaded;
    const int result = ::LoadRecordFile(fs, fileName, loaded, lsmTemplate);
    script = result == MDS_OK ? std::move(loaded) : STactScript();
    return result;
}

// --- events --------------------------------------------------------------------------------------

int SubTactEvent::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "SubTactEvent", fieldName));
    if (mask & lsmTemplate) {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Str(flags, stream, "_event_name", _event_name));
    }
    // With the state mask alone, id and name are left as they were, and the flag lands on the
    // event already at this position.
    if (mask & lsmState)
        RECORD_KEY(Bool(flags, stream, "isPassed", isPassed));
    return Close(flags, stream, "SubTactEvent");
}

int TactEvent::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "TactEvent", fieldName));
    if (mask & lsmTemplate)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfTactEvent", events, mask, true));
    if (mask & lsmState) {
        // The saved flags go onto the events by position. A save made with a longer event file
        // names events this game does not have: those entries are read and dropped.
        const size_t known = events.size();
        const int result = LoadSaveRecordArrayField(flags, stream, "tactEventList", events, mask, false);
        // With 40 events known and 45 in the save, the list grows to 45 and is cut back to 40. The
        // result is checked only afterwards, so a list that failed part way is trimmed as well.
        if ((flags & lsLoad) && events.size() > known) {
            olk::CAssertReturnScope returning;
            OLK_REPORT("Tactical events: the save holds %zu events, the event list %zu; the rest is dropped\n",
                    events.size(), known);
            events.resize(known);
        }
        RECORD_KEY(result);
    }
    return Close(flags, stream, "TactEvent");
}

int TactEvent::LoadFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName)
{
    olk::CAssertReturnScope returning;
    return ::LoadRecordFile(fs, fileName, *this, lsmTemplate);
}

int TactEvent::FindByName(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < events.size(); ++i)
        if (std::strcmp(events[i]._event_name.c_str(), name) == 0)
            return int(i);
    return -1;
}

int TactEvent::Pass(const char* name, bool* wasPassed)
{
    const int index = FindByName(name);
    // The old flag has to be copied out before it is set below; an unknown name yields false and
    // changes no event.
    if (wasPassed)
        *wasPassed = index >= 0 && events[size_t(index)].isPassed;
    if (index >= 0)
        events[size_t(index)].isPassed = true;
    return index;
}

// --- event scripts -------------------------------------------------------------------------------

int SubTactEventScript::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // An entry has no state of its own, so without the template mask it does not even open a
    // record.
    if (!(mask & lsmTemplate))
        return MDS_OK;
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "SubTactEventScript", fieldName));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(Str(flags, stream, "_event_name", _event_name));
    RECORD_KEY(Str(flags, stream, "script", script));
    return Close(flags, stream, "SubTactEventScript");
}

int TactEventScript::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "TactEventScript", fieldName));
    int result = MDS_OK;
    if (mask & lsmTemplate) {
        result = LoadSaveRecordArrayField(flags, stream, "ListOfTactEventScript", entries, mask, true);
        // Each entry read names its script file; those read before a failing entry are kept and
        // get their scripts too.
        if ((flags & lsLoad) && mask == lsmTemplate)
            for (SubTactEventScript& entry : entries)
                ReadTactScriptFile(scriptFiles, entry.script, entry.parsed);
    }
    // Checked only after the script files are read. Their own results are ignored, so a broken
    // script leaves one entry's parsed empty and the list still loads.
    RECORD_KEY(result);
    return Close(flags, stream, "TactEventScript");
}

int TactEventScript::LoadFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName)
{
    olk::CAssertReturnScope returning;
    // Set before the read, because LoadSave runs within it and reads the script files through this
    // pointer.
    scriptFiles = fs;
    return ::LoadRecordFile(fs, fileName, *this, lsmTemplate);
}

// Returns indices into entries, since several scripts may share one event; they hold only while
// the list is unchanged.
std::vector<int> TactEventScript::FindByEventName(const char* name) const
{
    std::vector<int> found;
    if (!name)
        return found;
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::strcmp(entries[i]._event_name.c_str(), name) == 0)
            found.push_back(int(i));
    return found;
}
