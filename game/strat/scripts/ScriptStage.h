#pragma once

// What an event script asks of the world around it while it runs: the application clock, the
// actor figures on the globe scene, the voice lines with their subtitles, the videos on the globe
// scene's screen, the music volume, the globe window's script mode and the consequences of a
// finished script for the strategic events and the new-mission messages.
//
// An actor is a handle the stage gives out (0: none). CScriptStage answers from the running
// application: the clock of the strategic services, the EventWav table of the configuration
// database with its translations, the sound engine for voices and the music engine for the volume,
// the strategic game's scripted actors, events, script mode and new-mission messages; without a
// globe scene it creates no actors and plays no videos. Tests hand the scripts a stage of
// their own with a clock they drive by hand. Main thread only.

#include "olk/CAString.h"

#include <cstdint>
#include <map>
#include <memory>

class CStratGame;
class CStratUnit;
class IAnimPlanner;
class MusicEngine;
namespace olk { class CWString; }

class IScriptStage
{
public:
    virtual ~IScriptStage() = default;

    virtual uint32_t Now() const = 0;   // the application clock, milliseconds

    // Actors.
    virtual int CreateActor(const char* name) = 0;   // 0 when the name or the scene is missing
    virtual void DeleteActor(int actor) = 0;
    // Stands the actor at the scene's named point with the point's direction; turn: the actor
    // turns on the spot into that direction instead of being set to it.
    virtual void PlaceActor(int actor, const char* point, bool turn) = 0;
    // mode 1 walks, 2 runs towards the point; next (may be empty) is where it looks on towards.
    virtual void WalkActor(int actor, int mode, const char* point, const char* next) = 0;
    virtual void UpdateActor(int actor) = 0;
    virtual bool IsActorAnimating(int actor) = 0;
    virtual bool IsActorIdle(int actor) = 0;
    virtual void StopActorAnimation(int actor) = 0;
    virtual void PlayManipulation(int actor, int milliseconds) = 0;
    virtual void PlayIdleAnimation(int actor, int index) = 0;
    virtual void PlayActionAnimation(int actor, int index) = 0;
    virtual void PlayTalkAnimation(int actor, int index) = 0;
    virtual void PlayTalkGesture(int actor, uint32_t milliseconds) = 0;
    // Switches to the talking model, turns toward the point (empty: none) when 5 degrees or more
    // off, and starts talking.
    virtual void StartTalking(int actor, const char* lookAt) = 0;
    virtual void StopTalking(int actor) = 0;
    virtual void LookAtCamera(int actor, float weight) = 0;   // head-tracking weight 0..1

    // Lines: the subtitle and the sound handle (0: none) of a voice name; false when the voice is
    // unknown (no text, no sound).
    virtual bool LookUpLine(const char* voice, olk::CWString& text, int& sound) = 0;
    virtual int GetSoundLength(int sound) = 0;   // ms; 0 or less when unknown
    // On the actor's own speech emitter; actor 0: the globe scene's own emitter.
    virtual void PlayVoice(int actor, int sound) = 0;
    virtual bool IsVoicePlaying(int sound) = 0;
    virtual void StopVoice(int sound) = 0;
    virtual bool HasGlobeScene() = 0;

    // Videos of tutorial topics on the globe scene's screen: false for an unknown topic.
    virtual bool StartVideo(const char* topic) = 0;
    virtual bool IsVideoPlaying() = 0;
    virtual void StopVideo() = 0;

    virtual float GetMusicVolume() = 0;
    virtual void SetMusicVolume(float volume) = 0;

    // The globe window's script mode.
    virtual void EnterScriptMode() = 0;
    virtual void LeaveScriptMode() = 0;

    // The strategic event whose configuration Event index is given: its name (empty when there
    // is none), whether it has been passed, and passing it with the events that follow it.
    virtual olk::CAString GetEventName(int eventIndex) = 0;
    virtual bool IsEventPassed(int eventIndex) = 0;
    virtual void PassEvent(int eventIndex) = 0;
    // The configuration Event index of a name, -1 when absent.
    virtual int FindEventIndex(const char* name) = 0;
    virtual void ShowMissionMessageNow(int missionId) = 0;
};

// The stage of the running application (see the header's paragraph). Without a game there are no
// actors, videos or strategic events.
class CScriptStage : public IScriptStage
{
public:
    explicit CScriptStage(CStratGame* game = nullptr);
    ~CScriptStage() override;
    CScriptStage(const CScriptStage&) = delete;
    CScriptStage& operator=(const CScriptStage&) = delete;

    uint32_t Now() const override;
    // The actors are the strategic game's (CStratGame::CreateActor and the services beside it);
    // the stage owns them under their handles until DeleteActor or its own end.
    int CreateActor(const char* name) override;
    void DeleteActor(int actor) override;
    void PlaceActor(int actor, const char* point, bool turn) override;
    void WalkActor(int actor, int mode, const char* point, const char* next) override;
    void UpdateActor(int actor) override;
    bool IsActorAnimating(int actor) override;
    bool IsActorIdle(int actor) override { return !IsActorAnimating(actor); }
    void StopActorAnimation(int actor) override;
    void PlayManipulation(int actor, int milliseconds) override;
    void PlayIdleAnimation(int actor, int index) override;
    void PlayActionAnimation(int actor, int index) override;
    void PlayTalkAnimation(int actor, int index) override;
    void PlayTalkGesture(int actor, uint32_t milliseconds) override;
    void StartTalking(int actor, const char* lookAt) override;
    void StopTalking(int actor) override;
    void LookAtCamera(int actor, float weight) override;
    CStratUnit* GetActor(int actor) const;   // null for 0 or a handle not (or no longer) given out

    bool LookUpLine(const char* voice, olk::CWString& text, int& sound) override;
    int GetSoundLength(int sound) override;
    void PlayVoice(int actor, int sound) override;
    bool IsVoicePlaying(int sound) override;
    void StopVoice(int sound) override;
    bool HasGlobeScene() override;

    // The video of a tutorial topic (by its name in the configuration database's tutorial list) is
    // the screen model VIDEO_FOLDER + name + ".txt"; it plays on the globe's video screen. False
    // for an unknown topic, a topic without that file, or without a built globe scene.
    static constexpr const char* VIDEO_FOLDER = "Strategic/Models/Laputa/Video/";
    bool StartVideo(const char* topic) override;
    bool IsVideoPlaying() override;
    void StopVideo() override;

    // The music engine whose volume the scenes lower (not owned; null: the volume stays 1).
    void SetMusicEngine(MusicEngine* music) { m_music = music; }
    float GetMusicVolume() override;
    void SetMusicVolume(float volume) override;   // fades to it

    // The strategic game's globeScriptMode, which the globe window follows.
    void EnterScriptMode() override;
    void LeaveScriptMode() override;

    olk::CAString GetEventName(int eventIndex) override;
    bool IsEventPassed(int eventIndex) override;
    void PassEvent(int eventIndex) override;
    int FindEventIndex(const char* name) override;
    void ShowMissionMessageNow(int missionId) override;

private:
    IAnimPlanner* Planner(int actor) const;

    CStratGame* m_game = nullptr;   // not owned
    std::map<int, std::unique_ptr<CStratUnit>> m_actors;
    int m_lastActor = 0;
    MusicEngine* m_music = nullptr;  // not owned
    int m_emitter = 0;              // the voices' emitter of the sound engine, made on first use
};
