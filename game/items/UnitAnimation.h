#pragma once

// What soldiers and their model parts ask of the character animation layer: animation subjects
// (a skeleton posed over time) and the planners that drive them. The animation layer sits above the
// item and strategic code, so it installs one factory for its lifetime (SetUnitAnimation); without
// one no subject or planner is made and the models stay in their rest pose. Subjects and planners
// are owned by whoever asked for them; a subject only points to its active planner. Main thread.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <memory>

class BasicSkeleton;
class CStratUnit;

class IAnimPlanner
{
public:
    virtual ~IAnimPlanner() = default;
    // The point the planner turns the subject towards (the display point of a screen, a target).
    virtual void SetTarget(const Vector3& target) { (void)target; }

    // A scripted figure on a scene. Positions and directions are in the scene's coordinates,
    // headings in degrees (0 towards -y, 90 towards +x), times in milliseconds of the application
    // clock. A planner that cannot do one of these ignores it.
    // Stands the subject at the position, facing the direction.
    virtual void Place(const Vector3& position, const Vector3& direction) { (void)position, (void)direction; }
    virtual float GetHeading() const { return 0.0f; }
    // Turns on the spot to the position and direction over the duration.
    virtual void TurnTo(int time, const Vector3& position, const Vector3& direction, int duration)
    {
        (void)time, (void)position, (void)direction, (void)duration;
    }
    // Walks (or runs, by the speed) to the target; further (null: none) is where it goes on to.
    virtual void WalkTo(int time, const Vector3& target, float speed, const Vector3* further)
    {
        (void)time, (void)target, (void)speed, (void)further;
    }
    virtual void UpdateTo(int time) { (void)time; }
    // The subject's numbered idle (action false) or action animation n (0-based) from the time.
    virtual void PlayNumbered(int time, int n, bool action) { (void)time, (void)n, (void)action; }
    // The manipulation, or while talking the talking gesture, for the duration.
    virtual void PlayForDuration(int time, int milliseconds) { (void)time, (void)milliseconds; }
    virtual void StartTalk(int time) { (void)time; }
    virtual void EndTalk(int time) { (void)time; }
    virtual void StopAt(int time) { (void)time; }   // stops every animation request
    // The head tracks the point with the weight 0..1 (0: the animation's own head).
    virtual void LookAt(const Vector3& point, float weight) { (void)point, (void)weight; }
};

class IAnimSubject
{
public:
    virtual ~IAnimSubject() = default;

    // Advances the pose to the time (ms); force re-evaluates it even at the same time.
    virtual void AdvanceTo(int time, bool force) = 0;
    virtual void RequestReset() = 0;
    // True while any request of the subject ends after the time.
    virtual bool IsAnimating(int time, bool withPhysics) = 0;
    // Whether any animation channel changed since the last call; clears those marks.
    virtual bool TakePendingChanges() = 0;
    // Makes the planner (not owned; null: none) the active one. Nothing when it already is;
    // otherwise, unless silent, the old one is deactivated and the new one activated.
    virtual void SetPlanner(IAnimPlanner* planner, bool silent) = 0;
    virtual IAnimPlanner* GetPlanner() const = 0;

    // The animated model the scene nodes bind to; null when it has none.
    virtual BasicSkeleton* GetAnimatedModel() = 0;
    virtual Matrix4 GetRootMatrix() const = 0;
    virtual Vector3 GetPosition() const = 0;
    virtual Vector3 GetSpeechPosition() const = 0;

    // Skeleton joints of the pose: the index of a joint by name (-1 none), its world matrix (false
    // for a bad index), setting one, and evaluating a joint again from its parent.
    virtual int FindJoint(const char* name) const = 0;
    virtual bool GetJointWorldMatrix(int joint, Matrix4& out) const = 0;
    virtual void SetJointWorldMatrix(int joint, const Matrix4& matrix) = 0;
    virtual void RecomputeJoint(int joint) = 0;
    // Every joint below the joint, in tree order, from their parents.
    virtual void RecomputeJointsBelow(int joint) = 0;
};

// The subject kinds a soldier is animated with, and the planners it gives them.
enum class EAnimSubjectKind { Humanoid, NonHumanoid, Head };
enum class EAnimPlannerKind { Humanoid, NonHumanoid, Display, Head };

class IUnitAnimation
{
public:
    virtual ~IUnitAnimation() = default;
    // A subject of the kind for the unit (its race, sub-race and step length choose the folders and
    // step lengths) on the skeleton file; null when it cannot be made.
    virtual std::unique_ptr<IAnimSubject> CreateSubject(EAnimSubjectKind kind, CStratUnit& unit,
                                                        const char* skeletonFile) = 0;
    // A planner of the kind bound to the subject; null when it cannot be made.
    virtual std::unique_ptr<IAnimPlanner> CreatePlanner(EAnimPlannerKind kind, IAnimSubject& subject) = 0;
};

// Not owned; null removes it.
void SetUnitAnimation(IUnitAnimation* animation);
IUnitAnimation* GetUnitAnimation();
