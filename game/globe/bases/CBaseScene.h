#pragma once

// The base view: one base shown as a small scene of a ground model, a fence on the ground's helper
// "helper-fence" with an optional rail on the fence's helper "Slot_Rail", and building slots along
// the fence, each a slot node for its state and, once filled, a building node. The base lays the
// scene out and refreshes it through these node operations; model names come from the base
// configuration records. The scene object owns the scene and its nodes; the camera it shows through
// is the bases list's and stays theirs (taken out of the scene before the scene goes). A model
// that cannot be loaded is reported by the scene object and the node is made without it. Main
// thread.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "olk/CAString.h"

class SceneCamera;
class SceneNode;

class CBaseScene : public CSceneObject
{
public:
    CBaseScene();
    ~CBaseScene() override;

    // Forgets the nodes and takes the camera out before the scene goes; -1 as the scene object.
    int DestroyScene() override;

    // A new scene with the base view's lights, showing through the camera (not owned); the camera
    // matrix is taken from it.
    void Build(SceneCamera* camera);
    // Creates "BaseGroundNode" at the root, scaled by 0.5, or replaces its model when it differs.
    void SetGround(const olk::CAString& modelFile);
    // "BaseFenceNode" under the ground at "helper-fence", and "RailNode" under the fence at
    // "Slot_Rail" when a rail file is named; an existing node only has its model replaced.
    void SetFence(const olk::CAString& fenceFile, const olk::CAString& railFile);
    // A "Building_Node" under the parent (at the helper when named), or the existing node with
    // its model replaced; tinted (0.6, 1.0, 0.6, 1.0) when highlighted, else white.
    SceneNode* BuildingNode(SceneNode* parent, SceneNode* existing, const olk::CAString& modelFile,
                            const olk::CAString& helper, bool highlighted);
    // A "Building_Slot_Node" under the fence at the helper with its dummy model (its node into
    // dummyOut when given), or the existing node with its model replaced, never loading the dummy
    // again; tinted as building nodes.
    SceneNode* SlotNode(SceneNode* existing, const olk::CAString& modelFile, const olk::CAString& dummyFile,
                        const olk::CAString& helper, bool highlighted, SceneNode** dummyOut = nullptr);

    SceneNode* GetGroundNode() const { return m_groundNode; }
    SceneNode* GetFenceNode() const { return m_fenceNode; }
    SceneNode* GetRailNode() const { return m_railNode; }
    const Matrix4& GetCameraMatrix() const { return m_cameraMatrix; }

private:
    void ForgetNodes();
    void RemoveOwnCamera();
    // Replaces the node's model with the file's when the names differ (no dummy change).
    void ReplaceModel(SceneNode* node, const olk::CAString& modelFile);
    static void SetColour(SceneNode* node, bool highlighted);

    SceneNode* m_groundNode = nullptr;   // the scene's
    SceneNode* m_fenceNode = nullptr;
    SceneNode* m_railNode = nullptr;
    SceneCamera* m_camera = nullptr;     // not owned
    Matrix4 m_cameraMatrix;
};
