/*
 * Adds smoke puffs to an engine scene: a puff gets a newly created material, if there is a
 * material manager, and a new particle-system node under the scene root. Emit drives both steps
 * and returns null until SetScene has supplied a scene. A small adapter offers this through the
 * tactical scene's emitter interface, and Install registers the factory that builds one adapter
 * per scene.
 */
#include "game/map/grids/CSmokePuffs.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <memory>

CSmokePuffs::CSmokePuffs(TextureManager* textures, ProgramManager* programs, MaterialManager* materials)
    : m_textures(textures), m_programs(programs), m_materials(materials)
{
}

CSmokePuffs::~CSmokePuffs()
{
    delete m_counter;
}

void CSmokePuffs::SetScene(UScene* scene)
{
    m_scene = scene;
    // A second scene starts a new counter; the old one is not kept anywhere else.
    delete m_counter;
    m_counter = new int(1);
}

int CSmokePuffs::CreateMaterial(bool flag)
{
    if (flag || !m_materials)
        return -1;
    Material material(m_textures);
    material.name = MATERIAL_NAME;
    // A missing program manager and a negative id take the same path: the effect is then added by
    // name.
    const int effect = m_programs ? m_programs->GetEffectId(SMOKE_EFFECT) : -1;
    if (effect >= 0)
        material.AddEffect(effect);
    else
        material.AddEffectByName(SMOKE_EFFECT);
    const float timer = 0.0f;
    material.SetParameter("timer", PS_TIME, PT_FLOAT, 1, &timer);
    material.AddTexture("Texture0", SMOKE_TEXTURE, false, false, false, false, true);
    material.AddTexture("Texture1", CURVE_TEXTURE, false, false, false, false, false);
    // The particles are seen from both sides and blended over what lies behind them.
    material.twoSided = 1;
    material.blendMode = BM_DEFAULT;
    const int id = m_materials->CreateMaterial(material, true);
    // Stored even when negative, so a failed creation replaces the previous id; the reference
    // below is taken only for a valid one.
    m_materialId = id;
    if (id >= 0)
        m_materials->AddRef(id);
    return id;
}

SceneNode* CSmokePuffs::Emit(int kind, const Vector3& position)
{
    (void)kind;
    if (!m_scene)
        return nullptr;
    CreateMaterial(false);
    SceneNode* node = m_scene->CreateNodeOfType(SceneNode::TYPE_PARTICLE_SYSTEM);
    if (!node)
        return nullptr;
    m_scene->GetSceneRoot()->AddChild(node, nullptr);
    // Only the position and two values are set; the other members stay as the description's
    // construction leaves them.
    SmokeDescription description;
    description.position = position;
    description.second = 10.0f;
    description.third = 3.0f;
    // The cast is unchecked and relies on TYPE_PARTICLE_SYSTEM having produced a SceneSystemNode,
    // so the type requested above and this cast must change together.
    static_cast<SceneSystemNode*>(node)->BuildSmoke(description);
    return node;
}

namespace {

// A tactical scene's emitter: puffs into its engine scene.
class CScenePuffs : public CTactSmokeEmitters
{
public:
    // The texture manager is reached through the material manager, hence the null test first.
    // Without materials both pointers are null and CreateMaterial returns -1.
    explicit CScenePuffs(CTactScene& scene)
        : m_puffs(SceneResources::Get().materials ? SceneResources::Get().materials->GetTextureManager() : nullptr,
                  SceneResources::Get().programs, SceneResources::Get().materials)
    {
        m_puffs.SetScene(scene.GetScene());
    }
    SceneNode* AddEmitter(const Vector3& point) override { return m_puffs.Emit(0, point); }

private:
    CSmokePuffs m_puffs;
};

}   // namespace

void CSmokePuffs::Install()
{
    // The lambda captures nothing, so it can outlive this call. SceneResources is read when the
    // factory runs, so the managers must be in place by then, not at Install.
    CTactScene::SetSmokeEmittersFactory(
        [](CTactScene& scene) -> std::unique_ptr<CTactSmokeEmitters> { return std::make_unique<CScenePuffs>(scene); });
}
