/*
 * Draws a frame of the scene: it culls the node tree for a view, gathers blended nodes and BSP
 * batches, then draws sky, solid and blended geometry, debug shapes and statistics. RenderScene
 * holds the order: CullView sets the view bits that the later walks read, FillViewBatches has the
 * BSP trees chain their batches, and RenderView draws from both. The drawing walks share a
 * WalkContext that remembers the pushed world matrix, so each pass pops the last one itself.
 * Frustum tests are repeated only for nodes whose recull bit is set, and the transparent list is
 * rebuilt only after m_visibilityChanged.
 */
#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/ViewVolume.h"
#include "libvorrel/gui/text/CGUIHyperElement.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/render/model/LinkInfo.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/scene/particles/ParticleInterface.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/rendering/FrustumSupplier.h"
#include "libvorrel/scene/rendering/Light.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CLocString.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

using namespace scenevec;

namespace {

// Texture coordinate sets that carry shader inputs instead of coordinates: 4, 5 and 6 take the
// three matrix rows, 7 the eye.
constexpr int FIRST_OBJECT_INPUT_SET = 4;
constexpr int EYE_INPUT_SET = 7;
constexpr int PASS_ALPHA_TESTED = 0;
constexpr int PASS_OPAQUE = 1;
constexpr int PASS_TRANSPARENT = 2;
constexpr int GEOMETRY_ALPHA_TESTED = 32;
constexpr int GEOMETRY_PLAIN = 34;

struct WalkContext
{
    UScene* scene;
    bool skipBlended;
    bool depthOnly;
    int view;
    // The world matrix this walk has pushed, compared by address; null when nothing is pushed, in
    // which case the pass must not pop.
    const Matrix4* current;
    // True when the last node was skinned: its inputs depend on its bones, so the next node must
    // send its own even under the same matrix.
    bool objectInputsSet;
};

const ViewVolume& UnboundedFrustum()
{
    static ViewVolume volume = [] {
        ViewVolume v;
        v.unbounded = true;
        return v;
    }();
    return volume;
}

bool VisibleIn(const SceneNode* node, int view)
{
    return (node->GetVisibilityMask() & (1u << view)) != 0;
}

SceneDummyModelLeaf* LeafOf(SceneNode* node)
{
    return node->IsMeshNode() ? static_cast<SceneDummyModelLeaf*>(node) : nullptr;
}

// A node that is both blended and alpha-tested is not counted: unless FLAG_AS_TRANSPARENT is set,
// OpaqueVisitor keeps it and AlphaTestedVisitor draws it once more in its own pass.
bool IsBlendedOnly(SceneNode* node)
{
    return node->IsBlended() != 0 && !node->IsAlphaTested();
}

bool LayerMatches(const UScene* scene, const SceneNode* node)
{
    return node->HasFlag(SceneNode::FLAG_LAYER) == scene->GetLayerMode();
}

// Whether a walk of a view goes on below the node. A node of the other layer is invisible itself,
// but its culling went on to its children, which are drawn on their own merits; any other invisible
// node ends the descent.
bool DescendsInto(const UScene* scene, const SceneNode* node, int view)
{
    if (VisibleIn(node, view))
        return true;
    return (node->GetType() & 0x22) && !LayerMatches(scene, node) && !node->IsHidden() && !node->IsDisabled();
}

int SlotFlagsOf(const UScene* scene, const SceneNode* node)
{
    const RenderModeSlot* slot = scene->GetColorModifier(node->GetRenderMode());
    return slot ? slot->flags : 0;
}

// The particle system a particle node shows; null for other nodes and for one without a system.
ParticleInterface* ParticleSystemOf(SceneNode* node)
{
    return (node->GetType() & SceneNode::TYPE_PARTICLE) ? static_cast<SceneParticleNode*>(node)->GetSystem() : nullptr;
}

// The GL switches that a node's flags ask for around its draw; Restore undoes exactly those.
struct NodeGLState
{
    bool depthTestOff = false;
    bool clockwise = false;
    bool lessEqual = false;
    bool depthWriteOn = false;
    bool polygonOffset = false;

    // Restore goes back to fixed values, namely depth test on, counter-clockwise front faces and
    // GL_LESS, not to values read beforehand. Only the depth mask is read from GL first: when
    // writes are already on nothing is remembered, and Restore leaves them on.
    void Apply(const SceneNode* node, bool transparentPass, bool transparentWalk)
    {
        if (node->HasFlag(SceneNode::FLAG_NO_DEPTH_TEST) || UScene::IsNoDepthTest()) {
            glDisable(GL_DEPTH_TEST);
            depthTestOff = true;
        }
        if (node->HasFlag(SceneNode::FLAG_CLOCKWISE)) {
            glFrontFace(GL_CW);
            clockwise = true;
        }
        if (node->HasFlag(SceneNode::FLAG_DEPTH_LEQUAL)) {
            glDepthFunc(GL_LEQUAL);
            lessEqual = true;
        }
        if (transparentPass && node->HasFlag(SceneNode::FLAG_DEPTH_WRITE)) {
            GLboolean writes = GL_TRUE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
            if (!writes) {
                glDepthMask(GL_TRUE);
                depthWriteOn = true;
            }
        }
        if (transparentWalk && node->HasFlag(SceneNode::FLAG_POLYGON_OFFSET)) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Negative values pull the face towards the viewer, so a blended face lying on an
            // opaque one passes the depth test instead of flickering.
            glPolygonOffset(-1.5f, -2.0f);
            polygonOffset = true;
        }
    }
    void Restore() const
    {
        if (depthTestOff)
            glEnable(GL_DEPTH_TEST);
        if (clockwise)
            glFrontFace(GL_CCW);
        if (lessEqual)
            glDepthFunc(GL_LESS);
        if (depthWriteOn)
            glDepthMask(GL_FALSE);
        if (polygonOffset)
            glDisable(GL_POLYGON_OFFSET_FILL);
    }
};

// The caller must have checked that the node is a mesh node with a mesh, and have made its matrix
// current; nothing is tested here.
void DrawLeaf(WalkContext& context, SceneNode* node, int pass, bool transparentPass, bool transparentWalk)
{
    SceneDummyModelLeaf* leaf = LeafOf(node);
    NodeGLState state;
    state.Apply(node, transparentPass, transparentWalk);
    leaf->GetMesh()->Draw(leaf->GetMaterialSource(), SlotFlagsOf(context.scene, node), leaf->GetMaterialId(), pass);
    state.Restore();
}

// Answers null for all but a mesh of kind 1 whose link has at least one bone and is fully bound,
// so a caller may ask a non-null result for skin matrix 0.
const LinkInfo* SkinBindingOf(SceneNode* node)
{
    SceneDummyModelLeaf* leaf = LeafOf(node);
    if (!leaf || !leaf->GetMesh() || leaf->GetMesh()->GetKind() != 1)
        return nullptr;
    const LinkInfo* link = leaf->GetMesh()->GetLinkInfo();
    return link && link->GetBoneCount() > 0 && link->IsAllBound() ? link : nullptr;
}

}

// Sets the shader inputs for geometry that has no object matrix: identity rows, and the eye in
// world space. It also finds out the number of coordinate sets, so it has to run before a pass
// copies m_objectInputSets; while that is negative, MakeNodeMatrixCurrent sends nothing.
void UScene::ResetObjectInputs()
{
    if (!glext::glMultiTexCoord4fvARB)
        return;
    // Asked of GL once and kept. With 8 sets all four inputs are sent, with 7 the rows but no eye,
    // and with 4 none at all.
    if (m_objectInputSets < 0) {
        GLint sets = 0;
        glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &sets);
        m_objectInputSets = sets;
    }
    const float eye[4] = {m_eye.x, m_eye.y, m_eye.z, 1.0f};
    const float rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (int i = 0; i < 3; ++i)
        if (FIRST_OBJECT_INPUT_SET + i < m_objectInputSets)
            glext::glMultiTexCoord4fvARB(GL_TEXTURE0_ARB + FIRST_OBJECT_INPUT_SET + i, rows[i]);
    if (EYE_INPUT_SET < m_objectInputSets)
        glext::glMultiTexCoord4fvARB(GL_TEXTURE0_ARB + EYE_INPUT_SET, eye);
}

namespace {

// Pushes the node's world matrix when it differs from the one in place, and sends the per-object
// shader inputs (object-space eye, rows of the inverse world matrix) when they change.
void MakeNodeMatrixCurrent(WalkContext& context, SceneNode* node, int inputSets)
{
    // A particle system uses its own world matrix when it renders, so its node gets none here and
    // any pushed matrix is popped.
    const Matrix4* target = (node->GetType() & SceneNode::TYPE_PARTICLE) ? nullptr : node->GetWorldMatrix();
    bool changed;
    if (target == context.current) {
        // objectInputsSet still describes the previous node at this point; it must not be
        // overwritten before this read.
        changed = context.objectInputsSet;
    } else {
        // Popping first keeps at most one matrix of the walk on the stack, so each pass needs a
        // single pop at its end.
        if (context.current)
            glPopMatrix();
        if (target) {
            glPushMatrix();
            glMultMatrixf(target->m);
        }
        context.current = target;
        changed = true;
    }
    const LinkInfo* skin = SkinBindingOf(node);
    context.objectInputsSet = skin != nullptr;
    if (!changed && !context.objectInputsSet)
        return;

    const Matrix4* s = skin ? &skin->GetSkinMatrix(0) : nullptr;
    const Matrix4* c = context.current;
    // The inverse undoes whatever takes the mesh to the world: world and skin matrix together, one
    // of them, or nothing, when it stays the identity.
    Matrix4 inverse = MATRIX4_IDENTITY;
    if (c && s) {
        Matrix4 product;
        c->PreMultiply(*s, product);
        product.GetInverse(inverse);
    } else if (s) {
        s->GetInverse(inverse);
    } else if (c) {
        if (node->IsModelLeaf() && node->GetInverseWorldMatrix())
            inverse = *node->GetInverseWorldMatrix();
        else
            c->GetInverse(inverse);
    }
    Vector3 eye = context.scene->GetEyePosition();
    // The eye is transformed before the transpose, which would spoil the matrix for it. Matrices
    // are column-major, as glMultMatrixf expects, so the transpose puts each row into four
    // neighbouring floats. For a world matrix that moves by (10, 0, 0), an eye at (12, 0, 0)
    // becomes (2, 0, 0) and the first row sent is (1, 0, 0, -10).
    if (c || s) {
        inverse.TransformPoint(eye);
        inverse.Transpose();
    }
    if (!glext::glMultiTexCoord4fvARB)
        return;
    const float eye4[4] = {eye.x, eye.y, eye.z, 1.0f};
    for (int i = 0; i < 3; ++i)
        if (FIRST_OBJECT_INPUT_SET + i < inputSets)
            glext::glMultiTexCoord4fvARB(GL_TEXTURE0_ARB + FIRST_OBJECT_INPUT_SET + i, &inverse.m[4 * i]);
    if (EYE_INPUT_SET < inputSets)
        glext::glMultiTexCoord4fvARB(GL_TEXTURE0_ARB + EYE_INPUT_SET, eye4);
}

}

// --- culling --------------------------------------------------------------------------------------

SceneNode* UScene::SetNodeVisibility(SceneNode* node, int view, bool visible)
{
    const unsigned bit = 1u << view;
    node->SetVisibilityMask(visible ? node->GetVisibilityMask() | bit : node->GetVisibilityMask() & ~bit);
    return node;
}

// The result tells the walk whether to go on to the children. A node's own visibility does not
// stop it: a node out of view still returns true, and only a hidden or disabled one cuts off its
// subtree.
bool UScene::CullNode(void* argument, SceneNode* node)
{
    auto* context = static_cast<CullContext*>(argument);
    UScene* scene = context->scene;
    const unsigned m = 1u << context->view;
    if (node->IsHidden() || node->IsDisabled()) {
        // Clearing the recull bit here makes the change count once; a node that stays hidden does
        // not cause the transparent list to be rebuilt each frame.
        if (node->GetRecullMask() & m) {
            node->SetRecullMask(node->GetRecullMask() & ~m);
            scene->m_visibilityChanged = true;
        }
        node->SetVisibilityMask(node->GetVisibilityMask() & ~m);
        if (scene->HasFaceTree())
            node->ClearViewBit(context->view);
        return false;
    }
    if (!(node->GetType() & 0x22)) {
        node->SetVisibilityMask(node->GetVisibilityMask() | m);
        return true;
    }
    // The recull bit is left as it is, so the frustum test that was due is made once the layer
    // mode matches again.
    if (!LayerMatches(scene, node)) {
        node->SetVisibilityMask(node->GetVisibilityMask() & ~m);
        return true;
    }
    // Nothing has asked for a new test, so the bit from the last cull stands; the children are
    // still visited, as theirs may be due.
    if (!(node->GetRecullMask() & m))
        return true;
    node->SetRecullMask(node->GetRecullMask() & ~m);
    bool visible;
    if (!context->frustum || context->frustum->unbounded) {
        visible = true;
    } else if (node->GetType() & SceneNode::TYPE_PARTICLE) {
        // A particle node shows its system, tested by the system's own box where the system stands.
        // A system without a valid box stays in view, as a mesh node without one does, so that it
        // is advanced and drawn rather than left out for good.
        const ParticleInterface* system = static_cast<SceneParticleNode*>(node)->GetSystem();
        if (!system) {
            visible = false;
        } else {
            const AABBox& box = system->GetBoundingBox();
            visible = !SceneNode::IsBoxValid(box) ||
                      FrustumIntersectsBox(system->GetWorldMatrix(), box, *context->frustum);
        }
    } else if (context->restrict && ((!node->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED) && !context->cullUnflagged) ||
                                     node->HasFlag(SceneNode::FLAG_NOT_IN_RESTRICTED_CULL))) {
        visible = false;
    } else {
        const AABBox& box = node->GetBoundingBox();
        if (!SceneNode::IsBoxValid(box)) {
            visible = true;
        } else {
            // The quick test is bound to the frustum it was built from, so for another one its
            // answer is not used. UNDECIDED sends the box on to the exact test.
            const int quick = context->quick && context->quick->GetFrustum() == context->frustum
                                  ? context->quick->Classify(node->GetWorldMatrix(), box)
                                  : FrustumQuickTest::UNDECIDED;
            visible = quick == FrustumQuickTest::UNDECIDED
                          ? FrustumIntersectsBox(node->GetWorldMatrix(), box, *context->frustum)
                          : quick == FrustumQuickTest::INSIDE;
        }
    }
    context->setVisibility(node, context->view, visible);
    scene->m_visibilityChanged = true;
    return true;
}

void UScene::CullView(int view, CullFunction cull, SetVisibilityFunction setVisibility)
{
    m_eye.Set(0, 0, 0);
    // The chain is emptied on every cull, so FillViewBatches has to come afterwards.
    m_batchHeads[view] = nullptr;
    SceneCamera* camera = GetCurrentCamera();
    if (camera) {
        m_eye = camera->GetFrustum().origin;
        const FrustumQuickTest quick(camera->GetFrustum());
        CullContext context{&camera->GetFrustum(), view, false, this, true, setVisibility, &quick};
        m_sceneRoot->WalkPruned(&context, cull);
        // The sky box root is moved to the eye, so the sky travels with the camera and never comes
        // nearer.
        Matrix4 toEye;
        toEye.MakeTranslation(m_eye);
        m_skyBoxRoot->SetLocalMatrix(&toEye);
        CullContext skyContext{&UnboundedFrustum(), view, false, this, true, setVisibility};
        m_skyBoxRoot->WalkPruned(&skyContext, cull);
    }
    // Built after the walks have settled the view bits, and only when a node's state was looked at
    // anew; until then the old order and distances are kept.
    if (m_visibilityChanged)
        BuildTransparentList(m_transparent[view], view);
}

// Hands the BSP trees of the scene to CollectSurfaces, which fills the draw lists of the entries
// and the batch chains of the views in viewMask; a mask of 3 means views 0 and 1.
void UScene::FillViewBatches(unsigned viewMask)
{
    SceneCamera* camera = GetCurrentCamera();
    if (!HasFaceTree() || !camera || m_bspNodes.empty())
        return;
    std::vector<int> views;
    for (int v = 0; v < VIEW_COUNT; ++v)
        if (viewMask & (1u << v))
            views.push_back(v);
    // Nearest trees first, so that near surfaces lead the draw lists.
    const Vector3 eye = camera->GetFrustum().origin;
    std::vector<std::pair<float, SceneNode*>> order;
    for (SceneNode* node : m_bspNodes) {
        Vector3 centre;
        node->GetWorldCenter(centre);
        const Vector3 d = Sub(centre, eye);
        order.push_back({Dot(d, d), node});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, node] : order) {
        BSPTree* tree = node->GetBSPTree();
        if (tree && tree->root)
            tree->CollectSurfaces(tree->root.get(), camera->GetFrustum(), views, 63, m_optimizedMeshes, m_batchHeads);
    }
}

// With a face tree and a BSP tree on the scene root the list is left empty. Otherwise it takes the
// visible blended meshes and particle systems, except those that FLAG_TRANSPARENT_WALK leaves to
// the transparent walk or that belong to a BSP tree.
void UScene::BuildTransparentList(std::vector<TransparentEntry>& list, int view)
{
    list.clear();
    if (!HasFaceTree() || !m_sceneRoot->GetBSPTree()) {
        struct Collect { UScene* scene; std::vector<TransparentEntry>* list; int view; } collect{this, &list, view};
        m_sceneRoot->WalkPruned(&collect, [](void* argument, SceneNode* node) {
            auto* c = static_cast<Collect*>(argument);
            if (!DescendsInto(c->scene, node, c->view))
                return false;
            if (!LayerMatches(c->scene, node))
                return true;
            SceneDummyModelLeaf* leaf = LeafOf(node);
            const bool mesh = leaf && leaf->GetMesh() && leaf->GetMaterialId() >= 0 &&
                              (IsBlendedOnly(node) || node->HasFlag(SceneNode::FLAG_AS_TRANSPARENT));
            if (!mesh && !ParticleSystemOf(node))
                return true;
            // TransparentWalkVisitor draws these, so listing them too would blend them twice.
            if (node->HasFlag(SceneNode::FLAG_TRANSPARENT_WALK))
                return true;
            if (node->FindBSPOwner() && c->scene->HasFaceTree() && node->HasFlag(SceneNode::FLAG_BSP_ELIGIBLE))
                return true;
            Vector3 centre = BoxCenter(node->GetBoundingBox().max, node->GetBoundingBox().min);
            if (node->GetWorldMatrix())
                node->GetWorldMatrix()->TransformPoint(centre);
            if (SceneCamera* camera = c->scene->GetCurrentCamera())
                centre = Sub(centre, camera->GetFrustum().origin);
            c->list->push_back({node, Dot(centre, centre)});
            return true;
        });
        if (list.size() > 1)
            std::stable_sort(list.begin(), list.end(), [](const TransparentEntry& a, const TransparentEntry& b) {
                // Farthest first, so that nearer faces blend over what lies behind them: of two
                // nodes with 25 and 4, the one with 25 is drawn first.
                return a.distanceSq > b.distanceSq;
            });
    }
    m_visibilityChanged = false;
}

// --- passes ---------------------------------------------------------------------------------------

namespace {

struct PassContext
{
    WalkContext walk;
    int inputSets;
};

// Draws the solid mesh nodes in colour, or in depth only. With skipBlended set the colour walk
// leaves blended nodes to the later passes, while a depth-only walk keeps nodes that are merely
// blended.
bool OpaqueVisitor(void* argument, SceneNode* node)
{
    auto* pass = static_cast<PassContext*>(argument);
    WalkContext& context = pass->walk;
    if (!DescendsInto(context.scene, node, context.view))
        return false;
    // The face tree's own draws cover these nodes, and drawing them here again would double them.
    // Returning false passes over their children as well.
    if (context.scene->HasFaceTree() && node->IsOptimized())
        return false;
    SceneDummyModelLeaf* leaf = LeafOf(node);
    if (!leaf || !LayerMatches(context.scene, node) || !leaf->GetMesh())
        return true;
    if (context.skipBlended) {
        if (IsBlendedOnly(node) && !context.depthOnly)
            return true;
        if (node->HasFlag(SceneNode::FLAG_AS_TRANSPARENT)) {
            if (!context.depthOnly)
                return true;
            float colour[4] = {0, 0, 0, 0};
            if (leaf->GetMaterialSource() && leaf->GetMaterialId() >= 0)
                leaf->GetMaterialSource()->GetColour(leaf->GetMaterialId(), colour);
            if (colour[3] == 1.0f)
                return true;
        }
    }
    if (context.depthOnly && !node->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED))
        return true;
    MakeNodeMatrixCurrent(context, node, pass->inputSets);
    if (context.depthOnly) {
        leaf->GetMesh()->Draw(leaf->GetMaterialSource(), node->IsAlphaTested() ? GEOMETRY_ALPHA_TESTED : GEOMETRY_PLAIN,
                              0, 0);
    } else {
        DrawLeaf(context, node, PASS_OPAQUE, false, false);
    }
    return true;
}

// Runs after the opaque walk and gives some nodes a second draw with PASS_ALPHA_TESTED: with
// skipBlended set, those both blended and alpha-tested and without FLAG_AS_TRANSPARENT. Without
// skipBlended every leaf that gets this far is drawn again.
bool AlphaTestedVisitor(void* argument, SceneNode* node)
{
    auto* pass = static_cast<PassContext*>(argument);
    WalkContext& context = pass->walk;
    if (!DescendsInto(context.scene, node, context.view))
        return false;
    if (context.scene->HasFaceTree() && node->IsOptimized())
        return false;
    SceneDummyModelLeaf* leaf = LeafOf(node);
    if (!leaf || !LayerMatches(context.scene, node) || !leaf->GetMesh())
        return true;
    if (context.skipBlended &&
        !(node->IsBlended() != 0 && node->IsAlphaTested() && !node->HasFlag(SceneNode::FLAG_AS_TRANSPARENT)))
        return true;
    MakeNodeMatrixCurrent(context, node, pass->inputSets);
    DrawLeaf(context, node, PASS_ALPHA_TESTED, false, false);
    return true;
}

// Draws in tree order, without sorting, the transparent nodes marked by FLAG_TRANSPARENT_WALK or
// FLAG_DYNAMIC, or all of them when IsDrawAllTransparent is on.
bool TransparentWalkVisitor(void* argument, SceneNode* node)
{
    auto* pass = static_cast<PassContext*>(argument);
    WalkContext& context = pass->walk;
    if (!DescendsInto(context.scene, node, context.view))
        return false;
    if (context.scene->HasFaceTree() && node->IsOptimized())
        return false;
    SceneDummyModelLeaf* leaf = LeafOf(node);
    ParticleInterface* system = ParticleSystemOf(node);
    if ((!system && (!leaf || !leaf->GetMesh())) || !LayerMatches(context.scene, node))
        return true;
    if (!system && !IsBlendedOnly(node) && !node->HasFlag(SceneNode::FLAG_AS_TRANSPARENT))
        return true;
    if (!node->HasFlag(SceneNode::FLAG_TRANSPARENT_WALK) && !node->HasFlag(SceneNode::FLAG_DYNAMIC) &&
        !UScene::IsDrawAllTransparent())
        return true;
    MakeNodeMatrixCurrent(context, node, pass->inputSets);
    if (system)
        system->Render(SlotFlagsOf(context.scene, node), false);
    else
        DrawLeaf(context, node, PASS_TRANSPARENT, true, true);
    return true;
}

}

int UScene::RenderOpaquePass(bool skipBlended, int view, bool depthOnly)
{
    // Both walks use one context, so a matrix the first leaves pushed is still known to the second
    // and popped once at the end. The alpha-tested walk is left out of depth-only passes, where
    // OpaqueVisitor already tells the two kinds apart.
    PassContext pass{{this, skipBlended, depthOnly, view, nullptr, false}, m_objectInputSets};
    m_sceneRoot->WalkPruned(&pass, OpaqueVisitor);
    if (!depthOnly)
        m_sceneRoot->WalkPruned(&pass, AlphaTestedVisitor);
    if (pass.walk.current)
        glPopMatrix();
    return 0;
}

// Runs the unsorted walk first and then the sorted list, over one context. The caller has to
// switch depth writes off, as RenderView does.
int UScene::RenderTransparentPass(int view)
{
    ResetObjectInputs();
    PassContext pass{{this, false, false, view, nullptr, false}, m_objectInputSets};
    m_sceneRoot->WalkPruned(&pass, TransparentWalkVisitor);
    for (const TransparentEntry& entry : m_transparent[view]) {
        SceneNode* node = entry.node;
        SceneDummyModelLeaf* leaf = LeafOf(node);
        ParticleInterface* system = ParticleSystemOf(node);
        // The list can be older than this frame, so the mesh and the layer mode are tested again
        // before the draw.
        if ((!system && (!leaf || !leaf->GetMesh())) || !LayerMatches(this, node))
            continue;
        MakeNodeMatrixCurrent(pass.walk, node, pass.inputSets);
        if (system)
            system->Render(SlotFlagsOf(this, node), false);
        else
            DrawLeaf(pass.walk, node, PASS_TRANSPARENT, true, false);
    }
    if (pass.walk.current)
        glPopMatrix();
    return 0;
}

// Without depth test and depth writes the sky leaves the depth buffer as it was, so everything
// drawn later covers it whatever its distance.
void UScene::RenderSkyBox(int view)
{
    ResetObjectInputs();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    PassContext pass{{this, false, m_shadowsOn, view, nullptr, false}, m_objectInputSets};
    m_skyBoxRoot->WalkPruned(&pass, OpaqueVisitor);
    if (pass.walk.current)
        glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

// Must be paired with RestoreGLState, which pops the two matrices pushed here. The viewport
// belongs to neither stack, so it goes through the array as x, y, width and height.
void UScene::SaveGLState(float viewport[4])
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glGetFloatv(GL_VIEWPORT, viewport);
}

void UScene::RestoreGLState(const float viewport[4])
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(GLint(viewport[0]), GLint(viewport[1]), GLsizei(viewport[2]), GLsizei(viewport[3]));
}

// The order matters: the sky goes first because it writes no depth, the solid geometry then fills
// the depth buffer, and the blended geometry comes last, tested against it.
void UScene::RenderView(DesktopWnd* window, int view, const ClearDescriptor& clear)
{
    const SceneResources resources = SceneResources::Get();
    if (window && static_cast<BasicWnd*>(window) != resources.window) {
        if (BasicApp* app = GetApp())
            app->SetActiveWnd(window);
        if (GetCurrentCamera())
            ApplyCameraTransform();
        glViewport(window->GetClientLeft(), window->GetClientTop(), window->GetClientWidth(), window->GetClientHeight());
    }
    // Bits 0 to 3 stand for red, green, blue and alpha; 7 keeps alpha from being written. The mask
    // comes before glClear, which obeys it, and is put back at the end.
    if (clear.colorMask != 15)
        glColorMask(clear.colorMask & 1, (clear.colorMask >> 1) & 1, (clear.colorMask >> 2) & 1,
                    (clear.colorMask >> 3) & 1);
    if (clear.clearFlags) {
        glClearColor(clear.color[0], clear.color[1], clear.color[2], clear.color[3]);
        glClearDepth(clear.depth);
        glClearStencil(clear.stencil);
        GLbitfield bits = 0;
        if (clear.clearFlags & ClearDescriptor::CLEAR_COLOR)
            bits |= GL_COLOR_BUFFER_BIT;
        if (clear.clearFlags & ClearDescriptor::CLEAR_DEPTH)
            bits |= GL_DEPTH_BUFFER_BIT;
        if (clear.clearFlags & ClearDescriptor::CLEAR_STENCIL)
            bits |= GL_STENCIL_BUFFER_BIT;
        glClear(bits);
    }
    if (m_shadowsOn)
        UpdateShadowReceivers();
    RenderSkyBox(view);
    if (m_shadowsOn && IsShowShadowMap())
        DrawShadowDebug();
    if (HasFaceTree())
        DrawOptimizedMeshes(view, false);
    ResetObjectInputs();
    RenderOpaquePass(true, view, false);
    // Blended faces are still tested against the solid ones but do not write depth, or a nearer
    // one would hide those drawn after it behind it.
    glDepthMask(GL_FALSE);
    RenderTransparentPass(view);
    if (HasFaceTree())
        DrawBatchList(m_batchHeads[view]);
    glDepthMask(GL_TRUE);
    if (clear.colorMask != 15)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void UScene::RenderScene()
{
    float viewport[4];
    SaveGLState(viewport);
    if (m_shadowsOn)
        RenderShadowMap();
    SceneCamera* camera = GetCurrentCamera();
    if (camera)
        ApplyCameraTransform();
    // Nodes keep their old visibility until their recull bit is set, so a moved camera must
    // capture its new frustum and mark the whole tree for view 0 before CullView runs.
    if (camera && camera->IsChanged()) {
        camera->SetChanged(false);
        camera->CaptureFrustum();
        m_sceneRoot->MarkRecullMask(1u, true);
    }
    CullView(0, CullNode, SetNodeVisibility);
    FillViewBatches(1u);
    RenderView(nullptr, 0, ClearDescriptor());
    DrawDebug();
    if (m_showStatistics) {
        olk::CLocString text;
        DrawStatistics(text);
        DrawStatisticsText(text);
    }
    // DrawStatistics reads the draw lists and the batch chain, so it has to come before
    // ClearDirtyDrawLists in EndFrame.
    EndFrame();
    RestoreGLState(viewport);
}

namespace {

// The item's count is tested before it is lowered, so one added with 2 survives two ageings and
// goes at the third. As DrawDebug draws first and ages afterwards, it is drawn three times, and an
// item with 0 once.
template <class Item>
void AgeDebugItems(std::vector<Item>& items)
{
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](Item& item) {
                                   if (item.framesLeft <= 0)
                                       return true;
                                   --item.framesLeft;
                                   return false;
                               }),
                items.end());
}

}

void UScene::EndFrame()
{
    if (m_shadowsOn)
        ReleaseShadowTexture();
    ClearDirtyDrawLists();
    // A frame whose owner did not draw the debug display still counts its points and lines down,
    // so that they never pile up.
    if (!m_debugAged) {
        AgeDebugItems(m_debugPoints);
        AgeDebugItems(m_debugLines);
    }
    m_debugAged = false;
}

void UScene::AddDebugPoint(const Vector3& position, float r, float g, float b, int frames)
{
    m_debugPoints.push_back({position, {r, g, b}, frames});
}

void UScene::AddDebugLine(const Vector3& from, const Vector3& to, float r, float g, float b, int frames)
{
    m_debugLines.push_back({from, to, {r, g, b}, frames});
}

void UScene::DrawDebug()
{
    if (m_showLights) {
        glDisable(GL_TEXTURE_2D);
        m_sceneRoot->Walk(nullptr,
                          [](void*, SceneNode* node) {
                              if (node->GetType() != SceneNode::TYPE_LIGHT)
                                  return true;
                              auto* lightNode = static_cast<SceneLightNode*>(node);
                              if (!lightNode->GetLight())
                                  return true;
                              glPushMatrix();
                              if (node->GetWorldMatrix())
                                  glMultMatrixf(node->GetWorldMatrix()->m);
                              lightNode->GetLight()->DrawGizmo(false, true);
                              glPopMatrix();
                              return true;
                          },
                          true);
        glEnable(GL_TEXTURE_2D);
    }
    if (!m_debugPoints.empty()) {
        glDisable(GL_TEXTURE_2D);
        glPointSize(4.0f);
        glBegin(GL_POINTS);
        for (const DebugPoint& p : m_debugPoints) {
            glColor3f(p.rgb[0], p.rgb[1], p.rgb[2]);
            glVertex3f(p.position.x, p.position.y, p.position.z);
        }
        glEnd();
        glEnable(GL_TEXTURE_2D);
    }
    if (!m_debugLines.empty()) {
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_LINES);
        for (const DebugLine& l : m_debugLines) {
            glColor3f(l.rgb[0], l.rgb[1], l.rgb[2]);
            glVertex3f(l.from.x, l.from.y, l.from.z);
            glVertex3f(l.to.x, l.to.y, l.to.z);
        }
        glEnd();
        glEnable(GL_TEXTURE_2D);
    }
    AgeDebugItems(m_debugPoints);
    AgeDebugItems(m_debugLines);
    m_debugAged = true;
}

// Draws the material over the whole given window, or over the one in the scene resources when none
// is given. Depth test and writes are off for the quad and on afterwards, whatever they were
// before.
void UScene::DrawFullscreenQuad(DesktopWnd* window, int materialId)
{
    const SceneResources resources = SceneResources::Get();
    BasicWnd* target = window ? window : resources.window;
    if (window && static_cast<BasicWnd*>(window) != resources.window)
        if (BasicApp* app = GetApp())
            app->SetActiveWnd(window);
    MaterialSource* materials = resources.materials;
    int vertexFlags = 0;
    int unitMap[MaterialSource::UNIT_COUNT];
    std::fill(unitMap, unitMap + MaterialSource::UNIT_COUNT, -1);
    std::vector<VertexAttribRequest> requests;
    if (materials)
        materials->BeginMaterial(materialId, 0, vertexFlags, unitMap, requests);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The viewer looks along -z, so near 0 and far 1 cover z from 0 to -1, and the quad at -0.95
    // lies inside; at a positive z it would be clipped away.
    glOrtho(-1, 1, -1, 1, 0, 1);
    if (target)
        glViewport(0, 0, target->GetClientWidth(), target->GetClientHeight());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, -0.95f);
    glTexCoord2f(1, 0);
    glVertex3f(1, -1, -0.95f);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, -0.95f);
    glTexCoord2f(0, 1);
    glVertex3f(-1, 1, -0.95f);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    if (materials)
        materials->EndMaterial(materialId, 0);
}

// --- counts ---------------------------------------------------------------------------------------

int UScene::CountVisibleMeshNodes() const
{
    int count = 0;
    m_sceneRoot->Walk(&count,
                      [](void* argument, SceneNode* node) {
                          SceneDummyModelLeaf* leaf = LeafOf(node);
                          if (leaf && !node->HasFlag(SceneNode::FLAG_LAYER) && leaf->GetMesh() && VisibleIn(node, 0))
                              ++*static_cast<int*>(argument);
                          return true;
                      },
                      true);
    return count;
}

namespace {

struct LayerCount
{
    bool layer;
    int count;
    bool triangles;
};

bool CountVisitor(void* argument, SceneNode* node)
{
    auto* c = static_cast<LayerCount*>(argument);
    SceneDummyModelLeaf* leaf = LeafOf(node);
    if (!leaf || node->HasFlag(SceneNode::FLAG_LAYER) != c->layer)
        return true;
    // A leaf without a mesh counts as a node but adds no triangles.
    if (!c->triangles)
        ++c->count;
    else if (leaf->GetMesh())
        c->count += leaf->GetMesh()->GetTriangleCount();
    return true;
}

}

int UScene::CountMeshNodes(bool layer) const
{
    LayerCount c{layer, 0, false};
    m_sceneRoot->Walk(&c, CountVisitor, true);
    return c.count;
}

int UScene::CountTriangles(bool layer) const
{
    LayerCount c{layer, 0, true};
    m_sceneRoot->Walk(&c, CountVisitor, true);
    return c.count;
}

// Gathers the numbers into text and draws nothing; DrawStatisticsText does that. It must run after
// the view is culled and its lists are filled, since it reads view bits, draw lists and the chain
// of view 0.
void UScene::DrawStatistics(olk::CLocString& text) const
{
    // Triangles of the visible mesh nodes that the face tree does not draw already.
    struct Seen
    {
        bool faceTree;
        int triangles;
    } seen{HasFaceTree(), 0};
    m_sceneRoot->Walk(&seen,
                      [](void* argument, SceneNode* node) {
                          auto* s = static_cast<Seen*>(argument);
                          SceneDummyModelLeaf* leaf = LeafOf(node);
                          if (!leaf || node->HasFlag(SceneNode::FLAG_LAYER) || !leaf->GetMesh() || !VisibleIn(node, 0))
                              return true;
                          // An optimized node is counted with the face tree's numbers instead,
                          // except one with FLAG_BSP_OBJECT, which is counted here even then.
                          if (!s->faceTree || !node->IsOptimized() || node->HasFlag(SceneNode::FLAG_BSP_OBJECT))
                              s->triangles += leaf->GetMesh()->GetTriangleCount();
                          return true;
                      },
                      true);
    int bspTriangles = 0;
    for (const SceneNode* node : m_bspNodes)
        if (const BSPTree* tree = node->GetBSPTree(); tree && tree->root)
            bspTriangles += BSPTree::CountTriangles(tree->root.get());
    // The draw lists of every slot and every view: what the face tree drew this frame in all views.
    int optimizedIndices = 0, optimizedRanges = 0, optimizedLists = 0;
    if (m_buckets)
        for (int b : m_bucketOrder)
            for (int index : m_buckets[b])
                for (const std::vector<BSPDrawRange>& list : m_optimizedMeshes[size_t(index)].drawLists) {
                    for (const BSPDrawRange& range : list)
                        optimizedIndices += range.count;
                    optimizedRanges += int(list.size());
                    optimizedLists += !list.empty();
                }
    const int optimizedTriangles = optimizedIndices / 3;
    // The blended surfaces and objects of view 0.
    int batchTriangles = 0, optimizedBatches = 0;
    for (const BSPSurface* batch = m_batchHeads[0]; batch; batch = batch->link) {
        batchTriangles += int(batch->indexCount) / 3;
        optimizedBatches += batch->mesh != -1;
    }
    char line[320];
    std::snprintf(line, sizeof line,
                  "Faces - not_opt: %d, opt: %d<BR>FacesSeen: not_opt: %d, opt_solid: (%d, %d, %d), "
                  "opt_transp: (%d, %d)<BR>Meshes: %d, MeshesSeen: %d",
                  CountTriangles(false), bspTriangles, seen.triangles, optimizedTriangles, optimizedRanges,
                  optimizedLists, batchTriangles, optimizedBatches, CountMeshNodes(false), CountVisibleMeshNodes());
    text = line;
    text.SetTextFromKey();
}

// The document, its layout and the model are built afresh on each call and freed on return. If a
// step fails, the function returns before the matrices are touched.
void UScene::DrawStatisticsText(const olk::CLocString& text)
{
    const SceneResources resources = SceneResources::Get();
    auto* window = dynamic_cast<DesktopWnd*>(resources.window);
    TextPrinter* printer = window ? window->GetTextPrinter() : nullptr;
    if (!printer || !resources.meshes)
        return;
    CGUIHyperDocument document;
    document.SetWidth(1024);
    document.SetTextPrinter(printer);
    document.SetSource(text.GetText());
    document.SetStyle(HyperStyle());
    if (document.Parse(false, false) < 0 || !document.Layout(false))
        return;
    DummyModel model(nullptr, printer->GetFontManager().GetMaterialManager(), resources.meshes);
    if (!document.BuildGeometry(&model, 10, 50))
        return;

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom is the client height and top is 0, so y runs downwards from the upper edge, one unit
    // to a pixel of the client area.
    glOrtho(0, window->GetClientWidth(), window->GetClientHeight(), 0, 0, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Saves the enable switches, so that the depth test comes back as it was, and with it whatever
    // the model's draw switches.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    model.Render(PASS_TRANSPARENT, false);
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
