/*
 * Moves the rows of the small equipment tables between a stream and memory through a RecordForm,
 * then derives what the stored text does not hold. Each LoadSave runs only for a pass with
 * CONFIG_CONTENT. The shape, mode and damage type rows call OnLoaded after a successful read, so
 * derived values rest on complete fields. Two further steps need whole tables: BuildFireModeKeys
 * maps fire modes to rows for the text getters, and CompleteEquipmentTable links armour to sound
 * materials.
 */
#include "game/configdb/items/EquipmentTables.h"

#include "game/configdb/core/RecordForm.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/items/ItemServices.h"

#include <iterator>

int CShapeRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Int("x_size", xSize)
        .Int("y_size", ySize)
        .Str("model", model)
        .Str("warn_model", warnModel)
        .Str("alert_model", alertModel);
    // A failed form returns before OnLoaded, so no models are loaded from half-read names.
    if (form.Failed())
        return form.Result();
    // Saving skips this step; otherwise writing a row would drop and reload its models.
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CShapeRecord::OnLoaded(int)
{
    // The old handles go first, so a reload with the option off does not keep models of the
    // earlier names.
    modelHandle.reset();
    warnModelHandle.reset();
    alertModelHandle.reset();
    if (!itemsvc::LoadAllResources())
        return;
    modelHandle = LoadSharedModel(model.c_str());
    warnModelHandle = LoadSharedModel(warnModel.c_str());
    alertModelHandle = LoadSharedModel(alertModel.c_str());
}

const olk::CAString& CShapeRecord::GetPictureName(int type) const
{
    // Static because the function returns a reference, which must outlive the call in the default
    // case too.
    static const olk::CAString none;
    switch (type) {
    case 0: return model;
    case 1: return warnModel;
    case 2: return alertModel;
    default: return none;
    }
}

int CHardPointRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name).Str("slotname", slotname).Str("helpername", helpername);
    return form.Close();
}

const char* FireModeWord(int fireMode)
{
    // The position of a word is its fire mode number: "burst" is 2 and "alien_close" is 14.
    // Inserting or moving a word renumbers the modes after it.
    static const char* const WORDS[FIRE_MODE_COUNT] = {
        "none",  "single", "burst", "throw",       "place",  "heal",          "stab",       "activate",
        "scan",  "cloak",  "auto",  "underbarrel", "fling", "alien_distant", "alien_close"};
    if (fireMode < 0 || fireMode >= FIRE_MODE_COUNT)
        return nullptr;
    return WORDS[fireMode];
}

int CModeRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CModeRecord::OnLoaded(int passMask)
{
    // This is an equality, while LoadSave tests a single bit: a mask with CONFIG_CONTENT and
    // further bits reads the row but leaves its three texts as they were.
    if (passMask != CONFIG_CONTENT)
        return;
    itemsvc::TranslateNumbered(nameText, id, "NAME", "Mode");
    itemsvc::TranslateNumbered(tooltipText, id, "TOOLTIP", "Mode");
    itemsvc::TranslateNumbered(captionText, id, "CAPTION", "Mode");
}

void BuildFireModeKeys(const CModeTable& modes, int (&keys)[FIRE_MODE_COUNT])
{
    for (int mode = 0; mode < FIRE_MODE_COUNT; ++mode) {
        // Set before the search, so a word without a row ends as -1. With rows named "single",
        // "none", "single", mode 0 gets 1 and mode 1 gets 0; the break keeps the later duplicate
        // out.
        keys[mode] = -1;
        for (int row = 0; row < modes.Count(); ++row) {
            if (modes.Records()[row].name == FireModeWord(mode)) {
                keys[mode] = row;
                break;
            }
        }
    }
}

namespace {

const CModeRecord* FireModeRow(const CModeTable& modes, const int (&keys)[FIRE_MODE_COUNT], int fireMode)
{
    if (fireMode < 0 || fireMode >= FIRE_MODE_COUNT)
        return nullptr;
    const int row = keys[fireMode];
    // Catches the -1 of a missing word, and also keys built while the table had more rows than
    // now.
    if (row < 0 || row >= modes.Count())
        return nullptr;
    return &modes.Records()[row];
}

}   // namespace

const olk::CLocString* GetFireModeTooltip(const CModeTable& modes, const int (&keys)[FIRE_MODE_COUNT], int fireMode)
{
    const CModeRecord* row = FireModeRow(modes, keys, fireMode);
    return row ? &row->tooltipText : nullptr;
}

const olk::CLocString* GetFireModeCaption(const CModeTable& modes, const int (&keys)[FIRE_MODE_COUNT], int fireMode)
{
    const CModeRecord* row = FireModeRow(modes, keys, fireMode);
    return row ? &row->captionText : nullptr;
}

int CDmgTypeRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Flt("dmg_perm", dmgPerm)
        .Flt("dmg_temp", dmgTemp)
        .Flt("dmg_stun", dmgStun)
        .Str("group", group);
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CDmgTypeRecord::OnLoaded(int passMask)
{
    if (passMask != CONFIG_CONTENT)
        return;
    // The order must follow the DamageGroup enum, since the position gives the value.
    static const char* const GROUPS[] = {"Projectile", "Energy", "Mechanical", "Burn", "Psi", "None"};
    for (size_t k = 0; k < std::size(GROUPS); ++k) {
        if (group == GROUPS[k]) {
            // "Energy" is at k = 1 and gives 1 + 1 = 2, DAMAGE_GROUP_ENERGY. "None" gives 6, a
            // named group distinct from the unset 0.
            damageGroup = int(k) + DAMAGE_GROUP_PROJECTILE;
            return;
        }
    }
}

int CCaliberRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id)
        .Str("name", name)
        .Str("us_name", usName)
        .Str("si_name", siName)
        .Int("default_ammo", defaultAmmo);
    return form.Close();
}

void CompleteEquipmentTable(std::vector<Equipment>& equipment, const std::vector<CSoundMaterial>& materials)
{
    for (Equipment& record : equipment) {
        if (!record.armour)
            continue;
        Armours& armour = *record.armour;
        // Reset first, so running the step again cannot keep an index into an earlier material
        // list.
        armour.soundMaterial = -1;
        for (size_t k = 0; k < materials.size(); ++k) {
            // The first material with the name wins, as the break ends the search.
            if (materials[k].name == armour.soundMaterialName) {
                armour.soundMaterial = int(k);
                armour.soundMaterialKind = materials[k].materialKind;
                break;
            }
        }
    }
    // A separate loop, because the one above skips records without armour and these need their
    // index too. The indices hold only while the vector keeps its order.
    for (size_t k = 0; k < equipment.size(); ++k)
        equipment[k].tableIndex = int(k);
}
