#pragma once

// The event scripts of the strategic game: one script per strategic event, read from
// "Strategic/Configs/StratGame/Event/EventScript.txt" with the script files it names. Scripts that
// are asked to run wait in a queue and run one at a time: the front one runs until it stops. The
// manager feeds the globe window's fade, camera and skip signals to the running scripts and saves
// its queue by name with the game ("runQueue"); a script that was running when the game was saved
// starts again from its first action after loading. A script file that cannot be read leaves an
// empty script, which stops as soon as it starts. Owned by the strategic game. Main thread.

#include "game/strat/scripts/CEventScript.h"
#include "game/strat/scripts/ScriptStage.h"
#include "olk/CAString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMDSStream;
class CStratGame;
namespace olk { class CVirtualFileSystem; }

class SubEventScript
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* recordContext = nullptr;
    int32_t id = -1;
    int32_t eventIndex = -1;   // the strategic event's configuration index, -1 when none
    olk::CAString _event_name;
    olk::CAString script;      // the script file's path
    CEventScript eventScript;
};

class LoadSaveEventScript
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    olk::CAString stringId;        // the entry's _event_name
    olk::CAString eventStringId;   // the configuration Event the script was started for, or empty
    int32_t missionId = -1;
};

class CEventScriptManager
{
public:
    static constexpr const char* CONFIG_FILE = "Strategic/Configs/StratGame/Event/EventScript.txt";

    explicit CEventScriptManager(CStratGame* game);
    ~CEventScriptManager();
    CEventScriptManager(const CEventScriptManager&) = delete;
    CEventScriptManager& operator=(const CEventScriptManager&) = delete;

    // Record "EventScript": "ListOfEventScript" with the configuration content, "runQueue" with
    // the game state.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // Reads the record from a file of the file system (null: the global archive); the script
    // files are read from the same file system. -1 when the file cannot be opened.
    int LoadRecordFile(olk::CVirtualFileSystem* fs, const char* fileName, int mask);
    void BeforeSave(int mask);
    void AfterLoad(int mask);

    // The stage the scripts act on (not owned); null: the application's.
    void SetStage(IScriptStage* stage);
    IScriptStage& GetStage() { return *m_stage; }

    void StartScript(int eventIndex, int parameter);
    void StartScriptByName(const char* name);
    // Every game minute: nothing while a modal dialog is open; a front script that has stopped
    // leaves the queue and the next one starts (as does a front one queued behind a dialog).
    void Update();
    // Every frame: Update, then one step of the front script while it runs.
    void Step();
    bool TakeFadeInRequest();
    void NotifyFadeDone();
    void NotifyCameraArrived();
    void SkipRunningScripts();
    bool IsBusy() const;
    void StopAll();
    int FindByEventIndex(int eventIndex) const;   // entry index, -1 when none
    int FindByEventName(const char* name) const;  // exact; -1 when none

    // The strategic layer is suspended: every script stops quietly.
    void Suspend() { StopAll(); }
    void MinuteStep() { Update(); }
    CStratGame* GetGame() const { return m_game; }

    std::vector<SubEventScript>& GetEntries() { return m_entries; }
    const std::vector<int32_t>& GetRunQueue() const { return m_runQueue; }
    const std::vector<LoadSaveEventScript>& GetSavedQueue() const { return m_savedQueue; }

private:
    void StartEntry(int entryIndex);
    void ReadScriptFiles();
    void BindScripts();

    CMDSStream* m_recordContext = nullptr;
    std::vector<SubEventScript> m_entries;
    CStratGame* m_game = nullptr;   // not owned
    bool m_fadeInRequest = false;
    bool m_frontStarted = false;   // the front entry of the run queue has been started
    bool m_restartCopy = false;    // the front entry is the copy a load put before the script to restart
    std::vector<LoadSaveEventScript> m_savedQueue;
    std::vector<int32_t> m_runQueue;
    std::unique_ptr<CScriptStage> m_ownStage;
    IScriptStage* m_stage = nullptr;   // m_ownStage or the one handed in
    olk::CVirtualFileSystem* m_fs = nullptr;   // where the script files are read, while loading
};

// Reads a script file into the script (a "Script" record) inside the returning report scope: a
// file that cannot be opened or read leaves the script empty. 0, or the failure code.
int ReadScriptFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName, CEventScript& script);
