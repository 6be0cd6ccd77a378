/*
 * Loads research templates, technologies, prerequisites and descriptions from text tables, links
 * them by name, and then works the technologies forward one update at a time. A technology refers
 * to its prerequisites by template index, so whether it is open, visible or cheaper follows from
 * the isAvailable flags of those templates. Completing a technology sets the flag on its own
 * template and then recomputes costs across the list, so one finish can shorten others. Linking
 * depends on its order: owner pointers come first, template indices and descriptions next,
 * prerequisites last. The closing part orders technologies for the screens from texts they already
 * hold.
 */
#include "game/strat/economy/CResearch.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/items/ItemServices.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Float to int as the cost model truncates, kept in range: a save may carry any speed factor.
int TruncToInt(double value)
{
    // NaN is the one value unequal to itself. It would pass both range tests below, and casting it
    // to int is undefined, so it becomes 0 here.
    if (!(value == value))
        return 0;
    // The bounds are tested before the cast because converting an out-of-range double to int is
    // undefined. Within them the fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int(value);
}

// Lets a caller add two ints in 64 bits and bring the sum back without wrapping; RecomputeCost
// relies on this for its total.
int ClampToInt(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int(value);
}

const char* const RESEARCH_FOLDER = "Strategic/Configs/StratGame/Research/";

template <class List>
void LoadConfigurationFile(olk::CVirtualFileSystem* fs, const char* fileName, List& list)
{
    olk::CAString path;
    path = (std::string(RESEARCH_FOLDER) + fileName).c_str();
    // A missing file empties the list instead of leaving rows from an earlier load, so name
    // lookups in it then give -1.
    if (!fs || fs->FileExists(path.c_str()) != 1) {
        list.clear();
        return;
    }
    LoadRecordFile(fs, path, list, 1);
}

// Strict less-than, as std::sort requires: two equal texts give false both ways round.
bool TextLess(const olk::CWString& a, const olk::CWString& b)
{
    return a.Compare(b.c_str()) < 0;
}

}   // namespace

// ---- research templates ------------------------------------------------------------------------

void CResearchTemplate::AfterLoad()
{
    // Kind 1 is the value other methods test to find the technology behind a template. An
    // unrecognised type becomes 0 and is then handled like events and items, through its visible
    // flag.
    if (type == "Technology")
        kind = 1;
    else if (type == "Event")
        kind = 2;
    else if (type == "Item")
        kind = 3;
    else
        kind = 0;
    // The name goes in first because the second branch below uses it as the text key. The first
    // branch replaces it with a text chosen by id.
    displayName = name.c_str();
    if (kind != 1 && visible != 0) {
        itemsvc::TranslateNumbered(displayName, id, "NAME", "Item");
    } else {
        displayName.SetTextFromKey();
    }
    // Template 0 counts as known from the outset, so a requirement on it is met at once.
    // SetPrerequisites copies listed into the entries that name it.
    if (id == 0) {
        isAvailable = true;
        listed = false;
    }
    // Here a start other than 0 makes the template known; LinkConfiguration additionally completes
    // the technology when start is exactly 1.
    if (start != 0)
        isAvailable = true;
}

// A linear, case-sensitive search in which the first of several equal names wins. A null or
// unknown name gives -1, which callers may store and pass on, because the index is checked where
// it is used.
int CResearchList::FindByName(const char* wanted) const
{
    if (!wanted)
        return -1;
    for (size_t i = 0; i < size(); ++i)
        if (std::strcmp((*this)[i].name.c_str(), wanted) == 0)
            return int(i);
    return -1;
}

// The code is the table position plus one, so the order of KINDS fixes it: "Req" gives 1 and "Hlp"
// gives 4. Null or unknown text gives 0.
int CPrerequisite::KindOf(const char* typeText)
{
    static const char* const KINDS[] = {"Req", "Vis", "Neg", "Hlp"};
    for (int k = 0; k < 4; ++k)
        if (typeText && std::strcmp(typeText, KINDS[k]) == 0)
            return k + 1;
    return 0;
}

// Matches on researchName, the name shared with the research template, which is how a template of
// kind 1 is traced to its technology.
int CTechnologyList::FindByName(const char* wanted) const
{
    if (!wanted)
        return -1;
    for (size_t i = 0; i < size(); ++i)
        if (std::strcmp((*this)[i].researchName.c_str(), wanted) == 0)
            return int(i);
    return -1;
}

// ---- technologies ------------------------------------------------------------------------------

void CTechnology::AfterConfigLoad(int mask)
{
    // With another mask the method stops before researchTime is reset and Hold is called, so that
    // state stays as it was loaded.
    if (mask != 1)
        return;
    itemsvc::TranslateNumbered(buildingText, building, "NAME", "Building");
    static const char* const PURPOSES[] = {"sci", "use", "mfg", "plan"};
    // purposeKind becomes the position of the matching code, so "mfg" gives 2. An unknown purpose
    // leaves the field at its earlier value.
    for (int i = 0; i < 4; ++i)
        if (purpose == PURPOSES[i])
            purposeKind = i;
    // The unscaled time is a starting value; LinkConfiguration replaces it with the time
    // multiplied by the difficulty factor.
    researchTime = time;
    Hold();
}

void CTechnology::UpdateEta()
{
    // A speed of 0 or less never comes from the laboratories; a save may still carry one.
    if (constructionSpeed <= 0) {
        // Returning here also keeps a speed of 0 out of the division below.
        eta = 0.0f;
        return;
    }
    // The subtraction is done in 64 bits so that it cannot overflow, and the division drops a part
    // minute: 250 units left at speed 100 give 2. The factor on the next line is 1/1440, so 720
    // minutes become about 0.5 days.
    const int64_t minutes = (int64_t(totalCost) - progress) / constructionSpeed;
    eta = float(minutes) * 0.00069444446f;
}

// Sets the full cost for the given days, without the discounts for known prerequisites;
// RecomputeCost applies those later, starting from researchTime. Work already done is kept, but
// cut back to the new cost if it exceeds it.
void CTechnology::SetResearchTime(float days)
{
    researchTime = days;
    researchTimeCopy = days;
    totalCost = TruncToInt(days * float(UNITS_PER_DAY));
    constructionSpeed = TruncToInt(timeDivider * float(UNITS_PER_MINUTE));
    if (progress > totalCost)
        progress = totalCost;
    UpdateEta();
}

void CTechnology::SetSpeedFactor(float factor)
{
    // The factor changes the work done per minute, not the cost. At 1.5 the speed is one and a
    // half times UNITS_PER_MINUTE and the ETA shrinks to match.
    timeDivider = factor;
    constructionSpeed = TruncToInt(timeDivider * float(UNITS_PER_MINUTE));
    if (progress > totalCost)
        progress = totalCost;
    UpdateEta();
}

// Without an owner there are no templates to ask, so nothing counts as known.
bool CTechnology::IsTemplateKnown(int templateIndex) const
{
    return owner && owner->IsTemplateKnown(templateIndex);
}

void CTechnology::RecomputeCost()
{
    // A technology whose own template is known keeps its cost, so later refreshes do not price
    // finished research again.
    if (researchIndex >= 0 && IsTemplateKnown(researchIndex))
        return;
    // The sum starts from researchTime on each call, not from the last totalCost, so discounts do
    // not pile up from one refresh to the next.
    int remaining = TruncToInt(researchTime * float(UNITS_PER_DAY) - float(progress));
    // Each known helping or visible prerequisite takes a fifth off the work still to do, while
    // work done keeps its full value. With a full cost of 1200 and progress 200, 1000 remain; two
    // known prerequisites make that 800, then 640, and the total becomes 840.
    for (const STechPrerequisite& entry : prerequisites)
        if ((entry.kind == PREREQUISITE_HELPING || entry.kind == PREREQUISITE_VISIBLE) &&
            IsTemplateKnown(entry.researchIndex))
            remaining = TruncToInt(remaining * 0.8);
    totalCost = ClampToInt(int64_t(progress) + remaining);
    constructionSpeed = TruncToInt(timeDivider * float(UNITS_PER_MINUTE));
    // If progress already exceeded the full cost, remaining is negative and the total falls below
    // progress; this restores progress <= totalCost.
    if (progress > totalCost)
        progress = totalCost;
    UpdateEta();
}

bool CTechnology::AdvanceResearch()
{
    // A technology already at its cost reports false, so true comes from the update that finishes
    // it and UpdateResearch does not complete it twice.
    if (progress >= totalCost)
        return false;
    // The ETA shown during this minute is the one from before its work.
    constructionSpeed = TruncToInt(timeDivider * float(UNITS_PER_MINUTE));
    if (progress > totalCost)
        progress = totalCost;
    UpdateEta();
    Advance();
    return progress >= totalCost;
}

void CTechnology::Complete()
{
    CConstructable::Complete();
    if (!owner)
        return;
    // The flag has to be set before the refresh: RecomputeCost reads it to discount the
    // technologies this one helps and to leave this one's own cost alone.
    if (owner->researchTemplates.IsValidIndex(researchIndex))
        owner->researchTemplates.GetAt(researchIndex).isAvailable = true;
    owner->RefreshTechnologies();

    // A faction's laboratory logs the discovery with the diplomacy.
    IResearchOwner* game = owner->owner;
    // From here on the lookups decide just whether a log entry is made. The research is already
    // complete, so a failed lookup loses nothing else.
    const CBuildingTypes* types = game ? game->GetBuildingTypes() : nullptr;
    if (!types || !g_GameConfigDB)
        return;
    const CBuildingType* type = types->GetAt(types->FindByName(buildingName.c_str()));
    if (!type)
        return;
    const CRaceTable& races = g_GameConfigDB->raceTable;
    const CRaceRecord* race = races.GetAt(races.FindByName(type->_race_name.c_str()));
    if (race && race->raceCode != 0)
        game->LogTechDiscovered(race->raceCode);
}

// Visible and helping entries play no part here, and an empty list passes. A required entry whose
// name matched no template can never become known, so it keeps the technology closed.
bool CTechnology::RequiredMet() const
{
    for (const STechPrerequisite& entry : prerequisites) {
        if (entry.kind == PREREQUISITE_REQUIRED && !IsTemplateKnown(entry.researchIndex))
            return false;
        if (entry.kind == PREREQUISITE_NEGATIVE && IsTemplateKnown(entry.researchIndex))
            return false;
    }
    return true;
}

bool CTechnology::IsVisible() const
{
    // Both containers live for one query, so an answer cannot go stale when a template becomes
    // known later.
    std::vector<const CTechnology*> path;
    std::unordered_map<const CTechnology*, bool> decided;
    return IsVisibleAlong(path, decided);
}

// path holds the technologies whose visibility is being decided further up: meeting one of them
// again means a cycle of required prerequisites, which hides every technology on it. decided
// keeps what this query found for each technology, so that a prerequisite shared by many
// (a diamond) is looked at once; a technology hidden by a cycle is on that cycle, and so hidden
// whichever way it is reached.
bool CTechnology::IsVisibleAlong(std::vector<const CTechnology*>& path,
                                 std::unordered_map<const CTechnology*, bool>& decided) const
{
    // This comes before the walk: a technology that can be researched now is visible, whatever the
    // visibility of its prerequisites.
    if (prerequisites.empty() || RequiredMet())
        return true;
    if (!owner)
        return false;
    if (const auto known = decided.find(this); known != decided.end())
        return known->second;
    const bool visible = DecideVisible(path, decided);
    decided[this] = visible;
    return visible;
}

// Works in two passes: first no required prerequisite may be out of sight and no negative one
// known, then a known prerequisite must reveal the technology. It dereferences owner without a
// test and relies on IsVisibleAlong having checked it.
bool CTechnology::DecideVisible(std::vector<const CTechnology*>& path,
                                std::unordered_map<const CTechnology*, bool>& decided) const
{
    // The loop below leaves by break, not return, so that the matching pop_back runs. An entry
    // left on the path would make later branches look like cycles.
    path.push_back(this);
    bool visible = true;
    for (const STechPrerequisite& entry : prerequisites) {
        if (entry.kind == PREREQUISITE_REQUIRED) {
            if (!owner->researchTemplates.IsValidIndex(entry.researchIndex)) {
                visible = false;
                break;
            }
            const CResearchTemplate& required = owner->researchTemplates.GetAt(entry.researchIndex);
            // A required technology must be visible itself, which is decided by recursion; a
            // template of kind 1 that no technology carries hides this one. For other kinds the
            // template's visible flag decides.
            if (required.kind == 1) {
                const int index = owner->technologies.FindByName(required.name.c_str());
                const CTechnology* other = index >= 0 ? &owner->technologies.GetAt(index) : nullptr;
                if (!other || std::find(path.begin(), path.end(), other) != path.end() ||
                    !other->IsVisibleAlong(path, decided)) {
                    visible = false;
                    break;
                }
            } else if (required.visible != 1) {
                visible = false;
                break;
            }
        } else if (entry.kind == PREREQUISITE_NEGATIVE && IsTemplateKnown(entry.researchIndex)) {
            visible = false;
            break;
        }
    }
    path.pop_back();
    if (!visible)
        return false;
    // One known required or visible prerequisite is enough. A technology requiring A, known, and
    // B, unknown but itself visible, is shown although it cannot be researched yet.
    for (const STechPrerequisite& entry : prerequisites)
        if ((entry.kind == PREREQUISITE_REQUIRED || entry.kind == PREREQUISITE_VISIBLE) &&
            IsTemplateKnown(entry.researchIndex))
            return true;
    // None of the required or visible prerequisites is known at this point, so a single such entry
    // hides the technology.
    for (const STechPrerequisite& entry : prerequisites)
        if (entry.kind != PREREQUISITE_HELPING && entry.kind != PREREQUISITE_NEGATIVE)
            return false;
    return true;
}

// Reads the template's own flag and, unlike IsVisible, looks at no prerequisites.
bool CTechnology::IsTemplateVisible() const
{
    return owner && owner->researchTemplates.IsValidIndex(researchIndex) &&
           owner->researchTemplates.GetAt(researchIndex).visible == 1;
}

// The normal description applies once its condition template is known. Until then, or when there
// is no normal one, the unresearchable description is used, and -1 is returned if that is absent
// too.
int CTechnology::GetDescriptionId() const
{
    if (!owner)
        return -1;
    const CTechDescList& descriptions = owner->technologyDescriptions;
    auto idOf = [&](int index) {
        return index >= 0 && size_t(index) < descriptions.size() ? descriptions[size_t(index)].id : -1;
    };
    if (normalDescription < 0 || size_t(normalDescription) >= descriptions.size())
        return idOf(unresearchableDescription);
    if (IsTemplateKnown(descriptions[size_t(normalDescription)].conditionIndex))
        return idOf(normalDescription);
    return idOf(unresearchableDescription);
}

// Refills the given text and returns a reference to the same object. It is rebuilt on each call
// because the description in force changes when its condition becomes known.
const olk::CLocString& CTechnology::RebuildText(olk::CLocString& text, const char* suffix)
{
    const int descriptionId = GetDescriptionId();
    if (descriptionId < 0) {
        // Without a description the technology shows its research name.
        text = researchName.c_str();
        text.SetTextFromKey();
        return text;
    }
    itemsvc::TranslateNumbered(text, descriptionId, suffix, "TechDesc");
    return text;
}

const olk::CLocString& CTechnology::GetNameText()
{
    return RebuildText(nameText, "NAME");
}

const olk::CLocString& CTechnology::GetPrerequisiteText()
{
    return RebuildText(prerequisiteText, "PREREQUISITE");
}

const olk::CLocString& CTechnology::GetCompleteText()
{
    return RebuildText(completeText, "COMPLETE");
}

const olk::CLocString& CTechnology::GetVisibleText()
{
    return RebuildText(visibleText, "VISIBLE");
}

// Takes row numbers of the owner's prerequisite table and appends to the entries already there, so
// a caller that wants a fresh list must clear it first.
void CTechnology::SetPrerequisites(const std::vector<int>& prerequisiteIndices)
{
    if (!owner)
        return;
    for (int index : prerequisiteIndices) {
        if (index < 0 || size_t(index) >= owner->prerequisites.size())
            continue;
        const CPrerequisite& record = owner->prerequisites[size_t(index)];
        STechPrerequisite entry;
        entry.researchIndex = owner->researchTemplates.FindByName(record._prerequisite_name.c_str());
        // The name is stored as it reads now; a description that changes later does not alter the
        // entry.
        entry.displayName = owner->PrerequisiteName(entry.researchIndex);
        entry.kind = record.kind;
        // An entry whose name matches no template is kept and counts as listed, with an index that
        // is never known.
        entry.listed = owner->researchTemplates.IsValidIndex(entry.researchIndex)
                           ? owner->researchTemplates.GetAt(entry.researchIndex).listed
                           : true;
        prerequisites.push_back(std::move(entry));
    }
    // The order serves display alone: the checks go through the entries whatever their order, and
    // the discounts share one factor, so costs do not depend on it.
    std::sort(prerequisites.begin(), prerequisites.end(),
              [](const STechPrerequisite& a, const STechPrerequisite& b) {
                  return TextLess(a.displayName.GetText(), b.displayName.GetText());
              });
    RecomputeCost();
}

void IResearchOwner::RemoveFromResearchQueue(int buildingTypeIndex, CTechnology& technology)
{
    (void)buildingTypeIndex;
    // This default ignores the building type and does the same two steps UpdateResearch takes when
    // there is no owner.
    technology.Hold();
    technology.ClearQueuedMark();
}

// ---- the manager -------------------------------------------------------------------------------

void CResearch::LoadConfiguration(olk::CVirtualFileSystem* fs)
{
    if (!fs)
        fs = olk::g_vfs;
    LoadConfigurationFile(fs, "Research.txt", researchTemplates);
    LoadConfigurationFile(fs, "Technology.txt", technologies);
    LoadConfigurationFile(fs, "Preq.txt", prerequisites);
    LoadConfigurationFile(fs, "TechDesc.txt", technologyDescriptions);
    // Linking must wait for all four tables, because it turns names in one into indices into
    // another.
    LinkConfiguration();
}

void CResearch::LinkConfiguration()
{
    // Owners come first because Complete and SetPrerequisites reach the templates through them,
    // and without one SetPrerequisites returns at once.
    for (CTechnology& technology : technologies)
        technology.owner = this;

    // The difficulty reaches research only here, once, when the game is built.
    static const char* const DIFFICULTY_CONSTANTS[] = {"Newbie Research", "Soldier Research",
                                                       "Veteran Research", "Superhero Research"};
    const int difficulty = IStratServices::Get().GetDifficulty();
    // The factor stays 1 for a difficulty outside 0 to 3 or without the configuration database. A
    // time of 10 days with a factor of 0.5 becomes 5.
    float factor = 1.0f;
    if (difficulty >= 0 && difficulty <= 3 && g_GameConfigDB)
        factor = g_GameConfigDB->constantTable.GetValue(DIFFICULTY_CONSTANTS[difficulty]);
    for (CTechnology& technology : technologies)
        technology.SetResearchTime(technology.time * factor);

    const CBuildingTypes* types = owner ? owner->GetBuildingTypes() : nullptr;
    for (CTechnology& technology : technologies)
        technology.buildingTypeIndex = types ? types->FindByName(technology.buildingName.c_str()) : -1;

    for (CTechnology& technology : technologies) {
        technology.researchIndex = researchTemplates.FindByName(technology.researchName.c_str());
        // The technology stays in the list with index -1, so its own template never counts as
        // known.
        if (technology.researchIndex < 0) {
            OLK_REPORT("Research: technology \"%s\" names no research template\n",
                       technology.researchName.c_str());
            continue;
        }
        // Start technologies are completed before the prerequisites are built below, so their
        // templates already count as known when costs and announced marks are worked out.
        if (researchTemplates.GetAt(technology.researchIndex).start == 1)
            technology.Complete();
    }

    for (CTechDescription& description : technologyDescriptions)
        description.conditionIndex = researchTemplates.FindByName(description._cond_tech_name.c_str());

    for (CTechnology& technology : technologies) {
        technology.unresearchableDescription = -1;
        technology.normalDescription = -1;
        for (size_t k = 0; k < technologyDescriptions.size(); ++k) {
            const CTechDescription& description = technologyDescriptions[k];
            if (description._technology_name != technology.researchName.c_str())
                continue;
            // The flag picks which of the two slots a row may fill, and the first row for a slot
            // wins; later duplicates are ignored.
            int& slot = description.unresearchable ? technology.unresearchableDescription
                                                   : technology.normalDescription;
            if (slot < 0)
                slot = int(k);
        }
    }

    // The rows sit in the global database, but the indices point into this object's
    // researchTemplates, so linking another CResearch overwrites them.
    if (g_GameConfigDB)
        for (CResearchItemRecord& row : g_GameConfigDB->researchItemTable.Records())
            row.researchIndex = researchTemplates.FindByName(row.resItemName.c_str());

    // This loop comes last because SetPrerequisites asks for display names, and those depend on
    // the description slots and condition indices filled above.
    for (CTechnology& technology : technologies) {
        std::vector<int> indices;
        for (size_t k = 0; k < prerequisites.size(); ++k)
            if (prerequisites[k]._technology_name == technology.researchName.c_str())
                indices.push_back(int(k));
        technology.prerequisites.clear();   // a second link rebuilds the entries
        technology.SetPrerequisites(indices);
        // Technologies open from the start are never announced as ready.
        if (technology.RequiredMet())
            technology.announced = true;
    }
}

bool CResearch::IsTemplateKnown(int templateIndex) const
{
    return researchTemplates.IsValidIndex(templateIndex) && researchTemplates.GetAt(templateIndex).isAvailable;
}

// Marks the template and reprices the technologies, but does not run Complete, so no discovery is
// logged. An index of -1 from a failed name lookup is dropped here, which spares callers a check.
void CResearch::MakeKnown(int templateIndex)
{
    if (!researchTemplates.IsValidIndex(templateIndex))
        return;
    researchTemplates.GetAt(templateIndex).isAvailable = true;
    RefreshTechnologies();
}

bool CResearch::IsNamedKnown(const char* templateName) const
{
    return IsTemplateKnown(researchTemplates.FindByName(templateName));
}

void CResearch::MakeNamedKnown(const char* templateName)
{
    MakeKnown(researchTemplates.FindByName(templateName));
}

void CResearch::UnlockResearchFor(const char* itemName)
{
    if (!g_GameConfigDB || !itemName)
        return;
    std::vector<int> indices;
    g_GameConfigDB->researchItemTable.CollectResearchForItem(itemName, indices);
    for (int index : indices)
        MakeKnown(index);
}

void CResearch::UnlockStoryResearch(StoryResearch which)
{
    // The enum value is the index, so the order must follow StoryResearch. The strings must match
    // the template names letter for letter, since FindByName compares exactly.
    static const char* const NAMES[] = {"Cultist mission",   "Cultist Codes", "Cultist mention Wargots",
                                        "Live Wargot",       "Psionic equipment", "Psi item",
                                        "Starghosts appearance"};
    if (which >= STORY_CULTIST_MISSION && which <= STORY_STARGHOSTS_APPEARANCE)
        MakeNamedKnown(NAMES[which]);
}

bool CResearch::IsEffectResearched(Effect which) const
{
    // The order must follow Effect in the same way. A value outside the range reads as not
    // researched.
    static const char* const NAMES[] = {"Bigger capsula", "Greater Laputa range", "Greater Laputa speed",
                                        "Reconcillation"};
    return which >= EFFECT_BIGGER_CAPSULA && which <= EFFECT_RECONCILLATION && IsNamedKnown(NAMES[which]);
}

// A technology shows its own name text, which can come from its current description. The
// template's displayName serves other kinds and templates that no technology carries; an invalid
// index gives a default text.
olk::CLocString CResearch::PrerequisiteName(int templateIndex)
{
    if (!researchTemplates.IsValidIndex(templateIndex))
        return olk::CLocString();
    const CResearchTemplate& research = researchTemplates.GetAt(templateIndex);
    if (research.kind == 1) {
        const int technology = technologies.FindByName(research.name.c_str());
        if (technology >= 0)
            return technologies.GetAt(technology).GetNameText();
    }
    return research.displayName;
}

// Scans the technologies for entries that point to the given one. With requiredOrVisibleOnly,
// helping and negative links are passed over. Without clear, results are added after what out
// already holds.
void CResearch::FindDependents(int technologyIndex, std::vector<int>& out, bool clear,
                               bool requiredOrVisibleOnly) const
{
    if (clear)
        out.clear();
    if (!technologies.IsValidIndex(technologyIndex))
        return;
    const char* name = technologies.GetAt(technologyIndex).researchName.c_str();
    for (size_t i = 0; i < technologies.size(); ++i) {
        for (const STechPrerequisite& entry : technologies[i].prerequisites) {
            if (requiredOrVisibleOnly && entry.kind != PREREQUISITE_REQUIRED && entry.kind != PREREQUISITE_VISIBLE)
                continue;
            if (researchTemplates.IsValidIndex(entry.researchIndex) &&
                std::strcmp(researchTemplates.GetAt(entry.researchIndex).name.c_str(), name) == 0) {
                out.push_back(int(i));
                // One match is enough, so a technology with several entries for the same template
                // is added once.
                break;
            }
        }
    }
}

// GetNameText also refreshes the stored nameText, which is why the method is not const. When clear
// is false, sorting mixes the new entries with those already in out.
void CResearch::ListTechnologiesOfKind(int kind, std::vector<std::pair<int, olk::CWString>>& out, bool clear,
                                       bool sort)
{
    if (clear)
        out.clear();
    for (size_t i = 0; i < technologies.size(); ++i)
        if (technologies[i].purposeKind == kind)
            out.emplace_back(int(i), technologies[i].GetNameText().GetText());
    if (sort)
        std::sort(out.begin(), out.end(),
                  [](const auto& a, const auto& b) { return TextLess(a.second, b.second); });
}

// Appends to out without clearing it. The entries hold addresses of the list's own elements, so
// they must not outlive a reload or resize of technologies.
void CResearch::MakeSelectionList(std::vector<SelectionEntry>& out, int value, bool flag)
{
    for (CTechnology& technology : technologies)
        out.push_back({&technology, value, flag, 0});
}

void CResearch::RefreshTechnologies()
{
    for (CTechnology& technology : technologies)
        technology.RecomputeCost();
}

void CResearch::UpdateResearch()
{
    // The effects are sampled before the loop and again after it, so the owner is told in the
    // update where the research finishes and not again in later ones.
    const bool capsuleBefore = IsEffectResearched(EFFECT_BIGGER_CAPSULA);
    const bool rangeBefore = IsEffectResearched(EFFECT_GREATER_LAPUTA_RANGE);
    const bool speedBefore = IsEffectResearched(EFFECT_GREATER_LAPUTA_SPEED);
    for (size_t i = 0; i < technologies.size(); ++i) {
        CTechnology& technology = technologies[i];
        if (!technology.AdvanceResearch())
            continue;
        if (owner)
            owner->RemoveFromResearchQueue(technology.buildingTypeIndex, technology);
        else
            technology.Hold(), technology.ClearQueuedMark();
        // Completing refreshes the costs at once, so technologies further down the list already
        // work with their new discount in this pass. The owner's notices follow, so that its
        // triggers find the template known.
        technology.Complete();
        if (owner) {
            owner->PostTechnologyReady(int(i));
            owner->CheckResearchTriggers(int(i));
        }
    }
    if (!owner)
        return;
    if (!capsuleBefore && IsEffectResearched(EFFECT_BIGGER_CAPSULA))
        owner->SetActiveSquadCapacity(7);
    if (!rangeBefore && IsEffectResearched(EFFECT_GREATER_LAPUTA_RANGE))
        owner->ShowGreaterLaputaRange();
    if (!speedBefore && IsEffectResearched(EFFECT_GREATER_LAPUTA_SPEED))
        owner->SetLaputaSpeed(GREATER_LAPUTA_SPEED);
}

void CResearch::RestoreAfterLoad(int mask)
{
    if (mask != 2)
        return;
    // A save may hold more technologies than the configuration: they belong to this tree too.
    for (CTechnology& technology : technologies)
        technology.owner = this;
    // The capacity is derived again from the research state: 7 with the effect known, as in
    // UpdateResearch, and 5 without it.
    if (owner)
        owner->SetActiveSquadCapacity(IsEffectResearched(EFFECT_BIGGER_CAPSULA) ? 7 : 5);
    for (CTechnology& technology : technologies)
        if (technology.RequiredMet())
            technology.announced = true;
}

// ---- the research screens' order ---------------------------------------------------------------

void ResearchKindKey(int kind, olk::CAString& key)
{
    static const char* const KEYS[] = {"ID_RESEARCH", "ID_HANDLING", "ID_MANUFACTURING", "ID_FLOORPLANS"};
    // A kind outside 0 to 3 leaves the caller's key untouched.
    if (kind >= 0 && kind <= 3)
        key = KEYS[kind];
}

namespace {

int CompareText(const olk::CLocString& a, const olk::CLocString& b)
{
    return a.GetText().Compare(b.GetText().c_str());
}

int EtaKey(const CTechnology& technology)
{
    // ETAs are compared in whole hundredths, so 1.234 and 1.239 both give 123 and count as equal,
    // leaving the name to decide.
    return TruncToInt(technology.GetEta() * 100.0f);
}

// The key's three-way comparison; 0 also for an unknown key.
int CompareByKey(int key, const CTechnology& a, const CTechnology& b)
{
    switch (key) {
    case 0:
        return CompareText(a.buildingText, b.buildingText);
    case 1:
        // Reads the stored text without rebuilding it, so GetNameText must have run on both
        // technologies for the names to be current.
        return CompareText(a.nameText, b.nameText);
    case 2:
        // In ascending order, technologies that are not queued come before queued ones.
        return int(a.queued) - int(b.queued);
    case 3: {
        const int ea = EtaKey(a);
        const int eb = EtaKey(b);
        return ea < eb ? -1 : ea > eb ? 1 : 0;
    }
    default:
        return 0;
    }
}

}   // namespace

bool TechnologyOrder::Less(const CTechnology& other) const
{
    // With no technology or an unknown key, Less gives false and NotGreater gives true, so such an
    // order treats technologies as equal.
    if (!technology || key < 0 || key > 3)
        return false;
    const CTechnology& self = *technology;
    // Key 1 is already the name, so it needs no tie-break; the other keys fall back on the name
    // below.
    if (key == 1) {
        const bool less = CompareText(self.nameText, other.nameText) < 0;
        return ascending ? less : !less;
    }
    int order = CompareByKey(key, self, other);
    if (order == 0)
        order = CompareText(self.nameText, other.nameText);
    const bool less = order < 0;
    return ascending ? less : !less;
}

bool TechnologyOrder::NotGreater(const CTechnology& other) const
{
    if (!technology || key < 0 || key > 3)
        return true;
    const CTechnology& self = *technology;
    // Equality takes both the key and the name. It is tested separately because an ascending Less
    // gives false for equal technologies.
    const bool equal = CompareByKey(key, self, other) == 0 && CompareText(self.nameText, other.nameText) == 0;
    return equal || Less(other);
}
