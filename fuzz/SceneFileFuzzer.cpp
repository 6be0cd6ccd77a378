// A SCENE file as the archive holds it, text or binary, read by a fresh scene inside the returning
// scope; its material file "fuzz.mat" sits beside it. A scene that reads is saved again in both
// forms, which writes its files into the scratch folder.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/scene/UScene.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const MATERIALS = "#!TXT#\r\nEND_OF_ALL_MATERIALS\r\n";

void PutSidecars()
{
    static bool done = false;
    if (done)
        return;
    fuzzsupport::PutArchiveFile("fuzz.mat", std::string(MATERIALS));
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
