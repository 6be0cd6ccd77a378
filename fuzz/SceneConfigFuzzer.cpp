// The files of a saved scene as a patch archive can supply them: the input is the scene
// configuration ("SCENE_CONFIG_FILE"), and its first byte also decides whether it stands in for
// the saved node information, the limits-and-areas file with its AREAS block, the area model set
// ("AreaWithModels") that block names, or the saved area set ("AreasMng"). The generator reads
// the configuration, loads the saved scene and node information, and creates the area models, all
// from the global archive.
#include "fuzz/FuzzSupport.h"
#include "game/map/areas/CAreaModelSet.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>

// Each run fills the global archive with a full set of small files, one of which is replaced by
// the input according to its first byte. The generator then loads the configuration and, if that
// succeeds, builds the minimap scene, the main scene, the node tree and the area models in that
// order. The constants are working texts for the parts the input does not replace, so a damaged
// file is met in otherwise regular surroundings. They are also written out as the seeds.
FUZZ_HARNESS_START()

namespace {

// The file names in here must match those under which the harness puts its files into the archive.
// The second SUB_CONFIG names config.txt, the configuration itself, so loading meets a reference
// back to its own file.
const char* const CONFIG =
    "SCENE_CONFIG_FILE RECORD PATH_ONLY STR \"s\" BIN_FILE STR \"\" BIN_FILE STR \"\"\r\n"
    "NORMAL_FILE STR \"platforms.txt\" NORMAL_FILE STR \"nodeinfo.txt\" NORMAL_FILE STR \"areaset.txt\"\r\n"
    "NORMAL_FILE STR \"limits.txt\" NORMAL_FILE STR \"scene.txt\" NORMAL_FILE STR \"scene2.txt\"\r\n"
    "NORMAL_FILE STR \"scene4.txt\" NORMAL_FILE STR \"minimap.txt\" bspOptCount INT 1 BIN_FILE STR \"a.bspt\"\r\n"
    "slotCount INT 1 slotVariantsCount INT 2 sceneNodeId INT 1 mmSceneNodeId INT 2\r\n"
    "SUB_CONFIG STR \"sub.txt\" SUB_CONFIG STR \"config.txt\" END_OF_SCENE_CONFIG_FILE\r\n";

// Both areas name grass.txt, so one model set is asked for twice, once with a STREAM_ID and once
// without.
const char* const LIMITS =
    "CAMERA_LIMITS BBOX_FROM 0 0 0 BBOX_TO 500 500 100 ZOOM_RANGE 1000 3000 ANGLE_RANGE 20 70 END_OF_CAMERA_LIMITS\r\n"
    "AREAS AREA_BEGIN STREAM_ID 1 FILE_NAME \"grass.txt\" END_OF_AREA AREA_BEGIN FILE_NAME \"grass.txt\"\r\n"
    "END_OF_AREA END_OF_AREAS\r\n";

// The counts after ARRAY must equal the entries that follow, here one in each list. The placed
// model starts with sixteen numbers, an identity matrix with 5 6 7 in its last row.
const char* const GRASS =
    "AreaWithModels RECORD modelSet ARRAY 1 ModelInArea RECORD modelPath STR \"U:\\\\WORKDATA\\\\m.txt\"\r\n"
    "density INT 1 vertDensity INT 1 rotFrom INT 0 rotTo INT 360 step INT 1 scaleFrom INT 50 scaleTo INT 200\r\n"
    "END_OF_ModelInArea END_OF_modelSet modelsInArea ARRAY 1 ModelInArea RECORD 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1\r\n"
    "0 0 0 i INT 0 END_OF_ModelInArea END_OF_modelsInArea names ARRAY 1 STR \"n\" END_OF_names END_OF_AreaWithModels\r\n";

// The outer node has childNum 1 and so carries one child, whose own node has childNum 0 and ends
// the nesting. The name activeModel occurs twice, first as an array with one entry and then as a
// single INT.
const char* const NODES =
    "NodeInfo RECORD nodeId INT 1 level INT 0 levelsCount INT 2 furniture BOOL FALSE sizeX FLT 10 sizeY FLT 10\r\n"
    "sizeZ FLT 10 positionX FLT 0 positionY FLT 0 positionZ FLT 0 name STR \"yard\" logInfo INT 1 childNum INT 1\r\n"
    "childType INT 8 ChildDamaged NodeInfoDestruct RECORD NodeInfo NodeInfo RECORD nodeId INT 1 level INT 1\r\n"
    "levelsCount INT 1 furniture BOOL FALSE sizeX FLT 1 sizeY FLT 1 sizeZ FLT 1 positionX FLT 0 positionY FLT 0\r\n"
    "positionZ FLT 0 name STR \"crate\" logInfo INT 0 childNum INT 0 END_OF_NodeInfo sturdiness INT 1 hp INT 5\r\n"
    "hpMax INT 9 hasDestruct INT 1 isDestroyedNow BOOL FALSE activeModel ARRAY 1 INT 1 END_OF_activeModel\r\n"
    "activeModel INT 0 END_OF_NodeInfoDestruct END_OF_NodeInfo\r\n";

// A header line without any nodes, used for both the scene and the minimap.
const char* const SCENE = "SCENE \"noname scene\" VERSION 1\r\n";

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("config.txt", std::string(CONFIG));
    fuzzsupport::WriteFile("limits.txt", std::string(LIMITS));
    fuzzsupport::WriteFile("grass.txt", std::string(GRASS));
    fuzzsupport::WriteFile("nodes.txt", std::string(NODES));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The byte that picks the role stays part of the content. A text starting with N has 78 there,
    // and 78 % 5 = 3, so it replaces the node information, as the NODES seed does. An empty input
    // takes role 0.
    const int role = size > 0 ? data[0] % 5 : 0;
    // The archive is shared between runs, so each file is put again every time, with its constant
    // when the role is another. Otherwise bytes of an earlier input could remain.
    fuzzsupport::PutArchiveFile("config.txt", role == 0 ? std::string(reinterpret_cast<const char*>(data), size)
                                                        : std::string(CONFIG));
    // Put whatever the role is, so the input is also offered as the sub-configuration that CONFIG
    // names.
    fuzzsupport::PutArchiveFile("sub.txt", std::string(reinterpret_cast<const char*>(data), size));
    fuzzsupport::PutArchiveFile("limits.txt", role == 1 ? std::string(reinterpret_cast<const char*>(data), size)
                                                        : std::string(LIMITS));
    fuzzsupport::PutArchiveFile("grass.txt", role == 2 ? std::string(reinterpret_cast<const char*>(data), size)
                                                       : std::string(GRASS));
    fuzzsupport::PutArchiveFile("nodeinfo.txt", role == 3 ? std::string(reinterpret_cast<const char*>(data), size)
                                                          : std::string(NODES));
    // No constant exists for the area set, so the file is empty unless the role is 4.
    fuzzsupport::PutArchiveFile("areaset.txt", role == 4 ? std::string(reinterpret_cast<const char*>(data), size)
                                                         : std::string());
    fuzzsupport::PutArchiveFile("scene.txt", std::string(SCENE));
    fuzzsupport::PutArchiveFile("minimap.txt", std::string(SCENE));
    olk::CAssertReturnScope returning;
    CSceneGenerator generator;
    // Without a configuration there are no file names to work from, so the run ends here.
    if (!generator.LoadConfig("config.txt", 2))
        return 0;
    UScene scene, minimap;
    generator.BuildMinimapScene(&minimap, false);
    generator.BuildScene(&scene, false);
    // The caller owns the returned tree. It is declared after the scene and is therefore destroyed
    // before it.
    std::unique_ptr<CNodeInfo> root(generator.BuildNodeInfoTree(&scene));
    // Comes last, as it works on the scene that BuildScene has filled.
    generator.CreateAreaModels(&scene, false);
    return 0;
}
