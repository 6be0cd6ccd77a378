#pragma once

// Rows of the experience, skill and training tables: the experience ladder, amounts of experience
// by id, the attribute weights of skills, the status effects of units with their auras, the
// abilities, the trainings, the abilities a training grants and the levels of each training.
// Members the file does not set start at zero.

#include "game/configdb/core/ConfigLookup.h"
#include "game/items/Equipment.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

class CMDSStream;

class CExpLevelRecord
{
public:
    static constexpr const char* TABLE_NAME = "ExpLevel";
    static constexpr const char* LIST_NAME = "ListOfExpLevel";
    static constexpr const char* RECORD_KEY = "SubExpLevel";

    virtual ~CExpLevelRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    int level = 0;
    int experience = 0;
};

class CExperienceRecord
{
public:
    static constexpr const char* TABLE_NAME = "Experience";
    static constexpr const char* LIST_NAME = "ListOfExperience";
    static constexpr const char* RECORD_KEY = "SubExperience";

    virtual ~CExperienceRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    int id = 0;
    olk::CAString name;
    int experience = 0;
};

class CSkillRecord
{
public:
    static constexpr const char* TABLE_NAME = "Skill";
    static constexpr const char* LIST_NAME = "ListOfSkill";
    static constexpr const char* RECORD_KEY = "SubSkill";

    virtual ~CSkillRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the category of "skill"; another text keeps the category.
    void OnLoaded(int passMask);

    int id = -1;
    olk::CAString skill;
    float strength = 0.0f;
    float agility = 0.0f;
    float dexterity = 0.0f;
    float willpower = 0.0f;
    float intelligence = 0.0f;
    float perception = 0.0f;

    int skillCategory = 0;   // derived from "skill"
};

class CUnitStateRecord
{
public:
    static constexpr const char* TABLE_NAME = "UnitState";
    static constexpr const char* LIST_NAME = "ListOfUnitState";
    static constexpr const char* RECORD_KEY = "SubUnitState";

    virtual ~CUnitStateRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the kind of the name, then the aura's particle group, none for
    // an empty aura or one of the two no-aura files (compared ignoring case).
    void OnLoaded(int passMask);

    int id = 0;
    olk::CAString name;
    int effect = 0;
    olk::CAString iconname;
    olk::CAString aura;

    int unitStateKind = 0;          // derived from the name
    SharedResource auraParticle;    // returned with the last copy of the row
};

class CAbilityRecord
{
public:
    static constexpr const char* TABLE_NAME = "Ability";
    static constexpr const char* LIST_NAME = "ListOfAbility";
    static constexpr const char* RECORD_KEY = "SubAbility";

    virtual ~CAbilityRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the kind of the name and the NAME, TOOLTIP and DESCRIPTION
    // texts, section "Ability".
    void OnLoaded(int passMask);

    int id = 0;
    olk::CAString name;
    olk::CAString radialmName;

    int abilityKind = 0;   // derived from the name
    olk::CLocString nameText;
    olk::CLocString tooltipText;
    olk::CLocString descriptionText;
};

class CTrainAbilRecord
{
public:
    static constexpr const char* TABLE_NAME = "Train_Abil";
    static constexpr const char* LIST_NAME = "ListOfTrain_Abil";
    static constexpr const char* RECORD_KEY = "SubTrain_Abil";

    virtual ~CTrainAbilRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the kinds of "_train_name" and "_abil_name".
    void OnLoaded(int passMask);

    olk::CAString trainName;
    int level = 0;
    olk::CAString abilName;

    int trainingKind = 0;   // derived from "_train_name"
    int abilityKind = 0;    // derived from "_abil_name"
};

class CTrainingRecord
{
public:
    static constexpr const char* TABLE_NAME = "Training";
    static constexpr const char* LIST_NAME = "ListOfTraining";
    static constexpr const char* RECORD_KEY = "SubTraining";

    virtual ~CTrainingRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the kind of the name and the NAME text, section "Training".
    void OnLoaded(int passMask);

    int id = 0;
    olk::CAString name;

    int trainingKind = 0;   // derived from the name
    olk::CLocString nameText;
};

class CTrainLevelRecord
{
public:
    static constexpr const char* TABLE_NAME = "Train_Level";
    static constexpr const char* LIST_NAME = "ListOfTrain_Level";
    static constexpr const char* RECORD_KEY = "SubTrain_Level";

    virtual ~CTrainLevelRecord() = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the pass mask exactly 1: the kind of "_train_name".
    void OnLoaded(int passMask);

    olk::CAString trainName;
    int level = 0;
    float time = 0.0f;   // days
    int strength = 0;
    int agility = 0;
    int dexterity = 0;
    int willpower = 0;
    int intelligence = 0;
    int perception = 0;
    olk::CAString icon;
    olk::CAString smallicon;

    int trainingKind = 0;   // derived from "_train_name"
};

using CExpLevelTable = CConfigTable<CExpLevelRecord>;

class CExperienceTable : public CLookupTable<CExperienceRecord>
{
public:
    int GetExperienceById(int id) const;   // 0 for none
};

class CSkillTable : public CLookupTable<CSkillRecord>
{
public:
    using CLookupTable::GetAt;   // null outside the table
    int FindByCategory(int skillCategory) const;   // -1 for none
};

class CUnitStateTable : public CLookupTable<CUnitStateRecord>
{
public:
    // The icon name of the first state of the kind; the shared empty string for none.
    const olk::CAString& GetIconById(int unitStateKind) const;
};

// The texts of the first row of a kind, the shared empty text for none.
class CAbilityTable : public CLookupTable<CAbilityRecord>
{
public:
    int GetCount() const { return Count(); }
    int GetKindAt(int index) const;   // 0 outside the table
    const olk::CLocString& GetNameById(int abilityKind) const;
    const olk::CLocString& GetTooltipById(int abilityKind) const;
    const olk::CLocString& GetDescriptionById(int abilityKind) const;
};

class CTrainAbilTable : public CLookupTable<CTrainAbilRecord>
{
public:
    int CountAbilities(int trainingKind, int level) const;
    // The ability of the n-th row (from 0) of the training and level; 1 when there are fewer.
    int GetAbility(int trainingKind, int level, int n) const;
    int CountTrainings(int abilityKind) const;
    // The training and level of the n-th row (from 0) of the ability; 5 and 0 when there are fewer.
    int GetTraining(int abilityKind, int n) const;
    int GetLevel(int abilityKind, int n) const;
};

class CTrainingTable : public CLookupTable<CTrainingRecord>
{
public:
    int GetCount() const { return Count(); }
    int GetKindAt(int index) const;   // 0 outside the table
    // The NAME text of the first row of the kind; the shared empty text for none.
    const olk::CLocString& GetNameById(int trainingKind) const;
    // The name of the first row of the kind; the shared empty string for none.
    const olk::CAString& GetCodeNameById(int trainingKind) const;
};

// Lookups by the first row of the training and level.
class CTrainLevelTable : public CLookupTable<CTrainLevelRecord>
{
public:
    float GetTrainingHours(int trainingKind, int level) const;   // time x 24; 24 for no row
    // Attribute 0 strength, 1 agility, 2 dexterity, 3 willpower, 4 intelligence, 5 perception;
    // 0 for no row or another attribute.
    int GetAttributeBonus(int trainingKind, int level, int attribute) const;
    const olk::CAString& GetIconName(int trainingKind, int level) const;        // empty for no row
    const olk::CAString& GetSmallIconName(int trainingKind, int level) const;   // empty for no row
    // The tip of a training level (1, 2 or 3) for the team screen: the training's name, the
    // level's tip text, then the name and tooltip of each ability the level gives, from the
    // database's Training, Train_Abil and Ability tables (no name and no abilities without one).
    // The key of the result is "%s".
    olk::CLocString BuildTrainingTip(int trainingKind, int level) const;
};
