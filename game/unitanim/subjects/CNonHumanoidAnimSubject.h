#pragma once

// The three smaller animation subjects. CNonHumanoidAnimSubject is the body of every unit whose
// character is not humanoid (aliens, drones, vehicles): fourteen folders and the per-kind settings
// its planner reads (hover height, ground and special tilt, a static body, masks). CHeadAnimSubject
// is a soldier's separate head in the strategic screens (speech, acknowledgements, idle looks).
// CItemAnimSubject moves the parts of an animated item. Each owns its CSubject and takes its
// skeleton type from a path below "tactical/anims/"; a path that is not there gives no type. A
// type the path names but the registry does not have is reported. Main thread only.

#include "game/unitanim/subjects/CAnimSubject.h"
#include "game/items/ItemServices.h"

#include <string>

class CItem;
struct AnimPos;

class CNonHumanoidAnimSubject : public CUnitAnimSubject
{
public:
    enum Folder {
        STANCE, MOVE, STANCE_CARRY, FIRE_TRANS, FIRE_AIM, FIRE_SHOT, TURN, ATTACK, IDLE, DEATH, EQUIP, LADDER,
        LADDER_APPROACH_EXIT, STAND_UP, FOLDER_COUNT
    };

    CNonHumanoidAnimSubject();   // empty, for loading
    CNonHumanoidAnimSubject(CStratUnit* unit, CAnimPlanner* planner);
    ~CNonHumanoidAnimSubject() override;

    void InitFromUnit(CStratUnit* unit) override;
    void GetReferenceMatrix(Matrix4& out) const override;
    void RebindToUnit(CStratUnit* unit);
    void RecreateSubject();
    void FillFolders();
    void ApplyKindSettings();
    // The body getting up from physics into the pose: from start position P at heading h (radians).
    CAnimRequest* AddStandUpRequest(int typeValue, const Vector3& start, float heading, const AnimPos* target,
                                    uint32_t startTime, uint32_t duration);

    CAnimType* GetFolder(int slot) const { return slot >= 0 && slot < FOLDER_COUNT ? m_folders[slot] : nullptr; }

    float hoverHeight = 0.0f;
    bool groundTilt = false;
    bool specialTilt = false;
    bool staticBody = false;
    CSkeletonMask* specialTiltMask = nullptr;
    CSkeletonMask* upperBodyMask = nullptr;

private:
    void ClearKind();
    CAnimType* m_folders[FOLDER_COUNT] = {};
};

class CHeadAnimSubject : public CAnimSubject
{
public:
    enum Folder { SPEECH, ACKNOWLEDGEMENT, IDLE, FOLDER_COUNT };

    CHeadAnimSubject(CStratUnit* unit, CAnimPlanner* planner);
    ~CHeadAnimSubject() override;
    virtual void InitFromUnit(CStratUnit* unit);

    CAnimType* GetFolder(int slot) const { return slot >= 0 && slot < FOLDER_COUNT ? m_folders[slot] : nullptr; }

private:
    CAnimType* m_folders[FOLDER_COUNT] = {};
};

class CItemAnimSubject : public CAnimSubject, public IItemAnimSubject
{
public:
    enum Folder { FIRE_TRANS, FIRE_AIM, FIRE_SHOT, FIRE, ACTIVATE, FOLDER_COUNT };

    CItemAnimSubject(CItem* item, CAnimPlanner* planner);
    ~CItemAnimSubject() override;

    void LoadSkeleton();
    void FillFolders();
    CAnimType* GetFolder(int slot) const { return slot >= 0 && slot < FOLDER_COUNT ? m_folders[slot] : nullptr; }
    CItem* GetItem() const { return m_item; }
    int GetState() const { return m_state; }

    // --- what items see (game/items/ItemServices.h)
    void SetState(int state, bool force) override { m_state = state, m_stateForced = force; }
    void SetPlanner(IItemAnimPlanner* planner) override;
    void SetPlanner(IAnimPlanner* planner, bool silent) override { CAnimSubject::SetPlanner(planner, silent); }
    BasicSkeleton* GetAnimatedModel() override { return CAnimSubject::GetAnimatedModel(); }
    void UpdateModel() override;

private:
    CItem* m_item = nullptr;   // not owned
    CAnimType* m_folders[FOLDER_COUNT] = {};
    int m_state = 0;
    bool m_stateForced = false;
};
