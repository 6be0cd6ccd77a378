// The platform builder: fields inside or right under solids go, fields under obstacles become
// non-passable obstacle platforms, platforms are split where a step between neighbours is not free,
// and merged lists are linked to the existing platforms, with the fields where two coincide cut.
#include "game/map/platforms/PlatformCreator.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <cmath>

namespace {

// Adapts platform grids to the scene's solids and joins new grids to those already there. Build
// sorts fields into kept, removed and obstacle fields, gathers the obstacles into rectangular
// blocks that become platforms of their own, and then splits grids at steps that are not free.
// Merge appends renumbered copies, runs Build on them and links the results to the earlier
// platforms. All of this works on the one platforms list, which grows on the way, so indices
// outlive an append while references may not. Replaced fields are first collected in overlap lists
// and cut together, because cutting changes the grids that the collected field numbers refer to.
constexpr float PROBE = 25.0f;
// Serves both as a fraction of a grid cell and as a squared distance; in the second use it allows
// about 0.022 units.
constexpr float COINCIDE_EPS = 0.0005f;

// A row of obstacle fields known by its two ends, which may lie on different platforms. A single
// field is a run of length 1 with both ends equal.
struct SFieldRun
{
    SFieldPair left, right;
    int length = 1;
    bool SameAs(const SFieldRun& o) const { return left == o.left && right == o.right && length == o.length; }
};

struct SObstacleBlock
{
    SFieldRun top, bottom;
    int rows = 1;
};

// Decides whether fields of two platforms may share an obstacle block. The block takes these four
// values from its top left field's platform, so they have to agree; ceilings may differ, as the
// block can store them per field.
bool SameKind(const SPlatformDef& a, const SPlatformDef& b)
{
    return a.level == b.level && a.node == b.node && a.ladder == b.ladder && a.axis == b.axis;
}

// Keeps at most one entry per field, and the first one wins. A corner field reached again from a
// second side therefore does not get a second replacement.
void AddOverlap(OverlapList& list, const SFieldOverlap& entry)
{
    for (const SFieldOverlap& e : list)
        if (e.field == entry.field)
            return;
    list.push_back(entry);
}

// The grid direction (dx along columns, dy along rows) as a world vector.
Vector3 GridVector(int axis, float dx, float dy)
{
    const SPlaneAxes a = PlaneAxes(axis);
    Vector3 v(0.0f, 0.0f, 0.0f);
    Component(v, a.first) = dx;
    Component(v, a.second) = dy;
    return v;
}

// Outward grid steps by side number: 0 to the previous row, 1 to the next column, 2 to the next
// row, 3 to the previous column. The opposite side is always two further on, modulo 4.
constexpr int OUT_DX[4] = {0, 1, 0, -1};
constexpr int OUT_DY[4] = {-1, 0, 1, 0};

}   // namespace

// A run's neighbour field toward a grid direction, checked back and of the same kind.
namespace {
SFieldPair RunNeighbour(const PlatformCreator& c, SFieldPair end, int toward)
{
    const SFieldPair n = c.GetNeighbourField(toward, end);
    // The step must lead straight back, so a one-way link ends a run. For toward 3 the way back is
    // (3 + 2) % 4 = 1. The invalid pair returned otherwise tells the caller to stop growing on
    // that end.
    if (!n.IsValid() || !(c.GetNeighbourField((toward + 2) % 4, n) == end))
        return {};
    if (!SameKind(c.Platform(n.platform), c.Platform(end.platform)))
        return {};
    return n;
}
}   // namespace

// Works on the platforms from first onward. The box, when given, limits which fields are
// classified, but not the splitting in step 5. Without a scene no field is classified as removed
// or obstacle, and steps 2 to 4 have nothing to do.
void PlatformCreator::Build(UScene* scene, int first, const AABBox* box)
{
    // Taken before step 4 appends its blocks: the overlap lists cover just these platforms, and
    // the difference to the later count is the number of blocks added.
    const int existing = Count();
    std::vector<OverlapList> overlaps(static_cast<size_t>(existing));
    std::vector<SFieldPair> obstacles;

    // Step 1: classify the fields.
    for (int pi = std::max(first, 0); pi < existing; ++pi) {
        const SPlatformDef& p = platforms[size_t(pi)];
        // Obstacle platforms are left alone, so a further Build does not make blocks out of
        // earlier blocks.
        if (!p.passable)
            continue;
        const Vector3 n = p.Normal();
        for (int f = 0; f < p.FieldCount(); ++f) {
            const Vector3 pos = GetFieldPosition(pi, f);
            if (box && !box->Contains(pos))
                continue;
            // The sample lies one unit along the normal, off the surface itself, so that the
            // region found is the one over the field.
            const Vector3 above(pos.x + n.x, pos.y + n.y, pos.z + n.z);
            const int c = scene ? scene->FindBSPRegion(above) : 0;
            // Regions 3 and 4 make the field an obstacle, any other non-zero region removes it,
            // and region 0 sends it on to the probe.
            if (c == 3 || c == 4) {
                obstacles.push_back({pi, f});
            } else if (c != 0) {
                // The two -1 values say that no other platform's field takes this one's place.
                AddOverlap(overlaps[size_t(pi)], {f, -1, -1, 0});
            } else if (scene) {
                // The probe runs from 1 to 25 units along the normal. A field with no hit on that
                // stretch stays as it is; one with a hit is either removed or made an obstacle,
                // depending on the material test.
                const Vector3 top(pos.x + n.x * PROBE, pos.y + n.y * PROBE, pos.z + n.z * PROBE);
                Vector3 hit(0.0f, 0.0f, 0.0f);
                int index = -1;
                if (!IntersectSegmentAll(scene, above, top, &hit, &index))
                    continue;
                if (scene->SegmentCrossesMaterial(above, top, 1, true))
                    AddOverlap(overlaps[size_t(pi)], {f, -1, -1, 0});
                else
                    obstacles.push_back({pi, f});
            }
        }
    }

    // Step 2: horizontal runs of obstacle fields.
    std::vector<SFieldRun> runs;
    // Starts with the first field left and grows at both ends until neither neighbour is in the
    // list. With fields 4, 5 and 6 side by side in one row, 4 starts the run, 5 and 6 join on the
    // right, and the run ends with length 3.
    while (!obstacles.empty()) {
        SFieldRun run;
        run.left = run.right = obstacles.front();
        obstacles.erase(obstacles.begin());
        SFieldPair left = RunNeighbour(*this, run.left, 3), right = RunNeighbour(*this, run.right, 1);
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < obstacles.size(); ++i) {
                if (left.IsValid() && obstacles[i] == left) {
                    run.left = left;
                    left = RunNeighbour(*this, run.left, 3);
                } else if (right.IsValid() && obstacles[i] == right) {
                    run.right = right;
                    right = RunNeighbour(*this, run.right, 1);
                } else {
                    continue;
                }
                // Erasing shifts the later entries, so the scan is left here and begun again with
                // the new end's neighbour.
                obstacles.erase(obstacles.begin() + long(i));
                ++run.length;
                grew = true;
                break;
            }
        }
        runs.push_back(run);
    }

    // Step 3: blocks of runs with the same ends, row over row.
    auto nextRow = [&](const SFieldRun& run, int toward) {
        // Predicts the row that would extend a block: the same length, with both ends moved one
        // step. A run from columns 2 to 4 expects columns 2 to 4 in the next row; a run there from
        // 2 to 5 does not match and goes into another block.
        SFieldRun row;
        row.length = run.length;
        row.left = RunNeighbour(*this, run.left, toward);
        row.right = RunNeighbour(*this, run.right, toward);
        return row;
    };
    std::vector<SObstacleBlock> blocks;
    // Grows a block downward and upward in the same way as the runs grew sideways. Only whole runs
    // join, which keeps every block a rectangle.
    while (!runs.empty()) {
        SObstacleBlock block;
        block.top = block.bottom = runs.front();
        runs.erase(runs.begin());
        SFieldRun below = nextRow(block.bottom, 2), above = nextRow(block.top, 0);
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < runs.size(); ++i) {
                if (below.left.IsValid() && below.right.IsValid() && runs[i].SameAs(below)) {
                    block.bottom = runs[i];
                    below = nextRow(block.bottom, 2);
                } else if (above.left.IsValid() && above.right.IsValid() && runs[i].SameAs(above)) {
                    block.top = runs[i];
                    above = nextRow(block.top, 0);
                } else {
                    continue;
                }
                runs.erase(runs.begin() + long(i));
                ++block.rows;
                grew = true;
                break;
            }
        }
        blocks.push_back(block);
    }

    // Step 4: one non-passable platform per block.
    for (const SObstacleBlock& block : blocks) {
        const int index = Count();
        // The reference holds because nothing is appended until the block is finished; an append
        // before its last use could move the list.
        const SPlatformDef& origin = platforms[size_t(block.top.left.platform)];
        SPlatformDef q;
        q.Reset();
        q.width = block.top.length;
        q.height = block.rows;
        q.passable = 0;
        q.axis = origin.axis;
        q.planeMinus = origin.planeMinus;
        q.level = origin.level;
        q.ladder = origin.ladder;
        q.stairs = origin.stairs;
        q.node = origin.node;
        q.nodeId = origin.nodeId;
        q.start = GetFieldPosition(block.top.left.platform, block.top.left.field);
        // The block's fields row by row.
        std::vector<SFieldPair> fields;
        // Collects the fields by following links, since a block may span several platforms. The
        // order is row by row, so an entry's index here is also its field number on the new
        // platform.
        SFieldPair rowStart = block.top.left;
        for (int y = 0; y < q.height && rowStart.IsValid(); ++y) {
            SFieldPair at = rowStart;
            for (int x = 0; x < q.width && at.IsValid(); ++x) {
                fields.push_back(at);
                if (x + 1 < q.width)
                    at = GetNeighbourField(1, at);
            }
            if (y + 1 < q.height)
                rowStart = GetNeighbourField(2, rowStart);
        }
        if (int(fields.size()) != q.FieldCount())
            continue;   // a block whose fields cannot be walked again is left as it is
        const int up = PlaneAxes(q.axis).up;
        const float base = Component(q.start, up);
        bool flat = true, sameCeiling = true;
        const int firstCeiling = platforms[size_t(fields[0].platform)].CeilingOf(fields[0].field);
        for (const SFieldPair& f : fields) {
            // Compares with the first field's height exactly. If one differs, all fields store
            // their offset from it: with a base of 100, a field at 104 gets 4. A flat block leaves
            // the heights empty.
            flat = flat && Component(GetFieldPosition(f.platform, f.field), up) == base;
            sameCeiling = sameCeiling && platforms[size_t(f.platform)].CeilingOf(f.field) == firstCeiling;
        }
        if (!flat)
            for (const SFieldPair& f : fields)
                q.heights.push_back(Component(GetFieldPosition(f.platform, f.field), up) - base);
        if (sameCeiling) {
            q.ceiling = firstCeiling;
        } else {
            q.ceiling = 0;
            for (const SFieldPair& f : fields)
                q.ceilings.push_back(platforms[size_t(f.platform)].CeilingOf(f.field));
        }
        // Copies the border fields' outward links while those fields still exist, and closes them
        // for walking. A side without any target becomes an empty array. For a block 3 wide and 2
        // high, side 0 reads fields 0, 1, 2, side 1 reads 2, 5, side 2 reads 3, 4, 5 and side 3
        // reads 0, 3.
        auto sideOf = [&](int direction, int startIndex, int stride, int count) {
            LinkArray links;
            bool any = false;
            for (int k = 0; k < count; ++k) {
                SFieldLink link = GetNeighbourLink(direction, fields[size_t(startIndex + k * stride)]);
                link.passable = 0;
                any = any || link.HasTarget();
                links.push_back(link);
            }
            return any ? links : LinkArray();
        };
        q.sideLinks[0] = sideOf(0, 0, 1, q.width);
        q.sideLinks[1] = sideOf(1, q.width - 1, q.width, q.height);
        q.sideLinks[2] = sideOf(2, (q.height - 1) * q.width, 1, q.width);
        q.sideLinks[3] = sideOf(3, 0, q.width, q.height);
        // Names, for each old field, the block field that replaces it.
        for (size_t i = 0; i < fields.size(); ++i)
            AddOverlap(overlaps[size_t(fields[i].platform)], {fields[i].field, index, int(i), 0});
        platforms.push_back(std::move(q));
    }
    // Has to wait until all blocks are made: their fields, links, heights and ceilings are read
    // from the uncut grids.
    CutOverlaps(overlaps, Count() - existing, std::max(first, 0));

    // Step 5: split platforms where a step between neighbours is not free.
    for (int pi = std::max(first, 0); pi < Count(); ++pi) {
        // Both counts are read anew on each pass. A split shrinks this platform and appends the
        // other part, which the outer loop reaches later and may split again.
        for (int f = 0; f < platforms[size_t(pi)].FieldCount(); ++f) {
            const SPlatformDef& p = platforms[size_t(pi)];
            if (!p.passable)
                break;
            const int W = p.width, H = p.height, x = f % W, y = f / W;
            const bool minus = p.planeMinus != 0;
            if (x < W - 1 &&
                TestStep(scene, GetFieldPosition(pi, f), p.axis, minus, GetFieldPosition(pi, f + 1), p.axis, minus) !=
                    STEP_FREE) {
                SplitPlatform(scene, pi, true, x);
                // The loop's increment turns this into field 0, so the narrowed platform is tested
                // from its start with its new width.
                f = -1;
                continue;
            }
            if (y < H - 1 &&
                TestStep(scene, GetFieldPosition(pi, f), p.axis, minus, GetFieldPosition(pi, f + W), p.axis, minus) !=
                    STEP_FREE) {
                SplitPlatform(scene, pi, false, y);
                f = -1;
            }
        }
    }
}

// Cuts the grid after column or row number cut. The part up to the cut stays at pi and the rest is
// appended; cut must lie before the last column or row, or the new part would be empty. With 5
// columns and cut 1, two columns stay and three move.
void PlatformCreator::SplitPlatform(UScene* scene, int pi, bool byColumn, int cut)
{
    const int newIndex = Count();
    SPlatformDef& old = platforms[size_t(pi)];
    const int W = old.width, H = old.height;
    const SPlaneAxes a = PlaneAxes(old.axis);
    const bool minus = old.planeMinus != 0;
    SFieldRect kept = byColumn ? SFieldRect{0, 0, cut + 1, H} : SFieldRect{0, 0, W, cut + 1};
    SFieldRect moved = byColumn ? SFieldRect{cut + 1, 0, W, H} : SFieldRect{0, cut + 1, W, H};
    // Copies a rectangle out of a grid of the old width, row by row. An empty grid stays empty, as
    // that means one common value for the platform.
    auto cutGrid = [&](auto& grid, const SFieldRect& r) {
        using T = typename std::decay_t<decltype(grid)>::value_type;
        std::vector<T> out;
        if (grid.empty())
            return out;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                out.push_back(grid[size_t(y * W + x)]);
        return out;
    };
    SPlatformDef q;
    q.Reset();
    q.ceiling = old.ceiling;
    q.passable = old.passable;
    q.axis = old.axis;
    q.planeMinus = old.planeMinus;
    q.level = old.level;
    q.ladder = old.ladder;
    q.stairs = old.stairs;
    q.node = old.node;
    q.nodeId = old.nodeId;
    q.width = moved.x1 - moved.x0;
    q.height = moved.y1 - moved.y0;
    q.heights = cutGrid(old.heights, moved);
    q.ceilings = cutGrid(old.ceilings, moved);
    // The start moves only within the plane further down, so the copied height offsets keep their
    // meaning on the new platform.
    q.start = old.start;
    auto range = [](const LinkArray& links, int from, int to) {
        return links.empty() ? LinkArray() : LinkArray(links.begin() + from, links.begin() + to);
    };
    // The links across the cut: from the new platform's first column (or row) back to the old one.
    LinkArray across;
    bool anyAcross = false;
    const int count = byColumn ? H : W;
    // Needs the old platform still uncut, because both positions are looked up by its old field
    // numbers.
    for (int k = 0; k < count; ++k) {
        const int from = byColumn ? k * W + cut : cut * W + k;            // on the old grid
        const int to = byColumn ? k * W + cut + 1 : (cut + 1) * W + k;
        const int r = TestStep(scene, GetFieldPosition(pi, from), old.axis, minus, GetFieldPosition(pi, to), old.axis,
                               minus);
        // The field's number after the cut. With width 5, cut 1 and k 2, the old field 11 becomes
        // 2 * 2 + 1 = 5 on the narrowed grid. A cut between rows leaves the width, and so the
        // numbers, as they were.
        const int keptField = byColumn ? k * (cut + 1) + cut : cut * W + k;
        // A blocked step gets no link, a free one a passable link, and any other result a link
        // that cannot be walked.
        across.push_back(r != STEP_BLOCKED ? SFieldLink{pi, keptField, uint8_t(r == STEP_FREE ? 1 : 0)} : SFieldLink{});
        anyAcross = anyAcross || r != STEP_BLOCKED;
    }
    if (byColumn) {
        Component(q.start, a.first) += float(cut + 1) * fieldSize;
        q.sideLinks[1] = old.sideLinks[1];
        q.sideLinks[0] = range(old.sideLinks[0], cut + 1, W);
        q.sideLinks[2] = range(old.sideLinks[2], cut + 1, W);
        q.sideLinks[3] = anyAcross ? across : LinkArray();
    } else {
        // Rows can be spaced differently from columns, so the shift along the second axis uses the
        // row spacing.
        Component(q.start, a.second) += float(cut + 1) * old.RowSpacing(fieldSize);
        q.sideLinks[2] = old.sideLinks[2];
        q.sideLinks[1] = range(old.sideLinks[1], cut + 1, H);
        q.sideLinks[3] = range(old.sideLinks[3], cut + 1, H);
        q.sideLinks[0] = anyAcross ? across : LinkArray();
    }
    // Links of the others into the old platform follow their fields.
    RemapLinksTo({kept, moved}, pi, newIndex, {});
    SPlatformDef& o = platforms[size_t(pi)];
    o.heights = cutGrid(o.heights, kept);
    o.ceilings = cutGrid(o.ceilings, kept);
    LinkArray toNew;
    bool anyToNew = false;
    // Mirrors the links across the cut with the same passable flags, so both parts agree on each
    // step. The target is the new platform's first column or row: with a new width of 3, k 2 leads
    // to field 6.
    for (int k = 0; k < count; ++k) {
        const SFieldLink& back = anyAcross ? across[size_t(k)] : SFieldLink{};
        const int newField = byColumn ? k * q.width : k;
        toNew.push_back(back.HasTarget() ? SFieldLink{newIndex, newField, back.passable} : SFieldLink{});
        anyToNew = anyToNew || back.HasTarget();
    }
    if (byColumn) {
        o.width = cut + 1;
        o.sideLinks[0] = range(o.sideLinks[0], 0, cut + 1);
        o.sideLinks[2] = range(o.sideLinks[2], 0, cut + 1);
        o.sideLinks[1] = anyToNew ? toNew : LinkArray();
    } else {
        o.height = cut + 1;
        o.sideLinks[1] = range(o.sideLinks[1], 0, cut + 1);
        o.sideLinks[3] = range(o.sideLinks[3], 0, cut + 1);
        o.sideLinks[2] = anyToNew ? toNew : LinkArray();
    }
    // The links above already use newIndex, which is right only if nothing else was appended since
    // it was taken.
    platforms.push_back(std::move(q));
}

// Adds k definitions behind the existing platforms and ties them in; a null or empty list changes
// nothing. The list must not lie inside platforms itself, since appending can move that storage
// while the list is still being read.
void PlatformCreator::Merge(UScene* scene, const SPlatformDef* list, int k, const Matrix4* matrix, const AABBox* box)
{
    if (!list || k <= 0)
        return;
    const int n = Count();
    std::vector<OverlapList> overlaps(static_cast<size_t>(n));
    for (int i = 0; i < k; ++i) {
        SPlatformDef copy = list[i];
        for (int s = 0; s < 4; ++s)
            for (LinkArray* links : {&copy.sideLinks[s], &copy.diagLinksA[s], &copy.diagLinksB[s]})
                for (SFieldLink& link : *links)
                    if (link.platform != -1)
                        link.platform += n;
        platforms.push_back(std::move(copy));
    }
    // Comes before Build, whose scene tests need the fields at their final world positions.
    if (matrix)
        for (int i = n; i < n + k; ++i)
            TransformPlatform(i, *matrix);
    Build(scene, n, box);
    // Runs to the current count so that the blocks and split parts appended by Build are linked
    // too. Partners are limited to the first n platforms, the ones that were there before.
    for (int a = n; a < Count(); ++a)
        LinkNewPlatform(scene, a, overlaps, n);
    // Cuts after all linking, because the field numbers in the overlap lists refer to the
    // partners' grids as they were during the search.
    CutOverlaps(overlaps, Count() - n, 0);
}

// Accepts c as a neighbour of o if it lies beyond e along d, is nearer than the best so far, lies
// within 45 degrees of d, and the step to o is not blocked. The best candidate changes only when
// all tests pass, and the scene test comes last, after the cheap ones.
bool PlatformCreator::TestLinkCandidate(UScene* scene, const Vector3& c, int axisC, bool minusC, const Vector3& o,
                                        int axisO, bool minusO, const Vector3& e, const Vector3& d,
                                        SLinkCandidate& best) const
{
    const Vector3 ce(c.x - e.x, c.y - e.y, c.z - e.z);
    if (ce.Dot(d) <= 0.0f)
        return false;
    const float m = c.DistanceSquared(o);
    if (!(m < best.distance))
        return false;
    // Drops the component picked by axisO, so a height difference does not spoil the angle. For
    // axis 2 and d along x, an offset of (40, 30, 200) gives 0.8 and passes, while (30, 40, 200)
    // gives 0.6 and fails. The full offset still counts in the distance.
    Vector3 flat = ce;
    Component(flat, std::clamp(axisO, 0, 2)) = 0.0f;
    if (flat.Normalize() == 0.0f || flat.Dot(d) <= 0.70710677f)
        return false;
    const int r = TestStep(scene, c, axisC, minusC, o, axisO, minusO);
    if (r == STEP_BLOCKED)
        return false;
    best.distance = m;
    best.result = r;
    return true;
}

// Links the open border fields of platform a to the first partners platforms. A partner's field at
// the same place is replaced by the new one; failing that, the nearest fitting border field is
// linked both ways.
void PlatformCreator::LinkNewPlatform(UScene* scene, int a, std::vector<OverlapList>& overlaps, int partners)
{
    partners = std::min({partners, Count(), int(overlaps.size())});
    platforms[size_t(a)].UpdateBounds(fieldSize);
    for (int u = 0; u < partners; ++u)
        platforms[size_t(u)].UpdateBounds(fieldSize);
    // Squared, to compare with squared distances: a candidate must be less than two field sizes
    // away.
    const float limit = (2.0f * fieldSize) * (2.0f * fieldSize);
    for (int s = 0; s < 4; ++s) {
        const SPlatformDef& pa = platforms[size_t(a)];
        const SPlaneAxes axesA = PlaneAxes(pa.axis);
        const Vector3 out = GridVector(pa.axis, float(OUT_DX[s]), float(OUT_DY[s]));
        for (int k = 0; k < pa.SideSize(s); ++k) {
            const SPlatformDef& self = platforms[size_t(a)];
            // Turns the position k along the side into a grid field. On a platform 4 wide and 3
            // high, side 1 with k 2 gives column 3, row 2 and field 11.
            const int fx = s == 1 ? self.width - 1 : (s == 3 ? 0 : k);
            const int fy = s == 0 ? 0 : (s == 2 ? self.height - 1 : k);
            const int f = fy * self.width + fx;
            // Links from the list or from a split are kept. The size comes first because a side
            // without links has an empty array.
            if (size_t(k) < self.sideLinks[s].size() && self.sideLinks[s][size_t(k)].platform != -1)
                continue;
            const Vector3 fp = GetFieldPosition(a, f);
            // A partner field at the same place takes the field over.
            bool coincided = false;
            for (int u = 0; u < partners && !coincided; ++u) {
                const SPlatformDef& pu = platforms[size_t(u)];
                if (pu.axis != self.axis || pu.passable != self.passable || !ContainsPoint(u, fp))
                    continue;
                const SPlaneAxes axesU = PlaneAxes(pu.axis);
                const float col = (Component(fp, axesU.first) - Component(pu.start, axesU.first)) / fieldSize;
                const float row = (Component(fp, axesU.second) - Component(pu.start, axesU.second)) / pu.RowSpacing(fieldSize);
                const float rc = std::round(col), rr = std::round(row);
                // The point must fall on a grid point of the partner, within rounding, and inside
                // its grid. An offset of 150 at a field size of 50 gives column 3; an offset of
                // 160 gives 3.2 and is turned down.
                if (std::fabs(col - rc) > COINCIDE_EPS || std::fabs(row - rr) > COINCIDE_EPS || rc < 0 || rr < 0 ||
                    rc >= float(pu.width) || rr >= float(pu.height))
                    continue;
                const int g = int(rr) * pu.width + int(rc);
                // Column and row ignore the height, so the full positions are compared as well.
                if (GetFieldPosition(u, g).DistanceSquared(fp) >= COINCIDE_EPS)
                    continue;
                coincided = true;
                // The entry goes on the partner's list: its field g gives way to field f of the
                // new platform. The new field then takes over the partner's link on this side, and
                // no search for a nearest field follows.
                AddOverlap(overlaps[size_t(u)], {g, a, f, self.passable});
                const SFieldLink beyond = GetNeighbourLink(s, {u, g});
                SetSideLink({a, f}, {beyond.platform, beyond.field}, OUT_DX[s], OUT_DY[s], beyond.passable != 0);
            }
            if (coincided)
                continue;
            // Otherwise the nearest border field beyond the side.
            const Vector3 e(fp.x + out.x, fp.y + out.y, fp.z + out.z);
            SLinkCandidate first{limit, 0};
            bool found = false;
            int bestU = -1, bestG = -1, bestK = -1, bestR = 0;
            for (int u = 0; u < partners; ++u) {
                if (!BoundsOverlap(a, u))
                    continue;
                const SPlatformDef& pu = platforms[size_t(u)];
                for (int g = 0; g < pu.FieldCount(); ++g) {
                    const int gx = g % pu.width, gy = g / pu.width;
                    // Inner fields are passed over, as links between platforms start and end at
                    // borders.
                    if (gx != 0 && gy != 0 && gx != pu.width - 1 && gy != pu.height - 1)
                        continue;
                    const Vector3 gp = GetFieldPosition(u, g);
                    if (!TestLinkCandidate(scene, gp, pu.axis, pu.planeMinus != 0, fp, self.axis, self.planeMinus != 0,
                                           e, out, first))
                        continue;
                    // The same test from the partner's side: fp must lie outward from one of the
                    // sides gp is on. A corner field is on two sides, and the first that fits is
                    // used for the link back.
                    SLinkCandidate second{limit, 0};
                    for (int side = 0; side < 4; ++side) {
                        if (!pu.IsOnSide(side, gx, gy))
                            continue;
                        const Vector3 dirU = GridVector(pu.axis, float(OUT_DX[side]), float(OUT_DY[side]));
                        const Vector3 eu(gp.x + dirU.x, gp.y + dirU.y, gp.z + dirU.z);
                        if (TestLinkCandidate(scene, fp, self.axis, self.planeMinus != 0, gp, pu.axis,
                                              pu.planeMinus != 0, eu, dirU, second)) {
                            found = true;
                            bestU = u, bestG = g, bestK = side, bestR = first.result;
                            break;
                        }
                    }
                }
            }
            (void)axesA;
            if (found) {
                const bool passable = bestR == STEP_FREE;
                // Both directions are set together with one passable flag, so the two platforms
                // agree on the step.
                SetSideLink({a, f}, {bestU, bestG}, OUT_DX[s], OUT_DY[s], passable);
                SetSideLink({bestU, bestG}, {a, f}, OUT_DX[bestK], OUT_DY[bestK], passable);
            }
        }
        LinkArray& links = platforms[size_t(a)].sideLinks[s];
        // A side left without any target goes back to an empty array, the form used for unlinked
        // sides elsewhere in the builder.
        if (std::all_of(links.begin(), links.end(), [](const SFieldLink& l) { return l.platform == -1; }))
            LinkArray().swap(links);
    }
}
