/*
 * Gives model leaves lit versions of their materials without changing the materials they had. A
 * tree walk passes each suitable leaf's material id to LitVariant, which loads the material, adds
 * effects and the values in m_lights, and returns the id of a new material for the leaf to use.
 * Switching lighting off is a second walk that swaps in ids without the outdoor effect. Because
 * m_lights is the shared source of the values, it has to be filled before a walk starts.
 */
#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"

namespace {

constexpr int SEMANTIC_NONE = PS_VALUE;
constexpr int TYPE_FLOAT4 = PT_FLOAT_VEC4;

// Null for a node that is no model leaf and for a leaf whose material source is another class, so
// a non-null result also proves that casting the node to SceneModelLeaf is valid.
MaterialManager* ManagerOf(SceneNode* node)
{
    if (!node->IsModelLeaf())
        return nullptr;
    return dynamic_cast<MaterialManager*>(static_cast<SceneModelLeaf*>(node)->GetMaterialSource());
}

}

// A copy of the material with "outdoorLight" and the five light parameters, and "viewerLight" too
// for BSP objects.
int UScene::LitVariant(int materialId, bool viewerLight)
{
    MaterialManager* manager = SceneResources::Get().materials;
    if (!manager || !manager->GetProgramManager())
        return -1;
    Material material(manager->GetTextureManager());
    if (!manager->GetMaterial(material, materialId))
        return -1;
    material.AddEffect(manager->GetProgramManager()->GetEffectId("outdoorLight"));
    material.SetParameter("wDirL0", SEMANTIC_NONE, TYPE_FLOAT4, 1, m_lights.dirL0);
    material.SetParameter("wDirL1", SEMANTIC_NONE, TYPE_FLOAT4, 1, m_lights.dirL1);
    material.SetParameter("colorL0", SEMANTIC_NONE, TYPE_FLOAT4, 1, m_lights.colorL0);
    material.SetParameter("colorL1", SEMANTIC_NONE, TYPE_FLOAT4, 1, m_lights.colorL1);
    material.SetParameter("ambientColor", SEMANTIC_NONE, TYPE_FLOAT4, 1, m_lights.ambientColor);
    if (viewerLight)
        material.AddEffect(manager->GetProgramManager()->GetEffectId("viewerLight"));
    return manager->CreateMaterial(material, false);
}

namespace {

bool LightLeafVisitor(void* argument, SceneNode* node)
{
    auto* scene = static_cast<UScene*>(argument);
    if (!node->IsModelLeaf() || !node->HasFlag(SceneNode::FLAG_OPAQUE))
        return true;
    auto* leaf = static_cast<SceneModelLeaf*>(node);
    if (!leaf->GetMesh() || leaf->GetMaterialId() < 0 || !ManagerOf(node))
        return true;
    const int lit = scene->MakeLitVariant(leaf->GetMaterialId(), node->HasFlag(SceneNode::FLAG_BSP_OBJECT));
    // A negative id means that no variant could be made, and the leaf keeps the material it has.
    if (lit >= 0)
        leaf->SetMaterial(lit);
    return true;
}

}

int UScene::MakeLitVariant(int materialId, bool viewerLight)
{
    return LitVariant(materialId, viewerLight);
}

// A null setup keeps the lights already stored, which is how ToggleLighting switches back on. The
// scene root must exist, as it is walked without a test.
void UScene::SetLighting(const LightSetup* setup)
{
    if (setup)
        m_lights.Assign(*setup);
    m_lights.lightingOn = 1;
    m_sceneRoot->Walk(this, LightLeafVisitor, true);
    AimShadowCamera();
}

// Lights a subtree with the stored values, for example one attached after SetLighting ran.
// lightingOn is not consulted, so the caller decides whether lighting is wanted.
void UScene::ApplyLighting(SceneNode* subtree)
{
    subtree->Walk(this, LightLeafVisitor, true);
}

void UScene::ToggleLighting()
{
    if (!m_lights.lightingOn) {
        SetLighting(nullptr);
        return;
    }
    m_lights.lightingOn = 0;
    m_sceneRoot->Walk(nullptr,
                      [](void*, SceneNode* node) {
                          // The manager comes from the leaf itself here, so the walk needs no
                          // argument.
                          MaterialManager* manager = ManagerOf(node);
                          if (!manager)
                              return true;
                          auto* leaf = static_cast<SceneModelLeaf*>(node);
                          if (leaf->GetMesh() && leaf->GetMaterialId() >= 0)
                              leaf->SetMaterial(manager->RemoveEffectByName(leaf->GetMaterialId(), "outdoorLight"));
                          return true;
                      },
                      true);
}

// Changes the material ids held by the model, not those of scene leaves. Meshes for which no
// variant can be made keep their id.
void UScene::ApplyLightingToMaterials(BasicModelBase* model)
{
    for (int i = 0; i < model->GetMeshCount(); ++i) {
        const int lit = LitVariant(model->GetMeshMaterial(i), false);
        if (lit >= 0)
            model->SetMeshMaterial(i, lit);
    }
}

void UScene::ApplyViewerLight(SceneNode* subtree)
{
    subtree->Walk(nullptr,
                  [](void*, SceneNode* node) {
                      MaterialManager* manager = ManagerOf(node);
                      if (!manager)
                          return true;
                      auto* leaf = static_cast<SceneModelLeaf*>(node);
                      // A negative id means the leaf has no material to copy.
                      if (leaf->GetMaterialId() < 0)
                          return true;
                      Material material(manager->GetTextureManager());
                      if (!manager->GetMaterial(material, leaf->GetMaterialId()))
                          return true;
                      material.AddEffectByName("viewerLight");
                      leaf->SetMaterial(manager->CreateMaterial(material, false));
                      return true;
                  },
                  true);
}
