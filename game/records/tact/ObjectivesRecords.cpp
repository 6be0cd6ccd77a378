// The record "Objectives": the goals of the running mission and how far they have come, with the
// mission's statistics nested. The objective units and the leader are tactical unit ids in memory
// and the ids of their soldiers in the save: a soldier id outlives the unit list of one mission.
// Turning them back into units is the game's step after the whole save was read.

#include "game/tact/story/Objectives.h"

#include "game/records/tact/TactRecordKeys.h"

using namespace reckey;

namespace {

int IdArray(int flags, CMDSStream* stream, const char* key, std::vector<int32_t>& values)
{
    std::vector<int> ids(values.begin(), values.end());
    RECORD_KEY(IntArray(flags, stream, key, ids, true));
    if (flags & lsLoad)
        values.assign(ids.begin(), ids.end());
    return 0;
}

}   // namespace

int Objectives::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    const bool saving = (flags & lsSave) && !(flags & lsLoad);
    const bool toSoldiers = saving && HasWorld();
    // The running game keeps its unit ids whatever the save writes (a unit without a soldier has
    // no id to come back from).
    const std::vector<int32_t> units = objUnitsIds;
    const int32_t leader = leaderUnit;
    if (toSoldiers) {
        for (int32_t& id : objUnitsIds)
            id = World().GetStratId(id);
        if (leaderUnit >= 0)
            leaderUnit = World().GetStratId(leaderUnit);
    }
    if (flags & lsLoad)
        Reset();
    const int result = LoadSaveKeys(flags, stream, fieldName, mask);
    if (toSoldiers) {
        objUnitsIds = units;
        leaderUnit = leader;
    }
    return result;
}

int Objectives::LoadSaveKeys(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "Objectives", fieldName));
    RECORD_KEY(Int(flags, stream, "missionObjective", missionObjective));
    RECORD_KEY(tactStats.LoadSave(flags | lsOpen | lsClose, stream, "tactStats", mask));
    RECORD_KEY(itemField.LoadSave(flags | lsOpen | lsClose, stream, "itemField", mask));
    RECORD_KEY(Bool(flags, stream, "itemRecovered", itemRecovered));
    RECORD_KEY(Int(flags, stream, "recoverItemTemplateId", recoverItemTemplateId));
    RECORD_KEY(Bool(flags, stream, "captured", captured));
    RECORD_KEY(Bool(flags, stream, "rescued", rescued));
    RECORD_KEY(Int(flags, stream, "winCounter", winCounter));
    RECORD_KEY(IdArray(flags, stream, "playersOutStratUnitIds", playersOutStratUnitIds));
    RECORD_KEY(IdArray(flags, stream, "objUnitsIds", objUnitsIds));
    RECORD_KEY(IdArray(flags, stream, "playerUnitsIds", playerUnitsIds));
    RECORD_KEY(IdArray(flags, stream, "enemyUnitsIds", enemyUnitsIds));
    RECORD_KEY(Bool(flags, stream, "missionEnd", missionEnd));
    RECORD_KEY(IdArray(flags, stream, "destructedItemHPs", destructedItemHPs));
    RECORD_KEY(Flt(flags, stream, "detectBBoxMinX", detectBBoxMinX));
    RECORD_KEY(Flt(flags, stream, "detectBBoxMinY", detectBBoxMinY));
    RECORD_KEY(Flt(flags, stream, "detectBBoxMinZ", detectBBoxMinZ));
    RECORD_KEY(Flt(flags, stream, "detectBBoxMaxX", detectBBoxMaxX));
    RECORD_KEY(Flt(flags, stream, "detectBBoxMaxY", detectBBoxMaxY));
    RECORD_KEY(Flt(flags, stream, "detectBBoxMaxZ", detectBBoxMaxZ));
    RECORD_KEY(Int(flags, stream, "leaderUnit", leaderUnit));
    RECORD_KEY(IdArray(flags, stream, "playersOutStratUnitIds", playersOutStratUnitIds));
    return Close(flags, stream, "Objectives");
}
