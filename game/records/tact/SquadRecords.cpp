// Records "CSquadMng", "CTactSquad", "SUnitDefinition" and "SquadAI": the squads of a tactical
// save with their unit definitions, unit ids, side, control and squad AI. Nodes, passages and
// units are saved as ids (-1 none); the squad manager turns them back into pointers once the
// navigation graph exists (CSquadMng::FixUpAfterLoad). Placement data is not saved.

#include "game/records/strat/RecordKeys.h"
#include "game/units/CSquadMng.h"
#include "game/units/SquadAI.h"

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

int SNodeVisitInfo::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "NodeInfo", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "lastVisited", lastVisited));
        RECORD_KEY(Int(flags, stream, "lastFailedToVisit", lastFailedToVisit));
        return Int(flags, stream, "lastSteppedOn", lastSteppedOn);
    });
}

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
    RECORD_KEY(Open(flags, stream, "ST_Generic", "ST_Generic"));
    RECORD_KEY(Bool(flags, stream, "Changed", task.changed));
    RECORD_KEY(Bool(flags, stream, "Finished", task.finished));
    RECORD_KEY(Int(flags, stream, "MaxFailurePoints", task.maxFailurePoints));
    RECORD_KEY(Int(flags, stream, "FailurePoints", task.failurePoints));
    RECORD_KEY(Int(flags, stream, "HypFailurePoints", task.hypFailurePoints));
    RECORD_KEY(Close(flags, stream, "ST_Generic"));
    RECORD_KEY(Int(flags, stream, "ST_Type", task.type));
    RECORD_KEY(Int(flags, stream, "ST_Wait", task.wait));
    RECORD_KEY(Int(flags, stream, "ST_TargetNode", m_savedTargetNode));
    RECORD_KEY(Int(flags, stream, "ST_TargetPassage", m_savedTargetPassage));
    RECORD_KEY(task.targetField.LoadSave(flags, stream, "ST_TargetField", mask));
    RECORD_KEY(Int(flags, stream, "ST_TargetUnit", m_savedTargetUnit));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "NodeInfos", NodeInfos, mask, true));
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
        for (SNodeVisitInfo& info : NodeInfos)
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
        if (!AI)
            AI = std::make_unique<SquadAI>(this);
        return AI->LoadSave(flags, stream, "AI", mask);
    });
}

int CSquadMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (flags & lsLoad)
        DeleteAll();
    RECORD_KEY(Open(flags, stream, "CSquadMng", fieldName));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "squadList", squadList, mask, true));
    RECORD_KEY(Int(flags, stream, "playerSquadIndex", playerSquadIndex));
    RECORD_KEY(Close(flags, stream, "CSquadMng"));
    if (flags & lsLoad) {
        // A squad's index is its identity: an empty entry keeps its place as an empty squad.
        for (auto& squad : squadList)
            if (!squad)
                squad = std::make_unique<CTactSquad>(this);
        for (int i = 0; i < int(squadList.size()); ++i)
            squadList[size_t(i)]->Bind(this, i);
        RepairAfterLoad();
    }
    return 0;
}
