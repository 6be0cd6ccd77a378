// The platform manager: field queries, footprints and the per-class flag words.
#include "game/map/platforms/CPlatformMng.h"

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/TactUtils.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

// Answers questions about single fields, finds the fields a footprint covers, and computes the
// class words that tell where each footprint can stand and move. Footprints are walked step by
// step from an anchor field, with stored plans and kept lists to shorten the walk. Class words are
// built from those footprints, and ladder and passability queries read them back, so they are
// meaningful only after ComputeAllFieldFlags. Changed links call for BuildSteps before the next
// query. Many const methods share scratch buffers, so results in them last only until the next
// such call.
const Vector3 CPlatformMng::INVALID_POSITION(-15000000.0f, -15000000.0f, -15000000.0f);

namespace {

// Maps with more fields than this keep no footprints; all kept footprints together hold at most
// MAX_KEPT_FOOTPRINT_FIELDS fields (12 bytes each), after which new ones are found every time.
constexpr uint64_t MAX_NUMBERED_FIELDS = uint64_t(1) << 24;
constexpr size_t MAX_KEPT_FOOTPRINT_FIELDS = size_t(1) << 20;

constexpr uint32_t CEILING_RUN_MASK = 0xFF3FF;
// Differs from the mask above by dropping bits 0 to 7, so the words of classes 6 to 13 carry no
// allowed directions.
constexpr uint32_t PRONE_MASK = 0xFF300;

uint32_t CeilingRun(int k)
{
    // A height of 3 gives 0x7000 and 6 gives 0x3F000. As the bits are filled from the bottom, the
    // AND of two runs is the run of the lower ceiling, which is how ComputeClassWord joins blocks.
    return k > 0 ? ((1u << k) - 1u) << 12 : 0u;
}

int LadderSideOf(const SPlatformDef& def)
{
    // Sides 1 and 2 belong to axis 0, 3 and 4 to axis 1. A ladder platform of another axis counts
    // as no ladder.
    if (!def.ladder)
        return 0;
    if (def.axis == 0)
        return def.planeMinus ? 1 : 2;
    if (def.axis == 1)
        return def.planeMinus ? 3 : 4;
    return 0;
}

}   // namespace

// --- life cycle and reports ------------------------------------------------------------------------

CPlatformMng::CPlatformMng(CTactGame* game, std::unique_ptr<PlatformCreator> creator)
    : CTactMngBase(game), m_creator(creator ? std::move(creator) : std::make_unique<PlatformCreator>())
{
    m_scratch.reserve(64);
    m_platformCount = unsigned(std::max(m_creator->Count(), 0));
    // One block of fixed size: the pointers collected in m_platforms stay good for the manager's
    // life. Each platform also points at its definition inside the creator.
    m_platformBlock = std::make_unique<CPlatform[]>(m_platformCount);
    m_platforms.reserve(m_platformCount);
    for (unsigned i = 0; i < m_platformCount; ++i) {
        CPlatform& platform = m_platformBlock[i];
        platform.Init(int(i), this, &m_creator->Platform(int(i)));
        m_platforms.push_back(&platform);
    }
    // Field numbers across the map for the kept footprints (none on a map too large to number).
    uint64_t total = 0;
    m_fieldBase.resize(m_platformCount);
    for (unsigned i = 0; i < m_platformCount; ++i) {
        // Each platform's fields are numbered after those of the platforms before it: sizes 4 x 3
        // and 5 x 2 give bases 0 and 12 and a total of 22. A total of 0 with no bases tells Fill
        // to keep no footprints.
        m_fieldBase[i] = uint32_t(total);
        total += uint64_t(m_platformBlock[i].GetWidth()) * uint64_t(m_platformBlock[i].GetHeight());
        if (total > MAX_NUMBERED_FIELDS) {
            total = 0;
            m_fieldBase.clear();
            break;
        }
    }
    m_fieldTotal = uint32_t(total);
    // Runs after the loop above because a step over a link reads the cached size of the target
    // platform, which may come later in the list.
    BuildSteps();
    CTactScene* active = game ? game->GetActiveScene() : nullptr;
    UScene* scene = active ? active->GetScene() : nullptr;
    if (!scene)
        return;
    const std::vector<Vector3>& lines = m_creator->debugLines;
    const size_t pairs = lines.size() / 2;   // an unpaired last point is left out
    for (size_t k = 0; k < pairs; ++k) {
        Vector3 colour(1.0f, 1.0f, 1.0f);
        HueRampColor(colour, 0.0f, float(pairs), float(k));
        scene->AddDebugPoint(lines[2 * k], colour.x, colour.y, colour.z, 5000);
        scene->AddDebugLine(lines[2 * k], lines[2 * k + 1], colour.x, colour.y, colour.z, 5000);
    }
}

CPlatformMng::CPlatformMng() : m_creator(std::make_unique<PlatformCreator>())
{
    m_scratch.reserve(64);
}

CPlatformMng::~CPlatformMng()
{
    // Taken down from the users to the used: the pointers, the platforms they point at, then the
    // creator whose definitions the platforms refer to.
    m_platforms.clear();
    m_platformCount = 0;
    m_platformBlock.reset();
    m_creator.reset();
}

MemoryUsageReport& CPlatformMng::ReportMemory(MemoryUsageReport& report) const
{
    CTactMngBase::ReportMemory(report);
    report.Add(uint32_t(sizeof(CPlatformMng) + m_platforms.capacity() * sizeof(void*)), "PlatformMng");
    return m_creator->ReportMemory(report);
}

int CPlatformMng::GetMemorySize() const
{
    int64_t size = sizeof(CPlatformMng);
    for (const auto& p : m_platforms) {
        size += int64_t(sizeof(CPlatform) + sizeof(CPlatformGrid) + p->GetStepTableSize());
        if (p->grid)
            size += int64_t(p->grid->searchCells.size() * sizeof(SSearchCell) +
                            p->grid->fieldCells.size() * sizeof(SFieldCell));
    }
    size += int64_t(m_fieldBase.size() * sizeof(uint32_t));
    for (const FootprintCache& cache : m_footprintCache)
        size += int64_t(cache.start.size() * sizeof(uint32_t) + cache.length.size() * sizeof(uint16_t) +
                        cache.pool.size() * sizeof(SFieldId));
    return int(size + m_creator->GetMemorySize());
}

std::string CPlatformMng::GetMemoryText(int indent) const
{
    char line[64];
    std::snprintf(line, sizeof line, "%*sPlatMng: %d\n", std::max(indent, 0), "", GetMemorySize());
    return line + m_creator->GetMemoryText(indent + 1);
}

void CPlatformMng::BuildSteps() const
{
    // Const because queries call it on demand when the links are marked stale. The kept footprints
    // were found over the old links and are dropped; the fill plans depend on the shapes alone and
    // stay.
    m_stepsStale = false;
    for (unsigned i = 0; i < m_platformCount; ++i)
        m_platformBlock[i].BuildSteps();
    m_stepsReadyCount = m_platformCount;
    for (size_t key = 0; key < m_footprintCache.size(); ++key)
        DropFootprintCache(key);
}

CPlatformMng::SStaleStep CPlatformMng::GetNeighbourFieldWhenStale(int pId, int x, int y, int d) const
{
    if (m_stepsStale)
        BuildSteps();
    SStaleStep step;
    const CPlatform* platform = GetPlatform(pId);
    // ok is 0 for no step, 1 when the field was written, and 2 for direction -1, which succeeds
    // without writing a field.
    if (platform && platform->GetNeighbour(SFieldId{pId, x, y}, d, step.field))
        step.ok = d == -1 ? 2 : 1;
    return step;
}

void CPlatformMng::DropFootprintCache(size_t key) const
{
    if (key >= m_footprintCache.size())
        return;
    FootprintCache& cache = m_footprintCache[key];
    // Gives the list's share back to the common limit before clearing it. The empty start table
    // left behind makes Fill size it again on next use.
    m_footprintCacheFields -= cache.pool.size();
    cache = FootprintCache{};
}

// --- basic access ----------------------------------------------------------------------------------

uint32_t CPlatformMng::GetClassWord(const SFieldId& field, int footprintClass) const
{
    // A word of 0 stands for a bad class or field too, so callers see it as neither passable nor a
    // ladder.
    if (footprintClass < 0 || footprintClass >= FOOTPRINT_CLASSES || !IsValidField(field))
        return 0;
    return GetPlatform(field.pId)->grid->GetFieldCell(field.x, field.y).classFlags[footprintClass];
}

bool CPlatformMng::IsPassable(const SFieldId& field, int footprintClass, uint32_t mask) const
{
    const uint32_t word = GetClassWord(field, footprintClass);
    // One common bit is enough: the mask 0x3000 accepts a word that has only 0x1000. A mask of 0
    // is refused.
    return (word & CLASS_PASSABLE) && (word & mask);
}

bool CPlatformMng::IsValidField(const SFieldId& field) const
{
    const CPlatform* platform = GetPlatform(field.pId);
    return platform && platform->def && field.x >= 0 && field.x < platform->def->width && field.y >= 0 &&
           field.y < platform->def->height;
}

bool CPlatformMng::CellToField(int platform, int x, int y, SFieldId& out) const
{
    SFieldId field;
    field.pId = platform;
    field.x = x;
    field.y = y;
    if (!IsValidField(field)) {
        out = SFieldId();
        return false;
    }
    out = field;
    return true;
}

bool CPlatformMng::IsFieldOpen(const SFieldId& field) const
{
    // The coordinates are checked too: the open test reads the field's own passability byte.
    return IsValidField(field) && GetPlatform(field.pId)->IsFieldOpen(field);
}

SSearchCell* CPlatformMng::GetSearchCell(const SFieldId& field, int* mark)
{
    // On failure mark is left as it was. On success the pointer leads into the platform's grid,
    // and writing through it changes the search state.
    if (!IsValidField(field))
        return nullptr;
    CPlatform* platform = GetPlatform(field.pId);
    if (mark)
        *mark = platform->mark;
    return &platform->grid->GetSearchCell(field.x, field.y);
}

bool CPlatformMng::CanMoveInDirection(const SFieldId& field, int footprintClass, uint32_t heightBit, int d) const
{
    const uint32_t word = GetClassWord(field, footprintClass);
    // The range test precedes the shift, so direction -1 is refused and does not reach a shift by
    // a negative count.
    return d >= 0 && d < 8 && (word & (1u << d)) && (word & heightBit);
}

void CPlatformMng::ResetSearchCells()
{
    for (auto& p : m_platforms)
        p->grid->ResetSearchCells();
}

void CPlatformMng::ResetSearchCosts()
{
    for (auto& p : m_platforms)
        p->grid->ResetSearchCosts();
}

void CPlatformMng::SetSearchCellCosts(const std::vector<SFieldId>& fields, uint32_t value)
{
    for (const SFieldId& field : fields)
        if (SSearchCell* cell = GetSearchCell(field, nullptr))
            cell->cost = value;
}

// --- positions -------------------------------------------------------------------------------------

Vector3 CPlatformMng::GetFieldPosition(const SFieldId& field) const
{
    // Returns a far-off point instead of reporting failure; the overload with an out parameter
    // returns false in this case.
    if (!IsValidField(field))
        return INVALID_POSITION;
    return m_creator->GetFieldPosition(field.pId, field.y * GetPlatform(field.pId)->def->width + field.x);
}

bool CPlatformMng::GetFieldAtPosition(const Vector3& point, SFieldId& out) const
{
    SFieldPair pair;
    if (!m_creator->FindField(point, pair) || !GetPlatform(pair.platform)) {
        out = SFieldId{};
        return false;
    }
    const int w = m_creator->Platform(pair.platform).width;
    // Undoes the row by row index: on a platform 5 wide, field 13 is x = 3, y = 2.
    out = SFieldId{pair.platform, pair.field % w, pair.field / w};
    return true;
}

bool CPlatformMng::FieldFromIndex(int platform, int index, SFieldId& out) const
{
    const CPlatform* p = GetPlatform(platform);
    if (!p || index < 0)
        return false;
    // An index past the last row is caught by the validity test below, after out has been written.
    out = SFieldId{platform, index % p->def->width, index / p->def->width};
    return IsValidField(out);
}

Vector3 CPlatformMng::GetFootprintWorldPoint(const SFieldId& field, int footprintClass) const
{
    // The ladder side comes from the class word, so the result on a ladder depends on the flags
    // having been computed. Without a usable shape the bare position of the field is returned.
    if (!field.IsSet() || !IsValidField(field))
        return INVALID_POSITION;
    Vector3 position = GetFieldPosition(field);
    if (const CShape* shape = GetShape(footprintClass); shape && shape->IsUsable())
        position.AddAssign(shape->GetCenterOffset(GetLadderSide(field, footprintClass)));
    return position;
}

// --- steps -----------------------------------------------------------------------------------------

bool CPlatformMng::GetFieldAtDistance(const SFieldId& field, int d, int count, SFieldId& out) const
{
    if (count == 0) {
        out = field;
        return true;
    }
    if (count == 1)
        return GetNeighbourField(field, d, out);
    // Works on a copy, so out may be the same object as field, as ComputeClassWord passes it. When
    // a later step fails, out is the last field reached; when the first one fails, it is unset.
    SFieldId current = field;
    for (int i = 0; i < count; ++i) {
        SFieldId next;
        if (!GetNeighbourField(current, d, next)) {
            out = i == 0 ? SFieldId{} : current;
            return false;
        }
        current = next;
    }
    out = current;
    return true;
}

bool CPlatformMng::GetNeighbourOrDetour(const SFieldId& field, int d, SFieldId& out) const
{
    if (GetNeighbourField(field, d, out))
        return true;
    if (d & 1)
        return false;
    // For direction 0 the first route steps 6, 0, 2 and the second 2, 0, 6: aside, ahead and back
    // into line. Diagonals have no detour. A failed route can leave out at the field where it
    // broke off.
    auto route = [&](int first, int second, int third) {
        SFieldId at = field;
        for (int step : {first, d, third}) {
            (void)second;
            SFieldId next;
            if (!GetNeighbourField(at, step, next))
                return false;
            at = next;
            out = at;
        }
        return true;
    };
    // Both routes start again from the field itself.
    if (route((d + 6) % 8, d, (d + 2) % 8))
        return true;
    return route((d + 2) % 8, d, (d + 6) % 8);
}

bool CPlatformMng::HasOpenRun(const SFieldId& field, int d, SFieldId& out) const
{
    // Follows at most 20 steps and wants at least 5. Only the existence of neighbours counts, not
    // whether the fields are open, and out ends on the farthest field reached.
    out = field;
    int steps = 0;
    while (steps < 20) {
        SFieldId next;
        if (!GetNeighbourField(out, d, next))
            break;
        out = next;
        ++steps;
    }
    return IsValidField(out) && steps > 4;
}

bool CPlatformMng::WalkToLadder(const SFieldId& field, int d, SFieldId& out) const
{
    if (!field.IsSet())
        return false;
    out = field;
    // The starting field is tested first, so a walk may end where it began. The bound ends walks
    // on links that lead round in a circle.
    for (int steps = 0; steps < 100000; ++steps) {
        const CPlatform* p = GetPlatform(out.pId);
        if (p && p->def->ladder && (p->def->axis == 0 || p->def->axis == 1))
            return true;
        SFieldId next;
        if (!GetNeighbourField(out, d, next))
            return false;
        out = next;
    }
    // A walk this long never reached a ladder.
    return false;
}

SFieldId CPlatformMng::FindCornerField(const std::vector<SFieldId>& list) const
{
    // Looks for the end of a diagonal: the neighbour in direction 3 is in the list and the one in
    // direction 7 is not. For the block (0, 0) to (1, 1) on a platform of axis 2 that is (0, 1),
    // since (1, 0) is listed and (-1, 2) is not. Failing that, the first entry is returned.
    for (const SFieldId& field : list) {
        SFieldId diagonal;
        if (!GetPlatform(field.pId) || !GetNeighbourField(field, 3, diagonal))
            continue;
        if (std::find(list.begin(), list.end(), diagonal) == list.end())
            continue;
        SFieldId other;
        if (!GetNeighbourField(field, 7, other) || std::find(list.begin(), list.end(), other) == list.end())
            return field;
    }
    return list.empty() ? SFieldId{} : list.front();
}

// --- footprints ------------------------------------------------------------------------------------

namespace {

// The four continuations of a visited cell, pushed so that they come off in the order
// right (2), left (6), down (4), up (0). A cell outside the grid or no longer of value v is left
// out at once: marks only accumulate, so it would be passed over when its turn came anyway.
template <typename Item>
void PushContinuations(std::vector<Item>& stack, const std::vector<int32_t>& mask, int width, int height, int32_t v,
                       int cx, int cy, const SFieldId& field)
{
    auto push = [&](int x, int y, int d) {
        if (x >= 0 && x < width && y >= 0 && y < height && mask[size_t(y * width + x)] == v)
            stack.push_back({x, y, field, d});
    };
    // Mask rows run downward while direction 0 is +y, so the row above is reached by step 0 and
    // the row below by step 4.
    push(cx, cy - 1, 0);
    push(cx, cy + 1, 4);
    push(cx - 1, cy, 6);
    push(cx + 1, cy, 2);
}

// The flood of a shape's cells from an anchor: each cell of the anchor's value is visited once, in
// the order of the continuations, reached by a step from the cell that pushed it. A cell whose step
// fails is marked but leads nowhere. visit (item, field) sees every reached cell.
template <typename Item, typename Step, typename Visit>
void FloodShape(std::vector<int32_t>& mask, std::vector<Item>& stack, const CShape& shape, int ax, int ay,
                const SFieldId& start, Step step, Visit visit)
{
    const int32_t v = mask[size_t(ay * shape.width + ax)];
    stack.clear();
    stack.push_back({ax, ay, start, -1});
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        if (item.cx < 0 || item.cx >= shape.width || item.cy < 0 || item.cy >= shape.height)
            continue;
        int32_t& cell = mask[size_t(item.cy * shape.width + item.cx)];
        // Two neighbours can push the same cell before it is taken. In a full 2 x 2 shape from (0,
        // 0) the visits go (1, 0), (1, 1), (0, 1); the entry for (0, 1) pushed by the anchor comes
        // off last and is dropped here.
        if (cell != v)
            continue;
        // Marked before the step is tried, so a cell whose step fails is not tried again from
        // another side.
        cell = '3';
        SFieldId here = item.from;
        if (item.d != -1 && !step(item.from, item.d, here))
            continue;
        visit(item, here);
        PushContinuations(stack, mask, shape.width, shape.height, v, item.cx, item.cy, here);
    }
}

}   // namespace

bool CPlatformMng::FillPlan::Fits(const CShape& s, int x, int y) const
{
    // Compares addresses, size and anchor but not the cells themselves. A shape's mask must
    // therefore not be edited in place once a plan has been made from it.
    return shape == &s && mask == s.mask.data() && cells == s.mask.size() && ax == x && ay == y;
}

const CPlatformMng::FillPlan& CPlatformMng::MakeFillPlan(const CShape& shape, size_t key, int ax, int ay) const
{
    // Growing the vector moves the plans, so a reference to one is good only until a plan with a
    // larger key is made.
    if (m_fillPlans.size() <= key)
        m_fillPlans.resize(key + 1);
    FillPlan& plan = m_fillPlans[key];
    DropFootprintCache(key);   // found with the old plan
    plan.shape = &shape;
    plan.mask = shape.mask.data();
    plan.cells = shape.mask.size();
    plan.ax = ax;
    plan.ay = ay;
    plan.from.assign(1, -1);
    plan.direction.assign(1, -1);
    plan.offsetX.assign(1, 0);
    plan.offsetY.assign(1, 0);
    // Every step succeeds: a cell's field number is its place in the visiting order.
    m_fillMask.assign(shape.mask.begin(), shape.mask.end());
    // A pretend step that records instead of walking: pId carries the visiting number, from which
    // the parent's offset is looked up. The 2 x 2 shape from (0, 0) yields parents -1, 0, 1, 2,
    // directions -1, 2, 4, 6 and offsets (0, 0), (1, 0), (1, -1), (0, -1).
    auto step = [&](const SFieldId& from, int d, SFieldId& out) {
        out = SFieldId{int(plan.from.size()), 0, 0};
        plan.from.push_back(from.pId);
        plan.direction.push_back(int8_t(d));
        plan.offsetX.push_back(plan.offsetX[size_t(from.pId)] + STEP_DX[d]);
        plan.offsetY.push_back(plan.offsetY[size_t(from.pId)] + STEP_DY[d]);
        return true;
    };
    FloodShape(m_fillMask, m_fillStack, shape, ax, ay, SFieldId{0, 0, 0}, step, [](const FillItem&, const SFieldId&) {});
    // The extremes let Fill decide with a few sums whether the whole footprint lies inside a grid.
    plan.minX = *std::min_element(plan.offsetX.begin(), plan.offsetX.end());
    plan.maxX = *std::max_element(plan.offsetX.begin(), plan.offsetX.end());
    plan.minY = *std::min_element(plan.offsetY.begin(), plan.offsetY.end());
    plan.maxY = *std::max_element(plan.offsetY.begin(), plan.offsetY.end());
    return plan;
}

// Appends the footprint's fields by walking the real links. The plan is tried first into
// m_planFields, which reaches the list only when all steps succeed, so a broken attempt adds
// nothing. Otherwise the flood runs, and leaves out the cells it cannot reach; the list can then
// be shorter than the shape.
void CPlatformMng::FillAcross(const SFieldId& field, int footprintClass, bool fromOpMain, std::vector<SFieldId>& list,
                              bool skipStart) const
{
    const CShape* shape = GetShape(footprintClass);
    if (!shape || !shape->IsUsable()) {
        if (shape)
            OLK_REPORT("footprint shape %d has no usable grid\n", footprintClass);
        return;
    }
    const int ax = fromOpMain ? shape->opMainX : shape->mainX, ay = fromOpMain ? shape->opMainY : shape->mainY;
    if (ax < 0 || ax >= shape->width || ay < 0 || ay >= shape->height)
        return;
    if (footprintClass >= 0 && footprintClass < FOOTPRINT_CLASSES) {
        // The common case: every step of the shape succeeds and the fields follow the plan's order.
        const size_t key = size_t(footprintClass) * 2 + (fromOpMain ? 1 : 0);
        const FillPlan& plan = key < m_fillPlans.size() && m_fillPlans[key].Fits(*shape, ax, ay)
                                   ? m_fillPlans[key]
                                   : MakeFillPlan(*shape, key, ax, ay);
        const size_t n = plan.from.size();
        m_planFields.resize(n);
        // An anchor in its platform's grid: a cell reached from a cell that lies in the anchor's
        // grid (known from the offsets alone) is stepped to from that cell's known field, so those
        // steps need nothing from the steps before them; only a cell reached from one beyond the
        // grid steps from the field found for it. The steps and their order are the plan's.
        if (const CPlatform* p = GetPlatform(field.pId); p && !m_stepsStale &&
                                                        unsigned(field.x) < unsigned(p->GetWidth()) &&
                                                        unsigned(field.y) < unsigned(p->GetHeight())) {
            // The grid offsets of directions 2 and 0 serve as the two axes of the plan's offsets,
            // which works because an orientation only turns or mirrors. On axis 1 with planeMinus
            // clear they are (1, 0) and (0, -1), so the plan offset (1, -1) becomes (1, 1) in the
            // grid.
            const int xx = p->GetStepX(2), xy = p->GetStepY(2), yx = p->GetStepX(0), yy = p->GetStepY(0);
            const unsigned w = unsigned(p->GetWidth()), h = unsigned(p->GetHeight());
            const int32_t* ox = plan.offsetX.data();
            const int32_t* oy = plan.offsetY.data();
            const int32_t* from = plan.from.data();
            const int8_t* direction = plan.direction.data();
            SFieldId* out = m_planFields.data();
            static std::vector<uint8_t> inGridCells;   // per plan cell: its field lies in the anchor's grid
            // Old contents may remain after the resize. That does no harm, as a parent comes
            // before its children in the plan and its entry is written before it is read.
            inGridCells.resize(n);
            uint8_t* inGrid = inGridCells.data();
            out[0] = field;
            inGrid[0] = 1;
            size_t k = 1;
            for (; k < n; ++k) {
                const size_t parent = size_t(from[k]);
                if (inGrid[parent]) {
                    const SFieldId at{field.pId, field.x + ox[parent] * xx + oy[parent] * yx,
                                      field.y + ox[parent] * xy + oy[parent] * yy};
                    if (!p->GetNeighbour(at, direction[k], out[k]))
                        break;
                    const int gx = field.x + ox[k] * xx + oy[k] * yx, gy = field.y + ox[k] * xy + oy[k] * yy;
                    inGrid[k] = uint8_t((unsigned(gx) < w) & (unsigned(gy) < h));
                } else {
                    if (!GetNeighbourField(out[parent], direction[k], out[k]))
                        break;
                    // Once a walk has left the grid its cells count as outside, even if their
                    // offsets would fall inside again, because the links may have led to another
                    // platform.
                    inGrid[k] = 0;
                }
            }
            if (k == n) {
                list.insert(list.end(), m_planFields.begin() + (skipStart ? 1 : 0), m_planFields.end());
                return;
            }
            // A step failed: the flood below answers.
        } else {
            // Taken when the anchor is not in its grid or the step tables are stale; here each
            // step starts from the field actually found for the parent cell.
            m_planFields[0] = field;
            size_t i = 1;
            while (i < n &&
                   GetNeighbourField(m_planFields[size_t(plan.from[i])], plan.direction[i], m_planFields[i]))
                ++i;
            if (i == n) {
                list.insert(list.end(), m_planFields.begin() + (skipStart ? 1 : 0), m_planFields.end());
                return;
            }
        }
    }
    // The flood overwrites cells as it goes, so it works on a copy of the mask. The copy and the
    // stack are members to spare an allocation on each call.
    m_fillMask.assign(shape->mask.begin(), shape->mask.end());
    FloodShape(m_fillMask, m_fillStack, *shape, ax, ay, field, [this](const SFieldId& from, int d, SFieldId& out) {
        return GetNeighbourField(from, d, out);
    }, [&](const FillItem& item, const SFieldId& here) {
        if (item.d != -1 || !skipStart)
            list.push_back(here);
    });
}

// Chooses the cheapest way to the same fields in the same order: plain sums when the footprint
// stays in the anchor's grid, a kept list when it reaches beyond, and FillAcross when neither can
// be used. Results are appended, so what the list already holds is untouched.
void CPlatformMng::Fill(const SFieldId& field, int footprintClass, bool fromOpMain, std::vector<SFieldId>& list,
                        bool skipStart) const
{
    const CShape* shape = GetShape(footprintClass);
    if (!shape || !shape->IsUsable() || footprintClass < 0 || footprintClass >= FOOTPRINT_CLASSES)
        return FillAcross(field, footprintClass, fromOpMain, list, skipStart);
    const int ax = fromOpMain ? shape->opMainX : shape->mainX, ay = fromOpMain ? shape->opMainY : shape->mainY;
    if (ax < 0 || ax >= shape->width || ay < 0 || ay >= shape->height)
        return;
    const CPlatform* p = GetPlatform(field.pId);
    if (!p || unsigned(field.x) >= unsigned(p->GetWidth()) || unsigned(field.y) >= unsigned(p->GetHeight()))
        return FillAcross(field, footprintClass, fromOpMain, list, skipStart);
    // Done before a plan or kept list is referred to, because the rebuild drops the kept lists
    // found over the old links.
    if (m_stepsStale)
        BuildSteps();
    const size_t key = size_t(footprintClass) * 2 + (fromOpMain ? 1 : 0);
    const FillPlan& plan = key < m_fillPlans.size() && m_fillPlans[key].Fits(*shape, ax, ay)
                               ? m_fillPlans[key]
                               : MakeFillPlan(*shape, key, ax, ay);
    const size_t n = plan.from.size();
    const size_t first = skipStart ? 1 : 0;
    // The whole footprint inside the anchor's grid: every step of the plan stays in the grid and
    // succeeds, so each field is the anchor plus its offset turned by the platform's orientation,
    // written into the list in the plan's order.
    const int xx = p->GetStepX(2), xy = p->GetStepY(2), yx = p->GetStepX(0), yy = p->GetStepY(0);
    // An orientation can make the axis factors negative, which swaps the ends, so the smaller and
    // larger product are picked each time. With x = 3, offsets 0 to 1 and a factor of -1, the
    // columns covered run from 2 to 3.
    const int gxMin = field.x + std::min(plan.minX * xx, plan.maxX * xx) + std::min(plan.minY * yx, plan.maxY * yx);
    const int gxMax = field.x + std::max(plan.minX * xx, plan.maxX * xx) + std::max(plan.minY * yx, plan.maxY * yx);
    const int gyMin = field.y + std::min(plan.minX * xy, plan.maxX * xy) + std::min(plan.minY * yy, plan.maxY * yy);
    const int gyMax = field.y + std::max(plan.minX * xy, plan.maxX * xy) + std::max(plan.minY * yy, plan.maxY * yy);
    if (gxMin >= 0 && gxMax < p->GetWidth() && gyMin >= 0 && gyMax < p->GetHeight()) {
        const int32_t* ox = plan.offsetX.data();
        const int32_t* oy = plan.offsetY.data();
        const size_t base = list.size();
        // Grows the list once and then writes the fields directly; first leaves out the anchor
        // when skipStart is set.
        list.resize(base + n - first);
        SFieldId* to = list.data() + base;
        for (size_t k = first; k < n; ++k)
            to[k - first] = SFieldId{field.pId, field.x + ox[k] * xx + oy[k] * yx, field.y + ox[k] * xy + oy[k] * yy};
        return;
    }
    // A footprint reaching beyond the grid: found once over the links, then kept until the links
    // or the plan change. The kept list starts with the anchor (every fill visits it first).
    if (m_fieldTotal == 0 || size_t(field.pId) >= m_fieldBase.size())
        return FillAcross(field, footprintClass, fromOpMain, list, skipStart);
    if (m_footprintCache.size() <= key)
        m_footprintCache.resize(key + 1);
    FootprintCache& cache = m_footprintCache[key];
    if (cache.start.empty()) {
        // One entry per field of the map. It holds the place in the pool plus one, so that 0 can
        // mean not found yet.
        cache.start.assign(m_fieldTotal, 0);
        cache.length.assign(m_fieldTotal, 0);
    }
    // Platform base plus the row by row index: with base 12 and width 5, the field (3, 1) is
    // number 20.
    const size_t index = size_t(m_fieldBase[size_t(field.pId)]) + size_t(field.y) * size_t(p->GetWidth()) + size_t(field.x);
    if (const uint32_t start = cache.start[index]; start != 0) {
        const SFieldId* kept = cache.pool.data() + (start - 1);
        const size_t length = cache.length[index];
        if (length > first)
            list.insert(list.end(), kept + first, kept + length);
        return;
    }
    m_cacheScratch.clear();
    // Collected with the anchor included whatever skipStart says, so that one kept list serves
    // both kinds of call. It goes into its own buffer because the caller's list may already hold
    // other fields.
    FillAcross(field, footprintClass, fromOpMain, m_cacheScratch, false);
    // The start table is checked again because a drop during the walk would have emptied it.
    // Lengths are stored in 16 bits, and the common limit bounds all classes together. A list that
    // is not kept is still handed to the caller below.
    if (cache.start.size() == m_fieldTotal && !m_cacheScratch.empty() && m_cacheScratch.size() <= 0xFFFF &&
        m_footprintCacheFields + m_cacheScratch.size() <= MAX_KEPT_FOOTPRINT_FIELDS) {
        cache.start[index] = uint32_t(cache.pool.size() + 1);
        cache.length[index] = uint16_t(m_cacheScratch.size());
        cache.pool.insert(cache.pool.end(), m_cacheScratch.begin(), m_cacheScratch.end());
        m_footprintCacheFields += m_cacheScratch.size();
    }
    if (m_cacheScratch.size() > first)
        list.insert(list.end(), m_cacheScratch.begin() + ptrdiff_t(first), m_cacheScratch.end());
}

void CPlatformMng::CollectFootprintFields(const SFieldId& field, int footprintClass, std::vector<SFieldId>& list,
                                          bool skipStart) const
{
    // Anchored at the main cell; the variant below treats the given field as lying under the
    // opposite main cell.
    Fill(field, footprintClass, false, list, skipStart);
}

void CPlatformMng::CollectFootprintFieldsFromOpMain(const SFieldId& field, int footprintClass,
                                                    std::vector<SFieldId>& list, bool skipStart) const
{
    Fill(field, footprintClass, true, list, skipStart);
}

// Returns 0 when the shape cannot be used, 1 when it does not fit and 2 when it does. To fit, each
// covered cell has to be reached by a step that also leads back, has to be open and, unless r is
// -1, needs a neighbour in direction r. The walk repeats the flood in its own loop so that it can
// stop at the first failure.
int CPlatformMng::CheckShape(const SFieldId& field, int footprintClass, int r) const
{
    const CShape* shape = GetShape(footprintClass);
    if (!shape || !shape->IsUsable())
        return 0;
    if (shape->mainX < 0 || shape->mainX >= shape->width || shape->mainY < 0 || shape->mainY >= shape->height)
        return 0;
    std::vector<int32_t>& mask = m_fillMask;
    mask.assign(shape->mask.begin(), shape->mask.end());
    const int32_t v = mask[size_t(shape->mainY * shape->width + shape->mainX)];
    std::vector<FillItem>& stack = m_fillStack;
    stack.clear();
    stack.push_back({shape->mainX, shape->mainY, field, -1});
    while (!stack.empty()) {
        const FillItem item = stack.back();
        stack.pop_back();
        if (item.cx < 0 || item.cx >= shape->width || item.cy < 0 || item.cy >= shape->height)
            continue;
        int32_t& cell = mask[size_t(item.cy * shape->width + item.cx)];
        if (cell != v)
            continue;
        cell = '3';
        SFieldId q = item.from;
        if (item.d != -1) {
            SFieldId back;
            // A link that leads out but not back to the same field counts as a break in the ground
            // under the footprint.
            if (!GetNeighbourField(item.from, item.d, q) || !GetNeighbourField(q, OppositeDirection(item.d), back) ||
                back != item.from)
                return 1;
        }
        SFieldId ahead;
        // Asks only that a field exists ahead. Whether that field is open is decided when the
        // footprint is checked there.
        if (r != -1 && !GetNeighbourField(q, r, ahead))
            return 1;
        if (!IsFieldOpen(q))
            return 1;
        PushContinuations(stack, mask, shape->width, shape->height, v, item.cx, item.cy, q);
    }
    return 2;
}

bool CPlatformMng::CanPlaceShape(const SFieldId& field, int footprintClass) const
{
    return CheckShape(field, footprintClass, -1) == 2;
}

void CPlatformMng::ExpandFieldsByFootprint(std::vector<SFieldId>& list, int footprintClass) const
{
    std::vector<SFieldId> result;
    std::vector<SFieldId> covered;
    for (const SFieldId& field : list) {
        covered.clear();
        // Filling from the opposite main cell turns a field into the main fields whose footprint
        // would cover it. For the 2 x 2 shape these are, in step directions, the field itself and
        // its neighbours 0, 6 and 7.
        CollectFootprintFieldsFromOpMain(field, footprintClass, covered, false);
        for (const SFieldId& f : covered)
            if (!FindField(result, f))
                InsertSorted(result, f);
    }
    list = std::move(result);
}

bool CPlatformMng::GetMainFieldForCell(int footprintClass, int column, int row, const SFieldId& field,
                                       SFieldId& out) const
{
    const CShape* shape = GetShape(footprintClass);
    if (!shape || !shape->IsUsable() || column < 0 || column >= shape->width || row < 0 || row >= shape->height)
        return false;
    // Assumes the given field lies under the cell (column, row) and walks to the main cell,
    // columns first and then rows. In the 3 x 3 shape with main cell (1, 1), the cell (0, 2) takes
    // one step 2 and one step 0. On failure out is not written.
    SFieldId at = field;
    for (int steps = 0; column != shape->mainX && steps < 1000; ++steps) {
        const int d = column < shape->mainX ? 2 : 6;
        if (!GetNeighbourField(at, d, at))
            return false;
        column += column < shape->mainX ? 1 : -1;
    }
    for (int steps = 0; row != shape->mainY && steps < 1000; ++steps) {
        const int d = row < shape->mainY ? 4 : 0;
        if (!GetNeighbourField(at, d, at))
            return false;
        row += row < shape->mainY ? 1 : -1;
    }
    out = at;
    return true;
}

// --- ladders, stairs, heights and levels -----------------------------------------------------------

int CPlatformMng::GetPlatformLadderSide(const SFieldId& field) const
{
    const CPlatform* p = field.IsSet() ? GetPlatform(field.pId) : nullptr;
    return p ? LadderSideOf(*p->def) : 0;
}

int CPlatformMng::FindLadderSide(const SFieldId& field, int footprintClass) const
{
    if (!field.IsSet())
        return 0;
    // The first covered field on a ladder, in fill order, decides the side. Overwrites m_scratch,
    // so a caller must not be looping over that buffer.
    m_scratch.clear();
    CollectFootprintFields(field, footprintClass, m_scratch, false);
    for (const SFieldId& f : m_scratch)
        if (const int side = GetPlatformLadderSide(f))
            return side;
    return 0;
}

int CPlatformMng::GetLadderSide(const SFieldId& field, int footprintClass) const
{
    // Tests the flag first to save the fill. ComputeClassWord clears words with the ladder bit for
    // the classes it passes through ladderRule, so on those classes the answer is 0 even beside a
    // ladder.
    return (GetClassWord(field, footprintClass) & CLASS_LADDER) ? FindLadderSide(field, footprintClass) : 0;
}

bool CPlatformMng::IsStairsField(const SFieldId& field) const
{
    const CPlatform* p = field.IsSet() ? GetPlatform(field.pId) : nullptr;
    return p && p->def->stairs;
}

int CPlatformMng::GetMinCeiling(const SFieldId& field, int footprintClass) const
{
    std::vector<SFieldId> fields;
    CollectFootprintFields(field, footprintClass, fields, false);
    // Starting at 6 caps the result at the six bits of the ceiling run and also answers for an
    // empty footprint.
    int lowest = 6;
    for (const SFieldId& f : fields)
        if (IsValidField(f))
            lowest = std::min(lowest, GetPlatform(f.pId)->def->CeilingOf(f.y * GetPlatform(f.pId)->def->width + f.x));
    return lowest == 0 ? 6 : lowest;
}

bool CPlatformMng::IsOnStairStep(const SFieldId& field, int footprintClass) const
{
    m_scratch.clear();
    CollectFootprintFields(field, footprintClass, m_scratch, false);
    bool stairs = false;
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const SFieldId& f : m_scratch) {
        stairs = stairs || IsStairsField(f);
        const float z = GetFieldPosition(f).z;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    // Needs both a stairs platform under some covered field and more than one unit between the
    // highest and lowest field, so a footprint level on one tread does not count.
    return stairs && hi - lo > 1.0f;
}

float CPlatformMng::GetFootprintHeightSpan(const SFieldId& field, int footprintClass) const
{
    m_scratch.clear();
    CollectFootprintFields(field, footprintClass, m_scratch, false);
    // Without this return the starting values would be subtracted from each other and give a
    // negative infinity.
    if (m_scratch.empty())
        return 0.0f;
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const SFieldId& f : m_scratch) {
        const float z = GetFieldPosition(f).z;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    return hi - lo;
}

int CPlatformMng::GetPlatformLevel(int platform) const
{
    const CPlatform* p = GetPlatform(platform);
    return p ? p->def->level : 0;
}

int CPlatformMng::GetLevelAhead(const SFieldId& field, int d, int count, SceneNode** node) const
{
    const CPlatform* start = GetPlatform(field.pId);
    if (!start)
        return -1;
    int best = start->def->level;
    if (node)
        *node = start->def->node;
    SFieldId at = field;
    // Counts the starting field as the first, so count 4 looks 3 steps ahead. Only a strictly
    // higher level replaces the best one; on a tie the node nearest the start is kept.
    for (int i = 1; i < count; ++i) {
        if (!GetNeighbourField(at, d, at))
            break;
        const CPlatform* p = GetPlatform(at.pId);
        if (p->def->level > best) {
            best = p->def->level;
            if (node)
                *node = p->def->node;
        }
    }
    return best;
}

int CPlatformMng::GetFootprintLevel(const SFieldId& field, int footprintClass, SceneNode** node) const
{
    m_scratch.clear();
    CollectFootprintFields(field, footprintClass, m_scratch, false);
    // Starts below 0 so that a footprint entirely on level 0 still reports its level and node.
    // With an empty footprint the result is -1 and node is not written.
    int best = -1;
    for (const SFieldId& f : m_scratch) {
        const CPlatform* p = GetPlatform(f.pId);
        const int level = p ? p->def->level : 0;
        if (level > best) {
            best = level;
            if (node)
                *node = p ? p->def->node : nullptr;
        }
    }
    return best;
}

// --- random fields ---------------------------------------------------------------------------------

int CPlatformMng::RandomBelow(int bound)
{
    // Advances the state even when the bound leaves no choice, so the sequence does not depend on
    // the bounds asked for. A draw is the 15 bits from 0 to 32767.
    m_randomState = m_randomState * 214013u + 2531011u;
    const int value = int((m_randomState >> 16) & 0x7FFF);
    if (bound <= 0)
        return 0;
    if (bound <= 8191)
        return value % bound;
    // The scaled draw can reach the bound itself; it stands for the last value below it.
    const int scaled = int(float(bound) / 32767.0f * float(value));
    return std::min(scaled, bound - 1);
}

bool CPlatformMng::GetRandomField(SFieldId& out)
{
    if (m_platforms.empty())
        return false;
    for (int draw = 1; draw <= 100; ++draw) {
        const int pId = RandomBelow(int(m_platforms.size()));
        const SPlatformDef& def = *m_platforms[size_t(pId)]->def;
        const int x = RandomBelow(def.width);
        const int y = RandomBelow(def.height);
        out = SFieldId{pId, x, y};
        // The hundredth draw is not tested. When the method returns false with platforms present,
        // out still holds a random field, which may be closed.
        if (draw < 100 && IsFieldOpen(out))
            return true;
    }
    return false;
}

bool CPlatformMng::GetRandomPassableField(SFieldId& out, int footprintClass, uint32_t mask)
{
    if (m_platforms.empty())
        return false;
    for (int attempt = 1; attempt < 1000; ++attempt) {
        // The result is ignored because the class word decides, and a closed field simply fails
        // that test and costs an attempt.
        GetRandomField(out);
        const uint32_t word = GetClassWord(out, footprintClass);
        // A word with the ladder bit is accepted only if no covered field lies on a ladder now.
        // After 999 failed attempts out gets one more random field and the caller gets false.
        if ((word & CLASS_PASSABLE) && (word & mask) &&
            (!(word & CLASS_LADDER) || FindLadderSide(out, footprintClass) == 0))
            return true;
    }
    GetRandomField(out);
    return false;
}

// --- flag words ------------------------------------------------------------------------------------

uint32_t CPlatformMng::ComputeClassWord(const SFieldId& f, int c) const
{
    // Some classes are joined from the stored words of others: case 3 reads class 1 and case 5
    // reads class 4. Those must be finished across the platforms first, an order ComputePlatforms
    // provides. A missing neighbour makes the whole word 0.
    auto step = [&](const SFieldId& from, int d, SFieldId& to) { return GetNeighbourField(from, d, to); };
    auto ladderRule = [](uint32_t w) { return (w & CLASS_LADDER) ? 0u : w; };
    SFieldId n[8];
    switch (c) {
    case -1: {
        if (!CanPlaceShape(f, 0))
            return 0;
        // A ladder gets the full run of bits 12 to 17, the same as a ceiling of 6, without its
        // ceiling being measured.
        if (FindLadderSide(f, 0) != 0)
            return 0x3F000 | CLASS_LADDER | CLASS_PASSABLE;
        return CeilingRun(GetMinCeiling(f, 0)) | CLASS_PASSABLE;
    }
    case 0: {
        uint32_t w = C0(f);
        if (w == 0)
            return 0;
        const bool ladder = (w & CLASS_LADDER) != 0;
        // A direction is allowed when each covered field has a neighbour that way. Diagonals ask
        // more: the present field must not be a ladder, and the field they lead to must not be one
        // either.
        for (int d = 0; d < 8; d += 2)
            if (CheckShape(f, 0, d) == 2)
                w |= 1u << d;
        if (!ladder)
            for (int d = 1; d < 8; d += 2)
                if (CheckShape(f, 0, d) == 2 && step(f, d, n[d]) && !(C0(n[d]) & CLASS_LADDER))
                    w |= 1u << d;
        return w;
    }
    case 1:
        // The 3 x 3 shape is covered by four 2 x 2 blocks, with main cells at the field and its
        // neighbours 7, 0 and 6. With the field at the origin they span x and y from -1 to 1.
        if (!step(f, 7, n[7]) || !step(f, 0, n[0]) || !step(f, 6, n[6]))
            return 0;
        return C0(f) & CEILING_RUN_MASK & C0(n[7]) & C0(n[0]) & C0(n[6]);
    case 2:
        // Four 2 x 2 blocks at the straight neighbours cover the 4 x 4 shape without its corners.
        // The block at the field itself lies wholly under the others and needs no test.
        if (!step(f, 0, n[0]) || !step(f, 4, n[4]) || !step(f, 2, n[2]) || !step(f, 6, n[6]))
            return 0;
        return ladderRule(C0(n[0]) & CEILING_RUN_MASK & C0(n[4]) & C0(n[2]) & C0(n[6]));
    case 3: {
        // The 9 x 9 shape is nine 3 x 3 blocks with centres 3 steps apart, so class 1 words are
        // joined. Each centre is walked afresh from the field, first along the rows and then along
        // the columns.
        uint32_t w = CEILING_RUN_MASK;
        for (int rowDir : {0, 4, -1})
            for (int colDir : {6, 2, -1}) {
                SFieldId at = f;
                for (int dir : {rowDir, colDir})
                    if (dir != -1 && !GetFieldAtDistance(at, dir, 3, at))
                        return 0;
                w &= GetClassWord(at, 1);
            }
        return ladderRule(w);
    }
    case 4: return ladderRule(C0(f));
    // Class 5 is class 4 kept off stairs platforms.
    case 5: return IsStairsField(f) ? 0 : GetClassWord(f, 4);
    default: {
        // Gives the direction opposite to the one the class stands for: class 6 faces 0 and yields
        // (6 + 6) % 8 = 4. The shape is the block at the field joined with the block one step
        // behind it.
        const int d = (c + 6) % 8;
        if (!step(f, d, n[0]))
            return 0;
        return ladderRule(C0(f) & PRONE_MASK & C0(n[0]));
    }
    }
}

void CPlatformMng::ComputeFieldFlags(const SFieldId& field, int footprintClass)
{
    if (footprintClass < -1 || footprintClass >= FOOTPRINT_CLASSES || !IsValidField(field))
        return;
    const uint32_t word = ComputeClassWord(field, footprintClass);
    // Passes -1 and 0 share slot 0: the first stores the base word and the second replaces it with
    // the one that has directions.
    GetPlatform(field.pId)->grid->SetClassWord(field.x, field.y, std::max(footprintClass, 0), word);
}

void CPlatformMng::ComputePlatforms(const std::vector<int>& platforms)
{
    const int last = std::min(GetShapeCount(), FOOTPRINT_CLASSES) - 1;
    // The class loop is outermost because footprints cross platforms: a class has to be stored on
    // all listed platforms before the next one reads it. Platforms outside the list keep the words
    // they had.
    for (int c = -1; c <= last; ++c)
        for (int pId : platforms) {
            const CPlatform* p = GetPlatform(pId);
            if (!p)
                continue;
            for (int x = 0; x < p->def->width; ++x)
                for (int y = 0; y < p->def->height; ++y)
                    ComputeFieldFlags(SFieldId{pId, x, y}, c);
        }
}

void CPlatformMng::ComputeAllFieldFlags()
{
    CTactScene* active = m_mainScene;
    // The step tables are filled from the diagonal links, and the class words are found by walking
    // those tables, which fixes the order of the three stages.
    m_creator->BuildDiagonalLinks(active ? active->GetScene() : nullptr);
    BuildSteps();   // the diagonal links are new
    std::vector<int> all(m_platforms.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    ComputePlatforms(all);
}

void CPlatformMng::RecomputePlatformFlags(const std::vector<int>& platforms)
{
    // The fields were reopened under these platforms: their links may lead elsewhere now.
    BuildSteps();
    ComputePlatforms(platforms);
}

// --- more steps, footprints and ladders -------------------------------------------------------------

bool CPlatformMng::GetPivotField(int stand, int facing, int newDirection, SFieldId& field, int& footprintClass) const
{
    if (stand != 2)
        return true;
    SFieldId back, turned;
    // Turns about the field behind: one step against the old facing, then one in the new
    // direction. From facing 0 to direction 2 the steps are 4 and 2 and the class becomes 8. On
    // failure field and class are unchanged, and other stands return true without any change.
    if (facing < 0 || facing > 7 || newDirection < 0 || newDirection > 7 ||
        !GetNeighbourField(field, OppositeDirection(facing), back) || !GetNeighbourField(back, newDirection, turned))
        return false;
    field = turned;
    footprintClass = newDirection + 6;
    return true;
}

bool CPlatformMng::FindPlacementNearPoint(int footprintClass, const SFieldId& field, const Vector3& point,
                                          SFieldId& out) const
{
    const CShape* shape = GetShape(footprintClass);
    if (!field.IsSet() || !shape || !shape->IsUsable())
        return false;
    bool found = false;
    float best = 0.0f;
    for (int row = 0; row < shape->height; ++row)
        for (int column = 0; column < shape->width; ++column) {
            if (shape->Cell(column, row) == 0)
                continue;
            SFieldId main;
            if (!GetMainFieldForCell(footprintClass, column, row, field, main))
                continue;
            Vector3 candidate = GetFieldPosition(main);
            // Uses the side of the main field's own platform, not the class word, so it works
            // without computed flags.
            candidate.AddAssign(shape->GetCenterOffset(GetPlatformLadderSide(main)));
            // Squared distances order the candidates just as well, and on a tie the earlier one
            // stays. Whether the unit can stand there is not tested.
            const float distance = candidate.DistanceSquared(point);
            if (!found || distance < best) {
                found = true;
                best = distance;
                out = main;
            }
        }
    return found;
}

bool CPlatformMng::CanCoverField(const SFieldId& field, int footprintClass, uint32_t mask) const
{
    const CShape* shape = GetShape(footprintClass);
    if (!field.IsSet() || !shape || !shape->IsUsable())
        return false;
    // Stops at the first main field that is passable for the mask. It tells whether some placement
    // covers the field, not which one.
    for (int row = 0; row < shape->height; ++row)
        for (int column = 0; column < shape->width; ++column) {
            SFieldId main;
            if (shape->Cell(column, row) != 0 && GetMainFieldForCell(footprintClass, column, row, field, main) &&
                IsPassable(main, footprintClass, mask))
                return true;
        }
    return false;
}

float CPlatformMng::GetFootprintDistance(const SFieldId& a, int classA, const SFieldId& b, int classB) const
{
    // Two local lists, since both footprints are needed at once and the shared buffer holds one.
    std::vector<SFieldId> fieldsA, fieldsB;
    CollectFootprintFields(a, classA, fieldsA, false);
    CollectFootprintFields(b, classB, fieldsB, false);
    // A field off the platforms has no world position to measure from.
    float best = 1e30f;
    for (const SFieldId& fa : fieldsA) {
        if (!IsValidField(fa))
            continue;
        const Vector3 pa = GetFieldPosition(fa);
        // Measures between field positions, not between edges: footprints sharing a field give 0,
        // while touching ones still give a positive distance. The starting value of 1e30 is
        // returned when either side has no valid field.
        for (const SFieldId& fb : fieldsB)
            if (IsValidField(fb))
                best = std::min(best, pa.Distance(GetFieldPosition(fb)));
    }
    return best;
}

int CPlatformMng::GetLadderLength(const SFieldId& field) const
{
    const int side = GetPlatformLadderSide(field);
    if (side < 1 || side > 4)
        return 0;
    // Ladders of axis 0 run along directions 2 and 6, those of axis 1 along 0 and 4.
    const int d = side <= 2 ? 2 : 0;
    int total = 0;
    for (int direction : {d, OppositeDirection(d)}) {
        SFieldId at = field;
        for (int n = 0; n < 10000; ++n) {
            ++total;
            SFieldId next;
            if (!GetNeighbourField(at, direction, next) || GetPlatformLadderSide(next) != side)
                break;
            at = next;
        }
    }
    // Both walks count the starting field, so one is taken off: from the third field of a ladder
    // of five the walks give 3 and 3, and the result is 5.
    return total - 1;
}

int CPlatformMng::GetLadderExtent(const SFieldId& field, int footprintClass) const
{
    const int side = GetLadderSide(field, footprintClass);
    // Indexed by ladder side; slot 0 is unused because sides outside 1 to 4 have already returned.
    static constexpr int CLIMB[5] = {-1, 6, 2, 4, 0};
    if (side < 1 || side > 4)
        return 0;
    int count = 0;
    SFieldId at = field;
    for (int n = 0; n < 10000; ++n) {
        ++count;
        SFieldId next;
        if (!GetNeighbourField(at, CLIMB[side], next) || GetLadderSide(next, footprintClass) != side)
            break;
        at = next;
    }
    // The start is not counted, so a field with three more ladder fields ahead gives 3. Both the
    // topmost one and a field that is no ladder give 0.
    return count - 1;
}

void CPlatformMng::WalkLadder(int d, const SFieldId& field, int footprintClass, int& count, SFieldId& out) const
{
    count = 0;
    out = field;
    // The count covers the ladder fields passed, the start included. out ends on the first field
    // past the ladder, or on the last ladder field when no step leads on, so a caller has to look
    // at out to tell these apart.
    while (out.IsSet() && (GetClassWord(out, footprintClass) & CLASS_LADDER) && FindLadderSide(out, footprintClass) != 0 &&
           count < 10000) {
        ++count;
        SFieldId next;
        if (!GetNeighbourField(out, d, next))
            break;
        out = next;
    }
}

void CPlatformMng::WalkLadderBack(int d, const SFieldId& field, int footprintClass, int& count, SFieldId& out) const
{
    // A negative direction goes through unchanged, as OppositeDirection would turn -1 into 3.
    WalkLadder(d < 0 ? d : OppositeDirection(d), field, footprintClass, count, out);
}

void CPlatformMng::BlockClosedDoors(int footprintClass)
{
    if (m_doors)
        BlockClosedDoors(*m_doors, footprintClass);
}

void CPlatformMng::BlockClosedDoors(const IDoorFields& doors, int footprintClass)
{
    std::vector<SFieldId> fields;
    for (int door = 0; door < doors.GetDoorCount(); ++door) {
        if (doors.IsOpen(door))
            continue;
        fields.clear();
        doors.GetDoorFields(door, fields);
        std::sort(fields.begin(), fields.end());
        fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
        // Replaces the door's fields by the main fields from which the footprint would touch them,
        // so the search refuses a place where any part of the unit would stand in a closed door.
        ExpandFieldsByFootprint(fields, footprintClass);
        // A cost of 0 reads as blocked. Either reset of the search cells wipes it out, so doors
        // have to be blocked after the reset and before the search.
        SetSearchCellCosts(fields, 0);
    }
}

// --- the ground's map ---------------------------------------------------------------------------------

bool CPlatformMng::GetFieldPosition(const SFieldId& field, Vector3& out) const
{
    // Leaves out as it was for an invalid field, so INVALID_POSITION does not reach the caller.
    if (!IsValidField(field))
        return false;
    out = GetFieldPosition(field);
    return true;
}

SceneNode* CPlatformMng::GetPlatformNode(int pId) const
{
    const CPlatform* p = GetPlatform(pId);
    return p ? p->def->node : nullptr;
}

Matrix4 CPlatformMng::GetPlatformTransform(int pId) const
{
    const SceneNode* node = GetPlatformNode(pId);
    // A platform without a node, or whose node has no world matrix, gets the identity below.
    if (node && node->GetWorldMatrix())
        return *node->GetWorldMatrix();
    Matrix4 identity;
    identity.SetIdentity();
    return identity;
}

CSceneObject* CPlatformMng::GetTacticalScene() const
{
    return m_mainScene;
}
