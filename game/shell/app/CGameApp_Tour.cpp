// The window tour: a test aid started by the option "showwindows". Once the main menu is up, each
// shell window and then each standard dialog kind is shown alone for a second, with one line
// "showing <name>" on standard output as it appears (a script takes a screenshot at each line);
// after the last one the program quits with exit code 0. The cinematics window plays the credits
// the way the main menu's button starts them and stays until they end and the main menu is back.

#include "game/shell/app/CGameApp.h"
#include "libvorrel/core/AppServices.h"

#include <chrono>
#include <cstdio>
#include <iterator>

namespace {

constexpr int64_t TOUR_STEP_MS = 1000;
constexpr int64_t TOUR_VIDEO_LIMIT_MS = 30000;   // a clip that never ends does not hold the tour
constexpr int CREDITS_COMMAND = 7;

struct TourWindow
{
    const char* name;
    int window;   // a game window id, or -1 for a dialog
    int dialog;   // the dialog kind of a dialog step
};

constexpr TourWindow TOUR[] = {
    {"main menu", GW_MAIN_MENU, 0},
    {"profiles", GW_PROFILES, 0},
    {"system menu", GW_SYSTEM_MENU, 0},
    {"load save", GW_LOAD_SAVE, 0},
    {"cinematics", GW_CINEMATICS, 0},
    {"loading screen", GW_LOADING_SCREEN, 0},
    {"options", GW_OPTIONS, 0},
    {"tutorial", GW_TUTORIAL, 0},
    {"dialog 0", -1, 0},
    {"dialog 1", -1, 1},
    {"dialog 2", -1, 2},
    {"dialog 3", -1, 3},
    {"dialog 4", -1, 4},
    {"dialog 5", -1, 5},
};
constexpr int TOUR_LENGTH = static_cast<int>(std::size(TOUR));

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void CGameApp::StepWindowTour()
{
    // After the last window the tour has asked to quit; the frames until then find nothing to do.
    if (m_tourStep >= TOUR_LENGTH)
        return;
    if (m_tourStep < 0) {
        // The tour waits for the main menu (after the logo and intro unless "nointro").
        if (!m_tourWanted || m_state != asMainMenu)
            return;
    } else {
        const int64_t shownMs = NowMs() - m_tourStepStartMs;
        if (shownMs < TOUR_STEP_MS)
            return;
        const bool playing = TOUR[m_tourStep].window == GW_CINEMATICS && m_state != asMainMenu;
        if (playing && shownMs < TOUR_VIDEO_LIMIT_MS)
            return;
    }

    auto windowOf = [this](const TourWindow& step) -> CGUIWnd* {
        return step.window >= 0 ? FindGameWindow(step.window) : GetDialogWnd(step.dialog);
    };
    if (m_tourStep >= 0) {
        if (CGUIWnd* shown = windowOf(TOUR[m_tourStep]); shown && !shown->IsHidden())
            shown->Hide();
    }
    ++m_tourStep;
    if (m_tourStep >= TOUR_LENGTH) {
        m_tourWanted = false;
        PostWindowRequest(nullptr, QUEUE_QUIT);
        return;
    }
    const TourWindow& step = TOUR[m_tourStep];
    // The end of the credits brings the main menu back: each window is shown alone.
    if (step.window != GW_MAIN_MENU) {
        if (CGUIWnd* menu = FindGameWindow(GW_MAIN_MENU); menu && !menu->IsHidden())
            menu->Hide();
    }
    if (step.window == GW_CINEMATICS) {
        DispatchCommand(CREDITS_COMMAND, this, 0);
    } else {
        if (step.window >= 0)
            GetGameWindow(step.window);
        if (CGUIWnd* window = windowOf(step))
            window->Show();
    }
    std::printf("showing %s\n", step.name);
    std::fflush(stdout);
    m_tourStepStartMs = NowMs();
}
