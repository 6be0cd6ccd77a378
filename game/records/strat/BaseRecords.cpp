// Records of the bases: "BasesList", "Base" and "DefenceUpgrade", game state only. The globe set-up
// builds the bases with their terminals, ports and slots from the configuration before a save is
// read, so bases and slots are refreshed by position; terminal and port are refreshed in place.

#include "game/globe/bases/CBase.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int CDefenceUpgrade::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "DefenceUpgrade", fieldName));
    RECORD_KEY(Int(flags, stream, "defenceLevel", defenceLevel));
    RECORD_KEY(Int(flags, stream, "postIndex", postIndex));
    return Close(flags, stream, "DefenceUpgrade");
}

int CBase::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    const bool loading = (flags & lsLoad) != 0;
    if (loading)
        ClearDefenceUpgrades();
    RECORD_KEY(Open(flags, stream, "Base", fieldName));
    RECORD_KEY(Str(flags, stream, "stringId", stringId));
    RECORD_KEY(Bool(flags, stream, "shown", shown));
    RECORD_KEY(Bool(flags, stream, "isConnected", isConnected));
    RECORD_KEY(Int(flags, stream, "state", state));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "defenceUpgrades", defenceUpgrades, mask, true));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "buildingSlots", buildingSlots, mask, false));
    RECORD_KEY(LoadSaveFixedPointerField(flags, stream, "terminal", terminal.get(), mask));
    RECORD_KEY(LoadSaveFixedPointerField(flags, stream, "port", port.get(), mask));
    RECORD_KEY(CConstructable::LoadSave(flags, stream, "constructable", mask));
    RECORD_KEY(Close(flags, stream, "Base"));
    if (loading && !AfterLoad())
        return MDS_ELEMENT_FAILED;
    return 0;
}

int CBasesList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "BasesList", fieldName));
    // Bases a save appends beyond the configured ones belong to this store too; without a site
    // they stay inactive.
    const size_t before = bases.size();
    const int result = LoadSavePointerArrayField(flags, stream, "basesList", bases, mask, false);
    for (size_t i = before; i < bases.size(); ++i)
        if (bases[i])
            bases[i]->store = store;
    RECORD_KEY(result);
    return Close(flags, stream, "BasesList");
}
