#pragma once

// The rigid-body world of one scene. Scene lengths are 100 times physics lengths: positions and
// lengths handed to ODE are scaled by 0.01 and positions read back by 100; +Z is up. Besides the
// bodies and shapes that users create in GetWorld() and GetSpace(), the space holds one geometry of
// this wrapper's own class that stands for the static scene: its colliders ask the BSP trees of the
// scene's BSP nodes for contacts with spheres, boxes and capped cylinders. Main thread only.

#include "libvorrel/core/math/Vector3.h"

struct dxBody;
struct dxGeom;
struct dxJointGroup;
struct dxSpace;
struct dxWorld;
class MemoryUsageReport;
class UScene;

class ODEPhysics
{
public:
    static constexpr int MAX_CONTACTS = 40;   // contacts of one pair of geometries

    ODEPhysics();
    virtual ~ODEPhysics();
    ODEPhysics(const ODEPhysics&) = delete;
    ODEPhysics& operator=(const ODEPhysics&) = delete;

    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    // Closes the world of a scene bound before, then creates the world for this scene.
    void Bind(UScene* scene);
    void Init();                     // the scene is already stored
    void Close();                    // nothing while closed
    // One step: collide, advance the world by milliseconds (skipped at 0), empty the contact group.
    void Step(int milliseconds);
    // The nearest hit of the ray from "from" toward "to" (10,000 physics units long whatever the
    // distance of the points), in scene units, and the body of the geometry hit (null for a static
    // one). False when nothing is hit; the outputs are then untouched.
    bool RayCast(const Vector3& from, const Vector3& to, Vector3& hitPoint, dxBody*& hitBody);

    UScene* GetScene() const { return m_scene; }
    dxWorld* GetWorld() const { return m_world; }         // null while closed
    dxSpace* GetSpace() const { return m_space; }
    dxJointGroup* GetContactGroup() const { return m_contactGroup; }
    dxGeom* GetSceneGeometry() const { return m_sceneGeometry; }

    // Starts ODE and registers the scene geometry class, once per run; Init calls it. The class
    // number stays valid for the whole run.
    static int SceneGeometryClass();
    // Surface mode of every contact joint: friction pyramids in both directions, soft CFM, bounce.
    static int SurfaceMode();

private:
    static void NearCallback(void* data, dxGeom* o1, dxGeom* o2);
    static void RayCallback(void* data, dxGeom* o1, dxGeom* o2);

    UScene* m_scene = nullptr;       // not owned
    dxWorld* m_world = nullptr;
    dxSpace* m_space = nullptr;
    dxJointGroup* m_contactGroup = nullptr;
    dxGeom* m_sceneGeometry = nullptr;
    float m_bestDepth = 0.0f;
    Vector3 m_hitPosition{0.0f, 0.0f, 0.0f};
    dxBody* m_hitBody = nullptr;
};
