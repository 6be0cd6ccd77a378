#pragma once

// The flight path of a throw or a launched grenade while the player aims it: a chain of segment
// models from point to point, ending in the impact marker 25 units above the last point, shown in
// the tactical game's active scene. The segment model spans 75 units along its x axis; each
// segment is turned and stretched onto its part of the path. Main thread.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <vector>

class BasicModelBase;
class CTactGame;
class CTactScene;
class ModelManager;
class SceneNode;

class CGrenadeFlyMarker
{
public:
    static constexpr const char* SEGMENT_MODEL = "Tactical/Models/Interface/SceneInterface/GranadeFly.txt";
    static constexpr const char* IMPACT_MODEL = "Tactical/Models/Interface/SceneInterface/GranadeImpact.txt";
    static constexpr float SEGMENT_LENGTH = 75.0f;
    static constexpr float IMPACT_LIFT = 25.0f;

    // The models are loaded through the application's model manager (none: nothing is shown).
    explicit CGrenadeFlyMarker(CTactGame* game);
    ~CGrenadeFlyMarker();
    CGrenadeFlyMarker(const CGrenadeFlyMarker&) = delete;
    CGrenadeFlyMarker& operator=(const CGrenadeFlyMarker&) = delete;

    // The path through the points replaces the one shown; no points: nothing is shown.
    void ShowPath(const std::vector<Vector3>& points);
    void Hide();
    // The scene and the model manager are gone: the nodes and models are let go untouched, so the
    // destructor touches neither.
    void Forget();
    const std::vector<SceneNode*>& GetNodes() const { return m_nodes; }

    // The segment's placement: at from, turned about z and then y onto the way to to, stretched
    // along x to its length.
    static Matrix4 SegmentMatrix(const Vector3& from, const Vector3& to);
    // The two angles of that turn, in degrees.
    static float Yaw(float dx, float dy);
    static float Pitch(float dx, float dy, float dz);

private:
    SceneNode* AddNode(CTactScene& scene, BasicModelBase* model, const Matrix4& place);

    BasicModelBase* m_segmentModel = nullptr;
    BasicModelBase* m_impactModel = nullptr;
    std::vector<SceneNode*> m_nodes;
    ModelManager* m_models = nullptr;
    CTactGame* m_game = nullptr;
    CTactScene* m_shownIn = nullptr;   // the scene that holds the nodes
};
