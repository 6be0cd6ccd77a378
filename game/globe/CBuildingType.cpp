/*
 * Turns building records into the values the game works with and answers lookups on the catalogue.
 * AfterConfigLoad derives kind, texts and build days from the fields already read, so it has to
 * follow the read. The list queries filter on the derived kind and give list positions rather than
 * pointers.
 */
#include "game/globe/CBuildingType.h"

#include "game/items/ItemServices.h"

#include <cstring>

namespace {
// Both arrays share one order: entry k belongs to kind k + 1, so a new kind needs a matching place
// in each and in the enum.
const char* const KIND_TEXTS[] = {"Factory", "Laboratory", "Knowledge", "Defense", "Transport"};
const char* const KIND_KEYS[] = {"ID_FACTORY", "ID_LABORATORY", "ID_KNOWLEDGE", "ID_DEFENSE", "ID_TRANSPORT"};

void ListIntrinsic(const CBuildingTypes& types, int kind, std::vector<int>& out)
{
    out.clear();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].kind == kind && types[i].buildable && types[i].intrinsic == 1)
            out.push_back(static_cast<int>(i));
}
}   // namespace

int CBuildingType::KindOf(const char* typeText)
{
    // "Laboratory" matches at k = 1 and gives 2, BUILDING_KIND_LABORATORY; a null text matches
    // nothing and ends as the other kind.
    for (int k = 0; k < 5; ++k)
        if (typeText && std::strcmp(typeText, KIND_TEXTS[k]) == 0)
            return k + 1;
    return BUILDING_KIND_OTHER;
}

void CBuildingType::GetKindDisplayKey(olk::CAString& key) const
{
    if (kind >= BUILDING_KIND_FACTORY && kind <= BUILDING_KIND_TRANSPORT)
        key = KIND_KEYS[kind - 1];
}

void CBuildingType::AfterConfigLoad(int context)
{
    if (context != 1)
        return;
    kind = KindOf(type.c_str());
    displayName = name.c_str();
    itemsvc::TranslateNumbered(localisedName, id, "NAME", "Building");
    itemsvc::TranslateNumbered(localisedDescription, id, "DESCRIPTION", "Building");
    // Cleared before the count below, so this type adds no active building.
    if (name == "Unbuildable factory")
        buildable = false;
    if (intrinsic != 0 && buildable)
        ++activeBuildingsCount;
    const char* militiaKey = name == "Barracks"            ? "ID_MILITIA_BARRACKS"
                           : name == "Advanced barracks"   ? "ID_MILITIA_ADVBARRACKS"
                           : name == "Militia HQ"          ? "ID_MILITIA_MILITIAHQ"
                                                           : nullptr;
    // For any other name the label keeps what it held.
    if (militiaKey) {
        militiaLabel = militiaKey;
        itemsvc::Translate(militiaLabel, "ManagementWnd");
    }
    // The factor is 1/24 in single precision: 36 hours give 1.5 days.
    buildDays = float(time) * 0.041666668f;
}

CBuildingType* CBuildingTypes::GetAt(int index)
{
    // The pointer leads into the vector's own storage, so adding or removing types can invalidate
    // it.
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
