// Reopening fields and links under a part of the scene that went away: fields only ever go from
// closed to open here.
#include "game/map/platforms/PlatformCreator.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Lets a box that just touches a platform's edge pass the overlap test despite rounding.
constexpr float OVERLAP_EPS = 0.0005f;

}   // namespace

// Finds the fields whose in-plane area the box covers and hands them to ReopenFields. Distance
// along the normal is not tested, so platforms far above or below the box are examined too; the
// scene probes decide what opens. Without a matrix the box is used as given.
void PlatformCreator::ReopenBox(UScene* scene, const AABBox& box, const Matrix4* matrix, std::vector<int>& changed)
{
    // The in-plane rectangle of the box's corners for each orientation.
    float lo[3][2], hi[3][2];
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 2; ++k) {
            // Inverted limits, so that the first corner sets both ends.
            lo[a][k] = FLT_MAX;
            hi[a][k] = -FLT_MAX;
        }
    // The bits of c pick min or max for x, y and z: c = 5 is max x, min y, max z. All eight
    // corners are needed because a matrix may turn the box, and any of them can then be the
    // outermost.
    for (int c = 0; c < 8; ++c) {
        Vector3 corner((c & 1) ? box.max.x : box.min.x, (c & 2) ? box.max.y : box.min.y,
                       (c & 4) ? box.max.z : box.min.z);
        if (matrix)
            matrix->TransformPoint(corner);
        for (int a = 0; a < 3; ++a) {
            const SPlaneAxes axes = PlaneAxes(a);
            const float v[2] = {Component(corner, axes.first), Component(corner, axes.second)};
            for (int k = 0; k < 2; ++k) {
                lo[a][k] = std::min(lo[a][k], v[k]);
                hi[a][k] = std::max(hi[a][k], v[k]);
            }
        }
    }
    for (int pi = 0; pi < Count(); ++pi) {
        const SPlatformDef& p = platforms[size_t(pi)];
        const int a = std::clamp(p.axis, 0, 2);
        const SPlaneAxes axes = PlaneAxes(a);
        const float rs = p.RowSpacing(fieldSize);
        // start is a field centre, so the grid's edge lies half a field before it.
        const float t0 = Component(p.start, axes.first) - fieldSize / 2;
        const float o0 = Component(p.start, axes.second) - rs / 2;
        const float t1 = t0 + float(p.width) * fieldSize, o1 = o0 + float(p.height) * rs;
        if (hi[a][0] < t0 - OVERLAP_EPS || lo[a][0] > t1 + OVERLAP_EPS || hi[a][1] < o0 - OVERLAP_EPS ||
            lo[a][1] > o1 + OVERLAP_EPS)
            continue;
        // With an edge at 0, field size 100 and width 5, a box from 150 to 320 covers columns 1 to
        // 3. The conversion cuts towards zero, and the limits keep boxes that reach past the
        // platform within its grid.
        const int x0 = std::max(int((lo[a][0] - t0) / fieldSize), 0);
        const int x1 = std::min(int((hi[a][0] - t0) / fieldSize), p.width - 1);
        const int y0 = std::max(int((lo[a][1] - o0) / rs), 0);
        const int y1 = std::min(int((hi[a][1] - o0) / rs), p.height - 1);
        ReopenFields(scene, pi, x0, y0, x1, y1, changed);
    }
}

// Tests each field of the range against the scene, then the links of those on a border. A range
// that is empty after clipping does nothing.
void PlatformCreator::ReopenFields(UScene* scene, int pi, int x0, int y0, int x1, int y1, std::vector<int>& changed)
{
    if (pi < 0 || pi >= Count())
        return;
    {
        const SPlatformDef& p = platforms[size_t(pi)];
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, p.width - 1);
        y1 = std::min(y1, p.height - 1);
    }
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            SPlatformDef& p = platforms[size_t(pi)];
            const int f = y * p.width + x;
            const Vector3 position = GetFieldPosition(pi, f);
            const Vector3 n = p.Normal();
            // An open field of class 6 has nothing to gain, so it goes straight to its links. Open
            // fields with a lower ceiling are probed again, as the part that went away may have
            // been what hung over them.
            if (!(p.IsFieldOpen(f) && p.CeilingOf(f) == 6)) {
                const Vector3 above(position.x + n.x, position.y + n.y, position.z + n.z);
                // The field stays as it is, and its links are skipped along with it.
                if (scene && scene->FindBSPRegion(above) != 0)
                    continue;
                int cls = 6;
                Vector3 hit(0.0f, 0.0f, 0.0f);
                int index = -1;
                const Vector3 top(position.x + 300 * n.x, position.y + 300 * n.y, position.z + 300 * n.z);
                if (scene && IntersectSegmentAll(scene, above, top, &hit, &index)) {
                    cls = DistanceToRangeClass(position.Distance(hit));
                    // Class 1 leaves no room to open the field; ComputeCeilings gives the same
                    // class to platforms that are closed as a whole.
                    if (cls == 1)
                        continue;
                }
                AddUniqueIndex(changed, pi);
                // A platform closed as a whole has no map. The map of zeros must exist before
                // passable is set, or opening one field would open them all: for four fields,
                // opening field 2 gives 0, 0, 1, 0.
                if (p.passMap.empty() && !p.passable)
                    p.passMap.assign(size_t(p.FieldCount()), 0);
                p.passable = 1;
                if (!p.passMap.empty()) {
                    p.passMap[size_t(f)] = 1;
                    // Once each entry is 1 the map says no more than passable does, so it is
                    // dropped and its memory released.
                    if (std::all_of(p.passMap.begin(), p.passMap.end(), [](uint8_t v) { return v == 1; }))
                        std::vector<uint8_t>().swap(p.passMap);
                }
                if (p.CeilingOf(f) != cls) {
                    // Spreads the common class over all fields before one of them differs, the
                    // same form ComputeCeilings builds.
                    if (p.ceilings.empty()) {
                        p.ceilings.assign(size_t(p.FieldCount()), p.ceiling);
                        p.ceiling = 0;
                    }
                    p.ceilings[size_t(f)] = cls;
                }
            }
            const SPlatformDef& q = platforms[size_t(pi)];
            // A corner field lies on two sides, and one in a platform a single field wide on more,
            // so each side is checked separately. Inner fields get -1 four times and have no
            // stored links to try.
            const int sides[4] = {y == 0 ? 0 : -1, x == q.width - 1 ? 1 : -1, y == q.height - 1 ? 2 : -1,
                                  x == 0 ? 3 : -1};
            for (int s : sides) {
                if (s < 0)
                    continue;
                const int position2 = SPlatformDef::SidePosition(s, x, y);
                ReopenSideLink(scene, f, pi, s, position2, changed);
                ReopenDiagonalLink(scene, f, pi, s, false, position2, changed);
                ReopenDiagonalLink(scene, f, pi, s, true, position2, changed);
            }
        }
}

// Opens the link at slot b of side s together with its way back, or neither. Both must be stored,
// closed and point at each other, and the step between the fields must now be free.
void PlatformCreator::ReopenSideLink(UScene* scene, int f, int pi, int s, int b, std::vector<int>& changed)
{
    SPlatformDef& p = platforms[size_t(pi)];
    if (size_t(b) >= p.sideLinks[s].size())
        return;
    const SFieldLink link = p.sideLinks[s][size_t(b)];
    if (link.passable || !link.HasTarget() || link.platform >= Count())
        return;
    const SPlatformDef& target = platforms[size_t(link.platform)];
    if (TestStep(scene, GetFieldPosition(pi, f), p.axis, p.planeMinus != 0, GetFieldPosition(link.platform, link.field),
                 target.axis, target.planeMinus != 0) != STEP_FREE)
        return;
    // LinkFields stored the way back under the opposite direction, so a link on side 1 is answered
    // from side 3 of the target.
    const int back = (s + 2) % 4;
    const SFieldLink reverse = GetNeighbourLink(back, {link.platform, link.field});
    if (reverse.platform != pi || reverse.field != f || reverse.passable)
        return;
    const int tx = link.field % target.width, ty = link.field / target.width;
    SPlatformDef& t = platforms[size_t(link.platform)];
    if (!t.IsOnSide(back, tx, ty))
        return;   // the reverse is a step inside the target, not a stored link
    t.sideLinks[back][size_t(SPlatformDef::SidePosition(back, tx, ty))].passable = 1;
    platforms[size_t(pi)].sideLinks[s][size_t(b)].passable = 1;
    AddUniqueIndex(changed, pi);
    AddUniqueIndex(changed, link.platform);
}

// Does for diagonals what ReopenSideLink does for straight links, again opening both directions or
// neither.
void PlatformCreator::ReopenDiagonalLink(UScene* scene, int f, int pi, int s, bool setB, int b,
                                         std::vector<int>& changed)
{
    SPlatformDef& p = platforms[size_t(pi)];
    const LinkArray& links = p.DiagLinks(s, setB);
    if (size_t(b) >= links.size())
        return;
    const SFieldLink link = links[size_t(b)];
    if (link.passable || !link.HasTarget() || link.platform >= Count())
        return;
    const SPlatformDef& target = platforms[size_t(link.platform)];
    if (TestStep(scene, GetFieldPosition(pi, f), p.axis, p.planeMinus != 0, GetFieldPosition(link.platform, link.field),
                 target.axis, target.planeMinus != 0) != STEP_FREE)
        return;
    const int back = (s + 2) % 4;
    // The opposite of a diagonal lies on the opposite side in the same set: side 0 set A goes to
    // the previous row and column, side 2 set A to the next row and column.
    const SFieldLink reverse = GetDiagonalLink(back, setB, {link.platform, link.field});
    if (reverse.platform != pi || reverse.field != f || reverse.passable)
        return;
    const int tx = link.field % target.width, ty = link.field / target.width;
    SPlatformDef& t = platforms[size_t(link.platform)];
    LinkArray& targetLinks = t.DiagLinks(back, setB);
    const int tb = SPlatformDef::SidePosition(back, tx, ty);
    // GetDiagonalLink can also answer with a step inside the target's grid, which has no slot to
    // write to.
    if (!t.IsOnSide(back, tx, ty) || size_t(tb) >= targetLinks.size())
        return;
    targetLinks[size_t(tb)].passable = 1;
    platforms[size_t(pi)].DiagLinks(s, setB)[size_t(b)].passable = 1;
    AddUniqueIndex(changed, pi);
    AddUniqueIndex(changed, link.platform);
}
