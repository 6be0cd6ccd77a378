// Scene time: texture animations and the shader clock run by the whole frame time, particle systems
// by at most 300 ms a frame, and the systems whose particles are bodies of the physics world in
// steps of at most 60 ms, the world stepping with them.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/ParticleInterface.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/physics/ODEPhysics.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int PHYSICS_STEP_MS = 60;
constexpr int MAX_ADVANCE_MS = 300;
// A mask over views 0 and 1; an endless system seen in neither stands still until it is seen
// again.
constexpr unsigned MAIN_AND_SHADOW_VIEWS = 3;

ParticleInterface* SystemOf(SceneNode* node)
{
    if (!(node->GetType() & SceneNode::TYPE_PARTICLE))
        return nullptr;
    return static_cast<SceneParticleNode*>(node)->GetSystem();
}

struct AdvanceWalk
{
    int step;
    int fullTime;
    bool physicsNeeded = false;
    std::vector<SceneNode*> finished;   // in walk order: a node comes before its descendants
};

// Advances ordinary systems during the walk itself and only notes the rest: finished ones are
// collected, since deleting a node here would disturb the walk, and physical ones just raise
// physicsNeeded.
bool AdvanceVisitor(void* argument, SceneNode* node)
{
    ParticleInterface* system = SystemOf(node);
    if (!system)
        return true;
    auto& walk = *static_cast<AdvanceWalk*>(argument);
    if (system->IsFinished()) {
        if (!node->HasFlag(SceneNode::FLAG_KEEP_FINISHED))
            walk.finished.push_back(node);
    } else if (system->IsPhysical()) {
        walk.physicsNeeded = true;
    } else if ((node->GetVisibilityMask() & MAIN_AND_SHADOW_VIEWS) != 0 || system->IsFinite()) {
        system->Advance(system->WantsFullFrameTime() ? walk.fullTime : walk.step);
        // A changed box makes the earlier culling result stale, so all views test the node again.
        if (system->RecomputeBoundingBox())
            node->SetRecullMask(SceneNode::ALL_VIEWS);
    }
    return true;
}

struct PhysicsWalk
{
    int ms;
    bool last;
    bool anyPhysics = false;
    std::vector<SceneNode*> finished;
};

bool PhysicsVisitor(void* argument, SceneNode* node)
{
    ParticleInterface* system = SystemOf(node);
    if (!system)
        return true;
    auto& walk = *static_cast<PhysicsWalk*>(argument);
    if (system->IsFinished()) {
        if (!node->HasFlag(SceneNode::FLAG_KEEP_FINISHED))
            walk.finished.push_back(node);
        return true;
    }
    if (!system->IsPhysical())
        return true;
    walk.anyPhysics = true;
    system->Step(walk.ms, walk.last);
    // Culling happens after the whole advance, so the box is worked out once, in the last step.
    if (walk.last && system->RecomputeBoundingBox())
        node->SetRecullMask(SceneNode::ALL_VIEWS);
    return true;
}

bool SyncVisitor(void*, SceneNode* node)
{
    ParticleInterface* system = SystemOf(node);
    if (system && !system->IsFinished())
        system->SyncFromPhysics();
    return true;
}

// Deepest first, so that a finished node inside another finished one goes before its ancestor.
void DeleteNodes(std::vector<SceneNode*>& nodes)
{
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        (*it)->Detach();
        delete *it;
    }
    nodes.clear();
}

}  // namespace

void UScene::Advance(int milliseconds)
{
    const SceneResources resources = SceneResources::Get();
    if (resources.texAnims)
        resources.texAnims->AdvanceGameTime(float(milliseconds));
    if (resources.programs)
        resources.programs->AdvanceGameTime(uint32_t(milliseconds));

    AdvanceWalk walk;
    // A frame of 1000 ms gives step 300 and fullTime 1000; systems that want the full frame time
    // get the latter.
    walk.step = std::min(milliseconds, MAX_ADVANCE_MS);
    walk.fullTime = milliseconds;
    m_sceneRoot->Walk(&walk, AdvanceVisitor, true);
    // Finished nodes go before the physics steps, which walk the tree again.
    DeleteNodes(walk.finished);
    if (walk.physicsNeeded)
        StepPhysics(walk.step);
}

// Splits t into nearly equal steps and marks just the final one as last. 120 gives two steps of
// 60. 100 gives 50 and 50. For 299, n is 4 and step 59, which leaves 63; that is still too long,
// so the loop runs again and splits it into 31 and 32.
void UScene::StepPhysics(int t)
{
    while (t > PHYSICS_STEP_MS) {
        const int n = t / PHYSICS_STEP_MS;
        if (t % PHYSICS_STEP_MS == 0) {
            for (int i = 0; i < n; ++i)
                PhysicsStep(PHYSICS_STEP_MS, i == n - 1);
            return;
        }
        const int step = t / (n + 1);
        for (int i = 0; i < n; ++i)
            PhysicsStep(step, false);
        t -= n * step;
    }
    PhysicsStep(t, true);
}

// The systems step first, then the world, and SyncVisitor runs last so that it reads the new body
// states. Returns true, without stepping the world, when no unfinished physical system was met. A
// step of 0 ms leaves the world still.
bool UScene::PhysicsStep(int milliseconds, bool last)
{
    PhysicsWalk walk;
    walk.ms = milliseconds;
    walk.last = last;
    m_sceneRoot->Walk(&walk, PhysicsVisitor, true);
    DeleteNodes(walk.finished);
    if (!walk.anyPhysics)
        return true;
    if (milliseconds != 0 && m_physics)
        m_physics->Step(milliseconds);
    m_sceneRoot->Walk(nullptr, SyncVisitor, true);
    return false;
}
