// The records of the base configuration tables: "Slot", "Ground", "Slot_In_Base", "BFS",
// "Base_Type", "Defence_Up" and "Defence_Post" with their "Sub..." elements. Configuration content
// only; keys are read in the file's order (for slots, grounds and defence posts not the order of
// the members). Models load after a record was read whole, so that a failed element holds none;
// the tables give the models of the records a load replaces back first.

#include "game/globe/bases/BaseConfigTables.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

namespace {
// Matches the whole name, case included. Any other name, an empty one among them, gives
// SLOT_OTHER, so a new kind of slot needs its own line here.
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

// The keys are read and written in the order listed, and the order is part of the file format. The
// last callback works out what the file does not hold: the slot kind and the model references.
int SubSlot::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    auto keys = [&] {
        RECORD_KEY(Int(flags, s, "slot_type_id", slot_type_id));
        RECORD_KEY(Int(flags, s, "build_slot_id", build_slot_id));
        // The file's keys map to fixed indices of state_model_names: empty 0, in_progress 1,
        // select 2, ip_select 3, full 4, full_select 5. The dummy key sits between indices 1 and
        // 2, so these lines cannot become a plain loop.
        RECORD_KEY(Str(flags, s, "empty", state_model_names[0]));
        RECORD_KEY(Str(flags, s, "in_progress", state_model_names[1]));
        RECORD_KEY(Str(flags, s, "dummy", dummy));
        RECORD_KEY(Str(flags, s, "select", state_model_names[2]));
        RECORD_KEY(Str(flags, s, "ip_select", state_model_names[3]));
        RECORD_KEY(Str(flags, s, "full", state_model_names[4]));
        RECORD_KEY(Str(flags, s, "full_select", state_model_names[5]));
        RECORD_KEY(Str(flags, s, "_slot_type_name", _slot_type_name));
        return Str(flags, s, "_build_slot_name", _build_slot_name);
    };
    return TemplateRecord(*this, flags, s, "SubSlot", fieldName, context, keys, [&] {
        // The kind comes from the type's name, not from slot_type_id, so renaming a type in the
        // table changes how its slots are classed.
        slot_kind = SlotKindOf(_slot_type_name);
        // An element can be read over earlier contents; the models it holds are given back before
        // their references are overwritten.
        ReleaseModels();
        // state_models shares its indices with state_model_names, so the model of a state is found
        // under the same number as its name.
        for (int i = 0; i < STATE_COUNT; ++i)
            state_models[i] = LoadBaseModel(state_model_names[i], true);
        dummy_model = LoadBaseModel(dummy, false);
    });
}

// Index 0 is the model of the empty ground and index 1 that of the ready one, in the names and the
// loaded models alike.
int SubGround::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    auto keys = [&] {
        RECORD_KEY(Int(flags, s, "environ_id", environ_id));
        RECORD_KEY(Int(flags, s, "base_type_id", base_type_id));
        RECORD_KEY(Str(flags, s, "model_empty", model_names[0]));
        RECORD_KEY(Str(flags, s, "model_ready", model_names[1]));
        RECORD_KEY(Str(flags, s, "_environ_name", _environ_name));
        return Str(flags, s, "_base_type_name", _base_type_name);
    };
    return TemplateRecord(*this, flags, s, "SubGround", fieldName, context, keys, [&] {
        // Releasing comes first, as the loop below replaces both references.
        ReleaseModels();
        for (int i = 0; i < 2; ++i)
            models[i] = LoadBaseModel(model_names[i], false);
    });
}

// Holds ids and texts only, so there is no callback to load models afterwards.
int SubSlot_In_Base::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return TemplateRecord(*this, flags, s, "SubSlot_In_Base", fieldName, context, [&] {
        RECORD_KEY(Int(flags, s, "base_type_id", base_type_id));
        RECORD_KEY(Int(flags, s, "slot_type_id", slot_type_id));
        RECORD_KEY(Str(flags, s, "helper", helper));
        RECORD_KEY(Str(flags, s, "text", text));
        RECORD_KEY(Str(flags, s, "_base_type_name", _base_type_name));
        return Str(flags, s, "_slot_type_name", _slot_type_name);
    });
}

// Ties a building to a slot type and names the models for that pairing. The strings model and
// dummy_model come from the file; model_ref and dummy_model_ref are the loaded counterparts and
// are not written to it.
int SubBFS::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    auto keys = [&] {
        RECORD_KEY(Int(flags, s, "building_id", building_id));
        RECORD_KEY(Int(flags, s, "slot_type_id", slot_type_id));
        RECORD_KEY(Str(flags, s, "model", model));
        RECORD_KEY(Str(flags, s, "dummy_model", dummy_model));
        RECORD_KEY(Str(flags, s, "_building_name", _building_name));
        return Str(flags, s, "_slot_type_name", _slot_type_name);
    };
    return TemplateRecord(*this, flags, s, "SubBFS", fieldName, context, keys, [&] {
        ReleaseModels();
        // The two loads differ in their second argument: true for the building's model, as for the
        // slot states, and false for the dummy, as for the slot's dummy.
        model_ref = LoadBaseModel(model, true);
        dummy_model_ref = LoadBaseModel(dummy_model, false);
    });
}

// Fence index 0 is the fence in progress and index 1 the completed one. n_slots is taken as read
// and is not compared with the slot tables here.
int SubBase_Type::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    auto keys = [&] {
        RECORD_KEY(Int(flags, s, "id", id));
        RECORD_KEY(Str(flags, s, "name", name));
        RECORD_KEY(Int(flags, s, "n_slots", n_slots));
        RECORD_KEY(Str(flags, s, "fence_in_progress", fence_model_names[0]));
        RECORD_KEY(Str(flags, s, "fence_completed", fence_model_names[1]));
        return Str(flags, s, "railtrack", railtrack);
    };
    return TemplateRecord(*this, flags, s, "SubBase_Type", fieldName, context, keys, [&] {
        // Gives back the fence and track models of an earlier read before the new names are
        // loaded.
        ReleaseModels();
        for (int i = 0; i < 2; ++i)
            fence_models[i] = LoadBaseModel(fence_model_names[i], false);
        railtrack_model = LoadBaseModel(railtrack, false);
    });
}

// The id, name and level are plain values; model is the one key that leads to a loaded reference.
int SubDefence_Up::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    auto keys = [&] {
        RECORD_KEY(Int(flags, s, "id", id));
        RECORD_KEY(Str(flags, s, "name", name));
        RECORD_KEY(Int(flags, s, "level", level));
        return Str(flags, s, "model", model);
    };
    return TemplateRecord(*this, flags, s, "SubDefence_Up", fieldName, context, keys, [&] {
        ReleaseModels();
        model_ref = LoadBaseModel(model, false);
    });
}

// Needs no callback, since it names no models. The integer base_type is stored beside the readable
// _base_type_name, and nothing here checks that the two agree.
int SubDefence_Post::LoadSave(int flags, CMDSStream* s, const char* fieldName, int context)
{
    return TemplateRecord(*this, flags, s, "SubDefence_Post", fieldName, context, [&] {
        RECORD_KEY(Int(flags, s, "base_type", base_type));
        RECORD_KEY(Int(flags, s, "defence", defence));
        RECORD_KEY(Int(flags, s, "n_helpers", n_helpers));
        return Str(flags, s, "_base_type_name", _base_type_name);
    });
}

// Pairs each table class with its record name. The names belong to the file format and differ from
// the class names, as with CBaseTypeTable and Base_Type, so renaming a class must leave its string
// unchanged.
CONFIG_TABLE_RECORD(CSlotTable, "Slot")
CONFIG_TABLE_RECORD(CGroundTable, "Ground")
CONFIG_TABLE_RECORD(CSlotInBaseTable, "Slot_In_Base")
CONFIG_TABLE_RECORD(CBFSTable, "BFS")
CONFIG_TABLE_RECORD(CBaseTypeTable, "Base_Type")
CONFIG_TABLE_RECORD(CDefenceUpTable, "Defence_Up")
CONFIG_TABLE_RECORD(CDefencePostTable, "Defence_Post")
