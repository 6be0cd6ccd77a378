/*
 * Loads and releases the models that base records refer to, and finds records by their names.
 * Every release of a record's models ends in ReleaseBaseModel, which nulls the reference, so a
 * repeated release passes over it. The lookups scan the records in order and hand back indices,
 * which callers use to reach the record.
 */
#include "game/globe/bases/BaseConfigTables.h"

#include "game/items/ItemServices.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/BasicOglWnd.h"
#include "olk/LogFacility.h"

namespace {
// One static object, because the name getters return a reference that must outlive the call.
const olk::CAString& EmptyText()
{
    static const olk::CAString empty;
    return empty;
}

// The effect id of "defaultColor" in the main window's program manager; -1 without one.
int DefaultColourEffect()
{
    // Each link may be absent: no application, a main window of another class, or no program
    // manager. All of these end in -1, which the caller takes as no effect to add.
    BasicApp* app = GetApp();
    auto* window = app ? dynamic_cast<BasicOglWnd*>(app->GetMainWnd()) : nullptr;
    ProgramManager* programs = window ? window->GetProgramManager() : nullptr;
    return programs ? programs->GetEffectId("defaultColor") : -1;
}
}   // namespace

BasicModelBase* LoadBaseModel(const olk::CAString& fileName, bool defaultColour)
{
    if (!itemsvc::LoadAllResources() || fileName == "")
        return nullptr;
    BasicModelBase* model = itemsvc::LoadModel(fileName.c_str());
    // A model that did not load gets no effect.
    if (model && defaultColour) {
        const int effect = DefaultColourEffect();
        // Only a DummyModel takes the effect; a model of another class is still returned, just
        // without it.
        if (auto* dummy = dynamic_cast<DummyModel*>(model); dummy && effect >= 0)
            dummy->AddEffectToMaterials(effect);
    }
    return model;
}

// Takes the pointer by reference so that the caller's own copy becomes null.
void ReleaseBaseModel(BasicModelBase*& model)
{
    if (model)
        itemsvc::ReleaseModel(model);
    model = nullptr;
}

const olk::CAString& SubSlot::GetStateModelName(int state) const
{
    // Checked before indexing, so both -1 and 6 are reported and never reach the array.
    if (state < 0 || state >= STATE_COUNT) {
        OLK_REPORT("invalid slot state identifier");
        return EmptyText();
    }
    return state_model_names[state];
}

void SubSlot::ReleaseModels()
{
    // The loop variable is a reference to the array element; a plain pointer copy would be nulled
    // instead and leave the array pointing at released models.
    for (BasicModelBase*& model : state_models)
        ReleaseBaseModel(model);
    ReleaseBaseModel(dummy_model);
}

const olk::CAString& SubGround::GetModelName(int index) const
{
    return index == 0 || index == 1 ? model_names[index] : EmptyText();
}

void SubGround::ReleaseModels()
{
    for (BasicModelBase*& model : models)
        ReleaseBaseModel(model);
}

// The pointers here are the members ending in _ref; model and dummy_model are file names, unlike
// SubSlot, where dummy_model is the pointer.
void SubBFS::ReleaseModels()
{
    ReleaseBaseModel(model_ref);
    ReleaseBaseModel(dummy_model_ref);
}

const olk::CAString& SubBase_Type::GetFenceModelName(int index) const
{
    return index == 0 || index == 1 ? fence_model_names[index] : EmptyText();
}

const olk::CAString& SubBase_Type::GetRailModelName(int variant) const
{
    // Every variant other than 1, negative ones included, falls to the wall rail.
    return variant == 1 ? railtrack : wall_rail;
}

bool SubBase_Type::IsPort() const
{
    return name == "port_large" || name == "port_small";
}

void SubBase_Type::ReleaseModels()
{
    for (BasicModelBase*& model : fence_models)
        ReleaseBaseModel(model);
    ReleaseBaseModel(railtrack_model);
}

void SubDefence_Up::ReleaseModels()
{
    ReleaseBaseModel(model_ref);
}

// Both names must match in the same record, and the first such record wins.
int CSlotTable::FindByNames(const char* slotTypeName, const char* buildSlotName) const
{
    for (int i = 0; i < size(); ++i) {
        const SubSlot& slot = records[static_cast<std::size_t>(i)];
        if (slot._slot_type_name == slotTypeName && slot._build_slot_name == buildSlotName)
            return i;
    }
    return -1;
}

int CGroundTable::FindByNames(const char* environName, const char* baseTypeName) const
{
    for (int i = 0; i < size(); ++i) {
        const SubGround& ground = records[static_cast<std::size_t>(i)];
        if (ground._environ_name == environName && ground._base_type_name == baseTypeName)
            return i;
    }
    return -1;
}

void CSlotInBaseTable::ListForBaseType(const char* baseTypeName, std::vector<int>& out) const
{
    // Emptied first, so a base type without slots leaves an empty list.
    out.clear();
    for (int i = 0; i < size(); ++i)
        if (records[static_cast<std::size_t>(i)]._base_type_name == baseTypeName)
            out.push_back(i);
}

// The building name comes first; swapped arguments still compile, as both are plain texts, but are
// compared with the wrong fields.
int CBFSTable::FindByNames(const char* buildingName, const char* slotTypeName) const
{
    for (int i = 0; i < size(); ++i) {
        const SubBFS& bfs = records[static_cast<std::size_t>(i)];
        if (bfs._building_name == buildingName && bfs._slot_type_name == slotTypeName)
            return i;
    }
    return -1;
}
