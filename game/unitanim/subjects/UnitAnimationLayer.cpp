#include "game/unitanim/subjects/UnitAnimationLayer.h"

#include "game/unitanim/planners/display/DisplayPlanners.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "olk/LogFacility.h"

namespace {

CUnitAnimationLayer g_layer;

} // namespace

std::unique_ptr<IAnimSubject> CUnitAnimationLayer::CreateSubject(EAnimSubjectKind kind, CStratUnit& unit,
                                                                 const char* skeletonFile)
{
    // The unit's data may name a skeleton type a patch left out: that is logged, never fatal.
    olk::CAssertReturnScope scope;
    (void)skeletonFile;   // the subjects ask the unit for its skeleton paths themselves
    switch (kind) {
    case EAnimSubjectKind::Humanoid: return std::make_unique<CHumanoidAnimSubject>(&unit, nullptr);
    case EAnimSubjectKind::NonHumanoid: return std::make_unique<CNonHumanoidAnimSubject>(&unit, nullptr);
    case EAnimSubjectKind::Head: return std::make_unique<CHeadAnimSubject>(&unit, nullptr);
    }
    return nullptr;
}

std::unique_ptr<IAnimPlanner> CUnitAnimationLayer::CreatePlanner(EAnimPlannerKind kind, IAnimSubject& subject)
{
    return CreateDisplayPlanner(kind, subject);
}

void InstallUnitAnimation()
{
    SetUnitAnimation(&g_layer);
}

void RemoveUnitAnimation()
{
    if (GetUnitAnimation() == &g_layer)
        SetUnitAnimation(nullptr);
}

bool CreateItemAnimSubject(CItem& item, std::unique_ptr<IItemAnimSubject>& subject,
                           std::unique_ptr<IItemAnimPlanner>& planner)
{
    const Equipment* record = item.GetRecord();
    if (!record || !record->hasSkeleton)
        return false;
    olk::CAssertReturnScope scope;
    auto made = std::make_unique<CItemAnimSubject>(&item, nullptr);
    planner = std::make_unique<CItemAnimPlanner>(made.get());
    subject = std::move(made);
    return true;
}
