// The Myrmecol scene over our stand-in models in a real Mesa context: the nodes Init makes and where,
// the marks on the body's helpers, organs and marks shown and hidden, missing models reported, the
// phase marks driving the real scene and finding the mark under the pointer, and a picture of the
// scene written as a PNG in which the first mark and the organs appear where they project.

#include "game/globe/world/CMyrmecolScene.h"

#include "game/globe/world/CMyrmecolMarks.h"
#include "game/globe/geosphere/GeosphereController.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"
#include "tests/game/globe/MyrmecolSceneModels.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using scenepicture::ViewFrom;

namespace {

constexpr double PI = 3.14159265358979323846;
// The missions (1-based) whose marks have a second mark.
constexpr int SECOND_MARK_MISSIONS[] = {10, 11, 12, 14, 15, 17};

bool HasSecondMark(int index)
{
    for (int mission : SECOND_MARK_MISSIONS)
        if (mission == index + 1)
            return true;
    return false;
}

// Viewport coordinates (from the bottom left) of a world point for a symmetric perspective of fovy
// degrees on the square target.
std::array<double, 2> Project(const Matrix4& view, float fovy, const Vector3& point)
{
    Vector4 eye;
    view.Transform(Vector4(point.x, point.y, point.z, 1), eye);
    const double f = 1.0 / std::tan(fovy * PI / 360.0);
    const double ndcX = f * eye.x / -eye.z, ndcY = f * eye.y / -eye.z;
    return {(ndcX + 1) * 0.5 * SceneTarget::SIZE, (ndcY + 1) * 0.5 * SceneTarget::SIZE};
}

Vector3 V(const std::array<double, 3>& p)
{
    return Vector3(float(p[0]), float(p[1]), float(p[2]));
}

// Collects the text of every report while it lives; reports return to their caller meanwhile.
class Reports
{
public:
    Reports() : m_facility(this, &Reports::Record, "test") {}
    bool Has(const std::string& message) const { return m_text.find(message) != std::string::npos; }
    const std::string& Text() const { return m_text; }

private:
    static int Record(uint32_t, const char* text, void* context)
    {
        static_cast<Reports*>(context)->m_text += text ? text : "";
        return 0;
    }
    olk::CAssertReturnScope m_returning;
    olk::LogFacility m_facility;
    std::string m_text;
};

class MyrmecolSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        ASSERT_EQ(geoscene::LoadEffects(world->materials.programs), 0);
        myrmecolscene::WriteMyrmecolModels();
        controller.SetMyrmecolMode();
        scene = std::make_unique<CMyrmecolScene>();
    }
    void TearDown() override
    {
        scene.reset();
        world.reset();
    }

    SceneNode* Find(const char* name) const
    {
        return scene->GetScene() ? scene->GetScene()->FindNodeByName(name) : nullptr;
    }

    // Whether each organ node and mark node is hidden, in a fixed order.
    std::vector<bool> HiddenStates() const
    {
        std::vector<bool> states;
        for (int organ = 1; organ <= 3; ++organ) {
            states.push_back(scene->GetVitalNode(organ)->IsHidden());
            states.push_back(scene->GetDeadNode(organ)->IsHidden());
        }
        for (int i = 0; i < CMyrmecolScene::MARK_COUNT; ++i) {
            states.push_back(scene->GetMarkNode(i)->IsHidden());
            if (SceneNode* second = scene->GetSecondMarkNode(i))
                states.push_back(second->IsHidden());
        }
        return states;
    }

    // Views the scene from 250 units out on -y on the whole target and turns the body for that
    // camera, as the globe model does every frame.
    Matrix4 ViewFromFront()
    {
        const Matrix4 view = ViewFrom(0, -250, 0);
        SceneCamera* camera = scene->GetScene()->GetCurrentCamera();
        camera->SetViewMatrix(&view);
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        controller.GetGlobeMatrix(body, view);
        scene->SetBodyMatrix(body);
        return view;
    }

    // Where a point in body coordinates lands on the target.
    std::array<double, 2> OnScreen(const Matrix4& view, const std::array<double, 3>& point) const
    {
        Vector3 world;
        body.TransformPoint(V(point), world);
        return Project(view, scene->GetScene()->GetCurrentCamera()->GetFov(), world);
    }

    std::unique_ptr<SceneWorld> world;
    GeosphereController controller;
    std::unique_ptr<CMyrmecolScene> scene;
    Matrix4 body;
};

TEST_F(MyrmecolSceneTest, ConstructedEmptyWithTheRadius)
{
    EXPECT_EQ(scene->GetScene(), nullptr);
    EXPECT_TRUE(scene->GetCameras().empty());
    EXPECT_FLOAT_EQ(scene->GetRadius(), 100.0f);
    for (int i = 0; i < CMyrmecolScene::MARK_COUNT; ++i) {
        const float* position = scene->GetMarkPosition(i);
        EXPECT_EQ(position[0], 0.0f);
        EXPECT_EQ(position[1], 0.0f);
        EXPECT_EQ(position[2], 0.0f);
    }
    // Without a scene nothing is shown, turned or measured.
    scene->SetOrgan(1, false);
    scene->ShowMark(0, true, true);
    scene->SetBodyMatrix(MATRIX4_IDENTITY);
    EXPECT_EQ(scene->AddCamera(myrmecolscene::CAMERA_FILE), -1);
    EXPECT_GT(scene->MarkScreenDistanceSq(0, 0, 0), 1e30f);
}

TEST_F(MyrmecolSceneTest, InitBuildsTheRoomTheBodyAndItsParts)
{
    scene->Init(controller);
    UScene* view = scene->GetScene();
    ASSERT_NE(view, nullptr);

    SceneNode* root = Find("myrmecol");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, scene->GetRootNode());
    EXPECT_EQ(root->GetParent(), view->GetSceneRoot());
    EXPECT_STREQ(root->GetFileName(), "Strategic/Models/Myrmecol/Myrmecol_lmap.TXT");
    EXPECT_TRUE(root->HasFlag(SceneNode::FLAG_OPAQUE));

    SceneNode* bodyNode = Find("body");
    ASSERT_NE(bodyNode, nullptr);
    EXPECT_EQ(bodyNode, scene->GetBodyNode());
    EXPECT_EQ(bodyNode->GetParent(), root);
    EXPECT_EQ(bodyNode->GetType(), SceneNode::TYPE_NODE);

    // Under the body in this order, each from its model.
    struct Part { const char* name; const char* file; };
    const Part parts[] = {
        {"vital", "str-myrmekol-vlakna-back.TXT"}, {"dead3", "vlakna-dead-05.TXT"}, {"vital3", "vlakna-05.TXT"},
        {"dead2", "vlakna-dead-02.TXT"},          {"vital2", "vlakna-02.TXT"},     {"dead1", "vlakna-dead-01.TXT"},
        {"vital1", "vlakna-01.TXT"},              {"bodymodel", "str-myrmekol-body.TXT"},
    };
    const std::vector<SceneNode*>& children = bodyNode->GetChildren();
    ASSERT_EQ(children.size(), std::size(parts));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(parts[i].name);
        EXPECT_STREQ(children[i]->GetName(), parts[i].name);
        EXPECT_EQ(std::string(children[i]->GetFileName()), std::string(myrmecolscene::MODELS) + parts[i].file);
        EXPECT_TRUE(children[i]->HasFlag(SceneNode::FLAG_OPAQUE));
        EXPECT_TRUE(children[i]->HasFlag(SceneNode::FLAG_TRANSPARENT_WALK));
    }
    EXPECT_TRUE(bodyNode->HasFlag(SceneNode::FLAG_TRANSPARENT_WALK));
    EXPECT_FALSE(root->HasFlag(SceneNode::FLAG_TRANSPARENT_WALK));
    for (int organ = 1; organ <= 3; ++organ) {
        EXPECT_EQ(scene->GetVitalNode(organ), Find(("vital" + std::to_string(organ)).c_str()));
        EXPECT_EQ(scene->GetDeadNode(organ), Find(("dead" + std::to_string(organ)).c_str()));
    }
    EXPECT_EQ(scene->GetBodyModelNode(), children.back());
    EXPECT_EQ(scene->GetVitalNode(0), nullptr);
    EXPECT_EQ(scene->GetDeadNode(4), nullptr);

    // The camera of the file is the list's only one and current.
    ASSERT_EQ(scene->GetCameras(), std::vector<int>{0});
    EXPECT_EQ(view->GetCameraCount(), 1);
    EXPECT_EQ(view->GetCurrentCameraIndex(), 0);

    // The body starts with the controller's matrix for the first camera's.
    Matrix4 camera, expected;
    scene->GetFirstCameraMatrix(camera);
    controller.GetGlobeMatrix(expected, camera);
    ASSERT_NE(bodyNode->GetLocalMatrix(), nullptr);
    EXPECT_TRUE(bodyNode->GetLocalMatrix()->Equals(expected, 1e-5f));

    // A second camera joins the list; building again starts from a new scene with one camera.
    EXPECT_EQ(scene->AddCamera(myrmecolscene::CAMERA_FILE), 1);
    EXPECT_EQ(scene->GetCameras(), (std::vector<int>{0, 1}));
    scene->Init(controller);
    EXPECT_EQ(scene->GetCameras(), std::vector<int>{0});
    EXPECT_EQ(scene->GetScene()->GetCameraCount(), 1);
    ASSERT_NE(scene->GetBodyNode(), nullptr);
    EXPECT_EQ(scene->GetBodyNode()->GetChildren().size(), std::size(parts));

    // Destroying the scene forgets every node.
    EXPECT_EQ(scene->DestroyScene(), -1);
    EXPECT_EQ(scene->GetRootNode(), nullptr);
    EXPECT_EQ(scene->GetBodyNode(), nullptr);
    EXPECT_EQ(scene->GetVitalNode(2), nullptr);
    EXPECT_EQ(scene->GetMarkNode(0), nullptr);
    EXPECT_TRUE(scene->GetCameras().empty());
    scene->SetOrgan(2, false);
    scene->ShowMark(3, true, false);
}

TEST_F(MyrmecolSceneTest, MarksSitOnTheirHelpersFacingOutOfTheBody)
{
    scene->Init(controller);
    SceneNode* bodyModel = scene->GetBodyModelNode();
    ASSERT_NE(bodyModel, nullptr);
    int marks = 0;
    for (SceneNode* child : bodyModel->GetChildren())
        if (std::string(child->GetName()) == "mark")
            ++marks;
    EXPECT_EQ(marks, 17 + 6);

    for (int i = 0; i < CMyrmecolScene::MARK_COUNT; ++i) {
        SCOPED_TRACE(i);
        const std::array<double, 3> p = myrmecolscene::MissionPosition(i + 1);
        const float* stored = scene->GetMarkPosition(i);
        EXPECT_NEAR(stored[0], p[0], 1e-3);
        EXPECT_NEAR(stored[1], p[1], 1e-3);
        EXPECT_NEAR(stored[2], p[2], 1e-3);

        SceneNode* mark = scene->GetMarkNode(i);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetParent(), bodyModel);
        EXPECT_STREQ(mark->GetName(), "mark");
        EXPECT_TRUE(mark->HasFlag(SceneNode::FLAG_OPAQUE));
        EXPECT_STREQ(mark->GetFileName(), HasSecondMark(i) ? "Strategic/Models/Geosphere/mission_help.TXT"
                                                           : "Strategic/Models/Geosphere/mission_defencing.TXT");
        const Matrix4& m = *mark->GetLocalMatrix();
        // At the helper, three times the model's size.
        EXPECT_NEAR(m.m[12], p[0], 1e-3);
        EXPECT_NEAR(m.m[13], p[1], 1e-3);
        EXPECT_NEAR(m.m[14], p[2], 1e-3);
        for (int axis = 0; axis < 3; ++axis) {
            const float* c = &m.m[4 * axis];
            EXPECT_NEAR(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), 3.0, 1e-4) << axis;
        }
        // The mark's face (its +z) points away from the body's centre.
        const double outward = (m.m[8] * p[0] + m.m[9] * p[1] + m.m[10] * p[2]) / 3.0 / myrmecolscene::BODY_RADIUS;
        EXPECT_GT(outward, 0.5);

        SceneNode* second = scene->GetSecondMarkNode(i);
        if (!HasSecondMark(i)) {
            EXPECT_EQ(second, nullptr);
            continue;
        }
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetParent(), bodyModel);
        EXPECT_STREQ(second->GetName(), "mark");
        EXPECT_STREQ(second->GetFileName(), "Strategic/Models/Myrmecol/fatal-mise.TXT");
        // The helper's matrix at half size.
        Matrix4 expected;
        expected.MakeScale(0.5f);
        expected.SetTranslation(float(p[0]), float(p[1]), float(p[2]));
        EXPECT_TRUE(second->GetLocalMatrix()->Equals(expected, 1e-4f));
    }
    // The front mark: turned by -180 degrees about z, then by 90 - 172 about x.
    const Matrix4& front = *scene->GetMarkNode(0)->GetLocalMatrix();
    const double tilt = (90.0 - 172.0) * PI / 180.0;
    EXPECT_NEAR(front.m[8] / 3, 0.0, 1e-4);
    EXPECT_NEAR(front.m[9] / 3, std::sin(tilt), 1e-4);
    EXPECT_NEAR(front.m[10] / 3, std::cos(tilt), 1e-4);
}

TEST_F(MyrmecolSceneTest, InitShowsOnlyTheFirstMarkAndTheLivingOrgans)
{
    scene->Init(controller);
    for (int organ = 1; organ <= 3; ++organ) {
        SCOPED_TRACE(organ);
        EXPECT_FALSE(scene->GetVitalNode(organ)->IsHidden());
        EXPECT_TRUE(scene->GetDeadNode(organ)->IsHidden());
    }
    for (int i = 0; i < CMyrmecolScene::MARK_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene->GetMarkNode(i)->IsHidden(), i != 0);
        if (SceneNode* second = scene->GetSecondMarkNode(i)) {
            EXPECT_TRUE(second->IsHidden());
        }
    }
    EXPECT_FALSE(scene->GetBodyModelNode()->IsHidden());
    EXPECT_FALSE(Find("vital")->IsHidden());
}

TEST_F(MyrmecolSceneTest, OrgansSwitchOnlyForThePairsOneToThree)
{
    scene->Init(controller);
    scene->SetOrgan(2, false);
    EXPECT_FALSE(scene->GetDeadNode(2)->IsHidden());
    EXPECT_TRUE(scene->GetVitalNode(2)->IsHidden());
    for (int organ : {1, 3}) {
        EXPECT_FALSE(scene->GetVitalNode(organ)->IsHidden()) << organ;
        EXPECT_TRUE(scene->GetDeadNode(organ)->IsHidden()) << organ;
    }

    // Any other organ number changes nothing, alive or not.
    const std::vector<bool> before = HiddenStates();
    for (int organ : {4, 0, -1, 100})
        for (bool alive : {false, true}) {
            scene->SetOrgan(organ, alive);
            EXPECT_EQ(HiddenStates(), before) << organ << " " << alive;
        }

    scene->SetOrgan(2, true);
    EXPECT_TRUE(scene->GetDeadNode(2)->IsHidden());
    EXPECT_FALSE(scene->GetVitalNode(2)->IsHidden());
}

TEST_F(MyrmecolSceneTest, TheSecondMarkShowsOnlyInPlaceOfTheMainMark)
{
    scene->Init(controller);
    struct Case { int index; bool main, second; bool mainShown; bool secondShown; };
    const Case cases[] = {
        {9, false, true, false, true},     // mission 10 has a second mark: only it shows
        {9, true, true, true, false},      // the main mark wins
        {9, true, false, true, false},
        {9, false, false, false, false},
        {16, false, true, false, true},    // mission 17
        {0, false, true, false, false},    // mission 1 has none: its mark hides, nothing else
        {0, true, false, true, false},
        {12, false, true, false, false},   // mission 13 has none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.main << " " << c.second);
        scene->ShowMark(c.index, c.main, c.second);
        EXPECT_EQ(!scene->GetMarkNode(c.index)->IsHidden(), c.mainShown);
        if (SceneNode* second = scene->GetSecondMarkNode(c.index)) {
            EXPECT_EQ(!second->IsHidden(), c.secondShown);
        }
    }
    // Indices outside the marks change nothing.
    scene->Init(controller);
    const std::vector<bool> before = HiddenStates();
    for (int index : {-1, 17, 1000}) {
        scene->ShowMark(index, true, true);
        scene->ShowMark(index, false, true);
        EXPECT_EQ(HiddenStates(), before) << index;
    }
    // One mark's change leaves every other node as it was.
    scene->ShowMark(13, false, true);
    std::vector<bool> after = HiddenStates();
    std::vector<bool> expected = before;
    int at = 6;   // past the organs
    for (int i = 0; i < 13; ++i)
        at += HasSecondMark(i) ? 2 : 1;
    expected[size_t(at)] = true;            // mission 14's main mark stays hidden
    expected[size_t(at + 1)] = false;       // its second mark shows
    EXPECT_EQ(after, expected);
}

TEST_F(MyrmecolSceneTest, MissingModelsAreReportedAndTheSceneStillBuilds)
{
    const std::string dir = myrmecolscene::MODELS;
    geoscene::WriteFile(dir + "vlakna-02.TXT", "");
    geoscene::WriteFile(dir + "vlakna-dead-05.TXT", "not a model");
    geoscene::WriteFile(dir + "Myrmecol_lmap.TXT", "");
    geoscene::WriteFile(dir + "fatal-mise.TXT", "");
    Reports reports;
    scene->Init(controller);
    EXPECT_TRUE(reports.Has("Failed to load myrmecol body (vital2) model in CMyrmecolScene::Init()\n"))
        << reports.Text();
    EXPECT_TRUE(reports.Has("Failed to load myrmecol body (dead3) model in CMyrmecolScene::Init()\n"));
    EXPECT_TRUE(reports.Has("Failed to load myrmecol model in CMyrmecolScene::Init()\n"));
    EXPECT_TRUE(reports.Has("Failed to load mark model in CMyrmecolScene::Init()\n"));
    EXPECT_FALSE(reports.Has("(vital1)"));
    EXPECT_FALSE(reports.Has("(geosphere)"));

    // The nodes stand without their models; the organs still switch.
    ASSERT_NE(scene->GetRootNode(), nullptr);
    EXPECT_EQ(scene->GetRootNode()->GetType(), SceneNode::TYPE_NODE);
    ASSERT_NE(scene->GetVitalNode(2), nullptr);
    scene->SetOrgan(2, false);
    EXPECT_TRUE(scene->GetVitalNode(2)->IsHidden());
    EXPECT_FALSE(scene->GetDeadNode(2)->IsHidden());
    // The help marks stand without second marks; asking for one only hides the main mark.
    ASSERT_NE(scene->GetMarkNode(9), nullptr);
    EXPECT_EQ(scene->GetSecondMarkNode(9), nullptr);
    scene->ShowMark(9, true, false);
    scene->ShowMark(9, false, true);
    EXPECT_TRUE(scene->GetMarkNode(9)->IsHidden());
}

TEST_F(MyrmecolSceneTest, WithoutTheBodyModelNoMarkIsPlacedAndNothingBreaks)
{
    geoscene::WriteFile(std::string(myrmecolscene::MODELS) + "str-myrmekol-body.TXT", "");
    Reports reports;
    scene->Init(controller);
    EXPECT_TRUE(reports.Has("Failed to load myrmecol body (geosphere) model in CMyrmecolScene::Init()\n"));
    ASSERT_NE(scene->GetBodyModelNode(), nullptr);
    for (int i = 0; i < CMyrmecolScene::MARK_COUNT; ++i) {
        EXPECT_EQ(scene->GetMarkNode(i), nullptr) << i;
        EXPECT_EQ(scene->GetSecondMarkNode(i), nullptr) << i;
        scene->ShowMark(i, true, true);
    }
    CMyrmecolMarks marks;
    marks.SetScene(scene.get());
    marks.PrepareMyrmecolPhase();
    EXPECT_FALSE(scene->GetVitalNode(1)->IsHidden());
}

TEST_F(MyrmecolSceneTest, PhaseMarksDriveTheSceneAndFindTheMarkUnderThePointer)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    scene->Init(controller);
    const Matrix4 view = ViewFromFront();
    target.Clear();
    scene->GetScene()->RenderScene();   // the camera's matrices are taken while drawing

    CMyrmecolMarks marks;
    marks.SetScene(scene.get());
    // What the globe model does on resuming in the Myrmecol phase.
    marks.PrepareMyrmecolPhase();
    marks.RefreshMyrmecolMarks();
    // Only site 0 shows its mark; the six second marks show beside their living organs.
    for (int i = 0; i < CMyrmecolScene::MARK_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scene->GetMarkNode(i)->IsHidden(), i != 0);
        if (SceneNode* second = scene->GetSecondMarkNode(i)) {
            EXPECT_FALSE(second->IsHidden());
        }
    }

    // Drawn, each second mark stands on its helper, in front of the body.
    target.Clear();
    scene->GetScene()->RenderScene();
    const std::vector<uint8_t> pixels = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "myrmecol_scene_phase.png").empty());
    auto magenta = [](std::array<int, 3> c) { return c[0] > 100 && c[1] < 60 && c[2] > 100; };
    for (int mission : SECOND_MARK_MISSIONS) {
        std::array<double, 3> p = myrmecolscene::MissionPosition(mission);
        p[1] -= 2;   // the plate stands 4 units before the helper, at half size
        const std::array<double, 2> at = OnScreen(view, p);
        bool seen = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                seen = seen || magenta(SceneTarget::At(pixels, int(at[0]) + dx, int(at[1]) + dy));
        EXPECT_TRUE(seen) << mission << " at " << at[0] << " " << at[1];
    }

    // The mark of site 0 projects where its helper does; 30 pixels off still finds it, 31 do not.
    const std::array<double, 2> at = OnScreen(view, myrmecolscene::MissionPosition(1));
    const float x = float(at[0]), y = float(at[1]);
    EXPECT_NEAR(scene->MarkScreenDistanceSq(0, x, y), 0.0f, 0.05f);
    EXPECT_NEAR(scene->MarkScreenDistance(0, body, x + 3, y - 4), 25.0f, 0.5f);
    struct Case { float dx, dy; int site; };
    const Case cases[] = {{0, 0, 0}, {29, 0, 0}, {0, -29.5f, 0}, {31, 0, -1}, {0, 31, -1}, {-22, -22, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(marks.FindMarkAt(x + c.dx, y + c.dy), c.site) << c.dx << ", " << c.dy;

    // Winning site 0 opens 1 and 2: the pointer on site 1's helper finds 1, on site 0's nothing.
    marks.UpdateMyrmecolMarks(-100, true);
    EXPECT_TRUE(scene->GetMarkNode(0)->IsHidden());
    EXPECT_FALSE(scene->GetMarkNode(1)->IsHidden());
    EXPECT_FALSE(scene->GetMarkNode(2)->IsHidden());
    const std::array<double, 2> one = OnScreen(view, myrmecolscene::MissionPosition(2));
    EXPECT_EQ(marks.FindMarkAt(float(one[0]), float(one[1])), 1);
    EXPECT_EQ(marks.FindMarkAt(x, y), -1);

    // Winning site 9 kills organ 3: its dead model shows, and sites 9 and 10 lose their second marks.
    marks.UpdateMyrmecolMarks(-109, true);
    EXPECT_TRUE(scene->GetVitalNode(3)->IsHidden());
    EXPECT_FALSE(scene->GetDeadNode(3)->IsHidden());
    EXPECT_FALSE(scene->GetVitalNode(1)->IsHidden());
    EXPECT_TRUE(scene->GetSecondMarkNode(9)->IsHidden());
    EXPECT_TRUE(scene->GetSecondMarkNode(10)->IsHidden());
    EXPECT_FALSE(scene->GetSecondMarkNode(11)->IsHidden());
}

TEST_F(MyrmecolSceneTest, PictureShowsTheBodyTheFirstMarkAndTheOrgans)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    scene->Init(controller);
    const Matrix4 view = ViewFromFront();

    target.Clear();
    scene->GetScene()->RenderScene();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "myrmecol_scene.png").empty());

    auto near = [&](const std::vector<uint8_t>& picture, std::array<double, 2> at, auto match) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = int(at[0]) + dx, py = int(at[1]) + dy;
                if (px >= 0 && py >= 0 && px < SceneTarget::SIZE && py < SceneTarget::SIZE &&
                    match(SceneTarget::At(picture, px, py)))
                    return true;
            }
        return false;
    };
    auto red = [](std::array<int, 3> c) { return c[0] > 100 && c[1] < 60 && c[2] < 60; };
    auto cyan = [](std::array<int, 3> c) { return c[0] < 60 && c[1] > 100 && c[2] > 100; };
    auto brown = [](std::array<int, 3> c) { return c[0] > 60 && c[1] > 20 && c[1] < c[0] && c[2] < 30; };
    auto grey = [](std::array<int, 3> c) {
        return c[0] > 20 && std::abs(c[0] - c[1]) < 8 && std::abs(c[1] - c[2]) < 8;
    };
    auto count = [](const std::vector<uint8_t>& picture, auto match) {
        int n = 0;
        for (int y = 0; y < SceneTarget::SIZE; ++y)
            for (int x = 0; x < SceneTarget::SIZE; ++x)
                n += match(SceneTarget::At(picture, x, y));
        return n;
    };

    // The picture differs from the cleared background; the corner is still background.
    EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE / 4);
    EXPECT_EQ(SceneTarget::At(pixels, 1, 1), (std::array<int, 3>{0, 0, 0}));
    // The first mark stands in front of the grey body where its helper projects; no other mark shows.
    const std::array<double, 3> first = myrmecolscene::MissionPosition(1);
    EXPECT_TRUE(near(pixels, OnScreen(view, {first[0], first[1] - 3, first[2]}), red));
    EXPECT_TRUE(near(pixels, OnScreen(view, myrmecolscene::MissionPosition(7)), grey));
    EXPECT_GT(count(pixels, red), 40);
    EXPECT_LT(count(pixels, red), 1200);
    // Every organ shows its living model.
    for (int organ = 1; organ <= 3; ++organ) {
        const std::array<double, 2> at = OnScreen(view, myrmecolscene::OrganPosition(organ));
        EXPECT_TRUE(near(pixels, at, cyan)) << organ << " at " << at[0] << " " << at[1];
    }
    EXPECT_EQ(count(pixels, brown), 0);

    // Organ 2 dies: its dead model shows in place of the living one.
    scene->SetOrgan(2, false);
    target.Clear();
    scene->GetScene()->RenderScene();
    const std::vector<uint8_t> dead = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(dead, "myrmecol_scene_organ2_dead.png").empty());
    const std::array<double, 2> organ2 = OnScreen(view, myrmecolscene::OrganPosition(2));
    EXPECT_TRUE(near(dead, organ2, brown));
    EXPECT_FALSE(near(dead, organ2, cyan));
    EXPECT_TRUE(near(dead, OnScreen(view, myrmecolscene::OrganPosition(1)), cyan));
}

}   // namespace
