/*
 * Loads and saves the rows of the strategic and detection tables, with one field list serving both
 * directions. A LoadSave leaves at once unless the pass mask holds CONFIG_CONTENT; otherwise it
 * names its fields on a RecordForm and returns what Close gives. Resource, diplomacy and detection
 * constant rows also call OnLoaded after a load without failure and before Close, to turn texts
 * into codes or model handles. Those derived members are not among the named fields, so a load
 * rebuilds them from the texts.
 */
#include "game/configdb/tables/StrategicRecords.h"

#include "game/configdb/tables/NameTables.h"
#include "game/configdb/core/RecordForm.h"
#include "game/items/DetectionSense.h"

#include <iterator>

int CResourceRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    // A pass without the content bit counts as a success and touches neither the stream nor the
    // row.
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Str("strat_model", stratModel)
        .Str("icon", icon)
        .Str("strat_model_temp", stratModelTemp)
        .Str("icon_temp", iconTemp);
    // The whole chain is checked once, here, so that OnLoaded does not work on the texts of a
    // partly read row.
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded();
    return form.Close();
}

void CResourceRecord::OnLoaded()
{
    // No pass mask is tested here, so a load with the content bit plus others refreshes the kind
    // and the models too, unlike the diplomacy and detection constant rows.
    ParseResourceKind(name, resourceKind);
    stratModelHandle = LoadSharedModel(stratModel.c_str());
    iconHandle = LoadSharedModel(icon.c_str());
    stratModelTempHandle = LoadSharedModel(stratModelTemp.c_str());
    iconTempHandle = LoadSharedModel(iconTemp.c_str());
}

int CResearchItemRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Str("_res_item_name", resItemName).Str("_equip_item_name", equipItemName);
    return form.Close();
}

int CDiplomacyRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Flt("value", value);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CDiplomacyRecord::OnLoaded(int passMask)
{
    // CONFIG_CONTENT combined with another bit gets past the test in LoadSave, so the texts are
    // read, yet the code stays as it was.
    if (passMask != CONFIG_CONTENT)
        return;
    // The event names in code order, from 1.
    static const char* const NAMES[] = {
        "HR Accept Success",      "HR Accept Failure",        "HR Expire Success",
        "HR Expire Failure",      "Assault Capitol",          "Assault Resource",
        "Assault Other no propa", "Assault Other with propa", "Mat given own",
        "Mat given other",        "Mat taken own",            "Mat taken other",
        "Faction in combat",      "Faction dying",            "Other up no propa",
        "Other up with propa",    "Tech discovered",          "Building completed",
        "Spontaneous offer",      "Soldier dismissed"};
    for (size_t k = 0; k < std::size(NAMES); ++k) {
        if (name == NAMES[k]) {
            // The position gives the code: "HR Accept Success" at 0 becomes 1, "Assault Capitol"
            // at 4 becomes 5 and "Soldier dismissed" at 19 becomes 20, which is
            // DIPLOMACY_SOLDIER_DISMISSED. A name inserted in the middle would shift the codes
            // after it.
            diplomacyCode = int(k) + DIPLOMACY_HR_ACCEPT_SUCCESS;
            return;
        }
    }
}

int CConstantRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Flt("value", value);
    return form.Close();
}

int CDetTypeRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name);
    return form.Close();
}

int CDetConstRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Str("dettype_name", dettypeName)
        .Str("detection", detection)
        .Str("daytime", daytime)
        .Int("basic_distance", basicDistance)
        .Int("run_angle_full", runAngleFull)
        .Int("run_angle_falloff", runAngleFalloff)
        .Int("walk_angle_full", walkAngleFull)
        .Int("walk_angle_falloff", walkAngleFalloff)
        .Int("stand_angle_full", standAngleFull)
        .Int("stand_angle_falloff", standAngleFalloff);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CDetConstRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // The kind is assigned from a return value, so a load always overwrites the earlier one, while
    // the two codes below may keep theirs.
    detTypeKind = GetDetectionKind(dettypeName);
    ParseDetectionSense(detection, detectionCode);
    if (daytime == "Day")
        daytimeCode = DAYTIME_DAY;
    else if (daytime == "Night")
        daytimeCode = DAYTIME_NIGHT;
}
