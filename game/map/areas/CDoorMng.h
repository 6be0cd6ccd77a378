#pragma once

// Doors of the mission scene and teleports. A door is a door piece of the node information (its
// first child the open model, its second the closed one) with the fields of its area; the manager
// keeps one record per door piece in tree order (the index is the door's identity), shows the
// model that fits the state, answers which door lies on a field or under a footprint, plays the
// automatic doors' sounds and resolves teleports between two areas of one component. Invalid
// door indices do nothing and answer false, 0 or -1. Main thread.

#include "animation/velk/SFieldId.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/scene/CSoundEffect.h"
#include "game/tact/core/CTactMngBase.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/CAString.h"

#include <memory>
#include <string>
#include <vector>

class CAreaMng;
class CMDSStream;
class CNodeInfoDoor;
class CNodesInfoMng;
class CPlatformMng;
class CSceneObject;
class SceneNode;

class CDoor
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* stream = nullptr;
    std::vector<SFieldId> doorFieldsId;
    bool open = true;
    CNodeInfoDoor* piece = nullptr;   // the tree's
    CSceneObject* scene = nullptr;
};

// What the door search at a field answers: three texts (empty: the doors carry no names of their
// own) and the door's index, -1 when no door covers the field.
struct SDoorAtRecord
{
    olk::CAString texts[3];
    int32_t door = -1;
};

struct STeleportInfo
{
    olk::CAString sourceUseName;
    olk::CAString targetUseName;
    int sourceArea = -1;
    olk::CAString componentName;
    Vector3 point;
};

class CDoorMng : public CTactMngBase, public IDoorFields
{
public:
    static constexpr const char* OPEN_SOUND = "Share/Sound/Wavs/FX/door_auto_open.wav";
    static constexpr const char* CLOSE_SOUND = "Share/Sound/Wavs/FX/door_auto_close.wav";
    static constexpr float NEAR_DISTANCE = 60.0f;

    explicit CDoorMng(CTactGame* game);
    CDoorMng();
    ~CDoorMng() override;
    CDoorMng(const CDoorMng&) = delete;
    CDoorMng& operator=(const CDoorMng&) = delete;

    // The managers the doors use (the game's by default).
    void SetServices(CSceneObject* scene, CNodesInfoMng* nodes, CAreaMng* areas, CPlatformMng* platforms);

    void BuildDoors();
    void ClearDoors() { m_doors.clear(); }
    // Links the n-th loaded door to the n-th door piece and shows it; fields outside the map are
    // dropped first.
    void OnLoaded();
    void ApplyAll();
    void Apply(int index);
    bool Open(int index);
    bool Close(int index);
    void Toggle(int index);
    bool IsOpen(int index) const override;
    int GetDoorCount() const override { return int(m_doors.size()); }
    CDoor* GetDoor(int index) const { return IsValid(index) ? m_doors[size_t(index)].get() : nullptr; }

    int FindDoorByField(const SFieldId& field) const;
    // The record of the door that covers the field; false (the index -1) when none does.
    bool GetDoorAt(SDoorAtRecord& record, const SFieldId& field) const;
    int FindDoorByNode(SceneNode* node) const;
    bool GetDoorFields(int index, std::vector<SFieldId>& list) const override;
    Vector3 GetDoorCentre(int index) const;
    float DistanceToDoor(const SFieldId& field, int footprintClass, int index) const;
    bool IsNearDoor(const SFieldId& field, int footprintClass, int index) const;
    bool FootprintTouchesDoor(const SFieldId& field, int footprintClass, int index) const;
    bool CollectDoorsOnFootprint(const SFieldId& field, int footprintClass, std::vector<int>& list) const;
    // The search cells of every field of a closed door, widened by the footprint, get cost 0, so
    // that a path search does not pass.
    void BlockClosedDoors(int footprintClass) const;
    void PlayDoorSound(int index, bool opening);

    bool SetupTeleport(STeleportInfo& info, const SFieldId& field);
    bool Teleport(STeleportInfo& info, SFieldId& field);

    void DrawDebug() const;
    int GetMemorySize() const { return int(sizeof(*this)); }
    std::string GetMemoryReport(int indent) const;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;

    // "DoorMng": "Doors", a pointer array of "Door" records.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* stream = nullptr;

private:
    bool IsValid(int index) const { return index >= 0 && index < int(m_doors.size()); }
    // The managers the doors use that were not there when this one was made, taken from the game.
    void TakeGameLinks();
    void CollectPieces(std::vector<CNodeInfoDoor*>& pieces) const;
    Vector3 FieldCentre(const SFieldId& field) const;

    std::vector<std::unique_ptr<CDoor>> m_doors;
    CSoundEffect m_openSound;
    CSoundEffect m_closeSound;
    CSceneObject* m_scene = nullptr;
    CNodesInfoMng* m_nodes = nullptr;
    CAreaMng* m_areas = nullptr;
    CPlatformMng* m_platforms = nullptr;
};
