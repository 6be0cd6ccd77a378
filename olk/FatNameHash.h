#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The name hash of an archive: a table, sorted by hash, from the hash of a file's archive path to
// the values of its directory entry, so that files in subdirectories are found without reading
// every directory on the way. It is loaded from a read-only side file in the working directory (the
// archive's file name without folder and extension, plus ".ht") and never written back.
//
// Only the hash is stored in the side file, so a hit could name another path with the same hash.
// The archive therefore confirms every record against its directories once when it loads the side
// file, and the table keeps the path that each valid record was confirmed for; Lookup answers only
// for that path.
namespace olk {

class FatNameHash
{
public:
    static constexpr int RECORD_SIZE = 21;

    struct Values
    {
        int32_t flags = 0;
        int32_t storedLength = 0;
        int32_t uncompressedLength = 0;
        int32_t firstCluster = -1;
        bool operator==(const Values&) const = default;
    };
    struct Entry
    {
        uint32_t hash = 0;
        Values values;
        bool valid = false;
        std::string path;   // the key this entry was confirmed for
    };

    // The key of a file: directory, '/', name, without one leading '/'.
    static std::string MakeKey(const std::string& directory, const std::string& name);
    // value * 65599 + byte over the key's bytes (signed), modulo 2^32; one leading '/' is skipped.
    static uint32_t Hash(const char* key);
    // "Localization/LocalizationPack.vfs" gives "LocalizationPack.ht".
    static std::string SideFileName(const char* archiveName);

    // Reads the side file of the archive; false (and unloaded) when it is missing, short or unsorted.
    bool Load(const char* archiveName);
    // Deletes a side file of that name from the working directory.
    static void Discard(const char* archiveName);
    void Clear();
    bool IsLoaded() const { return m_loaded; }
    int GetCount() const { return int(m_entries.size()); }

    // Index of the valid entry for this path, or -1.
    int Lookup(const std::string& directory, const std::string& name) const;
    // The entry at index; null (after a report) for an index outside the table.
    const Entry* GetEntry(int index) const;
    // The first values of a key are inserted; any later ones for the same hash invalidate it.
    void Update(const std::string& directory, const std::string& name, const Values& values);
    // Invalidates the entry of a key (an erased or renamed file).
    void Invalidate(const std::string& directory, const std::string& name);

    // Invalidates every entry whose path begins with prefix (files below a moved directory).
    void InvalidatePrefix(const std::string& prefix);

    // Confirmation after loading: every file of the archive's subdirectories is offered once.
    void BeginConfirm();
    void Confirm(const std::string& key, const Values& values);
    void EndConfirm();

private:
    int Find(uint32_t hash) const;   // binary search; -1 when absent
    int LowerBound(uint32_t hash) const;

    bool m_loaded = false;
    std::vector<Entry> m_entries;
    std::vector<uint8_t> m_confirmed;   // per entry while confirming: 0 none, 1 once, 2 twice or more
};

} // namespace olk
