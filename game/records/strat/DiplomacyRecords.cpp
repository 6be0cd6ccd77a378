// Records "Diplomacy" and "DiplomacyState": the relations to the races with their histories and
// logs, game-state content only.

#include "game/records/strat/RecordKeys.h"
#include "game/strat/missions/CDiplomacy.h"

using namespace reckey;

// Keys go straight into the members, so a failure part-way leaves this state half read.
// CDiplomacy::LoadSave covers that by loading into states of its own.
int CDiplomacyState::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "DiplomacyState", fieldName));
    RECORD_KEY(Bool(flags, stream, "isRelation", isRelation));
    RECORD_KEY(Int(flags, stream, "relationValue", relationValue));
    RECORD_KEY(IntArray(flags, stream, "relationHistory", relationHistory, true));
    RECORD_KEY(Int(flags, stream, "raceType", raceType));
    // Strings have separate load and save helpers, so the direction is chosen here; with neither
    // flag the log is passed over.
    if (flags & lsLoad)
        RECORD_KEY(LoadStringArrayField(flags, stream, "relationLog", relationLog, true));
    else if (flags & lsSave)
        RECORD_KEY(SaveStringArrayField(flags, stream, "relationLog", relationLog));
    return Close(flags, stream, "DiplomacyState");
}

int CDiplomacy::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "Diplomacy", fieldName));
    // Any pass that is not a load works on the live list directly, as it has nothing to roll back.
    if (!(flags & lsLoad)) {
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "racesRelation", racesRelation, mask, true));
        return Close(flags, stream, "Diplomacy");
    }
    // Read aside: a failed load leaves the relations as they were.
    std::vector<CDiplomacyState> loaded;
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "racesRelation", loaded, mask, true));
    RECORD_KEY(Close(flags, stream, "Diplomacy"));
    // Swapped only after Close has succeeded; the previous relations are destroyed with the local
    // vector on return.
    racesRelation.swap(loaded);
    return 0;
}
