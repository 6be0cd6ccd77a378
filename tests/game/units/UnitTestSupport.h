#pragma once

// What the unit tests share: a 20 x 20 floor with a wall, a crate and a ladder below its first row,
// the platform and path managers over it, a unit manager with a player squad (side 0) and an enemy
// squad (side 2, AI-controlled), a logger that knows the shipped event types, and soldiers of the
// soldier fixture (speed 1, ladders and stairs allowed) with a rifle, magazines and a grenade.
// The soldiers have a voice: situation rows of the codes 0 to 37 (the row is the code), each with
// two variants in the male voice; the voice's clock moves on a second at each reading and every
// draw of the voice is 0, so that each exclamation asked of a soldier who may speak is spoken and
// the manager's time of its situation moves on (`VoicedAt`).

#include "game/configdb/tables/ExperienceRecords.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/Loader.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/units/UnitWorld.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace unittest {

constexpr int PLAYER_SQUAD = 0;
constexpr int ENEMY_SQUAD = 1;

// Platform 0: the floor, 20 x 20 at (0, 50, 0); a wall closes x = 10 for y = 5 .. 14 and a crate
// the four fields (15 .. 16, 15 .. 16). Platform 1: a 4 x 2 ladder below the floor's row 0, x 0 .. 3.
// Platform 2: a 4 x 4 floor far away, linked to nothing.
inline std::vector<SPlatformDef> TestGround()
{
    SPlatformDef floor = maptest::Floor(20, 20, Vector3(0, 50, 0));
    floor.passMap.assign(400, 1);
    for (int y = 5; y < 15; ++y)
        floor.passMap[size_t(y * 20 + 10)] = 0;
    for (int y = 15; y < 17; ++y)
        for (int x = 15; x < 17; ++x)
            floor.passMap[size_t(y * 20 + x)] = 0;
    SPlatformDef ladder = maptest::Floor(4, 2, Vector3(0, 0, -50));
    ladder.axis = 1;
    ladder.planeMinus = 1;
    ladder.ladder = 1;
    for (int x = 0; x < 4; ++x) {
        floor.sideLinks[0].push_back({1, 4 + x, 1});
        ladder.sideLinks[2].push_back({0, x, 1});
    }
    return {floor, ladder, maptest::Floor(4, 4, Vector3(3000, 50, 0))};
}

inline SFieldId F(int x, int y, int p = 0)
{
    return SFieldId{p, x, y};
}

// A skill value of the unit's statistics (level and factor follow it) until they are computed anew.
inline void SetSkill(CTactUnit& unit, int skill, float value)
{
    unit.GetCharacter().skills[size_t(skill)].SetValue(value);
}

// The observer sees the target, and so do its squad and side: attacks aim only at what is seen.
inline void Reveal(CTactUnit& target, CTactUnit& observer)
{
    target.visibility.ResetTables();
    target.visibility.RevealTo(observer);
}

// The soldier's body size, which makes the unit's size as a target.
inline void SetBodySize(CTactUnit& unit, float size)
{
    unit.GetStratUnit()->GetCharacter()->size = size;
}

class UnitWorld : public soldiertest::Soldiers
{
protected:
    void SetUp() override
    {
        Soldiers::SetUp();
        CSubRaceRecord& male = db().subRaceTable.Records()[size_t(SubRaceRow(1))];
        male.baseSpeed = 1.0f;
        male.ladder = 1;
        male.stair = 1;
        male.stunRec = 10;
        GiveVoices();
        unittest::MakeUnitWorld(TestGround(), map, mng, paths);
        mng->SetLogger(&logger);
        mng->GetSquads().push_back(SUnitSquad{0, true, false});
        mng->GetSquads().push_back(SUnitSquad{2, false, true});
        mng->SetRelation(0, 2, 2);
        CUnitMng::ResetOrderRandom();
        LoadLogTypes();
    }
    void TearDown() override
    {
        mng.reset();
        soldiers.clear();
        SetUnitVoiceClock(nullptr);
        SetUnitVoiceDice(nullptr);
        Soldiers::TearDown();
    }

    static constexpr int SITUATIONS = 38;
    void GiveVoices()
    {
        for (int code = 0; code < SITUATIONS; ++code) {
            CSituationRecord situation;
            situation.situationCode = code;
            db().situationTable.Records().push_back(situation);
            CSituationVoiceRecord row;
            row.situationIndex = code;
            row.voiceTypeIndex = 0;
            row.count = 2;
            db().situationVoiceTable.Records().push_back(row);
        }
        db().voiceTypeTable.Records().push_back(CVoiceTypeRecord());
        db().soldierVoiceTable.Records()[0].voiceTypeIndex = 0;
        static uint32_t voiceClock = 0;
        voiceClock = 0;
        SetUnitVoiceClock([] { return voiceClock += 1000; });
        SetUnitVoiceDice([](int) { return 0; });
    }
    // The voice clock's reading when a soldier last spoke the situation code; 0 never.
    int VoicedAt(int code) const { return mng->GetExclamationTime(code); }

    void LoadLogTypes()
    {
        std::ifstream in(std::string(TESSARINE_DATA_DIR) + "/Tactical/Configs/Log/LogEventTypes.txt",
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        logText = text.str();
        TextLoader loader(logText.c_str());
        ASSERT_EQ(logger.ReadEventTypes(loader), 0);
    }

    // A soldier of the squad, named, created in the manager and placed when a field is given.
    CTactUnit& Soldier(int squad, const char16_t* name, SFieldId at = SFieldId(), int dir = 0, bool armed = false)
    {
        soldiers.push_back(std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0));
        CStratUnit& s = *soldiers.back();
        s.id = 100 + int(soldiers.size());
        s.name.SetText(name);
        s.GetCharacter()->size = 100.0f;
        s.GetCharacter()->height = 180.0f;
        s.voiceIndex = 0;
        if (armed)
            Arm(s);
        CTactUnit* u = mng->CreateUnit(&s);
        u->actSquad = u->origSquad = squad;
        // Statistics are not worked out here: no armour, every hit taken in full.
        u->GetCharacter().armourCoeff.assign(CTactCharacter::DAMAGE_TYPES, 1.0f);
        if (at.IsSet()) {
            EXPECT_TRUE(u->Place(at, dir));
        }
        return *u;
    }

    // A rifle with a magazine loaded in the right hand, a magazine on the belt, another and a grenade
    // in the backpack.
    void Arm(CStratUnit& s)
    {
        s.EquipDefault(false);
        std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
        rifle->GetFirearm().Load(table.Make("Rifle magazine"));
        s.PlaceItem(std::move(rifle), SLOT_RIGHT_HAND);
        EXPECT_TRUE(s.PlaceItem(table.Make("Rifle magazine"), SLOT_BELT));
        EXPECT_TRUE(s.PlaceItem(table.Make("Rifle magazine"), SLOT_BACKPACK));
        EXPECT_TRUE(s.PlaceItem(table.Make("Frag grenade"), SLOT_BACKPACK));
        Train(s, "Assault rifle");
        Train(s, "Frag grenade");
    }

    // The soldier learns every ability the item needs (as one equipped at the base has); a training
    // of the first kind grants at its first level whatever ability no training grants yet.
    void Train(CStratUnit& s, const char* item)
    {
        for (int ability : table.Make(item)->CollectRequiredAbilities())
            Grant(s, ability);
    }
    void Grant(CStratUnit& s, int ability)
    {
        if (db().trainAbilTable.CountTrainings(ability) == 0) {
            CTrainAbilRecord row;
            row.trainingKind = 1;
            row.level = 1;
            row.abilityKind = ability;
            db().trainAbilTable.Records().push_back(row);
        }
        s.GetCharacter()->trainings.GrantAbility(ability);
        EXPECT_TRUE(s.GetCharacter()->trainings.HasAbility(ability));
    }

    // Runs the manager for n ticks.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            mng->Tick();
    }

    std::vector<std::string> LoggedTypes() const
    {
        std::vector<std::string> out;
        for (const auto& e : logger.events)
            out.push_back(e->type ? e->type->name.c_str() : "");
        return out;
    }

    std::unique_ptr<CPlatformMng> map;
    std::unique_ptr<CPathMng> paths;
    std::unique_ptr<CUnitMng> mng;
    CLogger logger;
    std::string logText;
    std::vector<std::unique_ptr<CStratUnit>> soldiers;
};

}   // namespace unittest
