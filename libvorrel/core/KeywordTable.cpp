/*
 * Builds keyword arrays and searches whichever table is installed. KeywordTable fills its four
 * arrays in its constructors; KeywordTableUser keeps only pointers to such arrays and scans them
 * from the front, so the first matching entry wins. A successful look-up also raises that entry's
 * use count through the shared pointer.
 */
#include "libvorrel/core/KeywordTable.h"

#include <cstring>

// ---- KeywordTable --------------------------------------------------------------------------

KeywordTable::KeywordTable(std::initializer_list<Entry> entries)
    : KeywordTable(std::span<const Entry>(entries.begin(), entries.size()))
{
}

KeywordTable::KeywordTable(std::span<const Entry> entries)
{
    Add(entries);
}

KeywordTable::KeywordTable(std::span<const Entry> head, std::initializer_list<Entry> tail)
{
    Add(head);
    Add(std::span<const Entry>(tail.begin(), tail.size()));
}

void KeywordTable::Add(std::span<const Entry> entries)
{
    for (const Entry& entry : entries) {
        m_names.push_back(entry.name);
        m_ids.push_back(entry.id);
    }
    // Sized from the names after each call, so all four arrays stay equally long: a head of 3 and
    // a tail of 2 give 5 zeros in each. Only constructors call Add, so the pointers handed out
    // later are not moved by growth.
    m_attributes.assign(m_names.size(), 0);
    m_useCounts.assign(m_names.size(), 0);
}

// ---- KeywordTableUser ----------------------------------------------------------------------

void KeywordTableUser::SetKeywordTable(const char* const* names, const int* ids, const int* attributes,
                                       int* useCounts, int count, int tag)
{
    m_names = names;
    m_ids = ids;
    m_attributes = attributes;
    m_useCounts = useCounts;
    m_keywordCount = count;
    m_tag = tag;
    m_idsMode = false;
}

void KeywordTableUser::SetKeywordTableIds(const char* const* names, const int* ids, const int* attributes,
                                          int* useCounts, int count, int tag)
{
    SetKeywordTable(names, ids, attributes, useCounts, count, tag);
    // Set after the call, because the plain form clears it.
    m_idsMode = true;
}

void KeywordTableUser::SetKeywordTable(KeywordTable& table, int tag)
{
    SetKeywordTable(table.Names(), table.Ids(), table.Attributes(), table.UseCounts(), table.Count(), tag);
}

void KeywordTableUser::SetKeywordTableIds(KeywordTable& table, int tag)
{
    SetKeywordTableIds(table.Names(), table.Ids(), table.Attributes(), table.UseCounts(), table.Count(), tag);
}

// Returns the index unchanged so that a look-up can count and subscript in one expression.
int KeywordTableUser::CountUse(int index)
{
    if (m_useCounts)
        ++m_useCounts[index];
    return index;
}

// The comparison is case-sensitive, and the token must not be null.
int KeywordTableUser::LookupName(const char* token)
{
    if (!m_names || !m_ids)
        return -1;
    for (int i = 0; i < m_keywordCount; ++i)
        if (m_names[i] && std::strcmp(m_names[i], token) == 0)
            return m_ids[CountUse(i)];
    return -1;
}

int KeywordTableUser::LookupId(int id)
{
    if (!m_ids)
        return -1;
    for (int i = 0; i < m_keywordCount; ++i)
        if (m_ids[i] == id)
            return m_ids[CountUse(i)];
    return -1;
}

// Unlike LookupId, this skips entries without a name and returns the position, which leads to the
// name. With ids {5, 5} and names {null, "A"}, LookupId(5) counts entry 0 and returns 5, while
// this counts entry 1 and returns 1.
int KeywordTableUser::FindNamedId(int id)
{
    if (!m_ids || !m_names)
        return -1;
    for (int i = 0; i < m_keywordCount; ++i)
        if (m_ids[i] == id && m_names[i])
            return CountUse(i);
    return -1;
}
