#pragma once

// The 3D scene of the strategic layer's Myrmecol phase, shown in place of the globe: a room model
// ("myrmecol") holding an empty body node ("body") that the Myrmecol camera controller turns; under
// the body the back fibres, three organ pairs (a living "vitalN" and a dead "deadN" model each) and
// the body model ("bodymodel") with seventeen mission marks on its helpers "mission01" to
// "mission17". Six of the marks have a second mark, shown beside a living organ while the site is
// not available. The scene shows and hides organs and marks for the Myrmecol phase marks and tells
// how far a mark lies from a screen point. A model that cannot be loaded is reported (source file of
// this class); when the report returns the scene is built without it. Main thread.

#include "game/globe/geosphere/CGeosphereMeshGeom.h"
#include "game/globe/world/CMyrmecolMarks.h"

#include <vector>

class GeosphereController;
class Matrix4;
class SceneNode;

class CMyrmecolScene : public CGeosphereMeshGeom, public IMyrmecolMarksScene
{
public:
    static constexpr int MARK_COUNT = 17;
    static constexpr int ORGAN_COUNT = 3;
    static constexpr float RADIUS = 100.0f;

    CMyrmecolScene();
    ~CMyrmecolScene() override;

    // Builds the scene; the controller (Myrmecol mode, not owned) gives the body's first matrix and,
    // later, the body matrix for the current camera when marks are measured on screen. It must
    // outlive the scene or be followed by another Init.
    void Init(const GeosphereController& controller);

    // A camera loaded from the CAMERA file is added to the scene and its index to the camera list;
    // the index, or -1 without a scene.
    int AddCamera(const char* fileName);
    void SetBodyMatrix(const Matrix4& m);

    // organ 1..3: alive shows the living node and hides the dead one, not alive the opposite; only
    // when both nodes of the pair exist. Any other organ: nothing.
    void SetOrgan(int organ, bool alive) override;
    // index 0..16 (missions 1..17): the mark is shown when main is set; its second mark, when it
    // has one, only when main is clear and second set. Any other index: nothing.
    void ShowMark(int index, bool main, bool second) override;
    // The squared distance in pixels from (x, y) to where the mark's position, turned by the
    // rotation part of m, projects through the current camera (viewport coordinates). Without a
    // scene, a current camera or a mark of that index: the largest float.
    float MarkScreenDistance(int index, const Matrix4& m, float x, float y) const;
    // The same with the controller's body matrix for the current camera.
    float MarkScreenDistanceSq(int index, float x, float y) override;

    void ApplyCameraTransform();
    // The view matrix of the scene's first camera; the identity when there is none.
    void GetFirstCameraMatrix(Matrix4& out) const;

    int DestroyScene() override;   // forgets the nodes; -1 always

    // --- what the globe model and the tests read ---------------------------------------------------
    SceneNode* GetRootNode() const { return m_rootNode; }
    SceneNode* GetBodyNode() const { return m_bodyNode; }
    SceneNode* GetBodyModelNode() const { return m_bodyModelNode; }
    SceneNode* GetVitalNode(int organ) const;   // organ 1..3; null otherwise
    SceneNode* GetDeadNode(int organ) const;
    SceneNode* GetMarkNode(int index) const;    // index 0..16; null otherwise
    SceneNode* GetSecondMarkNode(int index) const;
    // The helper position of the mark in body coordinates; zero until placed (null outside 0..16).
    const float* GetMarkPosition(int index) const;
    const std::vector<int>& GetCameras() const { return m_cameras; }
    float GetRadius() const { return m_radius; }

private:
    Model* LoadReported(const char* fileName, const char* message);
    SceneNode* CreateNode(SceneNode* parent, Model* model, const Matrix4* matrix, const char* name);
    void PlaceMark(const char* helperName, int index, Model* mainModel, Model* secondModel);
    void ForgetNodes();

    SceneNode* m_rootNode = nullptr;      // the scene's
    SceneNode* m_bodyNode = nullptr;
    SceneNode* m_bodyModelNode = nullptr;
    SceneNode* m_vital[ORGAN_COUNT] = {};
    SceneNode* m_dead[ORGAN_COUNT] = {};
    SceneNode* m_marks[MARK_COUNT] = {};
    SceneNode* m_secondMarks[MARK_COUNT] = {};
    float m_markPositions[MARK_COUNT][3] = {};
    float m_radius = RADIUS;
    std::vector<int> m_cameras;
    const GeosphereController* m_controller = nullptr;   // not owned
};
