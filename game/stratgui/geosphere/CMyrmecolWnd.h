#pragma once

// The globe window of the Myrmecol phase: the Myrmecol's body fills the screen instead of the Earth.
// The player turns and zooms its camera, clicks a mark on the body to open the briefing of the
// mission bound to it and, once the phase's three organs are destroyed, destroys the Myrmecol. The
// window starts the phase's two announcements, once each per game (the globe's saved step flags
// remember them), and ends the game when no ready soldier is left. Strategic time does not run
// here: the globe window's timer drives it and that window is hidden in this phase. Made once by
// the game application from its definition and kept for the whole run; it stays disabled until the
// application returns to it. Main thread only.

#include "game/stratgui/geosphere/CAbstractGeosphereWnd.h"
#include "olk/CLocString.h"

class CMyrmecolWnd : public CAbstractGeosphereWnd
{
public:
    enum Command { CMD_BRIEFING = 52, CMD_MAIN_MENU = 79, CMD_GEOSPHERE = 114, CMD_ANNOUNCEMENT = 135 };
    // The step flags of the globe that mark an announcement as started.
    static constexpr int FIRST_ANNOUNCEMENT = 1, SECOND_ANNOUNCEMENT = 2;

    explicit CMyrmecolWnd(GUIScreen* desktop);
    ~CMyrmecolWnd() override;
    // The maker the game application registers for the Myrmecol window.
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Reads the definition, then prepares the window: the panel positions, disabled, the optional
    // debug container hidden, the title label found and hidden.
    int ReadDefinition(Loader& loader) override;
    // DRAGGING_CONTROL only, also inside containers.
    int ReadCustomChild(Loader& loader) override;

    void SetGame(CStratGameSeam* game, CSaveManager* saves) override;
    void ClearGame() override;
    void Leave() override;
    void Return() override;
    bool Show() override;
    void RegisterBindings() override;
    void SavePanelPositions() override;

    // The announcement the application plays with command 135: 0 the first, 1 the second.
    void AnnounceLifeline(int n);
    int GetAnnouncement() const { return GetMessageNumber(); }
    // The title label shows the announcement's text; the application calls it with command 135.
    void ShowMessage() override { ShowTitle(); }
    void ShowTitle();
    void OnDestroyMyrmecol(CGUIHierarchyObject* sender = nullptr);
    void OnLaunchMission(CGUIHierarchyObject* sender = nullptr) { (void)sender; }

    // A click picks the shown mark nearest to it (y from the top of the desktop); its mission
    // becomes current and the briefing opens. Always consumed.
    bool OnLeftDown(int x, int y) override;
    // The body turns the point under the mouse to the front. Consumed.
    bool OnRightDown(int x, int y) override;
    // Keys are never consumed; the watched commands bound to them act.
    int OnKeyDown(int key, int repeat, int flags) override;
    int OnKeyUp(int key) override;

    void OnUpdate() override;
    void UpdateCanvas() override;
    void OnAnimate();

    const olk::CLocString& GetTitle() const { return m_title; }

protected:
    GeosphereController* GetController() const override;

private:
    // The ray under the mouse through the Myrmecol scene's camera, in the scene's coordinates.
    bool MouseRay(float nearPoint[3], float farPoint[3]);
    // The phase is over: the marks resolved, the soldiers no longer available.
    void EndPhase();
    CGUIWnd* Find(const char* name) const { return AsWnd(FindChild(name)); }

    olk::CLocString m_title;
    CGUIWnd* m_titleLabel = nullptr;   // not owned: a direct child
    int m_titleBaseHeight = 0;
    int m_titleBaseY = 0;
};
