/*
 * Hands out numbered blocks of vertex and index memory and feeds them to GL in one of three ways:
 * buffer objects, vendor array objects or plain client memory. An id leads to a Memory record
 * (offset and size), which names the Pool that owns the storage. Creation builds both records and
 * fills the block through UpdateBuffer; the pointer and draw calls look the id up again and turn
 * it into an offset or an address. The mode is shared by all pools, so it has to be settled before
 * the first block is made.
 */
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "olk/LogFacility.h"

#include <cstring>

VertexArrayManager* VertexArrayManager::s_current = nullptr;

namespace {
// Indexed by the usage number: stream, static and dynamic, each with draw, read and copy. Usage 3
// gives static draw, which is also the fallback for numbers outside 0 to 8.
const GLenum USAGE_HINTS[9] = {
    GL_STREAM_DRAW_ARB, GL_STREAM_READ_ARB, GL_STREAM_COPY_ARB,
    GL_STATIC_DRAW_ARB, GL_STATIC_READ_ARB, GL_STATIC_COPY_ARB,
    GL_DYNAMIC_DRAW_ARB, GL_DYNAMIC_READ_ARB, GL_DYNAMIC_COPY_ARB,
};

GLenum UsageHint(int usage)
{
    return (usage >= 0 && usage <= 8) ? USAGE_HINTS[usage] : GL_STATIC_DRAW_ARB;
}

// Finds whole words only, since extension names can be the start of longer ones. Looking for
// GL_EXT_texture in "GL_EXT_texture3D GL_EXT_texture", the first hit is followed by '3' and
// rejected, the second ends the string and counts.
bool HasWord(const char* list, const char* word)
{
    if (!list || !word)
        return false;
    const size_t length = std::strlen(word);
    for (const char* at = list; (at = std::strstr(at, word)) != nullptr; at += length) {
        const bool startOk = at == list || at[-1] == ' ';
        const bool endOk = at[length] == '\0' || at[length] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

// Types other than byte and short count as four bytes, the widest, which keeps the bounds check in
// DrawElements on the strict side.
int IndexTypeSize(unsigned indexType)
{
    switch (indexType) {
    case GL_UNSIGNED_BYTE: return 1;
    case GL_UNSIGNED_SHORT: return 2;
    default: return 4;
    }
}

// Puts the item into the first empty slot, growing the table by step slots when none is empty; the
// slot's index.
template <typename T>
int PutInFreeSlot(std::vector<std::unique_ptr<T>>& slots, std::unique_ptr<T> item, size_t step)
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i]) {
            slots[i] = std::move(item);
            return static_cast<int>(i);
        }
    // The new item takes the first of the added slots. Resizing moves only the owning pointers;
    // the objects stay where they are, and the indices already handed out as ids remain valid.
    const size_t slot = slots.size();
    slots.resize(slot + step);
    slots[slot] = std::move(item);
    return static_cast<int>(slot);
}
}

// The first manager makes itself current; a later one must be chosen with SetCurrent.
VertexArrayManager::VertexArrayManager()
{
    if (!s_current)
        s_current = this;
}

// Destroying the pools deletes GL objects, so the GL context they belong to must still be current
// here.
VertexArrayManager::~VertexArrayManager()
{
    for (size_t i = 0; i < m_pools.size(); ++i)
        if (m_pools[i])
            DestroyPool(static_cast<int>(i));
    m_memory.clear();
    if (s_current == this)
        s_current = nullptr;
}

VertexArrayManager* VertexArrayManager::GetCurrent()
{
    return s_current;
}

void VertexArrayManager::SetCurrent(VertexArrayManager* manager)
{
    s_current = manager;
}

// Forced client memory wins, then buffer objects, then the vendor extension; with none of them the
// mode is left unchanged. Pools do not record the mode they were made in, so changing it while
// blocks exist would make DestroyPool free their handles in the wrong way.
void VertexArrayManager::SetMode(bool hasVertexBufferObject, bool hasVendorArrayObject, bool forceClientMemory)
{
    if (forceClientMemory)
        m_mode = MODE_CLIENT_MEMORY;
    else if (hasVertexBufferObject)
        m_mode = MODE_BUFFER_OBJECTS;
    else if (hasVendorArrayObject)
        m_mode = MODE_VENDOR_OBJECTS;
}

void VertexArrayManager::SetModeFromExtensionString(const char* extensions, bool forceClientMemory)
{
    SetMode(HasWord(extensions, "GL_ARB_vertex_buffer_object"), HasWord(extensions, "GL_ATI_vertex_array_object"),
            forceClientMemory);
}

// --- tables ------------------------------------------------------------------------------------

VertexArrayManager::Memory* VertexArrayManager::FindMemory(int id) const
{
    // Gives null for -1, for ids past the table and, through the empty slot, for freed blocks.
    // Freed slots are used again, so an old id may later name a different block: holders must
    // forget an id once it is freed.
    if (id < 0 || static_cast<size_t>(id) >= m_memory.size())
        return nullptr;
    return m_memory[id].get();
}

bool VertexArrayManager::UsesClientMemory(const Pool& pool) const
{
    // A pool can be in client memory although the mode is not: index pools in vendor mode carry
    // the flag.
    return m_mode == MODE_CLIENT_MEMORY || pool.clientFlag != 0;
}

int VertexArrayManager::AddPool(std::unique_ptr<Pool> pool)
{
    return PutInFreeSlot(m_pools, std::move(pool), POOL_SLOTS_STEP);
}

int VertexArrayManager::AddMemory(std::unique_ptr<Memory> memory)
{
    return PutInFreeSlot(m_memory, std::move(memory), MEMORY_SLOTS_STEP);
}

void VertexArrayManager::DestroyPool(int poolIndex)
{
    // Moving the pool out empties its slot for reuse, and the pool with its client copy goes away
    // on return. Only a pool with a GL handle needs more.
    std::unique_ptr<Pool> pool = std::move(m_pools[poolIndex]);
    if (!pool || pool->clientFlag)
        return;
    if (m_mode == MODE_BUFFER_OBJECTS && pool->handle != 0 && glext::glDeleteBuffersARB) {
        const GLuint name = pool->handle;
        glext::glDeleteBuffersARB(1, &name);
    } else if (m_mode == MODE_VENDOR_OBJECTS && pool->handle != 0 && glext::glFreeObjectBufferATI) {
        glext::glFreeObjectBufferATI(pool->handle);
    }
}

// --- creating and filling blocks ---------------------------------------------------------------

std::unique_ptr<VertexArrayManager::Pool> VertexArrayManager::NewPool(int size, int usage, bool index) const
{
    auto pool = std::make_unique<Pool>();
    pool->size = size;
    pool->usage = usage;
    pool->index = index;
    // Only buffer objects get their handle here. Vendor objects get theirs in CreateBuffer, and
    // client storage is sized at the first update.
    if (m_mode == MODE_BUFFER_OBJECTS && glext::glGenBuffersARB) {
        GLuint name = 0;
        glext::glGenBuffersARB(1, &name);
        pool->handle = name;
    }
    return pool;
}

int VertexArrayManager::AddBlock(std::unique_ptr<Pool> pool, int offset, int size, const void* data)
{
    auto memory = std::make_unique<Memory>();
    memory->offset = offset;
    memory->size = size;
    // The pool and the record must be in their tables before UpdateBuffer runs, as it finds both
    // through the id. Null data is allowed and leaves the block to be filled later.
    memory->pool = AddPool(std::move(pool));
    const int id = AddMemory(std::move(memory));
    UpdateBuffer(id, size, data);
    return id;
}

int VertexArrayManager::CreateBuffer(int size, const void* data, int usage)
{
    if (size <= 0)
        return -1;
    std::unique_ptr<Pool> pool = NewPool(size, usage, false);
    if (m_mode == MODE_VENDOR_OBJECTS) {
        pool->handle = glext::glNewObjectBufferATI ? glext::glNewObjectBufferATI(size, data, usage == USAGE_STATIC_DRAW ? GL_STATIC_ATI : GL_DYNAMIC_ATI) : 0;
        // Nothing has entered the tables yet, so on failure the pool simply goes away and the
        // caller gets -1.
        if (pool->handle == 0) {
            OLK_REPORT("Unable to allocate ATI vertex array object of size:%i\n", size);
            return -1;
        }
    }
    // The pool starts as one free range and the block is cut from its front. As the pool is
    // exactly as large as the block, the range is used up and the list ends up empty. The offset
    // is copied out first because the erase would leave the reference dangling.
    pool->freeList.push_back({0, size});
    Range& first = pool->freeList.front();
    const int offset = first.offset;
    if (first.size == size)
        pool->freeList.erase(pool->freeList.begin());
    else {
        first.offset += size;
        first.size -= size;
    }
    return AddBlock(std::move(pool), offset, size, data);
}

// Index pools start with an empty free list, as the single block at offset 0 fills them
// completely.
int VertexArrayManager::CreateIndexBuffer(int size, const void* data, int usage)
{
    if (size <= 0)
        return -1;
    std::unique_ptr<Pool> pool = NewPool(size, usage, true);
    if (m_mode == MODE_VENDOR_OBJECTS)
        pool->clientFlag = 1;   // index data stays in client memory
    return AddBlock(std::move(pool), 0, size, data);
}

// Writes from the start of the block, at most up to its size. Null data gives the storage its size
// without filling it, which UploadBuffers relies on before it writes the groups with
// UpdateBufferRange.
int VertexArrayManager::UpdateBuffer(int id, int size, const void* data)
{
    Memory* memory = FindMemory(id);
    if (!memory)
        return OLK_REPORT("nonexistent memId\n");
    if (size > memory->size)
        return OLK_REPORT("size (%i) exceeds buffer (size: %i, id: %i)\n", size, memory->size, id);
    if (size < 0)
        return -1;
    Pool& pool = *m_pools[memory->pool];
    if (UsesClientMemory(pool)) {
        // The manager keeps its own copy, so the caller's memory may go away after the call.
        pool.client.resize(static_cast<size_t>(pool.size), 0);
        if (data)
            std::memcpy(pool.client.data() + memory->offset, data, static_cast<size_t>(size));
        return 0;
    }
    if (m_mode == MODE_BUFFER_OBJECTS) {
        if (!glext::glBindBufferARB || !glext::glBufferDataARB)
            return -1;
        const GLenum target = pool.index ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
        glext::glBindBufferARB(target, pool.handle);
        // The pool keeps its allocated size: a smaller update must not stop the pool from being
        // destroyed when its block is freed.
        if (size == pool.size || !data)
            glext::glBufferDataARB(target, pool.size, size == pool.size ? data : nullptr, UsageHint(pool.usage));
        else {
            // A smaller update first gives the buffer new storage of full size and then fills the
            // front: with a pool of 1000 bytes and 600 of data, the last 400 are undefined
            // afterwards. Use UpdateBufferRange to keep the rest.
            glext::glBufferDataARB(target, pool.size, nullptr, UsageHint(pool.usage));
            glext::glBufferSubDataARB(target, memory->offset, size, data);
        }
        // Unbinding matters because, with a buffer still bound, GL would take ordinary array
        // addresses for offsets. It also undoes an earlier BindVertexBuffer, so uploads must come
        // before the bind for a draw.
        glext::glBindBufferARB(target, 0);
        return 0;
    }
    if (data && glext::glUpdateObjectBufferATI)
        glext::glUpdateObjectBufferATI(pool.handle, memory->offset, size, data, GL_DISCARD_ATI);
    return 0;
}

int VertexArrayManager::UpdateBufferRange(int id, int offset, int size, const void* data)
{
    Memory* memory = FindMemory(id);
    if (!memory)
        return OLK_REPORT("nonexistent memId: %i\n", id);
    // The sum is made in 64 bits so that it cannot wrap around. In a block of 1000 bytes, offset
    // 600 with size 400 fits and size 401 is refused.
    if (offset < 0 || size < 0 || static_cast<int64_t>(offset) + size > memory->size)
        return OLK_REPORT("out of bounds\n");
    if (!data)
        return OLK_REPORT("PartialUpdateMem requires valid pointer!\n");
    Pool& pool = *m_pools[memory->pool];
    if (UsesClientMemory(pool)) {
        // With a copy of its own the block takes a range anywhere inside it, so every group of a mesh
        // reaches one index block.
        pool.client.resize(static_cast<size_t>(pool.size), 0);
        std::memcpy(pool.client.data() + memory->offset + offset, data, static_cast<size_t>(size));
        return 0;
    }
    if (m_mode == MODE_BUFFER_OBJECTS) {
        if (!glext::glBindBufferARB || !glext::glBufferSubDataARB)
            return -1;
        const GLenum target = pool.index ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
        glext::glBindBufferARB(target, pool.handle);
        // Changes only the given bytes and needs storage that already exists; the UpdateBuffer
        // call made at creation has provided it.
        glext::glBufferSubDataARB(target, memory->offset + offset, size, data);
        glext::glBindBufferARB(target, 0);
        return 0;
    }
    if (glext::glUpdateObjectBufferATI)
        glext::glUpdateObjectBufferATI(pool.handle, memory->offset + offset, size, data, GL_DISCARD_ATI);
    return 0;
}

// Keeps the id when the size is unchanged and otherwise frees the block and makes another, so the
// caller must store the returned id. An id that names no block gives -1 and creates nothing.
int VertexArrayManager::ReallocIndexBuffer(int id, int size, const void* data, int usage)
{
    if (id == -1)
        return CreateIndexBuffer(size, data, usage);
    Memory* memory = FindMemory(id);
    if (!memory)
        return -1;
    if (memory->size == size) {
        UpdateBuffer(id, size, data);
        return id;
    }
    FreeBuffer(id);
    return CreateIndexBuffer(size, data, usage);
}

// Returns the block's bytes to the pool's free list, joined with free neighbours, and destroys the
// pool once one range covers it all. For a block that fills its pool, the range {0, size} is added
// and the pool goes at once.
int VertexArrayManager::FreeBuffer(int id)
{
    Memory* memory = FindMemory(id);
    if (!memory)
        return -1;
    const int poolIndex = memory->pool;
    Pool& pool = *m_pools[poolIndex];
    const int start = memory->offset;
    const int end = memory->offset + memory->size;
    std::vector<Range>& ranges = pool.freeList;
    bool merged = false;
    for (size_t i = 0; i < ranges.size() && !merged; ++i) {
        // A free range ends where the block starts, so it grows over the block and may then touch
        // the next one. With 0..99 and 200..299 free, freeing 100..199 grows the first to 200
        // bytes, finds the range at 200 and ends with 300.
        if (ranges[i].offset + ranges[i].size == start) {
            ranges[i].size += memory->size;
            const int grownEnd = ranges[i].offset + ranges[i].size;
            for (size_t j = 0; j < ranges.size(); ++j)
                if (j != i && ranges[j].offset == grownEnd) {
                    ranges[i].size += ranges[j].size;
                    ranges.erase(ranges.begin() + static_cast<ptrdiff_t>(j));
                    break;
                }
            // The erase above may have shifted the ranges, so the outer loop has to end here
            // rather than go on with its index.
            merged = true;
        } else if (ranges[i].offset == end) {
            // The mirror case: the range after the block is stretched down to its start, then
            // joined with a range that ends there.
            ranges[i].offset = start;
            ranges[i].size += memory->size;
            for (size_t j = 0; j < ranges.size(); ++j)
                if (j != i && ranges[j].offset + ranges[j].size == ranges[i].offset) {
                    ranges[i].offset = ranges[j].offset;
                    ranges[i].size += ranges[j].size;
                    ranges.erase(ranges.begin() + static_cast<ptrdiff_t>(j));
                    break;
                }
            merged = true;
        }
    }
    if (!merged)
        ranges.push_back({start, memory->size});
    // The record is dropped only now, since the merging above still reads its size.
    m_memory[id].reset();
    if (!ranges.empty() && ranges.front().size == pool.size)
        DestroyPool(poolIndex);
    return 0;
}

// --- drawing -----------------------------------------------------------------------------------

const uint8_t* VertexArrayManager::ClientAddress(const Pool& pool, const Memory& memory, int offset) const
{
    // Empty until the first update has sized the copy; the null tells DrawElements not to draw.
    if (pool.client.empty())
        return nullptr;
    return pool.client.data() + memory.offset + offset;
}

// With buffer objects GL expects a byte offset into the bound buffer in place of an address, so
// the number is passed as a pointer.
const void* VertexArrayManager::ArrayAddress(const Pool& pool, const Memory& memory, int offset) const
{
    if (UsesClientMemory(pool))
        return ClientAddress(pool, memory, offset);
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(memory.offset + offset));
}

// Has an effect only with buffer objects; in the other modes the pointer calls carry the address
// or the object themselves. Call it before SetArrayPointer or SetVertexAttribPointer for the same
// block.
int VertexArrayManager::BindVertexBuffer(int id)
{
    Memory* memory = FindMemory(id);
    if (!memory)
        return OLK_REPORT("nonexistent buffer\n");
    const Pool& pool = *m_pools[memory->pool];
    if (m_mode == MODE_BUFFER_OBJECTS && !pool.clientFlag && glext::glBindBufferARB)
        glext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, pool.handle);
    return 0;
}

int VertexArrayManager::SetArrayPointer(unsigned array, int components, unsigned type, int stride, int id, int offset,
                                        int unit)
{
    Memory* memory = FindMemory(id);
    if (!memory)
        return OLK_REPORT("nonexistent buffer\n");
    const Pool& pool = *m_pools[memory->pool];
    // Texture coordinates have their own enable and pointer for each client unit, so the unit must
    // be selected before either is set. The other arrays ignore the unit.
    if (array == GL_TEXTURE_COORD_ARRAY && glext::glClientActiveTextureARB)
        glext::glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glEnableClientState(array);
    // A vendor object is named in the call itself and needs no bind beforehand.
    if (m_mode == MODE_VENDOR_OBJECTS && !pool.clientFlag) {
        if (glext::glArrayObjectATI)
            glext::glArrayObjectATI(array, components, type, stride, pool.handle, memory->offset + offset);
        return 0;
    }
    const void* address = ArrayAddress(pool, *memory, offset);
    switch (array) {
    case GL_VERTEX_ARRAY: glVertexPointer(components, type, stride, address); break;
    case GL_NORMAL_ARRAY: glNormalPointer(type, stride, address); break;
    case GL_COLOR_ARRAY: glColorPointer(components, type, stride, address); break;
    case GL_TEXTURE_COORD_ARRAY: glTexCoordPointer(components, type, stride, address); break;
    default: break;
    }
    return 0;
}

// Needs the same unit as the SetArrayPointer call it undoes, and leaves that unit active.
void VertexArrayManager::DisableArray(unsigned array, int unit)
{
    if (array == GL_TEXTURE_COORD_ARRAY && glext::glClientActiveTextureARB)
        glext::glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glDisableClientState(array);
}

int VertexArrayManager::SetVertexAttribPointer(int index, int components, unsigned type, int stride, int id, int offset)
{
    Memory* memory = FindMemory(id);
    if (!memory)
        return OLK_REPORT("nonexistent buffer\n");
    const Pool& pool = *m_pools[memory->pool];
    // Both entry points are checked before the array is enabled. DrawArrays takes a result of 0 to
    // mean that the location is enabled and has to be disabled after the draw.
    if (!glext::glEnableVertexAttribArrayARB || !glext::glVertexAttribPointerARB)
        return -1;
    glext::glEnableVertexAttribArrayARB(index);
    if (m_mode == MODE_VENDOR_OBJECTS && !pool.clientFlag)
        return 0;
    const void* address = ArrayAddress(pool, *memory, offset);
    glext::glVertexAttribPointerARB(index, components, type, GL_FALSE, stride, address);
    return 0;
}

void VertexArrayManager::DisableVertexAttrib(int index)
{
    if (glext::glDisableVertexAttribArrayARB)
        glext::glDisableVertexAttribArrayARB(index);
}

// Draws from an index block with the vertex arrays set beforehand. In 1000 bytes of two-byte
// indices, 200 from offset 600 end exactly at the limit, while 201 would need 1002 and are
// refused. With drawing switched off the checks still run and the result is still 0.
int VertexArrayManager::DrawElements(unsigned primitive, int count, unsigned indexType, int id, int offset)
{
    Memory* memory = FindMemory(id);
    if (!memory)
        return -1;
    const Pool& pool = *m_pools[memory->pool];
    if (!pool.index)
        return -1;
    // Never read past the block, whatever the caller asks.
    if (count < 0 || offset < 0 ||
        static_cast<int64_t>(offset) + static_cast<int64_t>(count) * IndexTypeSize(indexType) > memory->size)
        return -1;
    if (m_mode == MODE_BUFFER_OBJECTS && !pool.clientFlag) {
        if (!glext::glBindBufferARB)
            return -1;
        glext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, pool.handle);
        if (m_drawEnabled)
            glDrawElements(primitive, count, indexType,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(memory->offset + offset)));
        // Leaves no index buffer bound, so that index addresses in client memory keep working in
        // other draws.
        glext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        return 0;
    }
    const uint8_t* address = ClientAddress(pool, *memory, offset);
    if (m_drawEnabled && address)
        glDrawElements(primitive, count, indexType, address);
    return 0;
}

// --- inspection --------------------------------------------------------------------------------

void VertexArrayManager::ReportMemory(MemoryUsageReport& report) const
{
    // Counts table capacity, records and client copies. Storage held by GL is not included.
    size_t bytes = sizeof(VertexArrayManager) + (m_memory.capacity() + m_pools.capacity()) * sizeof(void*);
    for (const auto& memory : m_memory)
        if (memory)
            bytes += sizeof(Memory);
    for (const auto& pool : m_pools)
        if (pool)
            bytes += sizeof(Pool) + pool->freeList.size() * sizeof(Range) + pool->client.capacity();
    report.Add(static_cast<uint32_t>(bytes), "VertexArrayManager");
}

// The -1 for an unknown id matches no real size, so the upload code of a mesh then makes a new
// block.
int VertexArrayManager::GetBlockSize(int id) const
{
    const Memory* memory = FindMemory(id);
    return memory ? memory->size : -1;
}

const uint8_t* VertexArrayManager::GetClientData(int id) const
{
    const Memory* memory = FindMemory(id);
    if (!memory)
        return nullptr;
    const Pool& pool = *m_pools[memory->pool];
    // Null when GL holds the data, since there is no copy to point at. The address is good only
    // until the block is freed.
    return UsesClientMemory(pool) ? ClientAddress(pool, *memory, 0) : nullptr;
}

unsigned VertexArrayManager::GetBufferName(int id) const
{
    const Memory* memory = FindMemory(id);
    if (!memory)
        return 0;
    const Pool& pool = *m_pools[memory->pool];
    // Gives 0, which names no buffer object, for blocks kept in any other way.
    return (m_mode == MODE_BUFFER_OBJECTS && !pool.clientFlag) ? pool.handle : 0;
}

int VertexArrayManager::GetBlockCount() const
{
    int count = 0;
    for (const auto& memory : m_memory)
        count += memory ? 1 : 0;
    return count;
}

int VertexArrayManager::GetPoolCount() const
{
    int count = 0;
    for (const auto& pool : m_pools)
        count += pool ? 1 : 0;
    return count;
}
