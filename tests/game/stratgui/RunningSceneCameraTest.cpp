// A scene with a camera of its own in the running game application under the display: the shipped
// "Landfall" fades the globe out, picks the "Harbour" camera and fades in again while it goes on
// running. The globe window must then draw the scene through the camera the scene chose, not
// through the globe's default view. The frame is kept as build/pictures/scene-camera.png for a
// person to look at.

#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/scripts/CEventScript.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class RunningSceneCamera : public RunningGlobe
{
protected:
    CEventScript* ScriptNamed(const char* name)
    {
        for (SubEventScript& entry : game->eventScriptManager->GetEntries())
            if (entry.eventScript.Name.StringEqualsNoCase(olk::CAString(name)))
                return &entry.eventScript;
        return nullptr;
    }
    // The scene camera a preset of the globe's camera table stands for (-1 when unknown).
    int SceneCameraOf(int preset) const
    {
        const SubCamera* record = globe->geoGameStruct.cameras.Find(preset);
        return record ? record->scene_camera_id : -1;
    }
    int CurrentCamera() const { return globe->scene->GetScene()->GetCurrentCameraIndex(); }
    // The window's last frame as 24-bit pixels (empty when the screenshot fails).
    std::vector<uint8_t> DrawnFrame()
    {
        std::vector<uint8_t> pixels;
        if (shell.window->SaveScreenshot("scene-camera-frame.tga") != 0)
            return pixels;
        FIBITMAP* loaded = FreeImage_Load(FIF_TARGA, "scene-camera-frame.tga", 0);
        if (!loaded)
            return pixels;
        FIBITMAP* bitmap = FreeImage_ConvertTo24Bits(loaded);
        FreeImage_Unload(loaded);
        const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
        for (unsigned y = 0; y < height; ++y) {
            const BYTE* line = FreeImage_GetScanLine(bitmap, int(y));
            pixels.insert(pixels.end(), line, line + 3 * width);
        }
        FreeImage_Unload(bitmap);
        return pixels;
    }
    // The share of pixels that differ clearly between two frames of the same size.
    static double Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        if (a.size() != b.size() || a.empty())
            return 0.0;
        size_t differing = 0;
        for (size_t i = 0; i + 2 < a.size(); i += 3)
            if (std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) +
                    std::abs(int(a[i + 2]) - int(b[i + 2])) > 30)
                ++differing;
        return double(differing) / double(a.size() / 3);
    }

};

TEST_F(RunningSceneCamera, AFadeInWhileTheSceneRunsShowsTheSceneCamera)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
    const int harbour = SceneCameraOf(globe->geoGameStruct.cameras.FindByName("Harbour"));
    const int globeView = SceneCameraOf(globe->geoGameStruct.cameras.FindDefaultEvent());
    ASSERT_GE(harbour, 0);
    ASSERT_NE(harbour, globeView);

    CEventScript* scene = ScriptNamed("Landfall");
    ASSERT_NE(scene, nullptr);
    game->eventScriptManager->StartScriptByName("Landfall");
    ASSERT_TRUE(scene->running);
    const CScriptThread& director = scene->ListOfThreads.at(0);
    // OUT_FADE, CAMERA "Harbour", IN_FADE: the fade-in is over once the director stands past it.
    ASSERT_EQ(director.ListOfAction.at(2).type, SCRIPT_IN_FADE);
    for (int frame = 0; frame < 3000 && scene->running && director.currentAction < 3; ++frame)
        shell.App().Idle();
    ASSERT_TRUE(scene->running);
    ASSERT_GE(director.currentAction, 3);
    EXPECT_TRUE(game->scriptCameraHeld);

    // The frames after the fade-in, while the scene plays on: the scene's camera stays.
    for (int frame = 0; frame < 60; ++frame) {
        shell.App().Idle();
        ASSERT_TRUE(scene->running);
        EXPECT_EQ(CurrentCamera(), harbour) << "frame " << frame << " after the fade-in";
        if (CurrentCamera() != harbour)
            break;
    }
    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("scene-camera", "scene-camera.tga"));

    // What the window drew is not the globe's default view: the same frame drawn through the
    // default view's camera looks clearly different. The scene's camera is put back after it.
    const std::vector<uint8_t> drawn = DrawnFrame();
    ASSERT_FALSE(drawn.empty());
    globe->scene->SelectCamera(globeView, true, false);
    shell.Frame();
    const std::vector<uint8_t> defaultView = DrawnFrame();
    globe->scene->SelectCamera(harbour, true, false);
    shell.Frame();
    EXPECT_GT(Differing(drawn, defaultView), 0.2);
    EXPECT_LT(Differing(drawn, DrawnFrame()), 0.02);
}

} // namespace
