#pragma once

// Event scripts: scenes staged on the globe, read from a "Script" record. A script is a set of
// threads that run side by side; each thread performs its actions one after another, one action
// call per frame. Actions place, walk and animate actor figures, speak subtitled lines, play
// videos, fade the screen, move the camera and synchronise threads through named signals. While a
// script other than an ambient one runs, the strategic clock is paused and the globe window is in
// its script mode. The script reaches the world through its stage (ScriptStage.h) and its game;
// both are set by the manager that owns it. An unknown keyword is reported when it is read and
// its action counts as done, so that a scene can always end. Main thread only.

#include "olk/CAString.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CMDSStream;
class CStratGame;
class IScriptStage;
namespace olk { class CWString; }

enum ScriptActionType : int
{
    SCRIPT_UNKNOWN = 0,
    SCRIPT_ACTOR = 1,
    SCRIPT_PLACE,
    SCRIPT_WALK,
    SCRIPT_RUN,
    SCRIPT_SAY,
    SCRIPT_TALK,
    SCRIPT_MANIPULATE,
    SCRIPT_RAISE,
    SCRIPT_SYNC,
    SCRIPT_SLEEP,
    SCRIPT_OUT_FADE,
    SCRIPT_IN_FADE,
    SCRIPT_CAMERA,
    SCRIPT_VIDEO,
    SCRIPT_IDLE,
    SCRIPT_LOCKHEAD,
    SCRIPT_ACTION,
    SCRIPT_END
};

class CEventScript;

class CScriptAction
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // The type of a keyword, compared exactly; SCRIPT_UNKNOWN for any other text.
    static int TypeOfKeyword(const char* keyword);

    CMDSStream* recordContext = nullptr;
    olk::CAString Keyword;
    int32_t type = SCRIPT_UNKNOWN;
    std::vector<olk::CAString> Params;
    bool inProgress = false;
    int32_t voice = 0;          // sound handle of the line, 0 without one
    uint32_t startTime = 0;     // ms
    uint32_t duration = 0;      // ms
    int32_t number = 0;
    float delay = 0.0f;         // ms; negative counts from the end of the line
    bool signalRaised = false;
};

// The place of a subtitle with the key in a list kept sorted by key (keyOf gives an entry's key):
// behind every entry whose key is not greater, so that equal keys keep the order they came in; the
// start for an empty list.
template <class Iterator, class Key, class KeyOf>
Iterator ScriptSubtitleInsertPoint(Iterator first, Iterator last, const Key& key, KeyOf keyOf)
{
    return std::upper_bound(first, last, key, [&keyOf](const Key& k, const auto& entry) { return k < keyOf(entry); });
}

class CScriptThread
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // Sets the head lock; a change records now as the time the blend starts from.
    void SetHeadLock(bool locked, uint32_t now);
    // The head-tracking weight at now: moves from 1 to 0 (locked) or 0 to 1 (unlocked) over the
    // 500 ms after the last change; a clock before the change counts as the blend being over.
    float GetHeadWeight(uint32_t now) const;
    // Hands the weight to the actor (nothing without one).
    void ApplyHeadLock(IScriptStage& stage, uint32_t now);

    CMDSStream* recordContext = nullptr;
    std::vector<CScriptAction> ListOfAction;
    int32_t currentAction = -1;
    bool running = false;
    int actor = 0;                  // the stage's actor handle, 0 without one
    olk::CAString actorName;
    CStratGame* actorPool = nullptr;   // not owned
    bool headLock = false;
    uint32_t headLockTime = 0;      // ms
    olk::CAString lastWalkTarget;
};

class CEventScript
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    void Bind(CStratGame* game);
    // The stage the script acts on (not owned); without one nothing runs.
    void SetStage(IScriptStage* stage) { m_stage = stage; }
    IScriptStage* GetStage() const { return m_stage; }

    void Start();
    void Stop(bool quiet);
    void Step();
    bool HasDialogue() const;
    bool NoThreadRunning() const;
    bool IsSignalRaised(const olk::CAString& name) const;
    void RaiseSignal(const olk::CAString& name);

    struct TranscriptLine
    {
        uint32_t startTime = 0;
        olk::CAString speaker;   // the Actor record's display name as 8-bit text, else its name
        olk::CAString voice;
    };
    // The spoken lines of the script, sorted by start time (equal times keep their order).
    void Transcript(std::vector<TranscriptLine>& lines) const;

    CMDSStream* recordContext = nullptr;
    CStratGame* game = nullptr;   // not owned
    olk::CAString Name;
    std::vector<CScriptThread> ListOfThreads;
    std::vector<olk::CAString> raisedSignals;
    int32_t eventIndex = -1;
    int32_t parameter = -1;
    bool ambient = false;
    bool running = false;
    bool fadeDone = false;
    bool cameraArrived = false;
    bool fadeInRequest = false;
    bool skip = false;
    bool fadedOut = false;
    bool dialogue = false;
    float savedMusicVolume = 1.0f;

private:
    bool IsBlocked(const CScriptThread& thread) const;
    void Advance(CScriptThread& thread);
    void StopThread(CScriptThread& thread);
    bool Perform(CScriptThread& thread, CScriptAction& action);   // true when the action is done
    bool PerformWalk(CScriptThread& thread, CScriptAction& action, int mode);
    bool PerformSay(CScriptThread& thread, CScriptAction& action);
    bool PerformTalk(CScriptAction& action);
    bool PerformAnimation(CScriptThread& thread, CScriptAction& action);
    bool PerformVideo(CScriptAction& action);
    bool PerformIdle(CScriptThread& thread, CScriptAction& action);
    bool PerformLockHead(CScriptThread& thread, CScriptAction& action);
    void ShowLine(CScriptAction& action, const char* voice);
    void ClearLine(CScriptAction& action);
    void RaiseDelayedSignal(CScriptAction& action, const olk::CAString& signal);

    IScriptStage* m_stage = nullptr;   // not owned
};
