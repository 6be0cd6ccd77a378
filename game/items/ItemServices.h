#pragma once

// What item definitions, items and the game's records ask of the configuration database and of the
// engine while they load: translations, the name tables of the configuration database, the
// Equipment table, and the sounds, particle groups and models that definitions name. The game
// installs one implementation for its lifetime (the configuration database and the application);
// tests install a table of their own. Without one, texts show their keys, no name is found
// (sound type 15, ability 1, no Equipment record) and no resource is loaded. Main thread.

namespace olk { class CLocString; }
class BasicModelBase;
class Equipment;

class IItemServices
{
public:
    virtual ~IItemServices() = default;

    // Sets the text to the translation of its key in the section of the localisation pack.
    virtual void Translate(olk::CLocString& text, const char* section) = 0;
    virtual int FindSoundType(const char* name) = 0;      // 0..14, 15 when none matches
    virtual int FindAbilityIndex(const char* name) = 0;   // 1..54, 1 when none matches
    virtual Equipment* FindEquipment(const char* name) = 0;   // null when none is named so
    virtual Equipment* EquipmentAt(int index) = 0;            // null outside the table
    virtual bool LoadAllResources() = 0;                      // the option "loadall"

    virtual int CreateSound(const char* fileName) = 0;        // sound handle; 0 for none
    virtual void ReleaseSound(int sound) = 0;
    virtual BasicModelBase* LoadParticle(const char* fileName) = 0;   // shared; null for none
    virtual void ReleaseParticle(BasicModelBase* particle) = 0;
    virtual BasicModelBase* LoadModel(const char* fileName) = 0;      // shared; null for none
    virtual void ReleaseModel(BasicModelBase* model) = 0;
};

// Not owned; null removes them.
void SetItemServices(IItemServices* services);
IItemServices* GetItemServices();

// The same answers with the defaults above when no services are installed.
namespace itemsvc {
void Translate(olk::CLocString& text, const char* section);
// Sets the text's key to the number in at least three digits, "::" and the suffix ("007::NAME"),
// then translates it in the section.
void TranslateNumbered(olk::CLocString& text, int number, const char* suffix, const char* section);
int FindSoundType(const char* name);
int FindAbilityIndex(const char* name);
Equipment* FindEquipment(const char* name);
Equipment* EquipmentAt(int index);
bool LoadAllResources();
int CreateSound(const char* fileName);
void ReleaseSound(int sound);
BasicModelBase* LoadParticle(const char* fileName);
void ReleaseParticle(BasicModelBase* particle);
BasicModelBase* LoadModel(const char* fileName);
void ReleaseModel(BasicModelBase* model);
}
