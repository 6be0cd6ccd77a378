/*
 * Shows the 3D scene of the viewed base in a panel, with building labels around the rim, and lets
 * the player turn, tilt, zoom and pick. The rotate, tilt, wheel and drag handlers change only
 * stored numbers, which reach the camera at the next Update. Each frame Update fetches the scene
 * again, then sets panel position, viewport, camera and labels in that order, since each step uses
 * results of the ones before. OnCustomDraw later draws the scene through a hole made in the depth
 * buffer. Scene and picked node are borrowed pointers, so they are dropped when the scene changes
 * or goes.
 */
#include "game/stratgui/base/CBaseViewPanel.h"

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBaseScene.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/stratgui/SceneStateGuard.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/math/PlanarGeometry.h"
#include "libvorrel/core/math/Vector2.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "olk/LogFacility.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// These names bind the click handlers and also find the buttons in SetupCameraButtons, so they
// must match the names in the window layout.
constexpr const char* ROTATE_LEFT = "ButtonBaseSceneRotateLeft";
constexpr const char* ROTATE_RIGHT = "ButtonBaseSceneRotateRight";
constexpr const char* CAMERA_UP = "ButtonBaseSceneCameraUp";
constexpr const char* CAMERA_DOWN = "ButtonBaseSceneCameraDown";

// The turn from a to b going forward (clockwise on screen), in [0, 2 pi).
float AngleGap(float a, float b)
{
    constexpr float FULL_TURN = 6.2831855f;
    // fmod keeps the sign of b - a, so a negative rest is lifted by one turn: from 6.0 to 0.5 the
    // rest is -5.5 and the gap about 0.78.
    const float gap = std::fmod(b - a, FULL_TURN);
    return gap < 0.0f ? gap + FULL_TURN : gap;
}

// The smallest share t >= 0 of the direction (dx, dy) by which a point at (ox, oy) from the circle's
// centre meets the circle of the radius; a point inside leaves it, one outside meets it first.
// False when the path misses the circle.
bool CutCircle(float ox, float oy, float dx, float dy, float radius, float& t)
{
    // Solves dd * t * t + b * t + c = 0 for the points of the path on the circle. From (-10, 0)
    // along (20, 0) with radius 5, dd is 400, b is -400 and c is 75, so the root is 200 and t is
    // 0.25, which is the point (-5, 0).
    const float dd = dx * dx + dy * dy;
    const float b = 2.0f * (ox * dx + oy * dy);
    const float c = ox * ox + oy * oy - radius * radius;
    const float discriminant = b * b - 4.0f * dd * c;
    // Rejects a zero direction before it becomes a divisor and a negative discriminant before the
    // square root.
    if (dd <= 0.0f || discriminant < 0.0f)
        return false;
    const float root = std::sqrt(discriminant);
    // A negative c means that the point lies inside: one root is then behind it and the larger one
    // is the way out. From outside, the smaller root is the first contact.
    t = c < 0.0f ? (-b + root) / (2.0f * dd) : (-b - root) / (2.0f * dd);
    // t is written even when the circle lies behind the point and the result is false, so callers
    // must test the result before they use t.
    return t >= 0.0f;
}

// SceneNode::ProjectToScreen with the camera of the node's scene already looked up (the labels'
// nodes share one): the node's world centre through the camera's modelview and projection onto its
// viewport. The arithmetic is the node's own, so the pixels are the same.
bool ProjectWithCamera(const SceneNode& node, const SceneCamera& camera, Vector2& out)
{
    const AABBox& box = node.GetBoundingBox();
    Vector3 c((box.min.x + box.max.x) / 2.0f, (box.min.y + box.max.y) / 2.0f, (box.min.z + box.max.z) / 2.0f);
    // Without a world matrix the box centre is used as it stands.
    if (const Matrix4* world = node.GetWorldMatrix())
        world->TransformPoint(c);
    Vector4 p(c.x, c.y, c.z, 1.0f);
    camera.GetModelview().Transform(p);
    camera.GetProjection().Transform(p);
    p.Homogenize();
    const int* viewport = camera.GetViewport();
    const int w = viewport[2];
    const int h = viewport[3];
    out.x = float(w) * p.x * 0.5f + float(w / 2) + float(viewport[0]);
    // The result counts from the bottom of the screen, as GL viewports do; LayoutBuildingLabels
    // turns it into a position from the top.
    out.y = float(h) * p.y * 0.5f + float(h / 2) + float(viewport[1]);
    return true;
}

} // namespace

// The argument small picks the mask picture that LoadMask loads. The drag start is set to the
// present mouse position, so it holds a real position before the first drag.
CBaseViewPanel::CBaseViewPanel(CGUIWnd* parent, bool small) : CGUIControl(parent), m_small(small)
{
    RegisterHandlers();
    // The panel follows the viewed base every frame and draws its scene in the custom pass.
    SetPasses(true, m_canvasPass, m_postPass);
    SetCustomDraw(0);
    LoadMask();
    int x = 0, y = 0;
    GetMousePosition(x, y);
    m_dragStartX = float(x);
    m_dragStartY = float(y);
}

// Takes over the globe and the view settings, but not the labels, the viewed scene or the drag.
// Bindings and mask are made anew: a binding points at its own panel, and each panel releases its
// mask in its destructor.
CBaseViewPanel::CBaseViewPanel(const CBaseViewPanel& source)
    : CGUIControl(source), m_globe(source.m_globe), m_pitch(source.m_pitch), m_yaw(source.m_yaw),
      m_fieldOfView(source.m_fieldOfView), m_small(source.m_small)
{
    RegisterHandlers();
    // The panel follows the viewed base every frame and draws its scene in the custom pass.
    SetPasses(true, m_canvasPass, m_postPass);
    SetCustomDraw(0);
    LoadMask();
}

CBaseViewPanel::~CBaseViewPanel()
{
    // The labels are children: the window's destructor deletes them with the rest.
    m_labels.clear();
    // -1 means that no mask was loaded, so there is nothing to give back.
    if (m_maskTexture != -1)
        if (TextureManager* textures = GetDesktop() ? GetDesktop()->GetTextureManager() : nullptr)
            textures->ReleaseTexture(m_maskTexture, false);
    FreeNamedEntries(m_bindings);
}

void CBaseViewPanel::LoadMask()
{
    TextureManager* textures = GetDesktop() ? GetDesktop()->GetTextureManager() : nullptr;
    m_maskTexture = textures ? textures->LoadTexture(m_small ? SMALL_MASK : LARGE_MASK) : -1;
    // Brings every failure to -1, the one value that the destructor and DrawViewportMask test for.
    if (m_maskTexture < 0)
        m_maskTexture = -1;
}

const char* CBaseViewPanel::GetClassName() const
{
    return "CBaseViewPanel";
}

bool CBaseViewPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CBaseViewPanel") == 0;
}

bool CBaseViewPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CBaseViewPanel::Clone()
{
    return new CBaseViewPanel(*this);
}

// Called once by each constructor; a second call on the same panel would bind each button twice.
void CBaseViewPanel::RegisterHandlers()
{
    m_bindings.push_back(new CGUICmdBinding(this, &CBaseViewPanel::RotateLeft, EV_CLICKED, ROTATE_LEFT));
    m_bindings.push_back(new CGUICmdBinding(this, &CBaseViewPanel::RotateRight, EV_CLICKED, ROTATE_RIGHT));
    m_bindings.push_back(new CGUICmdBinding(this, &CBaseViewPanel::TiltUp, EV_CLICKED, CAMERA_UP));
    m_bindings.push_back(new CGUICmdBinding(this, &CBaseViewPanel::TiltDown, EV_CLICKED, CAMERA_DOWN));
}

bool CBaseViewPanel::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CBaseViewPanel::OnUpdate()
{
    Update();
    CGUIControl::OnUpdate();
}

// Lets the four camera buttons repeat. A button that is missing or is not a CGUIButton is passed
// over.
void CBaseViewPanel::SetupCameraButtons()
{
    for (const char* name : {ROTATE_LEFT, ROTATE_RIGHT, CAMERA_UP, CAMERA_DOWN})
        if (auto* button = dynamic_cast<CGUIButton*>(FindChild(name)))
            button->SetAutoRepeat(0, 10);
}

// ---- Camera ------------------------------------------------------------------------------------

void CBaseViewPanel::RotateLeft(CGUIHierarchyObject*)
{
    // The yaw has no limit, unlike the pitch, since a whole turn more leads to the same view.
    m_yaw -= YAW_STEP;
}

void CBaseViewPanel::RotateRight(CGUIHierarchyObject*)
{
    m_yaw += YAW_STEP;
}

void CBaseViewPanel::TiltUp(CGUIHierarchyObject*)
{
    // The pitch stays within PITCH_LIMIT both ways; DragTo keeps the same range for a running
    // drag.
    m_pitch = std::min(m_pitch + PITCH_STEP, PITCH_LIMIT);
}

void CBaseViewPanel::TiltDown(CGUIHierarchyObject*)
{
    m_pitch = std::max(m_pitch - PITCH_STEP, -PITCH_LIMIT);
}

int CBaseViewPanel::OnWheel(int steps)
{
    // Only the low 16 bits hold the wheel movement, and they are signed: 65535 counts as -1 and
    // adds one FOV_PER_WHEEL_STEP to the field of view, up to FOV_MAX.
    const int16_t wheel = static_cast<int16_t>(steps);
    m_fieldOfView = std::clamp(m_fieldOfView - FOV_PER_WHEEL_STEP * float(wheel), FOV_MIN, FOV_MAX);
    return 0;
}

// Starts or ends a drag at the present mouse position. While it runs, the movement is kept apart
// in m_dragPitch and m_dragYaw; the end adds it to m_pitch and m_yaw and clears it, so the view
// does not jump on release.
void CBaseViewPanel::SetRotateDrag(bool dragging)
{
    int x = 0, y = 0;
    GetMousePosition(x, y);
    if (!dragging) {
        // Takes in the last movement since the previous frame. It must run while m_dragging is
        // still true, because DragTo does nothing otherwise; this is why the flag is set last.
        DragTo(x, y);
        m_pitch += m_dragPitch;
        m_yaw += m_dragYaw;
    }
    m_dragStartX = float(x);
    m_dragStartY = float(y);
    m_dragPitch = 0.0f;
    m_dragYaw = 0.0f;
    m_dragging = dragging;
}

// Computes the whole offset since the drag started and not a step since the last call, so calling
// it several times for one position changes nothing.
void CBaseViewPanel::DragTo(int x, int y)
{
    if (!m_dragging)
        return;
    m_dragYaw = (float(x) - m_dragStartX) * DRAG_YAW_PER_PIXEL;
    const float pitch = (float(y) - m_dragStartY) * DRAG_PITCH_PER_PIXEL;
    // Stores only as much pitch as the limit allows, so m_pitch plus m_dragPitch stays in range.
    // If m_pitch is 5 below the limit and the mouse asks for 12, the offset becomes 5.
    m_dragPitch = std::clamp(m_pitch + pitch, -PITCH_LIMIT, PITCH_LIMIT) - m_pitch;
}

// ---- Labels ------------------------------------------------------------------------------------

void CBaseViewPanel::SortEntries(std::vector<BaseLabelEntry>& entries)
{
    // Entries with a building come first, by rising target angle. Those without one compare as
    // equal and go to the end, which SpreadLabels needs because it handles only the first count
    // entries.
    std::stable_sort(entries.begin(), entries.end(), [](const BaseLabelEntry& a, const BaseLabelEntry& b) {
        const bool aBuilt = a.building != -1, bBuilt = b.building != -1;
        if (aBuilt != bBuilt)
            return aBuilt;
        return aBuilt && a.target < b.target;
    });
    // Runs after sorting because it compares direct neighbours only.
    SeparateEqualTargets(entries);
}

void CBaseViewPanel::SeparateEqualTargets(std::vector<BaseLabelEntry>& entries)
{
    // Two labels aimed at one direction would push each other equally both ways and stay stacked.
    for (size_t k = 1; k < entries.size() && entries[k].building != -1; ++k)
        if (entries[k].target <= entries[k - 1].target && entries[k - 1].target - entries[k].target < EQUAL_TARGET_OFFSET) {
            // The later label is moved just past the earlier one: two targets at 1.0 become 1.0
            // and 1.0 plus EQUAL_TARGET_OFFSET. The layout angle follows, since SpreadLabels
            // starts from it.
            entries[k].target = entries[k - 1].target + EQUAL_TARGET_OFFSET;
            entries[k].layout = entries[k].target;
        }
}

// Moves the labels apart in three passes of small steps. The first count entries form a ring, so
// the neighbour before entry 0 is entry n - 1; they must be the entries with buildings. Fewer than
// two labels have nothing to push against.
void CBaseViewPanel::SpreadLabels(std::vector<BaseLabelEntry>& entries, int count)
{
    const int n = std::min(count, int(entries.size()));
    if (n < 2)
        return;
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < n; ++i) {
            BaseLabelEntry& c = entries[size_t(i)];
            BaseLabelEntry& p = entries[size_t((i + n - 1) % n)];
            BaseLabelEntry& q = entries[size_t((i + 1) % n)];
            // Both gaps run forward from the earlier label to the later one, so they stay correct
            // across the point where the angle wraps.
            const float gapBefore = AngleGap(p.layout, c.layout);
            const float gapAfter = AngleGap(c.layout, q.layout);
            // Positive when the label before is too near. With the label on its target and the gap
            // 0.1 short, d is 0.05; the one before goes back by 0.0125 and this one forward by
            // 0.0125, so the gap grows by 0.025.
            const float d = (AngleDifference(c.layout, c.target) + std::max(0.0f, LABEL_SPACING - gapBefore)) * 0.5f;
            // The mirror of d for the label after: a shortage makes e negative, so subtracting it
            // moves that label forward and adding it moves this one back.
            const float e = (AngleDifference(c.target, c.layout) + std::min(0.0f, gapAfter - LABEL_SPACING)) * 0.5f;
            p.layout -= d * 0.25f;
            q.layout -= e * 0.25f;
            c.layout += (d + e) * 0.25f;
        }
}

void CBaseViewPanel::PlaceLabel(float angle, int panelWidth, int panelHeight, int labelWidth, int labelHeight, int& x,
                                int& y)
{
    PlaceLabel(angle, panelWidth, panelHeight, labelWidth, labelHeight, nullptr, x, y);
}

// Starts with the label centred in the panel and slides it along the angle until the first of its
// corners meets the circle, so the whole label stays inside. The resulting x and y are the label's
// top left corner in the panel.
void CBaseViewPanel::PlaceLabel(float angle, int panelWidth, int panelHeight, int labelWidth, int labelHeight,
                                const Circle* building, int& x, int& y)
{
    // The circle is taken from the panel's width and keeps 5 pixels from the edge.
    const float radius = float(panelWidth) * 0.5f - 5.0f;
    const float a = WrapAngle(angle);
    // Angle 0 points up and angles grow clockwise; the cosine is negated because y grows
    // downwards.
    const float dx = std::sin(a) * radius, dy = -std::cos(a) * radius;
    const float halfW = float(labelWidth) * 0.5f, halfH = float(labelHeight) * 0.5f;
    const float cx = float(panelWidth) * 0.5f, cy = float(panelHeight) * 0.5f;
    // Labels on the lower right keep clear of the building preview's circle as well.
    const bool aroundBuilding = building && a >= 1.52f && a <= 3.14f;
    // The nearest cut of the four corner paths with the circles, as a share of the direction.
    float best = 1.0f;
    for (const float ox : {-halfW, halfW})
        for (const float oy : {-halfH, halfH}) {
            float t = 0.0f;
            if (CutCircle(ox, oy, dx, dy, radius, t) && t < best)
                best = t;
            // The same corner, now measured from the centre of the preview circle; the nearer of
            // both contacts stops the label.
            if (aroundBuilding &&
                CutCircle(cx + ox - building->x, cy + oy - building->y, dx, dy, building->radius, t) && t < best)
                best = t;
        }
    // In a 400 by 400 panel, a label of 100 by 20 at angle 0 has a radius of 195. Its upper
    // corners touch after about 178.5 pixels, so best is about 0.915, x is 150 and y is 12.
    x = int(std::lround(cx - halfW + best * dx));
    y = int(std::lround(cy - halfH + best * dy));
    // A label that still overlaps the preview's upper half is lifted to stand on top of the
    // circle: with the centre at y 300, a radius of 60 and a label height of 20, y becomes 220.
    if (aroundBuilding && float(x + labelWidth) > building->x && float(y + labelHeight) > building->y - building->radius &&
        float(y) < building->y)
        y = int(std::lround(building->y - building->radius)) - labelHeight;
    // Applied last, so this limit wins over the placements above.
    y = std::max(y, LABEL_TOP);
}

// ---- Per frame ---------------------------------------------------------------------------------

void CBaseViewPanel::ForgetScene()
{
    // The picked node belongs to the scene, so both pointers have to go together; neither is
    // deleted here.
    m_scene = nullptr;
    m_pickedNode = nullptr;
}

// Brings the panel in line with the globe once per frame. The running drag is read first, so that
// the camera set further down already follows the present mouse position.
void CBaseViewPanel::Update()
{
    if (m_dragging) {
        int x = 0, y = 0;
        GetMousePosition(x, y);
        DragTo(x, y);
    }
    const int viewed = m_globe ? m_globe->GetSelectedBase() : -1;
    CBase* base = m_globe ? m_globe->geoGameStruct.basesList.Get(viewed) : nullptr;
    UScene* scene = base && base->baseScene ? base->baseScene->GetScene() : nullptr;
    if (!scene) {
        // No viewed base, or its scene went with the globe's scenes.
        m_selectedBase = -1;
        ForgetScene();
        ClearBuildingLabels();
        return;
    }
    // A node picked in the former scene must not be kept once another scene is shown.
    if (scene != m_scene)
        m_pickedNode = nullptr;
    m_scene = scene;
    UpdateAbsPosition();
    if (SceneCamera* camera = scene->GetCurrentCamera()) {
        const int desktopHeight = GetDesktop() ? GetDesktop()->GetClientHeight() : 0;
        // GL counts the viewport from the bottom of the desktop. A panel 400 high at y 100 on a
        // desktop 768 high starts at 768 - 400 - 100 = 268.
        const int viewport[4] = {m_absX, desktopHeight - GetHeight() - m_absY, GetWidth(), GetHeight()};
        const int* current = camera->GetViewport();
        if (!std::equal(viewport, viewport + 4, current))
            camera->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    UpdateCamera();
    UpdateSelectedBase();
}

void CBaseViewPanel::UpdateAbsPosition()
{
    // Which ancestors are drawable is asked of each by its class name, which costs more than the
    // rest of an unchanged frame: the walk is repeated only when a parent changed. A parent is
    // looked at only after its child was found to still have it.
    bool same = !m_absChain.empty() && m_absChain.front() == this;
    for (size_t i = 0; same && i < m_absChain.size(); ++i)
        same = m_absChain[i]->GetParent() == m_absChainParents[i];
    if (!same) {
        m_absChain.clear();
        m_absChainParents.clear();
        // The ancestors GetAbsPosX walks: up to a root or a parent that is not drawable.
        for (const CGUIDrawable* at = this; at; at = at->IsRoot() ? nullptr : AsDrawable(at->GetParent())) {
            m_absChain.push_back(at);
            m_absChainParents.push_back(at->GetParent());
        }
    }
    // As GetAbsPosX and GetAbsPosY sum them: from the top down, each sum kept within 2^30.
    constexpr int64_t limit = int64_t(1) << 30;
    int x = 0, y = 0;
    // Runs from the outermost ancestor down to the panel. Each sum is made in 64 bits and limited
    // before it is narrowed, so extreme positions cannot overflow an int.
    for (size_t i = m_absChain.size(); i-- > 0;) {
        x = int(std::clamp<int64_t>(int64_t(m_absChain[i]->GetPosX()) + x, -limit, limit));
        y = int(std::clamp<int64_t>(int64_t(m_absChain[i]->GetPosY()) + y, -limit, limit));
    }
    m_absX = x;
    m_absY = y;
}

// Sets the camera from the first base's view matrix, the stored angles and the field of view.
// Without a camera or a first base with a scene, the camera is left as it is.
void CBaseViewPanel::UpdateCamera()
{
    SceneCamera* camera = m_scene ? m_scene->GetCurrentCamera() : nullptr;
    const CBase* first = m_globe ? m_globe->geoGameStruct.basesList.Get(0) : nullptr;
    if (!camera || !first || !first->baseScene)
        return;
    // The bases' view as the first base's scene was built with; its own x axis is the tilt axis.
    const Matrix4& reference = first->baseScene->GetCameraMatrix();
    const int* viewport = camera->GetViewport();
    AppliedView& applied = m_applied;
    // Nothing is sent to the camera while all inputs equal those last applied. A new input to the
    // view has to be added both to this test and to the copies below, or changing it would have no
    // effect.
    if (applied.camera == camera && applied.reference == reference && applied.pitch == GetViewPitch() &&
        applied.yaw == GetViewYaw() && applied.fieldOfView == m_fieldOfView &&
        std::equal(viewport, viewport + 4, applied.viewport))
        return;
    applied.camera = camera;
    applied.reference = reference;
    applied.pitch = GetViewPitch();
    applied.yaw = GetViewYaw();
    applied.fieldOfView = m_fieldOfView;
    std::copy(viewport, viewport + 4, applied.viewport);
    // The inverse carries the view's x axis back into world space. Subtracting the transformed
    // origin removes the shift and leaves only the direction, which the tilt then turns about.
    Matrix4 inverse;
    reference.GetInverse(inverse);
    Vector3 axis(1.0f, 0.0f, 0.0f), origin(0.0f, 0.0f, 0.0f);
    inverse.TransformPoint(axis);
    inverse.TransformPoint(origin);
    axis = Vector3(axis.x - origin.x, axis.y - origin.y, axis.z - origin.z);
    // Works on a copy built anew from the reference, so rotations do not pile up from frame to
    // frame.
    Matrix4 view = reference;
    view.RotateDeg(GetViewPitch(), axis);
    view.RotateDeg(GetViewYaw(), Vector3(0.0f, 0.0f, 1.0f));
    camera->SetViewMatrix(&view);
    camera->SetFov(m_fieldOfView);
}

void CBaseViewPanel::UpdateSelectedBase()
{
    if (!m_scene) {
        // Update stores the panel's position only when there is a scene; without one it is
        // computed here.
        m_absX = GetAbsPosX();
        m_absY = GetAbsPosY();
    }
    const CGUIHierarchyObject* parent = GetParent();
    // Building labels exist only while the panel stands directly on the sheet of this name;
    // elsewhere it shows the scene alone.
    if (!m_globe || !parent || parent == this || parent->GetName() != "SheetBaseManagement")
        return;
    const int base = m_globe->GetSelectedBase();
    // A change of base drops the labels and makes one empty entry per numbered slot;
    // LayoutBuildingLabels fills them. Terminal and port get no entry. Update sets m_selectedBase
    // to -1 when the scene is gone, so the entries are made again when it returns, even for the
    // same base.
    if (base != m_selectedBase) {
        ClearBuildingLabels();
        m_selectedBase = base;
        if (const CBase* record = m_globe->geoGameStruct.basesList.Get(base))
            for (int slot = 0; slot < record->GetSlotCount(); ++slot) {
                BaseLabelEntry entry;
                entry.slot = slot;
                m_labels.push_back(entry);
            }
    }
    LayoutBuildingLabels();
}

void CBaseViewPanel::ClearBuildingLabels()
{
    for (BaseLabelEntry& entry : m_labels)
        DeleteLabel(entry);
    m_labels.clear();
}

// Empties the entry but keeps its slot number, so it can be filled again. The label is taken out
// of the panel before it is deleted, so that the panel does not keep a pointer to it; icon and
// line are its children and go with it.
void CBaseViewPanel::DeleteLabel(BaseLabelEntry& entry)
{
    if (entry.label) {
        RemoveChild(entry.label);
        delete entry.label;
    }
    entry.label = entry.icon = entry.line = nullptr;
    entry.building = -1;
    // -1 equals neither look (0 or 1), so the next label made for this entry gets its line
    // pictures set.
    entry.lineLook = -1;
    entry.unitsShown = -1;
}

// ---- Labels ------------------------------------------------------------------------------------

CGUIWnd* CBaseViewPanel::MakeLabel(int buildingType)
{
    // Builds a label with the children Icon, Name and Line, and Icon1 onward for a defence
    // building. LayoutBuildingLabels finds them again by these names. The label becomes a child of
    // the panel; an unknown type gives null.
    const CBuildingType* type = m_globe ? m_globe->geoGameStruct.buildingDataList.GetAt(buildingType) : nullptr;
    if (!type)
        return nullptr;
    auto* label = new CGUIControl(this);
    label->MakeContainer();
    label->SetDummyStyle(0);
    label->Disable(true);
    AddChild(label, true);

    auto* icon = new CGUIControl(label);
    icon->SetName("Icon");
    icon->MakeLabel();
    label->AddChild(icon, true);
    icon->SetModel(type->icon.c_str());
    icon->SizeFromSkin();

    auto* text = new CGUIControl(label);
    text->SetName("Name");
    text->MakeLabel();
    label->AddChild(text, true);
    // Font and caption have to be set before the text is measured below.
    text->SetFont(LABEL_FONT);
    text->SetTextColorAll(255, 255, 255);
    text->SetCaption(type->localisedName, false);
    text->SetPos(icon->GetWidth() + 5, 5);
    text->SetWidth(text->GetTextWidth());
    text->SetHeight(text->GetTextHeight());
    // The text begins 5 pixels after the icon, so a 32 pixel icon and an 80 pixel text make the
    // label 117 wide.
    label->SetWidth(text->GetTextWidth() + text->GetPosX());
    // A type without an icon model still shows its name.
    label->SetHeight(std::max(icon->GetHeight(), text->GetPosY() + text->GetTextHeight()));

    auto* line = new CGUIControl(label);
    line->SetName("Line");
    line->MakeLabel();
    label->AddChild(line, true);
    line->SetModel(LINE_START);
    line->SetModel1(LINE_MIDDLE);
    line->SetModel2(LINE_END);
    line->SetWidth(0);
    line->SetHeight(0);

    if (type->IsDefence()) {
        CGUIHierarchyObject* top = GetTopWindow();
        CGUIHierarchyObject* icons = top ? top->FindChild("ContainerIcons") : nullptr;
        // The figure in the top window serves as a pattern that is cloned for each unit; without
        // it the label has no unit row.
        auto* figure = CGUIControl::AsControl(icons ? icons->FindChild("DefenseFigure") : nullptr);
        int count = type->unit_max;
        // LayoutBuildingLabels updates no more than MAX_UNIT_FIGURES figures, so a larger count
        // from the data is cut, and a negative one becomes 0.
        if (count > MAX_UNIT_FIGURES || count < 0) {
            LogNote("base view: \"%s\" has unit_max %d; %d figures are shown\n", type->name.c_str(), count,
                 std::clamp(count, 0, MAX_UNIT_FIGURES));
            count = std::clamp(count, 0, MAX_UNIT_FIGURES);
        }
        if (figure && count > 0) {
            int x = 0;
            // The numbers start at 1 and have no gaps, because the update stops at the first
            // number it does not find.
            for (int k = 1; k <= count; ++k) {
                CGUIControl* copy = figure->Clone();
                char name[16];
                std::snprintf(name, sizeof name, "Icon%d", k);
                copy->SetName(name);
                label->AddChild(copy, true);
                copy->Show();
                copy->SetPos(x, icon->GetHeight());
                x += figure->GetWidth();
            }
            // The unit row lies below the icon and adds its height; the label gets wider only if
            // the row is longer than icon and text.
            label->SetHeight(label->GetHeight() + figure->GetHeight());
            label->SetWidth(std::max(label->GetWidth(), count * figure->GetWidth()));
        }
    }
    return label;
}

void CBaseViewPanel::LayoutBuildingLabels()
{
    // Works in three stages: make or delete labels where a slot's building type changed, refresh
    // line looks, unit figures and screen positions, then arrange the labels again if something
    // moved. The first two run every frame, the costly third only when needed.
    CBase* base = m_globe ? m_globe->geoGameStruct.basesList.Get(m_selectedBase) : nullptr;
    if (!base) {
        ClearBuildingLabels();
        return;
    }
    const CBuildingTypes& types = m_globe->geoGameStruct.buildingDataList;
    bool rebuilt = false;
    for (BaseLabelEntry& entry : m_labels) {
        const CBuilding* slot = base->GetSlot(entry.slot);
        int type = slot ? slot->buildingDataId : -1;
        // A building number outside the table is treated like an empty slot.
        if (!types.IsValidIndex(type))
            type = -1;
        if (type == entry.building)
            continue;
        DeleteLabel(entry);
        rebuilt = true;
        if (type == -1)
            continue;
        entry.label = MakeLabel(type);
        // The entry keeps -1 as its building, so making the label is tried again in the next
        // frame.
        if (!entry.label)
            continue;
        entry.building = type;
        entry.icon = AsWnd(entry.label->FindDirectChild("Icon"));
        entry.line = AsWnd(entry.label->FindDirectChild("Line"));
    }

    const int desktopHeight = GetDesktop() ? GetDesktop()->GetClientHeight() : 0;
    const float centreX = float(GetWidth()) * 0.5f, centreY = float(GetHeight()) * 0.5f;
    // The panel's place as this frame's Update found it.
    const int panelX = m_absX, panelY = m_absY;
    // The camera the labels' nodes project through, looked up once for all of them.
    const SceneCamera* camera = m_scene ? m_scene->GetCurrentCamera() : nullptr;
    bool turned = false;
    int count = 0;
    for (BaseLabelEntry& entry : m_labels) {
        if (entry.building == -1)
            continue;
        ++count;
        const CBuilding* slot = base->GetSlot(entry.slot);
        const bool selected = entry.slot == base->selectedSlot;
        if (entry.line && entry.lineLook != int(selected)) {
            entry.line->SetModel(selected ? LINE_START : LINE_START_UNSEL);
            entry.line->SetModel1(selected ? LINE_MIDDLE : LINE_MIDDLE_UNSEL);
            entry.line->SetModel2(selected ? LINE_END : LINE_END_UNSEL);
            entry.lineLook = int(selected);
        }
        const int units = slot ? slot->currentUnitsCount : 0;
        if (units != entry.unitsShown) {
            // With 3 units, Icon1 to Icon3 are marked as selected and the following ones are not;
            // the loop ends at the first figure the label lacks.
            for (int k = 1; k <= MAX_UNIT_FIGURES; ++k) {
                char name[16];
                std::snprintf(name, sizeof name, "Icon%d", k);
                auto* figure = CGUICmdTarget::FromObject(entry.label->FindDirectChild(name));
                if (!figure)
                    break;
                figure->SetSelectedState(units >= k);
            }
            entry.unitsShown = units;
        }
        // Uses the building's own node when there is one and the node of its slot otherwise.
        SceneNode* node = slot ? (slot->buildingNode ? slot->buildingNode : slot->slotNode) : nullptr;
        Vector2 screen(0.0f, 0.0f);
        // The camera looked up above is valid only for nodes of the panel's scene; a node of
        // another scene projects through its own. If the projection fails, the entry keeps its
        // last position.
        const bool projected = node && (node->GetScene() == m_scene && m_scene
                                            ? camera && ProjectWithCamera(*node, *camera, screen)
                                            : node->ProjectToScreen(screen));
        if (projected) {
            entry.x = int(screen.x) - panelX;
            // The projected y counts from the bottom of the desktop, so it is turned over before
            // the panel's position is taken off.
            entry.y = desktopHeight - int(screen.y) - panelY;
        }
        // The second argument is turned over as well, so that a building above the panel's centre
        // gets a positive value.
        const float heading = HeadingAngle(float(entry.x) - centreX, centreY - float(entry.y));
        if (heading != entry.heading)
            turned = true;
        entry.heading = heading;
    }
    // If no label was made or removed and all headings are the same, the labels already stand
    // where they belong.
    if (!rebuilt && !turned)
        return;
    // Layout starts from the true headings each time, so shifts from earlier frames do not add up.
    for (BaseLabelEntry& entry : m_labels)
        entry.target = entry.layout = entry.heading;
    // Sorting is done only when the set of labels changed. While the view merely turns, the
    // entries keep their order and so their neighbours on the ring.
    if (rebuilt && count >= 2)
        SortEntries(m_labels);
    else
        SeparateEqualTargets(m_labels);
    SpreadLabels(m_labels, count);
    for (BaseLabelEntry& entry : m_labels)
        if (entry.label)
            PlaceLabelAndLine(entry);
}

// Places one label by its layout angle and draws its line from the edge of the icon towards the
// building at (entry.x, entry.y).
void CBaseViewPanel::PlaceLabelAndLine(BaseLabelEntry& entry)
{
    CGUIWnd* label = entry.label;
    // The building preview of the management sheet, a circle the labels keep clear of.
    Circle building;
    const Circle* preview = nullptr;
    CGUIHierarchyObject* parent = GetParent();
    CGUIHierarchyObject* grandparent = parent && parent != this ? parent->GetParent() : nullptr;
    if (auto* view = AsWnd(grandparent ? grandparent->FindChild("ControlViewBuilding") : nullptr)) {
        const float half = float(view->GetHeight()) * 0.5f;
        // Half the height serves for both directions, so the preview is taken as a circle in a
        // square control, with 5 pixels of clearance added to the radius.
        building.x = float(view->GetAbsPosX() - GetAbsPosX()) + half;
        building.y = float(view->GetAbsPosY() - GetAbsPosY()) + half;
        building.radius = half + 5.0f;
        preview = &building;
    }
    int x = 0, y = 0;
    PlaceLabel(entry.layout, GetWidth(), GetHeight(), label->GetWidth(), label->GetHeight(), preview, x, y);
    label->SetPos(x, y);

    if (!entry.icon || !entry.line)
        return;
    const float iconHalf = float(entry.icon->GetWidth()) * 0.5f;
    const float cx = float(entry.icon->GetPosX()) + iconHalf;
    const float cy = float(entry.icon->GetPosY()) + float(entry.icon->GetHeight()) * 0.5f;
    // The vector runs from the building to the icon's centre, with dy positive when the icon is
    // higher. Since cx and cy are relative to the label, its position is added.
    const float dx = float(x) + cx - float(entry.x);
    const float dy = float(entry.y) - float(y) - cy;
    const float b = HeadingAngle(dx, dy);
    // Steps back from the icon's centre towards the building by half an icon. If the icon is
    // straight above the building, b is 0 and the line starts directly below the icon's centre.
    entry.line->SetPos(int(std::lround(cx - iconHalf * std::sin(b))), int(std::lround(cy + iconHalf * std::cos(b))));
    // The line stops 16 pixels short of the building: at a distance of 100 and with half an icon
    // being 16, it is 68 long. When both are very close the length is 0 and not negative.
    entry.lineLength = std::max(0.0f, std::sqrt(dx * dx + dy * dy) - 16.0f - iconHalf);
    entry.line->SetModelSizeClamped(int(entry.lineLength), 1);
    // The angle is in radians and the rotation in degrees, so half of pi becomes 90.
    entry.line->SetRotation(b * 57.295826f);
    entry.line->SetWidth(0);
    entry.line->SetHeight(0);
}

// ---- Picking -----------------------------------------------------------------------------------

SceneNode* CBaseViewPanel::PickBuilding(int x, int y)
{
    // A panel without width or height would make the divisions below divide by zero.
    if (!m_scene || GetWidth() <= 0 || GetHeight() <= 0)
        return nullptr;
    // The scene takes the position as a share of the panel: x = 200 on a panel at 100 that is 400
    // wide gives 0.25.
    const float u = float(x - GetAbsPosX()) / float(GetWidth());
    const float v = float(y - GetAbsPosY()) / float(GetHeight());
    if (SceneNode* node = m_scene->PickNode(u, v, nullptr))
        return node;
    // The scene's ray answers only for its BSP geometry, and a base view is made of models: the
    // press is also tested against the screen outlines of the base's building and slot nodes.
    return PickByOutline(x, y);
}

// Projects the bounding box of each building and slot node, takes the screen rectangle around its
// corners, and picks among the rectangles that hold the point. It is null when there is no base or
// camera or when none is hit.
SceneNode* CBaseViewPanel::PickByOutline(int x, int y) const
{
    const CBase* base = m_globe ? m_globe->geoGameStruct.basesList.Get(m_globe->GetSelectedBase()) : nullptr;
    const SceneCamera* camera = m_scene ? m_scene->GetCurrentCamera() : nullptr;
    if (!base || !camera)
        return nullptr;
    const int desktopHeight = GetDesktop() ? GetDesktop()->GetClientHeight() : 0;
    const int* viewport = camera->GetViewport();
    // The desktop position of a world point, false behind the camera.
    auto project = [&](Vector3 p, float& sx, float& sy) {
        Vector4 h(p.x, p.y, p.z, 1.0f);
        camera->GetModelview().Transform(h);
        camera->GetProjection().Transform(h);
        // Must be tested before Homogenize divides by w: a point behind the camera would otherwise
        // land on the screen mirrored.
        if (h.w <= 0.0f)
            return false;
        h.Homogenize();
        sx = float(viewport[2]) * (h.x * 0.5f + 0.5f) + float(viewport[0]);
        sy = float(desktopHeight) - (float(viewport[3]) * (h.y * 0.5f + 0.5f) + float(viewport[1]));
        return true;
    };
    // Terminal and port can be picked too, though they have no label. The list may hold null
    // pointers, which the loop skips.
    std::vector<const CBuilding*> buildings = {base->terminal.get(), base->port.get()};
    for (const auto& slot : base->buildingSlots)
        buildings.push_back(slot.get());
    SceneNode* best = nullptr;
    float bestDistance = 0.0f;
    for (const CBuilding* building : buildings) {
        if (!building)
            continue;
        for (SceneNode* node : {building->buildingNode, building->slotNode}) {
            if (!node || !SceneNode::IsBoxValid(node->GetBoundingBox()))
                continue;
            const AABBox& box = node->GetBoundingBox();
            float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
            bool seen = true;
            // The three low bits of corner choose between min and max for x, y and z: corner 5 is
            // max x, min y, max z.
            for (int corner = 0; corner < 8 && seen; ++corner) {
                Vector3 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                          (corner & 4) ? box.max.z : box.min.z);
                if (const Matrix4* world = node->GetWorldMatrix())
                    world->TransformPoint(p);
                float sx = 0.0f, sy = 0.0f;
                // A single corner behind the camera ends the loop and rules the node out, because
                // its rectangle would not be meaningful.
                seen = project(p, sx, sy);
                left = std::min(left, sx), right = std::max(right, sx);
                top = std::min(top, sy), bottom = std::max(bottom, sy);
            }
            if (!seen || float(x) < left || float(x) > right || float(y) < top || float(y) > bottom)
                continue;
            // Where rectangles overlap, the one whose centre is nearest to the point wins,
            // whatever its depth. Squared distances are enough for comparing, and on a tie the
            // earlier node stays.
            const float dx = float(x) - (left + right) * 0.5f, dy = float(y) - (top + bottom) * 0.5f;
            const float distance = dx * dx + dy * dy;
            if (!best || distance < bestDistance)
                best = node, bestDistance = distance;
        }
    }
    return best;
}

bool CBaseViewPanel::OnLeftDown(int x, int y)
{
    if (m_scene) {
        m_pickedNode = PickBuilding(x, y);
        // The event is sent even when nothing was hit, so the receiver must expect a null picked
        // node.
        PassEventToParent(GetNameText(), EV_SELECTION_CHANGED, this);
    }
    return true;
}

bool CBaseViewPanel::HitTest(int x, int y, bool withModalChildren)
{
    // A hit on a child counts even where the panel's own test would fail.
    return AnyChildHit(x, y) || CGUIControl::HitTest(x, y, withModalChildren);
}

// ---- Drawing -----------------------------------------------------------------------------------


void CBaseViewPanel::OnCustomDraw()
{
    if (!m_scene || !plat::HasGLLibrary() || IsHidden())
        return;
    // The guard lives until the method returns and so spans all three steps. Their order matters:
    // the mask must be in the depth buffer before the scene is rendered, and the depth is reset
    // only after it.
    SceneStateGuard guard;
    DrawViewportMask();
    m_scene->RenderScene();
    RestoreDepth();
}

// Draws the panel's rectangle at the given depth in window coordinates, so a WindowSpace must be
// active. The top edge gets texture coordinate 1 and the bottom edge 0.
void CBaseViewPanel::PanelQuad(float depth, bool textured) const
{
    const float x0 = float(GetAbsPosX()), y0 = float(GetAbsPosY());
    const float x1 = x0 + float(GetWidth()), y1 = y0 + float(GetHeight());
    glBegin(GL_QUADS);
    if (textured)
        glTexCoord2f(0.0f, 1.0f);
    glVertex3f(x0, y0, depth);
    if (textured)
        glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x0, y1, depth);
    if (textured)
        glTexCoord2f(1.0f, 0.0f);
    glVertex3f(x1, y1, depth);
    if (textured)
        glTexCoord2f(1.0f, 1.0f);
    glVertex3f(x1, y0, depth);
    glEnd();
}

namespace {

// Window coordinates for the panel's quads: x right, y down, z 0 nearest and -4096 farthest.
struct WindowSpace
{
    // Saves the GL state that the quads change and sets up a plain window projection; the
    // destructor puts it back, so an object of this type must live exactly as long as the drawing
    // it serves.
    explicit WindowSpace(const GUIScreen* desktop)
    {
        // The viewport is not part of the attribute groups pushed below, so it is saved and
        // restored by hand.
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT);
        const int width = desktop ? desktop->GetClientWidth() : viewport[2];
        const int height = desktop ? desktop->GetClientHeight() : viewport[3];
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Bottom is given as the height and top as 0, which makes y grow downwards; near 0 and far
        // 4096 put visible depths between 0 and -4096.
        glOrtho(0.0, width, height, 0.0, 0.0, 4096.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_TEXTURE_2D);
        // GL writes no depth while the depth test is off, so the test is switched on and GL_ALWAYS
        // lets everything pass.
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_ALWAYS);
    }
    ~WindowSpace()
    {
        // Each matrix stack is popped under its own mode, matching the pushes in the constructor;
        // modelview is left as the current mode.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        glDepthFunc(GLenum(depthFunction));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    GLint viewport[4] = {0, 0, 0, 0};
    GLint depthFunction = GL_LESS;
};

} // namespace

// Prepares the depth buffer so that the scene shows only within the mask: first the whole panel is
// set to nearest, then the mask's shape is set to farthest and painted black.
void CBaseViewPanel::DrawViewportMask()
{
    WindowSpace space(GetDesktop());
    // Nothing of the scene may show over the panel...
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Colour writing is off here, so the quad changes depth only and what is already drawn around
    // the mask stays visible.
    PanelQuad(0.0f, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // ...but inside the mask's shape, which turns black and far.
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    TextureManager* textures = GetDesktop() ? GetDesktop()->GetTextureManager() : nullptr;
    const unsigned name = textures && m_maskTexture != -1 ? textures->GetGLName(m_maskTexture) : 0;
    if (name != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, name);
        glEnable(GL_ALPHA_TEST);
        // Texels with an alpha of 0.5 or less are dropped and write neither colour nor depth, so
        // the near depth stays there and hides the scene.
        glAlphaFunc(GL_GREATER, 0.5f);
        PanelQuad(-4096.0f, true);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
        return;
    }
    // Without its mask picture the view is the circle inside the panel.
    const float cx = float(GetAbsPosX()) + float(GetWidth()) * 0.5f;
    const float cy = float(GetAbsPosY()) + float(GetHeight()) * 0.5f;
    // The shorter side sets the radius, so the circle fits into a panel that is not square.
    const float radius = float(std::min(GetWidth(), GetHeight())) * 0.5f;
    constexpr int SEGMENTS = 64;
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(cx, cy, -4096.0f);
    // Runs to SEGMENTS inclusive: the 65th rim point falls on the first one and closes the circle.
    for (int k = 0; k <= SEGMENTS; ++k) {
        const float a = 6.2831855f * float(k) / float(SEGMENTS);
        glVertex3f(cx + radius * std::cos(a), cy + radius * std::sin(a), -4096.0f);
    }
    glEnd();
}

// Sets the whole panel to the farthest depth without touching colour, so neither the mask's near
// depth nor the scene's depths can hide what is drawn over the panel afterwards.
void CBaseViewPanel::RestoreDepth()
{
    WindowSpace space(GetDesktop());
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    PanelQuad(-4096.0f, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
