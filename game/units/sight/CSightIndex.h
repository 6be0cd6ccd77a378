#pragma once

// Where a unit manager's units stand for their perception of each other: a grid of the placed units
// by the point their eyes were cached at, with what bounds their senses' reach. A table update asks
// it for the units that may perceive its owner at all, so that it need not look at every unit of
// the mission: the others only take their draws, counted from the placed units before each place.
//
// The index follows the units through the unit manager's tick: every entry is read again at the
// first update of each round of it (for what the game changed between rounds; the grid is built
// again only when the units or their places in the list changed or many left it), and a unit's entry is read
// again after its own tick, its cache, its placement, its tables, its senses or its squad changed
// (another unit's action within the round included). A query's answer is a superset of the units
// whose scores can be above 0; the table update looks at each of them as it always did. Main thread.

#include "libvorrel/core/math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CTactUnit;
class CUnitMng;

class CSightIndex
{
public:
    // What bounds one unit's perception, by its place in the unit list.
    struct SEntry
    {
        const CTactUnit* unit = nullptr;
        bool placed = false;
        bool always = false;    // a bound that is not finite: a candidate of every query
        bool dirty = false;
        Vector3 eyes{0.0f, 0.0f, 0.0f};   // the cached point the eye scores measure from
        float slack = 0.0f;               // how far the unit's world point lies from it
        float senseReach = 0.0f;          // the seven senses' farthest reach before the target's factor
        float losReach = 0.0f;            // the enemy line of sight's range
        int squad = -1;
        int cell = -1;   // the grid cell holding the entry, -1 none (outside the grid: `m_outside`)
        int slot = -1;   // its place in that cell's (or the outside list's) vector
    };

    // The index of the manager's units, up to date; null when it cannot serve the manager (a unit
    // whose id is not its place in the list).
    static CSightIndex* For(const CUnitMng& units);
    // The unit's entry is read again before the next query (nothing when no index follows the manager).
    static void NoteChanged(const CUnitMng* units, int id);
    // The unit's own tick ran (it may have moved or changed its senses); one at or before the last
    // unit ticked begins a new round of the manager's tick: the index is built again at its next use.
    static void NoteTicked(const CUnitMng* units, int id);
    // Every index is built again at its next use.
    static void Invalidate();

    // The places of the placed units that may perceive a target whose model stands at `model`, whose
    // other points lie within `spread` of it and whose flagrancy over stealth is at most
    // `targetFactor` in every sense, appended to `out` (in no order).
    void Query(const Vector3& model, float spread, float targetFactor, std::vector<int>& out) const;
    // The placed units at places before `place`, and in all.
    int PlacedBefore(int place);
    int PlacedCount();
    // One above the highest squad index of a placed unit.
    int SquadLimit() const { return m_squadLimit; }
    const SEntry& Entry(int place) const { return m_entries[std::size_t(place)]; }
    int Size() const { return int(m_entries.size()); }

private:
    bool Serves(const CUnitMng& units, int32_t tick) const;
    void Build(const CUnitMng& units, int32_t tick);
    // Reads every entry again over the grid as it stands; false when a build is needed instead.
    bool RefreshAll(const CUnitMng& units, int32_t tick);
    void Refresh(int place);
    void Insert(int place);
    void Remove(int place);
    int CellOf(const Vector3& p) const;
    std::vector<int>& ListOf(int cell) { return cell >= 0 ? m_cells[std::size_t(cell)] : m_outside; }
    // The farthest a unit's bounds reach for the target factor, with the rounding margin.
    static float Reach(const SEntry& e, float targetFactor);

    const CUnitMng* m_units = nullptr;
    int32_t m_tick = 0;
    int m_lastTicked = -1;
    uint32_t m_epoch = 0;
    bool m_valid = false;    // built for m_units at m_tick (used or not)
    bool m_roundEnded = false;   // a new round of the tick began: every entry is read again
    bool m_usable = false;   // and it can serve their table updates
    std::vector<SEntry> m_entries;
    std::vector<int> m_dirty;
    std::vector<int> m_placedBefore;   // by place, one more entry at the end
    bool m_prefixStale = true;
    int m_squadLimit = 0;
    // The grid: square cells of m_cellSize from (m_minX, m_minY), m_columns x m_rows of them.
    float m_cellSize = 500.0f;
    float m_minX = 0.0f, m_minY = 0.0f;
    int m_columns = 0, m_rows = 0;
    std::vector<std::vector<int>> m_cells;
    std::vector<int> m_outside;   // placed units outside the grid or with a bound that is not finite
    // The largest bounds of the entries since the build (they only grow until the next one).
    float m_maxSense = 0.0f, m_maxLos = 0.0f, m_maxSlack = 0.0f;
};
