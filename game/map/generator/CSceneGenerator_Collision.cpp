// Collision and platform assembly of a generated scene: every placed model's platform/BSP file
// (collision tree, material table, platform list) is loaded, the collision trees are merged into
// one tree of the scene (or kept per model, or per ownCollision node), and the platform lists are
// joined into one list that the platform builder completes.

#include "game/map/areas/CAreasMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Walks the chosen component tree in two passes that share one map of platform lists. The first
// pass opens each placed model's file, puts its tree in an accumulator or on a scene node, and
// keeps its platform list by node. The second pass empties that map into one world-space list, so
// it has to follow the first. An accumulator passed down the recursion decides which tree a model
// ends up in. The camera-limit test filters models before they are merged, and a later step links
// platform fields across marked areas.
const Matrix4& WorldOf(const SceneNode* node)
{
    // A null node, or one without a world matrix, counts as placed at the identity.
    return node && node->GetWorldMatrix() ? *node->GetWorldMatrix() : MATRIX4_IDENTITY;
}

// Without a configuration object the answer is false, so merging is the default.
bool NoMerge()
{
    ConfigFile* config = IStratServices::Get().GetConfig();
    return config && config->GetBool("no_merge", false);
}

bool InList(const std::vector<SceneNode*>& list, const SceneNode* node)
{
    // A null node is never in the list, which lets callers test a component that has no scene
    // node.
    return node && std::find(list.begin(), list.end(), node) != list.end();
}

// A merged tree with its material table under construction.
struct SCollisionAccumulator
{
    std::unique_ptr<BSPTreeWithEdges> tree;
    std::unique_ptr<BSPConversionEntry[]> table;
    // Number of entries in table. It is also the position where the next model's materials are
    // appended.
    int count = 0;
};

// Attaches a tree (owned by the scene afterwards) and its table to a node, freeing the table the
// node held before.
class CollisionWalk
{
public:
    CollisionWalk(CSceneGenerator& generator, UScene* scene, const std::vector<SceneNode*>& separate, bool minimap)
        : m_gen(generator), m_scene(scene), m_separate(separate), m_minimap(minimap), m_noMerge(NoMerge())
    {
    }

    // Fills m_lists as a side effect, so it must run over the tree before Collect does.
    void Merge(CComponentNode* treeNode, SCollisionAccumulator* acc, int level);
    void Collect(CComponentNode* treeNode, std::unique_ptr<PlatformCreator>& out);

private:
    SceneNode* PassNode(const CComponentNode* treeNode) const
    {
        // One walk serves either the scene or the minimap. Each component node has a separate
        // scene node for each of them.
        return m_minimap ? treeNode->minimapNode : treeNode->sceneNode;
    }
    void LoadModelFile(const CComponentNode& treeNode, SceneNode* node, SCollisionAccumulator* acc, int level);

    CSceneGenerator& m_gen;
    UScene* m_scene;
    // Held by reference: the caller's list has to outlive the walk.
    const std::vector<SceneNode*>& m_separate;
    bool m_minimap;
    // Read once in the constructor, so all models of one walk follow the same setting.
    bool m_noMerge;
    std::map<SceneNode*, std::unique_ptr<PlatformCreator>> m_lists;   // the platform list read for a node
};

void CollisionWalk::LoadModelFile(const CComponentNode& treeNode, SceneNode* node, SCollisionAccumulator* acc, int level)
{
    // Drops a list from an earlier visit, so that a file that fails to load cannot leave stale
    // platforms behind for this node.
    m_lists.erase(node);
    const SModelVariant* variant = treeNode.ChosenVariant();
    if (!variant || variant->pltbspPath.IsEmpty())
        return;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, variant->pltbspPath.c_str()));
    if (!loader)
        return;
    // Level files may come from patch archives: a bad one leaves its model without collision.
    olk::CAssertReturnScope returning;
    // The file is consumed in a fixed order: tree, material table, platform list. If the tree does
    // not load, the reader's position is of no use for the rest, and the platforms are given up
    // too.
    auto tree = std::make_unique<BSPTreeWithEdges>();
    if (tree->Load(*loader) != 0)
        return;
    std::unique_ptr<BSPConversionEntry[]> table;
    int count = 0;
    ReadMaterialTable(*loader, table, node, count);
    // The table needs exactly one entry per leaf type of the tree. On a mismatch only the
    // collision is dropped; the platform list that follows is still read.
    if (!table || count != tree->leafTypeCount) {
        GEN_LOG("platform file \"%s\": %d materials for a tree of %d; the model gets no collision\n",
                variant->pltbspPath.c_str(), count, int(tree->leafTypeCount));
        tree.reset();
        table.reset();
    }
    const Matrix4& world = WorldOf(node);
    // With merging off the tree goes to the model's own node, and neither the camera limits nor
    // the accumulator is consulted.
    if (tree && m_noMerge) {
        tree->Transform(&world);
        tree->RebuildPlaneHash();
        AttachCollisionTree(m_scene, node, std::move(tree), std::move(table), count);
    } else if (tree) {
        // The box is moved to world space because the camera limits are compared with world
        // coordinates. A box that is not valid is passed on untransformed.
        AABBox box = node->GetBoundingBox();
        if (SceneNode::IsBoxValid(box))
            box.Transform(world);
        if (m_gen.IsInCameraLimits(node, box) && acc) {
            // The first model's tree becomes the accumulator itself, moved to world space. Later
            // trees are merged into it with their own world matrix, so the accumulated tree stays
            // in world space throughout.
            if (!acc->tree) {
                tree->Transform(&world);
                tree->RebuildPlaneHash();
                acc->tree = std::move(tree);
                acc->table = std::move(table);
                acc->count = count;
            } else {
                // The old entries keep their positions and the new ones follow. With 5 entries
                // held and 3 arriving, total is 8, entries 0 to 4 are copied first, and the new
                // ones land at 5 to 7.
                const int offset = acc->count;
                acc->tree->MergeFrom(*tree, &world);
                const int total = offset + count;
                std::unique_ptr<BSPConversionEntry[]> grown(new BSPConversionEntry[size_t(std::max(total, 1))]);
                std::copy(acc->table.get(), acc->table.get() + offset, grown.get());
                std::copy(table.get(), table.get() + count, grown.get() + offset);
                acc->table = std::move(grown);
                acc->count = total;
            }
        }
    }
    // Platforms are read whatever happened to the tree above, so a model outside the camera limits
    // still contributes them. A minimap walk and an empty list store nothing.
    auto platforms = std::make_unique<PlatformCreator>();
    if (platforms->Read(*loader) == 0 && platforms->Count() > 0 && !m_minimap) {
        platforms->SetLevel(level);
        platforms->SetNode(node);
        m_lists[node] = std::move(platforms);
    }
}

// Handles the node's own model first, then its children. Both acc and level are passed by value,
// so a change made for one subtree does not leak to its siblings.
void CollisionWalk::Merge(CComponentNode* treeNode, SCollisionAccumulator* acc, int level)
{
    if (!treeNode)
        return;
    SceneNode* node = PassNode(treeNode);
    // In a minimap walk a component without a minimap node ends its whole branch. In a scene walk
    // a missing node only skips the model, and the children are still visited.
    if (m_minimap && !node)
        return;
    if (node && node->GetType() == SceneNode::TYPE_NODE && treeNode->ChosenVariant())
        LoadModelFile(*treeNode, node, acc, level);
    // A node named "level_3" makes 3 the level of everything below it. Its own model was loaded
    // just before and keeps the level inherited from above.
    if (node && std::strncmp(node->GetName(), "level_", 6) == 0)
        level = std::atoi(node->GetName() + 6);
    // A separate node collects its children's collision in a local accumulator and attaches the
    // result to itself, so none of it reaches the caller's tree.
    if (node && InList(m_separate, node)) {
        SCollisionAccumulator local;
        for (int i = 0; i < treeNode->SlotCount(); ++i) {
            // A child that is itself separate gets no accumulator, which keeps its collision from
            // being added to this node's tree as well.
            CComponentNode* child = treeNode->ChosenChild(i);
            if (child && InList(m_separate, PassNode(child)))
                Merge(child, nullptr, level);
            else
                Merge(child, &local, level);
        }
        if (treeNode->SlotCount() > 0) {
            if (local.tree)
                local.tree->RebuildPlaneHash();
            AttachCollisionTree(m_scene, node, std::move(local.tree), std::move(local.table), local.count);
        }
        // The children were visited in the loop above; falling through would load them a second
        // time.
        return;
    }
    for (int i = 0; i < treeNode->SlotCount(); ++i)
        Merge(treeNode->ChosenChild(i), acc, level);
}

void CollisionWalk::Collect(CComponentNode* treeNode, std::unique_ptr<PlatformCreator>& out)
{
    if (!treeNode)
        return;
    auto it = treeNode->sceneNode ? m_lists.find(treeNode->sceneNode) : m_lists.end();
    if (it != m_lists.end()) {
        // The list is taken out of the map before use, so each node's platforms are joined only
        // once.
        std::unique_ptr<PlatformCreator> list = std::move(it->second);
        m_lists.erase(it);
        const Matrix4& world = WorldOf(treeNode->sceneNode);
        // The first list found becomes the result: its platforms go to world space before Build
        // runs on them. Later lists are joined through Merge, which receives the world matrix
        // instead.
        if (!out) {
            for (int i = 0; i < list->Count(); ++i)
                list->TransformPlatform(i, world);
            list->Build(m_scene, 0, nullptr);
            out = std::move(list);
        } else {
            out->Merge(m_scene, list->platforms.data(), list->Count(), &world, nullptr);
        }
    }
    for (int i = 0; i < treeNode->SlotCount(); ++i)
        Collect(treeNode->ChosenChild(i), out);
}

} // namespace

void CSceneGenerator::BuildCollision(UScene* scene, std::unique_ptr<PlatformCreator>* platforms,
                                     BSPTreeWithEdges** mergedTree, BSPConversionEntry** mergedTable,
                                     int* mergedCount, const std::vector<SceneNode*>& separate, bool minimap)
{
    // The outputs are cleared before anything can return early, so a missing root leaves null
    // pointers and a zero count rather than old values.
    if (platforms)
        platforms->reset();
    if (mergedTree)
        *mergedTree = nullptr;
    if (mergedTable)
        *mergedTable = nullptr;
    if (mergedCount)
        *mergedCount = 0;
    CComponentNode* root = GetSelectedRoot();
    if (!root)
        return;
    CollisionWalk walk(*this, scene, separate, minimap);
    SCollisionAccumulator merged;
    // The scene-wide tree is gathered only when the caller asks for both tree and table. Otherwise
    // the walk still runs, for the separate nodes and the platform lists.
    const bool merging = mergedTree && mergedTable;
    walk.Merge(root, merging ? &merged : nullptr, 0);
    if (merging && merged.tree && scene && scene->GetSceneRoot()) {
        // The plane hash is rebuilt once, after the last merge. The raw pointers are then copied
        // out before ownership moves to the scene, so the caller may use them but must not free
        // them.
        merged.tree->RebuildPlaneHash();
        *mergedTree = merged.tree.get();
        *mergedTable = merged.table.get();
        if (mergedCount)
            *mergedCount = merged.count;
        AttachCollisionTree(scene, scene->GetSceneRoot(), std::move(merged.tree), std::move(merged.table), merged.count);
    }
    if (platforms && !minimap) {
        // Ceilings are computed last, when the joined list is complete. The list stays null if no
        // placed model had platforms.
        walk.Collect(root, *platforms);
        if (*platforms)
            (*platforms)->ComputeCeilings(scene);
    }
}

// Goes through all candidates of each slot, not just the chosen one, and appends to out without
// clearing it.
void CSceneGenerator::CollectSeparateCollision(std::vector<SceneNode*>& out, bool minimap) const
{
    struct Walk
    {
        static void Visit(const CComponentNode* node, std::vector<SceneNode*>& list, bool minimap)
        {
            if (!node)
                return;
            SceneNode* sceneNode = minimap ? node->minimapNode : node->sceneNode;
            if (node->ownCollision && sceneNode)
                list.push_back(sceneNode);
            for (const auto& candidates : node->slotChildren)
                for (const auto& child : candidates)
                    Visit(child.get(), list, minimap);
        }
    };
    Walk::Visit(GetSelectedRoot(), out, minimap);
}

namespace {

// Tests the mesh in world space and stops at the first vertex inside the box.
bool LeafVertexInside(const SceneNode* leaf, const AABBox& box)
{
    const auto* modelLeaf = static_cast<const SceneDummyModelLeaf*>(leaf);
    const MeshBase* mesh = modelLeaf->GetMesh();
    if (!mesh)
        return false;
    const Matrix4& world = WorldOf(leaf);
    for (int i = mesh->GetVertexCount() - 1; i >= 0; --i) {
        const float* v = mesh->GetVertex(i);
        Vector3 p(v[0], v[1], v[2]);
        world.TransformPoint(p);
        if (box.Contains(p))
            return true;
    }
    return false;
}

bool SubtreeVertexInside(const SceneNode* node, const AABBox& box)
{
    for (const SceneNode* child : node->GetChildren()) {
        const unsigned type = child->GetType();
        if ((type == SceneNode::TYPE_MODEL_LEAF || type == SceneNode::TYPE_DUMMY_LEAF) && LeafVertexInside(child, box))
            return true;
        if (SubtreeVertexInside(child, box))
            return true;
    }
    return false;
}

} // namespace

// Decides by nine points first: the eight corners and the centre. All inside accepts and none
// inside rejects; only a mixed result pays for the vertex test. That test needs a node, so a null
// one is rejected there.
bool CSceneGenerator::IsInCameraLimits(SceneNode* node, const AABBox& nodeBox) const
{
    AABBox box = cameraLimits.box;
    // Height hardly counts: limits from z 0 to 500 become -10000 to 10500. Only the local copy of
    // the box is widened.
    box.min.z -= 10000.0f;
    box.max.z += 10000.0f;
    const Vector3& lo = nodeBox.min;
    const Vector3& hi = nodeBox.max;
    int cornersInside = 0;
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the corner: k = 5 has bits 1 and 4 set, giving hi.x, lo.y and hi.z.
        const Vector3 corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
        if (box.Contains(corner))
            ++cornersInside;
    }
    const Vector3 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    const bool centreInside = box.Contains(centre);
    if (centreInside && cornersInside == 8)
        return true;
    if (!centreInside && cornersInside == 0)
        return false;
    if (!node)
        return false;
    for (const SceneNode* child : node->GetChildren()) {
        const unsigned type = child->GetType();
        if (type == SceneNode::TYPE_MODEL_NODE || type == SceneNode::TYPE_DUMMY_NODE)
            if (SubtreeVertexInside(child, box))
                return true;
    }
    return false;
}

// Links the fields found under each marked area's points to the fields lying sideways of them. A
// failed lookup or link makes the result false, but the remaining points and areas are still
// processed.
bool CSceneGenerator::ForceConnectAreas(CAreasMng& set, PlatformCreator& platforms, UScene* scene)
{
    bool result = true;
    for (int index = set.FindAreaFrom(0, "Force_connect_area"); index >= 0;
         index = set.FindAreaFrom(index + 1, "Force_connect_area")) {
        const CItemsArea& area = *set.GetArea(index);
        std::vector<SFieldPair> fields;
        for (int i = 0; i < area.GetPointCount(); ++i) {
            Vector3 centre;
            area.GetFieldCentre(i, centre);
            SFieldPair field;
            // The search runs from 100 above the point to 100 below it, so the point need not lie
            // exactly on the floor.
            if (platforms.FindPlatformBelow(scene, Vector3(centre.x, centre.y, centre.z + 100.0f),
                                            Vector3(centre.x, centre.y, centre.z - 100.0f), field) >= 0 &&
                field.IsValid())
                fields.push_back(field);
            else
                result = false;
        }
        // The direction of the links comes from the first two fields, so fewer than two leave
        // nothing to compute.
        if (fields.size() < 2)
            continue;
        const Vector3 a = platforms.GetFieldPosition(fields[0].platform, fields[0].field);
        const Vector3 b = platforms.GetFieldPosition(fields[1].platform, fields[1].field);
        // This is a minus b turned by a quarter in the xy plane, with the same length. For a = (0,
        // 0) and b = (100, 0) it is (0, 100), so fields along x are linked to those 100 further
        // along y.
        const Vector3 offset(a.y - b.y, -(a.x - b.x), 0.0f);
        for (const SFieldPair& field : fields) {
            const Vector3 p = platforms.GetFieldPosition(field.platform, field.field);
            const Vector3 target(p.x + offset.x, p.y + offset.y, p.z + offset.z);
            SFieldPair other;
            // Cast downward like the first lookup: cast upward, the segment meets the underside of
            // the floor first and never finds its field.
            if (platforms.FindPlatformBelow(scene, Vector3(target.x, target.y, target.z + 200.0f),
                                            Vector3(target.x, target.y, target.z - 200.0f), other) < 0 ||
                !other.IsValid()) {
                result = false;
                continue;
            }
            // The offset is passed in whole units; the casts cut off any fraction.
            if (!platforms.LinkFields(field, other, static_cast<int>(offset.x), static_cast<int>(offset.y), true))
                result = false;
        }
    }
    return result;
}
