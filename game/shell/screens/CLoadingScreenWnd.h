#pragma once

// The loading windows. A transition hands a loading window a load routine; the routine runs at
// once, on the main thread, inside RunLoading. Loaders report progress through the game
// application, and the window answers each report of its run's mode by drawing one whole frame. At
// the first ordinary frame after the routine has returned the window, unless it is disabled, ends
// the sequence (FinishLoading): the loading screen hides itself and posts the application command
// of its loading kind. No loader thread exists. Main thread only.

#include "game/shell/screens/CAbstractLoadingWnd.h"
#include "game/shell/screens/ShellScreens.h"

#include <cstdint>

class CGUIProgressBar;

// The game's loading screen: a background picture chosen at random from fourteen, the progress bar
// "Complex Bar" and the message line "ControlLabel" of its definition. Its own generator state,
// seeded from the window manager's replayable generator, picks the pictures, so a replay of
// recorded input shows the same ones.
class CLoadingScreenWnd : public CAbstractLoadingWnd
{
public:
    static constexpr int PICTURE_COUNT = 14;

    explicit CLoadingScreenWnd(GUIScreen* desktop);
    ~CLoadingScreenWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;

    // Reads the definition, then finds the two controls (null when the definition lacks them).
    int ReadDefinition(Loader& loader) override;

    int RunLoading(int mode, void* context, LoadRoutine routine) override;
    // Kinds 0 to 9: hidden, and the kind's command posted; always the default cursor.
    void FinishLoading() override;
    void SetProgress(int percent, const char* messageKey) override;

    // The command posted at the end of a loading kind; -1 for a kind without one.
    static int FollowUpCommand(int kind);
    // The file of picture index 0..13 ("Share/Models/Interface/Opt/LoadingScreen01/...").
    static void GetPictureFile(int index, olk::CAString& fileName);
    // The next picture index from the state, advancing it.
    static int NextPictureIndex(uint32_t& state);

    // Back to its resting state: progress shown, not in front, hidden, enabled.
    void Restore();
    // Shows or hides the progress bar's group "Progress Loading" when the definition has one.
    void ShowProgressControls(bool show);

    void SetRandomState(uint32_t state) { m_randomState = state; }
    uint32_t GetRandomState() const { return m_randomState; }
    CGUIProgressBar* GetProgressBar() const { return m_progressBar; }
    CGUIWnd* GetMessageLabel() const { return m_messageLabel; }

private:
    CGUIProgressBar* m_progressBar = nullptr;   // owned by the control tree
    CGUIWnd* m_messageLabel = nullptr;          // owned by the control tree
    uint32_t m_randomState = 0;
};
