// The camera state records of a saved scene: the same bytes are read as a plain camera's
// CAMERA_CURRENT record and as the free camera's FPF_CAMERA_CURRENT record, inside the returning
// scope; a state that reads is written again and read back from its own text.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/scene/rendering/FPFCamera.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const CAMERA_CURRENT =
    "CAMERA_CURRENT\r\nFORWARD FALSE\r\nCURRENT_TICK 500\r\nCURRENT_FRAME 0.25\r\nCHANGE_KOEF 0.5\r\n"
    "PLAYING TRUE\r\nEND_OF_CAMERA_CURRENT\r\n";

const char* const FPF_CAMERA_CURRENT =
    "FPF_CAMERA_CURRENT\r\nCAMERA_CURRENT\r\nPLAYING TRUE\r\nEND_OF_CAMERA_CURRENT\r\n"
    "DEF_CAMERA 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\r\nCAMERA 0 1 0 0 -1 0 0 0 0 0 1 0 0 0 0 1\r\n"
    "PAN 10 20 30\r\nMOVE_SPEED 1 2 3\r\nTURN_SPEED 4 5 6\r\nDRAG_ENABLED FALSE\r\nPAN_ENABLED FALSE\r\n"
    "END_OF_FPF_CAMERA_CURRENT\r\n";

// Reads the state, and when it reads writes it and reads the written text into a fresh camera.
template <typename Camera>
void ReadState(const uint8_t* data, size_t size)
{
    Camera camera;
    camera.SetViewport(0, 0, 640, 480);
    TextLoader loader(data, size);
    if (camera.LoadState(loader) != 0)
        return;
    camera.Update(100);
    MDSTextOutStream text(false);
    camera.SaveState(text);
    const std::string written = text.MemoryText() ? text.MemoryText() : "";
    if (written.empty())
        return;
    Camera back;
    TextLoader again(written.c_str());
    back.LoadState(again);
}

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("camera_current.txt", std::string(CAMERA_CURRENT));
    fuzzsupport::WriteFile("fpf_camera_current.txt", std::string(FPF_CAMERA_CURRENT));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    ReadState<SceneCamera>(data, size);
    ReadState<FPFCamera>(data, size);
    return 0;
}
