#pragma once

// Rows of the race and body-part tables: races, sub-races, separate heads, arms and legs, actors
// assembled from them, the looks of each armour on each sub-race, and troop names. Each row reads
// and writes its fields in one fixed order (RecordForm.h); members that the file does not carry
// start at the values given here and are filled later by the link and derivation steps.

#include "game/configdb/core/ConfigLookup.h"
#include "game/items/Equipment.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <vector>

class CMDSStream;

class CRaceRecord
{
public:
    static constexpr const char* TABLE_NAME = "Race";
    static constexpr const char* LIST_NAME = "ListOfRace";
    static constexpr const char* RECORD_KEY = "SubRace";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the NAME and PLURAL texts of the id (section "Race"), the
    // icon model and the race code of the name.
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;
    int intelligent = 0;
    olk::CAString icon;

    int raceCode = 0;   // derived from the name
    olk::CLocString nameText;
    olk::CLocString pluralText;
    SharedResource iconModel;
};

class CSubRaceRecord
{
public:
    static constexpr const char* TABLE_NAME = "SubRace";
    static constexpr const char* LIST_NAME = "ListOfSubRace";
    static constexpr const char* RECORD_KEY = "SubSubRace";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the NAME and DESCRIPTION texts of the id (section "Subrace"),
    // the class of the name, the detector kind, whether it has a skeleton and its step and body
    // sound types (an unknown sound name gives 14).
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;
    int baseHp = 0;
    int stunRec = 0;
    olk::CAString raceName;
    olk::CAString detection;
    int head = 0;
    int arm = 0;
    int leg = 0;
    int targetBodyParts = 0;
    int kneeling = 0;
    int prone = 0;
    int ladder = 0;
    int stair = 0;
    olk::CAString baseArmourName;
    olk::CAString equipName;
    int humanoid = 0;
    float visible = 0.0f;
    float infra = 0.0f;
    float noiseStill = 0.0f;
    float noiseMove = 0.0f;
    float psi = 0.0f;
    float hearbeat = 0.0f;   // the file's keyword is spelled so
    int poisonSensitive = 0;
    float baseSpeed = 0.0f;
    int carryingCapacity = 0;
    olk::CAString skeleton;
    float size = 1.0f;
    float height = 2.0f;
    olk::CAString soundStep;
    olk::CAString soundBody;
    int signmutant = 0;
    int exclamId = 0;
    olk::CAString technologyName;
    olk::CAString glossModel;

    int detectionKind = 0;     // derived from "detection"
    int subraceClass = 0;      // derived from the name
    bool hasSkeleton = false;
    int stepSoundType = 14;    // derived from "sound_step"
    int bodySoundType = 14;    // derived from "sound_body"
    int raceCode = 0;          // linked through "_race_name"
    int baseArmourIndex = -1;  // linked through "_base_armour_name"
    olk::CLocString nameText;
    olk::CLocString descriptionText;
};

class CHeadRecord
{
public:
    static constexpr const char* TABLE_NAME = "Head";
    static constexpr const char* LIST_NAME = "ListOfHead";
    static constexpr const char* RECORD_KEY = "SubHead";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // Whether it has a skeleton; with the pass mask exactly 1 and the option "loadall" on, also
    // its in-game and interface models.
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;
    int actor = 0;
    olk::CAString subraceName;
    olk::CAString inGame;
    olk::CAString interface;
    olk::CAString skeleton;

    bool hasSkeleton = false;
    int subraceClass = 0;   // linked through "_subrace_name"
    SharedResource inGameModel;
    SharedResource interfaceModel;
};

// Arms and legs carry the same four fields under their own keys.
class CBodyPartRecord
{
public:
    int id = -1;
    olk::CAString name;
    olk::CAString subraceName;
    olk::CAString inGame;

    int subraceClass = 0;   // linked through "_subrace_name"
    SharedResource inGameModel;   // with the pass mask exactly 1 and the option "loadall" on

protected:
    void LoadModels(int passMask);
    int LoadSaveFields(int flags, CMDSStream* stream, const char* recordKey, const char* fieldName,
                       int passMask);
};

class CArmRecord : public CBodyPartRecord
{
public:
    static constexpr const char* TABLE_NAME = "Arm";
    static constexpr const char* LIST_NAME = "ListOfArm";
    static constexpr const char* RECORD_KEY = "SubArm";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
    {
        return LoadSaveFields(flags, stream, RECORD_KEY, fieldName, passMask);
    }
};

class CLegRecord : public CBodyPartRecord
{
public:
    static constexpr const char* TABLE_NAME = "Leg";
    static constexpr const char* LIST_NAME = "ListOfLeg";
    static constexpr const char* RECORD_KEY = "SubLeg";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
    {
        return LoadSaveFields(flags, stream, RECORD_KEY, fieldName, passMask);
    }
};

class CActorRecord
{
public:
    static constexpr const char* TABLE_NAME = "Actor";
    static constexpr const char* LIST_NAME = "ListOfActor";
    static constexpr const char* RECORD_KEY = "SubActor";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the NAME text of the id (section "Actor").
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString name;
    int variant = -1;
    olk::CAString arms;
    olk::CAString legs;
    olk::CAString subraceName;
    olk::CAString headName;
    olk::CAString bodyName;
    olk::CAString rightHandName;

    // Linked by name; -1 when the name is not found.
    int headIndex = -1;
    int bodyIndex = -1;
    int armIndex = -1;
    int legIndex = -1;
    int subraceIndex = -1;
    int rightHandIndex = -1;
    olk::CLocString nameText;
};

class CArmourSrRecord
{
public:
    static constexpr const char* TABLE_NAME = "Armour_sr";
    static constexpr const char* LIST_NAME = "ListOfArmour_sr";
    static constexpr const char* RECORD_KEY = "SubArmour_sr";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the particle group of "particle" unless it is empty or the
    // "not in use" group, and whether that group is a power shield.
    void OnLoaded(int passMask);

    olk::CAString armourName;
    olk::CAString subraceName;
    int variant = -1;
    int actor = 0;
    int head = 0;
    olk::CAString inGame;
    olk::CAString torso;
    olk::CAString backpack;
    olk::CAString particle;

    bool isPowerShield = false;
    SharedResource particleHandle;
    int armourIndex = -1;    // linked through "_armour_name"
    int subraceIndex = -1;   // linked through "_subrace_name"
};

class CTroopNameRecord
{
public:
    static constexpr const char* TABLE_NAME = "TroopName";
    static constexpr const char* LIST_NAME = "ListOfTroopName";
    static constexpr const char* RECORD_KEY = "SubTroopName";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    int id = -1;
    olk::CAString name;
    int subrace = -1;
    olk::CAString subraceName;

    int subraceClass = 0;   // linked through "_subrace_name"
};

class CRaceTable : public CLookupTable<CRaceRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    int FindById(int raceCode) const;   // -1 for none
};

class CSubRaceTable : public CLookupTable<CSubRaceRecord>
{
public:
    using CLookupTable::FindByName;
    // Callers rely on an index outside the table giving the first row; an empty table gives one
    // default row.
    const CSubRaceRecord& GetAt(int index) const;
    int FindById(int subraceClass) const;   // -1 for none
    // Appends the index of every row of the race, after emptying out when clear is set.
    void CollectByRace(int raceCode, std::vector<int>& out, bool clear) const;
};

class CHeadTable : public CLookupTable<CHeadRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    // A random head of the class whose "actor" is non-zero exactly when withActor is set; -1 for
    // none.
    int PickHead(int subraceClass, bool withActor) const;
};

class CArmTable : public CLookupTable<CArmRecord>
{
public:
    using CLookupTable::FindByName;
    int PickArm(int subraceClass) const;   // a random arm of the class; -1 for none
};

class CLegTable : public CLookupTable<CLegRecord>
{
public:
    using CLookupTable::FindByName;
    int PickLeg(int subraceClass) const;   // a random leg of the class; -1 for none
};

class CActorTable : public CLookupTable<CActorRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
};

class CArmourSrTable : public CLookupTable<CArmourSrRecord>
{
public:
    int Find(int armourIndex, int subraceIndex, int variant) const;   // -1 for none
    // The variant of a random row of the armour and sub-race whose "actor" is 1 when actorVariant
    // is set and is not 1 when it is not; -1 for none. One candidate draws nothing.
    int PickVariant(int armourIndex, int subraceIndex, bool actorVariant) const;
};

class CTroopNameTable : public CLookupTable<CTroopNameRecord>
{
public:
    using CLookupTable::FindByName;
    using CLookupTable::GetAt;
    // A random name of the class that is none of usedNames; -1 when every one is used.
    int PickUnusedName(int subraceClass, const std::vector<olk::CAString>& usedNames) const;
};
