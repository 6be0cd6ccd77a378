#pragma once

// The running game's side of the cutscenes: actors are the mission's units (found by the Actor
// record their soldier acts, or made for the record), animated by their soldier's scripted and head
// planners while a scene holds them, placed on the entry marker's cells, heard on their speech
// emitter and shown by the mission's camera. Units are named by their id in the unit manager, which
// is looked up anew on every call: a mission whose units are gone answers "none".
//
// The actors' bodies run on the scene's clock (the window's milliseconds, the same the scene's lines
// are timed by), so that they move and talk also while the mission's clock is paused. When a scene
// gives an actor back its body is reset and the unit's own planner takes it again on the mission's
// clock. Main thread only.

#include "game/tact/story/CCutscenePerformer.h"

#include <cstdint>
#include <vector>

class CStratUnit;
class CTactGame;
class CTactUnit;
class CUnitMng;
class CPlatformMng;

class CGameCutsceneSeam : public CCutsceneSeam
{
public:
    explicit CGameCutsceneSeam(CTactGame& game);
    ~CGameCutsceneSeam() override;
    CGameCutsceneSeam(const CGameCutsceneSeam&) = delete;
    CGameCutsceneSeam& operator=(const CGameCutsceneSeam&) = delete;

    int FindOrCreateActor(const char* name) override;
    void ReleaseActor(int unit) override;
    bool PlaceMark(int unit) override;
    bool GetEntryGrid(int unit, SCutsceneGrid& grid) override;
    bool PlaceOnCell(int unit, const SCutsceneGrid& grid, int row, int column) override;
    bool GetActorView(int unit, Vector3& position, Vector3& direction) override;
    void ShowOnlyActorMarkers() override;
    void RefreshActorModel(int unit) override;
    void RefreshUnitVisibility() override;
    int PlaySpeech(int unit, int sound) override;
    bool IsSoundPlaying(int sound) override;
    void StopSound(int sound) override;
    int GetSoundLength(int sound) override;
    void BeginTalk(int unit, uint32_t now, uint32_t duration) override;
    void EndTalk(int unit, uint32_t now) override;
    bool IsAnimating(int unit, uint32_t now) override;
    void SetLookWeight(int unit, float weight) override;
    void ResetLook(int unit) override;
    void PoseActor(int unit, const Vector3& point, const Vector3& direction, bool refreshNodes,
                   bool updateAnimation) override;
    float GetMusicVolume() override;
    void SetMusicVolume(float volume) override;
    void ShowPointer(bool shown) override;

    // The units a scene holds now (ids).
    const std::vector<int>& GetActors() const { return m_actors; }
    // The scene's clock: the latest time a scene step was run at.
    uint32_t Now() const;

private:
    CUnitMng* Units() const;
    CPlatformMng* Platforms() const;
    CTactUnit* Unit(int id) const;
    CStratUnit* Soldier(int id) const;
    // The unit's soldier made ready to act: its body in the main scene, its head, the scripted
    // planner in charge with ground snapping, the animated face shown.
    void TakeActor(CTactUnit& unit);
    void NoteTime(uint32_t now);
    bool IsActorRecordNamed(const CTactUnit& unit, const char* name) const;

    CTactGame& m_game;
    std::vector<int> m_actors;
    uint32_t m_lastNow = 0;
    bool m_pointerHidden = false;
};
