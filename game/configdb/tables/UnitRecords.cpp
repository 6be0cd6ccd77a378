/*
 * Loads and saves the rows of the unit, squad, squad unit and unit phase tables, naming the fields
 * of a row in one chain on a RecordForm. Unit and squad rows add a step after a load without
 * failure: OnLoaded turns a text into the AI type or the "No squad" mark. The members that the
 * header calls linked are not set here.
 */
#include "game/configdb/tables/UnitRecords.h"

#include "game/configdb/tables/NameTables.h"
#include "game/configdb/core/RecordForm.h"

int CUnitRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Int("strength", strength)
        .Int("diplomacycoef", diplomacycoef)
        .Int("phase", phase)
        .Int("costboostperphase", costboostperphase)
        .Str("_subrace_name", subraceName)
        .Str("_aitype_name", aitypeName);
    if (form.Failed())
        return form.Result();
    // Reached only after the failure check, so a partly read row keeps its earlier AI type.
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CUnitRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    ParseAIType(aitypeName, aiType);
}

int CSquadRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Int("member_min", memberMin)
        .Int("member_max", memberMax)
        .Flt("phase_boost", phaseBoost);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CSquadRecord::OnLoaded(int passMask)
{
    // A load whose mask has further bits reads the name but does not set the mark.
    if (passMask == CONFIG_CONTENT && name == "No squad")
        isNoSquad = true;
}

int CSquadUnitRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Str("_squad_name", squadName).Str("_unit_name", unitName).Int("prob", prob).Int("min", min);
    return form.Close();
}

int CUnitPhaseRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // Only the texts pass through the record; a load leaves phaseCode and unitIndex as they were.
    form.Str("_unit_name", unitName).Str("_phase_name", phaseName).Str("equipcfg", equipcfg);
    return form.Close();
}
