/*
 * Plays scripted cutscenes as sets of threads, each a list of actions. The Run functions append an
 * entry's index to runQueue; only the front entry plays, and Update drops it once it is inactive
 * and starts the next. Threads of a script wait for each other through the raised signals, while
 * fadeDone and speechInterrupted bring in outside events that Execute polls. An action that needs
 * time returns false and is called again on the next Update. Finish must follow Start, since it
 * gives back the pointer, the cursor, the music volume and the actors.
 */
#include "game/tact/story/CCutscenePerformer.h"

#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/items/ItemServices.h"
#include "game/records/strat/RecordKeys.h"
#include "game/map/grids/CCellGrid.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/story/CGameCutsceneSeam.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactSceneInterfaceMng.h"
#include "olk/CLocString.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace reckey;

namespace {

// The position in this table plus one is the action's type, so its order must agree with the CK_
// constants: ACTOR gives 1, SAY gives 5, END gives 12.
constexpr const char* KEYWORDS[] = {"ACTOR", "PLACE", "WALK", "RUN", "SAY", "LOOKAT", "LEAVE",
                                    "RAISE", "SYNC", "OUT_FADE", "IN_FADE", "END"};
constexpr double UNUSABLE_SCORE = -10000000000.0;
constexpr int MAX_SPEECH_LENGTH = 100000;   // characters of a subtitle counted for its duration

// A parameter read as one decimal number of int range; false for anything else.
bool ReadNumber(const olk::CAString& text, int& out)
{
    const char* s = text.c_str();
    if (*s == '\0')
        return false;
    // strtol reports overflow through errno but does not clear it on success; a value left by an
    // earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(s, &end, 10);
    // The whole text must be used up: "12x" stops at the x and is refused. The int bounds matter
    // where long is wider than int. On failure `out` is left as it was.
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return false;
    out = int(value);
    return true;
}

// A report of a script fault that the game goes on after.
template <class... Args>
void Logged(const char* format, Args... args)
{
    olk::CAssertReturnScope returning;
    OLK_REPORT(format, args...);
}

}   // namespace

// --- records --------------------------------------------------------------------------------------

int CCutsceneAction::TypeOfKeyword(const char* keyword)
{
    if (!keyword)
        return CK_UNKNOWN;
    // The match is exact in case, unlike that of the LOOKAT side: "say" comes out as CK_UNKNOWN.
    for (int k = 0; k < int(std::size(KEYWORDS)); ++k)
        if (std::strcmp(keyword, KEYWORDS[k]) == 0)
            return k + 1;
    return CK_UNKNOWN;
}

int CCutsceneAction::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int)
{
    RECORD_KEY(Open(flags, stream, "Action", fieldName));
    RECORD_KEY(Str(flags, stream, "Keyword", Keyword));
    RECORD_KEY(StrArray(flags, stream, "Params", Params));
    // The type is not in the stream, so a load derives it from the keyword just read. An unknown
    // keyword does not fail the load.
    if (flags & lsLoad) {
        type = TypeOfKeyword(Keyword.c_str());
        if (type == CK_UNKNOWN)
            Logged("Cutscene: unknown keyword \"%.64s\"; the action is passed over\n", Keyword.c_str());
    }
    return Close(flags, stream, "Action");
}

int CCutsceneThread::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "Thread", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfAction", ListOfAction, mask, true));
    return Close(flags, stream, "Thread");
}

int CCutsceneScript::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "Script", fieldName));
    RECORD_KEY(Str(flags, stream, "Name", Name));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfThreads", ListOfThreads, mask, true));
    // The threads' performer pointers are not in the stream, so freshly loaded threads need them
    // set.
    if (flags & lsLoad)
        SetPerformer(performer);
    return Close(flags, stream, "Script");
}

namespace {
// The file system the list being read came from: its script files are read from the same one.
olk::CVirtualFileSystem* g_scriptFiles = nullptr;
}   // namespace

int SubTactEventScript::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // Only the definitions travel; the saved state of a mission holds none of it.
    if (!(mask & lsmTemplate))
        return 0;
    RECORD_KEY(Open(flags, stream, "SubTactEventScript", fieldName));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(Str(flags, stream, "_event_name", _event_name));
    RECORD_KEY(Str(flags, stream, "script", script));
    if ((flags & lsLoad) && mask == lsmTemplate) {
        // g_scriptFiles is set only while ReadList runs; a load by another route falls back to the
        // global file system. The file name in `script` has to be read before this step.
        if (olk::CVirtualFileSystem* files = g_scriptFiles ? g_scriptFiles : olk::g_vfs)
            CCutscenePerformer::ReadScriptFile(files, script, runtime);
    }
    return Close(flags, stream, "SubTactEventScript");
}

int CCutscenePerformer::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "TactEventScript", fieldName));
    if (mask & lsmTemplate)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfTactEventScript", entries, mask, true));
    return Close(flags, stream, "TactEventScript");
}

int CCutscenePerformer::ReadScriptFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName,
                                       CCutsceneScript& script)
{
    // Script files may come from a patch archive: a broken one is logged and leaves an empty script.
    olk::CAssertReturnScope returning;
    // The owner is put aside because the assignment of an empty script below wipes it. Reading
    // into a separate object keeps a load that fails halfway from leaving a partly filled script.
    CCutscenePerformer* performer = script.performer;
    CCutsceneScript loaded;
    const int result = ::LoadRecordFile(fs, fileName, loaded, lsmTemplate);
    script = CCutsceneScript();
    if (result == 0)
        script = std::move(loaded);
    script.SetPerformer(performer);
    return result;
}

int CCutscenePerformer::ReadList(olk::CVirtualFileSystem* fs, const char* fileName)
{
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem* const previous = g_scriptFiles;
    g_scriptFiles = fs;
    const int result = ::LoadRecordFile(fs, olk::CAString(fileName), *this, lsmTemplate);
    // The previous value is restored, not null, so that a nested call leaves the outer list's file
    // system in force.
    g_scriptFiles = previous;
    // Done whatever the result, so that any entries the load did leave know their performer.
    AfterLoad();
    return result;
}

// --- threads and scripts ----------------------------------------------------------------------------

void CCutsceneThread::Reset()
{
    running = false;
    for (CCutsceneAction& action : ListOfAction)
        action.runState = false;
    current = -1;
    // The actor index goes to -1 right after the release, so the second Reset that Finish gives an
    // already ended thread does not release the actor twice.
    if (actor >= 0 && performer && performer->GetSeam())
        performer->GetSeam()->ReleaseActor(actor);
    actor = -1;
}

void CCutsceneScript::SetPerformer(CCutscenePerformer* owner)
{
    performer = owner;
    // Each thread holds its own pointer because Reset releases the actor without going through the
    // script.
    for (CCutsceneThread& thread : ListOfThreads)
        thread.performer = owner;
}

bool CCutsceneScript::HasSay() const
{
    for (const CCutsceneThread& thread : ListOfThreads)
        for (const CCutsceneAction& action : thread.ListOfAction)
            if (action.type == CK_SAY)
                return true;
    return false;
}

bool CCutsceneScript::AnyThreadRunning() const
{
    return std::any_of(ListOfThreads.begin(), ListOfThreads.end(),
                       [](const CCutsceneThread& thread) { return thread.running; });
}

void CCutsceneScript::BindActors()
{
    CCutsceneSeam* seam = performer ? performer->GetSeam() : nullptr;
    // Binding looks ahead: a thread gets the actor of its first ACTOR with exactly one parameter
    // before any action runs. Without a seam the index is -1, and the actions that need an actor
    // then complete at once.
    for (CCutsceneThread& thread : ListOfThreads)
        for (const CCutsceneAction& action : thread.ListOfAction)
            if (action.type == CK_ACTOR && action.Params.size() == 1) {
                thread.actor = seam ? seam->FindOrCreateActor(action.Params[0].c_str()) : -1;
                break;
            }
}

void CCutsceneScript::Start(uint32_t now)
{
    (void)now;
    active = true;
    fadeDone = speechInterrupted = lookAtStarted = false;
    // Signals of an earlier run would let a SYNC pass at once.
    raised.clear();
    BindActors();
    CTactGame* game = performer ? performer->GetGame() : nullptr;
    CCutsceneSeam* seam = performer ? performer->GetSeam() : nullptr;
    if (game) {
        if (CTactSceneInterfaceMng* cursor = game->GetSceneInterfaceMng()) {
            cursor->HideCursor();
            // Hiding alone is not enough: SelectCursor would show the next kind it switches to
            // while this flag is set.
            cursor->cursorVisible = false;
        }
        // Asked first, because a toggle would bring up a minimap that is hidden.
        if (game->IsMinimapShown())
            game->ToggleMinimap();
        game->StopCameraCommands();
    }
    if (seam)
        seam->ShowPointer(false);
    for (CCutsceneThread& thread : ListOfThreads) {
        thread.running = true;
        thread.current = 0;
        // Update skips a thread whose index is out of range and would never end it, so an empty
        // thread must be ended here; otherwise it would count as running and hold the script open.
        if (thread.ListOfAction.empty())
            thread.Reset();
    }
    // Saved even when the script has no speech, because Finish sets this volume back in either
    // case.
    savedMusicVolume = seam ? seam->GetMusicVolume() : 0.0f;
    const float lowered = savedMusicVolume * CCutscenePerformer::MUSIC_FACTOR;
    // At volume 0 the product is 0 as well, the comparison fails and the volume is not touched.
    if (seam && HasSay() && lowered < savedMusicVolume)
        seam->SetMusicVolume(lowered);
}

void CCutsceneScript::Finish()
{
    // Once inactive, the script is taken off the front of the queue by the next Update.
    active = false;
    speechInterrupted = false;
    for (CCutsceneThread& thread : ListOfThreads)
        thread.Reset();
    CTactGame* game = performer ? performer->GetGame() : nullptr;
    CCutsceneSeam* seam = performer ? performer->GetSeam() : nullptr;
    if (seam)
        seam->SetMusicVolume(savedMusicVolume);
    // A script whose last LOOKAT is not followed by an IN_FADE would leave the camera on the actor,
    // where no camera command moves it: the player's camera comes back with the end of the script.
    if (CCameraMng* cameras = game ? game->GetCameraMng() : nullptr)
        if (cameras->GetMode() == CCameraMng::CUTSCENE)
            cameras->SetMode(CCameraMng::PREVIOUS);
    if (game)
        if (CTactSceneInterfaceMng* cursor = game->GetSceneInterfaceMng()) {
            // The flag has to be set first: ShowCursor returns at once while it is false.
            cursor->cursorVisible = true;
            cursor->ShowCursor();
        }
    if (seam) {
        seam->RefreshUnitVisibility();
        seam->ShowPointer(true);
    }
}

void CCutsceneScript::SetSubtitle(const std::u16string& text)
{
    if (CTactGame* game = performer ? performer->GetGame() : nullptr)
        game->SetTitle(text);
}

void CCutsceneScript::HideSubtitle()
{
    if (CTactGame* game = performer ? performer->GetGame() : nullptr)
        game->HideTitle();
}

uint32_t CCutsceneScript::SpeechDuration(const CCutsceneAction& action, int32_t& soundHandle)
{
    // Besides working out the duration in milliseconds, this shows the subtitle and hands out the
    // sound. An event missing from the table gives 0, with no sound and no new subtitle.
    soundHandle = 0;
    const CEventWavTable* table = g_GameConfigDB ? &g_GameConfigDB->eventWavTable : nullptr;
    const int row = table && !action.Params.empty() ? table->FindByName(action.Params[0].c_str()) : -1;
    if (row < 0)
        return 0;
    const CEventWavRecord& record = *table->GetAt(row);
    char key[32];
    // The id is padded to three digits: 7 gives "007::TEXT", while 1234 stays "1234::TEXT".
    std::snprintf(key, sizeof key, "%03d::TEXT", record.id);
    olk::CLocString text(key);
    if (IItemServices* services = GetItemServices())
        services->Translate(text, "EventWav");
    if (text.GetText().GetLength() == 0)
        text.SetTextFromKey();
    SetSubtitle(std::u16string(text.GetText().c_str()));
    soundHandle = record.GetSound();
    CCutsceneSeam* seam = performer ? performer->GetSeam() : nullptr;
    const int length = soundHandle != 0 && seam ? seam->GetSoundLength(soundHandle) : 0;
    if (length > 0)
        return uint32_t(length);
    // A line without a sound, or whose sound reports no length, lasts in proportion to its
    // characters; the cap bounds the product.
    return CCutscenePerformer::MS_PER_CHARACTER * uint32_t(std::min(text.GetText().GetLength(), MAX_SPEECH_LENGTH));
}

void CCutsceneScript::EndSay(CCutsceneThread& thread, CCutsceneAction& action, int actionIndex)
{
    // performer is used unchecked here and in ExecuteSay, because Execute, which leads to both,
    // has already returned if there is none.
    CCutsceneSeam* seam = performer->GetSeam();
    HideSubtitle();
    if (seam && action.soundHandle != 0)
        seam->StopSound(action.soundHandle);
    action.runState = false;
    const size_t next = size_t(actionIndex) + 1;
    // When another SAY follows, the actor goes on facing the camera; resetting the look would make
    // the head turn away and back between two lines. ExecuteSay relies on this when it gives a
    // following line full weight from the start.
    if (next < thread.ListOfAction.size() && thread.ListOfAction[next].type == CK_SAY)
        return;
    performer->ResetActorLook(thread.actor);
}

bool CCutsceneScript::ExecuteSay(CCutsceneThread& thread, CCutsceneAction& action, int actionIndex, uint32_t now)
{
    if (thread.actor < 0)
        return true;
    CCutsceneSeam* seam = performer->GetSeam();
    if (!action.runState) {
        // An interruption that came while nobody was speaking must not cut off the line that
        // starts now.
        speechInterrupted = false;
        action.runState = true;
        // Must come before the seam calls: it fills in the sound handle that PlaySpeech needs and
        // the duration that BeginTalk needs.
        action.duration = SpeechDuration(action, action.soundHandle);
        if (seam) {
            if (action.soundHandle != 0)
                seam->PlaySpeech(thread.actor, action.soundHandle);
            seam->BeginTalk(thread.actor, now, action.duration);
        }
        action.startTime = now;
        return false;
    }
    // The flag is left set, so lines of other threads can end on it too; the next SAY to start
    // clears it.
    if (speechInterrupted) {
        EndSay(thread, action, actionIndex);
        return true;
    }
    const bool afterSay = actionIndex > 0 && thread.ListOfAction[size_t(actionIndex) - 1].type == CK_SAY;
    // A 500 ms turn of the head toward the camera, unless the line before was said already.
    const uint32_t elapsed = now - action.startTime;
    // The weight is 0.5 after 250 ms and stays 1 from 500 ms on. The unsigned difference remains
    // right when the millisecond clock wraps round.
    const float weight = afterSay ? 1.0f : std::clamp(float(elapsed) * 0.002f, 0.0f, 1.0f);
    if (seam)
        seam->RefreshActorModel(thread.actor);
    performer->SetActorLookWeight(thread.actor, weight);
    // The line lasts for the longer of the two: a sound still playing holds it beyond the computed
    // duration.
    if (elapsed <= action.duration || (seam && action.soundHandle != 0 && seam->IsSoundPlaying(action.soundHandle)))
        return false;
    if (seam) {
        // This is reached on each Update until the animation has run out, so EndTalk must bear
        // repeated calls.
        seam->EndTalk(thread.actor, now);
        if (seam->IsAnimating(thread.actor, now))
            return false;
    }
    EndSay(thread, action, actionIndex);
    return true;
}

bool CCutsceneScript::Execute(CCutsceneThread& thread, int actionIndex, uint32_t now)
{
    // True tells Update to go on to the next action, so an index out of range counts as done.
    if (!performer || actionIndex < 0 || size_t(actionIndex) >= thread.ListOfAction.size())
        return true;
    CCutsceneAction& action = thread.ListOfAction[size_t(actionIndex)];
    CCutsceneSeam* seam = performer->GetSeam();
    CTactGame* game = performer->GetGame();
    const std::vector<olk::CAString>& params = action.Params;
    switch (action.type) {
    case CK_ACTOR:
        // BindActors has usually set the actor already. This serves a thread whose ACTOR lacks the
        // single parameter, and an ACTOR that follows a LEAVE; a second ACTOR without a LEAVE
        // between them changes nothing.
        if (thread.actor < 0 && seam)
            thread.actor = seam->FindOrCreateActor(params.empty() ? "" : params[0].c_str());
        return true;
    case CK_PLACE: {
        if (thread.actor < 0)
            return true;
        int row = CCutscenePerformer::DEFAULT_ROW;
        int column = CCutscenePerformer::DEFAULT_COLUMN;
        // With any other number of parameters both coordinates are the defaults. With two, each
        // falls back on its own: "x" and "3" give DEFAULT_ROW and column 3.
        if (params.size() == 2) {
            if (!ReadNumber(params[0], row))
                row = CCutscenePerformer::DEFAULT_ROW;
            if (!ReadNumber(params[1], column))
                column = CCutscenePerformer::DEFAULT_COLUMN;
        }
        performer->Place(thread.actor, row, column);
        return true;
    }
    case CK_WALK:
    case CK_RUN: return true;
    case CK_SAY: return ExecuteSay(thread, action, actionIndex, now);
    case CK_LOOKAT: {
        if (thread.actor < 0)
            return true;
        // Once per run of the script, for whichever thread gets here first; Start clears the flag.
        if (!lookAtStarted) {
            if (seam)
                seam->ShowOnlyActorMarkers();
            lookAtStarted = true;
        }
        if (seam)
            seam->RefreshActorModel(thread.actor);
        int side = 1;
        if (params.size() == 1) {
            const char* name = params[0].c_str();
            // Any other word, and any other number of parameters, leaves side 1. The comparison
            // ignores case.
            side = strcasecmp(name, "right") == 0 ? 2 : strcasecmp(name, "center") == 0 ? 0 : 1;
        }
        performer->ShowActor(thread.actor, side);
        return true;
    }
    case CK_LEAVE:
        if (seam && thread.actor >= 0)
            seam->ReleaseActor(thread.actor);
        // Keeps Reset from releasing the actor again; SAY, PLACE and LOOKAT in this thread now
        // pass without effect until another ACTOR.
        thread.actor = -1;
        return true;
    case CK_RAISE:
        // Signals stay for the whole run and are not used up, so a RAISE that comes before its
        // SYNC is not lost and several threads can wait for the same one.
        if (!params.empty())
            raised.push_back(params[0]);
        return true;
    case CK_SYNC:
        // One match is enough: a SYNC on "a" and "b" goes on when either was raised. Without
        // parameters nothing can match, and the thread waits until the script is finished.
        for (const olk::CAString& wanted : params)
            for (const olk::CAString& signal : raised)
                if (std::strcmp(wanted.c_str(), signal.c_str()) == 0)
                    return true;
        return false;
    case CK_OUT_FADE:
    case CK_IN_FADE:
        if (!action.runState) {
            action.runState = true;
            // Cleared before the request, so that the notice of an earlier fade cannot end this
            // one.
            fadeDone = false;
            // Unit visibility and the earlier camera mode are brought back before the fade is
            // requested, so that the returning picture shows the player's view and not the
            // actor's.
            if (action.type == CK_IN_FADE) {
                if (seam)
                    seam->RefreshUnitVisibility();
                if (CCameraMng* cameras = game ? game->GetCameraMng() : nullptr)
                    if (cameras->GetMode() == CCameraMng::CUTSCENE)
                        cameras->SetMode(CCameraMng::PREVIOUS);
            }
            if (action.type == CK_OUT_FADE)
                performer->StartFadeOut();
            else
                performer->StartFadeIn();
            return false;
        }
        if (!fadeDone)
            return false;
        action.runState = false;
        fadeDone = false;
        return true;
    // Finish has reset the threads, this one included. False keeps Update from advancing it, and
    // the threads after it are no longer running and are skipped.
    case CK_END: Finish(); return false;
    default:
        // An unknown keyword was logged when it was read; it is passed over.
        return true;
    }
}

// --- the performer ------------------------------------------------------------------------------

CCutscenePerformer::CCutscenePerformer(CTactGame* game) : CTactMngBase(game) {}

void CCutscenePerformer::RegisterFactory()
{
    CTactGame::SetManagerFactory(TMS_CUTSCENE, [](CTactGame& game) -> CTactMngBase* {
        auto* performer = new CCutscenePerformer(&game);
        performer->AdoptSeam(std::make_unique<CGameCutsceneSeam>(game));
        // A missing list is no error: the performer simply starts without entries.
        if (olk::g_vfs && olk::g_vfs->FileExists(LIST_FILE) == 1)
            performer->ReadList(olk::g_vfs, LIST_FILE);
        return performer;
    });
}

CCutscenePerformer::~CCutscenePerformer()
{
    // Done in the destructor's body, while entries and seam still exist, because Finish uses both.
    // Finish also asks the game for its camera and cursor managers, so the game must outlive a
    // running script.
    FinishAll();
}

void CCutscenePerformer::AfterLoad()
{
    // The scripts reach the game and the seam through this pointer; without it Execute passes over
    // every action.
    for (SubTactEventScript& entry : entries)
        entry.runtime.SetPerformer(this);
}

void CCutscenePerformer::ResolveEventIds()
{
    for (SubTactEventScript& entry : entries)
        entry.eventIndex = g_GameConfigDB ? g_GameConfigDB->eventTable.FindByName(entry._event_name.c_str()) : -1;
}

void CCutscenePerformer::AddEntry(SubTactEventScript entry)
{
    // Growing the vector can move the entries, so a pointer from GetEntry does not outlast this
    // call. The queue holds indexes for that reason.
    entries.push_back(std::move(entry));
    entries.back().runtime.SetPerformer(this);
}

SubTactEventScript* CCutscenePerformer::GetEntry(int index)
{
    return index >= 0 && size_t(index) < entries.size() ? &entries[size_t(index)] : nullptr;
}

void CCutscenePerformer::Run(int index)
{
    SubTactEventScript* entry = GetEntry(index);
    // A script that is playing is not queued again, but one still waiting is inactive and can be
    // queued twice; it then plays twice.
    if (!entry || entry->runtime.active)
        return;
    runQueue.push_back(index);
    // Starts here only when the queue was empty. A finished script that Update has not yet removed
    // still holds the front, and Update then starts the newcomer.
    if (runQueue.size() == 1)
        entry->runtime.Start(0);
}

void CCutscenePerformer::RunById(int id)
{
    // When ids repeat, the first entry is the one that runs.
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].id == id) {
            Run(int(k));
            return;
        }
}

void CCutscenePerformer::RunByEventName(const char* name)
{
    // A null name ends the loop before any comparison.
    for (size_t k = 0; k < entries.size() && name; ++k)
        if (std::strcmp(entries[k]._event_name.c_str(), name) == 0) {
            Run(int(k));
            return;
        }
}

void CCutscenePerformer::RunByScriptName(const char* name)
{
    // The name compared is the one read from the script file, not the entry's event name.
    for (size_t k = 0; k < entries.size() && name; ++k)
        if (std::strcmp(entries[k].runtime.Name.c_str(), name) == 0) {
            Run(int(k));
            return;
        }
}

bool CCutscenePerformer::IsRunning() const
{
    if (runQueue.empty())
        return false;
    // With a second script queued this is true even in the moment between the end of the front one
    // and the Update that starts the next.
    if (runQueue.size() > 1)
        return true;
    const int front = runQueue.front();
    return front >= 0 && size_t(front) < entries.size() && entries[size_t(front)].runtime.active;
}

void CCutscenePerformer::Update(uint32_t now)
{
    if (runQueue.empty())
        return;
    SubTactEventScript* entry = GetEntry(runQueue.front());
    // The end of a script is noticed one Update later. The follower is started in that same call,
    // but its first actions run on the next one.
    if (!entry || !entry->runtime.active) {
        runQueue.erase(runQueue.begin());
        if (!runQueue.empty())
            if (SubTactEventScript* next = GetEntry(runQueue.front()))
                next->runtime.Start(now);
        return;
    }
    CCutsceneScript& script = entry->runtime;
    for (CCutsceneThread& thread : script.ListOfThreads) {
        if (!thread.running || thread.current < 0 || size_t(thread.current) >= thread.ListOfAction.size())
            continue;
        // Each thread takes at most one step per Update, so five instant actions take five
        // Updates. Threads run in list order: a signal raised by the first is seen by a SYNC of
        // the second in the same Update, the other way round only in the next.
        const bool complete = script.Execute(thread, thread.current, now);
        // `running` is tested again because Execute can end the whole script. Completing the last
        // action resets the thread, which releases its actor.
        if (complete && thread.running && ++thread.current >= int(thread.ListOfAction.size()))
            thread.Reset();
    }
    // Threads that all ended without END would keep the cursor hidden and the music low for ever,
    // and every queued script waiting: the script ends here.
    if (script.active && !script.AnyThreadRunning()) {
        Logged("Cutscene \"%.64s\": every thread ended without END; the cutscene is finished\n",
                script.Name.c_str());
        script.Finish();
    }
}

void CCutscenePerformer::NotifyFadeDone()
{
    // A notice that no fade is waiting for does no harm, since the next fade clears the flag as it
    // starts.
    for (SubTactEventScript& entry : entries)
        if (entry.runtime.active)
            entry.runtime.fadeDone = true;
}

void CCutscenePerformer::InterruptSpeech()
{
    for (SubTactEventScript& entry : entries)
        if (entry.runtime.active)
            entry.runtime.speechInterrupted = true;
}

void CCutscenePerformer::FinishAll()
{
    // The queue is left as it is: a later Update drops the finished front and starts what waits
    // behind it.
    for (SubTactEventScript& entry : entries)
        if (entry.runtime.active)
            entry.runtime.Finish();
}

// --- placing and showing actors -----------------------------------------------------------------

void CCutscenePerformer::PreferredCell(const SCutsceneGrid& grid, int row, int column, int& a, int& b)
{
    // Turns the script's row and column to suit the grid's direction. In a 10 x 10 grid, row 1 and
    // column 3 become (3,8) for direction 2, (8,6) for 4, (6,1) for 6 and stay (1,3) otherwise.
    // The result is not clamped; outside the grid it still serves as the point that distances are
    // measured from.
    switch (grid.direction) {
    case 2: a = column; b = grid.rows - row - 1; break;
    case 4: a = grid.rows - row - 1; b = grid.columns - column - 1; break;
    case 6: a = grid.columns - column - 1; b = row; break;
    default: a = row; b = column; break;
    }
}

double CCutscenePerformer::ScorePlace(const SCutsceneGrid& grid, int r, int c, int a, int b, int weighting)
{
    if (r < 0 || c < 0 || r >= grid.rows || c >= grid.columns)
        return 0.0;
    const size_t cell = size_t(r) * size_t(grid.columns) + size_t(c);
    if (cell >= grid.usable.size() || !grid.usable[cell])
        return UNUSABLE_SCORE;
    // With weighting 1, a visible preferred cell scores 50000 + 100000 - 1 - 2 = 149997, because
    // the penalty is e^0 = 1 even at distance 0.
    double score = r == a && c == b ? 50000.0 : 0.0;
    // Being visible outweighs being preferred, up to a distance: a visible cell 10 columns off
    // scores about 55946 and beats a hidden preferred one at 49997, while at 11 columns the
    // penalty of about 119748 makes it lose.
    if (cell < grid.visible.size() && grid.visible[cell])
        score += 100000.0;
    const double wr = weighting == 1 ? 1.0 : 2.0;
    const double wc = weighting == 1 ? 2.0 : 1.0;
    // The distances are bounded by the grid: e^|d| stays finite for any grid a map gives.
    score -= wr * std::exp(double(std::min(std::abs(r - a), 600)));
    score -= wc * std::exp(double(std::min(std::abs(c - b), 600)));
    return score;
}

SCutsceneGrid SCutsceneGrid::FromCellGrid(const CCellGrid& cells)
{
    SCutsceneGrid grid;
    grid.rows = cells.GetSizeI();
    grid.columns = cells.GetSizeJ();
    grid.direction = cells.direction;
    grid.anchorRow = cells.GetAnchorI();
    grid.anchorColumn = cells.GetAnchorJ();
    // Negative sizes count as 0; converted directly to size_t they would ask for an enormous
    // array.
    const size_t count = size_t(std::max(grid.rows, 0)) * size_t(std::max(grid.columns, 0));
    grid.usable.assign(count, 0);
    grid.visible.assign(count, 0);
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c) {
            const SCellGridCell* cell = cells.GetCell(r, c);
            // Cells are stored row by row: (2,3) in a grid of 8 columns is index 19. usable,
            // visible and scores share this layout, and the scoring functions compute the same
            // index.
            const size_t k = size_t(r) * size_t(grid.columns) + size_t(c);
            grid.usable[k] = cell && cell->usable && cell->field.IsSet();
            grid.visible[k] = cells.IsVisibleFromReference(r, c, grid.anchorRow, grid.anchorColumn, false);
        }
    return grid;
}

void CCutscenePerformer::ScoreAllPlaces(SCutsceneGrid& grid, int row, int column)
{
    int a = 0;
    int b = 0;
    PreferredCell(grid, row, column, a, b);
    const size_t count = size_t(std::max(grid.rows, 0)) * size_t(std::max(grid.columns, 0));
    // Filling every cell first gives scores its full size even when usable is shorter; ChooseCell
    // indexes it without a check.
    grid.scores.assign(count, UNUSABLE_SCORE);
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c) {
            const size_t k = size_t(r) * size_t(grid.columns) + size_t(c);
            if (k < grid.usable.size() && grid.usable[k])
                grid.scores[k] = ScorePlace(grid, r, c, a, b, 1);
        }
}

bool CCutscenePerformer::ChooseCell(const SCutsceneGrid& grid, int row, int column, int& outRow, int& outColumn)
{
    // Works on a copy, because scoring writes into the grid and the caller's is const.
    SCutsceneGrid scored = grid;
    ScoreAllPlaces(scored, row, column);
    double best = UNUSABLE_SCORE;
    bool found = false;
    for (int r = 0; r < scored.rows; ++r)
        for (int c = 0; c < scored.columns; ++c) {
            const double score = scored.scores[size_t(r) * size_t(scored.columns) + size_t(c)];
            // The strict comparison keeps the first of equal cells in row order. A usable cell far
            // from the preferred one drops out as well: 24 rows off, the penalty e^24 is about 26
            // billion, below the bound.
            if (score > best && score > UNUSABLE_SCORE + 1.0) {
                best = score;
                outRow = r;
                outColumn = c;
                found = true;
            }
        }
    return found;
}

void CCutscenePerformer::Place(int unit, int row, int column)
{
    if (!m_seam || unit < 0)
        return;
    // A true answer from PlaceMark settles the matter, and no cell is chosen.
    if (m_seam->PlaceMark(unit))
        return;
    SCutsceneGrid grid;
    int r = -1;
    int c = -1;
    if (!ChoosePlace(unit, row, column, grid, r, c))
        return;
    // r and c may both be -1 here: ChoosePlace returns true as soon as there is a grid, even if no
    // cell qualified, and only a missing grid stops the placing.
    m_seam->PlaceOnCell(unit, grid, r, c);
}

bool CCutscenePerformer::ChoosePlace(int unit, int row, int column, SCutsceneGrid& grid, int& outRow, int& outColumn)
{
    outRow = outColumn = -1;
    if (!m_seam || !m_seam->GetEntryGrid(unit, grid))
        return false;
    if (!ChooseCell(grid, row, column, outRow, outColumn))
        outRow = outColumn = -1;   // a random passable field
    return true;
}

void CCutscenePerformer::SetActorPose(int unit, const Vector3& point, const Vector3& direction, bool refreshNodes,
                                      bool updateAnimation)
{
    if (!m_seam || unit < 0)
        return;
    // Very large components overflow to infinity when squared, and a NaN fails the comparison with
    // 0; both take the default facing, so PoseActor gets a finite direction.
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A zero (or broken) facing faces +y, map direction 0.
    const Vector3 unitDirection = length > 0.0f && std::isfinite(length)
                                      ? Vector3(direction.x / length, direction.y / length, direction.z / length)
                                      : Vector3(0.0f, 1.0f, 0.0f);
    m_seam->PoseActor(unit, point, unitDirection, refreshNodes, updateAnimation);
}

void CCutscenePerformer::SetActorLookWeight(int unit, float weight)
{
    if (m_seam && unit >= 0)
        m_seam->SetLookWeight(unit, std::clamp(weight, 0.0f, 1.0f));
}

void CCutscenePerformer::ResetActorLook(int unit)
{
    if (m_seam && unit >= 0)
        m_seam->ResetLook(unit);
}

void CCutscenePerformer::StartFadeOut()
{
    // This only files the request. The fade's end comes back through NotifyFadeDone, which Execute
    // waits for.
    if (m_game)
        m_game->SetFadeRequest(2);
}

void CCutscenePerformer::StartFadeIn()
{
    if (m_game)
        m_game->SetFadeRequest(1);
}

void CCutscenePerformer::ShowActor(int unit, int side)
{
    Vector3 position;
    Vector3 direction;
    CCameraMng* cameras = m_game ? m_game->GetCameraMng() : nullptr;
    // The actor's view is fetched before the camera is touched, so an actor that has none leaves
    // the mode unchanged.
    if (!m_seam || !cameras || !m_seam->GetActorView(unit, position, direction))
        return;
    // The mode stays CUTSCENE over further LOOKATs until an IN_FADE or Finish switches back to
    // PREVIOUS.
    cameras->SetMode(CCameraMng::CUTSCENE);
    cameras->ShowCutsceneView(position, direction, side);
}
