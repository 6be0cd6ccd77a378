/*
 * Places shot marks in the main scene and takes them away again once their time is up. Spawn loads
 * the models if that has not been tried yet, evicts old entries, then records one entry for every
 * node the scene hands back. Tick and EvictOldest both remove through Drop, which deletes the node
 * and its entry together. Start times and age tests share the mission clock read by Now.
 */
#include "game/units/combat/CAfterShotMng.h"

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/ModelManager.h"

CAfterShotMng::CAfterShotMng(CTactGame* game) : CTactMngBase(game)
{
    LoadModels();
}

CAfterShotMng::~CAfterShotMng()
{
    // The marks go first, as their nodes are instances of the models released next.
    RemoveAll();
    ReleaseModels();
}

void CAfterShotMng::RegisterFactory()
{
    CTactGame::SetManagerFactory(TMS_AFTER_SHOT_EFFECT,
                                 [](CTactGame& game) -> CTactMngBase* { return new CAfterShotMng(&game); });
}

bool CAfterShotMng::LoadModels()
{
    if (m_modelsLoaded)
        return true;
    ModelManager* manager = SceneResources::Get().models;
    if (!manager)
        return false;
    ReleaseModels();
    m_models.reserve(10);
    BasicModelBase* model = manager->Load(MODEL_FILE, true);
    if (model)
        m_models.push_back(model);
    // Tried once: a missing file is not looked for again at every shot.
    m_modelsLoaded = true;
    return model != nullptr;
}

void CAfterShotMng::ReleaseModels()
{
    ModelManager* manager = SceneResources::Get().models;
    if (!manager)
        return;
    for (BasicModelBase*& model : m_models)
        manager->ReleaseModel(model, false);
    m_models.clear();
    m_modelsLoaded = false;
}

int32_t CAfterShotMng::Now() const
{
    return m_game ? int32_t(m_game->GetGameTimeMs()) : 0;
}

void CAfterShotMng::Drop(size_t index)
{
    CTactScene* scene = GetMainScene();
    if (scene && m_effects[index].node)
        scene->DeleteNode(m_effects[index].node);
    m_effects.erase(m_effects.begin() + long(index));
}

bool CAfterShotMng::Spawn(int modelIndex, int tag, const Vector3& position, const Vector3& direction, float size,
                          int durationMs)
{
    CTactScene* scene = GetMainScene();
    if (!m_enabled || !m_game || !scene)
        return false;
    if (!m_modelsLoaded)
        LoadModels();
    if (modelIndex < 0 || modelIndex >= int(m_models.size()))
        return false;
    // Runs before placing: with 500 entries one goes, which leaves 499 and room for one more.
    // MAX_EVICTIONS only bounds the loop.
    for (int n = 0; int(m_effects.size()) > MAX_EFFECTS - 1 && n < MAX_EVICTIONS; ++n)
        EvictOldest();
    const int32_t now = Now();
    std::vector<SceneNode*> nodes;
    scene->PlaceModelInstances(nodes, m_models[size_t(modelIndex)], position, direction, size);
    for (SceneNode* node : nodes)
        m_effects.push_back({node, tag, modelIndex, now, durationMs});
    return !nodes.empty();
}

void CAfterShotMng::Tick()
{
    // Held in 64 bits so that start plus duration cannot overflow: 2,147,483,000 + 1,000 is beyond
    // int32_t.
    const int64_t now = Now();
    // The index stays put after a Drop, since erasing moves the next entry into its place.
    for (size_t i = 0; i < m_effects.size();) {
        const SEffect& e = m_effects[i];
        // A loaded game may put the time before a mark's start: such a mark goes too.
        if (now < e.start || now >= int64_t(e.start) + e.duration)
            Drop(i);
        else
            ++i;
    }
}

void CAfterShotMng::EvictOldest()
{
    if (m_effects.empty())
        return;
    size_t oldest = 0;
    for (size_t i = 1; i < m_effects.size(); ++i)
        if (m_effects[i].start < m_effects[oldest].start)
            oldest = i;
    Drop(oldest);
}

void CAfterShotMng::RemoveAll()
{
    // The entries are cleared even when there is no scene to delete their nodes from.
    CTactScene* scene = GetMainScene();
    for (SEffect& e : m_effects)
        if (scene && e.node)
            scene->DeleteNode(e.node);
    m_effects.clear();
}

int CAfterShotMng::GetMemorySize() const
{
    // Counts the reserved room of both vectors, not the models and scene nodes they point to.
    return int(sizeof(*this) + m_effects.capacity() * sizeof(SEffect) + m_models.capacity() * sizeof(void*));
}
