#include "animation/velk/VelkBlocks.h"

#include <atomic>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_BLOCKS_POISON 1
#endif
#endif
#if !defined(VELK_BLOCKS_POISON) && defined(__SANITIZE_ADDRESS__)
#define VELK_BLOCKS_POISON 1
#endif
#ifdef VELK_BLOCKS_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace velkblocks {

namespace {

constexpr std::size_t CLASSES = MAX_SIZE / GRAIN;

std::atomic<bool> g_keeping{true};

void Poison(void* block, std::size_t size)
{
#ifdef VELK_BLOCKS_POISON
    ASAN_POISON_MEMORY_REGION(block, size);
#else
    (void)block, (void)size;
#endif
}

void Unpoison(void* block, std::size_t size)
{
#ifdef VELK_BLOCKS_POISON
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
    (void)block, (void)size;
#endif
}

// One stack of kept blocks per class; each block is an allocation of its class's full size. The
// stacks hold the blocks' addresses apart from the blocks: taking one reads no block, which has
// often gone cold in the cache since it was given back.
class Kept
{
public:
    ~Kept()
    {
        for (std::size_t c = 0; c < CLASSES; ++c) {
            for (void* block : m_stacks[c]) {
                Unpoison(block, (c + 1) * GRAIN);
                ::operator delete(block);
            }
            m_stacks[c].clear();
        }
        s_gone = true;
    }

    static Kept* Instance()
    {
        if (s_gone || !g_keeping.load(std::memory_order_relaxed))
            return nullptr;
        static thread_local Kept kept;
        return &kept;
    }

    void* Take(std::size_t c)
    {
        std::vector<void*>& stack = m_stacks[c];
        if (stack.empty())
            return ::operator new((c + 1) * GRAIN);
        void* block = stack.back();
        stack.pop_back();
        return block;
    }

    void Give(void* block, std::size_t c)
    {
        std::vector<void*>& stack = m_stacks[c];
        if (stack.size() >= MAX_KEPT_BYTES / ((c + 1) * GRAIN)) {
            ::operator delete(block);
            return;
        }
        try {
            stack.push_back(block);
        } catch (const std::bad_alloc&) {
            ::operator delete(block);   // no room to keep it
            return;
        }
        Poison(block, (c + 1) * GRAIN);
    }

    std::size_t Count(std::size_t c) const { return m_stacks[c].size(); }

private:
    std::vector<void*> m_stacks[CLASSES];
    static thread_local bool s_gone;   // the thread's stacks are destroyed: blocks go straight to the allocator
};

thread_local bool Kept::s_gone = false;

std::size_t ClassOf(std::size_t size)
{
    return size == 0 ? 0 : (size - 1) / GRAIN;
}

} // namespace

void* Take(std::size_t size)
{
    if (size > MAX_SIZE)
        return ::operator new(size);
    const std::size_t c = ClassOf(size);
    Kept* kept = Kept::Instance();
    void* block = kept ? kept->Take(c) : ::operator new((c + 1) * GRAIN);
    // Only the size asked for may be used: the rest of the class's block stays poisoned.
    Unpoison(block, size);
    Poison(static_cast<char*>(block) + size, (c + 1) * GRAIN - size);
    return block;
}

void Give(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (size > MAX_SIZE) {
        ::operator delete(block);
        return;
    }
    Unpoison(block, (ClassOf(size) + 1) * GRAIN);
    if (Kept* kept = Kept::Instance())
        kept->Give(block, ClassOf(size));
    else
        ::operator delete(block);
}

void SetKeeping(bool on)
{
    g_keeping.store(on, std::memory_order_relaxed);
}

std::size_t KeptCount(std::size_t size)
{
    if (size > MAX_SIZE)
        return 0;
    const Kept* kept = Kept::Instance();
    return kept ? kept->Count(ClassOf(size)) : 0;
}

} // namespace velkblocks
