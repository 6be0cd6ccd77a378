// The animation parameter list ("Tactical/Anims/AnimParams.txt", which a patch archive can replace),
// and value vectors over what was read.
#include "fuzz/FuzzSupport.h"
#include "animation/velk/clips/CAnimParams.h"
#include "libvorrel/core/Loader.h"

#include <memory>
#include <string>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    // The last entry leaves out TYPE and INTERPRETATION, so the seeds also hold a parameter with
    // keys missing.
    fuzzsupport::WriteFile("params.txt", std::string(
        "ANIM_PARAMS\r\n"
        "  ANIM_PARAM NAME \"STANCE\" TYPE INT INTERPRETATION MATCH END_OF_ANIM_PARAM\r\n"
        "  ANIM_PARAM NAME \"STEP_LENGTH\" TYPE FLOAT INTERPRETATION INTERPOLATION PREVNEXT_SEPARATED TRUE\r\n"
        "    SCALABLE TRUE END_OF_ANIM_PARAM\r\n"
        "  ANIM_PARAM NAME \"NEXT_STEP_LENGTH\" PREVNEXT_SEPARATED FALSE END_OF_ANIM_PARAM\r\n"
        "END_OF_ANIM_PARAMS\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parameter list outlives this call, so it is cleared before and after; otherwise one
    // input's parameters would show up in the next.
    ClearAnimParams();
    TextLoader loader(data, size);
    ReadAnimParamList(&loader);
    CAnimParamValues values;
    const int count = values.GetCount();
    // Goes one past both ends: with three values the indexes run from -1 to 3.
    for (int i = -1; i <= count; ++i) {
        values.SetFloat(i, 2.0f, CAnimParamValues::RUN_TIME, true);
        values.GetInt(i, true);
    }
    values.Scale(2.0f);
    values.Clear();
    FindAnimParam("STANCE");
    ClearAnimParams();
    return 0;
}
