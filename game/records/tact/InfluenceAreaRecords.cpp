// Records "CInfluenceAreaSolver" and "SEffect": the ground areas of fire, acid and smoke with their
// remaining ticks; the field and the point of an area are nested as saved-game content whatever the
// caller's mask. Particles and sounds are not saved; a load makes them again. A saved area of an
// unknown kind is dropped and a lifetime of 0 or less becomes 1, each logged.

#include "game/items/SVec3Saveable.h"
#include "game/records/strat/RecordKeys.h"
#include "game/units/sight/CInfluenceAreaSolver.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <limits>

using namespace reckey;

namespace {

template <class... Args>
void Note(const char* format, Args... args)
{
    olk::CAssertReturnScope scope;
    OLK_REPORT(format, args...);
}

} // namespace

int SEffect::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SEffect", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Int(flags, stream, "(int&)effect", effect));
        RECORD_KEY(Int(flags, stream, "(int&)detection", detection));
        RECORD_KEY(Bool(flags, stream, "isAcid", isAcid));
        RECORD_KEY(field.LoadSave(flags, stream, "field", lsmState));
        SVec3Saveable point(position);
        RECORD_KEY(point.LoadSave(flags, stream, "position", lsmState));
        position = point;
        RECORD_KEY(Flt(flags, stream, "radius", radius));
        RECORD_KEY(Bool(flags, stream, "fragment", fragment));
        RECORD_KEY(Int(flags, stream, "tickCount", tickCount));
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        RECORD_KEY(Flt(flags, stream, "permDamage", permDamage));
        RECORD_KEY(Flt(flags, stream, "tempDamage", tempDamage));
        return Flt(flags, stream, "stunDamage", stunDamage);
    });
}

int CInfluenceAreaSolver::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (flags & lsLoad)
        RemoveAll();
    RECORD_KEY(Open(flags, stream, "CInfluenceAreaSolver", fieldName));
    RECORD_KEY(Int(flags, stream, "idData", idData));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "effects", effects, mask, true));
    RECORD_KEY(Close(flags, stream, "CInfluenceAreaSolver"));
    if (!(flags & lsLoad))
        return 0;
    for (size_t i = 0; i < effects.size();) {
        SEffect& e = effects[i];
        if (e.effect != SEffect::BURNING && e.effect != SEffect::BLINDED && e.effect != SEffect::CLOAKED) {
            Note("Influence area %d of unknown kind %d is dropped", e.id, e.effect);
            effects.erase(effects.begin() + long(i));
            continue;
        }
        if (e.tickCount <= 0) {
            Note("Influence area %d: lifetime %d becomes 1", e.id, e.tickCount);
            e.tickCount = 1;
        }
        // A later area must not take an id already in use.
        if (e.id < std::numeric_limits<int>::max())
            idData = std::max(idData, e.id + 1);
        ++i;
    }
    RecreateVisuals();
    return 0;
}
