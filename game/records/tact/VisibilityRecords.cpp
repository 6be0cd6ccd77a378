// Records of perception: "CVisibilityManager" with its "SModeTable"s ("SSeenByUnit",
// "SSeenByGroup") and the view manager "CViewManager". Saved-game content only; the nested tables,
// field and points are read as saved-game content whatever the caller's mask. A load reads the
// tables as they stand (seven mode tables: a save with another count is padded with empty tables
// or cut, reported); the unit's fix-up after the load fits them to the mission's units.

#include "game/items/SVec3Saveable.h"
#include "game/records/tact/TactRecordKeys.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"
#include "olk/LogFacility.h"

using namespace reckey;

// Reads and writes perception state through one key sequence per record, so the load and save
// layouts cannot drift apart. A visibility manager nests its mode tables and one further
// line-of-sight table, and each table nests per-unit, per-squad and per-side sightings. Loading
// checks only what needs no knowledge of the mission: table counts, marker type and view mode.
// Whatever depends on the number of units waits for FitTablesAfterLoad, which CUnitMng::AfterLoad
// runs once the whole unit list has been read.
int SSeenByUnit::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "SSeenByUnit", fieldName));
    RECORD_KEY(Int(flags, stream, "fromTick.i", fromTick));
    RECORD_KEY(Int(flags, stream, "lastSeen.i", lastSeen));
    RECORD_KEY(Bool(flags, stream, "visible", visible));
    return Close(flags, stream, "SSeenByUnit");
}

// byUnit is taken as read here, since the number of units is not settled while units are still
// loading; FitTablesAfterLoad checks its range.
int SSeenByGroup::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "SSeenByGroup", fieldName));
    RECORD_KEY(Bool(flags, stream, "visible", visible));
    RECORD_KEY(Int(flags, stream, "byUnit", byUnit));
    RECORD_KEY(Int(flags, stream, "fromTick.i", fromTick));
    RECORD_KEY(Int(flags, stream, "lastSeen.i", lastSeen));
    return Close(flags, stream, "SSeenByGroup");
}

int SModeTable::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "SModeTable", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "seenByUnits", seenByUnits, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "seenBySquads", seenBySquads, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "seenBySides", seenBySides, mask, true));
    // The side list has a fixed length, so it can be corrected at once. The unit and squad lists
    // depend on the mission and keep their saved length for now.
    if ((flags & lsLoad) && seenBySides.size() != size_t(SIDES)) {
        OLK_REPORT("saved mode table with %d sides\n", int(seenBySides.size()));
        seenBySides.resize(size_t(SIDES));
    }
    return Close(flags, stream, "SModeTable");
}

int CVisibilityManager::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "CVisibilityManager", fieldName));
    // Runs before the first key is read, so it has happened even when a later key fails the load.
    if (flags & lsLoad)
        TablesWritten();
    RECORD_KEY(Int(flags, stream, "lastSeenUnitId", lastSeenUnitId));
    // The array helper works on a vector, so the fixed array goes through a copy. If reading fails
    // midway, modeTables still holds its former content.
    std::vector<SModeTable> tables(modeTables, modeTables + MODES);
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "modeTables", tables, mask, true));
    if (flags & lsLoad) {
        if (tables.size() != size_t(MODES)) {
            OLK_REPORT("saved visibility with %d mode tables; %d are kept\n", int(tables.size()), MODES);
            tables.resize(size_t(MODES));
        }
        // Needs exactly MODES entries: a longer list would write past the end of modeTables, hence
        // the resize above.
        std::copy(tables.begin(), tables.end(), modeTables);
    }
    RECORD_KEY(enemyLoSTable.LoadSave(flags, stream, "enemyLoSTable", lsmState));
    RECORD_KEY(Bool(flags, stream, "forceUpdateCache", forceUpdateCache));
    RECORD_KEY(fogFieldId.LoadSave(flags, stream, "fogFieldId", lsmState));
    // The cached vectors pass through saveable copies and are assigned back only after both were
    // read, so a failure in either leaves both unchanged.
    SVec3Saveable position(cachedPosition), direction(cachedDirection);
    RECORD_KEY(position.LoadSave(flags, stream, "cachedPosition", lsmState));
    RECORD_KEY(direction.LoadSave(flags, stream, "cachedDirection", lsmState));
    cachedPosition = position;
    cachedDirection = direction;
    RECORD_KEY(Bool(flags, stream, "cachedPlaced", cachedPlaced));
    RECORD_KEY(Bool(flags, stream, "cachedLive", cachedLive));
    RECORD_KEY(Bool(flags, stream, "cachedUnderPlayerControl", cachedUnderPlayerControl));
    RECORD_KEY(Flt(flags, stream, "activeFOV", activeFOV));
    RECORD_KEY(Flt(flags, stream, "passiveFOV", passiveFOV));
    RECORD_KEY(Int(flags, stream, "(int&)markerType", markerType));
    RECORD_KEY(Flt(flags, stream, "markerRot", markerRot));
    // Marker types run from 0 to 2; a saved 3 or -1 becomes 2.
    if ((flags & lsLoad) && (markerType < 0 || markerType > 2)) {
        OLK_REPORT("saved marker type %d\n", markerType);
        markerType = 2;
    }
    return Close(flags, stream, "CVisibilityManager");
}

// Expects the unit to be bound to its manager, as AfterLoad does just before; without a manager
// nothing is fitted.
void CVisibilityManager::FitTablesAfterLoad()
{
    const CUnitMng* units = Units();
    if (!units)
        return;
    const int count = units->GetUnitCount();
    // The extra pass at m == MODES handles enemyLoSTable under the same rules as the mode tables.
    for (int m = 0; m <= MODES; ++m) {
        SModeTable& table = m < MODES ? modeTables[m] : enemyLoSTable;
        // Tables never sized (units not placed yet when saved) wait for ResetTables.
        const bool sized = !table.seenByUnits.empty() || !table.seenBySquads.empty();
        // Both lists, the squad one included, hold one entry per unit. With 12 units, lists of 10
        // gain two default entries and lists of 14 lose their last two.
        if (sized && (int(table.seenByUnits.size()) != count || int(table.seenBySquads.size()) != count)) {
            OLK_REPORT("saved visibility tables for %d units in a mission of %d\n", int(table.seenByUnits.size()),
                       count);
            table.seenByUnits.resize(size_t(count));
            table.seenBySquads.resize(size_t(count));
        }
        // Runs for unsized tables too, as their side entries can still name a unit. With 12 units,
        // byUnit 11 stands and 12 becomes -1, meaning none; the entry's visible flag and ticks
        // stay as saved.
        for (std::vector<SSeenByGroup>* list : {&table.seenBySquads, &table.seenBySides})
            for (SSeenByGroup& g : *list)
                if (g.byUnit < -1 || g.byUnit >= count) {
                    OLK_REPORT("saved sighting by the unknown unit %d\n", g.byUnit);
                    g.byUnit = -1;
                }
    }
}

int CViewManager::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "CViewManager", fieldName));
    RECORD_KEY(Bool(flags, stream, "debugMode", debugMode));
    RECORD_KEY(Bool(flags, stream, "buttonVisibilityChanged", buttonVisibilityChanged));
    RECORD_KEY(Bool(flags, stream, "buttonInfra", buttonInfra));
    RECORD_KEY(Bool(flags, stream, "buttonNight", buttonNight));
    RECORD_KEY(Bool(flags, stream, "buttonPsi", buttonPsi));
    RECORD_KEY(Bool(flags, stream, "buttonLoS", buttonLoS));
    RECORD_KEY(Bool(flags, stream, "buttonEnemy", buttonEnemy));
    RECORD_KEY(Int(flags, stream, "actualMode", actualMode));
    // Only 0 and 3 to 5 are accepted as modes; a saved 2 or 6 falls back to 0, while the button
    // flags keep their saved values.
    if ((flags & lsLoad) && actualMode != 0 && (actualMode < 3 || actualMode > 5)) {
        OLK_REPORT("saved view mode %d\n", actualMode);
        actualMode = 0;
    }
    return Close(flags, stream, "CViewManager");
}
