#pragma once

// The 3D markers of a unit's plan in the tactical scene: a waypoint where the plan waits or ends, a
// segment for every walk step (the last walk of a run with the plan-end model, a climb with the
// ladder-walk model), facing arrows for turns and one at the end of the plan. Markers stand under
// the scene node of the platform that holds their entry's field, in the unit's gui3d colour, and
// each remembers the absolute plan index it shows, so that the markers of finished steps go with
// them and a changed plan is drawn again only from where it changed. Main thread.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <memory>
#include <vector>

class BasicModelBase;
class CGrenadeFlyMarker;
class CAtomicPlanQueue;
class CPlatformMng;
class CTactGame;
class ModelManager;
class SceneNode;
class UScene;
struct SFieldId;

class CPlanMarkers
{
public:
    enum Model
    {
        WAYPOINT = 0,
        WALK = 1,
        END = 2,
        FACING = 3,
        LADDER_WALK = 4,
        LADDER_WAIT = 5,
        FINAL_FACING = 6,
        MODEL_COUNT = 7
    };
    static const char* const MODEL_FILES[MODEL_COUNT];
    // A marker model spans one field (50 units) along its x axis.
    static constexpr float MODEL_LENGTH = 50.0f;

    struct SMarker
    {
        SceneNode* node = nullptr;
        int index = -1;   // absolute plan index
        int model = -1;
    };

    // The models are the model manager's shared ones: a marker node copies its model's materials
    // when it is made, so each set gives the models its own colour just before it places a
    // marker. Without a model manager nothing is ever shown.
    CPlanMarkers(CTactGame* game, const CPlatformMng* map);
    // The owner calls Release while the scene and the model manager live; the destructor touches
    // neither (a set left over when they have gone leaves its nodes to the scene).
    ~CPlanMarkers();
    // Every marker goes and the models are given back.
    void Release();
    CPlanMarkers(const CPlanMarkers&) = delete;
    CPlanMarkers& operator=(const CPlanMarkers&) = delete;

    // The gui3d material of the variant (first set of the game scene) on every model; -1 and any
    // value outside 0..9 mean variant 8. Nothing when the variant is the current one.
    void SetMaterialVariant(int variant);
    // The material the models take for the set's variant; -1 when the scene has none.
    int GetMaterial() const;
    int GetMaterialVariant() const { return m_variant; }
    // The markers of plans from the first index on are made anew from the queue; an index below
    // the queue's begin starts there.
    void Build(const CAtomicPlanQueue& queue, int firstIndex, int colorIndex);
    // The facing arrow at the end of the plan moves to the field, turned to the direction.
    void SetFinalFacing(int shapeId, int dir, const SFieldId& field, int colorIndex);
    // The markers of the plans up to and including the queue's begin index go (the step ending).
    void RemoveUpTo(const CAtomicPlanQueue& queue);
    void RemoveAll();
    // The flight path of the plan's throw (the projectile's id) is shown by the grenade flight
    // marker, through the points; an id below 0 hides it. The same id again changes nothing.
    void ShowThrowPath(int projectileId, const std::vector<Vector3>& points);
    int GetThrowPathId() const { return m_throwPathId; }
    const CGrenadeFlyMarker* GetThrowPath() const { return m_throwPath.get(); }
    int GetMemorySize() const { return 128 + 4 * int(m_markers.size()); }

    // Newest plan index first.
    const std::vector<SMarker>& GetMarkers() const { return m_markers; }
    bool HasModels() const;

    // The place of a marker from P towards Q with the transform type (0 a point, 1, 2, 4 stretched
    // segments, 5 a ladder point, 6 an unstretched arrow) on a field with the ladder side (0 none,
    // 1 to 4) for the colour index c, which lifts it to 26 - c above P: units of different colours
    // keep their markers apart. World coordinates.
    static Matrix4 MarkerTransform(const Vector3& p, const Vector3& q, int type, int ladderSide, int colorIndex);

private:
    void Place(int model, int type, const Vector3& p, const Vector3& q, const SFieldId& field, int ladderSide,
               int colorIndex, int index, std::vector<SMarker>& out);
    // The markers with an index above k go, those at k or below move to the front.
    void RemoveAbove(int k);
    // The markers with an index of k or below go.
    void RemoveFrom(int k);
    void DeleteMarker(SMarker& marker);
    // The scene the markers are made in; a scene made anew since drops the old nodes unseen.
    UScene* CurrentScene();

    BasicModelBase* m_models[MODEL_COUNT] = {};
    std::vector<SMarker> m_markers;
    ModelManager* m_modelMng = nullptr;
    CTactGame* m_game = nullptr;
    const CPlatformMng* m_map = nullptr;
    UScene* m_shownIn = nullptr;
    int m_variant = -2;   // none yet
    std::unique_ptr<CGrenadeFlyMarker> m_throwPath;   // made when a throw is first shown
    int m_throwPathId = -1;
};
