// Records "CScannerWaves" ("waves") and "SScannerWave": the scan bubbles on screen when the game
// was saved, with their progress, centre and radius. Saved-game content only. A loaded wave whose
// life has no ticks, or whose centre or radius is no number, is dropped and reported; its progress
// is kept within its life. The models are made again by RebuildNodes once the scene is loaded.

#include "game/items/SVec3Saveable.h"
#include "game/records/tact/TactRecordKeys.h"
#include "game/units/combat/CScannerWaves.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>

using namespace reckey;

int SScannerWave::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SScannerWave", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "ticksLeft", ticksLeft));
        RECORD_KEY(Int(flags, stream, "ticksTotal", ticksTotal));
        SVec3Saveable point(pos);
        RECORD_KEY(point.LoadSave(flags | lsOpen | lsClose, stream, "pos", lsmState));
        pos = point;
        return Flt(flags, stream, "range", range);
    });
}

int CScannerWaves::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if ((flags & lsLoad) && (mask & lsmState))
        Clear();
    return StateRecord(
        flags, stream, "CScannerWaves", fieldName, mask,
        [&] { return LoadSaveRecordArrayField(flags, stream, "waves", m_waves, mask, true); },
        [&] {
            for (size_t i = 0; i < m_waves.size();) {
                SScannerWave& w = m_waves[i];
                const bool finite = std::isfinite(w.pos.x) && std::isfinite(w.pos.y) && std::isfinite(w.pos.z) &&
                                    std::isfinite(w.range);
                if (w.ticksTotal <= 0 || !finite) {
                    olk::CAssertReturnScope scope;
                    OLK_REPORT("saved scanner wave %d has a life of %d ticks or a figure that is no number: dropped\n",
                               int(i), w.ticksTotal);
                    m_waves.erase(m_waves.begin() + std::ptrdiff_t(i));
                    continue;
                }
                w.ticksLeft = std::clamp(w.ticksLeft, 0, w.ticksTotal);
                w.node = nullptr;
                w.expiry = 0;
                ++i;
            }
        });
}
