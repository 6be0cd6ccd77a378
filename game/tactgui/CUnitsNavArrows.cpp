/*
 * Keeps one list entry per unit, matched by index, and each Update brings the entries in line with
 * the units: it drops outdated arrows, clones new ones from the templates, then hides or places
 * each. A unit's position is projected through the current camera, made relative to the control
 * and handed to PlaceOnBorder and Rotation. SetGame and SetTemplates must come before Update for
 * arrows to appear. Clicks come back through HandleEvent, which finds the unit by the arrow's
 * pointer and calls FocusOn.
 */
#include "game/tactgui/CUnitsNavArrows.h"

#include "game/map/paths/CNodesInfoMng.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/PlanarGeometry.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CUnitsNavArrows::CUnitsNavArrows(CGUIWnd* parent) : CGUIControl(parent)
{
    SetName("UnitsNavArrows");
    // Only the arrows show; the layer itself draws nothing over the scene.
    SetDummyStyle(DS_EMPTY);
}

CUnitsNavArrows::~CUnitsNavArrows()
{
    // Runs while m_arrows still exists and before the base destructor, so the arrows are detached
    // and deleted first.
    Clear();
}

const char* CUnitsNavArrows::GetClassName() const
{
    return "CUnitsNavArrows";
}

bool CUnitsNavArrows::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CUnitsNavArrows") == 0;
}

bool CUnitsNavArrows::IsDerivedFrom(const char* name) const
{
    // Tests the direct base here and leaves names further up to the base; the class's own name is
    // not compared.
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

void CUnitsNavArrows::SetTemplates(CGUIWnd* own, CGUIWnd* enemy, CGUIWnd* target)
{
    // The arrows made from the hostile template bear its name, so a window looked up by that name
    // may be one of them: an arrow is never taken for a template (it goes with its unit).
    CGUIWnd* given[3] = {own, enemy, target};
    // A null is no arrow either, so it passes and empties its slot, while an arrow of this list
    // leaves the slot's former template in place.
    for (int k = 0; k < 3; ++k)
        if (UnitOfArrow(given[k]) < 0)
            m_templates[k] = given[k];
}

void CUnitsNavArrows::Remove(Entry& entry)
{
    if (!entry.arrow)
        return;
    // Detached before deletion so that the child list never holds a freed pointer; the null then
    // makes a second call harmless.
    RemoveChild(entry.arrow);
    delete entry.arrow;
    entry.arrow = nullptr;
}

void CUnitsNavArrows::Clear()
{
    for (Entry& entry : m_arrows)
        Remove(entry);
    m_arrows.clear();
}

CGUIWnd* CUnitsNavArrows::GetArrow(int index) const
{
    return index >= 0 && index < int(m_arrows.size()) ? m_arrows[size_t(index)].arrow : nullptr;
}

bool CUnitsNavArrows::IsPlayerArrow(int index) const
{
    // GetArrow checks the range before the list is indexed. Its null result also covers an entry
    // whose arrow was removed, where the flags may still hold old values.
    return GetArrow(index) && m_arrows[size_t(index)].player;
}

bool CUnitsNavArrows::IsNeutralArrow(int index) const
{
    return GetArrow(index) && m_arrows[size_t(index)].neutral;
}

int CUnitsNavArrows::UnitOfArrow(const CGUIHierarchyObject* arrow) const
{
    for (size_t index = 0; arrow && index < m_arrows.size(); ++index)
        if (m_arrows[index].arrow == arrow)
            return int(index);
    return -1;
}

void CUnitsNavArrows::SetArrowColour(CGUIWnd* arrow, const float rgb[3]) const
{
    // The template decides whether an arrow can be coloured: without a LabelColor child it keeps
    // its own look.
    CGUIWnd* label = arrow ? AsWnd(arrow->FindChild("LabelColor")) : nullptr;
    if (!label)
        return;
    // A skinned spot takes the colour as its model's; a drawn one as its face.
    label->SetModelColor(rgb, false, true);
    // Clamping comes before scaling so the result fits a byte: 0.5 gives 127.5 and rounds to 128,
    // 1.2 gives 255.
    auto byte = [](float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    label->SetColor(CI_BTNFACE, byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
    label->SetColorGiven(CI_BTNFACE, true);
}

CGUIWnd* CUnitsNavArrows::Make(int unit, bool player)
{
    // A missing template yields no arrow, and Update tries again on its next call. Neutral units
    // also ask with player true and so share the first template.
    CGUIControl* pattern = AsControl(m_templates[player ? 0 : 1]);
    if (!pattern)
        return nullptr;
    CGUIControl* copy = pattern->Clone();
    // HandleEvent compares against these two names, so they must change together.
    copy->SetName(player ? "ButtonArrowPlayer" : "ButtonArrowEnemy");
    copy->SetUserData(reinterpret_cast<void*>(intptr_t(unit)));
    copy->ChangeModalCount(true);
    AddChild(copy, true);
    return copy;
}

bool CUnitsNavArrows::PlaceOnBorder(float W, float H, float w, float h, float x, float y, int& ax, int& ay)
{
    // The negated comparisons also turn away a size that is not a number.
    if (!(W > 0.0f) || !(H > 0.0f) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const float cx = W * 0.5f, cy = H * 0.5f;
    if (x == cx && y == cy)
        return false;
    // Screen y grows downwards, hence cy - y. Angle 0 is straight up and gives the direction (0,
    // -1); a quarter turn clockwise gives (1, 0).
    const float angle = HeadingAngle(x - cx, cy - y);
    const float dx = std::sin(angle), dy = -std::cos(angle);
    // The edges top, right, bottom and left, each from its start point along its direction.
    const float edges[4][4] = {{0, 0, W, 0}, {W, 0, 0, H}, {W, H, -W, 0}, {0, H, 0, -H}};
    for (int edge = 0; edge < 4; ++edge) {
        const float px = edges[edge][0], py = edges[edge][1], ex = edges[edge][2], ey = edges[edge][3];
        // centre + t (dx, dy) = p + s (ex, ey)
        const float det = ex * dy - dx * ey;
        // The ray runs parallel to this edge, and dividing by zero would follow.
        if (det == 0.0f)
            continue;
        const float qx = px - cx, qy = py - cy;
        // As (dx, dy) has length 1, t is the distance from the centre and s the fraction along the
        // edge. For an 800 × 600 control and the point (400, -100), the top edge gives t = 300 and
        // s = 0.5, so the hit is (400, 0) and a 40 wide arrow gets x = 380.
        const float t = (ex * qy - ey * qx) / det;
        const float s = (dx * qy - dy * qx) / det;
        // A negative t is an edge behind the ray; s outside 0..1 misses the edge's span.
        if (!(t >= 0.0f) || !(s >= 0.0f) || !(s <= 1.0f))
            continue;
        const float hx = cx + t * dx, hy = cy + t * dy;
        float fx = 0, fy = 0;
        switch (edge) {
        case 0: fx = hx - w * 0.5f, fy = hy; break;
        case 1: fx = hx - w, fy = hy - h * 0.5f; break;
        case 2: fx = hx - w * 0.5f, fy = hy - h; break;
        default: fx = hx, fy = hy - h * 0.5f; break;
        }
        int px2 = int(fx), py2 = int(fy);
        // Each lower bound first: an arrow larger than the control stands at its right or bottom.
        px2 = std::max(px2, 0);
        // Near a corner the centred arrow would stick out: a hit at x = 795 gives 775 for a 40
        // wide arrow, cut to 760 in an 800 wide control.
        px2 = std::min(px2, int(W - w));
        py2 = std::max(py2, 0);
        py2 = std::min(py2, int(H - h));
        ax = px2;
        ay = py2;
        return true;
    }
    return false;
}

float CUnitsNavArrows::Rotation(float x, float y, int ax, int ay)
{
    return HeadingAngle(x - float(ax), float(ay) - y) * DEGREES_PER_RADIAN;
}

void CUnitsNavArrows::Update()
{
    CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
    const int count = units ? units->GetUnitCount() : 0;
    // Entries know their unit only by index, so a shorter unit list cannot tell which unit went
    // and all arrows are rebuilt. A longer list keeps the old entries and adds empty ones.
    if (int(m_arrows.size()) > count)
        Clear();
    m_arrows.resize(size_t(std::max(count, 0)));
    CTactScene* scene = m_game ? m_game->FindActiveScene() : nullptr;
    UScene* view = scene ? scene->GetScene() : nullptr;
    SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr;
    const auto* mission = m_game ? dynamic_cast<const CMission*>(m_game->GetMission()) : nullptr;
    const bool neutralsShown = !mission || mission->missionOrigin != NO_NEUTRAL_ARROWS_MISSION;
    const float W = float(GetWidth()), H = float(GetHeight());
    for (int index = 0; index < count; ++index) {
        Entry& entry = m_arrows[size_t(index)];
        const bool inPlay = units->IsPlaced(index), alive = !units->IsDead(index);
        const bool player = units->IsPlayerControlled(index);
        // A unit that changes sides loses its arrow here and, if still alive and in play, gets a
        // new one below in the same pass.
        if (entry.arrow && (!inPlay || !alive || player != entry.player))
            Remove(entry);
        if (!entry.arrow && inPlay && alive) {
            if (player) {
                entry.arrow = Make(index, true);
                entry.player = true;
                entry.neutral = false;
            } else if (units->IsHostileToPlayer(index)) {
                entry.arrow = Make(index, false);
                entry.player = entry.neutral = false;
            } else if (neutralsShown) {
                entry.arrow = Make(index, true);
                // Must stay false although the player template is used: the side check above would
                // otherwise remove and remake the arrow on every update.
                entry.player = false;
                entry.neutral = true;
                const float white[3] = {1.0f, 1.0f, 1.0f};
                SetArrowColour(entry.arrow, white);
            }
            float colour[3];
            if (entry.arrow && entry.player && units->GetUnitColour(index, colour))
                SetArrowColour(entry.arrow, colour);
        }
        CGUIWnd* arrow = entry.arrow;
        if (!arrow)
            continue;
        // Neutral arrows skip the sight check; the others are kept but hidden while their unit is
        // unseen.
        if (!units->IsSeenByPlayer(index) && !entry.neutral) {
            if (!arrow->IsHidden())
                arrow->Hide();
            continue;
        }
        Vector3 point;
        int ax = 0, ay = 0;
        bool placed = camera && units->GetUnitPosition(index, point);
        float x = 0, y = 0;
        if (placed) {
            Vector4 v(point.x, point.y, point.z, 1.0f);
            camera->GetModelview().Transform(v);
            camera->GetProjection().Transform(v);
            const int* viewport = camera->GetViewport();
            // Behind the camera the projection mirrors the unit: its offset from the centre is
            // turned back so that the arrow points to the unit's side.
            placed = v.w != 0.0f;
            if (placed) {
                float nx = v.x / v.w, ny = v.y / v.w;
                if (v.w < 0.0f)
                    nx = -nx, ny = -ny;
                // Maps -1..1 onto the viewport: with a left of 0 and a width of 800, nx = 0.5
                // becomes 600.
                const float sx = float(viewport[0]) + float(viewport[2]) * 0.5f * (nx + 1.0f);
                const float sy = float(viewport[1]) + float(viewport[3]) * 0.5f * (ny + 1.0f);
                // The projection counts y from the bottom of the GL window the viewport lies in.
                const float height = float(viewport[1] + viewport[3]);
                x = sx - float(GetAbsPosX());
                y = (height - sy) - float(GetAbsPosY());
                // A point inside the view is projected outwards as well, so the arrow stands on
                // the border even when its unit is on screen.
                placed = PlaceOnBorder(W, H, float(arrow->GetWidth()), float(arrow->GetHeight()), x, y, ax, ay);
            }
        }
        // No crossing (no camera, the unit at the centre, a broken projection): never an unset place.
        if (!placed) {
            if (!arrow->IsHidden())
                arrow->Hide();
            continue;
        }
        float colour[3];
        // Repeated on each update so that a changed unit colour reaches an existing arrow; neutral
        // ones stay white.
        if (entry.player && units->GetUnitColour(index, colour))
            SetArrowColour(arrow, colour);
        arrow->SetPos(ax, ay);
        arrow->SetRotation(Rotation(x, y, ax, ay));
        // Shown only after position and rotation are set, so it does not appear at its old place.
        if (arrow->IsHidden())
            arrow->Show();
    }
}

void CUnitsNavArrows::FocusOn(int unit)
{
    CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
    CCameraMng* cameras = m_game ? m_game->GetCameraMng() : nullptr;
    Vector3 position;
    // Without a game units is null, so this return also guards the use of m_game below.
    if (!units || unit < 0 || unit >= units->GetUnitCount())
        return;
    // The building levels follow the unit (without raising the level shown) before the camera goes.
    if (auto* nodes = dynamic_cast<CNodesInfoMng*>(m_game->GetManager(TMS_NODES_INFO)))
        nodes->UpdateForUnit(units->GetUnitId(unit), false);
    if (cameras && units->GetUnitPosition(unit, position))
        cameras->FocusOnUnit(&position);
}

bool CUnitsNavArrows::HitTest(int x, int y, bool withModalChildren)
{
    if (IsHidden())
        return false;
    for (const Entry& entry : m_arrows)
        if (entry.arrow && !entry.arrow->IsHidden() && entry.arrow->HitTest(x, y, withModalChildren))
            return true;
    return false;
}

bool CUnitsNavArrows::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    if (type == 5 && senderName &&
        (std::strcmp(senderName, "ButtonArrowPlayer") == 0 || std::strcmp(senderName, "ButtonArrowEnemy") == 0)) {
        // The name only narrows the senders; the pointer decides. A control of the same name
        // outside the list, such as a template, goes on to the base handler.
        const int unit = UnitOfArrow(sender);
        if (unit >= 0) {
            FocusOn(unit);
            return true;
        }
    }
    return CGUIControl::HandleEvent(senderName, type, sender);
}
