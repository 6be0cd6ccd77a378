// Records of the missions: "MissionManager" with its pointer array of "Mission" records, and the
// mission's "PowerBalance", "AISquadsInfo" with its "AISquadInfo" elements, "Variant" and
// "TutorialMissionUnits". All hold game state; a mission's template is saved by name and linked
// again after the whole strategic game has loaded.

#include "game/records/strat/RecordKeys.h"
#include "game/strat/missions/CMissionManager.h"

using namespace reckey;

// An element of a mission's "variants" array. Without the state bit it returns 0 before the frame
// opens, so it reads and writes nothing and still counts as a success.
int SMissionVariant::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "Variant", fieldName));
    RECORD_KEY(Str(flags, stream, "variant", variant));
    RECORD_KEY(Bool(flags, stream, "useVariant", useVariant));
    return Close(flags, stream, "Variant");
}

// Held by value in the mission and reached from inside the mission's state block, so the mask test
// passes on that path. The order of the calls is the order of the keys in the save, for reading as
// for writing.
int SPowerBalance::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "PowerBalance", fieldName));
    RECORD_KEY(Bool(flags, stream, "isFriend", isFriend));
    RECORD_KEY(Bool(flags, stream, "isFoe1", isFoe1));
    RECORD_KEY(Bool(flags, stream, "isFoe2", isFoe2));
    RECORD_KEY(Bool(flags, stream, "enemyCooperate", enemyCooperate));
    RECORD_KEY(Int(flags, stream, "ssSquad", ssSquad));
    RECORD_KEY(Int(flags, stream, "race", race));
    return Close(flags, stream, "PowerBalance");
}

// The mission holds these units through a pointer field, not by value like its power balance, so
// this record is the content behind that pointer. The four ids are separate keys, not an array,
// and a new unit would need a key of its own.
int STutorialMissionUnits::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "TutorialMissionUnits", fieldName));
    RECORD_KEY(Int(flags, stream, "unit1", unit1));
    RECORD_KEY(Int(flags, stream, "unit2", unit2));
    RECORD_KEY(Int(flags, stream, "unit3", unit3));
    RECORD_KEY(Int(flags, stream, "unit4", unit4));
    return Close(flags, stream, "TutorialMissionUnits");
}

// One element of the four squad arrays in "AISquadsInfo". It does not name its side: that follows
// from the array it sits in.
int SAISquadInfo::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "AISquadInfo", fieldName));
    RECORD_KEY(Str(flags, stream, "unitTypeStringId", unitTypeStringId));
    // The type goes by address through the simple-type field, not through the Int key used for the
    // phase below. Changing one for the other would change how the value is stored, for reading
    // and writing alike.
    RECORD_KEY(LoadSaveSimpleTypeField(flags, stream, "aiType", &aiType));
    RECORD_KEY(Int(flags, stream, "missionPhase", missionPhase));
    return Close(flags, stream, "AISquadInfo");
}

// The phase comes first, then one array for each side and one for the special squads. The mask is
// handed on to the elements, which test it again.
int SAISquadsInfo::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "AISquadsInfo", fieldName));
    RECORD_KEY(Int(flags, stream, "gamePhase", gamePhase));
    // The final true makes a load empty the array first, so loading into a mission that already
    // has squads replaces them and does not add to them. The same holds for the three arrays
    // below.
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "friendSquad", friendSquad, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "foe1Squad", foe1Squad, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "foe2Squad", foe2Squad, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "specialSquad", specialSquad, mask, true));
    return Close(flags, stream, "AISquadsInfo");
}

// Framed under any mask; every key needs the state content.
int CMission::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // Runs before the opening key and outside the mask test, so a load clears the unit objects
    // even when the pass carries no state content, or when the opening key then fails. The saved
    // record holds units as integers in "missionUnits", not as these objects.
    if (flags & lsLoad)
        ClearMissionUnitObjects();
    else if (flags & lsSave)
        PrepareSave();
    // With a mask that lacks the state bit, a save writes an opening and a closing key with
    // nothing between them, and a load expects the same. The frame also depends on the flags:
    // without lsOpen or lsClose the matching end is left out and 0 is returned for it.
    RECORD_KEY(Open(flags, stream, "Mission", fieldName));
    if (mask & lsmState) {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Str(flags, stream, "templateName", templateName));
        RECORD_KEY(Int(flags, stream, "missionPhase", missionPhase));
        RECORD_KEY(Int(flags, stream, "missionOrigin", missionOrigin));
        // Emptied before a load, so ids from an earlier state of the mission do not stay in the
        // list. "playerUnitsRaces" at the end of the record is treated the same way.
        RECORD_KEY(IntArray(flags, stream, "missionUnits", missionUnits, true));
        RECORD_KEY(Bool(flags, stream, "shown", shown));
        RECORD_KEY(Int(flags, stream, "geoPointId", geoPointId));
        RECORD_KEY(Bool(flags, stream, "playerVictory", playerVictory));
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "variants", variants, mask, true));
        RECORD_KEY(Int(flags, stream, "eventId", eventId));
        RECORD_KEY(Bool(flags, stream, "isStoryMission", isStoryMission));
        RECORD_KEY(Int(flags, stream, "lifeTime", lifeTime));
        RECORD_KEY(Int(flags, stream, "locationId", locationId));
        RECORD_KEY(Int(flags, stream, "gamePhase", gamePhase));
        RECORD_KEY(Bool(flags, stream, "biggerCapsule", biggerCapsule));
        RECORD_KEY(Int(flags, stream, "deploymentAreaId", deploymentAreaId));
        RECORD_KEY(Int(flags, stream, "deploymentPointIndex", deploymentPointIndex));
        RECORD_KEY(Bool(flags, stream, "missionDone", missionDone));
        RECORD_KEY(Int(flags, stream, "missionStoryOrigin", missionStoryOrigin));
        RECORD_KEY(Int(flags, stream, "missionObjective", missionObjective));
        RECORD_KEY(Int(flags, stream, "envirType", envirType));
        RECORD_KEY(Int(flags, stream, "territoryMission", territoryMission));
        RECORD_KEY(Bool(flags, stream, "isFirstCyborgMission", isFirstCyborgMission));
        RECORD_KEY(Bool(flags, stream, "isFirstPsionicMission", isFirstPsionicMission));
        RECORD_KEY(Bool(flags, stream, "isSecondMission", isSecondMission));
        RECORD_KEY(Bool(flags, stream, "isFirstCultistMission", isFirstCultistMission));
        RECORD_KEY(Bool(flags, stream, "isCultistsMentionWargotsMission", isCultistsMentionWargotsMission));
        RECORD_KEY(Bool(flags, stream, "isVisible", isVisible));
        RECORD_KEY(Int(flags, stream, "briefingOption", briefingOption));
        RECORD_KEY(Int(flags, stream, "briefingTextSplitPart", briefingTextSplitPart));
        // The two nested records write their own frames under the given field names. A non-zero
        // result from inside them ends the mission's record as well, before any later key is
        // touched.
        RECORD_KEY(powerBalance.LoadSave(flags, stream, "powerBalance", mask));
        RECORD_KEY(aiSquadsInfo.LoadSave(flags, stream, "aiSquadsInfo", mask));
        RECORD_KEY(Int(flags, stream, "dayTime", dayTime));
        // A pointer field, so the mission may have no such units, and the record of the units is
        // needed just when there are some. It has to stay between "dayTime" and
        // "playerUnitsRaces", because the load takes the keys in the order in which they were
        // saved.
        RECORD_KEY(LoadSavePointerField(flags, stream, "tutorialMissionUnits", tutorialMissionUnits, mask));
        RECORD_KEY(IntArray(flags, stream, "playerUnitsRaces", playerUnitsRaces, true));
    }
    return Close(flags, stream, "Mission");
}

// The state test here comes before any mission is reached, so missions that go through the manager
// always see the state bit, and the bare frame of CMission::LoadSave does not arise on this path.
// The missions are held by pointer, hence the pointer array and not the record array used for
// plain elements.
int CMissionManager::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "MissionManager", fieldName));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "missionList", missionList, mask, true));
    return Close(flags, stream, "MissionManager");
}
