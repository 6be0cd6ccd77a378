#pragma once

// The object through which the game owns and drives one 3D scene. It makes the game scene with one
// render-mode slot and the default lights, loads models and dummy models by file name and turns them
// into node trees with the game's standard flags, wraps node operations with null checks (no scene
// or no node: nothing happens, or null, 0 or false comes back), keeps the debug display settings and
// drives the frame: camera update, time advance, render, sound listener. The object owns its scene;
// nodes handed out are the scene's and die with it. A model file that fails to load is reported
// through the assertion facility (our own data). Main thread.

#include "olk/CAString.h"

#include <vector>

class BasicModelBase;
class BasicSkeleton;
class Matrix4;
class MemoryUsageReport;
class ModelManager;
class NewSoundEngine;
class SceneCamera;
class SceneNode;
class UScene;
class Vector3;
class Vector4;
class AABBox;

// Where AddModelNodes puts a model and its dummy model.
struct ModelNodeDescription
{
    SceneNode* parent = nullptr;
    const char* helperName = nullptr;    // null or empty: under the parent itself
    BasicModelBase* model = nullptr;     // one reference, released by AddModelNodes
    BasicModelBase* dummyModel = nullptr;   // likewise
    SceneNode** dummyNodeOut = nullptr;
    const char* nodeName = nullptr;
    const Matrix4* matrix = nullptr;
    int tagKind = 0;
};

class CSceneObject
{
public:
    CSceneObject();
    virtual ~CSceneObject();
    CSceneObject(const CSceneObject&) = delete;
    CSceneObject& operator=(const CSceneObject&) = delete;

    // --- virtual operations ----------------------------------------------------------------------
    virtual void CreateScene();
    virtual int DestroyScene();                  // -1 always
    virtual void SetCamera(SceneCamera* camera); // the scene takes the camera
    virtual void OnNodeAdded(SceneNode* node);   // nothing here
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    // --- scene and frame -------------------------------------------------------------------------
    UScene* GetScene() const { return m_scene; }
    void LoadCamera(const olk::CAString& file, SceneCamera* camera);
    SceneCamera* GetCamera(int index) const;     // null without scene or for a bad index
    int GetCameraCount() const;
    void RemoveCamera(int index);
    int GetCameraId() const { return m_cameraId; }
    // y counts from the top of the main window.
    void SetViewport(int x, int y, int width, int height);
    void Update(int stepMs, float speed);
    void Render();
    // The sound listener follows the current camera: the application's sound engine, or the one given.
    void UpdateListener(bool flat);
    void UpdateListener(bool flat, NewSoundEngine* engine);
    void SetupDefaultLights();

    // --- models and nodes ------------------------------------------------------------------------
    BasicModelBase* LoadModelFile(const olk::CAString& file);
    BasicModelBase* LoadDummyModelFile(const olk::CAString& file);
    SceneNode* AddModelNode(SceneNode* parent, BasicModelBase* model, const char* helperName, const Matrix4* matrix);
    SceneNode* CreateModelNode(SceneNode* parent, const olk::CAString& helperName, BasicModelBase* model,
                               const Matrix4* matrix, int tagKind);
    SceneNode* AddModelNodes(const ModelNodeDescription& description);
    SceneNode* AddModelFromFiles(SceneNode* parent, const olk::CAString& helperName, const olk::CAString& modelFile,
                                 const olk::CAString& dummyFile, SceneNode** dummyNodeOut,
                                 const olk::CAString& name, const Matrix4* matrix, int tagKind);
    void ChangeNodeModel(SceneNode* node, SceneNode* dummyNode, const olk::CAString& modelFile,
                         const olk::CAString& dummyFile, bool release);
    void SetNodeModels(SceneNode* node, SceneNode* dummyNode, BasicModelBase* model, BasicModelBase* dummyModel,
                       bool release);
    void SetNodeSource(SceneNode* node, BasicModelBase* model, int tagKind);
    void SetNodeModel(SceneNode* modelNode, BasicModelBase* ignored, BasicSkeleton* skeleton);
    void DeleteNode(SceneNode* node);
    void DeleteNodesByName(SceneNode* start, const olk::CAString& name);
    void SetNodeName(SceneNode* node, const olk::CAString& name);
    void SetNodeTagKind(SceneNode* node, int kind, bool recursive);
    const char* GetNodeFileName(SceneNode* node) const;
    // From child index on, the first child of exactly that type; the index stays at it (the child
    // count and null when none).
    SceneNode* FindChildOfType(SceneNode* node, int& index, unsigned type) const;
    SceneNode* FindChildModelNode(SceneNode* node, int& index) const;
    bool NodeHasHelper(SceneNode* node, const char* name) const;
    bool GetHelperPosition(SceneNode* modelNode, const olk::CAString& helperName, Vector3& out) const;

    // --- node state ------------------------------------------------------------------------------
    void HideNode(SceneNode* node);
    void UnhideNode(SceneNode* node);
    void UnhideNodeRecursive(SceneNode* node);
    bool IsNodeHidden(SceneNode* node) const;
    void DisableNode(SceneNode* node);
    void EnableNode(SceneNode* node);
    void SetNodeMatrix(SceneNode* node, const Matrix4* matrix);
    void SetNodeAnimTime(SceneNode* node, int time);
    void SetNodeBox(SceneNode* node, float x, float y, float z, float halfSize);
    void SetNodeBSPObject(SceneNode* node, bool on);
    void SetNodeOpaque(SceneNode* node, bool on, bool recursive);
    bool IsNodeOutOfView(SceneNode* node) const;
    const Matrix4* GetNodeLocalMatrix(SceneNode* node) const;
    const AABBox* GetNodeBox(SceneNode* node) const;
    void HideScene();
    void ShowScene();

    // --- debug display ---------------------------------------------------------------------------
    void ToggleWireframe();
    void ToggleNormals();
    void ToggleMeshBoxes();
    void ToggleHalfTransparent();
    void ToggleLayerMode();
    bool ToggleBSPDisplay();
    bool ToggleBSPSwitch1();
    bool ToggleBSPSwitch2();
    void SetBSPDrawMode(int mode) { m_bspDrawMode = mode; }
    void SetBSPDisplayIndex(int index);
    void BuildFaceTree();
    void DrawNodeBoxes();
    int CountMeshNodes() const;
    int CountVisibleMeshNodes() const;
    int CountTriangles() const;
    void ToggleDebugLight();
    void SetSceneLight(const Vector4* direction, const Vector4* colour);
    void ReservedHook() {}

    bool GetWireframe() const { return m_wireframe; }
    bool GetShowStatistics() const { return m_showStatistics; }
    void SetShowStatistics(bool on) { m_showStatistics = on; }
    int GetLightHandle() const { return m_lightHandle; }

protected:
    ModelManager* m_models = nullptr;   // the GL window's; not owned
    int m_cameraId = -1;
    int m_lightHandle = -1;
    UScene* m_scene = nullptr;          // owned
    int m_debugLightHandle = -1;
    bool m_wireframe = false;
    bool m_normals = false;
    bool m_meshBoxes = false;
    bool m_halfTransparent = false;
    int m_bspDrawDepth = -1;
    bool m_bspSwitch1 = false;
    int m_bspDrawMode = 1;
    bool m_showBSPTrees = false;
    bool m_bspSwitch2 = false;
    bool m_showStatistics = false;

private:
    void ToggleSlotFlag(bool& field, int flag);
    void ReleaseKeptModel(SceneNode* node);
    void KeepModel(SceneNode* node, BasicModelBase* model);

    // Models that ChangeNodeModel loaded without releasing them: released at the node's next change
    // or when the object ends.
    struct KeptModel { SceneNode* node; BasicModelBase* model; };
    std::vector<KeptModel> m_keptModels;
};

const Matrix4* GetNodeWorldMatrix(SceneNode* node);   // null for a null node
