// The skeleton manager: sharing by file name with case, references, skeletons made by Create,
// failed loads and the memory report.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/SkeletonManager.h"

#include "tests/libvorrel/render/ResourceArchive.h"

#include <gtest/gtest.h>

namespace {

// Loads, shares, creates and releases skeletons through SkeletonManager, using small files written
// to a ResourceArchive. Loaded skeletons are listed by the manager and leave its list with their
// last release. Those from Create and CreateFromLoader are not listed, so the test deletes them
// itself. ReleaseSkeleton clears the pointer passed to it, except when it takes an unlisted
// skeleton to zero.
const char* const TWO_BONES = "#!TXT#SKELETON#\r\nSKELETON \"pair\"\r\n"
                              "BONE a END_OF_BONE a\r\nBONE b PARENT a END_OF_BONE b\r\nEND_OF_SKELETON\r\n";

class SkeletonManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_archive.Write("pair.skel", TWO_BONES);
        // The bone opens as "a" and closes as "z", which makes the read fail; the next file lacks
        // the SKELETON keyword.
        m_archive.Write("broken.skel", "SKELETON x BONE a END_OF_BONE z");
        m_archive.Write("other.txt", "MODEL m END_OF_MODEL");
    }

    ResourceArchive m_archive;
    SkeletonManager m_manager;
};

TEST_F(SkeletonManagerTest, SharesASkeletonByItsExactFileName)
{
    BasicSkeleton* first = m_manager.LoadSkeleton("pair.skel", true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_STREQ(first->GetName(), "pair.skel");
    EXPECT_STREQ(first->GetSkeletonName(), "pair");
    EXPECT_EQ(first->GetManager(), &m_manager);
    ASSERT_EQ(first->GetBoneCount(), 2);
    EXPECT_EQ(first->GetBone(1)->GetParent(), first->GetBone(0));

    // A shared load of a name already listed gives the same object and adds a reference instead of
    // reading the file.
    BasicSkeleton* second = m_manager.LoadSkeleton("pair.skel", true);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetRefCount(), 2);

    // Another letter case is another name: the file is read again (the archive finds it).
    BasicSkeleton* upper = m_manager.LoadSkeleton("PAIR.skel", true);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(upper, first);
    // Unshared always reads the file.
    BasicSkeleton* own = m_manager.LoadSkeleton("pair.skel", false);
    EXPECT_NE(own, first);
    // The three are first, upper and own; second is the same object as first.
    EXPECT_EQ(m_manager.GetSkeletonCount(), 3);
    EXPECT_EQ(m_manager.FindByName("pair.skel"), first);

    // Only the pointer passed in is cleared. The object lives on through first, with its count
    // back at 1.
    EXPECT_TRUE(m_manager.ReleaseSkeleton(second));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_TRUE(m_manager.ReleaseSkeleton(first));
    EXPECT_EQ(first, nullptr);
    // Two skeletons had this name and the lookup gave the shared one; now that it is gone, the
    // unshared one is found.
    EXPECT_EQ(m_manager.FindByName("pair.skel"), own);
    EXPECT_TRUE(m_manager.ReleaseSkeleton(upper));
    EXPECT_TRUE(m_manager.ReleaseSkeleton(own));
    EXPECT_EQ(m_manager.GetSkeletonCount(), 0);
    BasicSkeleton* none = nullptr;
    // Releasing a null pointer counts as success.
    EXPECT_TRUE(m_manager.ReleaseSkeleton(none));
}

TEST_F(SkeletonManagerTest, MissingBrokenAndForeignFilesGiveNothing)
{
    EXPECT_EQ(m_manager.LoadSkeleton("nothing.skel", true), nullptr);
    EXPECT_EQ(m_manager.LoadSkeleton("broken.skel", true), nullptr);
    EXPECT_EQ(m_manager.LoadSkeleton("other.txt", true), nullptr);
    EXPECT_EQ(m_manager.GetSkeletonCount(), 0);
}

// CreateFromLoader looks at the next word and pushes it back, so Load still finds SKELETON. It
// returns a skeleton without references, which can be deleted directly.
TEST_F(SkeletonManagerTest, CreateFromLoaderLeavesTheKeywordToTheSkeleton)
{
    TextLoader loader("SKELETON s BONE a END_OF_BONE a");
    BasicSkeleton* skeleton = m_manager.CreateFromLoader(loader);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetRefCount(), 0);
    EXPECT_EQ(skeleton->Load(loader), 0);
    EXPECT_EQ(skeleton->GetBoneCount(), 1);
    delete skeleton;

    TextLoader other("BONE a");
    EXPECT_EQ(m_manager.CreateFromLoader(other), nullptr);
    EXPECT_STREQ(other.ReadToken(), "BONE");   // pushed back
}

TEST_F(SkeletonManagerTest, CreatedSkeletonsStayTheCallers)
{
    // Kind 2 is not one that Create knows, so it gives null.
    EXPECT_EQ(m_manager.Create(2), nullptr);
    BasicSkeleton* skeleton = m_manager.Create(1);
    ASSERT_NE(skeleton, nullptr);
    // Keeps the address, because the release below clears the pointer it is given.
    BasicSkeleton* held = skeleton;
    EXPECT_EQ(skeleton->GetRefCount(), 1);
    EXPECT_EQ(m_manager.GetSkeletonCount(), 0);
    EXPECT_EQ(m_manager.AddRef(skeleton), skeleton);
    EXPECT_TRUE(m_manager.ReleaseSkeleton(skeleton));   // one reference left: cleared
    EXPECT_EQ(skeleton, nullptr);
    EXPECT_EQ(held->GetRefCount(), 1);

    BasicSkeleton* last = held;
    EXPECT_FALSE(m_manager.ReleaseSkeleton(last));   // at zero and not listed: nothing deleted
    EXPECT_EQ(last, held);
    EXPECT_EQ(held->GetRefCount(), 0);
    delete held;
}

TEST_F(SkeletonManagerTest, ReportsEverySkeletonBeforeItself)
{
    BasicSkeleton* a = m_manager.LoadSkeleton("pair.skel", true);
    BasicSkeleton* b = m_manager.LoadSkeleton("pair.skel", false);
    MemoryUsageReport report;
    m_manager.ReportMemory(report);
    const auto& entries = report.GetEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().name, "BasicSkeleton");
    EXPECT_EQ(entries.back().name, "SkeletonManager");
    EXPECT_EQ(report.Find("BasicSkeleton")->count, 2u);
    // Two skeletons with two bones each, merged into one entry.
    EXPECT_EQ(report.Find("BasicBone")->count, 4u);
    // The list holds one pointer per skeleton in addition to the manager itself.
    EXPECT_GE(report.Find("SkeletonManager")->bytes, sizeof(SkeletonManager) + 2 * sizeof(void*));
    m_manager.ReleaseSkeleton(a);
    m_manager.ReleaseSkeleton(b);
}

} // namespace
