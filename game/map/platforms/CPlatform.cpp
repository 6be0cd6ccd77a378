// Platform records with their cell grids, the step between fields, footprint shapes and sorted
// field lists.
#include "game/map/platforms/CPlatform.h"

#include "game/map/platforms/CPlatformMng.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>

// --- cell grids ------------------------------------------------------------------------------------

CPlatformGrid::CPlatformGrid(CPlatform* owner, int w, int h)
    : platform(owner), width(std::max(w, 0)), height(std::max(h, 0)),
      searchCells(size_t(width) * size_t(height)), fieldCells(size_t(width) * size_t(height))
{
}

// Restores whole cells, parents and times included, whereas ResetSearchCosts touches the cost
// alone and leaves the earlier parents in place.
void CPlatformGrid::ResetSearchCells()
{
    std::fill(searchCells.begin(), searchCells.end(), SSearchCell{});
}

void CPlatformGrid::ResetSearchCosts()
{
    for (SSearchCell& cell : searchCells)
        cell.cost = SEARCH_UNREACHED;
}

// --- platforms -------------------------------------------------------------------------------------

void CPlatform::Init(int newId, CPlatformMng* owner, SPlatformDef* definition)
{
    id = newId;
    manager = owner;
    def = definition;
    mark = 0;
    grid = std::make_unique<CPlatformGrid>(this, def ? def->width : 0, def ? def->height : 0);
    // Reads def, so it follows the assignment above. Until BuildSteps runs again, GetNeighbour
    // answers steps that leave the grid from the links.
    CacheSteps();
    m_steps.reset();
}

void CPlatform::CopyFrom(const CPlatform& other)
{
    id = other.id;
    manager = other.manager;
    def = other.def;
    mark = other.mark;
    // Comes before the table copy, which takes its number of entries from the size cached here.
    // The definition and manager are shared with the other platform, while the table and grid are
    // duplicated.
    CacheSteps();
    m_steps.reset();
    if (other.m_steps) {
        const size_t fields = size_t(m_width) * size_t(m_height);
        m_steps = std::make_unique<SFieldSteps[]>(fields);
        std::copy(other.m_steps.get(), other.m_steps.get() + fields, m_steps.get());
    }
    if (other.grid) {
        grid = std::make_unique<CPlatformGrid>(*other.grid);
        // The copied grid still names the other platform as its owner.
        grid->platform = this;
    } else {
        grid.reset();
    }
}

namespace {

// Grid direction of a step direction, by the platform's orientation.
int GridDirection(const SPlatformDef& def, int d)
{
    // The three tables are (4 - d), (2 - d) and (2 + d) modulo 8, so each one mirrors or turns the
    // compass. Straight directions stay straight, diagonals stay diagonal and opposites stay
    // opposite; CacheSteps and the footprint offsets in CPlatformMng depend on that.
    static constexpr int WALL_Y_CLEAR[8] = {4, 3, 2, 1, 0, 7, 6, 5};
    static constexpr int WALL_X_SET[8] = {2, 1, 0, 7, 6, 5, 4, 3};
    static constexpr int WALL_X_CLEAR[8] = {2, 3, 4, 5, 6, 7, 0, 1};
    if (def.axis == 2)
        return d;
    if (def.axis == 1)
        return def.planeMinus ? d : WALL_Y_CLEAR[d];
    return def.planeMinus ? WALL_X_SET[d] : WALL_X_CLEAR[d];
}

}   // namespace

void CPlatform::CacheSteps()
{
    m_width = def ? def->width : 0;
    m_height = def ? def->height : 0;
    // ceil(2^64 / width): n * it / 2^64, truncated, is n / width for every 32-bit n (width 1 is
    // handled apart, its reciprocal does not fit).
    m_widthReciprocal = m_width > 1 ? ~uint64_t(0) / uint64_t(m_width) + 1 : 0;
    for (int d = 0; d < 8; ++d) {
        // Without a definition the directions are taken unturned and the size is 0 x 0, so no step
        // counts as inside the grid.
        const int g = def ? GridDirection(*def, d) : d;
        m_stepX[d] = int8_t(STEP_DX[g]);
        m_stepY[d] = int8_t(STEP_DY[g]);
        for (int side = 0; side < 4; ++side) {
            if (!def) {
                m_crossLinks[d * 4 + side] = nullptr;
                continue;
            }
            // A diagonal step takes set A when it moves, along the side it crosses, toward the
            // side (s + 3) mod 4: toward x - 1 across side 0, y - 1 across 1, x + 1 across 2,
            // y + 1 across 3.
            bool setA;
            // On a platform of axis 2, direction 3 moves by (1, -1); leaving across side 1 its y
            // falls, so it takes set A. Direction 1 moves by (1, 1) and takes set B there.
            switch (side) {
            case 0: setA = m_stepX[d] < 0; break;
            case 1: setA = m_stepY[d] < 0; break;
            case 2: setA = m_stepX[d] > 0; break;
            default: setA = m_stepY[d] > 0; break;
            }
            // Keeps the address of the definition's array, not a copy. Changed links are seen at
            // once by StepAcross, but the definition has to stay at its address.
            m_crossLinks[d * 4 + side] =
                (d & 1) == 0 ? &def->sideLinks[side] : setA ? &def->diagLinksA[side] : &def->diagLinksB[side];
        }
    }
}

CPlatform::SFieldStep CPlatform::StepAcross(int x, int y, int d) const
{
    SFieldStep none;
    if (d < 0 || d > 7 || !def)
        return none;
    const int nx = x + m_stepX[d], ny = y + m_stepY[d];
    // The side left: 3 or 1 when the column leaves the grid, else 0 or 2 (chosen without branches:
    // the direction is anybody's guess on a walk).
    const bool columnOut = unsigned(nx) >= unsigned(m_width);
    // The column decides when a diagonal leaves through a corner: on a 4 x 3 grid, (3, 0) moving
    // by (1, -1) gives side 1 and position 0, its row.
    const int side = columnOut ? (nx < 0 ? 3 : 1) : (ny < 0 ? 0 : 2);
    const int position = columnOut ? y : x;
    const LinkArray* links = m_crossLinks[d * 4 + side];
    if (position < 0 || size_t(position) >= links->size())
        return none;
    const SFieldLink& link = (*links)[size_t(position)];
    if (!link.passable || link.platform == -1 || !manager)
        return none;
    const CPlatform* target = manager->GetPlatform(link.platform);
    // The cached size is the definition's (0 x 0 without one).
    if (!target || target->m_width <= 0 || link.field < 0 || link.field >= target->m_width * target->m_height)
        return none;
    const uint32_t n = uint32_t(link.field), w = uint32_t(target->m_width);
    // On a target 3 wide, field 7 gives row 2 and column 7 - 2 * 3 = 1. The product needs 128 bits
    // because the reciprocal alone can fill 64.
    const uint32_t row = w == 1 ? n : uint32_t((unsigned __int128)n * target->m_widthReciprocal >> 64);
    return SFieldStep{SFieldId{link.platform, int(n - row * w), int(row)}, 1};
}

// Reads the cached size of each platform its links lead to, so the platforms have to be
// initialised before the first call. The table is filled aside and handed over only when complete;
// an early return leaves none.
void CPlatform::BuildSteps()
{
    m_steps.reset();
    if (!def || m_width <= 0 || m_height <= 0)
        return;
    const size_t fields = size_t(m_width) * size_t(m_height);
    auto table = std::make_unique<SFieldSteps[]>(fields);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            SFieldSteps& entry = table[size_t(y) * size_t(m_width) + size_t(x)];
            for (int d = 0; d < 8; ++d) {
                const int nx = x + m_stepX[d], ny = y + m_stepY[d];
                SFieldId to{id, nx, ny};
                if (unsigned(nx) >= unsigned(m_width) || unsigned(ny) >= unsigned(m_height)) {
                    const SFieldStep across = StepAcross(x, y, d);
                    if (!across.ok)
                        continue;   // the entry stays "none"
                    to = across.field;
                }
                if (to.x > 0xFFFF || to.y > 0xFFFF)
                    return;   // too wide for an entry: this platform answers from its links
                entry.to[d] = SStepTarget{to.pId, uint16_t(to.x), uint16_t(to.y)};
            }
        }
    m_steps = std::move(table);
}

// --- shapes ----------------------------------------------------------------------------------------

CShape::CShape(int w, int h, const char* grid)
{
    // A refused shape stays 0 x 0 with an empty mask, which IsUsable reports as false.
    if (w < 1 || h < 1 || !grid) {
        OLK_REPORT("footprint shape of %d x %d cells has no cells\n", w, h);
        return;
    }
    width = w;
    height = h;
    mask.assign(size_t(w) * size_t(h), '0');
    bool main = false, opposite = false;
    for (int i = 0; i < w * h; ++i) {
        int c = static_cast<unsigned char>(grid[i]);
        // The index runs row by row: in the 2 x 2 grid "2113" the main cell is (0, 0) and index 3
        // puts the opposite main cell at (1, 1). Both become '1' so that a flood treats them like
        // the other covered cells.
        if (c == '2' || c == '3') {
            (c == '2' ? mainX : opMainX) = i % w;
            (c == '2' ? mainY : opMainY) = i / w;
            (c == '2' ? main : opposite) = true;
            c = '1';
        }
        mask[size_t(i)] = c;
    }
    if (!main) {
        OLK_REPORT("footprint shape without a main cell; using (0, 0)\n");
        mainX = mainY = 0;
    }
    // Without a '3' both anchors coincide, and a fill from either one starts at the main cell.
    if (!opposite) {
        opMainX = mainX;
        opMainY = mainY;
    }
}

CShape::CShape(int w, int h, const char* grid, float radius) : CShape(w, h, grid)
{
    SCircle circle;
    // Centres the circle on the block. For 2 x 2 with main cell (0, 0), (1 - 0 - 0.5) * 50 = 25
    // gives the offset (25, -25). Rows count downward while y counts upward, hence the minus sign.
    circle.dist_from_main.Set((float(width) / 2 - float(mainX) - 0.5f) * 50.0f,
                              -(float(height) / 2 - float(mainY) - 0.5f) * 50.0f, 0.0f);
    circle.radius = radius;
    circles.push_back(circle);
}

void CShape::AddCircle(float a, float b, float radius)
{
    SCircle circle;
    // a and b are in cells, to the right of and below the main cell; 0.5 and 0.5 give (25, -25).
    circle.dist_from_main.Set(a * 50.0f, -b * 50.0f, 0.0f);
    circle.radius = radius;
    circles.push_back(circle);
}

Vector3 CShape::GetCenterOffset(int ladderSide) const
{
    // Equals the circle offset of a one-circle shape: 25 and -25 for a 2 x 2 block. On a ladder
    // only the column part is used, laid along y for sides 1 and 2 and along x for sides 3 and 4;
    // the row part is dropped.
    const float x = (float(width) * 0.5f - float(mainX)) * 50.0f - 25.0f;
    const float y = -((float(height) * 0.5f - float(mainY)) * 50.0f - 25.0f);
    switch (ladderSide) {
    case 1:
    case 2: return Vector3(0.0f, -x, 0.0f);
    case 3:
    case 4: return Vector3(x, 0.0f, 0.0f);
    default: return Vector3(x, y, 0.0f);
    }
}

std::vector<CShape> MakeFootprintShapes()
{
    std::vector<CShape> shapes;
    shapes.reserve(FOOTPRINT_CLASSES);
    // The position in this list is the footprint class, so the order is fixed. Classes 6 to 13 are
    // the eight shapes of the table below, one per direction, as GetPivotField computes the class
    // as direction + 6.
    shapes.emplace_back(2, 2, "2113", 49.0f);
    shapes.emplace_back(3, 3, "111121111", 74.0f);
    shapes.emplace_back(4, 4, "0110121111310110", 99.0f);
    std::string big(81, '1');
    // Index 40 is column 4 of row 4, the centre of the 9 x 9 block.
    big[4 * 9 + 4] = '2';
    shapes.emplace_back(9, 9, big.c_str(), 224.0f);
    shapes.emplace_back(2, 2, "2113", 49.0f);
    shapes.emplace_back(2, 2, "2113", 49.0f);
    struct Prone
    {
        int w, h;
        const char* grid;
        float a0, b0, a1, b1;
    };
    static constexpr Prone PRONE[8] = {
        {2, 4, "21111300", 0.5f, 0.5f, 0.5f, 2.0f},
        {4, 4, "0021011103100000", 0.5f, 0.5f, -0.5f, 1.5f},
        {4, 2, "01210131", 0.5f, 0.5f, -0.5f, 0.0f},
        {4, 4, "0000011001210011", 0.5f, 0.5f, -0.5f, -0.5f},
        {2, 4, "00112311", 0.5f, 0.5f, 0.5f, -1.0f},
        {4, 4, "0000011021301100", 0.5f, 0.5f, 1.5f, -0.5f},
        {4, 2, "21101130", 0.5f, 0.5f, 2.0f, 0.5f},
        {4, 4, "2100111001300000", 0.5f, 0.5f, 1.5f, 1.5f},
    };
    for (const Prone& p : PRONE) {
        CShape& shape = shapes.emplace_back(p.w, p.h, p.grid);
        shape.AddCircle(p.a0, p.b0, 49.0f);
        shape.AddCircle(p.a1, p.b1, 49.0f);
    }
    return shapes;
}

// --- sorted field lists ----------------------------------------------------------------------------

const SFieldId* FindField(const std::vector<SFieldId>& list, const SFieldId& field)
{
    // The binary search needs a sorted list. The pointer returned goes into the list and is lost
    // when the list grows or shrinks.
    const auto it = std::lower_bound(list.begin(), list.end(), field);
    return it != list.end() && *it == field ? &*it : nullptr;
}

void InsertSorted(std::vector<SFieldId>& list, const SFieldId& field)
{
    // Adds a second entry if the field is already there; callers that want none test with
    // FindField first.
    list.insert(std::upper_bound(list.begin(), list.end(), field), field);
}
