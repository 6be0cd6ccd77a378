// The item services of the running game without an application (texts keep their keys, no model or
// particle group) and with a sound engine on OpenAL Soft's null device, and their installation by
// the configuration database.
#include "game/configdb/items/GameItemServices.h"

#include "game/configdb/core/ConfigRandom.h"
#include "game/configdb/core/GameConfigDB.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/CLocString.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/configdb/TableServices.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"

#include <gtest/gtest.h>

using namespace configtest;

namespace {

TEST(CGameItemServices, SoundTypeNamesIgnoreCaseAndAbilityNamesDoNot)
{
    CGameItemServices services;
    struct Case
    {
        const char* name;
        int type;
    };
    const Case types[] = {{"Destroy_Big", 0}, {"legs_metal", 3}, {"LEGS_METAL", 3}, {"body_soft", 12}, {"None", 14},
                          {"Last", 15},       {"", 15},          {nullptr, 15},     {"Legs_Metal ", 15}};
    for (const Case& c : types)
        EXPECT_EQ(services.FindSoundType(c.name), c.type) << (c.name ? c.name : "null");
    const Case abilities[] = {{"No training", 1}, {"Sniper bonus", 3}, {"Dron bonus", 54}, {"sniper bonus", 1},
                              {"", 1},            {nullptr, 1}};
    for (const Case& c : abilities)
        EXPECT_EQ(services.FindAbilityIndex(c.name), c.type) << (c.name ? c.name : "null");
}

TEST(CGameItemServices, WithoutAnApplicationTextsKeepTheirKeysAndNothingIsLoaded)
{
    CGameItemServices services;
    olk::CLocString text("007::NAME");
    services.Translate(text, "Race");
    EXPECT_EQ(Narrow(text.GetText()), "007::NAME");
    EXPECT_TRUE(services.LoadAllResources());   // "loadall" is on unless the configuration says otherwise
    EXPECT_EQ(services.LoadModel("share/models/none.mdl"), nullptr);
    EXPECT_EQ(services.LoadParticle("tactical/particles/none.pgrp"), nullptr);
    EXPECT_EQ(services.CreateSound("sound.wav"), 0);   // no sound host
    services.ReleaseSound(0);
    EXPECT_EQ(services.FindEquipment("Rifle"), nullptr);   // no database
    EXPECT_EQ(services.EquipmentAt(0), nullptr);
}

TEST(CGameItemServices, SoundsComeFromTheSoundHostsEngine)
{
    SoundArchive archive;
    WavFormat format;
    format.dataBytes = 441;
    archive.Write("ping.wav", MakeWav(format));
    NewSoundEngine engine;
    engine.SetWatcherThread(false);
    ASSERT_TRUE(engine.Init(nullptr));
    {
        TestSoundHost host(&engine);
        CGameItemServices services;
        const int sound = services.CreateSound("ping.wav");
        EXPECT_NE(sound, 0);
        EXPECT_TRUE(engine.IsValidSound(sound));
        EXPECT_EQ(services.CreateSound("missing.wav"), 0);
        EXPECT_EQ(services.CreateSound(""), 0);
        services.ReleaseSound(sound);
        EXPECT_FALSE(engine.IsValidSound(sound));
        services.ReleaseSound(sound);   // a second release of a handle the engine no longer knows
    }
    engine.Shutdown();
}

TEST(CGameItemServices, TheDatabaseInstallsThemOnlyWhenNoneAreInstalled)
{
    ASSERT_EQ(GetItemServices(), nullptr);
    CGameConfigDB::Create();
    IItemServices* installed = GetItemServices();
    EXPECT_NE(dynamic_cast<CGameItemServices*>(installed), nullptr);
    CGameConfigDB::Create();
    EXPECT_EQ(GetItemServices(), installed);
    CGameConfigDB::Destroy();
    EXPECT_EQ(GetItemServices(), nullptr);
    {
        TableServices own;
        CGameConfigDB::Create();
        EXPECT_EQ(GetItemServices(), &own);
        CGameConfigDB::Destroy();
        EXPECT_EQ(GetItemServices(), &own);
    }
}

TEST(CGameItemServices, EquipmentOfTheLoadedDatabase)
{
    ConfigPack pack;
    pack.Open();
    CGameConfigDB::Create();
    g_GameConfigDB->LoadAll();
    CGameItemServices services;
    EXPECT_EQ(services.FindEquipment("Plate"), &g_GameConfigDB->equipmentTable.Records()[2]);
    EXPECT_EQ(services.FindEquipment("plate"), nullptr);
    EXPECT_EQ(services.EquipmentAt(4), &g_GameConfigDB->equipmentTable.Records()[4]);
    EXPECT_EQ(services.EquipmentAt(5), nullptr);
    EXPECT_EQ(services.EquipmentAt(-1), nullptr);
    // The database's own services named the sub-races' sounds: "legs_soft" is type 2.
    EXPECT_EQ(g_GameConfigDB->subRaceTable.Records()[0].stepSoundType, 2);
    EXPECT_EQ(g_GameConfigDB->subRaceTable.Records()[1].stepSoundType, 5);   // "wheeled"
    CGameConfigDB::Destroy();
}

TEST(CGameItemServices, TablesOfTheLoadedDatabase)
{
    ConfigPack pack;
    pack.Open();
    CGameConfigDB::Create();
    g_GameConfigDB->LoadAll();
    CGameItemServices services;

    int xSize = -1;
    int ySize = -1;
    EXPECT_TRUE(services.GetShapeSize(1, xSize, ySize));   // "2x3"
    EXPECT_EQ(xSize, 2);
    EXPECT_EQ(ySize, 3);
    for (int outside : {2, -1}) {
        xSize = ySize = -7;
        EXPECT_FALSE(services.GetShapeSize(outside, xSize, ySize));
        EXPECT_EQ(xSize, -7);
        EXPECT_EQ(ySize, -7);
    }

    // The Mode rows are the fire-mode words in order, then "Single" again, which no key names.
    struct ModeCase
    {
        int modeIndex;
        int kind;
    };
    for (const ModeCase& c : {ModeCase{0, 0}, {1, 1}, {12, 12}, {14, 14}, {15, -1}, {16, -1}, {-1, -1}}) {
        SCOPED_TRACE(c.modeIndex);
        EXPECT_EQ(services.FindModeKind(c.modeIndex), c.kind);
    }

    EXPECT_STREQ(services.GetHardPointName(1), "UNDERBARREL");   // the slot it serves, not its name
    EXPECT_STREQ(services.GetHardPointHelper(1), "helper_under");
    EXPECT_EQ(services.GetHardPointName(2), nullptr);
    EXPECT_EQ(services.GetHardPointHelper(-1), nullptr);

    EXPECT_EQ(services.GetDamageTypeCount(), 3);
    EXPECT_EQ(services.GetDamageClass(0), DAMAGE_GROUP_PROJECTILE);
    EXPECT_EQ(services.GetDamageClass(1), DAMAGE_GROUP_PSI);
    EXPECT_EQ(services.GetDamageClass(2), DAMAGE_GROUP_UNSET);   // "psi" is no group word
    EXPECT_EQ(services.GetDamageClass(3), -1);
    EXPECT_EQ(services.GetDamageClass(-1), -1);

    EXPECT_EQ(services.GetSubRaceCount(), 2);
    // "Vest" (Equipment row 1) on "Soldier" (sub-race 0), variant 0: the "not in use" particle
    // group in other letter case is no effect.
    olk::CAString model("old");
    olk::CAString effect("old");
    bool attach = true;
    EXPECT_TRUE(services.FindArmourSubRace(1, 0, 0, model, effect, attach));
    EXPECT_STREQ(model.c_str(), "tactical/models/vest.mdl");
    EXPECT_TRUE(effect.IsEmpty());
    EXPECT_FALSE(attach);
    // "Plate" (row 2) on "Drone" (sub-race 1), variant 1, with its shield effect; without a
    // particle manager the record holds no particle, so it is no power shield to attach.
    EXPECT_TRUE(services.FindArmourSubRace(2, 1, 1, model, effect, attach));
    EXPECT_STREQ(model.c_str(), "tactical/models/plate.mdl");
    EXPECT_STREQ(effect.c_str(), "tactical/particles/PowerShield.pgrp");
    EXPECT_EQ(attach, g_GameConfigDB->armourSrTable.Records()[1].isPowerShield);
    model = "kept";
    EXPECT_FALSE(services.FindArmourSubRace(2, 1, 0, model, effect, attach));
    EXPECT_FALSE(services.FindArmourSubRace(1, 1, 0, model, effect, attach));
    EXPECT_STREQ(model.c_str(), "kept");

    CGameConfigDB::Destroy();
    EXPECT_FALSE(services.GetShapeSize(1, xSize, ySize));
    EXPECT_EQ(services.GetHardPointName(0), nullptr);
    EXPECT_EQ(services.GetDamageTypeCount(), 0);
    EXPECT_EQ(services.GetDamageClass(0), -1);
    EXPECT_EQ(services.GetSubRaceCount(), 0);
    EXPECT_FALSE(services.FindArmourSubRace(1, 0, 0, model, effect, attach));
}

TEST(CGameItemServices, RandomNumbersComeFromTheDatabasesSharedState)
{
    CGameItemServices services;
    EXPECT_EQ(services.RandomInt(100), 0);   // no database, no state
    CGameConfigDB::Create();
    ASSERT_NE(g_ConfigRandomState, nullptr);
    CRandomGenerator expected(g_ConfigRandomState->GetState());
    for (int range : {100, 1, 7, 8191}) {
        SCOPED_TRACE(range);
        const int value = services.RandomInt(range);
        EXPECT_EQ(value, expected.GetRandom(range));
        EXPECT_GE(value, 0);
        EXPECT_LT(value, range);
    }
    // No range draws nothing.
    const int32_t state = g_ConfigRandomState->GetState();
    EXPECT_EQ(services.RandomInt(0), 0);
    EXPECT_EQ(services.RandomInt(-5), 0);
    EXPECT_EQ(g_ConfigRandomState->GetState(), state);
    CGameConfigDB::Destroy();
}

TEST(CGameItemServices, ItemsPlayOnTheSoundHostsEngine)
{
    CGameItemServices services;
    EXPECT_EQ(services.GetSoundEngine(), nullptr);
    NewSoundEngine engine;
    engine.SetWatcherThread(false);
    ASSERT_TRUE(engine.Init(nullptr));
    {
        TestSoundHost host(&engine);
        EXPECT_EQ(services.GetSoundEngine(), &engine);
    }
    engine.Shutdown();
}

}   // namespace
