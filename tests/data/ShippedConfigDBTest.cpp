// The configuration database of the running game over the packed game data of the build: every
// table read, completed and linked by CGameConfigDB::LoadAll without a single report, first with the
// option "loadall" off and no window, then on the game's own kind of window (a Mesa context under
// Xvfb, sounds on OpenAL Soft's null device) with every model, particle group and sound the tables
// name (the shipped tables name no particle group yet: every one is the "not in use" file).
#include "game/configdb/core/GameConfigDB.h"

#include "game/configdb/items/GameItemServices.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* s_records = nullptr;

int CollectRecord(uint32_t, const char* text, void*)
{
    if (s_records)
        s_records->push_back(text ? text : "");
    return 0;
}

// The options of an application that only has its configuration tree: what the database asks of
// the application before any window exists.
class ConfigOnlyApp : public AppServices
{
public:
    ConfigOnlyApp() { SetCurrent(this); }
    ~ConfigOnlyApp() { SetCurrent(nullptr); }

    Timer* GetGuiTimer() const override { return nullptr; }
    uint32_t UpdateFrameTime() override { return 0; }
    uint32_t GetAppTime() const override { return 0; }
    void PumpMessage() override {}
    int ReadIntOption(const char* key, int defaultValue) override { return config.GetInt(key, defaultValue); }
    bool ReadBoolOption(const char* key, bool defaultValue) override { return config.GetBool(key, defaultValue); }
    float ReadFloatOption(const char* key, float defaultValue) override { return config.GetFloat(key, defaultValue); }

    ConfigFile config;
};

// The packed data as the global file system, with every log record of the test kept.
class ShippedConfigDB : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(olk::LogFacility::GetCurrent(), nullptr);
        facility = std::make_unique<olk::LogFacility>(nullptr, CollectRecord, "test");
        s_records = &records;
        data = std::make_unique<olk::CFatVirtualFileSystem>((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(),
                                                            olk::VFS_READ);
        ASSERT_TRUE(data->IsValid());
        olk::g_vfs = data.get();
    }
    void TearDown() override
    {
        CGameConfigDB::Destroy();
        olk::g_vfs = nullptr;
        s_records = nullptr;
        facility.reset();
    }

    std::unique_ptr<olk::LogFacility> facility;
    std::vector<std::string> records;
    std::unique_ptr<olk::CFatVirtualFileSystem> data;
};

TEST_F(ShippedConfigDB, LoadsEveryTableWithoutAReport)
{
    ConfigOnlyApp app;
    app.config.SetBool("loadall", false);
    CGameConfigDB::Create();
    ASSERT_NE(dynamic_cast<CGameItemServices*>(GetItemServices()), nullptr);
    EXPECT_FALSE(itemsvc::LoadAllResources());
    g_GameConfigDB->LoadAll();
    EXPECT_TRUE(records.empty()) << testing::PrintToString(records);

    const CGameConfigDB& db = *g_GameConfigDB;
    EXPECT_EQ(db.tutorialList.Count(), 26);
    EXPECT_GE(db.equipmentTable.Count(), 12);
    EXPECT_GT(db.subRaceTable.Count(), 0);
    EXPECT_GT(db.exclamationCount, 0);
    EXPECT_GT(db.enemyExclamationCount, 0);
    // Without resources no model is held.
    for (const CHeadRecord& head : db.headTable.Records())
        EXPECT_EQ(head.inGameModel, nullptr) << head.name.c_str();
}

// A calibre's default ammunition, by its index in the Equipment table, is ammunition of that calibre:
// it is what a weapon of the calibre is loaded with from the store.
TEST_F(ShippedConfigDB, EachCalibresDefaultAmmunitionIsOfThatCalibre)
{
    ConfigOnlyApp app;
    app.config.SetBool("loadall", false);
    CGameConfigDB::Create();
    g_GameConfigDB->LoadAll();
    const CGameConfigDB& db = *g_GameConfigDB;
    ASSERT_FALSE(db.caliberTable.Records().empty());
    for (const CCaliberRecord& caliber : db.caliberTable.Records()) {
        SCOPED_TRACE(caliber.name.c_str());
        const Equipment* ammo = itemsvc::EquipmentAt(caliber.defaultAmmo);
        ASSERT_NE(ammo, nullptr);
        ASSERT_NE(ammo->ammo, nullptr) << ammo->name.c_str();
        EXPECT_EQ(ammo->ammo->caliber, caliber.id) << ammo->name.c_str();
    }
}

// Every sense's view cone reaches past its angle of full detection: an observer sees fully within the
// full angle and less and less out to the falloff angle, where the cone ends. A falloff angle at or
// below the full one would cut the cone down to the falloff angle, leaving a soldier who stands still
// a narrow slit to see through.
TEST_F(ShippedConfigDB, EverySensesViewConeReachesPastItsFullAngle)
{
    ConfigOnlyApp app;
    app.config.SetBool("loadall", false);
    CGameConfigDB::Create();
    g_GameConfigDB->LoadAll();
    const auto& rows = g_GameConfigDB->detConstTable.Records();
    ASSERT_FALSE(rows.empty());
    for (const CDetConstRecord& row : rows) {
        SCOPED_TRACE(std::string(row.dettypeName.c_str()) + " " + row.detection.c_str() + " " + row.daytime.c_str());
        EXPECT_GT(row.basicDistance, 0);
        for (const auto& [full, falloff] : {std::pair{row.runAngleFull, row.runAngleFalloff},
                                            std::pair{row.walkAngleFull, row.walkAngleFalloff},
                                            std::pair{row.standAngleFull, row.standAngleFalloff}}) {
            EXPECT_GE(full, 45);
            EXPECT_GT(falloff, full);
            EXPECT_LE(falloff, 180);
        }
    }
}

// The game's kind of window: an engine application without a configuration file (every option at
// its default, "loadall" on), a window manager with its sound engine on OpenAL Soft's null device,
// and a desktop window with its model and particle managers.
TEST_F(ShippedConfigDB, OnTheGameWindowLoadsEveryResourceWithoutAReport)
{
    bool startedHere = false;
    if (!plat::IsStarted()) {
        if (!plat::Startup(plat::Backend::Sdl))
            GTEST_SKIP() << "no platform: " << plat::GetLastErrorText();
        startedHere = true;
    }
    auto* app = new BasicApp(nullptr, "");
    auto* manager = new GUIWndManager;
    auto* window = new MainDesktopWnd(manager, "", nullptr, 0, 0, 320, 200);
    window->CreateWindowed(100.0f, 0, 0, 24, 0, true, false, true, false);
    app->AddWindow(window);
    app->SetMainWnd(window);
    app->SetActiveWnd(window);
    window->Show();
    ASSERT_NE(window->GetModelManager(), nullptr);
    ASSERT_NE(window->GetParticleManager(), nullptr);
    ASSERT_NE(GetSoundHost(), nullptr);
    NewSoundEngine* engine = GetSoundHost()->GetSoundEngine();
    ASSERT_NE(engine, nullptr);

    CGameConfigDB::Create();
    EXPECT_TRUE(itemsvc::LoadAllResources());
    g_GameConfigDB->LoadAll();
    EXPECT_TRUE(records.empty()) << testing::PrintToString(records);

    const CGameConfigDB& db = *g_GameConfigDB;
    int heads = 0;
    for (const CHeadRecord& head : db.headTable.Records())
        heads += head.inGameModel != nullptr;
    EXPECT_GT(heads, 0);
    int sounds = 0;
    for (int32_t sound : db.exclamationSounds) {
        if (sound != 0) {
            EXPECT_TRUE(engine->IsValidSound(sound));
            ++sounds;
        }
    }
    EXPECT_GT(sounds, 0);
    int shapes = 0;
    for (const CShapeRecord& shape : db.shapeTable.Records())
        shapes += shape.modelHandle != nullptr;
    EXPECT_GT(shapes, 0);

    CGameConfigDB::Destroy();
    EXPECT_TRUE(records.empty()) << testing::PrintToString(records);
    delete app;
    plat::Message msg;
    while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
    }
    if (startedHere)
        plat::Shutdown();
}

}   // namespace
