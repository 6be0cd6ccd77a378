// The placement grid: its depth-first fill over the map and its straight-line test.
#include "game/map/grids/CPlacementGrid.h"

#include "game/map/platforms/CPlatformMng.h"
#include "olk/LogFacility.h"

#include <cstdlib>

void CPlacementGrid::Build(CPlatformMng* platforms, uint32_t rows, uint32_t columns, uint32_t originRow,
                           uint32_t originColumn, const SFieldId& start)
{
    m_platforms = platforms;
    if (!platforms || !start.IsSet())
        return;
    if (rows < 1 || rows > MAX_SIZE || columns < 1 || columns > MAX_SIZE) {
        OLK_REPORT("placement grid of %u x %u cells refused (1 to %u each)\n", rows, columns, MAX_SIZE);
        return;
    }
    if (originRow >= rows || originColumn >= columns)
        return;
    // A new cell and a cleared one are the same state.
    m_cells.assign(size_t(rows) * columns, SPlacementCell{});
    m_rows = rows;
    m_columns = columns;
    m_originRow = originRow;
    m_originColumn = originColumn;
    Fill(start, originRow, originColumn);
}

void CPlacementGrid::Free()
{
    m_cells.clear();
    m_cells.shrink_to_fit();
}

void CPlacementGrid::Fill(const SFieldId& field, uint32_t row, uint32_t column)
{
    // Depth first with an explicit stack: each cell's four continuations are pushed in reverse so
    // that they come off in the order row - 1, row + 1, column + 1, column - 1, as a recursion would
    // take them. A continuation stands for "look at the link on this side, then maybe descend".
    struct Item
    {
        SFieldId field;
        uint32_t row, column;
        int side;   // -1: enter the cell; 0..3: the side step of the cell (row - 1, row + 1, column + 1, column - 1)
    };
    static constexpr int DIRECTION[4] = {6, 2, 0, 4};
    static constexpr int LINK[4] = {3, 1, 0, 2};
    static constexpr int DROW[4] = {-1, 1, 0, 0};
    static constexpr int DCOLUMN[4] = {0, 0, 1, -1};
    std::vector<Item> stack;
    stack.push_back({field, row, column, -1});
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        SPlacementCell& cell = Cell(item.row, item.column);
        if (item.side == -1) {
            if (cell.filled)
                continue;
            cell.filled = 1;
            cell.field = item.field;
            for (int side = 3; side >= 0; --side)
                stack.push_back({item.field, item.row, item.column, side});
            continue;
        }
        const int s = item.side;
        const int64_t r = int64_t(item.row) + DROW[s], c = int64_t(item.column) + DCOLUMN[s];
        // Links toward the outside of the grid are not looked up.
        if (r < 0 || r >= int64_t(m_rows) || c < 0 || c >= int64_t(m_columns))
            continue;
        SFieldId next;
        const bool linked = m_platforms->GetNeighbourField(item.field, DIRECTION[s], next);
        cell.links[LINK[s]] = linked ? 1 : 0;
        if (linked && !Cell(uint32_t(r), uint32_t(c)).filled && m_platforms->GetPlatformLadderSide(next) == 0)
            stack.push_back({next, uint32_t(r), uint32_t(c), -1});
    }
}

bool CPlacementGrid::IsLineOpen(uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool requireOpen) const
{
    if (m_cells.empty() || a >= m_rows || c >= m_rows || b >= m_columns || d >= m_columns)
        return false;
    if (a == c && b == d)
        return true;
    const int sr = c > a ? 1 : -1, sc = d > b ? 1 : -1;
    const int rowLink = sr > 0 ? 1 : 3, columnLink = sc > 0 ? 0 : 2;
    const int64_t dRows = std::llabs(int64_t(c) - int64_t(a)), dColumns = std::llabs(int64_t(d) - int64_t(b));
    const bool rowsDominate = dColumns < dRows;
    const float slope = rowsDominate ? float(dColumns) / float(dRows) : float(dRows) / float(dColumns);
    int64_t row = a, column = b;
    float acc = 0.0f;
    for (int n = 0; n < 10000 && (rowsDominate ? row != int64_t(c) : column != int64_t(d)); ++n) {
        if (row < 0 || row >= int64_t(m_rows) || column < 0 || column >= int64_t(m_columns))
            return false;
        const SPlacementCell& cell = Cell(uint32_t(row), uint32_t(column));
        if (requireOpen && !cell.open)
            return false;
        acc += slope;
        const int crossLink = rowsDominate ? columnLink : rowLink;
        const int mainLink = rowsDominate ? rowLink : columnLink;
        if (acc > 0.5f) {
            if (!cell.links[crossLink])
                return false;
            (rowsDominate ? column : row) += rowsDominate ? sc : sr;
            acc -= 1.0f;
        }
        // The main step reads the link of the cell the cross step reached.
        if (column < 0 || column >= int64_t(m_columns) || row < 0 || row >= int64_t(m_rows))
            return false;
        const SPlacementCell& from = Cell(uint32_t(row), uint32_t(column));
        if (!from.links[mainLink])
            return false;
        (rowsDominate ? row : column) += rowsDominate ? sr : sc;
    }
    return true;
}
