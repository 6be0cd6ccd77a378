/*
 * Routes the global new and delete operators through malloc and free, with a report on failure.
 * The functions in olk only report and hand back null; turning that null into std::bad_alloc is
 * left to the throwing operators.
 */
#include "olk/Alloc.h"

#include "olk/LogFacility.h"

#include <cstdlib>
#include <new>

namespace olk {

void* Allocate(size_t size)
{
    void* block = std::malloc(size);
    if (!block) {
        OLK_REPORT("ErrorMemoryAlloc: %zu\n", size);
    }
    return block;
}

void* AllocateArray(size_t size)
{
    void* block = std::malloc(size);
    if (!block) {
        OLK_REPORT("ErrorMemoryAlloc");
    }
    return block;
}

// Allocates and constructs nothing: it checks the address and passes it through, even when null.
void* ConstructInPlace(void* where)
{
    if (!where) {
        OLK_REPORT("ErrorMemoryAlloc");
    }
    return where;
}

void Release(void* block)
{
    std::free(block);
}

void ReleaseInPlace(void* where)
{
    if (!where) {
        OLK_REPORT("ErrorMemoryFree");
    }
}

} // namespace olk

// The program's global allocation operators. The aligned forms stay the C++ library's.
void* operator new(size_t size)
{
    if (void* block = olk::Allocate(size))
        return block;
    // Reached only when the report returned instead of ending the process.
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    if (void* block = olk::AllocateArray(size))
        return block;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return olk::Allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return olk::AllocateArray(size);
}

// Every form ends in the same free, so the size and nothrow arguments are ignored.
void operator delete(void* block) noexcept { olk::Release(block); }
void operator delete[](void* block) noexcept { olk::Release(block); }
void operator delete(void* block, size_t) noexcept { olk::Release(block); }
void operator delete[](void* block, size_t) noexcept { olk::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { olk::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { olk::Release(block); }
