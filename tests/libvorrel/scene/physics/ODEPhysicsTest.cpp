#include "libvorrel/scene/physics/ODEPhysics.h"

#include "libvorrel/bsp/BSPContact.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"

#include <ode/ode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A scene whose BSP-node list holds one node with the closed cube +-100 (top face at z = 100).
struct CubeScene
{
    CubeScene()
    {
        node.SetBSPTree(tree.get(), nullptr, true, 1);
        scene.GetBSPNodes().assign(1, &node);
    }
    ~CubeScene()
    {
        scene.GetBSPNodes().clear();
        node.SetBSPTree(nullptr, nullptr, false, 0);
    }

    ODEPhysics& Physics() { return *scene.GetPhysics(); }

    std::unique_ptr<BSPTree> tree = bsptest::CubeTree();
    SceneNode node;
    UScene scene;
};

// A body at a scene position; the geometry is made by the caller in the physics space.
dBodyID MakeBody(ODEPhysics& physics, dGeomID geometry, float x, float y, float z)
{
    dBodyID body = dBodyCreate(physics.GetWorld());
    dMass mass;
    dMassSetSphereTotal(&mass, 1.0, 0.1);
    dBodySetMass(body, &mass);
    dBodySetPosition(body, x * 0.01, y * 0.01, z * 0.01);
    dGeomSetBody(geometry, body);
    return body;
}

float SceneZ(dBodyID body)
{
    return float(dBodyGetPosition(body)[2] * 100.0);
}

}  // namespace

TEST(ODEPhysics, ClassNumbersAndSurfaceModeComeFromTheLibrary)
{
    EXPECT_EQ(dSphereClass, 0);
    EXPECT_EQ(dBoxClass, 1);
    EXPECT_EQ(dCapsuleClass, 2);
    EXPECT_EQ(ODEPhysics::SurfaceMode(), 0x3014);
    // The scene class is registered once: every world uses the same number.
    const int sceneClass = ODEPhysics::SceneGeometryClass();
    EXPECT_GE(sceneClass, dFirstUserClass);
    EXPECT_EQ(ODEPhysics::SceneGeometryClass(), sceneClass);
    UScene scene;
    ASSERT_NE(scene.GetPhysics(), nullptr);
    EXPECT_EQ(dGeomGetClass(scene.GetPhysics()->GetSceneGeometry()), sceneClass);
}

TEST(ODEPhysics, InitSetsTheWorldUpAndCloseReleasesIt)
{
    UScene scene;
    ODEPhysics& physics = *scene.GetPhysics();
    EXPECT_EQ(physics.GetScene(), &scene);
    ASSERT_NE(physics.GetWorld(), nullptr);
    dVector3 gravity;
    dWorldGetGravity(physics.GetWorld(), gravity);
    EXPECT_DOUBLE_EQ(gravity[2], -9.81);
    EXPECT_DOUBLE_EQ(dWorldGetCFM(physics.GetWorld()), 0.00001);
    EXPECT_NE(dWorldGetAutoDisableFlag(physics.GetWorld()), 0);
    EXPECT_EQ(dWorldGetAutoDisableSteps(physics.GetWorld()), 5);
    EXPECT_DOUBLE_EQ(dWorldGetContactSurfaceLayer(physics.GetWorld()), 0.001);
    EXPECT_EQ(dGeomGetData(physics.GetSceneGeometry()), &scene);
    EXPECT_EQ(dGeomGetBody(physics.GetSceneGeometry()), nullptr);
    EXPECT_EQ(dSpaceGetNumGeoms(physics.GetSpace()), 1);

    // Binding again closes the old world first and opens a new one for the new scene.
    UScene other;
    physics.Bind(&other);
    EXPECT_EQ(physics.GetScene(), &other);
    EXPECT_EQ(dGeomGetData(physics.GetSceneGeometry()), &other);
    physics.Close();
    EXPECT_EQ(physics.GetWorld(), nullptr);
    physics.Close();   // closed twice: nothing
    physics.Step(16);  // closed: nothing

    MemoryUsageReport report;
    physics.ReportMemory(report);
    EXPECT_NE(report.Find("ODEPhysics"), nullptr);
}

TEST(ODEPhysics, ShapesFallingOntoTheTreeComeToRestOnIt)
{
    struct Case { const char* name; int shape; float restZ; };
    // Box 20 x 20 x 20, sphere radius 10, capsule radius 10 length 20 lying flat: all rest 10 up.
    const Case cases[] = {{"box", dBoxClass, 110.0f}, {"sphere", dSphereClass, 110.0f},
                          {"capsule", dCapsuleClass, 110.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CubeScene world;
        ODEPhysics& physics = world.Physics();
        dGeomID geometry = nullptr;
        if (c.shape == dBoxClass)
            geometry = dCreateBox(physics.GetSpace(), 0.2, 0.2, 0.2);
        else if (c.shape == dSphereClass)
            geometry = dCreateSphere(physics.GetSpace(), 0.1);
        else
            geometry = dCreateCapsule(physics.GetSpace(), 0.1, 0.2);
        dBodyID body = MakeBody(physics, geometry, 0, 0, 200);
        if (c.shape == dCapsuleClass) {
            dMatrix3 r;
            dRFromAxisAndAngle(r, 1, 0, 0, M_PI / 2);   // its axis along Y: it lies on its side
            dBodySetRotation(body, r);
        }
        for (int i = 0; i < 300; ++i)
            physics.Step(16);
        EXPECT_NEAR(SceneZ(body), c.restZ, 2.5f);
        EXPECT_NEAR(dBodyGetPosition(body)[0], 0.0, 0.05);
        EXPECT_GT(world.scene.GetDebugPointCount(), 0u);   // every contact leaves a debug point
    }
}

TEST(ODEPhysics, WithoutTreesABodyFallsFreely)
{
    UScene scene;
    ODEPhysics& physics = *scene.GetPhysics();
    dGeomID geometry = dCreateBox(physics.GetSpace(), 0.2, 0.2, 0.2);
    dBodyID body = MakeBody(physics, geometry, 0, 0, 200);
    for (int i = 0; i < 10; ++i)
        physics.Step(100);
    // One second of fall at 9.81: about 4.9 physics units, 490 scene units.
    EXPECT_LT(SceneZ(body), 200.0f - 400.0f);
    EXPECT_EQ(scene.GetDebugPointCount(), 0u);
}

TEST(ODEPhysics, AZeroStepCollidesButDoesNotMove)
{
    CubeScene world;
    ODEPhysics& physics = world.Physics();
    dGeomID geometry = dCreateSphere(physics.GetSpace(), 0.1);
    dBodyID body = MakeBody(physics, geometry, 0, 0, 105);   // 5 deep in the top face
    physics.Step(0);
    EXPECT_FLOAT_EQ(SceneZ(body), 105.0f);
    EXPECT_EQ(world.scene.GetDebugPointCount(), 1u);   // one averaged contact
    physics.Step(16);
    EXPECT_GT(SceneZ(body), 105.0f - 0.5f);            // pushed up, not falling through
}

TEST(ODEPhysics, CollidersWriteAtMostFortyContactsAndNoMoreThanAsked)
{
    CubeScene world;
    ODEPhysics& physics = world.Physics();
    // A long capsule laid into the top face, crossing the cube: a contact per face it touches.
    dGeomID capsule = dCreateCapsule(physics.GetSpace(), 0.5, 1.0);
    dGeomSetPosition(capsule, 0, 0, 1.0);
    dContactGeom contacts[ODEPhysics::MAX_CONTACTS + 10];
    const int all = dCollide(physics.GetSceneGeometry(), capsule, ODEPhysics::MAX_CONTACTS + 10, contacts,
                             int(sizeof(dContactGeom)));
    EXPECT_GT(all, 0);
    EXPECT_LE(all, ODEPhysics::MAX_CONTACTS);
    for (int i = 0; i < all; ++i) {
        EXPECT_EQ(contacts[i].g1, physics.GetSceneGeometry());
        EXPECT_EQ(contacts[i].g2, capsule);
        EXPECT_GE(contacts[i].depth, 0.0);
    }
    EXPECT_EQ(dCollide(physics.GetSceneGeometry(), capsule, 1, contacts, int(sizeof(dContactGeom))), 1);

    // A box sunk into the floor reports its bottom corners in physics units, pointing into the solid.
    dGeomID box = dCreateBox(physics.GetSpace(), 0.2, 0.2, 0.2);
    dGeomSetPosition(box, 0, 0, 1.05);
    const int n = dCollide(physics.GetSceneGeometry(), box, 8, contacts, int(sizeof(dContactGeom)));
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(contacts[i].pos[2], 0.95, 1e-5);
        EXPECT_NEAR(std::fabs(contacts[i].pos[0]), 0.1, 1e-5);
        EXPECT_NEAR(contacts[i].normal[2], -1.0, 1e-5);
        EXPECT_NEAR(contacts[i].depth, 0.05, 1e-5);
    }

    // Other classes never touch the scene.
    dGeomID cylinder = dCreateCylinder(physics.GetSpace(), 0.5, 1.0);
    dGeomSetPosition(cylinder, 0, 0, 1.0);
    EXPECT_EQ(dCollide(physics.GetSceneGeometry(), cylinder, 8, contacts, int(sizeof(dContactGeom))), 0);
}

TEST(ODEPhysics, ABoxFindsTheTreeOfATurnedAndMovedNode)
{
    // The cube's tree in a node turned a quarter about Z and moved 1000 along X.
    UScene scene;
    std::unique_ptr<BSPTree> tree = bsptest::CubeTree();
    SceneNode* node = new SceneNode;
    Matrix4 local;
    local.MakeRotationDeg(90.0f, Vector3(0, 0, 1));
    local.SetTranslation(1000, 0, 0);
    scene.GetSceneRoot()->AddChild(node, &local);
    node->SetBSPTree(tree.get(), nullptr, false, 1);
    // A flat box 20 x 40 x 20 sunk 5 into the top face.
    std::vector<BSPContact> contacts;
    ASSERT_TRUE(node->BoxQuery(Vector3(1000, 0, 105), Vector3(10, 20, 10), nullptr, contacts, 40));
    ASSERT_EQ(contacts.size(), 4u);
    for (const BSPContact& c : contacts) {
        EXPECT_NEAR(c.depth, 5.0f, 1e-3f);
        EXPECT_NEAR(c.normal.z, -1.0f, 1e-5f);
        EXPECT_NEAR(c.position.z, 95.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(c.position.x - 1000.0f), 10.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(c.position.y), 20.0f, 1e-3f);
    }
    // The capsule query goes the same way: a capsule lying along Y, 5 deep.
    contacts.clear();
    ASSERT_TRUE(node->CapsuleQuery(Vector3(1000, -30, 105), Vector3(1000, 30, 105), 10.0f, contacts, 40));
    ASSERT_FALSE(contacts.empty());
    for (const BSPContact& c : contacts) {
        EXPECT_NEAR(c.normal.z, -1.0f, 1e-5f);
        EXPECT_NEAR(c.position.x, 1000.0f, 1e-3f);
    }
    node->SetBSPTree(nullptr, nullptr, false, 0);
}

TEST(ODEPhysics, ASphereOnTwoTreesGetsOneAveragedContact)
{
    // Two nodes with the same cube: the sphere touches both tops, one contact comes back.
    CubeScene world;
    std::unique_ptr<BSPTree> second = bsptest::CubeTree();
    SceneNode node2;
    node2.SetBSPTree(second.get(), nullptr, true, 1);
    world.scene.GetBSPNodes().push_back(&node2);
    ODEPhysics& physics = world.Physics();
    dGeomID sphere = dCreateSphere(physics.GetSpace(), 0.1);
    dGeomSetPosition(sphere, 0, 0, 1.08);   // 2 units deep
    dContactGeom contacts[8];
    ASSERT_EQ(dCollide(physics.GetSceneGeometry(), sphere, 8, contacts, int(sizeof(dContactGeom))), 1);
    EXPECT_NEAR(contacts[0].pos[2], 1.0, 1e-5);
    EXPECT_NEAR(std::fabs(contacts[0].normal[2]), 1.0, 1e-5);
    // Two penetrations of 0.02 along one normal: |v| = 0.04, depth sqrt(0.04^2 / 2).
    EXPECT_NEAR(contacts[0].depth, std::sqrt(0.04 * 0.04 / 2), 1e-5);
    world.scene.GetBSPNodes().pop_back();
    node2.SetBSPTree(nullptr, nullptr, false, 0);
}

TEST(ODEPhysics, RayCastHitsTheNearerBodyAndLeavesOutputsAloneOnAMiss)
{
    UScene scene;
    ODEPhysics& physics = *scene.GetPhysics();
    Vector3 hit(7, 7, 7);
    dBodyID hitBody = reinterpret_cast<dBodyID>(&scene);
    EXPECT_FALSE(physics.RayCast(Vector3(0, 0, 0), Vector3(100, 0, 0), hit, hitBody));
    EXPECT_EQ(hit.x, 7.0f);
    EXPECT_EQ(hitBody, reinterpret_cast<dBodyID>(&scene));

    dGeomID far = dCreateSphere(physics.GetSpace(), 0.1);
    dBodyID farBody = MakeBody(physics, far, 500, 0, 0);
    dGeomID near = dCreateBox(physics.GetSpace(), 0.2, 0.2, 0.2);
    dBodyID nearBody = MakeBody(physics, near, 200, 0, 0);
    // The ray reaches past "to": the length is fixed, only the direction counts.
    ASSERT_TRUE(physics.RayCast(Vector3(0, 0, 0), Vector3(1, 0, 0), hit, hitBody));
    EXPECT_EQ(hitBody, nearBody);
    EXPECT_NEAR(hit.x, 190.0f, 1e-3f);
    EXPECT_NEAR(hit.y, 0.0f, 1e-3f);
    ASSERT_TRUE(physics.RayCast(Vector3(1000, 0, 0), Vector3(0, 0, 0), hit, hitBody));
    EXPECT_EQ(hitBody, farBody);
    EXPECT_NEAR(hit.x, 510.0f, 1e-3f);
}

TEST(ODEPhysics, BodiesJoinedByAJointDoNotCollide)
{
    UScene scene;
    ODEPhysics& physics = *scene.GetPhysics();
    dWorldSetGravity(physics.GetWorld(), 0, 0, 0);
    dGeomID a = dCreateSphere(physics.GetSpace(), 0.1);
    dGeomID b = dCreateSphere(physics.GetSpace(), 0.1);
    dBodyID bodyA = MakeBody(physics, a, 0, 0, 0);
    dBodyID bodyB = MakeBody(physics, b, 10, 0, 0);   // overlapping
    dJointID ball = dJointCreateBall(physics.GetWorld(), nullptr);
    dJointAttach(ball, bodyA, bodyB);
    dJointSetBallAnchor(ball, 0.05, 0, 0);
    for (int i = 0; i < 5; ++i)
        physics.Step(16);
    // Without contacts nothing pushes them apart.
    EXPECT_NEAR(dBodyGetPosition(bodyB)[0] - dBodyGetPosition(bodyA)[0], 0.1, 1e-6);

    dJointDestroy(ball);
    dBodyEnable(bodyA);   // resting bodies were disabled after five quiet steps
    dBodyEnable(bodyB);
    for (int i = 0; i < 5; ++i)
        physics.Step(16);
    EXPECT_GT(dBodyGetPosition(bodyB)[0] - dBodyGetPosition(bodyA)[0], 0.1);
}
