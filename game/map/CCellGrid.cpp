/*
 * Lays a grid of cells over the map's fields, so that a cell holds the field it covers or stays
 * unusable. Build starts at the anchor cell's field, walks along y to a row's field and from there
 * along x to the cell, asking the platform manager for one neighbour per step.
 */
#include "game/map/CCellGrid.h"

#include "game/map/CPlatformMng.h"

namespace {

// The field count steps away in direction d (negative count: the opposite direction); false when a
// step leaves the map.
bool Step(const CPlatformMng& platforms, SFieldId& field, int count, int positive, int negative)
{
    const int d = count >= 0 ? positive : negative;
    for (int k = 0; k < (count >= 0 ? count : -count); ++k) {
        SFieldId next;
        if (!platforms.GetNeighbourField(field, d, next) || !platforms.IsValidField(next))
            return false;
        field = next;
    }
    return true;
}

}   // namespace

bool CCellGrid::Build(const CPlatformMng& platforms, int sizeI, int sizeJ, int anchorI, int anchorJ,
                      const SFieldId& field)
{
    if (sizeI <= 0 || sizeJ <= 0 || anchorI < 0 || anchorJ < 0 || anchorI >= sizeI || anchorJ >= sizeJ ||
        !platforms.IsValidField(field))
        return false;
    if (sizeI != m_sizeI || sizeJ != m_sizeJ) {
        m_cells.assign(size_t(sizeI) * size_t(sizeJ), SCellGridCell());
        m_sizeI = sizeI;
        m_sizeJ = sizeJ;
    } else {
        // A rebuild at the same size keeps the array but resets the cells, so no field of the
        // previous build survives.
        for (SCellGridCell& cell : m_cells)
            cell = SCellGridCell();
    }
    m_anchorI = anchorI;
    m_anchorJ = anchorJ;
    for (int j = 0; j < sizeJ; ++j) {
        // Direction 0 is +y, 2 is +x, 4 is -y, 6 is -x.
        SFieldId row = field;
        // With anchorJ 2, row 0 takes two steps in direction 4 and row 3 one step in direction 0.
        const bool rowReached = Step(platforms, row, j - anchorJ, 0, 4);
        for (int i = 0; i < sizeI; ++i) {
            SCellGridCell& cell = m_cells[size_t(j * sizeI + i)];
            SFieldId at = row;
            if (rowReached && Step(platforms, at, i - anchorI, 2, 6)) {
                cell.field = at;
                cell.usable = true;
            }
        }
    }
    return true;
}
