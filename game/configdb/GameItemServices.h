#pragma once

// The item services of the running game: translations from the main window's localisation pack,
// the sound-type and ability names, the Equipment table of the configuration database, the option
// "loadall" (true when the key is missing), sounds from the window manager's sound engine, and
// models and particle groups from the main window's managers. Without an application, a main
// window or a sound engine, texts keep their keys and no resource is made (0, null). The
// configuration database installs one while it exists when no other services are installed.
// Main thread.

#include "game/items/ItemServices.h"

class CGameItemServices : public IItemServices
{
public:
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
};
