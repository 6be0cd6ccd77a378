// An optimized-mesh file (".optm") as the archive holds it beside a scene, text or binary, read into a
// fresh scene through the material positions of a material file of three entries, inside the
// returning scope. Meshes that read are drawn into lists and written again in both forms.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>
#include <vector>

FUZZ_HARNESS_START()

namespace {

const char* const MESHES =
    "OPTIMIZED_MESHES_ARRAY\r\n"
    "  OPTIMIZED_MESH\r\n"
    "    MAT_ID_REF 1\r\n"
    "    MESH \"floor\"\r\n"
    "    FIXED_VERTEX_ATTRIBS 1 3\r\n"
    "    VERTS 4\r\n"
    "    0 0 0\r\n    100 0 0\r\n    100 100 0\r\n    0 100 0\r\n"
    "    PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 6 0 1 2 0 2 3 END_OF_GROUP 0\r\n"
    "    END_OF_MESH \"floor\"\r\n"
    "  END_OF_OPTIMIZED_MESH\r\n"
    "  OPTIMIZED_MESH\r\n"
    "    MAT_ID_REF -1\r\n"
    "  END_OF_OPTIMIZED_MESH\r\n"
    "END_OF_OPTIMIZED_MESHES_ARRAY\r\n";

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("meshes.optm", "#!TXT#\r\n" + std::string(MESHES));
    TextLoader loader(MESHES);
    UScene scene;
    const std::vector<int> ids{0, 2, 5};
    if (scene.ReadOptimizedMeshes(loader, &ids) != 0)
        return;
    olk::CVirtualFileSystem workingDirectory;
    MDSBinOutStream binary("meshes.bin", &workingDirectory);
    binary.WriteHeader("");
    scene.WriteOptimizedMeshes(binary, std::vector<int>{1, -1}, 0, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("fuzz.optm", data, size);
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, "fuzz.optm"));
    if (!loader)
        return 0;
    UScene scene;
    const std::vector<int> ids{0, 2, 5};
    if (scene.ReadOptimizedMeshes(*loader, &ids) != 0)
        return 0;
    const std::vector<int> positions{0, 1, 2, -1};
    MDSTextOutStream text(false);
    scene.WriteOptimizedMeshes(text, positions, 0, nullptr);
    MDSBinOutStream binary;
    scene.WriteOptimizedMeshes(binary, positions, 1, nullptr);
    return 0;
}
