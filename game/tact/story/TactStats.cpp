/*
 * Gathers what happens in a mission and turns it into experience, gained equipment and debriefing
 * texts. ResetMission empties the lists and records the squad's damage, StoreStartEquipment
 * records what it carries, and the Register methods then append events as pairs of unit ids.
 * EndMission works out the gains and career counters, while Evaluate records survivors, injuries
 * and experience. The text getters read those results together with the current state of the
 * units. Squad slots are positions in the SquadMembers list, so its order has to hold from the
 * start of a mission to its end.
 */
#include "game/tact/story/TactStats.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/records/strat/RecordKeys.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>

using namespace reckey;

namespace {

CTactStatsWorld g_noWorld;

// Indexed by the difficulty level 0 to 3, so the order matters. The strings are lookup keys in the
// configuration's constant table and must match it exactly.
constexpr const char* DIFFICULTY_CONSTANTS[] = {"Newbie Experience", "Soldier Experience", "Veteran Experience",
                                                "Superhero Experience"};

olk::CAString Number(int value)
{
    olk::CAString text;
    text.Format("%d", value);
    return text;
}

// The match is exact and case-sensitive. The returned pointer lasts only until the vector grows,
// so use it before the next push_back.
SItemTemplateAndCount* FindEntry(std::vector<SItemTemplateAndCount>& list, const char* name)
{
    for (SItemTemplateAndCount& entry : list)
        if (std::strcmp(entry.itemTemplate.c_str(), name) == 0)
            return &entry;
    return nullptr;
}

}   // namespace

// The mask parameter is left unnamed here and in the next two records: TactStats::LoadSave has
// already tested it before it reaches their lists.
int UnitPair::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "UnitPair", fieldName));
    RECORD_KEY(Int(flags, stream, "sourceId", sourceId));
    RECORD_KEY(Int(flags, stream, "destId", destId));
    return Close(flags, stream, "UnitPair");
}

int MissionSurvived::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "MissionSurvived", fieldName));
    RECORD_KEY(Int(flags, stream, "unitId", unitId));
    RECORD_KEY(Int(flags, stream, "gamePhase", gamePhase));
    return Close(flags, stream, "MissionSurvived");
}

int SItemTemplateAndCount::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int)
{
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "SItemTemplateAndCount", fieldName));
    RECORD_KEY(Str(flags, stream, "itemTemplate", itemTemplate));
    RECORD_KEY(Int(flags, stream, "count", count));
    return Close(flags, stream, "SItemTemplateAndCount");
}

int TactStats::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // Without the state bit this succeeds before the record is opened, so nothing of it is
    // touched.
    if (!(mask & lsmState))
        return MDS_OK;
    HeldStream held(this->stream, stream);
    RECORD_KEY(Open(flags, stream, "TactStats", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "unitIncapUnitList", unitIncapUnitList, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "unitSpottedUnitList", unitSpottedUnitList, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "unitShootHitList", unitShootHitList, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "unitShootMissList", unitShootMissList, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "missionSurvivedList", missionSurvivedList, mask, true));
    RECORD_KEY(Int(flags, stream, "totalExperience", totalExperience));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "newEquip", newEquip, mask, true));
    // The key text holds the literal word loop, not the slot number, so the seven passes use
    // identical names and differ only in their order. The damage baseline is saved too, so
    // injuries after a load still count from the start of the mission.
    for (int k = 0; k < SQUAD_SLOTS; ++k) {
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "squadEquipOnMissionBegin[loop]",
                                            squadEquipOnMissionBegin[size_t(k)], mask, true));
        RECORD_KEY(Int(flags, stream, "hpSquadLost[loop]", hpSquadLost[size_t(k)]));
    }
    return Close(flags, stream, "TactStats");
}

CTactStatsWorld& TactStats::World() const
{
    return m_world ? *m_world : g_noWorld;
}

const CGameConfigDB* TactStats::Config() const
{
    // The global configuration may be null as well, which is why ComputeExperience tests the
    // result.
    return m_config ? m_config : g_GameConfigDB;
}

// --- events ---------------------------------------------------------------------------------------

void TactStats::RegisterIncapacitation(int source, int target)
{
    // The first unit to put a target out of action keeps the credit. If 4 fells 9 and later 5
    // fells 9, only the pair 4, 9 stays, so EndMission counts one kill at most for each target.
    for (const UnitPair& pair : unitIncapUnitList)
        if (pair.destId == target)
            return;
    UnitPair pair;
    pair.sourceId = source;
    pair.destId = target;
    unitIncapUnitList.push_back(pair);
}

void TactStats::RegisterSpotted(int source, int target)
{
    // Unlike incapacitations, repeats are kept, and ComputeExperience pays for each pair whose
    // spotter is player-controlled.
    UnitPair pair;
    pair.sourceId = source;
    pair.destId = target;
    unitSpottedUnitList.push_back(pair);
}

void TactStats::RegisterWound(int source, int target)
{
    UnitPair pair;
    pair.sourceId = source;
    pair.destId = target;
    unitWoundList.push_back(pair);
}

void TactStats::RegisterShot(int shooter, int target, bool missed)
{
    UnitPair pair;
    pair.sourceId = shooter;
    pair.destId = target;
    (missed ? unitShootMissList : unitShootHitList).push_back(pair);
}

// --- the squad ------------------------------------------------------------------------------------

std::vector<int> TactStats::SquadMembers() const
{
    std::vector<int> members;
    // Local to the call, so a large squad is reported once per call and not once per extra unit.
    bool reported = false;
    for (int id : World().GetUnits()) {
        if (!World().IsPlayerSquadMember(id))
            continue;
        if (members.size() == size_t(SQUAD_SLOTS)) {
            // The start lists hold seven soldiers: a larger squad is followed by its first seven.
            if (!reported) {
                olk::CAssertReturnScope returning;
                OLK_REPORT("Mission statistics: more than %d player units; only the first are recorded\n", SQUAD_SLOTS);
                reported = true;
            }
            continue;
        }
        members.push_back(id);
    }
    return members;
}

bool TactStats::Alive(int unitId) const
{
    // State 2 still passes: a soldier out of action is alive.
    return World().UnitExists(unitId) && !World().IsDead(unitId) && World().GetHealthState(unitId) != 3;
}

bool TactStats::Counted(int unitId, bool victory) const
{
    // State 0 counts after any outcome, states 1 and 2 only after a victory. A soldier in state 2
    // is therefore counted when the mission is won and left out when it is lost.
    return World().UnitExists(unitId) && !World().IsDead(unitId) &&
           (World().GetHealthState(unitId) == 0 || (victory && Alive(unitId)));
}

int TactStats::CountedSoldiers(bool victory) const
{
    // This is the divisor for the experience. It walks the whole unit list, so it is not limited
    // to seven, and drones take no share.
    int n = 0;
    for (int id : World().GetUnits())
        if (World().IsPlayerSquadMember(id) && !World().IsDrone(id) && Counted(id, victory))
            ++n;
    return n;
}

void TactStats::ResetMission()
{
    unitIncapUnitList.clear();
    unitSpottedUnitList.clear();
    unitShootHitList.clear();
    unitShootMissList.clear();
    unitWoundList.clear();
    missionSurvivedList.clear();
    for (auto& list : squadEquipOnMissionBegin)
        list.clear();
    newEquip.clear();
    World().ClearCollectedItems();
    // Despite the name, the slots hold the damage each soldier already had at the start. One who
    // begins with 10 and ends with 35 has 25 new damage. Slots without a soldier stay 0.
    hpSquadLost.fill(0);
    const std::vector<int> members = SquadMembers();
    for (size_t k = 0; k < members.size(); ++k)
        hpSquadLost[k] = World().GetDamage(members[k]);
}

void TactStats::StoreStartEquipment()
{
    size_t k = 0;
    for (int id : SquadMembers()) {
        if (!World().IsPlaced(id))
            continue;
        // Emptied first so that a second call does not add to the earlier list. The index stays in
        // range because SquadMembers returns at most seven ids.
        squadEquipOnMissionBegin[k].clear();
        World().CollectEquipment(id, squadEquipOnMissionBegin[k]);
        ++k;
    }
}

// --- the end --------------------------------------------------------------------------------------

int TactStats::ComputeExperience(bool victory) const
{
    // Leaving early here also prevents the division by zero at the end. As an example, kills worth
    // 600, spotting worth 100 and a survivor bonus of 500 make 1200; with factor 1.0 and two
    // counted soldiers the result is 600 each.
    const int n = CountedSoldiers(victory);
    if (n <= 0)
        return 0;
    const CGameConfigDB* config = Config();
    const int e1 = config ? config->experienceTable.GetExperienceById(1) : 0;
    const int e2 = config ? config->experienceTable.GetExperienceById(2) : 0;
    const int e3 = config ? config->experienceTable.GetExperienceById(3) : 0;
    int64_t s = 0;
    // Hostile units pay by level once their dead flag is set, whoever killed them. Those merely
    // out of action pay nothing here.
    for (int id : World().GetUnits())
        if (World().IsHostileToPlayer(id) && World().IsDead(id))
            s += int64_t(World().GetLevel(id)) * e2;
    // A spotted unit that no longer exists has no level to ask for and pays as level 1.
    for (const UnitPair& pair : unitSpottedUnitList)
        if (World().IsPlayerControlled(pair.sourceId))
            s += int64_t(World().UnitExists(pair.destId) ? World().GetLevel(pair.destId) : 1) * e3;
    // Each recorded survivor adds its own bonus, so Evaluate has to fill the list first. The sum
    // is cut to a whole number on each pass: with e1 at 5 and a coefficient of 0.5, three
    // survivors give 2, 4, then 6, not 7. A phase missing from the table adds nothing.
    if (victory && config)
        for (const MissionSurvived& survived : missionSurvivedList) {
            const int row = config->phaseTable.FindByCode(survived.gamePhase);
            if (const CPhaseRecord* phase = config->phaseTable.GetAt(row))
                s = int64_t(double(e1) * double(phase->expcoeff) + double(s));
        }
    const int difficulty = World().GetDifficulty();
    // Stays 1.0 without a configuration or for a level outside 0 to 3, which also protects the
    // array index.
    double factor = 1.0;
    if (config && difficulty >= 0 && difficulty < 4)
        factor = config->constantTable.GetValue(DIFFICULTY_CONSTANTS[difficulty]);
    return int(double(s) * factor / double(n));
}

// Call this once per mission. A second call would append the survivors again, add the injuries
// again and pay the experience again.
void TactStats::Evaluate(bool victory)
{
    // Kept for the debriefing texts, which pass it to Counted and CountedSoldiers long after the
    // argument is gone.
    m_lastVictory = victory;
    const std::vector<int> members = SquadMembers();
    for (size_t k = 0; k < members.size(); ++k) {
        // Only growth over the start value is reported, so old damage is not added twice and a
        // soldier who healed gives nothing.
        const int grown = World().GetDamage(members[k]) - hpSquadLost[k];
        if (grown > 0)
            World().AddInjuries(members[k], grown);
    }
    for (int id : members)
        if (World().IsPlaced(id) && Counted(id, victory)) {
            MissionSurvived survived;
            survived.unitId = id;
            survived.gamePhase = World().GetMissionGamePhase();
            missionSurvivedList.push_back(survived);
        }
    // Must follow the survivor loop, whose list it reads. The result is already the share of one
    // soldier and is not divided again below.
    totalExperience = ComputeExperience(victory);
    // Recipients are chosen by Alive, not Counted: after a defeat a soldier in state 2 gets the
    // share although he was not in the divisor.
    for (int id : World().GetUnits())
        if (Alive(id) && World().IsPlayerControlled(id) && !World().IsDrone(id))
            World().AddExperience(id, totalExperience);
    // Joins entries with the same template, keeping the order of first appearance: rifle 2, clip
    // 30, rifle 1 becomes rifle 3, clip 30. Entries that EndMission appends after this point stay
    // separate.
    std::vector<SItemTemplateAndCount> merged;
    for (const SItemTemplateAndCount& entry : newEquip) {
        if (SItemTemplateAndCount* same = FindEntry(merged, entry.itemTemplate.c_str()))
            same->count += entry.count;
        else
            merged.push_back(entry);
    }
    newEquip = std::move(merged);
}

// Appends to the gains and raises career counters, so it too belongs once in a mission.
void TactStats::EndMission(bool flag)
{
    std::vector<SItemTemplateAndCount> gained;
    for (int id : World().GetUnits()) {
        // With the flag set, dead squad members also hand over their equipment and never reach the
        // armour branch. Without it they are treated like other dead units, and only their armour
        // is collected.
        if (World().IsPlayerSquadMember(id) && (Alive(id) || flag)) {
            World().CollectEquipment(id, gained);
            World().UnlockEquipmentResearch(id);
        } else if (World().IsDead(id)) {
            const olk::CAString armour = World().GetArmourName(id);
            if (!armour.IsEmpty())
                World().AddCollectedItem(armour.c_str(), 1);
        }
    }
    if (flag)
        World().CollectGroundItems(gained);
    const std::vector<int> members = SquadMembers();
    for (size_t k = 0; k < members.size(); ++k) {
        if (World().IsDead(members[k]))
            continue;
        // Takes what the soldiers brought along off the pooled total, leaving the gain. If 5 clips
        // come out and two soldiers began with 2 and 1, the entry goes from 5 to 3 to 2. An entry
        // that reaches 0 stays in the list.
        for (SItemTemplateAndCount& entry : gained)
            for (const SItemTemplateAndCount& start : squadEquipOnMissionBegin[k])
                if (std::strcmp(start.itemTemplate.c_str(), entry.itemTemplate.c_str()) == 0) {
                    entry.count -= start.count;
                    break;
                }
    }
    newEquip.insert(newEquip.end(), gained.begin(), gained.end());
    // Runs whatever the flag is: the mission's collected list gets the ground items even when they
    // were not added to the gains.
    std::vector<SItemTemplateAndCount> ground;
    World().CollectGroundItems(ground);
    for (const SItemTemplateAndCount& entry : ground)
        World().AddCollectedItem(entry.itemTemplate.c_str(), entry.count);
    for (const UnitPair& pair : unitShootHitList)
        if (World().UnitExists(pair.sourceId))
            World().CountCareer(pair.sourceId, CTactStatsWorld::CAREER_HIT);
    for (const UnitPair& pair : unitShootMissList)
        if (World().UnitExists(pair.sourceId))
            World().CountCareer(pair.sourceId, CTactStatsWorld::CAREER_MISS);
    // Both units must still exist to be compared, and the hostility test keeps friendly fire out
    // of the kill count.
    for (const UnitPair& pair : unitIncapUnitList)
        if (World().UnitExists(pair.sourceId) && World().UnitExists(pair.destId) &&
            World().AreHostile(pair.sourceId, pair.destId))
            World().CountCareer(pair.sourceId, CTactStatsWorld::CAREER_ENEMY_KILL);
}

// --- texts ------------------------------------------------------------------------------------------

olk::CAString TactStats::GetEnemiesOutText() const
{
    int n = 0;
    // Any state other than 0 counts as out, including state 1, and the losses text uses the same
    // test for the squad.
    for (int id : World().GetUnits())
        if (World().IsHostileToPlayer(id) && (World().IsDead(id) || World().GetHealthState(id) != 0))
            ++n;
    return Number(n);
}

olk::CAString TactStats::GetLossesText() const
{
    int n = 0;
    for (int id : World().GetUnits())
        if (World().IsPlayerSquadMember(id) && (World().IsDead(id) || World().GetHealthState(id) != 0))
            ++n;
    return Number(n);
}

olk::CAString TactStats::GetExperienceText() const
{
    // Whole hundreds, rounded down: 1250 shows as 12.
    return Number(totalExperience / 100);
}

olk::CAString TactStats::GetShotsText() const
{
    int n = 0;
    for (const auto* list : {&unitShootHitList, &unitShootMissList})
        for (const UnitPair& pair : *list)
            n += World().IsPlayerSquadMember(pair.sourceId);
    return Number(n);
}

olk::CAString TactStats::GetShotPercentageText() const
{
    int hits = 0, misses = 0;
    for (const UnitPair& pair : unitShootHitList)
        hits += World().IsPlayerSquadMember(pair.sourceId);
    for (const UnitPair& pair : unitShootMissList)
        misses += World().IsPlayerSquadMember(pair.sourceId);
    // The dash also covers a squad that fired nothing, which would otherwise divide by zero below.
    // The percentage is cut, not rounded: 2 hits and 1 miss show 66%.
    if (CountedSoldiers(m_lastVictory) == 0 || hits + misses == 0)
        return olk::CAString("-");
    // The share of the squad's shots that hit.
    const int percent = misses <= 0 ? 100 : hits * 100 / (hits + misses);
    olk::CAString text;
    text.Format("%d%%", percent);
    return text;
}

olk::CAString TactStats::GetBestShotText() const
{
    struct Shooter
    {
        int id, hits, misses;
    };
    std::vector<Shooter> shooters;
    auto note = [&shooters](int id, bool hit) {
        for (Shooter& s : shooters)
            if (s.id == id) {
                (hit ? s.hits : s.misses)++;
                return;
            }
        shooters.push_back({id, hit ? 1 : 0, hit ? 0 : 1});
    };
    for (const UnitPair& pair : unitShootHitList)
        note(pair.sourceId, true);
    for (const UnitPair& pair : unitShootMissList)
        note(pair.sourceId, false);
    // Anyone who never missed beats every ratio, so one hit from one shot outranks nine from ten.
    // The loop does not stop at the first match, so among several the last in the list wins.
    int best = -1;
    for (const Shooter& s : shooters)
        if (World().IsPlayerControlled(s.id) && s.misses == 0)
            best = s.id;
    if (best < 0) {
        double bestRatio = -1.0;
        for (const Shooter& s : shooters)
            if (World().IsPlayerControlled(s.id)) {
                const double ratio = double(s.hits) / double(s.hits + s.misses);
                // The strict comparison keeps the earlier shooter on a tie. The divisor is at
                // least 1, since a shooter is listed only with a shot.
                if (ratio > bestRatio) {
                    bestRatio = ratio;
                    best = s.id;
                }
            }
    }
    return best < 0 ? olk::CAString("-") : World().GetName(best);
}

olk::CAString TactStats::GetMostWoundedText() const
{
    int worst = -1;
    // Starting at 1.0 means an unhurt soldier is never chosen, and a squad without wounds gives
    // the dash. The share counts, not the points lost: 10 of 20 is worse than 60 of 100.
    double lowest = 1.0;
    for (int id : World().GetUnits()) {
        if (!World().IsPlayerSquadMember(id) || !Counted(id, m_lastVictory))
            continue;
        const int most = World().GetMaxHitPoints(id);
        if (most <= 0)
            continue;
        const double ratio = double(World().GetHitPoints(id)) / double(most);
        if (ratio < lowest) {
            lowest = ratio;
            worst = id;
        }
    }
    return worst < 0 ? olk::CAString("-") : World().GetName(worst);
}

olk::CAString TactStats::GetHealingText() const
{
    // The hours are added over all hurt soldiers, not taken from the slowest to heal.
    int hours = 0;
    for (int id : World().GetUnits())
        if (World().IsPlayerSquadMember(id) && Counted(id, m_lastVictory) &&
            World().GetHitPoints(id) != World().GetMaxHitPoints(id))
            hours += World().GetHealingHours(id);
    return Number(hours);
}

olk::CAString TactStats::GetInjuriesText() const
{
    int sum = 0;
    const std::vector<int> members = SquadMembers();
    // Each slot is held at 0 before adding, so healing in one does not hide damage in another: 10
    // to 25 and 20 to 5 give 15, not 0.
    for (size_t k = 0; k < members.size(); ++k)
        sum += std::max(World().GetDamage(members[k]) - hpSquadLost[k], 0);
    return Number(sum);
}

olk::CAString TactStats::GetNewEquipCountText(int index) const
{
    // An index outside the list gives an empty text, so a caller may ask for more rows than there
    // are entries.
    if (index < 0 || index >= int(newEquip.size()))
        return olk::CAString();
    const SItemTemplateAndCount& entry = newEquip[size_t(index)];
    // With a pack size of 30, a count of 30 gives 59 / 30 = 1 pack and a count of 31 gives 60 / 30
    // = 2.
    const int pack = World().GetPackSize(entry.itemTemplate.c_str());
    // Equipment without a pack size shows its plain count.
    // Whole packs, rounded up in 64 bits: a saved count near the top of the range stays in range.
    return Number(pack > 0 ? int((int64_t(entry.count) + pack - 1) / pack) : entry.count);
}
