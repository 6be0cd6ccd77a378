/*
 * Turns button clicks, the mouse wheel and mouse drags into the pitch, yaw and field of view of a
 * camera, and lays out labels around a circle. A drag keeps its own offsets beside the settled
 * angles and is added to them when it ends. For the labels the order of calls matters: SortEntries
 * puts the built entries in front by direction, SpreadLabels then pushes neighbours in that order
 * apart, and PlaceLabel turns a resulting angle into a pixel position. Angles are in radians.
 */
#include "game/stratgui/CBaseViewPanel.h"

#include "libvorrel/core/math/PlanarGeometry.h"
#include "libvorrel/gui/controls/CGUIButton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// These names serve twice, for the click bindings and for finding the buttons in
// SetupCameraButtons, so they must match the names of the child controls.
constexpr const char* ROTATE_LEFT = "ButtonBaseSceneRotateLeft";
constexpr const char* ROTATE_RIGHT = "ButtonBaseSceneRotateRight";
constexpr const char* CAMERA_UP = "ButtonBaseSceneCameraUp";
constexpr const char* CAMERA_DOWN = "ButtonBaseSceneCameraDown";

// The turn from a to b going forward (clockwise on screen), in [0, 2 pi).
float AngleGap(float a, float b)
{
    constexpr float FULL_TURN = 6.2831855f;
    // fmod keeps the sign of b - a, so a backward step needs a full turn added: from 1.0 to 0.5
    // gives -0.5 and then about 5.78.
    const float gap = std::fmod(b - a, FULL_TURN);
    return gap < 0.0f ? gap + FULL_TURN : gap;
}

} // namespace

CBaseViewPanel::CBaseViewPanel(CGUIWnd* parent) : CGUIControl(parent)
{
    RegisterHandlers();
    int x = 0, y = 0;
    GetMousePosition(x, y);
    m_dragStartX = float(x);
    m_dragStartY = float(y);
}

// The bindings are registered anew and not copied: each one holds the panel it calls, and each
// panel frees its own. Shared ones would steer the source panel and be freed twice.
CBaseViewPanel::CBaseViewPanel(const CBaseViewPanel& source)
    : CGUIControl(source), m_globe(source.m_globe), m_pitch(source.m_pitch), m_yaw(source.m_yaw),
      m_fieldOfView(source.m_fieldOfView)
{
    RegisterHandlers();
}

CBaseViewPanel::~CBaseViewPanel()
{
    FreeNamedEntries(m_bindings);
}

const char* CBaseViewPanel::GetClassName() const
{
    return "CBaseViewPanel";
}

bool CBaseViewPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CBaseViewPanel") == 0;
}

// Names the direct base class and passes other names on to it. The panel's own name is answered by
// IsClass.
bool CBaseViewPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CBaseViewPanel::Clone()
{
    return new CBaseViewPanel(*this);
}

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
    // The mouse is polled on each update while a drag runs. The offset is measured from the start
    // of the drag, so a skipped update loses no movement.
    if (m_dragging) {
        int x = 0, y = 0;
        GetMousePosition(x, y);
        DragTo(x, y);
    }
    CGUIControl::OnUpdate();
}

void CBaseViewPanel::SetupCameraButtons()
{
    // The buttons must already exist as children. A missing one, or a child of another type, makes
    // the cast null and is passed over.
    for (const char* name : {ROTATE_LEFT, ROTATE_RIGHT, CAMERA_UP, CAMERA_DOWN})
        if (auto* button = dynamic_cast<CGUIButton*>(FindChild(name)))
            button->SetAutoRepeat(0, 10);
}

// ---- Camera ------------------------------------------------------------------------------------

void CBaseViewPanel::RotateLeft(CGUIHierarchyObject*)
{
    // Yaw has no limit and is not wrapped here, while pitch is held between -PITCH_LIMIT and
    // PITCH_LIMIT.
    m_yaw -= YAW_STEP;
}

void CBaseViewPanel::RotateRight(CGUIHierarchyObject*)
{
    m_yaw += YAW_STEP;
}

void CBaseViewPanel::TiltUp(CGUIHierarchyObject*)
{
    m_pitch = std::min(m_pitch + PITCH_STEP, PITCH_LIMIT);
}

void CBaseViewPanel::TiltDown(CGUIHierarchyObject*)
{
    m_pitch = std::max(m_pitch - PITCH_STEP, -PITCH_LIMIT);
}

int CBaseViewPanel::OnWheel(int steps)
{
    // Only the low 16 bits count, read as signed, so a step value that arrives as 65535 means -1.
    // Positive steps narrow the field of view.
    const int16_t wheel = static_cast<int16_t>(steps);
    m_fieldOfView = std::clamp(m_fieldOfView - FOV_PER_WHEEL_STEP * float(wheel), FOV_MIN, FOV_MAX);
    return 0;
}

// Both starts and ends a drag. Either way the offsets are cleared and the start point moves to the
// mouse, so calling it with true during a drag throws away the turn made so far.
void CBaseViewPanel::SetRotateDrag(bool dragging)
{
    int x = 0, y = 0;
    GetMousePosition(x, y);
    if (!dragging) {
        // The last mouse position is taken in while m_dragging is still set, since DragTo ignores
        // calls without it. Only then are the offsets added to the settled angles.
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

void CBaseViewPanel::DragTo(int x, int y)
{
    if (!m_dragging)
        return;
    m_dragYaw = (float(x) - m_dragStartX) * DRAG_YAW_PER_PIXEL;
    const float pitch = (float(y) - m_dragStartY) * DRAG_PITCH_PER_PIXEL;
    // The limit applies to the sum of settled pitch and drag, and only the allowed part is kept as
    // offset. With the pitch 0.2 below the limit, a drag of 0.5 gives 0.2, so adding it at the end
    // can't pass the limit.
    m_dragPitch = std::clamp(m_pitch + pitch, -PITCH_LIMIT, PITCH_LIMIT) - m_pitch;
}

// ---- Labels ------------------------------------------------------------------------------------

void CBaseViewPanel::SortEntries(std::vector<BaseLabelEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const BaseLabelEntry& a, const BaseLabelEntry& b) {
        const bool aBuilt = a.building != -1, bBuilt = b.building != -1;
        if (aBuilt != bBuilt)
            return aBuilt;
        // Two entries without a building compare as equal, and the stable sort leaves them in the
        // order they came.
        return aBuilt && a.target < b.target;
    });
    // Two labels aimed at one direction would push each other equally both ways and stay stacked.
    for (size_t k = 1; k < entries.size() && entries[k].building != -1; ++k)
        if (entries[k].target <= entries[k - 1].target) {
            // Comparing with the already moved predecessor handles whole runs: three targets of
            // 1.0 become 1.0, 1.0 plus one offset and 1.0 plus two offsets. The layout angle
            // restarts from the new target.
            entries[k].target = entries[k - 1].target + EQUAL_TARGET_OFFSET;
            entries[k].layout = entries[k].target;
        }
}

// Expects the first count entries in ascending direction, as SortEntries leaves them. An entry out
// of order would read as having almost a full turn of room before it.
void CBaseViewPanel::SpreadLabels(std::vector<BaseLabelEntry>& entries, int count)
{
    // The count is cut to the list's size. Fewer than two labels have no neighbour to make room
    // for.
    const int n = std::min(count, int(entries.size()));
    if (n < 2)
        return;
    // Shifts are applied at once, so each label sees those made before it. Three passes bring the
    // labels closer to the spacing but don't guarantee it.
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < n; ++i) {
            BaseLabelEntry& c = entries[size_t(i)];
            // The neighbours form a ring. Adding n keeps the index of the first entry's
            // predecessor from going negative; with two labels both neighbours are the same entry.
            BaseLabelEntry& p = entries[size_t((i + n - 1) % n)];
            BaseLabelEntry& q = entries[size_t((i + 1) % n)];
            const float gapBefore = AngleGap(p.layout, c.layout);
            const float gapAfter = AngleGap(c.layout, q.layout);
            // With the label on its target and 0.4 too little room before it, d is 0.2: the
            // predecessor goes back by 0.05 and this label forward by 0.05. e does the same for
            // the other side with the sign turned.
            const float d = (AngleDifference(c.layout, c.target) + std::max(0.0f, LABEL_SPACING - gapBefore)) * 0.5f;
            const float e = (AngleDifference(c.target, c.layout) + std::min(0.0f, gapAfter - LABEL_SPACING)) * 0.5f;
            p.layout -= d * 0.25f;
            q.layout -= e * 0.25f;
            c.layout += (d + e) * 0.25f;
        }
}

// Angle 0 points up and angles grow clockwise. The label's centre moves out along that direction
// until its first corner meets the circle; x and y receive the top left corner.
void CBaseViewPanel::PlaceLabel(float angle, int panelWidth, int panelHeight, int labelWidth, int labelHeight, int& x,
                                int& y)
{
    const float radius = float(panelWidth) * 0.5f - 5.0f;
    const float a = WrapAngle(angle);
    const float dx = std::sin(a) * radius, dy = -std::cos(a) * radius;
    const float halfW = float(labelWidth) * 0.5f, halfH = float(labelHeight) * 0.5f;
    // The nearest cut of the four corner paths with the circle, as a share of the direction.
    float best = 1.0f;
    const float dd = dx * dx + dy * dy;
    for (const float ox : {-halfW, halfW})
        for (const float oy : {-halfH, halfH}) {
            // These are the terms of the quadratic for |corner + t * direction| = radius. For a
            // 210 pixel wide panel the radius is 100; a 40 by 20 label at angle 0 has its upper
            // corners meet the circle at t of about 0.88, so its centre stops 88 pixels above the
            // middle.
            const float b = 2.0f * (ox * dx + oy * dy);
            const float c = ox * ox + oy * oy - radius * radius;
            const float discriminant = b * b - 4.0f * dd * c;
            // A radius of 0, from a panel 10 pixels wide, would divide by zero below. A negative
            // discriminant means the corner's path misses the circle.
            if (dd <= 0.0f || discriminant < 0.0f)
                continue;
            const float root = std::sqrt(discriminant);
            // A corner inside the circle leaves it at the larger root; one outside meets it first at
            // the smaller one.
            const float t = c < 0.0f ? (-b + root) / (2.0f * dd) : (-b - root) / (2.0f * dd);
            // The smallest share wins, since the first corner to arrive stops the label. Starting
            // from 1 keeps the centre from going beyond the circle.
            if (t >= 0.0f && t < best)
                best = t;
        }
    x = int(std::lround(float(panelWidth) * 0.5f - halfW + best * dx));
    y = std::max(int(std::lround(float(panelHeight) * 0.5f - halfH + best * dy)), LABEL_TOP);
}
