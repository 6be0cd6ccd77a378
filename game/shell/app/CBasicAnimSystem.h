#pragma once

// The process's one animation system: the game's owner of the animation library. Made by the game
// root before the configuration database and destroyed after both game layers (and, when none
// exists, by the tactical animation layer). Making it reads "Tactical/Anims/AnimParams.txt" (a
// missing file is a reported failure: the game stops with exit code 66), keeps the seven humanoid
// body and head skeleton types loaded, makes the character physics system when asked and looks up
// the twelve parameter indices the subjects and planners use. Main thread only.

#include <cstdint>

class CAnimPhysSystem;
class CAnimSystem;
class CSkeletonType;
class PhysicsScene;

struct SHumanoidSkeletonTypes
{
    // man, woman, cyborg, head of a man, of a woman, of a cyborg, of a psionic
    CSkeletonType* types[7] = {};
};

class CBasicAnimSystem
{
public:
    // The character physics is made through these hooks: CAnimPhysSystem unless others are
    // installed (all null: no physics).
    struct PhysicsHooks
    {
        CAnimPhysSystem* (*create)() = nullptr;
        void (*destroy)(CAnimPhysSystem* physics) = nullptr;
        // Replaces the physics system's scene collider; a null scene leaves it without one.
        void (*setCollisionScene)(CAnimPhysSystem* physics, PhysicsScene* scene) = nullptr;
    };
    static void SetPhysicsHooks(const PhysicsHooks& hooks);

    // Where loading progress goes: (step, count, text key). The game's loading screen by default.
    using ProgressSink = void (*)(int step, int count, const char* textKey);
    static void SetProgressSink(ProgressSink sink);

    // Destroys the system there is, then makes a new one.
    static void Create(bool withPhysics);
    // Destroys the system there is; nothing without one.
    static void Destroy();
    static CBasicAnimSystem* Get() { return Instance; }

    explicit CBasicAnimSystem(bool withPhysics);
    virtual ~CBasicAnimSystem();
    CBasicAnimSystem(const CBasicAnimSystem&) = delete;
    CBasicAnimSystem& operator=(const CBasicAnimSystem&) = delete;

    void SetCollisionScene(PhysicsScene* scene);   // nothing without a physics system
    void ReleaseSkeletonTypes();
    void LoadHumanoidSkeletonTypes();

    CAnimSystem* GetAnimSystem() const { return m_animSystem; }
    CAnimPhysSystem* GetPhysSystem() const { return m_physics; }
    const SHumanoidSkeletonTypes* GetSkeletonTypes() const { return m_skeletonTypes; }

    static inline CBasicAnimSystem* Instance = nullptr;

private:
    SHumanoidSkeletonTypes* m_skeletonTypes = nullptr;   // owned
    CAnimSystem* m_animSystem = nullptr;                 // owned
    CAnimPhysSystem* m_physics = nullptr;                // owned, may be null
};

// Positions in the animation parameter list, -1 when the list has no parameter of that name.
namespace AnimParamIndex {
extern int WEAPON_TYPE;
extern int WEAPON_MODE;
extern int WEAPON_DIRECTION;
extern int WEAPON_HEIGHT;
extern int DAMAGE;
extern int ARMOR;
extern int IDLE_TYPE;
extern int LADDER_DIRECTION;
extern int STANCE;
extern int LOCATION;
extern int TARGET_HEIGHT;
extern int TYPE;
}
