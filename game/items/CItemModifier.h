#pragma once

// The add-on editor's working state: a working copy of an item that the player fits with add-ons
// at its hard points while its model turns in the scene. The modifier owns the working copy; the
// source item and the scene are the caller's. Main thread.

#include "olk/CAString.h"

#include <memory>

class CItem;
class CSceneObject;
class SceneNode;

class CItemModifier
{
public:
    CItemModifier();
    ~CItemModifier();
    CItemModifier(const CItemModifier&) = delete;
    CItemModifier& operator=(const CItemModifier&) = delete;

    // Starts on a copy of the source item held at location (a slot kind other than 0, "Store");
    // the copy's model is shown in the scene when one is given.
    void Begin(CItem* source, int location, CSceneObject* scene);
    // Turns the model by the time passed since the last call (milliseconds of one clock).
    void Rotate(float timeMs);
    void RefreshModel();

    // The first position of the copy whose type is a hard point of that name.
    bool FindHardPoint(const char* name, int& type, int& index) const;
    bool HasHardPoint(const char* name) const;
    bool CanAttach(const char* name, const CItem* addon) const;
    CItem* GetAttached(const char* name) const;   // null when nothing or no such hard point
    // The add-on that was at the hard point, or null. Without such a hard point nothing changes
    // and the add-on itself comes back.
    std::unique_ptr<CItem> Attach(const char* name, std::unique_ptr<CItem> addon);
    std::unique_ptr<CItem> Detach(const char* name);   // null without such a hard point
    // Ends the modification: the source item takes the working copy's state and is returned.
    CItem* Close();

    CItem* GetWorkingCopy() const { return m_copy.get(); }
    SceneNode* GetModelNode() const { return m_model; }

    float angle = 0.0f;            // degrees, 0..360
    float position[3] = {0.0f, 0.0f, 50.0f};
    float speed = 45.0f;           // degrees a second
    float lastTime = 0.0f;         // milliseconds; 0 before the first step
    int sourceLocation = 39;
    bool modified = false;
    olk::CAString name;            // the source's receptacle panel

private:
    void RemoveModel();
    void ApplyTransform();

    CItem* m_source = nullptr;           // not owned
    std::unique_ptr<CItem> m_copy;
    CSceneObject* m_scene = nullptr;     // not owned
    SceneNode* m_model = nullptr;        // the scene's
};
