// Record "Barracks": the soldiers of the strategic game, game state only. The unit list is a
// pointer array of whole "StratUnit" records; the squad writes the ids of its slots and the crew
// is a list of ids. A load deletes every soldier first and, only after a complete read with
// exactly the game-state mask, puts each soldier the squad names back into his slot by id.

#include "game/items/CInventory.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"

using namespace reckey;

void CBarracks::PrepareLoad()
{
    DeleteAllUnits();
}

int CBarracks::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    const bool loading = (flags & lsLoad) != 0;
    HeldStream held(recordStream, stream);
    RECORD_KEY(Open(flags, stream, "Barracks", fieldName));
    if (loading)
        PrepareLoad();
    // The squad names soldiers of this list: it always writes and reads the id form.
    squad.ownUnits = false;
    RECORD_KEY(Int(flags, stream, "activeUnitId", activeUnitId));
    RECORD_KEY(squad.LoadSave(flags, stream, "squad", mask));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "unitList", unitList, mask, true));
    RECORD_KEY(IntArray(flags, stream, "crew", crew, true));
    RECORD_KEY(Int(flags, stream, "currentTokenSquadId", currentTokenSquadId));
    RECORD_KEY(tokenSquads.LoadSave(flags, stream, "tokenSquadList", mask));
    RECORD_KEY(Close(flags, stream, "Barracks"));
    if (loading && mask == lsmState)
        RelinkSquad();
    return 0;
}
