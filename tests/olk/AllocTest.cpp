/*
 * Checks how the allocation functions answer zero sizes, null pointers and requests too large to
 * satisfy. The outcome of a failure depends on whether a LogFacility exists: without one the
 * caller gets null or std::bad_alloc, with one the process exits with code 66 and a logged line.
 */
#include "olk/Alloc.h"

#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

using namespace olk;

// A request the heap cannot satisfy; the sanitizer's allocator is told to return null for it.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {
size_t HugeSize()
{
    // volatile hides the value from the compiler, which could otherwise reject or fold away the
    // oversized request. On 64 bits it is 18446744073709551615 - 4096 = 18446744073709547519, the
    // number expected in the log below.
    volatile size_t size = SIZE_MAX - 4096;
    return size;
}
}

TEST(Alloc, ZeroBytesGiveABlockAndNullReleaseIsIgnored)
{
    void* block = Allocate(0);
    EXPECT_NE(block, nullptr);
    Release(block);
    Release(nullptr);
    int value = 0;
    EXPECT_EQ(ConstructInPlace(&value), &value);
}

TEST(Alloc, FailureBeforeTheFacilityReturnsNull)
{
    EXPECT_EQ(Allocate(HugeSize()), nullptr);
    EXPECT_EQ(AllocateArray(HugeSize()), nullptr);
    EXPECT_EQ(ConstructInPlace(nullptr), nullptr);
    EXPECT_EQ(operator new(HugeSize(), std::nothrow), nullptr);
    EXPECT_THROW(static_cast<void>(operator new(HugeSize())), std::bad_alloc);
}

TEST(Alloc, FailureWithTheFacilityEndsTheProcess)
{
    // EXPECT_EXIT runs the block in a child process, so neither the facility nor the exit reaches
    // the other tests.
    EXPECT_EXIT(
        {
            LogFacility facility(nullptr, nullptr, "v");
            Allocate(HugeSize());
        },
        testing::ExitedWithCode(66), "file:Alloc\\.cpp line:[0-9]+ ErrorMemoryAlloc: 18446744073709547519\n");
    EXPECT_EXIT(
        {
            LogFacility facility(nullptr, nullptr, "v");
            char* text = new char[HugeSize()];
            text[0] = 0;
        },
        testing::ExitedWithCode(66), "file:Alloc\\.cpp line:[0-9]+ ErrorMemoryAlloc\n");
    EXPECT_EXIT(
        {
            LogFacility facility(nullptr, nullptr, "v");
            ReleaseInPlace(nullptr);
        },
        testing::ExitedWithCode(66), "file:Alloc\\.cpp line:[0-9]+ ErrorMemoryFree");
}
