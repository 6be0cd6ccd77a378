// Records "Logger", "LogEvent" and "paramValue" of the event logger, and "TimeAndDate" of the
// strategic clock: game-state content only.

#include "game/records/strat/RecordKeys.h"
#include "game/strat/core/CGameTime.h"
#include "game/strat/core/CLogger.h"

using namespace reckey;

// The integer and the string both go into the record whatever the parameter holds, and no key says
// which of the two counts.
int LogParam::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "paramValue", fieldName));
    RECORD_KEY(Int(flags, stream, "intValue", intValue));
    // No fallback is needed for a call with neither direction flag: the "intValue" key above has
    // then already ended the record with -1.
    if (flags & lsLoad)
        RECORD_KEY(LoadWideStringField(flags, stream, "stringValue", &stringValue));
    else if (flags & lsSave)
        RECORD_KEY(SaveWideStringField(flags, stream, "stringValue", &stringValue));
    return Close(flags, stream, "paramValue");
}

int CLogEvent::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // Load wins when both direction flags are set, as it does in the key helpers, so PrepareSave()
    // runs just when the keys below are going to be written.
    const bool saving = (flags & lsSave) && !(flags & lsLoad);
    if (saving)
        PrepareSave();
    RECORD_KEY(Open(flags, stream, "LogEvent", fieldName));
    RECORD_KEY(Str(flags, stream, "typeName", typeName));
    RECORD_KEY(Int(flags, stream, "time", time));
    if (flags & lsLoad)
        RECORD_KEY(LoadVector3Field(flags, stream, "color", color));
    else if (flags & lsSave)
        RECORD_KEY(SaveVector3Field(flags, stream, "color", color));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "params", params, mask, true));
    // The type name is emptied once the keys are written, since a saved event does not keep it.
    // After a load it stays in place until Reset() has run.
    if (saving)
        typeName.Clear();
    // Comes after the last key, so Reset() works on fields that have all been read; a key that
    // fails ends the record before this point.
    if (flags & lsLoad)
        Reset();
    return Close(flags, stream, "LogEvent");
}

int CLogger::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "Logger", fieldName));
    RECORD_KEY(Int(flags, stream, "maxEventsToPrint", maxEventsToPrint));
    RECORD_KEY(Int(flags, stream, "maxEvents", maxEvents));
    RECORD_KEY(Str(flags, stream, "eventTypesFileName", eventTypesFileName));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "events", events, mask, true));
    // The two limits, the file name and the events have all been read when FinishLoad() runs. The
    // closing key follows it, so an error code from there does not mean that FinishLoad() was
    // skipped.
    if (flags & lsLoad)
        FinishLoad();
    return Close(flags, stream, "Logger");
}

int CGameTime::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "TimeAndDate", fieldName));
    RECORD_KEY(LoadSaveSimpleTypeField(flags, stream, "time", &time));
    return Close(flags, stream, "TimeAndDate");
}
