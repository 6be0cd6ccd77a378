/*
 * Turns a tree of scene pieces into a coarser graph whose nodes own platforms, and finds from the
 * platforms' side links which nodes border each other and through which openings. Build runs its
 * stages in a fixed order: attaching the pieces fills the platform-to-node table, bounds are
 * summed from the leaves up, connections are read through that table, and colours come last. The
 * root owns the nodes, connections and passages through unique pointers, while the flat lists hold
 * plain pointers indexed by id. Passages store no world positions but ask the manager for field
 * centres on each query, so they depend on its platform data.
 */
#include "game/map/paths/CNavGraphMng.h"

#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/LineSeg3.h"
#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// World units along one field. ComputeBounds uses the same size as 0.02 (1 / 50) and DrawNode as a
// literal 50, so the three have to change together.
constexpr float FIELD = 50.0f;

// What a piece of a logical type does below a node.
enum PieceRole { ROLE_MERGE, ROLE_MERGE_INTO_PARENT, ROLE_LEAVE_OUT, ROLE_NEW_NODE };

// Decides by type alone. AttachChild asks only after its own two exceptions, so a piece can be
// merged whatever is answered here.
PieceRole RoleOf(int type)
{
    switch (type) {
    case 0: case 11: case 12: return ROLE_MERGE;
    case 7: return ROLE_MERGE_INTO_PARENT;
    case 4: case 5: case 6: case 8: case 9: case 10: case 13: case 14: return ROLE_NEW_NODE;
    default: return ROLE_LEAVE_OUT;   // 1, 2, 3 and anything outside 0..14
    }
}

// The field (x, y) of an edge position on a side.
void EdgeField(const SPlatformDef& def, int side, int index, int& x, int& y)
{
    // The index is a plain coordinate along the side, also for the reversed runs of sides 2 and 3.
    // On a platform of 10 by 6 fields, side 2 with index 3 is field (3, 5).
    switch (side) {
    case 0: x = index, y = 0; break;
    case 1: x = def.width - 1, y = index; break;
    case 2: x = index, y = def.height - 1; break;
    default: x = 0, y = index; break;
    }
}

} // namespace

// --- passages ------------------------------------------------------------------------------------------

void CPassage::GetGeometry(Vector3& origin, Vector3& direction) const
{
    origin = Vector3(0, 0, 0);
    direction = Vector3(0, 0, 0);
    if (segments.empty() || !manager)
        return;
    // The segments are chained in walking order, so the first index of the front one and the
    // second index of the back one are the outer ends. A passage one field long gets a zero
    // direction, which the distance methods treat as a point.
    origin = manager->EdgeFieldCentre(segments.front(), segments.front().first);
    const Vector3 last = manager->EdgeFieldCentre(segments.back(), segments.back().second);
    direction = Vector3(last.x - origin.x, last.y - origin.y, last.z - origin.z);
}

float CPassage::DistanceToUnit(const SFieldId& field, int footprintClass) const
{
    Vector3 origin, direction;
    GetGeometry(origin, direction);
    if (!manager)
        return 0.0f;
    Vector3 p = manager->FootprintPoint(field, footprintClass);
    // Heights are dropped on both sides, so the result is a distance in the ground plane, unlike
    // DistanceToPassage, which measures in three dimensions.
    p.z = 0.0f;
    origin.z = 0.0f;
    direction.z = 0.0f;
    // Both ends share one ground position, as with a single edge field. There is no line to
    // project onto, so the distance to the point is taken.
    if (direction.x == 0.0f && direction.y == 0.0f)
        return std::hypot(p.x - origin.x, p.y - origin.y);
    return LineSeg3(origin, direction).DistanceToPointClamped(p, 0.0f, 1.0f, nullptr);
}

float CPassage::DistanceToPassage(const CPassage& other) const
{
    Vector3 a, da, b, db;
    GetGeometry(a, da);
    other.GetGeometry(b, db);
    const auto length2 = [](const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; };
    // Passages of one field have no direction and are handled as points before any line is built:
    // first both, then either one. A squared length under 1e-6 counts as zero.
    if (length2(da) < 1e-6f && length2(db) < 1e-6f)
        return std::sqrt(length2(Vector3(a.x - b.x, a.y - b.y, a.z - b.z)));
    if (length2(da) < 1e-6f)
        return LineSeg3(b, db).DistanceToPointClamped(a, 0.0f, 1.0f, nullptr);
    if (length2(db) < 1e-6f)
        return LineSeg3(a, da).DistanceToPointClamped(b, 0.0f, 1.0f, nullptr);
    return LineSeg3(a, da).Distance(LineSeg3(b, db), nullptr);
}

bool CPassage::IsOppositeOf(const CPassage& other) const
{
    // With fields 50 wide, the centres of two bordering fields are 50 apart, or about 71
    // diagonally, while a gap of one field makes it 100. The limit of 90 accepts the first two and
    // rejects the third.
    return from == other.to && to == other.from && DistanceToPassage(other) < 90.0f;
}

int CPassage::GetDirection() const
{
    if (segments.empty())
        return -1;
    // The first segment speaks for the whole passage, because Follows only chains segments of the
    // same side. Opposite sides give directions that differ by 4.
    switch (segments.front().side) {
    case 0: return 4;
    case 1: return 2;
    case 2: return 0;
    case 3: return 6;
    default: return -1;
    }
}

bool CNavNode::IsBelow(const CNavNode* node) const
{
    // The climb starts at the parent, so a node is not below itself, and a null argument gives
    // false.
    for (const CNavNode* p = parent; p; p = p->parent)
        if (p == node)
            return true;
    return false;
}

// --- the manager -----------------------------------------------------------------------------------------

CNavGraphMng::CNavGraphMng(CTactGame* game)
    : CTactMngBase(game)
{
    // Without a game or a platform manager both pointers stay null. Build then still makes the
    // tree, but with zero field counts and no connections.
    if (game) {
        m_platforms = dynamic_cast<CPlatformMng*>(GetManager(TMS_PLATFORM));
        if (m_platforms)
            m_descriptions = &m_platforms->GetCreator();
    }
}

CNavGraphMng::CNavGraphMng() = default;

CNavGraphMng::~CNavGraphMng() = default;

void CNavGraphMng::SetPlatforms(PlatformCreator* descriptions, CPlatformMng* platforms)
{
    m_platforms = platforms;
    // Descriptions passed in win over those of the manager. A graph already built is left as it
    // is, so Build has to run again for the new source to take effect.
    m_descriptions = descriptions ? descriptions : (platforms ? &platforms->GetCreator() : nullptr);
}

void CNavGraphMng::Clear()
{
    // Destroying the root frees the nodes, connections and passages below it, so the plain
    // pointers in the lists must go in the same call.
    m_root.reset();
    m_nodes.clear();
    m_passages.clear();
    m_platformNodes.clear();
}

bool CNavGraphMng::PlatformInUse(int platform) const
{
    // Ids come from the pieces and may lie outside the table, so they are checked here. A platform
    // with no width or height counts as not in use.
    if (!m_descriptions || platform < 0 || platform >= m_descriptions->Count())
        return false;
    const SPlatformDef& def = m_descriptions->platforms[size_t(platform)];
    return def.width > 0 && def.height > 0;
}

CNavNode* CNavGraphMng::NodeOfPlatform(int platform) const
{
    // The table has the size it got in Build. Before that it is empty, and the answer is null for
    // any id.
    return platform >= 0 && platform < int(m_platformNodes.size()) ? m_platformNodes[size_t(platform)] : nullptr;
}

void CNavGraphMng::Build(CNodeInfo* root)
{
    // Clearing comes before the type check, so a refused root leaves an empty graph and not the
    // previous one.
    Clear();
    if (!root || (root->logInfo != 1 && root->logInfo != 2 && root->logInfo != 6))
        return;
    // Must be sized before Attach, because AddPiece skips ids beyond the end of the table.
    m_platformNodes.assign(m_descriptions ? size_t(m_descriptions->Count()) : 0, nullptr);
    m_root = std::make_unique<CNavNode>();
    m_root->manager = this;
    m_root->id = 0;
    // The root goes in first with id 0, so that an id is also the node's index in m_nodes. NewNode
    // keeps this up by taking the list size as the id before it appends.
    m_nodes.push_back(m_root.get());
    Attach(m_root.get(), root);
    ComputeBounds(m_root.get());
    // Needs the finished table: a platform not yet given to a node would look like no neighbour
    // and its opening would be lost.
    BuildConnections(m_root.get());
    AssignColours(m_root.get(), 0.5f);
}

CNavNode* CNavGraphMng::NewNode(CNavNode* parent, CNodeInfo* piece)
{
    auto node = std::make_unique<CNavNode>();
    node->manager = this;
    node->id = int(m_nodes.size());
    node->parent = parent;
    node->childIndex = int(parent->children.size());
    CNavNode* raw = node.get();
    // The node lives on the heap, so the raw pointer stays valid when the vector moves its owner.
    parent->children.push_back(std::move(node));
    m_nodes.push_back(raw);
    // Attaching comes after the node is listed, so a parent has a lower id than the nodes below
    // it.
    Attach(raw, piece);
    return raw;
}

void CNavGraphMng::Attach(CNavNode* node, CNodeInfo* piece)
{
    node->primary = piece;
    // Set before the children are visited, because AttachChild reads it. Pieces merged later add
    // platforms but do not change the type.
    node->logicalType = piece->logInfo;
    AddPiece(node, piece);
    for (auto& child : piece->children)
        AttachChild(node, child.get());
}

void CNavGraphMng::AddPiece(CNavNode* node, CNodeInfo* piece)
{
    piece->navigationNode = node;
    node->pieces.push_back(piece);
    for (int p : piece->platforms) {
        // Ids outside the table are kept here too; later stages check the range again. When two
        // pieces name the same platform, both nodes list it, but the table points to the one added
        // last.
        node->platforms.push_back(p);
        if (p >= 0 && p < int(m_platformNodes.size()))
            m_platformNodes[size_t(p)] = node;
    }
}

void CNavGraphMng::AttachChild(CNavNode* node, CNodeInfo* piece)
{
    CNavNode* into = nullptr;
    // Checked before the role: a node of type 13 takes in everything below it, and a piece without
    // fields is merged even when its type would be left out or get a node.
    if (node->logicalType == 13 || piece->totalFieldCount == 0) {
        into = node;
    } else {
        switch (RoleOf(piece->logInfo)) {
        // Returns without visiting the children, so the whole subtree stays out of the graph and
        // its platforms get no node from here.
        case ROLE_LEAVE_OUT: return;
        // NewNode attaches the children of the piece itself; going on would add them twice.
        case ROLE_NEW_NODE: NewNode(node, piece); return;
        case ROLE_MERGE: into = node; break;
        // The root has no parent and keeps the piece itself.
        case ROLE_MERGE_INTO_PARENT: into = node->parent ? node->parent : node; break;
        }
    }
    AddPiece(into, piece);
    // Children go on from node, not from into. If a type 7 piece sits under B, whose parent is A,
    // its platforms go to A, but a type 5 child of it becomes a child node of B.
    for (auto& child : piece->children)
        AttachChild(node, child.get());
}

void CNavGraphMng::ComputeBounds(CNavNode* node)
{
    // Children come first, because the totals below are summed from theirs.
    for (auto& child : node->children)
        ComputeBounds(child.get());
    int lo[3] = {INT_MAX, INT_MAX, INT_MAX}, hi[3] = {INT_MIN, INT_MIN, INT_MIN};
    node->ownFieldCount = 0;
    for (int p : node->platforms) {
        if (!PlatformInUse(p))
            continue;
        const SPlatformDef& def = m_descriptions->platforms[size_t(p)];
        if (def.axis != 2)
            continue;
        // Floor is needed for negative positions: -25 gives -0.5 and so field -1, where a cast
        // would give 0. Heights are counted in steps of 25.
        const int x0 = int(std::floor(def.start.x * 0.02f)), y0 = int(std::floor(def.start.y * 0.02f));
        const int z0 = int(std::floor(def.start.z * 0.04f));
        lo[0] = std::min(lo[0], x0), lo[1] = std::min(lo[1], y0), lo[2] = std::min(lo[2], z0);
        // In x and y the maximum lies one past the last field: a start of 125 with width 4 covers
        // 2 to 6, size 4. In z it is the level itself, so a single platform has size 0.
        hi[0] = std::max(hi[0], x0 + def.width), hi[1] = std::max(hi[1], y0 + def.height), hi[2] = std::max(hi[2], z0);
        node->ownFieldCount += def.FieldCount();
    }
    std::fill(std::begin(node->ownBounds), std::end(node->ownBounds), 0);
    // With no field counted, lo and hi still hold their extreme start values, and subtracting them
    // would overflow. The bounds stay zero instead.
    if (node->ownFieldCount > 0)
        for (int k = 0; k < 3; ++k) {
            node->ownBounds[k] = lo[k];
            node->ownBounds[3 + k] = hi[k] - lo[k];
        }
    node->totalFieldCount = node->ownFieldCount;
    int tlo[3] = {INT_MAX, INT_MAX, INT_MAX}, thi[3] = {INT_MIN, INT_MIN, INT_MIN};
    bool any = false;
    auto join = [&](const int* b) {
        any = true;
        for (int k = 0; k < 3; ++k) {
            tlo[k] = std::min(tlo[k], b[k]);
            thi[k] = std::max(thi[k], b[k] + b[3 + k]);
        }
    };
    if (node->ownFieldCount > 0)
        join(node->ownBounds);
    for (auto& child : node->children) {
        node->totalFieldCount += child->totalFieldCount;
        // A child without fields has zero bounds, which would stretch the box to the map origin.
        if (child->totalFieldCount > 0)
            join(child->totalBounds);
    }
    std::fill(std::begin(node->totalBounds), std::end(node->totalBounds), 0);
    if (any)
        for (int k = 0; k < 3; ++k) {
            node->totalBounds[k] = tlo[k];
            node->totalBounds[3 + k] = thi[k] - tlo[k];
        }
}

void CNavGraphMng::BuildConnections(CNavNode* node)
{
    for (int p : node->platforms) {
        if (!m_descriptions || p < 0 || p >= m_descriptions->Count())
            continue;
        const SPlatformDef& def = m_descriptions->platforms[size_t(p)];
        for (int side = 0; side < 4; ++side) {
            const LinkArray& links = def.sideLinks[side];
            if (links.empty())
                continue;
            CNavNode* runNeighbour = nullptr;
            int runStart = 0;
            // The link array and the side can differ in length, so the scan stops at the shorter
            // one.
            const int count = std::min(int(links.size()), def.SideSize(side));
            // Runs one step past the end, where the neighbour is null, so a run that reaches the
            // corner is closed too. Neighbours A, A, B, none give the runs A 0 to 1 and B 2 to 2.
            for (int i = 0; i <= count; ++i) {
                CNavNode* neighbour = nullptr;
                if (i < count) {
                    const SFieldLink& link = links[size_t(i)];
                    if (link.HasTarget() && link.passable && link.platform < m_descriptions->Count()) {
                        CNavNode* other = NodeOfPlatform(link.platform);
                        // A link into the same node is no border. It leaves the neighbour null, as
                        // a platform without a node does, and so ends the run.
                        if (other != node)
                            neighbour = other;
                    }
                }
                if (i > 0 && neighbour == runNeighbour)
                    continue;
                if (runNeighbour) {
                    SEdgeSegment segment;
                    segment.platform = p;
                    segment.side = uint8_t(side);
                    const int end = i - 1;
                    // Keeps the runs counter-clockwise: on side 2, fields 3 to 7 are stored as
                    // first 7, second 3. Follows relies on this order.
                    const bool reversed = side >= 2;
                    segment.first = uint16_t(reversed ? end : runStart);
                    segment.second = uint16_t(reversed ? runStart : end);
                    SNodeConnection* connection = nullptr;
                    // One connection per neighbour gathers the segments from all platforms and
                    // sides of this node.
                    for (auto& c : node->connections)
                        if (c->neighbour == runNeighbour)
                            connection = c.get();
                    if (!connection) {
                        node->connections.push_back(std::make_unique<SNodeConnection>());
                        connection = node->connections.back().get();
                        connection->node = node;
                        connection->neighbour = runNeighbour;
                    }
                    connection->segments.push_back(segment);
                }
                runNeighbour = neighbour;
                runStart = i;
            }
        }
    }
    // Waits until the platforms are all scanned, because one passage can run across several of
    // them.
    for (auto& connection : node->connections)
        BuildPassages(*connection);
    for (auto& child : node->children)
        BuildConnections(child.get());
}

bool CNavGraphMng::Follows(const SEdgeSegment& a, const SEdgeSegment& b) const
{
    if (a.side != b.side || !m_descriptions)
        return false;
    // Used as an index without a check: segments come from BuildConnections, which has already
    // checked the platform.
    const SPlatformDef& pa = m_descriptions->platforms[size_t(a.platform)];
    const SPlatformDef& pb = m_descriptions->platforms[size_t(b.platform)];
    // The end corner of a's run, its corner link, and the field there.
    const int aw = pa.width, ah = pa.height, bw = pb.width, bh = pb.height;
    struct Corner { int x, y, linkSide, linkIndex; int runIndex; };
    // Indexed by side. For a 10 by 6 platform, a run on side 0 must reach x = 9, and the link
    // onwards is the first one of side 1, which meets side 0 in that corner.
    const Corner ends[4] = {{aw - 1, 0, 1, 0, aw - 1}, {aw - 1, ah - 1, 2, aw - 1, ah - 1},
                            {0, ah - 1, 3, ah - 1, 0}, {0, 0, 0, 0, 0}};
    const Corner starts[4] = {{0, 0, 3, 0, 0}, {bw - 1, 0, 0, bw - 1, 0},
                              {bw - 1, bh - 1, 1, bh - 1, bw - 1}, {0, bh - 1, 2, 0, bh - 1}};
    const Corner& e = ends[a.side];
    const Corner& s = starts[b.side];
    // Sides 0 and 1 end at their second index, 2 and 3 (stored reversed) at their second too.
    if (a.second != e.runIndex || b.first != s.runIndex)
        return false;
    const LinkArray& endLinks = pa.sideLinks[e.linkSide];
    const LinkArray& startLinks = pb.sideLinks[s.linkSide];
    if (e.linkIndex >= int(endLinks.size()) || s.linkIndex >= int(startLinks.size()))
        return false;
    const SFieldLink& endLink = endLinks[size_t(e.linkIndex)];
    const SFieldLink& startLink = startLinks[size_t(s.linkIndex)];
    if (!endLink.HasTarget() || !endLink.passable || !startLink.HasTarget() || !startLink.passable)
        return false;
    // Both corner fields must link to each other, with fields numbered y * width + x. For two 10
    // by 6 platforms in a row along side 0, a must link to field 0 of b, and b back to field 9 of
    // a.
    return endLink.platform == b.platform && endLink.field == s.y * bw + s.x && startLink.platform == a.platform &&
           startLink.field == e.y * aw + e.x;
}

void CNavGraphMng::BuildPassages(SNodeConnection& connection)
{
    std::vector<SEdgeSegment>& segments = connection.segments;
    for (SEdgeSegment& s : segments)
        s.placed = 0;
    // Each round places at least one segment and makes one passage, so the loop ends when none is
    // left.
    for (;;) {
        size_t current = segments.size();
        for (size_t i = 0; i < segments.size(); ++i)
            if (!segments[i].placed) {
                current = i;
                break;
            }
        if (current == segments.size())
            return;
        // Back to the start of the chain; crafted corner links can make the chain a ring, so
        // every segment is visited once.
        std::vector<bool> visited(segments.size(), false);
        visited[current] = true;
        // The first free segment may lie in the middle of a chain. With the chain S1, S0, S2, the
        // search starts at S0, steps back to S1, and the passage is then collected from there in
        // full.
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t i = 0; i < segments.size(); ++i)
                if (!segments[i].placed && !visited[i] && Follows(segments[i], segments[current])) {
                    current = i;
                    visited[i] = true;
                    moved = true;
                    break;
                }
        }
        auto passage = std::make_unique<CPassage>();
        passage->id = int(m_passages.size());
        passage->from = connection.node;
        passage->to = connection.neighbour;
        passage->indexInConnection = int(connection.passages.size());
        passage->manager = this;
        passage->segments.push_back(segments[current]);
        segments[current].placed = 1;
        // Going forward, the placed flags stop a ring from being followed twice. The first match
        // in storage order wins, which keeps the result repeatable.
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t i = 0; i < segments.size(); ++i)
                if (!segments[i].placed && Follows(segments[current], segments[i])) {
                    passage->segments.push_back(segments[i]);
                    segments[i].placed = 1;
                    current = i;
                    moved = true;
                    break;
                }
        }
        // The plain pointer is taken before the move, which leaves passage empty.
        m_passages.push_back(passage.get());
        connection.passages.push_back(std::move(passage));
    }
}

void CNavGraphMng::AssignColours(CNavNode* node, float x)
{
    switch (node->logicalType) {
    case 1: case 2: node->colour[0] = node->colour[1] = node->colour[2] = 0.6f; break;
    case 4: case 9: node->colour[0] = 0.6f * x, node->colour[1] = 0.6f * (1 - x), node->colour[2] = 1; break;
    // The position x among the siblings shifts the shade: 0 gives (0, 1, 0.6) and 1 gives (0.6, 1,
    // 0). Types not listed in the switch stay black.
    case 5: case 8: case 10: node->colour[0] = 0.6f * x, node->colour[1] = 1, node->colour[2] = 0.6f * (1 - x); break;
    case 6: node->colour[0] = 1, node->colour[1] = 0.6f * x, node->colour[2] = 0.6f * (1 - x); break;
    case 13: node->colour[0] = node->colour[1] = node->colour[2] = 0.9f; break;
    case 14: node->colour[0] = node->colour[1] = node->colour[2] = 0.35f; break;
    default: break;
    }
    const size_t n = node->children.size();
    // Spreads the children evenly from 0 to 1: three get 0, 0.5 and 1. A single child takes the
    // middle, which also avoids dividing by zero.
    for (size_t i = 0; i < n; ++i)
        AssignColours(node->children[i].get(), n == 1 ? 0.5f : float(i) / float(n - 1));
}

// --- fields ------------------------------------------------------------------------------------------------

Vector3 CNavGraphMng::FieldCentre(const SFieldId& field) const
{
    if (m_platforms)
        return m_platforms->GetFieldPosition(field);
    if (!m_descriptions || field.pId < 0 || field.pId >= m_descriptions->Count())
        return Vector3(0, 0, 0);
    const SPlatformDef& def = m_descriptions->platforms[size_t(field.pId)];
    // Used without a platform manager: the start counts as the centre of field (0, 0). A start of
    // (100, 200) puts field (3, 1) at (250, 250).
    return Vector3(def.start.x + FIELD * float(field.x), def.start.y + FIELD * float(field.y), def.start.z);
}

Vector3 CNavGraphMng::FootprintPoint(const SFieldId& field, int footprintClass) const
{
    return m_platforms ? m_platforms->GetFootprintWorldPoint(field, footprintClass) : FieldCentre(field);
}

Vector3 CNavGraphMng::EdgeFieldCentre(const SEdgeSegment& segment, int index) const
{
    // Only the platform is checked; the index must already lie on the side.
    if (!m_descriptions || segment.platform < 0 || segment.platform >= m_descriptions->Count())
        return Vector3(0, 0, 0);
    int x = 0, y = 0;
    EdgeField(m_descriptions->platforms[size_t(segment.platform)], segment.side, index, x, y);
    return FieldCentre(SFieldId{segment.platform, x, y});
}

bool CNavGraphMng::RandomFieldInNavNode(CNavNode* node, SFieldId& field, bool withSubNodes)
{
    int r = 0;
    // The descent may return another node than the one asked for, and the rest works on that one.
    // A null leaves field untouched.
    node = DescendForField(m_random, node, withSubNodes, r);
    if (!node)
        return false;
    // The own share is counted over horizontal platforms but drawn among the platforms in use of
    // every orientation: the index is kept inside them.
    int own = 0;
    for (int p : node->platforms)
        if (PlatformInUse(p))
            own += m_descriptions->platforms[size_t(p)].FieldCount();
    if (own <= 0)
        return false;
    r %= own;
    for (int p : node->platforms) {
        if (!PlatformInUse(p))
            continue;
        const SPlatformDef& def = m_descriptions->platforms[size_t(p)];
        // Picks a platform in proportion to its fields: with 20 and 30 fields, 35 leaves 15 after
        // the first and drops below zero at the second.
        r -= def.FieldCount();
        if (r < 0) {
            // The braces fix the order of evaluation, so x is drawn before y and a given generator
            // state leads to the same field.
            field = SFieldId{p, DrawBelow(m_random, def.width), DrawBelow(m_random, def.height)};
            return true;
        }
    }
    return false;
}

bool CNavGraphMng::RandomFreeFieldInNavNode(CNavNode* node, int footprintClass, uint32_t heightMask, SFieldId& field,
                                            bool withSubNodes, int tries)
{
    // Each candidate is a fresh draw from the node, so every attempt moves the random generator
    // on.
    return DrawFreeField(m_platforms, footprintClass, heightMask, field, tries,
                         [&](SFieldId& out) { return RandomFieldInNavNode(node, out, withSubNodes); });
}

int CNavGraphMng::CountNavNodes(CNavNode* node, int logicalType) const
{
    if (!node)
        return 0;
    int count = node->logicalType == logicalType ? 1 : 0;
    for (auto& child : node->children)
        count += CountNavNodes(child.get(), logicalType);
    return count;
}

void CNavGraphMng::CollectNavNodes(CNavNode* node, int logicalType, std::vector<CNavNode*>& list) const
{
    if (!node)
        return;
    // Appends without clearing the list, and adds a node before its children, so the new entries
    // are in ascending id order.
    if (node->logicalType == logicalType)
        list.push_back(node);
    for (auto& child : node->children)
        CollectNavNodes(child.get(), logicalType, list);
}

void CNavGraphMng::CollectTargetsOfType(CNavNode* node, int logicalType, std::vector<SNavTarget>& list) const
{
    std::vector<CNavNode*> nodes;
    CollectNavNodes(node, logicalType, nodes);
    for (CNavNode* n : nodes)
        list.push_back(SNavTarget{n, 0, false});
}

// --- debug drawing ----------------------------------------------------------------------------------------------

namespace {

void DrawNode(const CNavGraphMng& graph, const CNavNode& node)
{
    // Without the depth test the lines show through walls. It is enabled again before the
    // children, and each of them switches it off for itself.
    glDisable(GL_DEPTH_TEST);
    const int t = node.logicalType;
    if (t == 4 || t == 5 || t == 6 || t == 9 || t == 10) {
        const int* b = node.totalBounds;
        const float x0 = float(b[0]) * 50, y0 = float(b[1]) * 50, z0 = float(b[2]) * 25;
        // Reverses the scaling of ComputeBounds. The extra 200 gives the box a height even when
        // its platforms share one level and the z size is 0.
        const float x1 = float(b[0] + b[3]) * 50, y1 = float(b[1] + b[4]) * 50, z1 = float(b[2] + b[5]) * 25 + 200;
        glLineWidth(5.0f);
        glColor4f(node.colour[0], node.colour[1], node.colour[2], t == 6 ? 0.3f : 0.5f);
        glBegin(GL_LINES);
        const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {z0, z1};
        // Each of the four passes draws one edge along x, one along y and one along z, which makes
        // the 12 edges of the box.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                glVertex3f(xs[0], ys[i], zs[j]), glVertex3f(xs[1], ys[i], zs[j]);
                glVertex3f(xs[i], ys[0], zs[j]), glVertex3f(xs[i], ys[1], zs[j]);
                glVertex3f(xs[i], ys[j], zs[0]), glVertex3f(xs[i], ys[j], zs[1]);
            }
        glEnd();
    }
    glLineWidth(2.5f);
    glColor4f(node.colour[0], node.colour[1], node.colour[2], 1.0f);
    for (const auto& connection : node.connections)
        for (const auto& passage : connection->passages) {
            Vector3 o, d;
            passage->GetGeometry(o, d);
            glBegin(GL_LINES);
            glVertex3f(o.x, o.y, o.z), glVertex3f(o.x + d.x, o.y + d.y, o.z + d.z);
            // Five upright posts at the quarter points mark the opening; for a passage of one
            // field they fall together.
            for (int k = 0; k <= 4; ++k) {
                const float s = float(k) / 4.0f;
                glVertex3f(o.x + d.x * s, o.y + d.y * s, o.z);
                glVertex3f(o.x + d.x * s, o.y + d.y * s, o.z + 20.0f);
            }
            glEnd();
        }
    glEnable(GL_DEPTH_TEST);
    for (const auto& child : node.children)
        DrawNode(graph, *child);
}

} // namespace

void CNavGraphMng::DrawDebug() const
{
    // Needs a current OpenGL context with the view already set up. The line width and colour stay
    // changed afterwards.
    if (m_root)
        DrawNode(*this, *m_root);
}

MemoryUsageReport& CNavGraphMng::ReportMemory(MemoryUsageReport& report) const
{
    // Counts the manager object alone, without the heap memory of the nodes and passages.
    report.Add(uint32_t(sizeof(CNavGraphMng)), "NavGraphMng");
    return report;
}
