// The soldier's animation: the body subject with its planners, the head subject of an animated
// head, and the frame update that advances the subject and poses the scene nodes only when the
// pose changed and someone can see it.

#include "game/strat/people/CStratUnit.h"

#include "game/items/CInventory.h"
#include "game/strat/people/CCharacter.h"
#include "libvorrel/scene/game/CSceneObject.h"

// Creates the body's subject from the skeleton and the planners against that subject, then
// installs one planner at a time as a plain pointer that the unit goes on owning. Update advances
// the subject, moves the unit node by the subject's root matrix and hands the time to the models
// only when they need a new pose. The flag poseCurrent remembers a pose skipped while nobody could
// see it, so that a later frame makes it up. The head has a subject and planner of its own,
// advanced separately by UpdateHeadAnimation.
BasicSkeleton* CStratUnit::AnimatedModel() const
{
    return animSubject ? animSubject->GetAnimatedModel() : nullptr;
}

void CStratUnit::CreateAnimSubject()
{
    IUnitAnimation* animation = GetUnitAnimation();
    olk::CAString skeleton;
    // An existing subject is kept, so a changed skeleton takes effect only after the old subject
    // has been released.
    if (animSubject || !animation || !character->GetSkeletonName(skeleton))
        return;
    animSubject = animation->CreateSubject(humanoid ? EAnimSubjectKind::Humanoid : EAnimSubjectKind::NonHumanoid,
                                           *this, skeleton.c_str());
    if (!animSubject)
        return;
    if (humanoid)
        FindPoseBones();
    CreatePlanners();
}

void CStratUnit::CreatePlanners()
{
    IUnitAnimation* animation = GetUnitAnimation();
    if (!animSubject || !animation)
        return;
    if (humanoid) {
        primaryPlanner = animation->CreatePlanner(EAnimPlannerKind::Humanoid, *animSubject);
        displayPlanner = animation->CreatePlanner(EAnimPlannerKind::Display, *animSubject);
    } else {
        // Only humanoids get a display planner; for other units ApplyDisplayPlanner normally hands
        // the subject null.
        primaryPlanner = animation->CreatePlanner(EAnimPlannerKind::NonHumanoid, *animSubject);
    }
}

void CStratUnit::CreateHeadSubject()
{
    IUnitAnimation* animation = GetUnitAnimation();
    olk::CAString file;
    if (headSubject || !animation || !character->HasHead() || headName.IsEmpty() || !GetHeadSubjectFile(file))
        return;
    std::unique_ptr<IAnimSubject> subject = animation->CreateSubject(EAnimSubjectKind::Head, *this, file.c_str());
    if (!subject)
        return;
    headPlanner = animation->CreatePlanner(EAnimPlannerKind::Head, *subject);
    headSubject = std::move(subject);
    // The head's only planner is installed at once, while the body's planners wait for one of the
    // Apply methods.
    headSubject->SetPlanner(headPlanner.get(), false);
}

void CStratUnit::ApplyPrimaryPlanner()
{
    if (animSubject)
        animSubject->SetPlanner(primaryPlanner.get(), false);
}

void CStratUnit::ApplyDisplayPlanner()
{
    if (animSubject)
        animSubject->SetPlanner(displayPlanner.get(), false);
}

void CStratUnit::ApplyAnimPlanner(bool silent)
{
    if (animSubject)
        animSubject->SetPlanner(extraPlanner.get(), silent);
}

void CStratUnit::SetPlannerTarget(float x, float y, float z)
{
    if (primaryPlanner)
        primaryPlanner->SetTarget(Vector3(x, y, z));
}

void CStratUnit::SetAnimSubject(std::unique_ptr<IAnimSubject> subject)
{
    if (subject.get() == animSubject.get())
        return;
    animSubject = std::move(subject);
    // Joint indices belong to one skeleton, so they are looked up again for the new subject; a
    // null subject sets both to -1.
    FindPoseBones();
}

void CStratUnit::FindPoseBones()
{
    if (animSubject && character->HasHead()) {
        headBone = animSubject->FindJoint("Bip01 Head");
        spineBone = animSubject->FindJoint("Bip01 Spine2");
    } else {
        headBone = spineBone = -1;
    }
}

void CStratUnit::SetModelMode(int mode)
{
    if (mode == modelMode)
        return;
    // The face's subject must exist before the rebuild below, where BuildHead attaches the face
    // for mode 1.
    if (mode == 1)
        mimicHead.CreateMimicSubject();
    modelMode = mode;
    AttachToScene(nullptr, scene, 0);
    // The time has not moved, so only force gets past the early return in Update and poses the
    // newly attached head.
    Update(lastAnimTime, true, false, false);
}

void CStratUnit::Update(int time, bool force, bool animating, bool ignoreView)
{
    // A second call for the same time advances nothing and poses only what is outdated or has
    // pending changes. Time 0 is left out because lastAnimTime may be 0 before any update.
    if (time == lastAnimTime && lastAnimTime != 0 && !force) {
        if (!animSubject || (poseCurrent && !animSubject->TakePendingChanges()) || IsBodyHidden() ||
            (!ignoreView && !IsInView()))
            return;
        poseCurrent = true;
        UpdateNodeFromSubjectAt(true, time);
        CounterRotateParticle();
        return;
    }

    // The subject advances even when the unit is out of sight, so only the posing of the models is
    // saved.
    if (animSubject)
        animSubject->AdvanceTo(time, force);
    if (modelMode == 1 && separateHead)
        mimicHead.UpdateAnimation(time, force);
    UpdateHandModels();

    bool withAnimTime = false;
    if (force) {
        withAnimTime = poseCurrent = true;
    } else if (animating ||
               (animSubject && (animSubject->IsAnimating(time, true) || animSubject->TakePendingChanges()))) {
        // Clearing poseCurrent records the skipped pose. If the unit moves unseen at 1000 ms and
        // stands still in view at 1040 ms, the last branch below still poses it once.
        if (IsBodyHidden() || (!ignoreView && !IsInView()))
            withAnimTime = poseCurrent = false;
        else
            withAnimTime = poseCurrent = true;
    } else if (!poseCurrent && !IsBodyHidden() && IsInView()) {
        withAnimTime = poseCurrent = true;
    }
    // The root matrix is written even when withAnimTime is false, so the node keeps following the
    // subject while its models are not posed. The time is passed along because lastAnimTime still
    // holds the previous one here.
    UpdateNodeFromSubjectAt(withAnimTime, time);
    CounterRotateParticle();
    UpdateSpeechPosition();
    lastAnimTime = time;
}

void CStratUnit::UpdateNodeFromSubject(bool withAnimTime)
{
    UpdateNodeFromSubjectAt(withAnimTime, lastAnimTime);
}

void CStratUnit::UpdateNodeFromSubjectAt(bool withAnimTime, int time)
{
    if (!scene || !node)
        return;
    if (animSubject) {
        const Matrix4 root = animSubject->GetRootMatrix();
        scene->SetNodeMatrix(node, &root);
    }
    if (withAnimTime)
        scene->SetNodeAnimTime(node, time);
}

void CStratUnit::UpdateHandModels()
{
    if (inventory)
        inventory->UpdateHandModels();
}

void CStratUnit::UpdateHeadAnimation(int time, bool force)
{
    if (!headSubject)
        return;
    headSubject->AdvanceTo(time, force);
    if (linkedView && (force || headSubject->IsAnimating(time, true)))
        linkedView->RefreshAnimTime(time);
}

void CStratUnit::ResetAnimation()
{
    CModelObject::ResetAnimation();
    mimicHead.ResetAnimation();
    if (headSubject)
        headSubject->RequestReset();
}

void CStratUnit::ReleaseAnimation()
{
    // The subject goes before the planners it points to.
    CModelObject::ReleaseAnimation();
    primaryPlanner.reset();
    displayPlanner.reset();
    // The indices mean nothing without the released subject's skeleton.
    headBone = spineBone = -1;
}

void CStratUnit::ReleaseHeadSubject()
{
    // The subject holds a plain pointer to headPlanner, so it has to go first.
    headSubject.reset();
    headPlanner.reset();
}
