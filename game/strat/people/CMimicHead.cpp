/*
 * Gives a soldier's talking head its own animation subject and keeps it aligned with the body.
 * CreateMimicSubject makes subject and planner and looks up four joints; AttachToScene then builds
 * the node with that subject's model. Each UpdateAnimation lets the head animate first and then
 * overwrites its spine and head joints from the body.
 */
#include "game/strat/people/CMimicHead.h"

#include "game/items/CInventory.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/scene/game/CSceneObject.h"

CMimicHead::~CMimicHead()
{
    // Without this call the planner, a member of this class, would be destroyed before the subject
    // in the base class that still points to it.
    ReleaseAnimation();
}

void CMimicHead::AttachToScene(SceneNode* parent, CSceneObject* newScene, int)
{
    if (!newScene || !soldier)
        return;
    const olk::CAString file = soldier->GetMimicHeadFile();
    if (file.IsEmpty())
        return;
    // Without a subject the node gets no animated model, so CreateMimicSubject belongs before
    // this.
    AddChildNode(parent, file, "MimicHead", newScene, animSubject ? animSubject->GetAnimatedModel() : nullptr);
}

void CMimicHead::UpdateAnimation(int time, bool force)
{
    CModelObject::UpdateAnimation(time, force);
    CopyBodyPose();
}

void CMimicHead::ReleaseAnimation()
{
    // The subject goes first: it still points to its planner.
    CModelObject::ReleaseAnimation();
    planner.reset();
    spineJoint = headJoint = jawJoint = faceJoint = -1;
}

bool CMimicHead::CreateMimicSubject()
{
    if (animSubject)
        return true;
    olk::CAString file;
    IUnitAnimation* animation = GetUnitAnimation();
    if (!soldier || !animation || !soldier->GetHeadSubjectFile(file))
        return false;
    std::unique_ptr<IAnimSubject> subject = animation->CreateSubject(EAnimSubjectKind::Head, *soldier, file.c_str());
    if (!subject)
        return false;
    planner = animation->CreatePlanner(EAnimPlannerKind::Head, *subject);
    animSubject = std::move(subject);
    animSubject->SetPlanner(planner.get(), false);
    spineJoint = animSubject->FindJoint("Bip01 Spine2");
    headJoint = animSubject->FindJoint("Bip01 Head");
    jawJoint = animSubject->FindJoint("bone-krk");
    faceJoint = animSubject->FindJoint("bone-hlava");
    return true;
}

void CMimicHead::CopyBodyPose()
{
    IAnimSubject* body = soldier ? soldier->animSubject.get() : nullptr;
    if (!animSubject || !body || soldier->spineBone < 0 || soldier->headBone < 0 || spineJoint < 0 ||
        headJoint < 0 || jawJoint < 0 || faceJoint < 0)
        return;
    // Both matrices are read before either joint is written, so a failed read leaves the pose
    // whole.
    Matrix4 spine, head;
    if (!body->GetJointWorldMatrix(soldier->spineBone, spine) || !body->GetJointWorldMatrix(soldier->headBone, head))
        return;
    animSubject->SetJointWorldMatrix(spineJoint, spine);
    animSubject->SetJointWorldMatrix(headJoint, head);
    animSubject->RecomputeJoint(jawJoint);
    animSubject->RecomputeJointsBelow(headJoint);
}
