// Where fields lie in the world, which field lies under a point, neighbours through side links and
// the rigid transform of a platform placed with its level model.
#include "game/map/platforms/PlatformCreator.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <cmath>

namespace {

// Slack in world units for ContainsPoint: a point on an edge or on the plane still counts when
// float rounding has pushed it slightly outside.
constexpr float CONTAIN_EPS = 0.0005f;

// The grid offsets of the four grid directions.
constexpr int SIDE_DX[4] = {0, 1, 0, -1};
// Direction 0 steps to the previous row, 1 to the next column, 2 to the next row and 3 to the
// previous column. The link code relies on this circular order: (d + 2) % 4 is the opposite
// direction, and (d + 1) % 4 and (d + 3) % 4 are the two beside it.
constexpr int SIDE_DY[4] = {-1, 0, 1, 0};

}   // namespace

// Columns run along first, rows along second, and up is the axis of the normal. Both wall axes
// have z as second, so a turn about z leaves wall rows in place. An axis other than 0 or 1 is
// handled as a floor.
SPlaneAxes PlaneAxes(int axis)
{
    switch (axis) {
    case 0: return {1, 2, 0};
    case 1: return {0, 2, 1};
    default: return {0, 1, 2};
    }
}

float& Component(Vector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float Component(const Vector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// start is the centre of field 0, so the box reaches half a field past the outer centres: with fs
// 100 and width 3 it spans start - 50 to start + 250 along the columns. The stored box goes stale
// when start, size, axis or heights change.
void SPlatformDef::UpdateBounds(float fs)
{
    const SPlaneAxes a = PlaneAxes(axis);
    const float rs = RowSpacing(fs);
    bounds.min = start;
    bounds.max = start;
    Component(bounds.min, a.first) -= fs * 0.5f;
    Component(bounds.min, a.second) -= rs * 0.5f;
    Component(bounds.max, a.first) += fs * float(width - 1) + fs * 0.5f;
    Component(bounds.max, a.second) += rs * float(height - 1) + rs * 0.5f;
    if (!heights.empty()) {
        // Heights are offsets from start along the normal axis. Without them the box has no
        // thickness there.
        const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
        Component(bounds.min, a.up) += *lo;
        Component(bounds.max, a.up) += *hi;
    }
}

// Fields are numbered row by row: with width 4, field 6 is column 2 of row 1. The result is the
// centre of the field, raised by its own height.
Vector3 PlatformCreator::GetFieldPosition(int platform, int field) const
{
    const SPlatformDef& p = platforms[size_t(platform)];
    const SPlaneAxes a = PlaneAxes(p.axis);
    Vector3 pos = p.start;
    Component(pos, a.first) += fieldSize * float(field % p.width);
    Component(pos, a.second) += p.RowSpacing(fieldSize) * float(field / p.width);
    Component(pos, a.up) += p.HeightOf(field);
    return pos;
}

bool PlatformCreator::BoundsOverlap(int ia, int ib) const
{
    const AABBox& a = platforms[size_t(ia)].bounds;
    const AABBox& b = platforms[size_t(ib)].bounds;
    // The margin widens both boxes, so platforms up to four field sizes apart on an axis still
    // count as overlapping.
    const float m = 2.0f * fieldSize;
    for (int k = 0; k < 3; ++k)
        if (Component(a.min, k) - m > Component(b.max, k) + m || Component(b.min, k) - m > Component(a.max, k) + m)
            return false;
    return true;
}

bool PlatformCreator::ContainsPoint(int platform, const Vector3& point) const
{
    const SPlatformDef& p = platforms[size_t(platform)];
    const SPlaneAxes a = PlaneAxes(p.axis);
    const float rs = p.RowSpacing(fieldSize);
    // A platform with heights skips the plane test and accepts a point at any distance along the
    // normal; FindFieldQuadrant then compares the distances.
    if (p.heights.empty() && std::fabs(Component(point, a.up) - Component(p.start, a.up)) > CONTAIN_EPS)
        return false;
    const float c = Component(point, a.first), b = Component(point, a.second);
    const float d = Component(p.start, a.first), e = Component(p.start, a.second);
    return d - fieldSize / 2 <= c + CONTAIN_EPS && c - CONTAIN_EPS <= d + fieldSize * float(p.width - 1) + fieldSize / 2 &&
           e - rs / 2 <= b + CONTAIN_EPS && b - CONTAIN_EPS <= e + rs * float(p.height - 1) + rs / 2;
}

bool PlatformCreator::FindField(const Vector3& point, SFieldPair& out) const
{
    int quadrant = 0;
    return FindFieldQuadrant(point, out, quadrant);
}

// Platforms are tried in index order. A flat platform holding the point, or a field at distance
// exactly 0, ends the search; otherwise the field surface nearest along the normal wins, the lower
// index on a tie. quadrant is written only when a field is found.
bool PlatformCreator::FindFieldQuadrant(const Vector3& point, SFieldPair& out, int& quadrant) const
{
    // Quadrants by (column half, row half), then re-mapped by orientation.
    static constexpr int REMAP[5][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {0, 1, 2, 3}, {2, 3, 0, 1}};
    out = SFieldPair{};
    bool found = false;
    float best = 0.0f;
    for (int i = 0; i < Count(); ++i) {
        if (!ContainsPoint(i, point))
            continue;
        const SPlatformDef& p = platforms[size_t(i)];
        const SPlaneAxes a = PlaneAxes(p.axis);
        const float rs = p.RowSpacing(fieldSize);
        float col = (Component(point, a.first) - (Component(p.start, a.first) - fieldSize / 2)) / fieldSize;
        float row = (Component(point, a.second) - (Component(p.start, a.second) - rs / 2)) / rs;
        // A platform whose start or spacing overflows (a broken list) holds no field at any point.
        if (!std::isfinite(col) || !std::isfinite(row))
            continue;
        // ContainsPoint admits points slightly outside, which could give column -1 or width. The
        // clamp pulls them into the border fields.
        col = std::clamp(col, 0.0f, float(p.width - 1) + 0.99999f);
        row = std::clamp(row, 0.0f, float(p.height - 1) + 0.99999f);
        // The clamp limit itself can round up: for 300 columns, 299 + 0.99999 becomes 300.0 in a
        // float, so the index needs its own limit.
        const int x = std::min(int(col), p.width - 1), y = std::min(int(row), p.height - 1);
        const int field = y * p.width + x;
        float distance = 0.0f;
        if (!p.heights.empty())
            distance = std::fabs(Component(p.start, a.up) + p.heights[size_t(field)] - Component(point, a.up));
        if (found && !(distance < best))
            continue;
        found = true;
        best = distance;
        out = {i, field};
        const bool upperCol = col - float(x) >= 0.5f, upperRow = row - float(y) >= 0.5f;
        // Example: col 2.7 and row 1.2 lie in the upper column half and lower row half of their
        // field, so before is 3. A floor keeps 3, while axis 0 with planeMinus set maps it to 2.
        const int before = upperCol ? (upperRow ? 1 : 3) : (upperRow ? 0 : 2);
        const int kind = p.axis == 2 ? 0 : p.axis == 0 ? (p.planeMinus ? 1 : 2) : (p.planeMinus ? 3 : 4);
        quadrant = REMAP[kind][before];
        if (p.heights.empty() || distance == 0.0f)
            return true;
    }
    return found;
}

// Takes the first object hit on the segment as the point to look up. The segment's direction is up
// to the caller. A hit that lies on no platform leaves out as FindField reset it.
int PlatformCreator::FindPlatformBelow(UScene* scene, const Vector3& start, const Vector3& end, SFieldPair& out) const
{
    out = SFieldPair{};
    if (!scene)
        return -1;
    Vector3 hit(0.0f, 0.0f, 0.0f);
    int flags = -1;
    if (!scene->IntersectSegmentObjects(start, end, &hit, &flags))
        return -1;
    FindField(hit, out);
    return out.platform;
}

SFieldPair PlatformCreator::GetNeighbourField(int direction, SFieldPair field) const
{
    const SFieldLink link = GetNeighbourLink(direction, field);
    if (!link.passable || !link.HasTarget())
        return {};
    return {link.platform, link.field};
}

// Returns closed links as well, so callers must look at passable; GetNeighbourField filters them
// out. A step inside the grid is always reported passable, whether or not the fields are open. The
// platform index is checked here, but the field index has to be valid already.
SFieldLink PlatformCreator::GetNeighbourLink(int direction, SFieldPair field) const
{
    if (direction < 0 || direction > 3 || field.platform < 0 || field.platform >= Count())
        return {};
    const SPlatformDef& p = platforms[size_t(field.platform)];
    const int x = field.field % p.width, y = field.field / p.width;
    const int nx = x + SIDE_DX[direction], ny = y + SIDE_DY[direction];
    if (nx >= 0 && nx < p.width && ny >= 0 && ny < p.height)
        return {field.platform, ny * p.width + nx, 1};
    const LinkArray& links = p.sideLinks[direction];
    const int position = SPlatformDef::SidePosition(direction, x, y);
    if (position < 0 || size_t(position) >= links.size())
        return {};
    return links[size_t(position)];
}

// Set A leans towards side + 3 and set B towards side + 1: for side 0 that is previous row with
// previous column, and previous row with next column. Stored arrays are consulted only for fields
// on the given side.
SFieldLink PlatformCreator::GetDiagonalLink(int side, bool setB, SFieldPair field) const
{
    if (side < 0 || side > 3 || field.platform < 0 || field.platform >= Count())
        return {};
    const SPlatformDef& p = platforms[size_t(field.platform)];
    const int x = field.field % p.width, y = field.field / p.width;
    if (!p.IsOnSide(side, x, y)) {
        const int toward = setB ? (side + 1) % 4 : (side + 3) % 4;
        const int nx = x + SIDE_DX[side] + SIDE_DX[toward], ny = y + SIDE_DY[side] + SIDE_DY[toward];
        // The step left the grid through the adjacent side. That diagonal is stored under that
        // side with the other set letter.
        if (nx < 0 || nx >= p.width || ny < 0 || ny >= p.height)
            return {};
        return {field.platform, ny * p.width + nx, 1};
    }
    const LinkArray& links = p.DiagLinks(side, setB);
    const int position = SPlatformDef::SidePosition(side, x, y);
    if (size_t(position) >= links.size())
        return {};
    return links[size_t(position)];
}

// --- the rigid transform ---------------------------------------------------------------------------

namespace {

// The turn is applied first and the mirrors after it; Map and TransformPlatform both depend on
// this order.
struct QuarterTurn
{
    int r = 0;
    bool mirrorX = false, mirrorY = false;
};

// How one platform's field indices move under a quarter turn, computed from its state before the
// transform.
struct FieldMapper
{
    int width = 0, height = 0;
    bool floor = false;
    QuarterTurn turn;
    bool reverseColumns = false;   // walls

    // Example for a floor of width 3 and height 2 with r = 1: field 5 is column 2, row 1 and moves
    // to column 0, row 2. The grid is now 2 wide, so the new index is 4.
    int Map(int field) const
    {
        if (width <= 0)
            return field;
        int x = field % width, y = field / width;
        if (!floor) {
            if (reverseColumns)
                x = width - 1 - x;
            return y * width + x;
        }
        int w = width, h = height;
        switch (turn.r) {
        case 1: { const int nx = h - 1 - y, ny = x; x = nx; y = ny; std::swap(w, h); break; }
        case 2: x = w - 1 - x; y = h - 1 - y; break;
        case 3: { const int nx = y, ny = w - 1 - x; x = nx; y = ny; std::swap(w, h); break; }
        default: break;
        }
        if (turn.mirrorX)
            x = w - 1 - x;
        if (turn.mirrorY)
            y = h - 1 - y;
        return y * w + x;
    }
};

int NewWallAxis(int axis, const QuarterTurn& t)
{
    return (t.r & 1) ? (axis == 0 ? 1 : 0) : axis;
}

// Tells whether the columns of a wall run the other way afterwards. A half turn combined with a
// mirror along the column axis reverses twice, which cancels out, hence the comparison for
// inequality.
bool WallReverses(int newAxis, const QuarterTurn& t)
{
    const bool turn = (t.r == 1 && newAxis == 1) || (t.r == 3 && newAxis == 0) || t.r == 2;
    const bool mirror = (t.mirrorX && newAxis == 1) || (t.mirrorY && newAxis == 0);
    return turn != mirror;
}

FieldMapper MapperOf(const SPlatformDef& p, const QuarterTurn& t, bool alreadyTransformed)
{
    FieldMapper m;
    m.turn = t;
    m.floor = p.axis == 2;
    m.width = p.width;
    m.height = p.height;
    if (m.floor) {
        // A platform that has had its pass already holds the swapped size. Swapping back recovers
        // the size its old field indices were counted with.
        if (alreadyTransformed && (t.r & 1))
            std::swap(m.width, m.height);
    } else if (p.axis == 0 || p.axis == 1) {
        const int newAxis = alreadyTransformed ? p.axis : NewWallAxis(p.axis, t);
        m.reverseColumns = WallReverses(newAxis, t);
    }
    return m;
}

// An empty grid means one value for the whole platform, so there is nothing to move. Otherwise the
// grid must have one entry for each field of the mapper's width and height.
template <typename T> std::vector<T> MoveGrid(const std::vector<T>& grid, const FieldMapper& m)
{
    if (grid.empty())
        return grid;
    std::vector<T> moved(grid.size());
    for (size_t i = 0; i < grid.size(); ++i)
        moved[size_t(m.Map(int(i)))] = grid[i];
    return moved;
}

LinkArray Reversed(const LinkArray& links)
{
    return LinkArray(links.rbegin(), links.rend());
}

// New side k takes old side from[k], reversed where rev[k].
void MoveSides(SPlatformDef& p, const int from[4], const bool rev[4])
{
    // The sides trade places, so they are all lifted out before any is written back. Each from
    // table names every old side once, which makes moving them out of old possible.
    LinkArray old[4];
    for (int s = 0; s < 4; ++s)
        old[s] = std::move(p.sideLinks[s]);
    for (int s = 0; s < 4; ++s)
        p.sideLinks[s] = rev[s] ? Reversed(old[from[s]]) : std::move(old[from[s]]);
}

}   // namespace

// Needs one pass per platform, in ascending index order and with the same matrix: lower indices
// are taken as already transformed, higher ones as not. bounds keeps its old value until
// UpdateBounds runs.
void PlatformCreator::TransformPlatform(int index, const Matrix4& matrix)
{
    SPlatformDef& p = platforms[size_t(index)];
    matrix.TransformPoint(p.start);
    QuarterTurn t;
    t.r = ClassifyQuarterTurn(matrix, t.mirrorX, t.mirrorY);
    // Without a turn or mirror, moving start is enough, since field numbers and sides stay the
    // same.
    if (t.r == 0 && !t.mirrorX && !t.mirrorY)
        return;

    // The mappings of every link target, from their states before this platform's pass.
    std::vector<FieldMapper> mappers(platforms.size());
    for (size_t i = 0; i < platforms.size(); ++i)
        mappers[i] = MapperOf(platforms[i], t, int(i) < index);
    const FieldMapper own = mappers[size_t(index)];
    const float fs = fieldSize;

    if (p.axis == 2) {
        p.heights = MoveGrid(p.heights, own);
        p.ceilings = MoveGrid(p.ceilings, own);
        int w = p.width, h = p.height;
        switch (t.r) {
        // Old row 0 becomes the last column, and old column 0 becomes the first row read
        // backwards. The transformed start is still the centre of old field 0, now in column h -
        // 1, so it steps back by h - 1 fields to the new field 0.
        case 1: {
            static constexpr int from[4] = {3, 0, 1, 2};
            static constexpr bool rev[4] = {true, false, true, false};
            MoveSides(p, from, rev);
            p.start.x -= float(h - 1) * fs;
            std::swap(w, h);
            break;
        }
        case 2: {
            static constexpr int from[4] = {2, 3, 0, 1};
            static constexpr bool rev[4] = {true, true, true, true};
            MoveSides(p, from, rev);
            p.start.x -= float(w - 1) * fs;
            p.start.y -= float(h - 1) * fs;
            break;
        }
        case 3: {
            static constexpr int from[4] = {1, 2, 3, 0};
            static constexpr bool rev[4] = {false, true, false, true};
            MoveSides(p, from, rev);
            p.start.y -= float(w - 1) * fs;
            std::swap(w, h);
            break;
        }
        default: break;
        }
        if (t.mirrorX) {
            static constexpr int from[4] = {0, 3, 2, 1};
            static constexpr bool rev[4] = {true, false, true, false};
            MoveSides(p, from, rev);
            // After r == 1, w holds the old height, so this adds back exactly what the turn
            // subtracted: turn and mirror together leave old field 0 at the lowest x.
            p.start.x += (t.r == 1 ? 1.0f : -1.0f) * float(w - 1) * fs;
        }
        if (t.mirrorY) {
            static constexpr int from[4] = {2, 1, 0, 3};
            static constexpr bool rev[4] = {false, true, false, true};
            MoveSides(p, from, rev);
            p.start.y -= float(h - 1) * fs;
        }
        p.width = w;
        p.height = h;
    } else if (p.axis == 0 || p.axis == 1) {
        const int newAxis = NewWallAxis(p.axis, t);
        int flips = 0;
        // These cases reverse the normal, whereas WallReverses covers those that reverse the
        // columns. Two flips cancel, so only an odd count toggles planeMinus.
        if ((t.r == 1 && newAxis == 0) || (t.r == 3 && newAxis == 1) || t.r == 2)
            ++flips;
        if ((t.mirrorX && newAxis == 0) || (t.mirrorY && newAxis == 1))
            ++flips;
        p.axis = newAxis;
        if (flips & 1)
            p.planeMinus = p.planeMinus ? 0 : 1;
        if (own.reverseColumns) {
            Component(p.start, PlaneAxes(newAxis).first) -= float(p.width - 1) * fs;
            static constexpr int from[4] = {0, 3, 2, 1};
            static constexpr bool rev[4] = {true, false, true, false};
            MoveSides(p, from, rev);
            p.heights = MoveGrid(p.heights, own);
            p.ceilings = MoveGrid(p.ceilings, own);
        }
    }

    // Moving the sides changed where links are stored; this renumbers the fields they point to,
    // each with the mapper of its target platform.
    for (LinkArray& side : p.sideLinks)
        for (SFieldLink& link : side)
            if (link.platform >= 0 && link.platform < Count() && link.field >= 0)
                link.field = mappers[size_t(link.platform)].Map(link.field);
}
