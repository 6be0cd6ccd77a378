// The application's stage of the event scripts: the clock, the voice lines and the music volume.

#include "game/strat/ScriptStage.h"

#include "game/configdb/GameConfigDB.h"
#include "game/items/ItemServices.h"
#include "game/strat/CStratGame.h"
#include "game/strat/StratServices.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CWString.h"

#include <cstdio>

CScriptStage::~CScriptStage()
{
    // The emitter belongs to the sound engine, so it is handed back only while there is an engine
    // to take it.
    if (m_emitter)
        if (NewSoundEngine* engine = itemsvc::GetSoundEngine())
            engine->ReleaseEmitter(m_emitter);
}

uint32_t CScriptStage::Now() const
{
    return IStratServices::Get().GetGUITime();
}

bool CScriptStage::LookUpLine(const char* voice, olk::CWString& text, int& sound)
{
    // Both results are reset first, so a failed lookup leaves an empty text and sound 0, which the
    // sound methods below treat as no sound.
    text.Clear();
    sound = 0;
    if (!g_GameConfigDB || !voice)
        return false;
    const CEventWavRecord* row = g_GameConfigDB->eventWavTable.GetAt(g_GameConfigDB->eventWavTable.FindByName(voice));
    if (!row)
        return false;
    char key[32];
    // The id is padded to at least three digits: 7 gives "007::TEXT", while 1234 stays
    // "1234::TEXT".
    std::snprintf(key, sizeof key, "%03d::TEXT", row->id);
    IStratServices::Get().Translate("EventWav", key, text);
    sound = row->GetSound();
    return true;
}

int CScriptStage::GetSoundLength(int sound)
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    // Without an engine or a sound the length is 0, so a line without a recording gives a caller
    // no time to wait for.
    return engine && sound ? engine->GetSoundLength(sound) : 0;
}

void CScriptStage::PlayVoice(int, int sound)
{
    // The actors' speech emitters belong to the globe scene; until it hands them out every line
    // plays on the stage's own emitter.
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    // Checked before the emitter is touched, so a silent line creates none.
    if (!engine || !sound)
        return;
    // The emitter is created with the first audible line and kept for later ones. It is made anew
    // when the engine no longer recognises the stored handle.
    if (!m_emitter || !engine->IsValidEmitter(m_emitter))
        m_emitter = engine->CreateEmitter(true);
    if (m_emitter)
        engine->PlaySound(m_emitter, sound);
}

bool CScriptStage::IsVoicePlaying(int sound)
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    // Sound 0 is reported as not playing, so a wait for the end of a silent line finishes at once.
    return engine && sound && engine->IsSoundPlaying(sound);
}

void CScriptStage::StopVoice(int sound)
{
    if (NewSoundEngine* engine = itemsvc::GetSoundEngine(); engine && sound)
        engine->StopSound(sound);
}

bool CScriptStage::HasGlobeScene()
{
    // The scene counts as present only when the game has a geosphere.
    return m_game && m_game->GetGeosphere();
}

float CScriptStage::GetMusicVolume()
{
    // Full volume stands in when there is no music engine, so a caller that saves and later
    // restores the volume still gets a usable number.
    return m_music ? m_music->GetVolume() : 1.0f;
}

void CScriptStage::SetMusicVolume(float volume)
{
    if (m_music)
        m_music->SetVolume(volume);
}

olk::CAString CScriptStage::GetEventName(int eventIndex)
{
    if (!g_GameConfigDB)
        return olk::CAString();
    const CEventRecord* row = g_GameConfigDB->eventTable.GetAt(eventIndex);
    // The name is returned by value; an unknown row gives an empty one.
    return row ? row->name : olk::CAString();
}

int CScriptStage::FindEventIndex(const char* name)
{
    // A missing database or name gives the same -1 as a failed search has elsewhere in the game's
    // lists.
    return g_GameConfigDB && name ? g_GameConfigDB->eventTable.FindByName(name) : -1;
}

void CScriptStage::EnterScriptMode()
{
    // Entering and leaving set one plain flag on the game. Calls are not counted, so a single
    // leave ends the mode however often it was entered.
    if (m_game)
        m_game->globeScriptMode = true;
}

void CScriptStage::LeaveScriptMode()
{
    if (m_game)
        m_game->globeScriptMode = false;
}

bool CScriptStage::IsEventPassed(int eventIndex)
{
    // Without a game no event counts as passed, and PassEvent does nothing.
    return m_game && m_game->IsEventOfRowPassed(eventIndex);
}

void CScriptStage::PassEvent(int eventIndex)
{
    if (m_game)
        m_game->PassEventOfRow(eventIndex);
}

void CScriptStage::ShowMissionMessageNow(int missionId)
{
    if (m_game)
        m_game->ShowMissionMessageNow(missionId);
}
