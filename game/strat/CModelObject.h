#pragma once

// One model node in one scene, owned by a game object that shows itself through it: the soldier's
// body, head, marks and shadow, a drone's gun. The node belongs to the scene (CSceneObject); the
// part only remembers it. A part forgets its node (ForgetNode) when the whole scene goes away and
// deletes it (RemoveNode) when its model changes or the part is no longer wanted. Every operation
// does nothing without a scene or a node. Main thread.

#include "olk/CAString.h"

class CItem;
class CSceneObject;
class Matrix4;
class SceneNode;
class Vector3;

class CModelObject
{
public:
    CModelObject() = default;
    explicit CModelObject(int flags) : nodeFlags(flags) {}
    virtual ~CModelObject() = default;
    CModelObject(const CModelObject&) = delete;
    CModelObject& operator=(const CModelObject&) = delete;

    virtual void AttachToScene(SceneNode* parent, CSceneObject* newScene, int extra);   // nothing here
    virtual void ForgetNode();   // the node stays in the scene

    // Creates the node when the part has none (at the parent's attachment point when one is named
    // and found, else directly under the parent), or re-points the existing one to the file.
    void AddNode(SceneNode* parent, const olk::CAString& modelFile, const char* nodeName,
                 const char* attachPoint, CSceneObject* inScene);
    void AddChildNode(SceneNode* parent, const olk::CAString& modelFile, const char* nodeName,
                      CSceneObject* inScene);
    // Shows the item's own model at the attachment point; true when the node changed. No item
    // removes the node; the same item (by key) keeps it.
    bool ShowItem(CItem* item, CSceneObject* inScene, SceneNode* parent, const char* attachName, int flags,
                  int subRace, int variant);
    void RemoveNode(CSceneObject* inScene);
    void MoveToScene(CSceneObject* newScene, SceneNode* parent, bool deleteOldNode);
    void RemoveFromScene();
    void Hide();
    void UnhideSubtree();
    void SetPosition(const Vector3& position);
    void SetMatrix(const Matrix4& matrix);

    SceneNode* node = nullptr;        // the scene's
    int nodeFlags = 2;
    CSceneObject* scene = nullptr;    // not owned
    int lastAnimTime = 0;
    int modelKey = 0;
};
