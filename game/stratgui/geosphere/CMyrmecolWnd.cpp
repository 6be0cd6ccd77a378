/*
 * Runs the screen on which the player picks missions on the body of the Myrmecol, from the first
 * announcement to the end of the phase. Reading the definition restores the panel positions and
 * leaves the window disabled; a game has to be attached with SetGame, and Return enables it. Each
 * frame OnUpdate first makes the outstanding announcements, then checks whether the organs are
 * destroyed or no healthy shipped soldier is left. Either result goes through EndPhase and leaves
 * by a command posted to the application. A click on a mark selects its mission and posts the
 * briefing command instead. The globe owns the marks, the announcement steps and the camera
 * controller, so most methods do nothing without it.
 */
#include "game/stratgui/geosphere/CMyrmecolWnd.h"

#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/world/CMyrmecolScene.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/base/CDraggingControl.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>

#include <cstring>

namespace {

enum CustomBlock { CB_DRAGGING_CONTROL = 1 };

KeywordTable& CustomBlockTable()
{
    static KeywordTable table = {{CB_DRAGGING_CONTROL, "DRAGGING_CONTROL"}};
    return table;
}

// The panels the player can move in this window.
constexpr const char* MOVE_HANDLES[] = {"ControlMovePanning", "ControlMoveSystemMenu", "ControlMoveAction"};

} // namespace

CMyrmecolWnd::CMyrmecolWnd(GUIScreen* desktop) : CAbstractGeosphereWnd(desktop)
{
    SetCustomChildrenByParent(true);
    // The qualified name states what a constructor does anyway: an override in a derived class
    // would not be called from here.
    CMyrmecolWnd::RegisterBindings();
    m_watchedCommands = {0, 1, 16, 17, 18, 19, 20, 21};
    Hide();
}

CMyrmecolWnd::~CMyrmecolWnd()
{
    CAbstractGeosphereWnd::FreeBindings();
}

CGUIWnd* CMyrmecolWnd::Make(GUIScreen* desktop)
{
    return new CMyrmecolWnd(desktop);
}

const char* CMyrmecolWnd::GetClassName() const
{
    return "CMyrmecolWnd";
}

bool CMyrmecolWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CMyrmecolWnd") == 0;
}

bool CMyrmecolWnd::IsDerivedFrom(const char* name) const
{
    // Answers for the base class and its ancestors; the window's own name is the business of
    // IsClass.
    return (name && std::strcmp(name, "CAbstractGeosphereWnd") == 0) || CAbstractGeosphereWnd::IsDerivedFrom(name);
}

// ---- Definition --------------------------------------------------------------------------------

int CMyrmecolWnd::ReadDefinition(Loader& loader)
{
    // The base reads the definition first because the lines below look up and move controls that
    // exist only afterwards.
    const int result = CAbstractGeosphereWnd::ReadDefinition(loader);
    SetDummyStyle(1);
    for (const char* handle : MOVE_HANDLES)
        LoadPanelPosition(handle);
    Disable();
    if (CGUIWnd* debug = Find("ContainerDebug"))
        debug->Hide();
    SetMessageNumber(0);
    m_titleLabel = AsWnd(FindDirectChild("lTitles"));
    m_titleBaseHeight = m_titleBaseY = 0;
    if (m_titleLabel) {
        m_titleLabel->Hide();
        // These are the values from the definition. ShowTitle computes from them each time, not
        // from the label's current size, so repeated titles do not make it creep upwards.
        m_titleBaseY = m_titleLabel->GetPosY();
        m_titleBaseHeight = m_titleLabel->GetHeight();
    }
    return result;
}

int CMyrmecolWnd::ReadCustomChild(Loader& loader)
{
    loader.SetKeywordTable(CustomBlockTable());
    // The result tells the outcome: 0 for a block that is not handled here, -1 when the handle
    // could not be read, 1 when it was added.
    if (loader.ReadKeyword() != CB_DRAGGING_CONTROL)
        return 0;
    // A block inside a container belongs to that container; without an originator the window
    // itself is the parent.
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    auto* handle = new CDraggingControl(container);
    if (handle->ReadDefinition(loader) != 0) {
        // The handle has not been added to any parent yet, so it has to be deleted here.
        delete handle;
        return -1;
    }
    container->AddChild(handle, true);
    return 1;
}

// Controls are bound by name. Handlers inherited from the base go through AddBinding, while
// methods of this class need AddBindingOf.
void CMyrmecolWnd::RegisterBindings()
{
    AddCameraButtons();
    AddBinding(&CAbstractGeosphereWnd::OnGlossary, EV_CLICKED, "ButtonGlossary");
    AddBinding(&CAbstractGeosphereWnd::OnSquadManagement, EV_CLICKED, "ButtonSquadManagement");
    AddBinding(&CAbstractGeosphereWnd::OnQuickLoadClicked, EV_CLICKED, "ButtonQuickLoad");
    AddBinding(&CAbstractGeosphereWnd::OnQuickSaveClicked, EV_CLICKED, "ButtonQuickSave");
    AddBindingOf(&CMyrmecolWnd::OnLaunchMission, EV_CLICKED, "ButtonLaunchMission");
    AddBinding(&CAbstractGeosphereWnd::OnSystemMenu, EV_CLICKED, "ButtonSystemMenu");
    AddBinding(&CAbstractGeosphereWnd::OnOptions, EV_CLICKED, "ButtonOptions");
    AddBindingOf(&CMyrmecolWnd::OnDestroyMyrmecol, EV_CLICKED, "ButtonDestroyMyrmecol");
}

void CMyrmecolWnd::SavePanelPositions()
{
    // This is the list that ReadDefinition restores from, so a panel added to MOVE_HANDLES is both
    // saved and loaded.
    for (const char* handle : MOVE_HANDLES)
        SavePanelPosition(handle, true);
}

// ---- Game --------------------------------------------------------------------------------------

void CMyrmecolWnd::SetGame(CStratGameSeam* game, CSaveManager* saves)
{
    CAbstractGeosphereWnd::SetGame(game, saves);
    // The cast gives null for a seam that is not a CStratGame, which the methods below treat like
    // having no game.
    m_stratGame = dynamic_cast<CStratGame*>(game);
    m_saveManager = saves;
    // Hidden again for each game attached; OnUpdate shows the destroy button once all organs are
    // gone. Either control may be absent from the definition.
    for (const char* optional : {"ButtonDestroyMyrmecol", "ConsoleBox"})
        if (CGUIWnd* control = Find(optional))
            control->Hide();
}

void CMyrmecolWnd::ClearGame()
{
    CAbstractGeosphereWnd::ClearGame();
    m_stratGame = nullptr;
    m_saveManager = nullptr;
}

GeosphereController* CMyrmecolWnd::GetController() const
{
    CGeosphere* globe = GetGeosphere();
    return globe ? &globe->myrmecolController : nullptr;
}

// Leave and Return are a pair: the speed stashed here is what Return restores. Disabling the
// window also stops the checks in OnUpdate.
void CMyrmecolWnd::Leave()
{
    Disable();
    if (m_stratGame)
        m_stratGame->StashGameSpeed();
}

void CMyrmecolWnd::Return()
{
    Enable();
    if (m_stratGame)
        m_stratGame->RestoreGameSpeed();
}

bool CMyrmecolWnd::Show()
{
    const bool shown = CAbstractGeosphereWnd::Show();
    SetDefaultCursor();
    return shown;
}

// ---- Announcements and the end of the phase ----------------------------------------------------

void CMyrmecolWnd::AnnounceLifeline(int n)
{
    // The message number is set before the command is posted, so that it is in place when the
    // command is handled. Any other n posts the command with the number left as it was.
    if (n == FIRST_ANNOUNCEMENT)
        SetMessageNumber(0);
    else if (n == SECOND_ANNOUNCEMENT)
        SetMessageNumber(1);
    Post(CMD_ANNOUNCEMENT);
}

void CMyrmecolWnd::ShowTitle()
{
    if (!m_titleLabel || !m_stratGame)
        return;
    // The application hands the announcement's text over as the Myrmecol message; it is the
    // game's title from here on.
    if (!m_stratGame->GetMyrmecolMessage().GetText().IsEmpty() || !m_stratGame->GetMyrmecolMessage().GetKey().IsEmpty())
        m_stratGame->globeCaption = m_stratGame->GetMyrmecolMessage();
    m_titleLabel->Show();
    m_titleLabel->SetModelAlpha(1.0f, false, false);
    m_title = m_stratGame->globeCaption;
    m_titleLabel->SetCaption(m_title, false);
    int height = 0;
    if (CGUITextModel* text = m_titleLabel->GetTextModel()) {
        // The height is valid for the new caption only after the rebuild. The label then grows
        // upwards: base height 16 at y 600 with a text of 24 gives 40 at y 576, and position plus
        // height stays 616.
        text->Rebuild();
        height = text->GetHeight();
    }
    m_titleLabel->SetHeight(m_titleBaseHeight + height);
    m_titleLabel->SetModelSize(m_titleBaseHeight + height);
    m_titleLabel->SetPosY(m_titleBaseY - height);
}

// Only changes the game state; hiding the window and posting the next command are left to the
// callers. It has to bear being repeated, since OnUpdate calls it every frame while the destroy
// button waits for its click, and the click calls it once more.
void CMyrmecolWnd::EndPhase()
{
    if (CGeosphere* globe = GetGeosphere())
        globe->ResolveAllMarks();
    if (m_stratGame)
        m_stratGame->SetAllShipped(false);
}

void CMyrmecolWnd::OnDestroyMyrmecol(CGUIHierarchyObject*)
{
    EndPhase();
    Hide();
    Post(CMD_GEOSPHERE);
}

// ---- Input -------------------------------------------------------------------------------------

bool CMyrmecolWnd::OnLeftDown(int x, int y)
{
    CGeosphere* globe = GetGeosphere();
    const GUIScreen* desktop = GetDesktop();
    if (!globe || !desktop)
        return false;
    // Mouse rows count from the top, the mark search from the bottom: in a client area 768 high, y
    // 0 becomes 767 and y 767 becomes 0.
    const int site = globe->FindMarkAt(float(x), float(desktop->GetClientHeight() - y - 1));
    // A negative site means that no mark was hit. Locations run downwards from LOCATION_BASE, so
    // site 3 is LOCATION_BASE - 3. The window is disabled before the briefing is posted, which
    // keeps OnUpdate from ending the phase meanwhile.
    if (site >= 0 && globe->SelectMissionAtSite(CMyrmecolMarks::LOCATION_BASE - site)) {
        Disable();
        Post(CMD_BRIEFING);
    }
    return false;
}

bool CMyrmecolWnd::MouseRay(float nearPoint[3], float farPoint[3])
{
    CGeosphere* globe = GetGeosphere();
    CMyrmecolScene* scene = globe ? globe->myrmecolScene.get() : nullptr;
    UScene* view = scene ? scene->GetScene() : nullptr;
    SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr;
    const GUIScreen* desktop = GetDesktop();
    if (!camera || !desktop || !plat::HasGLLibrary())
        return false;
    // The usual depth range stands in case the query writes nothing.
    GLdouble depth[2] = {0.0, 1.0};
    glGetDoublev(GL_DEPTH_RANGE, depth);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Applying the camera overwrites the current matrices, so both are pushed before and popped
    // once they have been read; otherwise later drawing would inherit this camera.
    camera->Apply();
    double modelView[16], projection[16];
    GLint viewport[4] = {0, 0, 0, 0};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // This pops the stack of whichever matrix mode is current, so Apply has to leave GL_MODELVIEW
    // selected.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const int area[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    return UnprojectPickRay(GetMouseX(), desktop->GetClientHeight() - GetMouseY() - 1, modelView, projection, area,
                            depth[0], depth[1], nearPoint, farPoint);
}

bool CMyrmecolWnd::OnRightDown(int x, int y)
{
    (void)x, (void)y;
    float nearPoint[3], farPoint[3];
    // The ray comes from the current mouse position, not from x and y, and the globe is dragged
    // only when a ray could be built.
    if (CGeosphere* globe = GetGeosphere(); globe && MouseRay(nearPoint, farPoint))
        globe->DragCamera(nearPoint, farPoint);
    return false;
}

int CMyrmecolWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat, (void)flags;
    // Keys share the handler of the mouse buttons; OnKeyUp sends the same key with false as the
    // matching release.
    OnMouseButton(key, GetModifierFlags(), true);
    return 1;
}

int CMyrmecolWnd::OnKeyUp(int key)
{
    OnMouseButton(key, GetModifierFlags(), false);
    return 1;
}

// ---- Frame -------------------------------------------------------------------------------------

void CMyrmecolWnd::OnUpdate()
{
    CAbstractGeosphereWnd::OnUpdate();
    CStratGame* game = m_stratGame;
    CGeosphere* globe = GetGeosphere();
    // The base update above runs even when the window is disabled; the announcements and the end
    // checks do not.
    if (IsDisabled() || !game || !globe)
        return;
    // One announcement per frame, each once per game.
    for (int n : {FIRST_ANNOUNCEMENT, SECOND_ANNOUNCEMENT}) {
        if (!globe->IsStepDone(n)) {
            // The step is marked before it is announced, so it cannot be repeated. The return
            // leaves the second announcement to a later frame, and the end checks wait until both
            // are done.
            globe->SetStepDone(n, true);
            AnnounceLifeline(n);
            return;
        }
    }
    // Any enabled frame that gets this far removes the title and its text, so a title from
    // ShowTitle lasts only while the window is disabled or has an announcement to make.
    if (m_titleLabel)
        m_titleLabel->Hide();
    game->globeCaption = olk::CLocString();
    // This has to come before the soldier check and return: EndPhase clears the shipped state, and
    // a won phase could otherwise count as having no soldiers left and end the game.
    if (globe->AllOrgansDestroyed()) {
        EndPhase();
        if (CGUIWnd* destroy = Find("ButtonDestroyMyrmecol")) {
            destroy->Show();
            return;
        }
        Hide();
        Post(CMD_GEOSPHERE);
        return;
    }
    // The gameOver test keeps the end from being declared twice, and an open modal dialog only
    // postpones it, as the check runs again next frame.
    if (game->barracks.CountShippedHealthy() == 0 && !game->gameOver && !game->IsModalDialogOpen()) {
        EndPhase();
        game->GameOver();
        Hide();
        Post(CMD_MAIN_MENU);
    }
}

void CMyrmecolWnd::UpdateCanvas()
{
    CAbstractGeosphereWnd::UpdateCanvas();
    OnAnimate();
}

void CMyrmecolWnd::OnAnimate()
{
    CGeosphere* globe = GetGeosphere();
    if (!m_stratGame || !globe)
        return;
    // IsDisabled is not tested here, unlike in OnUpdate, so the camera and the body keep moving
    // while the window is disabled.
    globe->myrmecolController.Update(Now());
    globe->UpdateMyrmecolBody();
}
