#pragma once

// The add-on editor's working state: a working copy of an item that the player fits with add-ons
// at its hard points while its model turns in the scene. The source is an item a soldier holds
// (item mode: a location other than 0) or an item kind of the store (store-item mode: location 0,
// "Store"). The modifier owns the working copy; the source item, the scene, the soldier's view and
// the equipment screen's item handling are the caller's. Main thread.

#include "olk/CAString.h"

#include <memory>

class CItem;
class CSceneObject;
class SceneNode;

// The equipment screen's rules for moving items to and from the store.
class IItemHandlingRules
{
public:
    virtual ~IItemHandlingRules() = default;
    // Takes one available piece of the store item equal to item out of the store; false when
    // the store has none.
    virtual bool TakeOneFromStore(const CItem& item) = 0;
    // Hands the item to the store (a weapon is unloaded first) and returns the store item it
    // became, which the store owns. Null when the store refuses it; then item stays the caller's.
    virtual CItem* HandToStore(std::unique_ptr<CItem>& item) = 0;
};

// The soldier whose own view also shows the item being modified.
class ILinkedItemView
{
public:
    virtual ~ILinkedItemView() = default;
    virtual void ShowLinkedItem(CItem* item) = 0;   // not owned; null shows none
};

class CItemModifier
{
public:
    CItemModifier();
    ~CItemModifier();
    CItemModifier(const CItemModifier&) = delete;
    CItemModifier& operator=(const CItemModifier&) = delete;

    void SetHandlingRules(IItemHandlingRules* rules) { m_rules = rules; }   // not owned

    // Starts on a copy of the source, an item held at location or a store item (location 0); the
    // copy's model is shown in the scene and by the soldier's view when they are given.
    void Begin(CItem* source, int location, ILinkedItemView* soldier, CSceneObject* scene);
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
    // Ends the modification. With cancel, Strip(true). Otherwise in item mode the source takes the
    // working copy's state and is returned; in store-item mode the copy goes to the store in place
    // of one piece of the source and the store item it became is returned (null when the store
    // refuses it, and then the store is unchanged and the copy kept).
    CItem* Close(bool cancel);
    // Without keepCopy, takes the item apart: every add-on goes to the store and the bare item is
    // returned, in item mode the source itself, in store-item mode the store item the bare copy
    // became. With keepCopy (a cancel), the working copy's add-ons go to the store, the store gives
    // one piece of each of the source's own back, and the unchanged source is returned in either
    // mode. An add-on the store refuses stays attached.
    CItem* Strip(bool keepCopy);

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
    bool IsItemMode() const { return sourceLocation != 0; }
    CItem* HandToStore(std::unique_ptr<CItem>& item);
    CItem* ReplaceSourceInStore();

    CItem* m_source = nullptr;           // not owned
    IItemHandlingRules* m_rules = nullptr;   // not owned
    ILinkedItemView* m_soldier = nullptr;    // not owned
    std::unique_ptr<CItem> m_copy;
    CSceneObject* m_scene = nullptr;     // not owned
    SceneNode* m_model = nullptr;        // the scene's
};
