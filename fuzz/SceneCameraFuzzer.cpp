// A CAMERA file in text and binary form, read from the global archive as the scene opens one; a
// camera that loads plays its animation a few steps and is saved again in both forms.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/scene/rendering/SceneCamera.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const FLYBY =
    "#!TXT#CAMERA#\r\n"
    "CAMERA \"flyby\"\r\n"
    "EXPORT_VERSION 4\r\nSOURCE_FILE \"authored by hand\"\r\nPLAY_TIME 2000\r\n"
    "POS 0 -500 0\r\nROTAXIS 1 0 0\r\nROTANGLE -1.5707964\r\nFOV 0.9250245\r\nZOOM_FACTOR 0\r\nPERSPECTIVE TRUE\r\n"
    "CAMERA_ANIMATION\r\nCAMERA_ANIM_START 0\r\nCAMERA_ANIM_END 2\r\nCAMERA_ANIM_COUNT 3\r\n"
    "CAMERA_SETTINGS 0\r\nPOS 0 0 -100\r\nROTAXIS 0 0 1\r\nROTANGLE 0\r\nCAMERA_SETTINGS_END\r\n"
    "CAMERA_SETTINGS 1\r\nPOS 0 0 -200\r\nROTAXIS 0 0 1\r\nROTANGLE 1.5707964\r\nCAMERA_SETTINGS_END\r\n"
    "CAMERA_SETTINGS 2\r\nPOS 0 0 -300\r\nROTAXIS 0 0 1\r\nROTANGLE 3.1415927\r\nCAMERA_SETTINGS_END\r\n"
    "END_OF_CAMERA_ANIMATION\r\n"
    "END_OF_CAMERA \"flyby\"\r\n";

const char* const STILL =
    "#!TXT#CAMERA#\r\nCAMERA \"still\"\r\nPOS 1 2 3\r\nFOV 1.2\r\nPERSPECTIVE FALSE\r\nEND_OF_CAMERA \"still\"\r\n";

} // namespace

static void WriteSeeds()
{
    for (const char* text : {FLYBY, STILL}) {
        const std::string name = text == FLYBY ? "flyby" : "still";
        fuzzsupport::WriteFile((name + ".cam").c_str(), std::string(text));
        // The record without its stream header, which the file opener skips.
        const std::string record = std::string(text).substr(std::string(text).find('\n') + 1);
        TextLoader loader(record.c_str());
        SceneCamera camera;
        if (camera.Load(loader) != 0)
            continue;
        olk::CVirtualFileSystem workingDirectory;
        MDSBinOutStream binary((name + ".bin").c_str(), &workingDirectory);
        camera.Save(binary);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("camera.cam", data, size);
    SceneCamera camera;
    camera.SetViewport(0, 0, 640, 480);
    if (camera.LoadFromFile("camera.cam") != 0)
        return 0;
    for (int step = 0; step < 4; ++step)
        camera.Update(700);
    MDSTextOutStream text(false);
    camera.Save(text);
    MDSBinOutStream binary;
    camera.Save(binary);
    return 0;
}
