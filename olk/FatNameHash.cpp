/*
 * Keeps a table sorted by path hash that answers where a file of an archive lies. Load fills it
 * from the side file, but those entries carry no path, so Lookup finds none of them until
 * BeginConfirm, Confirm for the archive's files and EndConfirm have run in that order. Afterwards
 * Update and Invalidate follow changes to the archive. An entry marked invalid keeps its place and
 * stays invalid until Clear or Load, so a doubtful hash reads as absent.
 */
#include "olk/FatNameHash.h"

#include "olk/ByteIO.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <cstring>

namespace olk {

std::string FatNameHash::MakeKey(const std::string& directory, const std::string& name)
{
    // Both an empty directory and "!" stand for the root, whose files have their bare name as key.
    if (directory.empty() || directory == "!")
        return name;
    std::string key = directory;
    if (key[0] == '/')
        key.erase(0, 1);
    key += '/';
    key += name;
    return key;
}

uint32_t FatNameHash::Hash(const char* key)
{
    if (!key)
        return 0;
    if (*key == '/')
        ++key;
    uint32_t value = 0;
    // Bytes from 0x80 up count as negative, so 0xE9 adds -23 modulo 2^32; the hashes in side files
    // match only with this sign extension. "ab" gives 97 * 65599 + 98 = 6363201.
    for (const char* c = key; *c; ++c)
        value = value * 65599u + uint32_t(int32_t(static_cast<signed char>(*c)));
    return value;
}

std::string FatNameHash::SideFileName(const char* archiveName)
{
    char name[256];
    SplitPath(archiveName, nullptr, name, nullptr, 0, sizeof(name), 0);
    return std::string(name) + ".ht";
}

void FatNameHash::Clear()
{
    m_loaded = false;
    m_entries.clear();
    m_confirmed.clear();
}

bool FatNameHash::Load(const char* archiveName)
{
    Clear();
    if (!archiveName)
        return false;
    std::string sideFile = SideFileName(archiveName);
    CVirtualFileSystem fs;
    int handle = fs.Open(sideFile.c_str(), VFS_READ, false);
    if (handle < 0)
        return false;
    bool ok = false;
    // Records are collected in a local table and swapped in at the end, so a damaged file never
    // leaves a partly filled one.
    std::vector<Entry> entries;
    uint8_t countBytes[4];
    int length = fs.Length(handle);
    if (fs.Read(handle, countBytes, 4) == 4) {
        int32_t count = LoadI32LE(countBytes);
        // A count that the file cannot hold is a damaged side file: the hash stays unloaded.
        if (count >= 0 && int64_t(count) * RECORD_SIZE <= int64_t(length) - 4) {
            // The check above bounds this allocation by the file's real length: 46 bytes hold at
            // most (46 - 4) / 21 = 2 records.
            std::vector<uint8_t> records(size_t(count) * RECORD_SIZE);
            ok = records.empty() || fs.Read(handle, records.data(), int(records.size())) == int(records.size());
            ByteReader fields(records.data(), records.size());
            for (int32_t i = 0; ok && i < count; ++i) {
                Entry entry;
                uint8_t valid = 0;
                fields.ReadU32(entry.hash);
                fields.ReadI32(entry.values.flags);
                fields.ReadI32(entry.values.storedLength);
                fields.ReadI32(entry.values.uncompressedLength);
                fields.ReadI32(entry.values.firstCluster);
                ok = fields.ReadU8(valid);
                entry.valid = valid != 0;
                if (!entries.empty() && entries.back().hash >= entry.hash)
                    ok = false;   // unsorted or doubled: binary search would miss entries
                entries.push_back(std::move(entry));
            }
        }
    }
    fs.Close(handle);
    if (!ok)
        return false;
    m_entries.swap(entries);
    m_loaded = true;
    return true;
}

void FatNameHash::Discard(const char* archiveName)
{
    if (!archiveName)
        return;
    std::string sideFile = SideFileName(archiveName);
    CVirtualFileSystem fs;
    fs.Remove(sideFile.c_str());
}

// Gives the first index whose hash is not below the argument, or the entry count when there is
// none. With hashes 10, 20, 30, the argument 20 gives 1, 25 gives 2 and 40 gives 3. Update inserts
// at this index, which keeps the order.
int FatNameHash::LowerBound(uint32_t hash) const
{
    int low = 0, high = int(m_entries.size());
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (m_entries[size_t(middle)].hash < hash)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int FatNameHash::Find(uint32_t hash) const
{
    int index = LowerBound(hash);
    if (index < int(m_entries.size()) && m_entries[size_t(index)].hash == hash)
        return index;
    return -1;
}

int FatNameHash::Lookup(const std::string& directory, const std::string& name) const
{
    std::string key = MakeKey(directory, name);
    int index = Find(Hash(key.c_str()));
    if (index < 0)
        return -1;
    const Entry& entry = m_entries[size_t(index)];
    // Comparing the path makes another file with the same hash read as absent instead of yielding
    // wrong values.
    return entry.valid && entry.path == key ? index : -1;
}

const FatNameHash::Entry* FatNameHash::GetEntry(int index) const
{
    if (index < 0 || index >= int(m_entries.size())) {
        OLK_REPORT("%i: invalid index into filesystem hash table\n", index);
        return nullptr;
    }
    // The pointer and the index hold only until Update inserts an entry or the table is cleared or
    // loaded again. Invalid entries are returned too.
    return &m_entries[size_t(index)];
}

void FatNameHash::Update(const std::string& directory, const std::string& name, const Values& values)
{
    std::string key = MakeKey(directory, name);
    uint32_t hash = Hash(key.c_str());
    int index = LowerBound(hash);
    if (index < int(m_entries.size()) && m_entries[size_t(index)].hash == hash) {
        // Even the same path with new values ends here, and nothing sets valid again.
        m_entries[size_t(index)].valid = false;
        return;
    }
    Entry entry;
    entry.hash = hash;
    entry.values = values;
    entry.valid = true;
    entry.path = key;
    // Inserting shifts later entries, so this must not happen between BeginConfirm and EndConfirm,
    // where m_confirmed runs parallel by index.
    m_entries.insert(m_entries.begin() + index, std::move(entry));
}

void FatNameHash::Invalidate(const std::string& directory, const std::string& name)
{
    std::string key = MakeKey(directory, name);
    int index = Find(Hash(key.c_str()));
    // The path is not compared; an entry of another path with this hash is lost as well, which
    // only makes its Lookup return -1.
    if (index >= 0)
        m_entries[size_t(index)].valid = false;
}

void FatNameHash::InvalidatePrefix(const std::string& prefix)
{
    // This is a plain text match: "data" also hits "database/x", while "data/" stays within the
    // folder. An empty prefix invalidates the whole table.
    for (Entry& entry : m_entries)
        if (entry.path.compare(0, prefix.size(), prefix) == 0)
            entry.valid = false;
}

void FatNameHash::BeginConfirm()
{
    m_confirmed.assign(m_entries.size(), 0);
    for (Entry& entry : m_entries)
        entry.path.clear();
}

void FatNameHash::Confirm(const std::string& key, const Values& values)
{
    int index = Find(Hash(key.c_str()));
    if (index < 0 || size_t(index) >= m_confirmed.size())
        return;
    Entry& entry = m_entries[size_t(index)];
    // A record whose values differ from the directory entry stays unconfirmed, and EndConfirm then
    // invalidates it.
    if (!entry.valid || !(entry.values == values))
        return;
    if (m_confirmed[size_t(index)] == 0) {
        entry.path = key;
        m_confirmed[size_t(index)] = 1;
    }
}

void FatNameHash::EndConfirm()
{
    // Entries that no file confirmed are dropped from use. Without a preceding BeginConfirm,
    // m_confirmed is empty and every entry becomes invalid.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (i >= m_confirmed.size() || m_confirmed[i] != 1)
            m_entries[i].valid = false;
    m_confirmed.clear();
}

} // namespace olk
