#include "game/equipgui/CXichtPanel.h"

#include "game/equipgui/CFaceHeadModel.h"
#include "game/equipgui/PanelTexts.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

enum FaceControl { NAME, LEVEL, TRAINING1, TRAINING2, TRAINING3, ICON_HEALING, ICON_TRAINING, ICON_LOADED };

const char* const CONTROL_NAMES[8] = {"LabelSoldierName",         "ControlSoldierLevel",
                                      "ControlSoldierTraining01", "ControlSoldierTraining02",
                                      "ControlSoldierTraining03", "ControlIconHealing",
                                      "ControlIconTraining",      "ControlIconLoaded"};

void SetShown(CGUIWnd* control, bool shown)
{
    if (!control)
        return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

}   // namespace

const char* const CXichtPanel::HEAD_CAMERAS[5] = {
    "Tactical/Configs/Cameras/HeadCameraMan.txt", "Tactical/Configs/Cameras/HeadCameraWoman.txt",
    "Tactical/Configs/Cameras/HeadCameraCyborg.txt", "Tactical/Configs/Cameras/HeadCameraPsionic.txt",
    "Tactical/Configs/Cameras/HeadCameraDrone.txt"};

const char* CXichtPanel::HeadCameraFile(int kind)
{
    return kind >= 0 && kind < 5 ? HEAD_CAMERAS[kind] : HEAD_CAMERAS[0];
}

// Drawn in the first custom pass: over the face's own background, beneath its labels and icons.
CXichtPanel::CXichtPanel(CGUIWnd* parent) : CScenePanel(parent, 0) {}

CXichtPanel::CXichtPanel(const CXichtPanel& source)
    : CScenePanel(source), m_headAnimationFlag(source.m_headAnimationFlag), m_unit(source.m_unit),
      m_character(source.m_character), m_showLoaded(source.m_showLoaded), m_iconY(source.m_iconY),
      m_iconStep(source.m_iconStep), m_iconPlaceRead(source.m_iconPlaceRead), m_mode(source.m_mode), m_look(source.m_look), m_level(source.m_level)
{
    for (int i = 0; i < 3; ++i)
        m_headOffset[i] = source.m_headOffset[i];
}

CXichtPanel::~CXichtPanel()
{
    // The head model knows whether its soldier still lives (a deleted soldier tells his view).
    if (CStratUnit* unit = m_headModel ? m_headModel->GetUnit() : nullptr)
        unit->DetachFromScene();
    m_headModel.reset();
}

const char* CXichtPanel::GetClassName() const
{
    return "CXichtPanel";
}

bool CXichtPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CXichtPanel") == 0;
}

bool CXichtPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CScenePanel") == 0) || CScenePanel::IsDerivedFrom(name);
}

CGUIControl* CXichtPanel::Clone()
{
    return new CXichtPanel(*this);
}

bool CXichtPanel::OnShow()
{
    if (!m_unit)
        SetTag(-1);
    return CScenePanel::OnShow();
}

CStratUnit* CXichtPanel::LiveUnit()
{
    // A head model whose soldier was deleted has forgotten him: so does the face.
    if (m_headModel && !m_headModel->GetUnit()) {
        m_unit = nullptr;
        m_character = nullptr;
    }
    return m_unit;
}

void CXichtPanel::OnUpdate()
{
    CScenePanel::OnUpdate();
    CStratUnit* unit = LiveUnit();
    if (unit && m_headModel && unit->body.node)
        unit->Update(int(GetGUITime()), false, true, true);
}

void CXichtPanel::SetUnit(CStratUnit* unit)
{
    m_unit = unit;
    m_character = unit ? unit->GetCharacter() : nullptr;
}

void CXichtPanel::Setup(bool showLoaded, CStratUnit* unit, bool keepStyle)
{
    SetUnit(unit);
    BuildHeadView();
    SetName("ControlFace");
    SetModel(FACE_MODEL);
    if (!keepStyle)
        SetFaceStyle();
    m_showLoaded = showLoaded;
    SetTag(unit ? unit->id : -1);
    for (int i = 0; i < 8; ++i)
        m_controls[i] = AsWnd(FindChild(CONTROL_NAMES[i]));
    // The icons' home is read once: UpdateStatus moves the healing icon, and a face set up again
    // would otherwise stack its icons from a place further up each time.
    CGUIWnd* healing = m_controls[ICON_HEALING];
    if (!m_iconPlaceRead && healing) {
        m_iconY = healing->GetPosY();
        m_iconStep = healing->GetHeight();
        m_iconPlaceRead = true;
    }
    UpdateStatus();
}

void CXichtPanel::BuildHeadView()
{
    if (!m_unit || !m_unit->GetCharacter())
        return;
    // A new scene each time: the one the panel object made for itself, or the last head's, goes.
    DetachHead();
    m_headModel.reset();
    delete sceneObject.ExchangeScene(nullptr);
    sceneObject.CreateScene();
    const Vector4 position(0.0f, 100.0f, 100.0f, 0.0f);
    const Vector4 colour(1.0f, 1.0f, 1.0f, 1.0f);
    sceneObject.SetSceneLight(&position, &colour);
    m_cameraFile = HeadCameraFile(m_unit->GetHeadCameraKind());
    sceneObject.LoadCamera(m_cameraFile, nullptr);
    const bool drone = m_unit->IsDrone();
    if (m_unit->GetHeadModelFile().IsEmpty() && !drone)
        return;   // no head: the face shows its labels and icons only
    m_unit->modelMode = m_headAnimationFlag ? 1 : m_unit->modelMode;
    m_headModel = std::make_unique<CFaceHeadModel>(m_unit, m_headOffset[0], m_headOffset[1], m_headOffset[2]);
    m_headModel->AttachToScene(&sceneObject);
    AttachHead();
}

void CXichtPanel::AttachHead()
{
    if (m_unit && m_headModel)
        m_unit->linkedView = m_headModel.get();
}

void CXichtPanel::DetachHead()
{
    CStratUnit* unit = m_headModel ? m_headModel->GetUnit() : nullptr;
    if (unit && unit->linkedView == m_headModel.get())
        unit->linkedView = nullptr;
}

void CXichtPanel::SetFaceStyle()
{
    // A face follows the pointer after a click on it, and a face pressed and pulled is dragged
    // along at once; either way it is let go with the next release of the left button. Moving
    // alone would leave a pressed and pulled face where it was.
    SetMoveEnabled(true, 0);
    SetDragEnabled(true);
}

void CXichtPanel::ReleaseView()
{
    DetachHead();
    m_headModel.reset();
    m_unit = nullptr;
    m_character = nullptr;
    m_level = 0;
    delete sceneObject.ExchangeScene(nullptr);
    sceneObject.CreateScene();
}

void CXichtPanel::SwapWith(CXichtPanel& other)
{
    if (&other == this)
        return;
    Exchange(&other);
    std::swap(m_unit, other.m_unit);
    std::swap(m_character, other.m_character);
    std::swap(m_headModel, other.m_headModel);
    std::swap(m_cameraFile, other.m_cameraFile);
    // Each head's nodes moved with its scene into the other face's scene object.
    if (m_headModel)
        m_headModel->MoveToSceneObject(&sceneObject);
    if (other.m_headModel)
        other.m_headModel->MoveToSceneObject(&other.sceneObject);
    UpdateStatus();
    other.UpdateStatus();
}

void CXichtPanel::UpdateStatus()
{
    if (!LiveUnit() || !m_character)
        return;
    CCharacter& c = *m_character;
    if (CGUIWnd* name = m_controls[NAME])
        name->SetCaption(m_unit->nick, false);
    if (CGUIWnd* level = m_controls[LEVEL]) {
        level->SetCaption(FormatInt(u"%d", c.currentLevel), false);
        level->SetSelectedState(c.pointToDistributeCountTotal > 0);
    }
    std::vector<CUnitTraining*> started;
    c.trainings.GetStartedTrainings(started);
    const bool drone = m_unit->IsDrone();
    for (size_t k = 0; k < 3; ++k) {
        CGUIWnd* icon = m_controls[TRAINING1 + k];
        if (!icon)
            continue;
        if (drone || k >= started.size()) {
            icon->Hide();
            continue;
        }
        // The training's picture is drawn within the icon's place, however large it was made (a
        // picture sizes its control to itself).
        const int roomWidth = icon->GetWidth(), roomHeight = icon->GetHeight();
        icon->SetModel(started[k]->GetIconFile(started[k]->level).c_str());
        icon->SetWidth(roomWidth);
        icon->SetHeight(roomHeight);
        int width = 0, height = 0;
        icon->GetSliceExtent(0, width, height);
        const int extent = std::max(width, height);
        const int room = std::min(roomWidth, roomHeight);
        icon->SetScale(extent > room && room > 0 ? float(room) / float(extent) : 1.0f, CGUIDrawable::SCALE_NORMAL);
        icon->SetTooltip(started[k]->GetLevelText(started[k]->level));
        icon->Show();
    }
    const bool loaded = m_showLoaded && m_unit->isShipped;
    SetShown(m_controls[ICON_LOADED], loaded);
    const bool training = c.trainings.IsTraining();
    if (CGUIWnd* icon = m_controls[ICON_TRAINING]) {
        if (training)
            icon->SetPosY(loaded ? m_iconY - (m_iconStep + 4) : m_iconY);
        SetShown(icon, training);
    }
    const int shown = int(loaded) + int(training);
    if (CGUIWnd* healing = m_controls[ICON_HEALING]) {
        if (m_unit->isShipped || m_unit->IsHealthy()) {
            healing->Hide();
        } else {
            healing->SetPosY(m_iconY - shown * (m_iconStep + 4));
            healing->Show();
        }
    }
}

void CXichtPanel::SetUnit(int mode, CStratUnit* unit, int look)
{
    m_mode = mode;
    m_look = look;
    SetUnit(unit);
    m_level = m_character ? m_character->currentLevel : 0;
    olk::CLocString caption;
    if (unit)
        caption = unit->name;
    SetCaption(caption, false);
}
