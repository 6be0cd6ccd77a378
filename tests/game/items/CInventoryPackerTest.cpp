// The automatic packing: the cost tables, the plans it finds for small edits (one move, a hand
// swap, reloads from the belt, a draw from the backpack), the order of the planned list, the
// layout fitter with its bound, and the single draw-from-backpack transaction.
#include "game/items/CInventoryPacker.h"

#include "game/items/Equipment.h"
#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace itemtest;

namespace {

// Builds a unit's slot set before and after an edit, hands both to one CInventoryPacker and checks
// the transactions it plans. Pack drives the packer in its fixed order of Init, Prepare, Search
// and Apply. The list passed to it is both the record of what the player did and the place the
// plan is written to. The backpack draw tests leave that sequence out and call
// PlanDrawFromBackpack on a unit directly. ExpectEntries compares tags and locations alone, so
// tests that care about the final squares check x and y themselves.
CEquipSlot GridSlot(int kind, int columns, int rows)
{
    CEquipSlot slot(kind);
    slot.grid.resize(size_t(rows));
    // Each row owns its squares, so the column count is applied row by row. The squares must be
    // marked valid, because an invalid one counts as taken and nothing would fit.
    for (SSlotRow& row : slot.grid) {
        row.squares.resize(size_t(columns));
        for (SSlotSquare& square : row.squares)
            square.valid = true;
    }
    return slot;
}

// A unit's slot set: two one-square hands, a belt and a backpack of the given sizes.
CInventory Unit(int beltColumns = 4, int beltRows = 2, int packColumns = 4, int packRows = 3)
{
    CInventory unit;
    unit.kind = 1;
    // The hands have a single square, yet the tests put items of 1 x 2 and 4 x 2 into them: width
    // and height matter for the belt and backpack, not here.
    unit.slots.push_back(GridSlot(SLOT_LEFT_HAND, 1, 1));
    unit.slots.push_back(GridSlot(SLOT_RIGHT_HAND, 1, 1));
    unit.slots.push_back(GridSlot(SLOT_BELT, beltColumns, beltRows));
    unit.slots.push_back(GridSlot(SLOT_BACKPACK, packColumns, packRows));
    return unit;
}

// Stands in for the items lying around the unit. It owns them, so a pointer it hands out is good
// only while the entry stays in the map.
class GroundTable : public IPackerGround
{
public:
    const CItem* FindGroundItem(int tagId) const override
    {
        // The lookup uses find because the method is const and an unknown tag has to answer null,
        // not create an entry.
        auto it = items.find(tagId);
        return it == items.end() ? nullptr : it->second.get();
    }
    std::map<int, std::unique_ptr<CItem>> items;
};

// One expected move: the item's tag and the slot kinds it leaves and enters. The position in the
// vector is the position in the transaction.
struct Expected
{
    int tag;
    int source;
    int target;
};

// The order of the moves counts, not just their set. A wrong number of moves leaves this function
// before the loop can index past the end, but the calling test goes on.
void ExpectEntries(const SEquipTransaction& t, const std::vector<Expected>& expected)
{
    ASSERT_EQ(t.simple.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(t.simple[k].itemId, expected[k].tag);
        EXPECT_EQ(t.simple[k].sourceLocation, expected[k].source);
        EXPECT_EQ(t.simple[k].targetLocation, expected[k].target);
    }
}

class Packing : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test body be skipped, so no test runs on a table that
        // did not load.
        ASSERT_EQ(table.loadResult, 0);
        // The tags are static state of CItem and outlive the fixture, so they are reset before
        // each test.
        CItem::ResetCreatedTags();
    }

    // An item of the row with the given grid size in the belt and backpack.
    std::unique_ptr<CItem> Item(const char* name, int width, int height)
    {
        std::unique_ptr<CItem> item = table.Make(name);
        item->width = width;
        item->height = height;
        return item;
    }
    int Put(CInventory& unit, std::unique_ptr<CItem> item, int kind, int x = 0, int y = 0)
    {
        // The tag is read first, because PlaceAt gets the pointer by reference and may leave it
        // empty.
        const int tag = item->tagId;
        // EXPECT and not ASSERT, since the fatal macros can't be used in a function that returns a
        // value.
        EXPECT_TRUE(unit.PlaceAt(item, x, y, kind)) << tag;
        return tag;
    }
    // Runs the whole packing; false when a step fails.
    bool Pack(const CInventory& before, const CInventory& after, std::vector<SEquipTransaction>& list,
              const IPackerGround* ground = nullptr)
    {
        // The edit only borrows its pointers: both slot sets, the ground and the list have to live
        // until Apply is done.
        SInventoryEdit edit;
        edit.original = &before;
        edit.edited = &after;
        edit.ground = ground;
        edit.recorded = &list;
        // The steps are chained so that the first failure stops the rest. Reset then clears the
        // half-done work, and the list keeps the player's record.
        if (!packer.Init() || !packer.Prepare(edit) || !packer.Search()) {
            packer.Reset();
            return false;
        }
        packer.Apply(list);
        return true;
    }

    EquipmentFixture table;
    CInventoryPacker packer;
};

}   // namespace

TEST_F(Packing, InitBuildsTheCostTables)
{
    EXPECT_EQ(packer.GetBaseCost(1), -1);   // nothing before Init
    ASSERT_TRUE(packer.Init());
    EXPECT_EQ(packer.GetPhase(), 1);
    // The index is the code, and -1 marks a code without a cost. The plans below show some of
    // these values again as times: 13 for the hands, 20 for the belt, 27 for the backpack.
    const int costs[19] = {-1, 42, 31, 31, 42, 42, -1, -1, -1, 13, 20, 27, 32, -1, -1, -1, -1, -1, -1};
    for (int code = 0; code < 19; ++code)
        EXPECT_EQ(packer.GetBaseCost(code), costs[code]) << code;
    // The code just past the table answers -1 too, so callers get a value and not a read out of
    // bounds.
    EXPECT_EQ(packer.GetBaseCost(19), -1);

    // Only the half above the diagonal is written down, as the cost is the same in both
    // directions: (4, 1) is looked up as upper[1][4], which is 15. Staying in place costs 0.
    const int upper[6][6] = {{0, 5, 15, 19, 21, 31},  {0, 0, 9, 12, 15, 24}, {0, 0, 0, 22, 25, 14},
                             {0, 0, 0, 0, 28, 20},    {0, 0, 0, 0, 0, 40},   {0, 0, 0, 0, 0, 0}};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            SCOPED_TRACE(testing::Message() << i << "-" << j);
            EXPECT_EQ(packer.GetLocationCost(i, j), i <= j ? upper[i][j] : upper[j][i]);
        }
    // Locations run from 0 to 5, so 6 is the first one outside.
    EXPECT_EQ(packer.GetLocationCost(6, 0), -1);
    // Init alone sets no tolerance. It reads 1 or 2 only after a search, as
    // StrayToleranceFollowsThePoolSize shows.
    EXPECT_EQ(packer.GetStrayTolerance(), -1);
}

TEST_F(Packing, StepsNeedTheirPhase)
{
    CInventory unit = Unit();
    SInventoryEdit edit{&unit, &unit, nullptr, nullptr};
    EXPECT_FALSE(packer.Prepare(edit));   // not initialised
    EXPECT_FALSE(packer.Search());
    // Two entries give Apply something to lose, so a call that wrongly replaced the list would
    // show.
    std::vector<SEquipTransaction> list(2);
    packer.Apply(list);
    EXPECT_EQ(list.size(), 2u);   // untouched without a solution

    ASSERT_TRUE(packer.Init());
    SInventoryEdit missing{nullptr, &unit, nullptr, nullptr};
    EXPECT_FALSE(packer.Prepare(missing));
    // A refused Prepare drops the phase from 1 back to 0, so Init has to run again before the next
    // attempt.
    EXPECT_EQ(packer.GetPhase(), 0);
}

TEST_F(Packing, UnchangedInventoryGivesAnEmptyList)
{
    CInventory unit = Unit();
    Put(unit, Item("Plasma pistol", 1, 2), SLOT_RIGHT_HAND);
    Put(unit, Item("Frag grenade", 1, 1), SLOT_BELT, 2, 0);
    Put(unit, Item("Medikit", 2, 2), SLOT_BACKPACK, 0, 1);
    std::vector<SEquipTransaction> list;
    // The same object serves as both sides. Success with an empty list means there is nothing to
    // do, which callers must tell apart from a failed search.
    ASSERT_TRUE(Pack(unit, unit, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(packer.GetPhase(), 0);   // Apply resets
}

TEST_F(Packing, PistolFromTheBeltIntoTheHand)
{
    CInventory before = Unit();
    const int pistol = Put(before, Item("Plasma pistol", 1, 2), SLOT_BELT, 1, 0);
    CInventory after = Unit();
    // The edited set gets a copy, so the starting set still holds the pistol in the belt when the
    // two are compared.
    after.PlaceCopyAt(*before.GetSlotItem(0, SLOT_BELT), 0, 0, SLOT_RIGHT_HAND);

    std::vector<SEquipTransaction> list(1);   // the recorded move itself; replaced by the plan
    list[0].simple.push_back({});
    list[0].simple[0].itemId = pistol;
    list[0].simple[0].sourceLocation = SLOT_BELT;
    list[0].simple[0].targetLocation = SLOT_RIGHT_HAND;
    ASSERT_TRUE(Pack(before, after, list));
    ASSERT_EQ(list.size(), 1u);
    const SEquipTransaction& t = list[0];
    // The time belongs to the slot being worked on, not to the number of items:
    // RearrangingTheBeltIsOneRelayout moves two items and also takes 20.
    EXPECT_EQ(t.time, 20);
    EXPECT_EQ(t.startHandheld, 0);
    EXPECT_EQ(t.endHandheld, 1);
    EXPECT_EQ(t.internal, SLOT_BELT);
    EXPECT_FALSE(t.reload);
    // The ground is the stop in between. A transaction first lifts its items out of their slots
    // and then sets them down, so one move by the player becomes two entries.
    ExpectEntries(t, {{pistol, SLOT_BELT, SLOT_GROUND}, {pistol, SLOT_GROUND, SLOT_RIGHT_HAND}});
}

TEST_F(Packing, ExchangingTheHandsIsOneSwap)
{
    CInventory before = Unit();
    const int knife = Put(before, Item("Browning knife", 1, 1), SLOT_LEFT_HAND);
    const int pistol = Put(before, Item("Plasma pistol", 1, 2), SLOT_RIGHT_HAND);
    CInventory after = Unit();
    after.PlaceCopyAt(*before.GetSlotItem(0, SLOT_LEFT_HAND), 0, 0, SLOT_RIGHT_HAND);
    after.PlaceCopyAt(*before.GetSlotItem(0, SLOT_RIGHT_HAND), 0, 0, SLOT_LEFT_HAND);

    std::vector<SEquipTransaction> list;
    ASSERT_TRUE(Pack(before, after, list));
    // One transaction is enough because both items are lifted before either is set down. With one
    // item moved at a time, the target hand would still be full.
    ASSERT_EQ(list.size(), 1u);
    const SEquipTransaction& t = list[0];
    EXPECT_EQ(t.time, 13);
    EXPECT_EQ(t.internal, SLOT_LEFT_HAND);
    // This is no count of held items: two one-handed items give 1, while the two-handed rifle in
    // the reload test gives 2.
    EXPECT_EQ(t.startHandheld, 1);
    EXPECT_EQ(t.endHandheld, 1);
    ExpectEntries(t, {{knife, SLOT_LEFT_HAND, SLOT_GROUND},
                      {pistol, SLOT_RIGHT_HAND, SLOT_GROUND},
                      {knife, SLOT_GROUND, SLOT_RIGHT_HAND},
                      {pistol, SLOT_GROUND, SLOT_LEFT_HAND}});
}

TEST_F(Packing, DrawingFromTheBackpackStowsTheHandFirst)
{
    CInventory before = Unit();
    const int pistol = Put(before, Item("Plasma pistol", 1, 2), SLOT_RIGHT_HAND);
    const int grenade = Put(before, Item("Frag grenade", 1, 1), SLOT_BACKPACK, 3, 2);
    CInventory after = Unit();
    after.PlaceCopyAt(*before.GetSlotItem(0, SLOT_RIGHT_HAND), 2, 0, SLOT_BELT);
    after.PlaceCopyAt(*before.GetSlotItem(0, SLOT_BACKPACK), 0, 0, SLOT_RIGHT_HAND);

    std::vector<SEquipTransaction> list;
    ASSERT_TRUE(Pack(before, after, list));
    // The order is forced by the right hand: the grenade can go there only once the pistol has
    // left it. So the belt transaction comes first, and the hands are empty when it ends.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].internal, SLOT_BELT);
    EXPECT_EQ(list[0].time, 20);
    EXPECT_EQ(list[0].startHandheld, 1);
    EXPECT_EQ(list[0].endHandheld, 0);
    ExpectEntries(list[0], {{pistol, SLOT_RIGHT_HAND, SLOT_GROUND}, {pistol, SLOT_GROUND, SLOT_BELT}});
    // The last belt move puts the pistol where the player left it.
    EXPECT_EQ(list[0].simple[1].x, 2);
    EXPECT_EQ(list[0].simple[1].y, 0);
    EXPECT_EQ(list[1].internal, SLOT_BACKPACK);
    EXPECT_EQ(list[1].time, 27);
    ExpectEntries(list[1], {{grenade, SLOT_BACKPACK, SLOT_GROUND}, {grenade, SLOT_GROUND, SLOT_RIGHT_HAND}});
}

TEST_F(Packing, ReloadFromTheBeltCostsTheWeaponsReloadTime)
{
    struct Case
    {
        int reloadSeconds;
        int oldWidth;   // of the magazine that comes out; the new one is 2 x 2
        int code;       // 2: the old magazine is dropped, 3: it takes the new one's place
        int time;
    };
    // The expected times fit 22.5 for each second, cut to a whole number, but at least the 31 of
    // codes 2 and 3. Two seconds give 45, three give 67 from 67.5, and one would give 22, so 31
    // stands.
    const Case cases[] = {{2, 1, 2, 45}, {1, 1, 2, 31}, {3, 2, 3, 67}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reloadSeconds * 10 + c.oldWidth);
        // The row belongs to the fixture's own table, so the changed reload time does not reach
        // other tests.
        table.Row("Assault rifle").firearm->reloadTime = c.reloadSeconds;
        CInventory before = Unit();
        std::unique_ptr<CItem> rifle = Item("Assault rifle", 4, 2);
        // Another kind of magazine, so that the new one replaces it rather than topping it up.
        std::unique_ptr<CItem> old = Item("AP magazine", c.oldWidth, 2);
        old->ammoState.rounds = 4;
        // Load hands back whatever it could not keep or had to take out. Null means the empty
        // rifle took the whole magazine.
        ASSERT_EQ(rifle->Load(std::move(old)), nullptr);
        const int rifleTag = Put(before, std::move(rifle), SLOT_RIGHT_HAND);
        const int magazine = Put(before, Item("Rifle magazine", 2, 2), SLOT_BELT, 2, 0);
        // A free choice of tag for the old magazine. The plan has to repeat it in reloadAmmoId,
        // whichever way the magazine went.
        const int oldTag = 900;

        CInventory after = Unit();
        // The rifle is copied as it was, so the reload shows only in the record below and in the
        // new magazine missing from the belt.
        after.PlaceCopyAt(*before.GetSlotItem(0, SLOT_RIGHT_HAND), 0, 0, SLOT_RIGHT_HAND);
        std::vector<SEquipTransaction> list(1);
        list[0].reload = true;
        list[0].reloadWeaponId = rifleTag;
        list[0].reloadAmmoId = oldTag;
        list[0].simple.push_back({});
        list[0].simple[0].itemId = magazine;
        list[0].simple[0].sourceLocation = SLOT_BELT;
        list[0].simple[0].targetLocation = SLOT_RIGHT_HAND;
        if (c.code == 2) {
            // The player dropped the old magazine.
            SEquipTransaction drop;
            drop.simple.push_back({});
            drop.simple[0].itemId = oldTag;
            drop.simple[0].sourceLocation = SLOT_RIGHT_HAND;
            drop.simple[0].targetLocation = SLOT_GROUND;
            // The player's reload and drop are two records, but the plan has to fold them into one
            // transaction whose unloadCount is 1.
            list.push_back(drop);
        } else {
            // The old magazine went where the new one was.
            std::unique_ptr<CItem> copy = Item("Rifle magazine", 2, 2);
            copy->tagId = oldTag;
            // With the old magazine standing on the square the new one left, nothing is dropped
            // and unloadCount stays 0.
            ASSERT_TRUE(after.PlaceAt(copy, 2, 0, SLOT_BELT));
        }

        ASSERT_TRUE(Pack(before, after, list));
        ASSERT_EQ(list.size(), 1u);
        const SEquipTransaction& t = list[0];
        EXPECT_TRUE(t.reload);
        EXPECT_EQ(t.time, c.time);
        EXPECT_EQ(t.internal, SLOT_BELT);
        EXPECT_EQ(t.reloadWeaponId, rifleTag);
        EXPECT_EQ(t.reloadAmmoId, oldTag);
        EXPECT_EQ(t.unloadCount, c.code == 2 ? 1 : 0);
        EXPECT_EQ(t.startHandheld, 2);
        EXPECT_EQ(t.endHandheld, 2);
        // A reload has no stop on the ground: the magazine goes straight from the belt to the
        // hand. The old magazine gets no entry and is known only by reloadAmmoId.
        ExpectEntries(t, {{magazine, SLOT_BELT, SLOT_RIGHT_HAND}});
    }
}

TEST_F(Packing, UnloadDropsTheRoundsOnTheGround)
{
    CInventory before = Unit();
    std::unique_ptr<CItem> rifle = Item("Assault rifle", 4, 2);
    ASSERT_EQ(rifle->Load(Item("Rifle magazine", 2, 2)), nullptr);
    const int rifleTag = Put(before, std::move(rifle), SLOT_RIGHT_HAND);
    CInventory after = Unit();
    after.PlaceCopyAt(*before.GetSlotItem(0, SLOT_RIGHT_HAND), 0, 0, SLOT_RIGHT_HAND);

    std::vector<SEquipTransaction> list(1);
    list[0].unload = true;
    list[0].reloadWeaponId = 700;
    list[0].unloadCount = 1;
    list[0].simple.push_back({});
    // The entry names the rifle, although the edited set keeps it in the hand. With the unload
    // flag set, it tells which weapon is emptied and not that the weapon is dropped.
    list[0].simple[0].itemId = rifleTag;
    list[0].simple[0].sourceLocation = SLOT_RIGHT_HAND;
    list[0].simple[0].targetLocation = SLOT_GROUND;
    ASSERT_TRUE(Pack(before, after, list));
    ASSERT_EQ(list.size(), 1u);
    const SEquipTransaction& t = list[0];
    EXPECT_TRUE(t.unload);
    EXPECT_TRUE(t.quickEquip);
    EXPECT_EQ(t.internal, SLOT_GROUND);
    EXPECT_EQ(t.reloadWeaponId, 700);
    // The record gives the tag of the rounds in reloadWeaponId alone; the plan carries it in both
    // fields.
    EXPECT_EQ(t.reloadAmmoId, 700);
    EXPECT_EQ(t.unloadCount, 1);
    EXPECT_EQ(t.time, 60);   // the rifle's reload time, above the base cost of 42
    ExpectEntries(t, {{rifleTag, SLOT_RIGHT_HAND, SLOT_GROUND}});
}

TEST_F(Packing, ItemsPickedUpFromTheGroundAreCounted)
{
    GroundTable ground;
    std::unique_ptr<CItem> grenade = Item("Frag grenade", 1, 1);
    const int grenadeTag = grenade->tagId;
    ground.items[grenadeTag] = std::move(grenade);
    CInventory before = Unit();
    CInventory after = Unit();
    after.PlaceCopyAt(*ground.items[grenadeTag], 1, 1, SLOT_BELT);

    std::vector<SEquipTransaction> list(1);
    list[0].simple.push_back({});
    list[0].simple[0].itemId = grenadeTag;
    list[0].simple[0].sourceLocation = SLOT_GROUND;
    list[0].simple[0].targetLocation = SLOT_BELT;
    ASSERT_TRUE(Pack(before, after, list, &ground));
    // An item from the ground passes through the hand: the first transaction picks it up, the
    // second puts it into the belt. The player's single recorded move is therefore split.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].internal, SLOT_GROUND);
    ExpectEntries(list[0], {{grenadeTag, SLOT_GROUND, SLOT_RIGHT_HAND}});
    EXPECT_EQ(list[1].internal, SLOT_BELT);
    ExpectEntries(list[1], {{grenadeTag, SLOT_RIGHT_HAND, SLOT_GROUND}, {grenadeTag, SLOT_GROUND, SLOT_BELT}});
    EXPECT_EQ(list[1].simple[1].x, 1);
    EXPECT_EQ(list[1].simple[1].y, 1);
    // Only the sum is fixed: 52 is 32 and 20, the values of cost codes 12 and 10.
    EXPECT_EQ(list[0].time + list[1].time, 52);
}

TEST_F(Packing, AnEditThatCannotBeReachedFails)
{
    // The edited belt holds an item the unit never had and nobody recorded: no move brings it.
    CInventory before = Unit();
    CInventory after = Unit();
    Put(after, Item("Frag grenade", 1, 1), SLOT_BELT);
    std::vector<SEquipTransaction> list;
    SInventoryEdit edit{&after, &before, nullptr, &list};
    ASSERT_TRUE(packer.Init());
    ASSERT_TRUE(packer.Prepare(edit));
    EXPECT_FALSE(packer.Search());
    // A failed search leaves the packer in phase 2, so the caller has to reset it, as Pack does.
    EXPECT_EQ(packer.GetPhase(), 2);
}

TEST_F(Packing, StrayToleranceFollowsThePoolSize)
{
    for (int count : {5, 6}) {
        SCOPED_TRACE(count);
        // Six columns in one row leave room for the larger of the two counts.
        CInventory unit = Unit(6, 1);
        for (int k = 0; k < count; ++k)
            Put(unit, Item("Frag grenade", 1, 1), SLOT_BELT, k, 0);
        SInventoryEdit edit{&unit, &unit, nullptr, nullptr};
        ASSERT_TRUE(packer.Init());
        ASSERT_TRUE(packer.Prepare(edit));
        ASSERT_TRUE(packer.Search());
        // The limit lies between the two counts: five items allow 2, six or more allow only 1.
        EXPECT_EQ(packer.GetStrayTolerance(), count >= 6 ? 1 : 2);
        // Apply is not called here, so the packer has to be reset by hand before the next round.
        packer.Reset();
    }
}

TEST_F(Packing, DrawFromBackpackRepacksTheHandsItem)
{
    CInventory unit = Unit(4, 2, 4, 2);
    const int medikit = Put(unit, Item("Medikit", 2, 2), SLOT_BACKPACK, 0, 0);
    const int scope = Put(unit, Item("Long scope", 2, 2), SLOT_BACKPACK, 2, 0);
    // The two backpack items fill all 4 x 2 squares, so the rifle is made 2 x 2 to fit exactly
    // where the scope was.
    const int rifle = Put(unit, Item("Assault rifle", 2, 2), SLOT_RIGHT_HAND);

    SEquipTransaction t;
    // Set beforehand so that the check below proves the plan clears it.
    t.reEquipTokenUnits = true;
    // No Init is needed first, and the phase is 0 again afterwards.
    ASSERT_TRUE(packer.PlanDrawFromBackpack(t, scope, &unit));
    EXPECT_EQ(t.time, 27);
    EXPECT_EQ(t.internal, SLOT_BACKPACK);
    EXPECT_EQ(t.startHandheld, 2);
    EXPECT_EQ(t.endHandheld, 1);
    EXPECT_FALSE(t.reEquipTokenUnits);
    // Everything is lifted before anything is set down: the drawn item, the rest of the backpack,
    // then the hand's item. The drawn item takes the hand first and the others are laid out
    // afresh.
    ExpectEntries(t, {{scope, SLOT_BACKPACK, SLOT_GROUND},
                      {medikit, SLOT_BACKPACK, SLOT_GROUND},
                      {rifle, SLOT_RIGHT_HAND, SLOT_GROUND},
                      {scope, SLOT_GROUND, SLOT_RIGHT_HAND},
                      {medikit, SLOT_GROUND, SLOT_BACKPACK},
                      {rifle, SLOT_GROUND, SLOT_BACKPACK}});
    EXPECT_EQ(t.simple[4].x, 0);
    EXPECT_EQ(t.simple[5].x, 2);
    EXPECT_EQ(t.simple[5].y, 0);
    EXPECT_EQ(packer.GetPhase(), 0);
    // The unit's own slot set is not touched.
    EXPECT_TRUE(unit.HasItem(scope, SLOT_BACKPACK));
    EXPECT_TRUE(unit.HasItem(rifle, SLOT_RIGHT_HAND));
}

TEST_F(Packing, DrawFromBackpackFailures)
{
    CInventory unit = Unit(4, 2, 4, 2);
    Put(unit, Item("Medikit", 2, 2), SLOT_BACKPACK, 0, 0);
    const int scope = Put(unit, Item("Long scope", 2, 2), SLOT_BACKPACK, 2, 0);
    const int belt = Put(unit, Item("Frag grenade", 1, 1), SLOT_BELT, 0, 0);
    // Beside the medikit's two columns the rifle would need three more, five in all, and the
    // backpack has only four.
    Put(unit, Item("Assault rifle", 3, 2), SLOT_RIGHT_HAND);

    SEquipTransaction t;
    EXPECT_FALSE(packer.PlanDrawFromBackpack(t, belt, &unit));     // not in the backpack
    EXPECT_FALSE(packer.PlanDrawFromBackpack(t, scope, &unit));    // the rifle does not fit beside
    EXPECT_FALSE(packer.PlanDrawFromBackpack(t, scope, nullptr));
    // Failed plans leave no entries behind, so the same transaction can be passed in again.
    EXPECT_TRUE(t.simple.empty());
}

TEST_F(Packing, FitterStopsAfterItsTryBound)
{
    // A 10 x 10 backpack full of 2 x 2 items; the hand's 3 x 3 item cannot join them, and the
    // backtracking would take far longer than its bound to prove it.
    CInventory unit = Unit(4, 2, 10, 10);
    std::vector<int> tags;
    for (int y = 0; y < 10; y += 2)
        for (int x = 0; x < 10; x += 2)
            tags.push_back(Put(unit, Item("Medikit", 2, 2), SLOT_BACKPACK, x, y));
    // No layout can exist: the 24 medikits left cover 96 squares and this item needs 9, which
    // makes 105 of 100.
    Put(unit, Item("Frag grenade", 3, 3), SLOT_RIGHT_HAND);
    SEquipTransaction t;
    EXPECT_FALSE(packer.PlanDrawFromBackpack(t, tags.back(), &unit));
    // Reaching the bound exactly shows that the count stopped the search, not that it ran out of
    // layouts.
    EXPECT_EQ(packer.GetLastFitTries(), CInventoryPacker::MAX_FIT_TRIES);
}

TEST_F(Packing, RearrangingTheBeltIsOneRelayout)
{
    CInventory before = Unit();
    const int grenade = Put(before, Item("Frag grenade", 1, 1), SLOT_BELT, 0, 0);
    const int clip = Put(before, Item("Rifle magazine", 2, 1), SLOT_BELT, 1, 0);
    CInventory after = Unit();
    // The indices follow the order of placing: 0 is the grenade, 1 the magazine. In the new layout
    // the magazine covers columns 0 and 1 of the lower row and the grenade column 3.
    after.PlaceCopyAt(*before.GetSlotItem(0, SLOT_BELT), 3, 1, SLOT_BELT);
    after.PlaceCopyAt(*before.GetSlotItem(1, SLOT_BELT), 0, 1, SLOT_BELT);

    std::vector<SEquipTransaction> list;
    ASSERT_TRUE(Pack(before, after, list));
    ASSERT_EQ(list.size(), 1u);
    const SEquipTransaction& t = list[0];
    EXPECT_EQ(t.internal, SLOT_BELT);
    EXPECT_EQ(t.time, 20);
    // Both items leave the belt before either returns, so no new place can be blocked by an item
    // still on its old one.
    ExpectEntries(t, {{clip, SLOT_BELT, SLOT_GROUND},
                      {grenade, SLOT_BELT, SLOT_GROUND},
                      {grenade, SLOT_GROUND, SLOT_BELT},
                      {clip, SLOT_GROUND, SLOT_BELT}});
    // The items end where the player put them.
    EXPECT_EQ(t.simple[2].x, 3);
    EXPECT_EQ(t.simple[2].y, 1);
    EXPECT_EQ(t.simple[3].x, 0);
    EXPECT_EQ(t.simple[3].y, 1);
}
