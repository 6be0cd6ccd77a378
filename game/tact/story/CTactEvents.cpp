/*
 * Loads the list of named tactical events, marks them passed by name and saves or restores those
 * marks. The content mask splits the record: the template part carries ids and names, the state
 * part the passed flags. Because flags meet their events by position, the definitions must be
 * loaded before a saved state is read.
 */
#include "game/tact/story/CTactEvents.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/records/strat/RecordKeys.h"
#include "olk/LogFacility.h"

#include <cstring>
#include <iterator>

using namespace reckey;

// --- events --------------------------------------------------------------------------------------

int SubTactEvent::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "SubTactEvent", fieldName));
    if (mask & lsmTemplate) {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Str(flags, stream, "_event_name", _event_name));
    }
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
        if ((flags & lsLoad) && events.size() > known) {
            olk::CAssertReturnScope returning;
            OLK_REPORT("Tactical events: the save holds %zu events, the event list %zu; the rest is dropped\n",
                    events.size(), known);
            events.resize(known);
        }
        // The result is tested only after the trimming, so a list that ended with an error has
        // also lost its surplus events by then. With 10 known events and 12 read, the last two are
        // gone.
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
    // The old flag has to be read before it is set below; an unknown name reports false.
    if (wasPassed)
        *wasPassed = index >= 0 && events[size_t(index)].isPassed;
    if (index >= 0)
        events[size_t(index)].isPassed = true;
    return index;
}

void TactEvent::ResolveConfigIds()
{
    // Needs the configuration to be loaded: without it every id becomes -1, also one resolved
    // earlier.
    for (SubTactEvent& event : events)
        event.configEventId = g_GameConfigDB ? g_GameConfigDB->eventTable.FindByName(event._event_name.c_str()) : -1;
}
