/*
 * Builds a fake animation layer that leaves a trail a test can read. The factory gives each
 * subject and planner away as an owning pointer and keeps a raw one, so a test can look at an
 * object the soldier owns. The destructors count into a shared AnimLog that outlives the objects,
 * which is how a test learns that a raw pointer has gone stale. That log lives inside the factory,
 * so what the factory made has to be destroyed before it.
 */
#pragma once

// Stand-ins for the character animation layer: subjects that record what the soldier asks of them
// and answer from fields the test sets, planners that count their activations, and a factory that
// makes them and keeps track of what it made. A fixture installs the factory for its tests.

#include "game/items/UnitAnimation.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace animtest {

struct AnimLog
{
    int subjectsDeleted = 0;
    int plannersDeleted = 0;
};

class FakePlanner : public IAnimPlanner
{
public:
    FakePlanner(EAnimPlannerKind plannerKind, IAnimSubject* boundTo, AnimLog* counts)
        : kind(plannerKind), subject(boundTo), log(counts)
    {
    }
    ~FakePlanner() override
    {
        if (log)
            ++log->plannersDeleted;
    }
    void SetTarget(const Vector3& point) override
    {
        // The flag is kept beside the point because the origin is both the initial value and a
        // valid target.
        target = point;
        hasTarget = true;
    }
    // The scripted-figure operations are written down as lines, the way a test reads them back.
    void Place(const Vector3& position, const Vector3& direction) override
    {
        calls.push_back("place " + Text(position) + " " + Text(direction));
    }
    float GetHeading() const override { return heading; }
    void TurnTo(int time, const Vector3& position, const Vector3& direction, int duration) override
    {
        calls.push_back("turn " + std::to_string(time) + " " + Text(position) + " " + Text(direction) + " " +
                        std::to_string(duration));
    }
    void WalkTo(int time, const Vector3& goal, float speed, const Vector3* further) override
    {
        // A missing second goal is written as "-", so it cannot be mistaken for a point at the
        // origin: a walk at time 100 to (1, 0, 2) with speed 1.5 reads "walk 100 (1 0 2) 1.5 -".
        calls.push_back("walk " + std::to_string(time) + " " + Text(goal) + " " + Text(speed) + " " +
                        (further ? Text(*further) : std::string("-")));
    }
    void UpdateTo(int time) override { calls.push_back("update " + std::to_string(time)); }
    void PlayNumbered(int time, int n, bool action) override
    {
        // The action flag picks the first word, so PlayNumbered(100, 2, true) gives "action 100 2"
        // and with false "idle 100 2".
        calls.push_back(std::string(action ? "action " : "idle ") + std::to_string(time) + " " + std::to_string(n));
    }
    void PlayForDuration(int time, int milliseconds) override
    {
        calls.push_back("for " + std::to_string(time) + " " + std::to_string(milliseconds));
    }
    void StartTalk(int time) override { calls.push_back("talk " + std::to_string(time)); }
    void EndTalk(int time) override { calls.push_back("end talk " + std::to_string(time)); }
    void StopAt(int time) override { calls.push_back("stop " + std::to_string(time)); }
    void LookAt(const Vector3& point, float weight) override
    {
        calls.push_back("look " + Text(point) + " " + Text(weight));
    }

    static std::string Text(float value)
    {
        char text[32];
        // %g drops trailing zeros and keeps six significant digits: 1.0f becomes "1" and 0.5f
        // "0.5". Expected lines in tests have to be written in that form.
        std::snprintf(text, sizeof text, "%g", double(value));
        return text;
    }
    static std::string Text(const Vector3& v) { return "(" + Text(v.x) + " " + Text(v.y) + " " + Text(v.z) + ")"; }

    EAnimPlannerKind kind;
    IAnimSubject* subject;
    AnimLog* log;
    Vector3 target{0.0f, 0.0f, 0.0f};
    bool hasTarget = false;
    // Both counters are raised by FakeSubject::SetPlanner; the planner does not count for itself.
    int activations = 0;
    int deactivations = 0;
    float heading = 0.0f;             // what GetHeading answers
    std::vector<std::string> calls;   // the scripted-figure operations, in order
};

class FakeSubject : public IAnimSubject
{
public:
    FakeSubject(EAnimSubjectKind subjectKind, std::string skeletonFile, AnimLog* counts)
        : kind(subjectKind), skeleton(std::move(skeletonFile)), log(counts)
    {
        // The root matrix is independent of the position field; a test that moves the subject sets
        // both if both are read.
        root.MakeTranslation(0.0f, 0.0f, 0.0f);
    }
    ~FakeSubject() override
    {
        if (log)
            ++log->subjectsDeleted;
    }

    void AdvanceTo(int time, bool force) override { advances.emplace_back(time, force); }
    void RequestReset() override { ++resets; }
    // The end time itself is excluded: with animatingUntil at 100, time 99 is animating and 100 is
    // not. The second argument has no effect.
    bool IsAnimating(int time, bool) override { return time < animatingUntil; }
    bool TakePendingChanges() override
    {
        // Reading consumes the flag, so a second call answers false until the test sets pending
        // again.
        const bool had = pending;
        pending = false;
        return had;
    }
    void SetPlanner(IAnimPlanner* planner, bool silent) override
    {
        // Setting the planner that is already active counts nothing, so the counters show real
        // changes.
        if (planner == active)
            return;
        // A silent change swaps the pointer without touching the counters. Otherwise the outgoing
        // planner is written to, so it must still be alive at this point. The casts hold because
        // the factory here makes FakePlanners, and a null planner stays null through them.
        if (!silent) {
            if (auto* old = static_cast<FakePlanner*>(active))
                ++old->deactivations;
            if (auto* now = static_cast<FakePlanner*>(planner))
                ++now->activations;
        }
        active = planner;
    }
    IAnimPlanner* GetPlanner() const override { return active; }
    BasicSkeleton* GetAnimatedModel() override { return nullptr; }
    Matrix4 GetRootMatrix() const override { return root; }
    Vector3 GetPosition() const override { return position; }
    Vector3 GetSpeechPosition() const override { return position; }
    int FindJoint(const char* name) const override
    {
        // A null name is looked up as an empty one, because a std::string may not be built from
        // null. An unknown name gives -1.
        const auto found = joints.find(name ? name : "");
        return found == joints.end() ? -1 : found->second;
    }
    bool GetJointWorldMatrix(int joint, Matrix4& out) const override
    {
        const auto found = jointMatrices.find(joint);
        // On failure out keeps what the caller had in it. A joint has a matrix once the test or
        // SetJointWorldMatrix has stored one, whether or not its name is in joints.
        if (found == jointMatrices.end())
            return false;
        out = found->second;
        return true;
    }
    void SetJointWorldMatrix(int joint, const Matrix4& matrix) override { jointMatrices[joint] = matrix; }
    void RecomputeJoint(int joint) override { recomputed.push_back(joint); }
    void RecomputeJointsBelow(int joint) override { recomputedBelow.push_back(joint); }

    EAnimSubjectKind kind;
    std::string skeleton;
    AnimLog* log;
    std::vector<std::pair<int, bool>> advances;
    int resets = 0;
    int animatingUntil = 0;   // IsAnimating answers true before this time
    bool pending = false;
    IAnimPlanner* active = nullptr;
    Matrix4 root;
    Vector3 position{0.0f, 0.0f, 0.0f};
    std::map<std::string, int> joints;
    std::map<int, Matrix4> jointMatrices;
    std::vector<int> recomputed;
    std::vector<int> recomputedBelow;
};

// Joints of a humanoid skeleton as the soldier and the face look them up.
inline void AddHumanoidJoints(FakeSubject& subject)
{
    // The assignment replaces the whole map, so joints a test adds itself have to be added
    // afterwards.
    subject.joints = {{"Bip01 Spine2", 3}, {"Bip01 Head", 5}};
}

inline void AddFaceJoints(FakeSubject& subject)
{
    // The two shared names have other indices than on the body (the head is 1 here and 5 there),
    // so an index looked up on one skeleton is wrong on the other.
    subject.joints = {{"Bip01 Spine2", 0}, {"Bip01 Head", 1}, {"bone-krk", 2}, {"bone-hlava", 3}};
}

class FakeAnimation : public IUnitAnimation
{
public:
    std::unique_ptr<IAnimSubject> CreateSubject(EAnimSubjectKind kind, CStratUnit& unit,
                                                const char* skeletonFile) override
    {
        // Recorded before the failure check, so a refused request is seen too, and units can be
        // longer than subjects.
        units.push_back(&unit);
        if (failSubjects)
            return nullptr;
        auto subject = std::make_unique<FakeSubject>(kind, skeletonFile ? skeletonFile : "", &log);
        if (kind == EAnimSubjectKind::Head)
            AddFaceJoints(*subject);
        else
            AddHumanoidJoints(*subject);
        // The caller becomes the owner; this pointer is for looking and dangles once the caller
        // drops the subject.
        subjects.push_back(subject.get());
        return subject;
    }
    std::unique_ptr<IAnimPlanner> CreatePlanner(EAnimPlannerKind kind, IAnimSubject& subject) override
    {
        auto planner = std::make_unique<FakePlanner>(kind, &subject, &log);
        planners.push_back(planner.get());
        return planner;
    }

    AnimLog log;
    bool failSubjects = false;
    std::vector<CStratUnit*> units;   // the unit of each subject asked for
    std::vector<FakeSubject*> subjects;   // as made; some may be gone
    std::vector<FakePlanner*> planners;
};

// Installs a factory for the lifetime of the object.
class ScopedAnimation
{
public:
    // The member is fully built before this body runs, so the installed address is valid. It
    // points into this object, which is why copying is forbidden.
    ScopedAnimation() { SetUnitAnimation(&animation); }
    // Leaves no factory installed instead of restoring an earlier one, so two of these should not
    // overlap.
    ~ScopedAnimation() { SetUnitAnimation(nullptr); }
    ScopedAnimation(const ScopedAnimation&) = delete;
    ScopedAnimation& operator=(const ScopedAnimation&) = delete;

    FakeAnimation animation;
};

}   // namespace animtest
