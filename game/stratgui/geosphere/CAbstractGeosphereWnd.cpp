/*
 * Gives the globe windows their common behaviour. GUI events are looked up in a table of bindings,
 * while keys and mouse buttons are compared with the watched commands; both ways can lead to the
 * globe or to quick save and load. Screens are opened by posting a command to the desktop. Without
 * a globe, the camera commands and the pick ray do nothing. ComputePickRay reads the matrices
 * through OpenGL and leaves the arithmetic to UnprojectPickRay, which touches no GL state. Panel
 * positions pass between the controls and the configuration under a path built from the window's
 * and the handle's names.
 */
#include "game/stratgui/geosphere/CAbstractGeosphereWnd.h"

#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/saves/QuickSave.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

namespace {

// out = a * b, column-major 4x4.
void Multiply(const double a[16], const double b[16], double out[16])
{
    // Element (row r, column c) lies at index c * 4 + r. The result is written while the inputs
    // are still being read, so out must not be the same array as a or b.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

// Gauss-Jordan with partial pivoting; false for a singular matrix.
bool Invert(const double in[16], double out[16])
{
    // The left half starts as the input, turned from column-major into [row][column], and the
    // right half as the identity. The row operations that turn the left half into the identity
    // turn the right half into the inverse.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest value at or below the diagonal avoids dividing by zero when another
        // row would do, and keeps rounding errors small.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // Written as a negated comparison so that a NaN pivot, for which every comparison is
        // false, is refused as well.
        if (!(std::fabs(a[pivot][c]) > 1e-300))
            return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k)
                std::swap(a[c][k], a[pivot][k]);
        // Taken before the loop, since the loop itself overwrites a[c][c] with 1.
        const double scale = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] *= scale;
        // Rows above and below the diagonal are both cleared, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < 4; ++r)
            if (r != c && a[r][c] != 0.0) {
                // Copied first, because the subtraction sets a[r][c] to about zero at k == c and
                // the later columns still need the factor.
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = a[r][c + 4];
    return true;
}

// Multiplies the point by the inverse matrix and divides by the fourth component: a product of (2,
// 4, 6, 2) gives the point (1, 2, 3).
bool UnprojectAt(double wx, double wy, double wz, const double inverse[16], float out[3])
{
    const double v[4] = {wx, wy, wz, 1.0};
    double p[4];
    for (int r = 0; r < 4; ++r)
        p[r] = inverse[r] * v[0] + inverse[4 + r] * v[1] + inverse[8 + r] * v[2] + inverse[12 + r] * v[3];
    // A zero fourth component belongs to a point at infinity, which has no position to return.
    if (p[3] == 0.0 || !std::isfinite(p[3]))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = float(p[i] / p[3]);
    // Checked again after the narrowing, since a value that is finite as a double can be too large
    // for a float.
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

} // namespace

bool UnprojectPickRay(int x, int y, const double modelView[16], const double projection[16], const int viewport[4],
                      double depthNear, double depthFar, float nearPoint[3], float farPoint[3])
{
    // These three values are divisors further down.
    if (viewport[2] <= 0 || viewport[3] <= 0 || depthFar == depthNear)
        return false;
    double combined[16], inverse[16];
    // Inverting projection times model-view as one matrix leads from normalized coordinates
    // straight back to the coordinates before the model-view.
    Multiply(projection, modelView, combined);
    if (!Invert(combined, inverse))
        return false;
    // Maps the viewport to -1..1 with its centre at 0. In a viewport at 0 with a width of 800, x =
    // 400 gives 0, x = 200 gives -0.5 and x = 800 gives 1.
    const double nx = (double(x) - (viewport[0] + viewport[2] / 2.0)) * 2.0 / viewport[2];
    const double ny = (double(y) - (viewport[1] + viewport[3] / 2.0)) * 2.0 / viewport[3];
    float a[3], b[3];
    // Window depths 0 and 1 are turned into normalized depth. With the usual depth range of 0 to 1
    // they become -1 and 1, the near and far planes.
    if (!UnprojectAt(nx, ny, (0.0 - (depthFar + depthNear)) / (depthFar - depthNear), inverse, a) ||
        !UnprojectAt(nx, ny, (2.0 - (depthFar + depthNear)) / (depthFar - depthNear), inverse, b))
        return false;
    // Copied out only when both ends have succeeded, so a failure at the far end does not leave a
    // new near point behind.
    std::memcpy(nearPoint, a, sizeof a);
    std::memcpy(farPoint, b, sizeof b);
    return true;
}

CAbstractGeosphereWnd::CAbstractGeosphereWnd(GUIScreen* desktop) : CGlobeScreen(desktop) {}

CAbstractGeosphereWnd::~CAbstractGeosphereWnd()
{
    // A virtual call in a destructor reaches no derived override; the qualified name shows which
    // version runs.
    CAbstractGeosphereWnd::FreeBindings();
}

const char* CAbstractGeosphereWnd::GetClassName() const
{
    return "CAbstractGeosphereWnd";
}

bool CAbstractGeosphereWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CAbstractGeosphereWnd") == 0;
}

bool CAbstractGeosphereWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGlobeScreen::IsDerivedFrom(name);
}

void CAbstractGeosphereWnd::FreeBindings()
{
    FreeNamedEntries(m_bindings);
    // The emptied table holds no pointers to freed entries, so a second call, such as the
    // destructor's after an earlier explicit one, finds nothing to free.
    m_bindings.clear();
}

CGeosphere* CAbstractGeosphereWnd::GetGeosphere() const
{
    // Null without a game, and also when the game's geosphere is not a CGeosphere; callers have to
    // check.
    return m_stratGame ? dynamic_cast<CGeosphere*>(m_stratGame->GetGeosphere()) : nullptr;
}

int CAbstractGeosphereWnd::Now() const
{
    // The GUI clock the frame tick advances; it runs while the strategic game is paused.
    return int(::GetGUITime());
}

void CAbstractGeosphereWnd::Post(int code)
{
    // Without a desktop the command is dropped.
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(code, this);
}

void CAbstractGeosphereWnd::AddBinding(void (CAbstractGeosphereWnd::*handler)(CGUIHierarchyObject*), int event,
                                       const char* control)
{
    // The table owns the new entry until FreeBindings.
    m_bindings.push_back(new CGUICmdBinding(this, handler, event, control));
}

void CAbstractGeosphereWnd::AddCameraButtons()
{
    static const struct { const char* name; int code; } BUTTONS[] = {
        {"ButtonTurnWest", 16}, {"ButtonTurnEast", 17}, {"ButtonTurnNorth", 18},
        {"ButtonTurnSouth", 19}, {"ButtonZoomIn", 20},  {"ButtonZoomOut", 21},
    };
    for (const auto& button : BUTTONS) {
        // The handlers are stored in the bindings and run long after this loop, so they capture
        // the code by value and look up the globe at each call.
        const int code = button.code;
        auto end = [code](CGUICmdTarget& target, CGUIHierarchyObject*) {
            if (CGeosphere* globe = static_cast<CAbstractGeosphereWnd&>(target).GetGeosphere())
                globe->CommandReleased(code);
            return 0;
        };
        auto start = [code](CGUICmdTarget& target, CGUIHierarchyObject*) {
            auto& window = static_cast<CAbstractGeosphereWnd&>(target);
            if (CGeosphere* globe = window.GetGeosphere())
                globe->Command(code, window.Now());
            return 0;
        };
        // A press starts the camera command. A click ends it, and so does leaving the held button,
        // where no click need follow and the globe would otherwise go on moving.
        m_bindings.push_back(new CGUICmdBinding(this, end, EV_CLICKED, button.name));
        m_bindings.push_back(new CGUICmdBinding(this, start, EV_PRESSED, button.name));
        m_bindings.push_back(new CGUICmdBinding(this, end, EV_LEFT_HELD_BUTTON, button.name));
    }
}

bool CAbstractGeosphereWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// ---- Shared handlers ---------------------------------------------------------------------------

void CAbstractGeosphereWnd::OnSystemMenu(CGUIHierarchyObject*)
{
    // The window is disabled here, where the other screens' handlers hide it.
    Disable();
    Post(CMD_SYSTEM_MENU);
}

void CAbstractGeosphereWnd::OnGlossary(CGUIHierarchyObject*)
{
    Hide();
    Post(CMD_GLOSSARY);
}

void CAbstractGeosphereWnd::OnOptions(CGUIHierarchyObject*)
{
    Hide();
    Post(CMD_OPTIONS);
}

void CAbstractGeosphereWnd::OnQuickLoadClicked(CGUIHierarchyObject*)
{
    QuickLoad();
}

void CAbstractGeosphereWnd::OnQuickSaveClicked(CGUIHierarchyObject*)
{
    QuickSave();
}

void CAbstractGeosphereWnd::OnSquadManagement(CGUIHierarchyObject*)
{
    Hide();
    Post(CMD_SQUAD_MANAGEMENT);
}

// ---- Quick save and load -----------------------------------------------------------------------

void CAbstractGeosphereWnd::QuickSave()
{
    // The save manager reports its own failures; an existing quick save is replaced unasked.
    ::QuickSave(this, m_saveManager);
}

bool CAbstractGeosphereWnd::QuickLoad()
{
    // The two codes let the receiver tell a strategic from a tactical save. OnMouseButton uses the
    // result to decide whether to go on.
    return ::QuickLoad(this, m_saveManager, CMD_QUICK_LOAD_STRATEGIC, CMD_QUICK_LOAD_TACTICAL);
}

// ---- Keys, buttons and wheel -------------------------------------------------------------------

void CAbstractGeosphereWnd::OnMouseButton(int key, int modifiers, bool pressed)
{
    if (!m_keyBindings)
        return;
    // May be null: quick save, quick load and the base camera still work, and the globe commands
    // are skipped.
    CGeosphere* globe = GetGeosphere();
    for (int command : m_watchedCommands) {
        if (pressed) {
            if (!m_keyBindings->MatchKey(command, key, modifiers))
                continue;
            if (command == WC_QUICK_LOAD) {
                // When there is no quick save nothing is about to be replaced, so the walk goes on
                // with the remaining commands.
                if (QuickLoad())
                    return;
            } else if (command == WC_QUICK_SAVE) {
                QuickSave();
            } else if (command == WC_BASE_CAMERA_ROTATE) {
                OnBaseCameraRotate(true);
            } else if (globe) {
                globe->Command(command, Now());
            }
        } else {
            // A release is matched by key code without modifiers. If a command was started with
            // Shift and a key, and Shift is let go first, the key's release still ends it.
            if (!m_keyBindings->MatchKeyCode(command, key))
                continue;
            if (command == WC_BASE_CAMERA_ROTATE)
                OnBaseCameraRotate(false);
            else if (globe)
                globe->CommandReleased(command);
        }
    }
}

int CAbstractGeosphereWnd::OnWheel(int steps)
{
    if (GeosphereController* controller = GetController()) {
        // Only the low 16 bits carry the sign: 65416 is 0xFF88, which reads as -120 and zooms out.
        // Zero counts as zooming in.
        if (int16_t(steps) < 0)
            controller->ZoomOut(1, Now());
        else
            controller->ZoomIn(1, Now());
    }
    return 0;
}

// ---- Pick ray ----------------------------------------------------------------------------------

bool CAbstractGeosphereWnd::ComputePickRay(int x, int y, float nearPoint[3], float farPoint[3])
{
    CGeosphere* globe = GetGeosphere();
    CGeoScene* scene = globe ? globe->scene.get() : nullptr;
    UScene* view = scene ? scene->GetScene() : nullptr;
    SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr;
    const Matrix4* globeMatrix = scene ? scene->GetGlobeMatrix() : nullptr;
    // Checked before the first GL call below, none of which could be made without the library.
    if (!camera || !globeMatrix || !plat::HasGLLibrary())
        return false;
    // The camera's projection and view as it draws them, with the globe's own placement after it:
    // the ray comes out in the globe's coordinates, where the globe picks.
    GLdouble depth[2] = {0.0, 1.0};
    glGetDoublev(GL_DEPTH_RANGE, depth);
    glMatrixMode(GL_PROJECTION);
    // Both stacks are saved because the camera is applied to the live GL matrices; each push needs
    // its pop below.
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    camera->Apply();
    // The mode is set again since Apply may leave another one current, and the globe matrix would
    // then be multiplied into the wrong stack.
    glMatrixMode(GL_MODELVIEW);
    // GL multiplies on the right, so the globe's placement acts on a point before the camera's
    // view does.
    glMultMatrixf(globeMatrix->m);
    double modelView[16], projection[16];
    GLint viewport[4] = {0, 0, 0, 0};
    // Matrices are read before the pops, which discard them.
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The model-view stack is still current here, so it is popped first. The function ends in
    // model-view mode, whatever mode was set before.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const int area[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    return UnprojectPickRay(x, y, modelView, projection, area, depth[0], depth[1], nearPoint, farPoint);
}

// ---- Panel positions ---------------------------------------------------------------------------

CGUIWnd* CAbstractGeosphereWnd::FindPanelOfHandle(const char* handleName, olk::CAString& path) const
{
    CGUIWnd* handle = AsWnd(FindChild(handleName));
    CGUIWnd* panel = handle ? AsWnd(handle->GetParent()) : nullptr;
    // The path is written only on success; callers test the panel before using it.
    if (!panel || panel == handle)
        return nullptr;
    path.Format("%s/%s", GetNameText(), handleName);
    return panel;
}

void CAbstractGeosphereWnd::LoadPanelPosition(const char* handleName)
{
    olk::CAString path;
    CGUIWnd* panel = FindPanelOfHandle(handleName, path);
    ConfigFile* config = IStratServices::Get().GetConfig();
    if (!panel || !config)
        return;
    // The default of -1 makes a missing key look like a negative place, and both leave the panel
    // where it is.
    const int x = config->GetInt(path.c_str(), "PosX", -1);
    const int y = config->GetInt(path.c_str(), "PosY", -1);
    if (x < 0 || y < 0)
        return;
    const GUIScreen* desktop = GetDesktop();
    // The far edges are tested: on a desktop 1024 wide a panel 300 wide may be stored at 724,
    // while 725 is refused. Without a desktop there is nothing to compare with and the place is
    // taken.
    if (desktop && (x + panel->GetWidth() > desktop->GetClientWidth() ||
                    y + panel->GetHeight() > desktop->GetClientHeight())) {
        // The positions come from the player's options: reported, and the game goes on.
        olk::CAssertReturnScope returning;
        OLK_REPORT("panel \"%s\": stored place (%d, %d) lies outside the desktop; kept where defined\n", path.c_str(),
                   x, y);
        return;
    }
    // Both coordinates have passed by now, so a panel is not moved along one axis only.
    panel->SetPosX(x);
    panel->SetPosY(y);
}

void CAbstractGeosphereWnd::SavePanelPosition(const char* handleName, bool loadAnyway)
{
    olk::CAString path;
    CGUIWnd* panel = FindPanelOfHandle(handleName, path);
    ConfigFile* config = IStratServices::Get().GetConfig();
    if (!panel || !config)
        return;
    config->SetInt(path.c_str(), "PosX", panel->GetPosX(), 2);
    config->SetInt(path.c_str(), "PosY", panel->GetPosY(), 2);
    if (loadAnyway)
        if (ConfigFile* structure = config->GetStruct(path.c_str(), true))
            structure->SetLoadAnyway(true);
}
