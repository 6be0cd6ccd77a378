#pragma once

// A grid of cells laid over the walkable map: each cell names the field under it (stepped from an
// anchor field over the platforms' neighbours, so the grid follows a platform across its seams), a
// usable flag and a value its user scores with. The mission's entry marker is one: 16 x 16 cells
// in front of the squad's entry field, facing one of the four main directions. The first grid index
// runs along x, the second along y. Main thread.

#include "animation/velk/SFieldId.h"

#include <cstddef>
#include <vector>

class CPlatformMng;

struct SCellGridCell
{
    SFieldId field;        // none where no field lies under the cell
    bool usable = false;
    float value = 0.0f;
    bool closedSide[4] = {false, false, false, false};   // toward +y, +x, -y, -x
};

class CCellGrid
{
public:
    // Lays the grid so that the field falls on the anchor cell (i along x, j along y); nothing
    // happens when an anchor index is not below its size, a size is not positive or the field is not
    // a field of the map. The cells are made anew when the size changes, else refilled. A cell gets
    // the field reached by stepping from the anchor along y and then along x; a cell whose steps
    // leave the map gets no field and is not usable. The values start at 0. False when nothing was
    // laid.
    bool Build(const CPlatformMng& platforms, int sizeI, int sizeJ, int anchorI, int anchorJ, const SFieldId& field);

    int GetSizeI() const { return m_sizeI; }
    int GetSizeJ() const { return m_sizeJ; }
    int GetAnchorI() const { return m_anchorI; }
    int GetAnchorJ() const { return m_anchorJ; }
    bool IsBuilt() const { return !m_cells.empty(); }
    bool Contains(int i, int j) const { return i >= 0 && j >= 0 && i < m_sizeI && j < m_sizeJ; }
    // The cell (i, j); null outside the grid.
    SCellGridCell* GetCell(int i, int j) { return Contains(i, j) ? &m_cells[std::size_t(j * m_sizeI + i)] : nullptr; }
    const SCellGridCell* GetCell(int i, int j) const
    {
        return Contains(i, j) ? &m_cells[std::size_t(j * m_sizeI + i)] : nullptr;
    }
    // Empty cells (no fields, none usable) of the size with the anchor; false, nothing changed, for
    // a size that is not positive or an anchor outside it.
    bool Lay(int sizeI, int sizeJ, int anchorI, int anchorJ);
    // Whether the straight line of cells from (i, j) to the anchor cell (ai, aj) is open: it steps
    // along the longer axis and across the shorter one whenever the accumulated fraction passes
    // one half (at most 10000 steps). False when it leaves the grid, crosses a closed side of a cell
    // or, with requireUsable, enters a cell that is not usable; true when it reaches the anchor or
    // the two cells are the same.
    bool IsVisibleFromReference(int i, int j, int ai, int aj, bool requireUsable) const;
    std::vector<SCellGridCell>& Cells() { return m_cells; }
    const std::vector<SCellGridCell>& Cells() const { return m_cells; }

    // 0, 2, 4 or 6 once laid by its user; -1 after construction.
    int direction = -1;

private:
    int m_sizeI = 0;
    int m_sizeJ = 0;
    int m_anchorI = 0;
    int m_anchorJ = 0;
    std::vector<SCellGridCell> m_cells;
};
