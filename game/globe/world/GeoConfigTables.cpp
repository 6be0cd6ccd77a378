/*
 * Appends area indices to their country's record and finds the default event camera by scanning in
 * table order.
 */
#include "game/globe/world/GeoConfigTables.h"

void CCountryTable::AddArea(int country, int area)
{
    if (country < 0 || country >= size())
        return;
    records[static_cast<std::size_t>(country)].areas.push_back(area);
}

int CCameraTable::FindDefaultEvent() const
{
    for (int i = 0; i < size(); ++i)
        if (records[static_cast<std::size_t>(i)].is_default_event)
            return i;
    return -1;
}
