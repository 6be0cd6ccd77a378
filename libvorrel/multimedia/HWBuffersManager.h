#pragma once

#include "olk/CAString.h"

#include <vector>

// The pool of OpenAL buffers made from whole WAV files: one buffer per file name, shared and counted,
// kept in most-recently-used order (front) and evicted from the back when the total would pass the
// budget of 10,000 KB. Buffer ids start at 1; 0 means none. No lock of its own (engine lock).
class HWBuffersManager
{
public:
    static constexpr int BUDGET_KB = 10000;

    struct Buffer
    {
        int id = 0;
        unsigned int name = 0;   // the OpenAL buffer
        olk::CAString fileName;
        int size = 0;            // bytes of sample data
        int useCount = 0;        // sounds now playing from it
    };

    HWBuffersManager();
    ~HWBuffersManager();
    HWBuffersManager(const HWBuffersManager&) = delete;
    HWBuffersManager& operator=(const HWBuffersManager&) = delete;

    int Load(const olk::CAString& fileName);   // buffer id, 0 on failure (logged)
    bool IsValid(int id) const;                 // true for 0 and for a present id
    unsigned int GetALBuffer(int id) const;     // 0 for id 0, an absent id or a lost buffer
    void Use(int id);
    void Unuse(int id);
    void Delete(int id);

    int GetTotalSize() const { return m_totalSize; }
    const std::vector<Buffer>& GetBuffers() const { return m_buffers; }   // front: used last

private:
    int Find(int id) const;   // table position, -1 when absent
    void DeleteAt(int position);

    int m_totalSize = 0;
    int m_budget = BUDGET_KB;
    int m_nextId = 1;
    std::vector<Buffer> m_buffers;
};
