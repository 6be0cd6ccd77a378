// The face of a soldier: his level highlighted while points wait, the status icons stacked from
// the healing icon's place, the head camera of his kind, a drone's turned body, letting go of him,
// and the soldier frame that holds a face at its placeholder's place.

#include "tests/game/equipgui/SoldierPagesSupport.h"

#include "game/equipgui/CFaceHeadModel.h"
#include "game/equipgui/CPanelSceneObject.h"
#include "game/equipgui/CSoldierPanel.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/CVirtualFileSystem.h"

#include <memory>

using namespace pagestest;

namespace {

// The three status icons share the place 40, 50 and the height 12. The stacking test depends on
// these numbers: 50 is the base and 12 the icon's part of a step.
std::string FaceDefinition()
{
    std::string children = Labelled("LABEL", "LabelSoldierName") + Labelled("CONTROL", "ControlSoldierLevel");
    for (const char* icon : {"ControlSoldierTraining01", "ControlSoldierTraining02", "ControlSoldierTraining03"})
        children += Labelled("CONTROL", icon);
    children += Labelled("CONTROL", "ControlIconHealing", 40, 50, 16, 12) +
                Labelled("CONTROL", "ControlIconTraining", 40, 50, 16, 12) +
                Labelled("CONTROL", "ControlIconLoaded", 40, 50, 16, 12);
    return Window(Component("XICHT_PANEL", "Face", Props(0, 0, 64, 64), children));
}

// The face is looked up once, straight after loading, and kept as a pointer. Setup renames it to
// "ControlFace", so a later search for "Face" would not find it.
class FacePage : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        Load(FaceDefinition());
        face = Panel<CXichtPanel>("Face", "CXichtPanel");
        ASSERT_NE(face, nullptr);
    }
    bool Shown(const char* name) { return Find(name) && !Find(name)->IsHidden(); }

    CXichtPanel* face = nullptr;
};

}   // namespace

TEST_F(FacePage, WaitingPointsHighlightTheLevel)
{
    CStratUnit* soldier = Soldier(1, 1);
    soldier->nick.SetText(olk::CWString(u"Hawk"));
    soldier->GetCharacter()->currentLevel = 3;
    // Setup ties the face to the soldier: it takes the common name "ControlFace" and carries the
    // soldier's id as its tag, by which faces can be told apart.
    face->Setup(false, soldier, false);
    EXPECT_STREQ(face->GetNameText(), "ControlFace");
    EXPECT_EQ(face->GetTag(), soldier->id);
    CGUIWnd* level = Find("ControlSoldierLevel");
    EXPECT_EQ(TextOf(level), u"3");
    EXPECT_FALSE(level->IsCheckedLook());
    EXPECT_EQ(TextOf(Find("LabelSoldierName")), u"Hawk");
    // Soldier() leaves both point counters at zero. Raising the total alone is enough for the
    // highlight, and UpdateStatus picks it up without another Setup.
    soldier->GetCharacter()->pointToDistributeCountTotal = 2;
    face->UpdateStatus();
    EXPECT_TRUE(level->IsCheckedLook());
}

// Visible icons fill the places from the bottom up in the order loaded, training, healing, and a
// hidden one leaves no gap. A step is the icon's height plus 4, so 12 + 4 = 16: the second icon
// stands at 50 - 16 = 34. Being shipped hides the healing icon, and the loaded icon needs both
// showLoaded and shipped.
TEST_F(FacePage, TheStatusIconsStackUpwardsFromTheHealingIconsPlace)
{
    struct Case
    {
        const char* what;
        bool showLoaded, shipped, training, wounded;
        bool loadedShown, trainingShown, healingShown;
        // A value of -1 marks an icon that is hidden in that case, so its place is not checked.
        int trainingY, healingY;   // steps of (12 + 4) above 50
    };
    const Case cases[] = {
        {"loaded, training and wounded in the store", true, true, true, true, true, true, false, 1, -1},
        {"training and wounded", false, false, true, true, false, true, true, 0, 1},
        {"loaded icon off, shipped and wounded", false, true, false, true, false, false, false, -1, -1},
        {"only wounded", true, false, false, true, false, false, true, -1, 0},
        {"fit", true, false, false, false, false, false, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case takes a new soldier, so that no wound or training is carried over. The face
        // stays the same one throughout.
        CStratUnit* soldier = Soldier(1, 1);
        soldier->isShipped = c.shipped;
        soldier->GetCharacter()->health.SetMaxHitPoints(100);
        if (c.wounded)
            soldier->GetCharacter()->health.AddDamage(50, 0, 0);
        CUnitTraining& training = soldier->GetCharacter()->trainings.trainings[0];
        training.improving = c.training;
        face->Setup(c.showLoaded, soldier, false);
        // The base and the step must stay as the definition gave them, although earlier cases have
        // already moved the icons. Reading the base from a moved icon would let the stack creep
        // upwards.
        EXPECT_EQ(face->GetIconY(), 50);
        EXPECT_EQ(face->GetIconStep(), 12);
        EXPECT_EQ(Shown("ControlIconLoaded"), c.loadedShown);
        EXPECT_EQ(Shown("ControlIconTraining"), c.trainingShown);
        EXPECT_EQ(Shown("ControlIconHealing"), c.healingShown);
        if (c.trainingY >= 0)
            EXPECT_EQ(Find("ControlIconTraining")->GetPosY(), 50 - c.trainingY * 16);
        if (c.healingY >= 0)
            EXPECT_EQ(Find("ControlIconHealing")->GetPosY(), 50 - c.healingY * 16);
    }
    // Loaded and training with a wound, when the soldier is not shipped, would put healing two
    // steps up; a shipped one never shows it, so the two-step place is checked here.
    CStratUnit* soldier = Soldier(1, 1);
    soldier->GetCharacter()->health.SetMaxHitPoints(100);
    soldier->GetCharacter()->health.AddDamage(50, 0, 0);
    soldier->GetCharacter()->trainings.trainings[0].improving = true;
    face->Setup(true, soldier, false);
    // The flag changes after Setup, so UpdateStatus alone has to bring in the loaded icon, push
    // training up one step to 34 and drop the healing icon.
    soldier->isShipped = true;
    face->UpdateStatus();
    EXPECT_EQ(Find("ControlIconTraining")->GetPosY(), 50 - 16);
    EXPECT_FALSE(Shown("ControlIconHealing"));
}

// One face is set up for unit after unit, so each Setup must replace the camera and the model of
// the one before.
TEST_F(FacePage, EachHeadKindHasItsCameraAndADroneTurnsHalfRound)
{
    struct Case { int race, subRace; const char* camera; };
    const Case cases[] = {{1, 1, "Tactical/Configs/Cameras/HeadCameraMan.txt"},
                          {1, 2, "Tactical/Configs/Cameras/HeadCameraWoman.txt"},
                          {2, 13, "Tactical/Configs/Cameras/HeadCameraCyborg.txt"},
                          {3, 20, "Tactical/Configs/Cameras/HeadCameraPsionic.txt"},
                          {11, 28, "Tactical/Configs/Cameras/HeadCameraDrone.txt"}};
    for (const Case& c : cases) {
        CStratUnit* unit = Soldier(c.race, c.subRace);
        face->Setup(false, unit, false);
        EXPECT_STREQ(face->GetCameraFile().c_str(), c.camera) << c.race;
    }
    // Race 9 has no camera of its own and falls back to the man's.
    EXPECT_STREQ(CXichtPanel::HeadCameraFile(9), "Tactical/Configs/Cameras/HeadCameraMan.txt");
    // The loop's last case was the drone, so the face still holds its model.
    ASSERT_NE(face->GetHeadModel(), nullptr);   // the drone's
    EXPECT_EQ(face->GetHeadModel()->GetTurnAngle(), 180.0f);

    CStratUnit* man = Soldier(1, 1);
    face->Setup(false, man, false);
    ASSERT_NE(face->GetHeadModel(), nullptr);
    EXPECT_EQ(face->GetHeadModel()->GetTurnAngle(), 0.0f);
    // The link runs both ways: the face holds the model, and the unit points back at it as its
    // view.
    EXPECT_EQ(man->linkedView, face->GetHeadModel());
}

// Both directions of the link have to be cut. A unit still pointing at a released model would be
// left with a dangling linkedView.
TEST_F(FacePage, ReleasingTheViewLetsGoOfTheSoldier)
{
    CStratUnit* man = Soldier(1, 1);
    face->Setup(false, man, false);
    ASSERT_EQ(man->linkedView, face->GetHeadModel());
    face->ReleaseView();
    EXPECT_EQ(face->GetUnit(), nullptr);
    EXPECT_EQ(face->GetHeadModel(), nullptr);
    EXPECT_EQ(man->linkedView, nullptr);
    EXPECT_NE(face->GetSceneObject().GetScene(), nullptr);   // an empty scene stays
}

TEST_F(FacePage, AFrameHoldsAFaceAtItsPlaceholdersPlace)
{
    CSoldierPanel frame(nullptr);
    auto* placeholder = new CGUIControl(&frame);
    placeholder->SetName("ControlFace");
    placeholder->SetPosX(12);
    placeholder->SetPosY(7);
    frame.AddChild(placeholder, false);
    EXPECT_EQ(CSoldierPanel::GetFaceControl(&frame), placeholder);
    // The place is remembered while the placeholder is still a child. It must be read before the
    // removal, since AttachFace later has only the stored 12, 7 to go by.
    frame.ReadFacePlace();
    frame.RemoveChild(placeholder);
    // RemoveChild only detaches the control here, so the test deletes it itself.
    delete placeholder;
    EXPECT_EQ(CSoldierPanel::GetFaceControl(&frame), nullptr);

    auto* moved = new CGUIControl(&frame);
    // The new control was given no position of its own, so 12, 7 can only come from the stored
    // place. Attaching also makes it movable and draggable.
    frame.AttachFace(moved);
    EXPECT_EQ(moved->GetParent(), &frame);
    EXPECT_EQ(moved->GetPosX(), 12);
    EXPECT_EQ(moved->GetPosY(), 7);
    EXPECT_TRUE(moved->IsMoveEnabled());
    EXPECT_TRUE(moved->IsDragEnabled());
    std::unique_ptr<CGUIControl> copy(frame.Clone());
    EXPECT_TRUE(copy->IsClass("CSoldierPanel"));
}

// Transforms known points by each camera's view matrix. In view space the camera looks along
// negative z, so x and y near zero mean the middle of the picture and a z below -30 means at least
// that far in front. The real camera files are read from the data directory, so moving a camera
// there can fail this test.
TEST(FaceCameras, EachHeadCameraLooksAtTheMiddleOfItsHeadsFromInFront)
{
    // The middles of the shipped interface heads (they stand up along z) and of a drone's body.
    struct Case { const char* file; float x, y, z; };
    const Case cases[] = {{"Tactical/Configs/Cameras/HeadCameraMan.txt", 0.0f, 0.5f, 172.0f},
                          {"Tactical/Configs/Cameras/HeadCameraWoman.txt", 0.0f, 0.5f, 158.5f},
                          {"Tactical/Configs/Cameras/HeadCameraCyborg.txt", 0.0f, 2.0f, 224.0f},
                          {"Tactical/Configs/Cameras/HeadCameraPsionic.txt", 0.0f, 1.5f, 175.0f},
                          {"Tactical/Configs/Cameras/HeadCameraDrone.txt", 0.0f, 0.0f, 50.0f}};
    olk::CVirtualFileSystem disk;
    // A file that cannot be opened gives -1, so the assertion on 0 fails with the file's name from
    // the trace instead of following a null loader.
    auto load = [&disk](SceneCamera& camera, const char* file) {
        std::unique_ptr<Loader> loader(OpenLoader(&disk, (std::string(TESSARINE_DATA_DIR) + "/" + file).c_str()));
        return loader ? camera.Load(*loader) : -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SceneCamera camera;
        ASSERT_EQ(load(camera, c.file), 0);
        ASSERT_NE(camera.GetViewMatrix(), nullptr);
        Vector3 seen;
        camera.GetViewMatrix()->TransformPoint(Vector3(c.x, c.y, c.z), seen);
        EXPECT_NEAR(seen.x, 0.0f, 0.5f);
        EXPECT_NEAR(seen.y, 0.0f, 0.5f);
        EXPECT_LT(seen.z, -30.0f);   // in front of the camera
    }
    // The full-body cameras look at the soldier (or the drone) standing on the floor sign from the
    // front: his feet and his top lie at about the same depth, the top above the feet and both in
    // the middle of the view.
    struct Body { const char* file; float feet, top; };
    // The spans are 147 + 33 = 180 units for the soldier and 67 + 33 = 100 for the drone, both
    // standing on the same floor height of -33.
    for (const Body& b : {Body{"Tactical/Configs/Cameras/EquipmentUnitCamera.TXT", -33.0f, 147.0f},
                          Body{"Tactical/Configs/Cameras/EquipmentDroneCamera.TXT", -33.0f, 67.0f}}) {
        SCOPED_TRACE(b.file);
        SceneCamera camera;
        ASSERT_EQ(load(camera, b.file), 0);
        ASSERT_NE(camera.GetViewMatrix(), nullptr);
        Vector3 feet, top;
        // Both points share x and y and differ only in their world height z, so any difference in
        // view depth comes from a tilted camera.
        camera.GetViewMatrix()->TransformPoint(Vector3(0.0f, 35.0f, b.feet), feet);
        camera.GetViewMatrix()->TransformPoint(Vector3(0.0f, 35.0f, b.top), top);
        EXPECT_LT(feet.z, -100.0f);
        EXPECT_NEAR(top.z, feet.z, 1.0f) << "seen from above";
        // The height in the world must come back unshortened along the view's y axis: about 180
        // for the soldier and 100 for the drone.
        EXPECT_NEAR(top.y - feet.y, b.top - b.feet, 1.0f);
        EXPECT_NEAR(top.x, 0.0f, 0.5f);
        // The sum is twice the middle of the body, so a limit of 40 lets that middle lie up to 20
        // units from the centre of the view.
        EXPECT_NEAR(top.y + feet.y, 0.0f, 40.0f);
    }
}

TEST_F(FacePage, AFaceOutlivingItsSoldierLetsGoOfHimSafely)
{
    CStratUnit* man = Soldier(1, 1);
    // This face has no parent and is in no window or host list, so nothing tells it about the
    // deletion and the test has to delete it.
    auto* kept = new CXichtPanel(nullptr);
    kept->Setup(false, man, false);
    ASSERT_NE(kept->GetHeadModel(), nullptr);
    barracks.DeleteUnit(man->id);   // a load or a death takes him without asking the faces
    // The model has already lost its unit when the barracks deletes him. The face notices on its
    // next UpdateStatus and then drops its own pointer; man must not be followed from here on.
    EXPECT_EQ(kept->GetHeadModel()->GetUnit(), nullptr);
    kept->UpdateStatus();
    EXPECT_EQ(kept->GetUnit(), nullptr);
    delete kept;   // nothing of the deleted soldier is touched
}
