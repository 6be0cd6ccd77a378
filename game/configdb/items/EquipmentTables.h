#pragma once

// Rows of the five small equipment tables: the grid shapes of items with their picture models, the
// attachment points of add-ons, the fire modes with their texts, the damage types and the calibres.

#include "game/configdb/core/ConfigLookup.h"
#include "game/items/Equipment.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <vector>

class CMDSStream;
class CSoundMaterial;

class CShapeRecord
{
public:
    static constexpr const char* TABLE_NAME = "Shape";
    static constexpr const char* LIST_NAME = "ListOfShape";
    static constexpr const char* RECORD_KEY = "SubShape";

    virtual ~CShapeRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // Loads the three picture models as shared models when the option "loadall" is on, whatever
    // the pass mask; else the shape holds none.
    void OnLoaded(int passMask);
    // The picture model text of type 0 (normal), 1 (warning) or 2 (alert); empty for another type.
    const olk::CAString& GetPictureName(int type) const;

    int id = -1;
    olk::CAString name;
    int xSize = 0;
    int ySize = 0;
    olk::CAString model;
    olk::CAString warnModel;
    olk::CAString alertModel;

    SharedResource modelHandle;
    SharedResource warnModelHandle;
    SharedResource alertModelHandle;
};

class CHardPointRecord
{
public:
    static constexpr const char* TABLE_NAME = "HardPoint";
    static constexpr const char* LIST_NAME = "ListOfHardPoint";
    static constexpr const char* RECORD_KEY = "SubHardPoint";

    virtual ~CHardPointRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    int id = -1;
    olk::CAString name;
    olk::CAString slotname;   // compared ignoring case
    olk::CAString helpername;
};

// The fire modes of weapon modes, in the order of their words in the Mode table.
constexpr int FIRE_MODE_COUNT = 15;
// The word of a fire mode ("none", "single" ... "alien_close"); null outside 0..14.
const char* FireModeWord(int fireMode);

class CModeRecord
{
public:
    static constexpr const char* TABLE_NAME = "Mode";
    static constexpr const char* LIST_NAME = "ListOfMode";
    static constexpr const char* RECORD_KEY = "SubMode";

    virtual ~CModeRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the NAME, TOOLTIP and CAPTION texts of the id, section "Mode".
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;

    olk::CLocString nameText;
    olk::CLocString tooltipText;
    olk::CLocString captionText;
};

class CModeTable : public CLookupTable<CModeRecord>
{
public:
    using CLookupTable::FindByName;
    // Fills FireModeKeys (NameTables.h) from this table; run once after Mode.txt is read.
    void BuildFireModeKeys() const;
    // The TOOLTIP and CAPTION texts of the row FireModeKeys names for the fire mode; the shared
    // empty text for a fire mode outside 0..14 or one whose word the table lacks.
    const olk::CLocString& GetFireModeTooltip(int fireMode) const;
    const olk::CLocString& GetFireModeCaption(int fireMode) const;
};

// The fire-mode keys of a Mode table: entry i is the index of the first row named by the i-th
// fire-mode word, -1 when no row is.
void BuildFireModeKeys(const CModeTable& modes, int (&keys)[FIRE_MODE_COUNT]);
// The tooltip and caption texts of the row the keys name for a fire mode; null for a fire mode
// outside 0..14 or one whose word the table lacks.
const olk::CLocString* GetFireModeTooltip(const CModeTable& modes, const int (&keys)[FIRE_MODE_COUNT], int fireMode);
const olk::CLocString* GetFireModeCaption(const CModeTable& modes, const int (&keys)[FIRE_MODE_COUNT], int fireMode);

// Damage classes of a damage type; DAMAGE_GROUP_UNSET until the row names one of them.
enum DamageGroup : int
{
    DAMAGE_GROUP_UNSET = 0,
    DAMAGE_GROUP_PROJECTILE = 1,
    DAMAGE_GROUP_ENERGY,
    DAMAGE_GROUP_MECHANICAL,
    DAMAGE_GROUP_BURN,
    DAMAGE_GROUP_PSI,
    DAMAGE_GROUP_NONE
};

class CDmgTypeRecord
{
public:
    static constexpr const char* TABLE_NAME = "DmgType";
    static constexpr const char* LIST_NAME = "ListOfDmgType";
    static constexpr const char* RECORD_KEY = "SubDmgType";

    virtual ~CDmgTypeRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the damage group of "group", compared exactly; another text
    // keeps the group the row has.
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;
    float dmgPerm = 0.0f;
    float dmgTemp = 0.0f;
    float dmgStun = 0.0f;
    olk::CAString group;

    int damageGroup = DAMAGE_GROUP_UNSET;
};

class CCaliberRecord
{
public:
    static constexpr const char* TABLE_NAME = "Caliber";
    static constexpr const char* LIST_NAME = "ListOfCaliber";
    static constexpr const char* RECORD_KEY = "SubCaliber";

    virtual ~CCaliberRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    int id = -1;
    olk::CAString name;
    olk::CAString usName;
    olk::CAString siName;
    int defaultAmmo = -1;   // an Equipment index
};

class CShapeTable : public CLookupTable<CShapeRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
};

class CHardPointTable : public CLookupTable<CHardPointRecord>
{
public:
    using CLookupTable::GetAt;
    // Empties out, then appends every point whose slot name equals the text ignoring case.
    void CollectBySlot(const char* slotname, std::vector<int>& out) const;
};

// The values of the row at the index; 0 outside the table.
class CDmgTypeTable : public CLookupTable<CDmgTypeRecord>
{
public:
    float GetPermanentDamage(int index) const;
    float GetTemporaryDamage(int index) const;
    float GetStunDamage(int index) const;
    int GetClass(int index) const;   // the damage group
};

class CCaliberTable : public CLookupTable<CCaliberRecord>
{
public:
    using CLookupTable::GetAt;
};

// The two steps run on the Equipment table once every table has been read: each armour part gets
// the index of the sound material its "sound_material" names exactly (-1 when none; the material's
// kind only when one is found), and each record its own position as its table index.
void CompleteEquipmentTable(std::vector<Equipment>& equipment, const std::vector<CSoundMaterial>& materials);
