#pragma once

#include "game/items/CInventory.h"
#include "game/shell/app/CGameLayer.h"
#include "libvorrel/core/MDSRecords.h"
#include "olk/CLocString.h"

#include <cstdint>
#include <memory>
#include <utility>

class CBuildingTypes;
class CSceneObject;
class Equipment;
class TextPrinter;

// What the shell asks of the strategic and the tactical game. The shell creates both layers through
// its game root, with the makers the program registers, and drives them only through these
// operations; the strategic and tactical folders derive their games from these classes. An operation
// a game has no part in keeps the body here, which does nothing (or answers "no"). Main thread only.

// A record with no fields under the class name: what a layer without saved state of its own writes
// and reads, so that a save game keeps its parts. Nothing unless bit 1 of the pass mask is set.
inline int LoadSaveEmptyRecord(int flags, CMDSStream* stream, const char* className, const char* fieldName,
                               int passMask)
{
    if (!(passMask & 2))
        return MDS_OK;
    if (!(flags & (MDS_LOAD | MDS_SAVE)))
        return MDS_NO_DIRECTION;
    if (flags & MDS_OPEN)
        if (const int result = BeginRecord(flags, stream, className, fieldName))
            return result;
    return (flags & MDS_CLOSE) ? EndRecord(flags, stream, className) : MDS_OK;
}

// A mission of the strategic game, as far as the shell passes it on: opaque.
class CShellMission
{
public:
    virtual ~CShellMission() = default;
    // Whether the mission has a deployment stage.
    virtual bool HasDeployment() const { return false; }
    // The id that save games refer to the mission by.
    virtual int GetId() const { return -1; }
    // The story origin of the mission; -1 when it has none.
    virtual int GetStoryOrigin() const { return -1; }
    // The scene template file of the mission's current phase; null when it has none.
    virtual const char* GetPhaseFileName() const { return nullptr; }
    // The time of day the mission is played at: 1 day, 2 night, 4 twilight.
    virtual int GetDayTime() const { return 0; }
};

class CStratGameSeam : public CGameLayer
{
public:
    void OnSuspend() override {}
    void OnResume() override {}
    // The whole strategic state as the record "StratGame" with the pass mask 2; 0 or a record code.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask = -1) override
    {
        return LoadSaveEmptyRecord(flags, stream, "StratGame", fieldName, passMask);
    }
    // The strategic clock's value, which a save game records as its game time.
    virtual int GetClockTime() const { return 0; }
    // The new-game set-up of the strategic state.
    virtual void SetUpNewGame() {}
    // The store receives an amount of the item of an Equipment record; it decides what an amount of
    // 0 means.
    virtual void AddItemToStore(const Equipment& record, int amount) { (void)record, (void)amount; }
    // The research manager makes available the research mapped to the item's name.
    virtual void UnlockResearchFor(const char* name) { (void)name; }
    // The index of the research template of the name, and of the technology whose research name it
    // is; -1 when none.
    virtual int FindResearchTemplate(const char* name) const { (void)name; return -1; }
    virtual int FindTechnology(const char* researchName) const { (void)researchName; return -1; }
    // The link steps the game root runs right after creating both games: the event names of the
    // strategic lists and of the Res_Event table become Event-table indices.
    virtual void LinkEventNames() {}
    // The globe's building types; null while there is no globe that has them.
    virtual CBuildingTypes* GetBuildingTypes() { return nullptr; }
    // The inventory the game root gives the strategic game: a copy of the Inventory template of
    // kind 0, owned by the game (null when the configuration has none).
    virtual void SetInventory(std::unique_ptr<CInventory> inventory) { m_inventory = std::move(inventory); }
    CInventory* GetInventory() const { return m_inventory.get(); }
    // The globe's scenes take the GUI time as their start.
    virtual void SetStartTime(unsigned guiTime) { (void)guiTime; }
    // The opening mission of a new game started from the mission menu; null when none can be made.
    // Owned by the game.
    virtual CShellMission* CreateMissionOfOrigin22() { return nullptr; }
    // The Myrmecol phase flag: with it the Myrmecol window is the strategic home window.
    virtual bool IsMyrmecolPhase() const { return m_myrmecolPhase; }
    virtual void SetMyrmecolPhase(bool on) { m_myrmecolPhase = on; }
    // Advances the game into the Myrmecol phase (and sets the flag).
    virtual void EnterMyrmecolPhase() { m_myrmecolPhase = true; }
    // Remembers the speed step and stops the clock.
    virtual void PauseGame() {}
    // The return-to-globe step after the Myrmecol view.
    virtual void ReturnToGlobe() {}
    // True while the strategic game's dialog queue blocks the globe.
    virtual bool IsDialogPending() const { return false; }
    // Hands the current mission and its result to the globe's end of a mission.
    virtual void FinishMission(int result) { (void)result; }
    // The mission of an id in the mission manager; null when none has it.
    virtual CShellMission* FindMission(int id) { (void)id; return nullptr; }
    // The assault mission of the Myrmecol phase; null when none can be made. Owned by the game.
    virtual CShellMission* CreateAssaultMission() { return nullptr; }

    // The text the Myrmecol window shows with the message video.
    virtual void SetMyrmecolMessage(const olk::CLocString& text) { m_myrmecolMessage = text; }
    const olk::CLocString& GetMyrmecolMessage() const { return m_myrmecolMessage; }

    // The scene the strategic home window draws (the globe's, or the Myrmecol's in that phase);
    // null while none is built.
    virtual CSceneObject* GetActiveScene() const { return nullptr; }
    // After that scene: the globe's area debug display over a window of the size, while it is on;
    // the labels drawn.
    virtual int DrawAreaOverlay(const TextPrinter& printer, int windowWidth, int windowHeight) const
    {
        (void)printer, (void)windowWidth, (void)windowHeight;
        return 0;
    }

private:
    bool m_myrmecolPhase = false;
    std::unique_ptr<CInventory> m_inventory;
    olk::CLocString m_myrmecolMessage;
};

class CTactGameSeam : public CGameLayer
{
public:
    void OnSuspend() override {}
    void OnResume() override {}
    // The strategic game the tactical game works with; not owned.
    virtual void SetStratGame(CStratGameSeam* game) { m_stratGame = game; }
    CStratGameSeam* GetStratGame() const { return m_stratGame; }
    // The two set-up steps the game root runs right after giving the tactical game the strategic
    // game.
    virtual void SetUpAfterCreation() {}
    // The running mission as the record "TactGame" with the pass mask 2; 0 or a record code.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask = -1) override
    {
        return LoadSaveEmptyRecord(flags, stream, "TactGame", fieldName, passMask);
    }
    // The mission's deployment and minimap, then its scene, platforms and managers; false when the
    // mission's map could not be built (the reason is logged).
    virtual bool Load(CShellMission* mission, unsigned guiTime, bool fromSave)
    {
        (void)mission, (void)guiTime, (void)fromSave;
        return true;
    }
    // The deployment and minimap of the mission alone.
    virtual void PrepareDeployment(CShellMission* mission, int mode) { (void)mission, (void)mode; }
    // The scene, platforms and managers after the deployment.
    virtual void BuildMission(CShellMission* mission, unsigned guiTime, int flag) { (void)mission, (void)guiTime, (void)flag; }
    // Sends the release of the camera-movement commands.
    virtual void StopCameraCommands() {}
    // When the game runs: the objectives' end-of-mission check, then pause.
    virtual void PauseAndCheckObjectives() {}
    // The mission is decided and over (no further area follows); the window takes that end once:
    // true when it was taken, the result recorded.
    virtual bool IsMissionDecided() const { return false; }
    virtual bool TakeMissionEnd() { return false; }
    // The phase ended and the mission goes on in a further area: the game prepares that area and
    // moves to its next phase, once (true); false while there is nothing to move on to.
    virtual bool TakeNextArea() { return false; }
    // Once per frame of the tactical window, with the GUI time in milliseconds: the clock's steps,
    // then the per-frame upkeep.
    virtual void Update(uint32_t now) { (void)now; }
    virtual void UpdateFrame() {}
    // True while the objective list keeps the tutorial window away.
    virtual bool IsObjectiveListShown() const { return false; }
    // True while a story scene plays: a tutorial topic waits in its queue until the scene has ended,
    // so that it neither covers the scene nor pauses it.
    virtual bool IsStorySceneRunning() const { return false; }
    // True while the tactical window shows its map view.
    virtual bool IsMapViewShown() const { return false; }
    // The tactical window's drawing: the active scene into the current viewport; the main and the
    // second scene (null while not built), whose viewports follow the window.
    virtual void Render() {}
    virtual CSceneObject* GetMainScene() const { return nullptr; }
    virtual CSceneObject* GetSecondScene() const { return nullptr; }
    // The fade the window is asked to run (0 none, 1 in, 2 out), cleared when taken; the window
    // reports the end of the fade it ran.
    virtual int TakeFadeRequest() { return 0; }
    virtual void NotifyFadeDone() {}
    // The subtitle the window shows over the scene; null while none is shown.
    virtual const char16_t* GetShownTitle() const { return nullptr; }
    // The selection rectangle the player drags, in window pixels counted from the top: true while it
    // is shown, the corners left untouched otherwise.
    virtual bool GetSelectionRect(int& x1, int& y1, int& x2, int& y2) const
    {
        (void)x1, (void)y1, (void)x2, (void)y2;
        return false;
    }
    virtual void EnterEquipment() {}
    virtual void LeaveEquipment() {}
    // Keeps the chosen deployment and releases the deployment's scene objects.
    virtual void CancelDeployment() {}
    // The deployment stage has built a map whose landing point can be confirmed.
    virtual bool IsDeploymentPrepared() const { return false; }
    // The options changed: the tactical event options are read again.
    virtual void RereadEventOptions() {}
    // A command of the tactical window pressed or let go: its id and four numbers (for mouse
    // commands the cursor in pixels from the window's top left and the window size).
    virtual void ExecuteCommand(int id, int a, int b, int c, int d) { (void)id, (void)a, (void)b, (void)c, (void)d; }
    virtual void ExecuteCommandRelease(int id, int a, int b, int c, int d)
    {
        (void)id, (void)a, (void)b, (void)c, (void)d;
    }
    // The tactical command id of a key-map binding's name; -1 when it names none.
    virtual int CommandIdOfBinding(const char* name) const { (void)name; return -1; }
    // The pointer moved with a command held: 89 drag, 140 deployment hover, 142 facing preview.
    virtual void ExecutePointerCommand(int id, int x, int y, int width, int height)
    {
        (void)id, (void)x, (void)y, (void)width, (void)height;
    }

private:
    CStratGameSeam* m_stratGame = nullptr;
};
