// The building catalogue's records: "Building" with "ListOfBuilding" and its "SubBuilding"
// elements, configuration content (the state keys of a save are not read or written yet). A type
// read whole with the configuration content alone derives its working values at once.

#include "game/globe/CBuildingType.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int CBuildingType::LoadSave(int flags, CMDSStream* s, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, s, "SubBuilding", fieldName));
    RECORD_KEY(Int(flags, s, "id", id));
    RECORD_KEY(Str(flags, s, "name", name));
    RECORD_KEY(Int(flags, s, "race", race));
    RECORD_KEY(Str(flags, s, "type", type));
    RECORD_KEY(Int(flags, s, "intrinsic", intrinsic));
    RECORD_KEY(Str(flags, s, "_technology_name", _technology_name));
    RECORD_KEY(Str(flags, s, "_race_name", _race_name));
    RECORD_KEY(Str(flags, s, "icon", icon));
    RECORD_KEY(Str(flags, s, "thumbnail", thumbnail));
    RECORD_KEY(Str(flags, s, "geomodel", geomodel));
    RECORD_KEY(Int(flags, s, "cost_hum", cost_hum));
    RECORD_KEY(Int(flags, s, "cost_cyb", cost_cyb));
    RECORD_KEY(Int(flags, s, "cost_psi", cost_psi));
    RECORD_KEY(Int(flags, s, "prod_hum", prod_hum));
    RECORD_KEY(Int(flags, s, "prod_cyb", prod_cyb));
    RECORD_KEY(Int(flags, s, "prod_psi", prod_psi));
    RECORD_KEY(Int(flags, s, "time", time));
    RECORD_KEY(Int(flags, s, "unit_max", unit_max));
    RECORD_KEY(Int(flags, s, "unit_type", unit_type));
    RECORD_KEY(Str(flags, s, "_unit_type_name", _unit_type_name));
    RECORD_KEY(Int(flags, s, "unit_time", unit_time));
    RECORD_KEY(Int(flags, s, "unit_str", unit_str));
    RECORD_KEY(Int(flags, s, "add_knowledge", add_knowledge));
    RECORD_KEY(Int(flags, s, "req_knowledge", req_knowledge));
    RECORD_KEY(Int(flags, s, "pers_resist", pers_resist));
    RECORD_KEY(Flt(flags, s, "mine_hum", mine_hum));
    RECORD_KEY(Flt(flags, s, "mine_cyb", mine_cyb));
    RECORD_KEY(Flt(flags, s, "mine_psi", mine_psi));
    RECORD_KEY(Str(flags, s, "sound", sound));
    RECORD_KEY(Str(flags, s, "sound_unfinished", sound_unfinished));
    RECORD_KEY(Close(flags, s, "SubBuilding"));
    if ((flags & lsLoad) && mask == lsmTemplate)
        AfterConfigLoad(1);
    return 0;
}

int CBuildingTypes::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "Building", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField<CBuildingType>(flags, stream, "ListOfBuilding", *this, mask, true));
    return Close(flags, stream, "Building");
}
