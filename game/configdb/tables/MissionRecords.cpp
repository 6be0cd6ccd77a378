/*
 * Reads and writes the rows of the mission tables and, on a load, turns names into the codes that
 * lookups use. Each LoadSave passes its members through a RecordForm, stops at a field error, and
 * lets a load derive its values before the record is closed. Environments are the exception: their
 * type is set for the whole table after the read. Objective texts are not fetched on loading but
 * on request, with the text's own key as the mark that it is already there.
 */
#include "game/configdb/tables/MissionRecords.h"

#include "game/configdb/tables/NameTables.h"
#include "game/configdb/core/RecordForm.h"
#include "game/items/ItemServices.h"

#include <iterator>

int CMissionEnvirRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Str("_type_name", typeName)
        .Str("_race_name", raceName)
        .Str("_resource_name", resourceName);
    return form.Close();
}

int CMissionTemplateRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    // The form below takes entries 0 to 2 by reference, so they must exist before it is built, on
    // a save as well as on a load. A list that is already long enough is left alone.
    if (phaseList.size() < PHASE_COUNT)
        phaseList.resize(PHASE_COUNT);
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Str("_missionenvir_name", missionEnvirName)
        .Str("climate", climate)
        .Int("use", use)
        .Int("phases", phases)
        .Int("deploy_1", phaseList[0].deploy)
        .Int("deploy_2", phaseList[1].deploy)
        .Int("deploy_3", phaseList[2].deploy)
        .Str("template_phase1", phaseList[0].templatePhase)
        .Str("template_phase2", phaseList[1].templatePhase)
        .Str("template_phase3", phaseList[2].templatePhase);
    // Checked before the phases are activated, because the count may not have been read when a
    // field failed.
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        ActivatePhases(passMask);
    return form.Close();
}

void CMissionTemplateRecord::ActivatePhases(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // "phases" comes from the file: the entries that exist bound it.
    for (int k = 0; k < phases && k < int(phaseList.size()); ++k)
        phaseList[k].active = true;
}

int CMissionOriginRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CMissionOriginRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // The codes are written out because they have gaps: 23 and 29 are not used, so a position in
    // the list would not do. 32 is MISSION_ORIGIN_NONE and must not be given to an origin.
    static const struct
    {
        const char* name;
        int code;
    } ORIGINS[] = {
        {"Help from mutants", 0},
        {"Help from Cultist attack", 1},
        {"Help from Wargots", 2},
        {"Help from Starghosts", 3},
        {"Under mutant attack", 4},
        {"Under Cultist attack", 5},
        {"Under Wargot attack", 6},
        {"Under Starghost attack", 7},
        {"Track by mutants", 8},
        {"Track by cultists", 9},
        {"Under Cultist persuasion", 10},
        {"Help from Cultist persuasion", 11},
        {"Help from Laputa propaganda", 12},
        {"Cultist by Laputa propaganda", 13},
        {"Cultist by mutants", 14},
        {"Cultist by Starghosts", 15},
        {"Mutant by Cultists", 16},
        {"Mutant by Starghosts", 17},
        {"Assault faction", 18},
        {"Assault Cultist", 19},
        {"Assault neutral", 20},
        {"Reckon", 21},
        {"Tutorial", 22},
        {"Wargots on Laputa", 24},
        {"Myrmecol", 25},
        {"Save Reticulans", 26},
        {"Cultist codes", 27},
        {"Rebels on Laputa", 28},
        {"Moon", 30},
        {"Myrmecol threads", 31},
    };
    // A name that matches nothing falls through without an assignment, so a fresh row stays at
    // MISSION_ORIGIN_NONE.
    for (const auto& origin : ORIGINS) {
        if (name == origin.name) {
            originCode = origin.code;
            return;
        }
    }
}

int CObjectiveRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CObjectiveRecord::OnLoaded(int passMask)
{
    // Emptied ahead of the mask test, since the id that forms their keys may have just changed. An
    // empty key is what makes the getters translate again.
    objectiveText.Clear();
    failText.Clear();
    if (passMask != CONFIG_CONTENT)
        return;
    // Here the position is the code, and it has to agree with ObjectiveCode: "Aid" is at 8 and
    // "Base" at 10. The last name has 12, so one more would get 13, which is OBJECTIVE_NONE.
    static const char* const NAMES[] = {"Eliminate", "Activate", "Spot",  "Capture", "Destroy", "Rescue", "Recover",
                                        "Protect",   "Aid",      "Steal", "Base",    "Kill",    "Reach"};
    for (size_t k = 0; k < std::size(NAMES); ++k) {
        if (name == NAMES[k]) {
            objectiveCode = int(k);
            return;
        }
    }
}

const olk::CLocString& CObjectiveRecord::GetObjectiveText()
{
    // A filled key means the text was already looked up, so a change of id without a load keeps
    // the old text. The reference returned is to the row's own member and ends with the row.
    if (objectiveText.GetKey().IsEmpty())
        itemsvc::TranslateNumbered(objectiveText, id, "TEXT", "Objective");
    return objectiveText;
}

const olk::CLocString& CObjectiveRecord::GetFailText()
{
    if (failText.GetKey().IsEmpty())
        itemsvc::TranslateNumbered(failText, id, "FAIL", "Objective");
    return failText;
}

const olk::CLocString& CObjectiveRecord::GetBriefingText(int originId, int variant)
{
    // Computed unsigned: ids from a file may be anything, and the number only forms a key.
    int number = int(unsigned(originId) * 100u + unsigned(id) + (variant != 1 ? 50u : 0u));
    itemsvc::TranslateNumbered(briefingText, number, "BRIEFING", "Briefing");
    return briefingText;
}

int COrigObjectRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    // Only the two names belong to the record; the codes beside them are neither read nor written
    // here.
    form.Str("_origin_name", originName).Str("_objective_name", objectiveName);
    return form.Close();
}

int COtrsRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Str("_origin_name", originName)
        .Str("_envirtype_name", envirTypeName)
        .Str("_race_name", raceName)
        .Str("_friend_squad_name", friendSquadName)
        .Str("_foe1_squad_name", foe1SquadName)
        .Str("_foe2_squad_name", foe2SquadName);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void COtrsRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // The name is replaced in the member that is also saved, so a later save writes the new one.
    // The friendly and second enemy squads are not renamed.
    if (foe1SquadName == "Wargot defense")
        foe1SquadName = "Wargot Myrmecol defense";
}

void CMissionEnvirRecord::OnTableLoaded(std::vector<CMissionEnvirRecord>& rows, int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // The row's own LoadSave leaves the type alone, so a row that has not been through this loop
    // still has its initial 9.
    for (CMissionEnvirRecord& row : rows)
        row.envirType = GetEnvirType(row.typeName);
}
