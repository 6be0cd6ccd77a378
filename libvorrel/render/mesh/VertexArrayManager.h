#pragma once

// Owns every block of vertex and index data drawn with OpenGL vertex arrays. A caller asks for a
// block of a size and gets a small integer, the memory id (-1 = none); it fills the block, points
// arrays into it and draws indexed primitives from it without knowing where the data lives.
//
// Storage modes, chosen once by SetMode before any block exists:
//   0 client memory   the manager keeps its own copy of each block and points GL at it;
//   1 buffer objects  ARB vertex buffer objects (what Mesa offers);
//   2 vendor objects  ATI vertex array objects for vertex blocks, index blocks in client memory
//                     (kept for drivers that offer them; never chosen on Mesa).
// Misuse (an id that names no block, an update larger than its block) is reported through the
// assertion facility. Binding, pointer and draw calls need the caller's GL context to be current.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

class MemoryUsageReport;

class VertexArrayManager
{
public:
    enum Mode
    {
        MODE_CLIENT_MEMORY = 0,
        MODE_BUFFER_OBJECTS = 1,
        MODE_VENDOR_OBJECTS = 2,
    };

    static constexpr int MEMORY_SLOTS_STEP = 42;
    static constexpr int POOL_SLOTS_STEP = 3;
    static constexpr int USAGE_STATIC_DRAW = 3;

    VertexArrayManager();
    virtual ~VertexArrayManager();
    VertexArrayManager(const VertexArrayManager&) = delete;
    VertexArrayManager& operator=(const VertexArrayManager&) = delete;

    // The manager the meshes of the current drawing context use: the first one constructed, until
    // it is destroyed or another is made current.
    static VertexArrayManager* GetCurrent();
    static void SetCurrent(VertexArrayManager* manager);

    // Chooses the mode from the extensions the context offers: client memory when forced, else
    // GL_ARB_vertex_buffer_object, else GL_ATI_vertex_array_object, else the mode stays.
    void SetMode(bool hasVertexBufferObject, bool hasVendorArrayObject, bool forceClientMemory);
    // The same from a space-separated GL extension string (glGetString(GL_EXTENSIONS)).
    void SetModeFromExtensionString(const char* extensions, bool forceClientMemory);
    int GetMode() const { return m_mode; }

    int CreateBuffer(int size, const void* data, int usage);        // id, -1 for size 0
    int CreateIndexBuffer(int size, const void* data, int usage);   // id, -1 for size 0
    int UpdateBuffer(int id, int size, const void* data);
    int UpdateBufferRange(int id, int offset, int size, const void* data);
    int ReallocIndexBuffer(int id, int size, const void* data, int usage);   // id of the block
    int FreeBuffer(int id);                                         // -1 silently for a bad id

    int BindVertexBuffer(int id);
    int SetArrayPointer(unsigned array, int components, unsigned type, int stride, int id, int offset, int unit);
    void DisableArray(unsigned array, int unit);
    int SetVertexAttribPointer(int index, int components, unsigned type, int stride, int id, int offset);
    void DisableVertexAttrib(int index);
    int DrawElements(unsigned primitive, int count, unsigned indexType, int id, int offset);

    void SetDrawEnabled(bool on) { m_drawEnabled = on; }
    bool IsDrawEnabled() const { return m_drawEnabled; }

    void ReportMemory(MemoryUsageReport& report) const;

    // Inspection: size of the block, -1 for a bad id; the bytes a client-memory block holds (null in
    // the other modes); the GL buffer object name of a block (0 when it has none).
    int GetBlockSize(int id) const;
    const uint8_t* GetClientData(int id) const;
    unsigned GetBufferName(int id) const;
    int GetBlockCount() const;
    int GetPoolCount() const;

private:
    struct Range
    {
        int offset;
        int size;
    };
    struct Pool
    {
        int clientFlag = 0;
        unsigned handle = 0;           // buffer object name or ATI object handle
        std::vector<uint8_t> client;   // the copy drawn in client memory
        int size = 0;
        int usage = USAGE_STATIC_DRAW;
        bool index = false;
        std::vector<Range> freeList;
    };
    struct Memory
    {
        int pool;
        int offset;
        int size;
    };

    Memory* FindMemory(int id) const;
    bool UsesClientMemory(const Pool& pool) const;
    int AddPool(std::unique_ptr<Pool> pool);
    int AddMemory(std::unique_ptr<Memory> memory);
    // A pool of the size, with its buffer object in that mode.
    std::unique_ptr<Pool> NewPool(int size, int usage, bool index) const;
    // Files a block of the pool and fills it with data (may be null); its memory id.
    int AddBlock(std::unique_ptr<Pool> pool, int offset, int size, const void* data);
    void DestroyPool(int poolIndex);
    const uint8_t* ClientAddress(const Pool& pool, const Memory& memory, int offset) const;
    // What a GL array pointer takes: the client address, or the offset inside the bound buffer.
    const void* ArrayAddress(const Pool& pool, const Memory& memory, int offset) const;

    int m_mode = MODE_CLIENT_MEMORY;
    std::vector<std::unique_ptr<Memory>> m_memory;   // slot tables: empty slots are null
    std::vector<std::unique_ptr<Pool>> m_pools;
    bool m_drawEnabled = true;

    static VertexArrayManager* s_current;
};
