// The random choices of the configuration tables. Every draw comes from the database's shared
// random state, and the order and number of draws is part of what a replay repeats: a choice with
// a single candidate draws nothing.

#include "game/configdb/core/ConfigRandom.h"
#include "game/configdb/tables/ExclamationRecords.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/configdb/tables/UnitRecords.h"
#include "olk/CAString.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The indices of the rows the predicate accepts, in table order.
template <class Row, class Pred>
std::vector<int> Candidates(const std::vector<Row>& rows, Pred pred)
{
    std::vector<int> found;
    for (size_t k = 0; k < rows.size(); ++k)
        if (pred(rows[k]))
            found.push_back(int(k));
    return found;
}

// A uniform pick among the candidates; -1 for none.
int PickUniform(const std::vector<int>& candidates)
{
    if (candidates.empty())
        return -1;
    return candidates[size_t(ConfigRandom(int(candidates.size())))];
}

// A variant below the row's count; -1 for no row or no variants.
template <class Row>
int PickVariantOf(const Row* row)
{
    if (!row || row->count <= 0)
        return -1;
    return ConfigRandom(row->count);
}

}   // namespace

int CHeadTable::PickHead(int subraceClass, bool withActor) const
{
    return PickUniform(Candidates(Records(), [&](const CHeadRecord& row) {
        return row.subraceClass == subraceClass && (row.actor != 0) == withActor;
    }));
}

int CArmTable::PickArm(int subraceClass) const
{
    return PickUniform(Candidates(Records(), [subraceClass](const CArmRecord& row) { return row.subraceClass == subraceClass; }));
}

int CLegTable::PickLeg(int subraceClass) const
{
    return PickUniform(Candidates(Records(), [subraceClass](const CLegRecord& row) { return row.subraceClass == subraceClass; }));
}

int CSoldierVoiceTable::PickVoice(int subraceIndex) const
{
    return PickUniform(Candidates(Records(), [subraceIndex](const CSoldierVoiceRecord& row) { return row.subraceIndex == subraceIndex; }));
}

int CTroopNameTable::PickUnusedName(int subraceClass, const std::vector<olk::CAString>& usedNames) const
{
    return PickUniform(Candidates(Records(), [&](const CTroopNameRecord& row) {
        if (row.subraceClass != subraceClass)
            return false;
        return std::none_of(usedNames.begin(), usedNames.end(), [&](const olk::CAString& used) { return row.name == used; });
    }));
}

int CMissionTemplateTable::PickRandom(const char* envirName, const char* climate, bool checkClimate) const
{
    return PickUniform(Candidates(Records(), [&](const CMissionTemplateRecord& row) {
        if (!(row.missionEnvirName == envirName) || row.use != 1 || row.missionEnvirName == "Freighter")
            return false;
        return !checkClimate || row.climate == climate || row.climate == "Indoor";
    }));
}

const CMissionTemplateRecord* CMissionTemplateTable::Choose(const char* name, const char* climate, bool checkClimate,
                                                            bool byName) const
{
    if (byName)
        return GetUsable(name);
    return GetAt(PickRandom(name, climate, checkClimate));
}

void CMissionTemplateTable::ListForEnvir(const char* envirName, olk::CAString& out) const
{
    out.Clear();
    for (const CMissionTemplateRecord& row : Records()) {
        if (!(row.missionEnvirName == envirName) || row.use != 1)
            continue;
        if (!out.IsEmpty())
            out.Append(", ");
        olk::CAString entry;
        entry.Format("%s(%d)", row.name.c_str(), row.phases);
        out.Append(entry);
    }
}

void CMissionEnvirTable::ListNames(olk::CAString& out) const
{
    out.Clear();
    for (size_t k = 0; k < Records().size(); ++k) {
        if (k > 0)
            out.Append(",");
        out.Append(Records()[k].name);
    }
}

void CMissionEnvirTable::CollectByTypeAndResource(int envirType, int resourceKind, std::vector<int>& out) const
{
    for (int k = 0; k < Count(); ++k) {
        const CMissionEnvirRecord& row = Records()[size_t(k)];
        if (row.envirType == envirType && row.resourceKind == resourceKind && !(row.name == "Freighter"))
            out.push_back(k);
    }
}

void CMissionEnvirTable::CollectByTypeResourceAndRace(int envirType, int resourceKind, int raceCode,
                                                      std::vector<int>& out) const
{
    for (int k = 0; k < Count(); ++k) {
        const CMissionEnvirRecord& row = Records()[size_t(k)];
        if (row.envirType == envirType && row.resourceKind == resourceKind && row.raceCode == raceCode &&
            !(row.name == "Freighter"))
            out.push_back(k);
    }
}

int CArmourSrTable::PickVariant(int armourIndex, int subraceIndex, bool actorVariant) const
{
    const std::vector<int> candidates = Candidates(Records(), [&](const CArmourSrRecord& row) {
        return row.armourIndex == armourIndex && row.subraceIndex == subraceIndex && (row.actor == 1) == actorVariant;
    });
    if (candidates.empty())
        return -1;
    if (candidates.size() == 1)
        return Records()[size_t(candidates.front())].variant;
    return Records()[size_t(PickUniform(candidates))].variant;
}

int CSituationVoiceTable::PickVariant(int situationIndex, int voiceTypeIndex) const
{
    return PickVariantOf(GetAt(Find(situationIndex, voiceTypeIndex)));
}

int CEnSitSRaceTable::PickVariant(int enemySituationIndex, int subraceIndex) const
{
    return PickVariantOf(GetAt(Find(enemySituationIndex, subraceIndex)));
}

int CSquadRecord::RandomMemberCount() const
{
    // Counted in 64 bits: a patched table may hold limits whose difference does not fit an int.
    // A draw over more than 8191 values can reach the range itself; the count still never passes
    // member_max.
    const int64_t range = int64_t(memberMax) - int64_t(memberMin) + 1;
    if (range <= 0)
        return memberMin + ConfigRandom(0);
    const int64_t count = int64_t(memberMin) + ConfigRandom(int(std::min<int64_t>(range, INT32_MAX)));
    return int(std::min<int64_t>(count, memberMax));
}

void CSquadUnitTable::ComposeSquad(int squadIndex, int wanted, std::vector<int>& out) const
{
    std::vector<const CSquadUnitRecord*> candidates;
    int maxProb = 0;
    for (const CSquadUnitRecord& row : Records()) {
        if (row.squadIndex != squadIndex)
            continue;
        for (int k = 0; k < row.min && out.size() < MAX_COMPOSED_UNITS; ++k)
            out.push_back(row.unitIndex);
        candidates.push_back(&row);
        maxProb = std::max(maxProb, row.prob);
    }
    // A squad without any row of prob 1 or more can add nothing by drawing: it keeps what the
    // minimums gave instead of drawing for ever.
    if (maxProb < 1)
        return;
    const size_t limit = std::min(size_t(std::max(wanted, 0)), MAX_COMPOSED_UNITS);
    std::vector<const CSquadUnitRecord*> eligible;
    while (out.size() < limit) {
        const int r = ConfigRandom(maxProb);
        eligible.clear();
        for (const CSquadUnitRecord* row : candidates)
            if (row->prob >= r + 1)
                eligible.push_back(row);
        // The row of maxProb is always eligible, so the list is never empty here.
        out.push_back(eligible[size_t(ConfigRandom(int(eligible.size())))]->unitIndex);
    }
}
