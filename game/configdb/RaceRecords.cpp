/*
 * Reads and writes the rows that describe races, bodies, actors, armour looks and troop names.
 * Each function follows one scheme: leave at once if the content pass is not asked for, open a
 * form for the record, pass every field with its key, and return what closing the form reports.
 * The same field list serves both directions, so a row is saved under the keys it is loaded from.
 * References to other tables are kept as names and are not looked up here.
 */
#include "game/configdb/RaceRecords.h"

#include "game/configdb/RecordForm.h"

int CRaceRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    // A mask without this bit is a success, not an error, and neither the stream nor the row is
    // touched. The test stands before the form so that a skipped pass opens no record.
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Int("intelligent", intelligent).Str("icon", icon);
    // The field calls are chained and give no result of their own here; Close supplies the only
    // one the caller sees.
    return form.Close();
}

int CSubRaceRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // The keys are the file format. Changing the spelling of one, "hearbeat" included, changes
    // what is read and written, while the member names can be changed freely.
    form.Int("id", id)
        .Str("name", name)
        .Int("base_hp", baseHp)
        .Int("stun_rec", stunRec)
        .Str("_race_name", raceName)
        .Str("detection", detection)
        .Int("head", head)
        .Int("arm", arm)
        .Int("leg", leg)
        .Int("target_body_parts", targetBodyParts)
        .Int("kneeling", kneeling)
        .Int("prone", prone)
        .Int("ladder", ladder)
        .Int("stair", stair)
        .Str("_base_armour_name", baseArmourName)
        .Str("equip_name", equipName)
        .Int("humanoid", humanoid)
        .Flt("visible", visible)
        .Flt("infra", infra)
        .Flt("noise_still", noiseStill)
        .Flt("noise_move", noiseMove)
        .Flt("psi", psi)
        .Flt("hearbeat", hearbeat)
        .Int("poison_sensitive", poisonSensitive)
        .Flt("base_speed", baseSpeed)
        .Int("carrying_capacity", carryingCapacity)
        .Str("skeleton", skeleton)
        .Flt("size", size)
        .Flt("height", height)
        .Str("sound_step", soundStep)
        .Str("sound_body", soundBody)
        .Int("signmutant", signmutant)
        .Int("exclam_id", exclamId)
        .Str("_technology_name", technologyName)
        .Str("gloss_model", glossModel);
    return form.Close();
}

int CHeadRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // The sub-race is stored by name, while "actor" is a plain number.
    form.Int("id", id)
        .Str("name", name)
        .Int("actor", actor)
        .Str("_subrace_name", subraceName)
        .Str("in_game", inGame)
        .Str("interface", interface)
        .Str("skeleton", skeleton);
    return form.Close();
}

// The record key comes from the caller, so that record types with different keys can share these
// four fields. A field added here appears in all of them.
int CBodyPartRecord::LoadSaveFields(int flags, CMDSStream* stream, const char* recordKey,
                                    const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, recordKey, fieldName);
    form.Int("id", id).Str("name", name).Str("_subrace_name", subraceName).Str("in_game", inGame);
    return form.Close();
}

int CActorRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // Arms and legs are strings here, unlike the numbers "arm" and "leg" of a sub-race row, so the
    // two cannot be compared directly.
    form.Int("id", id)
        .Str("name", name)
        .Int("variant", variant)
        .Str("arms", arms)
        .Str("legs", legs)
        .Str("_subrace_name", subraceName)
        .Str("_head_name", headName)
        .Str("_body_name", bodyName)
        .Str("_right_hand_name", rightHandName);
    return form.Close();
}

int CArmourSrRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // These rows have no id or name of their own; a search has to go by fields such as the armour,
    // the sub-race and the variant.
    form.Str("_armour_name", armourName)
        .Str("_subrace_name", subraceName)
        .Int("variant", variant)
        .Int("actor", actor)
        .Int("head", head)
        .Str("in_game", inGame)
        .Str("torso", torso)
        .Str("backpack", backpack)
        .Str("particle", particle);
    return form.Close();
}

int CTroopNameRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // The sub-race is stored twice, as a number and as a name, and neither is derived from the
    // other here.
    form.Int("id", id).Str("name", name).Int("subrace", subrace).Str("_subrace_name", subraceName);
    return form.Close();
}
