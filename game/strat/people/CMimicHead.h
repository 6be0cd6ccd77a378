#pragma once

// The animated face of a soldier: the Head record's interface model with a head subject of its
// own, shown on the body in place of the plain head (model mode 1). Each frame its neck and head
// joints take the soldier's body pose, so that the face moves with the body while it speaks. The
// part owns its subject and the head planner that drives it; the soldier owns the part. Main
// thread.

#include "game/items/CModelObject.h"

#include <memory>

class CStratUnit;

class CMimicHead : public CModelObject
{
public:
    explicit CMimicHead(CStratUnit* owner) : soldier(owner) {}
    ~CMimicHead() override;
    CMimicHead(const CMimicHead&) = delete;
    CMimicHead& operator=(const CMimicHead&) = delete;

    // Builds "MimicHead" from the owner's interface head model under the parent; nothing without
    // a scene or a file.
    void AttachToScene(SceneNode* parent, CSceneObject* newScene, int extra) override;
    // Advances the subject, then poses the neck and head joints from the owner's body subject.
    void UpdateAnimation(int time, bool force) override;
    void ReleaseAnimation() override;   // and the four joints become -1

    // Makes the head subject and its planner when there is none and the owner's head has a
    // skeleton; false when none could be made.
    bool CreateMimicSubject();
    IAnimPlanner* GetPlanner() const { return planner.get(); }

    int spineJoint = -1;   // "Bip01 Spine2"
    int headJoint = -1;    // "Bip01 Head"
    int jawJoint = -1;     // "bone-krk"
    int faceJoint = -1;    // "bone-hlava"
    CStratUnit* soldier;   // the owner

private:
    void CopyBodyPose();

    std::unique_ptr<IAnimPlanner> planner;
};
