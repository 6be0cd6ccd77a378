/*
 * Stands in for the configuration database so that items can be built and queried from one fixture
 * file. EquipmentFixture links its row vector to the services, fills in the translations, loads
 * the rows from the fixture text and finally numbers them. Items made from a row keep pointing at
 * it, so the rows must neither move nor go away while such items live. Lookups by name or index
 * search the same rows or small constant arrays, and the sound calls reach an engine only while a
 * test has linked one.
 */
#include "tests/game/items/ItemTestSupport.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace itemtest {

// Texts are looked up as section, slash and key, for instance "Equipment/001::NAME". A key without
// an entry is shown as its own text.
void ItemServicesTable::Translate(olk::CLocString& text, const char* section)
{
    auto found = texts.find(std::string(section) + "/" + text.GetKey().c_str());
    if (found == texts.end()) {
        text.SetTextFromKey();
        return;
    }
    // Each byte becomes one UTF-16 unit, which is correct only for ASCII texts.
    std::u16string wide(found->second.begin(), found->second.end());
    text.SetText(olk::CWString(wide.c_str()));
}

int ItemServicesTable::FindAbilityIndex(const char* name)
{
    static const char* const NAMES[] = {"No training", "Sniper equipment", "Sniper bonus"};
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(NAMES[i], name) == 0)
            return i + 1;
    return 1;
}

Equipment* ItemServicesTable::FindEquipment(const char* name)
{
    if (!equipment)
        return nullptr;
    for (Equipment& row : *equipment)
        if (std::strcmp(row.name.c_str(), name) == 0)
            return &row;
    return nullptr;
}

Equipment* ItemServicesTable::EquipmentAt(int index)
{
    if (!equipment || index < 0 || size_t(index) >= equipment->size())
        return nullptr;
    return &(*equipment)[size_t(index)];
}

bool ItemServicesTable::GetShapeSize(int shapeIndex, int& xSize, int& ySize)
{
    static const int SIZES[3][2] = {{2, 2}, {4, 2}, {6, 4}};
    if (shapeIndex < 0 || shapeIndex >= 3)
        return false;
    xSize = SIZES[shapeIndex][0];
    ySize = SIZES[shapeIndex][1];
    return true;
}

const char* ItemServicesTable::GetHardPointName(int index)
{
    static const char* const NAMES[] = {"Muzzle", "Visor", "Underbarrel", "DronChassis", "DronSlot1"};
    return index >= 0 && index < 5 ? NAMES[index] : nullptr;
}

const char* ItemServicesTable::GetHardPointHelper(int index)
{
    return index == 1 ? "HLP_TOP" : nullptr;
}

int ItemServicesTable::GetDamageClass(int damageType)
{
    static const int CLASSES[] = {1, 1, 2, 3};
    return damageType >= 0 && damageType < 4 ? CLASSES[damageType] : -1;
}

int ItemServicesTable::CreateSound(const char* fileName)
{
    return engine && fileName ? engine->CreateSound(olk::CAString(fileName), false) : 0;
}

void ItemServicesTable::ReleaseSound(int sound)
{
    if (engine)
        engine->ReleaseSound(sound);
}

int ItemServicesTable::RandomInt(int range)
{
    // The range is noted before it is checked, so tests also see requests with a range of 0 or
    // less. A nextRandom of 25 with a range of 20 gives 19.
    randomRanges.push_back(range);
    if (range <= 0)
        return 0;
    return nextRandom < range ? nextRandom : range - 1;
}

std::string Fixture(const char* relativePath)
{
    std::ifstream in(std::string(ITEM_FIXTURES) + "/" + relativePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

EquipmentFixture::EquipmentFixture()
{
    services.equipment = &rows;
    services.texts["Equipment/001::NAME"] = "Assault rifle";
    services.texts["Equipment/002::NAME"] = "Rifle magazine";
    services.texts["Equipment/003::NAME"] = "AP magazine";
    services.texts["Equipment/004::NAME"] = "Frag grenade";
    services.texts["Equipment/005::NAME"] = "Grenade launcher";
    services.texts["Equipment/007::NAME"] = "Long scope";
    services.texts["Equipment/008::NAME"] = "Compensator";
    services.texts["Equipment/014::NAME"] = "Scout drone";
    services.texts["Equipment/015::NAME"] = "Jet chassis";
    services.texts["TeamManagementWnd/ID_NO_AMMO_TOOLTIP"] = "no ammo";
    mdstest::Reading in(Fixture("Strategic/Configs/StratGame/Equipment/Equipment.txt"));
    // The result is only stored, since a constructor cannot stop a test. The test classes check it
    // in SetUp.
    loadResult = LoadSaveEquipmentList(lsLoad | lsOpen | lsClose, &in.stream, "", rows, lsmTemplate);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].tableIndex = int(i);
}

Equipment& EquipmentFixture::Row(const char* name)
{
    Equipment* row = services.FindEquipment(name);
    EXPECT_NE(row, nullptr) << name;
    // EXPECT_NE does not end the test, so callers still need a valid reference. They get this one
    // empty row, which is shared between calls.
    static Equipment none;
    return row ? *row : none;
}

std::unique_ptr<CItem> EquipmentFixture::Make(const char* name)
{
    return CItem::CreateItem(&Row(name));
}

std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += char(text.GetBuffer()[i]);
    return out;
}

}   // namespace itemtest
