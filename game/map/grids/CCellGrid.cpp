#include "game/map/grids/CCellGrid.h"

#include "game/map/platforms/CPlatformMng.h"

#include <cstdlib>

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
        for (SCellGridCell& cell : m_cells)
            cell = SCellGridCell();
    }
    m_anchorI = anchorI;
    m_anchorJ = anchorJ;
    for (int j = 0; j < sizeJ; ++j) {
        // Direction 0 is +y, 2 is +x, 4 is -y, 6 is -x.
        SFieldId row = field;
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

bool CCellGrid::Lay(int sizeI, int sizeJ, int anchorI, int anchorJ)
{
    if (sizeI <= 0 || sizeJ <= 0 || anchorI < 0 || anchorJ < 0 || anchorI >= sizeI || anchorJ >= sizeJ)
        return false;
    m_cells.assign(size_t(sizeI) * size_t(sizeJ), SCellGridCell());
    m_sizeI = sizeI;
    m_sizeJ = sizeJ;
    m_anchorI = anchorI;
    m_anchorJ = anchorJ;
    return true;
}

namespace {

// The closed-side index of a step: +y 0, +x 1, -y 2, -x 3; the opposite side is (side + 2) & 3.
int SideOfStep(int di, int dj)
{
    if (dj > 0)
        return 0;
    if (di > 0)
        return 1;
    if (dj < 0)
        return 2;
    return 3;
}

}   // namespace

bool CCellGrid::IsVisibleFromReference(int i, int j, int ai, int aj, bool requireUsable) const
{
    if (!Contains(i, j) || !Contains(ai, aj))
        return false;
    if (i == ai && j == aj)
        return true;
    const int di = ai - i;
    const int dj = aj - j;
    const bool alongI = std::abs(di) >= std::abs(dj);
    const int longSteps = alongI ? std::abs(di) : std::abs(dj);
    const int shortSteps = alongI ? std::abs(dj) : std::abs(di);
    const int stepI = di > 0 ? 1 : di < 0 ? -1 : 0;
    const int stepJ = dj > 0 ? 1 : dj < 0 ? -1 : 0;
    // The accumulated fraction counted in units of 1 / (2 x longSteps), so the walk is exact.
    int fraction = 0;
    int ci = i;
    int cj = j;
    // One move to the neighbour cell: refused when either cell's side between them is closed, the
    // neighbour lies outside or (when asked) is not usable.
    auto move = [&](int mi, int mj) {
        const SCellGridCell* from = GetCell(ci, cj);
        const SCellGridCell* to = GetCell(ci + mi, cj + mj);
        if (!from || !to)
            return false;
        const int side = SideOfStep(mi, mj);
        if (from->closedSide[side] || to->closedSide[(side + 2) & 3])
            return false;
        if (requireUsable && !to->usable)
            return false;
        ci += mi;
        cj += mj;
        return true;
    };
    for (int step = 0; step < 10000; ++step) {
        if (!(alongI ? move(stepI, 0) : move(0, stepJ)))
            return false;
        fraction += 2 * shortSteps;
        if (fraction > longSteps) {
            fraction -= 2 * longSteps;
            if (!(alongI ? move(0, stepJ) : move(stepI, 0)))
                return false;
        }
        if (ci == ai && cj == aj)
            return true;
    }
    return false;
}
