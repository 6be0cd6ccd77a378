#pragma once

// The item services of the running game: translations from the main window's localisation pack,
// the sound-type and ability names, the Equipment table of the configuration database, the option
// "loadall" (true when the key is missing), sounds from the window manager's sound engine, and
// models and particle groups from the main window's managers, the Shape, Mode, HardPoint, DmgType,
// SubRace and Armour_sr tables, the option "options/multimedia/fx_volume" and the database's
// shared random state. New item tags come from the program-wide tag counter. Items given back go
// to the store the strategic game installs while it lives (SetStoreReturn). Without an
// application, a main window or a sound engine, texts keep their keys and no resource is made (0,
// null); without a database the tables answer as empty ones. The configuration database installs
// one while it exists when no other services are installed. Main thread.

#include "game/items/ItemServices.h"

#include <functional>
#include <memory>

class CGameItemServices : public IItemServices
{
public:
    // Takes an item into the game's store; false leaves it with the caller.
    using StoreReturn = std::function<bool(std::unique_ptr<CItem>& item)>;
    // The store that ReturnToStore hands items to, installed by its owner (not owned).
    static void SetStoreReturn(const void* owner, StoreReturn storeReturn);
    // Removes the store only while it is still the owner's, so that a game made before the old
    // one is destroyed keeps its store.
    static void RemoveStoreReturn(const void* owner);

    void Translate(olk::CLocString& text, const char* section) override;
    int FindSoundType(const char* name) override;
    int FindAbilityIndex(const char* name) override;
    Equipment* FindEquipment(const char* name) override;
    Equipment* EquipmentAt(int index) override;
    bool LoadAllResources() override;
    int CreateSound(const char* fileName) override;
    void ReleaseSound(int sound) override;
    BasicModelBase* LoadParticle(const char* fileName) override;
    void ReleaseParticle(BasicModelBase* particle) override;
    BasicModelBase* LoadModel(const char* fileName) override;
    void ReleaseModel(BasicModelBase* model) override;

    bool GetShapeSize(int shapeIndex, int& xSize, int& ySize) override;
    int FindModeKind(int modeIndex) override;
    const char* GetHardPointName(int index) override;
    const char* GetHardPointHelper(int index) override;
    int GetDamageTypeCount() override;
    int GetDamageClass(int damageType) override;
    int GetSubRaceCount() override;
    bool FindArmourSubRace(int tableIndex, int subRace, int variant, olk::CAString& model, olk::CAString& effect,
                           bool& attach) override;
    // The next number of the program-wide item tag counter (itemsvc::TakeItemIds).
    int NextItemId() override;
    bool ReturnToStore(std::unique_ptr<CItem>& item) override;
    NewSoundEngine* GetSoundEngine() override;
    float GetFxVolume() override;
    int RandomInt(int range) override;
};
