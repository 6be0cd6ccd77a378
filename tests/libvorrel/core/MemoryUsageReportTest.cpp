/*
 * Checks how a report groups byte counts by name: Add finds or appends an entry, Merge folds in
 * another report the same way, and Find looks up without adding.
 */
#include "libvorrel/core/MemoryUsageReport.h"

#include <gtest/gtest.h>

TEST(MemoryUsageReport, MergeSumsEntriesOfTheSameNameAndKeepsOrder)
{
    MemoryUsageReport a, b;
    a.Add(100, "TextureManager");
    b.Add(40, "Mesh");
    b.Add(100, "TextureManager");
    // TextureManager becomes 100 + 100 bytes with count 2. Mesh, new to a, goes behind it although
    // it came first in b.
    a.Merge(b);
    ASSERT_EQ(a.GetEntries().size(), 2u);
    EXPECT_EQ(a.GetEntries()[0].name, "TextureManager");
    EXPECT_EQ(a.GetEntries()[0].count, 2u);
    EXPECT_EQ(a.GetEntries()[0].bytes, 200u);
    EXPECT_EQ(a.GetEntries()[1].name, "Mesh");
}

TEST(MemoryUsageReport, DontCountAddsBytesOnlyToAnExistingEntry)
{
    MemoryUsageReport r;
    r.Add(10, "Font", true);     // new name: count 1 even with the flag
    r.Add(5, "Font", true);
    r.Add(5, "font");            // names compare exactly
    EXPECT_EQ(r.Find("Font")->count, 1u);
    EXPECT_EQ(r.Find("Font")->bytes, 15u);
    EXPECT_EQ(r.Find("font")->count, 1u);
    EXPECT_EQ(r.Find("Other"), nullptr);
}

TEST(MemoryUsageReport, LongNamesAreCut)
{
    MemoryUsageReport r;
    std::string longName(80, 'x');
    r.Add(1, longName.c_str());
    // Both names are cut before they are compared, so 80 and 81 characters meet in one entry.
    r.Add(1, (longName + "y").c_str());   // same first 63 characters: same entry
    ASSERT_EQ(r.GetEntries().size(), 1u);
    EXPECT_EQ(r.GetEntries()[0].name.size(), 63u);
    EXPECT_EQ(r.GetEntries()[0].count, 2u);
}
