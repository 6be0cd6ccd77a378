#include "game/units/sight/CSightIndex.h"

#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// One index serves the manager whose units perceive now (missions run one at a time).
CSightIndex g_index;
uint32_t g_epoch = 1;

// The grid never grows past this many cells a side: a wider spread takes larger cells.
constexpr int MOST_CELLS = 128;

bool Finite(const Vector3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}   // namespace

CSightIndex* CSightIndex::For(const CUnitMng& units)
{
    const int32_t tick = units.GetGameTick();
    if (!g_index.Serves(units, tick) && !g_index.RefreshAll(units, tick))
        g_index.Build(units, tick);
    if (!g_index.m_usable)
        return nullptr;
    for (int place : g_index.m_dirty)
        if (g_index.m_entries[size_t(place)].dirty)
            g_index.Refresh(place);
    g_index.m_dirty.clear();
    return &g_index;
}

void CSightIndex::NoteChanged(const CUnitMng* units, int id)
{
    CSightIndex& x = g_index;
    if (!units || units != x.m_units || !x.m_valid || !x.m_usable)
        return;
    if (id < 0 || id >= int(x.m_entries.size())) {
        x.m_valid = false;
        return;
    }
    SEntry& e = x.m_entries[size_t(id)];
    if (!e.dirty) {
        e.dirty = true;
        x.m_dirty.push_back(id);
    }
}

void CSightIndex::NoteTicked(const CUnitMng* units, int id)
{
    CSightIndex& x = g_index;
    if (!units || units != x.m_units)
        return;
    // The manager ticks its units in the list's order: a unit at or before the last one ticked
    // begins its next round, and what the game changed between the two is read at the next query.
    const bool newRound = id <= x.m_lastTicked;
    x.m_lastTicked = id;
    if (newRound) {
        x.m_roundEnded = true;
        return;
    }
    NoteChanged(units, id);
}

void CSightIndex::Invalidate()
{
    ++g_epoch;
}

bool CSightIndex::Serves(const CUnitMng& units, int32_t tick) const
{
    return m_valid && !m_roundEnded && m_units == &units && m_tick == tick && m_epoch == g_epoch &&
           int(m_entries.size()) == units.GetUnitCount();
}

bool CSightIndex::RefreshAll(const CUnitMng& units, int32_t tick)
{
    // Every entry is read again as a build reads it, in the grid it stands in: only the grid's
    // cells and the entries' places in them are kept, while the same units serve it and few have
    // left the grid (those are tested one by one by every query).
    const std::vector<std::unique_ptr<CTactUnit>>& list = units.GetUnits();
    if (!m_valid || !m_usable || m_units != &units || m_epoch != g_epoch || m_entries.size() != list.size() ||
        m_outside.size() > std::max<size_t>(8, list.size() / 16))
        return false;
    for (size_t place = 0; place < list.size(); ++place)
        if (list[place] && list[place]->id != int(place))
            return false;
    m_tick = tick;
    m_roundEnded = false;
    m_dirty.clear();
    // The bounds are gathered anew from the entries read below.
    m_maxSense = m_maxLos = m_maxSlack = 0.0f;
    m_squadLimit = 0;
    for (size_t place = 0; place < list.size(); ++place)
        Refresh(int(place));
    return true;
}

void CSightIndex::Build(const CUnitMng& units, int32_t tick)
{
    if (m_units != &units)
        m_lastTicked = -1;
    m_units = &units;
    m_tick = tick;
    m_epoch = g_epoch;
    m_valid = true;
    m_roundEnded = false;
    m_usable = false;
    m_dirty.clear();
    m_outside.clear();
    // The grid is built again every round of the tick: its cells keep their room.
    for (std::vector<int>& cell : m_cells)
        cell.clear();
    m_maxSense = m_maxLos = m_maxSlack = 0.0f;
    m_squadLimit = 0;
    const std::vector<std::unique_ptr<CTactUnit>>& list = units.GetUnits();
    m_entries.assign(list.size(), SEntry{});
    // The table updates find a unit's entries by its id: the index serves only a list whose units
    // stand at the places of their ids.
    for (size_t place = 0; place < list.size(); ++place)
        if (list[place] && list[place]->id != int(place))
            return;
    m_usable = true;
    // The grid spans the placed units' eyes with a margin of a cell (units that walk out of it are
    // kept outside it).
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool any = false;
    for (const auto& u : list) {
        if (!u || !u->placed || !Finite(u->visibility.cachedPosition))
            continue;
        const Vector3& p = u->visibility.cachedPosition;
        minX = any ? std::min(minX, p.x) : p.x;
        minY = any ? std::min(minY, p.y) : p.y;
        maxX = any ? std::max(maxX, p.x) : p.x;
        maxY = any ? std::max(maxY, p.y) : p.y;
        any = true;
    }
    m_cellSize = 500.0f;
    const float span = std::max(maxX - minX, maxY - minY);
    if (span / m_cellSize > float(MOST_CELLS - 4))
        m_cellSize = span / float(MOST_CELLS - 4);
    m_minX = minX - m_cellSize;
    m_minY = minY - m_cellSize;
    m_columns = any ? int((maxX - m_minX) / m_cellSize) + 2 : 0;
    m_rows = any ? int((maxY - m_minY) / m_cellSize) + 2 : 0;
    m_cells.resize(size_t(m_columns) * size_t(m_rows));
    for (size_t place = 0; place < list.size(); ++place)
        Refresh(int(place));
    m_prefixStale = true;
}

void CSightIndex::Refresh(int place)
{
    SEntry& e = m_entries[size_t(place)];
    const CTactUnit* u = m_units->GetUnits()[size_t(place)].get();
    const bool placed = u && u->placed;
    if (placed != e.placed)
        m_prefixStale = true;
    e.unit = u;
    e.placed = placed;
    e.dirty = false;
    if (!placed) {
        Remove(place);
        return;
    }
    e.squad = u->actSquad;
    m_squadLimit = std::max(m_squadLimit, e.squad + 1);
    u->visibility.GetSightBounds(e.eyes, e.slack, e.senseReach, e.losReach);
    e.always = !Finite(e.eyes) || !std::isfinite(e.slack) || !std::isfinite(e.senseReach) ||
               !std::isfinite(e.losReach);
    if (!e.always) {
        m_maxSense = std::max(m_maxSense, e.senseReach);
        m_maxLos = std::max(m_maxLos, e.losReach);
        m_maxSlack = std::max(m_maxSlack, e.slack);
    }
    // An entry still in its cell keeps its place in the cell's list (queries answer in no order).
    if (e.slot >= 0 && e.cell == (e.always ? -1 : CellOf(e.eyes)))
        return;
    Remove(place);
    Insert(place);
}

int CSightIndex::CellOf(const Vector3& p) const
{
    const float cx = (p.x - m_minX) / m_cellSize, cy = (p.y - m_minY) / m_cellSize;
    if (!(cx >= 0.0f && cy >= 0.0f && cx < float(m_columns) && cy < float(m_rows)))
        return -1;
    return int(cy) * m_columns + int(cx);
}

void CSightIndex::Insert(int place)
{
    SEntry& e = m_entries[size_t(place)];
    e.cell = e.always ? -1 : CellOf(e.eyes);
    std::vector<int>& list = ListOf(e.cell);
    e.slot = int(list.size());
    list.push_back(place);
}

void CSightIndex::Remove(int place)
{
    SEntry& e = m_entries[size_t(place)];
    if (e.slot < 0)
        return;
    std::vector<int>& list = ListOf(e.cell);
    const int last = list.back();
    list[size_t(e.slot)] = last;
    m_entries[size_t(last)].slot = e.slot;
    list.pop_back();
    e.slot = -1;
    e.cell = -1;
}

float CSightIndex::Reach(const SEntry& e, float targetFactor)
{
    return std::max(e.senseReach * targetFactor, e.losReach) * 1.01f + 2.0f;
}

void CSightIndex::Query(const Vector3& model, float spread, float targetFactor, std::vector<int>& out) const
{
    const auto near = [&](int place) {
        const SEntry& e = m_entries[size_t(place)];
        // The table update's own lower bound of the distance, with a margin for its rounding.
        return e.always || !(e.eyes.Distance(model) - e.slack - spread > Reach(e, targetFactor));
    };
    for (int place : m_outside)
        if (near(place))
            out.push_back(place);
    if (m_columns == 0)
        return;
    const float reach = std::max(m_maxSense * targetFactor, m_maxLos) * 1.01f + 2.0f + m_maxSlack + spread;
    const auto column = [this](float x) {
        return int(std::clamp(std::floor((x - m_minX) / m_cellSize), -1.0f, float(m_columns)));
    };
    const auto row = [this](float y) {
        return int(std::clamp(std::floor((y - m_minY) / m_cellSize), -1.0f, float(m_rows)));
    };
    if (!Finite(model) || !std::isfinite(reach)) {
        for (const std::vector<int>& cell : m_cells)
            for (int place : cell)
                if (near(place))
                    out.push_back(place);
        return;
    }
    const int x0 = std::max(column(model.x - reach), 0), x1 = std::min(column(model.x + reach), m_columns - 1);
    const int y0 = std::max(row(model.y - reach), 0), y1 = std::min(row(model.y + reach), m_rows - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            for (int place : m_cells[size_t(y) * size_t(m_columns) + size_t(x)])
                if (near(place))
                    out.push_back(place);
}

int CSightIndex::PlacedBefore(int place)
{
    if (m_prefixStale) {
        m_placedBefore.assign(1, 0);
        for (const SEntry& e : m_entries)
            m_placedBefore.push_back(m_placedBefore.back() + int(e.placed));
        m_prefixStale = false;
    }
    return m_placedBefore[size_t(place)];
}

int CSightIndex::PlacedCount()
{
    return PlacedBefore(int(m_entries.size()));
}
