// Links between platforms tested against the level geometry: the step test, explicit two-way
// links, the diagonal link arrays and the ceiling class of every field.
#include "game/map/platforms/PlatformCreator.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/scene/uscene/UScene.h"

namespace {

// How far TestStep lifts its path along the normal, so that lower obstacles between two fields of
// equal facing do not count.
constexpr float STEP_RISE = 25.0f;
constexpr float CEILING_PROBE = 300.0f;

Vector3 Plus(const Vector3& a, const Vector3& b, float s = 1.0f)
{
    return Vector3(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s);
}

Vector3 NormalOf(int axis, bool minus)
{
    Vector3 n(0.0f, 0.0f, 0.0f);
    Component(n, axis) = minus ? -1.0f : 1.0f;
    return n;
}

// Only whether something was hit matters here; the hit point and index are dropped.
bool SegmentHits(UScene* scene, const Vector3& a, const Vector3& b)
{
    Vector3 hit(0.0f, 0.0f, 0.0f);
    int index = -1;
    return IntersectSegmentAll(scene, a, b, &hit, &index) != nullptr;
}

}   // namespace

// Follows a path from b to a and returns STEP_FREE if it meets nothing, STEP_BLOCKED if it also
// crosses the tested material, and STEP_OBSTRUCTED for other hits. Without a scene each step is
// free.
int PlatformCreator::TestStep(UScene* scene, const Vector3& a, int axisA, bool minusA, const Vector3& b, int axisB,
                              bool minusB) const
{
    if (!scene)
        return STEP_FREE;
    const Vector3 nA = NormalOf(axisA, minusA), nB = NormalOf(axisB, minusB);
    // Both ends sit one unit off their surfaces, so the platforms' own faces do not count as hits.
    const Vector3 p0 = Plus(a, nA), q0 = Plus(b, nB);
    Vector3 path[4];
    int points;
    if (axisA == axisB && minusA == minusB) {
        path[0] = q0;
        path[1] = Plus(q0, nA, STEP_RISE);
        path[2] = Plus(p0, nA, STEP_RISE);
        path[3] = p0;
        points = 4;
    } else {
        path[0] = q0;
        // Between different facings the path bends once, straight above the lower point at the
        // height of the higher one. At equal heights the bend falls together with p0.
        path[1] = p0.z > q0.z ? Vector3(q0.x, q0.y, p0.z) : Vector3(p0.x, p0.y, q0.z);
        path[2] = p0;
        points = 3;
    }
    bool hit = false;
    for (int i = 1; i < points && !hit; ++i)
        hit = SegmentHits(scene, path[i - 1], path[i]);
    if (!hit)
        return STEP_FREE;
    // The first loop stopped at its first hit, so the material test goes over the whole path
    // again.
    for (int i = 1; i < points; ++i)
        if (scene->SegmentCrossesMaterial(path[i - 1], path[i], 1, true))
            return STEP_BLOCKED;
    return STEP_OBSTRUCTED;
}

// Only the signs of dx and dy count, and dx wins when both are set. The from field has to lie on
// the chosen side, because its slot is worked out from its column and row alone.
bool PlatformCreator::SetSideLink(SFieldPair from, SFieldPair to, int dx, int dy, bool passable)
{
    int side;
    if (dx > 0)
        side = 1;
    else if (dx < 0)
        side = 3;
    else if (dy > 0)
        side = 2;
    else if (dy < 0)
        side = 0;
    else
        return false;
    if (from.platform < 0 || from.platform >= Count())
        return false;
    SPlatformDef& p = platforms[size_t(from.platform)];
    if (from.field < 0 || from.field >= p.FieldCount())
        return false;
    LinkArray& links = p.sideLinks[side];
    // An empty array stands for a side without links; the first link creates default entries for
    // the whole side.
    if (links.empty())
        links.assign(size_t(p.SideSize(side)), SFieldLink{});
    const int position = SPlatformDef::SidePosition(side, from.field % p.width, from.field / p.width);
    links[size_t(position)] = SFieldLink{to.platform, to.field, uint8_t(passable ? 1 : 0)};
    return true;
}

// With dx = 1 the link goes into side 1 of a and side 3 of b. The reopening code looks for the way
// back on the opposite side in the same manner. Steps within one platform follow from the grid and
// are not stored.
bool PlatformCreator::LinkFields(SFieldPair a, SFieldPair b, int dx, int dy, bool passable)
{
    if (a.platform == b.platform)
        return false;
    if (!SetSideLink(a, b, dx, dy, passable))
        return false;
    return SetSideLink(b, a, -dx, -dy, passable);
}

// Reads the side links, so those must be complete before this runs.
void PlatformCreator::BuildDiagonalLinks(UScene* scene)
{
    for (int pi = 0; pi < Count(); ++pi) {
        for (int s = 0; s < 4; ++s) {
            SPlatformDef& p = platforms[size_t(pi)];
            const int positions = p.SideSize(s);
            if (positions <= 0) {
                LinkArray().swap(p.diagLinksA[s]);
                LinkArray().swap(p.diagLinksB[s]);
                continue;
            }
            LinkArray setA(static_cast<size_t>(positions)), setB(static_cast<size_t>(positions));
            bool storedA = false, storedB = false;
            // Lists the fields along the side in slot order. For width 4 and height 3, side 1
            // gives 3, 7, 11 and side 2 gives 8, 9, 10, 11.
            const int first = s == 1 ? p.width - 1 : s == 2 ? (p.height - 1) * p.width : 0;
            const int stride = (s & 1) ? p.width : 1;
            const int axis = p.axis;
            const bool minus = p.planeMinus != 0;
            for (int k = 0; k < positions; ++k) {
                const SFieldPair f{pi, first + k * stride};
                const Vector3 position = GetFieldPosition(pi, f.field);
                // Reaches the diagonal field in two straight steps. Closed links will do, since
                // TestStep judges the diagonal itself. An obstructed one is stored with passable
                // 0, so that ReopenDiagonalLink can open it later; a blocked one is not stored.
                auto tryPath = [&](int d1, int d2, LinkArray& set, bool& stored) {
                    const SFieldLink n = GetNeighbourLink(d1, f);
                    if (!n.HasTarget())
                        return;
                    const SFieldLink d = GetNeighbourLink(d2, {n.platform, n.field});
                    if (!d.HasTarget())
                        return;
                    const SPlatformDef& target = platforms[size_t(d.platform)];
                    const int r = TestStep(scene, position, axis, minus, GetFieldPosition(d.platform, d.field),
                                           target.axis, target.planeMinus != 0);
                    if (r != STEP_BLOCKED) {
                        set[size_t(k)] = SFieldLink{d.platform, d.field, uint8_t(r == STEP_FREE ? 1 : 0)};
                        stored = true;
                    }
                };
                tryPath(s, (s + 3) % 4, setA, storedA);
                // Both ways round the corner are tried. If both give a usable target, the second
                // replaces the first.
                tryPath((s + 3) % 4, s, setA, storedA);
                tryPath(s, (s + 1) % 4, setB, storedB);
                tryPath((s + 1) % 4, s, setB, storedB);
            }
            SPlatformDef& q = platforms[size_t(pi)];
            q.diagLinksA[s] = storedA ? std::move(setA) : LinkArray();
            q.diagLinksB[s] = storedB ? std::move(setB) : LinkArray();
        }
    }
}

// Class 6 stands for nothing hit within the probe. The distance is measured from the field itself,
// not from the probe's start one unit above it.
int PlatformCreator::CeilingClassAt(UScene* scene, const Vector3& position, const Vector3& normal) const
{
    if (!scene)
        return 6;
    Vector3 hit(0.0f, 0.0f, 0.0f);
    int index = -1;
    if (!IntersectSegmentAll(scene, Plus(position, normal), Plus(position, normal, CEILING_PROBE), &hit, &index))
        return 6;
    return DistanceToRangeClass(position.Distance(hit));
}

void PlatformCreator::ComputeCeilings(UScene* scene)
{
    for (int pi = 0; pi < Count(); ++pi) {
        SPlatformDef& p = platforms[size_t(pi)];
        std::vector<int32_t>().swap(p.ceilings);
        if (!p.passable && p.passMap.empty()) {
            p.ceiling = 1;
            continue;
        }
        const Vector3 n = p.Normal();
        for (int i = 0; i < p.FieldCount(); ++i) {
            const int m = CeilingClassAt(scene, GetFieldPosition(pi, i), n);
            if (i == 0) {
                p.ceiling = m;
                continue;
            }
            if (p.ceilings.empty() && m == p.ceiling)
                continue;
            // The per-field list appears only at the first differing class. For classes 6, 6, 3, 6
            // the third field fills the list with 6, sets ceiling to 0 and writes its 3; the
            // fourth then writes its own 6.
            if (p.ceilings.empty()) {
                p.ceilings.assign(size_t(p.FieldCount()), p.ceiling);
                p.ceiling = 0;
            }
            p.ceilings[size_t(i)] = m;
        }
    }
}
