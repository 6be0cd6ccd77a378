/*
 * Checks a table of object pointers: how slots are filled, replaced, detached, resized and
 * deleted, and what misuse reports. Many objects stored here live on the stack, which relies on
 * Set, detach, resize and the end of the table not deleting them; DeleteAll is the call that
 * deletes. The misuse tests install a LogFacility, first with reports that return, then with one
 * that ends the process.
 */
#include "olk/array_ptr"

#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace olk;

namespace {

// Counts destructions in an int that the test owns and that must outlive the item; a null pointer
// turns the counting off.
struct Item
{
    explicit Item(int* deaths = nullptr) : deaths(deaths) {}
    virtual ~Item()
    {
        if (deaths)
            ++*deaths;
    }
    int* deaths;
};

// Keeps each record with its line number replaced by '#': the reports carry the line of the header
// they are made in, which moves whenever the header is edited.
int KeepRecord(uint32_t, const char* text, void* context)
{
    std::string record = text;
    // Without "line:" in the text, find gives npos, and adding 5 wraps it round to 4. The test for
    // digits > 5 then leaves the record as it is.
    const size_t digits = record.find("line:") + 5;
    const size_t end = record.find(' ', digits);
    if (digits > 5 && end != std::string::npos)
        record.replace(digits, end - digits, "#");
    // The context is the vector that the test handed to the LogFacility constructor.
    static_cast<std::vector<std::string>*>(context)->push_back(record);
    return 0;
}

} // namespace

TEST(array_ptr, AddFillsTheLowestEmptySlotAndReusesDetachedOnes)
{
    array_ptr<Item> table(4);
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(table.allocated(), 4u);
    EXPECT_EQ(table.count(), 0);
    Item a, b, c, d;
    EXPECT_EQ(table.ArrayPtrIteratorIndex(table.ArrayPtrAdd(&a)), 0u);
    EXPECT_EQ(table.ArrayPtrIteratorIndex(table.ArrayPtrAdd(&b)), 1u);
    EXPECT_EQ(table.ArrayPtrIteratorIndex(table.ArrayPtrAdd(&c)), 2u);
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(table.detach(1), &b);
    EXPECT_EQ(table.count(), 2);
    // Detaching an empty slot gives null and must not lower the count a second time.
    EXPECT_EQ(table.detach(1), nullptr);
    EXPECT_EQ(table.count(), 2);
    auto it = table.ArrayPtrAdd(&d);
    // Slots 0 and 2 are still filled, so the detached slot 1 is the lowest empty one.
    EXPECT_EQ(it.index, 1u);
    EXPECT_EQ(table.at(1), &d);
    EXPECT_EQ(table.DetachAt(it), &d);
    EXPECT_FALSE(table.IsSet(1));
    EXPECT_TRUE(table.IsSet(2));
}

TEST(array_ptr, SetCountsOnlyNewlyFilledSlots)
{
    array_ptr<Item> table(2);
    Item a, b;
    table.Set(0, &a);
    EXPECT_EQ(table.count(), 1);
    table.Set(0, &b);   // replaces; a is not deleted
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(table.at(0), &b);
    table.Set(1, nullptr);
    // A null put into an empty slot does not count as filling it.
    EXPECT_EQ(table.count(), 1);
}

TEST(array_ptr, ResizeKeepsOrGivesUpObjectsWithoutDeleting)
{
    int deaths = 0;
    Item items[4] = {Item(&deaths), Item(&deaths), Item(&deaths), Item(&deaths)};
    array_ptr<Item> table(4);
    table.Set(0, &items[0]);
    table.Set(2, &items[2]);
    table.Set(3, &items[3]);
    // Slots 2 and 3 are given up and only slot 0 stays, so the count falls from 3 to 1.
    table.resize(2);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.allocated(), 2u);
    EXPECT_EQ(table.count(), 1);
    table.resize(5);
    EXPECT_EQ(table.at(0), &items[0]);
    // The pointers once held in slots 2 and 3 must not come back when the table grows again.
    for (uint32_t i = 1; i < 5; ++i)
        EXPECT_FALSE(table.IsSet(i));
    table.resize(0);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.count(), 0);
    table.resize(3);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(deaths, 0);

    array_ptr<Item> empty;
    EXPECT_EQ(empty.size(), 0u);
    empty.resize(2);
    // A table made without a size can take objects once it has been resized.
    EXPECT_EQ(empty.ArrayPtrAdd(&items[1]).index, 0u);
}

TEST(array_ptr, DeleteAllDeletesThroughTheVirtualDestructor)
{
    int deaths = 0;
    array_ptr<Item> table(3);
    table.ArrayPtrAdd(new Item(&deaths));
    table.Set(2, new Item(&deaths));
    // Slot 1 is empty and is passed over. The slots are emptied but the size stays 3.
    table.DeleteAll();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.size(), 3u);
}

TEST(array_ptr, MisuseIsReportedAndDoesNothingWhenTheReportReturns)
{
    std::vector<std::string> records;
    LogFacility facility(&records, &KeepRecord, "v");
    // Lets the reports return, so that the test can go on and look at the results of each misused
    // call.
    CAssertReturnScope scope;
    array_ptr<Item> table(2);
    array_ptr<Item> other(2);
    Item a, b, c;
    EXPECT_EQ(table.at(0), nullptr);                  // empty slot
    EXPECT_EQ(table.at(2), nullptr);                  // out of range
    table.Set(2, &a);
    EXPECT_FALSE(table.IsSet(5));
    EXPECT_EQ(table.detach(9), nullptr);
    table.ArrayPtrAdd(&a);
    table.ArrayPtrAdd(&b);
    auto full = table.ArrayPtrAdd(&c);                // no empty slot: nothing stored
    // The index of a failed add equals the size, one past the last slot.
    EXPECT_EQ(full.index, 2u);
    EXPECT_EQ(table.count(), 2);
    auto foreign = other.ArrayPtrAdd(&c);
    EXPECT_EQ(table.DetachAt(foreign), nullptr);
    EXPECT_EQ(table.ArrayPtrIteratorIndex(foreign), 0u);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(other.count(), 1);

    // Eight misused calls give eight records, in the order of the calls. The one for
    // ArrayPtrIteratorIndex with another table's iterator comes last and reads ErrorArray.
    const std::vector<std::string> expected = {
        "ver: v file:array_ptr line:# ErrorArrayPtr\n", "ver: v file:array_ptr line:# ErrorArrayPtr\n",
        "ver: v file:array_ptr line:# ErrorArrayPtr\n", "ver: v file:array_ptr line:# ErrorArrayPtr\n",
        "ver: v file:array_ptr line:# ErrorArrayPtr\n", "ver: v file:array_ptr line:# ErrorArrayPtr\n",
        "ver: v file:array_ptr line:# ErrorArrayPtr\n", "ver: v file:array_ptr line:# ErrorArray\n",
    };
    EXPECT_EQ(records, expected);
}

TEST(array_ptr, BadIndexEndsTheProcessOnceTheFacilityExists)
{
    // The block runs in a child process, so the exit with code 66 does not end the test run. The
    // const reference selects the const form of at().
    EXPECT_EXIT(
        {
            LogFacility facility(nullptr, nullptr, "v");
            array_ptr<Item> table(1);
            const array_ptr<Item>& view = table;
            view.at(0);
        },
        testing::ExitedWithCode(66), "file:array_ptr line:[0-9]+ ErrorArrayPtr");
}
