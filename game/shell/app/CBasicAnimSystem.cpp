/*
 * Builds and tears down the one live animation system, and keeps its skeleton types and parameter
 * indices in step with it. Create removes the old instance; the constructor then makes the
 * physics, the library root, the skeleton types and the indices, in that order, because each step
 * uses what came before. The destructor gives the types back while their registry still exists and
 * drops the physics after the library root. The hooks and the progress sink are file-wide, so they
 * have to be installed before Create to take part in construction.
 */
#include "game/shell/app/CBasicAnimSystem.h"

#include "animation/velk/clips/CAnimParams.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/shell/app/CGameApp.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/LogFacility.h"

namespace AnimParamIndex {
int WEAPON_TYPE = -1;
int WEAPON_MODE = -1;
int WEAPON_DIRECTION = -1;
int WEAPON_HEIGHT = -1;
int DAMAGE = -1;
int ARMOR = -1;
int IDLE_TYPE = -1;
int LADDER_DIRECTION = -1;
int STANCE = -1;
int LOCATION = -1;
int TARGET_HEIGHT = -1;
int TYPE = -1;
}

namespace {

// The animation system's own character physics: ragdolls that collide with the mission scene.
CAnimPhysSystem* MakeAnimPhysics()
{
    return new CAnimPhysSystem();
}
void DestroyAnimPhysics(CAnimPhysSystem* physics)
{
    delete physics;
}
void SetAnimPhysicsScene(CAnimPhysSystem* physics, PhysicsScene* scene)
{
    physics->SetCollisionScene(scene);
}

// The destructor calls whichever destroy hook is installed at that moment, so the hooks may only
// be swapped while no system with physics is alive. A null pointer in the set just skips its step.
CBasicAnimSystem::PhysicsHooks g_physicsHooks{&MakeAnimPhysics, &DestroyAnimPhysics, &SetAnimPhysicsScene};

void ShowOnLoadingScreen(int step, int count, const char* textKey)
{
    BasicApp* app = GetApp();
    // Each cast may fail: without an application, a desktop window or the game as window manager,
    // the progress report is dropped.
    auto* desktop = app ? dynamic_cast<DesktopWnd*>(app->GetMainWnd()) : nullptr;
    if (auto* game = desktop ? dynamic_cast<CGameApp*>(desktop->GetGUIWndManager()) : nullptr)
        game->ShowLoadingProgress(step, count, textKey);
}

CBasicAnimSystem::ProgressSink g_progress = &ShowOnLoadingScreen;

void Progress(int step, int count, const char* textKey)
{
    if (g_progress)
        g_progress(step, count, textKey);
}

struct NamedIndex
{
    const char* name;
    int* index;
};

// The constructor fills the indices from this table and the destructor resets them from it, so a
// new parameter needs its entry here for both.
constexpr NamedIndex PARAM_INDICES[] = {
    {"WEAPON_TYPE", &AnimParamIndex::WEAPON_TYPE},     {"WEAPON_MODE", &AnimParamIndex::WEAPON_MODE},
    {"WEAPON_DIRECTION", &AnimParamIndex::WEAPON_DIRECTION}, {"WEAPON_HEIGHT", &AnimParamIndex::WEAPON_HEIGHT},
    {"DAMAGE", &AnimParamIndex::DAMAGE},               {"ARMOR", &AnimParamIndex::ARMOR},
    {"IDLE_TYPE", &AnimParamIndex::IDLE_TYPE},         {"LADDER_DIRECTION", &AnimParamIndex::LADDER_DIRECTION},
    {"STANCE", &AnimParamIndex::STANCE},               {"LOCATION", &AnimParamIndex::LOCATION},
    {"TARGET_HEIGHT", &AnimParamIndex::TARGET_HEIGHT}, {"TYPE", &AnimParamIndex::TYPE},
};

} // namespace

void CBasicAnimSystem::SetPhysicsHooks(const PhysicsHooks& hooks)
{
    g_physicsHooks = hooks;
}

void CBasicAnimSystem::SetProgressSink(ProgressSink sink)
{
    g_progress = sink;
}

void CBasicAnimSystem::Create(bool withPhysics)
{
    // The old system has to go first: the constructor overwrites Instance, and the old object
    // would then be out of reach.
    Destroy();
    // The constructor makes itself the instance before it loads anything.
    new CBasicAnimSystem(withPhysics);
}

void CBasicAnimSystem::Destroy()
{
    delete Instance;
    Instance = nullptr;
}

CBasicAnimSystem::CBasicAnimSystem(bool withPhysics)
{
    Instance = this;
    // Made before the library root, whose Init takes the pointer. It stays null when physics is
    // not wanted or no create hook is set.
    if (withPhysics && g_physicsHooks.create)
        m_physics = g_physicsHooks.create();
    m_animSystem = new CAnimSystem();
    if (m_animSystem->Init("Tactical/Anims/", "AnimParams.txt", false, m_physics) == -1)
        OLK_REPORT("CBasicAnimSystem::CBasicAnimSystem - can not initialize Velk animation system!");
    g_animLoadOnDemand = false;
    g_persistPhysicsState = true;
    m_skeletonTypes = new SHumanoidSkeletonTypes();
    LoadHumanoidSkeletonTypes();
    for (const NamedIndex& entry : PARAM_INDICES)
        *entry.index = FindAnimParam(entry.name);
}

CBasicAnimSystem::~CBasicAnimSystem()
{
    // Leaves Instance alone when another system has already taken its place.
    if (Instance == this)
        Instance = nullptr;
    // Needs the registry inside m_animSystem, so it comes before the delete.
    ReleaseSkeletonTypes();
    delete m_animSystem;
    m_animSystem = nullptr;
    if (m_physics && g_physicsHooks.destroy)
        g_physicsHooks.destroy(m_physics);
    m_physics = nullptr;
    delete m_skeletonTypes;
    m_skeletonTypes = nullptr;
    // The parameter list is gone with the library root.
    for (const NamedIndex& entry : PARAM_INDICES)
        *entry.index = -1;
}

void CBasicAnimSystem::SetCollisionScene(PhysicsScene* scene)
{
    if (m_physics && g_physicsHooks.setCollisionScene)
        g_physicsHooks.setCollisionScene(m_physics, scene);
}

void CBasicAnimSystem::ReleaseSkeletonTypes()
{
    if (!m_skeletonTypes)
        return;
    // Without a library root there is no registry to give the types back to; the slots are then
    // only cleared.
    CSkeletonTypeManager* registry = m_animSystem ? m_animSystem->GetSkeletonTypeManager() : nullptr;
    for (CSkeletonType*& type : m_skeletonTypes->types) {
        if (type && registry)
            registry->Release(type);
        type = nullptr;
    }
}

void CBasicAnimSystem::LoadHumanoidSkeletonTypes()
{
    if (!m_skeletonTypes)
        return;
    // Makes a repeated call possible: the types in the slots are given back before the slots are
    // overwritten.
    ReleaseSkeletonTypes();
    CSkeletonTypeManager* registry = m_animSystem ? m_animSystem->GetSkeletonTypeManager() : nullptr;
    CSkeletonType** types = m_skeletonTypes->types;
    auto get = [registry](const char* name) { return registry ? registry->GetSkeletonType(name, true) : nullptr; };
    Progress(0, 2, "ID_LOAD_LOADING_HUMANOID_SKELETONS");
    Progress(1, 2, "ID_LOAD_LOADING_HUMANOID_SKELETONS");
    // Slot numbers carry the meaning: 0 to 2 are bodies and 3 to 6 heads, in the order given at
    // SHumanoidSkeletonTypes. A type that could not be had leaves null, which the Prepare loop
    // skips.
    types[0] = get("ZUNHumanoid/computed.txt");
    types[1] = get("ZUNWoman/computed.txt");
    types[2] = get("Cyborg/computed.txt");
    // The key and counts are the loading screen's as they stand.
    Progress(0, 4, "D_LOAD_LOADING_HUMANOID_HEADS");
    Progress(1, 3, "D_LOAD_LOADING_HUMANOID_HEADS");
    types[3] = get("HeadMan/computed.txt");
    types[4] = get("HeadWoman/computed.txt");
    types[5] = get("HeadCyborg/computed.txt");
    types[6] = get("HeadPsionic/computed.txt");
    for (CSkeletonType* type : m_skeletonTypes->types)
        if (type)
            type->Prepare();
}
