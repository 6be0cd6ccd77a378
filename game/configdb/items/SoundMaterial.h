#pragma once

// Rows of the soundmaterial table: what a surface or body sounds like when it is destroyed, hit,
// dropped on, walked or driven over. Each fixed sound is one effect with its own volume and
// deviation; each kind of movement has a list of variant sounds (one row type, CMovementSoundRecord,
// under six list and record names) whose volume and deviation the material gives for the whole list.

#include "game/configdb/core/ConfigLookup.h"
#include "game/tact/scene/CSoundEffect.h"
#include "olk/CAString.h"

#include <vector>

class CMDSStream;

// The six movement lists, in file order.
enum MovementSoundList : int
{
    MOVEMENT_LEGS_SOFT,
    MOVEMENT_LEGS_METAL,
    MOVEMENT_LEGS_INSECT,
    MOVEMENT_WHEELED,
    MOVEMENT_TRACKED,
    MOVEMENT_PROJECTILE,
    MOVEMENT_LIST_COUNT
};

// An element of a movement list: a sound effect of which the file carries only the file name.
class CMovementSoundRecord
{
public:
    // As an element of the list the current LoadSaveMovementSoundList works on; -1 outside one.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // As an element of the given list: record key "Legs_soft" ..., field keyword "legs_soft" ...
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask,
                 MovementSoundList list);

    CSoundEffect sound;
};

// One movement list: "ListOfLegs_soft" ... with its elements. Loads with the load flag (clear: the
// list is emptied first), saves with the save flag, else -1.
int LoadSaveMovementSoundList(int flags, CMDSStream* stream, MovementSoundList list,
                              std::vector<CMovementSoundRecord>& rows, int passMask, bool clear);
const char* MovementSoundListName(MovementSoundList list);     // "ListOfLegs_soft" ...
const char* MovementSoundRecordKey(MovementSoundList list);    // "Legs_soft" ...
const char* MovementSoundFieldName(MovementSoundList list);    // "legs_soft" ...

class CSoundMaterial
{
public:
    static constexpr const char* TABLE_NAME = "soundmaterial";
    static constexpr const char* LIST_NAME = "ListOfsoundmaterial";
    static constexpr const char* RECORD_KEY = "Subsoundmaterial";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the kind of the name (16 for an unknown name).
    void OnLoaded(int passMask);
    // After a table read without error: every row's sounds (LoadSounds).
    static void OnTableLoaded(std::vector<CSoundMaterial>& rows, int passMask);
    // The handles of the eight fixed effects, then the elements of each movement list with the
    // list's volume and deviation.
    void LoadSounds();

    std::vector<CMovementSoundRecord>& Movement(MovementSoundList list);
    // The effect of a sound type: the fixed effect of types 0, 1 and 8 to 13; for types 2 to 7
    // an element of the movement list drawn from the configuration database's random state (no
    // draw for a list of one), null for an empty list; null for any other type.
    const CSoundEffect* GetSound(int type) const;

    int id = -1;
    olk::CAString name;
    int materialKind = 0;   // derived from the name, 16 when unknown
    CSoundEffect destroyBig;
    CSoundEffect destroySmall;
    CSoundEffect projExplosive;
    CSoundEffect pellet;
    CSoundEffect blade;
    CSoundEffect drop;
    CSoundEffect bodySoft;
    CSoundEffect bodyMetal;
    std::vector<CMovementSoundRecord> legsSoft;
    std::vector<CMovementSoundRecord> legsMetal;
    std::vector<CMovementSoundRecord> legsInsect;
    std::vector<CMovementSoundRecord> wheeled;
    std::vector<CMovementSoundRecord> tracked;
    std::vector<CMovementSoundRecord> projectile;
    // Volume and deviation of every element of each movement list, in list order.
    int movementVolume[MOVEMENT_LIST_COUNT] = {};
    int movementDeviation[MOVEMENT_LIST_COUNT] = {};
};

class CSoundMaterialTable : public CLookupTable<CSoundMaterial>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;   // null outside the table
    int FindById(int materialKind) const;   // the first row of the material kind; -1 for none
};
