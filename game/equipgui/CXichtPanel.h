#pragma once

// The face of a soldier in the equipment screens: the control that the "XICHT_PANEL" definition
// blocks make. It shows the soldier's head in 3D (a CFaceHeadModel in the face's own scene, seen
// through the head camera of his kind, drawn by the scene panel over the face's background and
// beneath its labels and icons), his nickname ("LabelSoldierName"), his level
// ("ControlSoldierLevel", highlighted while level-up points wait), icons of up to three started
// trainings ("ControlSoldierTraining01".."03") and status icons stacked upwards from the healing
// icon's place: loaded on the spaceship ("ControlIconLoaded"), in training ("ControlIconTraining")
// and needing healing ("ControlIconHealing"). The face's tag holds the soldier's id (-1 before
// Setup). Lists clone it from their templates; a copy takes the soldier, the look and the icon
// places but builds its own head. The soldier is not owned; the head model and the scene are.
// Main thread only.

#include "game/equipgui/CScenePanel.h"
#include "olk/CAString.h"

#include <memory>

class CCharacter;
class CFaceHeadModel;
class CStratUnit;

class CXichtPanel : public CScenePanel
{
public:
    static constexpr const char* FACE_MODEL = "Share/Models/Interface/Opt/TeamManagementWnd/Equipment/ControlSlot_xicht.txt";
    static const char* const HEAD_CAMERAS[5];
    // The head camera of a head kind (CStratUnit::GetHeadCameraKind); the man's for any other.
    static const char* HeadCameraFile(int kind);

    explicit CXichtPanel(CGUIWnd* parent);
    CXichtPanel(const CXichtPanel& source);
    ~CXichtPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;
    bool OnShow() override;     // the face shows nobody's id until Setup
    // The camera follows the control on the screen; the soldier's head follows the GUI time.
    void OnUpdate() override;

    void SetUnit(CStratUnit* unit);
    // Shows the soldier: his head view, the name "ControlFace" and the face model, the drag look
    // (unless keepStyle), his id, the eight controls and his status.
    virtual void Setup(bool showLoaded, CStratUnit* unit, bool keepStyle);
    void BuildHeadView();
    void UpdateStatus();
    virtual void SetFaceStyle();
    // Lets go of the soldier and the head model; the face keeps an empty scene.
    virtual void ReleaseView();
    void AttachHead();
    void DetachHead();
    // Exchanges scenes, looks, texts and ids (the scene panel's exchange), then soldiers, characters
    // and head models with the other face; each head model then works in its new face's scene.
    // Both redraw.
    virtual void SwapWith(CXichtPanel& other);

    // The people request dialog's form: the soldier's name as the face's text and his level; the
    // first and last arguments choose the look of the full faces and are kept.
    void SetUnit(int mode, CStratUnit* unit, int look);
    CStratUnit* GetUnit() const { return m_unit; }
    int GetShownLevel() const { return m_level; }
    CFaceHeadModel* GetHeadModel() const { return m_headModel.get(); }
    const olk::CAString& GetCameraFile() const { return m_cameraFile; }
    int GetIconY() const { return m_iconY; }
    int GetIconStep() const { return m_iconStep; }
    void SetHeadOffset(float x, float y, float z) { m_headOffset[0] = x, m_headOffset[1] = y, m_headOffset[2] = z; }

protected:
    bool m_headAnimationFlag = false;   // copied into the soldier's mimic head

private:
    CGUIWnd* Control(int index) const { return m_controls[index]; }
    CStratUnit* LiveUnit();

    CStratUnit* m_unit = nullptr;          // not owned
    CCharacter* m_character = nullptr;     // the soldier's
    CGUIWnd* m_controls[8] = {};
    bool m_showLoaded = false;
    std::unique_ptr<CFaceHeadModel> m_headModel;
    float m_headOffset[3] = {0.0f, 0.0f, 0.0f};
    int m_iconY = 0;
    int m_iconStep = 0;
    bool m_iconPlaceRead = false;
    int m_mode = 0;
    int m_look = 0;
    int m_level = 0;
    olk::CAString m_cameraFile;
};
