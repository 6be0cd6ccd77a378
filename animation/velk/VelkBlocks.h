#pragma once

// Small heap blocks of the animation library kept per thread for reuse. The planners build several
// requests a tick for every walking body, each with its composed animations, their frames and
// sub-animation slots and a few parameter sets, and the queues drop as many as time passes: handing
// the blocks of the dropped ones to the next ones spares the allocator a call for each. Blocks come
// in classes of 16 bytes up to MAX_SIZE; larger ones go to the allocator directly. A block may be
// given back on another thread than the one that took it. A kept block is poisoned for the address
// sanitizer, so a read of an object after it was deleted is still reported.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace velkblocks {

inline constexpr std::size_t GRAIN = 16;
inline constexpr std::size_t MAX_SIZE = 1024;
// Bytes kept per class at most (2 MiB, whole blocks); the rest go back to the allocator. A class
// keeps no more than the most its blocks ever held at once, so this only bounds what a thread
// holds on to after a peak (a mission's units all let go of their requests at its end).
inline constexpr std::size_t MAX_KEPT_BYTES = std::size_t(2) << 20;
// Blocks kept at most in the class of this size.
constexpr std::size_t MaxKept(std::size_t size)
{
    return MAX_KEPT_BYTES / ((size == 0 ? 1 : (size + GRAIN - 1) / GRAIN) * GRAIN);
}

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

// An array of up to N entries inside its owner, larger ones in a kept block: the composed
// animations' few sub-animation slots live in the animation itself. Entries are plain values.
template <class T, std::size_t N>
class SmallArray
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    SmallArray() = default;
    explicit SmallArray(std::size_t count) { assign(count, T{}); }
    ~SmallArray() { Free(); }
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;

    // count copies of the value, the old entries gone.
    void assign(std::size_t count, const T& value)
    {
        Grow(count, false);
        std::uninitialized_fill_n(m_data, count, value);
        m_size = count;
    }
    // The first entries kept, new ones default.
    void resize(std::size_t count)
    {
        Grow(count, true);
        if (count > m_size)
            std::uninitialized_value_construct_n(m_data + m_size, count - m_size);
        m_size = count;
    }
    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

private:
    void Grow(std::size_t count, bool keep)
    {
        if (count <= m_capacity)
            return;
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        T* data = static_cast<T*>(Take(count * sizeof(T)));
        if (keep)
            std::uninitialized_copy_n(m_data, m_size, data);
        Free();
        m_data = data;
        m_capacity = count;
    }
    void Free()
    {
        if (m_data != Inline())
            Give(m_data, m_capacity * sizeof(T));
        m_data = Inline();
        m_capacity = N;
    }
    T* Inline() { return reinterpret_cast<T*>(m_inline); }

    alignas(T) unsigned char m_inline[N * sizeof(T)];
    T* m_data = Inline();
    std::size_t m_size = 0;
    std::size_t m_capacity = N;
};

} // namespace velkblocks
