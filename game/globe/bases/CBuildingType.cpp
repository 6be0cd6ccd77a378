/*
 * Runs the research and manufacture queues that the buildings of one type work on together, and
 * prepares the type's texts, models and sounds once its configuration is read. Activate and
 * Deactivate keep the number of working buildings; that number sets the speed of the queued
 * entries and decides whether the head is started or held. The entries behind the head wait, so a
 * change of head comes with Start and Hold calls. The queues hold plain pointers and delete
 * nothing; an entry's queued flag keeps it from being added twice. Queues from a save arrive as
 * names and become usable through ResolveLoadedQueues.
 */
#include "game/globe/bases/CBuildingType.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/strat/economy/CResearch.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {
// Both tables follow the kind values, which count from 1: KindOf returns position + 1 and
// GetKindDisplayKey reads at kind - 1. A new kind needs a row in each table at the same position,
// and a higher loop bound in KindOf.
const char* const KIND_TEXTS[] = {"Factory", "Laboratory", "Knowledge", "Defense", "Transport"};
const char* const KIND_KEYS[] = {"ID_FACTORY", "ID_LABORATORY", "ID_KNOWLEDGE", "ID_DEFENSE", "ID_TRANSPORT"};

// Appends, after what the caller gathered from the player's bases.
void ListIntrinsic(const CBuildingTypes& types, int kind, std::vector<int>& out)
{
    // Takes the intrinsic types that ListByKind leaves out unless it is told to include all, so
    // the two lists complement each other.
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].kind == kind && types[i].buildable && types[i].intrinsic == 1)
            out.push_back(static_cast<int>(i));
}
}   // namespace

// Sets the speed on the whole queue and not just on the head, so an entry that moves up later
// already has it. Three active buildings give 3 x 504 = 1,512.
void CBuildingType::UpdateQueueSpeeds()
{
    // A count from a save may be past what the speed can hold: the product is formed wide.
    const int64_t speed = int64_t(activeBuildingsCount) * 504;
    for (CTechnology* technology : researchQueue) {
        if (!technology)
            continue;
        technology->constructionSpeed = speed > INT32_MAX ? INT32_MAX : speed < INT32_MIN ? INT32_MIN : int(speed);
        // With no active building the construction speed above becomes 0, while the factor keeps
        // its last value, so a factor of 0 is not passed on. The time divider below follows the
        // same rule.
        if (activeBuildingsCount > 0)
            technology->SetSpeedFactor(float(activeBuildingsCount));
    }
    for (CManufactureItem& entry : manufactureQueue) {
        if (!entry.item)
            continue;
        if (activeBuildingsCount > 0)
            entry.item->SetTimeDivider(float(activeBuildingsCount));
        entry.item->constructionSpeed = speed > INT32_MAX ? INT32_MAX : speed < INT32_MIN ? INT32_MIN : int(speed);
    }
}

void CBuildingType::Activate()
{
    if (activeBuildingsCount < INT32_MAX)
        ++activeBuildingsCount;
    // Speeds are brought up to date before the head starts, so it starts with the new building
    // already counted.
    UpdateQueueSpeeds();
    if (activeBuildingsCount > 0 && !researchQueue.empty() && researchQueue.front())
        researchQueue.front()->Start();
    if (activeBuildingsCount > 0 && !manufactureQueue.empty() && manufactureQueue.front().item)
        manufactureQueue.front().item->Start();
}

void CBuildingType::Deactivate()
{
    if (activeBuildingsCount > 0)
        --activeBuildingsCount;
    UpdateQueueSpeeds();
    // The head is held only once the last building is gone; while others remain, the work goes on
    // at the lower speed set above.
    if (activeBuildingsCount == 0 && !researchQueue.empty() && researchQueue.front())
        researchQueue.front()->Hold();
    if (activeBuildingsCount == 0 && !manufactureQueue.empty() && manufactureQueue.front().item)
        manufactureQueue.front().item->Hold();
}

bool CBuildingType::HasWork() const
{
    // Each kind looks at its own queue only: entries in the research queue of a factory do not
    // count as work.
    return (IsFactory() && !manufactureQueue.empty()) || (IsLaboratory() && !researchQueue.empty());
}

void CBuildingType::GetUpkeep(int out[3]) const
{
    out[0] = out[1] = out[2] = 0;
    // A laboratory type with an empty queue costs nothing, however many of its buildings are
    // active. With work, a prod value of 100 and 3 active buildings cost 300.
    if (!IsLaboratory() || !HasWork())
        return;
    const int prod[3] = {prod_hum, prod_cyb, prod_psi};
    for (int i = 0; i < 3; ++i) {
        const int64_t cost = int64_t(prod[i]) * activeBuildingsCount;
        out[i] = cost > INT32_MAX ? INT32_MAX : cost < INT32_MIN ? INT32_MIN : int(cost);
    }
}

int CBuildingType::GetWorkState() const
{
    // The numbers are those of BuildingWorkState, 3 for working and 2 for idle, and
    // CBuilding::GetStatus compares them with that enum. 0 is outside it and stands for kinds that
    // have no queue.
    if (HasWork())
        return 3;
    return IsFactory() || IsLaboratory() ? 2 : 0;
}

float CBuildingType::GetCurrentEta() const
{
    // The time is that of the head alone, not of the whole queue. -1 means there is no time to
    // show.
    if (IsLaboratory())
        return researchQueue.empty() || !researchQueue.front() ? -1.0f : researchQueue.front()->GetEta();
    if (IsFactory())
        return manufactureQueue.empty() || !manufactureQueue.front().item ? -1.0f
                                                                          : manufactureQueue.front().item->GetRemainingDays();
    return -1.0f;
}

int CBuildingType::GetCurrentPercent() const
{
    // An empty queue gives 0 here, while a kind without a queue gives -1, so callers can tell the
    // two apart.
    if (IsFactory())
        return manufactureQueue.empty() || !manufactureQueue.front().item ? 0 : manufactureQueue.front().item->GetPercent();
    if (IsLaboratory())
        return researchQueue.empty() || !researchQueue.front() ? 0 : researchQueue.front()->GetPercent();
    return -1;
}

bool CBuildingType::IsManufactureIndex(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < manufactureQueue.size();
}

bool CBuildingType::EnqueueManufacture(Equipment* item)
{
    // The flag lives on the item, so an item still marked by another type's queue is refused too.
    if (!item || item->queued)
        return false;
    item->queued = true;
    // At least one building is assumed, so an item queued before any building works gets a speed
    // of 504 rather than 0. It is not started until Activate finds it at the head.
    const int n = activeBuildingsCount > 0 ? activeBuildingsCount : 1;
    item->SetTimeDivider(float(n));
    const int64_t speed = int64_t(n) * 504;
    item->constructionSpeed = speed > INT32_MAX ? INT32_MAX : int(speed);
    // The empty test has to come before the push below: it tells whether this item will be the
    // head.
    if (manufactureQueue.empty() && activeBuildingsCount > 0)
        item->Start();
    manufactureQueue.push_back({item, 1});
    return true;
}

Equipment* CBuildingType::RemoveManufactureAt(int index, bool keep)
{
    if (!IsManufactureIndex(index))
        return nullptr;
    Equipment* item = manufactureQueue[static_cast<size_t>(index)].item;
    manufactureQueue.erase(manufactureQueue.begin() + index);
    // With keep, the item is handed over as it is: not held, still marked as queued, and with no
    // new head started. EnqueueManufacture would refuse it while the mark stands.
    if (keep)
        return item;
    if (item) {
        item->Hold();
        item->queued = false;
    }
    // Removing the head moves the second entry to the front, and it was waiting until now, so it
    // has to be started here.
    if (index == 0 && !manufactureQueue.empty() && activeBuildingsCount > 0 && manufactureQueue.front().item)
        manufactureQueue.front().item->Start();
    return item;
}

bool CBuildingType::DecrementManufacture(Equipment* item)
{
    const int index = FindManufacture(item);
    if (index < 0)
        return false;
    int& count = manufactureQueue[static_cast<size_t>(index)].count;
    // True tells the caller that the entry has left the queue. A count of 3 becomes 2 and gives
    // false; a count of 1 removes the entry, after which the count reference must not be used.
    if (count == 0 || count == 1) {
        RemoveManufactureAt(index, false);
        return true;
    }
    if (count > INT32_MIN)
        --count;
    return false;
}

int CBuildingType::MoveManufactureUp(int index)
{
    if (!IsManufactureIndex(index) || index == 0)
        return index;
    // The whole entry is swapped, so the count travels with its item.
    std::swap(manufactureQueue[size_t(index)], manufactureQueue[size_t(index - 1)]);
    // Only a swap of places 0 and 1 changes the head; further back both entries are waiting
    // anyway. The new index is returned so that the caller can follow the entry, and an entry that
    // cannot move gives its old index.
    if (index == 1) {
        if (Equipment* head = manufactureQueue[0].item)
            head->Start();
        if (Equipment* second = manufactureQueue[1].item)
            second->Hold();
    }
    return index - 1;
}

int CBuildingType::MoveManufactureDown(int index)
{
    if (!IsManufactureIndex(index) || static_cast<size_t>(index) + 1 == manufactureQueue.size())
        return index;
    std::swap(manufactureQueue[size_t(index)], manufactureQueue[size_t(index + 1)]);
    if (index == 0) {
        if (Equipment* moved = manufactureQueue[1].item)
            moved->Hold();
        if (Equipment* head = manufactureQueue[0].item)
            head->Start();
    }
    return index + 1;
}

void CBuildingType::ClearManufacture()
{
    // Flags are taken off before the queue is emptied; otherwise the items could not be queued
    // again.
    for (CManufactureItem& entry : manufactureQueue) {
        if (entry.item) {
            entry.item->queued = false;
            entry.item->Hold();
        }
    }
    manufactureQueue.clear();
}

int CBuildingType::FindManufacture(const Equipment* item) const
{
    // A null item finds nothing, even when an entry with a null item is in the queue.
    for (size_t i = 0; i < manufactureQueue.size(); ++i)
        if (item && manufactureQueue[i].item == item)
            return static_cast<int>(i);
    return -1;
}

Equipment* CBuildingType::GetManufactureAt(int index) const
{
    return IsManufactureIndex(index) ? manufactureQueue[static_cast<size_t>(index)].item : nullptr;
}

int CBuildingType::GetManufactureCount(int index) const
{
    return IsManufactureIndex(index) ? manufactureQueue[static_cast<size_t>(index)].count : 0;
}

void CBuildingType::SetManufactureCount(int index, int count)
{
    // The count is stored as given; setting it to 0 leaves the entry in the queue.
    if (IsManufactureIndex(index))
        manufactureQueue[static_cast<size_t>(index)].count = count;
}

int CBuildingType::IncrementManufactureCount(int index)
{
    if (!IsManufactureIndex(index))
        return 0;
    int& count = manufactureQueue[static_cast<size_t>(index)].count;
    if (count < INT32_MAX)
        ++count;
    return count;
}

int CBuildingType::DecrementManufactureCount(int index)
{
    if (!IsManufactureIndex(index))
        return 0;
    // Unlike DecrementManufacture, this keeps the entry: 1 becomes 0 and the item stays queued. A
    // result of 0 can therefore also mean an index outside the queue.
    int& count = manufactureQueue[static_cast<size_t>(index)].count;
    if (count > INT32_MIN)
        --count;
    return count;
}

bool CBuildingType::EnqueueResearch(CTechnology* technology)
{
    if (!technology || technology->queued)
        return false;
    technology->queued = true;
    const int n = activeBuildingsCount > 0 ? activeBuildingsCount : 1;
    // As in EnqueueManufacture, the factor is set before a possible start and is at least 1.
    technology->SetSpeedFactor(float(n));
    if (researchQueue.empty() && activeBuildingsCount > 0)
        technology->Start();
    researchQueue.push_back(technology);
    return true;
}

CTechnology* CBuildingType::RemoveResearchAt(int index, bool keep)
{
    if (index < 0 || static_cast<size_t>(index) >= researchQueue.size())
        return nullptr;
    CTechnology* technology = researchQueue[static_cast<size_t>(index)];
    researchQueue.erase(researchQueue.begin() + index);
    // Same contract as RemoveManufactureAt: with keep, the technology stays marked and running or
    // held as it was, and the next one is not started.
    if (keep)
        return technology;
    if (technology) {
        technology->Hold();
        technology->queued = false;
    }
    // The new head runs even while no laboratory of the type is active.
    if (index == 0 && !researchQueue.empty() && researchQueue.front())
        researchQueue.front()->Start();
    return technology;
}

void CBuildingType::RemoveResearch(CTechnology* technology)
{
    const int index = FindResearch(technology);
    // A technology that is not in this queue keeps its flag and its state.
    if (index >= 0)
        RemoveResearchAt(index, false);
}

int CBuildingType::MoveResearchUp(int index)
{
    if (index <= 0 || static_cast<size_t>(index) >= researchQueue.size())
        return index;
    std::swap(researchQueue[size_t(index)], researchQueue[size_t(index - 1)]);
    // Starting the new head and holding the old one belong together, so that the technology pushed
    // back does not go on running from second place.
    if (index == 1) {
        if (CTechnology* head = researchQueue[0])
            head->Start();
        if (CTechnology* second = researchQueue[1])
            second->Hold();
    }
    return index - 1;
}

int CBuildingType::MoveResearchDown(int index)
{
    if (index < 0 || static_cast<size_t>(index) + 1 >= researchQueue.size())
        return index;
    std::swap(researchQueue[size_t(index)], researchQueue[size_t(index + 1)]);
    if (index == 0) {
        if (CTechnology* moved = researchQueue[1])
            moved->Hold();
        if (CTechnology* head = researchQueue[0])
            head->Start();
    }
    return index + 1;
}

void CBuildingType::ClearResearch()
{
    for (CTechnology* technology : researchQueue) {
        if (technology) {
            technology->queued = false;
            technology->Hold();
        }
    }
    researchQueue.clear();
}

void CBuildingType::CompleteAllResearch()
{
    // All technologies are completed while the queue is still whole; ClearResearch then takes off
    // their flags and holds them.
    for (CTechnology* technology : researchQueue)
        if (technology)
            technology->Complete();
    ClearResearch();
}

int CBuildingType::FindResearch(const CTechnology* technology) const
{
    for (size_t i = 0; i < researchQueue.size(); ++i)
        if (technology && researchQueue[i] == technology)
            return static_cast<int>(i);
    return -1;
}

CTechnology* CBuildingType::GetResearchAt(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < researchQueue.size() ? researchQueue[static_cast<size_t>(index)]
                                                                            : nullptr;
}

void CBuildingType::EmptyQueues()
{
    // Unlike the two Clear methods, this does not touch the entries: nothing is held, queued flags
    // stay set, and no pointer is followed.
    researchQueue.clear();
    manufactureQueue.clear();
}

int CBuildingType::KindOf(const char* typeText)
{
    // The match is exact, including case: "Laboratory" stands at position 1 and gives 2. Null or
    // unknown text ends as the other kind.
    for (int k = 0; k < 5; ++k)
        if (typeText && std::strcmp(typeText, KIND_TEXTS[k]) == 0)
            return k + 1;
    return BUILDING_KIND_OTHER;
}

void CBuildingType::GetKindDisplayKey(olk::CAString& key) const
{
    // For a kind outside the table the key keeps what the caller had in it.
    if (kind >= BUILDING_KIND_FACTORY && kind <= BUILDING_KIND_TRANSPORT)
        key = KIND_KEYS[kind - 1];
}

namespace {
// An empty name, or one naming the placeholder "empty." file, plays no sound.
bool PlaysSound(const olk::CAString& name)
{
    return !name.IsEmpty() && std::strstr(name.c_str(), "empty.") == nullptr;
}
}   // namespace

void CBuildingType::AfterConfigLoad(int context)
{
    if (context != 1)
        return;
    // Models and sounds from an earlier load are given back first, since the assignments below
    // would lose their handles. When resources are not to be loaded, they stay null and 0.
    ReleaseResources();
    if (itemsvc::LoadAllResources()) {
        iconModel = icon.IsEmpty() ? nullptr : itemsvc::LoadModel(icon.c_str());
        thumbnailModel = thumbnail.IsEmpty() ? nullptr : itemsvc::LoadModel(thumbnail.c_str());
        soundHandle = PlaysSound(sound) ? itemsvc::CreateSound(sound.c_str()) : 0;
        unfinishedSoundHandle = PlaysSound(sound_unfinished) ? itemsvc::CreateSound(sound_unfinished.c_str()) : 0;
    }
    kind = KindOf(type.c_str());
    displayName = name.c_str();
    itemsvc::TranslateNumbered(localisedName, id, "NAME", "Building");
    itemsvc::TranslateNumbered(localisedDescription, id, "DESCRIPTION", "Building");
    // This has to come before the intrinsic test below, so that this type is never activated from
    // here.
    if (name == "Unbuildable factory")
        buildable = false;
    if (intrinsic != 0 && buildable)
        Activate();
    const char* militiaKey = name == "Barracks"            ? "ID_MILITIA_BARRACKS"
                           : name == "Advanced barracks"   ? "ID_MILITIA_ADVBARRACKS"
                           : name == "Militia HQ"          ? "ID_MILITIA_MILITIAHQ"
                                                           : nullptr;
    if (militiaKey) {
        // The label first holds the key, which Translate then works on in place. Types with other
        // names keep their label untouched.
        militiaLabel = militiaKey;
        itemsvc::Translate(militiaLabel, "ManagementWnd");
    }
    // The factor is 1/24, so a time of 48 gives 2 build days.
    buildDays = float(time) * 0.041666668f;
}

void CBuildingType::ReleaseResources()
{
    for (BasicModelBase** model : {&iconModel, &thumbnailModel}) {
        // Each model and sound is cleared once released, so a second call, such as a reload
        // followed by the list's destructor, finds nothing left to release.
        if (*model)
            itemsvc::ReleaseModel(*model);
        *model = nullptr;
    }
    for (int* handle : {&soundHandle, &unfinishedSoundHandle}) {
        if (*handle)
            itemsvc::ReleaseSound(*handle);
        *handle = 0;
    }
}

bool CBuildingType::ResolveLoadedQueues(CTechnologyList* technologies)
{
    bool resolved = true;
    for (const LoadedEntry& entry : loadedResearch) {
        // Without a technology list each name counts as unknown and is reported, and the research
        // queue gains nothing.
        const int index = technologies ? technologies->FindByName(entry.name.c_str()) : -1;
        CTechnology* technology = index >= 0 ? &technologies->GetAt(index) : nullptr;
        // A bad entry is skipped and the rest still go in, in their saved order; false only says
        // that something was left out. Of a name saved twice, the first entry stays.
        if (!technology || FindResearch(technology) >= 0) {
            OLK_REPORT("research queue of \"%s\": technology \"%s\" %s\n", name.c_str(), entry.name.c_str(),
                       technology ? "twice in the queue" : "unknown");
            resolved = false;
            continue;
        }
        // Resolving only marks and appends: no entry is started and no speed is set here.
        technology->queued = true;
        researchQueue.push_back(technology);
    }
    for (const LoadedEntry& entry : loadedManufacture) {
        Equipment* item = itemsvc::FindEquipment(entry.name.c_str());
        if (!item || FindManufacture(item) >= 0) {
            OLK_REPORT("manufacture queue of \"%s\": item \"%s\" %s\n", name.c_str(), entry.name.c_str(),
                       item ? "twice in the queue" : "unknown");
            resolved = false;
            continue;
        }
        item->queued = true;
        manufactureQueue.push_back({item, entry.count});
    }
    // The names are dropped even after a failure, so a second call would not add the entries
    // again.
    loadedResearch.clear();
    loadedManufacture.clear();
    return resolved;
}

CBuildingTypes::~CBuildingTypes()
{
    ReleaseResources();
}

void CBuildingTypes::ReleaseResources()
{
    for (CBuildingType& type : *this)
        type.ReleaseResources();
}

CBuildingType* CBuildingTypes::GetAt(int index)
{
    return IsValidIndex(index) ? &(*this)[static_cast<size_t>(index)] : nullptr;
}

const CBuildingType* CBuildingTypes::GetAt(int index) const
{
    return IsValidIndex(index) ? &(*this)[static_cast<size_t>(index)] : nullptr;
}

int CBuildingTypes::FindByName(const char* typeName) const
{
    for (size_t i = 0; i < size(); ++i)
        if (typeName && (*this)[i].name == typeName)
            return static_cast<int>(i);
    return -1;
}

void CBuildingTypes::ListIntrinsicLaboratories(std::vector<int>& out) const
{
    ListIntrinsic(*this, BUILDING_KIND_LABORATORY, out);
}

void CBuildingTypes::ListIntrinsicFactories(std::vector<int>& out) const
{
    ListIntrinsic(*this, BUILDING_KIND_FACTORY, out);
}

void CBuildingTypes::ListByKind(int kind, std::vector<CBuildingListEntry>& out, bool includeAll, bool clear,
                                bool sort) const
{
    if (clear)
        out.clear();
    for (size_t i = 0; i < size(); ++i) {
        const CBuildingType& type = (*this)[i];
        // includeAll lifts both limits, on buildable and on intrinsic, but not the one on kind.
        if (type.kind != kind || (!includeAll && (!type.buildable || type.intrinsic == 1)))
            continue;
        // The type's index goes with the name, because sorting breaks the link between a row and
        // its position.
        out.push_back({static_cast<int>(i), type.displayName});
    }
    if (!sort || out.empty())
        return;
    // Sorts the whole list, including rows kept from before when clear is false. Names are
    // compared by character code, not by the rules of a language, so "Z" (90) comes before "a"
    // (97). Equal names keep their order in the list.
    std::stable_sort(out.begin(), out.end(), [](const CBuildingListEntry& a, const CBuildingListEntry& b) {
        const olk::CWString& x = a.displayName.GetText();
        const olk::CWString& y = b.displayName.GetText();
        const char16_t* p = x.GetBuffer();
        const char16_t* q = y.GetBuffer();
        return std::lexicographical_compare(p, p + x.GetLength(), q, q + y.GetLength());
    });
}
