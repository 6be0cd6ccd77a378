#pragma once

// Small heap blocks of the animation library kept per thread for reuse. The planners build several
// requests a tick for every walking body, each with its composed animations, their frames and
// sub-animation slots and a few parameter sets, and the queues drop as many as time passes: handing
// the blocks of the dropped ones to the next ones spares the allocator a call for each. Blocks come
// in classes of 16 bytes up to MAX_SIZE; larger ones go to the allocator directly. A block may be
// given back on another thread than the one that took it. A kept block is poisoned for the address
// sanitizer, so a read of an object after it was deleted is still reported.

#include <cstddef>
#include <new>

namespace velkblocks {

inline constexpr std::size_t GRAIN = 16;
inline constexpr std::size_t MAX_SIZE = 1024;
// Blocks kept per class at most; the rest go back to the allocator.
inline constexpr std::size_t MAX_KEPT = 4096;

void* Take(std::size_t size);
void Give(void* block, std::size_t size) noexcept;

// Blocks of the class of this size kept by the calling thread now (for tests).
std::size_t KeptCount(std::size_t size);
// Keeping on (the default) or off for every thread: while off every block is taken from and given
// back to the allocator, as without the lists (the benchmarks compare the two).
void SetKeeping(bool on);

// The class members a type declares to take its objects from the kept blocks.
#define VELK_KEPT_BLOCKS                                                                                  \
    static void* operator new(std::size_t size) { return velkblocks::Take(size); }                       \
    static void operator delete(void* block, std::size_t size) noexcept { velkblocks::Give(block, size); }

// A standard allocator over the kept blocks, for the small vectors of the library's objects.
template <class T>
struct Allocator
{
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const Allocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace velkblocks
