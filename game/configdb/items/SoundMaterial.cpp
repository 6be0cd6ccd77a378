/*
 * Reads and writes the sounds of a surface material and picks the effect for a sound type.
 * LoadSave takes the fixed file names, then the six movement lists, then the volumes and the
 * deviations, and after a load derives the material kind from the name. The effects themselves are
 * loaded in a later step, OnTableLoaded, once the rows are complete. Elements of a movement list
 * learn which list they belong to from t_currentList, so they have to be read and written through
 * LoadSaveMovementSoundList or be given the list explicitly.
 */
#include "game/configdb/items/SoundMaterial.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/NameTables.h"
#include "game/configdb/core/RecordForm.h"
#include "libvorrel/core/math/CRandomGenerator.h"

#include <cstdio>
#include <iterator>

namespace {

// The keywords of one movement list: the array, the record of an element and the element's file
// name field, then the volume and deviation fields, which belong to the material record and not to
// the element.
struct MovementNames
{
    const char* list;
    const char* record;
    const char* field;
    const char* volume;
    const char* deviation;
};

// Indexed by MovementSoundList, so the rows must stay in the enum's order; a swapped pair would
// read one movement's sounds into another's list.
constexpr MovementNames MOVEMENT_NAMES[MOVEMENT_LIST_COUNT] = {
    {"ListOfLegs_soft", "Legs_soft", "legs_soft", "legs_soft_volume", "legs_soft_dev"},
    {"ListOfLegs_metal", "Legs_metal", "legs_metal", "legs_metal_volume", "legs_metal_dev"},
    {"ListOfLegs_insect", "Legs_insect", "legs_insect", "legs_insect_volume", "legs_insect_dev"},
    {"ListOfWheeled", "Wheeled", "wheeled", "wheeled_volume", "wheeled_dev"},
    {"ListOfTracked", "Tracked", "tracked", "tracked_volume", "tracked_dev"},
    {"ListOfProjectile", "Projectile", "projectile", "projectile_volume", "projectile_dev"}};

// The six lists share one element type, and the list operation builds its elements with their
// default constructor and calls them with the four arguments every row has: the list being read or
// written is therefore handed to its elements here, for the time the list operation runs. Lists
// do not nest, and tables are read on one thread.
thread_local int t_currentList = -1;

// Sets t_currentList for one scope and puts the old value back on every return path, so a record
// read outside a list operation finds -1 again and is refused.
class CurrentMovementList
{
public:
    explicit CurrentMovementList(MovementSoundList list) : m_previous(t_currentList) { t_currentList = list; }
    ~CurrentMovementList() { t_currentList = m_previous; }
    CurrentMovementList(const CurrentMovementList&) = delete;
    CurrentMovementList& operator=(const CurrentMovementList&) = delete;

private:
    int m_previous;
};

// Accepts 0 to 5. Both -1, the value outside a list operation, and MOVEMENT_LIST_COUNT itself
// fail, as neither has a row in MOVEMENT_NAMES.
bool IsMovementList(int list)
{
    return list >= 0 && list < MOVEMENT_LIST_COUNT;
}

}   // namespace

const char* MovementSoundListName(MovementSoundList list)
{
    return IsMovementList(list) ? MOVEMENT_NAMES[list].list : "";
}

const char* MovementSoundRecordKey(MovementSoundList list)
{
    return IsMovementList(list) ? MOVEMENT_NAMES[list].record : "";
}

const char* MovementSoundFieldName(MovementSoundList list)
{
    return IsMovementList(list) ? MOVEMENT_NAMES[list].field : "";
}

// The list check comes before the pass mask is looked at, so a call outside a list operation fails
// even for a pass without content.
int CMovementSoundRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!IsMovementList(t_currentList))
        return MDS_NO_DIRECTION;
    return LoadSave(flags, stream, fieldName, passMask, MovementSoundList(t_currentList));
}

int CMovementSoundRecord::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask,
                                   MovementSoundList list)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    if (!IsMovementList(list))
        return MDS_NO_DIRECTION;
    RecordForm form(flags, stream, MOVEMENT_NAMES[list].record, fieldName);
    form.Str(MOVEMENT_NAMES[list].field, sound.fileName);
    return form.Close();
}

int LoadSaveMovementSoundList(int flags, CMDSStream* stream, MovementSoundList list,
                              std::vector<CMovementSoundRecord>& rows, int passMask, bool clear)
{
    if (!IsMovementList(list))
        return MDS_NO_DIRECTION;
    // Has to live until the array helper below returns, since the elements look up their list
    // while it runs.
    CurrentMovementList current(list);
    const char* name = MOVEMENT_NAMES[list].list;
    if (flags & MDS_LOAD)
        return LoadRecordArrayField(flags, stream, name, rows, passMask, clear);
    if (flags & MDS_SAVE)
        return SaveRecordArrayField(flags, stream, name, rows, passMask);
    return MDS_NO_DIRECTION;
}

std::vector<CMovementSoundRecord>& CSoundMaterial::Movement(MovementSoundList list)
{
    // The same order as the enum. A list out of range falls back to legsSoft, because a reference
    // return has no null to give.
    std::vector<CMovementSoundRecord>* lists[MOVEMENT_LIST_COUNT] = {&legsSoft, &legsMetal, &legsInsect,
                                                                     &wheeled,  &tracked,   &projectile};
    return *lists[IsMovementList(list) ? list : 0];
}

int CSoundMaterial::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    CSoundEffect* const fixed[] = {&destroyBig, &destroySmall, &projExplosive, &pellet,
                                   &blade,      &drop,         &bodySoft,      &bodyMetal};
    // Parallel to fixed: name k belongs to effect k, and the later keywords are built from it, as
    // in pellet, pellet_volume and pellet_dev.
    static const char* const FIXED_NAMES[] = {"destroy_big", "destroy_small", "proj_explosive", "pellet",
                                              "blade",       "drop",          "body_soft",      "body_metal"};
    constexpr int FIXED_COUNT = 8;

    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Int("id", id).Str("name", name);
    for (int k = 0; k < FIXED_COUNT; ++k)
        form.Str(FIXED_NAMES[k], fixed[k]->fileName);
    for (int k = 0; k < MOVEMENT_LIST_COUNT; ++k) {
        const MovementSoundList list = MovementSoundList(k);
        form.Then([&] { return LoadSaveMovementSoundList(flags, stream, list, Movement(list), passMask, true); });
    }
    // Volumes, then deviations: the fixed effects' own, then those of the six lists.
    char keyword[32];
    // The longest keyword, proj_explosive_volume, takes 21 characters and a terminator, which fits
    // the 32 of the buffer.
    for (int k = 0; k < FIXED_COUNT; ++k) {
        std::snprintf(keyword, sizeof keyword, "%s_volume", FIXED_NAMES[k]);
        form.Int(keyword, fixed[k]->volumePercent);
    }
    for (int k = 0; k < MOVEMENT_LIST_COUNT; ++k)
        form.Int(MOVEMENT_NAMES[k].volume, movementVolume[k]);
    for (int k = 0; k < FIXED_COUNT; ++k) {
        std::snprintf(keyword, sizeof keyword, "%s_dev", FIXED_NAMES[k]);
        form.Int(keyword, fixed[k]->randomSpread);
    }
    for (int k = 0; k < MOVEMENT_LIST_COUNT; ++k)
        form.Int(MOVEMENT_NAMES[k].deviation, movementDeviation[k]);
    // A failed read leaves here, so no kind is derived from a partly read row.
    if (form.Failed())
        return form.Result();
    if (flags & MDS_LOAD)
        OnLoaded(passMask);
    return form.Close();
}

void CSoundMaterial::OnLoaded(int passMask)
{
    // LoadSave tests for the CONFIG_CONTENT bit, this test is for equality: a mask with further
    // bits reads the fields but leaves materialKind as it was.
    if (passMask != CONFIG_CONTENT)
        return;
    materialKind = GetMaterialKind(name);
}

void CSoundMaterial::OnTableLoaded(std::vector<CSoundMaterial>& rows, int)
{
    for (CSoundMaterial& row : rows)
        row.LoadSounds();
}

void CSoundMaterial::LoadSounds()
{
    CSoundEffect* const fixed[] = {&destroyBig, &destroySmall, &projExplosive, &pellet,
                                   &blade,      &drop,         &bodySoft,      &bodyMetal};
    for (CSoundEffect* effect : fixed)
        effect->Load();
    for (int k = 0; k < MOVEMENT_LIST_COUNT; ++k) {
        for (CMovementSoundRecord& element : Movement(MovementSoundList(k))) {
            // The lists come before the volumes and deviations in LoadSave, so the elements get
            // theirs here, ahead of Load. With movementVolume[3] at 80, each wheeled element gets
            // 80.
            element.sound.volumePercent = movementVolume[k];
            element.sound.randomSpread = movementDeviation[k];
            element.sound.Load();
        }
    }
}

const CSoundEffect* CSoundMaterial::GetSound(int type) const
{
    // The nulls at 2 to 7 mark the movement types, which go on to list type - 2: type 5 has no
    // fixed effect and gives list 3, MOVEMENT_WHEELED.
    const CSoundEffect* const fixed[] = {&destroyBig, &destroySmall, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr,     &projExplosive, &pellet, &blade,  &drop,   &bodySoft, &bodyMetal};
    if (type < 0 || type >= int(std::size(fixed)))
        return nullptr;
    if (fixed[type])
        return fixed[type];
    // Movement has no const form; the cast serves that call alone, and the list is just read.
    const std::vector<CMovementSoundRecord>& list =
        const_cast<CSoundMaterial*>(this)->Movement(MovementSoundList(type - 2));
    if (list.empty())
        return nullptr;
    // Every draw steps the shared state that replays repeat, so a list of one draws nothing.
    size_t chosen = 0;
    if (list.size() > 1 && g_ConfigRandomState)
        chosen = size_t(g_ConfigRandomState->GetRandom(int(list.size())));
    // A draw outside the list falls back to the first element: with three elements, 2 picks the
    // last and 3 gives index 0. A negative draw turns into a huge size_t and gives 0 too.
    return &list[chosen < list.size() ? chosen : 0].sound;
}

int CSoundMaterialTable::FindById(int materialKind) const
{
    // Compares the derived kind, not the id field. Rows with unknown names share kind 16, so a
    // search for 16 finds the first of them.
    return FindFirstRow(Records(), [materialKind](const CSoundMaterial& row) { return row.materialKind == materialKind; });
}
