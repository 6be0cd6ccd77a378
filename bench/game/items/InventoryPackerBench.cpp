// The automatic packing of a squad of eight: each soldier carries a full inventory (a weapon in
// each hand, a loaded belt and backpack) and the player swapped his hands, reloaded the pistol
// from the belt, stowed it and drew the medikit from the backpack. The packing of all eight is
// measured beside copying their eight inventories; compare the two times (the counter
// "sec_per_soldier" of the packing should stay under 50m, and "max_expanded" under the node bound).

#include "game/items/CInventoryPacker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int SQUAD_SIZE = 8;

CEquipSlot GridSlot(int kind, int columns, int rows)
{
    CEquipSlot slot(kind);
    slot.grid.resize(size_t(rows));
    for (SSlotRow& row : slot.grid) {
        row.squares.resize(size_t(columns));
        for (SSlotSquare& square : row.squares)
            square.valid = true;
    }
    return slot;
}

CInventory Human()
{
    CInventory unit;
    unit.kind = 1;
    unit.slots.push_back(GridSlot(SLOT_LEFT_HAND, 1, 1));
    unit.slots.push_back(GridSlot(SLOT_RIGHT_HAND, 1, 1));
    unit.slots.push_back(GridSlot(SLOT_BELT, 6, 2));
    unit.slots.push_back(GridSlot(SLOT_BACKPACK, 6, 4));
    return unit;
}

struct Soldier
{
    CInventory before;
    CInventory after;
    std::vector<SEquipTransaction> recorded;
};

void Place(CInventory& unit, int& nextTag, int width, int height, int kind, int x, int y, int* tag = nullptr)
{
    auto item = std::make_unique<CItem>();
    item->tagId = nextTag++;
    item->width = width;
    item->height = height;
    if (tag)
        *tag = item->tagId;
    unit.PlaceAt(item, x, y, kind);
}

void Copy(const CInventory& from, CInventory& to, int tag, int kind, int x, int y)
{
    for (const CEquipSlot& slot : from.slots)
        for (const InventoryItem& entry : slot.entries)
            if (entry.item && entry.item->tagId == tag) {
                to.PlaceCopyAt(*entry.item, x, y, kind);
                return;
            }
}

Soldier MakeSoldier(int& nextTag)
{
    Soldier s;
    s.before = Human();
    int pistol = 0, smg = 0, clip = 0, medikit = 0;
    std::vector<int> belt, pack;
    Place(s.before, nextTag, 1, 2, SLOT_LEFT_HAND, 0, 0, &pistol);
    Place(s.before, nextTag, 3, 2, SLOT_RIGHT_HAND, 0, 0, &smg);
    // Belt (6 x 2): two magazines, the pistol's clip, two grenades and a knife, one column free.
    int tag = 0;
    Place(s.before, nextTag, 2, 1, SLOT_BELT, 0, 0, &tag);   belt.push_back(tag);
    Place(s.before, nextTag, 2, 1, SLOT_BELT, 0, 1, &tag);   belt.push_back(tag);
    Place(s.before, nextTag, 1, 1, SLOT_BELT, 2, 0, &clip);
    Place(s.before, nextTag, 1, 1, SLOT_BELT, 3, 0, &tag);   belt.push_back(tag);
    Place(s.before, nextTag, 1, 1, SLOT_BELT, 3, 1, &tag);   belt.push_back(tag);
    Place(s.before, nextTag, 1, 1, SLOT_BELT, 4, 0, &tag);   belt.push_back(tag);
    // Backpack (6 x 4): medikit, scanner, two magazines and three small items.
    Place(s.before, nextTag, 2, 2, SLOT_BACKPACK, 0, 0, &medikit);
    Place(s.before, nextTag, 2, 2, SLOT_BACKPACK, 2, 0, &tag);   pack.push_back(tag);
    Place(s.before, nextTag, 2, 1, SLOT_BACKPACK, 0, 2, &tag);   pack.push_back(tag);
    Place(s.before, nextTag, 2, 1, SLOT_BACKPACK, 0, 3, &tag);   pack.push_back(tag);
    Place(s.before, nextTag, 1, 1, SLOT_BACKPACK, 4, 0, &tag);   pack.push_back(tag);
    Place(s.before, nextTag, 1, 1, SLOT_BACKPACK, 5, 0, &tag);   pack.push_back(tag);
    Place(s.before, nextTag, 1, 1, SLOT_BACKPACK, 4, 1, &tag);   pack.push_back(tag);

    // The edit: the SMG to the left hand, the pistol reloaded and in the clip's place on the belt,
    // the medikit in the right hand.
    s.after = Human();
    Copy(s.before, s.after, smg, SLOT_LEFT_HAND, 0, 0);
    Copy(s.before, s.after, medikit, SLOT_RIGHT_HAND, 0, 0);
    for (int b : belt)
        for (const InventoryItem& entry : s.before.SlotOfKind(SLOT_BELT)->entries)
            if (entry.item->tagId == b)
                Copy(s.before, s.after, b, SLOT_BELT, entry.posX, entry.posY);
    Copy(s.before, s.after, pistol, SLOT_BELT, 5, 0);
    for (int p : pack)
        for (const InventoryItem& entry : s.before.SlotOfKind(SLOT_BACKPACK)->entries)
            if (entry.item->tagId == p)
                Copy(s.before, s.after, p, SLOT_BACKPACK, entry.posX, entry.posY);

    SEquipTransaction reload;
    reload.reload = true;
    reload.reloadWeaponId = pistol;
    reload.simple.push_back({});
    reload.simple[0].itemId = clip;
    reload.simple[0].sourceLocation = SLOT_BELT;
    reload.simple[0].targetLocation = SLOT_RIGHT_HAND;
    s.recorded.push_back(reload);
    return s;
}

const std::vector<Soldier>& Squad()
{
    static const std::vector<Soldier> squad = [] {
        std::vector<Soldier> soldiers;
        int nextTag = 1000;
        for (int k = 0; k < SQUAD_SIZE; ++k)
            soldiers.push_back(MakeSoldier(nextTag));
        return soldiers;
    }();
    return squad;
}

void PackSquad(benchmark::State& state)
{
    const std::vector<Soldier>& squad = Squad();
    CInventoryPacker packer;
    int maxExpanded = 0;
    size_t planned = 0;
    for (auto _ : state) {
        for (const Soldier& soldier : squad) {
            std::vector<SEquipTransaction> list = soldier.recorded;
            SInventoryEdit edit{&soldier.after, &soldier.before, nullptr, &list};
            if (!packer.Init() || !packer.Prepare(edit) || !packer.Search()) {
                state.SkipWithError("a soldier's edit found no plan");
                return;
            }
            maxExpanded = std::max(maxExpanded, packer.GetExpandedCount());
            packer.Apply(list);
            planned = list.size();
            benchmark::DoNotOptimize(list.data());
        }
    }
    state.counters["sec_per_soldier"] = benchmark::Counter(
        SQUAD_SIZE, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["max_expanded"] = maxExpanded;
    state.counters["planned_moves"] = double(planned);
}
BENCHMARK(PackSquad)->Unit(benchmark::kMillisecond);

void CopySquadInventories(benchmark::State& state)
{
    const std::vector<Soldier>& squad = Squad();
    for (auto _ : state)
        for (const Soldier& soldier : squad) {
            CInventory copy(soldier.before);
            benchmark::DoNotOptimize(copy.slots.data());
        }
}
BENCHMARK(CopySquadInventories)->Unit(benchmark::kMicrosecond);

}   // namespace
