// The camera records of a tactical save ("CameraMng", "GameCamera", "CameraState" and the
// controller's "DebugCamera"), each read from the input through the record file reader inside the
// returning scope, as the program reads them. The cameras read are then used as a frame would:
// updated, stepped back through their history and saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/scene/CGameCamera.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

// The same input bytes are tried as four kinds of record in turn, each loaded into a fresh wrapper
// whose LoadSave forwards to the object it holds. The seeds are saved through the same wrappers,
// so a seed and an input take one path. Load results are ignored, so an object is used even after
// a load that failed.
FUZZ_HARNESS_START()

namespace {

struct SavedManager
{
    // The manager's constructor gets its null argument here, so the wrapper itself can be declared
    // without arguments, as both functions below do.
    CCameraMng manager{nullptr};
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return manager.LoadSave(flags, stream, "cameraMng", mask);
    }
};

struct SavedGameCamera
{
    CGameCamera camera;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return camera.LoadSave(flags, stream, "currentGameCamera", mask);
    }
};

struct SavedState
{
    CameraState state;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask) { return state.LoadSave(flags, stream, "", mask); }
};

// Loading goes through a free function that takes no mask, so the mask given to this wrapper is
// dropped.
struct SavedController
{
    CameraController camera;
    int LoadSave(int flags, CMDSStream* stream, const char*, int)
    {
        return LoadSaveDebugCamera(camera, flags, stream, "currentDebugCamera");
    }
};

void Use(CGameCamera& camera)
{
    for (int frame = 0; frame < 4; ++frame) {
        camera.Update(16);
        camera.SendCommand(35);
    }
    // Saving once after the loop works on the camera as all four updates and commands left it.
    camera.SaveState();
}

}   // namespace

static void WriteSeeds()
{
    SavedGameCamera game;
    AABBox box;
    box.min = Vector3(-2000, -2000, -100);
    box.max = Vector3(2000, 2000, 100);
    game.camera.SetLimits(box);
    // The push comes before the move, so it sees the camera at its starting place. The target then
    // lies inside the limits: 500 and 300 are between -2000 and 2000, and 0 is between -100 and
    // 100.
    game.camera.PushHistory();
    game.camera.MoveTo(Vector3(500, 300, 0), Vector3(-30, 0, 45));
    game.camera.Update(16);
    fuzzsupport::SaveRecord("gamecamera.txt", game, lsmState);
    SavedManager manager;
    fuzzsupport::SaveRecord("cameramng.txt", manager, lsmState);
    SavedState state;
    state.state.distance = 1500;
    fuzzsupport::SaveRecord("camerastate.txt", state, lsmState);
    SavedController controller;
    fuzzsupport::SaveRecord("debugcamera.txt", controller, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    // Declared before the first load and alive until the return, so it covers the uses of the
    // cameras as well as the four loads.
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedManager manager;
    LoadRecordFile(&workingDirectory, path, manager, lsmState);
    manager.manager.OnCommandPress(14);
    SavedGameCamera game;
    LoadRecordFile(&workingDirectory, path, game, lsmState);
    Use(game.camera);
    SavedState state;
    LoadRecordFile(&workingDirectory, path, state, lsmState);
    SavedController controller;
    LoadRecordFile(&workingDirectory, path, controller, lsmState);
    controller.camera.Update(16);
    return 0;
}
