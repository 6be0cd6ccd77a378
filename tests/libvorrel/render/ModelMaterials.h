#pragma once

// The two material lists a window gives its models: the material manager for models and the simple
// material list for dummy models, with the managers the material manager draws on. Materials without
// textures need no GL context; textured ones need a current one.

#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureManager.h"

class GLExtensions;

class ModelMaterials
{
public:
    explicit ModelMaterials(const GLExtensions* extensions = nullptr);

    int FindByName(const char* name) const;   // the material manager's id, -1 when none
    int GetRefCount(int id) const;             // -1 for no entry
    int GetMaterialCount() const;              // the material manager's entries, the empty one too

    TextureManager textures{false, false, 1};
    TexAnimManager animations{&textures};
    ProgramManager programs;
    MaterialManager materials{&animations, &programs};
    SimpleMaterialList simple;
};
