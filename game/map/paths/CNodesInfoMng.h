#pragma once

// The tactical manager of the scene node information: it owns the tree's root and uses it for the
// visible main level (upper floors of buildings are hidden so that the player sees inside), the
// building each unit stands in, and damage to destructible parts of the scene (explosions, and
// shots that pass through them). Units, the camera, the hit handling of shots, destruction
// sounds and the navigation graph are reached through the hooks below, which the mission fills;
// an empty hook does nothing. Main thread.

#include "animation/velk/SFieldId.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/tact/core/CTactMngBase.h"
#include "libvorrel/core/math/CRandomGenerator.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CMDSStream;
class CPlatformMng;
class CSceneObject;
class PlatformCreator;
class SceneNode;
class UScene;

// What the manager asks of the units. Units are named by their id.
class INodeInfoUnits
{
public:
    virtual ~INodeInfoUnits() = default;
    virtual int GetUnitCount() const = 0;
    virtual int GetUnitId(int index) const = 0;
    virtual bool IsPlaced(int id) const = 0;
    // A placed unit of the player looks ahead along its direction; others by their footprint.
    virtual bool IsPlayerUnit(int id) const = 0;
    virtual SFieldId GetField(int id) const = 0;
    virtual int GetFootprintClass(int id) const = 0;
    virtual int GetDirection(int id) const = 0;
    virtual CNodeInfoBuilding* GetBuilding(int id) const = 0;
    virtual void SetBuilding(int id, CNodeInfoBuilding* building) = 0;
    virtual void RefreshUnits() = 0;
};

// A draw below n from the generator that never answers n itself (it can for n above 8191).
int DrawBelow(CRandomGenerator& random, int n);
// Up to `tries` fields drawn by `draw`, stopping at the first that is passable for the footprint
// class (0x100), shares a bit with the height mask and is no ladder field. Whether any field was
// drawn at all: the last one stays in `field` even when it failed the test.
bool DrawFreeField(const CPlatformMng* platforms, int footprintClass, uint32_t heightMask, SFieldId& field, int tries,
                   const std::function<bool(SFieldId&)>& draw);

// The descent of a random-field draw through a tree of pieces or graph nodes (each with its own
// and total field counts and owned children): with `descend`, a draw below the total picks a
// child by the children's totals (searched again with a new draw) or the node's own share;
// without, a draw below the own count. The node whose own fields hold the draw, with the index
// among them; null when the node has no such fields.
template <class Node>
Node* DescendForField(CRandomGenerator& random, Node* node, bool descend, int& index)
{
    while (node && node->totalFieldCount > 0) {
        if (!descend) {
            if (node->ownFieldCount == 0)
                return nullptr;
            index = DrawBelow(random, node->ownFieldCount);
            return node;
        }
        int r = DrawBelow(random, node->totalFieldCount);
        const int childShare = node->totalFieldCount - node->ownFieldCount;
        if (r >= childShare) {
            index = r - childShare;
            return node;
        }
        Node* next = nullptr;
        for (auto& child : node->children) {
            r -= child->totalFieldCount;
            if (r < 0) {
                next = child.get();
                break;
            }
        }
        node = next;
    }
    return nullptr;
}

// What a scene segment cast gives back to a shot.
struct SShotHit
{
    SceneNode* node = nullptr;
    Vector3 point;
    int surface = -1;
};

class CNodesInfoMng : public CTactMngBase
{
public:
    // Repeats of one shot through destructible parts that keep blocking at 0 hit points.
    static constexpr int MAX_SHOT_STEPS = 32;

    explicit CNodesInfoMng(CTactGame* game);
    CNodesInfoMng();
    ~CNodesInfoMng() override;
    CNodesInfoMng(const CNodesInfoMng&) = delete;
    CNodesInfoMng& operator=(const CNodesInfoMng&) = delete;

    // --- services (the game's by default) --------------------------------------------------------
    void SetServices(CSceneObject* scene, CPlatformMng* platforms, PlatformCreator* descriptions,
                     INodeInfoUnits* units);
    std::function<void(int oldLevel, int newLevel)> onLevelChanged;      // the camera manager
    // The segment cast through the tactical scene; false without a hit.
    std::function<bool(const Vector3& start, const Vector3& end, SShotHit& hit)> castSegment;
    // The hit handling of a shot that ends on a plain piece.
    std::function<void(int unit, const SShotHit& hit, int damage, CNodeInfo* piece)> onHit;
    std::function<void(const Vector3& position, bool big)> onDestroySound;
    // A door piece whose shown model is the scene node was destroyed (by default the game's door
    // manager toggles that door).
    std::function<void(SceneNode* shownModel)> onDoorDestroyed;
    // The fields under a box changed with a destroyed piece (by default the platform manager
    // reopens them and refreshes their class words).
    std::function<void(const AABBox& box)> onFieldsChanged;
    std::function<void(CNodeInfo* root)> buildNavigation;

    // --- the tree --------------------------------------------------------------------------------
    // Takes the root; the levels count is the root's, then the root's count becomes the largest
    // level + levels count of its direct children. The previous root is handed back.
    std::unique_ptr<CNodeInfo> SetRoot(std::unique_ptr<CNodeInfo> root);
    CNodeInfo* GetRoot() const { return m_root.get(); }
    void Build();
    // Every node lists again the platforms made from its scene node, and each of them takes the
    // node's level (depth first from the root).
    void LinkPlatforms();
    void CountFields(CNodeInfo* node);
    void UpdateBoundingBoxes(CNodeInfo* node);

    // --- levels ----------------------------------------------------------------------------------
    int GetActualMainLevel() const { return m_actualMainLevel; }
    int GetLevelsCount() const { return m_levelsCount; }
    bool SetActualMainLevel(int level);
    void SetVisibleLevel(CNodeInfo* node, int level);
    int UpdateForUnit(int unitId, bool raise);
    void AssignBuildingsToUnits();
    // Every placed unit of the game's unit manager takes the building it stands in: the first
    // building node from the node of its field's platform up to the root; none outside buildings.
    // Run after a load (the units held the nodes read with them until now) and before a save.
    void FindUnitBuildings();
    const std::vector<CNodeInfoBuilding*>& GetBuildings() const { return m_buildings; }

    // --- lookups ---------------------------------------------------------------------------------
    CNodeInfo* GetNodeInfoOfSceneNode(SceneNode* node, bool searchBelow) const;
    void CollectByKind(int mask, std::vector<CNodeInfo*>& list) const;
    void FindNodesByName(const char* name, std::vector<CNodeInfo*>& list) const;

    // --- damage ----------------------------------------------------------------------------------
    // The model now shown and the one the hit points call for (the index goes to activeModel).
    static SceneNode* CurrentModel(const CNodeInfoDestruct& node);
    static SceneNode* SelectModel(CNodeInfoDestruct& node);
    void UpdateDestructModel(CNodeInfoDestruct* node, bool force);
    void ApplyExplosionAt(const Vector3& centre, int damage, float radius);
    void Shoot(int unit, const Vector3& start, const Vector3& target, int damage);
    void ShootThrough(int unit, const Vector3& start, const Vector3& end, int damage);

    // --- random fields ---------------------------------------------------------------------------
    bool GetRandomField(CNodeInfo* node, SFieldId& field, bool descend);
    bool GetRandomFreeField(CNodeInfo* node, int footprintClass, uint32_t heightMask, SFieldId& field, bool descend,
                            int tries);
    CRandomGenerator& Random() { return m_random; }

    // "NodesInfoMng": "NodeInfo" (the owned root) and "actualMainLevel". Platforms are assigned
    // again before a save.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // After loading: the saved scene identities resolved against the scene.
    void OnLoaded(UScene* scene);

    CMDSStream* stream = nullptr;

private:
    void Register(CNodeInfo* node);
    void ShowModel(SceneNode* node, bool on);
    int FindBuildingOfNode(CNodeInfo* node, SceneNode* sought, CNodeInfoBuilding* building, CNodeInfoBuilding*& found);
    void Explode(CNodeInfo* node, const AABBox& box, const Vector3& centre, int damage, float radius);
    bool PlatformInUse(int index) const;
    int PlatformFields(int index) const;

    std::unique_ptr<CNodeInfo> m_root;
    int m_actualMainLevel = 0;
    int m_levelsCount = 0;
    std::vector<CNodeInfoBuilding*> m_buildings;
    std::map<SceneNode*, CNodeInfo*> m_registered;
    CSceneObject* m_scene = nullptr;
    CPlatformMng* m_platforms = nullptr;
    PlatformCreator* m_descriptions = nullptr;
    INodeInfoUnits* m_units = nullptr;
    CRandomGenerator m_random{1};
};
