// Records "StratEvent", "SubStratEvent", "MissionList" and "SubMissionList": the story's events and
// missions. The configuration files hold the template keys; a save game holds only the state keys
// of each event, matched to the configured events by position.

#include "game/records/strat/RecordKeys.h"
#include "game/strat/core/CStratEvents.h"

using namespace reckey;

// Template and state keys form two independent blocks of one record, so a mask with both bits
// carries both, template first. The record is opened and closed even when neither block applies.
int SubStratEvent::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "SubStratEvent", fieldName));
    if (mask & lsmTemplate) {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Str(flags, stream, "name", name));
        RECORD_KEY(Int(flags, stream, "order", order));
        RECORD_KEY(Flt(flags, stream, "time", time));
        RECORD_KEY(Str(flags, stream, "trigger", trigger));
        RECORD_KEY(Str(flags, stream, "event", event));
        RECORD_KEY(Str(flags, stream, "tech1", tech1));
        RECORD_KEY(Str(flags, stream, "tech2", tech2));
    }
    if (mask & lsmState) {
        RECORD_KEY(Bool(flags, stream, "isCountingDown", isCountingDown));
        RECORD_KEY(Bool(flags, stream, "isPrepared", isPrepared));
        RECORD_KEY(Bool(flags, stream, "isPassed", isPassed));
        RECORD_KEY(Int(flags, stream, "countDown", countDown));
        RECORD_KEY(LoadSaveSimpleTypeField(flags, stream, "execGeoTime", &execGeoTime));
    }
    RECORD_KEY(Close(flags, stream, "SubStratEvent"));
    // This tests for equality, not for a bit: a load that also carries state skips the step, so
    // the isPrepared just read from the state keys stands.
    if ((flags & lsLoad) && mask == lsmTemplate) {
        // The kind is not a key of its own. It is worked out from the trigger text, so that text
        // has to be read first.
        triggerKind = StratTriggerKindOf(trigger.c_str());
        // An event of this kind starts out prepared. The template keys cannot say so, because
        // isPrepared is a state key, and a later state load may overwrite it.
        if (triggerKind == TRIGGER_X_START)
            isPrepared = true;
    }
    return 0;
}

// The two contents use different array keys. Since state is matched by position, the configuration
// must be loaded first and keep its order: an event inserted at the front would receive the state
// saved for the old first event.
int CStratEventList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "StratEvent", fieldName));
    if (mask & lsmTemplate)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfStratEvent", *this, mask, true));
    // A save game's events load in place over the configured ones, by position.
    if (mask & lsmState)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "stratEventList", *this, mask, false));
    return Close(flags, stream, "StratEvent");
}

// Without the template bit nothing is opened or written, and the 0 returned counts as success.
int SubMissionList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "SubMissionList", fieldName));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(Str(flags, stream, "_event_name", _event_name));
    RECORD_KEY(Str(flags, stream, "name", name));
    return Close(flags, stream, "SubMissionList");
}

int CMissionList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "MissionList", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfMissionList", *this, mask, true));
    return Close(flags, stream, "MissionList");
}
