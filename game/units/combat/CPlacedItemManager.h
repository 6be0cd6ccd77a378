#pragma once

// The items units place on fields, above all mines. A mine without a trigger gets a
// "Movement mine-fuse" on its first free add-on slot that takes it; a mine with a fuse lies on its
// field as its model at twice its size with a red disc showing the trigger radius, and every 10th
// game tick each mine checks whether a hostile unit within its radius sets it off (a roll against
// the unit's detectability for the fuse's detection kind). A mine that goes off explodes through
// the item effects and is removed in the same check. Trigger items (types 1 and 2) lie until the
// mission ends and are never checked. The manager owns the placed items; the scene nodes are the
// scene's and are never saved (a load makes them again). Record "CPlacedItemManager", the game's
// member "placedItemManager". Main thread, inside the tactical tick.

#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <memory>
#include <vector>

class CItem;
class CItemEffects;
class CMDSStream;
class CPlatformMng;
class CSceneObject;
class CTactGame;
class CUnitMng;
class SceneNode;

// One placed item. Record "SPlacedItem".
struct SPlacedItem
{
    SPlacedItem();
    ~SPlacedItem();
    SPlacedItem(SPlacedItem&&) noexcept;
    SPlacedItem& operator=(SPlacedItem&&) noexcept;

    std::unique_ptr<CItem> item;   // "&item", with its fuse attached
    int type = 0;                  // 0 a mine with a fuse; 1 and 2 trigger items
    int side = 0;                  // of the unit that placed it
    float flagrancyLight = 0.0f;   // the fuse's light value x the placing factor
    float flagrancyNoise = 0.0f;   // the placing factor x the fuse's noise value
    SFieldId field;
    Vector3 position{0.0f, 0.0f, 0.0f};
    SceneNode* node = nullptr;     // the item's model; not saved, the scene's
    float range = 0.0f;            // trigger radius (world units)
    int detection = 0;             // the fuse's detection kind

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

class CPlacedItemManager
{
public:
    static constexpr int CHECK_EVERY = 10;
    static constexpr const char* FUSE_ITEM = "Movement mine-fuse";
    static constexpr const char* MARKER_MODEL = "Tactical/Models/Effects/MineRadius.TXT";
    static constexpr float MODEL_SCALE = 2.0f;
    static constexpr int FUSE_DAMAGE_KIND = 10;    // "None"
    static constexpr int NO_DETECTION = 9;         // "<blank>"

    CPlacedItemManager();
    // Deletes every placed item's item (the nodes stay with the scene).
    ~CPlacedItemManager();
    CPlacedItemManager(const CPlacedItemManager&) = delete;
    CPlacedItemManager& operator=(const CPlacedItemManager&) = delete;

    // What the manager works with (not owned; any may be null): the units that set mines off, the
    // map that gives field positions, the effects of an explosion, the scene the models go into and
    // the game that shows the impact.
    void SetServices(CUnitMng* units, CPlatformMng* platforms, CItemEffects* effects)
    {
        m_units = units;
        m_platforms = platforms;
        m_effects = effects;
    }
    void SetScene(CSceneObject* scene) { m_scene = scene; }
    void SetGame(CTactGame* game) { m_game = game; }

    // 3 for an item without modes or whose current mode has no effect record; else 0 when the
    // mode's damage kind is not 10, 1 when it fires automatically, otherwise 2.
    static int PlacedItemType(const CItem* item);
    // The fuse attached to the item: an attachment whose effect has damage kind 10 and a detection
    // kind other than 9. Null when none.
    static CItem* FindFuse(const CItem* item);

    // A unit places the item (taken) on the field. A mine gets a fuse when it has none and shows
    // its model; an item of type 3 is deleted and nothing is placed.
    void PlaceItem(const SFieldId& field, std::unique_ptr<CItem> item, int side, float factor);
    // One game tick: every 10th call checks the mines in order; a mine that goes off is removed.
    void Tick();
    // The record's models made again (after a load).
    void RecreateModels();
    // The item's model at the position at twice its size, with the red trigger disc of the fuse's
    // radius x 0.01 as its child; null without a scene or a model.
    SceneNode* CreateModel(CItem& item, const Vector3& position);
    // Whether a hostile unit within the mine's range sets it off now (then the mine has exploded).
    bool CheckTrigger(SPlacedItem& record);
    void Explode(SPlacedItem& record);
    // Every placed item removed, its node taken out of the scene.
    void RemoveAll();

    const std::vector<SPlacedItem>& GetPlacedItems() const { return placedItems; }
    int GetTickCounter() const { return m_tickCounter; }

    // "CPlacedItemManager" with "placedItems". A loaded record without an item, of a type outside
    // 0 .. 2 or with a negative range is dropped (logged); the models are made again.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<SPlacedItem> placedItems;

private:
    void RemoveNode(SPlacedItem& record);

    CUnitMng* m_units = nullptr;
    CPlatformMng* m_platforms = nullptr;
    CItemEffects* m_effects = nullptr;
    CSceneObject* m_scene = nullptr;
    CTactGame* m_game = nullptr;
    int m_tickCounter = 0;
};
