#pragma once

// The items lying on the ground of a tactical map: one slot set of the kind "Ground" whose slots are
// piles, one per map field that holds items. The field of every pile is kept in slotIndexToField at
// the pile's own index; both lists stay sorted by (pId, y, x). A pile takes any item without a grid
// position, and the last item taken out of a pile removes the pile. The ground owns its items.
//
// While a scene is set (draw), every dropped item is shown as a model on its field, under the node
// of the field's platform; where fields lie and which platform node carries them the tactical map
// answers through IGroundMap. Lookups that find nothing answer null or 0. Main thread.

#include "game/items/CInventory.h"
#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Matrix4.h"

#include <memory>
#include <vector>

class CItem;
class CMDSStream;
class CSceneObject;
class SceneNode;

// What the ground asks of the running tactical map; installed by the tactical game.
class IGroundMap
{
public:
    virtual ~IGroundMap() = default;
    // The world point of the field's centre; false for a field the map does not have.
    virtual bool GetFieldPosition(const SFieldId& field, Vector3& out) const = 0;
    // The node and world transform of a platform; null without one.
    virtual SceneNode* GetPlatformNode(int pId) const = 0;
    virtual Matrix4 GetPlatformTransform(int pId) const = 0;
    // The scene of the running tactical game; null without one.
    virtual CSceneObject* GetTacticalScene() const = 0;

    static void Install(IGroundMap* map);   // null removes it; not owned
    static IGroundMap* Get();
};

class CGroundInventory : public CInventory
{
public:
    static constexpr int GROUND_KIND = 7;

    CGroundInventory();
    // The template's name and kind, and a copy of its pile for each listed field it has one for.
    CGroundInventory(const CGroundInventory& source, const std::vector<SFieldId>& fields);
    // Piles with copies of their items, the fields and the tick; no scene, nothing drawn.
    CGroundInventory(const CGroundInventory& other);
    CGroundInventory& operator=(const CGroundInventory&) = delete;
    ~CGroundInventory() override;

    void SetScene(CSceneObject* newScene);   // and draw from now on
    CSceneObject* GetScene() const { return m_scene; }
    int GetPileCount() const { return int(slots.size()); }
    SFieldId GetField(int index) const;   // no position (-1, -1, -1) for a bad index
    int FindField(const SFieldId& field) const;   // the pile's index; -1 without one

    CItem* FindItem(int tagId);
    // Reports the missing item (fatal unless inside the returning report scope) and gives null.
    InventoryItem* FindItemEntry(int tagId);
    bool CanDropItem(const CItem* item, const SFieldId& field);   // always true: piles take anything
    InventoryItem* GetFieldEntry(int index, const SFieldId& field);   // null without the pile or entry
    int CountItemsOnField(const SFieldId& field) const;
    // A new empty pile for the field, after every equal or smaller field; its index.
    int AddField(const SFieldId& field);
    void RemovePile(int index);   // nothing for a bad index
    // Takes the item out of the pile; an emptied pile goes, and so does the item's model. Null
    // when the pile or the item is not there.
    std::unique_ptr<CItem> RemoveItemFromPile(int tagId, int index);
    std::unique_ptr<CItem> RemoveItem(int tagId);   // from the first pile holding it
    // Puts the item on the field's pile (made when missing) and, with showModel, shows it; item is
    // left empty. What the pile displaced: piles displace nothing.
    std::unique_ptr<CItem> DropItem(std::unique_ptr<CItem>& item, const SFieldId& field, bool showModel);
    // The same on a field drawn from the list by the shared random generator. With an empty list
    // nothing is dropped and the item stays with the caller.
    std::unique_ptr<CItem> DropItemOnRandomField(std::unique_ptr<CItem>& item, const std::vector<SFieldId>& fields,
                                                 bool showModel);
    void CreateItemModel(CItem* item, const SFieldId& field);   // nothing without a scene or a map
    void CreateAllModels();
    // After a load with draw set: the running tactical game's scene shows every item again.
    void RestoreAfterLoad();
    int GetMemorySize() const { return int(sizeof(*this)); }

    // Record "Ground": game state only. A load that fails, or whose piles and fields do not pair
    // up, leaves the ground as it was.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* recordStream = nullptr;
    std::vector<SFieldId> slotIndexToField;
    int tick = -1;
    bool draw = false;

private:
    int ReadRecord(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CSceneObject* m_scene = nullptr;   // not owned
};
