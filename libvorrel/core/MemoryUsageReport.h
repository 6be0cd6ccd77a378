#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What an engine object reports of the memory it holds, one entry per class name, in the order the
// names were first added. Each object builds a report of its parts, merges it into its caller's and
// adds its own entry.
class MemoryUsageReport
{
public:
    static constexpr size_t MAX_NAME = 63;   // longer class names are cut

    struct Entry
    {
        uint32_t count = 0;
        uint32_t bytes = 0;
        std::string name;
    };

    // Adds bytes to the entry of that name (exact comparison), counting one more object unless
    // dontCount is set; a new name appends an entry of count 1.
    void Add(uint32_t bytes, const char* className, bool dontCount = false);
    void Merge(const MemoryUsageReport& other);

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const Entry* Find(const char* className) const;   // nullptr when absent

private:
    Entry* FindEntry(const std::string& name);

    std::vector<Entry> m_entries;
};
