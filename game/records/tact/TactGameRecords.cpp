// The record "TactGame": the running mission of a save game. The managers come first, each in its
// slot, so that what follows (the event flags, the objectives with their unit ids, the placed items
// with their items) finds the units, squads, nodes and doors of the loaded mission; the holes are
// cut again only after the whole record was read. A load runs on the mission the loading built from
// the same map: it never builds a scene, and a save whose manager slots do not fit that mission
// fails (logged) instead of making managers of its own.

#include "game/tact/core/CTactGame.h"
#include "game/tact/core/TactUtils.h"

#include "game/items/SVec3Saveable.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/grids/CGroundMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/records/tact/TactRecordKeys.h"
#include "game/units/combat/CScannerWaves.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "olk/LogFacility.h"

#include <string>

using namespace reckey;

namespace {

// One hole as the record keeps it: its shape, the node-information id of the node cut and the
// point; the time and the maker are not kept.
struct HoleInfo
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        return StateRecord(flags, stream, "HoleInfo", fieldName, mask, [&] {
            RECORD_KEY(Int(flags, stream, "holeId", holeId));
            RECORD_KEY(Int(flags, stream, "streamNodeId", streamNodeId));
            return Vec3(flags, stream, "position", position);
        });
    }

    int32_t holeId = 0;
    int32_t streamNodeId = 0;
    Vector3 position;
};

// A manager's slot: "PTR" 1 and its record under the key, or "PTR" 0 for a missing one. A load
// reads into the manager the mission's loading made; a slot the mission has no manager for fails
// the load (a save of another kind of map), and "PTR" 0 keeps the mission's manager as it is.
template <class T>
int ManagerSlot(CTactGame& game, int slot, int flags, CMDSStream* stream, const char* key, int mask)
{
    T* manager = dynamic_cast<T*>(game.GetManager(slot));
    if (flags & lsLoad) {
        bool set = false;
        RECORD_KEY(mdsrec::ReadSlotHead(stream, set));
        if (!set) {
            if (manager)
                OLK_REPORT("TactGame: the save has no %s; the mission keeps its own\n", key);
            return MDS_OK;
        }
        if (!manager) {
            OLK_REPORT("TactGame: the save has a %s the loaded mission lacks\n", key);
            return MDS_ELEMENT_FAILED;
        }
        return manager->LoadSave(flags, stream, key, mask);
    }
    if (flags & lsSave)
        return SavePointerField(flags, stream, key, manager, mask);
    return MDS_NO_DIRECTION;
}

}   // namespace

int CTactGame::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & lsmState))
        return MDS_OK;
    if (!(flags & (lsLoad | lsSave)))
        return MDS_NO_DIRECTION;
    HeldStream held(m_recordStream, stream);
    const int mask = passMask;
    if (flags & lsSave) {
        RenewRandomSeed();
        // The units name the buildings they stand in as they stand now.
        if (auto* nodes = dynamic_cast<CNodesInfoMng*>(GetManager(TMS_NODES_INFO)))
            nodes->FindUnitBuildings();
    }
    if (flags & lsLoad) {
        RecreateManagers();
        ResetPlayState();
    }
    RECORD_KEY(Open(flags, stream, "TactGame", fieldName));

    RECORD_KEY(ManagerSlot<CGroundMng>(*this, TMS_GROUND, flags, stream, "GroundMng", mask));
    RECORD_KEY(ManagerSlot<CUnitMng>(*this, TMS_UNIT, flags, stream, "UnitMng", mask));
    RECORD_KEY(ManagerSlot<CProjectileMng>(*this, TMS_PROJECTILE, flags, stream, "ProjectileMng", mask));
    RECORD_KEY(ManagerSlot<CPathMng>(*this, TMS_PATH, flags, stream, "PathMng", mask));
    RECORD_KEY(ManagerSlot<CPlatformMng>(*this, TMS_PLATFORM, flags, stream, "PlatformMng", mask));
    RECORD_KEY(ManagerSlot<CCameraMng>(*this, TMS_CAMERA, flags, stream, "CameraMng", mask));
    RECORD_KEY(ManagerSlot<CAreaMng>(*this, TMS_AREA, flags, stream, "AreaMng", mask));
    RECORD_KEY(ManagerSlot<CSquadMng>(*this, TMS_SQUAD, flags, stream, "SquadMng", mask));
    RECORD_KEY(ManagerSlot<CNodesInfoMng>(*this, TMS_NODES_INFO, flags, stream, "NodesInfoMng", mask));
    RECORD_KEY(ManagerSlot<CDoorMng>(*this, TMS_DOOR, flags, stream, "DoorMng", mask));
    RECORD_KEY(m_tactEventList.LoadSave(flags, stream, "tactEventList", mask));
    RECORD_KEY(CScannerWaves::Instance().LoadSave(flags | lsOpen | lsClose, stream, "CScannerWaves::instance",
                                                  lsmState));

    std::vector<HoleInfo> holes;
    if (flags & lsSave)
        for (const SHoleRecord& h : m_holes) {
            HoleInfo info;
            info.holeId = h.shape;
            info.streamNodeId = h.nodeId;
            info.position = Vector3(h.x, h.y, h.z);
            holes.push_back(info);
        }
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "makedHoles", holes, mask, true));
    if (flags & lsLoad) {
        m_holes.clear();
        for (const HoleInfo& info : holes) {
            SHoleRecord h;
            h.shape = info.holeId;
            h.nodeId = info.streamNodeId;
            h.x = info.position.x;
            h.y = info.position.y;
            h.z = info.position.z;
            m_holes.push_back(h);
        }
    }

    int32_t randSeed = m_randSeed;
    RECORD_KEY(Int(flags, stream, "randSeed", randSeed));
    RECORD_KEY(m_logger.LoadSave(flags | lsOpen | lsClose, stream, "logger", mask));
    int32_t gameTick = m_gameTick, before = m_gameSpeedBeforePause, current = m_currentGameSpeed;
    float tickRatio = m_tickRatio;
    RECORD_KEY(Int(flags, stream, "gameTick", gameTick));
    RECORD_KEY(Int(flags, stream, "gameSpeedBeforePause", before));
    RECORD_KEY(Int(flags, stream, "currentGameSpeed", current));
    RECORD_KEY(Flt(flags, stream, "tickRatio", tickRatio));
    if (flags & lsLoad) {
        // Outside data: a speed the clock does not have is taken as normal speed, a fraction of a
        // step outside [0, 1) as none, a negative tick as the start.
        if (before < 1 || before > 3) {
            OLK_REPORT("TactGame: saved speed before the pause %d; normal speed taken\n", before);
            before = 2;
        }
        if (current < 0 || current > 3) {
            OLK_REPORT("TactGame: saved game speed %d; the game is paused\n", current);
            current = 0;
        }
        if (!(tickRatio >= 0.0f && tickRatio < 1.0f))
            tickRatio = 0.0f;
        if (gameTick < 0)
            gameTick = 0;
        RestoreClock(gameTick, before, current, tickRatio, randSeed);
    }
    RECORD_KEY(Bool(flags, stream, "nextMissionPhase", m_nextMissionPhase));
    RECORD_KEY(m_objectives.LoadSave(flags | lsOpen | lsClose, stream, "missionObjectives", mask));
    RECORD_KEY(Bool(flags, stream, "endOfMission", m_endOfMission));
    RECORD_KEY(m_influenceAreaSolver.LoadSave(flags | lsOpen | lsClose, stream, "influenceAreaSolver", mask));
    RECORD_KEY(m_viewManager.LoadSave(flags | lsOpen | lsClose, stream, "viewManager", mask));
    RECORD_KEY(LoadSavePlacedItems(flags | lsOpen | lsClose, stream, mask));
    olk::CAString title(Utf16ToUtf8(m_eventTitles).c_str());
    RECORD_KEY(SimpleStr(flags, stream, "eventTitles", title));
    if (flags & lsLoad)
        m_eventTitles = Utf8ToUtf16(title.c_str());
    RECORD_KEY(Bool(flags, stream, "showTitles", m_showTitles));
    RECORD_KEY(Int(flags, stream, "playerEntryAreaId", m_playerEntryAreaId));
    RECORD_KEY(Bool(flags, stream, "missionStartEventChecked", m_missionStartEventChecked));

    if (flags & lsLoad)
        FinishLoad();
    return Close(flags, stream, "TactGame");
}
