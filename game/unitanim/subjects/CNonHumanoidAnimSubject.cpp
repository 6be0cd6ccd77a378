#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"

#include "game/unitanim/planners/AnimRecords.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CStratUnit.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* NON_HUMANOID_FOLDERS[CNonHumanoidAnimSubject::FOLDER_COUNT] = {
    "Stance/", "Move/", "StanceCarry/", "FireTrans/", "FireAim/", "FireShot/", "Turn/",
    "Attack/", "Idle/", "Death/", "Equip/", "Ladder/", "LadderApproachExit/", "StandUp/"};
constexpr const char* HEAD_FOLDERS[CHeadAnimSubject::FOLDER_COUNT] = {"Speech/", "Acknowledgement/", "Idle/"};
constexpr const char* ITEM_FOLDERS[CItemAnimSubject::FOLDER_COUNT] = {"FireTrans/", "FireAim/", "FireShot/", "Fire/",
                                                                      "Activate/"};

template <size_t N>
void LookUpFolders(const CSkeletonType* type, const char* const (&names)[N], CAnimType* (&folders)[N])
{
    for (size_t i = 0; i < N; ++i)
        folders[i] = type ? type->FindAnimType(names[i]) : nullptr;
}

// Binds the subject to the type the path names; reports a type the path names but nobody has.
bool BindSkeleton(CSubject& subject, const char* path, bool modelSpace)
{
    std::string name;
    if (!SkeletonTypeNameFromPath(path, name))
        return false;
    subject.SetSkeletonType(name.c_str(), modelSpace);
    if (!subject.GetSkeletonType()) {
        OLK_REPORT("Cannot find skeleton type \"%s\"!\n", name.c_str());
        return false;
    }
    subject.GetSkeletonType()->Prepare();
    return true;
}

void AlwaysReturn(CSubject& subject, int count)
{
    for (int i = 0; i < count && i < subject.GetQueueCount(); ++i)
        subject.GetQueue(i)->alwaysReturn = true;
}

} // namespace

// ---- CNonHumanoidAnimSubject

CNonHumanoidAnimSubject::CNonHumanoidAnimSubject() : CUnitAnimSubject(nullptr, nullptr)
{
    m_subject = new CSubject();
}

CNonHumanoidAnimSubject::CNonHumanoidAnimSubject(CStratUnit* unit, CAnimPlanner* planner)
    : CUnitAnimSubject(unit, planner)
{
    m_subject = new CSubject();
    InitFromUnit(unit);
    RebuildImpactMonitor();
    m_subject->InitQueues(2);
    AlwaysReturn(*m_subject, 2);
}

CNonHumanoidAnimSubject::~CNonHumanoidAnimSubject()
{
    m_impactMonitor.reset();
    delete m_subject;
    m_subject = nullptr;
}

void CNonHumanoidAnimSubject::RecreateSubject()
{
    delete m_subject;
    m_subject = new CSubject();
}

void CNonHumanoidAnimSubject::ClearKind()
{
    hoverHeight = 0.0f;
    groundTilt = specialTilt = staticBody = false;
    specialTiltMask = upperBodyMask = nullptr;
}

void CNonHumanoidAnimSubject::InitFromUnit(CStratUnit* unit)
{
    m_unit = unit;
    if (!unit || !m_subject || !unit->character)
        return;
    olk::CAString path;
    if (!unit->GetSkeletonName(path) || strcasecmp(path.c_str(), "tactical/anims/no_skel.txt") == 0)
        return;
    if (!BindSkeleton(*m_subject, path.c_str(), true))
        return;
    FillFolders();
    ApplyKindSettings();
}

void CNonHumanoidAnimSubject::RebindToUnit(CStratUnit* unit)
{
    m_unit = unit;
    if (m_subject && m_subject->GetSkeletonType()) {
        FillFolders();
        ApplyKindSettings();
        RebuildImpactMonitor();
    }
}

void CNonHumanoidAnimSubject::FillFolders()
{
    std::fill(std::begin(m_folders), std::end(m_folders), nullptr);
    ClearKind();
    if (!m_subject || !m_subject->GetPose())
        return;
    LookUpFolders(m_subject->GetSkeletonType(), NON_HUMANOID_FOLDERS, m_folders);
}

void CNonHumanoidAnimSubject::ApplyKindSettings()
{
    hoverHeight = 5.0f;
    groundTilt = specialTilt = staticBody = false;
    specialTiltMask = upperBodyMask = nullptr;
    const CSkeletonType* type = m_subject ? m_subject->GetSkeletonType() : nullptr;
    if (!m_unit || !type)
        return;
    switch (UnitSubraceKind(m_unit)) {
    case 13:
        hoverHeight = 0.0f;
        groundTilt = true;
        break;
    case 18:
        specialTilt = true;
        specialTiltMask = type->FindMask("ChapadlaMask");
        break;
    case 20: case 23: case 24: case 26:
        groundTilt = true;
        break;
    case 22:
        groundTilt = true;
        transitionFlag = false;
        break;
    case 27: case 28:
        groundTilt = true;
        staticBody = true;
        upperBodyMask = type->FindMask("UpperBodyMask");
        break;
    case 29: case 30: case 31:
        hoverHeight = 0.0f;
        groundTilt = true;
        upperBodyMask = type->FindMask("UpperBodyMask");
        break;
    case 9: case 11: case 12: case 14: case 15: case 21: case 25:
        hoverHeight = 0.0f;
        break;
    default:
        break;
    }
}

void CNonHumanoidAnimSubject::GetReferenceMatrix(Matrix4& out) const
{
    Matrix4 world = MATRIX4_IDENTITY;
    GetWorldMatrix(world);
    if (world.GetAffineInverse(out) != 0)
        out = MATRIX4_IDENTITY;
    out.SetTranslation(0.0f, 0.0f, 0.0f);
}

CAnimRequest* CNonHumanoidAnimSubject::AddStandUpRequest(int typeValue, const Vector3& start, float heading,
                                                         const AnimPos* target, uint32_t startTime,
                                                         uint32_t duration)
{
    CAnimType* folder = m_folders[STAND_UP];
    CSkeletonType* type = m_subject ? m_subject->GetSkeletonType() : nullptr;
    if (!type || !folder || !target)
        return nullptr;
    CAnimParamValues values;
    SetAnimParamInt(values, SubjectParams::Get().TYPE, typeValue);
    CAnimRequest* request = CreateRequest(ChooseAnimation(folder, values, 2), false, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    request->hasStartEndRotation = true;
    request->startRotation.FromAxisAngle(Vector3(0, 0, 1), FoldRadians(heading));
    request->endRotation = target->rotB;
    if (target->aMask) {
        auto modifier = std::make_unique<CRotAnimModifier>();
        modifier->startRotation = Quaternion(0, 0, 0, 1);
        modifier->endRotation = target->aRot;
        modifier->animateRotation = true;
        modifier->mask = target->aMask;
        modifier->maskName = target->aMask->name;
        request->AddModifier(std::move(modifier));
    }
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    request->mask = nullptr;
    Vector3 end(0, 0, 0);
    if (!FitRequestStart(request, 0, start) || !GetRequestBonePosition(request, 0, 1.0f, target->uPos, end))
        return Discard(request);
    request->SetLift(Vector3(end.x - start.x, end.y - start.y, end.z - start.z));
    request->start = startTime;
    request->liftStart = 0.0f;
    request->liftEnd = 1.0f;
    request->SetDuration(duration);
    request->blendToPrev = request->blendToNext = 0;
    return QueueOrDiscard(0, request) ? request : nullptr;
}

// ---- CHeadAnimSubject

CHeadAnimSubject::CHeadAnimSubject(CStratUnit* unit, CAnimPlanner* planner) : CAnimSubject(planner)
{
    m_subject = new CSubject();
    InitFromUnit(unit);
    m_subject->InitQueues(1);
    AlwaysReturn(*m_subject, 1);
}

CHeadAnimSubject::~CHeadAnimSubject()
{
    delete m_subject;
    m_subject = nullptr;
}

void CHeadAnimSubject::InitFromUnit(CStratUnit* unit)
{
    olk::CAString path;
    if (!unit || !m_subject || !unit->GetHeadSubjectFile(path))
        return;
    if (!BindSkeleton(*m_subject, path.c_str(), true))
        return;
    LookUpFolders(m_subject->GetSkeletonType(), HEAD_FOLDERS, m_folders);
}

// ---- CItemAnimSubject

CItemAnimSubject::CItemAnimSubject(CItem* item, CAnimPlanner* planner) : CAnimSubject(planner), m_item(item)
{
    LoadSkeleton();
    FillFolders();
    if (m_subject) {
        m_subject->InitQueues(1);
        AlwaysReturn(*m_subject, 1);
    }
}

CItemAnimSubject::~CItemAnimSubject()
{
    delete m_subject;
    m_subject = nullptr;
}

void CItemAnimSubject::LoadSkeleton()
{
    const Equipment* record = m_item ? m_item->GetRecord() : nullptr;
    if (!record || !record->hasSkeleton)
        return;
    if (!m_subject)
        m_subject = new CSubject();
    std::string name;
    if (!SkeletonTypeNameFromPath(record->skeleton.c_str(), name))
        return;
    if (!m_subject->GetSkeletonType() || m_subject->GetSkeletonTypeName() != name) {
        m_subject->SetSkeletonType(name.c_str(), false);
        if (!m_subject->GetSkeletonType())
            OLK_REPORT("Cannot find skeleton type \"%s\"!\n", name.c_str());
    }
    if (CSkeletonType* type = m_subject->GetSkeletonType())
        type->Prepare();
}

void CItemAnimSubject::FillFolders()
{
    if (!m_subject)
        return;
    LookUpFolders(m_subject->GetSkeletonType(), ITEM_FOLDERS, m_folders);
}

void CItemAnimSubject::SetPlanner(IItemAnimPlanner* planner)
{
    CAnimSubject::SetPlanner(dynamic_cast<IAnimPlanner*>(planner), false);
}

void CItemAnimSubject::UpdateModel()
{
    Update(lastUpdateTime, true);
}
