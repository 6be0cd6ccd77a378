// Records of a unit's statistics: "CTactCharacter" with its lists of "SFlagrancyModifier" and
// "CUnitDetection". Saved-game content only; the lists replace the character's lists entirely.
// A load that leaves the attributes, skills, armour coefficients or detection records at another
// length than the statistics index by (6, 14, 13 and 10) is refused and reported; a unit without a
// soldier has no attributes (they come from the soldier), so none is taken too.

#include "game/records/tact/TactRecordKeys.h"
#include "game/units/unit/CTactCharacter.h"
#include "olk/LogFacility.h"

using namespace reckey;

// Saves and loads a character's statistics with one sequence of keyed calls, where the flags
// choose the direction. The two small records are the elements of the arrays that the character's
// own method hands to the array helpers. That method works on local copies throughout: a save
// writes them out, while a load fills them, checks their lengths and only then moves them into the
// members. A new statistic therefore needs its copy, its key and its line in the final hand-over.
int SFlagrancyModifier::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SFlagrancyModifier", fieldName, mask, [&] {
        RECORD_KEY(Flt(flags, stream, "visibilityFlagrancy", visibilityFlagrancy));
        RECORD_KEY(Flt(flags, stream, "infraFlagrancy", infraFlagrancy));
        RECORD_KEY(Flt(flags, stream, "soundFlagrancy", soundFlagrancy));
        RECORD_KEY(Int(flags, stream, "tickCount", tickCount));
        return 0;
    });
}

// Each of the run, walk and stand groups has a flag and two angles. The angles are written even
// when their flag is false, so the record has the same keys for every detection.
int CUnitDetection::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CUnitDetection", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "isAble", isAble));
        RECORD_KEY(Flt(flags, stream, "range", range));
        RECORD_KEY(Bool(flags, stream, "hasRunAngle", hasRunAngle));
        RECORD_KEY(Flt(flags, stream, "runAngleFull", runAngleFull));
        RECORD_KEY(Flt(flags, stream, "runAngleFalloff", runAngleFalloff));
        RECORD_KEY(Bool(flags, stream, "hasWalkAngle", hasWalkAngle));
        RECORD_KEY(Flt(flags, stream, "walkAngleFull", walkAngleFull));
        RECORD_KEY(Flt(flags, stream, "walkAngleFalloff", walkAngleFalloff));
        RECORD_KEY(Bool(flags, stream, "hasStandAngle", hasStandAngle));
        RECORD_KEY(Flt(flags, stream, "standAngleFull", standAngleFull));
        RECORD_KEY(Flt(flags, stream, "standAngleFalloff", standAngleFalloff));
        return 0;
    });
}

int CTactCharacter::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // A load reads into copies: a refused one leaves the character as it was.
    std::vector<CUnitAttribute> a = attributes;
    std::vector<CUnitSkill> s = skills;
    std::vector<float> armour = armourCoeff;
    std::vector<SFlagrancyModifier> modifiers = flagrancyModifiers;
    std::vector<CUnitDetection> views = viewPosibilities;
    // The positions tie three places together: v[0] is speed and v[1] to v[6] are the flagrancies
    // in this order, both at the keys and where the members are set again. A value inserted in the
    // middle shifts them all.
    float v[7] = {speed, visibilityFlagrancy, infraFlagrancy, psiFlagrancy, soundFlagrancy, heartbeatFlagrancy,
                  movementFlagrancy};
    RECORD_KEY(Open(flags, stream, "CTactCharacter", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "attributes", a, lsmState, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "skills", s, lsmState, true));
    RECORD_KEY(Flt(flags, stream, "speed", v[0]));
    RECORD_KEY(FloatArray(flags, stream, "armourCoeff", armour, true));
    RECORD_KEY(Flt(flags, stream, "visibilityFlagrancy", v[1]));
    RECORD_KEY(Flt(flags, stream, "infraFlagrancy", v[2]));
    RECORD_KEY(Flt(flags, stream, "psiFlagrancy", v[3]));
    RECORD_KEY(Flt(flags, stream, "soundFlagrancy", v[4]));
    RECORD_KEY(Flt(flags, stream, "heartbeatFlagrancy", v[5]));
    RECORD_KEY(Flt(flags, stream, "movementFlagrancy", v[6]));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "flagrancyModifiers", modifiers, lsmState, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "viewPosibilities", views, lsmState, true));
    RECORD_KEY(Close(flags, stream, "CTactCharacter"));
    // A save is done here. It drops the copies, skips the length check and leaves m_loaded alone.
    if (!(flags & lsLoad))
        return 0;
    // With 14 skills, 13 coefficients and 10 detection records, 0 or 6 attributes pass and 5 do
    // not. The modifiers are not counted, as their list may have any length.
    if ((!a.empty() && a.size() != ATTRIBUTES) || s.size() != SKILLS || armour.size() != DAMAGE_TYPES ||
        views.size() != DETECTIONS) {
        OLK_REPORT("saved statistics with %zu attributes, %zu skills, %zu armour coefficients and %zu detection "
                   "records\n",
                   a.size(), s.size(), armour.size(), views.size());
        return MDS_ELEMENT_FAILED;
    }
    // Nothing from here on can fail, so the members change all together or not at all.
    attributes = std::move(a);
    skills = std::move(s);
    armourCoeff = std::move(armour);
    flagrancyModifiers = std::move(modifiers);
    viewPosibilities = std::move(views);
    speed = v[0];
    visibilityFlagrancy = v[1];
    infraFlagrancy = v[2];
    psiFlagrancy = v[3];
    soundFlagrancy = v[4];
    heartbeatFlagrancy = v[5];
    movementFlagrancy = v[6];
    // Set only by a load that passed the check.
    m_loaded = true;
    return 0;
}
