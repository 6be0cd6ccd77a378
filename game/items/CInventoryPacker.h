#pragma once

// The automatic packing of one unit's inventory in the tactical equipment screen. Given the slot
// set as it was, the slot set as the player edited it and the transactions recorded on the way,
// the packer searches the cheapest sequence of basic moves (in time units) between the two and
// writes one equip transaction per move. The search is best-first over placement states of the
// hands, belt, backpack and ground; belt and backpack layouts are checked by a backtracking fitter
// whose results are memoised per multiset of item sizes.
//
// The packer owns its working copies, the copies of the items involved (the pool) and the search
// nodes, and frees them on Reset; the transactions it writes belong to the caller. Its bounds are
// part of the behaviour: at most 32,768 nodes are expanded or kept, and one fitting makes at most
// 99,999 placement tries. A failure is a false result; nothing is reported. Main thread.

#include "game/items/CInventory.h"
#include "game/items/SEquipTransaction.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class CItem;

// The tactical map's loose items as the packer asks them: an item by its tag.
class IPackerGround
{
public:
    virtual ~IPackerGround() = default;
    virtual const CItem* FindGroundItem(int tagId) const = 0;   // null when none lies there
};

// What one unit's confirmation hands to the packer. Nothing is owned.
struct SInventoryEdit
{
    const CInventory* edited = nullptr;
    const CInventory* original = nullptr;
    const IPackerGround* ground = nullptr;
    const std::vector<SEquipTransaction>* recorded = nullptr;
};

class CInventoryPacker
{
public:
    static constexpr int MOVE_CODE_COUNT = 19;
    static constexpr int MAX_NODES = 32768;
    static constexpr int MAX_FIT_TRIES = 99999;
    static constexpr int RESERVED_NODES = 8192;

    // Locations of an item within one unit.
    enum Location : int { LOC_LEFT = 0, LOC_RIGHT = 1, LOC_BELT = 2, LOC_BACKPACK = 3, LOC_GROUND = 4,
                          LOC_ELSEWHERE = 5 };

    // One placement of the unit's items: the tags in each location, how many pending reloads and
    // unloads are still to be done and whether the belt or backpack still waits for its layout.
    struct SState
    {
        std::vector<int> lists[5];
        int16_t pending = 0;
        bool beltLayout = false;
        bool backpackLayout = false;

        bool operator==(const SState& other) const;
        uint32_t Hash() const;
    };

    struct SNode
    {
        int code = 0;
        SState state;
        int parent = 0;   // the parent's index among all nodes made
        uint32_t hash = 0;
        int h = 0;
        int f = 0;
        int cost = 0;   // the move cost that led here
        bool expanded = false;
    };

    // A recorded reload or unload still to be carried out.
    struct SPendingOp
    {
        bool unload = false;
        int weapon = -1;
        int second = -1;   // reload: the ammunition loaded; unload: the first id created
        int third = -1;    // reload: the old magazine's id or -1; unload: how many are created
    };

    CInventoryPacker();
    ~CInventoryPacker();
    CInventoryPacker(const CInventoryPacker&) = delete;
    CInventoryPacker& operator=(const CInventoryPacker&) = delete;

    void Reset();
    bool Init();
    bool Prepare(const SInventoryEdit& edit);   // false (phase 0) without both slot sets
    bool Search();
    // Replaces the list's contents by the planned transactions in execution order.
    void Apply(std::vector<SEquipTransaction>& transactions);
    // One transaction that brings the backpack item into the right hand, repacking the backpack
    // with what the hand held; false when the item is not in the backpack or the result does not fit.
    bool PlanDrawFromBackpack(SEquipTransaction& transaction, int itemTag, const CInventory* inventory);

    // The backtracking layout of the listed pool items in the slot of the kind. With useCopies the
    // slot keeps copies at their places; without, the pool items go back to the pool.
    bool FitItems(CInventory& inventory, const std::vector<int>& list, int kind, bool useCopies);

    int GetPhase() const { return m_phase; }
    int GetBaseCost(int code) const;   // -1 outside the table or for an unused code
    int GetLocationCost(int from, int to) const;   // -1 outside 0..5
    int GetStrayTolerance() const { return m_strayTolerance; }
    int GetExpandedCount() const { return m_expanded; }   // nodes expanded by the last search
    int GetLastFitTries() const { return m_lastFitTries; }
    const SState& GetStartState() const { return m_start; }
    const SState& GetGoalState() const { return m_goal; }
    const std::vector<SPendingOp>& GetPendingOps() const { return m_pending; }

private:
    struct SMemoEntry
    {
        uint8_t result = 0;   // 0 unknown, 1 fits, 2 does not
        std::vector<uint8_t> sizes;   // (width, height, count) triples in order of first appearance
    };

    const CItem* PoolItem(int tagId) const;
    void AddToPool(const CItem& item);
    void CollectState(const CInventory& inventory, SState& state);
    bool TakeFromGround(int tagId);
    void ReplayUnload(const SEquipTransaction& t);
    void ReplayReload(const SEquipTransaction& t);
    void ReplayOther(const SEquipTransaction& t);
    void ComputeAllowed();
    int Heuristic(const SState& state) const;
    int GoalLocation(int tagId) const;
    bool IsTwoHanded(int tagId) const;
    bool FailsStrayTest(const SState& state) const;
    int MoveCost(int code, const SState& parent) const;
    bool AddChild(int code, SState child, int parentIndex, int layoutKind);
    bool FitsList(const std::vector<int>& list, int kind);
    void Expand(int nodeIndex);
    void ExpandSlotMoves(int nodeIndex, int code);
    void ExpandGroundMoves(int nodeIndex);
    bool ExpandReload(int nodeIndex, int beltLoc, int codeReplace, int codeDrop);
    const SPendingOp* CurrentOp(const SState& state) const;
    void RemoveFromOpen(int openPosition);
    int HandheldOf(const SState& state) const;
    SEquipTransaction BuildTransaction(const SNode& node, const SNode& parent);

    int m_phase = 0;
    int m_baseCost[MOVE_CODE_COUNT];
    int m_locationCost[6][6];
    std::unique_ptr<CInventory> m_startCopy;
    std::unique_ptr<CInventory> m_goalCopy;
    std::map<int, std::unique_ptr<CItem>> m_pool;   // by tagId
    SState m_start;
    SState m_goal;
    std::vector<SPendingOp> m_pending;
    const IPackerGround* m_ground = nullptr;

    std::vector<std::unique_ptr<SNode>> m_nodes;   // every node made; null once dropped unexpanded
    std::vector<int> m_open;                       // indices into m_nodes, sorted by (f, h)
    std::unordered_map<uint32_t, std::vector<int>> m_hashIndex;   // live nodes by state hash
    std::vector<SMemoEntry> m_beltMemo;
    std::vector<SMemoEntry> m_backpackMemo;
    int m_goalNode = -1;
    int m_bestGoalCost = 0;
    std::vector<int> m_allowed[3];   // belt, backpack, ground
    int m_strayTolerance = -1;
    std::unordered_map<int, int> m_goalLocation;   // tagId -> location in the goal state
    int m_expanded = 0;
    int m_lastFitTries = 0;
};
