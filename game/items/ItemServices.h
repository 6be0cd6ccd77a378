#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// What item definitions, items and the game's records ask of the configuration database and of the
// engine while they load: translations, the name tables of the configuration database, the
// Equipment table, and the sounds, particle groups and models that definitions name. The game
// installs one implementation for its lifetime (the configuration database and the application);
// tests install a table of their own. Without one, texts show their keys, no name is found
// (sound type 15, ability 1, no Equipment record) and no resource is loaded. Main thread.

namespace olk { class CAString; class CLocString; }
class BasicModelBase;
class BasicSkeleton;
class CItem;
class Equipment;
class NewSoundEngine;

// The animation subject of an item and the planner that drives it, made by the character
// animation layer; the item owns both.
class IItemAnimPlanner
{
public:
    virtual ~IItemAnimPlanner() = default;
    // The item's firing animation from the time (ms of animation time) for the duration.
    virtual void PlayItemAnimation(uint32_t time, uint32_t duration) { (void)time, (void)duration; }
};

class IItemAnimSubject
{
public:
    virtual ~IItemAnimSubject() = default;
    virtual void SetState(int state, bool force) = 0;
    virtual void SetPlanner(IItemAnimPlanner* planner) = 0;   // not owned
    // The animated model the item's nodes bind to (not owned); null when it has none.
    virtual BasicSkeleton* GetAnimatedModel() { return nullptr; }
    // Brings the animated model up to the subject's current pose.
    virtual void UpdateModel() {}
};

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

    // The tables items read at run time. The defaults answer as an empty database does.
    // The grid size of a Shape record; false outside the table.
    virtual bool GetShapeSize(int shapeIndex, int& xSize, int& ySize)
    {
        (void)shapeIndex, (void)xSize, (void)ySize;
        return false;
    }
    // The mode kind (0..14) whose Mode-table index is modeIndex; -1 when it is none of them.
    virtual int FindModeKind(int modeIndex) { (void)modeIndex; return -1; }
    // The slot a HardPoint record serves (a slot-kind name such as "Add-on", by which the
    // composition's places are found; compared ignoring case) and the model helper an add-on
    // hangs from; null outside the table.
    virtual const char* GetHardPointName(int index) { (void)index; return nullptr; }
    virtual const char* GetHardPointHelper(int index) { (void)index; return nullptr; }
    // The number of DmgType records and the damage class of one; -1 outside the table.
    virtual int GetDamageTypeCount() { return 0; }
    virtual int GetDamageClass(int damageType) { (void)damageType; return -1; }
    // The number of SubRace records, and the armour model of an Equipment row for a sub-race and
    // variant: its model file, the effect (particle) file shown with it and whether the effect
    // goes to the parent's "parent_shield" helper. False when the Armour_sr table has none.
    virtual int GetSubRaceCount() { return 0; }
    virtual bool FindArmourSubRace(int tableIndex, int subRace, int variant, olk::CAString& model,
                                   olk::CAString& effect, bool& attach)
    {
        (void)tableIndex, (void)subRace, (void)variant, (void)model, (void)effect, (void)attach;
        return false;
    }
    // A fresh item id from the equipment manager's counter; 0 when there is no such counter.
    virtual int NextItemId() { return 0; }
    // Takes an item a slot has to give up into the player's store (item is left empty); false,
    // and the item stays with the caller, when there is no store.
    virtual bool ReturnToStore(std::unique_ptr<CItem>& item) { (void)item; return false; }
    // The sound engine items play on; null when there is none.
    virtual NewSoundEngine* GetSoundEngine() { return nullptr; }
    // The configuration value "options/multimedia/fx_volume" (1.0 when missing).
    virtual float GetFxVolume() { return 1.0f; }
    // A random integer in [0, range) from the game's shared generator; 0 for range <= 0.
    virtual int RandomInt(int range) { (void)range; return 0; }
    // A new animation subject with its planner for the item; false when there is no animation.
    virtual bool CreateItemAnimation(CItem& item, std::unique_ptr<IItemAnimSubject>& subject,
                                     std::unique_ptr<IItemAnimPlanner>& planner)
    {
        (void)item, (void)subject, (void)planner;
        return false;
    }
};

// Not owned; null removes them.
void SetItemServices(IItemServices* services);
IItemServices* GetItemServices();

// The same answers with the defaults above when no services are installed.
namespace itemsvc {
void Translate(olk::CLocString& text, const char* section);
// Writes the key of a numbered text: the number in at least three characters, zero-padded after
// a minus sign, "::" and the suffix ("007::NAME", "-05::NAME"), cut to fit the buffer; returns
// its length.
size_t NumberedKey(char (&key)[48], int number, const char* suffix);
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
bool GetShapeSize(int shapeIndex, int& xSize, int& ySize);
int FindModeKind(int modeIndex);
const char* GetHardPointName(int index);
const char* GetHardPointHelper(int index);
int GetDamageTypeCount();
int GetDamageClass(int damageType);
int GetSubRaceCount();
int NextItemId();
// The program-wide counter of item tag numbers: the last number handed out. It is saved with the
// equipment manager's record, and the running game's services hand out its numbers.
int GetItemIdCounter();
void SetItemIdCounter(int value);
// Takes n numbers from the counter: the answer is the counter + 1, and the counter grows by n
// (wrapping round past the largest int32 rather than overflowing).
int TakeItemIds(int n);
bool ReturnToStore(std::unique_ptr<CItem>& item);
NewSoundEngine* GetSoundEngine();
float GetFxVolume();
int RandomInt(int range);
}
