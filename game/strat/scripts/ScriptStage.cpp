// The application's stage of the event scripts: the clock, the voice lines and the music volume.

#include "game/strat/scripts/ScriptStage.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/ItemServices.h"
#include "game/items/UnitAnimation.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CWString.h"

#include <cstdio>
#include <string>

// The game pointer is borrowed and is used up to the end of the destructor's actor loop, so the
// game must outlive the stage. A null game is allowed: actors, videos, events and script mode then
// do nothing, while the voice lines still work.
CScriptStage::CScriptStage(CStratGame* game) : m_game(game) {}

CScriptStage::~CScriptStage()
{
    // DeleteActor erases the entry it is given, so the loop takes the first one afresh each time
    // instead of holding an iterator that the erase would invalidate.
    while (!m_actors.empty())
        DeleteActor(m_actors.begin()->first);
    // The engine is looked up again here because it may be gone before the stage is; then there is
    // nothing left to release the emitter to.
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
    // Both results are reset before the first exit, so a false return leaves an empty text and
    // sound 0, not the values of the line before.
    text.Clear();
    sound = 0;
    if (!g_GameConfigDB || !voice)
        return false;
    // The found index goes straight into GetAt, and the null check on the row is what catches an
    // unknown voice name.
    const CEventWavRecord* row = g_GameConfigDB->eventWavTable.GetAt(g_GameConfigDB->eventWavTable.FindByName(voice));
    if (!row)
        return false;
    char key[32];
    // The translation key is the row id padded to at least three digits: id 7 gives "007::TEXT",
    // id 1234 gives "1234::TEXT".
    std::snprintf(key, sizeof key, "%03d::TEXT", row->id);
    IStratServices::Get().Translate("EventWav", key, text);
    sound = row->GetSound();
    return true;
}

int CScriptStage::GetSoundLength(int sound)
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    // Length 0 covers both a missing engine and the handle 0 of a line without sound, so a line's
    // timing can't rest on this value alone.
    return engine && sound ? engine->GetSoundLength(sound) : 0;
}

void CScriptStage::PlayVoice(int actor, int sound)
{
    // An actor speaks on his own speech emitter. A line without one (actor 0, a handle the stage
    // did not give out, an actor whose emitter the engine refused) plays on the stage's emitter.
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    if (!engine || !sound)
        return;
    // PlayVoiceLine reports whether the actor took the line. On false the code goes on to the
    // stage's emitter, so the line is still heard.
    if (CStratUnit* soldier = GetActor(actor); soldier && soldier->PlayVoiceLine(sound))
        return;
    // The emitter is made on the first line that needs it and made again when the engine no longer
    // accepts the stored handle.
    if (!m_emitter || !engine->IsValidEmitter(m_emitter))
        m_emitter = engine->CreateEmitter(true);
    // CreateEmitter may give 0, and the line is then dropped silently.
    if (m_emitter)
        engine->PlaySound(m_emitter, sound);
}

bool CScriptStage::IsVoicePlaying(int sound)
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    return engine && sound && engine->IsSoundPlaying(sound);
}

void CScriptStage::StopVoice(int sound)
{
    if (NewSoundEngine* engine = itemsvc::GetSoundEngine(); engine && sound)
        engine->StopSound(sound);
}

bool CScriptStage::HasGlobeScene()
{
    return m_game && m_game->GetGeosphere();
}

bool CScriptStage::StartVideo(const char* topic)
{
    // The globe is asked for on each call and not stored, so a scene that is built or removed
    // later is noticed.
    CGeosphereSeam* globe = m_game ? m_game->GetGeosphere() : nullptr;
    if (!globe || !g_GameConfigDB || !topic || !topic[0] || !olk::g_vfs)
        return false;
    for (const SubTutorial& known : g_GameConfigDB->tutorialList.Topics()) {
        if (!(known.name == topic))
            continue;
        // A topic named X leads to "Strategic/Models/Laputa/Video/X.txt". The first topic with the
        // name decides: if its file is missing, the search does not go on.
        const std::string file = std::string(VIDEO_FOLDER) + known.name.GetBuffer() + ".txt";
        // A missing screen model is no video, not a load failure to report.
        if (olk::g_vfs->FileExists(file.c_str()) != 1)
            return false;
        return globe->ShowGlobeVideo(file.c_str());
    }
    return false;
}

bool CScriptStage::IsVideoPlaying()
{
    CGeosphereSeam* globe = m_game ? m_game->GetGeosphere() : nullptr;
    return globe && globe->IsGlobeVideoPlaying();
}

void CScriptStage::StopVideo()
{
    if (CGeosphereSeam* globe = m_game ? m_game->GetGeosphere() : nullptr)
        globe->RemoveGlobeVideo();
}

float CScriptStage::GetMusicVolume()
{
    // Without a music engine the volume reads as full, so a caller that saves it and later
    // restores it needs no special case.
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
    return row ? row->name : olk::CAString();
}

int CScriptStage::FindEventIndex(const char* name)
{
    return g_GameConfigDB && name ? g_GameConfigDB->eventTable.FindByName(name) : -1;
}

void CScriptStage::EnterScriptMode()
{
    // A plain flag, not a counter: after two calls to enter, a single LeaveScriptMode ends the
    // mode.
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

// ---- actors ------------------------------------------------------------------------------------

CStratUnit* CScriptStage::GetActor(int actor) const
{
    // Uses find and not operator[], which would add an empty entry for each unknown handle.
    const auto found = m_actors.find(actor);
    return found == m_actors.end() ? nullptr : found->second.get();
}

IAnimPlanner* CScriptStage::Planner(int actor) const
{
    // The actor may be null here. The callers test the planner they get back, so a command for an
    // unknown handle is dropped.
    return CStratGame::ActorPlanner(GetActor(actor));
}

int CScriptStage::CreateActor(const char* name)
{
    // The null test comes before the counter moves, so a failed creation uses up no handle.
    std::unique_ptr<CStratUnit> soldier = m_game ? m_game->CreateActor(name) : nullptr;
    if (!soldier)
        return 0;
    // The counter is raised first, so handles start at 1 and 0 stays free for "none". Handles of
    // deleted actors are not given out again, so a script holding an old one can't reach a newer
    // actor.
    m_actors[++m_lastActor] = std::move(soldier);
    return m_lastActor;
}

void CScriptStage::DeleteActor(int actor)
{
    const auto found = m_actors.find(actor);
    if (found == m_actors.end())
        return;
    // The actor is moved out before the erase, which would otherwise destroy it in the map. While
    // the game takes it back, GetActor already returns null for its handle. Deleting a handle
    // twice does nothing.
    std::unique_ptr<CStratUnit> soldier = std::move(found->second);
    m_actors.erase(found);
    if (m_game)
        m_game->DeleteActor(std::move(soldier));
}

void CScriptStage::PlaceActor(int actor, const char* point, bool turn)
{
    if (m_game)
        m_game->PlaceActor(GetActor(actor), point, turn);
}

void CScriptStage::WalkActor(int actor, int mode, const char* point, const char* next)
{
    if (m_game)
        m_game->WalkActor(GetActor(actor), mode, point, next);
}

void CScriptStage::UpdateActor(int actor)
{
    CStratUnit* soldier = GetActor(actor);
    if (!soldier)
        return;
    // The time is read once so that the planner and the figure are brought to the same moment, the
    // planner first.
    const int now = int(Now());
    if (IAnimPlanner* planner = Planner(actor))
        planner->UpdateTo(now);
    soldier->Update(now, false, false, false);
}

bool CScriptStage::IsActorAnimating(int actor)
{
    const CStratUnit* soldier = GetActor(actor);
    // An unknown handle counts as not animating. IsActorIdle is the negation and answers true for
    // it, so a script waiting for a deleted actor does not wait forever.
    return soldier && soldier->animSubject && soldier->animSubject->IsAnimating(int(Now()), true);
}

void CScriptStage::StopActorAnimation(int actor)
{
    if (IAnimPlanner* planner = Planner(actor))
        planner->StopAt(int(Now()));
}

void CScriptStage::PlayManipulation(int actor, int milliseconds)
{
    if (IAnimPlanner* planner = Planner(actor))
        planner->PlayForDuration(int(Now()), milliseconds);
}

void CScriptStage::PlayIdleAnimation(int actor, int index)
{
    // Idle and action animations go through the same planner call; only the last argument tells
    // the two numberings apart.
    if (IAnimPlanner* planner = Planner(actor))
        planner->PlayNumbered(int(Now()), index, false);
}

void CScriptStage::PlayActionAnimation(int actor, int index)
{
    if (IAnimPlanner* planner = Planner(actor))
        planner->PlayNumbered(int(Now()), index, true);
}

void CScriptStage::PlayTalkAnimation(int actor, int index)
{
    // The animation a line names is one of the actor's action animations.
    PlayActionAnimation(actor, index);
}

void CScriptStage::PlayTalkGesture(int actor, uint32_t milliseconds)
{
    // The planner takes a signed duration, so the value is capped at the largest int. Without the
    // cap 0xffffffff would turn into -1.
    if (IAnimPlanner* planner = Planner(actor))
        planner->PlayForDuration(int(Now()), int(milliseconds > 0x7fffffffu ? 0x7fffffffu : milliseconds));
}

void CScriptStage::StartTalking(int actor, const char* lookAt)
{
    CStratUnit* soldier = GetActor(actor);
    if (!soldier || !m_game)
        return;
    // The talking model is set before the turn and the talk begin. An empty or null lookAt skips
    // only the turn.
    soldier->SetModelMode(1);
    if (lookAt && lookAt[0])
        m_game->TurnActorTowards(soldier, lookAt);
    if (IAnimPlanner* planner = Planner(actor))
        planner->StartTalk(int(Now()));
}

void CScriptStage::StopTalking(int actor)
{
    // Only the planner is told; the model mode that StartTalking set is not touched here.
    if (IAnimPlanner* planner = Planner(actor))
        planner->EndTalk(int(Now()));
}

void CScriptStage::LookAtCamera(int actor, float weight)
{
    if (m_game)
        m_game->LookAtCamera(GetActor(actor), weight);
}
