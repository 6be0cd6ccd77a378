/*
 * Answers the item code's requests by forwarding each to the manager, table or option that holds
 * the answer. Windows, managers and the sound engine are looked up anew on each call and not kept,
 * so a request made before they exist or after they are gone falls back to a neutral result. Table
 * lookups test g_GameConfigDB in the same way. The only state kept here is the store-return slot,
 * which is static and so shared by all instances of the class.
 */
#include "game/configdb/items/GameItemServices.h"

#include "game/configdb/core/ConfigRandom.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/NameTables.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CLocString.h"

#include <utility>


namespace {

// A dynamic_cast of a null pointer gives null, so a missing window and a window of another type
// both end as null, and callers need just one check.
BasicOglWnd* MainWindow()
{
    BasicApp* app = GetApp();
    return app ? dynamic_cast<BasicOglWnd*>(app->GetMainWnd()) : nullptr;
}

NewSoundEngine* SoundEngine()
{
    ISoundHost* host = GetSoundHost();
    return host ? host->GetSoundEngine() : nullptr;
}

bool IsEmptyName(const char* name)
{
    return !name || !name[0];
}

// The owner serves only as an identity to compare and is not dereferenced. An empty function means
// that no store is installed.
struct StoreReturnHolder
{
    const void* owner = nullptr;
    CGameItemServices::StoreReturn function;
};

// A local static is built on first use, so the slot is ready however early a store is installed.
StoreReturnHolder& StoreReturnSlot()
{
    static StoreReturnHolder holder;
    return holder;
}

}   // namespace

void CGameItemServices::Translate(olk::CLocString& text, const char* section)
{
    // A second cast, since the localisation pack is asked of a DesktopWnd; a main window of
    // another type is treated like no window.
    auto* window = dynamic_cast<DesktopWnd*>(MainWindow());
    LocalizationPack* pack = window ? window->GetLocalizationPack() : nullptr;
    if (pack)
        text.Translate(section, *pack);
    else
        text.SetTextFromKey();
}

int CGameItemServices::FindSoundType(const char* name)
{
    return GetSoundTypeFromName(name);
}

int CGameItemServices::FindAbilityIndex(const char* name)
{
    // A null name becomes an empty text before the string is built.
    return GetAbilityKind(olk::CAString(name ? name : ""));
}

Equipment* CGameItemServices::FindEquipment(const char* name)
{
    if (!g_GameConfigDB)
        return nullptr;
    const int index = g_GameConfigDB->equipmentTable.FindByName(name);
    // The pointer leads into the table itself; the caller does not own it.
    return index >= 0 ? &g_GameConfigDB->equipmentTable.GetAt(index) : nullptr;
}

Equipment* CGameItemServices::EquipmentAt(int index)
{
    // The range is checked here because the address of GetAt's result is taken, which leaves no
    // null to test afterwards. The shape and hard point tables return a pointer instead, and their
    // callers test that.
    if (!g_GameConfigDB || index < 0 || index >= g_GameConfigDB->equipmentTable.Count())
        return nullptr;
    return &g_GameConfigDB->equipmentTable.GetAt(index);
}

bool CGameItemServices::LoadAllResources()
{
    return AppServices::ReadBool("loadall", true);
}

int CGameItemServices::CreateSound(const char* fileName)
{
    NewSoundEngine* engine = SoundEngine();
    // The conditional binds more loosely than &&, so both the engine and the name must be there
    // before a sound is made. The 0 given otherwise is the value ReleaseSound skips.
    return engine && !IsEmptyName(fileName) ? engine->CreateSound(olk::CAString(fileName), false) : 0;
}

void CGameItemServices::ReleaseSound(int sound)
{
    NewSoundEngine* engine = SoundEngine();
    // The handle is checked with the engine first, so one it no longer regards as valid is
    // ignored.
    if (engine && sound && engine->IsValidSound(sound))
        engine->ReleaseSound(sound);
}

BasicModelBase* CGameItemServices::LoadParticle(const char* fileName)
{
    BasicOglWnd* window = MainWindow();
    ParticleManager* particles = window ? window->GetParticleManager() : nullptr;
    return particles && !IsEmptyName(fileName) ? particles->LoadParticle(fileName, false, false) : nullptr;
}

void CGameItemServices::ReleaseParticle(BasicModelBase* particle)
{
    BasicOglWnd* window = MainWindow();
    // Without a window or manager the release does nothing, so callers may release late in
    // shutdown without checking.
    if (ParticleManager* particles = window ? window->GetParticleManager() : nullptr)
        particles->ReleaseParticle(particle);
}

BasicModelBase* CGameItemServices::LoadModel(const char* fileName)
{
    BasicOglWnd* window = MainWindow();
    ModelManager* models = window ? window->GetModelManager() : nullptr;
    return models && !IsEmptyName(fileName) ? models->Load(fileName, true) : nullptr;
}

void CGameItemServices::ReleaseModel(BasicModelBase* model)
{
    BasicOglWnd* window = MainWindow();
    if (ModelManager* models = window ? window->GetModelManager() : nullptr)
        models->ReleaseModel(model, false);
}

bool CGameItemServices::GetShapeSize(int shapeIndex, int& xSize, int& ySize)
{
    const CShapeRecord* shape = g_GameConfigDB ? g_GameConfigDB->shapeTable.GetAt(shapeIndex) : nullptr;
    // On false both sizes keep the values the caller passed in.
    if (!shape)
        return false;
    xSize = shape->xSize;
    ySize = shape->ySize;
    return true;
}

int CGameItemServices::FindModeKind(int modeIndex)
{
    return FindFireModeOfKey(modeIndex);
}

const char* CGameItemServices::GetHardPointName(int index)
{
    // The places of an item being composed are named by the slots their points serve; the
    // record's own name ("Rail mount") only describes the point.
    const CHardPointRecord* point = g_GameConfigDB ? g_GameConfigDB->hardPointTable.GetAt(index) : nullptr;
    // The text belongs to the record, so it must not be freed or kept beyond the record's life.
    return point ? point->slotname.c_str() : nullptr;
}

const char* CGameItemServices::GetHardPointHelper(int index)
{
    const CHardPointRecord* point = g_GameConfigDB ? g_GameConfigDB->hardPointTable.GetAt(index) : nullptr;
    return point ? point->helpername.c_str() : nullptr;
}

int CGameItemServices::GetDamageTypeCount()
{
    return g_GameConfigDB ? g_GameConfigDB->dmgTypeTable.Count() : 0;
}

int CGameItemServices::GetDamageClass(int damageType)
{
    // An index outside the table gives -1, which stays distinct from 0, the value of a row whose
    // group text matched no known group.
    if (!g_GameConfigDB || damageType < 0 || damageType >= g_GameConfigDB->dmgTypeTable.Count())
        return -1;
    return g_GameConfigDB->dmgTypeTable.GetClass(damageType);
}

int CGameItemServices::GetSubRaceCount()
{
    return g_GameConfigDB ? g_GameConfigDB->subRaceTable.Count() : 0;
}

bool CGameItemServices::FindArmourSubRace(int tableIndex, int subRace, int variant, olk::CAString& model,
                                          olk::CAString& effect, bool& attach)
{
    if (!g_GameConfigDB)
        return false;
    const CArmourSrTable& looks = g_GameConfigDB->armourSrTable;
    const int index = looks.Find(tableIndex, subRace, variant);
    // No matching row leaves model, effect and attach untouched, so they may be read only after
    // true.
    if (index < 0)
        return false;
    const CArmourSrRecord& look = looks.Records()[size_t(index)];
    model = look.inGame;
    // The "not in use" particle group names no effect.
    const bool hasEffect = IsParticleInUse(look.particle);
    // The effect is cleared explicitly, so a text left in the caller's string does not pass for an
    // effect. Attach needs both an effect and a power shield: a shield whose particle is not in
    // use gives false.
    effect = hasEffect ? look.particle : olk::CAString();
    attach = hasEffect && look.isPowerShield;
    return true;
}

void CGameItemServices::SetStoreReturn(const void* owner, StoreReturn storeReturn)
{
    StoreReturnHolder& slot = StoreReturnSlot();
    // Tested before the move below, after which storeReturn no longer reliably tells whether it
    // held a function. Installing an empty function also clears the owner.
    slot.owner = storeReturn ? owner : nullptr;
    slot.function = std::move(storeReturn);
}

void CGameItemServices::RemoveStoreReturn(const void* owner)
{
    // If game B installs its store before game A is destroyed, the slot holds B, A's call finds
    // another owner, and nothing changes.
    if (StoreReturnSlot().owner == owner)
        SetStoreReturn(nullptr, nullptr);
}

int CGameItemServices::NextItemId()
{
    return itemsvc::TakeItemIds(1);
}

bool CGameItemServices::ReturnToStore(std::unique_ptr<CItem>& item)
{
    const StoreReturn& storeReturn = StoreReturnSlot().function;
    // With no item or no store the answer is false and the item stays with the caller; otherwise
    // the store's own answer is passed on.
    if (!item || !storeReturn)
        return false;
    return storeReturn(item);
}

NewSoundEngine* CGameItemServices::GetSoundEngine()
{
    return SoundEngine();
}

float CGameItemServices::GetFxVolume()
{
    return AppServices::ReadFloat("options/multimedia/fx_volume", 1.0f);
}

int CGameItemServices::RandomInt(int range)
{
    // A range of zero or less gives 0 without a draw, so it does not advance the shared random
    // state.
    return range > 0 ? ConfigRandom(range) : 0;
}
