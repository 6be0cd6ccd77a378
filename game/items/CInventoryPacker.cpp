/*
 * Plans the moves that turn one inventory into another and writes them as timed equipment
 * transactions. Init sets the costs, Prepare builds the start and goal states, Search runs a
 * best-first search between them and Apply writes out the path; m_phase refuses a call made out of
 * order. A state holds just item tags, in five lists for the hands, belt, backpack and ground,
 * while the items themselves sit in m_pool. The two inventory copies serve as grids for testing
 * and recording layouts. PlanDrawFromBackpack builds a single transaction without the search.
 */
#include "game/items/CInventoryPacker.h"

#include "game/items/CItem.h"

#include <algorithm>
#include <climits>

namespace {

// The index is the location number used for the state lists, so the order here must match them.
constexpr int SLOT_OF_LOCATION[4] = {SLOT_LEFT_HAND, SLOT_RIGHT_HAND, SLOT_BELT, SLOT_BACKPACK};

bool Contains(const std::vector<int>& list, int tag)
{
    return std::find(list.begin(), list.end(), tag) != list.end();
}

void AppendUnique(std::vector<int>& list, int tag)
{
    if (!Contains(list, tag))
        list.push_back(tag);
}

// The result tells whether the tag was there. The replay methods use it to see that a step undoes
// an earlier one.
bool RemoveTag(std::vector<int>& list, int tag)
{
    auto it = std::find(list.begin(), list.end(), tag);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Order does not matter here, unlike in the comparison of states. It relies on lists without
// repeated tags: {4, 4} would pass as equal to {4, 5}.
bool SameSet(const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.size() != b.size())
        return false;
    for (int tag : a)
        if (!Contains(b, tag))
            return false;
    return true;
}

SEquipTransactionSimpleData Entry(int item, int source, int target, int x = 0, int y = 0)
{
    SEquipTransactionSimpleData entry;
    entry.itemId = item;
    entry.sourceLocation = source;
    entry.targetLocation = target;
    entry.x = x;
    entry.y = y;
    return entry;
}

}   // namespace

// ---- states ---------------------------------------------------------------------------------

bool CInventoryPacker::SState::operator==(const SState& other) const
{
    if (pending != other.pending || beltLayout != other.beltLayout || backpackLayout != other.backpackLayout)
        return false;
    // The order inside a list counts, so {3, 7} and {7, 3} are two states. Hash depends on order
    // as well, which keeps equal states in one bucket.
    for (int k = 0; k < 5; ++k)
        if (lists[k] != other.lists[k])
            return false;
    return true;
}

uint32_t CInventoryPacker::SState::Hash() const
{
    // FNV-1a over the lists with a separator after each, then the counters.
    uint32_t hash = 2166136261u;
    auto mix = [&hash](uint32_t value) {
        for (int k = 0; k < 4; ++k) {
            hash ^= (value >> (8 * k)) & 0xFFu;
            hash *= 16777619u;
        }
    };
    for (const std::vector<int>& list : lists) {
        for (int tag : list)
            mix(uint32_t(tag));
        // Without the separator, {1} followed by {2} would feed the same values as {1, 2} followed
        // by an empty list.
        mix(0xFFFFFFFFu);
    }
    // The pending count takes the low 16 bits and the two layout flags the bits above it, so the
    // three cannot overlap.
    mix(uint32_t(uint16_t(pending)) | (beltLayout ? 0x10000u : 0u) | (backpackLayout ? 0x20000u : 0u));
    return hash;
}

// ---- lifecycle ------------------------------------------------------------------------------

CInventoryPacker::CInventoryPacker()
{
    // A cost of -1 marks a move code as unavailable, so no move can be made before Init.
    std::fill(std::begin(m_baseCost), std::end(m_baseCost), -1);
    for (auto& row : m_locationCost)
        std::fill(std::begin(row), std::end(row), 0);
}

CInventoryPacker::~CInventoryPacker() = default;

// Drops the plan, the pool and both inventory copies and goes back to phase 0, from which Init has
// to run again. The cost tables stay. m_ground is just forgotten, as it belongs to the caller.
void CInventoryPacker::Reset()
{
    m_phase = 0;
    m_nodes.clear();
    m_open.clear();
    m_hashIndex.clear();
    m_startCopy.reset();
    m_goalCopy.reset();
    m_pool.clear();
    m_start = SState();
    m_goal = SState();
    m_pending.clear();
    m_beltMemo.clear();
    m_backpackMemo.clear();
    m_goalNode = -1;
    m_bestGoalCost = INT_MAX;
    for (std::vector<int>& list : m_allowed)
        list.clear();
    m_strayTolerance = -1;
    m_goalLocation.clear();
    m_ground = nullptr;
}

bool CInventoryPacker::Init()
{
    Reset();
    std::fill(std::begin(m_baseCost), std::end(m_baseCost), -1);
    // The codes are 1 for unloading, 2 and 3 for reloading from the belt, 4 and 5 for reloading
    // from the backpack, 9 for swapping hands, 10 for the belt, 11 for the backpack and 12 for the
    // ground. Codes left at -1 are skipped by Expand.
    m_baseCost[1] = 42;
    m_baseCost[2] = 31;
    m_baseCost[3] = 31;
    m_baseCost[4] = 42;
    m_baseCost[5] = 42;
    m_baseCost[9] = 13;
    m_baseCost[10] = 20;
    m_baseCost[11] = 27;
    m_baseCost[12] = 32;

    const int a = m_baseCost[3], b = m_baseCost[5], c = m_baseCost[11], d = m_baseCost[10];
    const int e = m_baseCost[9], f = m_baseCost[12], m = std::min(a, b);
    // Estimated cost of bringing one item from one location to another, a little under half of the
    // moves it needs. One move can shift two items, so each carries half: swapping the held item
    // with one on the belt costs 20 and lowers the estimate by 9 + 9 = 18. The sixth row and
    // column stand for items in none of the five lists.
    const int upper[6][6] = {
        {0, e / 2 - 1, (d + e) / 2 - 1, (c + e) / 2 - 1, (e + f) / 2 - 1, (d + e + m) / 2 - 1},
        {0, 0, d / 2 - 1, c / 2 - 1, f / 2 - 1, (m + d) / 2 - 1},
        {0, 0, 0, (c + d) / 2 - 1, (d + f) / 2 - 1, a / 2 - 1},
        {0, 0, 0, 0, (c + f) / 2 - 1, b / 2 - 1},
        {0, 0, 0, 0, 0, (m + d + f) / 2 - 1},
        {0, 0, 0, 0, 0, 0}};
    // The table is written for i < j alone and mirrored here, so a way and its return cost the
    // same.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            m_locationCost[i][j] = i <= j ? upper[i][j] : upper[j][i];
    m_phase = 1;
    return true;
}

int CInventoryPacker::GetBaseCost(int code) const
{
    if (code < 0 || code >= MOVE_CODE_COUNT)
        return -1;
    return m_baseCost[code];
}

int CInventoryPacker::GetLocationCost(int from, int to) const
{
    if (from < 0 || from > 5 || to < 0 || to > 5)
        return -1;
    return m_locationCost[from][to];
}

// ---- the pool and the states ----------------------------------------------------------------

const CItem* CInventoryPacker::PoolItem(int tagId) const
{
    // A tag can be in the map with a null item while FitItems has that item on a grid, so null
    // does not prove that the tag is unknown.
    auto it = m_pool.find(tagId);
    return it == m_pool.end() ? nullptr : it->second.get();
}

// The first copy of a tag stays. When Prepare collects the goal, items already changed by a
// replayed reload or unload therefore keep that changed form.
void CInventoryPacker::AddToPool(const CItem& item)
{
    if (m_pool.find(item.tagId) == m_pool.end())
        m_pool[item.tagId] = std::make_unique<CItem>(item);
}

void CInventoryPacker::CollectState(const CInventory& inventory, SState& state)
{
    for (int location = 0; location < 4; ++location) {
        const int kind = SLOT_OF_LOCATION[location];
        for (const CEquipSlot& slot : inventory.slots) {
            if (slot.type != kind)
                continue;
            for (const InventoryItem& entry : slot.entries) {
                if (!entry.item)
                    continue;
                AddToPool(*entry.item);
                AppendUnique(state.lists[location], entry.item->tagId);
            }
            break;   // the first slot of the kind
        }
    }
}

// True means that the item was found on the ground and is new to the pool. The callers take this
// as a sign that it lay there before the edit.
bool CInventoryPacker::TakeFromGround(int tagId)
{
    if (PoolItem(tagId) || !m_ground)
        return false;
    const CItem* item = m_ground->FindGroundItem(tagId);
    if (!item)
        return false;
    m_pool[tagId] = std::make_unique<CItem>(*item);
    // The item's own tag is made equal to its map key, because later lookups on a slot go by the
    // item's tag.
    m_pool[tagId]->tagId = tagId;
    return true;
}

void CInventoryPacker::ReplayUnload(const SEquipTransaction& t)
{
    const SEquipTransactionSimpleData& first = t.simple.front();
    // An unload yields a run of tags starting at reloadWeaponId: 50 with a count of 3 gives 50, 51
    // and 52.
    if (first.targetLocation == SLOT_GROUND)
        for (int i = 0; i < t.unloadCount; ++i)
            AppendUnique(m_goal.lists[LOC_GROUND], t.reloadWeaponId + i);
    const int weapon = first.itemId;
    if (TakeFromGround(weapon)) {
        AppendUnique(m_start.lists[LOC_GROUND], weapon);
        AppendUnique(m_goal.lists[LOC_GROUND], weapon);
    }
    const CItem* pooled = PoolItem(weapon);
    if (!pooled)
        return;   // nothing known of the weapon: the unload cannot be planned
    // The unload is carried out on a copy, which then replaces the pooled weapon, so the pool
    // shows the weapon as it is after the edit.
    std::unique_ptr<CItem> copy = std::make_unique<CItem>(*pooled);
    std::unique_ptr<CItem> out = copy->Unload();
    if (out) {
        out->tagId = t.reloadWeaponId;
        m_pool[t.reloadWeaponId] = std::move(out);
    }
    m_pool[weapon] = std::move(copy);
    // For an unload the last two values are the first new tag and the number of tags. For a reload
    // they are the ammunition's tag and the tag of what comes back, or -1.
    m_pending.push_back({true, weapon, t.reloadWeaponId, t.unloadCount});
}

void CInventoryPacker::ReplayReload(const SEquipTransaction& t)
{
    const SEquipTransactionSimpleData& first = t.simple.front();
    const int weapon = t.reloadWeaponId;
    const int ammo = first.itemId;
    if (TakeFromGround(weapon)) {
        AppendUnique(m_start.lists[LOC_GROUND], weapon);
        AppendUnique(m_goal.lists[LOC_GROUND], weapon);
    }
    if (first.sourceLocation == SLOT_GROUND)
        TakeFromGround(ammo);
    const CItem* pooledWeapon = PoolItem(weapon);
    const CItem* pooledAmmo = PoolItem(ammo);
    if (!pooledWeapon || !pooledAmmo || !m_startCopy)
        return;   // the reload names items the unit never had: nothing to plan

    // The reload is played out on an emptied copy of the start inventory, so the normal placement
    // rules decide what the weapon takes and what is left over. The weapon goes in the right hand
    // and the ammunition is then placed on top of it.
    CInventory scratch(*m_startCopy);
    scratch.DeleteAllItems();
    if (scratch.PlaceCopyAt(*pooledWeapon, 0, 0, SLOT_RIGHT_HAND)) {
        std::unique_ptr<CItem> loading = std::make_unique<CItem>(*pooledAmmo);
        int x = 0, y = 0, kind = SLOT_RIGHT_HAND;
        std::unique_ptr<CItem> back;
        if (scratch.CanPlaceItem(loading.get(), x, y, kind, false))
            back = scratch.PlaceItem(loading, kind);
        if (back && t.reloadAmmoId != -1) {
            // What comes back is given the tag recorded in the transaction, so that the lists and
            // the pool speak of the same item.
            back->tagId = t.reloadAmmoId;
            m_pool[t.reloadAmmoId] = std::move(back);
        }
        std::unique_ptr<CItem> loaded = scratch.RemoveItemById(weapon, SLOT_RIGHT_HAND);
        if (loaded)
            m_pool[weapon] = std::move(loaded);
    }
    if (first.sourceLocation == SLOT_GROUND) {
        // If the goal's ground list has the ammunition, an earlier recorded step dropped it and
        // the two cancel out. Otherwise it lay on the ground at the start.
        if (!RemoveTag(m_goal.lists[LOC_GROUND], ammo))
            AppendUnique(m_start.lists[LOC_GROUND], ammo);
        if (t.reloadAmmoId >= 0)
            AppendUnique(m_goal.lists[LOC_GROUND], t.reloadAmmoId);
    }
    m_pending.push_back({false, weapon, ammo, t.reloadAmmoId});
}

void CInventoryPacker::ReplayOther(const SEquipTransaction& t)
{
    const SEquipTransactionSimpleData& first = t.simple.front();
    const int tag = first.itemId;
    if (first.sourceLocation == SLOT_GROUND) {
        // Dropping item 7 and picking it up again leaves no trace: the drop adds 7 to the goal's
        // ground list and this removes it. An item picked up without an earlier drop is added to
        // the start's ground list instead.
        if (!RemoveTag(m_goal.lists[LOC_GROUND], tag)) {
            TakeFromGround(tag);
            AppendUnique(m_start.lists[LOC_GROUND], tag);
        }
    }
    if (first.targetLocation == SLOT_GROUND)
        AppendUnique(m_goal.lists[LOC_GROUND], tag);
}

// Needs phase 1. The order of the steps matters: the start is collected first so the replay finds
// its items in the pool, and the goal is collected last so it does not overwrite what the replay
// changed. A missing inventory sends the planner back to phase 0.
bool CInventoryPacker::Prepare(const SInventoryEdit& edit)
{
    if (m_phase != 1)
        return false;
    if (!edit.edited || !edit.original) {
        m_phase = 0;
        return false;
    }
    m_ground = edit.ground;
    m_startCopy = std::make_unique<CInventory>(*edit.original);
    m_goalCopy = std::make_unique<CInventory>(*edit.edited);
    CollectState(*m_startCopy, m_start);

    if (edit.recorded)
        for (const SEquipTransaction& t : *edit.recorded) {
            if (t.simple.empty())
                continue;
            if (t.unload)
                ReplayUnload(t);
            else if (t.reload) {
                // A reload that would give back the very tag it loads changes nothing and is left
                // out.
                if (t.simple.front().itemId != t.reloadAmmoId)
                    ReplayReload(t);
            } else
                ReplayOther(t);
        }

    // Counts the recorded loads and unloads still to be done; the search lowers it by one for
    // each.
    m_start.pending = int16_t(std::min<size_t>(m_pending.size(), INT16_MAX));
    auto layoutMoved = [this](int kind) {
        CEquipSlot* before = m_startCopy->SlotOfKind(kind);
        CEquipSlot* after = m_goalCopy->SlotOfKind(kind);
        if (!before || !after)
            return false;
        // Compares items found in the slot both before and after. One that came or went does not
        // set the flag, since moving it touches the slot anyway.
        for (const InventoryItem& entry : before->entries) {
            if (!entry.item)
                continue;
            const InventoryItem* other = after->EntryById(entry.item->tagId);
            if (other && (other->posX != entry.posX || other->posY != entry.posY))
                return true;
        }
        return false;
    };
    m_start.beltLayout = layoutMoved(SLOT_BELT);
    m_start.backpackLayout = layoutMoved(SLOT_BACKPACK);
    CollectState(*m_goalCopy, m_goal);
    m_phase = 2;
    return true;
}

// ---- the search -----------------------------------------------------------------------------

int CInventoryPacker::GoalLocation(int tagId) const
{
    auto it = m_goalLocation.find(tagId);
    return it == m_goalLocation.end() ? LOC_ELSEWHERE : it->second;
}

// A tag without a pool item counts as one-handed.
bool CInventoryPacker::IsTwoHanded(int tagId) const
{
    const CItem* item = PoolItem(tagId);
    return item && item->IsTwoHanded();
}

// Lists the tags that may lie on the belt, in the backpack and on the ground during the search:
// those that start or end there, plus whatever passes through the hands or takes part in a load or
// unload.
void CInventoryPacker::ComputeAllowed()
{
    for (std::vector<int>& list : m_allowed)
        list.clear();
    for (int k = 0; k < 3; ++k) {
        m_allowed[k] = m_start.lists[LOC_BELT + k];
        for (int tag : m_goal.lists[LOC_BELT + k])
            AppendUnique(m_allowed[k], tag);
    }
    auto addAll = [this](int tag) {
        // A reload that gives nothing back has -1 as its third value, which is no tag.
        if (tag < 0)
            return;
        for (std::vector<int>& list : m_allowed)
            AppendUnique(list, tag);
    };
    for (const std::vector<int>* hand : {&m_start.lists[LOC_RIGHT], &m_goal.lists[LOC_RIGHT],
                                         &m_goal.lists[LOC_LEFT], &m_start.lists[LOC_LEFT]})
        for (int tag : *hand)
            addAll(tag);
    for (const SPendingOp& op : m_pending) {
        addAll(op.weapon);
        if (op.unload) {
            for (int i = 0; i < op.third; ++i)
                AppendUnique(m_allowed[2], op.second + i);
        } else {
            addAll(op.second);
            addAll(op.third);
        }
    }
    // FailsStrayTest uses a binary search, which needs these lists sorted.
    for (std::vector<int>& list : m_allowed)
        std::sort(list.begin(), list.end());
    // The number of misplaced items at which a state is rejected. With six or more items in the
    // pool the first one is too many; with fewer, one is let through.
    m_strayTolerance = m_pool.size() >= 6 ? 1 : 2;

    m_goalLocation.clear();
    for (int location = 4; location >= 0; --location)
        for (int tag : m_goal.lists[location])
            m_goalLocation[tag] = location;   // the first list that holds it wins
}

bool CInventoryPacker::FailsStrayTest(const SState& state) const
{
    int strays = 0;
    for (int k = 0; k < 3; ++k)
        for (int tag : state.lists[LOC_BELT + k])
            if (!std::binary_search(m_allowed[k].begin(), m_allowed[k].end(), tag))
                ++strays;
    return strays >= m_strayTolerance;
}

// Adds up the estimates for the pooled items, going by the first list that holds each. An item in
// no list now and in none at the goal adds 0.
int CInventoryPacker::Heuristic(const SState& state) const
{
    int sum = 0;
    for (const auto& [tag, item] : m_pool) {
        int location = LOC_ELSEWHERE;
        for (int k = 0; k < 5; ++k)
            if (Contains(state.lists[k], tag)) {
                location = k;
                break;
            }
        sum += m_locationCost[location][GoalLocation(tag)];
    }
    // Search takes 0 as arrival. The 1 keeps it going while the items are in place but a load, an
    // unload or a new layout is still open.
    if (sum == 0 && (state.pending > 0 || state.beltLayout || state.backpackLayout))
        return 1;
    return sum;
}

const CInventoryPacker::SPendingOp* CInventoryPacker::CurrentOp(const SState& state) const
{
    // The operations are done in recorded order: with three of them, a pending count of 3 gives
    // index 0 and a count of 1 gives index 2.
    const int index = int(m_pending.size()) - state.pending;
    if (state.pending <= 0 || index < 0 || index >= int(m_pending.size()))
        return nullptr;
    return &m_pending[size_t(index)];
}

// Loading and unloading take at least as long as the weapon in the parent's right hand needs, and
// the belt codes need three quarters of that. With 60 ticks, code 3 costs 45 rather than 31; with
// 40 ticks, 30 is below the base and 31 stands.
int CInventoryPacker::MoveCost(int code, const SState& parent) const
{
    const int base = m_baseCost[code];
    if (code < 1 || code > 5 || parent.lists[LOC_RIGHT].empty())
        return base;
    const CItem* weapon = PoolItem(parent.lists[LOC_RIGHT].front());
    if (!weapon)
        return base;
    int reload = weapon->GetFirearm().GetReloadTicks();
    if (code == 2 || code == 3)
        reload = int(reload * 0.75);
    return std::max(base, reload);
}

// Takes a position in m_open, not a node index. The node's place in m_nodes is emptied but stays,
// because the indices of later nodes must not shift. Expanded nodes are kept as parents for Apply
// to walk through.
void CInventoryPacker::RemoveFromOpen(int openPosition)
{
    const int index = m_open[size_t(openPosition)];
    m_open.erase(m_open.begin() + openPosition);
    SNode* node = m_nodes[size_t(index)].get();
    auto bucket = m_hashIndex.find(node->hash);
    if (bucket != m_hashIndex.end()) {
        RemoveTag(bucket->second, index);
        if (bucket->second.empty())
            m_hashIndex.erase(bucket);
    }
    if (!node->expanded)
        m_nodes[size_t(index)].reset();   // nothing refers to an unexpanded node
}

// Adds a state to the open list unless it is rejected; the cheap tests come first and the grid
// test after them. layoutKind names the bag whose contents must be shown to fit, and 0 skips that
// test for moves that add nothing to a bag.
bool CInventoryPacker::AddChild(int code, SState child, int parentIndex, int layoutKind)
{
    if (FailsStrayTest(child))
        return false;
    const SNode& parent = *m_nodes[size_t(parentIndex)];
    const int cost = MoveCost(code, parent.state);
    const int h = Heuristic(child);
    int f = parent.f - parent.h + h + cost;
    // A child must sort after its parent, because Search walks the list forward and would miss
    // anything inserted behind it. With parent f 50 and h 20, a child with h 5 and cost 13 gets
    // 48, is raised to 50, and then to 51 because its h is smaller.
    while (f < parent.f || (f == parent.f && h < parent.h))
        ++f;
    if (f > m_bestGoalCost)
        return false;
    if (layoutKind == SLOT_BELT && !FitsList(child.lists[LOC_BELT], SLOT_BELT))
        return false;
    if (layoutKind == SLOT_BACKPACK && !FitsList(child.lists[LOC_BACKPACK], SLOT_BACKPACK))
        return false;

    const uint32_t hash = child.Hash();
    auto bucket = m_hashIndex.find(hash);
    if (bucket != m_hashIndex.end())
        for (int existingIndex : bucket->second) {
            const SNode& existing = *m_nodes[size_t(existingIndex)];
            if (!(existing.state == child))
                continue;
            // A node already expanded stays: its children hold its index, and the open list
            // before the expansion point must not move.
            if (existing.expanded || existing.f < f || (existing.f == f && existing.h < h))
                return false;
            // The old node is worse or equal and not yet expanded, so it gives way. The list is
            // sorted by f, which lets the search for it start at the first node with the same f.
            auto first = std::lower_bound(m_open.begin(), m_open.end(), existing.f,
                                          [this](int index, int value) {
                                              return m_nodes[size_t(index)]->f < value;
                                          });
            auto it = std::find(first, m_open.end(), existingIndex);
            if (it != m_open.end())
                RemoveFromOpen(int(it - m_open.begin()));
            // The removal alters the bucket being walked and may erase it, and the old node is
            // gone too, so the loop cannot go on.
            break;
        }

    // From here on, anything dearer than this goal is rejected or trimmed.
    if (h == 0 && f < m_bestGoalCost)
        m_bestGoalCost = f;

    auto node = std::make_unique<SNode>();
    node->code = code;
    node->state = std::move(child);
    node->parent = parentIndex;
    node->hash = hash;
    node->h = h;
    node->f = f;
    node->cost = cost;
    const int index = int(m_nodes.size());
    m_nodes.push_back(std::move(node));
    // Sorted by f, then by h. Among equals the new node goes last, so older ones are expanded
    // first.
    auto position = std::upper_bound(m_open.begin(), m_open.end(), index, [this](int a, int b) {
        const SNode& x = *m_nodes[size_t(a)];
        const SNode& y = *m_nodes[size_t(b)];
        return x.f < y.f || (x.f == y.f && x.h < y.h);
    });
    m_open.insert(position, index);
    m_hashIndex[hash].push_back(index);

    // The list is sorted, so the worst nodes are at the end: cut there until the size is within
    // the limit and nothing costs more than the best goal known.
    while (!m_open.empty() &&
           (m_open.size() > size_t(MAX_NODES) || m_nodes[size_t(m_open.back())]->f > m_bestGoalCost))
        RemoveFromOpen(int(m_open.size()) - 1);
    return true;
}

// Makes the current reload when its weapon is in the right hand and its ammunition is in the given
// bag. True means that the child was accepted, and Expand then tries nothing else.
bool CInventoryPacker::ExpandReload(int nodeIndex, int bagLocation, int codeReplace, int codeDrop)
{
    const SState& d = m_nodes[size_t(nodeIndex)]->state;
    const SPendingOp* op = CurrentOp(d);
    if (!op || op->unload || d.lists[LOC_RIGHT].empty() || d.lists[LOC_RIGHT].front() != op->weapon ||
        !Contains(d.lists[bagLocation], op->second))
        return false;
    SState child = d;
    std::vector<int>& bag = child.lists[bagLocation];
    int code = codeReplace;
    const CItem* ammo = PoolItem(op->second);
    const CItem* old = PoolItem(op->third);
    // What comes back takes the old place when it has the same width and height, so no grid test
    // is needed. With another size, or when either item is unknown, it goes to the ground and the
    // move gets the drop code.
    if (op->third == -1)
        RemoveTag(bag, op->second);
    else if (ammo && old && ammo->width == old->width && ammo->height == old->height)
        *std::find(bag.begin(), bag.end(), op->second) = op->third;
    else {
        RemoveTag(bag, op->second);
        child.lists[LOC_GROUND].push_back(op->third);
        code = codeDrop;
    }
    child.pending = int16_t(child.pending - 1);
    return AddChild(code, std::move(child), nodeIndex, 0);
}

// Makes the moves between the right hand and one bag: put the held item away, swap it with an item
// of the bag, take an item with an empty hand, or just rearrange. A move here clears the bag's
// layout flag, since its transaction lays the whole bag out again.
void CInventoryPacker::ExpandSlotMoves(int nodeIndex, int code)
{
    const int bagLocation = code == 10 ? LOC_BELT : LOC_BACKPACK;
    const int bagKind = code == 10 ? SLOT_BELT : SLOT_BACKPACK;
    const int otherA = code == 10 ? LOC_BACKPACK : LOC_BELT;   // only the first of these is tried
    const SState d = m_nodes[size_t(nodeIndex)]->state;   // a copy: adding may move the nodes
    const SPendingOp* op = CurrentOp(d);
    auto clearFlag = [code](SState& s) {
        if (code == 10)
            s.beltLayout = false;
        else
            s.backpackLayout = false;
    };

    bool marker = false;
    const bool holding = !d.lists[LOC_RIGHT].empty();
    if (holding) {
        const int held = d.lists[LOC_RIGHT].front();
        SState child = d;
        child.lists[bagLocation].push_back(held);
        child.lists[LOC_RIGHT].clear();
        clearFlag(child);
        AddChild(code, std::move(child), nodeIndex, bagKind);
        // Set when the held item has a place in the goal. Swapping it for an item that already
        // belongs in this bag is then not tried.
        marker = GoalLocation(held) != LOC_ELSEWHERE;
    }
    bool triedOtherBag = false, triedGround = false;
    for (int tag : d.lists[bagLocation]) {
        // A two-handed item cannot be drawn while the left hand holds something.
        if (IsTwoHanded(tag) && !d.lists[LOC_LEFT].empty())
            continue;
        // The weapon of the current operation escapes these limits because it has to reach the
        // right hand. Of the other items, just the first bound for the other bag and the first
        // bound for the ground are tried, which keeps the number of children small.
        if (!op || tag != op->weapon) {
            const int goal = GoalLocation(tag);
            if (goal == bagLocation && marker)
                continue;
            if (goal == otherA) {
                if (triedOtherBag)
                    continue;
                triedOtherBag = true;
            }
            if (goal == LOC_GROUND) {
                if (triedGround)
                    continue;
                triedGround = true;
            }
        }
        SState child = d;
        std::vector<int>& bag = child.lists[bagLocation];
        clearFlag(child);
        // A swap puts the held item in the other one's place in the list and needs the grid test.
        // Taking an item out leaves the rest fitting, so it passes 0.
        if (holding) {
            *std::find(bag.begin(), bag.end(), tag) = d.lists[LOC_RIGHT].front();
            child.lists[LOC_RIGHT] = {tag};
            AddChild(code, std::move(child), nodeIndex, bagKind);
        } else {
            RemoveTag(bag, tag);
            child.lists[LOC_RIGHT] = {tag};
            AddChild(code, std::move(child), nodeIndex, 0);
        }
    }
    const bool flag = code == 10 ? d.beltLayout : d.backpackLayout;
    // When the bag already holds the right items but in the wrong places, this child pays for one
    // move that changes nothing but the layout.
    if (flag && SameSet(d.lists[bagLocation], m_goal.lists[bagLocation])) {
        SState child = d;
        clearFlag(child);
        AddChild(code, std::move(child), nodeIndex, 0);
    }
}

// Drops the held item, swaps it with one on the ground or picks one up. The ground has no grid
// here, so no fit is tested.
void CInventoryPacker::ExpandGroundMoves(int nodeIndex)
{
    const SState d = m_nodes[size_t(nodeIndex)]->state;
    const SPendingOp* op = CurrentOp(d);
    const bool holding = !d.lists[LOC_RIGHT].empty();
    if (holding) {
        SState child = d;
        child.lists[LOC_GROUND].push_back(d.lists[LOC_RIGHT].front());
        child.lists[LOC_RIGHT].clear();
        AddChild(12, std::move(child), nodeIndex, 0);
    }
    bool triedBelt = false, triedBackpack = false;
    for (int tag : d.lists[LOC_GROUND]) {
        if (IsTwoHanded(tag) && !d.lists[LOC_LEFT].empty())
            continue;
        // Reloads take ammunition from the belt or backpack, so ammunition of the current
        // operation lying on the ground may be picked up whatever its goal, as may the weapon.
        if (!op || (tag != op->weapon && tag != op->second)) {
            const int goal = GoalLocation(tag);
            if (goal == LOC_GROUND)
                continue;
            if (goal == LOC_BELT) {
                if (triedBelt)
                    continue;
                triedBelt = true;
            }
            if (goal == LOC_BACKPACK) {
                if (triedBackpack)
                    continue;
                triedBackpack = true;
            }
        }
        SState child = d;
        std::vector<int>& ground = child.lists[LOC_GROUND];
        if (holding)
            *std::find(ground.begin(), ground.end(), tag) = d.lists[LOC_RIGHT].front();
        else
            RemoveTag(ground, tag);
        child.lists[LOC_RIGHT] = {tag};
        AddChild(12, std::move(child), nodeIndex, 0);
    }
}

void CInventoryPacker::Expand(int nodeIndex)
{
    // Marked before any child is made: AddChild does not replace an expanded node, so this one
    // stays in place while its children are built.
    m_nodes[size_t(nodeIndex)]->expanded = true;
    for (int code = 0; code < MOVE_CODE_COUNT; ++code) {
        if (m_baseCost[code] <= 0)
            continue;
        const SState& d = m_nodes[size_t(nodeIndex)]->state;
        switch (code) {
        case 1: {
            const SPendingOp* op = CurrentOp(d);
            if (!op || !op->unload || d.lists[LOC_RIGHT].empty() || d.lists[LOC_RIGHT].front() != op->weapon)
                break;
            SState child = d;
            for (int i = 0; i < op->third; ++i)
                child.lists[LOC_GROUND].push_back(op->second + i);
            child.pending = int16_t(child.pending - 1);
            // A load or unload that can be made now becomes the only child. If it is rejected, the
            // other moves are tried.
            if (AddChild(1, std::move(child), nodeIndex, 0))
                return;
            break;
        }
        case 2:
            if (ExpandReload(nodeIndex, LOC_BELT, 3, 2))
                return;
            break;
        case 4:
            if (ExpandReload(nodeIndex, LOC_BACKPACK, 5, 4))
                return;
            break;
        case 3:
        case 5:
            break;   // made together with codes 2 and 4
        case 9: {
            // With the left hand empty, a swap is worth trying only for a one-handed item that
            // belongs in the left hand.
            if (d.lists[LOC_LEFT].empty()) {
                if (d.lists[LOC_RIGHT].empty())
                    break;
                const int held = d.lists[LOC_RIGHT].front();
                if (IsTwoHanded(held) || GoalLocation(held) != LOC_LEFT)
                    break;
            }
            SState child = d;
            std::swap(child.lists[LOC_LEFT], child.lists[LOC_RIGHT]);
            AddChild(9, std::move(child), nodeIndex, 0);
            break;
        }
        case 10:
        case 11:
            ExpandSlotMoves(nodeIndex, code);
            break;
        case 12:
            ExpandGroundMoves(nodeIndex);
            break;
        default:
            break;   // a positive cost without a rule: never set by Init
        }
    }
}

// Walks the sorted open list by position; expanded nodes stay in it, so the limit counts them too.
// It ends at the first node with an estimate of 0, which can be the start itself, and Apply then
// writes no transactions. On failure the phase stays at 2.
bool CInventoryPacker::Search()
{
    if (m_phase != 2)
        return false;
    ComputeAllowed();
    // The start state has already been collected, so from here the copy serves FitsList as a set
    // of empty grids.
    m_startCopy->DeleteAllItems();
    m_nodes.clear();
    m_open.clear();
    m_hashIndex.clear();
    m_nodes.reserve(RESERVED_NODES);
    m_open.reserve(RESERVED_NODES);
    m_hashIndex.reserve(RESERVED_NODES);
    m_expanded = 0;

    auto root = std::make_unique<SNode>();
    root->state = m_start;
    root->hash = root->state.Hash();
    root->h = root->f = Heuristic(root->state);
    m_nodes.push_back(std::move(root));
    m_open.push_back(0);
    m_hashIndex[m_nodes[0]->hash].push_back(0);
    m_bestGoalCost = INT_MAX;

    for (size_t position = 0; position < m_open.size() && position < size_t(MAX_NODES); ++position) {
        const int index = m_open[position];
        if (m_nodes[size_t(index)]->h == 0) {
            m_goalNode = index;
            m_phase = 3;
            return true;
        }
        Expand(index);
        ++m_expanded;
    }
    return false;
}

// ---- layouts --------------------------------------------------------------------------------

bool CInventoryPacker::FitItems(CInventory& inventory, const std::vector<int>& list, int kind, bool useCopies)
{
    // Tries to lay the listed items out on the slot's grid, in the order given, stepping back when
    // one does not fit. With useCopies the pool is untouched and the layout stays on the grid for
    // PositionIn to read. Otherwise the pool's own items are moved there and back, which saves
    // copying when just the answer matters.
    m_lastFitTries = 0;
    CEquipSlot* slot = inventory.SlotOfKind(kind);
    if (!slot)
        return list.empty();
    slot->DeleteAll();
    if (list.empty())
        return true;
    const int count = int(list.size());
    for (int tag : list)
        if (!PoolItem(tag))
            return false;

    // Single-square items behind the last bigger one are interchangeable, so moving them around
    // cannot make room for one another.
    int lastBig = -1;
    for (int j = 0; j < count; ++j) {
        const CItem* item = PoolItem(list[size_t(j)]);
        if (slot->ItemWidth(*item) * slot->ItemHeight(*item) >= 2)
            lastBig = j;
    }
    int columns = 0, rows = 0;
    slot->GetGridSize(columns, rows);

    auto takeBack = [&](int tag) {
        std::unique_ptr<CItem> item = slot->RemoveById(tag);
        if (!useCopies && item)
            m_pool[tag] = std::move(item);
    };
    std::vector<int> placedX(size_t(count), 0), placedY(size_t(count), 0);
    int tries = 0;
    int x = 0, y = 0;
    int j = 0;
    while (j < count) {
        const int tag = list[size_t(j)];
        bool placed = false;
        while (y < rows && columns > 0) {
            // Once the tries are used up nothing more is placed. The scan then runs out for each
            // remaining step back, and the call ends with false.
            if (tries < MAX_FIT_TRIES) {
                ++tries;
                const bool ok = useCopies ? slot->PlaceCopyAt(*m_pool[tag], x, y) : slot->PlaceAt(m_pool[tag], x, y);
                if (ok) {
                    placed = true;
                    break;
                }
            }
            if (++x >= columns) {
                x = 0;
                ++y;
            }
        }
        if (placed) {
            // The next item starts its scan at this same position, so positions move forward along
            // the list.
            placedX[size_t(j)] = x;
            placedY[size_t(j)] = y;
            ++j;
            continue;
        }
        // Exhausted: step back over the single-square items to the last bigger one and move it on.
        int k = j - 1;
        // With areas 4, 2, 1, 1 the last bigger item is at index 1. If index 3 does not fit, items
        // 2 and 1 are taken back and item 1 goes on from the square after its old one. With single
        // squares alone the walk reaches -1 and the list does not fit.
        while (k >= 0) {
            takeBack(list[size_t(k)]);
            if (k <= lastBig)
                break;
            --k;
        }
        if (k < 0) {
            m_lastFitTries = tries;
            return false;   // nothing left to move: every item placed so far has been taken back
        }
        x = placedX[size_t(k)];
        y = placedY[size_t(k)];
        if (++x >= columns) {
            x = 0;
            ++y;
        }
        j = k;
    }
    m_lastFitTries = tries;
    if (!useCopies)
        for (int k = count - 1; k >= 0; --k)
            takeBack(list[size_t(k)]);
    return true;
}

// The answer depends on the sizes alone, so it is remembered per set of sizes and the grid is
// tried once for each.
bool CInventoryPacker::FitsList(const std::vector<int>& list, int kind)
{
    // Holds width, height and count in threes: two items of 1x2 and one of 2x2 give {1, 2, 2, 2,
    // 2, 1}. Items are not turned, so 1x2 and 2x1 are different sizes.
    std::vector<uint8_t> sizes;
    for (int tag : list) {
        const CItem* item = PoolItem(tag);
        const uint8_t w = uint8_t(item ? item->width : 0), h = uint8_t(item ? item->height : 0);
        bool found = false;
        for (size_t k = 0; k < sizes.size(); k += 3)
            if (sizes[k] == w && sizes[k + 1] == h) {
                ++sizes[k + 2];
                found = true;
                break;
            }
        if (!found)
            sizes.insert(sizes.end(), {w, h, 1});
    }
    std::vector<SMemoEntry>& memo = kind == SLOT_BELT ? m_beltMemo : m_backpackMemo;
    SMemoEntry* entry = nullptr;
    for (SMemoEntry& candidate : memo) {
        if (candidate.sizes.size() != sizes.size())
            continue;
        bool same = true;
        // The order of the threes does not matter. A size appears once in each list, so equal
        // lengths and a match for each three mean the same set.
        for (size_t k = 0; k < sizes.size() && same; k += 3) {
            bool found = false;
            for (size_t n = 0; n < candidate.sizes.size(); n += 3)
                if (candidate.sizes[n] == sizes[k] && candidate.sizes[n + 1] == sizes[k + 1] &&
                    candidate.sizes[n + 2] == sizes[k + 2])
                    found = true;
            same = found;
        }
        if (same) {
            entry = &candidate;
            break;
        }
    }
    if (!entry) {
        memo.push_back({0, sizes});
        entry = &memo.back();
    }
    // 0 means not tried yet, 1 fits and 2 does not. The biggest items are placed first, as they
    // have the fewest places to go.
    if (entry->result == 0) {
        std::vector<int> sorted = list;
        std::stable_sort(sorted.begin(), sorted.end(), [this](int a, int b) {
            const CItem* x = PoolItem(a);
            const CItem* y = PoolItem(b);
            return (x ? x->width * x->height : 0) > (y ? y->width * y->height : 0);
        });
        const bool fits = m_startCopy && FitItems(*m_startCopy, sorted, kind, false);
        entry->result = fits ? 1 : 2;
        // Whatever is still on the grids returns to the pool, because the other methods look there
        // for their items.
        if (m_startCopy)
            for (CEquipSlot& slot : m_startCopy->slots) {
                std::vector<std::unique_ptr<CItem>> items;
                slot.DropAll(items);
                for (std::unique_ptr<CItem>& item : items)
                    m_pool[item->tagId] = std::move(item);
            }
    }
    return entry->result == 1;
}

// ---- applying the plan ----------------------------------------------------------------------

int CInventoryPacker::HandheldOf(const SState& state) const
{
    // 0 for an empty right hand, 1 for a one-handed item and 2 for a two-handed one; the left hand
    // is not looked at.
    if (state.lists[LOC_RIGHT].empty())
        return 0;
    return IsTwoHanded(state.lists[LOC_RIGHT].front()) ? 2 : 1;
}

namespace {

// The fitter's order: largest area first, ties as listed.
std::vector<int> ByArea(std::vector<int> list, const std::map<int, std::unique_ptr<CItem>>& pool)
{
    auto area = [&pool](int tag) {
        auto it = pool.find(tag);
        return it == pool.end() || !it->second ? 0 : it->second->width * it->second->height;
    };
    std::stable_sort(list.begin(), list.end(), [&area](int a, int b) { return area(a) > area(b); });
    return list;
}

// Gives (0, 0) when the slot or the item is missing.
void PositionIn(CInventory& inventory, int kind, int tag, int& x, int& y)
{
    x = y = 0;
    CEquipSlot* slot = inventory.SlotOfKind(kind);
    if (const InventoryItem* entry = slot ? slot->EntryById(tag) : nullptr) {
        x = entry->posX;
        y = entry->posY;
    }
}

}   // namespace

// Turns one step of the path into a transaction. It must be called from the goal backwards:
// m_goalCopy holds the bag layout as it is after the step, and the bag cases then refit it to the
// contents before the step, ready for the step that precedes it. The last bag move thus ends in
// the layout of the edited inventory.
SEquipTransaction CInventoryPacker::BuildTransaction(const SNode& node, const SNode& parent)
{
    SEquipTransaction t;
    t.time = node.cost;
    t.startHandheld = HandheldOf(parent.state);
    t.endHandheld = HandheldOf(node.state);
    const SPendingOp* op = CurrentOp(parent.state);
    const std::vector<int>& parentRight = parent.state.lists[LOC_RIGHT];
    const std::vector<int>& nodeRight = node.state.lists[LOC_RIGHT];
    switch (node.code) {
    case 1:
        t.unload = true;
        t.quickEquip = true;
        t.internal = SLOT_GROUND;
        if (op) {
            t.simple.push_back(Entry(op->weapon, SLOT_RIGHT_HAND, SLOT_GROUND));
            // The same fields that ReplayUnload reads: the first new tag here and the number of
            // tags in unloadCount.
            t.reloadWeaponId = t.reloadAmmoId = op->second;
            t.unloadCount = op->third;
        }
        break;
    case 2:
    case 3:
    case 4:
    case 5: {
        const bool belt = node.code <= 3;
        const int kind = belt ? SLOT_BELT : SLOT_BACKPACK;
        FitItems(*m_goalCopy, ByArea(parent.state.lists[belt ? LOC_BELT : LOC_BACKPACK], m_pool), kind, true);
        t.reload = true;
        t.internal = kind;
        if (op) {
            t.simple.push_back(Entry(op->second, kind, SLOT_RIGHT_HAND));
            t.reloadWeaponId = op->weapon;
            t.reloadAmmoId = op->third;
        }
        // 1 when the old ammunition goes to the ground, 0 when it takes the place in the bag or
        // nothing comes back.
        t.unloadCount = node.code == 2 || node.code == 4 ? 1 : 0;
        break;
    }
    case 9: {
        t.internal = SLOT_LEFT_HAND;
        t.startHandheld = t.endHandheld = 1;
        const std::vector<int>& left = parent.state.lists[LOC_LEFT];
        // Neither hand can receive while it is full, so both items go by way of the ground, which
        // takes four entries.
        if (!left.empty() && !parentRight.empty()) {
            t.simple.push_back(Entry(left.front(), SLOT_LEFT_HAND, SLOT_GROUND));
            t.simple.push_back(Entry(parentRight.front(), SLOT_RIGHT_HAND, SLOT_GROUND));
            t.simple.push_back(Entry(left.front(), SLOT_GROUND, SLOT_RIGHT_HAND));
            t.simple.push_back(Entry(parentRight.front(), SLOT_GROUND, SLOT_LEFT_HAND));
        } else if (!left.empty())
            t.simple.push_back(Entry(left.front(), SLOT_LEFT_HAND, SLOT_RIGHT_HAND));
        else if (!parentRight.empty())
            t.simple.push_back(Entry(parentRight.front(), SLOT_RIGHT_HAND, SLOT_LEFT_HAND));
        break;
    }
    case 10:
    case 11: {
        const int location = node.code == 10 ? LOC_BELT : LOC_BACKPACK;
        const int kind = node.code == 10 ? SLOT_BELT : SLOT_BACKPACK;
        t.internal = kind;
        const std::vector<int>& before = parent.state.lists[location];
        // The bag is emptied from the last item to the first and filled again with positions. With
        // {3, 5} in the bag and 9 in the hand, swapping 5 for 9 gives: 5 and 3 out, 9 to the
        // ground, 5 to the hand, then 3 and 9 in.
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            t.simple.push_back(Entry(*it, kind, SLOT_GROUND));
        if (!parentRight.empty())
            t.simple.push_back(Entry(parentRight.front(), SLOT_RIGHT_HAND, SLOT_GROUND));
        if (!nodeRight.empty())
            t.simple.push_back(Entry(nodeRight.front(), SLOT_GROUND, SLOT_RIGHT_HAND));
        for (int tag : node.state.lists[location]) {
            int x = 0, y = 0;
            PositionIn(*m_goalCopy, kind, tag, x, y);
            t.simple.push_back(Entry(tag, SLOT_GROUND, kind, x, y));
        }
        FitItems(*m_goalCopy, ByArea(before, m_pool), kind, true);
        break;
    }
    case 12:
        t.internal = SLOT_GROUND;
        if (!parentRight.empty())
            t.simple.push_back(Entry(parentRight.front(), SLOT_RIGHT_HAND, SLOT_GROUND));
        if (!nodeRight.empty())
            t.simple.push_back(Entry(nodeRight.front(), SLOT_GROUND, SLOT_RIGHT_HAND));
        break;
    default:
        break;
    }
    return t;
}

// Does nothing outside phase 3 and leaves the caller's list as it was. The path is followed from
// the goal by parent index, which gives the steps last to first, so they are reversed at the end.
// Node 0 is the start and has no transaction. The planner is back at phase 0 afterwards.
void CInventoryPacker::Apply(std::vector<SEquipTransaction>& transactions)
{
    if (m_phase != 3)
        return;
    transactions.clear();
    std::vector<SEquipTransaction> reversed;
    int index = m_goalNode;
    while (index > 0 && m_nodes[size_t(index)]) {
        const SNode& node = *m_nodes[size_t(index)];
        const SNode& parent = *m_nodes[size_t(node.parent)];
        reversed.push_back(BuildTransaction(node, parent));
        index = node.parent;
    }
    transactions.assign(std::make_move_iterator(reversed.rbegin()), std::make_move_iterator(reversed.rend()));
    m_phase = 4;
    Reset();
}

// Draws one backpack item into the right hand and puts the item held there into the backpack. It
// begins with Reset and so discards any plan in progress. On failure the caller's transaction is
// not touched.
bool CInventoryPacker::PlanDrawFromBackpack(SEquipTransaction& transaction, int itemTag, const CInventory* inventory)
{
    Reset();
    Init();
    if (!inventory)
        return false;
    m_startCopy = std::make_unique<CInventory>(*inventory);
    m_goalCopy = std::make_unique<CInventory>(*inventory);
    CollectState(*m_startCopy, m_start);
    CollectState(*m_goalCopy, m_goal);
    if (!Contains(m_start.lists[LOC_BACKPACK], itemTag)) {
        Reset();
        return false;
    }
    RemoveTag(m_goal.lists[LOC_BACKPACK], itemTag);
    if (!m_goal.lists[LOC_RIGHT].empty())
        m_goal.lists[LOC_BACKPACK].push_back(m_goal.lists[LOC_RIGHT].front());
    m_goal.lists[LOC_RIGHT] = {itemTag};
    // The new backpack contents are laid out on the goal copy, from which the positions are read
    // below. If they do not fit, the draw is refused.
    if (!FitItems(*m_goalCopy, ByArea(m_goal.lists[LOC_BACKPACK], m_pool), SLOT_BACKPACK, true)) {
        Reset();
        return false;
    }

    transaction.simple.clear();
    transaction.item = nullptr;
    transaction.quickEquip = transaction.reload = transaction.unload = false;
    transaction.reEquipTokenUnits = transaction.dontShowMessage = false;
    transaction.time = SEquipTransaction::DEFAULT_TIME;
    transaction.startHandheld = HandheldOf(m_start);
    transaction.endHandheld = HandheldOf(m_goal);
    transaction.internal = SLOT_BACKPACK;
    const std::vector<int>& before = m_start.lists[LOC_BACKPACK];
    // With {3, 7} in the backpack and 9 in the hand, drawing 7 gives six entries: 7 and 3 out, 9
    // to the ground, 7 to the hand, then 3 and 9 back in at their new positions.
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        transaction.simple.push_back(Entry(*it, SLOT_BACKPACK, SLOT_GROUND));
    if (!m_start.lists[LOC_RIGHT].empty())
        transaction.simple.push_back(Entry(m_start.lists[LOC_RIGHT].front(), SLOT_RIGHT_HAND, SLOT_GROUND));
    transaction.simple.push_back(Entry(itemTag, SLOT_GROUND, SLOT_RIGHT_HAND));
    for (int tag : m_goal.lists[LOC_BACKPACK]) {
        int x = 0, y = 0;
        PositionIn(*m_goalCopy, SLOT_BACKPACK, tag, x, y);
        transaction.simple.push_back(Entry(tag, SLOT_GROUND, SLOT_BACKPACK, x, y));
    }
    Reset();
    return true;
}
