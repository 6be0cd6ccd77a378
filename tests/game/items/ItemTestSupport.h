#pragma once

// What the item tests share: the Equipment table of the fixture
// "Strategic/Configs/StratGame/Equipment/Equipment.txt", read as the configuration database reads
// it, and item services over small tables in place of the database's (shapes, mode kinds, hard
// points, damage types, abilities, translations), with a real sound engine when a test starts one.

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace itemtest {

// The hard points of the table: 0 "Muzzle", 1 "Visor", 2 "Underbarrel", 3 "DronChassis",
// 4 "DronSlot1". Mode-table index i is the mode kind i. Shapes 0 (2 x 2), 1 (4 x 2), 2 (6 x 4).
// Damage types 0..3 of the classes 1, 1, 2, 3.
class ItemServicesTable : public IItemServices
{
public:
    ItemServicesTable() { SetItemServices(this); }
    ~ItemServicesTable() override { SetItemServices(nullptr); }

    void Translate(olk::CLocString& text, const char* section) override;
    int FindSoundType(const char*) override { return 15; }
    int FindAbilityIndex(const char* name) override;
    Equipment* FindEquipment(const char* name) override;
    Equipment* EquipmentAt(int index) override;
    bool LoadAllResources() override { return false; }
    int CreateSound(const char* fileName) override;   // the engine's when a test gave one
    void ReleaseSound(int sound) override;
    // Keeps the names asked for; loads nothing.
    BasicModelBase* LoadParticle(const char* fileName) override
    {
        particlesAsked.emplace_back(fileName ? fileName : "");
        return nullptr;
    }
    void ReleaseParticle(BasicModelBase*) override {}
    BasicModelBase* LoadModel(const char*) override { return nullptr; }
    void ReleaseModel(BasicModelBase*) override {}
    bool GetShapeSize(int shapeIndex, int& xSize, int& ySize) override;
    int FindModeKind(int modeIndex) override { return modeIndex >= 0 && modeIndex < 15 ? modeIndex : -1; }
    const char* GetHardPointName(int index) override;
    const char* GetHardPointHelper(int index) override;   // "HLP_TOP" for the visor, else none
    int GetDamageTypeCount() override { return 4; }
    int GetDamageClass(int damageType) override;
    NewSoundEngine* GetSoundEngine() override { return engine; }
    int NextItemId() override { return ++itemIdCounter; }
    int RandomInt(int range) override;   // nextRandom, kept below range; the ranges asked for are kept

    std::map<std::string, std::string> texts;   // "section/key" -> text
    std::vector<Equipment>* equipment = nullptr;   // not owned
    NewSoundEngine* engine = nullptr;              // not owned
    int itemIdCounter = 0;
    int nextRandom = 0;
    std::vector<int> randomRanges;
    std::vector<std::string> particlesAsked;
};

// The fixture's bytes.
std::string Fixture(const char* relativePath);

// The Equipment table of the fixture with the given translations; each row knows its position.
class EquipmentFixture
{
public:
    EquipmentFixture();
    Equipment& Row(const char* name);   // fails the test when the fixture has no such row
    std::unique_ptr<CItem> Make(const char* name);   // CreateItem of that row

    ItemServicesTable services;
    std::vector<Equipment> rows;
    int loadResult = -1;
};

// The text of a UTF-16 string cut to 8 bits, for comparisons.
std::string Narrow(const olk::CWString& text);

}   // namespace itemtest
