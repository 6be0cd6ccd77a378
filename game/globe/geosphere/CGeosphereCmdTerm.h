#pragma once

// The strategic debug console: 82 commands typed into the application console (or an attached
// terminal) that act on the globe model and, through it, on the strategic game, the globe scene and
// the owner window's managers. The globe windows make one while "enable_system_console" is set and
// own it as their console interpreter; it keeps no state between commands besides the values each
// entry parsed last. Commands whose target is missing (no globe, no strategic game, no scene, no owner
// window) change nothing; commands whose target the game does not have yet answer with a line saying
// so. File commands write only below the "debug" folder of the working directory. Main thread only.

#include "libvorrel/gui/dialogs/CmdTerminal.h"

#include <functional>

class CGUIWnd;
class GUIScreen;
class CGeosphere;
class CStratGame;
class CStratGameSeam;
class CStratUnit;
class CGUIConsoleInterpreter;

class CGeosphereCmdTerm : public CmdTerminal<CGeosphereCmdTerm>
{
public:
    static constexpr int COMMAND_COUNT = 82;
    static constexpr int MAX_UNITS_AT_ONCE = 50;
    static constexpr int MAX_TEXTURE_SCALE_POWER = 8;
    static constexpr int FINISH_TRAININGS_HOURS = 10000;
    static constexpr const char* DEBUG_FOLDER = "debug";

    CGeosphereCmdTerm(CGUIWnd* ownerWindow, CGeosphere* globe);
    ~CGeosphereCmdTerm() override;

    void Rebind(CGUIWnd* ownerWindow, CGeosphere* globe);
    CGUIWnd* GetOwnerWindow() const { return m_ownerWindow; }
    CGeosphere* GetGlobe() const { return m_globe; }

    void RegisterCommands() override;

    // The console of a globe window given the game: the existing one rebound, or a new one (owned by
    // the window as its interpreter). The game's globe when it is a CGeosphere, else none.
    static CGUIConsoleInterpreter* MakeForWindow(CGUIWnd* window, CStratGameSeam* game,
                                                 CGUIConsoleInterpreter* existing);

    // A path the file commands may write: relative, below "debug/", without "..", drive letters or
    // backslashes. False (and nothing written) for anything else.
    static bool IsDebugPath(const char* path);
    // Bodies shared with the tactical console, each doing nothing without the desktop's managers:
    // the texture manager's scale divisor 2 to the power (capped to 0 ... 8, as a shift by 32 or
    // more is undefined), every texture read again, every shader program read again.
    static void SetTextureScalePower(GUIScreen* desktop, int power);
    static void ReloadTextures(GUIScreen* desktop);
    static void ReloadPrograms(GUIScreen* desktop);

    // The handlers, in their slot order.
    int Wireframe(int count, Arg* values);
    int Normals(int count, Arg* values);
    int BBox(int count, Arg* values);
    int IMeshes(int count, Arg* values);
    int IFaces(int count, Arg* values);
    int InverseSel(int count, Arg* values);
    int HideNode(int count, Arg* values);
    int UnhideNode(int count, Arg* values);
    int SwitchDrawGUI(int count, Arg* values);
    int SwitchDummyBaseScenes(int count, Arg* values);
    int ShowAllTracks(int count, Arg* values);
    int ChangeDefenceLevel(int count, Arg* values);
    int ResearchAllQueued(int count, Arg* values);
    int ResearchAll(int count, Arg* values);
    int ResearchTech(int count, Arg* values);
    int ObtainRItem(int count, Arg* values);
    int MissionEnvirs(int count, Arg* values);
    int Missions(int count, Arg* values);
    int Mission(int count, Arg* values);
    int TMission(int count, Arg* values);
    int TOMission(int count, Arg* values);
    int AddUnit(int count, Arg* values);
    int EquipAll(int count, Arg* values);
    int ClearBarracks(int count, Arg* values);
    int SaveLoadBarracks(int count, Arg* values);
    int SaveSquad(int count, Arg* values);
    int SaveAUInv(int count, Arg* values);
    int ReloadAllTexs(int count, Arg* values);
    int ReloadAllPrograms(int count, Arg* values);
    int FovX(int count, Arg* values);
    int SetTexsScale(int count, Arg* values);
    int RunScriptByName(int count, Arg* values);
    int ReloadScripts(int count, Arg* values);
    int ReloadWays(int count, Arg* values);
    int SwitchToMyrmecol(int count, Arg* values);
    int MatManHashStats(int count, Arg* values);
    int TestParams(int count, Arg* values);
    int AddItem(int count, Arg* values);
    int FullStore(int count, Arg* values);
    int AddExperience(int count, Arg* values);
    int BuildAll(int count, Arg* values);
    int StartAIUnitEquip(int count, Arg* values);
    int StopAIUnitEquip(int count, Arg* values);
    int SaveAIUnitEquip(int count, Arg* values);
    int AddAIUnit(int count, Arg* values);
    int AddTraining(int count, Arg* values);
    int FinishTrainings(int count, Arg* values);
    int AllEffectsOff(int count, Arg* values);
    int AllEffectsOn(int count, Arg* values);
    int EffectOff(int count, Arg* values);
    int EffectOn(int count, Arg* values);
    int CreateAIUnit(int count, Arg* values);
    int DebugAreas(int count, Arg* values);
    // The thirteen show_areas_* commands, each with its display kind (0 to 12).
    template <int KIND>
    int ShowAreasKind(int, Arg*) { return ShowAreasView(KIND); }
    int ShowAreasView(int kind);
    int ShowMutantInfluence(int count, Arg* values);
    int ResetLevels(int count, Arg* values);
    int ResetTrainings(int count, Arg* values);
    int ShowOtrs(int count, Arg* values);
    int Spaceship(int count, Arg* values);
    int ShowPotentialMissions(int count, Arg* values);
    int CreateLaputaAttackMission(int count, Arg* values);
    int CultistsOn(int count, Arg* values);
    int WargotsOn(int count, Arg* values);
    int StarghostsOn(int count, Arg* values);
    int AddResources(int count, Arg* values);
    int ForceGamePhase(int count, Arg* values);

private:
    CStratGame* Game() const;
    // Posts the mission-marker click for a made mission (-1: nothing).
    void LaunchCurrentMission(int missionId);
    // Squad members by the unit number: -1 all seven positions, else the position clamped to 0..6;
    // empty positions are skipped.
    void ForEachSquadUnit(int unitNumber, const std::function<void(CStratUnit&)>& action);
    // Writes the current squad to the path when it is a debug path (the directory made first); the
    // refusal or failure as a console line.
    void WriteSquad(const char* path);
    bool PrepareDebugPath(const char* path);
    void OwnerPrint(const char* text);   // the application console through the owner window
    void SetEffect(const char* name, bool on);

    CGUIWnd* m_ownerWindow = nullptr;   // not owned; may be null
    CGeosphere* m_globe = nullptr;      // not owned; may be null
};
