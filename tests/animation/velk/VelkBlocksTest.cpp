/*
 * Exercises the block store behind small animation objects: Take hands out a block for a size,
 * Give returns it under a size of the same class, and KeptCount tells how many of that class are
 * held for reuse. The kept lists belong to the calling thread and outlive a single test, so
 * several checks compare with a count read just before instead of a fixed number. The later tests
 * reach the store indirectly, through deleted and remade animation objects and through SmallArray.
 */
#include "animation/velk/VelkBlocks.h"

#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Keeping back on however a test ends.
struct KeepingOn
{
    ~KeepingOn() { velkblocks::SetKeeping(true); }
};

} // namespace

TEST(VelkBlocks, AGivenBlockIsTakenAgainByItsClassOnly)
{
    // Table: sizes that share a class with 40 (33..48) take its block back; others do not.
    struct Case
    {
        std::size_t size;
        bool same;
    };
    // 33 and 48 are the two ends of the class and 32 and 49 the nearest sizes outside it, so
    // rounding that is off by one fails here.
    const Case cases[] = {{40, true}, {33, true}, {48, true}, {32, false}, {49, false}, {1024, false}};
    for (const Case& c : cases) {
        void* block = velkblocks::Take(40);
        // Read after Take, which may itself have removed a kept block; only then must Give raise
        // the count by exactly one.
        const std::size_t kept = velkblocks::KeptCount(40);
        velkblocks::Give(block, 40);
        EXPECT_EQ(velkblocks::KeptCount(40), kept + 1);
        // Expecting the same address relies on the block given last being handed out first, even
        // when older ones are kept.
        void* again = velkblocks::Take(c.size);
        EXPECT_EQ(again == block, c.same) << c.size;
        velkblocks::Give(again, c.size);
        if (!c.same) {
            // The first block is still kept for its own class.
            void* own = velkblocks::Take(40);
            EXPECT_EQ(own, block) << c.size;
            velkblocks::Give(own, 40);
        }
    }
}

TEST(VelkBlocks, LargeBlocksAndNullGoStraightToTheAllocator)
{
    void* big = velkblocks::Take(velkblocks::MAX_SIZE + 1);
    ASSERT_NE(big, nullptr);
    velkblocks::Give(big, velkblocks::MAX_SIZE + 1);
    EXPECT_EQ(velkblocks::KeptCount(velkblocks::MAX_SIZE + 1), 0u);
    const std::size_t kept = velkblocks::KeptCount(16);
    velkblocks::Give(nullptr, 16);
    EXPECT_EQ(velkblocks::KeptCount(16), kept);
}

TEST(VelkBlocks, KeepsNoMoreThanTheLimitPerClass)
{
    constexpr std::size_t SIZE = 1000;   // a class nothing else in the tests uses
    std::vector<void*> blocks;
    // All blocks are held at once, since giving each back inside the loop would just reuse one.
    // The start value is read once: from an empty list, MaxKept + 10 blocks are taken, ten more
    // than may be kept.
    for (std::size_t i = velkblocks::KeptCount(SIZE); i < velkblocks::MaxKept(SIZE) + 10; ++i)
        blocks.push_back(velkblocks::Take(SIZE));
    for (void* block : blocks)
        velkblocks::Give(block, SIZE);
    EXPECT_EQ(velkblocks::KeptCount(SIZE), velkblocks::MaxKept(SIZE));
    // The limit is in bytes, so larger classes keep fewer blocks. 1000 rounds up to 63 * 16 =
    // 1008, and that class size is the divisor, not the requested size.
    EXPECT_EQ(velkblocks::MaxKept(SIZE), velkblocks::MAX_KEPT_BYTES / 1008);
    EXPECT_EQ(velkblocks::MaxKept(16), velkblocks::MAX_KEPT_BYTES / 16);
}

TEST(VelkBlocks, WithKeepingOffNothingIsKept)
{
    KeepingOn restore;
    velkblocks::SetKeeping(false);
    void* block = velkblocks::Take(64);
    velkblocks::Give(block, 64);
    // Compared with zero, not an earlier count, so blocks this thread kept before the switch must
    // be gone too.
    EXPECT_EQ(velkblocks::KeptCount(64), 0u);
    velkblocks::SetKeeping(true);
    block = velkblocks::Take(64);
    const std::size_t kept = velkblocks::KeptCount(64);
    velkblocks::Give(block, 64);
    EXPECT_EQ(velkblocks::KeptCount(64), kept + 1);
}

TEST(VelkBlocks, ABlockTakenOnOneThreadMayBeGivenBackOnAnother)
{
    void* block = velkblocks::Take(200);
    std::size_t keptThere = 0;
    std::thread other([&] {
        velkblocks::Give(block, 200);
        keptThere = velkblocks::KeptCount(200);
    });
    // The join must come before keptThere is read, as the other thread writes it. A new thread
    // starts with empty lists, hence exactly 1.
    other.join();
    EXPECT_EQ(keptThere, 1u);   // the other thread's lists free it when that thread ends
}

TEST(VelkBlocks, ObjectsInAReusedBlockStartAsNew)
{
    // A request and a custom animation deleted and made again come out of the kept blocks in the
    // state a fresh one has, whatever the old one held.
    auto* request = new CAnimRequest();
    request->start = 5;
    request->blendToPrev = 7;
    request->rotation = 1.5f;
    request->translation = Vector3(1, 2, 3);
    request->AddModifier(std::make_unique<CRotAnimModifier>());
    void* old = request;
    delete request;
    auto* again = new CAnimRequest();
    // Without the same address, the checks below would say nothing about values left over from the
    // old object.
    EXPECT_EQ(static_cast<void*>(again), old);
    EXPECT_EQ(again->start, NO_TIME);
    EXPECT_EQ(again->end, NO_TIME);
    EXPECT_EQ(again->blendToPrev, 0u);
    EXPECT_EQ(again->rotation, 0.0f);
    EXPECT_EQ(again->translation.x, 0.0f);
    EXPECT_TRUE(again->GetModifiers().empty());
    delete again;

    auto* custom = new CAdvCustomAnimation(nullptr, 2);
    custom->SetOffset(1, Vector3(4, 5, 6));
    custom->rotation = 2.0f;
    void* oldCustom = custom;
    delete custom;
    auto* fresh = new CAdvCustomAnimation(nullptr, 2);
    EXPECT_EQ(static_cast<void*>(fresh), oldCustom);
    EXPECT_FALSE(fresh->HasOffset(1));
    EXPECT_EQ(fresh->rotation, 0.0f);
    EXPECT_EQ(fresh->GetSubAnimCount(), 0);
    EXPECT_EQ(fresh->GetMaxSubAnims(), 2);
    ASSERT_NE(fresh->currentFrame, nullptr);
    EXPECT_EQ(fresh->currentFrame->GetJointCount(), 0);
    delete fresh;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_BLOCKS_TEST_ASAN 1
#endif
#endif
#if !defined(VELK_BLOCKS_TEST_ASAN) && defined(__SANITIZE_ADDRESS__)
// The guard avoids a second definition where a compiler offers both ways of detecting the
// sanitizer.
#define VELK_BLOCKS_TEST_ASAN 1
#endif

#ifdef VELK_BLOCKS_TEST_ASAN
// A kept block is never returned to the allocator, so the sanitizer only notices a stale read if
// the store poisons the block while holding it.
TEST(VelkBlocksDeathTest, ReadingADeletedObjectInAKeptBlockIsReported)
{
    auto* frame = new CFrame();
    frame->heading = 1.0f;
    delete frame;
    // Volatile keeps the compiler from dropping a read whose result is unused.
    volatile float* heading = &frame->heading;
    EXPECT_DEATH({ [[maybe_unused]] float read = *heading; }, "use-after-poison");
}
#endif

TEST(VelkBlocks, ASmallArrayKeepsUpToNInsideAndGrowsIntoAKeptBlock)
{
    velkblocks::SmallArray<int, 2> values(2);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 0);
    const auto* inside = reinterpret_cast<const unsigned char*>(&values);
    const auto* first = reinterpret_cast<const unsigned char*>(&values[0]);
    EXPECT_TRUE(first >= inside && first < inside + sizeof values);   // no block taken
    values[0] = 7;
    values[1] = 8;
    // Table: growing keeps the entries (resize) or fills anew (assign); shrinking keeps the first.
    values.resize(5);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 8);
    EXPECT_EQ(values[4], 0);
    // The address is taken again because growing past two entries moves them out of the object.
    first = reinterpret_cast<const unsigned char*>(&values[0]);
    EXPECT_FALSE(first >= inside && first < inside + sizeof values);
    values.resize(1);
    EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 7);
    values.assign(300, 3);   // beyond the largest class: straight from the allocator
    ASSERT_EQ(values.size(), 300u);
    int sum = 0;
    for (int v : values)
        sum += v;
    // 300 * 3 = 900 holds only if the surviving 7 was overwritten as well.
    EXPECT_EQ(sum, 900);
    values.assign(0, 1);
    EXPECT_EQ(values.begin(), values.end());
}
