// Cutting listed fields out of platforms into rectangular pieces, redirecting the links into them,
// and removing whole platforms.
#include "game/map/platforms/PlatformCreator.h"

#include <algorithm>

namespace {

// The scan stops at the first entry for the field, so with duplicates the earliest one decides.
// Null means the field stays on its platform; a returned pointer leads into the caller's list and
// holds only while that list is unchanged.
const SFieldOverlap* FindOverlap(const OverlapList& overlaps, int field)
{
    for (const SFieldOverlap& entry : overlaps)
        if (entry.field == field)
            return &entry;
    return nullptr;
}

// Copies the elements of a grid inside a rectangle.
template <typename T> std::vector<T> CutGrid(const std::vector<T>& grid, int width, const SFieldRect& r)
{
    // An empty grid has to stay empty in the piece, because CeilingOf and HeightOf then fall back
    // to the single value, as they do on the source platform.
    if (grid.empty())
        return {};
    std::vector<T> out;
    out.reserve(size_t((r.x1 - r.x0) * (r.y1 - r.y0)));
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            out.push_back(grid[size_t(y * width + x)]);
    return out;
}

}   // namespace

// Each row is first split into runs between its listed columns, then equal runs in consecutive
// rows are stacked into one rectangle. A 4 x 3 platform with field 5 listed gives {0,0,4,1},
// {0,1,1,2}, {2,1,4,2} and {0,2,4,3}. When every field is listed the result is empty, which
// CutOverlaps takes as removal of the platform.
void PlatformCreator::DecomposeIntoRects(const SPlatformDef& p, const OverlapList& overlaps, std::vector<SFieldRect>& out)
{
    out.clear();
    const int w = p.width, h = p.height;
    // Free runs [x0, x1) of every row.
    std::vector<std::vector<std::pair<int, int>>> runs(size_t(std::max(h, 0)));
    std::vector<int> listed;
    for (int y = 0; y < h; ++y) {
        listed.clear();
        // Entries outside the grid are passed over. The range test stands before the division, so
        // a width of 0 does not divide by zero.
        for (const SFieldOverlap& entry : overlaps)
            if (entry.field >= 0 && entry.field < w * h && entry.field / w == y)
                listed.push_back(entry.field % w);
        std::sort(listed.begin(), listed.end());
        int from = 0;
        // The gap before each listed column becomes a run. A column listed twice adds nothing the
        // second time, since x is then below `from`.
        for (int x : listed) {
            if (x > from)
                runs[size_t(y)].push_back({from, x});
            from = std::max(from, x + 1);
        }
        if (w > from)
            runs[size_t(y)].push_back({from, w});
    }
    for (int y = 0; y < h; ++y) {
        while (!runs[size_t(y)].empty()) {
            // The run is copied because the erase below would invalidate a reference to it.
            const auto run = runs[size_t(y)].front();
            runs[size_t(y)].erase(runs[size_t(y)].begin());
            int end = y + 1;
            for (; end < h; ++end) {
                auto& next = runs[size_t(end)];
                // Both ends must match, so a wider or narrower run below starts a rectangle of its
                // own. Runs that are stacked get erased, which keeps the rectangles disjoint.
                const auto it = std::find(next.begin(), next.end(), run);
                if (it == next.end())
                    break;
                next.erase(it);
            }
            out.push_back({run.first, y, run.second, end});
        }
    }
}

// Tells where field f of platform a lies after the cut. Listed fields go to the platform named in
// their entry, possibly none; the others go to the rectangle that holds them. The index f is
// decoded with the uncut width, so platform a must still be whole when this runs.
SFieldPair PlatformCreator::RemapField(const std::vector<SFieldRect>& rects, const OverlapList& overlaps, int f,
                                       int a, int firstNew, bool& notPassable) const
{
    if (const SFieldOverlap* entry = FindOverlap(overlaps, f)) {
        notPassable = entry->passable == 0;
        return {entry->platform, entry->targetField};
    }
    const SPlatformDef& p = platforms[size_t(a)];
    const int x = f % p.width, y = f / p.width;
    for (size_t i = 0; i < rects.size(); ++i) {
        const SFieldRect& r = rects[i];
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) {
            notPassable = p.passable == 0;
            // Rectangle 0 keeps the number a and the rest count up from firstNew. On a width of 4,
            // field 7 is (3, 1); in rectangle 2 = {2,1,4,2} it becomes field 1 of platform
            // firstNew + 1.
            return {i == 0 ? a : firstNew + int(i) - 1, (y - r.y0) * (r.x1 - r.x0) + (x - r.x0)};
        }
    }
    notPassable = true;
    return {};
}

// Builds one piece per rectangle without touching the platform list. Along the platform's old
// edges a piece inherits the matching stretch of links; along a cut its links are worked out anew
// from the field just beyond it.
void PlatformCreator::CreateSubPlatforms(std::vector<SPlatformDef>& out, const std::vector<SFieldRect>& rects, int a,
                                         int firstNew, const OverlapList& overlaps) const
{
    const SPlatformDef& p = platforms[size_t(a)];
    const int W = p.width, H = p.height;
    const SPlaneAxes axes = PlaneAxes(p.axis);
    out.clear();
    for (const SFieldRect& r : rects) {
        SPlatformDef& q = out.emplace_back();
        q.Reset();
        q.width = r.x1 - r.x0;
        q.height = r.y1 - r.y0;
        q.passable = p.passable;
        q.axis = p.axis;
        q.planeMinus = p.planeMinus;
        q.level = p.level;
        q.ladder = p.ladder;
        q.stairs = p.stairs;
        q.node = p.node;
        q.nodeId = p.nodeId;
        q.ceiling = p.ceiling;
        q.heights = CutGrid(p.heights, W, r);
        q.ceilings = CutGrid(p.ceilings, W, r);
        q.start = p.start;
        // The start moves to the piece's first field. With 50-unit fields, x0 = 2 and y0 = 1 shift
        // it by 100 along the columns and by 50 along the rows, or 25 on a ladder.
        Component(q.start, axes.first) += float(r.x0) * fieldSize;
        Component(q.start, axes.second) += float(r.y0) * p.RowSpacing(fieldSize);
        // The field across a cut may now belong to another piece or to the platform that took it
        // over; without a target the link is closed.
        auto remapped = [&](int field) {
            bool notPassable = false;
            const SFieldPair to = RemapField(rects, overlaps, field, a, firstNew, notPassable);
            return SFieldLink{to.platform, to.field, uint8_t(notPassable || !to.IsValid() ? 0 : 1)};
        };
        auto ownRange = [](const LinkArray& links, int from, int to) {
            return links.empty() ? LinkArray() : LinkArray(links.begin() + from, links.begin() + to);
        };
        // Side 0.
        if (r.y0 > 0) {
            for (int x = r.x0; x < r.x1; ++x)
                q.sideLinks[0].push_back(remapped((r.y0 - 1) * W + x));
        } else {
            q.sideLinks[0] = ownRange(p.sideLinks[0], r.x0, r.x1);
        }
        // Side 1.
        if (r.x1 == W) {
            q.sideLinks[1] = ownRange(p.sideLinks[1], r.y0, r.y1);
        } else {
            for (int y = r.y0; y < r.y1; ++y)
                q.sideLinks[1].push_back(remapped(y * W + r.x1));
        }
        // Side 2.
        if (r.y1 == H) {
            q.sideLinks[2] = ownRange(p.sideLinks[2], r.x0, r.x1);
        } else {
            for (int x = r.x0; x < r.x1; ++x)
                q.sideLinks[2].push_back(remapped(r.y1 * W + x));
        }
        // Side 3.
        if (r.x0 > 0) {
            for (int y = r.y0; y < r.y1; ++y)
                q.sideLinks[3].push_back(remapped(y * W + r.x0 - 1));
        } else {
            q.sideLinks[3] = ownRange(p.sideLinks[3], r.y0, r.y1);
        }
    }
}

// Redirects the links that other platforms hold into a. Platform a itself is skipped, since
// CreateSubPlatforms already works out the links of its pieces. A link's passability can only be
// taken away here, not granted.
void PlatformCreator::RemapLinksTo(const std::vector<SFieldRect>& rects, int a, int firstNew, const OverlapList& overlaps)
{
    for (int i = 0; i < std::min(firstNew, Count()); ++i) {
        if (i == a)
            continue;
        SPlatformDef& p = platforms[size_t(i)];
        for (int s = 0; s < 4; ++s)
            for (LinkArray* links : {&p.sideLinks[s], &p.diagLinksA[s], &p.diagLinksB[s]})
                for (SFieldLink& link : *links) {
                    if (link.platform != a)
                        continue;
                    bool notPassable = false;
                    const SFieldPair to = RemapField(rects, overlaps, link.field, a, firstNew, notPassable);
                    link.platform = to.platform;
                    link.field = to.field;
                    if (notPassable || !to.IsValid())
                        link.passable = 0;
                }
    }
}

// Cuts each existing platform from `first` on that has a non-empty list. The first piece replaces
// the platform in place and the others are appended, so the numbers used by later lists stay valid
// during the loop. With 10 platforms, cutting number 2 into three pieces gives 2, 10 and 11.
void PlatformCreator::CutOverlaps(std::vector<OverlapList>& overlaps, int appended, int first)
{
    // The caller has appended its own `appended` platforms already; pieces are numbered after them.
    const int existing = Count() - appended;
    std::vector<int> removed;
    std::vector<SFieldRect> rects;
    std::vector<SPlatformDef> pieces;
    for (int b = std::max(first, 0); b < existing && b < int(overlaps.size()); ++b) {
        const OverlapList& list = overlaps[size_t(b)];
        if (list.empty())
            continue;
        DecomposeIntoRects(platforms[size_t(b)], list, rects);
        const int g = Count();
        if (!rects.empty()) {
            CreateSubPlatforms(pieces, rects, b, g, list);
            // This must come before platform b is overwritten, because RemapField reads its old
            // width.
            RemapLinksTo(rects, b, g, list);
            platforms[size_t(b)] = std::move(pieces[0]);
            for (size_t i = 1; i < pieces.size(); ++i)
                platforms.push_back(std::move(pieces[i]));
        } else {
            RemapLinksTo(rects, b, g, list);
            removed.push_back(b);
        }
    }
    // Removal waits until the end because it shifts the numbers by which the lists and links refer
    // to platforms.
    RemovePlatforms(removed);
}

// Appends to `out` without clearing it. A floor counts only if all its fields lie in the band,
// both limits included.
void PlatformCreator::CollectFloorsInBand(std::vector<int>& out, float lowest, float highest) const
{
    for (int i = 0; i < Count(); ++i) {
        const SPlatformDef& p = platforms[size_t(i)];
        if (p.axis != 2)
            continue;
        bool inside = true;
        for (int f = 0; f < p.FieldCount() && inside; ++f) {
            const float z = p.start.z + p.HeightOf(f);
            inside = z >= lowest && z <= highest;
        }
        if (inside)
            out.push_back(i);
    }
}

// Drops the links from unlisted platforms into listed ones. The listed platforms stay in the list
// and keep their own links, and no number changes.
void PlatformCreator::UnlinkPlatforms(const std::vector<int>& list)
{
    auto listed = [&](int index) { return std::find(list.begin(), list.end(), index) != list.end(); };
    for (int i = 0; i < Count(); ++i) {
        if (listed(i))
            continue;
        SPlatformDef& p = platforms[size_t(i)];
        for (int s = 0; s < 4; ++s)
            for (LinkArray* links : {&p.sideLinks[s], &p.diagLinksA[s], &p.diagLinksB[s]}) {
                bool any = false;
                for (SFieldLink& link : *links) {
                    if (link.platform != -1 && listed(link.platform)) {
                        link.platform = -1;
                        link.field = -1;
                    }
                    any = any || link.platform != -1;
                }
                // An array left without any target is released, since an empty array stands for a
                // side without links.
                if (!any)
                    LinkArray().swap(*links);
            }
    }
}

// Sorts the caller's list and strips it of duplicates and invalid numbers; on return it holds the
// numbers that were erased.
void PlatformCreator::RemovePlatforms(std::vector<int>& list)
{
    std::sort(list.begin(), list.end());
    // Each listed platform goes once; numbers outside the list are passed over.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    list.erase(std::remove_if(list.begin(), list.end(), [&](int i) { return i < 0 || i >= Count(); }), list.end());
    // Erasing from the highest number down keeps the remaining smaller numbers valid.
    for (size_t k = list.size(); k-- > 0;)
        platforms.erase(platforms.begin() + list[k]);
    if (list.empty())
        return;
    for (SPlatformDef& p : platforms)
        for (LinkArray& links : p.sideLinks)
            for (SFieldLink& link : links)
                if (link.platform != -1) {
                    // Each target moves down by the number of erased platforms before it: with {2,
                    // 5} erased, 3 becomes 2 and 7 becomes 5. Side links to an erased platform
                    // must be redirected or cleared beforehand, or they would come to name a
                    // different one.
                    const int below = int(std::lower_bound(list.begin(), list.end(), link.platform) - list.begin());
                    link.platform -= below;
                }
}
