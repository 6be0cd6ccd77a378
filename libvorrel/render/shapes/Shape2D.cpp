/*
 * Turns flat outlines with holes into convex pieces and answers questions about them.
 * OrientOutlines gives outlines and holes opposite directions, which JoinHoles needs to cut each
 * hole into its outline as one ring, kept in merged. The later passes and the queries read merged,
 * not the original vertices. ProjectToSphere takes merged as degrees, adds a sphere point for each
 * vertex and redoes the decomposition, whose corner test uses the sphere points once they exist.
 * Pieces are lists of indices that fit both merged and sphere.
 */
#include "libvorrel/render/shapes/Shape2D.h"

#include "libvorrel/core/MemoryUsageReport.h"

#include <algorithm>
#include <cmath>

namespace {
// One degree in radians.
constexpr double DEGREES = 0.017453292519943295;

// Gives twice the area, positive when the ring runs counterclockwise with y upwards; callers use
// only the sign. The modulo closes the ring. The unit square (0,0), (1,0), (1,1), (0,1) sums to 0
// + 1 + 1 + 0 = 2.
float SignedArea(const std::vector<float>& xy, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        sum += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    return sum;
}

// Reverses n records of the given width in place.
void ReverseRecords(std::vector<float>& values, int n, int width)
{
    // An array with fewer than n records, such as colours that were not given, is left as it is.
    if (static_cast<int>(values.size()) < n * width)
        return;
    for (int i = 0, j = n - 1; i < j; ++i, --j)
        for (int k = 0; k < width; ++k)
            std::swap(values[static_cast<size_t>(i) * width + k], values[static_cast<size_t>(j) * width + k]);
}

// Parameters t along p→p2 and u along q→q2 of the crossing of the two segments; false when parallel.
bool SegmentParameters(const float* p, const float* p2, const float* q, const float* q2, float& t, float& u)
{
    const float rx = p2[0] - p[0], ry = p2[1] - p[1];
    const float sx = q2[0] - q[0], sy = q2[1] - q[1];
    // Solves p + t·r = q + u·s with cross products. For (0,0)→(2,0) and (1,-1)→(1,1) the
    // denominator is 4 and both t and u come out as 0.5. It is zero for parallel segments, for
    // overlapping ones on the same line and for a segment of no length; t and u are then not set,
    // so callers must test the result first.
    const float denominator = rx * sy - ry * sx;
    if (denominator == 0.0f)
        return false;
    const float qpx = q[0] - p[0], qpy = q[1] - p[1];
    t = (qpx * sy - qpy * sx) / denominator;
    u = (qpx * ry - qpy * rx) / denominator;
    return true;
}

// Touching at an end counts as meeting, so a bridge to a hole may not even graze another edge.
bool SegmentsMeet(const float* p, const float* p2, const float* q, const float* q2)
{
    float t, u;
    return SegmentParameters(p, p2, q, q2, t, u) && t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Touching at an end does not count, because a diagonal shares its end points with the edges next
// to it.
bool SegmentsCrossStrictly(const float* p, const float* p2, const float* q, const float* q2)
{
    float t, u;
    return SegmentParameters(p, p2, q, q2, t, u) && t > 0 && t < 1 && u > 0 && u < 1;
}

// Applies a coordinate change to each copy of the vertices: merged repeats points of the outline
// and the joined holes, so changing just one array would let them drift apart. apply is a plain
// function pointer, so lambdas passed here cannot capture and get their values through data. The
// sphere points are not visited.
void ForEachVertexArray(std::vector<Shape2DObject>& objects, void (*apply)(std::vector<float>&, int, void*), void* data)
{
    for (Shape2DObject& object : objects)
        for (Shape2DPolygon& polygon : object.polygons) {
            apply(polygon.merged, polygon.mergedCount, data);
            apply(polygon.vertices, polygon.count, data);
            for (Shape2DHole& hole : polygon.holes)
                apply(hole.vertices, hole.count, data);
            for (Shape2DHole& hole : polygon.joinedHoles)
                apply(hole.vertices, hole.count, data);
        }
}
}

Shape2D::Shape2D() = default;
Shape2D::~Shape2D() = default;

// --- load passes -------------------------------------------------------------------------------

void Shape2D::OrientOutlines()
{
    // Outlines end up counterclockwise and holes clockwise. Colours are reversed together with the
    // vertices so each colour stays with its point. merged is not touched, so this has to run
    // before JoinHoles copies the vertices.
    for (Shape2DObject& object : m_objects) {
        if (object.open)
            continue;
        for (Shape2DPolygon& polygon : object.polygons) {
            if (polygon.count >= 3 && SignedArea(polygon.vertices, polygon.count) < 0) {
                ReverseRecords(polygon.vertices, polygon.count, 2);
                ReverseRecords(polygon.colours, polygon.count, 4);
            }
            for (Shape2DHole& hole : polygon.holes)
                if (hole.count >= 3 && SignedArea(hole.vertices, hole.count) > 0) {
                    ReverseRecords(hole.vertices, hole.count, 2);
                    ReverseRecords(hole.colours, hole.count, 4);
                }
        }
    }
}

// Cuts the hole into the ring by a bridge from ring vertex k to hole vertex a, walked once in each
// direction. Pairs are tried in order and the first clear one is taken, not the shortest. When
// none is clear the polygon stays unchanged and the result is false.
bool Shape2D::JoinHole(Shape2DPolygon& polygon, const Shape2DHole& hole) const
{
    const int m = polygon.mergedCount;
    const int n = hole.count;
    if (m < 3 || n < 3)
        return false;
    const float* outline = polygon.merged.data();
    const float* inner = hole.vertices.data();
    for (int k = 0; k < m; ++k) {
        for (int a = 0; a < n; ++a) {
            const float* from = outline + 2 * k;
            const float* to = inner + 2 * a;
            bool clear = true;
            for (int e = 0; e < m && clear; ++e) {
                const int next = (e + 1) % m;
                // These edges start or end at the bridge's own end point and would always count as
                // met.
                if (e == k || next == k)
                    continue;   // the two edges at k
                clear = !SegmentsMeet(from, to, outline + 2 * e, outline + 2 * next);
            }
            for (int e = 0; e < n && clear; ++e) {
                const int next = (e + 1) % n;
                if (e == a || next == a)
                    continue;   // the two edges at a
                clear = !SegmentsMeet(from, to, inner + 2 * e, inner + 2 * next);
            }
            if (!clear)
                continue;
            // outline 0..k, hole a..n-1, hole 0..a, outline k..m-1
            std::vector<float> joined;
            // Vertices k and a appear twice, hence the 2. With m = n = 4 and k = a = 0 the ring is
            // outline 0, hole 0 1 2 3 0, outline 0 1 2 3, which makes 10 points. It is built aside
            // because outline still points into merged.
            joined.reserve(static_cast<size_t>(m + n + 2) * 2);
            joined.insert(joined.end(), outline, outline + 2 * (k + 1));
            joined.insert(joined.end(), inner + 2 * a, inner + 2 * n);
            joined.insert(joined.end(), inner, inner + 2 * (a + 1));
            joined.insert(joined.end(), outline + 2 * k, outline + 2 * m);
            polygon.merged.swap(joined);
            polygon.mergedCount = m + n + 2;
            return true;
        }
    }
    return false;
}

void Shape2D::JoinHoles()
{
    for (size_t o = 0; o < m_objects.size(); ++o) {
        Shape2DObject& object = m_objects[o];
        // All rings of the object are reset before any hole is joined, because ContainsPoint looks
        // at merged of every polygon in the object.
        for (Shape2DPolygon& polygon : object.polygons) {
            polygon.merged = polygon.vertices;
            polygon.mergedCount = polygon.count;
        }
        for (Shape2DPolygon& polygon : object.polygons) {
            std::vector<Shape2DHole> kept;
            for (Shape2DHole& hole : polygon.holes) {
                // A hole is joined only when all its vertices are inside. ContainsPoint sees the
                // holes joined so far, so a hole lying within an earlier one is kept apart. An
                // empty hole is never joined.
                bool inside = hole.count > 0;
                for (int i = 0; i < hole.count && inside; ++i)
                    inside = ContainsPoint(static_cast<int>(o), hole.vertices[2 * i], hole.vertices[2 * i + 1]);
                if (!inside || !JoinHole(polygon, hole))
                    kept.push_back(std::move(hole));
                else
                    polygon.joinedHoles.push_back(std::move(hole));
            }
            polygon.holes.swap(kept);
        }
    }
}

// --- coordinates -------------------------------------------------------------------------------

void Shape2D::MapToGeo()
{
    struct Extent { float width, height; };
    // The lambda below cannot capture, so width and height travel through the data pointer.
    Extent extent = {m_box[1] - m_box[0], m_box[3] - m_box[2]};
    ForEachVertexArray(m_objects, [](std::vector<float>& xy, int count, void* data) {
        const Extent& e = *static_cast<Extent*>(data);
        for (int i = 0; i < count && static_cast<size_t>(2 * i + 1) < xy.size(); ++i) {
            // The full width becomes 360 degrees and the full height 180. With a width of 720, x =
            // 180 gives 180 / 720 * 360 - 180 = -90.
            xy[2 * i] = xy[2 * i] / e.width * 360.0f - 180.0f;
            xy[2 * i + 1] = xy[2 * i + 1] / e.height * 180.0f - 90.0f;
        }
    }, &extent);
}

void Shape2D::WrapLongitudes()
{
    ForEachVertexArray(m_objects, [](std::vector<float>& xy, int count, void*) {
        for (int i = 0; i < count && static_cast<size_t>(2 * i) < xy.size(); ++i) {
            // Adds or takes off a single turn, which brings values above -540 and up to 540 into
            // the range above -180 and up to 180: 190 becomes -170, and -180 becomes 180.
            // Latitudes are not changed.
            if (xy[2 * i] > 180.0f)
                xy[2 * i] -= 360.0f;
            else if (xy[2 * i] <= -180.0f)
                xy[2 * i] += 360.0f;
        }
    }, nullptr);
}

void Shape2D::ProjectToSphere(float radius)
{
    for (Shape2DObject& object : m_objects)
        for (Shape2DPolygon& polygon : object.polygons) {
            // One point per merged vertex, under the same index, which CornerConvex relies on. If
            // merged changes in length afterwards, the two no longer match.
            polygon.sphere.resize(static_cast<size_t>(polygon.mergedCount) * 3);
            for (int i = 0; i < polygon.mergedCount; ++i) {
                const double longitude = polygon.merged[2 * i] * DEGREES;
                const double latitude = polygon.merged[2 * i + 1] * DEGREES;
                // z points to latitude 90 and x to longitude 0, so with radius 1 longitude 90 on
                // the equator gives about (0, 1, 0).
                polygon.sphere[3 * i] = static_cast<float>(radius * std::cos(latitude) * std::cos(longitude));
                polygon.sphere[3 * i + 1] = static_cast<float>(radius * std::cos(latitude) * std::sin(longitude));
                polygon.sphere[3 * i + 2] = static_cast<float>(radius * std::sin(latitude));
            }
        }
    // Pieces found in the plane need not be convex on the sphere, so they are worked out again now
    // that CornerConvex has sphere points.
    DecomposeConvex();
}

// --- convex decomposition ------------------------------------------------------------------------

bool Shape2D::CornerConvex(const Shape2DPolygon& polygon, int a, int b, int c) const
{
    if (!polygon.sphere.empty()) {
        const float* A = &polygon.sphere[3 * static_cast<size_t>(a)];
        const float* B = &polygon.sphere[3 * static_cast<size_t>(b)];
        const float* C = &polygon.sphere[3 * static_cast<size_t>(c)];
        // n is the normal of the plane through the sphere's centre, A and B; the corner is convex
        // when C lies on its positive side. For A = (1,0,0) and B = (0,1,0) n is (0,0,1), so C
        // needs a positive z. Its length is zero when A and B coincide or are opposite, and the
        // corner then counts as not convex.
        float n[3] = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length == 0.0f)
            return false;
        return (n[0] * C[0] + n[1] * C[1] + n[2] * C[2]) / length > 0.0f;
    }
    const float* A = &polygon.merged[2 * static_cast<size_t>(a)];
    const float* B = &polygon.merged[2 * static_cast<size_t>(b)];
    const float* C = &polygon.merged[2 * static_cast<size_t>(c)];
    float u[2] = {B[0] - A[0], B[1] - A[1]};
    float v[2] = {C[0] - B[0], C[1] - B[1]};
    const float lu = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    const float lv = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (lu == 0.0f || lv == 0.0f)
        return false;
    // The cross product of the two unit directions is the sine of the turn at B, positive for a
    // left turn. (0,0), (1,0), (1,1) gives 1; a straight corner gives 0 and is not convex.
    return (u[0] / lu) * (v[1] / lv) - (u[1] / lu) * (v[0] / lv) > 0.0f;
}

// True only when each corner turns left, so a straight corner or a repeated point makes the piece
// fail.
bool Shape2D::IsConvexPiece(const Shape2DPolygon& polygon, const std::vector<int>& piece) const
{
    const size_t n = piece.size();
    if (n < 3)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!CornerConvex(polygon, piece[(i + n - 1) % n], piece[i], piece[(i + 1) % n]))
            return false;
    return true;
}

// Cuts convex chains off the ring until no more can be cut, then keeps what is left as the last
// piece. The result depends on the starting vertex, so each start is tried from scratch until the
// remainder is convex too. If no start achieves that, the pieces of the last one are kept, with a
// remainder that is not convex.
void Shape2D::DecomposePolygon(Shape2DPolygon& polygon) const
{
    const int m = polygon.mergedCount;
    polygon.pieces.clear();
    if (m < 3)
        return;
    std::vector<std::vector<int>> pieces;
    for (int start = 0; start < m; ++start) {
        pieces.clear();
        std::vector<int> list(static_cast<size_t>(m));
        for (int i = 0; i < m; ++i)
            list[i] = (start + i) % m;
        auto size = [&list]() { return static_cast<int>(list.size()); };
        // Accepts any position, also a negative one, and wraps it: with 5 vertices -1 gives (-1 +
        // 5) % 5 = 4. Positions count along the shrinking list; the values are indices into
        // merged.
        auto at = [&list, &size](int position) { return list[static_cast<size_t>(((position % size()) + size()) % size())]; };
        std::vector<char> convex(static_cast<size_t>(m));
        auto flag = [&](int position) -> char& { return convex[static_cast<size_t>(((position % size()) + size()) % size())]; };
        auto computeFlag = [&](int position) {
            flag(position) = CornerConvex(polygon, at(position - 1), at(position), at(position + 1)) ? 1 : 0;
        };
        for (int l = 0; l < size(); ++l)
            computeFlag(l);

        for (int l = 0; l < size() && size() > 3;) {
            // A chain starts at a convex vertex l+1 with a corner that is not convex beside it. A
            // ring whose corners are all convex offers no start and goes through as a single
            // piece.
            if (!(flag(l + 1) && (!flag(l) || !flag(l + 2)))) {
                ++l;
                continue;
            }
            int u = l;
            int a = l + 2;
            // Checks the two corners that arise when the diagonal from to back to from closes the
            // chain. The chain grows only while these stay convex and the vertex that becomes an
            // inner one is convex as well. The first triangle needs no check, since its middle
            // corner is already convex.
            auto diagonalCornersConvex = [&](int from, int to) {
                return CornerConvex(polygon, at(to), at(from), at(from + 1)) &&
                       CornerConvex(polygon, at(to - 1), at(to), at(from));
            };
            // A chain leaves at least one vertex of the list outside it.
            while (flag(a) && a - u + 2 <= size() - 1 && diagonalCornersConvex(u, a + 1))
                ++a;
            // Grows the chain backwards in the same way. u may fall below 0, which at and flag
            // wrap.
            while (flag(u) && a - u + 2 <= size() - 1 && diagonalCornersConvex(u - 1, a))
                --u;
            // The diagonal must not cross the rest of the ring, from a round to u. This is tested
            // on the flat coordinates, also when sphere points exist.
            bool crossed = false;
            const float* p = &polygon.merged[2 * static_cast<size_t>(at(u))];
            const float* q = &polygon.merged[2 * static_cast<size_t>(at(a))];
            for (int e = a; e < u + size() && !crossed; ++e)
                crossed = SegmentsCrossStrictly(p, q, &polygon.merged[2 * static_cast<size_t>(at(e))],
                                                &polygon.merged[2 * static_cast<size_t>(at(e + 1))]);
            if (crossed) {
                ++l;
                continue;
            }
            std::vector<int> piece;
            for (int k = u; k <= a; ++k)
                piece.push_back(at(k));
            pieces.push_back(piece);
            // Drop the vertices strictly between u and a, keeping the cyclic order of the rest.
            const int n = size();
            // With 6 vertices, u = 0 and a = 3, the loop collects positions 3, 4, 5, 0 and the
            // rotation turns them into 0, 3, 4, 5.
            std::vector<int> rest;
            std::vector<char> restFlags;
            for (int k = a; k <= u + n; ++k) {
                rest.push_back(at(k));
                restFlags.push_back(flag(k));
            }
            // rest starts at a and ends at u; rotate so that u comes first, then a.
            std::rotate(rest.begin(), rest.end() - 1, rest.end());
            std::rotate(restFlags.begin(), restFlags.end() - 1, restFlags.end());
            list.swap(rest);
            convex.assign(restFlags.begin(), restFlags.end());
            // Only u and a, now at positions 0 and 1, have new neighbours; the other flags stay
            // valid. The scan starts over, and it ends because each cut removes at least one
            // vertex.
            computeFlag(0);
            computeFlag(1);
            l = 0;
        }
        pieces.push_back(list);
        if (IsConvexPiece(polygon, list))
            break;
    }
    polygon.pieces = std::move(pieces);
}

void Shape2D::DecomposeConvex()
{
    for (Shape2DObject& object : m_objects) {
        // An open line encloses nothing, so it gets no pieces.
        if (object.open)
            continue;
        for (Shape2DPolygon& polygon : object.polygons)
            DecomposePolygon(polygon);
    }
}

// --- queries -----------------------------------------------------------------------------------

bool Shape2D::ContainsPoint(int object, float longitude, float latitude) const
{
    if (object < 0 || object >= static_cast<int>(m_objects.size()))
        return false;
    // A point in any polygon of the object counts. The bridges of joined holes are crossed twice
    // and cancel out, so points in a joined hole are outside.
    for (const Shape2DPolygon& polygon : m_objects[object].polygons) {
        const int n = polygon.mergedCount;
        // The second try serves outlines that run past 180: for one from 170 to 190, a point at
        // -175 is found at 185.
        for (float px : {longitude, longitude + 360.0f}) {
            bool odd = false;
            for (int i = 0; i < n; ++i) {
                const int j = (i + 1) % n;
                const float xi = polygon.merged[2 * i], yi = polygon.merged[2 * i + 1];
                const float xj = polygon.merged[2 * j], yj = polygon.merged[2 * j + 1];
                // An edge includes its upper end but not its lower one, so a vertex between two
                // rising edges counts once. Level edges never pass the test, which also keeps the
                // division below from dividing by zero.
                if ((yi < latitude && latitude <= yj) || (yj < latitude && latitude <= yi)) {
                    const float x = (latitude - yi) / (yj - yi) * (xj - xi) + xi;
                    if (x < px)
                        odd = !odd;
                }
            }
            if (odd)
                return true;
        }
    }
    return false;
}

void Shape2D::BuildEdgeList(Shape2DEdgeList& out) const
{
    out = Shape2DEdgeList();
    // Returns the index of an exactly equal point or adds a new one. The points JoinHole repeats
    // thus become one vertex, though the bridge between them still gives two edges. The search is
    // linear, so the time grows with the square of the vertex count.
    auto pointIndex = [&out](float x, float y) {
        for (int i = 0; i < out.vertexCount; ++i)
            if (out.vertices[2 * i] == x && out.vertices[2 * i + 1] == y)
                return i;
        out.vertices.push_back(x);
        out.vertices.push_back(y);
        return out.vertexCount++;
    };
    for (const Shape2DObject& object : m_objects)
        for (const Shape2DPolygon& polygon : object.polygons) {
            if (polygon.mergedCount == 0)
                continue;
            int first = pointIndex(polygon.merged[0], polygon.merged[1]);
            int previous = first;
            for (int i = 1; i < polygon.mergedCount; ++i) {
                const int current = pointIndex(polygon.merged[2 * i], polygon.merged[2 * i + 1]);
                out.edges.push_back(previous);
                out.edges.push_back(current);
                previous = current;
            }
            // Closes the ring; a triangle gives 0-1, 1-2 and 2-0, while an open line gets no edge
            // back to its start.
            if (!object.open) {
                out.edges.push_back(previous);
                out.edges.push_back(first);
            }
        }
    out.edgeCount = static_cast<int>(out.edges.size() / 2);
}

float Shape2D::GetObjectMinX(int object) const
{
    // Also the result for an unknown object or one without vertices.
    float least = 1e9f;
    if (object < 0 || object >= static_cast<int>(m_objects.size()))
        return least;
    for (const Shape2DPolygon& polygon : m_objects[object].polygons)
        for (int i = 0; i < polygon.mergedCount; ++i)
            least = std::min(least, polygon.merged[2 * i]);
    return least;
}

float Shape2D::GetObjectWidth(int object) const
{
    if (object < 0 || object >= static_cast<int>(m_objects.size()))
        return 0.0f;
    float least = 1e9f, most = -1e9f;
    for (const Shape2DPolygon& polygon : m_objects[object].polygons)
        for (int i = 0; i < polygon.mergedCount; ++i) {
            least = std::min(least, polygon.merged[2 * i]);
            most = std::max(most, polygon.merged[2 * i]);
        }
    const float width = most - least;
    // Without vertices the difference is -2e9, which becomes 0 here.
    return width > 0.0f ? width : 0.0f;
}

void Shape2D::ReportMemory(MemoryUsageReport& report) const
{
    // Counts capacities rather than sizes, since that is what the vectors have allocated.
    size_t bytes = sizeof(Shape2D) + m_objects.capacity() * sizeof(Shape2DObject) + m_timestamp.capacity();
    for (const Shape2DObject& object : m_objects) {
        bytes += object.textId.capacity() + object.texture.capacity();
        bytes += object.polygons.capacity() * sizeof(Shape2DPolygon);
        for (const Shape2DPolygon& polygon : object.polygons) {
            bytes += (polygon.vertices.capacity() + polygon.colours.capacity() + polygon.merged.capacity() +
                      polygon.sphere.capacity()) * sizeof(float);
            bytes += polygon.holes.capacity() * sizeof(Shape2DHole);
            for (const Shape2DHole& hole : polygon.holes)
                bytes += (hole.vertices.capacity() + hole.colours.capacity()) * sizeof(float);
            bytes += polygon.pieces.capacity() * sizeof(std::vector<int>);
            for (const std::vector<int>& piece : polygon.pieces)
                bytes += piece.capacity() * sizeof(int);
        }
    }
    report.Add(static_cast<uint32_t>(bytes), "Shape2D");
}
