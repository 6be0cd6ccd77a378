// The item services of the running game without an application (texts keep their keys, no model or
// particle group) and with a sound engine on OpenAL Soft's null device, and their installation by
// the configuration database.
#include "game/configdb/GameItemServices.h"

#include "game/configdb/GameConfigDB.h"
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

}   // namespace
