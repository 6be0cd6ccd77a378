#pragma once

// Cutscenes: short scripted scenes played inside a mission. A script is a set of threads that run
// side by side, each a list of actions carried out one after another (at most one step per
// frame); threads meet through named signals (RAISE and SYNC). Actors are units brought in or
// taken from the mission, placed, shown by the camera and made to speak with subtitles. The
// performer, the tactical manager of slot 14, keeps the mission's cutscenes read with the event
// scripts' list ("TactEventScript") and a queue of those asked to run, and advances the front one
// every frame. What it asks of units, sounds, music and the pointer goes through its actor seam
// (none: an actor step completes without effect). Script files may come from a patch archive:
// they are read inside the returning report scope and a bad one leaves an empty script. A script
// whose threads have all ended without END is finished (logged); an unknown keyword is logged
// when read and skipped when run. Main thread only.

#include "game/tact/core/CTactMngBase.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/CAString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCellGrid;
class CMDSStream;
class CCutscenePerformer;

namespace olk { class CVirtualFileSystem; }

enum CutsceneKeyword : int
{
    CK_UNKNOWN = 0,
    CK_ACTOR = 1,
    CK_PLACE,
    CK_WALK,
    CK_RUN,
    CK_SAY,
    CK_LOOKAT,
    CK_LEAVE,
    CK_RAISE,
    CK_SYNC,
    CK_OUT_FADE,
    CK_IN_FADE,
    CK_END
};

// The rows x columns cells of the entry marker an actor may be placed on, as the map gives them.
struct SCutsceneGrid
{
    int rows = 16;
    int columns = 16;
    int direction = 0;     // 0, 2, 4 or 6
    int anchorRow = 0;     // the cell on the squad's entry field
    int anchorColumn = 0;
    std::vector<char> usable;    // rows x columns, row by row
    std::vector<char> visible;   // passes the line test against the anchor cell
    std::vector<double> scores;  // rows x columns, filled by ScoreAllPlaces

    // The grid of the map's cells: usable where the cell is usable and has a valid field, visible
    // where its line of cells to the anchor is open (CCellGrid::IsVisibleFromReference). The first
    // grid index is the row.
    static SCutsceneGrid FromCellGrid(const CCellGrid& cells);
};

// What a cutscene asks of the units, the sound and music and the pointer. Units are named by id;
// -1 is none. Every operation does nothing (or answers "none") by default.
class CCutsceneSeam
{
public:
    virtual ~CCutsceneSeam() = default;
    // The unit acting the Actor record of the name, found in the mission or spawned; -1 when the
    // name is no Actor record or no unit can be had.
    virtual int FindOrCreateActor(const char* name) { (void)name; return -1; }
    virtual void ReleaseActor(int unit) { (void)unit; }
    // The "Mark" actor's own places; true when it was placed.
    virtual bool PlaceMark(int unit) { (void)unit; return false; }
    // The cells of the entry marker the unit can stand on; false without any.
    virtual bool GetEntryGrid(int unit, SCutsceneGrid& grid) { (void)unit, (void)grid; return false; }
    // Puts the unit on the cell (or, with row -1, on a random passable field) facing the anchor.
    virtual bool PlaceOnCell(int unit, const SCutsceneGrid& grid, int row, int column)
    {
        (void)unit, (void)grid, (void)row, (void)column;
        return false;
    }
    // The position and facing of the unit's animation subject; false without one.
    virtual bool GetActorView(int unit, Vector3& position, Vector3& direction)
    {
        (void)unit, (void)position, (void)direction;
        return false;
    }
    // Every unit's minimap marker hidden and the actors' shown (the first LOOKAT of a script).
    virtual void ShowOnlyActorMarkers() {}
    virtual void RefreshActorModel(int unit) { (void)unit; }
    virtual void RefreshUnitVisibility() {}
    // The speech of a SAY: the sound played on the actor's emitter (its handle, 0 none); the head
    // and the scripted planner talking for duration from now; their end.
    virtual int PlaySpeech(int unit, int sound) { (void)unit, (void)sound; return 0; }
    virtual bool IsSoundPlaying(int sound) { (void)sound; return false; }
    virtual void StopSound(int sound) { (void)sound; }
    // The length of a sound in ms; 0 when it has none.
    virtual int GetSoundLength(int sound) { (void)sound; return 0; }
    virtual void BeginTalk(int unit, uint32_t now, uint32_t duration) { (void)unit, (void)now, (void)duration; }
    virtual void EndTalk(int unit, uint32_t now) { (void)unit, (void)now; }
    virtual bool IsAnimating(int unit, uint32_t now) { (void)unit, (void)now; return false; }
    virtual void SetLookWeight(int unit, float weight) { (void)unit, (void)weight; }
    virtual void ResetLook(int unit) { (void)unit; }
    // The unit posed at the point facing the direction (normalised) at the current time through its
    // scripted planner; with refreshNodes its scene nodes refreshed, with updateAnimation its model
    // brought to the current time; its model node disabled in the scene in every case.
    virtual void PoseActor(int unit, const Vector3& point, const Vector3& direction, bool refreshNodes,
                           bool updateAnimation)
    {
        (void)unit, (void)point, (void)direction, (void)refreshNodes, (void)updateAnimation;
    }
    // The music engine's volume (the engine fades to a new one over 1000 ms).
    virtual float GetMusicVolume() { return 0.0f; }
    virtual void SetMusicVolume(float volume) { (void)volume; }
    virtual void ShowPointer(bool shown) { (void)shown; }
};

class CCutsceneAction
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    static int TypeOfKeyword(const char* keyword);

    olk::CAString Keyword;
    int32_t type = CK_UNKNOWN;
    std::vector<olk::CAString> Params;
    bool runState = false;
    int32_t soundHandle = 0;
    uint32_t startTime = 0;
    uint32_t duration = 0;
};

class CCutsceneThread
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // Stops the thread: every action's run state cleared, the actor given back.
    void Reset();

    std::vector<CCutsceneAction> ListOfAction;
    int32_t current = -1;
    bool running = false;
    int actor = -1;
    CCutscenePerformer* performer = nullptr;
};

class CCutsceneScript
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void SetPerformer(CCutscenePerformer* performer);
    void Start(uint32_t now);
    void Finish();
    // Carries out the action of the thread; true when it is complete.
    bool Execute(CCutsceneThread& thread, int actionIndex, uint32_t now);
    // The subtitle of an EventWav record: its duration (the sound's length, else 55 ms a character)
    // and its sound in soundHandle; 0 without the record.
    uint32_t SpeechDuration(const CCutsceneAction& action, int32_t& soundHandle);
    // The game's subtitle: the text shown (showTitles set) or hidden.
    void SetSubtitle(const std::u16string& text);
    void HideSubtitle();
    bool HasSay() const;
    bool AnyThreadRunning() const;

    olk::CAString Name;
    std::vector<CCutsceneThread> ListOfThreads;
    std::vector<olk::CAString> raised;
    bool active = false;
    bool fadeDone = false;
    bool speechInterrupted = false;
    float savedMusicVolume = 0.0f;
    bool lookAtStarted = false;
    CCutscenePerformer* performer = nullptr;

private:
    bool ExecuteSay(CCutsceneThread& thread, CCutsceneAction& action, int actionIndex, uint32_t now);
    void EndSay(CCutsceneThread& thread, CCutsceneAction& action, int actionIndex);
    void BindActors();
};

struct SubTactEventScript
{
    // The record; with a load the script file it names is read at once.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int id = -1;
    int eventIndex = -1;   // the entry's event in the Event table, resolved by name; not saved
    olk::CAString _event_name;
    olk::CAString script;
    CCutsceneScript runtime;
};

class CCutscenePerformer : public CTactMngBase
{
public:
    static constexpr const char* LIST_FILE = "Tactical/Configs/Event/TactEventScript.txt";
    static constexpr float MUSIC_FACTOR = 0.3f;
    static constexpr uint32_t MS_PER_CHARACTER = 55;
    static constexpr int DEFAULT_ROW = 7;
    static constexpr int DEFAULT_COLUMN = 10;

    explicit CCutscenePerformer(CTactGame* game = nullptr);
    // Has every mission object make its performer, reading the list of the game's data.
    static void RegisterFactory();
    ~CCutscenePerformer() override;
    CCutscenePerformer(const CCutscenePerformer&) = delete;
    CCutscenePerformer& operator=(const CCutscenePerformer&) = delete;

    // Record "TactEventScript" with its list "ListOfTactEventScript".
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // Reads the list file and every script it names (a bad file is reported and leaves what could
    // be read); then AfterLoad. The record's result.
    int ReadList(olk::CVirtualFileSystem* fs, const char* fileName);
    void AfterLoad();
    // Every entry's event name as its index in the configuration's Event table (-1 when absent).
    void ResolveEventIds();
    // Reads one script file into the script; a bad file leaves an empty script (reported).
    static int ReadScriptFile(olk::CVirtualFileSystem* fs, const olk::CAString& fileName, CCutsceneScript& script);

    void Run(int index);
    void RunById(int id);
    void RunByEventName(const char* name);
    void RunByScriptName(const char* name);
    bool IsRunning() const;
    void Update(uint32_t now);
    void NotifyFadeDone();
    void InterruptSpeech();
    void FinishAll();
    // Null outside the list.
    SubTactEventScript* GetEntry(int index);
    int GetEntryCount() const { return int(entries.size()); }
    const std::vector<int32_t>& GetRunQueue() const { return runQueue; }
    void AddEntry(SubTactEventScript entry);

    void SetSeam(CCutsceneSeam* seam) { m_seam = seam; }
    // The seam is the performer's from now on and is used (the running game's, made by the factory).
    void AdoptSeam(std::unique_ptr<CCutsceneSeam> seam)
    {
        m_ownSeam = std::move(seam);
        m_seam = m_ownSeam.get();
    }
    CCutsceneSeam* GetSeam() const { return m_seam; }
    CTactGame* GetGame() const { return m_game; }

    // Placing: the preferred cell (row, column) turned by the grid's direction; a cell's score; the
    // best cell (row and column out; false when no cell scores above the unusable score).
    static void PreferredCell(const SCutsceneGrid& grid, int row, int column, int& a, int& b);
    static double ScorePlace(const SCutsceneGrid& grid, int r, int c, int a, int b, int weighting);
    static bool ChooseCell(const SCutsceneGrid& grid, int row, int column, int& outRow, int& outColumn);
    // Every cell's score for the preferred cell (row, column) into grid.scores (weighting 1).
    static void ScoreAllPlaces(SCutsceneGrid& grid, int row, int column);
    // The unit's cell on the entry marker: the cells it can stand on scored and the best taken; row
    // and column -1 when none scores (a random passable field is wanted). False without cells.
    bool ChoosePlace(int unit, int row, int column, SCutsceneGrid& grid, int& outRow, int& outColumn);
    void SetActorPose(int unit, const Vector3& point, const Vector3& direction, bool refreshNodes,
                      bool updateAnimation);
    // The actor's head turned to the active camera with the weight (0 .. 1), and the look cleared.
    void SetActorLookWeight(int unit, float weight);
    void ResetActorLook(int unit);
    // The game's fade request: 2 fade out, 1 fade in (the window fades and reports the end).
    void StartFadeOut();
    void StartFadeIn();
    void Place(int unit, int row, int column);
    // The camera on the actor from the side (0 centre, 1 left, 2 right).
    void ShowActor(int unit, int side);

    std::vector<SubTactEventScript> entries;
    std::vector<int32_t> runQueue;

private:
    CCutsceneSeam* m_seam = nullptr;
    std::unique_ptr<CCutsceneSeam> m_ownSeam;   // the adopted seam, after FinishAll in the destructor
};
