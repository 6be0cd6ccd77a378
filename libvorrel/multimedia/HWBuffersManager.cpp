/*
 * Fills OpenAL buffers from WAV files and finds them again by id. Load returns the id of a record
 * with the same file name, or makes a new one, first evicting unused records when the budget would
 * be passed. Use and deletion change the table order, so an id is looked up again at each call and
 * a position must not be kept.
 */
#include "libvorrel/multimedia/HWBuffersManager.h"

#include "libvorrel/multimedia/SoundReport.h"
#include "libvorrel/multimedia/WAVFile.h"
#include "olk/CFatVirtualFileSystem.h"

#include <AL/al.h>

HWBuffersManager::HWBuffersManager() = default;

HWBuffersManager::~HWBuffersManager() = default;

int HWBuffersManager::Find(int id) const
{
    for (size_t i = 0; i < m_buffers.size(); ++i)
        if (m_buffers[i].id == id)
            return int(i);
    return -1;
}

bool HWBuffersManager::IsValid(int id) const
{
    return id == 0 || Find(id) >= 0;
}

unsigned int HWBuffersManager::GetALBuffer(int id) const
{
    if (id == 0)
        return 0;
    const int position = Find(id);
    if (position < 0 || !alIsBuffer(m_buffers[size_t(position)].name))
        return 0;
    return m_buffers[size_t(position)].name;
}

void HWBuffersManager::Use(int id)
{
    const int position = Find(id);
    if (position < 0 || !alIsBuffer(m_buffers[size_t(position)].name))
        return;
    // The record is copied out first, since erase destroys the element; put back at the front, it
    // is the last to be evicted.
    Buffer buffer = m_buffers[size_t(position)];
    ++buffer.useCount;
    m_buffers.erase(m_buffers.begin() + position);
    m_buffers.insert(m_buffers.begin(), buffer);
}

void HWBuffersManager::Unuse(int id)
{
    const int position = Find(id);
    if (position < 0 || !alIsBuffer(m_buffers[size_t(position)].name))
        return;
    --m_buffers[size_t(position)].useCount;
}

void HWBuffersManager::Delete(int id)
{
    const int position = Find(id);
    if (position < 0 || !alIsBuffer(m_buffers[size_t(position)].name))
        return;
    DeleteAt(position);
}

void HWBuffersManager::DeleteAt(int position)
{
    if (position < 0 || position >= int(m_buffers.size())) {
        SOUND_REPORT("%i: invalid hardware buffer position\n", position);
        return;
    }
    Buffer& buffer = m_buffers[size_t(position)];
    AL_CHECKED(alDeleteBuffers(1, &buffer.name));
    // The size is subtracted before erase, after which the reference no longer names this record.
    m_totalSize -= buffer.size;
    m_buffers.erase(m_buffers.begin() + position);
}

int HWBuffersManager::Load(const olk::CAString& fileName)
{
    // A hit neither reorders the table nor raises the count; Use does both.
    for (const Buffer& buffer : m_buffers)
        if (buffer.fileName == fileName)
            return buffer.id;

    ALuint name = 0;
    if (!AL_CHECKED(alGenBuffers(1, &name)))
        return 0;
    WAVFile file(olk::g_vfs, fileName.GetBuffer());
    if (!file.LoadWhole() || file.GetFormat() == 0) {
        AL_CHECKED(alDeleteBuffers(1, &name));   // not kept: no record refers to it
        return 0;
    }
    if (!AL_CHECKED(alBufferData(name, file.GetFormat(), file.GetData(), ALsizei(file.GetDataSize()),
                                 file.GetFrequency()))) {
        AL_CHECKED(alDeleteBuffers(1, &name));
        return 0;
    }
    Buffer record;
    record.id = m_nextId++;
    record.name = name;
    record.fileName = fileName;
    record.size = int(file.GetDataSize());

    // The budget is 10000 * 1024 = 10,240,000 bytes. With 10,000,000 held and 300,000 coming,
    // records go from the back until 300,000 bytes are freed or one in use is met; the new buffer
    // is kept either way.
    if (int64_t(m_budget) * 1024 < int64_t(m_totalSize) + record.size) {
        int freed = 0;
        while (!m_buffers.empty() && freed < record.size) {
            const int last = int(m_buffers.size()) - 1;
            if (m_buffers[size_t(last)].useCount != 0)
                break;
            freed += m_buffers[size_t(last)].size;
            DeleteAt(last);
        }
    }
    m_totalSize += record.size;
    // At the back with a count of 0, a new record is the first candidate for eviction until Use
    // moves it.
    m_buffers.push_back(record);
    return record.id;
}
