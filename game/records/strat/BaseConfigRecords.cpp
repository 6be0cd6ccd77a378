// The records of the base configuration tables: "Slot", "Ground", "Slot_In_Base", "BFS",
// "Base_Type", "Defence_Up" and "Defence_Post" with their "Sub..." elements. Configuration content
// only; keys are read in the file's order (for slots, grounds and defence posts not the order of
// the members). Models load after a record was read whole, so that a failed element holds none.

#include "game/globe/BaseConfigTables.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

namespace {
template <class Table>
int LoadSaveModelTable(Table& table, int flags, CMDSStream* stream, const char* fieldName, int context,
                       const char* tableName, const char* arrayName)
{
    if (!(context & lsmTemplate))
        return 0;
    table.stream = stream;
    // The records a load replaces give their models back first.
    if (flags & lsLoad)
        table.ReleaseModels();
    RECORD_KEY(Open(flags, stream, tableName, fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, arrayName, table.records, context, true));
    RECORD_KEY(Close(flags, stream, tableName));
    table.stream = nullptr;
    return 0;
}

int SlotKindOf(const olk::CAString& name)
{
    if (name == "Terminal")
        return SLOT_TERMINAL;
    if (name == "Port_small")
        return SLOT_PORT_SMALL;
    if (name == "Port_large")
        return SLOT_PORT_LARGE;
    return SLOT_OTHER;
}
}   // namespace

int SubSlot::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    if (!(context & lsmTemplate))
        return 0;
    stream = s;
    RECORD_KEY(Open(flags, s, "SubSlot", fieldName));
    RECORD_KEY(Int(flags, s, "slot_type_id", slot_type_id));
    RECORD_KEY(Int(flags, s, "build_slot_id", build_slot_id));
    RECORD_KEY(Str(flags, s, "empty", state_model_names[0]));
    RECORD_KEY(Str(flags, s, "in_progress", state_model_names[1]));
    RECORD_KEY(Str(flags, s, "dummy", dummy));
    RECORD_KEY(Str(flags, s, "select", state_model_names[2]));
    RECORD_KEY(Str(flags, s, "ip_select", state_model_names[3]));
    RECORD_KEY(Str(flags, s, "full", state_model_names[4]));
    RECORD_KEY(Str(flags, s, "full_select", state_model_names[5]));
    RECORD_KEY(Str(flags, s, "_slot_type_name", _slot_type_name));
    RECORD_KEY(Str(flags, s, "_build_slot_name", _build_slot_name));
    RECORD_KEY(Close(flags, s, "SubSlot"));
    if (flags & lsLoad) {
        slot_kind = SlotKindOf(_slot_type_name);
        ReleaseModels();
        for (int i = 0; i < STATE_COUNT; ++i)
            state_models[i] = LoadBaseModel(state_model_names[i], true);
        dummy_model = LoadBaseModel(dummy, false);
    }
    stream = nullptr;
    return 0;
}

int SubGround::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    if (!(context & lsmTemplate))
        return 0;
    stream = s;
    RECORD_KEY(Open(flags, s, "SubGround", fieldName));
    RECORD_KEY(Int(flags, s, "environ_id", environ_id));
    RECORD_KEY(Int(flags, s, "base_type_id", base_type_id));
    RECORD_KEY(Str(flags, s, "model_empty", model_names[0]));
    RECORD_KEY(Str(flags, s, "model_ready", model_names[1]));
    RECORD_KEY(Str(flags, s, "_environ_name", _environ_name));
    RECORD_KEY(Str(flags, s, "_base_type_name", _base_type_name));
    RECORD_KEY(Close(flags, s, "SubGround"));
    if (flags & lsLoad) {
        ReleaseModels();
        for (int i = 0; i < 2; ++i)
            models[i] = LoadBaseModel(model_names[i], false);
    }
    stream = nullptr;
    return 0;
}

int SubSlot_In_Base::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    if (!(context & lsmTemplate))
        return 0;
    stream = s;
    RECORD_KEY(Open(flags, s, "SubSlot_In_Base", fieldName));
    RECORD_KEY(Int(flags, s, "base_type_id", base_type_id));
    RECORD_KEY(Int(flags, s, "slot_type_id", slot_type_id));
    RECORD_KEY(Str(flags, s, "helper", helper));
    RECORD_KEY(Str(flags, s, "text", text));
    RECORD_KEY(Str(flags, s, "_base_type_name", _base_type_name));
    RECORD_KEY(Str(flags, s, "_slot_type_name", _slot_type_name));
    RECORD_KEY(Close(flags, s, "SubSlot_In_Base"));
    stream = nullptr;
    return 0;
}

int SubBFS::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    if (!(context & lsmTemplate))
        return 0;
    stream = s;
    RECORD_KEY(Open(flags, s, "SubBFS", fieldName));
    RECORD_KEY(Int(flags, s, "building_id", building_id));
    RECORD_KEY(Int(flags, s, "slot_type_id", slot_type_id));
    RECORD_KEY(Str(flags, s, "model", model));
    RECORD_KEY(Str(flags, s, "dummy_model", dummy_model));
    RECORD_KEY(Str(flags, s, "_building_name", _building_name));
    RECORD_KEY(Str(flags, s, "_slot_type_name", _slot_type_name));
    RECORD_KEY(Close(flags, s, "SubBFS"));
    if (flags & lsLoad) {
        ReleaseModels();
        model_ref = LoadBaseModel(model, true);
        dummy_model_ref = LoadBaseModel(dummy_model, false);
    }
    stream = nullptr;
    return 0;
}

int SubBase_Type::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    if (!(context & lsmTemplate))
        return 0;
    stream = s;
    RECORD_KEY(Open(flags, s, "SubBase_Type", fieldName));
    RECORD_KEY(Int(flags, s, "id", id));
    RECORD_KEY(Str(flags, s, "name", name));
    RECORD_KEY(Int(flags, s, "n_slots", n_slots));
    RECORD_KEY(Str(flags, s, "fence_in_progress", fence_model_names[0]));
    RECORD_KEY(Str(flags, s, "fence_completed", fence_model_names[1]));
    RECORD_KEY(Str(flags, s, "railtrack", railtrack));
    RECORD_KEY(Close(flags, s, "SubBase_Type"));
    if (flags & lsLoad) {
        ReleaseModels();
        for (int i = 0; i < 2; ++i)
            fence_models[i] = LoadBaseModel(fence_model_names[i], false);
        railtrack_model = LoadBaseModel(railtrack, false);
    }
    stream = nullptr;
    return 0;
}

int SubDefence_Up::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    if (!(context & lsmTemplate))
        return 0;
    stream = s;
    RECORD_KEY(Open(flags, s, "SubDefence_Up", fieldName));
    RECORD_KEY(Int(flags, s, "id", id));
    RECORD_KEY(Str(flags, s, "name", name));
    RECORD_KEY(Int(flags, s, "level", level));
    RECORD_KEY(Str(flags, s, "model", model));
    RECORD_KEY(Close(flags, s, "SubDefence_Up"));
    if (flags & lsLoad) {
        ReleaseModels();
        model_ref = LoadBaseModel(model, false);
    }
    stream = nullptr;
    return 0;
}

int SubDefence_Post::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    if (!(context & lsmTemplate))
        return 0;
    stream = s;
    RECORD_KEY(Open(flags, s, "SubDefence_Post", fieldName));
    RECORD_KEY(Int(flags, s, "base_type", base_type));
    RECORD_KEY(Int(flags, s, "defence", defence));
    RECORD_KEY(Int(flags, s, "n_helpers", n_helpers));
    RECORD_KEY(Str(flags, s, "_base_type_name", _base_type_name));
    RECORD_KEY(Close(flags, s, "SubDefence_Post"));
    stream = nullptr;
    return 0;
}

int CSlotTable::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return LoadSaveModelTable(*this, flags, s, fieldName, context, "Slot", "ListOfSlot");
}

int CGroundTable::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return LoadSaveModelTable(*this, flags, s, fieldName, context, "Ground", "ListOfGround");
}

int CSlotInBaseTable::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return LoadSaveModelTable(*this, flags, s, fieldName, context, "Slot_In_Base", "ListOfSlot_In_Base");
}

int CBFSTable::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return LoadSaveModelTable(*this, flags, s, fieldName, context, "BFS", "ListOfBFS");
}

int CBaseTypeTable::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return LoadSaveModelTable(*this, flags, s, fieldName, context, "Base_Type", "ListOfBase_Type");
}

int CDefenceUpTable::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return LoadSaveModelTable(*this, flags, s, fieldName, context, "Defence_Up", "ListOfDefence_Up");
}

int CDefencePostTable::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return LoadSaveModelTable(*this, flags, s, fieldName, context, "Defence_Post", "ListOfDefence_Post");
}
