/*
 * Runs a load routine to its end inside one call and keeps the screen alive meanwhile. RunLoading
 * sets a picture, marks the run with m_running and calls the routine; the routine's reports reach
 * Progress, which updates the bar and message and draws a frame by hand. Those frames may come
 * through OnUpdate, where m_running keeps them from ending the load. Once the routine has
 * returned, the next OnUpdate leads through OnPreUpdate to FinishLoading, which posts the command
 * for m_kind.
 */
#include "game/shell/screens/CLoadingScreenWnd.h"

#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "olk/CLocString.h"
#include "platform/PlatMessage.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The commands that end the loading kinds 0 to 9.
constexpr int FOLLOW_UP_COMMANDS[] = {16, 14, 15, 13, 62, 61, 66, 65, 113, 115};

constexpr const char* PROGRESS_BAR = "Complex Bar";
constexpr const char* MESSAGE_LABEL = "ControlLabel";
constexpr const char* PROGRESS_GROUP = "Progress Loading";
constexpr const char* MESSAGE_TABLE = "LOADING_MESSAGES";

} // namespace

CAbstractLoadingWnd::CAbstractLoadingWnd(GUIScreen* desktop)
    : CGUIWnd(desktop)
{
    Hide();
}

const char* CAbstractLoadingWnd::GetClassName() const
{
    return "CAbstractLoadingWnd";
}

bool CAbstractLoadingWnd::IsClass(const char* name) const
{
    return (name && std::strcmp(name, "CAbstractLoadingWnd") == 0) || CGUIWnd::IsClass(name);
}

int CAbstractLoadingWnd::RunLoading(int mode, void* context, LoadRoutine routine)
{
    m_mode = mode;
    // Without a routine nothing is marked as running, so the next update of an enabled window
    // finishes the sequence at once.
    if (!routine)
        return 0;
    // The whole load runs inside this call; the frames of its reports must not end it.
    const bool wasRunning = m_running;
    m_running = true;
    const int result = routine(context, 0);
    // Puts back the earlier value instead of false, so that a run started inside another routine
    // does not end the outer one's protection.
    m_running = wasRunning;
    return result;
}

void CAbstractLoadingWnd::Progress(int mode, int percent, const char* messageKey)
{
    // A report for another mode is dropped whole: no bar change and no frame.
    if (mode != m_mode)
        return;
    SetProgress(percent, messageKey);
    // Device events are moved into the message queue but not dispatched: nothing the player does
    // reaches the game during a load, yet the desktop sees the window answering.
    plat::Message message{};
    plat::PeekMessage(message, nullptr, 0, 0, plat::PM_NOREMOVE);
    GUIWndManager* manager = GetManager();
    if (!manager)
        return;
    manager->UpdateWindows();
    manager->LateUpdateWindows();
    manager->RenderFrame();
    manager->PostUpdateWindows();
}

// A disabled window holds its ending back; the first update after it is enabled again finishes the
// load.
void CAbstractLoadingWnd::OnPreUpdate()
{
    if (!IsDisabled())
        FinishLoading();
}

void CAbstractLoadingWnd::OnUpdate()
{
    CGUIWnd::OnUpdate();
    if (!m_running)
        OnPreUpdate();
}

CLoadingScreenWnd::CLoadingScreenWnd(GUIScreen* desktop)
    : CAbstractLoadingWnd(desktop)
{
    SetTextColorState(1);
    // Without a manager the state stays 0, and the order of pictures is the same in every such
    // run.
    if (GUIWndManager* manager = GetManager())
        m_randomState = manager->NewRandomSeed();
}

CLoadingScreenWnd::~CLoadingScreenWnd() = default;

const char* CLoadingScreenWnd::GetClassName() const
{
    return "CLoadingScreenWnd";
}

bool CLoadingScreenWnd::IsClass(const char* name) const
{
    return (name && std::strcmp(name, "CLoadingScreenWnd") == 0) || CAbstractLoadingWnd::IsClass(name);
}

int CLoadingScreenWnd::ReadDefinition(Loader& loader)
{
    const int result = CAbstractLoadingWnd::ReadDefinition(loader);
    m_progressBar = dynamic_cast<CGUIProgressBar*>(FindChild(PROGRESS_BAR));
    m_messageLabel = CGUIWnd::AsWnd(FindChild(MESSAGE_LABEL));
    // A definition without them still loads: reports then only draw their frames.
    return result;
}

int CLoadingScreenWnd::FollowUpCommand(int kind)
{
    if (kind < 0 || kind >= int(std::size(FOLLOW_UP_COMMANDS)))
        return -1;
    return FOLLOW_UP_COMMANDS[kind];
}

// File numbers start at 1 and have two digits: index 0 gives 01, index 13 gives 14, in both the
// folder and the file name.
void CLoadingScreenWnd::GetPictureFile(int index, olk::CAString& fileName)
{
    char text[96];
    std::snprintf(text, sizeof text, "Share/Models/Interface/Opt/LoadingScreen%02d/LoadingScreens/%02d.TXT",
                  index + 1, index + 1);
    fileName = text;
}

int CLoadingScreenWnd::NextPictureIndex(uint32_t& state)
{
    // Unsigned arithmetic wraps at 32 bits, as the generator needs. From state 0 the new state is
    // 2531011; shifted right by 16 that is 38, and 38 % 14 gives picture index 10.
    state = state * 214013u + 2531011u;
    return int(((state >> 16) & 0x7FFFu) % PICTURE_COUNT);
}

// Cursor and picture must be set before the base call, since the whole load, with its frames,
// happens inside it.
int CLoadingScreenWnd::RunLoading(int mode, void* context, LoadRoutine routine)
{
    if (GUIWndManager* manager = GetManager())
        manager->SetCursor("Strateg Busy");
    olk::CAString picture;
    GetPictureFile(NextPictureIndex(m_randomState), picture);
    SetModel(picture.c_str());
    return CAbstractLoadingWnd::RunLoading(mode, context, routine);
}

// The command follows m_kind, not the mode of the run: kind 3 hides the window and posts 13. A
// kind without a command leaves the window shown and resets just the cursor.
void CLoadingScreenWnd::FinishLoading()
{
    const int command = FollowUpCommand(m_kind);
    if (command >= 0) {
        Hide();
        if (GUIScreen* desktop = GetDesktop())
            desktop->PostCommand(command, this);
    }
    if (GUIWndManager* manager = GetManager())
        manager->SetCursor("Strateg Default");
}

void CLoadingScreenWnd::SetProgress(int percent, const char* messageKey)
{
    olk::CLocString message(messageKey ? messageKey : "");
    const LocalizationPack* pack = GetDesktop() ? GetDesktop()->GetLocalizationPack() : nullptr;
    if (pack)
        message.Translate(MESSAGE_TABLE, *pack);
    else
        message.SetTextFromKey();
    if (m_progressBar)
        m_progressBar->SetPercent(percent);
    if (m_messageLabel)
        m_messageLabel->SetCaption(message, false);
}

void CLoadingScreenWnd::Restore()
{
    ShowProgressControls(true);
    SetStaysInFront(false);
    Hide();
    // Needed for the next run, because OnPreUpdate does not finish a disabled window.
    Enable();
}

void CLoadingScreenWnd::ShowProgressControls(bool show)
{
    if (CGUIWnd* group = CGUIWnd::AsWnd(FindChild(PROGRESS_GROUP))) {
        if (show)
            group->Show();
        else
            group->Hide();
    }
}
