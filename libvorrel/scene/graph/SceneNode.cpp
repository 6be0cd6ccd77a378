/*
 * Keeps a tree of scene nodes consistent while callers attach, detach, move, hide and tag nodes.
 * The scene pointer, matrices and effective hidden and disabled marks spread down through the
 * children, while bounds climb through the parents until a box stops changing. A node with a local
 * matrix or a helper index owns its world and inverse matrices; any other borrows its parent's
 * pointers, so UpdateMatrices has to follow when an owner frees or replaces them. Moves and box
 * changes take a node out of its BSP registration first and offer it again afterwards. Culling
 * learns of changes through m_recullMask and the scene's m_visibilityChanged.
 */
#include "libvorrel/scene/graph/SceneNode.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector2.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The bounds lie about one float step (2^-23) around 0 and 1. A cosine of 90 degrees computed in
// float, about -4.4e-8, falls inside and becomes 0.
constexpr float SNAP_ZERO = 1.1920929e-7f;
constexpr float SNAP_ONE_LOW = 0.99999988f;
constexpr float SNAP_ONE_HIGH = 1.00000012f;
constexpr float SAME_MATRIX_TOLERANCE = 0.00001f;

// Rotation elements within float rounding of 0 or +-1 become exact, so that products of axis
// rotations stay axis-aligned from frame to frame.
void SnapRotation(Matrix4& m)
{
    // The upper 3x3 part of the column-major matrix. The translation in 12 to 14 is left out,
    // because a small offset there is a real position and not rounding.
    static const int elements[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i : elements) {
        float& v = m.m[i];
        if (v >= -SNAP_ZERO && v <= SNAP_ZERO)
            v = 0.0f;
        else if (v >= SNAP_ONE_LOW && v <= SNAP_ONE_HIGH)
            v = 1.0f;
        else if (v >= -SNAP_ONE_HIGH && v <= -SNAP_ONE_LOW)
            v = -1.0f;
    }
}

// Exact comparison without a tolerance. Two empty boxes compare equal, which lets
// RecomputeBoundsUpward stop at a node that stays empty.
bool BoxesEqual(const AABBox& a, const AABBox& b)
{
    return a.max.x == b.max.x && a.max.y == b.max.y && a.max.z == b.max.z && a.min.x == b.min.x &&
           a.min.y == b.min.y && a.min.z == b.min.z;
}

}

SceneNode::SceneNode()
{
    MakeEmptyBox(m_box);
}

// Scene, parent, stream id, BSP tree and conversion table keep their defaults, so the copy belongs
// to nothing yet. FLAG_IN_BSP is dropped because no scene has registered the copy; keeping it
// would make RemoveFromBSP unregister a node that was never entered.
SceneNode::SceneNode(const SceneNode& other)
    : m_type(other.m_type),
      m_renderMode(other.m_renderMode),
      m_flags(other.m_flags & ~FLAG_IN_BSP),
      m_interName(other.m_interName),
      m_fileName(other.m_fileName),
      m_helperIndex(other.m_helperIndex),
      m_recullMask(other.m_recullMask),
      m_visibilityMask(other.m_visibilityMask),
      m_effHidden(other.m_effHidden),
      m_effDisabled(other.m_effDisabled),
      m_hidden(other.m_hidden),
      m_disabled(other.m_disabled),
      m_meshReplaced(other.m_meshReplaced),
      m_optimized(other.m_optimized),
      m_dataSize(other.m_dataSize),
      m_worldSpaceTree(other.m_worldSpaceTree),
      m_hasKind2(other.m_hasKind2),
      m_box(other.m_box)
{
    m_name = other.m_name;
    if (other.m_local)
        m_local = new Matrix4(*other.m_local);
    // A node without a local matrix or helper shares its parent's matrices; the copy has no parent
    // yet, so it only gets matrices of its own when it owns them.
    if (OwnsWorldMatrix()) {
        if (other.m_world)
            m_world = new Matrix4(*other.m_world);
        if (other.m_inverse)
            m_inverse = new Matrix4(*other.m_inverse);
    }
    for (SceneNode* child : other.m_children) {
        // The virtual Clone keeps the child's real type. The parent link is set by hand, without
        // AddChild, because box, effective marks and flags were already copied and there is no
        // scene to tell.
        SceneNode* copy = child->Clone();
        copy->m_parent = this;
        m_children.push_back(copy);
    }
    // A positive size means that m_data is the address of an owned byte block, so the copy needs
    // its own; two nodes sharing one would both free it. With size 0 it is a plain value.
    if (m_dataSize > 0) {
        uint8_t* block = new uint8_t[m_dataSize];
        std::memcpy(block, reinterpret_cast<const void*>(other.m_data), size_t(m_dataSize));
        m_data = reinterpret_cast<uintptr_t>(block);
    } else {
        m_data = other.m_data;
    }
    // The tree itself is copied by the BSP code that owns its format; a copy starts without one.
}

SceneNode::~SceneNode()
{
    for (SceneNode* child : m_children) {
        // Unlinking takes the whole subtree out of the scene's receiver, BSP node and BSP object
        // records before its memory goes. It leaves m_children alone, so the loop stays valid.
        Unlink(child);
        delete child;
    }
    m_children.clear();
    delete m_local;
    FreeWorldMatrices();
    delete[] m_conversion;
    if (m_dataSize > 0)
        delete[] reinterpret_cast<uint8_t*>(m_data);
}

// Deletes only what this node owns; a borrower merely forgets its parent's pointers. Ownership is
// judged from m_local and m_helperIndex at the time of the call, so call it before changing either
// of them.
void SceneNode::FreeWorldMatrices()
{
    if (OwnsWorldMatrix()) {
        delete m_world;
        delete m_inverse;
    }
    m_world = nullptr;
    m_inverse = nullptr;
}

SceneNode* SceneNode::Clone() const
{
    return new SceneNode(*this);
}

int SceneNode::SetSourceFile(const char*)
{
    return 0;
}

void SceneNode::SetSource(BasicModelBase*)
{
}

int SceneNode::ReservedQuery3() const
{
    int result = 0;
    for (const SceneNode* child : m_children)
        result |= child->ReservedQuery3();
    return result;
}

// Visits the node before its children. The size is read again on each step, so children appended
// by the visitor are visited too, but the visitor must not delete the node it is given during a
// recursive walk.
void SceneNode::Walk(void* argument, Visitor visitor, bool recursive)
{
    visitor(argument, this);
    if (recursive)
        for (size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->Walk(argument, visitor, true);
}

void SceneNode::WalkPruned(void* argument, Visitor visitor)
{
    // A false result skips only the subtree below this node; its siblings are still visited.
    if (!visitor(argument, this))
        return;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->WalkPruned(argument, visitor);
}

MemoryUsageReport& SceneNode::ReportMemory(MemoryUsageReport& report) const
{
    size_t bytes = sizeof(SceneNode);
    if (m_local)
        bytes += sizeof(Matrix4);
    // Borrowed matrices are left out here, since the ancestor that owns them counts them;
    // otherwise one matrix would be added once per borrower.
    if (OwnsWorldMatrix()) {
        if (m_world)
            bytes += sizeof(Matrix4);
        if (m_inverse)
            bytes += sizeof(Matrix4);
    }
    if (m_dataSize > 0)
        bytes += size_t(m_dataSize);
    bytes += size_t(m_name.GetLength() + m_interName.GetLength() + m_fileName.GetLength());
    bytes += sizeof(SceneNode*) * m_children.capacity();
    report.Add(uint32_t(bytes), "SceneNode");
    for (const SceneNode* child : m_children) {
        MemoryUsageReport childReport;
        report.Merge(child->ReportMemory(childReport));
    }
    return report;
}

// --- hierarchy ----------------------------------------------------------------------------------

void SceneNode::SetSceneRecursive(UScene* scene)
{
    // A matching scene ends the descent, on the rule that a subtree shares one scene pointer.
    if (m_scene == scene)
        return;
    m_scene = scene;
    for (SceneNode* child : m_children)
        child->SetSceneRecursive(scene);
}

// Takes over ownership of the child, which must be non-null and detached: nothing here removes it
// from a former parent's list, and that parent would delete it as well. The parent and scene links
// come first because the effective marks, matrices and BSP lookup all read them. A null
// localMatrix keeps the local matrix the child already has.
SceneNode* SceneNode::AddChild(SceneNode* child, const Matrix4* localMatrix)
{
    child->m_parent = this;
    child->SetSceneRecursive(m_scene);
    child->RecomputeEffectiveHidden();
    child->RecomputeEffectiveDisabled();
    if (localMatrix) {
        child->SetLocalMatrix(localMatrix);
    } else {
        child->UpdateMatrices();
        child->InsertIntoBSP(true);
    }
    // A node counts as optimized only when all its children do, so one unmarked child withdraws
    // the mark from every ancestor.
    if (!child->m_optimized)
        for (SceneNode* n = this; n; n = n->m_parent)
            n->m_optimized = false;
    if (m_scene) {
        m_scene->m_visibilityChanged = true;
        child->m_recullMask = ALL_VIEWS;
    }
    // The child has to be in the list before the bounds are recomputed, or its box would not
    // count.
    m_children.push_back(child);
    RecomputeBoundsUpward();
    return child;
}

namespace {

bool RemoveReceiverVisitor(void* argument, SceneNode* node)
{
    if (node->IsModelLeaf() && node->HasFlag(SceneNode::FLAG_MATERIAL_OVERRIDE))
        static_cast<UScene*>(argument)->RemoveShadowReceiver(node);
    return true;
}

bool EraseBSPNodeVisitor(void* argument, SceneNode* node)
{
    if (node->GetBSPTree()) {
        std::vector<SceneNode*>& list = static_cast<UScene*>(argument)->GetBSPNodes();
        list.erase(std::remove(list.begin(), list.end(), node), list.end());
    }
    return true;
}

}

// Undoes the links made by AddChild but leaves the child in m_children, so the caller must erase
// it or clear the list. Ownership passes to the caller.
void SceneNode::Unlink(SceneNode* child)
{
    if (m_scene) {
        if (m_scene->HasShadowResources())
            child->Walk(m_scene, RemoveReceiverVisitor, true);
        m_scene->m_visibilityChanged = true;
        // Every tree owner of the subtree leaves the list, not only the child: the list must never
        // point at a node that is later deleted with its detached parent.
        child->Walk(m_scene, EraseBSPNodeVisitor, true);
    }
    // Needs the parent and scene links still in place: RemoveFromBSP does nothing without a scene,
    // and the owning tree may sit on an ancestor.
    child->RemoveFromBSP(true);
    child->m_parent = nullptr;
    // With the parent link gone, the marks now follow from the subtree alone, so a child that was
    // hidden only through an ancestor becomes shown.
    child->RecomputeEffectiveHidden();
    child->RecomputeEffectiveDisabled();
    if (child->m_scene) {
        child->m_scene = nullptr;
        // SetSceneRecursive(nullptr) would return at once here, because the child's own pointer is
        // already null; the walk reaches the nodes below it.
        child->Walk(nullptr, [](void*, SceneNode* n) { n->m_scene = nullptr; return true; }, true);
    }
}

SceneNode* SceneNode::RemoveDescendant(SceneNode* node)
{
    // Direct children are tried before any deeper search. Only the node that really holds the
    // target unlinks it, so bounds are recomputed from the right place.
    auto it = std::find(m_children.begin(), m_children.end(), node);
    if (it != m_children.end()) {
        Unlink(node);
        m_children.erase(std::find(m_children.begin(), m_children.end(), node));
        // Runs after the erase so that the removed box no longer counts and the ancestors' boxes
        // can shrink.
        RecomputeBoundsUpward();
        return node;
    }
    for (SceneNode* child : m_children)
        if (SceneNode* found = child->RemoveDescendant(node))
            return found;
    return nullptr;
}

SceneNode* SceneNode::Detach()
{
    if (m_parent)
        m_parent->RemoveDescendant(this);
    return this;
}

void SceneNode::SetHelperIndex(int index)
{
    if (index == m_helperIndex)
        return;
    // Whether the node owns its world matrices depends on the index: drop them under the old rule.
    FreeWorldMatrices();
    m_helperIndex = index;
    if (m_parent)
        UpdateMatrices();
}

const Matrix4* SceneNode::GetHelperMatrix(int) const
{
    return nullptr;
}

// Combines the local matrix, then the parent's helper, then the parent's world matrix, and repeats
// this for the children. The parent must be up to date first, which the top-down order ensures
// inside one call. A null world matrix stands for identity, as on a root without a local matrix or
// helper.
void SceneNode::UpdateMatrices()
{
    m_recullMask = ALL_VIEWS;
    if (OwnsWorldMatrix()) {
        const Matrix4* helper = (m_helperIndex != -1 && m_parent) ? m_parent->GetHelperMatrix(m_helperIndex) : nullptr;
        if (!m_world)
            m_world = new Matrix4(MATRIX4_IDENTITY);
        if (m_local) {
            *m_world = *m_local;
            if (helper)
                m_world->PostMultiply(*helper);
        } else {
            *m_world = helper ? *helper : MATRIX4_IDENTITY;
        }
        if (m_parent && m_parent->m_world)
            m_world->PostMultiply(*m_parent->m_world);
        // Snapping comes before the inversion so that the stored inverse belongs to the snapped
        // matrix.
        SnapRotation(*m_world);
        if (!m_inverse)
            m_inverse = new Matrix4(MATRIX4_IDENTITY);
        m_world->GetInverse(*m_inverse);
    } else if (m_parent) {
        // Pointers are shared, not copied, so they go stale once the parent frees its matrices;
        // the descent below renews them in the children.
        m_world = m_parent->m_world;
        m_inverse = m_parent->m_inverse;
    } else {
        m_world = nullptr;
        m_inverse = nullptr;
    }
    // Called when both matrices are final and before any child is updated, so an override can read
    // them.
    OnWorldMatrixChanged();
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->UpdateMatrices();
}

void SceneNode::OnWorldMatrixChanged()
{
}

void SceneNode::SetLocalMatrix(const Matrix4* matrix)
{
    if (m_local) {
        if (matrix) {
            bool same = true;
            // The stored matrix stays untouched when the call is skipped, so small steps add up
            // against it. With an element moving from 0 in steps of 0.000004, the calls with
            // 0.000004 and 0.000008 are ignored and 0.000012 is applied.
            for (int i = 0; i < 16 && same; ++i)
                same = std::fabs(matrix->m[i] - m_local->m[i]) <= SAME_MATRIX_TOLERANCE;
            if (same)
                return;
            // Unregister while the old placement still holds; InsertIntoBSP at the end offers the
            // subtree again under the new one.
            RemoveFromBSP(true);
            FreeWorldMatrices();
            *m_local = *matrix;
        } else {
            RemoveFromBSP(true);
            // Must precede the deletion of m_local: without a helper index, a null m_local would
            // make the node look like a borrower and its matrices would leak.
            FreeWorldMatrices();
            delete m_local;
            m_local = nullptr;
        }
    } else {
        if (m_helperIndex == -1) {
            if (!matrix)
                return;
            RemoveFromBSP(true);
            // The world pointers are the parent's: leave them to it.
            m_world = nullptr;
            m_inverse = nullptr;
        } else {
            // The helper index already made this node an owner, so its matrices are freed here
            // instead of being merely forgotten.
            RemoveFromBSP(true);
            FreeWorldMatrices();
        }
        if (matrix)
            m_local = new Matrix4(*matrix);
    }
    m_world = nullptr;
    m_inverse = nullptr;
    UpdateMatrices();
    InsertIntoBSP(true);
}

void SceneNode::SetRenderMode(int mode, bool recursive)
{
    m_renderMode = mode;
    if (recursive)
        for (SceneNode* child : m_children)
            child->SetRenderMode(mode, true);
}

// Depth-first with the node itself tested first. With duplicate names, as after a recursive
// SetName, the topmost match on the first branch wins. The name must not be null.
SceneNode* SceneNode::FindByName(const char* name)
{
    if (std::strcmp(m_name.c_str(), name) == 0)
        return this;
    for (SceneNode* child : m_children)
        if (SceneNode* found = child->FindByName(name))
            return found;
    return nullptr;
}

// New nodes and copies carry id 0, so a search for 0 returns the first node that was never given
// an id.
SceneNode* SceneNode::FindByStreamId(int id)
{
    if (m_streamId == id)
        return this;
    for (SceneNode* child : m_children)
        if (SceneNode* found = child->FindByStreamId(id))
            return found;
    return nullptr;
}

// Uses the matrix cached by the last UpdateMatrices; a null one leaves the centre in the node's
// own coordinates.
void SceneNode::GetWorldCenter(Vector3& out) const
{
    out = scenevec::BoxCenter(m_box.max, m_box.min);
    if (m_world)
        m_world->TransformPoint(out);
}

bool SceneNode::ProjectToScreen(Vector2& out) const
{
    SceneCamera* camera = m_scene ? m_scene->GetCurrentCamera() : nullptr;
    if (!camera)
        return false;
    Vector3 c = scenevec::BoxCenter(m_box.max, m_box.min);
    if (m_world)
        m_world->TransformPoint(c);
    Vector4 p(c.x, c.y, c.z, 1.0f);
    camera->GetModelview().Transform(p);
    camera->GetProjection().Transform(p);
    // Division by w turns clip coordinates into the -1 to 1 range that the viewport mapping below
    // expects.
    p.Homogenize();
    const int* viewport = camera->GetViewport();
    const int w = viewport[2];
    const int h = viewport[3];
    // With viewport 0, 0, 800, 600, x = 0.5 gives 200 + 400 = 600 and y = -0.5 gives -150 + 300 =
    // 150, counted from the lower edge as in OpenGL. Points outside the view are not rejected: the
    // result true only means that a camera was there.
    out.x = float(w) * p.x * 0.5f + float(w / 2) + float(viewport[0]);
    out.y = float(h) * p.y * 0.5f + float(h / 2) + float(viewport[1]);
    return true;
}

namespace {

// Multiplies the local matrix onto the current GL matrix and leaves it there, so every caller
// wraps the call in a push and pop.
void DrawNodeBox(SceneNode* node, bool recursive)
{
    if (node->GetLocalMatrix())
        glMultMatrixf(node->GetLocalMatrix()->m);
    const Vector3& a = node->GetBoundingBox().min;
    const Vector3& b = node->GetBoundingBox().max;
    glBegin(GL_LINE_LOOP);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(a.x, a.y, b.z);
    glVertex3f(a.x, b.y, b.z);
    glVertex3f(a.x, b.y, a.z);
    glEnd();
    glBegin(GL_LINE_LOOP);
    glVertex3f(b.x, a.y, a.z);
    glVertex3f(b.x, a.y, b.z);
    glVertex3f(b.x, b.y, b.z);
    glVertex3f(b.x, b.y, a.z);
    glEnd();
    // The two loops drew the faces at the lowest and highest x; these four lines join their
    // corners and complete the 12 edges.
    glBegin(GL_LINES);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, a.y, a.z);
    glVertex3f(a.x, a.y, b.z);
    glVertex3f(b.x, a.y, b.z);
    glVertex3f(a.x, b.y, b.z);
    glVertex3f(b.x, b.y, b.z);
    glVertex3f(a.x, b.y, a.z);
    glVertex3f(b.x, b.y, a.z);
    glEnd();
    if (recursive) {
        for (SceneNode* child : node->GetChildren()) {
            // Each child starts from this node's matrix; without the pair, one child's local
            // matrix would also move the siblings after it.
            glPushMatrix();
            DrawNodeBox(child, true);
            glPopMatrix();
        }
    }
}

}

// Starts by applying this node's own local matrix, so the current GL matrix must already hold the
// parent's placement.
void SceneNode::DrawBoundingBoxes(bool recursive)
{
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glPushMatrix();
    glColor3f(1.0f, 1.0f, 0.0f);
    DrawNodeBox(this, recursive);
    glPopMatrix();
    glPopAttrib();
}

// Changes only the flag word. For the BSP flags use SetBSPObject and SetBSPEligible, which also
// update the registration with the scene.
void SceneNode::SetFlags(unsigned bits, bool on, bool recursive)
{
    if (on)
        m_flags |= bits;
    else
        m_flags &= ~bits;
    if (recursive)
        for (SceneNode* child : m_children)
            child->SetFlags(bits, on, true);
}

void SceneNode::SetName(const char* name, bool recursive)
{
    m_name = name;
    if (recursive)
        for (SceneNode* child : m_children)
            child->SetName(name, true);
}

// Covers the whole subtree. The view is a bit number from 0 to 31; view 3 clears 0x8.
void SceneNode::ClearViewBit(int view)
{
    m_visibilityMask &= ~(1u << view);
    for (SceneNode* child : m_children)
        child->ClearViewBit(view);
}

void SceneNode::MarkRecull(int view, bool recursive)
{
    MarkRecullMask(1u << view, recursive);
}

void SceneNode::MarkRecullMask(unsigned mask, bool recursive)
{
    m_recullMask |= mask;
    if (recursive)
        for (SceneNode* child : m_children)
            child->MarkRecullMask(mask, true);
}

// Resetting sets all the bits, which requests a new cull in all views; it does not clear pending
// requests.
void SceneNode::ResetRecullMask(bool recursive)
{
    m_recullMask = ALL_VIEWS;
    if (recursive)
        for (SceneNode* child : m_children)
            child->ResetRecullMask(true);
}

BSPTree* SceneNode::FindBSPOwner() const
{
    for (const SceneNode* n = this; n; n = n->m_parent)
        if (n->m_bspTree)
            return n->m_bspTree;
    return nullptr;
}

// Climbs as long as the current node carries the flag, so the result is the first node on the way
// up without it, or the root. A node without the flag returns itself.
SceneNode* SceneNode::GetOptimizationRoot()
{
    SceneNode* n = this;
    while (n->HasFlag(FLAG_OPTIMIZABLE) && n->m_parent)
        n = n->m_parent;
    return n;
}

int SceneNode::IsBlended() const
{
    if (!IsMeshNode())
        return 0;
    // Bit 0x2 of the type is what permits this cast; the guard above must stay in front of it.
    const auto* leaf = static_cast<const SceneDummyModelLeaf*>(this);
    if (!leaf->GetMaterialSource() || leaf->GetMaterialId() == -1)
        return 0;
    return leaf->GetMaterialSource()->GetBlendMode(leaf->GetMaterialId());
}

bool SceneNode::IsAlphaTested() const
{
    if (!IsMeshNode())
        return false;
    const auto* leaf = static_cast<const SceneDummyModelLeaf*>(this);
    if (!leaf->GetMaterialSource() || leaf->GetMaterialId() == -1)
        return false;
    return leaf->GetMaterialSource()->GetAlphaTest(leaf->GetMaterialId());
}

// --- visibility -----------------------------------------------------------------------------------

void SceneNode::RecomputeEffectiveHidden()
{
    // Climbs the ancestors and stops at the first hidden or disabled one, so the result does not
    // rely on the parent's effective mark being current.
    bool shown = !m_hidden && !m_disabled;
    for (const SceneNode* a = m_parent; a && shown; a = a->m_parent)
        shown = !a->m_hidden && !a->m_disabled;
    // Only a real change asks for a new cull, so repeated calls cost no extra culling.
    if (m_effHidden != !shown) {
        m_effHidden = !shown;
        m_recullMask = ALL_VIEWS;
    }
    for (SceneNode* child : m_children)
        child->RecomputeEffectiveHidden();
}

void SceneNode::RecomputeEffectiveDisabled()
{
    // Hiding is ignored here: a disabled ancestor makes a node both hidden and disabled, a hidden
    // one only hidden.
    bool disabled = m_disabled;
    for (const SceneNode* a = m_parent; a && !disabled; a = a->m_parent)
        disabled = a->m_disabled;
    m_effDisabled = disabled;
    for (SceneNode* child : m_children)
        child->RecomputeEffectiveDisabled();
}

// Needs no look at the ancestors, unlike the recomputation: once this node is hidden or disabled,
// everything below it is hidden whatever its own marks say.
void SceneNode::MarkSubtreeHidden()
{
    if (!m_effHidden) {
        m_effHidden = true;
        m_recullMask = ALL_VIEWS;
    }
    for (SceneNode* child : m_children)
        child->MarkSubtreeHidden();
}

void SceneNode::Hide()
{
    if (m_hidden)
        return;
    m_hidden = true;
    MarkSubtreeHidden();
}

// Clears only the node's own mark. It stays effectively hidden while it is disabled or an ancestor
// is hidden or disabled, and children hidden by their own mark stay so.
void SceneNode::Unhide()
{
    if (!m_hidden)
        return;
    m_hidden = false;
    RecomputeEffectiveHidden();
}

void SceneNode::UnhideRecursive()
{
    Unhide();
    for (SceneNode* child : m_children)
        child->UnhideRecursive();
}

void SceneNode::Disable()
{
    if (m_disabled)
        return;
    m_disabled = true;
    MarkSubtreeHidden();
    // Requests a new cull for the whole subtree, including nodes that were already hidden and that
    // MarkSubtreeHidden therefore passed over.
    Walk(nullptr,
         [](void*, SceneNode* n) {
             n->m_effDisabled = true;
             n->m_recullMask = ALL_VIEWS;
             return true;
         },
         true);
}

void SceneNode::Enable()
{
    if (!m_disabled)
        return;
    // The own mark goes first because both recomputations read it. A node that also carries
    // m_hidden stays effectively hidden.
    m_disabled = false;
    RecomputeEffectiveHidden();
    RecomputeEffectiveDisabled();
}

void SceneNode::SetMaterialOverride(bool on, bool recursive)
{
    // Acting only on a change keeps repeated calls from removing a receiver or choosing a variant
    // twice.
    if (HasFlag(FLAG_MATERIAL_OVERRIDE) != on) {
        if (!m_scene || !m_scene->HasShadowResources()) {
            SetFlags(FLAG_MATERIAL_OVERRIDE, on, false);
        } else if (!on) {
            m_scene->RemoveShadowReceiver(this);
            SetFlags(FLAG_MATERIAL_OVERRIDE, false, false);
        } else {
            SetFlags(FLAG_MATERIAL_OVERRIDE, true, false);
            if (IsModelLeaf()) {
                auto* leaf = static_cast<SceneModelLeaf*>(this);
                // Only ids above 0 are looked up, so -1 and 0 keep their material, as does a leaf
                // for which the scene answers -1.
                if (leaf->GetMesh() && leaf->GetMaterialId() > 0) {
                    const int variant = m_scene->GetShadowVariant(leaf->GetMaterialId());
                    if (variant != -1)
                        leaf->SetMaterial(variant);
                }
            }
        }
    }
    if (recursive)
        for (SceneNode* child : m_children)
            child->SetMaterialOverride(on, true);
}

void SceneNode::SetOpaque(bool on, bool recursive)
{
    if (!on) {
        SetFlags(FLAG_OPAQUE, false, recursive);
        return;
    }
    SetFlags(FLAG_OPAQUE, true, true);
    if (IsModelLeaf()) {
        auto* leaf = static_cast<SceneModelLeaf*>(this);
        // Blend mode 3 overrules the request, so such a leaf loses the flag again, and
        // FLAG_MARK_10000 with it.
        if (leaf->GetMaterialId() >= 0 && leaf->GetMaterialSource() &&
            leaf->GetMaterialSource()->GetBlendMode(leaf->GetMaterialId()) == 3)
            m_flags &= ~FLAG_OPAQUE;
    }
    if (!HasFlag(FLAG_OPAQUE))
        m_flags &= ~FLAG_MARK_10000;
    // Repeats the whole call and not just the flag change, since each leaf has to test the blend
    // mode of its own material.
    if (recursive)
        for (SceneNode* child : m_children)
            child->SetOpaque(true, true);
}

void SceneNode::SetMark10000(bool on, bool recursive)
{
    SetFlags(FLAG_MARK_10000, on, recursive);
}

// --- BSP links and bounds -------------------------------------------------------------------------

void SceneNode::InsertIntoBSP(bool recursive)
{
    // Objects enter a tree only in a scene with a face tree; the tree records them (flag 0x80000).
    if (m_scene && m_scene->HasFaceTree() && FindBSPOwner() && HasFlag(FLAG_BSP_OBJECT) &&
        !HasFlag(FLAG_DYNAMIC) && HasFlag(FLAG_BSP_ELIGIBLE)) {
        // Of the mesh nodes only blended ones without alpha test qualify; a leaf with blend mode 0
        // stays out. Particle types qualify without a material check.
        const bool meshObject = IsMeshNode() && IsBlended() != 0 && !IsAlphaTested();
        if (meshObject || (m_type & TYPE_PARTICLE))
            m_scene->RegisterBSPObject(this);
    }
    if (recursive)
        for (SceneNode* child : m_children)
            child->InsertIntoBSP(true);
}

void SceneNode::RemoveFromBSP(bool recursive)
{
    // Relies on the flag that records the registration, so a call for an unregistered node does
    // nothing and callers need not check first.
    if (HasFlag(FLAG_IN_BSP) && m_scene && FindBSPOwner())
        m_scene->UnregisterBSPObject(this);
    if (recursive)
        for (SceneNode* child : m_children)
            child->RemoveFromBSP(true);
}

// New nodes start with flags 0x18000, which contain 0x8000 (eligible) but not 0x80, so they stay
// out of the tree until this is switched on.
void SceneNode::SetBSPObject(bool on, bool recursive)
{
    if (on && !HasFlag(FLAG_BSP_OBJECT)) {
        m_flags |= FLAG_BSP_OBJECT;
        // The flag must be set before this call, because InsertIntoBSP tests it.
        InsertIntoBSP(false);
    } else if (!on && HasFlag(FLAG_BSP_OBJECT)) {
        RemoveFromBSP(false);
        m_flags &= ~FLAG_BSP_OBJECT;
    }
    if (recursive)
        for (SceneNode* child : m_children)
            child->SetBSPObject(on, true);
}

void SceneNode::SetBSPEligible(bool on, bool recursive)
{
    if (HasFlag(FLAG_BSP_ELIGIBLE) != on) {
        if (on) {
            m_flags |= FLAG_BSP_ELIGIBLE;
            InsertIntoBSP(false);
        } else {
            RemoveFromBSP(false);
            m_flags &= ~FLAG_BSP_ELIGIBLE;
        }
    }
    if (recursive)
        for (SceneNode* child : m_children)
            child->SetBSPEligible(on, true);
}

// The table must come from new[], since the destructor frees it that way, and hold at least
// leafTypeCount entries.
void SceneNode::SetBSPTree(BSPTree* tree, BSPConversionEntry* table, bool worldSpace, int leafTypeCount)
{
    if (tree != m_bspTree && m_scene) {
        std::vector<SceneNode*>& list = m_scene->GetBSPNodes();
        // The list changes only when the node gains its first tree or loses its last. Replacing
        // one tree by another keeps the existing entry, so the node is not listed twice.
        if (tree && !m_bspTree)
            list.push_back(this);
        else if (!tree && m_bspTree)
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_bspTree = tree;
    m_worldSpaceTree = worldSpace;
    m_conversion = table;
    m_hasKind2 = false;
    if (tree && table)
        for (int i = 0; i < leafTypeCount; ++i)
            if (table[i].kind == 2)
                m_hasKind2 = true;
}

void SceneNode::SetBoundingBox(const AABBox& box)
{
    if (BoxesEqual(box, m_box))
        return;
    // The registration is renewed around the change so that the scene never holds the object under
    // an outdated box.
    RemoveFromBSP(false);
    m_box = box;
    InsertIntoBSP(false);
    if (m_parent)
        m_parent->RecomputeBoundsUpward();
}

void SceneNode::SetBoxOfModelNodes(const AABBox& box, bool recursive)
{
    // The whole type word is compared, unlike in IsModelLeaf, so types with further bits are
    // passed over.
    if (m_type == TYPE_MODEL_NODE || m_type == TYPE_MODEL_LEAF)
        SetBoundingBox(box);
    if (recursive)
        for (SceneNode* child : m_children)
            child->SetBoxOfModelNodes(box, true);
}

// Replaces each box by the union of the children's boxes, so a box set earlier on a node with
// children is not kept. A child spanning x 0 to 1 with a local shift of 5 counts as 5 to 6; beside
// an unmoved sibling of 0 to 1 the result is 0 to 6.
void SceneNode::RecomputeBoundsUpward()
{
    for (SceneNode* n = this; n; n = n->m_parent) {
        AABBox u;
        MakeEmptyBox(u);
        for (const SceneNode* child : n->m_children) {
            // Empty boxes hold reversed FLT_MAX limits, and transforming those would spoil the
            // union.
            if ((child->m_type & TYPE_PARTICLE) || !IsBoxValid(child->m_box))
                continue;
            if (child->m_local) {
                AABBox moved = child->m_box;
                moved.Transform(*child->m_local);
                u.AddBox(moved, nullptr);
            } else {
                u.AddBox(child->m_box, nullptr);
            }
        }
        // An unchanged box cannot alter the parent's union, so the climb ends here.
        if (BoxesEqual(n->m_box, u))
            return;
        n->RemoveFromBSP(false);
        n->m_box = u;
        n->InsertIntoBSP(false);
        n->m_recullMask = ALL_VIEWS;
    }
}

void SceneNode::ComputeOptimizedMarks()
{
    // A leaf keeps the mark it was given; only nodes with children derive theirs, after the
    // children have been recomputed.
    if (m_children.empty())
        return;
    bool all = true;
    for (SceneNode* child : m_children) {
        child->ComputeOptimizedMarks();
        if (!child->m_optimized) {
            all = false;
            break;
        }
    }
    m_optimized = all;
}

bool SceneNode::IsBoxValid(const AABBox& box)
{
    // Equality is allowed, so a flat box or a single point is valid; the reversed limits of
    // MakeEmptyBox fail the test.
    return box.max.x >= box.min.x && box.max.y >= box.min.y && box.max.z >= box.min.z;
}

void SceneNode::MakeEmptyBox(AABBox& box)
{
    // Reversed limits act as the neutral start of a union: the first box added lies beyond both
    // and sets them.
    box.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    box.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
}
