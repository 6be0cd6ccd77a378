// Records "Character", "UnitHealth", "CUnitTrainings", "CUnitTraining", "CUnitStats",
// "CUnitAttribute" and "CUnitSkill": a soldier's character in a saved game. All of them are
// saved-game content; configuration passes read and write nothing. Derived values (body measures,
// the hit-point maximum, skill levels and level texts) are computed again after a load, and only
// after the whole record was read: a record that fails leaves them as they were.

#include "game/records/strat/RecordKeys.h"
#include "game/strat/people/CCharacter.h"

using namespace reckey;

namespace {
// The last keys of an attribute's and a skill's record: a level (under its key), "bonus" and the text.
int LevelKeys(int flags, CMDSStream* stream, int& first, const char* firstKey, int& bonus, olk::CAString& text)
{
    RECORD_KEY(Int(flags, stream, firstKey, first));
    RECORD_KEY(Int(flags, stream, "bonus", bonus));
    return Str(flags, stream, "levelString", text);
}
}   // namespace

int CUnitAttribute::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CUnitAttribute", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "level", level));
        return LevelKeys(flags, stream, distLevel, "distLevel", bonus, levelString);
    }, [this] { RefreshText(); });
}

int CUnitSkill::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CUnitSkill", fieldName, mask, [&] {
        RECORD_KEY(Flt(flags, stream, "value", value));
        return LevelKeys(flags, stream, level, "level", bonus, levelString);
    }, [this] { RefreshLevel(); });
}

int CUnitTraining::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CUnitTraining", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "type", type));
        RECORD_KEY(Int(flags, stream, "level", level));
        RECORD_KEY(Bool(flags, stream, "improving", improving));
        RECORD_KEY(Bool(flags, stream, "paused", paused));
        RECORD_KEY(Int(flags, stream, "timeToImprove", timeToImprove));
        return Int(flags, stream, "totalTimeToImprove", totalTimeToImprove);
    });
}

// "levelReached2" and "levelReached3" carry the same value; on load the second one wins.
int CUnitTrainings::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(recordStream, stream);
    return Record(flags, stream, "CUnitTrainings", fieldName, [&] {
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "trainings", trainings, mask, true));
        RECORD_KEY(Int(flags, stream, "levelReached1", levelReached1));
        RECORD_KEY(Int(flags, stream, "levelReached2", levelReached2));
        return Int(flags, stream, "levelReached3", levelReached2);
    }, [this] { RefreshOwners(); });
}

int CUnitStats::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CUnitStats", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "survivedMissionCount", survivedMissionCount));
        RECORD_KEY(Int(flags, stream, "notInMissionCount", notInMissionCount));
        RECORD_KEY(Int(flags, stream, "hitCount", hitCount));
        RECORD_KEY(Int(flags, stream, "missCount", missCount));
        RECORD_KEY(Int(flags, stream, "injuryCount", injuryCount));
        RECORD_KEY(Int(flags, stream, "enemyKillCount", enemyKillCount));
        RECORD_KEY(Int(flags, stream, "timestampUnitInServiceBegin", timestampUnitInServiceBegin));
        RECORD_KEY(Int(flags, stream, "hoursOfHealing", hoursOfHealing));
        return Int(flags, stream, "hoursOfTrainings", hoursOfTrainings);
    });
}

int CUnitHealth::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(recordStream, stream);
    if (!(flags & lsLoad) && (flags & lsSave)) {
        // An empty tooltip is saved as empty, not with the encoded form of an older text.
        if (info.GetText().IsEmpty())
            info.encoded = "";
        else
            info.EncodeText();
        infoSaveLoad = info.encoded;
    }
    auto keys = [&] {
        RECORD_KEY(IntArray(flags, stream, "healthVec", healthVec, true));
        RECORD_KEY(Int(flags, stream, "state", state));
        RECORD_KEY(Bool(flags, stream, "cachedInfoValid", cachedInfoValid));
        RECORD_KEY(Str(flags, stream, "infoSaveLoad", infoSaveLoad));
        RECORD_KEY(Flt(flags, stream, "cachedHitPerm", cachedHitPerm));
        RECORD_KEY(Flt(flags, stream, "cachedHitTemp", cachedHitTemp));
        return Flt(flags, stream, "cachedHitStun", cachedHitStun);
    };
    return Record(flags, stream, "UnitHealth", fieldName, keys, [this] {
        if (healthVec.size() != 5)
            healthVec.resize(5, 0);   // the layers are always five
        info.encoded = infoSaveLoad;
        info.DecodeText();
    });
}

// "hitPoints" and "maxHitPoints" carry the same value; on load the second one wins.
int CCharacter::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(recordStream, stream);
    RECORD_KEY(Open(flags, stream, "Character", fieldName));
    RECORD_KEY(Int(flags, stream, "hitPoints", hitPoints));
    RECORD_KEY(Int(flags, stream, "maxHitPoints", hitPoints));
    RECORD_KEY(health.LoadSave(flags, stream, "unitHealth", mask));
    RECORD_KEY(trainings.LoadSave(flags, stream, "unitTrainings", mask));
    RECORD_KEY(stats.LoadSave(flags, stream, "unitStats", lsmState));
    RECORD_KEY(Int(flags, stream, "originSide", originSide));
    RECORD_KEY(Int(flags, stream, "race", race));
    RECORD_KEY(Int(flags, stream, "subRace", subRace));
    RECORD_KEY(Flt(flags, stream, "size", size));
    RECORD_KEY(Flt(flags, stream, "height", height));
    RECORD_KEY(Flt(flags, stream, "normalStepLength", normalStepLength));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "attributes", attributes, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "skills", skills, mask, true));
    RECORD_KEY(Int(flags, stream, "experience", experience));
    RECORD_KEY(Int(flags, stream, "currentLevel", currentLevel));
    RECORD_KEY(Int(flags, stream, "pointToDistributeCount", pointToDistributeCount));
    RECORD_KEY(Int(flags, stream, "pointToDistributeCountTotal", pointToDistributeCountTotal));
    RECORD_KEY(Close(flags, stream, "Character"));
    if (flags & lsLoad) {
        // The stream's trainings belong to this character; the race's own training starts at
        // level 1 as it does for a new character.
        trainings.owner = this;
        for (CUnitTraining& training : trainings.trainings)
            training.SetCharacter(this);
        // Deriving the maximum again recomputes the layers; when that changes nothing, the saved
        // tooltip is still the right one and stays marked so, and a loaded game saves unchanged.
        const std::vector<int> savedLayers = health.healthVec;
        const bool tooltipValid = health.cachedInfoValid;
        AfterLoad();
        if (health.healthVec == savedLayers)
            health.cachedInfoValid = tooltipValid;
    }
    return 0;
}
