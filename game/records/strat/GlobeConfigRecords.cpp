// The records of the globe's configuration tables: "Country", "TerNeighbor", "Environ" and
// "Camera" with their "Sub..." elements (configuration content only), and the areas' "Territory"
// with "SubTerritory" and "ResourceInfo" (the file's keys and the game state). The keys are read
// by position, so one out of order ends the table with its mismatch code.

#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/items/ItemServices.h"
#include "game/records/strat/RecordKeys.h"

#include <cstring>

using namespace reckey;

// Reads and writes the globe's configuration tables and its areas, with the same method serving
// both directions. The configuration elements pass their keys as a lambda to TemplateRecord, and
// ResourceInfo does the same with StateRecord, so the framing of the record stays in those
// helpers. SubTerritory and CGeoAreas open and close their records themselves, because the mask
// decides which of two parts they carry. Values that are not keys, such as a translated name or a
// default mark, are derived on load after the keys they depend on.
int SubCountry::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return TemplateRecord(*this, flags, s, "SubCountry", fieldName, context, [&] {
        RECORD_KEY(Int(flags, s, "id", id));
        RECORD_KEY(Str(flags, s, "name", name));
        RECORD_KEY(Str(flags, s, "capitol", capitol));
        RECORD_KEY(Int(flags, s, "base_type", base_type));
        RECORD_KEY(Int(flags, s, "environ", environ));
        RECORD_KEY(Str(flags, s, "_base_type_name", _base_type_name));
        RECORD_KEY(Str(flags, s, "_environ_name", _environ_name));
        RECORD_KEY(Str(flags, s, "map", map));
        // The translated name is not stored; it is built from the id, so this must follow the "id"
        // key. A key that fails leaves the lambda first, and the name stays as it was.
        if (flags & lsLoad)
            itemsvc::TranslateNumbered(localized_name, id, "NAME", "Country");
        return 0;
    });
}

int SubTerNeighbor::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return TemplateRecord(*this, flags, s, "SubTerNeighbor", fieldName, context, [&] {
        RECORD_KEY(Str(flags, s, "ter1", ter1));
        // The last key's code is the lambda's own result, so a failure here reaches TemplateRecord
        // just as one from RECORD_KEY does.
        return Str(flags, s, "ter2", ter2);
    });
}

int SubEnviron::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return TemplateRecord(*this, flags, s, "SubEnviron", fieldName, context, [&] {
        RECORD_KEY(Int(flags, s, "id", id));
        RECORD_KEY(Str(flags, s, "name", name));
        RECORD_KEY(Int(flags, s, "build_slot", build_slot));
        return Str(flags, s, "_build_slot_name", _build_slot_name);
    });
}

int SubCamera::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return TemplateRecord(*this, flags, s, "SubCamera", fieldName, context, [&] {
        RECORD_KEY(Int(flags, s, "id", id));
        RECORD_KEY(Str(flags, s, "name", name));
        RECORD_KEY(Str(flags, s, "path", path));
        RECORD_KEY(Int(flags, s, "dynamic", dynamic));
        // The mark is not a key of the record. It is set only on a load with context 1 and an
        // exact, case-sensitive match of the name read above; nothing here clears it again.
        if ((flags & lsLoad) && context == 1 && std::strcmp(name.c_str(), "EventDefault") == 0)
            is_default_event = true;
        return 0;
    });
}

// The tables get their record from this macro, with the string as the record name; their elements
// are the "Sub..." records above.
CONFIG_TABLE_RECORD(CCountryTable, "Country")
CONFIG_TABLE_RECORD(CTerNeighborTable, "TerNeighbor")
CONFIG_TABLE_RECORD(CGeoEnvironTable, "Environ")
CONFIG_TABLE_RECORD(CCameraTable, "Camera")

int ResourceInfo::LoadSave(int flags, CMDSStream* s, const char* fieldName, int mask)
{
    return StateRecord(flags, s, "ResourceInfo", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, s, "avail", avail));
        RECORD_KEY(Int(flags, s, "type", type));
        return Int(flags, s, "quantity", quantity);
    });
}

int SubTerritory::LoadSave(int flags, CMDSStream* s, const char* fieldName, int mask)
{
    // The mask is not tested before opening, so the record is opened and closed even when neither
    // part is wanted.
    RECORD_KEY(Open(flags, s, "SubTerritory", fieldName));
    // The two parts are tested separately. A mask with both bits passes the configuration keys
    // first and the state keys after them, inside one record.
    if (mask & lsmTemplate) {
        RECORD_KEY(Int(flags, s, "id", id));
        RECORD_KEY(Str(flags, s, "text_id", text_id));
        RECORD_KEY(Int(flags, s, "country", country));
        RECORD_KEY(Int(flags, s, "owner", owner));
        RECORD_KEY(Str(flags, s, "climate", climate));
        RECORD_KEY(Str(flags, s, "_country_name", _country_name));
        RECORD_KEY(Str(flags, s, "_owner_name", _owner_name));
    }
    if (mask & lsmState) {
        RECORD_KEY(Bool(flags, s, "conectivityMark", conectivityMark));
        RECORD_KEY(Bool(flags, s, "linkCheck", linkCheck));
        RECORD_KEY(Int(flags, s, "areaeOwner", areaeOwner));
        RECORD_KEY(Int(flags, s, "areaState", areaState));
        RECORD_KEY(Flt(flags, s, "mutantThreat", mutantThreat));
        RECORD_KEY(Flt(flags, s, "lastCultistAttack", lastCultistAttack));
        RECORD_KEY(Int(flags, s, "playerInfluence", playerInfluence));
        RECORD_KEY(Int(flags, s, "cultistsInfluence", cultistsInfluence));
        RECORD_KEY(Int(flags, s, "starghostsInfluence", starghostsInfluence));
        RECORD_KEY(Int(flags, s, "mutantInfluence", mutantInfluence));
        RECORD_KEY(Int(flags, s, "pmd", pmd));
        RECORD_KEY(Int(flags, s, "pmc", pmc));
        RECORD_KEY(Flt(flags, s, "networkDamage", networkDamage));
        RECORD_KEY(IntArray(flags, s, "missionSlots", missionSlots, true));
        RECORD_KEY(Int(flags, s, "resourceYield", resourceYield));
        // The resources get the whole mask, not just the state bit, and differ in the stream by
        // their field names.
        RECORD_KEY(permanentResource.LoadSave(flags, s, "permanentResource", mask));
        RECORD_KEY(temporaryResource.LoadSave(flags, s, "temporaryResource", mask));
    }
    RECORD_KEY(Close(flags, s, "SubTerritory"));
    // Close is checked here instead of being returned, so that AfterLoad runs only on a record
    // read to its end. It runs after a configuration load as well as after a state load.
    if (flags & lsLoad)
        AfterLoad();
    return 0;
}

// The same key twice: the configuration builds the list, a save game refreshes it by position.
int CGeoAreas::LoadSave(int flags, CMDSStream* s, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, s, "Territory", fieldName));
    if (mask & lsmTemplate)
        RECORD_KEY(LoadSaveRecordArrayField<SubTerritory>(flags, s, "ListOfTerritory", *this, mask, true));
    // Must stay behind the configuration pass: with both bits set, it refreshes the elements that
    // pass has just built. Each pass hands down the whole mask, so every area then carries both of
    // its parts twice.
    if (mask & lsmState)
        RECORD_KEY(LoadSaveRecordArrayField<SubTerritory>(flags, s, "ListOfTerritory", *this, mask, false));
    return Close(flags, s, "Territory");
}
