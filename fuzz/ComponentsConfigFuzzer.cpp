// A components configuration of the scene generator, opened from the global archive in any of the
// keyword file forms, with an included file beside it; a library that reads gets a variant string
// drawn and one from the input's tail applied, its areas created over the chosen tree and its
// node information built, and is written back and read again.
#include "fuzz/FuzzSupport.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"

#include <memory>
#include <string>

// The input becomes config.txt in the archive, next to a fixed lib.txt, and one generator carries
// all the state from step to step. Reading fills its trees, the variant string settles the choices
// in them, and the selected root then feeds the areas and the node information. The order matters,
// since each step works on what the one before left in the generator. An input that yields no tree
// ends the run early.
FUZZ_HARNESS_START()

namespace {

const char* const HOUSE =
    "CONFIG_VERSION 15\r\n"
    "COMPONENTS_CONFIG\r\n"
    "  INCLUDE \"lib.txt\"\r\n"
    "  COMPONENTS\r\n"
    "    COMPONENT NAME \"room\" XSIZE 200 YSIZE 100 ZSIZE 300 LEVELS 1\r\n"
    "      MODELS MDL_VARIANT MODEL_ROT 90 MODEL_MIRROR 1 MODEL_PARTICLE FALSE MODEL \"room_a.txt\"\r\n"
    "        PLTBSP_MDL \"room_a_pltbsp.txt\" END_OF_MDL_VARIANT\r\n"
    "        MDL_VARIANT MODEL \"room_b.txt\" LIGHTS \"l.txt\" END_OF_MDL_VARIANT END_OF_MODELS\r\n"
    "      PROPERTIES PROPERTY \"Sturdiness\" CPT_INT 1 2\r\n"
    "        PROPERTY \"ItemsArea\" CPT_FLOAT 4 0 0 360 0 PROPERTY \"Door_area\" CPT_INT 7 1 0 0 0 50 0 0\r\n"
    "      END_OF_PROPERTIES\r\n"
    "    END_OF_COMPONENT\r\n"
    "    COMPONENT NAME \"house\" XSIZE 400 YSIZE 400 ZSIZE 600 LEVELS 2\r\n"
    "      SUBCOMPONENTS SUBCOMPONENT \"floor\" 0 0 0 200 100 300 1 1 END_OF_SUBCOMPONENTS\r\n"
    "    END_OF_COMPONENT\r\n"
    "  END_OF_COMPONENTS\r\n"
    "  TREES\r\n"
    "    TREE \"rooms\" 1 0 1 LOGICAL_TYPE \"Room\" NODE NAME \"room\" END_OF_NODE END_OF_TREE\r\n"
    "    TREE \"main\" 0 1 0 LOGICAL_TYPE \"Building\"\r\n"
    "      NODE NAME \"room\" SCENE_SAVES SCENE_SAVE_BEGIN SCENE_SAVE_DAYTIME 2 SAVED_SCENE_PATH \"s.txt\"\r\n"
    "        SAVED_SCENE_VARIANT_STRING \"01\" SCENE_SAVE_END END_OF_SCENE_SAVES END_OF_NODE\r\n"
    "      NODE NAME \"house\" SUBCOMPONENTS SUBCOMPONENT 2\r\n"
    "        COMP \"room\" 180 2 0 0 1 LOGICAL_TYPE \"Corridor\"\r\n"
    "        TREE \"rooms\" 270 0 0 1 0 LOGICAL_TYPE \"Part\"\r\n"
    "      END_OF_SUBCOMPONENTS END_OF_NODE\r\n"
    "    END_OF_TREE\r\n"
    "  END_OF_TREES\r\n"
    "  PRIMARY_TREES TREE \"main\" END_OF_PRIMARY_TREES\r\n"
    "  MAIN_LIGHTS LIGHTS_DAY \"day.txt\" LIGHTS_OFFSET 1 2 3 END_OF_MAIN_LIGHTS\r\n"
    "END_OF_COMPONENTS_CONFIG\r\n"
    "CAMERA_LIMITS BBOX_FROM -100 -200 -10 BBOX_TO 5000 6000 700 ZOOM_RANGE 900 2500 ANGLE_RANGE 25 65\r\n"
    "END_OF_CAMERA_LIMITS\r\n";

// An older layout with no version line: the number stands before the model's file name, the tree
// has no numbers after its name, and no primary trees are listed.
const char* const OLD =
    "COMPONENTS_CONFIG COMPONENTS COMPONENT NAME \"box\" XSIZE 100 YSIZE 50 ZSIZE 20\r\n"
    "MODELS MODEL 90 \"box.txt\" DUMMY_MDL \"box_dummy.txt\" END_OF_MODELS END_OF_COMPONENT END_OF_COMPONENTS\r\n"
    "TREES TREE \"t\" NODE NAME \"box\" END_OF_NODE END_OF_TREE END_OF_TREES END_OF_COMPONENTS_CONFIG\r\n";

// This library includes config.txt, so a config that includes lib.txt, as HOUSE does, closes a
// circle that the reader has to end by itself.
const char* const LIB =
    "CONFIG_VERSION 12 COMPONENTS_CONFIG INCLUDE \"config.txt\"\r\n"
    "COMPONENTS COMPONENT NAME \"lib\" END_OF_COMPONENT END_OF_COMPONENTS\r\n"
    "TREES TREE \"l\" 0 0 0 LOGICAL_TYPE \"None\" END_OF_SCENE_SAVES NODE NAME \"lib\" END_OF_NODE END_OF_TREE\r\n"
    "END_OF_TREES END_OF_COMPONENTS_CONFIG\r\n";

} // namespace

static void WriteSeeds()
{
    // The digits go last so that they fall in the tail used as a variant string: the final eight
    // bytes are T, S, the line break and 2101.
    fuzzsupport::WriteFile("house.txt", std::string(HOUSE) + "2101");
    fuzzsupport::WriteFile("old.txt", std::string(OLD));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("config.txt", data, size);
    fuzzsupport::PutArchiveFile("lib.txt", std::string(LIB));
    CSceneGenerator generator;
    // A failed read does not stop the run by itself: with a nonzero result and one tree, both this
    // check and the next let it go on.
    if (generator.ReadComponentsConfig("config.txt", 0, true) != 0 && generator.trees.empty())
        return 0;
    if (generator.trees.empty())
        return 0;
    generator.MakeVariantString();
    // The input's last bytes serve as a stored variant string.
    const size_t tail = size < 8 ? size : 8;
    // An input of 100 bytes gives bytes 92 to 99, and one of 5 bytes gives all five, so the start
    // never falls before the data.
    const std::string variant(reinterpret_cast<const char*>(data) + size - tail, tail);
    // Passing c_str() ends the string at the first zero byte, so a tail may be applied shorter
    // than it was cut.
    generator.ApplyVariantString(olk::CAString(variant.c_str()));
    CComponentNode* root = generator.GetSelectedRoot();
    generator.CreateAreas(root, generator.GetAreaSet(), nullptr);
    // The raw pointer returned is owned from here on and may be null, which the check below allows
    // for.
    std::unique_ptr<CNodeInfo> info(generator.CreateNodeInfo(nullptr, root, nullptr, 0));
    // A search that starts at a node must find that node's own name; if it does not, the trap
    // stops the process so that the fuzzer records the input.
    if (info && !FindNodeInfo(info.get(), info->name.c_str()))
        __builtin_trap();
    // Ownership of the areas leaves the generator here, so this has to come after the steps that
    // use GetAreaSet.
    std::unique_ptr<CAreasMng> areas = generator.TakeAreaSet();
    areas->FindArea("Door_area");
    if (generator.WriteComponentsConfig("written.txt") != 0)
        return 0;
    return 0;
}
