// The event-script interpreter: starting, stepping and stopping a script, and every action.

#include "game/strat/scripts/CEventScript.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/scripts/CAmbientScriptManager.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/scripts/ScriptStage.h"
#include "olk/CWString.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct KeywordEntry
{
    const char* text;
    int type;
};

// TypeOfKeyword compares these exactly, case included. A word not in the table becomes
// SCRIPT_UNKNOWN, which Perform treats as finished at once.
constexpr KeywordEntry KEYWORDS[] = {
    {"ACTOR", SCRIPT_ACTOR},       {"PLACE", SCRIPT_PLACE},     {"WALK", SCRIPT_WALK},
    {"RUN", SCRIPT_RUN},           {"SAY", SCRIPT_SAY},         {"TALK", SCRIPT_TALK},
    {"MANIPULATE", SCRIPT_MANIPULATE}, {"RAISE", SCRIPT_RAISE}, {"SYNC", SCRIPT_SYNC},
    {"SLEEP", SCRIPT_SLEEP},       {"OUT_FADE", SCRIPT_OUT_FADE}, {"IN_FADE", SCRIPT_IN_FADE},
    {"CAMERA", SCRIPT_CAMERA},     {"VIDEO", SCRIPT_VIDEO},     {"IDLE", SCRIPT_IDLE},
    {"LOCKHEAD", SCRIPT_LOCKHEAD}, {"ACTION", SCRIPT_ACTION},   {"END", SCRIPT_END},
};

// Tied to the factor 0.002 in GetHeadWeight, as 500 times 0.002 is 1; changing one without the
// other makes the head jump at the end of the blend.
constexpr uint32_t HEAD_BLEND_MS = 500;
// Sets how long a line without a sound length stays: 40 characters give 2200 ms.
constexpr uint32_t MS_PER_CHARACTER = 55;
constexpr int DEFAULT_MANIPULATION_MS = 5000;

// A parameter as an integer: 0 when it does not start with a number.
int ToInt(const olk::CAString& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // A value outside 32 bits gives 0 and is not clamped. The explicit limits matter where long
    // has 64 bits and strtol reports no range error.
    if (end == begin || errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        return 0;
    return int(value);
}

// A parameter as a number: 0 when it does not start with one.
float ToFloat(const olk::CAString& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    // The self-comparison rejects NaN and the limits reject infinity. They also keep a delay,
    // later multiplied by 1000, well inside the 64-bit integer it is converted to.
    if (end == begin || !(value == value) || value > 1e9f || value < -1e9f)
        return 0.0f;
    return value;
}

const olk::CAString& Param(const CScriptAction& action, size_t index)
{
    // Static, so that the reference returned for an index out of range stays valid after the call.
    static const olk::CAString empty;
    return index < action.Params.size() ? action.Params[index] : empty;
}

// The flag of LOCKHEAD: "true" or "t" sets it, anything else clears it (ASCII case ignored).
bool ParseFlag(const olk::CAString& text)
{
    return text.StringEqualsNoCase(olk::CAString("true")) || text.StringEqualsNoCase(olk::CAString("t"));
}

}   // namespace

int CScriptAction::TypeOfKeyword(const char* keyword)
{
    for (const KeywordEntry& entry : KEYWORDS)
        if (std::strcmp(entry.text, keyword) == 0)
            return entry.type;
    return SCRIPT_UNKNOWN;
}

// ---- head lock ----------------------------------------------------------------------------------

void CScriptThread::SetHeadLock(bool locked, uint32_t now)
{
    // The blend starts anew only on a real change; locking a head that is already locked does not
    // restart it.
    if (headLock != locked)
        headLockTime = now;
    headLock = locked;
}

float CScriptThread::GetHeadWeight(uint32_t now) const
{
    // The first test guards the unsigned subtraction, which would wrap if the time given were
    // before the change. Outside the blend the weight is final: 0 locked, 1 unlocked.
    if (now < headLockTime || now - headLockTime >= HEAD_BLEND_MS)
        return headLock ? 0.0f : 1.0f;
    // Runs from 0 to 1 over the blend: 125 ms after locking it is 0.25, so the weight is 0.75; 125
    // ms after unlocking the weight is 0.25.
    const float blend = float(now - headLockTime) * 0.002f;
    return headLock ? 1.0f - blend : blend;
}

void CScriptThread::ApplyHeadLock(IScriptStage& stage, uint32_t now)
{
    if (actor)
        stage.LookAtCamera(actor, GetHeadWeight(now));
}

// ---- the script -----------------------------------------------------------------------------------

void CEventScript::Bind(CStratGame* newGame)
{
    game = newGame;
    for (CScriptThread& thread : ListOfThreads)
        thread.actorPool = newGame;
}

bool CEventScript::HasDialogue() const
{
    for (const CScriptThread& thread : ListOfThreads)
        for (const CScriptAction& action : thread.ListOfAction)
            if (action.type == SCRIPT_SAY || action.type == SCRIPT_TALK || action.type == SCRIPT_VIDEO)
                return true;
    return false;
}

bool CEventScript::NoThreadRunning() const
{
    return std::none_of(ListOfThreads.begin(), ListOfThreads.end(),
                        [](const CScriptThread& thread) { return thread.running; });
}

bool CEventScript::IsSignalRaised(const olk::CAString& name) const
{
    return std::find(raisedSignals.begin(), raisedSignals.end(), name) != raisedSignals.end();
}

void CEventScript::RaiseSignal(const olk::CAString& name)
{
    // Signals are never withdrawn while the script runs, so a SYNC reached after the RAISE passes
    // at once. A name raised twice is stored twice, which changes no lookup. Start empties the
    // list.
    raisedSignals.push_back(name);
}

void CEventScript::Start()
{
    running = true;
    fadeDone = cameraArrived = fadeInRequest = skip = fadedOut = false;
    raisedSignals.clear();
    // Stop undoes this under the same test of the ambient flag, so the flag must not change while
    // the script runs.
    if (!ambient && game) {
        game->PauseGame();
        if (game->ambientScriptManager)
            game->ambientScriptManager->Suspend();
    }
    if (!ambient && m_stage)
        m_stage->EnterScriptMode();
    for (CScriptThread& thread : ListOfThreads) {
        thread.running = true;
        // Advance below moves this to 0, the first action. A thread without actions is stopped by
        // that same call and never counts as running.
        thread.currentAction = -1;
        thread.headLock = false;
        thread.lastWalkTarget.Clear();
        for (CScriptAction& action : thread.ListOfAction)
            action.inProgress = false;
        Advance(thread);
    }
    dialogue = HasDialogue();
    if (dialogue && m_stage) {
        // The old volume is kept for Stop. Speech is heard over 30 percent of it: 0.5 becomes
        // 0.15.
        savedMusicVolume = m_stage->GetMusicVolume();
        if (savedMusicVolume > 0.0f)
            m_stage->SetMusicVolume(savedMusicVolume * 0.3f);
    }
}

void CEventScript::Advance(CScriptThread& thread)
{
    ++thread.currentAction;
    // Running past the last action ends the thread, so a running thread's index is valid whenever
    // Step uses it.
    if (size_t(thread.currentAction) >= thread.ListOfAction.size())
        StopThread(thread);
}

void CEventScript::StopThread(CScriptThread& thread)
{
    thread.running = false;
    for (CScriptAction& action : thread.ListOfAction)
        action.inProgress = false;
    thread.currentAction = -1;
    // The actor is deleted and its handle set to 0 below, so Stop can call this again for a thread
    // that has already ended without deleting twice.
    if (thread.actor && m_stage)
        m_stage->DeleteActor(thread.actor);
    thread.actor = 0;
    thread.lastWalkTarget.Clear();
}

bool CEventScript::IsBlocked(const CScriptThread& thread) const
{
    // A blocked thread is one whose present action waits for a signal. Step uses this to notice
    // that no thread is left to raise one.
    if (thread.currentAction < 0 || size_t(thread.currentAction) >= thread.ListOfAction.size())
        return false;
    const CScriptAction& action = thread.ListOfAction[size_t(thread.currentAction)];
    // One raised name is enough to release a SYNC. Without parameters there is nothing to find, so
    // it counts as blocked.
    if (action.type == SCRIPT_SYNC)
        return std::none_of(action.Params.begin(), action.Params.end(),
                            [this](const olk::CAString& name) { return IsSignalRaised(name); });
    // With a second parameter these two repeat until that signal; with one they end by themselves
    // and do not block.
    if ((action.type == SCRIPT_VIDEO || action.type == SCRIPT_IDLE) && action.Params.size() == 2)
        return !IsSignalRaised(action.Params[1]);
    return false;
}

void CEventScript::Step()
{
    if (!running || !m_stage)
        return;
    bool anyRunning = false;
    // Stays true only if every running thread waits for a signal. A single thread that can go on
    // may still raise one, so the scene continues.
    bool allBlocked = true;
    for (const CScriptThread& thread : ListOfThreads) {
        if (!thread.running)
            continue;
        anyRunning = true;
        if (!IsBlocked(thread))
            allBlocked = false;
    }
    // When all threads wait for each other the script is ended here, since it would otherwise hold
    // the game in script mode for good.
    if (!anyRunning || allBlocked) {
        const bool leftFadedOut = fadedOut;
        Stop(false);
        // A scene that ran out after an OUT_FADE with no IN_FADE since asks the game to return. An
        // END action stops the script inside Perform and does not come through here.
        if (leftFadedOut && game)
            game->scriptReturnRequest = true;
        return;
    }
    for (CScriptThread& thread : ListOfThreads) {
        if (!running)
            break;   // END stopped the script
        if (!thread.running)
            continue;
        CScriptAction& action = thread.ListOfAction[size_t(thread.currentAction)];
        // Both states are tested again because END resets all threads before Perform returns;
        // Advance would otherwise set a stopped thread's index back to 0.
        if (Perform(thread, action) && running && thread.running) {
            action.inProgress = false;
            Advance(thread);
        }
    }
}

void CEventScript::Stop(bool quiet)
{
    running = false;
    skip = false;
    if (game && !ambient)
        game->scriptCameraHeld = false;
    for (CScriptThread& thread : ListOfThreads)
        StopThread(thread);
    // A quiet stop, as the ambient manager makes, passes no event. The mission message, the music
    // volume and the script mode below are handled either way.
    if (!quiet && eventIndex != -1 && m_stage) {
        // The names are compared as whole strings, so they must equal those the stage returns,
        // quotation marks included, or the effect on the game does not happen.
        const olk::CAString name = m_stage->GetEventName(eventIndex);
        if (game) {
            if (name == "Event \"Astronomical observation\"")
                game->myrmecolArrivalTime = 1209600;
            else if (name == "After the Wargot mother ship missions")
                game->motherShipMissionsDone = true;
            else if (name == "Starghost grab territory")
                game->strategicAI.StartStarghosts();
        }
        m_stage->PassEvent(eventIndex);
    }
    if (parameter != -1 && m_stage)
        m_stage->ShowMissionMessageNow(parameter);
    // Depends on the flag Start set, because savedMusicVolume is taken only for a script with
    // dialogue.
    if (dialogue && m_stage)
        m_stage->SetMusicVolume(savedMusicVolume);
    if (!ambient) {
        if (m_stage)
            m_stage->LeaveScriptMode();
        if (game) {
            if (game->ambientScriptManager)
                game->ambientScriptManager->Resume();
            game->PauseGame();
        }
    }
}

void CEventScript::Transcript(std::vector<TranscriptLine>& lines) const
{
    lines.clear();
    // Holds the latest ACTOR met while reading, and each SAY after it is given that name. The
    // parameter serves as the name when the actor table has no text for it.
    olk::CAString speaker;
    for (const CScriptThread& thread : ListOfThreads)
        for (const CScriptAction& action : thread.ListOfAction) {
            if (action.type == SCRIPT_ACTOR && !action.Params.empty()) {
                speaker = action.Params[0];
                if (g_GameConfigDB) {
                    const int row = g_GameConfigDB->actorTable.FindByName(action.Params[0].c_str());
                    if (const CActorRecord* actor = g_GameConfigDB->actorTable.GetAt(row))
                        if (!actor->nameText.GetText().IsEmpty())
                            actor->nameText.GetTextAnsi(speaker);
                }
            } else if (action.type == SCRIPT_SAY && !action.Params.empty()) {
                // Threads speak side by side, so lines are placed by the start time that
                // PerformSay recorded and not in the order they are read. TALK lines are not
                // included.
                TranscriptLine line{action.startTime, speaker, action.Params[0]};
                auto at = ScriptSubtitleInsertPoint(lines.begin(), lines.end(), line.startTime,
                                                    [](const TranscriptLine& entry) { return entry.startTime; });
                lines.insert(at, line);
            }
        }
}

// ---- lines ----------------------------------------------------------------------------------------

void CEventScript::ShowLine(CScriptAction& action, const char* voice)
{
    olk::CWString text;
    int sound = 0;
    // After a failed lookup the line is empty and silent with a duration of 0, so it does not hold
    // the scene.
    if (!m_stage->LookUpLine(voice, text, sound)) {
        text.Clear();
        sound = 0;
    }
    action.voice = sound;
    // The sound's length decides the duration; the text is used when there is no sound or its
    // length is not positive.
    const int length = sound ? m_stage->GetSoundLength(sound) : 0;
    if (length > 0)
        action.duration = uint32_t(length);
    else
        action.duration = uint32_t(text.GetLength()) * MS_PER_CHARACTER;
    // The globe window shows the caption when its key changes: the key names the line (none without
    // a text), the text is what is shown.
    if (game) {
        game->globeCaption = text.IsEmpty() ? "" : voice;
        game->globeCaption.SetText(text);
    }
}

void CEventScript::ClearLine(CScriptAction& action)
{
    if (game)
        game->globeCaption.Clear();
    // A voice of 0 means the line has no sound.
    if (action.voice)
        m_stage->StopVoice(action.voice);
}

// Raises the signal once the line reaches its delay: counted from the start for a positive delay,
// from the end of the line for a negative one.
void CEventScript::RaiseDelayedSignal(CScriptAction& action, const olk::CAString& signal)
{
    // A delay of 0 means no timed signal, and the flag keeps a due signal from being raised again
    // each frame.
    if (action.delay == 0.0f || action.signalRaised)
        return;
    const int64_t now = m_stage->Now();
    const int64_t delay = int64_t(action.delay);
    // For a line starting at 10000 and lasting 3000, a delay of 500 is due at 10500 and one of
    // -500 at 12500. Signed 64-bit sums let a negative delay reach back before the start.
    const int64_t due = action.delay > 0.0f ? int64_t(action.startTime) + delay
                                            : int64_t(action.startTime) + int64_t(action.duration) + delay;
    if (now >= due) {
        RaiseSignal(signal);
        action.signalRaised = true;
    }
}

// ---- actions ----------------------------------------------------------------------------------------

bool CEventScript::Perform(CScriptThread& thread, CScriptAction& action)
{
    // Returning true means finished, and Step then moves the thread on; false keeps the action for
    // the next frame. Lasting actions start on the first call, which sets inProgress, and are
    // polled on later ones. Actions with an unfit number of parameters mostly finish at once so
    // that they cannot hold the thread.
    const size_t count = action.Params.size();
    switch (action.type) {
    case SCRIPT_ACTOR:
        // A skip passes over the creation too. Later actions that need an actor then find none and
        // finish at once.
        if (!skip && count == 1 && !thread.actor) {
            thread.actorName = action.Params[0];
            thread.actor = m_stage->CreateActor(action.Params[0].c_str());
        }
        return true;
    case SCRIPT_PLACE:
        // A placement takes no time, so it needs no inProgress state.
        if (thread.actor && count == 1)
            m_stage->PlaceActor(thread.actor, action.Params[0].c_str(), false);
        return true;
    case SCRIPT_WALK:
        return PerformWalk(thread, action, 1);
    case SCRIPT_RUN:
        return PerformWalk(thread, action, 2);
    case SCRIPT_SAY:
        return PerformSay(thread, action);
    case SCRIPT_TALK:
        return PerformTalk(action);
    case SCRIPT_MANIPULATE:
        if (!thread.actor)
            return true;
        if (!action.inProgress) {
            action.inProgress = true;
            // Without a parameter the default time is used; a parameter that is no number gives 0.
            m_stage->PlayManipulation(thread.actor, count >= 1 ? ToInt(action.Params[0]) : DEFAULT_MANIPULATION_MS);
            return false;
        }
        return PerformAnimation(thread, action);
    case SCRIPT_RAISE:
        if (count == 1)
            RaiseSignal(action.Params[0]);
        return true;
    case SCRIPT_SYNC:
        return std::any_of(action.Params.begin(), action.Params.end(),
                           [this](const olk::CAString& name) { return IsSignalRaised(name); });
    case SCRIPT_SLEEP:
        // The skip is left set here, so a single request carries on through following sleeps,
        // walks and animations until an action that clears it, such as a fade, a camera move or
        // the start of a line.
        if (skip || count != 1)
            return true;
        if (!action.inProgress) {
            action.inProgress = true;
            action.startTime = m_stage->Now();
            // The parameter is in seconds, and a negative one counts as 0.
            action.duration = uint32_t(std::max(0, ToInt(action.Params[0]))) * 1000u;
            return false;
        }
        return int64_t(m_stage->Now()) >= int64_t(action.startTime) + int64_t(action.duration);
    case SCRIPT_OUT_FADE:
    case SCRIPT_IN_FADE:
        if (!action.inProgress) {
            // A skip ends at a fade, which is always waited for, so the request does not reach the
            // actions behind it.
            skip = false;
            action.inProgress = true;
            if (action.type == SCRIPT_OUT_FADE) {
                if (game) {
                    game->RequestScreen(8);
                    game->scriptCameraHeld = false;
                }
                fadedOut = true;
            } else {
                fadeInRequest = true;
                fadedOut = false;
            }
            return false;
        }
        // The flag is cleared once used, so that the next fade waits for its own end and not for
        // this one.
        if (!fadeDone)
            return false;
        fadeDone = false;
        return true;
    case SCRIPT_CAMERA:
        if (!action.inProgress) {
            action.inProgress = true;
            skip = false;
            if (count != 2)
                return true;
            if (game) {
                game->scriptScreenRequest = true;
                game->scriptScreenName = action.Params[0];
                // Only "forward", in either case, gives 1; any other word gives 0.
                game->scriptScreenCode = action.Params[1].StringEqualsNoCase(olk::CAString("forward")) ? 1 : 0;
                game->scriptCameraHeld = true;
            }
            return false;
        }
        // Consumed like fadeDone, so each camera move waits for its own arrival.
        if (!cameraArrived)
            return false;
        cameraArrived = false;
        return true;
    case SCRIPT_VIDEO:
        return PerformVideo(action);
    case SCRIPT_IDLE:
        return PerformIdle(thread, action);
    case SCRIPT_LOCKHEAD:
        return PerformLockHead(thread, action);
    case SCRIPT_ACTION:
        if (!thread.actor || count != 1)
            return true;
        if (!action.inProgress) {
            const int number = ToInt(action.Params[0]);
            // Script numbers begin at 1 and the stage's at 0, so "3" plays index 2. A 0, which is
            // also what unreadable text gives, plays nothing.
            if (number == 0)
                return true;
            action.inProgress = true;
            m_stage->PlayActionAnimation(thread.actor, number - 1);
            return false;
        }
        return PerformAnimation(thread, action);
    case SCRIPT_END:
        Stop(false);
        return true;
    default:
        // Reported when it was read; an action nobody can perform must not hold the scene.
        return true;
    }
}

bool CEventScript::PerformWalk(CScriptThread& thread, CScriptAction& action, int mode)
{
    if (!thread.actor || action.Params.size() != 1)
        return true;
    const olk::CAString& target = action.Params[0];
    // Remembered for PerformSay, which places the actor there after a skip and hands it to
    // StartTalking.
    thread.lastWalkTarget = target;
    if (!action.inProgress) {
        action.inProgress = true;
        olk::CAString next;
        // The stage is told the target of a WALK or RUN that follows directly; in other cases the
        // second name is empty.
        const size_t nextIndex = size_t(thread.currentAction) + 1;
        if (nextIndex < thread.ListOfAction.size()) {
            const CScriptAction& following = thread.ListOfAction[nextIndex];
            if (following.type == SCRIPT_WALK || following.type == SCRIPT_RUN)
                next = Param(following, 0);
        }
        m_stage->WalkActor(thread.actor, mode, target.c_str(), next.c_str());
        return false;
    }
    // A skipped walk still ends at its target, so later actions find the actor where they expect
    // him.
    if (skip) {
        m_stage->PlaceActor(thread.actor, target.c_str(), true);
        m_stage->UpdateActor(thread.actor);
        return true;
    }
    m_stage->UpdateActor(thread.actor);
    return !m_stage->IsActorAnimating(thread.actor);
}

bool CEventScript::PerformSay(CScriptThread& thread, CScriptAction& action)
{
    if (!thread.actor || action.Params.empty())
        return true;
    const size_t count = action.Params.size();
    // The four parameters are the line, the animation number, the delay in seconds and the signal.
    const bool withSignal = count == 4;
    if (!action.inProgress) {
        // A skip made during earlier actions stops here, so this line is played. The actor is
        // first put at his last walk target, in case the walk was cut short.
        if (skip) {
            skip = false;
            if (!thread.lastWalkTarget.IsEmpty())
                m_stage->PlaceActor(thread.actor, thread.lastWalkTarget.c_str(), false);
        }
        action.inProgress = true;
        ShowLine(action, action.Params[0].c_str());
        if (action.voice)
            m_stage->PlayVoice(thread.actor, action.voice);
        m_stage->StartTalking(thread.actor, thread.lastWalkTarget.c_str());
        // 0 plays one gesture for the length of the line; a positive number plays that talk
        // animation again each time the actor is idle.
        action.number = count >= 2 ? ToInt(action.Params[1]) : 0;
        action.delay = 0.0f;
        if (withSignal) {
            action.delay = ToFloat(action.Params[2]) * 1000.0f;
            action.signalRaised = false;
        }
        if (action.number == 0)
            m_stage->PlayTalkGesture(thread.actor, action.duration);
        action.startTime = m_stage->Now();
        // Starts the head blend anew with the line, so an unlocked head moves from weight 0 to 1
        // over its first 500 ms.
        thread.headLockTime = action.startTime;
        return false;
    }
    bool done = false;
    if (skip) {
        m_stage->StopTalking(thread.actor);
        ClearLine(action);
        done = true;
    } else {
        if (withSignal)
            RaiseDelayedSignal(action, action.Params[3]);
        const uint32_t now = m_stage->Now();
        thread.ApplyHeadLock(*m_stage, now);
        if (action.number > 0 && m_stage->IsActorIdle(thread.actor))
            m_stage->PlayTalkAnimation(thread.actor, action.number - 1);
        m_stage->UpdateActor(thread.actor);
        // The line lasts until its time is over and its voice is silent, whichever comes later.
        if (int64_t(now) <= int64_t(action.startTime) + int64_t(action.duration) ||
            (action.voice && m_stage->IsVoicePlaying(action.voice)))
            return false;
        m_stage->StopTalking(thread.actor);
        // The talking is stopped first, but the caption stays until the gesture has finished.
        if (action.number == 0 && m_stage->IsActorAnimating(thread.actor))
            return false;
        ClearLine(action);
        done = true;
    }
    // Catches a signal that has not come due, through a skip or a delay longer than the line; a
    // thread waiting for it in SYNC would otherwise stay blocked.
    if (done && withSignal && action.delay != 0.0f && !action.signalRaised) {
        RaiseSignal(action.Params[3]);
        action.signalRaised = true;
    }
    return done;
}

bool CEventScript::PerformTalk(CScriptAction& action)
{
    // This line belongs to no actor: it needs the globe scene and plays its voice with actor 0.
    // The parameters are the line, the delay in seconds and the signal.
    if (!m_stage->HasGlobeScene() || action.Params.empty())
        return true;
    const bool withSignal = action.Params.size() == 3;
    if (!action.inProgress) {
        skip = false;
        action.inProgress = true;
        action.delay = 0.0f;
        if (withSignal) {
            action.delay = ToFloat(action.Params[1]) * 1000.0f;
            action.signalRaised = false;
        }
        ShowLine(action, action.Params[0].c_str());
        if (action.voice)
            m_stage->PlayVoice(0, action.voice);
        action.startTime = m_stage->Now();
        return false;
    }
    if (!skip) {
        if (withSignal)
            RaiseDelayedSignal(action, action.Params[2]);
        const uint32_t now = m_stage->Now();
        if (int64_t(now) <= int64_t(action.startTime) + int64_t(action.duration) ||
            (action.voice && m_stage->IsVoicePlaying(action.voice)))
            return false;
    }
    ClearLine(action);
    // Covers a skip, a delay that was not reached and a delay of 0, which RaiseDelayedSignal
    // passes over; the signal has thus been raised by the end in each case.
    if (withSignal && !action.signalRaised) {
        RaiseSignal(action.Params[2]);
        action.signalRaised = true;
    }
    return true;
}

// The later runs of MANIPULATE and ACTION: over when the animation is, or at once on a skip.
bool CEventScript::PerformAnimation(CScriptThread& thread, CScriptAction&)
{
    // The actor is updated after the stop as well, in the same frame, before the thread moves on.
    if (skip) {
        m_stage->StopActorAnimation(thread.actor);
        m_stage->UpdateActor(thread.actor);
        return true;
    }
    m_stage->UpdateActor(thread.actor);
    return !m_stage->IsActorAnimating(thread.actor);
}

bool CEventScript::PerformVideo(CScriptAction& action)
{
    const size_t count = action.Params.size();
    if (count != 1 && count != 2)
        return true;
    // The second parameter names the signal that ends the video. If it is already raised the video
    // is never started.
    const bool signalRaised = count == 2 && IsSignalRaised(action.Params[1]);
    if (!action.inProgress) {
        skip = false;
        if (signalRaised)
            return true;
        // A video that cannot be started counts as finished, so the scene goes on without it.
        if (!m_stage->StartVideo(action.Params[0].c_str()))
            return true;
        action.inProgress = true;
        return false;
    }
    if (!skip && !signalRaised) {
        if (m_stage->IsVideoPlaying())
            return false;
        // With a signal named, a video that has run out is started again, and this repeats until
        // the signal or a skip. Without one it plays once.
        if (count == 2) {
            m_stage->StartVideo(action.Params[0].c_str());
            return false;
        }
    }
    m_stage->StopVideo();
    return true;
}

bool CEventScript::PerformIdle(CScriptThread& thread, CScriptAction& action)
{
    const size_t count = action.Params.size();
    if (!thread.actor || count < 1 || count > 2)
        return true;
    const bool signalRaised = count == 2 && IsSignalRaised(action.Params[1]);
    if (!action.inProgress) {
        if (signalRaised)
            return true;
        action.inProgress = true;
        action.number = ToInt(action.Params[0]);
        // Numbers begin at 1. With 0 nothing is started, and the action is over once the actor has
        // no animation running.
        if (action.number > 0) {
            m_stage->PlayIdleAnimation(thread.actor, action.number - 1);
            m_stage->UpdateActor(thread.actor);
        }
        return false;
    }
    if (skip) {
        m_stage->StopActorAnimation(thread.actor);
        m_stage->UpdateActor(thread.actor);
        return true;
    }
    if (!signalRaised) {
        m_stage->UpdateActor(thread.actor);
        if (m_stage->IsActorAnimating(thread.actor))
            return false;
        // With a signal named, the same animation is repeated until that signal is raised or the
        // scene is skipped.
        if (action.number > 0 && count == 2) {
            m_stage->PlayIdleAnimation(thread.actor, action.number - 1);
            return false;
        }
    }
    // Reached when the signal is raised, even in the middle of an animation, or when there is
    // nothing to repeat.
    m_stage->StopActorAnimation(thread.actor);
    return true;
}

bool CEventScript::PerformLockHead(CScriptThread& thread, CScriptAction& action)
{
    const size_t count = action.Params.size();
    if (count != 1 && count != 2)
        return true;
    const bool locked = ParseFlag(action.Params[0]);
    CScriptThread* target = &thread;
    if (count == 2) {
        // A second parameter picks the first thread whose actor has that name, in place of this
        // one. If none matches, nothing is locked and the action still finishes.
        target = nullptr;
        for (CScriptThread& other : ListOfThreads)
            if (other.actorName == action.Params[1]) {
                target = &other;
                break;
            }
    }
    if (target)
        target->SetHeadLock(locked, m_stage->Now());
    return true;
}
