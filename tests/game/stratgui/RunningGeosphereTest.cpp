// A new game on the shipped packs in the running game application under the display: the globe
// window is the program's own, strategic time runs from its timer at speed step 3, the story's
// first event sets the world up around the home area, the camera turns there and the base marks
// appear; the flying base over the home base draws in its own lit colour. The frames are kept as
// build/test/pictures/running-geosphere*.png for a person to look at.

#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/scripts/CAmbientScriptManager.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

class RunningGeosphere : public RunningGlobe
{
protected:
    // The script of the story's first scene, "First parley".
    const CEventScript& FirstScene()
    {
        CEventScriptManager& scripts = *game->eventScriptManager;
        const int entry = scripts.FindByEventName("First parley");
        EXPECT_GE(entry, 0);
        return scripts.GetEntries()[size_t(entry < 0 ? 0 : entry)].eventScript;
    }
    void PressSpeed3() { globeWindow->HandleEvent("ButtonSpeed03", 5, globeWindow->FindChild("ButtonSpeed03")); }
    // Speed step 3 until the story's first scene runs.
    void PlayUntilTheFirstScene()
    {
        PressSpeed3();
        for (int frame = 0; frame < 3000 && !FirstScene().running; ++frame)
            shell.App().Idle();
        ASSERT_TRUE(FirstScene().running);
    }
    // Escape pressed on the globe. The message loop would have lowered the input barrier that
    // bringing a window to the front raises; the test hands its message on.
    void PressEscape()
    {
        shell.game->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, false, false);
        shell.game->HandleEvent(GUIWndManager::EV_KEY_DOWN, CGeosphereWnd::KEY_ESCAPE, 0, 0, false, true);
        shell.game->HandleEvent(GUIWndManager::EV_KEY_UP, CGeosphereWnd::KEY_ESCAPE, 0, 0, false, true);
    }
    bool EventPassed(const char* name)
    {
        const int event = game->stratEventList.FindByName(name);
        EXPECT_GE(event, 0) << name;
        return event >= 0 && game->stratEventList.GetAt(event)->isPassed;
    }

};

TEST_F(RunningGeosphere, TheGlobeWindowRunsTheStrategicGame)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
    EXPECT_FALSE(globeWindow->IsHidden());
    EXPECT_FALSE(globeWindow->IsDisabled());
    ASSERT_NE(globe, nullptr);
    ASSERT_NE(globe->scene, nullptr);

    shell.Frame();
    CGUIWnd* clock = CGUIWnd::AsWnd(globeWindow->FindChild("LabelTime"));
    ASSERT_NE(clock, nullptr);
    const std::u16string before = clock->GetCaption().GetText().c_str();
    EXPECT_FALSE(before.empty());

    // Speed step 3: a game hour per second. The story's "First Human" fires in the first game
    // minutes, once the clock runs. The camera starts over the home base; the player turns it away
    // before the story begins.
    GeosphereController& camera = globe->geosphereController;
    const float homeSpin = camera.desiredRot, homeTilt = camera.desiredXRot;
    camera.JumpTo(homeSpin + 120.0f, homeTilt - 30.0f);
    PressSpeed3();
    EXPECT_EQ(game->gameSpeedStep, 3);
    const int start = game->time.time;
    const int home = game->FindHomeArea();
    ASSERT_GE(home, 0);
    // Real frames of the application: the frame tick moves the GUI clock and fires the timers.
    PlaySeconds(*globeWindow, 3 * 3600);
    EXPECT_GE(game->time.time - start, 3 * 3600);
    EXPECT_NE(std::u16string(clock->GetCaption().GetText().c_str()), before);
    // The story's set-up ran: its event passed and the home area went to the humans, with the
    // world's owners dealt around it and its base marked.
    EXPECT_TRUE(EventPassed("First Human"));
    const SubTerritory* area = globe->geoGameStruct.geoAreasList.GetArea(home);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->areaeOwner, AREA_HUMAN);
    ASSERT_GE(area->baseIndex, 0);
    const CGeosphere::BaseMarks* marks = globe->GetBaseMarks(area->baseIndex);
    ASSERT_NE(marks, nullptr);
    EXPECT_NE(marks->baseNode, nullptr);
    // The camera turned back to the home area ("Middle Europe_0") on the story's request.
    EXPECT_EQ(game->centerPointRequest, -1);
    EXPECT_NEAR(std::remainder(camera.desiredRot - homeSpin, 360.0f), 0.0f, 0.01f);
    EXPECT_NEAR(camera.desiredXRot, homeTilt, 0.01f);
    globeWindow->HandleEvent("ButtonStop", 5, globeWindow->FindChild("ButtonStop"));
    for (int frame = 0; frame < 200 && camera.moving; ++frame)
        shell.App().Idle();
    EXPECT_FALSE(camera.moving);

    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("running-geosphere", "geosphere.tga"));

    // Escape pressed on the globe opens the system menu.
    PressEscape();
    shell.Frame();
    EXPECT_EQ(shell.game->GetState(), CGameApp::asStrategicSystemMenu);
}

// A new game's globe looks at the home base with the flying base over it. The flying base's body is
// drawn in its own lit colour: the pixels where its middle projects are light and warm, neither
// black nor the globe's colour under it.
TEST_F(RunningGeosphere, TheFlyingBaseOverTheHomeBaseDrawsInItsLitColour)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
    globeWindow->HandleEvent("ButtonStop", 5, globeWindow->FindChild("ButtonStop"));
    ASSERT_NE(globe, nullptr);
    for (int frame = 0; frame < 200 && globe->geosphereController.moving; ++frame)
        shell.App().Idle();
    shell.Frame();
    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("running-geosphere-flying-base", "geosphere-flying-base.tga"));

    // Where the middle of the flying base's body projects: the scene's camera as it draws, the globe's
    // placement and the flying base's on the globe, as the window's pick ray takes them.
    CGeoScene* scene = globe->scene.get();
    ASSERT_NE(scene, nullptr);
    SceneNode* flyingBase = scene->GetNode(CGeoScene::SLOT_VLIV);
    ASSERT_NE(flyingBase, nullptr);
    ASSERT_NE(flyingBase->GetLocalMatrix(), nullptr);
    SceneCamera* camera = scene->GetScene() ? scene->GetScene()->GetCurrentCamera() : nullptr;
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(scene->GetGlobeMatrix(), nullptr);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    camera->Apply();
    glMatrixMode(GL_MODELVIEW);
    glMultMatrixf(scene->GetGlobeMatrix()->m);
    glMultMatrixf(flyingBase->GetLocalMatrix()->m);
    double modelView[16], projection[16];
    GLint viewport[4] = {0, 0, 0, 0};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // The body's middle: on the model's axis where its two halves meet, a little above it.
    const double point[4] = {0, 0, 104.5, 1};
    double eye[4] = {0, 0, 0, 0}, clip[4] = {0, 0, 0, 0};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            eye[row] += modelView[k * 4 + row] * point[k];
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            clip[row] += projection[k * 4 + row] * eye[k];
    ASSERT_GT(clip[3], 0.0) << "the flying base is behind the camera";
    const int x = viewport[0] + int(std::lround((clip[0] / clip[3] + 1) / 2 * viewport[2]));
    const int y = viewport[1] + int(std::lround((clip[1] / clip[3] + 1) / 2 * viewport[3]));
    ASSERT_TRUE(x >= 2 && y >= 2 && x < viewport[2] - 2 && y < viewport[3] - 2) << x << ", " << y;

    // The 5 x 5 pixels there (the picture's rows count from the bottom, as the window's do): each is
    // light and warm, as the body's pale gold under the scene's light.
    const std::string png = std::string(TESSARINE_PICTURE_DIR) + "/running-geosphere-flying-base.png";
    FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, png.c_str(), 0);
    ASSERT_NE(bitmap, nullptr);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            RGBQUAD pixel{};
            ASSERT_TRUE(FreeImage_GetPixelColor(bitmap, unsigned(x + dx), unsigned(y + dy), &pixel));
            SCOPED_TRACE(::testing::Message() << "pixel " << x + dx << ", " << y + dy << ": " << int(pixel.rgbRed)
                                              << " " << int(pixel.rgbGreen) << " " << int(pixel.rgbBlue));
            EXPECT_GT(pixel.rgbRed, 110);
            EXPECT_GT(pixel.rgbRed, pixel.rgbBlue + 30);
            EXPECT_GE(pixel.rgbGreen, pixel.rgbBlue);
        }
    FreeImage_Unload(bitmap);
}

// The story's first scene ("First parley", an hour and a half in) plays on the globe: the clock
// stops, the window is disabled and the ambient scenes are held while it runs. It plays to its end,
// passes its event and gives the window back; the clock stays stopped until the player starts it
// again, and then runs on.
TEST_F(RunningGeosphere, TheFirstSceneEndsAndGivesTheClockBack)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
    const int start = game->time.time;
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheFirstScene());
    const CEventScript& scene = FirstScene();
    EXPECT_GE(game->time.time - start, 3600);
    EXPECT_TRUE(game->globeScriptMode);
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_TRUE(globeWindow->IsDisabled());
    EXPECT_TRUE(game->ambientScriptManager->IsStopped());
    const int during = game->time.time;

    for (int frame = 0; frame < 3000 && scene.running; ++frame)
        shell.App().Idle();
    EXPECT_FALSE(scene.running);
    EXPECT_EQ(game->time.time, during);
    EXPECT_TRUE(EventPassed("First parley"));
    shell.App().Idle();
    EXPECT_FALSE(game->globeScriptMode);
    EXPECT_FALSE(globeWindow->IsDisabled());
    EXPECT_FALSE(game->ambientScriptManager->IsStopped());
    EXPECT_TRUE(game->eventScriptManager->GetRunQueue().empty());
    // Stopped until the player starts it again.
    for (int frame = 0; frame < 20; ++frame)
        shell.App().Idle();
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_EQ(game->time.time, during);

    PressSpeed3();
    EXPECT_EQ(game->gameSpeedStep, 3);
    for (int frame = 0; frame < 3000 && game->time.time - during < 2 * 3600; ++frame)
        shell.App().Idle();
    EXPECT_GE(game->time.time - during, 2 * 3600);
    EXPECT_FALSE(scene.running);
    EXPECT_FALSE(game->globeScriptMode);
    EXPECT_TRUE(EventPassed("After the introductory missions"));
}

// Escape during a scene skips it: the window is disabled then, so the key goes to its hotkey, which
// skips the running scripts instead of opening the system menu. The skipped scene still passes its
// event and gives the window back.
TEST_F(RunningGeosphere, EscapeSkipsTheScene)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheFirstScene());
    const CEventScript& scene = FirstScene();
    for (int frame = 0; frame < 3000 && scene.running; ++frame) {
        PressEscape();
        EXPECT_TRUE(scene.skip || !scene.running) << frame;
        shell.App().Idle();
    }
    EXPECT_FALSE(scene.running);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asGeosphere);
    EXPECT_TRUE(EventPassed("First parley"));
    shell.App().Idle();
    EXPECT_FALSE(globeWindow->IsDisabled());
    EXPECT_FALSE(game->globeScriptMode);
}

// With the shipped font a title line is 14 pixels high: the title label grows by its text's height
// and moves up by as much, so that its bottom edge stays where it was.
TEST_F(RunningGeosphere, ATitleGrowsUpwardsByItsLinesInTheShippedFont)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
    CGUIWnd* title = CGUIWnd::AsWnd(globeWindow->FindDirectChild("lTitles"));
    ASSERT_NE(title, nullptr);
    game->globeCaption.Clear();
    globeWindow->OnUpdate();
    globeWindow->OnUpdate();
    const int baseY = title->GetPosY(), baseHeight = title->GetHeight();
    struct Case
    {
        const char* key;
        const char16_t* text;
        int growth;
    };
    const Case cases[] = {
        {"TITLE_ONE", u"One line", 14},
        {"TITLE_THREE", u"Line one\nLine two\nLine three", 42},
    };
    for (const Case& c : cases) {
        game->globeCaption = c.key;
        game->globeCaption.SetText(olk::CWString(c.text));
        globeWindow->OnUpdate();
        EXPECT_FALSE(title->IsHidden()) << c.key;
        EXPECT_EQ(title->GetHeight(), baseHeight + c.growth) << c.key;
        EXPECT_EQ(title->GetPosY(), baseY - c.growth) << c.key;
        EXPECT_EQ(title->GetPosY() + title->GetHeight(), baseY + baseHeight) << c.key;
    }
}

// Every dialog window is the window manager's modal window from its creation on and stays so while
// hidden between runs. A message that pauses the game is shown only while no modal dialog is open:
// counting a hidden dialog as open kept the message queued and paused the clock at every minute.
TEST_F(RunningGeosphere, OnlyAShownDialogCountsAsOpen)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
    GUIWndManager* manager = shell.window->GetGUIWndManager();
    ASSERT_NE(manager, nullptr);
    IGUIModalDialog* dialog = manager->GetDialog(3);
    CGUIWnd* box = dialog ? dialog->GetDialogWindow() : nullptr;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsHidden());
    manager->SetModalWindow(box);
    EXPECT_FALSE(IStratServices::Get().IsModalDialogOpen());
    box->Show();
    EXPECT_TRUE(IStratServices::Get().IsModalDialogOpen());
    box->Hide();
    EXPECT_FALSE(IStratServices::Get().IsModalDialogOpen());
}

} // namespace
