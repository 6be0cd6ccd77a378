/*
 * Keeps materials in a map from id to name and reference count. ReadList turns names into ids
 * without taking references; the caller takes them with AddRef, and EndOfList then drops the
 * loaded materials nobody took. Release, EndOfList and PurgeUnused can each delete an entry, and
 * all three spare id 0.
 */
#include "TestMaterialList.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

TestMaterialList::TestMaterialList()
{
    // Ids handed out later start at 1, so this entry keeps 0 to itself.
    m_entries[0].name = "empty material";
}

int TestMaterialList::FindByName(const std::string& name) const
{
    for (const auto& [id, entry] : m_entries)
        if (entry.name == name)
            return id;
    return -1;
}

int TestMaterialList::GetRefCount(int id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? -1 : it->second.refCount;
}

int TestMaterialList::ReadList(Loader& loader)
{
    m_loadedIds.clear();
    const int count = loader.ReadInt();
    if (count < 0 || count > 100)
        return -1;
    for (int i = 0; i < count; ++i) {
        const char* name = loader.ReadToken();
        if (!name)
            return -1;
        // A known name reuses its id, so a repeated name puts the same id in the list twice.
        int id = FindByName(name);
        if (id == -1) {
            id = m_nextId++;
            m_entries[id].name = name;
        }
        m_loadedIds.push_back(id);
    }
    return 0;
}

// Replaces each id by its position in the written list, in the caller's vector. With 9 unknown,
// {5, 9, 5, 2} becomes {0, -1, 0, 1}, and the block holds the count 2 and the names of 5 and 2.
int TestMaterialList::WriteList(MDSOutStream& stream, std::vector<int>& ids)
{
    std::vector<int> written;
    for (int& id : ids) {
        if (m_entries.find(id) == m_entries.end()) {
            id = -1;
            continue;
        }
        int position = -1;
        for (size_t i = 0; i < written.size(); ++i)
            if (written[i] == id)
                position = static_cast<int>(i);
        if (position == -1) {
            position = static_cast<int>(written.size());
            written.push_back(id);
        }
        id = position;
    }
    stream.WriteInt(static_cast<int>(written.size()));
    for (int id : written)
        stream.WriteString(m_entries[id].name.c_str());
    stream.NewLine();
    return 0;
}

const void* TestMaterialList::GetEntry(int id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

bool TestMaterialList::Release(int id, bool deleteAtZero)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    --it->second.refCount;
    if (it->second.refCount <= 0 && deleteAtZero && id != 0)
        m_entries.erase(it);
    return true;
}

bool TestMaterialList::AddRef(int id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    ++it->second.refCount;
    return true;
}

bool TestMaterialList::EndOfList()
{
    for (int id : m_loadedIds) {
        // An id listed twice may already be erased by its first turn, hence the check against the
        // end.
        auto it = m_entries.find(id);
        if (it != m_entries.end() && it->second.refCount <= 0 && id != 0)
            m_entries.erase(it);
    }
    m_loadedIds.clear();
    return true;
}

int TestMaterialList::BeginMaterial(int id, int, int& vertexFlags, int*, std::vector<VertexAttribRequest>&)
{
    m_begun.push_back(id);
    vertexFlags = 3;   // positions with their colours
    return 0;
}

int TestMaterialList::GetRenderClass(int id)
{
    auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.name.rfind("glass", 0) == 0 ? 2 : 0;
}

void TestMaterialList::PurgeUnused()
{
    // erase returns the next iterator; advancing the erased one would be invalid.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second.refCount <= 0 && it->first != 0 ? m_entries.erase(it) : std::next(it);
}
