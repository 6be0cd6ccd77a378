#pragma once

// One model node in one scene, owned by a game object that shows itself through it: the soldier's
// body, head, marks and shadow, a drone's gun, a slot's held item. The node belongs to the scene
// (CSceneObject); the part only remembers it. A copy is a new part without a node; assigning
// keeps the part's own node and scene but forgets which model it shows, so that the next showing
// rebuilds it; a move hands the node over. A part forgets its node (ForgetNode) when the whole scene goes away and
// deletes it (RemoveNode) when its model changes or the part is no longer wanted. Every operation
// does nothing without a scene or a node. A part may own an animation subject (the animated head
// does): copies never take it, a move hands it over. Main thread.

#include "game/items/UnitAnimation.h"
#include "olk/CAString.h"

#include <memory>

class BasicSkeleton;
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
    CModelObject(const CModelObject& other) : nodeFlags(other.nodeFlags) {}
    CModelObject& operator=(const CModelObject& other)
    {
        nodeFlags = other.nodeFlags;
        modelKey = 0;
        return *this;
    }
    CModelObject(CModelObject&& other) noexcept { TakeFrom(other); }
    CModelObject& operator=(CModelObject&& other) noexcept
    {
        if (this != &other)
            TakeFrom(other);
        return *this;
    }

    virtual void AttachToScene(SceneNode* parent, CSceneObject* newScene, int extra);   // nothing here
    virtual void ForgetNode();   // the node stays in the scene
    // Advances the owned subject to the time when it changed, when nothing was advanced yet (0),
    // or when forced.
    virtual void UpdateAnimation(int time, bool force);
    virtual void ResetAnimation();     // the subject's reset request
    virtual void ReleaseAnimation();   // deletes the owned subject

    // Creates the node when the part has none (at the parent's attachment point when one is named
    // and found, else directly under the parent), or re-points the existing one to the file. With
    // an animated model (not owned) the node is bound to it, so that it follows that skeleton.
    void AddNode(SceneNode* parent, const olk::CAString& modelFile, const char* nodeName,
                 const char* attachPoint, CSceneObject* inScene, BasicSkeleton* animatedModel = nullptr);
    void AddChildNode(SceneNode* parent, const olk::CAString& modelFile, const char* nodeName,
                      CSceneObject* inScene, BasicSkeleton* animatedModel = nullptr);
    // Shows the item's own model at the attachment point; true when the node changed. No item
    // removes the node; the same item (by key) keeps it.
    bool ShowItem(CItem* item, CSceneObject* inScene, SceneNode* parent, const char* attachName, int flags,
                  int subRace, int variant, BasicSkeleton* animatedModel = nullptr);
    void RemoveNode(CSceneObject* inScene);
    void MoveToScene(CSceneObject* newScene, SceneNode* parent, bool deleteOldNode);
    void RemoveFromScene();
    void Hide();
    void UnhideSubtree();
    void SetPosition(const Vector3& position);
    void SetMatrix(const Matrix4& matrix);

private:
    void TakeFrom(CModelObject& other)
    {
        node = other.node;
        nodeFlags = other.nodeFlags;
        scene = other.scene;
        lastAnimTime = other.lastAnimTime;
        modelKey = other.modelKey;
        animSubject = std::move(other.animSubject);
        other.node = nullptr;
        other.scene = nullptr;
        other.modelKey = 0;
    }

public:
    SceneNode* node = nullptr;        // the scene's
    int nodeFlags = 2;
    CSceneObject* scene = nullptr;    // not owned
    std::unique_ptr<IAnimSubject> animSubject;
    int lastAnimTime = 0;
    int modelKey = 0;
};
