// Records "CSquadMng", "CTactSquad", "SUnitDefinition", "SquadAI" with its state block "GT" and
// its node memory "SNI": the squads of a tactical save with their unit definitions, unit ids,
// side, control and squad AI. Nodes, passages and units are saved as ids (-1 none); the squad AIs
// turn them back into pointers after the whole tactical game was read (SquadAI::ResolveAfterLoad).
// The node memory holds one entry per node of the scene's node tree, so a save of a scene with
// another number of nodes fails (-9). Placement data is not saved.

#include "game/records/strat/RecordKeys.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/SquadAI.h"
#include "game/map/paths/CNavGraphMng.h"
#include "olk/LogFacility.h"

using namespace reckey;

int SUnitDefinition::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SUnitDefinition", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "race", race));
        RECORD_KEY(Int(flags, stream, "subRace", subRace));
        RECORD_KEY(Str(flags, stream, "inventoryFileName", inventoryFileName));
        RECORD_KEY(Str(flags, stream, "unitName", unitName));
        RECORD_KEY(Int(flags, stream, "aiType", aiType));
        RECORD_KEY(Int(flags, stream, "stratUnitId", stratUnitId));
        RECORD_KEY(Int(flags, stream, "slotId", slotId));
        RECORD_KEY(Int(flags, stream, "tactUnitId", tactUnitId));
        RECORD_KEY(Str(flags, stream, "unitTypeName", unitTypeName));
        return Int(flags, stream, "gamePhase", gamePhase);
    });
}

int SNI::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SNI", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "lastVisited", lastVisited));
        RECORD_KEY(Int(flags, stream, "lastFailedToVisit", lastFailedToVisit));
        return Int(flags, stream, "lastSteppedOn", lastSteppedOn);
    });
}

namespace {

// The generic part of a squad AI's state block.
int GenericTaskRecord(int flags, CMDSStream* stream, const char* fieldName, int mask, SSquadTask& task)
{
    return StateRecord(flags, stream, "GT", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "Changed", task.changed));
        RECORD_KEY(Bool(flags, stream, "Finished", task.finished));
        RECORD_KEY(Int(flags, stream, "MaxFailurePoints", task.maxFailurePoints));
        RECORD_KEY(Int(flags, stream, "FailurePoints", task.failurePoints));
        return Int(flags, stream, "HypFailurePoints", task.hypFailurePoints);
    });
}

// The number of nodes of the node tree the squad's manager runs on; 0 without one.
int NodeCount(CTactSquad* squad)
{
    const CNavGraphMng* graph = squad && squad->GetManager() ? squad->GetManager()->GetNavGraph() : nullptr;
    return graph ? int(graph->GetNodes().size()) : 0;
}

}   // namespace

int SquadAI::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (!(flags & lsLoad) && (flags & lsSave))
        PrepareSave();
    RECORD_KEY(Open(flags, stream, "SquadAI", fieldName));
    RECORD_KEY(Int(flags, stream, "Role", Role));
    RECORD_KEY(Int(flags, stream, "AssignedNode", m_savedAssignedNode));
    RECORD_KEY(Int(flags, stream, "AssignedUnit", m_savedAssignedUnit));
    RECORD_KEY(Bool(flags, stream, "Intialized", Intialized));
    RECORD_KEY(Int(flags, stream, "AlertLevel", AlertLevel));
    RECORD_KEY(Int(flags, stream, "ActNode", m_savedActNode));
    RECORD_KEY(Int(flags, stream, "ActPassage", m_savedActPassage));
    RECORD_KEY(Int(flags, stream, "AlertLevelChangeTime", AlertLevelChangeTime));
    RECORD_KEY(Int(flags, stream, "NodeToGo", m_savedNodeToGo));
    RECORD_KEY(Flt(flags, stream, "WinRatio", WinRatio));
    RECORD_KEY(Bool(flags, stream, "Retreating", Retreating));
    RECORD_KEY(GenericTaskRecord(flags, stream, "ST_Generic", mask, task));
    RECORD_KEY(Int(flags, stream, "ST_Type", task.type));
    RECORD_KEY(Int(flags, stream, "ST_Wait", task.wait));
    RECORD_KEY(Int(flags, stream, "ST_TargetNode", m_savedTargetNode));
    RECORD_KEY(Int(flags, stream, "ST_TargetPassage", m_savedTargetPassage));
    RECORD_KEY(task.targetField.LoadSave(flags, stream, "ST_TargetField", mask));
    RECORD_KEY(Int(flags, stream, "ST_TargetUnit", m_savedTargetUnit));
    // One entry per node of the tree at the time of the call. An AI made before the tree had its
    // nodes gets entries for them first (never visited; the node links follow after the load).
    const int nodes = NodeCount(m_squad);
    if (int(NodeInfos.size()) != nodes)
        NodeInfos.resize(size_t(nodes));
    RECORD_KEY(LoadSaveFixedRecordArrayField(flags, stream, "NodeInfos", NodeInfos.data(), mask, nodes));
    RECORD_KEY(Close(flags, stream, "SquadAI"));
    if (flags & lsLoad) {
        // Pointers come back in ResolveAfterLoad; until then none is held.
        ActNode = nullptr;
        ActPassage = nullptr;
        AssignedNode = nullptr;
        AssignedUnit = nullptr;
        NodeToGo = nullptr;
        task.targetNode = nullptr;
        task.targetPassage = nullptr;
        task.targetUnit = nullptr;
        for (SNI& info : NodeInfos)
            info.node = nullptr;
    }
    return 0;
}

int CTactSquad::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CTactSquad", fieldName, mask, [&] {
        RECORD_KEY(Str(flags, stream, "debugName", debugName));
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "unitDefinitions", unitDefinitions, mask, true));
        RECORD_KEY(IntArray(flags, stream, "unitIds", unitIds, true));
        RECORD_KEY(Int(flags, stream, "side", side));
        RECORD_KEY(Bool(flags, stream, "civilists", civilists));
        RECORD_KEY(Bool(flags, stream, "cooperating", cooperating));
        RECORD_KEY(Bool(flags, stream, "playerControlled", playerControlled));
        RECORD_KEY(Bool(flags, stream, "aiControlled", aiControlled));
        RECORD_KEY(Int(flags, stream, "tutorialFor2ndPhase", tutorialFor2ndPhase));
        // A squad always has its AI to write or to read into.
        if (!AI)
            AI = std::make_unique<SquadAI>(this);
        if (flags & lsLoad)
            return LoadPointerField(flags, stream, "AI", AI, mask, [&] { return std::make_unique<SquadAI>(this); });
        return SavePointerField(flags, stream, "AI", AI.get(), mask);
    });
}

namespace {

// The pointer array "squadList" read with squads made on their manager, so that each new squad's
// AI has its node memory for the manager's node tree before its record is read.
int LoadSquadList(int flags, CMDSStream* stream, int mask, CSquadMng& manager)
{
    std::vector<std::unique_ptr<CTactSquad>>& squadList = manager.squadList;
    Loader* reader = mdsrec::ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    RECORD_KEY(mdsrec::ReadContainerHead(*reader, "squadList", "PARRAY"));
    int count = 0;
    RECORD_KEY(mdsrec::ReadElementCount(stream, mdsrec::MIN_SLOT_BYTES, count));
    squadList.clear();
    for (int k = 0; k < count; ++k) {
        std::unique_ptr<CTactSquad> squad;
        if (LoadPointerField(flags, stream, "", squad, mask, [&] { return std::make_unique<CTactSquad>(&manager); }) != 0)
            return MDS_ELEMENT_FAILED;
        squadList.push_back(std::move(squad));
    }
    return mdsrec::ReadContainerCloser(stream, "squadList");
}

}   // namespace

int CSquadMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (flags & lsLoad)
        DeleteAll();
    RECORD_KEY(Open(flags, stream, "CSquadMng", fieldName));
    if (flags & lsLoad)
        RECORD_KEY(LoadSquadList(flags, stream, mask, *this));
    else
        RECORD_KEY(LoadSavePointerArrayField(flags, stream, "squadList", squadList, mask, true));
    RECORD_KEY(Int(flags, stream, "playerSquadIndex", playerSquadIndex));
    RECORD_KEY(Close(flags, stream, "CSquadMng"));
    if (flags & lsLoad) {
        // A squad's index is its identity: an empty entry keeps its place as an empty squad. The
        // game runs every squad's AI, so a squad whose slot was read empty gets a new one.
        for (auto& squad : squadList)
            if (!squad)
                squad = std::make_unique<CTactSquad>(this);
        for (auto& squad : squadList)
            if (!squad->AI) {
                OLK_REPORT("saved squad \"%s\" has no AI; it gets a new one\n", squad->debugName.c_str());
                squad->AI = std::make_unique<SquadAI>(squad.get());
            }
        for (int i = 0; i < int(squadList.size()); ++i)
            squadList[size_t(i)]->Bind(this, i);
        RepairAfterLoad();
    }
    return 0;
}
