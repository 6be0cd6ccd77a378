#pragma once

// Keyword tables of the keyword files: the (id, name) pairs that a reader turns tokens into ids
// with, and that a writer turns ids back into tokens (or 16-bit ids in binary files) with.
//
// A table is four parallel arrays that belong to the caller: names, ids, attributes and use
// counts. KeywordTable builds and owns such arrays. KeywordTableUser is what the loader and the
// structured writer share: the table installed at the moment, its lookups, and whether binary
// files carry keywords as words or as ids. One thread at a time.

#include <initializer_list>
#include <span>
#include <vector>

// Arrays built from (id, name) pairs, attributes and use counts 0. The names are not copied.
class KeywordTable
{
public:
    struct Entry { int id; const char* name; };
    KeywordTable(std::initializer_list<Entry> entries);
    explicit KeywordTable(std::span<const Entry> entries);
    KeywordTable(std::span<const Entry> head, std::initializer_list<Entry> tail);   // head, then tail

    const char* const* Names() const { return m_names.data(); }
    const int* Ids() const { return m_ids.data(); }
    const int* Attributes() const { return m_attributes.data(); }
    int* UseCounts() { return m_useCounts.data(); }
    int Count() const { return static_cast<int>(m_names.size()); }

private:
    void Add(std::span<const Entry> entries);

    std::vector<const char*> m_names;
    std::vector<int> m_ids;
    std::vector<int> m_attributes;
    std::vector<int> m_useCounts;
};

class KeywordTableUser
{
public:
    // The arrays belong to the caller and must outlive the reads or writes; use counts may be null.
    // The "Ids" forms make binary files carry keywords as 16-bit ids instead of words.
    void SetKeywordTable(const char* const* names, const int* ids, const int* attributes,
                         int* useCounts, int count, int tag);
    void SetKeywordTableIds(const char* const* names, const int* ids, const int* attributes,
                            int* useCounts, int count, int tag);
    void SetKeywordTable(KeywordTable& table, int tag = 0);
    void SetKeywordTableIds(KeywordTable& table, int tag = 0);

protected:
    KeywordTableUser() = default;
    ~KeywordTableUser() = default;

    int LookupName(const char* token);   // the id of the named entry, -1 for none; counts the use
    int LookupId(int id);                // the id when an entry has it, else -1; counts the use
    int FindNamedId(int id);             // index of the first named entry with the id, or -1; counts the use

    const char* const* m_names = nullptr;
    const int* m_ids = nullptr;
    const int* m_attributes = nullptr;
    int* m_useCounts = nullptr;
    int m_keywordCount = 0;
    int m_tag = 0;
    bool m_idsMode = false;

private:
    int CountUse(int index);   // index
};
