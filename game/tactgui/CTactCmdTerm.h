#pragma once

// The tactical debug console: 152 typed commands that switch the mission's overlays and the scene's
// debug drawing, reload rendering resources and change the running mission (units made, hurt,
// healed, equipped and killed, status effects started, scripts run, the speed set, the mission
// won). The tactical window makes one the first time it is given a game, rebinds it to each game it
// is given later and owns it as its console interpreter; lines come from the application console
// and the answers go back there. Commands whose object is missing (no game, no target unit, no
// scene, no owner window) change nothing; a word no command takes, or a command's arguments that do
// not read (non-finite numbers included), answer "???". The target unit is the unit under the
// cursor, else the first selected one. Files are written only below the "debug" folder of the
// working directory. Main thread only.

#include "libvorrel/gui/dialogs/CmdTerminal.h"

#include <vector>

class CGUIConsoleInterpreter;
class CTactGame;
class CTactGameWnd;
class CTactScene;
class CTactUnit;
class CUnitMng;
class GUIScreen;

class CTactCmdTerm : public CmdTerminal<CTactCmdTerm>
{
public:
    static constexpr int COMMAND_COUNT = 152;
    static constexpr float MIN_SPEED = 0.1f;
    static constexpr float MAX_SPEED = 50.0f;
    static constexpr int MASS_HIT_POINTS = 10000000;
    static constexpr int MAX_TEXTURE_SCALE_POWER = 8;

    // One registered command (owner, handler, name, help, argument format and slots) and one
    // argument slot, as the console's table holds them.
    using CmdTermCommand = CmdTerminalCommand;
    using CmdTermArg = Arg;

    CTactCmdTerm(CTactGameWnd* ownerWindow, CTactGame* game);
    ~CTactCmdTerm() override;

    // The window given another game (either may be null).
    void Rebind(CTactGameWnd* ownerWindow, CTactGame* game);
    CTactGameWnd* GetOwnerWindow() const { return m_ownerWindow; }
    CTactGame* GetGame() const { return m_game; }

    // The console of the window given the game: the existing one rebound, or a new one that the
    // window then owns.
    static CTactCmdTerm* MakeForWindow(CTactGameWnd* window, CTactGame* game, CGUIConsoleInterpreter* existing);

    // 0 when a command took the line or the help was listed; -1 after "???".
    int Dispatch(const char* line) { return Execute(line); }
    // One help line per command whose name begins with the prefix (case-sensitive).
    void ListCommands(const char* prefix);
    void RegisterCommands() override;
    void DestroyCommands() { DeleteCommands(); }

    // Game flow, cheats and units (CTactCmdTerm_Units.cpp).
    int SetSpeed(int count, Arg* values);
    int SetHeadMode(int count, Arg* values);
    int FullHeal(int count, Arg* values);
    int MassHp(int count, Arg* values);
    int Untouch(int count, Arg* values);
    int PseudoDamage(int count, Arg* values);
    int AiAttack(int count, Arg* values);
    int AddUnit(int count, Arg* values);
    int AddPlayerUnit(int count, Arg* values);
    int RemovePlayerUnit(int count, Arg* values);
    int BeginAddUnits(int count, Arg* values);
    int EndAddUnits(int count, Arg* values);
    int KillUnit(int count, Arg* values);
    int KillPlayerUnits(int count, Arg* values);
    int KillNonplayerUnits(int count, Arg* values);
    int HurtUnit(int count, Arg* values);
    int FallDown(int count, Arg* values);
    int StrikeDown(int count, Arg* values);
    int StandUp(int count, Arg* values);
    int Explode(int count, Arg* values);
    int NextPhase(int count, Arg* values);
    int ToggleEndOfMissionCheck(int count, Arg* values);
    int SwitchDebugButtons(int count, Arg* values);
    int MindControl(int count, Arg* values);
    int EnemyMindControl(int count, Arg* values);
    int StopMindControl(int count, Arg* values);
    int WinMission(int count, Arg* values);
    int Unplace(int count, Arg* values);
    int UnplaceEnemies(int count, Arg* values);
    int PlaceEnemies(int count, Arg* values);
    int AddTraining(int count, Arg* values);
    int RecAnim(int count, Arg* values);
    // Items, scripts and particle effects (CTactCmdTerm_Items.cpp).
    int AddItem(int count, Arg* values);
    int EquipItem(int count, Arg* values);
    int RunScript(int count, Arg* values);
    int RunScriptByName(int count, Arg* values);
    int RunScriptByEventId(int count, Arg* values);
    int RunScriptByEventStringId(int count, Arg* values);
    int Prt(int count, Arg* values);
    // Status effects on the target unit (CTactCmdTerm_Auras.cpp).
    int AuraBurnUnit(int count, Arg* values);
    int AuraPoisonUnit(int count, Arg* values);
    int AuraIncapUnit(int count, Arg* values);
    int AuraConfuseUnit(int count, Arg* values);
    int AuraParalyzeUnit(int count, Arg* values);
    int AuraWillforceUnit(int count, Arg* values);
    int AuraStabiliseUnit(int count, Arg* values);
    int AuraPsiprotectUnit(int count, Arg* values);
    int AuraHitbonusUnit(int count, Arg* values);
    int AuraDmgbonusUnit(int count, Arg* values);
    int AuraHealbonusUnit(int count, Arg* values);
    int AuraBlindUnit(int count, Arg* values);
    int AuraPanickUnit(int count, Arg* values);
    int AuraLeadershipUnit(int count, Arg* values);
    int AuraEnemybonusUnit(int count, Arg* values);
    // Display, diagnostics and rendering resources (CTactCmdTerm_Display.cpp).
    int Wireframe(int count, Arg* values);
    int Normals(int count, Arg* values);
    int Boundbox(int count, Arg* values);
    int NodeBoundbox(int count, Arg* values);
    int Hide(int count, Arg* values);
    int Unhide(int count, Arg* values);
    int SetDraw(int count, Arg* values);
    int DebugInfo(int count, Arg* values);
    int DebugDraw(int count, Arg* values);
    int DebugDrawBbox(int count, Arg* values);
    int ChangeView(int count, Arg* values);
    int DebugOnlyLevel(int count, Arg* values);
    int DebugLevel(int count, Arg* values);
    int DebugShowTree(int count, Arg* values);
    int Platforms(int count, Arg* values);
    int Path(int count, Arg* values);
    int Graph(int count, Arg* values);
    int Fields(int count, Arg* values);
    int Fields2(int count, Arg* values);
    int Ceiling(int count, Arg* values);
    int Dp(int count, Arg* values);
    int Dpl(int count, Arg* values);
    int Transparent(int count, Arg* values);
    int HideLevel(int count, Arg* values);
    int UnhideLevel(int count, Arg* values);
    int Particle(int count, Arg* values);
    int Visibility(int count, Arg* values);
    int Billiard(int count, Arg* values);
    int PhysEdges(int count, Arg* values);
    int PhysFaces(int count, Arg* values);
    int PhysBsp(int count, Arg* values);
    int PhysHitBoneId(int count, Arg* values);
    int PhysImpulse(int count, Arg* values);
    int PhysNumBones(int count, Arg* values);
    int PhysSimple(int count, Arg* values);
    int Shadows(int count, Arg* values);
    int InitShadows(int count, Arg* values);
    int Shadtexswitch(int count, Arg* values);
    int Shadtexshow(int count, Arg* values);
    int GameCamera(int count, Arg* values);
    int SwitchToCamera(int count, Arg* values);
    int SaveBSPtree(int count, Arg* values);
    int SaveScene(int count, Arg* values);
    int MakeHoles(int count, Arg* values);
    int DebugDecal(int count, Arg* values);
    int ShowAreas(int count, Arg* values);
    int DebugDoorFields(int count, Arg* values);
    int Footsteps(int count, Arg* values);
    int Skeletons(int count, Arg* values);
    int LevelPlans(int count, Arg* values);
    int DebugLight(int count, Arg* values);
    int ShowLights(int count, Arg* values);
    int UnitInfo(int count, Arg* values);
    int PathInfo(int count, Arg* values);
    int GameInfo(int count, Arg* values);
    int NoVis(int count, Arg* values);
    int MoveType(int count, Arg* values);
    int AnimSmoothing(int count, Arg* values);
    int AnimLifting(int count, Arg* values);
    int SetTexsScale(int count, Arg* values);
    int ReloadAllTexs(int count, Arg* values);
    int Logic(int count, Arg* values);
    int Coords(int count, Arg* values);
    int DrawSeen(int count, Arg* values);
    int DrawSeeing(int count, Arg* values);
    int DrawUnitPos(int count, Arg* values);
    int ReloadAllPrograms(int count, Arg* values);
    int DebugShapes(int count, Arg* values);
    int DebugTestPathing(int count, Arg* values);
    int MatManHashStats(int count, Arg* values);
    int ToggleShaderLights(int count, Arg* values);
    int DebugFalls(int count, Arg* values);
    int OnlyLightmaps(int count, Arg* values);
    int AllEffectsOff(int count, Arg* values);
    int AllEffectsOn(int count, Arg* values);
    int EffectOff(int count, Arg* values);
    int EffectOn(int count, Arg* values);
    int ShowMode(int count, Arg* values);
    int ShowNormal(int count, Arg* values);
    int Decals(int count, Arg* values);
    int DebugEntryMap(int count, Arg* values);
    int DebugGround(int count, Arg* values);
    int DebugGroundSmm(int count, Arg* values);
    int UpdateGroundSmm(int count, Arg* values);
    int SetGroundSmmHeight(int count, Arg* values);
    int UpdateEntryMap(int count, Arg* values);
    int Meminfo(int count, Arg* values);
    int Interface(int count, Arg* values);
    int ViewsDebugMode(int count, Arg* values);
    int PlatformFind(int count, Arg* values);
    int PlatformMarking(int count, Arg* values);
    int ShadersQuality(int count, Arg* values);
    int Pt(int count, Arg* values);
    int BgColor(int count, Arg* values);
    int EnableDraw(int count, Arg* values);
    int DisableDraw(int count, Arg* values);
    int NoPhys(int count, Arg* values);
    int EnemyInfo(int count, Arg* values);

private:
    CUnitMng* Units() const;
    // The unit under the cursor, else the first selected one; null when neither exists.
    CTactUnit* TargetUnit() const;
    // The units on the map, in the unit manager's order.
    std::vector<CTactUnit*> UnitsInPlay() const;
    CTactScene* Scene() const;
    GUIScreen* Desktop() const;
    // The next click (every click with repeat) makes a unit of the names on the clicked field.
    void ArmUnitCreation(const char* race, const char* subRace, const char* side, bool repeat);
    void SetEffect(const char* name, bool on);
    void KnockDown(CTactUnit& unit, float dx, float dy, float dz, float impulse);
    // The unit's soldier gets damage equal to his hit points; a soldier who died so falls dead on
    // the map (his dying planned, the unit marked dead) instead of standing on.
    void Kill(CTactUnit& unit);

    CTactGameWnd* m_ownerWindow = nullptr;   // not owned; may be null
    CTactGame* m_game = nullptr;             // not owned; may be null
};
