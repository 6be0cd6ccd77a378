// The queue of event scripts, the signals of the globe window and the saved queue.

#include "game/strat/scripts/CEventScriptManager.h"

#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

int ReadScriptFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName, CEventScript& script)
{
    // Script files may come from a patch archive: a broken one is logged and gives an empty
    // script instead of ending the game.
    olk::CAssertReturnScope returning;
    CEventScript loaded;
    const int result = ::LoadRecordFile(fs, fileName, loaded, lsmTemplate);
    const bool ambient = script.ambient;
    CStratGame* game = script.game;
    IScriptStage* stage = script.GetStage();
    script = CEventScript();
    if (result == 0)
        script = std::move(loaded);
    script.ambient = ambient;
    script.SetStage(stage);
    script.Bind(game);
    return result;
}

CEventScriptManager::CEventScriptManager(CStratGame* game) : m_game(game)
{
    m_ownStage = std::make_unique<CScriptStage>(game);
    m_stage = m_ownStage.get();
}

CEventScriptManager::~CEventScriptManager()
{
    StopAll();
}

void CEventScriptManager::SetStage(IScriptStage* stage)
{
    m_stage = stage ? stage : m_ownStage.get();
    for (SubEventScript& entry : m_entries)
        entry.eventScript.SetStage(m_stage);
}

int CEventScriptManager::LoadRecordFile(olk::CVirtualFileSystem* fs, const char* fileName, int mask)
{
    m_fs = fs;
    const int result = ::LoadRecordFile(fs, olk::CAString(fileName), *this, mask);
    m_fs = nullptr;
    return result;
}

void CEventScriptManager::ReadScriptFiles()
{
    for (SubEventScript& entry : m_entries) {
        entry.eventScript.ambient = false;
        entry.eventScript.SetStage(m_stage);
        entry.eventScript.Bind(m_game);
        ReadScriptFile(m_fs, entry.script, entry.eventScript);
    }
}

void CEventScriptManager::BindScripts()
{
    for (SubEventScript& entry : m_entries) {
        entry.eventScript.SetStage(m_stage);
        entry.eventScript.Bind(m_game);
        entry.eventIndex = m_stage->FindEventIndex(entry._event_name.c_str());
    }
}

void CEventScriptManager::BeforeSave(int mask)
{
    if (mask != lsmState)
        return;
    m_savedQueue.clear();
    // The copy a load put in front of the script to restart is not saved: the save holds the
    // script once, and its next load puts the copy in front again.
    const size_t first = m_restartCopy ? 1 : 0;
    for (size_t k = first; k < m_runQueue.size(); ++k) {
        const int32_t index = m_runQueue[k];
        if (index < 0 || size_t(index) >= m_entries.size())
            continue;
        const SubEventScript& entry = m_entries[size_t(index)];
        LoadSaveEventScript saved;
        saved.stringId = entry._event_name;
        if (entry.eventScript.eventIndex != -1)
            saved.eventStringId = m_stage->GetEventName(entry.eventScript.eventIndex);
        saved.missionId = entry.eventScript.parameter;
        m_savedQueue.push_back(saved);
    }
}

void CEventScriptManager::AfterLoad(int mask)
{
    if (mask == lsmTemplate) {
        ReadScriptFiles();
        BindScripts();
        return;
    }
    if (mask != lsmState)
        return;
    m_runQueue.clear();
    m_restartCopy = false;
    for (const LoadSaveEventScript& saved : m_savedQueue) {
        const int index = FindByEventName(saved.stringId.c_str());
        if (index < 0)
            continue;   // a script this configuration does not have
        CEventScript& script = m_entries[size_t(index)].eventScript;
        script.eventIndex = saved.eventStringId.IsEmpty() ? -1 : m_stage->FindEventIndex(saved.eventStringId.c_str());
        script.parameter = saved.missionId;
        m_runQueue.push_back(index);
    }
    if (m_runQueue.empty())
        return;
    // The script that ran when the game was saved starts again from its beginning: the copy in
    // front counts as the one that ran, and the next Update takes it off and starts the script.
    const CEventScript& front = m_entries[size_t(m_runQueue.front())].eventScript;
    if (front.eventIndex == -1 || !m_stage->IsEventPassed(front.eventIndex)) {
        m_runQueue.insert(m_runQueue.begin(), m_runQueue.front());
        m_restartCopy = true;
    }
    m_frontStarted = true;
}

void CEventScriptManager::StartEntry(int entryIndex)
{
    m_frontStarted = true;
    m_entries[size_t(entryIndex)].eventScript.Start();
}

void CEventScriptManager::StartScript(int eventIndex, int parameter)
{
    const int index = eventIndex < 0 ? -1 : FindByEventIndex(eventIndex);
    if (index < 0)
        return;
    CEventScript& script = m_entries[size_t(index)].eventScript;
    if (script.running)
        return;
    script.eventIndex = eventIndex;
    script.parameter = parameter;
    m_runQueue.push_back(index);
    if (m_runQueue.size() == 1) {
        m_frontStarted = false;
        if (!(m_game && m_game->IsModalDialogOpen()))
            StartEntry(index);
    }
}

void CEventScriptManager::StartScriptByName(const char* name)
{
    const olk::CAString wanted(name ? name : "");
    for (size_t k = 0; k < m_entries.size(); ++k) {
        CEventScript& script = m_entries[k].eventScript;
        if (!script.Name.StringEqualsNoCase(wanted))
            continue;
        if (script.running)
            return;
        script.eventIndex = -1;
        m_runQueue.push_back(int32_t(k));
        if (m_runQueue.size() == 1)
            StartEntry(int(k));
        return;
    }
}

void CEventScriptManager::Update()
{
    if (m_game && m_game->IsModalDialogOpen())
        return;
    if (m_runQueue.empty())
        return;
    CEventScript& front = m_entries[size_t(m_runQueue.front())].eventScript;
    if (front.running)
        return;
    if (!m_frontStarted) {
        // Queued while a modal window was open: it starts now rather than being dropped unplayed.
        StartEntry(m_runQueue.front());
        return;
    }
    m_runQueue.erase(m_runQueue.begin());
    m_restartCopy = false;
    m_frontStarted = false;
    if (!m_runQueue.empty())
        StartEntry(m_runQueue.front());
}

void CEventScriptManager::Step()
{
    // The queue also moves on every frame, not only every game minute: the clock stands still after
    // every scene and while a dialog is open, and a script queued behind either would otherwise wait
    // until the player happened to start the clock again.
    Update();
    if (m_runQueue.empty())
        return;
    CEventScript& front = m_entries[size_t(m_runQueue.front())].eventScript;
    if (!front.running)
        return;
    front.Step();
    if (front.fadeInRequest) {
        m_fadeInRequest = true;
        front.fadeInRequest = false;
    }
}

bool CEventScriptManager::TakeFadeInRequest()
{
    const bool requested = m_fadeInRequest;
    m_fadeInRequest = false;
    return requested;
}

void CEventScriptManager::NotifyFadeDone()
{
    for (SubEventScript& entry : m_entries)
        if (entry.eventScript.running)
            entry.eventScript.fadeDone = true;
}

void CEventScriptManager::NotifyCameraArrived()
{
    for (SubEventScript& entry : m_entries)
        if (entry.eventScript.running)
            entry.eventScript.cameraArrived = true;
}

void CEventScriptManager::SkipRunningScripts()
{
    for (SubEventScript& entry : m_entries)
        if (entry.eventScript.running)
            entry.eventScript.skip = true;
}

bool CEventScriptManager::IsBusy() const
{
    if (m_runQueue.empty())
        return false;
    if (m_runQueue.size() == 1)
        return m_entries[size_t(m_runQueue.front())].eventScript.running;
    return true;
}

void CEventScriptManager::StopAll()
{
    for (SubEventScript& entry : m_entries)
        if (entry.eventScript.running)
            entry.eventScript.Stop(true);
}

int CEventScriptManager::FindByEventIndex(int eventIndex) const
{
    for (size_t k = 0; k < m_entries.size(); ++k)
        if (m_entries[k].eventIndex == eventIndex)
            return int(k);
    return -1;
}

int CEventScriptManager::FindByEventName(const char* name) const
{
    for (size_t k = 0; k < m_entries.size(); ++k)
        if (m_entries[k]._event_name == (name ? name : ""))
            return int(k);
    return -1;
}
