/*
 * Checks how an owned keyword table is built and how its user finds entries by name or id. A user
 * works on the table installed last, in names or ids mode, and a hit adds one to that entry's use
 * count if the table has counts. The tests read those counts back to see which entry answered. A
 * lookup that finds nothing gives -1.
 */
#include "libvorrel/core/KeywordTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Opens the lookups that the loader and the structured writer make on their installed table.
class TableUser : public KeywordTableUser
{
public:
    using KeywordTableUser::FindNamedId;
    using KeywordTableUser::LookupId;
    using KeywordTableUser::LookupName;
    bool IdsMode() const { return m_idsMode; }
    int Tag() const { return m_tag; }
};

std::vector<int> UseCounts(KeywordTable& table)
{
    return std::vector<int>(table.UseCounts(), table.UseCounts() + table.Count());
}

}   // namespace

TEST(KeywordTable, JoinsAHeadAndATailInOrder)
{
    const KeywordTable::Entry head[] = {{1, "A"}, {2, "B"}};
    // The tail's entries follow the head's, so id 9 lands at index 2.
    KeywordTable table(head, {{9, "Z"}});
    ASSERT_EQ(table.Count(), 3);
    const char* names[] = {"A", "B", "Z"};
    const int ids[] = {1, 2, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(table.Names()[i], names[i]);
        EXPECT_EQ(table.Ids()[i], ids[i]);
        EXPECT_EQ(table.Attributes()[i], 0);
    }
    EXPECT_EQ(UseCounts(table), (std::vector<int>{0, 0, 0}));
}

TEST(KeywordTableUser, LooksUpByNameOrIdAndCountsEachUse)
{
    // Id 5 has an unnamed entry before its named one: a reader takes the first entry with the id,
    // a writer the first that has a name to write.
    const char* const names[] = {"ONE", nullptr, "FIVE", "TWO"};
    const int ids[] = {1, 5, 5, 2};
    const int attributes[] = {0, 0, 0, 0};
    int useCounts[] = {0, 0, 0, 0};
    TableUser user;
    user.SetKeywordTable(names, ids, attributes, useCounts, 4, 3);
    EXPECT_FALSE(user.IdsMode());
    EXPECT_EQ(user.Tag(), 3);

    EXPECT_EQ(user.LookupName("TWO"), 2);
    EXPECT_EQ(user.LookupName("FIVE"), 5);
    EXPECT_EQ(user.LookupName("THREE"), -1);
    EXPECT_EQ(user.LookupId(5), 5);
    EXPECT_EQ(user.LookupId(7), -1);
    // The result is an index, not an id: entry 1 also has id 5 but is passed over for its null
    // name, so entry 2 answers.
    EXPECT_EQ(user.FindNamedId(5), 2);
    EXPECT_EQ(user.FindNamedId(1), 0);
    EXPECT_EQ(user.FindNamedId(7), -1);
    // Entry 1 was hit by LookupId(5); entry 2 by name and by FindNamedId(5), which makes 2. Misses
    // add nothing.
    EXPECT_EQ(std::vector<int>(useCounts, useCounts + 4), (std::vector<int>{1, 1, 2, 1}));

    // Without use counts the lookups still answer.
    user.SetKeywordTableIds(names, ids, attributes, nullptr, 4, 0);
    EXPECT_TRUE(user.IdsMode());
    EXPECT_EQ(user.LookupName("ONE"), 1);
    EXPECT_EQ(user.FindNamedId(2), 3);
}

TEST(KeywordTableUser, WithoutATableNothingIsFound)
{
    TableUser user;
    EXPECT_EQ(user.LookupName("ONE"), -1);
    EXPECT_EQ(user.LookupId(1), -1);
    EXPECT_EQ(user.FindNamedId(1), -1);
}

TEST(KeywordTableUser, InstallsAnOwnedTableInEitherMode)
{
    KeywordTable table{{4, "KEY"}, {8, "END"}};
    TableUser user;
    user.SetKeywordTableIds(table, 2);
    EXPECT_TRUE(user.IdsMode());
    EXPECT_EQ(user.Tag(), 2);
    EXPECT_EQ(user.LookupId(8), 8);
    user.SetKeywordTable(table);
    EXPECT_FALSE(user.IdsMode());
    EXPECT_EQ(user.LookupName("KEY"), 4);
    // Installing the table again does not reset its counts: END's hit from ids mode still stands
    // beside KEY's.
    EXPECT_EQ(UseCounts(table), (std::vector<int>{1, 1}));
}
