// The lookups of the configuration tables: element access, finds by name and code, and the
// multi-key finds and lists. The random choices are in SelectionQueries.cpp.

#include "game/configdb/core/ConfigLookup.h"

#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/tables/ExclamationRecords.h"
#include "game/configdb/tables/ExperienceRecords.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/NameTables.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/configdb/tables/StrategicRecords.h"
#include "game/configdb/tables/UnitRecords.h"
#include "game/items/ItemServices.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"

// One shared empty string for the getters that return a reference: it outlives the call, which a
// local or temporary would not. It is built on the first call.
const olk::CAString& EmptyConfigString()
{
    static const olk::CAString empty;
    return empty;
}

const olk::CLocString& EmptyConfigText()
{
    static const olk::CLocString empty;
    return empty;
}

// Races and body parts.

int CRaceTable::FindById(int raceCode) const
{
    return FindFirstRow(Records(), [raceCode](const CRaceRecord& row) { return row.raceCode == raceCode; });
}

// Unlike the pointer getters of other tables this one returns a row for whatever index it gets, so
// a caller cannot see a miss: the -1 of a failed lookup yields row 0.
const CSubRaceRecord& CSubRaceTable::GetAt(int index) const
{
    // Has to come before the fallback below, since front() of an empty vector is undefined. The
    // default-built row is static because a reference to it is returned.
    if (Count() == 0) {
        static const CSubRaceRecord none;
        return none;
    }
    return IsValidIndex(index) ? Records()[size_t(index)] : Records().front();
}

// Turns a sub-race code into a row index, the form that the lookups taking a subraceIndex expect.
int CSubRaceTable::FindById(int subraceClass) const
{
    return FindFirstRow(Records(), [subraceClass](const CSubRaceRecord& row) { return row.subraceClass == subraceClass; });
}

// With clear false the matches are appended, so the rows of several races can be gathered in one
// list; calling it twice for the same race then lists its rows twice.
void CSubRaceTable::CollectByRace(int raceCode, std::vector<int>& out, bool clear) const
{
    if (clear)
        out.clear();
    for (int k = 0; k < Count(); ++k)
        if (Records()[size_t(k)].raceCode == raceCode)
            out.push_back(k);
}

// variant is the number stored in the row, as CArmourSrTable::PickVariant returns it, and not a
// row index.
int CArmourSrTable::Find(int armourIndex, int subraceIndex, int variant) const
{
    return FindFirstRow(Records(), [&](const CArmourSrRecord& row) {
        return row.armourIndex == armourIndex && row.subraceIndex == subraceIndex && row.variant == variant;
    });
}

// Strategic and detection tables.

const CResourceRecord* CResourceTable::FindByKind(int resourceKind) const
{
    // The fallback below needs a row 0, so an empty table is the one case that gives null.
    if (Count() == 0)
        return nullptr;
    const int found = FindFirstRow(Records(), [resourceKind](const CResourceRecord& row) { return row.resourceKind == resourceKind; });
    // An unknown kind gets the first row; a caller that must know whether the kind exists has to
    // compare the row's resourceKind.
    return &Records()[size_t(found < 0 ? 0 : found)];
}

// Lists the researchIndex of the matching rows, not their own positions. Table order is kept, and
// an index that two rows share appears twice.
void CResearchItemTable::CollectResearchForItem(const char* equipItemName, std::vector<int>& out) const
{
    out.clear();
    for (const CResearchItemRecord& row : Records())
        if (row.equipItemName == equipItemName)
            out.push_back(row.researchIndex);
}

float CDiplomacyTable::GetValue(int diplomacyCode) const
{
    const int found = FindFirstRow(Records(), [diplomacyCode](const CDiplomacyRecord& row) { return row.diplomacyCode == diplomacyCode; });
    // A missing code reads as 0, the same as a row whose value is 0.
    return found < 0 ? 0.0f : Records()[size_t(found)].value;
}

float CConstantTable::GetValue(const char* name) const
{
    const int found = FindByName(name);
    // A missing constant reads as 1, which leaves a product unchanged; a misspelled name therefore
    // passes without notice.
    return found < 0 ? 1.0f : Records()[size_t(found)].value;
}

namespace {

// Shared by Find and Contains so that both map the daytime the same way. Only the wanted code is
// mapped; the rows are compared as they stand.
int FindDetConst(const std::vector<CDetConstRecord>& rows, int detTypeKind, int detectionCode, int daytimeCode)
{
    // Daytime 4 shares the constants of the day.
    const int daytime = daytimeCode == 4 ? DAYTIME_DAY : daytimeCode;
    return FindFirstRow(rows, [&](const CDetConstRecord& row) {
        return row.detTypeKind == detTypeKind && row.detectionCode == detectionCode && row.daytimeCode == daytime;
    });
}

}   // namespace

int CDetConstTable::Find(int detTypeKind, int detectionCode, int daytimeCode) const
{
    const int found = FindDetConst(Records(), detTypeKind, detectionCode, daytimeCode);
    // No match gives 0, which is also the index of the first row and is returned even for an empty
    // table. Contains tells the two cases apart.
    return found < 0 ? 0 : found;
}

bool CDetConstTable::Contains(int detTypeKind, int detectionCode, int daytimeCode) const
{
    return FindDetConst(Records(), detTypeKind, detectionCode, daytimeCode) >= 0;
}

// Experience, skill and training tables.

int CExperienceTable::GetExperienceById(int id) const
{
    const int found = FindFirstRow(Records(), [id](const CExperienceRecord& row) { return row.id == id; });
    // 0 stands both for an unknown id and for a row that grants no experience.
    return found < 0 ? 0 : Records()[size_t(found)].experience;
}

int CSkillTable::FindByCategory(int skillCategory) const
{
    return FindFirstRow(Records(), [skillCategory](const CSkillRecord& row) { return row.skillCategory == skillCategory; });
}

const olk::CAString& CUnitStateTable::GetIconById(int unitStateKind) const
{
    const int found = FindFirstRow(Records(), [unitStateKind](const CUnitStateRecord& row) { return row.unitStateKind == unitStateKind; });
    return found < 0 ? EmptyConfigString() : Records()[size_t(found)].iconname;
}

namespace {

// The pointer refers into the table's own rows, so it holds only while that vector is not changed.
// The same goes for the two helpers below.
const CAbilityRecord* AbilityOfKind(const std::vector<CAbilityRecord>& rows, int abilityKind)
{
    const int found = FindFirstRow(rows, [abilityKind](const CAbilityRecord& row) { return row.abilityKind == abilityKind; });
    return found < 0 ? nullptr : &rows[size_t(found)];
}

const CTrainingRecord* TrainingOfKind(const std::vector<CTrainingRecord>& rows, int trainingKind)
{
    const int found = FindFirstRow(rows, [trainingKind](const CTrainingRecord& row) { return row.trainingKind == trainingKind; });
    return found < 0 ? nullptr : &rows[size_t(found)];
}

// Kind and level together are the key: a training has one row for each level it lists.
const CTrainLevelRecord* TrainLevelOf(const std::vector<CTrainLevelRecord>& rows, int trainingKind, int level)
{
    const int found = FindFirstRow(rows, [&](const CTrainLevelRecord& row) {
        return row.trainingKind == trainingKind && row.level == level;
    });
    return found < 0 ? nullptr : &rows[size_t(found)];
}

// The n-th row (from 0) the predicate accepts; null when there are fewer.
template <class Row, class Pred>
const Row* NthRow(const std::vector<Row>& rows, int n, Pred pred)
{
    // A negative n would only be counted further down and never meet 0 in the loop, so it is
    // turned away first.
    if (n < 0)
        return nullptr;
    // n drops only on accepted rows, because && skips the decrement for the others. With n = 2 the
    // accepted rows see 2, 1 and 0, and the third one is returned.
    for (const Row& row : rows)
        if (pred(row) && n-- == 0)
            return &row;
    return nullptr;
}

// With the same predicate this gives the bound for NthRow: n from 0 to the count less one finds a
// row.
template <class Row, class Pred>
int CountRows(const std::vector<Row>& rows, Pred pred)
{
    int count = 0;
    for (const Row& row : rows)
        if (pred(row))
            ++count;
    return count;
}

}   // namespace

// Takes a row position, while the text getters below take the kind this returns.
int CAbilityTable::GetKindAt(int index) const
{
    const CAbilityRecord* row = CLookupTable::GetAt(index);
    return row ? row->abilityKind : 0;
}

const olk::CLocString& CAbilityTable::GetNameById(int abilityKind) const
{
    const CAbilityRecord* row = AbilityOfKind(Records(), abilityKind);
    return row ? row->nameText : EmptyConfigText();
}

const olk::CLocString& CAbilityTable::GetTooltipById(int abilityKind) const
{
    const CAbilityRecord* row = AbilityOfKind(Records(), abilityKind);
    return row ? row->tooltipText : EmptyConfigText();
}

const olk::CLocString& CAbilityTable::GetDescriptionById(int abilityKind) const
{
    const CAbilityRecord* row = AbilityOfKind(Records(), abilityKind);
    return row ? row->descriptionText : EmptyConfigText();
}

// Gives the bound for GetAbility, which uses the same two keys; BuildTrainingTip loops over the
// pair this way.
int CTrainAbilTable::CountAbilities(int trainingKind, int level) const
{
    return CountRows(Records(), [&](const CTrainAbilRecord& row) { return row.trainingKind == trainingKind && row.level == level; });
}

int CTrainAbilTable::GetAbility(int trainingKind, int level, int n) const
{
    const CTrainAbilRecord* row = NthRow(Records(), n, [&](const CTrainAbilRecord& r) {
        return r.trainingKind == trainingKind && r.level == level;
    });
    // An n outside the count gives ABILITY_NO_TRAINING instead of an error.
    return row ? row->abilityKind : ABILITY_NO_TRAINING;
}

// The opposite direction to CountAbilities: it bounds n for GetTraining and GetLevel.
int CTrainAbilTable::CountTrainings(int abilityKind) const
{
    return CountRows(Records(), [abilityKind](const CTrainAbilRecord& row) { return row.abilityKind == abilityKind; });
}

int CTrainAbilTable::GetTraining(int abilityKind, int n) const
{
    const CTrainAbilRecord* row = NthRow(Records(), n, [abilityKind](const CTrainAbilRecord& r) { return r.abilityKind == abilityKind; });
    // Past the last row the answer is TRAINING_COMMANDO, which does not show that nothing was
    // found, so n has to be checked against CountTrainings first.
    return row ? row->trainingKind : TRAINING_COMMANDO;
}

// Uses the same predicate as GetTraining, so the same n reaches the same row and the two results
// form one training and level pair.
int CTrainAbilTable::GetLevel(int abilityKind, int n) const
{
    const CTrainAbilRecord* row = NthRow(Records(), n, [abilityKind](const CTrainAbilRecord& r) { return r.abilityKind == abilityKind; });
    return row ? row->level : 0;
}

int CTrainingTable::GetKindAt(int index) const
{
    const CTrainingRecord* row = CLookupTable::GetAt(index);
    return row ? row->trainingKind : 0;
}

const olk::CLocString& CTrainingTable::GetNameById(int trainingKind) const
{
    const CTrainingRecord* row = TrainingOfKind(Records(), trainingKind);
    return row ? row->nameText : EmptyConfigText();
}

const olk::CAString& CTrainingTable::GetCodeNameById(int trainingKind) const
{
    const CTrainingRecord* row = TrainingOfKind(Records(), trainingKind);
    return row ? row->name : EmptyConfigString();
}

// A row with time 2.5 gives 60 hours. A pair without a row takes 24 hours, one day, and not zero.
float CTrainLevelTable::GetTrainingHours(int trainingKind, int level) const
{
    // "time" counts days.
    const CTrainLevelRecord* row = TrainLevelOf(Records(), trainingKind, level);
    return row ? row->time * 24.0f : 24.0f;
}

int CTrainLevelTable::GetAttributeBonus(int trainingKind, int level, int attribute) const
{
    const CTrainLevelRecord* row = TrainLevelOf(Records(), trainingKind, level);
    if (!row)
        return 0;
    // The numbers 0 to 5 are a fixed order that callers rely on; any other number gives 0, just
    // like a missing row.
    switch (attribute) {
    case 0: return row->strength;
    case 1: return row->agility;
    case 2: return row->dexterity;
    case 3: return row->willpower;
    case 4: return row->intelligence;
    case 5: return row->perception;
    default: return 0;
    }
}

const olk::CAString& CTrainLevelTable::GetIconName(int trainingKind, int level) const
{
    const CTrainLevelRecord* row = TrainLevelOf(Records(), trainingKind, level);
    return row ? row->icon : EmptyConfigString();
}

const olk::CAString& CTrainLevelTable::GetSmallIconName(int trainingKind, int level) const
{
    const CTrainLevelRecord* row = TrainLevelOf(Records(), trainingKind, level);
    return row ? row->smallicon : EmptyConfigString();
}

// Builds the training's name, a space and the level's heading, then for each ability its name and
// tooltip on separate lines. Without a database only the space, the heading and its breaks remain.
olk::CLocString CTrainLevelTable::BuildTrainingTip(int trainingKind, int level) const
{
    static const char16_t* const BREAK = u"<BR>";
    const CGameConfigDB* db = g_GameConfigDB;
    olk::CWString text;
    if (db)
        text.Append(db->trainingTable.GetNameById(trainingKind).GetText());
    text.Append(u' ');
    // Any level other than 2 and 3 gets the heading of level 1.
    olk::CLocString tip(level == 2 ? "ID_TIP_TRAIN_02" : level == 3 ? "ID_TIP_TRAIN_03" : "ID_TIP_TRAIN_01");
    // Works on tip in place, so it has to run before the text of tip is appended.
    itemsvc::Translate(tip, "TeamManagementWnd");
    text.Append(tip.GetText());
    text.Append(BREAK);
    text.Append(BREAK);
    // The count is 0 without a database, which is what lets the loop use db without a check of its
    // own.
    const int count = db ? db->trainAbilTable.CountAbilities(trainingKind, level) : 0;
    for (int n = 0; n < count; ++n) {
        const int ability = db->trainAbilTable.GetAbility(trainingKind, level, n);
        text.Append(db->abilityTable.GetNameById(ability).GetText());
        text.Append(BREAK);
        text.Append(db->abilityTable.GetTooltipById(ability).GetText());
        // The blank line goes between abilities only: three abilities get two of them, and the tip
        // does not end in breaks.
        if (n + 1 < count) {
            text.Append(BREAK);
            text.Append(BREAK);
        }
    }
    olk::CLocString result("%s");
    result.SetText(text);
    return result;
}

// Unit and squad tables.

namespace {

// Both keys must match; when a race has several units of the type, the first in table order is
// taken.
int FindUnitOfType(const std::vector<CUnitRecord>& rows, int aiType, int raceCode)
{
    return FindFirstRow(rows, [&](const CUnitRecord& row) { return row.aiType == aiType && row.raceCode == raceCode; });
}

}   // namespace

int CUnitTable::FindLegendary(int raceCode) const
{
    return FindUnitOfType(Records(), AI_LEGENDARY, raceCode);
}

int CUnitTable::FindHostage(int raceCode) const
{
    return FindUnitOfType(Records(), AI_HOSTAGE, raceCode);
}

// Appends without clearing out, so the caller empties the list when it wants only these rows. The
// limit is inclusive: with limit 10 a diplomacycoef of 10 is taken and 11 is not.
void CUnitTable::CollectRecruits(int raceCode, int limit, std::vector<int>& out) const
{
    for (int k = 0; k < Count(); ++k) {
        const CUnitRecord& row = Records()[size_t(k)];
        if (row.raceCode == raceCode && row.aiType == AI_RECRUIT && row.diplomacycoef <= limit)
            out.push_back(k);
    }
}

int CUnitPhaseTable::FindByUnitAndPhase(int unitIndex, int phaseCode) const
{
    return FindFirstRow(Records(), [&](const CUnitPhaseRecord& row) { return row.unitIndex == unitIndex && row.phaseCode == phaseCode; });
}

// For callers that hold the phase's name; FindByUnitAndPhase does the same search with its code.
int CUnitPhaseTable::FindByUnitAndPhaseName(int unitIndex, const char* phaseName) const
{
    return FindFirstRow(Records(), [&](const CUnitPhaseRecord& row) { return row.unitIndex == unitIndex && row.phaseName == phaseName; });
}

// Mission tables.

int CMissionTemplateTable::FindUsable(const char* name) const
{
    const int found = FindFirstRow(Records(), [name](const CMissionTemplateRecord& row) { return row.name == name; });
    // Only the first row of the name is judged. When its use is not 1 the answer is -1, even if a
    // later row of the same name has use 1.
    return (found >= 0 && Records()[size_t(found)].use == 1) ? found : -1;
}

const CMissionTemplateRecord* CMissionTemplateTable::GetUsable(const char* name) const
{
    // The -1 of FindUsable goes straight into GetAt, so callers must be ready for a null pointer.
    return GetAt(FindUsable(name));
}

int CMissionOriginTable::FindById(int originCode) const
{
    return FindFirstRow(Records(), [originCode](const CMissionOriginRecord& row) { return row.originCode == originCode; });
}

int CObjectiveTable::FindById(int objectiveCode) const
{
    return FindFirstRow(Records(), [objectiveCode](const CObjectiveRecord& row) { return row.objectiveCode == objectiveCode; });
}

// Replaces the contents of out, unlike CollectRecruits, and gives objective codes;
// CObjectiveTable::FindById turns each into a row index.
void COrigObjectTable::CollectObjectives(int originCode, std::vector<int>& out) const
{
    out.clear();
    for (const COrigObjectRecord& row : Records())
        if (row.originCode == originCode)
            out.push_back(row.objectiveCode);
}

// All three codes have to match exactly; there is no fallback to a row for another race or
// environment type.
int COtrsTable::Find(int originCode, int envirType, int raceCode) const
{
    return FindFirstRow(Records(), [&](const COtrsRecord& row) {
        return row.originCode == originCode && row.envirType == envirType && row.raceCode == raceCode;
    });
}

// Event and phase tables.

int CResEventTable::FindByEvent(int eventIndex) const
{
    return FindFirstRow(Records(), [eventIndex](const CResEventRecord& row) { return row.eventIndex == eventIndex; });
}

int CPhaseTable::FindByCode(int phaseCode) const
{
    return FindFirstRow(Records(), [phaseCode](const CPhaseRecord& row) { return row.phaseCode == phaseCode; });
}

// Equipment tables.

void CModeTable::BuildFireModeKeys() const
{
    // Stops the build when the number of keys and the number of fire modes drift apart. The call
    // below needs its :: because the plain name would find this member function instead.
    static_assert(FIRE_MODE_KEY_COUNT == FIRE_MODE_COUNT);
    ::BuildFireModeKeys(*this, FireModeKeys);
}

const olk::CLocString& CModeTable::GetFireModeTooltip(int fireMode) const
{
    // Relies on FireModeKeys, so BuildFireModeKeys has to run before this and before
    // GetFireModeCaption. A null result becomes the shared empty text.
    const olk::CLocString* text = ::GetFireModeTooltip(*this, FireModeKeys, fireMode);
    return text ? *text : EmptyConfigText();
}

const olk::CLocString& CModeTable::GetFireModeCaption(int fireMode) const
{
    const olk::CLocString* text = ::GetFireModeCaption(*this, FireModeKeys, fireMode);
    return text ? *text : EmptyConfigText();
}

void CHardPointTable::CollectBySlot(const char* slotname, std::vector<int>& out) const
{
    out.clear();
    // Built once ahead of the loop; a null slotname counts as an empty name. The comparison
    // ignores case, so "Scope" and "scope" are the same slot.
    const olk::CAString wanted(slotname ? slotname : "");
    for (int k = 0; k < Count(); ++k)
        if (Records()[size_t(k)].slotname.StringEqualsNoCase(wanted))
            out.push_back(k);
}

// Takes a row index. An invalid one gives zero damage, and the two damage getters below follow the
// same rule.
float CDmgTypeTable::GetPermanentDamage(int index) const
{
    const CDmgTypeRecord* row = GetAt(index);
    return row ? row->dmgPerm : 0.0f;
}

float CDmgTypeTable::GetTemporaryDamage(int index) const
{
    const CDmgTypeRecord* row = GetAt(index);
    return row ? row->dmgTemp : 0.0f;
}

float CDmgTypeTable::GetStunDamage(int index) const
{
    const CDmgTypeRecord* row = GetAt(index);
    return row ? row->dmgStun : 0.0f;
}

int CDmgTypeTable::GetClass(int index) const
{
    const CDmgTypeRecord* row = GetAt(index);
    // A missing row reads as group 0, so a caller cannot tell it from a row of that group.
    return row ? row->damageGroup : 0;
}

// Exclamation tables.

int CSituationTable::FindByCode(int situationCode) const
{
    // Turns a situation code into the row index that CSituationVoiceTable::Find and
    // GetExclamationSound take.
    return FindFirstRow(Records(), [situationCode](const CSituationRecord& row) { return row.situationCode == situationCode; });
}

int CEnemySituationTable::FindByCode(int enemySituationCode) const
{
    return FindFirstRow(Records(), [enemySituationCode](const CEnemySituationRecord& row) { return row.enemySituationCode == enemySituationCode; });
}

// Both keys are row indices, not codes. The link step leaves -1 for a name no row has, so check
// the indices first: searching with -1 could match such an unlinked row.
int CSituationVoiceTable::Find(int situationIndex, int voiceTypeIndex) const
{
    return FindFirstRow(Records(), [&](const CSituationVoiceRecord& row) {
        return row.situationIndex == situationIndex && row.voiceTypeIndex == voiceTypeIndex;
    });
}

// subraceIndex is a position in the sub-race table, not a subraceClass. PickVariant uses the row
// found here as the bound of its draw, and without a row it draws nothing.
int CEnSitSRaceTable::Find(int enemySituationIndex, int subraceIndex) const
{
    return FindFirstRow(Records(), [&](const CEnSitSRaceRecord& row) {
        return row.enemySituationIndex == enemySituationIndex && row.subraceIndex == subraceIndex;
    });
}
