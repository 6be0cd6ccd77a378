// Mesh blocks (and, in the animated-mesh harness, skinned mesh blocks) in text and binary form, read
// from a keyword file of the global archive; a mesh that loads is saved again in both forms.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include <memory>
#include <string>

#ifndef FUZZ_MESH_TYPE
#define FUZZ_MESH_TYPE MeshBase
#endif

FUZZ_HARNESS_START()

namespace {

const char* const PLAIN_MESH =
    "\"quad\"\r\n"
    "FIXED_VERTEX_ATTRIBS 4 3 2 3 4\r\n"
    "VERTS 4\r\n"
    "0 0 0 0 0 0 0 1 1 0 0 1\r\n1 0 0 1 0 0 0 1 0 1 0 1\r\n1 1 0 1 1 0 0 1 0 0 1 1\r\n0 1 0 0 1 0 0 1 1 1 1 1\r\n"
    "PRIMITIVE_GEOMETRY_GROUPS 2\r\n"
    "GROUP 0 TYPE_LIST COUNT 3 0 1 2 END_OF_GROUP 0\r\n"
    "GROUP 1 TYPE_STRIP COUNT 4 0 1 3 2 END_OF_GROUP 1\r\n"
    "GENERIC_ATTRIBS GENERIC_ATTRIB NAME tangent FULL_VERT_DATA GENERIC_ATTRIB_END "
    "GEN_ATTR_VERT_DATA 4 1 0 0 1 0 0 1 0 0 1 0 0 GENERIC_ATTRIBS_END\r\n"
    "END_OF_MESH \"quad\"\r\n";

const char* const SKINNED_MESH =
    "\"leg\"\r\n"
    "LINKINFO LINK_TYPE SKIN BONES 2\r\n"
    " BONE \"hip\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE\r\n"
    " BONE \"knee\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE\r\n"
    "END_OF_BONES END_OF_LINKINFO\r\n"
    "FIXED_VERTEX_ATTRIBS 7 3 0 3 0 0 0 0\r\n"
    "WVERTS 3\r\n"
    "0 0 0 0 0 1 1 1 \"hip\"\r\n1 0 0 0 0 1 1 1 \"hip\"\r\n0 1 0 0 0 1 2 0.5 \"hip\" 0.5 \"knee\"\r\n"
    "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 0 1 2 END_OF_GROUP 0\r\n"
    "END_OF_MESH \"leg\"\r\n";

// Text blocks whose counts run into the next keyword: each must fail to load, not read the
// keywords as zeros.
const char* const COUNT_OVERRUNS[] = {
    "\"v\" FIXED_VERTEX_ATTRIBS 3 3 2 3 VERTS 2 0 0 0 0 0 0 0 1\r\n"
    "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 0 0 0 END_OF_GROUP 0 END_OF_MESH \"v\"\r\n",
    "\"i\" FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 PRIMITIVE_GEOMETRY_GROUPS 1\r\n"
    "GROUP 0 TYPE_LIST COUNT 6 0 1 2 END_OF_GROUP 0 END_OF_MESH \"i\"\r\n",
    "\"l\" FIXED_VERTEX_ATTRIBS 3 3 2 VERTS 1 0 0 0 0 0 END_OF_MESH \"l\"\r\n",
    "\"g\" FIXED_VERTEX_ATTRIBS 1 3 VERTS 1 0 0 0 GENERIC_ATTRIBS GENERIC_ATTRIB NAME w FULL_VERT_DATA\r\n"
    "GENERIC_ATTRIB_END GEN_ATTR_VERT_DATA 1 4 1 0 0 GENERIC_ATTRIBS_END END_OF_MESH \"g\"\r\n",
    // Weighted vertices of a skinned block: the vertex count, a link count and a weight.
    "\"w\" LINKINFO LINK_TYPE SKIN BONES 1 BONE \"hip\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE\r\n"
    "END_OF_BONES END_OF_LINKINFO FIXED_VERTEX_ATTRIBS 1 3 WVERTS 2 0 0 0 0\r\n"
    "FIXED_VERTEX_ATTRIBS 1 3 0 END_OF_MESH \"w\"\r\n",
    "\"k\" LINKINFO LINK_TYPE SKIN BONES 1 BONE \"hip\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE\r\n"
    "END_OF_BONES END_OF_LINKINFO FIXED_VERTEX_ATTRIBS 1 3 WVERTS 1 0 0 0 END_OF_MESH \"k\"\r\n",
    "\"f\" LINKINFO LINK_TYPE SKIN BONES 1 BONE \"hip\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_BONE\r\n"
    "END_OF_BONES END_OF_LINKINFO FIXED_VERTEX_ATTRIBS 1 3 WVERTS 1 0 0 0 1 END_OF_MESH \"f\"\r\n",
};

// The mesh types need a current vertex array manager; client memory needs no GL context.
VertexArrayManager& Arrays()
{
    static VertexArrayManager* arrays = [] {
        auto* made = new VertexArrayManager;
        VertexArrayManager::SetCurrent(made);
        MeshAnim::RegisterWithMeshManager();
        return made;
    }();
    return *arrays;
}

} // namespace

FUZZ_HARNESS_PREPARE([] { Arrays(); })

static void WriteSeeds()
{
    Arrays();
    olk::CVirtualFileSystem workingDirectory;
    for (const char* text : {PLAIN_MESH, SKINNED_MESH}) {
        FUZZ_MESH_TYPE mesh;
        TextLoader loader(text);
        if (mesh.Load(loader) != 0)
            continue;
        const std::string name = text == PLAIN_MESH ? "plain" : "skinned";
        fuzzsupport::WriteFile((name + ".txt").c_str(), std::string(text));
        MDSBinOutStream binary((name + ".bin").c_str(), &workingDirectory);
        mesh.Save(binary);
    }
    int overrun = 0;
    for (const char* text : COUNT_OVERRUNS)
        fuzzsupport::WriteFile(("count-overrun-" + std::to_string(overrun++) + ".txt").c_str(), std::string(text));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Arrays();
    fuzzsupport::PutArchiveFile("mesh.msh", data, size);
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, "mesh.msh"));
    if (!loader)
        return 0;
    FUZZ_MESH_TYPE mesh;
    if (mesh.Load(*loader) == 0) {
        MDSTextOutStream text(false);
        mesh.Save(text);
        MDSBinOutStream binary;
        mesh.Save(binary);
    }
    return 0;
}
