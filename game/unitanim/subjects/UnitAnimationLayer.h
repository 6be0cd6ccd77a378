#pragma once

// The character animation layer's factory of animation subjects for soldiers and their heads, and
// of item subjects. Installing it (with SetUnitAnimation) lets every soldier made from then on get
// an animated body, with the display planners of game/unitanim/planners/display. A skeleton type
// that a unit's data names but nobody has is logged and the subject made without one (it builds
// nothing). Main thread only.

#include "game/items/ItemServices.h"
#include "game/items/UnitAnimation.h"

class CUnitAnimationLayer : public IUnitAnimation
{
public:
    std::unique_ptr<IAnimSubject> CreateSubject(EAnimSubjectKind kind, CStratUnit& unit,
                                                const char* skeletonFile) override;
    std::unique_ptr<IAnimPlanner> CreatePlanner(EAnimPlannerKind kind, IAnimSubject& subject) override;
};

// The layer's one factory made the program's (SetUnitAnimation), and removed again.
void InstallUnitAnimation();
void RemoveUnitAnimation();

// The animation subject of an animated item (its equipment record has a skeleton); false without.
// Its planner plays the item's firing animation.
bool CreateItemAnimSubject(CItem& item, std::unique_ptr<IItemAnimSubject>& subject,
                           std::unique_ptr<IItemAnimPlanner>& planner);
