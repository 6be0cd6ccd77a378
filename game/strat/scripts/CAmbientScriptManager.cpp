// Ambient scenes: the random starts, the queue and the suspension while event scripts run.

#include "game/strat/scripts/CAmbientScriptManager.h"

#include "game/strat/scripts/CEventScriptManager.h"
#include "libvorrel/core/MDSRecordFields.h"

namespace {
constexpr int START_CHANCE_RANGE = 10000;
constexpr int START_CHANCES = 3;
constexpr int ENTRY_DRAW_RANGE = 1000;
}   // namespace

CAmbientScriptManager::CAmbientScriptManager(CStratGame* game) : m_game(game)
{
    m_ownStage = std::make_unique<CScriptStage>(game);
    m_stage = m_ownStage.get();
}

CAmbientScriptManager::~CAmbientScriptManager()
{
    // Done in the destructor body because stopping a script uses the stage, and m_ownStage is
    // destroyed before m_entries.
    StopAll();
}

void CAmbientScriptManager::SetStage(IScriptStage* stage)
{
    m_stage = stage ? stage : m_ownStage.get();
    // Every script holds its own stage pointer, so changing m_stage alone would leave the entries
    // on the old one.
    for (SubAmbientScript& entry : m_entries)
        entry.ambientScript.SetStage(m_stage);
}

int CAmbientScriptManager::LoadRecordFile(olk::CVirtualFileSystem* fs, const char* fileName, int mask)
{
    // Set only for the length of this call; AfterLoad reads the script files through it.
    m_fs = fs;
    const int result = ::LoadRecordFile(fs, olk::CAString(fileName), *this, mask);
    m_fs = nullptr;
    return result;
}

void CAmbientScriptManager::AfterLoad(int mask)
{
    if (mask != lsmTemplate)
        return;
    for (SubAmbientScript& entry : m_entries) {
        entry.ambientScript.ambient = true;
        entry.ambientScript.SetStage(m_stage);
        entry.ambientScript.Bind(m_game);
        // Each script file is read once; a further AfterLoad only binds the stage and the game
        // again.
        if (!entry.ready) {
            ReadScriptFile(m_fs, entry.script, entry.ambientScript);
            entry.ready = true;
        }
    }
}

void CAmbientScriptManager::Update()
{
    if (m_stopped)
        return;
    // Only the front script is stepped, and no random draw is made while the queue holds anything.
    // A finished script is removed in the same frame, and drawing starts again in the next.
    if (!m_runQueue.empty()) {
        const int32_t index = m_runQueue.front();
        CEventScript& front = m_entries[size_t(index)].ambientScript;
        if (front.running)
            front.Step();
        if (!front.running)
            m_runQueue.erase(m_runQueue.begin());
        return;
    }
    if (m_updateRandom.GetRandom(START_CHANCE_RANGE) < START_CHANCES)
        StartRandom();
}

void CAmbientScriptManager::StartRandom()
{
    // With no entries there is nothing to pick from (and nothing to divide by).
    if (m_stopped || m_entries.empty())
        return;
    // The draw is reduced to an index by the remainder: with 7 entries, 23 picks index 2.
    const int index = m_startRandom.GetRandom(ENTRY_DRAW_RANGE) % int(m_entries.size());
    CEventScript& script = m_entries[size_t(index)].ambientScript;
    // With -1 the script's Stop passes no strategic event when the scene ends.
    script.eventIndex = -1;
    m_runQueue.push_back(index);
    script.Start();
}

void CAmbientScriptManager::Suspend()
{
    // The run queue is not cleared here. After Resume, Update finds the front script stopped and
    // drops it.
    StopAll();
    m_stopped = true;
}

void CAmbientScriptManager::StopAll()
{
    for (SubAmbientScript& entry : m_entries)
        if (entry.ambientScript.running)
            entry.ambientScript.Stop(true);
}
