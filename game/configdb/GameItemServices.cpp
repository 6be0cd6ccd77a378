/*
 * Connects the item code to the running application. Each call fetches the window, manager or
 * sound engine anew and keeps no pointer to it, so the object works before the window exists and
 * after it has gone. Two fixed name lists turn configuration names into numbers, where the
 * position in the list is the meaning of the number. Resources made by a Create or Load call go
 * back through the matching Release call.
 */
#include "game/configdb/GameItemServices.h"

#include "game/configdb/GameConfigDB.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CLocString.h"

#include <cctype>
#include <iterator>

namespace {

BasicOglWnd* MainWindow()
{
    BasicApp* app = GetApp();
    // The cast gives null both for a missing main window and for one of another type, so callers
    // need a single test.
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

// Neither argument may be null. The final comparison holds only when both strings end together:
// "Drop" against "Drops" leaves a terminator facing an "s" and fails.
bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        // The conversion to unsigned char is needed because tolower is undefined for negative
        // values, which plain char can give for letters outside ASCII.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

}   // namespace

void CGameItemServices::Translate(olk::CLocString& text, const char* section)
{
    // The localisation pack belongs to the desktop window, a narrower type than the one MainWindow
    // returns, so a second cast is needed.
    auto* window = dynamic_cast<DesktopWnd*>(MainWindow());
    LocalizationPack* pack = window ? window->GetLocalizationPack() : nullptr;
    if (pack)
        text.Translate(section, *pack);
    else
        text.SetTextFromKey();
}

// Returns the position from 0 to 14: "drop" gives 11 and "None" 14. An unknown, empty or null name
// gives 15, so a sixteenth entry in the list would collide with that answer.
int CGameItemServices::FindSoundType(const char* name)
{
    static const char* const NAMES[] = {"Destroy_Big", "Destroy_Small",  "Legs_Soft", "Legs_Metal", "Legs_Insect",
                                        "Wheeled",     "Tracked",        "Projectile", "Proj_Explosive", "Pellet",
                                        "Blade",       "Drop",           "Body_Soft", "Body_Metal", "None"};
    for (size_t k = 0; k < std::size(NAMES); ++k) {
        if (EqualsIgnoringCase(name ? name : "", NAMES[k]))
            return int(k);
    }
    return 15;
}

// Numbers start at 1: "Sniper equipment" gives 2 and "Cure" 9. An unknown or null name gives 1,
// the same as "No training", so a caller cannot tell the two apart. New names belong at the end,
// or the later numbers shift.
int CGameItemServices::FindAbilityIndex(const char* name)
{
    static const char* const NAMES[] = {
        "No training", "Sniper equipment", "Sniper bonus", "Target body parts", "Heal stun", "Heal unconscious",
        "Medikit equipment", "Medikit bonus", "Cure", "Heal permanent", "Stabilization", "Revive", "Enemy - fog",
        "Calculate Hit Probability", "Scout equipment", "Rocket equipment", "Throw bonus", "Rocket spotting",
        "Heavy equipment", "Firing through walls", "Ambidexterity", "Rifle bonus", "No Critical wound effect",
        "Dodge bonus", "Leadership", "Aural bonus", "Group bonus", "Enemy - plans", "Enemy - health",
        "Enemy - weapon", "Enemy - healthbar", "Enemy - armour", "Enemy - distance", "Commando equipment", "Jump",
        "Fast movement", "Stand-up equipment", "Jump packs", "Drones", "Move when red", "Keep standing",
        "Run overloaded", "Implants lvl 1", "Implants lvl 2", "Implants lvl 3", "Psi equip lvl 1", "Psi equip lvl 2",
        "Psi equip lvl 3", "Close combat", "Hit points bonus", "Stealth bonus", "Machinegun bonus", "Anatomy",
        "Dron bonus"};
    const olk::CAString text(name ? name : "");
    for (size_t k = 0; k < std::size(NAMES); ++k) {
        if (text == NAMES[k])
            return int(k) + 1;
    }
    return 1;
}

// The result points into the table and must not be used after the database is destroyed.
Equipment* CGameItemServices::FindEquipment(const char* name)
{
    if (!g_GameConfigDB)
        return nullptr;
    const int index = g_GameConfigDB->equipmentTable.FindByName(name);
    return index >= 0 ? &g_GameConfigDB->equipmentTable.GetAt(index) : nullptr;
}

// The index is a row position, not an id; with 10 rows, 0 to 9 are accepted.
Equipment* CGameItemServices::EquipmentAt(int index)
{
    if (!g_GameConfigDB || index < 0 || index >= g_GameConfigDB->equipmentTable.Count())
        return nullptr;
    return &g_GameConfigDB->equipmentTable.GetAt(index);
}

bool CGameItemServices::LoadAllResources()
{
    return AppServices::ReadBool("loadall", true);
}

// Returns 0 when no sound is made, a value that ReleaseSound ignores.
int CGameItemServices::CreateSound(const char* fileName)
{
    NewSoundEngine* engine = SoundEngine();
    return engine && !IsEmptyName(fileName) ? engine->CreateSound(olk::CAString(fileName), false) : 0;
}

void CGameItemServices::ReleaseSound(int sound)
{
    NewSoundEngine* engine = SoundEngine();
    // The engine is fetched anew, so the handle is checked with it first; one it does not know is
    // left alone.
    if (engine && sound && engine->IsValidSound(sound))
        engine->ReleaseSound(sound);
}

BasicModelBase* CGameItemServices::LoadParticle(const char* fileName)
{
    BasicOglWnd* window = MainWindow();
    ParticleManager* particles = window ? window->GetParticleManager() : nullptr;
    return particles && !IsEmptyName(fileName) ? particles->LoadParticle(fileName, false, false) : nullptr;
}

// Once the window is gone there is no manager to return the group to, and the call does nothing.
void CGameItemServices::ReleaseParticle(BasicModelBase* particle)
{
    BasicOglWnd* window = MainWindow();
    if (ParticleManager* particles = window ? window->GetParticleManager() : nullptr)
        particles->ReleaseParticle(particle);
}

BasicModelBase* CGameItemServices::LoadModel(const char* fileName)
{
    BasicOglWnd* window = MainWindow();
    ModelManager* models = window ? window->GetModelManager() : nullptr;
    return models && !IsEmptyName(fileName) ? models->Load(fileName, true) : nullptr;
}

// Works as ReleaseParticle does, through the model manager of the current main window.
void CGameItemServices::ReleaseModel(BasicModelBase* model)
{
    BasicOglWnd* window = MainWindow();
    if (ModelManager* models = window ? window->GetModelManager() : nullptr)
        models->ReleaseModel(model, false);
}
