// The still poses a unit is shown in where its queues do not run (a body on an equipment screen):
// the humanoid stands in the middle of its standing stance with, when it carries a weapon, the
// carry pose laid over the upper body; a creature takes its stance (or idle, or moving) pose. The
// poses are built once and kept until the next build or the release; showing them places the
// skeleton at the origin of its own space, facing the viewer, and lets the unit hang its items
// on the posed bones again.

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"
#include "game/strat/people/CStratUnit.h"

#include <memory>

namespace {

// The folder's pose for the parameters at the relative time; null when the folder is missing or
// takes none of its animations for them.
std::unique_ptr<CFrame> SampleFolderPose(CSubject* subject, CAnimType* folder, const CAnimParamValues& params,
                                         float relativeTime)
{
    CSkeletonType* type = subject ? subject->GetSkeletonType() : nullptr;
    if (!type || !folder || !type->GetSkeleton())
        return nullptr;
    CCustomAnimation* built = new CCustomAnimation(type->GetAnimCache(), 2);
    std::unique_ptr<CCustomAnimation> owned(built);
    if (!folder->BuildCustomAnimation(params, built, false))
        return nullptr;
    if (built != owned.get())
        owned.reset(built);
    auto pose = std::make_unique<CFrame>(type->GetSkeleton());
    owned->Sample(relativeTime, pose.get());
    return pose;
}

CAnimType* FirstFolder(const CSubject* subject, std::initializer_list<const char*> names)
{
    const CSkeletonType* type = subject ? subject->GetSkeletonType() : nullptr;
    if (!type)
        return nullptr;
    for (const char* name : names)
        if (CAnimType* folder = type->FindAnimType(name))
            return folder;
    return nullptr;
}

// The skeleton instance at the origin of its own space, turned by the heading (degrees) and lifted
// out of every scene by the reference position, with its matrices brought up to date.
void PlaceStaticSkeleton(CAnimSkeleton& pose, const Vector3& reference, float heading)
{
    pose.rootOffset = Vector3(0, 0, 0);
    pose.heading = 0.0f;
    pose.position = reference;
    pose.SetAngle(HeadingToRadians(heading));
    pose.UpdatePose(true, true);
}

void ReattachUnitItems(CAnimSubject* owner)
{
    auto* unitSubject = dynamic_cast<CUnitAnimSubject*>(owner);
    if (CStratUnit* unit = unitSubject ? unitSubject->GetUnit() : nullptr)
        unit->UpdateHandModels();
}

} // namespace

// --- humanoid ---------------------------------------------------------------------------------------

void TactHumanoidAnimPlanner::BuildStancePose()
{
    m_stancePose.reset();
    m_carryPose.reset();
    const SubjectParams& ids = SubjectParams::Get();
    CAnimParamValues params;
    SetAnimParamInt(params, ids.LEG, 0);
    SetAnimParamFloat(params, ids.STEP_HEIGHT, 0.0f);
    m_stancePose = SampleFolderPose(m_subject, FirstFolder(m_subject, {"StanceStand/", "StanceStandMil/"}), params,
                                    0.5f);
    const int weaponClass = CarriedWeaponClass();
    if (weaponClass == 0)
        return;
    CAnimParamValues carry(params);
    SetAnimParamInt(carry, ids.WEAPON_TYPE, weaponClass);
    SetAnimParamInt(carry, ids.WEAPON_MODE, 0);
    m_carryPose = SampleFolderPose(
        m_subject, FirstFolder(m_subject, {"StanceStandCivCarry/", "StanceStandMilCarry/"}), carry, 0.5f);
}

void TactHumanoidAnimPlanner::ShowStaticPose()
{
    BuildStancePose();
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose)
        return;
    if (m_stancePose)
        m_stancePose->ApplyToPose(*pose);
    if (m_carryPose) {
        CSkeletonMask* mask = m_humanoidSubject ? m_humanoidSubject->upperBodyMask : nullptr;
        if (mask)
            m_carryPose->ApplyWeighted(*pose, *mask);
        else
            m_carryPose->ApplyToPose(*pose);
    }
    PlaceStaticSkeleton(*pose, Vector3(0.0f, 0.0f, -100000.0f), 180.0f);
    ReattachUnitItems(m_owner);
}

void TactHumanoidAnimPlanner::ReleaseStaticPose()
{
    m_stancePose.reset();
    m_carryPose.reset();
    ReattachUnitItems(m_owner);
}

// --- creature ---------------------------------------------------------------------------------------

void TactNonHumanoidAnimPlanner::ShowStaticPose()
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose)
        return;
    if (!m_staticPose) {
        const SubjectParams& ids = SubjectParams::Get();
        CAnimParamValues params;
        SetAnimParamInt(params, ids.LEG, 0);
        SetAnimParamFloat(params, ids.STEP_HEIGHT, 0.0f);
        using N = CNonHumanoidAnimSubject;
        CAnimType* folder = Folder(N::STANCE);
        if (!folder)
            folder = Folder(N::IDLE);
        if (!folder)
            folder = Folder(N::MOVE);
        m_staticPose = SampleFolderPose(m_subject, folder, params, 0.0f);
    }
    if (m_staticPose)
        m_staticPose->ApplyToPose(*pose);
    PlaceStaticSkeleton(*pose, Vector3(0.0f, -80.0f, -100050.0f), 135.0f);
    ReattachUnitItems(m_owner);
}

void TactNonHumanoidAnimPlanner::ReleaseStaticPose()
{
    ReattachUnitItems(m_owner);
}
