// The building catalogue's records: "Building" with "ListOfBuilding" and its "SubBuilding"
// elements, and the factory queue's "ManufactureItem". The configuration gives the template keys;
// a save game the active count and both queues. A type read whole with the configuration content
// alone derives its working values at once.
//
// The queues hold the research tree's technologies and the equipment table's items, which own
// them and save their state themselves. A queue entry is written as the full record of its object,
// but a load only takes the name that record carries ("researchTemplateStringId",
// "itemTemplateStringId") and queues the tree's or the table's object of that name once the whole
// list is read: the record read is scratch and nothing gets a second owner.

#include "game/globe/bases/CBuildingType.h"
#include "game/items/Equipment.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/economy/CResearch.h"

#include <memory>

using namespace reckey;

namespace {

// A "ManufactureItem" as a load reads it: the count and a scratch item template.
struct LoadedManufactureItem
{
    int count = 1;
    std::unique_ptr<Equipment> itemTemplate;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        if (!(mask & lsmState))
            return 0;
        RECORD_KEY(Open(flags, stream, "ManufactureItem", fieldName));
        RECORD_KEY(Int(flags, stream, "count", count));
        RECORD_KEY(LoadPointerField(flags, stream, "itemTemplate", itemTemplate, mask));
        return Close(flags, stream, "ManufactureItem");
    }
};

int SaveManufactureItem(int flags, CMDSStream* stream, CManufactureItem& entry, int mask)
{
    RECORD_KEY(Open(flags, stream, "ManufactureItem", ""));
    RECORD_KEY(Int(flags, stream, "count", entry.count));
    RECORD_KEY(SavePointerField(flags, stream, "itemTemplate", entry.item, mask));
    return Close(flags, stream, "ManufactureItem");
}

int SaveQueues(int flags, CMDSStream* stream, std::vector<CTechnology*>& research,
               std::vector<CManufactureItem>& manufacture, int mask)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    mdsrec::WriteContainerHead(*writer, "researchQueue", "PARRAY", research.size());
    writer->IncIndent();
    for (CTechnology* technology : research)
        SavePointerField(flags, stream, "", technology, mask);
    writer->DecIndent();
    mdsrec::WriteContainerCloser(*writer, "researchQueue", false);
    mdsrec::WriteContainerHead(*writer, "manufactureQueue", "ARRAY", manufacture.size());
    writer->IncIndent();
    for (CManufactureItem& entry : manufacture)
        SaveManufactureItem(flags, stream, entry, mask);
    writer->DecIndent();
    mdsrec::WriteContainerCloser(*writer, "manufactureQueue", false);
    return MDS_OK;
}

// Reads both queues into the type's waiting names; "PTR 0" entries name nothing and are left out.
int LoadQueues(int flags, CMDSStream* stream, CBuildingType& type, int mask)
{
    std::vector<std::unique_ptr<CTechnology>> research;
    const int researchResult = LoadPointerArrayField(flags, stream, "researchQueue", research, mask, true);
    for (const std::unique_ptr<CTechnology>& technology : research)
        if (technology)
            type.loadedResearch.push_back({technology->researchName, 1});
    RECORD_KEY(researchResult);
    std::vector<LoadedManufactureItem> manufacture;
    const int manufactureResult = LoadRecordArrayField(flags, stream, "manufactureQueue", manufacture, mask, true);
    for (const LoadedManufactureItem& entry : manufacture)
        if (entry.itemTemplate)
            type.loadedManufacture.push_back({entry.itemTemplate->name, entry.count});
    return manufactureResult;
}

}   // namespace

int CBuildingType::LoadSave(int flags, CMDSStream* s, const char* fieldName, int mask)
{
    if (flags & lsLoad) {
        // The queues' objects belong to the research tree and the equipment table: dropped here,
        // not destroyed.
        EmptyQueues();
        loadedResearch.clear();
        loadedManufacture.clear();
    }
    RECORD_KEY(Open(flags, s, "SubBuilding", fieldName));
    if (mask & lsmTemplate) {
        RECORD_KEY(TemplateKeys(flags, s));
    }
    if (mask & lsmState) {
        RECORD_KEY(Int(flags, s, "activeBuildingsCount", activeBuildingsCount));
        if (flags & lsLoad)
            RECORD_KEY(LoadQueues(flags, s, *this, mask));
        else if (flags & lsSave)
            RECORD_KEY(SaveQueues(flags, s, researchQueue, manufactureQueue, mask));
        else
            return MDS_NO_DIRECTION;
    }
    RECORD_KEY(Close(flags, s, "SubBuilding"));
    if ((flags & lsLoad) && mask == lsmTemplate)
        AfterConfigLoad(1);
    return 0;
}

int CBuildingType::TemplateKeys(int flags, CMDSStream* s)
{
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
    return Str(flags, s, "sound_unfinished", sound_unfinished);
}

// The same key twice: the configuration builds the list, a save game refreshes it by position.
int CBuildingTypes::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    const bool loading = (flags & lsLoad) != 0;
    RECORD_KEY(Open(flags, stream, "Building", fieldName));
    if (mask & lsmTemplate) {
        // The types the configuration load replaces give back their models and sounds first.
        if (loading)
            ReleaseResources();
        RECORD_KEY(LoadSaveRecordArrayField<CBuildingType>(flags, stream, "ListOfBuilding", *this, mask, true));
    }
    if (mask & lsmState) {
        int result = LoadSaveRecordArrayField<CBuildingType>(flags, stream, "ListOfBuilding", *this, mask, false);
        if (loading) {
            // What was read before a failure is queued all the same.
            for (CBuildingType& type : *this)
                if (!type.ResolveLoadedQueues(technologies) && result == 0)
                    result = MDS_ELEMENT_FAILED;
        }
        RECORD_KEY(result);
    }
    return Close(flags, stream, "Building");
}
