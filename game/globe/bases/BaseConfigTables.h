#pragma once

// The base-side configuration tables a strategic base is assembled from: slot types per build-slot
// variant, grounds, the slots of each base type, how buildings look in slot types, base types,
// defence upgrades and defence posts. Read once like the globe's other tables; lookups compare
// names exactly and give -1 when nothing matches. When the option "loadall" is on, records load
// their models after reading; the holders release those model references before the records go.
// Main thread.

#include "game/globe/world/GeoConfigTables.h"
#include "olk/CAString.h"

#include <vector>

class BasicModelBase;
class CMDSStream;

// Slot kinds from a slot type's name.
enum BaseSlotKind
{
    SLOT_TERMINAL = 0,
    SLOT_PORT_SMALL = 1,
    SLOT_PORT_LARGE = 2,
    SLOT_OTHER = 3,
};

struct SubSlot
{
    static constexpr int STATE_COUNT = 6;   // empty, in progress, select, in-progress select, full, full select

    CMDSStream* stream = nullptr;
    int slot_type_id = -1;
    int build_slot_id = -1;
    olk::CAString _slot_type_name;
    olk::CAString _build_slot_name;
    int slot_kind = SLOT_OTHER;
    olk::CAString state_model_names[STATE_COUNT];
    BasicModelBase* state_models[STATE_COUNT] = {};   // not owned: released by the table
    olk::CAString dummy;
    BasicModelBase* dummy_model = nullptr;

    // A state outside 0..5 is reported and gives the empty text.
    const olk::CAString& GetStateModelName(int state) const;
    void ReleaseModels();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

struct SubGround
{
    CMDSStream* stream = nullptr;
    int environ_id = -1;
    int base_type_id = -1;
    olk::CAString _environ_name;
    olk::CAString _base_type_name;
    olk::CAString model_names[2];   // before and after the base is ready
    BasicModelBase* models[2] = {};

    const olk::CAString& GetModelName(int index) const;   // index 0 or 1; else the empty text
    void ReleaseModels();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

struct SubSlot_In_Base
{
    CMDSStream* stream = nullptr;
    int base_type_id = -1;
    int slot_type_id = -1;
    olk::CAString helper;
    olk::CAString text;
    olk::CAString _base_type_name;
    olk::CAString _slot_type_name;

    void ReleaseModels() {}
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

struct SubBFS
{
    CMDSStream* stream = nullptr;
    int building_id = -1;
    int slot_type_id = -1;
    olk::CAString model;
    olk::CAString dummy_model;
    BasicModelBase* model_ref = nullptr;
    BasicModelBase* dummy_model_ref = nullptr;
    olk::CAString _building_name;
    olk::CAString _slot_type_name;

    void ReleaseModels();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

struct SubBase_Type
{
    SubBase_Type() { wall_rail = "strategic/models/bases/grounds/fence/wall_rail.txt"; }

    CMDSStream* stream = nullptr;
    int id = -1;
    olk::CAString name;
    int n_slots = 0;
    olk::CAString fence_model_names[2];   // while building, complete
    BasicModelBase* fence_models[2] = {};
    olk::CAString railtrack;
    BasicModelBase* railtrack_model = nullptr;
    olk::CAString wall_rail;   // not read from the file

    const olk::CAString& GetFenceModelName(int index) const;   // index 0 or 1; else the empty text
    const olk::CAString& GetRailModelName(int variant) const;  // railtrack for 1, else wall_rail
    bool IsPort() const;
    void ReleaseModels();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

struct SubDefence_Up
{
    CMDSStream* stream = nullptr;
    int id = -1;
    olk::CAString name;
    int level = 0;
    olk::CAString model;
    BasicModelBase* model_ref = nullptr;

    void ReleaseModels();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

struct SubDefence_Post
{
    CMDSStream* stream = nullptr;
    int base_type = -1;
    olk::CAString _base_type_name;
    int defence = 0;
    int n_helpers = 0;

    void ReleaseModels() {}
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

// A table whose records hold model references: released record by record before the records go,
// on destruction and before a load replaces them. Not copyable (one owner of the references).
template <class Record>
class CModelTable : public CGeoConfigTable<Record>
{
public:
    CModelTable() = default;
    CModelTable(const CModelTable&) = delete;
    CModelTable& operator=(const CModelTable&) = delete;
    ~CModelTable() override { ReleaseModels(); }
    void ReleaseModels()
    {
        for (Record& record : this->records)
            record.ReleaseModels();
    }
};

class CSlotTable : public CModelTable<SubSlot>
{
public:
    int FindByNames(const char* slotTypeName, const char* buildSlotName) const;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

class CGroundTable : public CModelTable<SubGround>
{
public:
    int FindByNames(const char* environName, const char* baseTypeName) const;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

class CSlotInBaseTable : public CModelTable<SubSlot_In_Base>
{
public:
    void ListForBaseType(const char* baseTypeName, std::vector<int>& out) const;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

class CBFSTable : public CModelTable<SubBFS>
{
public:
    int FindByNames(const char* buildingName, const char* slotTypeName) const;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

class CBaseTypeTable : public CModelTable<SubBase_Type>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

class CDefenceUpTable : public CModelTable<SubDefence_Up>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

class CDefencePostTable : public CModelTable<SubDefence_Post>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int context);
};

// Models of the base records: a shared load when the option "loadall" is on (null otherwise, and
// for an empty or missing file); defaultColour gives the loaded model's materials the effect
// "defaultColor". Release clears the caller's reference.
BasicModelBase* LoadBaseModel(const olk::CAString& fileName, bool defaultColour);
void ReleaseBaseModel(BasicModelBase*& model);
