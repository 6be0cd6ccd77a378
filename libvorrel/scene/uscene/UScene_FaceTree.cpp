// The scene's face trees and optimized meshes: building a node's BSP tree from the faces of the model
// nodes below it, merging their meshes into optimized meshes per material and owner, the material
// buckets and their drawing order, and the edits that keep them in step.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/bsp/BSPVolume.h"
#include "libvorrel/core/LogOutput.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <utility>

namespace {

// The build's progress lines go to the log, not to the player's terminal.
void ConsoleOut(const char* text)
{
    // The text is passed as an argument, not as the format, because the progress lines contain a
    // bare percent sign that would otherwise be read as a conversion.
    LogInfo("%s", text);
}

SceneDummyModelLeaf* MeshLeaf(SceneNode* node)
{
    return node->IsMeshNode() ? static_cast<SceneDummyModelLeaf*>(node) : nullptr;
}

// The layer works as a yes/no choice: 0 selects nodes without the layer flag, and every other
// value selects nodes that have it.
bool OnLayer(const SceneNode* node, int layer)
{
    return node->HasFlag(SceneNode::FLAG_LAYER) == (layer != 0);
}

// The name of a leaf's material: from the material manager under a model node, else from the simple
// material list. Null when the list has no such material.
const char* MaterialNameOf(const SceneNode* modelNode, const SceneDummyModelLeaf* leaf)
{
    const SceneResources resources = SceneResources::Get();
    // Both bits of 0x14 must be set; a node with just one of them takes the simple list path.
    if ((modelNode->GetType() & 0x14) == 0x14) {
        const MaterialEntry* entry = resources.materials ? resources.materials->FindEntry(leaf->GetMaterialId()) : nullptr;
        return entry ? entry->name.c_str() : nullptr;
    }
    const SimpleMaterialEntry* entry =
        resources.simpleMaterials ? static_cast<const SimpleMaterialEntry*>(
                                        resources.simpleMaterials->GetEntry(leaf->GetMaterialId()))
                                  : nullptr;
    return entry ? entry->name.c_str() : nullptr;
}

// Compares prefixes without regard to case, and the first match wins, so a longer prefix has to
// stand before a shorter one that it begins with. An empty prefix matches every name, a null
// prefix is skipped, and a missing name or no match gives kind 0.
int KindOf(const char* name, const FaceTreeKind* kinds, int kindCount)
{
    if (!name || !kinds)
        return 0;
    for (int i = 0; i < kindCount; ++i) {
        const char* prefix = kinds[i].prefix;
        if (prefix && strncasecmp(name, prefix, std::strlen(prefix)) == 0)
            return kinds[i].kind;
    }
    return 0;
}

// Working state of one BuildFaceTree call. regionFirst, regionCount and table run in parallel:
// region r owns regionCount[r] consecutive faces starting at regionFirst[r], and table[r] names
// the model node and kind they came from. Appending faces outside this scheme would break the
// ranges.
struct FaceGather
{
    int layer;
    const FaceTreeKind* kinds;
    int kindCount;
    BSPTree* tree;
    std::vector<BSPBuildPolygon> faces;
    std::vector<int> regionFirst;
    std::vector<int> regionCount;
    BSPConversionEntry* table;
    int tableSize;
};

void AddFace(FaceGather& g, const Vector3* corners, int n)
{
    BSPBuildPolygon face;
    face.plane = uint32_t(g.tree->AddPlane(corners));
    face.points.assign(corners, corners + n);
    g.faces.push_back(std::move(face));
}

// Sorts the node's mesh leaves by kind first and adds faces second, so that the faces of one kind
// lie next to each other and a first index and a count can describe them as one region.
void GatherModelNode(FaceGather& g, SceneNode* model)
{
    std::vector<std::pair<int, std::vector<SceneDummyModelLeaf*>>> byKind;   // first-seen order
    for (SceneNode* child : model->GetChildren()) {
        SceneDummyModelLeaf* leaf = MeshLeaf(child);
        if (!leaf || !leaf->GetMesh() || !OnLayer(child, g.layer))
            continue;
        const int kind = KindOf(MaterialNameOf(model, leaf), g.kinds, g.kindCount);
        auto found = std::find_if(byKind.begin(), byKind.end(), [kind](const auto& e) { return e.first == kind; });
        if (found == byKind.end()) {
            byKind.push_back({kind, {}});
            found = byKind.end() - 1;
        }
        found->second.push_back(leaf);
    }
    // Without a world matrix the vertices stay as the mesh holds them; otherwise they are moved to
    // world space here, before planes are made from them.
    const Matrix4* world = model->GetWorldMatrix();
    for (const auto& [kind, leaves] : byKind) {
        // The table has a fixed size and is written at index region below, so gathering for this
        // node stops once the table is full.
        if (int(g.regionFirst.size()) >= g.tableSize)
            break;
        const int first = int(g.faces.size());
        for (SceneDummyModelLeaf* leaf : leaves) {
            const MeshBase& mesh = *leaf->GetMesh();
            std::vector<Vector3> positions(size_t(mesh.GetVertexCount()));
            for (int v = 0; v < mesh.GetVertexCount(); ++v) {
                const float* p = mesh.GetVertex(v);
                positions[size_t(v)].Set(p[0], p[1], p[2]);
                if (world)
                    world->TransformPoint(positions[size_t(v)]);
            }
            for (int gi = 0; gi < mesh.GetGroupCount(); ++gi) {
                const PrimitiveGroup& group = mesh.GetGroup(gi);
                // Groups other than PT_QUADS are read as separate triangles. The loop takes
                // complete faces only: a quad group with 10 indices gives faces at 0 and 4, and
                // the last two indices are ignored.
                const int corners = group.type == PT_QUADS ? 4 : 3;
                for (int i = 0; i + corners <= group.count; i += corners) {
                    Vector3 points[4];
                    bool valid = true;
                    for (int k = 0; k < corners; ++k) {
                        const uint32_t index = group.GetIndex(i + k);
                        // One index beyond the vertex array discards the whole face, and the loop
                        // goes on with the next.
                        if (index >= positions.size()) {
                            valid = false;
                            break;
                        }
                        points[k] = positions[index];
                    }
                    if (valid)
                        AddFace(g, points, corners);
                }
            }
        }
        // A region is recorded even when its leaves gave no valid face; its count is then 0. The
        // region index must equal the table index, since the leaf types are derived from it later.
        const int region = int(g.regionFirst.size());
        g.regionFirst.push_back(first);
        g.regionCount.push_back(int(g.faces.size()) - first);
        g.table[region].object = model;
        g.table[region].kind = kind;
    }
}

void GatherFaces(FaceGather& g, SceneNode* node, bool start)
{
    // A node below the start that has its own tree ends the descent, so its subtree's faces stay
    // out of this tree. The layer test works differently: a model node on the wrong layer adds
    // nothing itself, but its children are still visited.
    if (!start && node->GetBSPTree())
        return;
    if ((node->GetType() & 0x4) && OnLayer(node, g.layer))
        GatherModelNode(g, node);
    for (SceneNode* child : node->GetChildren())
        GatherFaces(g, child, false);
}

// Calls visit for every mesh-bearing node with a mesh below the BSP node (itself included) that
// belongs to its tree: no layer flag, not a BSP object, and not below another node with a tree.
template <typename Visit>
void ForTreeMeshNodes(SceneNode* node, bool start, Visit& visit)
{
    // The start node is exempt because callers pass the BSP node itself, whose own tree would
    // otherwise end the walk at once.
    if (!start && node->GetBSPTree())
        return;
    SceneDummyModelLeaf* leaf = MeshLeaf(node);
    if (leaf && leaf->GetMesh() && !node->HasFlag(SceneNode::FLAG_LAYER) && !node->HasFlag(SceneNode::FLAG_BSP_OBJECT))
        visit(node, leaf);
    for (SceneNode* child : node->GetChildren())
        ForTreeMeshNodes(child, false, visit);
}

// Climbs the parent links, and a node counts as within itself. A null node gives false, so table
// entries that were already cleared pass through without harm.
bool IsWithin(const SceneNode* node, const SceneNode* subtree)
{
    for (; node; node = node->GetParent())
        if (node == subtree)
            return true;
    return false;
}

// A node is prunable when it is optimized (a leaf) or all its children are (a node with children);
// nodes without the may-be-replaced flag never are, and neither are nodes holding a BSP tree. Deleted
// nodes leave the conversion tables that named them with a null entry node.
bool Prune(UScene& scene, SceneNode* node, bool remove)
{
    // Works from the bottom up. With remove false, prunable nodes are only disabled; with remove
    // true, prunable children are also taken out of the scene and deleted. If one child is
    // optimized and its sibling is not, the first goes while the sibling and the parent stay.
    bool prunable;
    if (!node->GetChildren().empty()) {
        prunable = true;
        // The children are walked through a copy, because removing a child changes the node's own
        // list.
        const std::vector<SceneNode*> children = node->GetChildren();
        for (size_t i = children.size(); i-- > 0;) {
            SceneNode* child = children[i];
            if (!Prune(scene, child, remove)) {
                prunable = false;
                continue;
            }
            if (!remove || !scene.GetSceneRoot()->RemoveDescendant(child))
                continue;
            // This has to happen before the delete: IsWithin climbs from the entry's node through
            // parent links that may lie inside the subtree about to be freed.
            for (SceneNode* bspNode : scene.GetBSPNodes()) {
                auto* table = const_cast<BSPConversionEntry*>(bspNode->GetConversionTable());
                const int entries = bspNode->GetBSPTree() ? bspNode->GetBSPTree()->leafTypeCount : 0;
                for (int e = 0; table && e < entries; ++e)
                    if (IsWithin(table[e].object, child))
                        table[e].object = nullptr;
            }
            delete child;
        }
    } else {
        prunable = node->IsOptimized();
    }
    // This test comes after the children were handled, so a node that must stay can still lose
    // prunable children. The false result also reaches each ancestor, which means that no deleted
    // subtree contains a node with a BSP tree.
    if (!node->HasFlag(SceneNode::FLAG_OPTIMIZABLE) || node->GetBSPTree())
        return false;
    if (prunable)
        node->Disable();
    return prunable;
}

void ReleaseEntryBuffers(OptimizedMeshEntry& entry)
{
    if (!entry.mesh)
        return;
    entry.mesh->ReleaseVertexBuffer();
    entry.mesh->ReleaseGenericBuffer();
    entry.mesh->ReleaseIndexBuffer();
}

}  // namespace

// Drops the pointer from both tree lists but does not free the tree; the callers delete it
// themselves afterwards.
void UScene::ForgetTree(const BSPTree* tree)
{
    m_faceTrees.erase(std::remove(m_faceTrees.begin(), m_faceTrees.end(), tree), m_faceTrees.end());
    m_loadedTrees.erase(std::remove(m_loadedTrees.begin(), m_loadedTrees.end(), tree), m_loadedTrees.end());
}

// Replaces the node's tree with one built from the faces below it. False means either a null node
// or an ambiguous leaf fill; in the second case the new tree is installed all the same, so a
// caller can't take false to mean that nothing changed.
bool UScene::BuildFaceTree(SceneNode* node, int layer, const FaceTreeKind* kinds, int kindCount, int parameter)
{
    if (!node)
        return false;
    // The old pointers are saved before SetBSPTree detaches them, since tree and table are freed
    // here. Deleting null does nothing, so a node without a tree takes the same path.
    BSPTree* oldTree = node->m_bspTree;
    BSPConversionEntry* oldTable = node->m_conversion;
    node->SetBSPTree(nullptr, nullptr, false, 0);
    ForgetTree(oldTree);
    delete oldTree;
    delete[] oldTable;

    BSPTree* tree = CreateBSPTree();
    m_faceTrees.push_back(tree);
    // The counts depend on the layer but are not given the node, so they size the storage without
    // regard to this subtree. Planes are added during gathering, which is why their storage and
    // hash are prepared first.
    const int triangles = CountTriangles(layer != 0);
    tree->ReservePlanes(triangles);
    tree->RebuildPlaneHash();
    const int meshNodes = CountMeshNodes(layer != 0);
    // The table gets at least one entry even when no mesh node is counted. It is handed to the
    // node at the end and must come from new[], because it is later freed with delete[].
    FaceGather g{layer, kinds, kindCount, tree, {}, {}, {}, new BSPConversionEntry[size_t(std::max(meshNodes, 1))],
                 std::max(meshNodes, 1)};
    g.faces.reserve(size_t(std::max(triangles, 0)));
    GatherFaces(g, node, true);

    ConsoleOut("Building face tree:\n");
    // The regions are offsets into g.faces, and the leaf fill below reads that array again, so the
    // order of the faces has to survive the build.
    tree->BuildFromPolygons(g.faces.data(), int(g.faces.size()), parameter);
    ConsoleOut("\n");

    ConsoleOut("Filling leaves:\n");
    bool ambiguous = false;
    const int regions = int(g.regionFirst.size());
    for (int r = 0; r < regions; ++r) {
        // The leaf type is the region index plus one: region 0 fills with type 1 and is found
        // again as table[type - 1]. Type 0 therefore names no table entry.
        tree->FillLeaves(tree->root.get(), g.faces.data() + g.regionFirst[size_t(r)], g.regionCount[size_t(r)], r + 1,
                         ambiguous);
        char line[32];
        // The carriage return starts the same line over. With 4 regions the output is 0, 25, 50
        // and 75 percent; 100 is not printed.
        std::snprintf(line, sizeof line, "\r%i%%", (r * 100) / regions);
        ConsoleOut(line);
    }
    ConsoleOut("\n");
    node->SetBSPTree(tree, g.table, true, regions);
    return !ambiguous;
}

// Marks the surfaces of all trees, then adds, merges and commits meshes tree by tree, and finally
// refreshes the per-entry data and the bucket order. Mode 0 keeps the source meshes, a nonzero
// mode strips them from optimized leaves, 2 also disables prunable nodes, and 3 also deletes
// prunable children.
void UScene::BuildOptimizedMeshes(int mode, const std::vector<OptimizedMeshSource>* source, int parameter,
                                  bool skipBlended)
{
    UpdateBoundingBox();
    ClearOptimizedData(false);
    const SceneResources resources = SceneResources::Get();
    // There is one bucket per material slot, so a material id serves directly as a bucket number.
    // Without a material manager there is a single bucket.
    m_bucketCount = resources.materials ? int(resources.materials->GetSlotCount()) : 1;
    m_buckets = new std::vector<int>[size_t(std::max(m_bucketCount, 1))];

    const std::vector<SceneNode*> bspNodes = m_bspNodes;
    for (SceneNode* bspNode : bspNodes) {
        BSPTree* tree = bspNode->GetBSPTree();
        auto surfaces = [&](SceneNode* node, SceneDummyModelLeaf* leaf) {
            tree->AddModelTriangles(*leaf->GetMesh(), node->HasFlag(SceneNode::FLAG_CLOCKWISE), node->GetWorldMatrix(),
                                    bspNode->GetConversionTable(), parameter != 0, bspNode->HasKind2());
        };
        ForTreeMeshNodes(bspNode, true, surfaces);
        if (tree->root) {
            // Both passes run over the complete set of triangles, so they wait until the walk has
            // added every leaf of this tree.
            BSPTree::ComputeNodeBoxes(tree->root.get());
            BSPTree::MarkSurfaceNodes(tree->root.get(), bspNode->GetConversionTable());
        }
    }

    // Collects the distinct values of the kind 3 sources by exact comparison; 1.0, 2.0, 1.0 gives
    // two levels. If there are none, AddMesh receives a null pointer instead of an empty list.
    std::vector<float> levels;
    if (source)
        for (const OptimizedMeshSource& entry : *source)
            if (entry.kind == 3 && std::find(levels.begin(), levels.end(), entry.value) == levels.end())
                levels.push_back(entry.value);

    std::vector<BSPTree*> committed;
    for (SceneNode* bspNode : bspNodes) {
        BSPTree* tree = bspNode->GetBSPTree();
        BSPSurfaceRequest settings;
        settings.table = bspNode->GetConversionTable();
        // The marking pass above asks only whether the parameter is nonzero, while here it selects
        // one of three modes: 5, for example, becomes 2.
        settings.checkMode = std::clamp(parameter, 0, 2);
        settings.checked = bspNode->HasKind2();   // taken negated: with kind-2 solids faces are checked
        auto add = [&](SceneNode* node, SceneDummyModelLeaf* leaf) {
            // Nodes skipped here are not marked as optimized, so the later steps leave their
            // meshes in place and do not prune them.
            if (skipBlended && node->IsBlended() != 0 && !node->IsAlphaTested())
                return;
            // The owner limits merging, which requires equal owners. Optimizable nodes share their
            // optimization root and can be joined with each other; another node is its own owner.
            SceneNode* owner = node->HasFlag(SceneNode::FLAG_OPTIMIZABLE) ? node->GetOptimizationRoot() : node;
            tree->AddMesh(*leaf->GetMesh(), leaf->GetMaterialId(), owner, node->GetWorldMatrix(), m_optimizedMeshes,
                          m_buckets, m_bucketCount, node->HasFlag(SceneNode::FLAG_CLOCKWISE), settings,
                          levels.empty() ? nullptr : &levels, nullptr);
            node->SetOptimized(true);
        };
        ForTreeMeshNodes(bspNode, true, add);
        std::vector<OptimizedMeshRemap> map;
        MergeOptimizedMeshes(map);
        committed.push_back(tree);
        // The optimized meshes are shared by all trees, so a merge after the second tree can also
        // renumber meshes that the first one refers to. Each new map is therefore applied to every
        // tree committed so far, not just to the latest.
        for (BSPTree* done : committed)
            if (done->root)
                BSPTree::CommitSurfaces(done->root.get(), map.empty() ? nullptr : map.data(), m_optimizedMeshes);
    }

    for (OptimizedMeshEntry& entry : m_optimizedMeshes) {
        if (entry.materialId == -1)
            continue;
        ReleaseEntryBuffers(entry);
        // One list per combination of draw slot and view; new empty lists also discard ranges from
        // earlier contents.
        entry.drawLists.assign(size_t(GetDrawListSlots()) * VIEW_COUNT, {});
        entry.flags &= ~OptimizedMeshEntry::FLAG_CHANGED;
    }

    RebuildBucketOrder();
    m_sceneRoot->Walk(nullptr,
                      [](void*, SceneNode* node) {
                          // These nodes were left out of the tree walks above and are inserted one
                          // by one, once the trees have their surfaces.
                          if (node->HasFlag(SceneNode::FLAG_BSP_OBJECT))
                              node->InsertIntoBSP(false);
                          return true;
                      },
                      true);

    // Source meshes can be dropped only now, because the loops above read their triangles and
    // vertices. Pruning goes by the optimized mark, not by the mesh, so it still works after the
    // meshes are gone.
    if (mode != 0) {
        m_sceneRoot->Walk(nullptr,
                          [](void*, SceneNode* node) {
                              SceneDummyModelLeaf* leaf = MeshLeaf(node);
                              if (!leaf || !node->IsOptimized() || !leaf->GetMesh())
                                  return true;
                              leaf->SetMesh(nullptr, leaf->GetMeshManager());
                              leaf->SetMaterial(-1);
                              return true;
                          },
                          true);
        if (mode == 2 || mode == 3)
            Prune(*this, m_sceneRoot, mode == 3);
    }
    m_sceneRoot->ComputeOptimizedMarks();
}

// With withOrder false the old drawing order stays behind although its buckets are gone, so the
// caller has to rebuild it before use, as BuildOptimizedMeshes does.
void UScene::ClearOptimizedData(bool withOrder)
{
    delete[] m_buckets;
    m_buckets = nullptr;
    m_bucketCount = 0;
    for (OptimizedMeshEntry& entry : m_optimizedMeshes)
        entry.Destroy();
    m_optimizedMeshes.clear();
    for (BSPSurface*& head : m_batchHeads)
        head = nullptr;
    if (withOrder)
        m_bucketOrder.clear();
}

// The BSP trees and their conversion tables stay. What goes is the optimized meshes, the buckets
// with their order, the surfaces in the trees and the optimized marks on the nodes.
void UScene::ClearFaceTree()
{
    ClearOptimizedData(true);
    for (SceneNode* node : m_bspNodes)
        if (node->GetBSPTree() && node->GetBSPTree()->root)
            BSPTree::ClearSurfaces(node->GetBSPTree()->root.get());
    m_sceneRoot->Walk(nullptr,
                      [](void*, SceneNode* node) {
                          node->SetOptimized(false);
                          return true;
                      },
                      true);
}

void UScene::RemoveBSPTrees()
{
    // The loop runs over a copy so that it does not depend on m_bspNodes staying unchanged while
    // trees are detached.
    const std::vector<SceneNode*> nodes = m_bspNodes;
    for (SceneNode* node : nodes) {
        BSPTree* tree = node->m_bspTree;
        BSPConversionEntry* table = node->m_conversion;
        node->SetBSPTree(nullptr, nullptr, false, 0);
        ForgetTree(tree);
        delete tree;
        delete[] table;
    }
    m_bspNodes.clear();
}

// Takes over the bucket array, which must come from new[] because the scene later frees it with
// delete[]; the mesh entries and the order are copied. Passing the scene's own buckets or meshes
// keeps them as they are, and null buckets force the count to 0.
void UScene::SetOptimizedData(const std::vector<OptimizedMeshEntry>* meshes, std::vector<int>* buckets, int count,
                              const int* order, int length)
{
    if (buckets != m_buckets)
        delete[] m_buckets;
    m_buckets = buckets;
    m_bucketCount = buckets ? count : 0;
    if (meshes != &m_optimizedMeshes) {
        for (OptimizedMeshEntry& entry : m_optimizedMeshes)
            entry.Destroy();
        if (meshes)
            m_optimizedMeshes = *meshes;
        else
            m_optimizedMeshes.clear();
    }
    // A null order or a length of zero or less gives an empty range and so an empty order.
    m_bucketOrder.assign(order, order + (order && length > 0 ? length : 0));
}

// Lists the drawable buckets with unblended materials first, then sorts that front part by
// material, and returns the number listed. Blended materials without alpha test are left out
// altogether; blended ones with alpha test stay, at the end.
int UScene::RebuildBucketOrder()
{
    m_bucketOrder.clear();
    if (!m_buckets)
        return 0;
    MaterialManager* materials = SceneResources::Get().materials;
    auto blended = [materials](int id) { return materials && materials->GetBlendMode(id) != 0; };
    auto tested = [materials](int id) { return materials && materials->GetAlphaTest(id); };
    for (int b = 0; b < m_bucketCount; ++b) {
        const std::vector<int>& bucket = m_buckets[b];
        // The first entry stands for its whole bucket. A negative index turns into a huge value in
        // the cast and is rejected by the same test.
        if (bucket.empty() || size_t(bucket[0]) >= m_optimizedMeshes.size())
            continue;
        const int material = m_optimizedMeshes[size_t(bucket[0])].materialId;
        if (material == -1 || (blended(material) && !tested(material)))
            continue;
        m_bucketOrder.push_back(b);
    }
    // May be called only for buckets that passed the checks above, since it reads the first entry
    // without testing it.
    auto materialOf = [this](int b) { return m_optimizedMeshes[size_t(m_buckets[b][0])].materialId; };
    const size_t n = m_bucketOrder.size();
    // The swaps put unblended buckets in front but do not keep the order within a group: blended
    // A, blended B, opaque C becomes C, B, A.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (blended(materialOf(m_bucketOrder[i])) && !blended(materialOf(m_bucketOrder[j])))
                std::swap(m_bucketOrder[i], m_bucketOrder[j]);
    size_t opaque = 0;
    while (opaque < n && !blended(materialOf(m_bucketOrder[opaque])))
        ++opaque;
    if (opaque >= 2 && materials)
        for (size_t i = 0; i < opaque; ++i)
            for (size_t j = i + 1; j < opaque; ++j)
                if (materials->Compare(materialOf(m_bucketOrder[i]), materialOf(m_bucketOrder[j])) == -1)
                    std::swap(m_bucketOrder[i], m_bucketOrder[j]);
    return int(m_bucketOrder.size());
}

// Moves one optimized mesh to the bucket of another material. False means that an argument was out
// of range or the mesh already has that material, and nothing was changed. The drawing order is
// not rebuilt, so a bucket emptied here can still be listed until RebuildBucketOrder runs.
bool UScene::MoveMeshToBucket(int bucket, int position, int materialId)
{
    if (!m_buckets || bucket < 0 || bucket >= m_bucketCount || position < 0 ||
        size_t(position) >= m_buckets[bucket].size() || materialId < 0)
        return false;
    const int index = m_buckets[bucket][size_t(position)];
    if (index < 0 || size_t(index) >= m_optimizedMeshes.size())
        return false;
    OptimizedMeshEntry& entry = m_optimizedMeshes[size_t(index)];
    if (entry.materialId == materialId)
        return false;
    m_buckets[bucket].erase(m_buckets[bucket].begin() + position);
    // The material id is the bucket number, so the array must reach that far: with 4 buckets and
    // material 6 it grows to 7, the first 4 are moved over and the rest start empty.
    if (materialId >= m_bucketCount) {
        auto* grown = new std::vector<int>[size_t(materialId) + 1];
        for (int b = 0; b < m_bucketCount; ++b)
            grown[b] = std::move(m_buckets[b]);
        delete[] m_buckets;
        m_buckets = grown;
        m_bucketCount = materialId + 1;
        m_bucketOrder.reserve(size_t(m_bucketCount));
    }
    m_buckets[materialId].push_back(index);
    entry.SetMaterial(materialId);
    return true;
}

// Joins compatible meshes within each bucket and reports, for every old index, the new index and
// the offset to add to its vertex indices. Without a merge the map is the identity. Triangle
// groups are not touched here; the map carries the change to CommitSurfaces.
void UScene::MergeOptimizedMeshes(std::vector<OptimizedMeshRemap>& map)
{
    map.resize(m_optimizedMeshes.size());
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = {int32_t(i), 0};
    if (!m_buckets)
        return;
    std::vector<int> removed;
    for (int b = 0; b < m_bucketCount; ++b) {
        std::vector<int>& bucket = m_buckets[b];
        if (bucket.empty() || m_optimizedMeshes[size_t(bucket[0])].materialId == -1)
            continue;
        for (size_t j = 1; j < bucket.size(); ++j) {
            OptimizedMeshEntry& target = m_optimizedMeshes[size_t(bucket[j - 1])];
            // Runs from the end so that an erase does not shift the positions still to be visited.
            // Candidates always lie behind the target, so a mesh that took in others is not itself
            // removed later, and one step through the map is enough.
            for (size_t k = bucket.size() - 1; k >= j; --k) {
                OptimizedMeshEntry& candidate = m_optimizedMeshes[size_t(bucket[k])];
                MeshBase* t = target.mesh;
                MeshBase* c = candidate.mesh;
                int layout[VC_COUNT];
                for (int i = 0; c && i < VC_COUNT; ++i)
                    layout[i] = c->GetVertexTypeCount(i);
                const bool mergeable =
                    t && c && t->HasVertexType(layout) && t->GetVertexCount() + c->GetVertexCount() <= 0xffff &&
                    target.materialId == candidate.materialId && t->GetGroupCount() > 0 && c->GetGroupCount() > 0 &&
                    t->GetGroup(0).type == c->GetGroup(0).type && t->GetIndexSize() == c->GetIndexSize() &&
                    t->GetGenericAttribs().size() == c->GetGenericAttribs().size() && target.owner == candidate.owner;
                if (mergeable) {
                    // Read before the append, as this is where the candidate's vertices will
                    // start: with 100 vertices in the target, the candidate's vertex 5 becomes
                    // 105.
                    const int offset = t->GetVertexCount();
                    t->AppendVertices(c->GetVertexCount(), c->GetVertexData(),
                                      c->GetPerVertexCount() > 0 ? c->GetPerVertexData().data() : nullptr);
                    for (int v = 0; v < c->GetVertexCount(); ++v)
                        t->GrowBoundingBox(c->GetVertex(v));
                    target.flags |= OptimizedMeshEntry::FLAG_CHANGED;
                    map[size_t(bucket[k])] = {int32_t(bucket[j - 1]), offset};
                    removed.push_back(bucket[k]);
                    bucket.erase(bucket.begin() + ptrdiff_t(k));
                }
                if (k == j)
                    break;
            }
        }
    }
    if (removed.empty())
        return;
    // The pairs carry the merge result into the removal, which closes the gaps. If mesh 1 of four
    // went into mesh 0 at offset 100, old 1 maps to {0, 100}, old 2 to {1, 0} and old 3 to {2, 0}.
    std::vector<std::pair<int, int>> pairs(map.size());
    for (size_t i = 0; i < map.size(); ++i)
        pairs[i] = {map[i].newIndex, map[i].indexOffset};
    for (int index : removed)
        m_optimizedMeshes[size_t(index)].Destroy();
    BSPTree::RemoveOptimizedMeshes(m_optimizedMeshes, m_buckets, m_bucketCount, removed, &pairs);
    // A merged entry's new index is its target's, renumbered like every other.
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = {pairs[i].first, pairs[i].second};
}

// Only entries marked as drawn are touched. The lists are emptied, not removed, so their number
// per slot and view stays the same.
void UScene::ClearDirtyDrawLists()
{
    for (OptimizedMeshEntry& entry : m_optimizedMeshes) {
        if (!(entry.flags & OptimizedMeshEntry::FLAG_DRAWN))
            continue;
        for (std::vector<BSPDrawRange>& list : entry.drawLists)
            list.clear();
        entry.flags &= ~OptimizedMeshEntry::FLAG_DRAWN;
    }
}

// For nodes with kind 2, turns each contact polygon with a matching material into a small
// temporary mesh and feeds it to the tree like a model mesh. No merge follows, so the surfaces are
// committed without an index map.
void UScene::BuildContactFaces(const std::vector<ContactFaceMaterial>& materials)
{
    const SceneResources resources = SceneResources::Get();
    for (SceneNode* bspNode : m_bspNodes) {
        BSPTree* tree = bspNode->GetBSPTree();
        if (!bspNode->HasKind2() || !tree || !tree->root)
            continue;
        std::vector<BSPContactPolygon> polygons;
        tree->FindContactPolygons(tree->root.get(), polygons, bspNode->GetConversionTable());
        if (polygons.empty()) {
            BSPTree::CommitSurfaces(tree->root.get(), nullptr, m_optimizedMeshes);
            continue;
        }
        for (const BSPContactPolygon& polygon : polygons) {
            if (polygon.points.size() < 3)
                continue;
            const BSPConversionEntry* table = bspNode->GetConversionTable();
            // Leaf types start at 1, hence the minus one. The entry's node can be null after
            // pruning, and the BSP node then becomes the owner.
            SceneNode* owner = table && polygon.leafType >= 1 ? table[polygon.leafType - 1].object : bspNode;
            if (!owner)
                owner = bspNode;
            int material = -1;
            // The first material entry that lists the polygon's id wins; a polygon without a match
            // gets no face.
            for (const ContactFaceMaterial& entry : materials)
                if (std::find(entry.ids.begin(), entry.ids.end(), polygon.material) != entry.ids.end()) {
                    material = entry.materialId;
                    break;
                }
            if (material < 0 || !resources.meshes)
                continue;
            MeshBase* mesh = resources.meshes->CreateMesh(0, 0);
            if (!mesh)
                continue;
            // Three position, two texture and three normal values, which must match the eight
            // floats written per vertex below.
            const int layout[VC_COUNT] = {3, 2, 3, 0, 0, 0, 0};
            mesh->SetVertexType(layout);
            const BSPPlane& plane = tree->GetPlane(uint32_t(polygon.planeWord));
            const Vector3 n(-plane.normal.x, -plane.normal.y, -plane.normal.z);
            const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
            // Finds the axis the normal leans to most, which is then dropped for the texture
            // coordinates so that the face is not projected edge-on. Ties go to z, then to y: a
            // normal of (0.6, 0.8, 0) gives 1, so s and t come from x and z.
            const int dominant = (az >= ax && az >= ay) ? 2 : (ax > ay ? 0 : 1);
            mesh->ReserveVertices(int(polygon.points.size()));
            for (const Vector3& p : polygon.points) {
                float s, t;
                if (dominant == 2) {
                    s = p.x;
                    t = p.y;
                } else if (dominant == 0) {
                    s = p.y;
                    t = p.z;
                } else {
                    s = p.x;
                    t = p.z;
                }
                // Positions are rounded to whole units, but the texture coordinates use the
                // unrounded point: x = 150.4 is stored as 150, with s = 1.504 when s comes from x.
                const float vertex[8] = {std::round(p.x), std::round(p.y), std::round(p.z), s * 0.01f, t * 0.01f,
                                         n.x, n.y, n.z};
                mesh->AddVertex(vertex);
            }
            PrimitiveGroup group;
            group.type = PT_LIST;
            group.indexSize = 2;
            // The triangles fan out from point 0, which suits convex polygons. Five points give
            // three triangles: 0 1 2, 0 2 3 and 0 3 4.
            const int fans = int(polygon.points.size()) - 2;
            group.Resize(fans * 3);
            for (int k = 0; k < fans; ++k) {
                group.SetIndex(k * 3, 0);
                group.SetIndex(k * 3 + 1, uint32_t(k + 1));
                group.SetIndex(k * 3 + 2, uint32_t(k + 2));
            }
            mesh->ReserveGroups(1);
            mesh->SetGroupMove(group, 0);
            // This also covers a scene without buckets: the count is 0, nothing is moved, and
            // deleting the null array does nothing.
            if (material >= m_bucketCount) {
                auto* grown = new std::vector<int>[size_t(material) + 1];
                for (int b = 0; b < m_bucketCount; ++b)
                    grown[b] = std::move(m_buckets[b]);
                delete[] m_buckets;
                m_buckets = grown;
                m_bucketCount = material + 1;
            }
            BSPSurfaceRequest settings;
            settings.table = table;
            // The matrix is null because the tree was built from faces already in world space, and
            // so the polygon's points are too.
            tree->AddMesh(*mesh, material, owner, nullptr, m_optimizedMeshes, m_buckets, m_bucketCount, false, settings,
                          nullptr, nullptr);
            resources.meshes->ReleaseMesh(mesh, true);
        }
        BSPTree::CommitSurfaces(tree->root.get(), nullptr, m_optimizedMeshes);
    }
    for (OptimizedMeshEntry& entry : m_optimizedMeshes) {
        if (!(entry.flags & OptimizedMeshEntry::FLAG_CHANGED))
            continue;
        ReleaseEntryBuffers(entry);
        // Entries that already have draw lists keep them; only those still without any get a full
        // set.
        if (entry.drawLists.empty())
            entry.drawLists.assign(size_t(GetDrawListSlots()) * VIEW_COUNT, {});
        entry.flags &= ~OptimizedMeshEntry::FLAG_CHANGED;
    }
    // New faces can fill a bucket that was empty before, so the order is built again at the end.
    RebuildBucketOrder();
}
