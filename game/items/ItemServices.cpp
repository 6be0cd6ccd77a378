/*
 * Passes the questions of item code on to the one installed services object and gives fixed
 * answers while there is none. The itemsvc functions look at the shared pointer on every call, so
 * installing or removing services takes effect at once. Sounds, particles and models are released
 * through whatever is installed at that moment, so they must be given back before the services
 * that made them are removed. Numbered keys and the item id counter need no services and work
 * without them.
 */
#include "game/items/ItemServices.h"

#include "olk/CLocString.h"

#include <cstdint>
#include <cstdio>

namespace {
IItemServices* s_services = nullptr;
}

void SetItemServices(IItemServices* services)
{
    s_services = services;
}

IItemServices* GetItemServices()
{
    return s_services;
}

namespace itemsvc {

// For -5 the single digit and the sign make a width of 2, so one zero goes in after the sign and
// the key starts with "-05::". 1234 is already wide enough and gets no zeros.
size_t NumberedKey(char (&key)[48], int number, const char* suffix)
{
    // Digits are written backwards from the end of a scratch buffer; an unsigned magnitude
    // keeps the most negative int exact.
    char digits[16];
    char* end = digits + sizeof digits;
    char* first = end;
    unsigned magnitude = number < 0 ? 0u - unsigned(number) : unsigned(number);
    // The body runs at least once, so 0 still yields a digit.
    do {
        *--first = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    // At least three characters, the sign included, padded with zeros after the sign.
    size_t width = size_t(end - first) + (number < 0 ? 1 : 0);
    size_t length = 0;
    if (number < 0)
        key[length++] = '-';
    for (; width < 3; ++width)
        key[length++] = '0';
    for (; first != end; ++first)
        key[length++] = *first;
    key[length++] = ':';
    key[length++] = ':';
    // The suffix is cut to what the buffer holds.
    const size_t last = sizeof key - 1;
    // A null suffix leaves the key ending in "::". The longest int takes 11 characters and the
    // colons 2, so at least 34 of the 47 usable characters remain for the suffix, and the
    // terminator always fits.
    if (suffix)
        while (*suffix && length < last)
            key[length++] = *suffix++;
    key[length] = '\0';
    return length;
}

void Translate(olk::CLocString& text, const char* section)
{
    if (s_services)
        s_services->Translate(text, section);
    else
        text.SetTextFromKey();
}

void TranslateNumbered(olk::CLocString& text, int number, const char* suffix, const char* section)
{
    char key[48];
    NumberedKey(key, number, suffix);
    // The key must be in the text before Translate is called, since the translation, or the
    // fallback that shows the key, works from it.
    text = key;
    Translate(text, section);
}

int FindSoundType(const char* name)
{
    return s_services ? s_services->FindSoundType(name) : 15;
}

int FindAbilityIndex(const char* name)
{
    return s_services ? s_services->FindAbilityIndex(name) : 1;
}

Equipment* FindEquipment(const char* name)
{
    return s_services ? s_services->FindEquipment(name) : nullptr;
}

Equipment* EquipmentAt(int index)
{
    return s_services ? s_services->EquipmentAt(index) : nullptr;
}

bool LoadAllResources()
{
    return s_services && s_services->LoadAllResources();
}

int CreateSound(const char* fileName)
{
    return s_services ? s_services->CreateSound(fileName) : 0;
}

void ReleaseSound(int sound)
{
    // Handle 0 stands for no sound and is not passed on, so callers may release a sound that was
    // never created.
    if (s_services && sound)
        s_services->ReleaseSound(sound);
}

BasicModelBase* LoadParticle(const char* fileName)
{
    return s_services ? s_services->LoadParticle(fileName) : nullptr;
}

void ReleaseParticle(BasicModelBase* particle)
{
    if (s_services && particle)
        s_services->ReleaseParticle(particle);
}

BasicModelBase* LoadModel(const char* fileName)
{
    return s_services ? s_services->LoadModel(fileName) : nullptr;
}

void ReleaseModel(BasicModelBase* model)
{
    if (s_services && model)
        s_services->ReleaseModel(model);
}

bool GetShapeSize(int shapeIndex, int& xSize, int& ySize)
{
    return s_services && s_services->GetShapeSize(shapeIndex, xSize, ySize);
}

int FindModeKind(int modeIndex)
{
    return s_services ? s_services->FindModeKind(modeIndex) : -1;
}

const char* GetHardPointName(int index)
{
    return s_services ? s_services->GetHardPointName(index) : nullptr;
}

const char* GetHardPointHelper(int index)
{
    return s_services ? s_services->GetHardPointHelper(index) : nullptr;
}

int GetDamageTypeCount()
{
    return s_services ? s_services->GetDamageTypeCount() : 0;
}

int GetDamageClass(int damageType)
{
    return s_services ? s_services->GetDamageClass(damageType) : -1;
}

int GetSubRaceCount()
{
    return s_services ? s_services->GetSubRaceCount() : 0;
}

// Asks the services and does not touch the counter below itself; 0 is therefore no usable id but
// the sign that none could be given.
int NextItemId()
{
    return s_services ? s_services->NextItemId() : 0;
}

namespace {
// The last number handed out; starting from 0 makes the first one 1.
int32_t s_itemIdCounter = 0;
}

int GetItemIdCounter()
{
    return s_itemIdCounter;
}

void SetItemIdCounter(int value)
{
    s_itemIdCounter = value;
}

// With the counter at 10, taking 3 answers 11 and leaves 13, so the caller owns 11, 12 and 13.
// Taking 0 reserves nothing, although it still answers the next number.
int TakeItemIds(int n)
{
    // A loaded counter may be anything a save holds: unsigned arithmetic keeps the step defined.
    const int32_t first = int32_t(uint32_t(s_itemIdCounter) + 1u);
    s_itemIdCounter = int32_t(uint32_t(s_itemIdCounter) + uint32_t(n));
    return first;
}

bool ReturnToStore(std::unique_ptr<CItem>& item)
{
    // An empty pointer is refused before the services see it.
    return item && s_services && s_services->ReturnToStore(item);
}

NewSoundEngine* GetSoundEngine()
{
    return s_services ? s_services->GetSoundEngine() : nullptr;
}

float GetFxVolume()
{
    return s_services ? s_services->GetFxVolume() : 1.0f;
}

int RandomInt(int range)
{
    // A range of 0 or less is answered here, so implementations are only asked for a positive one.
    return s_services && range > 0 ? s_services->RandomInt(range) : 0;
}

}   // namespace itemsvc
