#pragma once

#include <memory>

class CShellMission;
class CStratGameSeam;
class CTactGameSeam;

// The root of one running game: it owns the strategic and the tactical game for the life of the game
// and holds the current mission and the tutorial topics' progress. This root makes do-nothing layers;
// the strategic and tactical games take their places as they come. Owned by the game application
// from the first continuation that creates a game until the game ends. Main thread only.
class CGameRoot
{
public:
    CGameRoot();
    virtual ~CGameRoot();
    CGameRoot(const CGameRoot&) = delete;
    CGameRoot& operator=(const CGameRoot&) = delete;

    CStratGameSeam* GetStratGame() const { return m_stratGame.get(); }   // owned; null when none
    CTactGameSeam* GetTactGame() const { return m_tactGame.get(); }      // owned; null when none
    CShellMission* GetMission() const { return m_mission; }             // not owned
    void SetMission(CShellMission* mission) { m_mission = mission; }

    // The layers' suspension, each through its OnSuspend.
    void SuspendStratGame();
    void SuspendTactGame();

    // The tutorial topics: whether tutorials are on, the flag that lets the tutorial window appear,
    // the queued topic of a screen group and the group of a topic (-1 for none).
    virtual bool IsTutorialEnabled() const { return m_tutorialEnabled; }
    void SetTutorialEnabled(bool on) { m_tutorialEnabled = on; }
    bool CanShowTutorial() const { return m_canShowTutorial; }
    void SetCanShowTutorial(bool on) { m_canShowTutorial = on; }
    virtual int FindQueuedTopic(int screenGroup) const { (void)screenGroup; return -1; }
    virtual int GetTopicGroup(int topic) const { (void)topic; return -1; }

private:
    std::unique_ptr<CStratGameSeam> m_stratGame;
    std::unique_ptr<CTactGameSeam> m_tactGame;
    CShellMission* m_mission = nullptr;
    bool m_tutorialEnabled = true;
    bool m_canShowTutorial = false;
};
