// A SCENE file as the archive holds it, text or binary, read by a fresh scene inside the returning
// scope; its material file "fuzz.mat", an optimized-mesh file "fuzz.optm" and the particle file
// "fire.prt" sit beside it, and a particle manager makes the systems of particle nodes. A scene that
// reads is saved again in both forms, which writes its files into the scratch folder.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const MATERIALS = "#!TXT#\r\nEND_OF_ALL_MATERIALS\r\n";
const char* const MESHES =
    "#!TXT#\r\nOPTIMIZED_MESHES_ARRAY OPTIMIZED_MESH MAT_ID_REF -1 MESH \"tri\" FIXED_VERTEX_ATTRIBS 1 3 "
    "VERTS 3 0 0 0 10 0 0 0 10 0 PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 0 1 2 END_OF_GROUP 0 "
    "END_OF_MESH \"tri\" END_OF_OPTIMIZED_MESH END_OF_OPTIMIZED_MESHES_ARRAY\r\n";
const char* const PARTICLES =
    "PARTICLE \"\"\r\n  END_TIME_MS 2000\r\n  NUM_OF_PARTICLES 6\r\n  LIFE_TIME 500\r\nEND_OF_PARTICLE\r\n";

void PutSidecars()
{
    static bool done = false;
    if (done)
        return;
    fuzzsupport::PutArchiveFile("fuzz.mat", std::string(MATERIALS));
    fuzzsupport::PutArchiveFile("fuzz.optm", std::string(MESHES));
    fuzzsupport::PutArchiveFile("fire.prt", std::string(PARTICLES));
    static ParticleManager particles(nullptr, &GetParticleFactory());
    SceneResources resources;
    resources.particles = &particles;
    SceneResources::Install(&resources);
    done = true;
}

} // namespace

// The seed is the scene test's fixture (scripts/fuzz copies it).
static void WriteSeeds()
{
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PutSidecars();
    fuzzsupport::PutArchiveFile("fuzz.scn", data, size);
    olk::CAssertReturnScope returning;
    UScene scene;
    if (scene.Load("fuzz.scn", nullptr) != 0)
        return 0;
    scene.Save("out.scn", false, nullptr);
    scene.Save("out.scn", true, nullptr);
    return 0;
}
