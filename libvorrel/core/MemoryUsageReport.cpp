/*
 * Keeps object and byte totals per class name in a flat list searched linearly, cutting names the
 * same way on adding and on lookup so that long ones still match.
 */
#include "libvorrel/core/MemoryUsageReport.h"

namespace {
// Null becomes the empty name; names that agree in their first 63 characters share one entry.
std::string CutName(const char* className)
{
    std::string name = className ? className : "";
    if (name.size() > MemoryUsageReport::MAX_NAME)
        name.resize(MemoryUsageReport::MAX_NAME);
    return name;
}
}

MemoryUsageReport::Entry* MemoryUsageReport::FindEntry(const std::string& name)
{
    for (Entry& entry : m_entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// The result points into m_entries, so an Add or Merge that appends can invalidate it.
const MemoryUsageReport::Entry* MemoryUsageReport::Find(const char* className) const
{
    return const_cast<MemoryUsageReport*>(this)->FindEntry(CutName(className));
}

void MemoryUsageReport::Add(uint32_t bytes, const char* className, bool dontCount)
{
    std::string name = CutName(className);
    if (Entry* entry = FindEntry(name)) {
        entry->bytes += bytes;
        if (!dontCount)
            entry->count += 1;
        return;
    }
    m_entries.push_back(Entry{1, bytes, std::move(name)});
}

void MemoryUsageReport::Merge(const MemoryUsageReport& other)
{
    // Merging a report with itself doubles it in place: count 2, bytes 100 become 4 and 200.
    if (&other == this) {
        for (Entry& entry : m_entries) {
            entry.count *= 2;
            entry.bytes *= 2;
        }
        return;
    }
    // Stored names are already cut, so they are looked up directly.
    for (const Entry& theirs : other.m_entries) {
        if (Entry* mine = FindEntry(theirs.name)) {
            mine->count += theirs.count;
            mine->bytes += theirs.bytes;
        } else {
            m_entries.push_back(theirs);
        }
    }
}
