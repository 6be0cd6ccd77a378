// A run of LIGHT records as a scene file holds them, in text and binary form, read from a keyword
// file of the global archive inside the returning scope; every light that reads is saved again in
// both forms.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/scene/rendering/Light.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const LIGHTS =
    "LIGHT\r\nNAME \"lamp\"\r\nENABLED TRUE\r\nSHADOWS FALSE\r\nINTENSITY 1.5\r\nPOSITION 100 200 300\r\n"
    "COLOR 1 0.5 0.25\r\nFULL_RAD 150\r\nEND_RAD 400\r\nDIRECTION 0 0 -1\r\nTYPE OMNI\r\nCUTOFF 30\r\n"
    "CUTOFF2 45\r\nEND_OF_LIGHT\r\n"
    "LIGHT NAME \"spot\" ENABLED TRUE TYPE SPOT CUTOFF 20 CUTOFF2 35 DIRECTION 1 0 0 END_OF_LIGHT\r\n"
    "LIGHT NAME \"sun\" ENABLED TRUE TYPE PARALLEL DIRECTION 0 0.6 -0.8 END_OF_LIGHT\r\n"
    "LIGHT NAME \"flare\" TYPE OMNIFLARE END_OF_LIGHT\r\n";

// At most this many records per input, so that one input stays quick.
constexpr int MAX_LIGHTS = 64;

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("lights.txt", std::string(LIGHTS));
    olk::CVirtualFileSystem workingDirectory;
    MDSBinOutStream binary("lights.bin", &workingDirectory);
    binary.WriteHeader("LIGHTS");   // the opener takes the binary form by its header
    TextLoader loader(LIGHTS);
    for (int i = 0; i < 4; ++i) {
        Light light;
        if (light.Load(loader) != 0)
            break;
        light.Save(binary);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("lights.txt", data, size);
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, "lights.txt"));
    if (!loader)
        return 0;
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        Light light;
        if (light.Load(*loader) != 0)
            break;
        MDSTextOutStream text(false);
        light.Save(text);
        MDSBinOutStream binary;
        light.Save(binary);
        Light copy(light);
        copy.Save(text);
    }
    return 0;
}
