/*
 * Gives tests two scoped globals: each object installs itself or its data on construction and
 * takes it away on destruction, so a fixture holds them as members for as long as the tested code
 * runs. Lookups that a test does not care about get fixed answers, and the Add functions append
 * rows to the live tables.
 */
#pragma once

// What the soldier tests share: translations from a map in place of the localisation pack, and a
// configuration database the test fills row by row (installed as g_GameConfigDB while it lives).

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/ItemServices.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"

#include <map>
#include <string>

namespace unittest {

class Services : public IItemServices
{
public:
    Services() { SetItemServices(this); }
    ~Services() override { SetItemServices(nullptr); }

    // "section/key" -> text; a key without a translation shows itself.
    void Translate(olk::CLocString& text, const char* section) override
    {
        // The key joins both parts with a slash: section "Units" and key "ID_NAME" are found under
        // "Units/ID_NAME". The section must not be null.
        auto found = texts.find(std::string(section) + "/" + text.GetKey().c_str());
        if (found == texts.end()) {
            text.SetTextFromKey();
            return;
        }
        text.SetText(olk::CWString(found->second.c_str()));
    }
    // The same answer for any name, so a test cannot tell from these indices which name was asked
    // for.
    int FindSoundType(const char*) override { return 15; }
    int FindAbilityIndex(const char*) override { return 1; }
    Equipment* FindEquipment(const char*) override { return nullptr; }
    Equipment* EquipmentAt(int) override { return nullptr; }
    bool LoadAllResources() override { return false; }
    int CreateSound(const char*) override { return 0; }
    void ReleaseSound(int) override {}
    BasicModelBase* LoadParticle(const char*) override { return nullptr; }
    void ReleaseParticle(BasicModelBase*) override {}
    BasicModelBase* LoadModel(const char*) override { return nullptr; }
    void ReleaseModel(BasicModelBase*) override {}

    std::map<std::string, std::u16string> texts;
};

class Database
{
public:
    // The Add functions write through g_GameConfigDB, so this has to run before them. Copying is
    // forbidden because a second destructor would destroy the database again.
    Database() { CGameConfigDB::Create(); }
    ~Database() { CGameConfigDB::Destroy(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    CGameConfigDB& db() { return *g_GameConfigDB; }

    // A SubRace row of a sub-race kind.
    CSubRaceRecord& AddSubRace(int kind, int baseHp, float size = 1.0f, float height = 2.0f)
    {
        CSubRaceRecord row;
        row.subraceClass = kind;
        row.baseHp = baseHp;
        row.size = size;
        row.height = height;
        db().subRaceTable.Records().push_back(row);
        // Refers to the stored row, not the local one, so a test can fill further fields in place.
        // Finish with it before adding another row, which may move the records.
        return db().subRaceTable.Records().back();
    }
    // A Skill row whose value is the weighted sum of the six attributes.
    void AddSkill(int id, const float (&weights)[6])
    {
        // The weights come in the order of the assignments below: {1, 0, 0, 0.5f, 0, 0} counts
        // strength fully and willpower by half. The parameter is a reference to an array of six,
        // so an array of another length does not compile.
        CSkillRecord row;
        row.id = id;
        row.strength = weights[0];
        row.agility = weights[1];
        row.dexterity = weights[2];
        row.willpower = weights[3];
        row.intelligence = weights[4];
        row.perception = weights[5];
        db().skillTable.Records().push_back(row);
    }
    void AddTrainAbil(int training, int level, int ability)
    {
        CTrainAbilRecord row;
        row.trainingKind = training;
        row.level = level;
        row.abilityKind = ability;
        db().trainAbilTable.Records().push_back(row);
    }
    CTrainLevelRecord& AddTrainLevel(int training, int level, float days)
    {
        CTrainLevelRecord row;
        row.trainingKind = training;
        row.level = level;
        row.time = days;
        db().trainLevelTable.Records().push_back(row);
        return db().trainLevelTable.Records().back();
    }
    void AddExpLevel(int level, int experience)
    {
        CExpLevelRecord row;
        row.level = level;
        row.experience = experience;
        db().expLevelTable.Records().push_back(row);
    }
};

inline std::u16string Text(const olk::CLocString& text)
{
    // The buffer may be null for an empty text, and a string must not be built from a null
    // pointer.
    const char16_t* buffer = text.GetText().GetBuffer();
    return buffer ? std::u16string(buffer) : std::u16string();
}

}   // namespace unittest
