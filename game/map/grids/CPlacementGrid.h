#pragma once

// A small rectangular array of cells unfolded over the fields round one field, so that places near
// it compare as (row, column) pairs. Rows follow the map's x axis (direction 2 is row + 1, 6 row - 1),
// columns its y axis (direction 0 is column + 1, 4 column - 1). Each cell holds its field and which
// of its four array neighbours a step reaches. The mission keeps one 16 x 16 grid in front of a
// field for placing actors; the grid borrows the platform manager. Main thread.

#include "animation/velk/SFieldId.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CPlatformMng;

struct SPlacementCell
{
    SFieldId field;
    // A step exists from the cell's field: [0] direction 0 (column + 1), [1] direction 2 (row + 1),
    // [2] direction 4 (column - 1), [3] direction 6 (row - 1).
    uint8_t links[4] = {0, 0, 0, 0};
    uint8_t filled = 0;
    uint8_t open = 1;   // may be used as a standing place
    float score = 0.0f;
};

class CPlacementGrid
{
public:
    static constexpr uint32_t MAX_SIZE = 256;

    // Lays the grid over the map so that the start field falls on the origin cell. Nothing but the
    // manager changes when the manager is missing, the origin lies outside the grid or the start
    // field is not set; sizes outside 1..256 are refused with a report.
    void Build(CPlatformMng* platforms, uint32_t rows, uint32_t columns, uint32_t originRow, uint32_t originColumn,
               const SFieldId& start);
    // Whether the straight line of cells from (a, b) to (c, d) follows existing links (and, with
    // requireOpen, passes only open cells; the end cell is not tested).
    bool IsLineOpen(uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool requireOpen) const;
    void Free();
    // Debug: a quad per cell with a field (green origin, blue open, red closed) and its four edges
    // (blue where linked, red where not). Immediate-mode GL.
    void Draw() const;

    bool HasCells() const { return !m_cells.empty(); }
    SPlacementCell& Cell(uint32_t row, uint32_t column) { return m_cells[size_t(row) * m_columns + column]; }
    const SPlacementCell& Cell(uint32_t row, uint32_t column) const { return m_cells[size_t(row) * m_columns + column]; }
    uint32_t GetRows() const { return m_rows; }
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetOriginRow() const { return m_originRow; }
    uint32_t GetOriginColumn() const { return m_originColumn; }
    int32_t GetDirection() const { return m_direction; }
    void SetDirection(int32_t direction) { m_direction = direction; }

private:
    void Fill(const SFieldId& field, uint32_t row, uint32_t column);

    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    std::vector<SPlacementCell> m_cells;   // row by row; empty before the first build
    uint32_t m_originRow = 0, m_originColumn = 0;
    int32_t m_direction = -1;
    CPlatformMng* m_platforms = nullptr;
};
