// A scripted actor of the globe scene in a real Mesa context: the display planner the actor's
// factory kind gives the shipped humanoid body is driven as the strategic game drives it (placed at one named
// point, walked at walking speed to another, the scene's clock passed on), the body's pose is
// assembled, and a marker carried by the body's root is drawn from above. The marker shows at the
// first point's pixel before the walk and at the second one's after it, and nowhere near the first
// any more. TESSARINE_SHOT_DIR, when set, receives both frames as "actor-walk-*.ppm".

#include "game/unitanim/planners/display/DisplayPlanners.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/skeleton/CSkin.h"
#include "animation/velk/subject/CSubject.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/model/Model.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/render/ModelMaterials.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace plantest;
using namespace subjtest;
using H = CHumanoidAnimSubject;

namespace {

constexpr float HALF_VIEW = 400.0f;   // world units from the centre to the edge of the view (12.5 a pixel)
// The close view of the walkway: 2.5 units a pixel around its middle.
constexpr float CLOSE_HALF_VIEW = 80.0f;
// How far the body's root may stand from its point: the feet are placed by their toes, so the pelvis
// of a standing body is a foot's length (14 units on the shipped body) behind the middle of its toes.
constexpr float STANDING_SLACK = 16.0f;
// How far the middle of the toes may end from the point a walk stops at: the stopping steps put them
// there.
constexpr float TOES_SLACK = 0.5f;

// The shipped humanoid body and the parameter list in a scratch archive, with the animation system
// and the skeleton manager while it lives.
struct ShippedBody
{
    ShippedBody()
    {
        namespace fs = std::filesystem;
        const fs::path root = TESSARINE_DATA_DIR;
        std::vector<fs::path> files = {root / "Tactical/Anims/AnimParams.txt"};
        for (const auto& entry : fs::recursive_directory_iterator(root / "Tactical/Anims/ZUNHumanoid"))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            data.Write(fs::relative(file, root).generic_string(),
                       std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
        system = std::make_unique<CAnimSystem>();
        system->Init("Tactical/Anims/", "AnimParams.txt", false, nullptr);
        CSkeletonType::SetEngineSkeletonManager(&skeletons);
        g_animLoadOnDemand = true;
    }
    ~ShippedBody()
    {
        system.reset();
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        g_animLoadOnDemand = false;
    }

    velktest::ScratchData data;
    SkeletonManager skeletons;
    std::unique_ptr<CAnimSystem> system;
};

// A green square of 24 units around the root bone, carried rigidly by "Bip01".
std::string RootMarker()
{
    std::string text = "\"marker\" MATERIAL_LIST MATERIAL 0 green TWO_SIDED END_OF_MATERIAL END_OF_MATERIAL_LIST "
                       "MATERIAL_TABLE MESH 0 USES 0 END_OF_MATERIAL_TABLE ANIMATED_MESH \"disc\" LINKINFO "
                       "LINK_TYPE NORMAL PARENT \"Bip01\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_PARENT "
                       "END_OF_LINKINFO FIXED_VERTEX_ATTRIBS 4 3 0 0 4 VERTS 4 ";
    for (const char* corner : {"-12 -12 0 ", "12 -12 0 ", "12 12 0 ", "-12 12 0 "})
        text += std::string(corner) + "0 1 0 1 ";
    return text + "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_QUADS COUNT 4 0 1 2 3 END_OF_GROUP 0 "
                  "END_OF_MESH \"disc\" END_OF_MODEL";
}

bool IsGreen(uint32_t rgba)
{
    return ((rgba >> 16) & 0xFF) > 200 && (rgba >> 24) < 64;
}

int ToPixel(float world)
{
    return static_cast<int>((world + HALF_VIEW) / (2.0f * HALF_VIEW) * gltest::WIDTH);
}

// Whether any pixel within a pixel of (x, y) is green.
bool GreenNear(const std::vector<uint8_t>& pixels, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < gltest::WIDTH && py < gltest::HEIGHT &&
                IsGreen(gltest::PixelAt(pixels, px, py)))
                return true;
        }
    return false;
}

void SaveFrame(const std::vector<uint8_t>& pixels, const char* name)
{
    const char* dir = std::getenv("TESSARINE_SHOT_DIR");
    if (!dir)
        return;
    FILE* file = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
    if (!file)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", gltest::WIDTH, gltest::HEIGHT);
    for (int y = gltest::HEIGHT - 1; y >= 0; --y)
        for (int x = 0; x < gltest::WIDTH; ++x)
            std::fwrite(&pixels[static_cast<size_t>((y * gltest::WIDTH + x) * 4)], 1, 3, file);
    std::fclose(file);
}

float DistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    float k = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    k = k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
    const float ex = a.x + k * dx - p.x, ey = a.y + k * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// The volume factor of a bone's placement: 1 for a rigid bone, 0 for one flattened to a plane.
float VolumeOf(const Matrix4& m)
{
    return m.m[0] * (m.m[5] * m.m[10] - m.m[6] * m.m[9]) - m.m[4] * (m.m[1] * m.m[10] - m.m[2] * m.m[9]) +
           m.m[8] * (m.m[1] * m.m[6] - m.m[2] * m.m[5]);
}

// The display actor of the shipped humanoid body under its scripted planner, the marker model
// carried by its root: set up by Build (with the planner applied as the caller's flag says), drawn
// from above over the given square of the world, taken down when it goes.
struct MarkedActor
{
    void Build(bool applyPlanner)
    {
        unit = units.MakeUnit(1, 1);
        human = std::make_unique<H>(unit.get(), nullptr);
        ASSERT_NE(human->GetSubject()->GetSkeletonType(), nullptr);
        planner = CreateDisplayPlanner(EAnimPlannerKind::Display, *human);
        ASSERT_NE(planner, nullptr);
        human->SetPlanner(planner.get(), applyPlanner);

        VertexArrayManager::SetCurrent(&arrays);
        arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        MeshAnim::RegisterWithMeshManager();
        model = std::make_unique<Model>(nullptr, &materials.materials, &meshes);
        model->SetName("marker.mdl");
        TextLoader loader(RootMarker().c_str());
        ASSERT_EQ(model->Load(loader), 0);
        Subject().GetSkin()->models.push_back(model.get());
        Subject().GetSkin()->BindToSkeleton(Subject().GetSkeletonResource());
    }

    ~MarkedActor()
    {
        if (human && model)
            Subject().GetSkin()->ReleaseModels();   // the skin has no model manager: the test owns the model
        if (human)
            human->SetPlanner(nullptr, true);
        model.reset();
        VertexArrayManager::SetCurrent(nullptr);
    }

    CSubject& Subject() { return *human->GetSubject(); }

    // The body in its placement, as the actor's scene node takes it, seen from above over
    // [left, right] x [bottom, top]; the frame's pixels.
    std::vector<uint8_t> Draw(float left, float right, float bottom, float top)
    {
        gltest::BeginFrame();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(left, right, bottom, top, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        const Matrix4 placement = human->GetRootMatrix();
        glLoadMatrixf(placement.m);
        model->Animate(0.0f);
        EXPECT_EQ(model->Render(0, true), 0);
        return gltest::ReadPixels();
    }

    ShippedBody world;
    UnitWorld units;
    std::unique_ptr<CStratUnit> unit;
    std::unique_ptr<H> human;
    std::unique_ptr<IAnimPlanner> planner;
    VertexArrayManager arrays;
    MeshManager meshes;
    ModelMaterials materials;
    std::unique_ptr<Model> model;
};

} // namespace

TEST(ActorWalkDraw, AnActorWalkedBetweenTwoNamedPointsEndsAtTheSecondOnesPixel)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    // The globe scene's walkway points: where each stands and which way it faces.
    const std::map<std::string, std::pair<Vector3, Vector3>> points = {
        {"Pier", {Vector3(-250.0f, -180.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)}},
        {"Steps", {Vector3(230.0f, 150.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)}}};
    const Vector3 from = points.at("Pier").first, to = points.at("Steps").first;

    MarkedActor actor;
    ASSERT_NO_FATAL_FAILURE(actor.Build(true));
    H& human = *actor.human;
    IAnimPlanner* planner = actor.planner.get();
    CSubject& subject = actor.Subject();

    auto draw = [&](int time, const char* shot) {
        human.AdvanceTo(time, true);
        std::vector<uint8_t> pixels = actor.Draw(-HALF_VIEW, HALF_VIEW, -HALF_VIEW, HALF_VIEW);
        SaveFrame(pixels, shot);
        return pixels;
    };

    // Placed at the first point as the scene's clock reads 1000.
    planner->UpdateTo(1000);
    planner->Place(from, points.at("Pier").second);
    const std::vector<uint8_t> before = draw(1000, "actor-walk-start.ppm");
    Vector3 root;
    subject.GetPose()->GetBonePosition(ROOT, root, false);
    EXPECT_NEAR(root.x, from.x, STANDING_SLACK);
    EXPECT_NEAR(root.y, from.y, STANDING_SLACK);
    EXPECT_TRUE(GreenNear(before, ToPixel(from.x), ToPixel(from.y))) << ToPixel(from.x) << ", " << ToPixel(from.y);
    EXPECT_FALSE(GreenNear(before, ToPixel(to.x), ToPixel(to.y)));

    // Walked to the second point with nowhere further to go: he stops there.
    planner->WalkTo(1000, to, 1.5f, nullptr);
    auto* scripted = dynamic_cast<CScriptedHumanoidPlanner*>(planner);
    ASSERT_NE(scripted, nullptr);
    ASSERT_GE(scripted->steps.Count(), 5);   // a walk of several steps
    const int end = static_cast<int>(scripted->steps.Last()->time) + 500;
    for (int t = 1000; t < end; t += 100) {
        planner->UpdateTo(t);
        human.AdvanceTo(t, false);
    }
    planner->UpdateTo(end);
    const std::vector<uint8_t> after = draw(end, "actor-walk-end.ppm");
    subject.GetPose()->GetBonePosition(ROOT, root, false);
    EXPECT_NEAR(root.x, to.x, STANDING_SLACK);
    EXPECT_NEAR(root.y, to.y, STANDING_SLACK);
    // The stopping steps stand the toes either side of the point, and the pelvis behind them, back
    // along the walk.
    CAnimSkeleton& pose = *subject.GetPose();
    Vector3 left, right;
    pose.GetBonePosition(pose.FindBone("Bip01 L Toe0"), left, true);
    pose.GetBonePosition(pose.FindBone("Bip01 R Toe0"), right, true);
    const Vector3 toes((left.x + right.x) / 2, (left.y + right.y) / 2, 0.0f);
    EXPECT_NEAR(toes.x, to.x, TOES_SLACK);
    EXPECT_NEAR(toes.y, to.y, TOES_SLACK);
    const float alongWalk = (root.x - toes.x) * (to.x - from.x) + (root.y - toes.y) * (to.y - from.y);
    EXPECT_LT(alongWalk, 0.0f) << "the pelvis stands ahead of the toes";
    EXPECT_TRUE(GreenNear(after, ToPixel(to.x), ToPixel(to.y))) << ToPixel(to.x) << ", " << ToPixel(to.y);
    EXPECT_FALSE(GreenNear(after, ToPixel(from.x), ToPixel(from.y)));
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}

// The globe's walkway as the scene script walks it: placed at the pier, a walk to the steps that
// runs on to the gate, then the run to the gate that stops there. The scene's frames come at
// uneven times, across every step request's start and end; the body is drawn in every frame and
// must show on the walkway, its marker green where its root stands. The actor is placed facing
// along the walk, across it and against it: the walk's first step turns him as it starts.
void WalkTheWalkway(const Vector3& facing);

TEST(ActorWalkDraw, AnActorWalkingAndRunningOnTheWalkwayShowsInEveryFrame)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    const Vector3 facings[] = {Vector3(0.2756f, -0.9613f, 0.0f), Vector3(0.9613f, 0.2756f, 0.0f),
                               Vector3(-0.2756f, 0.9613f, 0.0f), Vector3(-0.9613f, -0.2756f, 0.0f)};
    for (const Vector3& facing : facings) {
        SCOPED_TRACE(testing::Message() << "placed facing " << facing.x << ", " << facing.y);
        WalkTheWalkway(facing);
    }
}

void WalkTheWalkway(const Vector3& facing)
{
    const Vector3 pier(-200.9037f, -57.6082f, 2.0f), steps(-179.148f, -107.643f, 2.0f), gate(-145.1836f, -150.342f, 2.0f);
    const Vector3 centre((pier.x + gate.x) / 2, (pier.y + gate.y) / 2, 0.0f);

    MarkedActor actor;
    ASSERT_NO_FATAL_FAILURE(actor.Build(false));
    H& human = *actor.human;
    IAnimPlanner* planner = actor.planner.get();
    CSubject& subject = actor.Subject();

    auto toPixel = [&](float world, float middle) {
        return static_cast<int>((world - middle + CLOSE_HALF_VIEW) / (2.0f * CLOSE_HALF_VIEW) * gltest::WIDTH);
    };
    int frames = 0;
    // One frame of the scene at the time: the actor updated as the script updates it, then drawn.
    auto frame = [&](int time) {
        planner->UpdateTo(time);
        human.AdvanceTo(time, false);
        const std::vector<uint8_t> pixels = actor.Draw(centre.x - CLOSE_HALF_VIEW, centre.x + CLOSE_HALF_VIEW,
                                                       centre.y - CLOSE_HALF_VIEW, centre.y + CLOSE_HALF_VIEW);
        Vector3 root;
        subject.GetPose()->GetBonePosition(ROOT, root, false);
        const float off = std::min(DistanceToSegment(root, pier, steps), DistanceToSegment(root, steps, gate));
        EXPECT_LT(off, 1.5f * STANDING_SLACK) << "at " << time << ": the root stands at " << root.x << ", " << root.y;
        const int px = toPixel(root.x, centre.x), py = toPixel(root.y, centre.y);
        EXPECT_TRUE(GreenNear(pixels, px, py)) << "at " << time << ": no body at " << px << ", " << py;
        // Every bone keeps its volume: a body squashed flat shows as a line, or not at all, from the side.
        CAnimSkeleton& pose = *subject.GetPose();
        for (int b = 0; b < pose.GetBoneCount(); ++b) {
            const float volume = VolumeOf(pose.GetBone(b)->modelMatrix);
            EXPECT_TRUE(volume > 0.5f && volume < 2.0f) << "at " << time << ": bone " << b << " scaled by " << volume;
            if (!(volume > 0.5f && volume < 2.0f))
                break;
        }
        if (GreenNear(pixels, px, py) && frames < 1)
            SaveFrame(pixels, "actor-walkway.ppm");
        ++frames;
    };
    // Frames a busy scene gives: 16, 17, 33 and 50 ms apart, now and then 1 ms.
    const int gaps[] = {16, 17, 33, 1, 50, 16, 17, 7};
    int time = 5000, g = 0;
    auto next = [&] { time += gaps[g++ % (sizeof gaps / sizeof gaps[0])]; };

    // The actor made: the scene updates him once; he is placed in the next frame.
    planner->UpdateTo(time);
    human.AdvanceTo(time, true);
    next();
    planner->Place(pier, facing);
    planner->UpdateTo(time);
    frame(time);
    next();
    // The walk to the steps goes on to the gate; the script waits until the body stops animating.
    planner->WalkTo(time, steps, 1.5f, &gate);
    for (int guard = 0; guard < 2000 && human.IsAnimating(static_cast<uint32_t>(time), true); ++guard) {
        frame(time);
        next();
    }
    frame(time);
    next();
    // The run to the gate, stopping there.
    planner->WalkTo(time, gate, 4.0f, nullptr);
    for (int guard = 0; guard < 2000 && human.IsAnimating(static_cast<uint32_t>(time), true); ++guard) {
        frame(time);
        next();
    }
    for (int i = 0; i < 10; ++i) {
        frame(time);
        next();
    }
    EXPECT_GT(frames, 20);
    Vector3 root;
    subject.GetPose()->GetBonePosition(ROOT, root, false);
    EXPECT_NEAR(root.x, gate.x, STANDING_SLACK);
    EXPECT_NEAR(root.y, gate.y, STANDING_SLACK);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}
