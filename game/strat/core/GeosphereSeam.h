#pragma once

// What the strategic game asks of its globe model: the clock copy, the minute, hourly and new-game
// updates, the finish of missions, the Myrmecol preparation, the territory tables and the resource
// stocks with their upkeep and income. The globe model (CGeosphere) derives from this class; an
// operation here does nothing (stocks and amounts 0) where a test's globe keeps it. The strategic
// game owns its globe. Main thread only.

#include "game/shell/app/CGameLayer.h"
#include "game/shell/app/GameLayerSeams.h"

#include <cstdint>

class CMission;
class CSceneObject;
class Vector3;
class CBuildingTypes;
class GeoGameStructItems;
class TextPrinter;

class CGeosphereSeam : public CGameLayer
{
public:
    enum ResourceKind { HUMAN = 0, CYBORG = 1, PSIONIC = 2, RESOURCE_KINDS = 3 };

    void OnSuspend() override {}
    void OnResume() override {}
    // The globe's state as the record "Geosphere"; a globe without saved state of its own writes
    // and reads the record without fields.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask = -1) override
    {
        return LoadSaveEmptyRecord(flags, stream, "Geosphere", fieldName, passMask);
    }

    virtual void SetCurrentTime(int32_t time) { (void)time; }
    // The GUI time the globe's scenes start from (the end of a loading sequence back to the globe):
    // their timed effects run from it.
    virtual void SetStartTime(unsigned guiTime) { (void)guiTime; }
    // Research effects on the flying base: the greater range shown on the globe (at once in a built
    // scene; a scene built later shows it by itself), and the speed of its flights (radians per ms).
    virtual void ShowGreaterLaputaRange() {}
    virtual void SetLaputaSpeed(float speed) { (void)speed; }
    // The number of bases that finished buildings this minute.
    virtual int MinuteUpdate() { return 0; }
    virtual void HourlyUpdate() {}
    virtual void NewGameSetUp() {}
    virtual void PrepareMyrmecolPhase() {}
    virtual void BuildTerritoryTables() {}
    // A mission has ended; result 0 for one that expired.
    virtual void OnMissionFinished(CMission& mission, int result) { (void)mission, (void)result; }
    // The building types of the globe's configuration; null while none are kept.
    virtual CBuildingTypes* GetBuildingTypes() { return nullptr; }
    // The globe's structure store (areas, bases, tracks); null while there is none. The strategic
    // AI plays on its areas.
    virtual GeoGameStructItems* GetStructItems() { return nullptr; }

    // Body upkeep: stocks, hourly upkeep and hourly income by resource kind.
    virtual void RecomputeUpkeep() {}
    virtual int32_t GetStock(int kind) const { (void)kind; return 0; }
    virtual void SetStock(int kind, int32_t amount) { (void)kind, (void)amount; }
    virtual int32_t GetUpkeep(int kind) const { (void)kind; return 0; }
    virtual int32_t GetIncome(int kind) const { (void)kind; return 0; }
    // The upkeep-failure state: while on, research stands still.
    virtual void SetUpkeepFailure(bool on) { (void)on; }
    virtual bool IsUpkeepFailure() const { return false; }
    // The markers the strategic AI asks for: a mission candidate's at a globe point, a mission's
    // placed or refreshed.
    virtual void PlaceCandidateMarker(int origin, int point) { (void)origin, (void)point; }
    virtual void ShowMissionMarker(CMission& mission) { (void)mission; }
    virtual void RefreshMissionMarker(CMission& mission) { (void)mission; }

    // The scene the scripted actors stand in (the globe scene), null while it is not built; the
    // position and direction of one of its named points (false, outputs untouched, for an unknown
    // name or without the scene); the eye of its active camera (false without one).
    virtual CSceneObject* GetActorScene() { return nullptr; }
    virtual bool GetActorPoint(const char* name, Vector3& position, Vector3& direction) const
    {
        (void)name, (void)position, (void)direction;
        return false;
    }
    virtual bool GetActorCameraEye(Vector3& eye) const { (void)eye; return false; }

    // The scene the globe window shows (the Myrmecol scene in the Myrmecol phase, else the globe
    // scene); null while it is not built.
    virtual CSceneObject* GetShownScene() const { return nullptr; }
    // After that scene is drawn: the area debug display's labels over a window of the size; the
    // labels drawn.
    virtual int DrawAreaOverlay(const TextPrinter& printer, int windowWidth, int windowHeight) const
    {
        (void)printer, (void)windowWidth, (void)windowHeight;
        return 0;
    }
    // The video screen of the globe scene: shows the screen model file on it and plays it (false,
    // nothing shown, without a built scene or when the screen did not come up), whether it plays,
    // and its removal.
    virtual bool ShowGlobeVideo(const char* modelFile) { (void)modelFile; return false; }
    virtual bool IsGlobeVideoPlaying() const { return false; }
    virtual void RemoveGlobeVideo() {}
};
