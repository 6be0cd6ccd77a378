#pragma once

// The root of one running game. Its creation makes, in order and with a loading report before each
// step, the animation system, a fresh configuration database (read from the data archives), the
// strategic game and the tactical game, then links them: the strategic game's event names, the
// tactical game's strategic game and set-up, the Equipment records' buildings and research, the
// building types' technologies, and the strategic game's inventory of kind 0; its destruction
// removes them in the reverse order, the database after both games. It keeps the mission that the
// tactical layer plays and the address of the database's tutorial list, and it is saved with every
// save game as the record "ZUNGame" (archive part "zun_game"). Owned by the game application from
// the continuation that starts or loads a game until the game ends. Main thread only.

#include "olk/CLocString.h"

#include <memory>

class CMDSStream;
class Equipment;
class CShellMission;
class CStratGameSeam;
class CTactGameSeam;
class CTutorialList;
class MDSOutStream;
namespace olk { class CVirtualFileSystem; }

class CGameRoot
{
public:
    CGameRoot();
    virtual ~CGameRoot();
    CGameRoot(const CGameRoot&) = delete;
    CGameRoot& operator=(const CGameRoot&) = delete;

    // What makes the strategic game of a new root: the program registers the strategic game at
    // start-up (the shell cannot name it).
    using StratGameFactory = std::unique_ptr<CStratGameSeam> (*)(CGameRoot& root);
    static void SetStratGameFactory(StratGameFactory factory);
    // The same for the tactical game.
    using TactGameFactory = std::unique_ptr<CTactGameSeam> (*)(CGameRoot& root);
    static void SetTactGameFactory(TactGameFactory factory);
    // The makers a root takes where none is registered: installed once when a process starts, by a
    // test program that runs the shell on games of its own; gives the ones installed before. A root
    // that finds no maker at all is a programming error: reported, and the root goes on without
    // that game.
    struct GameMakers
    {
        StratGameFactory strat = nullptr;
        TactGameFactory tact = nullptr;
    };
    static GameMakers SetGameFallbacks(GameMakers fallbacks);

    CStratGameSeam* GetStratGame() const { return m_stratGame.get(); }   // owned; null when none
    CTactGameSeam* GetTactGame() const { return m_tactGame.get(); }      // owned; null when none
    CShellMission* GetMission() const { return m_mission; }             // not owned
    void SetMission(CShellMission* mission) { m_mission = mission; }
    int GetMissionId() const { return m_missionId; }
    // The configuration database's tutorial list; null without a database.
    CTutorialList* GetTutorialList() const { return m_tutorialList; }

    // The tutorial list's answers for the game application; without a list tutorials are off.
    bool IsTutorialEnabled() const;
    bool CanShowTutorial() const;
    void SetCanShowTutorial(bool on);
    int FindQueuedTopic(int screenGroup) const;   // -1 when none
    int GetTopicGroup(int topic) const;           // -1 for an index that is no topic

    void SuspendStratGame();
    void ResumeStratGame();
    void SuspendTactGame();

    // The tactical game loads the current mission with the GUI time; false when its map could not
    // be built (true without a tactical game: there is nothing to build).
    bool LoadTacticalMission(unsigned guiTime, bool fromSave);
    void PrepareDeployment(int mode);
    void RebuildMission(unsigned guiTime, int flag);
    // The strategic game's new-game set-up, then every Equipment record goes to the store with its
    // start amount, and the research of every item the store starts with is unlocked.
    void InitNewGame();
    // Every Equipment record gets the index of the globe's building type named by its "building"
    // and that type's display name; -1 and an empty text when there is none.
    void LinkEquipmentBuildings();
    // Every Equipment record gets the index of the research template named by its "mfg_tech" and of
    // the technology named by its "use_tech" in the strategic game, -1 when not found.
    void LinkEquipmentResearch();
    // Every building type of the globe gets the index of the technology named by its
    // "_technology_name" in the strategic game, -1 when not found.
    void LinkBuildingTechnologies();
    // The start amount of an Equipment record: "start_quant", times the count of its Ammo part when
    // that part is one piece.
    static int NewGameAmount(const Equipment& record);

    // The mission id from the current mission (-1 without one), before a save.
    void PrepareMissionIdForSave();
    // With the pass mask 2, the current mission from the stored id, after a load.
    void ResolveMissionAfterLoad(int passMask);

    // Record "ZUNGame": "mission", then the tutorial list under "tutorialTemplateList". Nothing is
    // read or written (0) unless bit 1 of the pass mask is set. 0 or the first failing record code.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // The record written with the flags 14 into the out stream, which stays the caller's.
    int SaveToStream(MDSOutStream* out, int passMask);
    // The record read with the flags 13 from a part of an open save archive, inside the report
    // scope: a save is outside input, so a bad part fails the load (logged), not the program. -1
    // when the part cannot be opened.
    int LoadFromArchive(olk::CVirtualFileSystem* archive, const char* partName, int passMask);
    // The "PTR" field of the tutorial list: tag 1 and the list's record, or tag 0.
    int SaveTutorialListPtr(int flags, CMDSStream* stream, const char* fieldName, CTutorialList* list, int passMask);
    // Tag 1 reads the tutorial state into the referenced list, or into the database's when there is
    // no reference (-5 without "PTR"); any other tag reads no tutorial state and keeps the
    // reference: the list is the database's, and the game goes on showing its topics.
    int LoadTutorialListPtr(int flags, CMDSStream* stream, const char* fieldName, CTutorialList*& list, int passMask);

    // The loading report of a step, once for each progress mode, through the game application of
    // the main window; nothing without one.
    static void ReportProgress(const char* messageKey, int strategicPercent, int tacticalPercent);

private:
    CMDSStream* m_stream = nullptr;   // the record load or save in progress
    std::unique_ptr<CStratGameSeam> m_stratGame;
    std::unique_ptr<CTactGameSeam> m_tactGame;
    CTutorialList* m_tutorialList = nullptr;   // the database's
    olk::CLocString m_text;
    CShellMission* m_mission = nullptr;
    int m_missionId = -1;
};
