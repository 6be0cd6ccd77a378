/*
 * Keeps a list of timed waves and mirrors each one as a model node in the scene currently set.
 * AddWave creates the node at once and hands its growth to an animated material, so Update has
 * nothing to move and just removes waves whose time is up. The nodes belong to the scene and the
 * list merely points at them, so whoever destroys the scene must call ReleaseScene first. Without
 * a scene, clock or model the waves still exist and expire, just unseen.
 */
#include "game/units/combat/CScannerWaves.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <cmath>

CScannerWaves& CScannerWaves::Instance()
{
    static CScannerWaves waves;
    return waves;
}

CScannerWaves::~CScannerWaves()
{
    // At exit the scene has gone long before: the nodes went with it.
    for (SScannerWave& w : m_waves)
        w.node = nullptr;
}

void CScannerWaves::SetScene(CTactScene* scene)
{
    if (scene == m_scene)
        return;
    // The old nodes must go before m_scene changes, because DeleteNode asks the current scene to
    // delete them. The waves themselves stay, without models.
    for (SScannerWave& w : m_waves)
        DeleteNode(w.node);
    m_scene = scene;
}

void CScannerWaves::ReleaseScene(const CTactScene* scene)
{
    if (!scene || scene != m_scene)
        return;
    for (SScannerWave& w : m_waves)
        w.node = nullptr;
    m_scene = nullptr;
}

uint32_t CScannerWaves::Now() const
{
    const ProgramManager* clock = m_clock ? m_clock : SceneResources::Get().programs;
    return clock ? clock->GetRealTime() : 0;
}

Matrix4 CScannerWaves::WaveMatrix(const Vector3& position, float progress, float range)
{
    Matrix4 place;
    place.MakeTranslation(position);
    // The factor 0.01 turns the range into a model scale: a range of 500 at progress 0.5 gives
    // 2.5.
    place.Scale(progress * range * 0.01f);
    return place;
}

SceneNode* CScannerWaves::CreateWaveNode(const Vector3& position, float progress, float range)
{
    UScene* engine = m_scene ? m_scene->GetScene() : nullptr;
    ModelManager* models = SceneResources::Get().models;
    if (!engine || !models)
        return nullptr;
    BasicModelBase* model = models->Load(MODEL_FILE, true);
    if (!model)
        return nullptr;
    const Matrix4 place = WaveMatrix(position, progress, range);
    SceneNode* node = engine->CreateModelNode(nullptr, model, &place, -1, false);
    // The reference taken by Load is given back whether or not a node was made, so a failed
    // creation does not keep the model loaded.
    models->ReleaseModel(model, false);
    if (node)
        node->SetName(NODE_NAME, false);
    return node;
}

void CScannerWaves::StartAnimation(SceneNode* node)
{
    MaterialManager* materials = SceneResources::Get().materials;
    auto* scene = m_scene ? dynamic_cast<ZUNUScene*>(m_scene->GetScene()) : nullptr;
    if (!node || !materials || !scene)
        return;
    const uint32_t now = Now();
    std::vector<SceneNode*> open{node};
    while (!open.empty()) {
        SceneNode* n = open.back();
        open.pop_back();
        for (SceneNode* child : n->GetChildren())
            open.push_back(child);
        auto* leaf = n->IsModelLeaf() ? dynamic_cast<SceneModelLeaf*>(n) : nullptr;
        if (!leaf || !materials->HasEffectByName(leaf->GetMaterialId(), ANIMATED_EFFECT, false))
            continue;
        // The leaf's own material, whose animation runs from now for the wave's life.
        const int id = scene->CreateScannerWaveMaterial(now, LIFE_MS);
        // Without a new material the leaf keeps the one it has and is shown unanimated.
        if (id < 0)
            continue;
        leaf->SetMaterial(id);
        materials->ReleaseMaterial(id);
    }
}

void CScannerWaves::DeleteNode(SceneNode*& node)
{
    if (node && m_scene)
        m_scene->DeleteNode(node);
    node = nullptr;
}

void CScannerWaves::AddWave(const Vector3& position, float range)
{
    SScannerWave wave;
    wave.pos = position;
    wave.range = range;
    wave.node = CreateWaveNode(position, 0.0f, range);
    wave.expiry = Now() + LIFE_MS;
    if (auto* model = dynamic_cast<SceneModelNode*>(wave.node)) {
        const Matrix4 full = WaveMatrix(position, 1.0f, range);
        // The node was made at progress 0; it now gets its final size, and the material does the
        // visible growing. A node exists only if m_scene is set, so the pointer can be used here.
        m_scene->SetNodeMatrix(model, &full);
        StartAnimation(model);
        model->SetLeavesDefaultColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    m_waves.push_back(wave);
}

void CScannerWaves::Update()
{
    const uint32_t now = Now();
    for (size_t i = 0; i < m_waves.size();) {
        // Strictly less: a wave whose expiry equals the current time survives this call. After an
        // erase the index stays, since the next wave has moved into its place.
        if (m_waves[i].expiry < now) {
            DeleteNode(m_waves[i].node);
            m_waves.erase(m_waves.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}

void CScannerWaves::RebuildNodes()
{
    for (SScannerWave& w : m_waves) {
        DeleteNode(w.node);
        // With 30 ticks in total and 12 left the progress is 18 / 30 = 0.6. A total of zero counts
        // as fully grown and avoids the division.
        const float progress =
            w.ticksTotal > 0 ? std::clamp(float(w.ticksTotal - w.ticksLeft) / float(w.ticksTotal), 0.0f, 1.0f) : 1.0f;
        w.node = CreateWaveNode(w.pos, progress, w.range);
    }
}

void CScannerWaves::Clear()
{
    for (SScannerWave& w : m_waves)
        DeleteNode(w.node);
    m_waves.clear();
}
