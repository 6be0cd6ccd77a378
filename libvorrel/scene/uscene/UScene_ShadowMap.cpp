// The scene's shadow map: light 0 casts shadows through one 2,048 x 2,048 depth texture rendered every
// frame from an orthographic light camera; materials of static geometry and of override leaves are
// switched to variants that read it through the "shadowmap" effect.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/FrustumSupplier.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/rendering/ShadowMap.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

constexpr int SHADOW_SIZE = 2048;
// View 1 belongs to the light. The same view is passed as a plain 1 to SetNodeVisibility,
// CullContext, ComputeBoundingBox and the draw calls in RenderShadowMap, so a new number has to be
// changed in all of them together.
constexpr unsigned SHADOW_VIEW_BIT = 1u << 1;

// Needs a current GL context: glGetString gives null without one, and the answer is then false.
// Only a whole word in the space-separated list counts, so "GL_ARB_shadow_ambient" alone does not
// match, because the character after the name is an underscore.
bool ContextHasShadow()
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list)
        return false;
    const char* name = "GL_ARB_shadow";
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// The limits are inclusive, so a flat box or a single point is valid. What EmptyBox returns is
// not, until something has been added to it.
bool BoxIsValid(const AABBox& box)
{
    return box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
}

// The limits start inside out, so the first point added becomes both min and max whatever its
// sign. Starting from zero would drag the origin into every box.
AABBox EmptyBox()
{
    AABBox box;
    box.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    box.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    return box;
}

// A frustum record with derived terms and planes made again after its far distance or eye moved.
void RebuildFrustum(FrustumSupplier& holder)
{
    // Works in place on the holder's own record. A near distance of zero gives a ratio of 0
    // instead of a division by zero. With near 4, far 12,000 and rBound 0.5, dRatio becomes 3,000
    // and mTwoRF becomes -12,000.
    ViewVolume& v = holder.GetFrustum();
    v.dRatio = v.nearDistance != 0.0f ? v.farDistance / v.nearDistance : 0.0f;
    v.mTwoRF = -2.0f * v.rBound * v.farDistance;
    v.mTwoUF = -2.0f * v.uBound * v.farDistance;
    holder.RebuildPlanes();
}

// A node without a valid box passes, since there is nothing to test; in CullForLight such a group
// then depends on its children alone.
bool PassesFrustum(const SceneNode* node, const ViewVolume& frustum)
{
    const AABBox& box = node->GetBoundingBox();
    return !SceneNode::IsBoxValid(box) || FrustumIntersectsBox(node->GetWorldMatrix(), box, frustum);
}

// What one CullForLight walk carries down the tree. The pointers are borrowed from locals and
// members of RenderShadowMap and must not outlive that call. The camera field holds the view moved
// back, not the camera's own frustum.
struct ShadowCull
{
    UScene* scene;
    const ViewVolume* light;
    const ViewVolume* camera;
    bool faceTree;
};

void ClearShadowBit(SceneNode* node)
{
    node->SetVisibilityMask(node->GetVisibilityMask() & ~SHADOW_VIEW_BIT);
    for (SceneNode* child : node->GetChildren())
        ClearShadowBit(child);
}

// Children before their parent: a node is visible to the light when a child is (and its own box
// passes), a mesh node when it takes part in restricted culling and its box passes both frusta.
bool CullForLight(ShadowCull& c, SceneNode* node)
{
    // The walk does not go below a disabled node. With a face tree the bit is cleared in the whole
    // subtree; without one only this node's bit is cleared and its descendants keep the bits they
    // had.
    if (node->IsDisabled()) {
        if (c.faceTree)
            ClearShadowBit(node);
        else
            node->SetVisibilityMask(node->GetVisibilityMask() & ~SHADOW_VIEW_BIT);
        return false;
    }
    bool childVisible = false;
    // The call stands left of the || on purpose: the other way round, the first visible child
    // would short-circuit the test and its later siblings would never get their bits updated.
    for (SceneNode* child : node->GetChildren())
        childVisible = CullForLight(c, child) || childVisible;
    // The layer flag has to equal the scene's layer mode, so layer nodes are rejected in normal
    // mode and ordinary nodes in layer mode. The children were culled above and keep their own
    // results; only this node's bit is cleared and false goes up to the parent.
    if (node->HasFlag(SceneNode::FLAG_LAYER) != c.scene->GetLayerMode() ||
        (node->IsEffectivelyHidden() && node->HasFlag(SceneNode::FLAG_NOT_IN_RESTRICTED_CULL))) {
        node->SetVisibilityMask(node->GetVisibilityMask() & ~SHADOW_VIEW_BIT);
        return false;
    }
    bool visible;
    if (node->IsMeshNode()) {
        // A mesh node whose recull bit is already clear answers with its stored visibility. The
        // bit is used up by one test, which is why RenderShadowMap calls MarkRecullMask before
        // each walk.
        if (!(node->GetRecullMask() & SHADOW_VIEW_BIT))
            return (node->GetVisibilityMask() & SHADOW_VIEW_BIT) != 0;
        node->SetRecullMask(node->GetRecullMask() & ~SHADOW_VIEW_BIT);
        visible = node->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED) && !node->HasFlag(SceneNode::FLAG_NOT_IN_RESTRICTED_CULL) &&
                  PassesFrustum(node, *c.light) && PassesFrustum(node, *c.camera);
    } else {
        visible = childVisible && PassesFrustum(node, *c.light) && PassesFrustum(node, *c.camera);
    }
    UScene::SetNodeVisibility(node, 1, visible);
    return visible;
}

}  // namespace

// The camera stays owned by m_shadow. The result is null until CreateShadowResources has
// succeeded.
OrthoFrustumSupplier* UScene::GetShadowCamera() const
{
    return m_shadow ? m_shadow->camera.get() : nullptr;
}

// Does nothing before the shadow resources exist, and creating them sets the flag to false, so a
// choice made earlier is not remembered.
void UScene::SetShowShadowMap(bool on)
{
    if (m_shadow)
        m_shadow->showMap = on;
}

bool UScene::IsShowShadowMap() const
{
    return m_shadow && m_shadow->showMap;
}

// Returns -1 when there is no variant to use. That includes the colour-depth path, where
// CreateShadowResources makes no texture entry for a variant to read. Valid material ids start at
// 1.
int UScene::GetShadowVariant(int materialId)
{
    MaterialManager* materials = SceneResources::Get().materials;
    if (!m_shadow || !m_shadow->texture || !materials || materialId < 1)
        return -1;
    return materials->CreateShadowVariant(materialId, m_shadow->texture);
}

void UScene::CreateShadowResources()
{
    // The made flag is set only near the end, so a failed attempt can be repeated by calling
    // again, while a successful one is never redone. Everything is built in a local object first,
    // and an early return leaves m_shadow as it was.
    if (m_shadowResourcesMade || !ContextHasShadow())
        return;
    const SceneResources resources = SceneResources::Get();
    auto shadow = std::make_unique<SceneShadowMap>();
    OrthoFrustumSupplier& camera = *shadow->camera;
    camera.eye.Set(-100.0f, -100.0f, 100.0f);
    camera.target.Set(0.0f, 0.0f, 0.0f);
    camera.SetChanged(true);
    shadow->width = shadow->height = SHADOW_SIZE;
    camera.SetViewport(0, 0, SHADOW_SIZE, SHADOW_SIZE);

    const int path = ShadowMapTarget::ChoosePath();
    if (path != ShadowMapTarget::PATH_COLOUR_DEPTH) {
        if (!resources.texAnims)
            return;
        shadow->texture = resources.texAnims->CreateShadowMap(SHADOW_SIZE, SHADOW_SIZE, GL_DEPTH_COMPONENT24, false);
        if (!shadow->texture)
            return;
        TextureManager* textures = resources.texAnims->GetTextureManager();
        textures->UpdateTexture(shadow->texture->GetTextureIndex());
        shadow->textureName = textures->GetGLName(shadow->texture->GetTextureIndex());
        glBindTexture(GL_TEXTURE_2D, shadow->textureName);
        // With this compare mode a lookup returns the result of a depth test instead of the stored
        // depth. For a stored depth of 0.5, a receiver at 0.4 passes and counts as lit, while one
        // at 0.6 fails and is in shadow.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // On failure the texture entry made above has to be released here, because the local shadow
    // object is dropped on return.
    if (!shadow->target.Create(path, SHADOW_SIZE, SHADOW_SIZE, shadow->textureName)) {
        if (shadow->texture)
            resources.texAnims->ReleaseTexAnim(shadow->texture);
        return;
    }
    // Read back from the target, since the colour-depth path passed in no texture made here.
    shadow->textureName = shadow->target.GetTexture();
    shadow->depthCompare = path != ShadowMapTarget::PATH_COLOUR_DEPTH;
    shadow->showMap = false;
    // The move must come before the steps below: AimShadowCamera and GetShadowVariant both read
    // m_shadow and would do nothing without it.
    m_shadow = std::move(shadow);
    m_shadowsOn = true;
    m_shadowResourcesMade = true;
    if (m_lights.lightingOn)
        AimShadowCamera();

    m_sceneRoot->Walk(this,
                      [](void* argument, SceneNode* node) {
                          static_cast<UScene*>(argument)->ApplyShadowVariant(node);
                          return true;
                      },
                      true);

    MaterialManager* materials = resources.materials;
    if (m_buckets && materials) {
        const int effect = materials->GetProgramManager() ? materials->GetProgramManager()->GetEffectId("shadowmap") : -1;
        // The count is read once, so buckets added while meshes move to their variants are not
        // visited by this loop. Entries are taken from the last to the first, so taking entry k
        // out does not shift those still to be visited.
        const int buckets = m_bucketCount;
        for (int b = 0; b < buckets; ++b)
            for (size_t k = m_buckets[b].size(); k-- > 0;) {
                const int index = m_buckets[b][k];
                const int material = m_optimizedMeshes[size_t(index)].materialId;
                if (material < 1)
                    continue;
                const int variant = GetShadowVariant(material);
                if (variant < 0 || variant == material || !MoveMeshToBucket(b, int(k), variant))
                    continue;
                // A null leaf marks static geometry, which UpdateShadowReceivers updates without
                // checking a node. Each moved mesh adds an entry, so two meshes sharing a variant
                // give two entries with the same parameter.
                m_shadowReceivers.push_back({nullptr, variant, materials->FindEffectParameter(variant, effect, "shadowCam")});
            }
    }
    RebuildBucketOrder();
}

void UScene::ApplyShadowVariant(SceneNode* node)
{
    // The leaf test must come before the cast below, and a leaf without the override flag keeps
    // its material.
    if (!node || !node->IsModelLeaf() || !node->HasFlag(SceneNode::FLAG_MATERIAL_OVERRIDE))
        return;
    auto* leaf = static_cast<SceneDummyModelLeaf*>(node);
    if (!leaf->GetMesh() || leaf->GetMaterialId() < 1)
        return;
    const int variant = GetShadowVariant(leaf->GetMaterialId());
    if (variant != -1)
        leaf->SetMaterial(variant);
}

// With the eye at the origin, the camera looks along the negated light vector: a dirL0 of (0, 0,
// 1) makes it look straight down the z axis towards (0, 0, -1).
void UScene::AimShadowCamera()
{
    if (!m_shadow)
        return;
    OrthoFrustumSupplier& camera = *m_shadow->camera;
    camera.eye.Set(0.0f, 0.0f, 0.0f);
    camera.target.Set(-m_lights.dirL0[0], -m_lights.dirL0[1], -m_lights.dirL0[2]);
    camera.SetChanged(true);
}

void UScene::SetShadowBox(const AABBox& box)
{
    if (!m_shadow)
        return;
    OrthoFrustumSupplier& camera = *m_shadow->camera;
    // An exact comparison, so an unchanged box does not raise boxChanged, while the smallest
    // difference does. RenderShadowMap may call this twice in a frame, and the last box given
    // wins.
    const AABBox& old = camera.worldBox;
    if (old.min.x == box.min.x && old.min.y == box.min.y && old.min.z == box.min.z && old.max.x == box.max.x &&
        old.max.y == box.max.y && old.max.z == box.max.z)
        return;
    camera.worldBox = box;
    camera.boxChanged = true;
}

// Grows out rather than replacing it, so a caller wanting a fresh result passes an empty box. It
// reads the visibility bits of the given view and so must run after that view's cull. If no leaf
// qualifies, out is left untouched.
void UScene::ComputeBoundingBox(int view, AABBox& out)
{
    struct Grow
    {
        int view;
        AABBox box;
    } grow{view, EmptyBox()};
    m_sceneRoot->Walk(&grow,
                      [](void* argument, SceneNode* node) {
                          auto* g = static_cast<Grow*>(argument);
                          // Returning true for a skipped node keeps the walk going to the rest of
                          // the tree.
                          if (!node->IsModelLeaf() || node->IsEffectivelyHidden() ||
                              !(node->GetVisibilityMask() & (1u << g->view)))
                              return true;
                          auto* leaf = static_cast<SceneDummyModelLeaf*>(node);
                          if (!leaf->GetMesh() || !SceneNode::IsBoxValid(node->GetBoundingBox()))
                              return true;
                          g->box.AddBox(node->GetBoundingBox(), node->GetWorldMatrix());
                          return true;
                      },
                      true);
    if (BoxIsValid(grow.box)) {
        out.AddPoint(grow.box.min);
        out.AddPoint(grow.box.max);
    }
}

// The order matters: the cull sets the bits from which the box is computed, the box shapes the
// light camera, and applying that camera gives the matrices saved for UpdateShadowReceivers, which
// therefore has to run afterwards.
void UScene::RenderShadowMap()
{
    if (!m_shadow || !m_shadow->target.IsMade())
        return;
    SceneShadowMap& shadow = *m_shadow;
    OrthoFrustumSupplier& light = *shadow.camera;

    // Two copies of the camera's frustum: one reaching 12,000 units, one whose eye moved back 1,500
    // units so that casters behind the viewer still cast into the view.
    SceneCamera* camera = GetCurrentCamera();
    FrustumSupplier nearView;
    FrustumSupplier backView;
    if (camera) {
        ApplyCameraTransform();
        camera->CaptureFrustum();
        nearView.GetFrustum() = camera->GetFrustum();
        nearView.GetFrustum().farDistance = 12000.0f;
        RebuildFrustum(nearView);
        backView.GetFrustum() = camera->GetFrustum();
        ViewVolume& back = backView.GetFrustum();
        // Only the eye moves, against the view direction: looking along (0, 1, 0) from y = 2,000,
        // it lands at y = 500.
        back.origin.Set(back.origin.x - back.direction.x * 1500.0f, back.origin.y - back.direction.y * 1500.0f,
                        back.origin.z - back.direction.z * 1500.0f);
        RebuildFrustum(backView);
    }

    shadow.target.Begin();
    // glClear obeys the depth mask, so with depth writes left off by an earlier pass the old
    // depths would survive the clear.
    glDepthMask(GL_TRUE);
    if (shadow.target.GetPath() == ShadowMapTarget::PATH_COLOUR_DEPTH) {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    // Captured before this frame's box is chosen, so the cull below tests against the box last
    // given to SetShadowBox.
    light.CaptureFrustum();
    m_sceneRoot->MarkRecullMask(SHADOW_VIEW_BIT, true);

    // Without a camera the general cull runs against the light's frustum alone. With one, a caster
    // must also touch the view moved back.
    if (!camera) {
        CullContext context{&light.GetFrustum(), 1, true, this, false, SetNodeVisibility};
        m_sceneRoot->WalkPruned(&context, CullNode);
    } else {
        ShadowCull cull{this, &light.GetFrustum(), &backView.GetFrustum(), HasFaceTree()};
        CullForLight(cull, m_sceneRoot);
        m_visibilityChanged = true;
    }

    AABBox working = EmptyBox();
    // In the first branch working stays empty, so the cut below comes out inside out and is
    // rejected, leaving the whole scene box in use.
    if (!SceneNode::IsBoxValid(m_box)) {
        UpdateBoundingBox();
        SetShadowBox(m_box);
    } else {
        ComputeBoundingBox(1, working);
        SetShadowBox(working);
    }
    if (camera) {
        Vector3 corners[8];
        nearView.GetCorners(corners);
        AABBox reach = EmptyBox();
        for (const Vector3& corner : corners)
            reach.AddPoint(corner);
        // The overlap of what the camera can reach and what the light's view holds. If reach spans
        // x from -100 to 500 and working from 0 to 2,000, the cut spans 0 to 500. Spread over
        // 2,048 texels, that is about a quarter of a unit each instead of nearly a whole one.
        AABBox cut;
        cut.max.Set(std::min(reach.max.x, working.max.x), std::min(reach.max.y, working.max.y),
                    std::min(reach.max.z, working.max.z));
        cut.min.Set(std::max(reach.min.x, working.min.x), std::max(reach.min.y, working.min.y),
                    std::max(reach.min.z, working.min.z));
        // An empty cut (the first frame of an empty scene box) keeps the box already given.
        if (BoxIsValid(cut))
            SetShadowBox(cut);
    }
    // Must follow the last SetShadowBox and precede the two reads below, which fetch the current
    // GL matrices for the receivers.
    light.Apply();
    glViewport(0, 0, shadow.width, shadow.height);
    glGetFloatv(GL_PROJECTION_MATRIX, shadow.lightProjection.m);
    glGetFloatv(GL_MODELVIEW_MATRIX, shadow.lightView.m);
    shadow.lightBox = EmptyBox();

    if (HasFaceTree())
        for (SceneNode* node : m_bspNodes) {
            // Tree surfaces are collected against the view moved back, or with no frustum when
            // there is no camera, and lightBox, just emptied, is passed along. This comes before
            // DrawOptimizedMeshes draws the same view.
            BSPTree* tree = node->GetBSPTree();
            if (tree && tree->root)
                tree->CollectPassSurfaces(tree->root.get(), camera ? &backView.GetFrustum() : nullptr, 1, 63,
                                          m_optimizedMeshes, &shadow.lightBox);
        }

    // Depth alone is enough for the depth-texture paths, so colour writes are off there; the
    // colour-depth path needs them on.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (shadow.target.GetPath() == ShadowMapTarget::PATH_COLOUR_DEPTH)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glShadeModel(GL_FLAT);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    // Drops front faces so that the map holds back faces. A lit surface is then not compared with
    // its own stored depth, which would speckle it with false shadow.
    glCullFace(GL_FRONT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light by 0.2 times the polygon's depth slope plus two of
    // the smallest resolvable depth steps, so rounding does not make a surface shadow itself.
    glPolygonOffset(0.2f, 2.0f);

    if (HasFaceTree())
        DrawOptimizedMeshes(1, true);
    ResetObjectInputs();
    RenderOpaquePass(true, 1, true);

    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    // Without this, later passes would draw no colour after the depth-only paths.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_TEXTURE_2D);

    shadow.target.End();
    ClearDirtyDrawLists();
}

void UScene::UpdateShadowReceivers()
{
    if (!m_shadow)
        return;
    const SceneShadowMap& shadow = *m_shadow;
    // The scale and offset turn light clip coordinates from -1..1 into texture coordinates from
    // 0..1: -1 becomes 0, 0 becomes 0.5 and 1 becomes 1. The factors added below apply to a point
    // in reverse order: inverse camera view, light view, light projection, then this step.
    Matrix4 m(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    m.PreMultiply(shadow.lightProjection);
    m.PreMultiply(shadow.lightView);
    // Undoes the camera's view, so positions in eye space go back to world space before the
    // light's matrices. Without a camera this step is left out.
    if (SceneCamera* camera = GetCurrentCamera()) {
        Matrix4 inverse;
        camera->GetModelview().GetInverse(inverse);
        m.PreMultiply(inverse);
    }
    m.Transpose();
    MaterialManager* materials = SceneResources::Get().materials;
    if (!materials)
        return;
    const int effect = materials->GetProgramManager() ? materials->GetProgramManager()->GetEffectId("shadowmap") : -1;
    for (const ShadowReceiver& receiver : m_shadowReceivers) {
        // A leaf that has changed material since it was recorded is skipped, so its old entry no
        // longer drives an update. Entries without a leaf go straight on.
        if (receiver.leaf) {
            if (!receiver.leaf->IsMeshNode() ||
                static_cast<SceneDummyModelLeaf*>(receiver.leaf)->GetMaterialId() != receiver.materialId)
                continue;
        }
        // A negative index means there is no parameter to write.
        if (receiver.parameterIndex >= 0)
            materials->SetEffectParameter(receiver.materialId, effect, receiver.parameterIndex, 1, 0, m.m);
    }
}

void UScene::ReleaseShadowTexture()
{
    // The depth pass renders into the framebuffer's own texture (or copies into it), which receivers
    // sample directly: there is no window buffer to give back. Only the texture binding is cleared.
    if (m_shadow)
        glBindTexture(GL_TEXTURE_2D, 0);
}

void UScene::DrawShadowDebug()
{
    if (!m_shadow)
        return;
    const SceneShadowMap& shadow = *m_shadow;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The range -2 to 1 puts the unit quad in the top right corner, where it takes a third of the
    // viewport's width and height.
    glOrtho(-2, 1, -2, 1, 1, -1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, shadow.textureName);
    // With comparison on, the quad would show test results instead of the stored depths. It is
    // switched back on after drawing because the receivers sample this same texture and rely on
    // it.
    if (shadow.depthCompare)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_NONE);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glEnd();
    if (shadow.depthCompare)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    // The caller's matrices are back in place here, so the lines are drawn in the scene. They
    // outline m_box, the scene's box, and not the box given to the light camera.
    glDisable(GL_TEXTURE_2D);
    const Vector3& a = m_box.min;
    const Vector3& b = m_box.max;
    glBegin(GL_LINE_LOOP);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(a.x, b.y, a.z);
    glVertex3f(a.x, b.y, b.z);
    glVertex3f(a.x, a.y, b.z);
    glEnd();
    glBegin(GL_LINE_LOOP);
    glVertex3f(b.x, a.y, a.z);
    glVertex3f(b.x, b.y, a.z);
    glVertex3f(b.x, b.y, b.z);
    glVertex3f(b.x, a.y, b.z);
    glEnd();
    // Joins the two x faces drawn as loops above: four edges each for the loops and four here make
    // the box's twelve.
    glBegin(GL_LINES);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, a.y, a.z);
    glVertex3f(a.x, b.y, a.z);
    glVertex3f(b.x, b.y, a.z);
    glVertex3f(a.x, b.y, b.z);
    glVertex3f(b.x, b.y, b.z);
    glVertex3f(a.x, a.y, b.z);
    glVertex3f(b.x, a.y, b.z);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}
