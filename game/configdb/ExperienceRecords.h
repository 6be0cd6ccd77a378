#pragma once

// Rows of the experience, skill and training tables: the experience ladder, amounts of experience
// by id, the attribute weights of skills, the status effects of units with their auras, the
// abilities, the trainings, the abilities a training grants and the levels of each training.
// Members the file does not set start at zero.

#include "game/configdb/ConfigTable.h"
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
    // With the pass mask exactly 1: the aura's particle group, none for an empty aura or one of
    // the two no-aura files (compared ignoring case).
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
    // With the pass mask exactly 1: the NAME, TOOLTIP and DESCRIPTION texts, section "Ability".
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
    // With the pass mask exactly 1: the NAME text, section "Training".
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
using CExperienceTable = CConfigTable<CExperienceRecord>;
using CSkillTable = CConfigTable<CSkillRecord>;
using CUnitStateTable = CConfigTable<CUnitStateRecord>;
using CAbilityTable = CConfigTable<CAbilityRecord>;
using CTrainAbilTable = CConfigTable<CTrainAbilRecord>;
using CTrainingTable = CConfigTable<CTrainingRecord>;
using CTrainLevelTable = CConfigTable<CTrainLevelRecord>;
