// Records "StrategicAI", "Player", "Cultists", "Starghosts" and "Scouting": game-state content
// only; a configuration load reads and writes nothing.

#include "game/globe/world/Player.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/missions/StrategicAI.h"

using namespace reckey;

// Saving and loading run through the same sequence of keys, so a key added or renamed here changes
// both directions at once. Without the state bit the method returns before the record is opened
// and leaves no trace in the stream.
int StrategicAI::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "StrategicAI", fieldName));
    RECORD_KEY(Int(flags, stream, "mainAreaId", mainAreaId));
    RECORD_KEY(Bool(flags, stream, "wargotsOn", wargotsOn));
    RECORD_KEY(Bool(flags, stream, "cultistsOn", cultistsOn));
    RECORD_KEY(Bool(flags, stream, "starghostsOn", starghostsOn));
    RECORD_KEY(Bool(flags, stream, "starghostsAttacking", starghostsAttacking));
    RECORD_KEY(Int(flags, stream, "globalMutantInfluence", globalMutantInfluence));
    RECORD_KEY(Int(flags, stream, "mutantAreasCount", mutantAreasCount));
    RECORD_KEY(Int(flags, stream, "lastMissionTimeBookmark", lastMissionTimeBookmark));
    RECORD_KEY(Int(flags, stream, "lastCultistMissionTimeBookmark", lastCultistMissionTimeBookmark));
    RECORD_KEY(Int(flags, stream, "lastWargotMissionTimeBookmark", lastWargotMissionTimeBookmark));
    RECORD_KEY(Int(flags, stream, "lastStarghostMissionTimeBookmark", lastStarghostMissionTimeBookmark));
    RECORD_KEY(Int(flags, stream, "bookmarkShift", bookmarkShift));
    RECORD_KEY(Bool(flags, stream, "isReckonMission", isReckonMission));
    RECORD_KEY(FloatArray(flags, stream, "timeBookmarks", timeBookmarks, true));
    RECORD_KEY(Bool(flags, stream, "wasTutorialMission", wasTutorialMission));
    // The three powers are members, read in place as nested records under their own keys. Each
    // repeats the test for the state bit, which is certain to be set at this point.
    RECORD_KEY(player.LoadSave(flags, stream, "player", mask));
    RECORD_KEY(cultists.LoadSave(flags, stream, "cultists", mask));
    RECORD_KEY(starghosts.LoadSave(flags, stream, "starghosts", mask));
    // This runs once all three powers have been read, so it can work on their loaded data, and
    // before the record is closed. A mask that holds more than the state bit skips it.
    if ((flags & lsLoad) && mask == lsmState)
        AfterLoad(2);
    return Close(flags, stream, "StrategicAI");
}

// The record is used directly for the player and, through the wrapper below, inside the records of
// the other two powers. A key added here therefore appears in all three. Its mainAreaId is
// separate from the key of that name in "StrategicAI", since each sits in its own record.
int Player::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "Player", fieldName));
    RECORD_KEY(Int(flags, stream, "mainBaseId", mainBaseId));
    RECORD_KEY(Int(flags, stream, "mainAreaId", mainAreaId));
    RECORD_KEY(Flt(flags, stream, "randomScoutProbability", randomScoutProbability));
    RECORD_KEY(Int(flags, stream, "scoutTime", scoutTime));
    RECORD_KEY(Flt(flags, stream, "scoutSuccessProbability", scoutSuccessProbability));
    // Areas are stored as plain numbers in three separate lists, while the scouting entries
    // further down are full records and need the mask passed on.
    RECORD_KEY(IntArray(flags, stream, "controlledAreas", controlledAreas, true));
    RECORD_KEY(IntArray(flags, stream, "unexploredAreas", unexploredAreas, true));
    RECORD_KEY(IntArray(flags, stream, "exploredAreas", exploredAreas, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "scouting", scouting, mask, true));
    return Close(flags, stream, "Player");
}

namespace {

// "Cultists" and "Starghosts" wrap the power's own "Player" record under the key "player".
int LoadSavePowerWrapper(Player& power, const char* type, int flags, CMDSStream* stream, const char* fieldName,
                         int mask)
{
    if (!(mask & lsmState))
        return 0;
    // The mask is tested first, so a call without the state bit returns 0 even when it has no
    // direction. With the bit, a missing direction is refused before the record is opened.
    if (!(flags & (lsLoad | lsSave)))
        return MDS_NO_DIRECTION;
    RECORD_KEY(Open(flags, stream, type, fieldName));
    // The qualified name selects Player's own method. A virtual call would land in the derived
    // class again, which calls this wrapper, and the two would recurse without end.
    RECORD_KEY(power.Player::LoadSave(flags, stream, "player", mask));
    return Close(flags, stream, type);
}

}   // namespace

// The stored shape is a "Cultists" record holding one "Player" record, with no keys of its own
// beside it.
int Cultists::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return LoadSavePowerWrapper(*this, "Cultists", flags, stream, fieldName, mask);
}

int Starghosts::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return LoadSavePowerWrapper(*this, "Starghosts", flags, stream, fieldName, mask);
}

// This is the element record of the "scouting" array in "Player".
int Scouting::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "Scouting", fieldName));
    RECORD_KEY(Int(flags, stream, "areaId", areaId));
    RECORD_KEY(Bool(flags, stream, "isMission", isMission));
    RECORD_KEY(Int(flags, stream, "elapsedTime", elapsedTime));
    return Close(flags, stream, "Scouting");
}
