/*
 * Runs the rigid-body simulation of one scene through ODE and joins the scene's BSP trees to it as
 * a single static geometry. Bind stores the scene and Init builds the world, space, contact group
 * and that geometry, whose data pointer leads the colliders back to the scene. Step lets the space
 * find close pairs, NearCallback turns their contacts into joints, and the joints last for that
 * one step. RayCast uses the same space with another callback and passes its best hit through
 * members of the object. Outside Init and Close, a null world is the sign of the closed state.
 */
#include "libvorrel/scene/physics/ODEPhysics.h"

#include "libvorrel/bsp/BSPContact.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float TO_PHYSICS = 0.01f;
constexpr float FROM_PHYSICS = 100.0f;
// Larger than any depth a ray can give (at most RAY_LENGTH), so it can mark "nothing hit yet".
constexpr float NO_HIT = 1.0e12f;
constexpr dReal RAY_LENGTH = 10000.0;

// Below zero until the class is registered; ODE class numbers are not negative. Shared by all
// worlds, since ODE registers classes globally.
int s_sceneClass = -1;

// Valid only for the scene geometry, whose data Init sets. ODE calls a class's own colliders with
// the geometry of that class first, so o1 is the scene in all three colliders below, and ODE flips
// the result itself when the pair came the other way round.
UScene* SceneOf(dGeomID geometry)
{
    return static_cast<UScene*>(dGeomGetData(geometry));
}

Vector3 ScenePosition(dGeomID geometry)
{
    const dReal* p = dGeomGetPosition(geometry);
    return Vector3(float(p[0] * FROM_PHYSICS), float(p[1] * FROM_PHYSICS), float(p[2] * FROM_PHYSICS));
}

// ODE passes the distance between contacts in bytes. It can exceed the size of dContactGeom, as
// NearCallback has ODE write into the geom part of larger dContact records, so plain array
// indexing would land in the wrong place.
dContactGeom* ContactAt(dContactGeom* first, int skip, int index)
{
    return reinterpret_cast<dContactGeom*>(reinterpret_cast<char*>(first) + ptrdiff_t(skip) * index);
}

// Writes the found records as physics contacts, at most min(40, what the caller asked for), with a
// debug point of the scene at each.
int WriteContacts(UScene* scene, const std::vector<BSPContact>& records, dGeomID o1, dGeomID o2, int flags,
                  dContactGeom* contacts, int skip)
{
    // ODE keeps the wanted number of contacts in the low 16 bits of the flags; the bits above are
    // options and must be masked off.
    const int most = std::min(ODEPhysics::MAX_CONTACTS, flags & 0xffff);
    int written = 0;
    for (const BSPContact& record : records) {
        if (written >= most)
            break;
        scene->AddDebugPoint(record.position, 0.0f, 0.0f, 1.0f, 0);
        dContactGeom* out = ContactAt(contacts, skip, written);
        out->pos[0] = record.position.x * TO_PHYSICS;
        out->pos[1] = record.position.y * TO_PHYSICS;
        out->pos[2] = record.position.z * TO_PHYSICS;
        out->pos[3] = 0;
        // The normal is a direction and stays unscaled, while position and depth are lengths: a
        // depth of 5 scene units is written as 0.05.
        out->normal[0] = record.normal.x;
        out->normal[1] = record.normal.y;
        out->normal[2] = record.normal.z;
        out->normal[3] = 0;
        out->depth = record.depth * TO_PHYSICS;
        out->g1 = o1;
        out->g2 = o2;
        out->side1 = -1;
        out->side2 = -1;
        ++written;
    }
    return written;
}

int CollideCapsule(dGeomID o1, dGeomID o2, int flags, dContactGeom* contacts, int skip)
{
    UScene* scene = SceneOf(o1);
    const Vector3 c = ScenePosition(o2);
    const dReal* r = dGeomGetRotation(o2);   // rows of four: element (row, column) at 4 * row + column
    dReal radius = 0;
    dReal length = 0;
    dGeomCapsuleGetParams(o2, &radius, &length);
    // ODE's capsule length leaves out the round caps, so half of it reaches from the centre to the
    // centre of a cap. A length of 1.2 gives h = 60; an upright capsule centred at z = 100 then
    // has its segment ends at 160 and 40.
    const float h = float(length) * FROM_PHYSICS * 0.5f;
    // ODE capsules lie along their local z axis, which is the third column of the rotation.
    const Vector3 axis{float(r[2]), float(r[6]), float(r[10])};
    const Vector3 a(c.x + axis.x * h, c.y + axis.y * h, c.z + axis.z * h);
    const Vector3 b(c.x - axis.x * h, c.y - axis.y * h, c.z - axis.z * h);
    const int most = flags & 0xffff;
    std::vector<BSPContact> records;
    for (SceneNode* node : scene->GetBSPNodes())
        node->CapsuleQuery(a, b, float(radius) * FROM_PHYSICS, records, most);
    return WriteContacts(scene, records, o1, o2, flags, contacts, skip);
}

int CollideBox(dGeomID o1, dGeomID o2, int flags, dContactGeom* contacts, int skip)
{
    UScene* scene = SceneOf(o1);
    const Vector3 c = ScenePosition(o2);
    const dReal* r = dGeomGetRotation(o2);
    Matrix4 orientation = MATRIX4_IDENTITY;
    // Matrix4 is filled column by column while ODE stores rows, so the indices swap: row 0, column
    // 1 moves from r[1] to orientation[4]. The translation stays zero because the centre is passed
    // separately.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            orientation[4 * column + row] = float(r[4 * row + column]);
    dVector3 lengths;
    dGeomBoxGetLengths(o2, lengths);
    // ODE gives full side lengths and the query takes half extents: a side of 2.0 becomes 100
    // scene units.
    const Vector3 half{float(lengths[0]) * FROM_PHYSICS * 0.5f, float(lengths[1]) * FROM_PHYSICS * 0.5f,
                       float(lengths[2]) * FROM_PHYSICS * 0.5f};
    const int most = flags & 0xffff;
    std::vector<BSPContact> records;
    for (SceneNode* node : scene->GetBSPNodes())
        node->BoxQuery(c, half, &orientation, records, most);
    return WriteContacts(scene, records, o1, o2, flags, contacts, skip);
}

// Several trees touching one sphere give one contact: the mean of their closest points, along the
// sum of their penetrations.
int CollideSphere(dGeomID o1, dGeomID o2, int, dContactGeom* contacts, int)
{
    // The flags and the stride are not needed here, because at most one contact is written, into
    // the first slot.
    UScene* scene = SceneOf(o1);
    const Vector3 c = ScenePosition(o2);
    const float radius = float(dGeomSphereGetRadius(o2)) * FROM_PHYSICS;
    std::vector<BSPSphereContact> records;
    for (SceneNode* node : scene->GetBSPNodes())
        node->SphereQuery(c, radius, records);
    if (records.empty())
        return 0;
    Vector3 v(0.0f, 0.0f, 0.0f);
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (const BSPSphereContact& record : records) {
        // Penetration in physics units: with a radius of 50 and a squared distance of 1600, the
        // surface is 40 away and p is 0.1. Deeper contacts therefore weigh more in the direction
        // of the sum.
        const float p = (radius - std::sqrt(record.distanceSq)) * TO_PHYSICS;
        v.x += p * record.normal.x;
        v.y += p * record.normal.y;
        v.z += p * record.normal.z;
        sum.x += record.point.x;
        sum.y += record.point.y;
        sum.z += record.point.z;
    }
    const float n = float(records.size());
    const Vector3 mean(sum.x / n, sum.y / n, sum.z / n);
    const float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    Vector3 normal = v;
    normal.Normalize();
    contacts->pos[0] = mean.x * TO_PHYSICS;
    contacts->pos[1] = mean.y * TO_PHYSICS;
    contacts->pos[2] = mean.z * TO_PHYSICS;
    contacts->pos[3] = 0;
    contacts->normal[0] = normal.x;
    contacts->normal[1] = normal.y;
    contacts->normal[2] = normal.z;
    contacts->normal[3] = 0;
    // The length of the summed push divided by the square root of n. Two trees pushing 0.1 each at
    // right angles give sqrt(0.02 / 2) = 0.1; pushing the same way they give sqrt(0.04 / 2), about
    // 0.14.
    contacts->depth = std::sqrt(lengthSq / n);
    contacts->g1 = o1;
    contacts->g2 = o2;
    contacts->side1 = -1;
    contacts->side2 = -1;
    scene->AddDebugPoint(mean, 0.0f, 0.0f, 1.0f, 0);
    return 1;
}

// ODE asks this for the collider of the scene class against another class. Rays take the default
// branch too, so RayCast passes through the scene geometry and finds only other shapes in the
// space.
dColliderFn* SelectCollider(int otherClass)
{
    switch (otherClass) {
    case dSphereClass:
        return &CollideSphere;
    case dBoxClass:
        return &CollideBox;
    case dCapsuleClass:
        return &CollideCapsule;
    default:
        return nullptr;   // such pairs never touch
    }
}

}  // namespace

int ODEPhysics::SceneGeometryClass()
{
    // Runs once, as a second registration would use up another of ODE's few user class slots. ODE
    // must be started before the class is created.
    if (s_sceneClass < 0) {
        dInitODE2(0);
        dAllocateODEDataForThread(dAllocateMaskAll);   // the main thread collides and steps
        dGeomClass record{};
        record.bytes = 0;
        record.collider = &SelectCollider;
        // An infinite box makes the space pair the scene with every other geometry; the BSP
        // queries then do the real narrowing.
        record.aabb = &dInfiniteAABB;
        record.aabb_test = nullptr;
        record.dtor = nullptr;
        s_sceneClass = dCreateGeomClass(&record);
    }
    return s_sceneClass;
}

int ODEPhysics::SurfaceMode()
{
    // ODE's dContactApprox1 also carries the rolling-friction bit; the contacts here have no rolling
    // friction, so only the two tangential directions use the friction pyramid.
    return dContactApprox1_1 | dContactApprox1_2 | dContactSoftCFM | dContactBounce;
}

ODEPhysics::ODEPhysics() = default;

ODEPhysics::~ODEPhysics()
{
    if (m_world)
        Close();
}

MemoryUsageReport& ODEPhysics::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(uint32_t(sizeof(ODEPhysics)), "ODEPhysics");
    return report;
}

void ODEPhysics::Bind(UScene* scene)
{
    // Close keeps m_scene, so this also holds after an explicit Close; the second Close then
    // returns at once.
    if (m_scene)
        Close();
    m_scene = scene;
    Init();
}

// Expects the closed state: the handles are overwritten, so an open world must go through Close
// first, as in Bind.
void ODEPhysics::Init()
{
    const int sceneClass = SceneGeometryClass();
    m_world = dWorldCreate();
    m_space = dHashSpaceCreate(nullptr);
    m_contactGroup = dJointGroupCreate(0);
    dWorldSetGravity(m_world, 0, 0, -9.81);
    // Bodies that stay below both thresholds for five steps are put to sleep and cost no more
    // solving until something wakes them.
    dWorldSetAutoDisableFlag(m_world, 1);
    dWorldSetAutoDisableLinearThreshold(m_world, 0.01);
    dWorldSetAutoDisableAngularThreshold(m_world, 0.01);
    dWorldSetAutoDisableSteps(m_world, 5);
    dWorldSetAutoDisableTime(m_world, 0);
    dWorldSetCFM(m_world, 0.00001);
    dWorldSetAutoDisableFlag(m_world, 1);
    dWorldSetContactSurfaceLayer(m_world, 0.001);
    m_sceneGeometry = dCreateGeom(sceneClass);
    dSpaceAdd(m_space, m_sceneGeometry);
    dGeomSetData(m_sceneGeometry, m_scene);
    // No body means the geometry is static; NearCallback then gets a null body for it.
    dGeomSetBody(m_sceneGeometry, nullptr);
}

void ODEPhysics::Close()
{
    if (!m_world)
        return;
    // The space goes before the world, so geometries are detached while their bodies still exist.
    // Bodies and geometries that users created here die too, and pointers to them must not be
    // kept.
    dJointGroupDestroy(m_contactGroup);
    dSpaceDestroy(m_space);   // destroys the geometries it holds, the scene geometry too
    dWorldDestroy(m_world);
    m_contactGroup = nullptr;
    m_space = nullptr;
    m_sceneGeometry = nullptr;
    m_world = nullptr;
}

void ODEPhysics::Step(int milliseconds)
{
    if (!m_world)
        return;
    dSpaceCollide(m_space, this, &NearCallback);
    // A zero step would make ODE divide by the step size; the contacts are still made and emptied.
    if (milliseconds != 0)
        dWorldQuickStep(m_world, dReal(milliseconds) * 0.001);
    // Contacts hold for one step only; left in the group, they would pile up and keep acting after
    // the bodies have parted.
    dJointGroupEmpty(m_contactGroup);
}

void ODEPhysics::NearCallback(void* data, dGeomID o1, dGeomID o2)
{
    auto* self = static_cast<ODEPhysics*>(data);
    dBodyID b1 = dGeomGetBody(o1);
    dBodyID b2 = dGeomGetBody(o2);
    // Bodies linked by a real joint, such as two parts on a hinge, do not collide. Contact joints
    // are left out of the test, as they are no such link.
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact))
        return;
    dContact contacts[MAX_CONTACTS];
    const int n = dCollide(o1, o2, MAX_CONTACTS, &contacts[0].geom, int(sizeof(dContact)));
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        dContact& contact = contacts[i];
        contact.surface.mode = SurfaceMode();
        contact.surface.mu = 1.0;
        // Has no effect, because SurfaceMode does not set dContactMu2; mu then serves both
        // friction directions.
        contact.surface.mu2 = 0;
        contact.surface.bounce = 0.5;
        // Impacts slower than this do not bounce, which lets resting bodies settle.
        contact.surface.bounce_vel = 0.5;
        contact.surface.soft_cfm = 0.01;
        dJointID joint = dJointCreateContact(self->m_world, self->m_contactGroup, &contact);
        dJointAttach(joint, b1, b2);
    }
}

bool ODEPhysics::RayCast(const Vector3& from, const Vector3& to, Vector3& hitPoint, dBodyID& hitBody)
{
    if (!m_world)
        return false;
    m_bestDepth = NO_HIT;
    Vector3 direction(to.x - from.x, to.y - from.y, to.z - from.z);
    direction.Normalize();
    // The ray has to be in the space to be paired with the shapes there, and must be destroyed
    // before the next Step, which would otherwise treat it as a colliding shape.
    dGeomID ray = dCreateRay(m_space, RAY_LENGTH);
    dGeomRaySet(ray, from.x * TO_PHYSICS, from.y * TO_PHYSICS, from.z * TO_PHYSICS, direction.x, direction.y,
                direction.z);
    dSpaceCollide(m_space, this, &RayCallback);
    dGeomDestroy(ray);
    // The exact comparison works because RayCallback stores only smaller depths.
    if (m_bestDepth == NO_HIT)
        return false;
    hitPoint = m_hitPosition;
    hitBody = m_hitBody;
    return true;
}

void ODEPhysics::RayCallback(void* data, dGeomID o1, dGeomID o2)
{
    auto* self = static_cast<ODEPhysics*>(data);
    dGeomID ray;
    dGeomID target;
    if (dGeomGetClass(o1) == dRayClass) {
        ray = o1;
        target = o2;
    } else if (dGeomGetClass(o2) == dRayClass) {
        ray = o2;
        target = o1;
    } else {
        // The space reports its ordinary pairs during a ray cast as well; they are dropped here.
        return;
    }
    dContact contact;
    if (dCollide(ray, target, 1, &contact.geom, int(sizeof(dContact))) <= 0)
        return;
    // For a ray, ODE's depth is the distance from its start to the hit, so the smallest depth is
    // the nearest hit.
    const float depth = float(contact.geom.depth);
    if (depth >= self->m_bestDepth)
        return;   // equal depths keep the first hit
    self->m_bestDepth = depth;
    self->m_hitPosition = Vector3(float(contact.geom.pos[0] * FROM_PHYSICS), float(contact.geom.pos[1] * FROM_PHYSICS),
                                  float(contact.geom.pos[2] * FROM_PHYSICS));
    self->m_hitBody = dGeomGetBody(target);
}
