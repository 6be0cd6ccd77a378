#pragma once

// The ambient scripts of the strategic game: short background scenes from
// "Strategic/Configs/StratGame/Event/AmbientScript.txt" that start now and then at random while
// the player is on the globe and no event script runs (3 chances in 10000 a frame). They run with
// the ambient flag: no pause, no script mode of the globe window, no consequences for strategic
// events. Both random draws come from generators of the manager's own that start from the state 1,
// so the sequence of scenes is the same in every run. Nothing of it is saved. With no entries
// nothing starts. Owned by the strategic game. Main thread.

#include "game/strat/scripts/CEventScript.h"
#include "game/strat/scripts/ScriptStage.h"
#include "libvorrel/core/math/CRandomGenerator.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMDSStream;
class CStratGame;
namespace olk { class CVirtualFileSystem; }

class SubAmbientScript
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* recordContext = nullptr;
    int32_t id = -1;
    olk::CAString script;   // the script file's path
    CEventScript ambientScript;
    bool ready = false;     // the script file has been read
};

class CAmbientScriptManager
{
public:
    static constexpr const char* CONFIG_FILE = "Strategic/Configs/StratGame/Event/AmbientScript.txt";

    explicit CAmbientScriptManager(CStratGame* game);
    ~CAmbientScriptManager();
    CAmbientScriptManager(const CAmbientScriptManager&) = delete;
    CAmbientScriptManager& operator=(const CAmbientScriptManager&) = delete;

    // Record "AmbientScript": "ListOfAmbientScript" with the configuration content.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // Reads the record from a file of the file system (null: the global archive); the script
    // files are read from the same file system. -1 when the file cannot be opened.
    int LoadRecordFile(olk::CVirtualFileSystem* fs, const char* fileName, int mask);
    void AfterLoad(int mask);

    void SetStage(IScriptStage* stage);   // not owned; null: the application's

    void Update();        // every frame
    void StartRandom();
    void Suspend();
    void Resume() { m_stopped = false; }
    void StopAll();
    bool IsStopped() const { return m_stopped; }

    CStratGame* GetGame() const { return m_game; }
    std::vector<SubAmbientScript>& GetEntries() { return m_entries; }
    const std::vector<int32_t>& GetRunQueue() const { return m_runQueue; }

private:
    CMDSStream* m_recordContext = nullptr;
    CStratGame* m_game = nullptr;   // not owned
    std::vector<SubAmbientScript> m_entries;
    std::vector<int32_t> m_runQueue;
    bool m_stopped = false;
    CRandomGenerator m_updateRandom{1};
    CRandomGenerator m_startRandom{1};
    std::unique_ptr<CScriptStage> m_ownStage;
    IScriptStage* m_stage = nullptr;
    olk::CVirtualFileSystem* m_fs = nullptr;
};
