#pragma once

// The panel that shows the selected base in 3D: the globe window has a small one, the base
// management sheet a large one. The player turns the camera with four buttons (or the keys the
// windows forward) and by dragging with the base-camera binding, and zooms with the wheel. On the
// base management sheet every building of the base gets a label around the view; the labels are
// spread so that neighbours keep about a fifth of a turn between them. Angles are headings: 0
// points up and they grow clockwise on screen. Owned by its parent. Main thread only.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include <vector>

class CGeosphere;
class SceneNode;
class UScene;

// One building slot of the viewed base and its label.
struct BaseLabelEntry
{
    int slot = -1;           // index in the base's building slots
    int building = -1;       // the building type shown, -1 for none
    int x = 0, y = 0;        // the building's projected position, panel coordinates
    float target = 0.0f;     // radians: the building's heading from the panel centre
    float layout = 0.0f;     // radians: where the label is laid out
    float heading = 0.0f;    // radians: the building's heading as last projected
    CGUIWnd* label = nullptr;   // owned by the panel's child tree
    CGUIWnd* icon = nullptr;    // in the label
    CGUIWnd* line = nullptr;    // in the label
    float lineLength = 0.0f;    // pixels from the line's start towards the building
    int lineLook = -1;          // 1 the selected line models, 0 the others, -1 none yet
    int unitsShown = -1;        // the unit count the figures show, -1 none yet
};

class CBaseViewPanel : public CGUIControl
{
public:
    static constexpr float PITCH_LIMIT = 20.0f;   // degrees either way
    static constexpr float YAW_STEP = 0.8f;       // degrees per button firing
    static constexpr float PITCH_STEP = 0.4f;
    static constexpr float FOV_START = 55.0f, FOV_MIN = 30.0f, FOV_MAX = 60.0f;
    static constexpr float FOV_PER_WHEEL_STEP = 2.0f;
    static constexpr float DRAG_YAW_PER_PIXEL = 0.5f;
    static constexpr float DRAG_PITCH_PER_PIXEL = -0.33333334f;
    // The spacing the labels try to keep: a fifth of a turn.
    static constexpr float LABEL_SPACING = 1.2566379f;
    // Labels whose buildings lie in exactly one direction are set this far apart before spreading.
    static constexpr float EQUAL_TARGET_OFFSET = 0.001f;
    static constexpr int EV_CLICKED = 5;

    static constexpr int EV_SELECTION_CHANGED = 3;
    // At most this many figures of a defence building's units are shown.
    static constexpr int MAX_UNIT_FIGURES = 16;
    static constexpr const char* LABEL_FONT = "teuton14";
    static constexpr const char* SMALL_MASK = "Strategic/Textures/Interface/BaseViewPanelSmallViewportMask.tga";
    static constexpr const char* LARGE_MASK = "Strategic/Textures/Interface/BaseViewPanelLargeViewportMask.tga";
    static constexpr const char* LINE_START = "Share/Models/Interface/Opt/strategicicons/Geosphere/_Line_Start.txt";
    static constexpr const char* LINE_MIDDLE = "Share/Models/Interface/Opt/strategicicons/Geosphere/_Line_Middle.txt";
    static constexpr const char* LINE_END = "Share/Models/Interface/Opt/strategicicons/Geosphere/_Line_End.txt";
    static constexpr const char* LINE_START_UNSEL =
        "Share/Models/Interface/Opt/strategicicons/Geosphere/_Line_Start_Unsel.txt";
    static constexpr const char* LINE_MIDDLE_UNSEL =
        "Share/Models/Interface/Opt/strategicicons/Geosphere/_Line_Middle_Unsel.txt";
    static constexpr const char* LINE_END_UNSEL =
        "Share/Models/Interface/Opt/strategicicons/Geosphere/_Line_End_Unsel.txt";

    // The small panel is the globe window's, the large one the base management sheet's; they
    // differ in the mask that cuts the view's shape.
    explicit CBaseViewPanel(CGUIWnd* parent, bool small = true);
    CBaseViewPanel(const CBaseViewPanel& source);
    ~CBaseViewPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Every frame: Update, then the control's own update.
    void OnUpdate() override;
    // The viewed base's scene takes the panel's viewport and the panel's camera; the labels of the
    // base management sheet follow the selected base. Without a viewed base the labels go.
    void Update();
    // The camera: the reference of the bases' view turned by pitch about its own x axis and by yaw
    // about the vertical, with the field of view. Nothing without a scene or a reference.
    void UpdateCamera();
    // On the base management sheet only: labels for the globe's selected base, laid out again.
    void UpdateSelectedBase();
    void ClearBuildingLabels();
    // The mask, the scene and the depth put back for the interface over it.
    void OnCustomDraw() override;
    // A left press picks the scene node under it and tells the parent (selection changed).
    bool OnLeftDown(int x, int y) override;
    // Hit by any of its children (labels, buttons) or by its own rectangle.
    bool HitTest(int x, int y, bool withModalChildren) override;
    // The pick at (x, y) in desktop coordinates: the node under it, null without a scene or outside.
    SceneNode* PickBuilding(int x, int y);
    SceneNode* GetPickedNode() const { return m_pickedNode; }
    UScene* GetScene() const { return m_scene; }
    int GetSelectedBase() const { return m_selectedBase; }
    const std::vector<BaseLabelEntry>& GetLabels() const { return m_labels; }
    int GetMaskTexture() const { return m_maskTexture; }
    bool IsSmall() const { return m_small; }
    // Drops the scene and the picked node (the globe's scenes are going).
    void ForgetScene();

    void SetGlobe(CGeosphere* globe) { m_globe = globe; }
    CGeosphere* GetGlobe() const { return m_globe; }

    // The camera buttons repeat at once and every 10 ms while held.
    void SetupCameraButtons();
    // The camera operations of the buttons and of the keys the windows forward.
    void RotateLeft(CGUIHierarchyObject* sender = nullptr);
    void RotateRight(CGUIHierarchyObject* sender = nullptr);
    void TiltUp(CGUIHierarchyObject* sender = nullptr);
    void TiltDown(CGUIHierarchyObject* sender = nullptr);
    // Field of view -= 2 per step, kept within 30 ... 60; consumed (0).
    int OnWheel(int steps) override;
    // Press (true) and release (false) of the base-camera binding over the panel: the drag starts at
    // the mouse; a release keeps what the drag turned.
    void SetRotateDrag(bool dragging);
    void StartRotation() { SetRotateDrag(true); }
    void EndRotation() { SetRotateDrag(false); }
    bool IsRotating() const { return m_dragging; }
    // The drag's pending turn for the mouse at (x, y); the pitch stays within the limits.
    void DragTo(int x, int y);

    float GetPitch() const { return m_pitch; }
    float GetYaw() const { return m_yaw; }
    // Pitch and yaw with the pending drag.
    float GetViewPitch() const { return m_pitch + m_dragPitch; }
    float GetViewYaw() const { return m_yaw + m_dragYaw; }
    float GetFieldOfView() const { return m_fieldOfView; }

    // Entries with a building first, among them by ascending target; buildings in exactly one
    // direction are then set EQUAL_TARGET_OFFSET apart in that order.
    static void SortEntries(std::vector<BaseLabelEntry>& entries);
    // Labels in sorted order aimed at one direction (or a hair apart) are set EQUAL_TARGET_OFFSET apart.
    static void SeparateEqualTargets(std::vector<BaseLabelEntry>& entries);
    // Three passes that push the first `count` layout angles apart towards LABEL_SPACING while
    // pulling each towards its target; fewer than two labels are left alone.
    static void SpreadLabels(std::vector<BaseLabelEntry>& entries, int count);

    // The place (left, top, panel coordinates) of a label of the size for the layout angle: moved
    // from the panel centre along the angle until its first corner meets the circle of radius
    // width / 2 - 5 around the centre; never above LABEL_TOP.
    static void PlaceLabel(float angle, int panelWidth, int panelHeight, int labelWidth, int labelHeight, int& x,
                           int& y);
    static constexpr int LABEL_TOP = 38;
    // A circle in panel coordinates.
    struct Circle
    {
        float x = 0.0f, y = 0.0f, radius = 0.0f;
    };
    // As above; for angles between 1.52 and 3.14 the corners also stop at the building preview's
    // circle, and a label reaching past its centre sits above it.
    static void PlaceLabel(float angle, int panelWidth, int panelHeight, int labelWidth, int labelHeight,
                           const Circle* building, int& x, int& y);

private:
    void RegisterHandlers();
    void LoadMask();
    // The labels: made or remade where a slot's building changed, then angles, spreading and
    // placement when anything changed.
    void LayoutBuildingLabels();
    CGUIWnd* MakeLabel(int buildingType);
    void DeleteLabel(BaseLabelEntry& entry);
    void PlaceLabelAndLine(BaseLabelEntry& entry);
    void DrawViewportMask();
    void RestoreDepth();
    void PanelQuad(float depth, bool textured) const;
    // The building or slot node of the viewed base whose screen outline holds the desktop point,
    // the one with the nearest centre; null for none.
    SceneNode* PickByOutline(int x, int y) const;

    CGUICmdBindingTable m_bindings;   // owned entries
    CGeosphere* m_globe = nullptr;    // not owned
    float m_dragStartX = 0.0f, m_dragStartY = 0.0f;
    bool m_dragging = false;
    float m_pitch = 0.0f, m_yaw = 0.0f;
    float m_dragPitch = 0.0f, m_dragYaw = 0.0f;
    float m_fieldOfView = FOV_START;
    std::vector<BaseLabelEntry> m_labels;
    bool m_small = true;
    int m_maskTexture = -1;           // of the desktop's texture manager; -1 none
    UScene* m_scene = nullptr;        // the viewed base's, read each frame
    SceneNode* m_pickedNode = nullptr;
    int m_selectedBase = -1;
    int m_absX = 0, m_absY = 0;       // the panel's desktop position this frame
    // m_absX and m_absY for this frame: GetAbsPosX and GetAbsPosY, summed over the drawable
    // ancestors the last walk found while each of them still has the same parent.
    void UpdateAbsPosition();
    // The panel and its drawable ancestors up to the top one, and the parent each had then.
    std::vector<const CGUIDrawable*> m_absChain;
    std::vector<const CGUIHierarchyObject*> m_absChainParents;
    // What the scene's camera was last given, so that an unchanged frame gives it nothing.
    struct AppliedView
    {
        const void* camera = nullptr;
        Matrix4 reference;
        float pitch = 0.0f, yaw = 0.0f, fieldOfView = 0.0f;
        int viewport[4] = {0, 0, 0, 0};
    } m_applied;
};
