// Model files (models, dummy models, their meshes, helpers and materials) in text and binary form,
// loaded by the model manager from the global archive and released again.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"

#include <string>

// Puts each input into the archive as a model file, loads it through one long-lived set of
// managers and releases whatever model comes back. TheManagers builds that set on its first call
// and the inputs share it, so a model left unreleased would carry over into later ones. WriteSeeds
// joins the same mesh and material text into a dummy model and a plain model.
FUZZ_HARNESS_START()

namespace {

const std::string MESH = "MESH a FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 "
                         "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 0 1 2 END_OF_GROUP 0 END_OF_MESH a\r\n";
const std::string MATERIALS = "MATERIAL_LIST MATERIAL 0 red END_OF_MATERIAL MATERIAL 1 blue END_OF_MATERIAL "
                              "END_OF_MATERIAL_LIST\r\n";

// The managers a window gives its models; materials without textures need no GL context.
struct Managers
{
    Managers()
    {
        VertexArrayManager::SetCurrent(&arrays);
        MeshAnim::RegisterWithMeshManager();
    }
    VertexArrayManager arrays;
    TextureManager textures{false, false, 1};
    // Members are built in the order they are declared, so a manager must stand below those whose
    // addresses it takes: textures before animations, animations and programs before materials,
    // and models last.
    TexAnimManager animations{&textures};
    ProgramManager programs;
    MaterialManager materials{&animations, &programs};
    SimpleMaterialList simple;
    MeshManager meshes;
    ModelManager models{&materials, &simple, &meshes, 1.0f};
};

Managers& TheManagers()
{
    // Allocated once and never deleted, so the addresses handed between the managers stay valid
    // until the process ends.
    static Managers* managers = new Managers;
    return *managers;
}

} // namespace

FUZZ_HARNESS_PREPARE([] { TheManagers(); })

static void WriteSeeds()
{
    fuzzsupport::WriteFile("dummy.txt", "DUMMY_MODEL d\r\n" + MATERIALS +
                                            "MATERIAL_TABLE MESH 0 USES 1 END_OF_MATERIAL_TABLE\r\n"
                                            "HELPER h TYPE 0 END_OF_HELPER h\r\n" + MESH + "END_OF_MODEL\r\n");
    // The mesh text goes in twice, giving this seed two meshes with the same name, a.
    fuzzsupport::WriteFile("model.txt", "MODEL m\r\n" + MATERIALS + MESH + MESH + "END_OF_MODEL\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Managers& managers = TheManagers();
    fuzzsupport::PutArchiveFile("model.mdl", data, size);
    BasicModelBase* model = managers.models.Load("model.mdl", false);
    if (model)
        managers.models.ReleaseModel(model, true);
    return 0;
}
