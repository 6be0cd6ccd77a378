#pragma once

// The head view of a soldier's face in the equipment screens: the soldier's interface head
// ("Interface_Head") and torso ("Interface_Torso") with the items worn on the head that show there
// (a psionic's collar and circlet, a cyborg's eyes), or, for a drone, the model of its body turned
// half round, placed at the face's offset in the face's own scene. It is the soldier's linked view:
// the soldier tells it which item to show. The parts are nodes of the face's scene; the soldier is
// not owned. Main thread only.

#include "game/items/CModelObject.h"
#include "game/strat/people/CStratUnit.h"

class CItem;
class CSceneObject;

class CFaceHeadModel : public CModelObject, public IUnitLinkedView
{
public:
    static constexpr int WORN_PARTS = 3;

    CFaceHeadModel(CStratUnit* unit, float x, float y, float z);
    ~CFaceHeadModel() override;
    CFaceHeadModel(const CFaceHeadModel&) = delete;
    CFaceHeadModel& operator=(const CFaceHeadModel&) = delete;

    using CModelObject::AttachToScene;
    // Builds the parts in the scene (nothing without a soldier or a scene) and places the model.
    void AttachToScene(CSceneObject* sceneObject);
    // Forgets the model and lets go of the torso and worn-item parts.
    void DetachFromScene();

    // The scene the parts' nodes lie in is now held by this scene object (faces swapped scenes).
    void MoveToSceneObject(CSceneObject* sceneObject);

    // IUnitLinkedView.
    void AttachToOwnScene() override;
    void ShowItem(CItem* item) override;
    void RefreshAnimTime(int time) override;

    CStratUnit* GetUnit() const { return m_unit; }
    void ForgetUnit() override { m_unit = nullptr; }
    CSceneObject* GetSceneObject() const { return m_sceneObject; }
    float GetTurnAngle() const { return m_angle; }
    const CModelObject& GetTorso() const { return m_torso; }
    int CountWornParts() const;

private:
    void Place();

    CStratUnit* m_unit;                       // not owned
    CSceneObject* m_sceneObject = nullptr;    // the face's; not owned
    CModelObject m_torso;
    CModelObject m_worn[WORN_PARTS];
    float m_offset[3];
    float m_angle = 0.0f;   // degrees about z
};
