// Records of what a unit casts on others: "AuraCaster" with the shared id counter and its list of
// "Effect" entries (id, infinite, ticks left; the effect's template is content of the item tables,
// not of the saved game), and "MindControler", which has no keys. Saved-game content only.

#include "game/records/tact/TactRecordKeys.h"
#include "game/units/auras/AuraCaster.h"
#include "game/units/unit/MindControler.h"

using namespace reckey;

int AuraCaster::Effect::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "Effect", fieldName));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(influencer.LoadSave(flags, stream, "influencer", mask & lsmState));
    RECORD_KEY(Bool(flags, stream, "infinite", infinite));
    RECORD_KEY(Int(flags, stream, "tickLeft", tickLeft));
    return Close(flags, stream, "Effect");
}

int AuraCaster::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(m_stream, stream);
    RECORD_KEY(Open(flags, stream, "AuraCaster", fieldName));
    RECORD_KEY(Int(flags, stream, "idCounter", idCounter));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "effects", effects, mask, true));
    return Close(flags, stream, "AuraCaster");
}

int MindControler::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(m_stream, stream);
    RECORD_KEY(Open(flags, stream, "MindControler", fieldName));
    return Close(flags, stream, "MindControler");
}
