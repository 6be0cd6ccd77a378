// Record "StratGame", the root of the strategic half of a save game: the clock fields, then every
// part of the strategic layer under its key, in a fixed order. A save game holds the state content
// (mask 2) and never the speed step, which only the configuration content carries. A load runs the
// strategic game's pre-load step first and its post-load step only when every key was read; the
// first failing key ends the record with its code.

#include "game/globe/world/SpaceShip.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/GeosphereSeam.h"

using namespace reckey;

namespace {

// The fixed slots of the parts the strategic game creates with itself: "PTR" 1 loads the part in
// place and any other value leaves it as it is; a part the game lacks fails an element that the
// save holds.
template <class T>
int FixedSlot(int flags, CMDSStream* stream, const char* key, T* object, int mask)
{
    if (!(flags & lsLoad))
        return SavePointerField(flags, stream, key, object, mask);
    bool set = false;
    RECORD_KEY(mdsrec::ReadSlotHead(stream, set));
    if (!set)
        return MDS_OK;
    return object ? object->LoadSave(flags, stream, key, mask) : MDS_ELEMENT_FAILED;
}

}   // namespace

int CStratGame::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    const bool loading = (flags & lsLoad) != 0;
    if (!loading && !(flags & lsSave))
        return MDS_NO_DIRECTION;
    if (loading)
        PrepareLoad(passMask);
    RECORD_KEY(Open(flags, stream, "StratGame", fieldName));
    if (passMask & lsmState) {
        RECORD_KEY(Int(flags, stream, "lastGameSimShortTick", lastGameSimShortTick));
        RECORD_KEY(Int(flags, stream, "lastGameSimTick", lastGameSimTick));
        RECORD_KEY(time.LoadSave(flags, stream, "time", passMask));
        RECORD_KEY(FixedSlot(flags, stream, "geosphere", geosphere.get(), passMask));
        RECORD_KEY(store.LoadSave(flags, stream, "store", passMask));
        RECORD_KEY(spaceShip.LoadSave(flags, stream, "spaceShip", passMask));
        RECORD_KEY(FixedSlot(flags, stream, "research", research.get(), passMask));
        RECORD_KEY(barracks.LoadSave(flags, stream, "barracks", passMask));
        RECORD_KEY(equipment.LoadSave(flags, stream, "equipment", passMask));
        RECORD_KEY(diplomacy.LoadSave(flags, stream, "diplomacy", passMask));
        RECORD_KEY(stratEventList.LoadSave(flags, stream, "stratEventList", passMask));
        RECORD_KEY(FixedSlot(flags, stream, "eventScriptManager", eventScriptManager.get(), passMask));
        RECORD_KEY(Bool(flags, stream, "myrmecolPhase", myrmecolPhase));
        RECORD_KEY(Bool(flags, stream, "spaceshipConstructionWndEnabled", spaceshipConstructionWndEnabled));
        RECORD_KEY(Bool(flags, stream, "moonMissionEnabled", moonMissionEnabled));
        RECORD_KEY(LoadSaveSimpleTypeField(flags, stream, "myrmecolArrivalTime", &myrmecolArrivalTime));
        RECORD_KEY(Int(flags, stream, "wasFirstPsionicMission", wasFirstPsionicMission));
        RECORD_KEY(Int(flags, stream, "wasFirstCyborgMission", wasFirstCyborgMission));
        RECORD_KEY(Int(flags, stream, "wasFirstAttackMission", wasFirstAttackMission));
        RECORD_KEY(Int(flags, stream, "wasFirstNormalMission", wasFirstNormalMission));
        RECORD_KEY(Int(flags, stream, "wasFirstCultistMission", wasFirstCultistMission));
        RECORD_KEY(Int(flags, stream, "wasCultistsMentionWargots", wasCultistsMentionWargots));
        RECORD_KEY(missionManager.LoadSave(flags, stream, "missionManager", passMask));
        RECORD_KEY(gamePhaseManager.LoadSave(flags, stream, "gamePhaseManager", passMask));
        RECORD_KEY(LoadSavePointerField(flags, stream, "logger", logger, passMask));
        RECORD_KEY(strategicAI.LoadSave(flags, stream, "strategicAI", passMask));
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "dialogMessagesQueue", dialogMessagesQueue, passMask, true));
    }
    if (passMask & lsmTemplate)
        RECORD_KEY(Int(flags, stream, "gameSpeedStep", gameSpeedStep));
    if (loading) {
        // The globe keeps its own copy of the clock, and its flying base the speed research gave it.
        if (passMask & lsmState) {
            geosphere->SetCurrentTime(time.time);
            if (research && research->IsEffectResearched(CResearch::EFFECT_GREATER_LAPUTA_SPEED))
                SetLaputaSpeed(CResearch::GREATER_LAPUTA_SPEED);
        }
        FinishLoad(passMask);
    }
    return Close(flags, stream, "StratGame");
}

void CStratGame::CreateSaveParts()
{
    spaceShip.Create(this);
    equipment.store = &store;
    equipment.barracks = &barracks;
    equipment.spaceShip = &spaceShip;
}
