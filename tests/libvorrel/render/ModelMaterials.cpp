/*
 * Sets up the managers that models need in tests and looks into the material manager by walking
 * its slots.
 */
#include "ModelMaterials.h"

ModelMaterials::ModelMaterials(const GLExtensions* extensions)
{
    textures.Init(extensions, 1);
}

int ModelMaterials::FindByName(const char* name) const
{
    // Slots can be empty, so FindEntry may give null; of two equal names the lower id wins.
    for (uint32_t id = 0; id < materials.GetSlotCount(); ++id) {
        const MaterialEntry* entry = materials.FindEntry(int(id));
        if (entry && entry->name == name)
            return int(id);
    }
    return -1;
}

int ModelMaterials::GetRefCount(int id) const
{
    const MaterialEntry* entry = materials.FindEntry(id);
    return entry ? entry->refCount : -1;
}

int ModelMaterials::GetMaterialCount() const
{
    int count = 0;
    for (uint32_t id = 0; id < materials.GetSlotCount(); ++id)
        if (materials.FindEntry(int(id)))
            ++count;
    return count;
}
