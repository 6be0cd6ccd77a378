#pragma once

// The vocabulary of the walkable map on top of the platform list: step directions, the per-field
// class words and search cells of a platform, footprint shapes and sorted field lists.
//
// Step directions 0..7 run clockwise from +y (0 +y, 2 +x, 4 -y, 6 -x, odd ones diagonal); -1 is
// none. Each platform turns a step direction into its grid direction by its orientation. Class
// words (one per footprint class 0..13): bits 0-7 allowed directions, 0x100 passable, 0x200 ladder,
// bits 12-17 the ceiling run. Main thread.

#include "animation/velk/SFieldId.h"
#include "game/map/platforms/PlatformCreator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPlatformMng;

constexpr int FOOTPRINT_CLASSES = 14;
constexpr uint32_t CLASS_PASSABLE = 0x100;
constexpr uint32_t CLASS_LADDER = 0x200;
// The search cell cost of a field not reached yet (and of an unbounded time); 0 = blocked.
constexpr uint32_t SEARCH_UNREACHED = 0xFFFFFFF;

// Grid offsets of the step directions.
constexpr int STEP_DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int STEP_DY[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline int OppositeDirection(int d) { return (d + 4) % 8; }

struct SFieldCell
{
    uint32_t classFlags[FOOTPRINT_CLASSES] = {};
};

struct SSearchCell
{
    uint32_t cost = SEARCH_UNREACHED;
    int32_t entryDir = -1;
    uint8_t standFlag = 0;
    float goalWeight = 0.0f;
    int32_t waitTime = 0;
    int32_t stepTime = 0;
    SFieldId parent;
};

class CPlatform;

class CPlatformGrid
{
public:
    CPlatformGrid(CPlatform* platform, int width, int height);

    SFieldCell& GetFieldCell(int x, int y) { return fieldCells[size_t(y * width + x)]; }
    const SFieldCell& GetFieldCell(int x, int y) const { return fieldCells[size_t(y * width + x)]; }
    void SetClassWord(int x, int y, int footprintClass, uint32_t value)
    {
        GetFieldCell(x, y).classFlags[footprintClass] = value;
    }
    SSearchCell& GetSearchCell(int x, int y) { return searchCells[size_t(y * width + x)]; }
    void ResetSearchCells();
    void ResetSearchCosts();

    CPlatform* platform = nullptr;
    int width = 0;
    int height = 0;
    std::vector<SSearchCell> searchCells;
    std::vector<SFieldCell> fieldCells;
};

class CPlatform
{
public:
    CPlatform() = default;
    void Init(int id, CPlatformMng* manager, SPlatformDef* def);
    void CopyFrom(const CPlatform& other);

    bool IsInUse() const { return def && def->passable != 0; }
    // Field coordinates are the caller's to check.
    bool IsFieldOpen(const SFieldId& field) const { return def->IsFieldOpen(field.y * def->width + field.x); }
    // The step from a field of this platform in a step direction, inside the grid or through the
    // side or diagonal links; out is written only on success (not at all for direction -1). A step
    // inside the grid is answered here; one that leaves it from the neighbour table the manager
    // keeps in step with the links (or, for a field outside the grid, from the links themselves).
    bool GetNeighbour(const SFieldId& field, int direction, SFieldId& out) const
    {
        if (unsigned(direction) >= 8u)
            return direction == -1;
        const int nx = field.x + m_stepX[direction], ny = field.y + m_stepY[direction];
        if (unsigned(nx) < unsigned(m_width) && unsigned(ny) < unsigned(m_height)) {
            out = SFieldId{field.pId, nx, ny};   // the caller's own number: no load on the walk's chain
            return true;
        }
        // A field of the grid leaving it: the answer of its links, read from the neighbour table.
        if (m_steps && unsigned(field.x) < unsigned(m_width) && unsigned(field.y) < unsigned(m_height)) {
            const SStepTarget target =
                m_steps[size_t(unsigned(field.y)) * unsigned(m_width) + unsigned(field.x)].to[unsigned(direction)];
            if (target.pId < 0)
                return false;
            out.pId = target.pId;
            out.x = target.x;
            out.y = target.y;
            return true;
        }
        // The coordinates go as numbers and the answer comes back in registers, so that a caller's
        // walk never has to pass its fields through memory.
        const SFieldStep across = StepAcross(field.x, field.y, direction);
        if (across.ok) {
            out.pId = across.field.pId;
            out.x = across.field.x;
            out.y = across.field.y;
        }
        return across.ok != 0;
    }

    // Fills the neighbour table from the links as they stand now: the manager calls it when the
    // platforms are set up and again after fields or links changed. A platform without a
    // definition, or one whose steps lead to coordinates beyond 16 bits, keeps none and answers
    // from the links directly.
    void BuildSteps();
    size_t GetStepTableSize() const { return m_steps ? size_t(m_width) * size_t(m_height) * sizeof(SFieldSteps) : 0; }

    // The grid size taken at set-up (0 x 0 without a definition) and the grid offset of a step in
    // direction 0..7 by the platform's orientation.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetStepX(int direction) const { return m_stepX[direction & 7]; }
    int GetStepY(int direction) const { return m_stepY[direction & 7]; }

    int id = -1;
    std::unique_ptr<CPlatformGrid> grid;
    CPlatformMng* manager = nullptr;
    SPlatformDef* def = nullptr;
    int mark = 0;

private:
    // A step's answer: 16 bytes, returned in two registers.
    struct SFieldStep
    {
        SFieldId field;
        int32_t ok = 0;
    };
    // A step in direction 0..7 that leaves the grid: through the side or diagonal links.
    SFieldStep StepAcross(int x, int y, int direction) const;
    // One entry of the neighbour table: the field a step reaches, pId -1 for none.
    struct SStepTarget
    {
        int32_t pId = -1;
        uint16_t x = 0;
        uint16_t y = 0;
    };
    // The neighbour table: per field (row by row) the eight step directions' targets, one cache
    // line a field. Null until built (and for the platforms that keep none).
    struct alignas(64) SFieldSteps
    {
        SStepTarget to[8];
    };
    std::unique_ptr<SFieldSteps[]> m_steps;
    void CacheSteps();

    // The grid size and the grid offsets of the eight step directions by the platform's
    // orientation, taken at Init (a platform's size, axis and side do not change while the manager
    // holds it; its grids are made to that size). 0 x 0 without a definition.
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint64_t m_widthReciprocal = 0;   // turns a field index into its row without a division
    int8_t m_stepX[8] = {};
    int8_t m_stepY[8] = {};
    // The link array a step in direction d reads when it leaves the grid across side s, at
    // [d * 4 + s]: the side's links for a straight step, else its diagonal set A or B by the way the
    // step turns (fixed by the direction's offsets). So the step across needs no branch on the
    // direction or the side. Null without a definition.
    const LinkArray* m_crossLinks[32] = {};
};

// A footprint shape: a grid of '0' (empty) and '1' (covered) cells with its main cell and the
// opposite main cell, and its collision circles.
struct SCircle
{
    Vector3 dist_from_main{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

class CShape
{
public:
    CShape() = default;
    // grid: width * height character codes row by row from the top; '2' marks the main cell and
    // '3' the opposite main cell (both stored as '1'). A grid without '2' gets the main cell (0, 0)
    // and a logged report.
    CShape(int width, int height, const char* grid);
    CShape(int width, int height, const char* grid, float radius);

    void AddCircle(float a, float b, float radius);
    Vector3 GetCenterOffset(int ladderSide) const;
    // A shape with a size of at least 1 and a mask of width * height cells.
    bool IsUsable() const
    {
        return width >= 1 && height >= 1 && int64_t(width) * height == int64_t(mask.size());
    }
    int Cell(int cx, int cy) const { return mask[size_t(cy * width + cx)]; }

    int width = 0;
    int height = 0;
    std::vector<int32_t> mask;
    int mainX = 0, mainY = 0;
    int opMainX = 0, opMainY = 0;
    bool simple = false;
    std::vector<SCircle> circles;
};

// The fourteen footprint shapes of the unit manager: 2 x 2 blocks built into the class table.
std::vector<CShape> MakeFootprintShapes();

// Sorted field lists: by pId, then y, then x, without duplicates.
const SFieldId* FindField(const std::vector<SFieldId>& list, const SFieldId& field);
void InsertSorted(std::vector<SFieldId>& list, const SFieldId& field);
