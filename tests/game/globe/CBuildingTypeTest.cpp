/*
 * Checks the production queue that a building type keeps and the listing of building types by
 * kind. Each queue test fills a factory type with pointers to equipment items and then reads the
 * outcome from the items themselves, because the queue works by setting their hold, speed and
 * queued state. Two things decide whether an item runs: its place at the head of the queue and the
 * number of active buildings. The later tests cover the mapping from type names to kinds and work
 * states, and the filtering and sorting of a list of types.
 */
#include "game/globe/bases/CBuildingType.h"

#include "game/items/Equipment.h"

#include <gtest/gtest.h>

namespace {
struct Factory
{
    // The queue is handed addresses of the array elements, so type and items stay together in one
    // object for the whole test.
    CBuildingType type;
    Equipment items[3];

    Factory()
    {
        type.type = "Factory";
        type.kind = BUILDING_KIND_FACTORY;
        for (Equipment& item : items) {
            item.SetTime(1.0f);
            // Items start on hold, so when Running later turns true it is the queue that released
            // the item.
            item.Hold();
        }
    }
    // Both conditions are needed: a held item can still be marked as in construction and must not
    // count as running.
    bool Running(int i) const { return items[i].inConstruction && !items[i].onHold; }
};
}   // namespace

TEST(CBuildingType, ActiveBuildingsSetTheHeadSpeed)
{
    Factory f;
    // An idle factory reports 2, and the same call gives 3 once something is queued.
    EXPECT_EQ(f.type.GetWorkState(), 2);
    EXPECT_FALSE(f.type.HasWork());
    ASSERT_TRUE(f.type.EnqueueManufacture(&f.items[0]));
    ASSERT_TRUE(f.type.EnqueueManufacture(&f.items[1]));
    EXPECT_FALSE(f.type.EnqueueManufacture(&f.items[0]));   // already queued
    EXPECT_FALSE(f.type.EnqueueManufacture(nullptr));
    EXPECT_TRUE(f.items[0].queued);
    EXPECT_EQ(f.items[0].constructionSpeed, 504);
    EXPECT_FALSE(f.Running(0));   // no active building yet
    EXPECT_EQ(f.type.GetWorkState(), 3);

    f.type.Activate();
    f.type.Activate();
    EXPECT_TRUE(f.Running(0));
    EXPECT_FALSE(f.Running(1));   // only the head runs
    // The speed follows the number of active buildings: 2 * 504 = 1008, and the time divider
    // becomes 2.
    EXPECT_EQ(f.items[0].constructionSpeed, 1008);
    EXPECT_FLOAT_EQ(f.items[0].timeDivider, 2.0f);
    // The waiting item gets the new speed too, so it needs no update when it reaches the head.
    EXPECT_EQ(f.items[1].constructionSpeed, 1008);

    f.type.Deactivate();
    EXPECT_EQ(f.items[0].constructionSpeed, 504);
    EXPECT_FLOAT_EQ(f.items[0].timeDivider, 1.0f);
    EXPECT_TRUE(f.Running(0));
    f.type.Deactivate();
    EXPECT_EQ(f.items[0].constructionSpeed, 0);
    EXPECT_FALSE(f.Running(0));   // held at no active building
    f.type.Deactivate();
    EXPECT_EQ(f.type.activeBuildingsCount, 0);   // not below 0

    // A third item joins a running queue held, with the current speed.
    f.type.Activate();
    ASSERT_TRUE(f.type.EnqueueManufacture(&f.items[2]));
    EXPECT_FALSE(f.Running(2));
    EXPECT_EQ(f.items[2].constructionSpeed, 504);
}

TEST(CBuildingType, FinishedPiecesLeaveTheQueueAtTheLast)
{
    Factory f;
    f.type.Activate();
    f.type.EnqueueManufacture(&f.items[0]);
    f.type.EnqueueManufacture(&f.items[1]);
    f.type.SetManufactureCount(0, 3);
    // False means pieces remain: the count goes from 3 to 2 and the entry stays queued. True comes
    // with the last piece, when the entry is taken out.
    EXPECT_FALSE(f.type.DecrementManufacture(&f.items[0]));
    EXPECT_EQ(f.type.GetManufactureCount(0), 2);
    f.type.SetManufactureCount(0, 1);
    EXPECT_TRUE(f.type.DecrementManufacture(&f.items[0]));
    EXPECT_EQ(f.type.FindManufacture(&f.items[0]), -1);
    EXPECT_FALSE(f.items[0].queued);
    EXPECT_TRUE(f.items[0].onHold);
    EXPECT_TRUE(f.Running(1));   // the next entry starts
    EXPECT_FALSE(f.type.DecrementManufacture(&f.items[0]));   // not queued
    EXPECT_FALSE(f.type.DecrementManufacture(nullptr));

    // Counts by index; outside the queue nothing changes and the answer is 0.
    EXPECT_EQ(f.type.IncrementManufactureCount(0), 2);
    // The remaining entry is items[1], whose count was 1 from being queued; the increment above
    // made it 2.
    EXPECT_EQ(f.type.DecrementManufactureCount(0), 1);
    EXPECT_EQ(f.type.DecrementManufactureCount(0), 0);
    EXPECT_EQ(f.type.DecrementManufactureCount(0), -1);   // no lower bound
    EXPECT_EQ(f.type.IncrementManufactureCount(5), 0);
    EXPECT_EQ(f.type.DecrementManufactureCount(-1), 0);
    // One entry is left, so index 1 is already outside the queue.
    EXPECT_EQ(f.type.GetManufactureCount(1), 0);
    f.type.SetManufactureCount(9, 4);
    EXPECT_EQ(f.type.GetManufactureAt(9), nullptr);
}

TEST(CBuildingType, QueueOrderRemovalAndClearing)
{
    Factory f;
    f.type.Activate();
    for (Equipment& item : f.items)
        f.type.EnqueueManufacture(&item);
    // Moving the second up makes it the running head.
    EXPECT_EQ(f.type.MoveManufactureUp(1), 0);
    // The order is now 1, 0, 2. The old head must be held again when it loses its place, or two
    // items would run at once.
    EXPECT_EQ(f.type.GetManufactureAt(0), &f.items[1]);
    EXPECT_TRUE(f.Running(1));
    EXPECT_FALSE(f.Running(0));
    EXPECT_EQ(f.type.MoveManufactureUp(0), 0);
    // A move that cannot be made returns the index it was given, so a caller can keep using the
    // result as its selection.
    EXPECT_EQ(f.type.MoveManufactureUp(7), 7);
    EXPECT_EQ(f.type.MoveManufactureDown(0), 1);
    EXPECT_EQ(f.type.GetManufactureAt(0), &f.items[0]);
    EXPECT_TRUE(f.Running(0));
    EXPECT_FALSE(f.Running(1));
    EXPECT_EQ(f.type.MoveManufactureDown(2), 2);   // last
    EXPECT_EQ(f.type.MoveManufactureDown(-1), -1);

    // Kept: the item is returned as it was; not kept: held, unqueued, and the next runs.
    EXPECT_EQ(f.type.RemoveManufactureAt(2, true), &f.items[2]);
    EXPECT_TRUE(f.items[2].queued);
    EXPECT_EQ(f.type.RemoveManufactureAt(0, false), &f.items[0]);
    EXPECT_FALSE(f.items[0].queued);
    EXPECT_TRUE(f.Running(1));
    EXPECT_EQ(f.type.RemoveManufactureAt(3, false), nullptr);

    // Without an active building the new head stays held.
    f.type.EnqueueManufacture(&f.items[0]);
    f.type.Deactivate();
    // The queue was 1, 0. Removing the first entry makes items[0] the head, but with zero active
    // buildings it is not released.
    EXPECT_EQ(f.type.RemoveManufactureAt(0, false), &f.items[1]);
    EXPECT_FALSE(f.Running(0));

    f.type.ClearManufacture();
    EXPECT_FALSE(f.type.HasWork());
    EXPECT_FALSE(f.items[0].queued);
    EXPECT_TRUE(f.items[0].onHold);
}

TEST(CBuildingType, WorkStateByKind)
{
    struct Case { const char* type; int kind; int state; };
    // Factories and laboratories report 2 when idle, other kinds 0. Unknown and empty names fall
    // back to kind 0.
    const Case cases[] = {{"Factory", 1, 2}, {"Laboratory", 2, 2}, {"Knowledge", 3, 0}, {"Defense", 4, 0},
                          {"Transport", 5, 0}, {"Barn", 0, 0}, {"", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CBuildingType t;
        t.kind = CBuildingType::KindOf(c.type);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.GetWorkState(), c.state);
    }
    EXPECT_EQ(CBuildingType::KindOf(nullptr), 0);
}

TEST(CBuildingTypes, ListByKindFiltersAppendsAndSortsByCodeUnits)
{
    CBuildingTypes types;
    struct Row { const char16_t* text; int kind; bool buildable; int intrinsic; };
    const Row rows[] = {
        {u"Ab", BUILDING_KIND_FACTORY, true, 0},  {u"B", BUILDING_KIND_FACTORY, true, 0},
        {u"a", BUILDING_KIND_FACTORY, true, 0},   {u"A", BUILDING_KIND_FACTORY, true, 0},
        {u"Own", BUILDING_KIND_FACTORY, true, 1}, {u"Never", BUILDING_KIND_FACTORY, false, 0},
        {u"Lab", BUILDING_KIND_LABORATORY, true, 0},
    };
    for (const Row& row : rows) {
        CBuildingType type;
        type.kind = row.kind;
        type.buildable = row.buildable;
        type.intrinsic = row.intrinsic;
        type.displayName.SetText(olk::CWString(row.text));
        types.push_back(type);
    }
    auto indices = [](const std::vector<CBuildingListEntry>& list) {
        std::vector<int> out;
        for (const CBuildingListEntry& e : list)
            out.push_back(e.index);
        return out;
    };
    std::vector<CBuildingListEntry> list;
    types.ListByKind(BUILDING_KIND_FACTORY, list, false, false, false);
    // Plain listing keeps table order and leaves out index 4, which is intrinsic, and index 5,
    // which is not buildable.
    EXPECT_EQ(indices(list), (std::vector<int>{0, 1, 2, 3}));
    types.ListByKind(BUILDING_KIND_LABORATORY, list, false, false, false);   // appends
    EXPECT_EQ(indices(list), (std::vector<int>{0, 1, 2, 3, 6}));
    EXPECT_TRUE(list[4].displayName.GetText() == olk::CWString(u"Lab"));
    types.ListByKind(BUILDING_KIND_FACTORY, list, true, true, true);
    // A, Ab, B, Never, Own, a: a prefix first, lower case after upper case.
    EXPECT_EQ(indices(list), (std::vector<int>{3, 0, 1, 5, 4, 2}));
    types.ListByKind(BUILDING_KIND_DEFENCE, list, true, true, true);
    // No row has this kind, so an empty result shows that the old entries were cleared even
    // without a match.
    EXPECT_TRUE(list.empty());
}
