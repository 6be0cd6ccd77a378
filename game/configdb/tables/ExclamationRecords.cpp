/*
 * Reads and writes the tables behind spoken exclamations: situations, voice types, soldier voices,
 * and the lines that join a situation with a voice type or a subrace. Each LoadSave skips passes
 * without content and then binds keywords to members in one chain for both directions. The two
 * situation records also turn their name into a numeric code through CodeOf, once the fields have
 * loaded without error. The other records keep their references as plain names and derive nothing.
 */
#include "game/configdb/tables/ExclamationRecords.h"

#include "game/configdb/core/RecordForm.h"

#include <iterator>

namespace {

// The position + 1 of the first name equal to the text, or 0.
template <size_t N>
int CodeOf(const olk::CAString& text, const char* const (&names)[N])
{
    // N is deduced from the array, so a longer name list needs no separate count. Counting from 1
    // leaves 0 free to mean no match, which lets callers test the result directly.
    for (size_t k = 0; k < N; ++k)
        if (text == names[k])
            return int(k) + 1;
    return 0;
}

}   // namespace

int CSituationRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Str("sign", sign).Str("description", description);
    // Leaves before OnLoaded on failure, so the code is not changed on the strength of a partly
    // read name.
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CSituationRecord::OnLoaded(int passMask)
{
    // Needs the mask to be CONFIG_CONTENT and nothing else; with further bits set the fields are
    // read but situationCode stays as it was.
    if (passMask != CONFIG_CONTENT)
        return;
    // The situations in code order, from 1.
    static const char* const NAMES[] = {
        "Selection/Generic",
        "Confirmation/Generic",
        "Confirmation/Move",
        "Confirmation/Attack",
        "Impossible order/Generic",
        "Impossible order/No route",
        "Impossible order/No LoS",
        "Impossible order/Obstacle",
        "Impossible order/Out of range",
        "Impossible order/No ammo",
        "Impossible order/No reload",
        "Impossible order/No chance",
        "Completion/Plan completed",
        "Completion/Target unconscious",
        "Completion/Target dead",
        "Failure/Generic failure",
        "Failure/Generic no attack",
        "Failure/No ammo",
        "Failure/No LoS",
        "Failure/Out of range",
        "Failure/No route",
        "New situation/Generic",
        "New situation/Generic spotted",
        "New situation/Heard",
        "New situation/Scanner spotted",
        "New situation/Enemy lost",
        "New situation/No chance",
        "New situation/Under fire",
        "New situation/Hit",
        "New situation/Unconscious",
        "New situation/Incapacitated",
        "New situation/Unit lost male",
        "New situation/Unit lost female",
        "Mission/Completed",
        "Mission/Generic failed",
        "Mission/Objective reached",
        "Combat/Scream",
    };
    // An unknown name gives 0 and leaves the present code alone. The whole text counts, group
    // included: "Impossible order/No ammo" is at position 9 and gets 10, while "Failure/No ammo"
    // is at position 17 and gets 18. A name inserted in the middle of the table would shift the
    // codes after it, so new names belong at the end.
    if (int code = CodeOf(name, NAMES))
        situationCode = code;
}

int CVoiceTypeRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name);
    return form.Close();
}

int CSoldierVoiceRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // The subrace and the voice type are stored as names, so renaming a row in either table means
    // changing the text here as well.
    form.Int("id", id)
        .Str("name", name)
        .Str("sign", sign)
        .Str("_subrace_name", subraceName)
        .Str("_voicetype_name", voicetypeName);
    return form.Close();
}

int CSituationVoiceRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // Both "id" and "localization_id" are bound to the one member id, so a save writes the same
    // number under each keyword.
    form.Int("id", id)
        .Int("localization_id", id)
        .Int("count", count)
        .Str("_situation_name", situationName)
        .Str("_voicetype_name", voicetypeName);
    return form.Close();
}

int CEnemySituationRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Str("sign", sign)
        .Str("description", description)
        .Str("signmutant", signmutant);
    // As with the situations, the name must have been read completely before a code is looked up
    // from it.
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CEnemySituationRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // The enemy situations in code order, from 1 (the names as the data spells them).
    static const char* const NAMES[] = {
        "Spotted player",
        "Spotted another",
        "Looking for player",
        "Contact lost",
        "Surprised",
        "Fire at will",
        "Attack to themselves",
        "Attack to player",
        "Retreat",
        "Winning to themselves",
        "Winning to player",
        "Suport",
        "Losing",
        "Injured",
        "Taunt",
        "Begging",
        "Dying",
    };
    // The names have to match the data letter for letter, so the spelling "Suport" must stay: at
    // position 11 it gives code 12, and a respelled entry would no longer match such rows. For a
    // name not in the table the code remains unchanged.
    if (int code = CodeOf(name, NAMES))
        enemySituationCode = code;
}

int CEnSitSRaceRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // Here count stands between the two keywords that share id, unlike in CSituationVoiceRecord,
    // and the subrace takes the place of the voice type.
    form.Int("id", id)
        .Int("count", count)
        .Int("localization_id", id)
        .Str("_ensit_name", ensitName)
        .Str("_subrace_name", subraceName);
    return form.Close();
}
