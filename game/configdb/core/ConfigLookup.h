#pragma once

// The lookups every configuration table shares. A table keeps no index: each find scans its rows
// from 0 and stops at the first match, and text keys compare exactly, case included (a missing
// buffer reads as the empty text). A table class derives from CLookupTable and makes public the
// shared lookups it offers ("using CLookupTable::GetAt;"). Main thread only.

#include "game/configdb/core/ConfigTable.h"
#include "olk/CAString.h"

#include <vector>

namespace olk { class CLocString; }

// The one empty string and the one empty text that lookups answer when nothing matches; callers
// must not change them.
const olk::CAString& EmptyConfigString();
const olk::CLocString& EmptyConfigText();

// The index of the first row the predicate accepts; -1 when none does.
template <class Row, class Pred>
int FindFirstRow(const std::vector<Row>& rows, Pred pred)
{
    for (size_t k = 0; k < rows.size(); ++k)
        if (pred(rows[k]))
            return int(k);
    return -1;
}

template <class Row>
class CLookupTable : public CConfigTable<Row>
{
protected:
    // The row at the index; null outside the table.
    const Row* GetAt(int index) const
    {
        return IsValidIndex(index) ? &this->Records()[size_t(index)] : nullptr;
    }
    Row* GetAt(int index)
    {
        return IsValidIndex(index) ? &this->Records()[size_t(index)] : nullptr;
    }
    bool IsValidIndex(int index) const { return index >= 0 && index < this->Count(); }
    // The index of the first row whose name equals the text (null reads as empty); -1 for none.
    int FindByName(const char* name) const
    {
        return FindFirstRow(this->Records(), [name](const Row& row) { return row.name == name; });
    }
};
