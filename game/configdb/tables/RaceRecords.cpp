/*
 * Reads and writes the rows of the race, sub-race, body-part, actor, armour-look and troop-name
 * tables, and derives members the file does not hold. Each LoadSave passes its fields through one
 * RecordForm chain for both directions; on a load that has not failed, the derivation step, where
 * the row has one, runs before the form is closed. The pass mask is tested in two ways: LoadSave
 * needs only the CONFIG_CONTENT bit, while texts, models and most derived codes need the mask to
 * equal CONFIG_CONTENT. A mask with further bits therefore reads the fields but skips those.
 */
#include "game/configdb/tables/RaceRecords.h"

#include "game/configdb/tables/NameTables.h"
#include "game/configdb/core/RecordForm.h"
#include "game/items/ItemServices.h"

#include <cctype>
#include <iterator>
#include <string>

namespace {

// A skeleton is named unless the text is empty or the placeholder "no skeleton" file.
bool NamesSkeleton(const olk::CAString& skeleton)
{
    // The comparison ignores case, so "Tactical/Anims/No_Skel.txt" also counts as having no
    // skeleton.
    return !skeleton.IsEmpty() && !skeleton.StringEqualsNoCase(olk::CAString("tactical/anims/no_skel.txt"));
}

// A stored step or body sound type: no matching name (15) counts as "None" (14).
int StoredSoundType(const olk::CAString& name)
{
    const int type = itemsvc::FindSoundType(name.c_str());
    // These are SOUND_LAST and SOUND_NONE of NameTables.h. 14 is also the initial value of both
    // sound members, so an unknown name and a row not yet derived look the same.
    return type == 15 ? 14 : type;
}

// Only the text is folded, so part must be given in lower case; "PowerShield" as part would never
// be found.
bool ContainsNoCase(const olk::CAString& text, const char* part)
{
    // Works on a copy, so the record's own text keeps its case and is saved unchanged.
    std::string lower(text.c_str());
    // The cast is needed because tolower is undefined for negative values other than EOF, which a
    // non-ASCII char can be.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(part) != std::string::npos;
}

}   // namespace

int CRaceRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    // Without the content bit the call succeeds with the stream untouched and the members as they
    // were.
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    // The key of a race row, "SubRace", is also the table name of the sub-races, whose own rows
    // use "SubSubRace".
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // The same chain loads and saves, so adding, removing or moving a field changes what is read
    // as well as what is written.
    form.Int("id", id).Str("name", name).Int("intelligent", intelligent).Str("icon", icon);
    // Leaves before OnLoaded, so nothing is derived from a row that was only partly read.
    if (form.Failed())
        return form.Result();
    // Derivation needs the id and names just read, so it follows the chain. A save skips it and
    // leaves the derived members alone.
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

int CSubRaceRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // The keys "_race_name" and "_base_armour_name" carry names, not indices; raceCode and
    // baseArmourIndex are not set from them here.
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
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

int CHeadRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Int("actor", actor)
        .Str("_subrace_name", subraceName)
        .Str("in_game", inGame)
        .Str("interface", interface)
        .Str("skeleton", skeleton);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

int CBodyPartRecord::LoadSaveFields(int flags, CMDSStream* stream, const char* recordKey,
                                    const char* fieldName, int passMask)
{
    // CArmRecord and CLegRecord both come through here with their own record key, so a change to
    // the fields affects both tables.
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, recordKey, fieldName);
    form.Int("id", id).Str("name", name).Str("_subrace_name", subraceName).Str("in_game", inGame);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        LoadModels(passMask);
    return form.Close();
}

int CActorRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Int("variant", variant)
        .Str("arms", arms)
        .Str("legs", legs)
        .Str("_subrace_name", subraceName)
        .Str("_head_name", headName)
        .Str("_body_name", bodyName)
        .Str("_right_hand_name", rightHandName);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

int CArmourSrRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // The row has no id. It refers to its armour and sub-race by name, and variant tells apart
    // rows of the same pair.
    form.Str("_armour_name", armourName)
        .Str("_subrace_name", subraceName)
        .Int("variant", variant)
        .Int("actor", actor)
        .Int("head", head)
        .Str("in_game", inGame)
        .Str("torso", torso)
        .Str("backpack", backpack)
        .Str("particle", particle);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

int CTroopNameRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // Nothing is derived from a troop name on load, so the form is closed directly after the
    // fields.
    form.Int("id", id).Str("name", name).Int("subrace", subrace).Str("_subrace_name", subraceName);
    return form.Close();
}

void CRaceRecord::OnLoaded(int passMask)
{
    // Equality, not a bit test: a mask with CONFIG_CONTENT and another bit gets past LoadSave but
    // stops here.
    if (passMask != CONFIG_CONTENT)
        return;
    itemsvc::TranslateNumbered(nameText, id, "NAME", "Race");
    itemsvc::TranslateNumbered(pluralText, id, "PLURAL", "Race");
    iconModel = LoadSharedModel(icon.c_str());
    // An unknown race name sets 0, replacing any earlier code.
    raceCode = GetRaceCode(name);
}

void CSubRaceRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    itemsvc::TranslateNumbered(nameText, id, "NAME", "Subrace");
    itemsvc::TranslateNumbered(descriptionText, id, "DESCRIPTION", "Subrace");
    // Unlike the race code, an unknown name keeps the current class, which is 0 in a fresh record.
    ParseSubraceClass(name, subraceClass);
    // Yields 1 to 5, with 1 for an unknown word, so 0 remains only in a record that has not been
    // derived.
    detectionKind = GetDetectionKind(detection);
    hasSkeleton = NamesSkeleton(skeleton);
    stepSoundType = StoredSoundType(soundStep);
    bodySoundType = StoredSoundType(soundBody);
}

void CHeadRecord::OnLoaded(int passMask)
{
    // Unlike the race icon, head models are loaded only when LoadAllResources also says so;
    // otherwise both handles stay as they were.
    if (passMask == CONFIG_CONTENT && itemsvc::LoadAllResources()) {
        inGameModel = LoadSharedModel(inGame.c_str());
        interfaceModel = LoadSharedModel(interface.c_str());
    }
    // Stands outside the condition because it needs only the text just read, so it is set on every
    // load that reaches this step.
    hasSkeleton = NamesSkeleton(skeleton);
}

void CBodyPartRecord::LoadModels(int passMask)
{
    // Shared by arms and legs, which have a single model and no skeleton to check.
    if (passMask == CONFIG_CONTENT && itemsvc::LoadAllResources())
        inGameModel = LoadSharedModel(inGame.c_str());
}

void CActorRecord::OnLoaded(int passMask)
{
    if (passMask == CONFIG_CONTENT)
        itemsvc::TranslateNumbered(nameText, id, "NAME", "Actor");
}

void CArmourSrRecord::OnLoaded(int passMask)
{
    // A row whose particle is not in use keeps its current handle and power-shield flag, empty and
    // false in a fresh record.
    if (passMask != CONFIG_CONTENT || !IsParticleInUse(particle))
        return;
    particleHandle = LoadSharedParticle(particle.c_str());
    // The flag depends on the group having loaded, not on the name alone. "FX/PowerShield.txt" is
    // folded to "fx/powershield.txt" and sets it, but only with a valid handle.
    if (particleHandle)
        isPowerShield = ContainsNoCase(particle, "powershield");
}
